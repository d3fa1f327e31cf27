// Scene files: building objects and components, templates, references and load errors.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scene/scene_loader.h"

namespace cf {
namespace {

enum class Mode { Slow, Fast };

// The defaults differ from the values the first test loads, so a field the loader skips keeps its
// default and shows up. radius is the one bound member that a setter writes.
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
  float radius = 1;
  // Not registered as a field, so only OnCreate can change it. No test loads -1 into count, so -1
  // means creation has not run.
  int seenCount = -1;
};

// Holds no state of its own; it gives makeRegistry a type to hang a validate hook on, one that
// looks at the object instead of at fields.
class Section : public ComponentOf<Section> {};

// The names bound here are part of the expected error texts below. The "mode" error lists its
// choices as "slow, fast", in the order given here, so renaming or reordering them means changing
// those cases too.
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
      .field("other", &Pool::other)
      .sizeProperty<float>("radius", [](Pool& p, const float& v) { p.radius = v; });
  // The hook counts children, so it has to run once they are attached to the object. The failing
  // case gives the section one child, and 1 < 2 calls ctx.fail; the expected message carries the
  // object and component names in front of this text.
  r.add<Section>("Section").validate([](Section& s, LoadContext& ctx) {
    if (s.object().childCount() < 2) ctx.fail("a section needs at least 2 children");
  });
  return r;
}

// `extra` is spliced in before "objects", so it has to be complete keys ending in a comma. With
// `"layers": {"Ball": 13}, ` the result reads `"version": 1, "layers": {"Ball": 13}, "objects":
// [...]`.
std::string wrap(const std::string& objects, const std::string& extra = "") {
  return R"({"format": "cupfall-scene", "version": 1, )" + extra + R"("objects": [)" + objects +
         "]}";
}

// Builds the scene the way the program would, from inside a scene callback of the world. A
// DataError thrown while parsing or building has to come out through loadSceneNow, because
// expectLoadErrors catches it around this call.
LoadedScene load(World& world, const std::string& text) {
  ComponentRegistry registry = makeRegistry();
  LoadedScene scene;
  // The callback captures the locals of this function by reference, so it is valid only until load
  // returns. Scene 0 of this world must not be loaded again afterwards.
  world.registerScene(0, "test", [&](World& w) {
    scene = buildScene(w, parseData(text, "test.json"), registry, "test.json");
  });
  world.loadSceneNow(0);
  return scene;
}

// Sets every registered Pool field except radius. "other" names a root that comes later in the
// list, so references can only be resolved once all objects exist.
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
  // The object gives its layer by name; the "layers" table of the same file turns "Ball" into 13.
  EXPECT_EQ(cup.layer(), 13);
  EXPECT_EQ(cup.tag(), "Ball");
  EXPECT_EQ(cup.position(), (Vec3{0, 13.5f, -1.5f}));
  Pool* p = cup.getComponent<Pool>();
  ASSERT_NE(p, nullptr);
  // OnCreate copied count, so 4000 here shows the field was set before creation and not after it.
  EXPECT_EQ(p->seenCount, 4000);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->loud);
  EXPECT_EQ(p->label, "X3");
  EXPECT_EQ(p->start, (Vec3{1, 2, 3}));
  // The last two digits of #FF000080 are the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(p->mode, Mode::Fast);
  EXPECT_EQ(p->table, (std::vector<int>{3, 3, 4}));
  // A path starts at the name of a root, so "Cup/Body" leads to the first child of Cup.
  EXPECT_EQ(p->parent, cup.child(0));
  // A single number as scale applies to all three axes.
  EXPECT_EQ(cup.child(0)->localScale(), (Vec3{2, 2, 2}));
  // The file gives an object path, but the field is a Pool pointer, so the loader looks up the
  // component of that type on the object.
  EXPECT_EQ(p->other, s.roots[1]->getComponent<Pool>());
  EXPECT_FALSE(s.roots[1]->activeSelf());
  EXPECT_EQ(s.roots[1]->getComponent<Pool>()->seenCount, -1);  // inactive: not created
}

// A brings only its own name and takes the rest from the template. B overrides one plain key and
// one component field, which shows how deep the replacement goes.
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
  // A key such as position is replaced as a whole: [5, 0, 0] takes the place of [1, 1, 1].
  EXPECT_EQ(b.position(), (Vec3{5, 0, 0}));
  // Both component lists hold a Pool, so the two are merged field by field: count 7 replaces 3,
  // while label, which B does not give, stays "X2".
  EXPECT_EQ(b.getComponent<Pool>()->count, 7);
  EXPECT_EQ(b.getComponent<Pool>()->label, "X2");
  // B has no "children" key, so the template's single child remains.
  EXPECT_EQ(b.childCount(), 1);
}

// `message` is a piece of the expected error, not the whole of it, so a case can pin down just the
// part it is about.
struct Case {
  std::string text;
  std::string message;
};

// Taking the array by reference lets the compiler deduce N, so a list of cases can grow without a
// count to keep in step.
template <std::size_t N>
void expectLoadErrors(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // A new world for each case, because load registers scene number 0 every time and a failed
    // case must not affect the next.
    World world;
    try {
      load(world, c.text);
      // ADD_FAILURE does not leave the function, so the remaining cases still run. The text is cut
      // to 200 characters because one case is 200000 brackets long.
      ADD_FAILURE() << "loaded without error: " << c.text.substr(0, 200);
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << "message: " << e.what() << "\nexpected to contain: " << c.message;
    }
  }
}

// The messages lead from the file to the object to the field: a child is named by its path, 'A/B',
// and a list element by its index from 0, so the "x" in [1, "x"] is 'table[1]'. The invalid JSON
// is spread over three lines to check the line number.
TEST(SceneLoader, BadFilesFailWithFileObjectAndField) {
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
  expectLoadErrors(cases);
}

