/*
 * Builds the objects a scene document describes inside a World and reports mistakes with the place
 * where they occur. buildScene runs one Builder over the document: header, layers and extra
 * sections first, then the templates are noted, then objects are created parent before child, and
 * their component fields are filled by the readers found in the ComponentRegistry. References are
 * queued during this and resolved after the last object, since a path may name an object that
 * comes later. Validation checks run at the very end. The value readers at the top serve the
 * registry's field readers too, and throw through LoadContext::fail.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace cf {

// ---------------------------------------------------------------- values

void LoadContext::fail(const std::string& what) const {
  // Empty parts are left out, so a mistake in the header names the file alone.
  std::string where = file;
  if (!objectPath.empty()) where += ": object '" + objectPath + "'";
  if (!component.empty()) where += ": component '" + component + "'";
  if (!field.empty()) where += ": field '" + field + "'";
  throw DataError(where + ": " + what);
}

void readValue(const DataValue& v, int& out, LoadContext& ctx) {
  if (!v.isNumber()) ctx.fail("expected a whole number, got " + v.kindName());
  double d = v.asNumber();
  // The range check comes first: converting a number outside it is undefined.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) ctx.fail("number out of range");
  // 3.0 passes as 3; 2.5 differs from its truncated 2 and is refused.
  if (d != std::trunc(d)) ctx.fail("expected a whole number, got " + v.kindName());
  out = static_cast<int>(d);
}

/// A number that stays finite as a float.
static float finiteFloat(const DataValue& v, LoadContext& ctx) {
  double d = v.asNumber();
  double limit = std::numeric_limits<float>::max();
  // Written as a negated range so that a NaN fails too. It also stops the infinity the parser
  // gives for huge numbers, and values such as 1e39, which fit a double but not a float. The
  // caller must have checked isNumber(), or asNumber() throws a different exception.
  if (!(d >= -limit && d <= limit)) ctx.fail("number out of range");
  return static_cast<float>(d);
}

void readValue(const DataValue& v, float& out, LoadContext& ctx) {
  if (!v.isNumber()) ctx.fail("expected a number, got " + v.kindName());
  out = finiteFloat(v, ctx);
}

void readValue(const DataValue& v, bool& out, LoadContext& ctx) {
  if (!v.isBool()) ctx.fail("expected true or false, got " + v.kindName());
  out = v.asBool();
}

void readValue(const DataValue& v, std::string& out, LoadContext& ctx) {
  if (!v.isText()) ctx.fail("expected a text, got " + v.kindName());
  out = v.asText();
}

// `out` must have room for maxCount floats. Only as many as the list holds are written and the
// rest stay as they were, which the colour reader relies on for its alpha.
static void readFloats(const DataValue& v, float* out, std::size_t minCount, std::size_t maxCount,
                       LoadContext& ctx) {
  if (!v.isArray() || v.asArray().size() < minCount || v.asArray().size() > maxCount) {
    ctx.fail("expected a list of " + std::to_string(minCount) +
             (maxCount != minCount ? " or " + std::to_string(maxCount) : "") + " numbers");
  }
  for (std::size_t i = 0; i < v.asArray().size(); ++i) {
    if (!v.asArray()[i].isNumber()) ctx.fail("expected numbers in the list");
    out[i] = finiteFloat(v.asArray()[i], ctx);
  }
}

void readValue(const DataValue& v, Vec2& out, LoadContext& ctx) {
  float f[2];
  readFloats(v, f, 2, 2, ctx);
  out = {f[0], f[1]};
}

void readValue(const DataValue& v, Vec3& out, LoadContext& ctx) {
  float f[3];
  readFloats(v, f, 3, 3, ctx);
  out = {f[0], f[1], f[2]};
}

void readValue(const DataValue& v, Color& out, LoadContext& ctx) {
  if (v.isText()) {
    const std::string& s = v.asText();
    unsigned r = 0, g = 0, b = 0, a = 255;
    // The length picks the form, because sscanf would ignore any text behind the digits it needs.
    // "#FF8000" gives 255, 128, 0 and leaves alpha at 255.
    bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
              (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
    if (!ok) ctx.fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    out = Color::rgba8(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                       static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a));
    return;
  }
  // Alpha starts at 1 and keeps that value when the list has three numbers.
  float f[4] = {0, 0, 0, 1};
  readFloats(v, f, 3, 4, ctx);
  out = {f[0], f[1], f[2], f[3]};
}

void readSize(const DataValue& v, float& out, LoadContext& ctx) {
  readValue(v, out, ctx);
  // The kind of value is already checked by readValue; this adds the range. 0 is refused, 10000 is
  // accepted.
  if (!(out > 0 && out <= kMaxSize)) {
    ctx.fail("a size is a number above 0 and at most " + std::to_string(int(kMaxSize)) + ", got " +
             std::to_string(out));
  }
}

void readSize(const DataValue& v, Vec3& out, LoadContext& ctx) {
  readValue(v, out, ctx);
  for (float f : {out.x, out.y, out.z}) {
    // One bad edge refuses the whole box: [1, 0, 2] fails.
    if (!(f > 0 && f <= kMaxSize)) {
      ctx.fail("a size is three numbers above 0 and at most " + std::to_string(int(kMaxSize)));
    }
  }
}

void readReference(const DataValue& v, LoadContext& ctx,
                   std::function<void(SceneObject* target, const LoadContext& where)> assign) {
  // Null needs no lookup, so it is assigned at once instead of being queued.
  if (v.isNull()) {
    assign(nullptr, ctx);
    return;
  }
  if (!v.isText()) ctx.fail("expected the path of an object, got " + v.kindName());
  // Copied because the caller's context is often a local that is gone when the job runs. The copy
  // also keeps the object, component and field names for the message if the path leads nowhere.
  LoadContext where = ctx;
  std::string path = v.asText();
  ctx.defer([where, path, assign] {
    SceneObject* o = where.resolve(path);
    if (!o) where.fail("no object at path '" + path + "'");
    assign(o, where);
  });
}

void readValue(const DataValue& v, SceneObject*& out, LoadContext& ctx) {
  // Holds the address of `out` until the deferred jobs run, so whatever contains `out` must stay
  // in place until then.
  SceneObject** slot = &out;
  readReference(v, ctx, [slot](SceneObject* o, const LoadContext&) { *slot = o; });
}

const ComponentType* ComponentRegistry::find(const std::string& name) const {
  auto it = types_.find(name);
  // Points into a std::map, whose entries do not move when other types are added.
  return it == types_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- builder

namespace {

// Objects may nest this deep, templates included; deeper trees are written by mistake.
constexpr int kMaxObjectDepth = 64;
// A file may build this many objects once its templates are expanded (the game scene builds
// a few thousand); templates that use each other twice at every level would build billions.
constexpr int kMaxObjects = 100000;

// buildObject refuses keys outside this set, so a misspelt key is reported instead of being
// ignored. "comment" is allowed and has no effect.
const std::set<std::string> kObjectKeys = {"name",       "use",      "active",   "tag",
                                           "layer",      "position", "rotation", "scale",
                                           "components", "children", "comment"};

// Holds the state of one load: roots, templates, queued jobs and the object count. Nothing resets
// it, so an instance serves a single build() call. templates_ points into the document, which must
// stay alive until build() returns.
class Builder {
 public:
  Builder(World& world, const ComponentRegistry& registry, std::string file)
      : world_(world), registry_(registry), file_(std::move(file)) {}

  LoadedScene build(const DataValue& doc) {
    LoadContext top = context("", nullptr);
    if (!doc.isObject()) top.fail("the file must hold an object");
    checkHeader(doc, top);
    // Layers come before the objects because an object may give its layer by name, which is looked
    // up in scene_.layers. Sections come before them so that field readers can use what a section
    // has set up.
    readLayers(doc, top);
    readSections(doc, top);
    if (const DataValue* t = doc.find("templates")) {
      if (!t->isObject()) top.fail("\"templates\" must be an object");
      for (const auto& [name, value] : t->asObject())
        templates_[name] = &value;
    }
    const DataValue* objects = doc.find("objects");
    if (!objects || !objects->isArray()) top.fail("\"objects\" must be a list");
    for (const DataValue& o : objects->asArray()) {
      // A root joins the list only after its whole tree is built, and resolve() searches this
      // list. A path looked up during building could therefore miss objects.
      scene_.roots.push_back(&buildObject(o, nullptr, "", 0, 0));
    }
    // References and checks once every object exists.
    for (auto& job : deferred_)
      job();
    // Runs after the reference jobs, so a validator sees its component's references already set.
    for (auto& check : checks_)
      check();
    return scene_;
  }

 private:
  LoadContext context(const std::string& path, SceneObject* object) {
    LoadContext ctx;
    ctx.file = file_;
    ctx.objectPath = path;
    ctx.world = &world_;
    ctx.object = object;
    // Both functions capture this Builder, so a copied context may use them only while it lives.
    // Jobs must not call defer while they run: it would grow the list that build() is walking.
    ctx.defer = [this](std::function<void()> job) { deferred_.push_back(std::move(job)); };
    ctx.resolve = [this](const std::string& p) { return resolve(p); };
    return ctx;
  }

  // Runs first, so a document of the wrong format or version fails before anything is created.
  void checkHeader(const DataValue& doc, LoadContext& ctx) {
    const DataValue* format = doc.find("format");
    if (!format || !format->isText() || format->asText() != "cupfall-scene")
      ctx.fail("\"format\" must be \"cupfall-scene\"");
    const DataValue* version = doc.find("version");
    if (!version || !version->isNumber() || version->asNumber() != 1)
      ctx.fail("\"version\" must be 1");
  }

  void readLayers(const DataValue& doc, LoadContext& ctx) {
    const DataValue* layers = doc.find("layers");
    if (!layers) return;
    if (!layers->isObject()) ctx.fail("\"layers\" must be an object of names and numbers");
    for (const auto& [name, value] : layers->asObject()) {
      // Works on a copy so that the field name does not stay in the shared context and turn up in
      // later messages.
      LoadContext c = ctx;
      c.field = "layers." + name;
      int n = 0;
      readValue(value, n, c);
      if (n < 0 || n > 31) c.fail("a layer is a number from 0 to 31");
      scene_.layers[name] = n;
    }
  }

  void readSections(const DataValue& doc, LoadContext& ctx) {
    // These keys are handled elsewhere in the Builder or, like "comment", skipped. A reader
    // registered under one of these names would not be called.
    static const std::set<std::string> kKnown = {"format",    "version", "layers",
                                                 "templates", "objects", "comment"};
    // Sections are read in the order the file gives them, so one may build on another above it.
    for (const auto& [key, value] : doc.asObject()) {
      if (kKnown.count(key)) continue;
      const ComponentRegistry::SectionReader* reader = registry_.findSection(key);
      if (!reader) ctx.fail("unknown section \"" + key + "\"");
      LoadContext c = ctx;
      c.field = key;
      (*reader)(value, c);
    }
  }

  // "Course/Section 1" looks for a root named "Course" and then for "Section 1" below it. Several
  // roots may share a name: if the rest of the path is not found under one, the next is tried. A
  // path without a slash gives the first root of that name.
  SceneObject* resolve(const std::string& path) const {
    std::size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (SceneObject* root : scene_.roots) {
      if (root->name() != first) continue;
      if (slash == std::string::npos) return root;
      if (SceneObject* o = root->findPath(path.substr(slash + 1))) return o;
    }
    return nullptr;
  }

  // The template's keys, replaced by the object's own; components merge by type.
  // `used` receives the templates the object is made from, outermost first.
  DataValue::Object merged(const DataValue& value, LoadContext& ctx, int depth,
                           std::vector<std::string>& used) {
    if (!value.isObject()) ctx.fail("an object must be written as {...}");
    DataValue::Object own = value.asObject();
    const DataValue* use = value.find("use");
    if (!use) return own;
    if (!use->isText() || !templates_.count(use->asText()))
      ctx.fail("\"use\" names no template: " + (use->isText() ? use->asText() : use->kindName()));
    // Ends a chain of "use" that comes back to itself. Seventeen steps pass and the eighteenth
    // fails.
    if (depth > 16) ctx.fail("templates use each other in a loop");
    used.push_back(use->asText());
    // The template is merged with its own template first, so a nearer definition overrides a
    // farther one. The name goes into `used` before this call, which keeps the list outermost
    // first.
    DataValue::Object base = merged(*templates_.at(use->asText()), ctx, depth + 1, used);
    for (auto& [key, v] : own) {
      // Dropped because it is resolved here; the merged result carries no "use".
      if (key == "use") continue;
      const std::string& name = key;
      auto it =
          std::find_if(base.begin(), base.end(), [&](const auto& e) { return e.first == name; });
      // Only "components" is merged entry by entry. Any other key replaces the template's value
      // whole: an object with its own "children" gets none of the template's children.
      if (key == "components" && it != base.end() && v.isArray() && it->second.isArray()) {
        it->second = mergeComponents(it->second, v);
      } else if (it != base.end()) {
        it->second = v;
      } else {
        base.emplace_back(key, v);
      }
    }
    return base;
  }

  // Base [{type A, x 1, y 2}] with own [{type A, x 5}, {type B}] gives [{type A, x 5, y 2}, {type
  // B}]. The search covers entries appended earlier too, so a type repeated in the own list is
  // merged into its first entry.
  static DataValue mergeComponents(const DataValue& base, const DataValue& own) {
    DataValue::Array out = base.asArray();
    for (const DataValue& c : own.asArray()) {
      const DataValue* type = c.find("type");
      auto it = std::find_if(out.begin(), out.end(), [&](const DataValue& b) {
        const DataValue* t = b.find("type");
        return type && t && type->isText() && t->isText() && t->asText() == type->asText();
      });
      // Malformed entries are appended unchanged, and addComponent reports them later with the
      // object's path.
      if (it == out.end() || !c.isObject() || !it->isObject()) {
        out.push_back(c);
        continue;
      }
      DataValue::Object fields = it->asObject();
      for (const auto& [k, v] : c.asObject()) {
        const std::string& name = k;
        auto f = std::find_if(fields.begin(), fields.end(),
                              [&](const auto& e) { return e.first == name; });
        if (f != fields.end()) {
          f->second = v;
        } else {
          fields.emplace_back(k, v);
        }
      }
      *it = DataValue::object(std::move(fields));
    }
    return DataValue::array(std::move(out));
  }

  // Creates one object and everything below it: merge the template, check the keys, create, set
  // fields, add components, build children, then set the active state. Parents exist before their
  // children, and `depth` counts levels of the tree, not template steps.
  SceneObject& buildObject(const DataValue& value, SceneObject* parent,
                           const std::string& parentPath, int index, int depth) {
    // Stands in for the path in messages until the name is known: the third child of "Course" is
    // "Course/#2".
    std::string guess = parentPath.empty() ? "#" + std::to_string(index)
                                           : parentPath + "/#" + std::to_string(index);
    LoadContext ctx = context(guess, nullptr);
    if (depth >= kMaxObjectDepth)
      ctx.fail("objects nested deeper than " + std::to_string(kMaxObjectDepth));
    // Counted before the merge, so templates that multiply at each level stop here instead of
    // filling memory. Object number 100000 still passes.
    if (++objectCount_ > kMaxObjects) {
      ctx.fail("the file builds more than " + std::to_string(kMaxObjects) +
               " objects once its templates are expanded");
    }
    std::vector<std::string> used;
    DataValue::Object fields = merged(value, ctx, 0, used);

    // The pointers found below point into this node, and the loop over the children walks it, so
    // it must live until the call ends.
    DataValue node = DataValue::object(fields);
    const DataValue* name = node.find("name");
    if (!name || !name->isText()) ctx.fail("every object needs a \"name\" text");
    std::string path = parentPath.empty() ? name->asText() : parentPath + "/" + name->asText();
    ctx = context(path, nullptr);
    // A template whose children use it again would build for ever.
    for (const std::string& t : used) {
      // merged() follows only the "use" chain and cannot see this case: template T with a child
      // that uses T again. When that child is built, T is still listed by its ancestor.
      if (std::find(templatesInUse_.begin(), templatesInUse_.end(), t) != templatesInUse_.end())
        ctx.fail("template '" + t + "' uses itself through its children");
    }
    for (const auto& [key, v] : fields) {
      if (!kObjectKeys.count(key)) ctx.fail("unknown key \"" + key + "\"");
    }

    SceneObject& o = world_.create(name->asText(), parent);
    // Set before any component is added, so field readers can reach the object through the
    // context.
    ctx.object = &o;
    applyObjectFields(node, o, ctx);
    if (const DataValue* comps = node.find("components")) {
      if (!comps->isArray()) ctx.fail("\"components\" must be a list");
      for (const DataValue& c : comps->asArray())
        addComponent(c, o, ctx);
    }
    if (const DataValue* kids = node.find("children")) {
      if (!kids->isArray()) ctx.fail("\"children\" must be a list");
      // Listed only while the children are built, since only descendants can cause the loop.
      templatesInUse_.insert(templatesInUse_.end(), used.begin(), used.end());
      int i = 0;
      for (const DataValue& k : kids->asArray())
        buildObject(k, &o, path, i++, depth + 1);
      // Takes this object's templates off again, so a sibling may use the same ones.
      templatesInUse_.resize(templatesInUse_.size() - used.size());
    }
    // Activation last, so an inactive template never runs its components.
    if (const DataValue* a = node.find("active")) {
      LoadContext c = ctx;
      c.field = "active";
      bool active = true;
      readValue(*a, active, c);
      o.setActive(active);
    }
    return o;
  }

  void applyObjectFields(const DataValue& node, SceneObject& o, LoadContext& ctx) {
    // Copies the context for one key, so a failure names that key and no other.
    auto fieldCtx = [&](const char* f) {
      LoadContext c = ctx;
      c.field = f;
      return c;
    };
    if (const DataValue* t = node.find("tag")) {
      auto c = fieldCtx("tag");
      std::string tag;
      readValue(*t, tag, c);
      o.setTag(tag);
    }
    if (const DataValue* l = node.find("layer")) {
      auto c = fieldCtx("layer");
      int layer = 0;
      // A text is looked up among the names from the "layers" section; anything else must be a
      // whole number from 0 to 31.
      if (l->isText()) {
        auto it = scene_.layers.find(l->asText());
        if (it == scene_.layers.end()) c.fail("no layer named \"" + l->asText() + "\"");
        layer = it->second;
      } else {
        readValue(*l, layer, c);
        if (layer < 0 || layer > 31) c.fail("a layer is a number from 0 to 31");
      }
      o.setLayer(layer);
    }
    if (const DataValue* p = node.find("position")) {
      auto c = fieldCtx("position");
      Vec3 v;
      readValue(*p, v, c);
      o.setLocalPosition(v);
    }
    if (const DataValue* r = node.find("rotation")) {
      auto c = fieldCtx("rotation");
      Vec3 v;
      readValue(*r, v, c);
      o.setLocalEulerAngles(v);
    }
    if (const DataValue* s = node.find("scale")) {
      auto c = fieldCtx("scale");
      Vec3 v{1, 1, 1};
      // A single number scales all three axes: 2 means {2, 2, 2}.
      if (s->isNumber()) {
        float f = 1;
        readValue(*s, f, c);
        v = {f, f, f};
      } else {
        readValue(*s, v, c);
      }
      o.setLocalScale(v);
    }
  }

  void addComponent(const DataValue& c, SceneObject& o, LoadContext& objectCtx) {
    // A copy, so this component's name does not show up in messages about the object or its next
    // component.
    LoadContext ctx = objectCtx;
    if (!c.isObject()) ctx.fail("a component must be written as {\"type\": ...}");
    const DataValue* typeName = c.find("type");
    if (!typeName || !typeName->isText()) ctx.fail("a component needs a \"type\" text");
    ctx.component = typeName->asText();
    const ComponentType* type = registry_.find(typeName->asText());
    if (!type) ctx.fail("unknown component type");
    Component& component = type->add(o);
    // Fields are applied in the order of the merged list: the template's fields first, then those
    // the object adds. This matters when one setter depends on another.
    for (const auto& [key, value] : c.asObject()) {
      if (key == "type" || key == "comment") continue;
      // Handled here for every type, so a registered field named "enabled" would not be reached.
      if (key == "enabled") {
        LoadContext fieldCtx = ctx;
        fieldCtx.field = key;
        bool enabled = true;
        readValue(value, enabled, fieldCtx);
        component.setEnabled(enabled);
        continue;
      }
      LoadContext fieldCtx = ctx;
      fieldCtx.field = key;
      auto reader = type->fields.find(key);
      if (reader == type->fields.end()) fieldCtx.fail("unknown field");
      reader->second(component, value, fieldCtx);
    }
    if (type->validate) {
      // Queued because references are still unset at this point. The check keeps the address of
      // the component and of its type, so both must stay in place until build() has run it. The
      // lambda is mutable because validate takes the copied context by non-const reference.
      checks_.push_back([type, &component, ctx]() mutable { type->validate(component, ctx); });
    }
  }

  World& world_;
  const ComponentRegistry& registry_;
  std::string file_;
  LoadedScene scene_;
  std::map<std::string, const DataValue*> templates_;
  std::vector<std::string>
      templatesInUse_;  // templates of the objects being built, outermost first
  // Counts across the whole document, not per root.
  int objectCount_ = 0;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::function<void()>> checks_;
};

}  // namespace

LoadedScene buildScene(World& world, const DataValue& document, const ComponentRegistry& registry,
                       const std::string& sourceName) {
  // build() returns a copy of scene_, so the result outlives this temporary Builder.
  return Builder(world, registry, sourceName).build(document);
}

LoadedScene loadSceneFile(World& world, const std::string& path,
                          const ComponentRegistry& registry) {
  // The parsed document is a temporary that lasts until the whole call has returned, which covers
  // the template pointers the Builder holds into it.
  return buildScene(world, loadDataFile(path), registry, path);
}

}  // namespace cf
