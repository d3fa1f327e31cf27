#pragma once
// Which trigger holds which collider from one step to the next, and the enter, stay and exit
// calls that follow (the rules are in collider.h). A pair is named by the two colliders'
// simulation ids, so a collider that left and came back never matches its old pairs.

#include <cstdint>
#include <vector>

namespace cf {

class Collider;

class TriggerBook {
 public:
  /// Notes that `trigger` overlaps `other` at the end of this step.
  void see(Collider& trigger, Collider& other);
  /// Compares this step's overlaps with the last step's and calls the live components of both
  /// objects. Callbacks may change anything except the book itself.
  void finishStep();
  /// Drops every pair naming `collider`, which is about to be freed.
  void forget(const Collider& collider);
  /// Pairs overlapping at the last step.
  std::size_t pairCount() const { return pairs_.size(); }

 private:
  enum class Call : std::uint8_t { Exit, Enter, Stay };
  /// A side whose components all keep the default stay call is skipped while its object's
  /// components stay the same: the object's components version + 1 when last found so, or 0.
  using QuietMark = std::uint32_t;
  struct Pair {
    std::uint64_t triggerId;
    std::uint64_t otherId;
    Collider* trigger;
    Collider* other;
    bool announced;  // Enter was delivered, so an Exit is owed
    QuietMark triggerQuiet = 0;
    QuietMark otherQuiet = 0;
  };
  struct Event {
    Call call;
    Pair pair;
    std::size_t index;  // in pairs_, for Enter
  };

  static bool alive(const Collider* collider, std::uint64_t id);
  static void send(Call call, Collider& self, Collider& other);
  static void sendStay(Collider& self, Collider& other, QuietMark& quiet);
  void deliver(const Event& e);

  std::vector<Pair> pairs_;  // sorted by (triggerId, otherId)
  std::vector<Pair> seen_;
  std::vector<Event> events_;
};

}  // namespace cf
