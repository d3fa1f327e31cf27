// Lifecycle order of components: created, enabled, started, updated, disabled, destroyed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace cf {
namespace {

// Components append their label and the call's name to this shared log, and the tests compare it
// with the exact sequence expected. Adding a component, switching activity and loading a scene log
// some calls at once, while starts, updates and the freeing of destroyed objects wait for a 1/60 s
// step of the world. The log is global, so the fixture empties it before each test, and tests
// clear it again after set-up calls that are not under test.
std::vector<std::string> gCalls;

class Recorder : public ComponentOf<Recorder> {
 public:
  // A copied component keeps its label, so a copy logs under the same name as its template.
  explicit Recorder(std::string label = "r", int order = 0)
      : label_(std::move(label)), order_(order) {}
  void OnCreate() override { gCalls.push_back(label_ + ".create"); }
  void OnEnable() override { gCalls.push_back(label_ + ".enable"); }
  void OnDisable() override { gCalls.push_back(label_ + ".disable"); }
  void OnStart() override { gCalls.push_back(label_ + ".start"); }
  void OnUpdate() override { gCalls.push_back(label_ + ".update"); }
  void OnDestroy() override { gCalls.push_back(label_ + ".destroy"); }
  void OnFocus(bool focus) override { gCalls.push_back(label_ + (focus ? ".focus" : ".blur")); }
  // Lower values go first: -1000 runs ahead of -10, and -10 ahead of the default 0.
  int executionOrder() const override { return order_; }
  std::string label_;
  int order_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  void frame() { world.step(1.0f / 60.0f); }
  World world;
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, ActiveObjectCreatesEnablesThenStartsBeforeFirstUpdate) {
  SceneObject& o = world.create("o");
  o.addComponent<Recorder>("a");
  // Both calls come from addComponent itself, as no frame has run yet.
  EXPECT_EQ(gCalls, (Calls{"a.create", "a.enable"}));
  frame();
  frame();
  // The first frame gives start and update, the second only update, so start happens once.
  EXPECT_EQ(gCalls, (Calls{"a.create", "a.enable", "a.start", "a.update", "a.update"}));
}

TEST_F(LifecycleTest, InactiveObjectCreatesNothingUntilActivated) {
  SceneObject& o = world.create("o");
  o.setActive(false);
  o.addComponent<Recorder>("a");
  frame();
  // Even a whole frame does not create a component whose object is inactive; creation waits for
  // the activation below.
  EXPECT_TRUE(gCalls.empty());
  o.setActive(true);
  EXPECT_EQ(gCalls, (Calls{"a.create", "a.enable"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotEnabled) {
  SceneObject& o = world.create("o");
  o.setActive(false);
  auto& r = o.addComponent<Recorder>("a");
  r.setEnabled(false);
  o.setActive(true);
  frame();
  // Activating the object creates the component although it is disabled. Enable and start are held
  // back until setEnabled(true), and then create is not repeated.
  EXPECT_EQ(gCalls, (Calls{"a.create"}));
  r.setEnabled(true);
  frame();
  EXPECT_EQ(gCalls, (Calls{"a.create", "a.enable", "a.start", "a.update"}));
}

TEST_F(LifecycleTest, AncestorActivationEnablesAndDisablesDescendants) {
  SceneObject& root = world.create("root");
  SceneObject& mid = world.create("mid", &root);
  SceneObject& leaf = world.create("leaf", &mid);
  // The leaf gets its component before its parent does, so the orders expected below can only come
  // from creation order, not from depth in the tree.
  leaf.addComponent<Recorder>("leaf");
  mid.addComponent<Recorder>("mid");
  frame();
  gCalls.clear();

  root.setActive(false);
  EXPECT_EQ(gCalls, (Calls{"leaf.disable", "mid.disable"}));  // creation order breaks ties
  EXPECT_FALSE(leaf.activeInHierarchy());
  EXPECT_TRUE(leaf.activeSelf());
  gCalls.clear();

  // An object inactive itself stays disabled when its ancestor comes back.
  mid.setActive(false);
  // The leaf is active itself but sits below mid, which is not, so root's return enables neither
  // and the log stays empty.
  root.setActive(true);
  EXPECT_TRUE(gCalls.empty());
  mid.setActive(true);
  EXPECT_EQ(gCalls, (Calls{"leaf.enable", "mid.enable"}));
  frame();  // no second start
  EXPECT_EQ(gCalls, (Calls{"leaf.enable", "mid.enable", "leaf.update", "mid.update"}));
}

TEST_F(LifecycleTest, ExecutionOrderDecidesCreationAcrossALoadedScene) {
  world.registerScene(0, "game", [](World& w) {
    w.create("ui").addComponent<Recorder>("ui", -10);
    w.create("cup").addComponent<Recorder>("cup", 0);
    w.create("hub").addComponent<Recorder>("hub", -1000);
  });
  world.loadSceneNow(0);
  frame();
  // The hub is added last yet created first, so creation has to wait until the whole scene is
  // built and can be sorted: -1000, -10, 0. Create and enable run as a pair for each component,
  // while all starts come before the first update.
  EXPECT_EQ(gCalls,
            (Calls{"hub.create", "hub.enable", "ui.create", "ui.enable", "cup.create", "cup.enable",
                   "hub.start", "ui.start", "cup.start", "hub.update", "ui.update", "cup.update"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateRunsFromTheNextFrame) {
  class Spawner : public ComponentOf<Spawner> {
   public:
    void OnUpdate() override {
      // The flag keeps this to one spawn; without it the second frame would add another component
      // and log its create and enable too.
      if (!spawned) object().addComponent<Recorder>("late");
      spawned = true;
    }
    bool spawned = false;
  };
  SceneObject& o = world.create("o");
  o.addComponent<Spawner>();
  frame();
  // The new component is created and enabled inside the running update, but joins neither the
  // starts nor the updates of that frame.
  EXPECT_EQ(gCalls, (Calls{"late.create", "late.enable"}));
  frame();
  EXPECT_EQ(gCalls, (Calls{"late.create", "late.enable", "late.start", "late.update"}));
}

TEST_F(LifecycleTest, DestroyDisablesAtOnceAndFreesAtEndOfFrame) {
  SceneObject& parent = world.create("p");
  SceneObject& child = world.create("c", &parent);
  child.addComponent<Recorder>("c");
  frame();
  gCalls.clear();
  // Only the child carries a component, so its disable shows that destruction reaches the whole
  // subtree at once.
  world.destroy(parent);
  EXPECT_EQ(gCalls, (Calls{"c.disable"}));
  EXPECT_EQ(parent.childCount(), 1);  // still there until the frame ends
  frame();
  EXPECT_EQ(gCalls, (Calls{"c.disable", "c.destroy"}));
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(LifecycleTest, RemovedComponentIsDisabledAndGone) {
  SceneObject& o = world.create("o");
  auto& r = o.addComponent<Recorder>("a");
  frame();
  gCalls.clear();
  o.removeComponent(r);
  // The lookup fails straight after removal, before a frame has had the chance to destroy the
  // component.
  EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
  frame();
  EXPECT_EQ(gCalls, (Calls{"a.disable", "a.destroy"}));
  EXPECT_TRUE(o.components().empty());
}

TEST_F(LifecycleTest, FocusReachesLiveComponentsOnly) {
  world.create("a").addComponent<Recorder>("a");
  SceneObject& b = world.create("b");
  b.addComponent<Recorder>("b");
  // This component was created and enabled before its object went inactive, so having once been
  // live is not enough to be told of focus.
  b.setActive(false);
  frame();
  gCalls.clear();
  world.setFocus(false);
  EXPECT_EQ(gCalls, (Calls{"a.blur"}));
}

TEST_F(LifecycleTest, CopiesOfAnInactiveTemplateStartInactive) {
  SceneObject& parent = world.create("pool");
  SceneObject& tmpl = world.create("ball");
  tmpl.setTag("Ball");
  tmpl.setLayer(13);
  tmpl.addComponent<Recorder>("ball");
  world.create("trail", &tmpl);
  tmpl.setActive(false);
  gCalls.clear();  // the template was created while still active

  // The copy takes over the inactive flag along with tag, layer, children and components. Its
  // component therefore stays uncreated, and a caller can set the copy up before switching it on.
  SceneObject& copy = world.copy(tmpl, &parent, {1, 2, 3}, Quat{});
  EXPECT_TRUE(gCalls.empty());
  EXPECT_FALSE(copy.activeSelf());
  EXPECT_EQ(copy.tag(), "Ball");
  EXPECT_EQ(copy.layer(), 13);
  EXPECT_EQ(copy.childCount(), 1);
  EXPECT_EQ(copy.parent(), &parent);
  EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
  ASSERT_NE(copy.getComponent<Recorder>(), nullptr);
  EXPECT_NE(copy.getComponent<Recorder>(), tmpl.getComponent<Recorder>());

  copy.setActive(true);
  EXPECT_EQ(gCalls, (Calls{"ball.create", "ball.enable"}));
}

TEST_F(LifecycleTest, ScenesReplaceEachOtherAndPersistentObjectsSurvive) {
  world.registerScene(0, "logo", [](World& w) { w.create("logo").addComponent<Recorder>("logo"); });
  world.registerScene(1, "game", [](World& w) { w.create("game").addComponent<Recorder>("game"); });
  SceneObject& services = world.create("services");
  services.addComponent<Recorder>("svc");
  world.keepAcrossScenes(services);
  world.loadSceneNow(0);
  frame();
  gCalls.clear();

  auto load = world.loadSceneAsync(1);
  frame();  // built, held back: nothing of the new scene runs
  EXPECT_FALSE(load->isDone);
  EXPECT_FLOAT_EQ(load->progress, 0.9f);
  // The new scene's objects can already be found while the load is held at 0.9, although their
  // components have not been created.
  EXPECT_NE(world.find("game"), nullptr);
  EXPECT_EQ(gCalls, (Calls{"svc.update", "logo.update"}));
  gCalls.clear();

  load->allowActivation = true;
  frame();
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(world.activeSceneIndex(), 1);
  EXPECT_EQ(world.find("logo"), nullptr);
  EXPECT_NE(world.find("services"), nullptr);
  // In the frame that completes the load the old scene still gets its update. It is then disabled
  // and destroyed before the new scene's components are created, and those start no earlier than
  // the next frame. The kept object sees neither disable nor destroy.
  EXPECT_EQ(gCalls, (Calls{"svc.update", "logo.update", "logo.disable", "logo.destroy",
                           "game.create", "game.enable"}));
}

TEST_F(LifecycleTest, FindsComponentsOnChildrenAndParents) {
  SceneObject& root = world.create("root");
  SceneObject& a = world.create("a", &root);
  SceneObject& b = world.create("b", &a);
  auto& rb = b.addComponent<Recorder>("b");
  auto& rr = root.addComponent<Recorder>("root");
  EXPECT_EQ(root.getComponentInChildren<Recorder>(), &rr);
  // The search begins at the object itself, which is why root finds its own component above. Here
  // a has none, so it finds the one on b below or the one on root above.
  EXPECT_EQ(a.getComponentInChildren<Recorder>(), &rb);
  EXPECT_EQ(a.getComponentInParent<Recorder>(), &rr);
  b.setActive(false);
  // Components on inactive objects are skipped unless the caller passes true.
  EXPECT_EQ(a.getComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(a.getComponentInChildren<Recorder>(true), &rb);
  EXPECT_EQ(root.findPath("a/b"), &b);
  EXPECT_EQ(b.path(), "root/a/b");
}

// A component without a per-frame routine leaves the world's per-frame list, yet is still
// told of focus and counted as live; the others stay on it through being turned off and on,
// and in copies of an object that has run.
class Quiet : public ComponentOf<Quiet> {
 public:
  void OnStart() override { gCalls.push_back("quiet.start"); }
  void OnFocus(bool focus) override { gCalls.push_back(focus ? "quiet.focus" : "quiet.blur"); }
};

TEST_F(LifecycleTest, PerFrameCallsReachEveryComponentThatHasThem) {
  SceneObject& o = world.create("o");
  o.addComponent<Quiet>();
  o.addComponent<Recorder>("a");
  frame();
  frame();
  // The second frame adds only a.update, as the quiet component has nothing to run per frame. Its
  // start came first because it was added first.
  EXPECT_EQ(gCalls,
            (Calls{"a.create", "a.enable", "quiet.start", "a.start", "a.update", "a.update"}));
  EXPECT_EQ(world.liveComponentCount(), 2u);
  gCalls.clear();
  world.setFocus(false);
  EXPECT_EQ(gCalls, (Calls{"quiet.blur", "a.blur"}));
  gCalls.clear();
  o.setActive(false);
  o.setActive(true);
  frame();
  // Switching off and on puts the component back among the updates without a second start.
  EXPECT_EQ(gCalls, (Calls{"a.disable", "a.enable", "a.update"}));
  gCalls.clear();
  o.setActive(false);
  // The original stays inactive from here on, so after a.disable the log belongs to the copy. The
  // copy starts afresh, although the object it came from had already started.
  SceneObject& copy = world.copy(o, nullptr, {0, 0, 0}, Quat{});
  copy.setActive(true);
  frame();
  EXPECT_EQ(gCalls,
            (Calls{"a.disable", "a.create", "a.enable", "quiet.start", "a.start", "a.update"}));
}

}  // namespace
}  // namespace cf
