#include "platform/physics/trigger_book.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"

namespace cf {
namespace {

bool before(std::uint64_t at, std::uint64_t ao, std::uint64_t bt, std::uint64_t bo) {
  return at != bt ? at < bt : ao < bo;
}

}  // namespace

void TriggerBook::see(Collider& trigger, Collider& other) {
  seen_.push_back({trigger.uid_, other.uid_, &trigger, &other, false});
}

void TriggerBook::finishStep() {
  auto order = [](const Pair& a, const Pair& b) {
    return before(a.triggerId, a.otherId, b.triggerId, b.otherId);
  };
  std::sort(seen_.begin(), seen_.end(), order);
  seen_.erase(std::unique(seen_.begin(), seen_.end(),
                          [](const Pair& a, const Pair& b) {
                            return a.triggerId == b.triggerId && a.otherId == b.otherId;
                          }),
              seen_.end());

  // Merge last step's pairs with this step's, both sorted.
  events_.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < seen_.size()) {
    if (j == seen_.size() || (i < pairs_.size() && order(pairs_[i], seen_[j]))) {
      // Over, or one side left the simulation. Only an announced pair with a live trigger is
      // owed an exit: a trigger that left sends nothing.
      const Pair& p = pairs_[i++];
      if (p.announced && alive(p.trigger, p.triggerId)) events_.push_back({Call::Exit, p, 0});
    } else if (i == pairs_.size() || order(seen_[j], pairs_[i])) {
      events_.push_back({Call::Enter, seen_[j], j});
      ++j;
    } else {
      seen_[j].announced = pairs_[i].announced;
      seen_[j].triggerQuiet = pairs_[i].triggerQuiet;
      seen_[j].otherQuiet = pairs_[i].otherQuiet;
      events_.push_back({seen_[j].announced ? Call::Stay : Call::Enter, seen_[j], j});
      ++i;
      ++j;
    }
  }
  pairs_.swap(seen_);
  seen_.clear();

  // Exits first, then enters, then stays, each in pair order. A callback may take a collider
  // out of the simulation; later calls of this step naming it are skipped, and an enter that
  // was skipped owes no exit.
  for (Call call : {Call::Exit, Call::Enter, Call::Stay}) {
    for (const Event& e : events_) {
      if (e.call == call) deliver(e);
    }
  }
}

void TriggerBook::deliver(const Event& e) {
  const Pair& p = e.pair;
  if (!alive(p.trigger, p.triggerId)) return;
  const bool otherAlive = alive(p.other, p.otherId);
  switch (e.call) {
    case Call::Exit:
      send(Call::Exit, *p.trigger, *p.other);
      if (otherAlive) send(Call::Exit, *p.other, *p.trigger);
      break;
    case Call::Enter:
      if (!otherAlive) break;
      pairs_[e.index].announced = true;
      send(Call::Enter, *p.trigger, *p.other);
      if (alive(p.other, p.otherId) && alive(p.trigger, p.triggerId)) {
        send(Call::Enter, *p.other, *p.trigger);
      }
      break;
    case Call::Stay:
      if (!otherAlive) break;
      sendStay(*p.trigger, *p.other, pairs_[e.index].triggerQuiet);
      if (alive(p.other, p.otherId) && alive(p.trigger, p.triggerId)) {
        sendStay(*p.other, *p.trigger, pairs_[e.index].otherQuiet);
      }
      break;
  }
}

void TriggerBook::forget(const Collider& collider) {
  std::erase_if(pairs_,
                [&](const Pair& p) { return p.trigger == &collider || p.other == &collider; });
}

bool TriggerBook::alive(const Collider* collider, std::uint64_t id) {
  return id != 0 && collider->uid_ == id;
}

// Stays cost nothing for a side whose components all keep the default call, as long as no
// component was added to its object or freed since that was found.
void TriggerBook::sendStay(Collider& self, Collider& other, QuietMark& quiet) {
  const SceneObject& object = self.object();
  if (quiet == object.componentsVersion() + 1) return;
  send(Call::Stay, self, other);
  const auto& all = object.components();
  const bool allDefault =
      std::all_of(all.begin(), all.end(), [](const auto& c) { return c->staysNothing_; });
  quiet = allDefault ? object.componentsVersion() + 1 : 0;
}

// Components added during the calls are not called; the list is read afresh each time, since
// a callback may add components to the object.
void TriggerBook::send(Call call, Collider& self, Collider& other) {
  SceneObject& object = self.object();
  const std::size_t count = object.components().size();
  for (std::size_t k = 0; k < count && k < object.components().size(); ++k) {
    Component* c = object.components()[k].get();
    if (!c->live()) continue;
    switch (call) {
      case Call::Exit:
        c->OnTriggerExit(other);
        break;
      case Call::Enter:
        c->OnTriggerEnter(other);
        break;
      case Call::Stay:
        c->OnTriggerStay(other);
        break;
    }
  }
}

}  // namespace cf
