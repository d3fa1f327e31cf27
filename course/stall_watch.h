#pragma once
// Tells when a released attempt has stopped moving towards its end, for the goal cup: for a
// while no ball in flight has come lower than it has been before, no ball has arrived or been
// put into play or taken out, and no brick has balls queued for release. Progress is measured as
// new low points, half a ball at a time, so balls that jitter where they jam never hold a stage
// open: every ball can come lower only so often before it rests or leaves the course.

#include <string>
#include <unordered_map>
#include <vector>

namespace cf {
class SceneObject;
}  // namespace cf

namespace cupfall {

class BallState;
class CourseSection;

class StallWatch {
 public:
  /// How much lower than its lowest point so far a ball must come to count as moving (units).
  static constexpr float kProgressDrop = 0.5f;
  /// Still seconds after which the attempt has stalled.
  static constexpr float kStallSeconds = 4;
  /// Still seconds after which balls queued for release count as stuck too: their brick
  /// releases them only once the balls above it clear, which jammed balls never do.
  static constexpr float kBlockedReleaseSeconds = 16;

  /// Forgets every ball: the next look takes the balls as they are.
  void begin(int arrivals, int ballCount);
  /// One look, `seconds` after the last: true once the attempt has been still long enough.
  /// A change of the arrivals or of the ball count is progress too.
  bool stalled(const cf::SceneObject* ballParent, int arrivals, int ballCount, int ballsQueued,
               float seconds);
  /// The balls in play that did not arrive, by where they are ("section 2: 3, goal: 5,
  /// queued: 4, gone: 1"); `lost` is the count of balls in play less the arrivals. Gone are
  /// counted balls on no course: taken back by a catcher, tallied by a brick and never
  /// released, or missing from an empty pool.
  static std::string whereLost(const cf::SceneObject* ballParent,
                               const std::vector<CourseSection*>& sections, int lost, int queued);

 private:
  /// True when a ball in flight came lower or a new one was put into play.
  bool anyProgress(const cf::SceneObject* ballParent);

  std::unordered_map<const BallState*, float> lowest_;  // the lowest height of each ball seen
  int arrivals_ = 0;
  int ballCount_ = 0;
  float still_ = 0;
};

}  // namespace cupfall
