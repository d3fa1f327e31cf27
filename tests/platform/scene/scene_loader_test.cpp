// Scene files: building objects and components, templates, references and load errors.

#include <gtest/gtest.h>

#include <array>

#include "platform/scene/scene_loader.h"

namespace cf {
namespace {

enum class Mode { Slow, Fast };

class Pool : public ComponentOf<Pool> {
 public:
  void OnCreate() override { seenCount = count; }  // fields are set before creation
  int count = 0;
  float speed = 1;
  bool loud = false;
  std::string label;
  Vec3 start{};
  Color tint{};
  Mode mode = Mode::Slow;
  std::vector<int> table;
  std::array<float, 2> pair{};
  SceneObject* parent = nullptr;
  Pool* other = nullptr;
  int seenCount = -1;
};

class Section : public ComponentOf<Section> {};

ComponentRegistry makeRegistry() {
  ComponentRegistry r;
  r.add<Pool>("Pool")
      .field("count", &Pool::count)
      .field("speed", &Pool::speed)
      .field("loud", &Pool::loud)
      .field("label", &Pool::label)
      .field("start", &Pool::start)
      .field("tint", &Pool::tint)
      .enumField<Mode>("mode", &Pool::mode, {{"slow", Mode::Slow}, {"fast", Mode::Fast}})
      .field("table", &Pool::table)
      .field("pair", &Pool::pair)
      .field("parent", &Pool::parent)
      .field("other", &Pool::other);
  r.add<Section>("Section").validate([](Section& s, LoadContext& ctx) {
    if (s.object().childCount() < 2) ctx.fail("a section needs at least 2 children");
  });
  return r;
}

std::string wrap(const std::string& objects, const std::string& extra = "") {
  return R"({"format": "cupfall-scene", "version": 1, )" + extra + R"("objects": [)" + objects +
         "]}";
}

LoadedScene load(World& world, const std::string& text) {
  ComponentRegistry registry = makeRegistry();
  LoadedScene scene;
  world.registerScene(0, "test", [&](World& w) {
    scene = buildScene(w, parseData(text, "test.json"), registry, "test.json");
  });
  world.loadSceneNow(0);
  return scene;
}

TEST(SceneLoader, BuildsObjectsComponentsAndReferences) {
  World world;
  LoadedScene s = load(world, wrap(R"(
    {"name": "Cup", "position": [0, 13.5, -1.5], "layer": "Ball", "tag": "Ball",
     "components": [{"type": "Pool", "count": 4000, "speed": 2.5, "loud": true, "label": "X3",
                     "start": [1, 2, 3], "tint": "#FF000080", "mode": "fast",
                     "table": [3, 3, 4], "pair": [0.5, 1], "parent": "Cup/Body",
                     "other": "Other"}],
     "children": [{"name": "Body", "scale": 2}]},
    {"name": "Other", "active": false, "components": [{"type": "Pool"}]}
  )",
                                   R"("layers": {"Ball": 13}, )"));
  ASSERT_EQ(s.roots.size(), 2u);
  SceneObject& cup = *s.roots[0];
  EXPECT_EQ(cup.layer(), 13);
  EXPECT_EQ(cup.tag(), "Ball");
  EXPECT_EQ(cup.position(), (Vec3{0, 13.5f, -1.5f}));
  Pool* p = cup.getComponent<Pool>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->seenCount, 4000);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->loud);
  EXPECT_EQ(p->label, "X3");
  EXPECT_EQ(p->start, (Vec3{1, 2, 3}));
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(p->mode, Mode::Fast);
  EXPECT_EQ(p->table, (std::vector<int>{3, 3, 4}));
  EXPECT_EQ(p->parent, cup.child(0));
  EXPECT_EQ(cup.child(0)->localScale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(p->other, s.roots[1]->getComponent<Pool>());
  EXPECT_FALSE(s.roots[1]->activeSelf());
  EXPECT_EQ(s.roots[1]->getComponent<Pool>()->seenCount, -1);  // inactive: not created
}

TEST(SceneLoader, TemplatesAreReplacedKeyByKeyAndComponentsMergeByType) {
  World world;
  LoadedScene s =
      load(world, wrap(R"(
    {"name": "A", "use": "Brick"},
    {"name": "B", "use": "Brick", "position": [5, 0, 0],
     "components": [{"type": "Pool", "count": 7}]}
  )",
                       R"("templates": {"Brick": {"name": "Brick", "position": [1, 1, 1],
          "components": [{"type": "Pool", "count": 3, "label": "X2"}],
          "children": [{"name": "Label"}]}}, )"));
  SceneObject& a = *s.roots[0];
  SceneObject& b = *s.roots[1];
  EXPECT_EQ(a.name(), "A");
  EXPECT_EQ(a.position(), (Vec3{1, 1, 1}));
  EXPECT_EQ(a.getComponent<Pool>()->count, 3);
  EXPECT_EQ(b.position(), (Vec3{5, 0, 0}));
  EXPECT_EQ(b.getComponent<Pool>()->count, 7);
  EXPECT_EQ(b.getComponent<Pool>()->label, "X2");
  EXPECT_EQ(b.childCount(), 1);
}

TEST(SceneLoader, BadFilesFailWithFileObjectAndField) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {R"({"format": "other", "version": 1, "objects": []})", "\"format\" must be"},
      {R"({"format": "cupfall-scene", "version": 2, "objects": []})", "\"version\" must be 1"},
      {"{\"format\": \"cupfall-scene\",\n \"version\": 1,\n \"objects\": [}",
       "test.json:3: not valid JSON"},
      {wrap(R"({"name": "A", "colour": 3})"), "test.json: object 'A': unknown key \"colour\""},
      {wrap(R"({"name": "A", "components": [{"type": "Nope"}]})"),
       "object 'A': component 'Nope': unknown component type"},
      {wrap(
           R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Pool", "cnt": 1}]}]})"),
       "object 'A/B': component 'Pool': field 'cnt': unknown field"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "count": 1.5}]})"),
       "field 'count': expected a whole number"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "speed": "fast"}]})"),
       "field 'speed': expected a number, got a text"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "table": [1, "x"]}]})"),
       "field 'table[1]': expected a whole number"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "pair": [1]}]})"),
       "field 'pair': expected a list of 2"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "mode": "medium"}]})"),
       "field 'mode': expected one of slow, fast"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "parent": "A/Missing"}]})"),
       "field 'parent': no object at path 'A/Missing'"},
      {wrap(
           R"({"name": "A", "children": [{"name": "B"}], "components": [{"type": "Pool", "other": "A/B"}]})"),
       "field 'other': the object at 'A/B' has no component"},
      {wrap(R"({"name": "A", "layer": 40})"), "field 'layer': a layer is a number from 0 to 31"},
      {wrap(R"({"name": "A", "layer": "Ghost"})"), "no layer named \"Ghost\""},
      {wrap(R"({"name": "A", "use": "Missing"})"), "\"use\" names no template: Missing"},
      {wrap(R"({"position": [0, 0, 0]})"), "every object needs a \"name\""},
      {wrap(R"({"name": "S", "components": [{"type": "Section"}], "children": [{"name": "x"}]})"),
       "object 'S': component 'Section': a section needs at least 2 children"},
  };
  for (const Case& c : cases) {
    World world;
    try {
      load(world, c.text);
      ADD_FAILURE() << "loaded without error: " << c.text;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << "message: " << e.what() << "\nexpected to contain: " << c.message;
    }
  }
}

}  // namespace
}  // namespace cf
