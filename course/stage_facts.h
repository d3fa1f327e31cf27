#pragma once
// What a course element asks of the stage it stands in: the stage number, the balls in play
// and the stage's reset. The stage flow lends one to the world
// (`world.provide<StageFacts>(&facts)`); an element finds it there when it is enabled. Without
// one an element acts as on the first stage, knows no count of balls in play and hears no
// reset (course tools pour balls through a pattern this way).

#include <functional>

#include "platform/core/subscription.h"

namespace cupfall {

class StageFacts {
 public:
  virtual ~StageFacts() = default;
  /// The stage number, counted from 0.
  virtual int stageNumber() const = 0;
  /// The balls now in play.
  virtual int ballsInPlay() const = 0;
  /// Calls `handler` at every reset of the stage, for as long as the token lives.
  [[nodiscard]] virtual cf::Subscription subscribeReset(std::function<void()> handler) = 0;
};

}  // namespace cupfall
