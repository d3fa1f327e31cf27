// Stay calls reach whichever component hears them, also on a pair whose objects had none that
// did: a listener added later, on either side, hears the stays from its first step on.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

using Lines = std::vector<std::string>;

struct ListenerCase {
  const char* name;
  /// Gives the zone or the ball a listener writing into `log`, after stays nobody heard.
  std::function<void(SceneObject& zone, SceneObject& ball, Lines* log)> listen;
  std::string stays;  // the squeezed stay lines of the five steps after
};

void PrintTo(const ListenerCase& c, std::ostream* os) {
  *os << c.name;
}

class StayListeners : public OnEverySolverWith<ListenerCase> {};

TEST_P(StayListeners, ALateListenerHearsEveryStayFromItsFirstStep) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  SceneObject& zone = s.trigger("zone", {0, 0, 0}, {4, 4, 4});
  SceneObject& ball = s.ball("ball", {0, 0, 0});
  s.steps(5);  // stays that no component of either object hears

  Lines log;
  param().listen(zone, ball, &log);
  s.steps(5);

  EXPECT_EQ(squeeze(log), Lines{param().stays});
}

INSTANTIATE_TEST_SUITE_P(
    EverySolver, StayListeners,
    ::testing::Combine(
        everySolver(),
        ::testing::Values(ListenerCase{"OnTheZone",
                                       [](SceneObject& zone, SceneObject&, Lines* log) {
                                         zone.addComponent<TriggerLog>(log);
                                       },
                                       "zone stay ball x5"},
                          ListenerCase{"OnTheBall",
                                       [](SceneObject&, SceneObject& ball, Lines* log) {
                                         ball.addComponent<TriggerLog>(log);
                                       },
                                       "ball stay zone x5"},
                          // Added disabled while the pair was already quiet, then enabled: the
                          // object's components did not change in between.
                          ListenerCase{"EnabledLater",
                                       [](SceneObject&, SceneObject& ball, Lines* log) {
                                         auto& listener = ball.addComponent<TriggerLog>(log);
                                         listener.setEnabled(false);
                                         ball.world().step(0.02f);
                                         listener.setEnabled(true);
                                       },
                                       "ball stay zone x5"})),
    caseName<::testing::TestParamInfo<StayListeners::ParamType>>);

}  // namespace
}  // namespace cf::test
