// The pool's list of active balls on the real scene: it holds exactly the balls whose objects
// are active, however balls are taken, returned and swept back.

#include <algorithm>
#include <set>

#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

class BallPoolTest : public GameFixture {
 protected:
  std::set<BallState*> listed() {
    const auto& active = parts().pool->activeBalls();
    return {active.begin(), active.end()};
  }
  std::set<BallState*> active() {
    std::set<BallState*> out;
    for (BallState* ball : parts().pool->balls) {
      if (ball->object().activeInHierarchy()) out.insert(ball);
    }
    return out;
  }
};

TEST_F(BallPoolTest, ActiveBallsAreExactlyTheBallsInPlay) {
  start(1);
  frames(1);
  EXPECT_EQ(listed(), active());
  EXPECT_FALSE(active().empty());

  // Taken and activated, then returned in another order than taken: first, last, middle.
  std::vector<BallState*> taken;
  for (int i = 0; i < 9; ++i) {
    taken.push_back(parts().pool->takeBall());
    taken.back()->object().setActive(true);
  }
  EXPECT_EQ(listed(), active());
  for (std::size_t at : {0u, 8u, 4u, 1u}) {
    parts().pool->returnBall(taken[at]);
    taken[at]->object().setActive(false);
    EXPECT_EQ(listed(), active());
  }
  const std::size_t count = parts().pool->activeBalls().size();
  EXPECT_EQ(count, static_cast<std::size_t>(
                       std::count_if(parts().pool->balls.begin(), parts().pool->balls.end(),
                                     [](BallState* b) { return b->object().activeSelf(); })));

  // A reset sweeps every ball back and fills a new set.
  retry();
  frames(1);
  EXPECT_EQ(listed(), active());
  EXPECT_EQ(static_cast<int>(listed().size()), run().ballsInPlay());
}

}  // namespace
}  // namespace cupfall::testing