// Files that once crashed the process or ran out of stack or memory: each is a load error
// naming the file, the object and the field.
TEST(SceneLoader, HostileFilesFailCleanly) {
  // The brackets balance, so the nesting limit is the only reason to refuse this text.
  std::string deepJson = std::string(100000, '[') + std::string(100000, ']');
  // Each template is shallow; together they nest 70 objects deep.
  std::string chain = R"("C70": {"name": "n"})";
  // The last round writes C69, which uses the C70 defined above. The chain therefore ends, and the
  // case meets the depth limit, not the error for a template that uses itself.
  for (int i = 0; i < 70; ++i) {
    chain += ", \"C" + std::to_string(i) + R"(": {"name": "n", "children": [{"use": "C)" +
             std::to_string(i + 1) + R"("}]})";
  }
  // Each template holds the one before it twice: T1 builds 3 objects, T2 builds 7, and T40 would
  // build 2^41 - 1. Its nesting is only 41 deep, below the limit of 64, so the object count has to
  // stop it.
  std::string doubling = R"("T0": {"name": "leaf"})";
  for (int i = 1; i <= 40; ++i) {
    std::string previous = "T" + std::to_string(i - 1);
    doubling += ", \"T" + std::to_string(i) + R"(": {"name": "t", "children": [{"use": ")" +
                previous + R"("}, {"use": ")" + previous + R"("}]})";
  }
  // The numbers sit just past different limits: 1e400 does not fit a double, 1e39 fits a double
  // but not a float, and 2147483648 is one above the largest int. A radius of 1e20 fits a float
  // and fails only on the size limit of 10000.
  const Case cases[] = {
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "speed": 1e400}]})"),
       "test.json: object 'A': component 'Pool': field 'speed': number out of range"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "speed": -1e39}]})"),
       "field 'speed': number out of range"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "count": 1e300}]})"),
       "field 'count': number out of range"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "count": 2147483648}]})"),
       "field 'count': number out of range"},
      {wrap(R"({"name": "A", "position": [0, 1e400, 0]})"),
       "object 'A': field 'position': number out of range"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "tint": [1, 1, 1e39]}]})"),
       "field 'tint': number out of range"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "radius": 1e39}]})"),
       "field 'radius': number out of range"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "radius": 0}]})"),
       "field 'radius': a size is a number above 0"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "radius": -2}]})"),
       "field 'radius': a size is a number above 0"},
      {wrap(R"({"name": "A", "components": [{"type": "Pool", "radius": 1e20}]})"),
       "field 'radius': a size is a number above 0 and at most 10000"},
      {wrap(R"({"name": "A", "use": "Loop"})",
            R"("templates": {"Loop": {"name": "L", "children": [{"use": "Loop"}]}}, )"),
       "object 'A/L': template 'Loop' uses itself through its children"},
      {wrap(R"({"name": "A", "use": "P"})",
            R"("templates": {"P": {"name": "P", "children": [{"use": "Q"}]},
                             "Q": {"name": "Q", "children": [{"name": "x", "use": "P"}]}}, )"),
       "template 'P' uses itself through its children"},
      {deepJson, "test.json:1: not valid JSON (lists and objects nested deeper than 128)"},
      {wrap(R"({"name": "A", "use": "C0"})", R"("templates": {)" + chain + "}, "),
       "objects nested deeper than 64"},
      {wrap(R"({"name": "A", "use": "T40"})", R"("templates": {)" + doubling + "}, "),
       "the file builds more than 100000 objects once its templates are expanded"},
  };
  expectLoadErrors(cases);
}

TEST(DataFile, ReadsOnlySmallRegularFiles) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  auto dir =
      std::filesystem::temp_directory_path() / ("cupfall-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string big = (dir / "big.json").string();
  std::ofstream{big};
  // Gives the file a size one byte past the limit without writing that much data.
  std::filesystem::resize_file(big, kMaxDataFileBytes + 1);
  const std::pair<std::string, std::string> cases[] = {
      {dir.string(), "not a regular file"},
      {fifo, "not a regular file"},  // opening it must not wait for a writer
      {big, "too large"},
      {(dir / "missing.json").string(), "cannot be read (No such file or directory)"},
  };
  for (const auto& [path, message] : cases) {
    try {
      loadDataFile(path);
      ADD_FAILURE() << "read " << path;
    } catch (const DataError& e) {
      // The path has to stand directly before the reason, so the user can tell which file was
      // refused.
      EXPECT_NE(std::string(e.what()).find(path + ": " + message), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(DataFile, ParsesEscapesAndRefusesBrokenText) {
  DataValue v =
      parseData(R"({"a": "\u00e9\ud83d\ude00\n", "a": 2, "b": [-0.5e1, true, null]})", "t");
  ASSERT_EQ(v.asObject().size(), 2u);
  EXPECT_EQ(v.find("a")->asNumber(), 2);  // a repeated key keeps its place, takes the last value
  EXPECT_EQ(v.find("b")->asArray()[0].asNumber(), -5);
  EXPECT_EQ(parseData(R"("\u00e9\ud83d\ude00")", "t").asText(), "\xc3\xa9\xf0\x9f\x98\x80");
  // The less obvious ones are a high surrogate without its partner, the bytes C0 AF, which are an
  // overlong form of "/", a raw control character inside a text, and a second value after the
  // first.
  for (const char* bad : {"", "01", "1.", "-", "[1,]", "{\"a\" 1}", "\"\\ud800\"", "\"\xc0\xaf\"",
                          "\"\x01\"", "tru", "[1] 2", "\"abc"}) {
    EXPECT_THROW(parseData(bad, "t"), DataError) << bad;
  }
}

}  // namespace
}  // namespace cf
