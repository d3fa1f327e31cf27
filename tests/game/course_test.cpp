// The course leads every ball into the goal cup: balls poured through every pattern, from
// several release points, all arrive. The poured balls carry a level beyond every section's,
// so the bricks let them through untouched and the count stays what was poured.

#include "game_fixture.h"
#include "platform/physics/rigid_body.h"

namespace cupfall::testing {
namespace {

class Course : public GameFixture {};

TEST_F(Course, EveryPatternLeadsEveryBallIntoTheGoal) {
  // Stage numbers 0 to 20 show patterns 2 to 22 in every section.
  for (int level = 0; level <= 20; ++level) {
    for (float x : {-4.0f, 0.0f, 3.0f}) {
      start(level);
      frames(1);
      // Take the cup's own set back and pour a wider one: 24 balls in a block below the cup.
      // The cup is never armed, so the taps through the first stage's colour lesson below
      // cannot take hold of it.
      BallMove::instance->stopRoutine("ArmAfter");
      cf::SceneObject& cup = BallMove::instance->object();
      for (int i = 1; i < cup.childCount(); ++i) {
        if (!cup.child(i)->activeSelf()) continue;
        BallPoolingManager::instance->ReturnBall(cup.child(i)->getComponent<BallState>());
        cup.child(i)->setActive(false);
      }
      for (int i = 0; i < 24; ++i) {
        BallState* ball = BallPoolingManager::instance->GetBall();
        float dx = -2.6f + 1.05f * static_cast<float>(i % 6);
        float dy = 1.05f * static_cast<float>(i / 6);
        ball->object().setPosition({x + dx * 0.5f, 8.0f + dy, -1.5f});
        ball->object().setActive(true);
        ball->SetCalcLevel(static_cast<int>(StageManager::instance->stageList.size()));
      }
      const int target = 24;
      UIManager::instance->SetNewBallCount(target);
      for (int f = 0; f < 60 * 30 && GoalCheck::instance->currentCnt < target; ++f) {
        // The first stage's colour lesson stands the game still until a tap.
        if (world().timeScale() == 0) {
          press();
          frames(1);
          release();
        }
        frames(1);
      }
      EXPECT_EQ(GoalCheck::instance->currentCnt, target)
          << "stage number " << level << ", pattern " << level + 2 << ", poured at x " << x;
    }
  }
}

}  // namespace
}  // namespace cupfall::testing
