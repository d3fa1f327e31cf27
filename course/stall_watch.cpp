/*
 * Judges from repeated looks whether the balls under a parent object still get lower, and sorts
 * those not yet in the goal by place for a report. begin() sets the baseline; each stalled() call
 * compares the scene with the lows, arrivals and ball count kept from earlier looks, then clears
 * the still time or adds to it. whereLost() uses none of that state.
 */
#include "course/stall_watch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "balls/ball_pool.h"
#include "course/course_section.h"
#include "platform/core/scene_object.h"

namespace cupfall {

namespace {
/// The balls under the launch cup that are in play and not yet in the goal cup.
template <class Visit>
void forEachBallInFlight(const cf::SceneObject* parent, Visit visit) {
  if (!parent) return;
  for (int i = 0; i < parent->childCount(); ++i) {
    const cf::SceneObject* o = parent->child(i);
    if (!o->activeSelf()) continue;
    const BallState* ball = o->getComponent<BallState>();
    if (ball && !ball->inGoal()) visit(*ball);
  }
}

// A section reaches from 15 below its origin to 25 above it; the rails stand at x = +-7.
constexpr float kSectionBelow = 15;
constexpr float kSectionAbove = 25;
constexpr float kCourseHalfWidth = 7.5f;

std::string placeOf(const cf::SceneObject& ball, const std::vector<CourseSection*>& sections) {
  cf::Vec3 p = ball.position();
  if (std::fabs(p.x) > kCourseHalfWidth) return "off course";
  float lowestBottom = 0;
  bool any = false;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const CourseSection* section = sections[i];
    if (!section || !section->object().activeSelf()) continue;
    float y0 = section->object().position().y;
    // Both ends count, and the first match in list order wins: with origins at 0 and 40, a ball at
    // 25 is in the first section.
    if (p.y <= y0 + kSectionAbove && p.y >= y0 - kSectionBelow)
      return "section " + std::to_string(i + 1);
    // `any` marks the first active section, since the starting 0 is no real bottom and could be
    // lower than all of them.
    lowestBottom = any ? std::min(lowestBottom, y0 - kSectionBelow) : y0 - kSectionBelow;
    any = true;
  }
  return any && p.y < lowestBottom ? "goal" : "above the course";
}
}  // namespace

void StallWatch::begin(int arrivals, int ballCount) {
  // With no lows kept, any ball in flight counts as new at the next look, which is then progress.
  lowest_.clear();
  arrivals_ = arrivals;
  ballCount_ = ballCount;
  still_ = 0;
}

bool StallWatch::anyProgress(const cf::SceneObject* ballParent) {
  bool progress = false;
  std::unordered_map<const BallState*, float> lowest;
  forEachBallInFlight(ballParent, [&](const BallState& ball) {
    float y = ball.object().position().y;
    auto seen = lowest_.find(&ball);
    if (seen == lowest_.end()) {
      progress = true;  // new in flight since the last look
    } else if (y < seen->second - kProgressDrop) {
      progress = true;
    } else {
      // Keeps the old low so that slow sinking adds up: from 10, a ball at 9.7 leaves 10 in place,
      // and 9.4 then counts as progress.
      y = seen->second;
    }
    lowest.emplace(&ball, y);
  });
  // Balls no longer in flight drop out here, so one that comes back counts as new.
  lowest_ = std::move(lowest);
  return progress;
}

bool StallWatch::stalled(const cf::SceneObject* ballParent, int arrivals, int ballCount,
                         int ballsQueued, float seconds) {
  // Every look also records new low points, so it runs whatever else has progressed.
  bool progress = anyProgress(ballParent);
  if (arrivals != arrivals_ || ballCount != ballCount_) {
    arrivals_ = arrivals;
    ballCount_ = ballCount;
    progress = true;
  }
  if (progress) {
    still_ = 0;
    return false;
  }
  still_ += seconds;
  return still_ >= (ballsQueued > 0 ? kBlockedReleaseSeconds : kStallSeconds);
}

std::string StallWatch::whereLost(const cf::SceneObject* ballParent,
                                  const std::vector<CourseSection*>& sections, int lost,
                                  int queued) {
  std::map<std::string, int> places;
  int seen = 0;
  forEachBallInFlight(ballParent, [&](const BallState& ball) {
    places[placeOf(ball.object(), sections)] += 1;
    ++seen;
  });
  std::string out;
  auto add = [&out](const std::string& place, int n) {
    out += (out.empty() ? "" : ", ") + place + ": " + std::to_string(n);
  };
  for (const auto& [place, n] : places)
    add(place, n);
  // Balls seen in flight come off first: with 10 lost, 7 seen and 5 queued, 3 are reported queued
  // and none gone.
  queued = std::min(queued, std::max(lost - seen, 0));
  if (queued > 0) add("queued", queued);
  if (lost > seen + queued) add("gone", lost - seen - queued);
  return out.empty() ? "none" : out;
}

}  // namespace cupfall
