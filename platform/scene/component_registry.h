#pragma once
// Component types that scene files may name, with the fields a scene may set on them.
//
//   registry.add<BallCatcher>("BallCatcher").field("isLast", &BallCatcher::isLast);
//   registry.add<BallPool>("BallPool")
//       .field("playerBall", &BallPool::playerBall)   // a reference, by object path
//       .field("ballParent", &BallPool::ballParent);
//
// Field kinds: int, float, bool, text, Vec2, Vec3, Color, enums with a name table, lists
// (std::vector, std::array) of those, references to scene objects and to components (written
// as the object's path from the scene root, e.g. "Course/Section 1"; a component reference
// takes that type's component on the object), and properties set through a function.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/scene/data_value.h"

namespace cf {

/// Where the loader is, for messages, and the work it does after the whole tree exists.
struct LoadContext {
  std::string file;
  std::string objectPath;
  std::string component;
  std::string field;
  World* world = nullptr;
  SceneObject* object = nullptr;
  /// Runs once every object of the file exists: resolves references.
  std::function<void(std::function<void()>)> defer;
  /// Finds an object by its path from the scene root, or nullptr.
  std::function<SceneObject*(const std::string&)> resolve;

  /// Throws a DataError: "file: object 'a/b': component 'X': field 'f': what".
  [[noreturn]] void fail(const std::string& what) const;
};

// --- value readers -----------------------------------------------------------------------

void readValue(const DataValue& v, int& out, LoadContext& ctx);
void readValue(const DataValue& v, float& out, LoadContext& ctx);
void readValue(const DataValue& v, bool& out, LoadContext& ctx);
void readValue(const DataValue& v, std::string& out, LoadContext& ctx);
void readValue(const DataValue& v, Vec2& out, LoadContext& ctx);
void readValue(const DataValue& v, Vec3& out, LoadContext& ctx);
/// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
void readValue(const DataValue& v, Color& out, LoadContext& ctx);
void readValue(const DataValue& v, SceneObject*& out, LoadContext& ctx);

/// The largest size (a radius, a box's edge) a scene may give, in world units.
inline constexpr float kMaxSize = 10000;
/// A size: a number above 0 and at most kMaxSize.
void readSize(const DataValue& v, float& out, LoadContext& ctx);
/// A box's size: three numbers above 0 and at most kMaxSize.
void readSize(const DataValue& v, Vec3& out, LoadContext& ctx);

/// Reads an object path now and hands the object to `assign` once every object exists (the
/// reference is null when the value is null). Fails for a path that names no object.
void readReference(const DataValue& v, LoadContext& ctx,
                   std::function<void(SceneObject* target, const LoadContext& where)> assign);

template <class C>
requires std::is_base_of_v<Component, C>
void readValue(const DataValue& v, C*& out, LoadContext& ctx) {
  C** slot = &out;
  readReference(v, ctx, [slot](SceneObject* o, const LoadContext& where) {
    C* c = o ? o->getComponent<C>() : nullptr;
    if (o && !c)
      where.fail("the object at '" + o->path() + "' has no component of the referenced type");
    *slot = c;
  });
}

template <class T>
void readValue(const DataValue& v, std::vector<T>& out, LoadContext& ctx) {
  if (!v.isArray()) ctx.fail("expected a list, got " + v.kindName());
  out.resize(v.asArray().size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    LoadContext item = ctx;
    item.field += "[" + std::to_string(i) + "]";
    readValue(v.asArray()[i], out[i], item);
  }
}

template <class T, std::size_t N>
void readValue(const DataValue& v, std::array<T, N>& out, LoadContext& ctx) {
  if (!v.isArray() || v.asArray().size() != N) {
    ctx.fail("expected a list of " + std::to_string(N) + ", got " +
             (v.isArray() ? std::to_string(v.asArray().size()) + " entries" : v.kindName()));
  }
  for (std::size_t i = 0; i < N; ++i) {
    LoadContext item = ctx;
    item.field += "[" + std::to_string(i) + "]";
    readValue(v.asArray()[i], out[i], item);
  }
}

// --- registry ----------------------------------------------------------------------------

struct ComponentType {
  using FieldReader = std::function<void(Component&, const DataValue&, LoadContext&)>;
  std::string name;
  std::function<Component&(SceneObject&)> add;
  std::map<std::string, FieldReader> fields;
  /// Checks a loaded component once references are resolved; calls ctx.fail when wrong.
  std::function<void(Component&, LoadContext&)> validate;
};

template <class T>
class TypeBinder {
 public:
  explicit TypeBinder(ComponentType& type) : type_(type) {}

  template <class V>
  TypeBinder& field(const std::string& name, V T::*member) {
    type_.fields[name] = [member](Component& c, const DataValue& v, LoadContext& ctx) {
      readValue(v, static_cast<T&>(c).*member, ctx);
    };
    return *this;
  }

  /// An enum field written as one of the given names.
  template <class E>
  TypeBinder& enumField(const std::string& name, E T::*member,
                        std::vector<std::pair<std::string, E>> names) {
    type_.fields[name] = [member, names](Component& c, const DataValue& v, LoadContext& ctx) {
      if (v.isText()) {
        for (const auto& [n, e] : names) {
          if (n == v.asText()) {
            static_cast<T&>(c).*member = e;
            return;
          }
        }
      }
      std::string allowed;
      for (const auto& [n, e] : names)
        allowed += (allowed.empty() ? "" : ", ") + n;
      ctx.fail("expected one of " + allowed);
    };
    return *this;
  }

  /// A value handed to a setter (for settings that are not plain fields).
  template <class V>
  TypeBinder& property(const std::string& name, std::function<void(T&, const V&)> setter) {
    type_.fields[name] = [setter](Component& c, const DataValue& v, LoadContext& ctx) {
      V value{};
      readValue(v, value, ctx);
      setter(static_cast<T&>(c), value);
    };
    return *this;
  }

  /// A size (see readSize) handed to a setter.
  template <class V>
  TypeBinder& sizeProperty(const std::string& name, std::function<void(T&, const V&)> setter) {
    type_.fields[name] = [setter](Component& c, const DataValue& v, LoadContext& ctx) {
      V value{};
      readSize(v, value, ctx);
      setter(static_cast<T&>(c), value);
    };
    return *this;
  }

  /// A field read by hand (for values that need the world, like shared resources by name).
  TypeBinder& custom(const std::string& name,
                     std::function<void(T&, const DataValue&, LoadContext&)> reader) {
    type_.fields[name] = [reader](Component& c, const DataValue& v, LoadContext& ctx) {
      reader(static_cast<T&>(c), v, ctx);
    };
    return *this;
  }

  TypeBinder& validate(std::function<void(T&, LoadContext&)> check) {
    type_.validate = [check](Component& c, LoadContext& ctx) { check(static_cast<T&>(c), ctx); };
    return *this;
  }

 private:
  ComponentType& type_;
};

class ComponentRegistry {
 public:
  template <class T>
  TypeBinder<T> add(const std::string& name) {
    auto& type = types_[name];
    type.name = name;
    type.add = [](SceneObject& o) -> Component& { return o.addComponent<T>(); };
    return TypeBinder<T>(type);
  }
  const ComponentType* find(const std::string& name) const;

  /// A top-level section of scene files (e.g. "materials"), read before the objects.
  using SectionReader = std::function<void(const DataValue&, LoadContext&)>;
  void addSection(const std::string& name, SectionReader reader) {
    sections_[name] = std::move(reader);
  }
  const SectionReader* findSection(const std::string& name) const {
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, ComponentType> types_;
  std::map<std::string, SectionReader> sections_;
};

}  // namespace cf
