/*
 * Teaches the scene loader the game's components: the name each type has in scene data, how each
 * key it accepts is stored, and for many types a check that refuses a scene they could not work
 * in. A value goes straight into a member, through a setter, through a list of names, or through a
 * custom reader when it must be looked up or converted. Materials are the shared state: the
 * materials section fills a library kept as a world service and components fetch from it by name,
 * so the section has to be read before any component that names a material.
 */
#include "registry/game_components.h"

#include <filesystem>

#include "balls/ball_pool.h"
#include "balls/colour_switch.h"
#include "balls/launch_cup.h"
#include "course/brick.h"
#include "course/course_element_fields.h"
#include "course/goal_cup.h"
#include "model/tuning.h"
#include "platform/audio/sound.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/easing.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/touch_drag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/trail.h"
#include "platform/ui/canvas.h"
#include "platform/ui/picture_source.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/widgets.h"
#include "presentation/camera_rig.h"
#include "presentation/camera_trigger.h"
#include "presentation/lead_ball_follow.h"
#include "presentation/row_view_watch.h"
#include "presentation/screen_place_watch.h"
#include "presentation/screen_shake.h"
#include "presentation/view_framing.h"
#include "registry/game_parts.h"
#include "registry/reward_components.h"
#include "services/ads_manager.h"
#include "services/custom_review_manager.h"
#include "services/events_manager.h"
#include "services/publisher_components.h"
#include "stage/stage_flow.h"
#include "stage/stage_layout.h"
#include "ui/button_action.h"
#include "ui/game_sound.h"
#include "ui/hud.h"
#include "ui/looping_animation.h"
#include "ui/tutorial.h"

namespace cupfall {

// An unknown name gives null and no error of its own; materialByName turns that null into a load
// failure that tells the name.
cf::MaterialRef MaterialLibrary::find(const std::string& name) const {
  auto it = materials.find(name);
  return it == materials.end() ? nullptr : it->second;
}

namespace {

using cf::DataValue;
using cf::LoadContext;

// Makes an empty library on first use, so the service exists whether a materials section or a
// component asks first. A lookup in the empty one still fails by name.
MaterialLibrary& libraryOf(LoadContext& ctx) {
  if (auto* lib = ctx.world->service<MaterialLibrary>()) return *lib;
  return ctx.world->emplaceService<MaterialLibrary>();
}

// Resolves the name at the moment the component is read, so a material entered later is not found.
// Two components that name the same material get the same library entry.
cf::MaterialRef materialByName(const DataValue& v, LoadContext& ctx) {
  std::string name;
  cf::readValue(v, name, ctx);
  cf::MaterialRef m = libraryOf(ctx).find(name);
  if (!m) ctx.fail("no material named \"" + name + "\" in \"materials\"");
  return m;
}

// A reference the component cannot work without: its absence fails the load.
template <class T>
void require(const T* reference, const char* field, LoadContext& ctx) {
  // Taking any pointer type lets one check serve components and platform objects alike.
  if (reference) return;
  // A validation looks at the component as a whole, so the field is named here to make the message
  // point at the missing reference.
  ctx.field = field;
  ctx.fail("a required reference is missing");
}

// A camera helper works on the camera director of its own object.
void requireDirectorBeside(const cf::Component& c, LoadContext& ctx) {
  // Without this check a misplaced helper could go unnoticed: ViewFraming, for one, quietly does
  // nothing each frame when it finds no CameraRig beside it.
  if (!c.object().getComponent<CameraRig>()) ctx.fail("needs the CameraRig on the same object");
}

// Two colours, stored as 8-bit RGBA like every colour the game keeps.
std::array<cf::Rgba8, 2> colorPair(const DataValue& v, LoadContext& ctx) {
  // Read as cf::Color first, so the pair goes through the same reader as a material's colours, and
  // narrowed to 8 bits once, at load.
  std::array<cf::Color, 2> colors;
  cf::readValue(v, colors, ctx);
  return {cf::toRgba8(colors[0]), cf::toRgba8(colors[1])};
}

// "materials": {"Ball": {"_Color": "#4C5BFF", "_EmissionColor": [0, 0, 0], "shading": "lit",
//                        "blend": "opaque"}}
void readMaterials(const DataValue& section, LoadContext& ctx) {
  // The loop below takes the section for an object, so this comes first. It relies on fail() not
  // returning, as the other checks in this function do.
  if (!section.isObject()) ctx.fail("expected an object of materials");
  MaterialLibrary& lib = libraryOf(ctx);
  for (const auto& [name, def] : section.asObject()) {
    // Each material, and further down each key, reports through its own copy of the context. The
    // path grows without touching the caller's: a bad colour is reported under
    // materials.Ball._Color, and the next material starts again from "materials.".
    LoadContext c = ctx;
    c.field = "materials." + name;
    if (!def.isObject()) c.fail("a material is an object of colours and settings");
    // A setting the scene leaves out keeps the value makeMaterial gave it.
    auto material = cf::makeMaterial(name);
    for (const auto& [key, value] : def.asObject()) {
      LoadContext f = c;
      f.field = c.field + "." + key;
      if (key == "shading") {
        std::string s;
        cf::readValue(value, s, f);
        if (s != "lit" && s != "unlit") f.fail("expected lit or unlit");
        // Only two words get past the check above, so whatever is not lit is unlit.
        material->shading = s == "lit" ? cf::Shading::Lit : cf::Shading::Unlit;
      } else if (key == "blend") {
        std::string s;
        cf::readValue(value, s, f);
        if (s == "opaque") {
          material->blend = cf::BlendMode::Opaque;
        } else if (s == "alpha") {
          material->blend = cf::BlendMode::Alpha;
        } else if (s == "additive") {
          material->blend = cf::BlendMode::Additive;
        } else {
          f.fail("expected opaque, alpha or additive");
        }
      } else if (!key.empty() && key[0] == '_') {
        // A leading underscore marks a colour, stored under the whole key, underscore included;
        // its name is not compared with any list. A key without one must be shading or blend, so a
        // misspelt setting stops the load.
        cf::Color color;
        cf::readValue(value, color, f);
        material->setColor(key, color);
      } else {
        f.fail("unknown material setting");
      }
    }
    // Entered only once all its keys are read. A name already in the library is replaced, not
    // merged, so later lookups see none of the earlier material's settings.
    lib.materials[name] = material;
  }
}

// Physics values go through the components' setters instead of straight into members, so that
// whatever a setter does besides storing the value also happens at load. A new physics key should
// take the same route.
void registerPhysics(cf::ComponentRegistry& r) {
  r.add<cf::RigidBody>("RigidBody")
      .property<float>("mass", [](cf::RigidBody& b, const float& v) { b.setMass(v); })
      .property<float>("drag", [](cf::RigidBody& b, const float& v) { b.setDrag(v); })
      .property<bool>("isKinematic", [](cf::RigidBody& b, const bool& v) { b.setKinematic(v); })
      .property<bool>("lockZ", [](cf::RigidBody& b, const bool& v) {
        // Both values set the locks: false passes None instead of leaving them as they were. With
        // Z locked, a body keeps its depth and moves only in the plane of the course.
        b.setLocks(v ? cf::AxisLock::PositionZ : cf::AxisLock::None);
      });
  r.add<cf::SphereCollider>("SphereCollider")
      .sizeProperty<float>("radius", [](cf::SphereCollider& c, const float& v) { c.setRadius(v); })
      .property<cf::Vec3>("center",
                          [](cf::SphereCollider& c, const cf::Vec3& v) { c.setCenter(v); })
      .property<bool>("isTrigger", [](cf::SphereCollider& c, const bool& v) { c.setTrigger(v); });
  r.add<cf::BoxCollider>("BoxCollider")
      .sizeProperty<cf::Vec3>("size", [](cf::BoxCollider& c, const cf::Vec3& v) { c.setSize(v); })
      .property<cf::Vec3>("center", [](cf::BoxCollider& c, const cf::Vec3& v) { c.setCenter(v); })
      .property<bool>("isTrigger", [](cf::BoxCollider& c, const bool& v) { c.setTrigger(v); });
}

void registerRender(cf::ComponentRegistry& r) {
  // A scene picks the mesh by one of these words, so a new primitive can be used only after it has
  // an entry here. The material is custom because the scene holds just its name.
  r.add<cf::MeshRenderer>("MeshRenderer")
      .enumField<cf::PrimitiveMesh>("mesh", &cf::MeshRenderer::mesh,
                                    {{"sphere", cf::PrimitiveMesh::Sphere},
                                     {"box", cf::PrimitiveMesh::Box},
                                     {"cylinder", cf::PrimitiveMesh::Cylinder},
                                     {"cup", cf::PrimitiveMesh::Cup},
                                     {"quad", cf::PrimitiveMesh::Quad},
                                     {"cone", cf::PrimitiveMesh::Cone}})
      .custom("material", [](cf::MeshRenderer& m, const DataValue& v, LoadContext& ctx) {
        m.material = materialByName(v, ctx);
      });
  r.add<cf::Trail>("Trail")
      .field("time", &cf::Trail::time)
      .field("startWidth", &cf::Trail::startWidth)
      .field("endWidth", &cf::Trail::endWidth)
      .field("startColor", &cf::Trail::startColor)
      .field("endColor", &cf::Trail::endColor)
      .custom("material", [](cf::Trail& t, const DataValue& v, LoadContext& ctx) {
        t.material = materialByName(v, ctx);
      });
  r.add<cf::TextLabel>("TextLabel")
      .field("text", &cf::TextLabel::text)
      .field("fontSize", &cf::TextLabel::fontSize)
      .field("color", &cf::TextLabel::color)
      .field("unitsPerPoint", &cf::TextLabel::unitsPerPoint);
  // Two helpers use lensShift while the game runs, on the camera beside the brain: ViewFraming
  // reads y to place its target, and ScreenShake writes x and leaves it at 0 when a shake ends.
  r.add<cf::Camera>("Camera")
      .field("backgroundColor", &cf::Camera::backgroundColor)
      .field("backgroundBottomColor", &cf::Camera::backgroundBottomColor)
      .field("lensShift", &cf::Camera::lensShift)
      .field("fieldOfView", &cf::Camera::fieldOfView)
      .field("farClip", &cf::Camera::farClip);
  // For the first two cameras of a CameraRig with ViewFraming beside it, verticalFov and
  // followOffset are only starting values: ViewFraming writes both again each frame. Changing the
  // framing means changing its fields, not these.
  r.add<cf::VirtualCamera>("VirtualCamera")
      .field("priority", &cf::VirtualCamera::priority)
      .field("verticalFov", &cf::VirtualCamera::verticalFov)
      .field("follow", &cf::VirtualCamera::follow)
      .field("followOffset", &cf::VirtualCamera::followOffset)
      .field("followDamping", &cf::VirtualCamera::followDamping)
      .field("followAxes", &cf::VirtualCamera::followAxes);
  r.add<cf::CameraBrain>("CameraBrain").field("defaultBlend", &cf::CameraBrain::defaultBlend);
}

// "ui/coin" names assets/ui/coin.svg, beside the scenes folder; a missing one fails the load.
void requirePicture(const std::string& name, LoadContext& ctx) {
  // Two steps up from the scene file: for assets/scenes/main.json the first parent is
  // assets/scenes and the second is assets. A scene kept one folder deeper would look in the wrong
  // place.
  auto assets = std::filesystem::path(ctx.file).parent_path().parent_path();
  // The check answers with a description of the problem, and an empty one means the picture can be
  // used.
  if (std::string problem = cf::checkPictureSource(assets.string(), name); !problem.empty())
    ctx.fail(problem);
}

void registerUi(cf::ComponentRegistry& r) {
  // The platform registers its own UI types first; the two touch components below are added one by
  // one.
  cf::registerUiComponents(r);
  r.add<cf::FingerGesture>("FingerGesture")
      .field("ignoreStartedOverUi", &cf::FingerGesture::ignoreStartedOverUi)
      .field("camera", &cf::FingerGesture::camera)
      .field("verticalFovDegrees", &cf::FingerGesture::verticalFovDegrees)
      .field("depth", &cf::FingerGesture::depth)
      .field("scale", &cf::FingerGesture::scale);
  r.add<cf::SidewaysDrag>("SidewaysDrag")
      .field("axis", &cf::SidewaysDrag::axis)
      .field("multiplier", &cf::SidewaysDrag::multiplier)
      .field("damping", &cf::SidewaysDrag::damping)
      .field("limit", &cf::SidewaysDrag::limit)
      .field("maxStep", &cf::SidewaysDrag::maxStep);
}

// "clip": "audio/goal" names assets/audio/goal.wav, beside the scenes folder.
void registerAudio(cf::ComponentRegistry& r) {
  // The clip is loaded while the scene is read, so a missing or unreadable file stops the load
  // instead of leaving a source silent in play.
  r.add<cf::SoundSource>("SoundSource")
      .custom("clip",
              [](cf::SoundSource& s, const DataValue& v, LoadContext& ctx) {
                std::string name;
                cf::readValue(v, name, ctx);
                // The same two steps up as in requirePicture, so sounds and pictures share one
                // assets folder.
                auto assets = std::filesystem::path(ctx.file).parent_path().parent_path();
                std::string file = (assets / (name + ".wav")).string();
                std::string why;
                s.clip = cf::loadSoundClip(file, &why);
                // The message gives the name as the scene has it, the path tried and the loader's
                // reason, enough to tell a misspelt name from a damaged file.
                if (!s.clip) ctx.fail("no sound clip \"" + name + "\" (" + file + ": " + why + ")");
              })
      .property<float>("volume", [](cf::SoundSource& s, const float& v) { s.setVolume(v); })
      .field("loop", &cf::SoundSource::loop)
      .field("playOnEnable", &cf::SoundSource::playOnEnable);
}

void registerStage(cf::ComponentRegistry& r) {
  // A stage flow without its layout is refused here, before play starts.
  r.add<StageFlow>("StageFlow")
      .field("layout", &StageFlow::layout)
      .validate([](StageFlow& flow, LoadContext& ctx) { require(flow.layout, "layout", ctx); });
  // The strings are the scene's keys and need not match the members: stageList fills sections and
  // fixStageLength fills sectionCounts. Renaming a member leaves scenes alone, while renaming a
  // key breaks them.
  r.add<StageLayout>("StageLayout")
      .field("stageList", &StageLayout::sections)
      .field("goal", &StageLayout::goal)
      .field("isTest", &StageLayout::isTest)
      .field("testStageNum", &StageLayout::testStageNum)
      .field("fixStageLength", &StageLayout::sectionCounts)
      .field("drawnLengths", &StageLayout::drawnLengths)
      .validate([](StageLayout& s, LoadContext& ctx) {
        int sections = static_cast<int>(s.sections.size());
        // A stage needs at least one section and no more than there are. With 5 sections, counts
        // from 1 to 5 fit, and 0 or 6 do not.
        auto fits = [&](int n) { return n >= 1 && n <= sections; };
        // An empty sectionCounts passes, but both drawn lengths must fit and be in order: with 5
        // sections, 2 and 4 pass while 4 and 2 fail. With no sections nothing fits, so an empty
        // stageList is refused too.
        bool ok = std::all_of(s.sectionCounts.begin(), s.sectionCounts.end(), fits) &&
                  fits(s.drawnLengths[0]) && fits(s.drawnLengths[1]) &&
                  s.drawnLengths[0] <= s.drawnLengths[1];
        if (!ok) {
          ctx.field = "fixStageLength";
          ctx.fail("asks for more sections than the " + std::to_string(sections) + " in stageList");
        }
      });
  r.add<CourseSection>("CourseSection")
      .field("drawLeavesOut", &CourseSection::drawLeavesOut)
      .validate([](CourseSection& s, LoadContext& ctx) {
        // These checks look at the section's children and grandchildren, so they need the whole
        // object tree under the section in place.
        if (s.patternCount() == 0)
          ctx.fail("a course section needs at least one pattern (a child with a PatternMark)");
        for (int p = 0; p < s.patternCount(); ++p) {
          // Pattern number p is not a child index, as a section may have children that are not
          // patterns; patternChild translates it.
          cf::SceneObject& pattern = *s.object().child(s.patternChild(p));
          if (!CourseSection::rowOf(pattern))
            ctx.fail("pattern " + pattern.name() +
                     " has no brick row (a child with a BrickRowMark)");
        }
      });
  r.add<GoalSet>("GoalSet")
      .field("lengthPosY", &GoalSet::lengthPosY)
      .field("fewestSections", &GoalSet::fewestSections);
  // The types without fields carry no data from the scene. PatternMark and BrickRowMark tag an
  // object by their presence, which the CourseSection check above depends on.
  r.add<StageNameSet>("StageNameSet");
  r.add<PatternMark>("PatternMark");
  r.add<BrickRowMark>("BrickRowMark");
}

void registerGame(cf::ComponentRegistry& r) {
  r.add<BallPool>("BallPool")
      .field("playerBall", &BallPool::playerBall)
      .field("ballParent", &BallPool::ballParent)
      .field("poolSize", &BallPool::poolSize)
      .validate([](BallPool& p, LoadContext& ctx) {
        // Balls are copied from this template and a copy starts in the template's own state, so an
        // active one would put unlaunched balls into play. A pool without a template passes this
        // check.
        if (p.playerBall && p.playerBall->object().activeSelf()) {
          ctx.field = "playerBall";
          ctx.fail("the ball template must be inactive, or its copies start active");
        }
      });
  r.add<BallState>("BallState");
  // A catcher, like the launch cup, goal cup and brick below, cannot do without the pool, so each
  // of them refuses a scene that leaves it out.
  r.add<BallCatcher>("BallCatcher")
      .field("pool", &BallCatcher::pool)
      .field("isLast", &BallCatcher::isLast)
      .validate([](BallCatcher& c, LoadContext& ctx) { require(c.pool, "pool", ctx); });
  r.add<LaunchCup>("LaunchCup")
      .field("pool", &LaunchCup::pool)
      .field("startPos", &LaunchCup::startPos)
      .validate([](LaunchCup& m, LoadContext& ctx) { require(m.pool, "pool", ctx); });
  r.add<ColourSwitch>("ColourSwitch")
      .custom("mainMat", [](ColourSwitch& b, const DataValue& v,
                            LoadContext& ctx) { b.mainMat = materialByName(v, ctx); })
      .custom("colSet",
              [](ColourSwitch& b, const DataValue& v, LoadContext& ctx) {
                // The loop below fills one slot for each name and indexes the array unchecked, so
                // a list that is too short or too long has to fail first.
                if (!v.isArray() || v.asArray().size() != b.colSet.size())
                  ctx.fail("expected the names of two materials");
                for (std::size_t i = 0; i < b.colSet.size(); ++i)
                  b.colSet[i] = materialByName(v.asArray()[i], ctx);
              })
      .custom("trailMat", [](ColourSwitch& b, const DataValue& v,
                             LoadContext& ctx) { b.trailMat = materialByName(v, ctx); })
      .custom("trailCol", [](ColourSwitch& b, const DataValue& v,
                             LoadContext& ctx) { b.trailCol = colorPair(v, ctx); })
      .custom("nextCupEffectMat",
              [](ColourSwitch& b, const DataValue& v, LoadContext& ctx) {
                b.nextCupEffectMat = materialByName(v, ctx);
              })
      .custom("nextCupColors", [](ColourSwitch& b, const DataValue& v, LoadContext& ctx) {
        // Converted to 8-bit colours by the same helper as trailCol, so both pairs are written
        // alike in a scene.
        b.nextCupColors = colorPair(v, ctx);
      });
  r.add<GoalCup>("GoalCup")
      .field("pool", &GoalCup::pool)
      .field("sections", &GoalCup::sections)
      .field("clearEffectSet", &GoalCup::clearEffectSet)
      .validate([](GoalCup& g, LoadContext& ctx) { require(g.pool, "pool", ctx); });
  // The scene key calcValue fills multiplier. A brick needs the colour switch as well as the pool,
  // while its cone set is optional as far as loading goes.
  r.add<Brick>("Brick")
      .field("pool", &Brick::pool)
      .field("colours", &Brick::colours)
      .validate([](Brick& b, LoadContext& ctx) {
        require(b.pool, "pool", ctx);
        require(b.colours, "colours", ctx);
      })
      .field("calcValue", &Brick::multiplier)
      .field("isDefault", &Brick::isDefault)
      .field("isRandom", &Brick::isRandom)
      .field("coneSet", &Brick::coneSet);
  // These five register their types in functions of their own; leaving a call out would make
  // scenes that use the type unreadable.
  registerAnimator(r);
  registerCountWall(r);
  registerMovingObstacle(r);
  registerWindZone(r);
  registerRelayCup(r);
  r.add<CameraTrigger>("CameraTrigger")
      .field("director", &CameraTrigger::director)
      .validate([](CameraTrigger& c, LoadContext& ctx) { require(c.director, "director", ctx); });
  // Needs the pool and also a CameraRig on its own object; the second is no field in the scene, so
  // it is checked by looking at the object.
  r.add<LeadBallFollow>("LeadBallFollow")
      .field("pool", &LeadBallFollow::pool)
      .field("overtake", &LeadBallFollow::overtake)
      .field("giveBackDrop", &LeadBallFollow::giveBackDrop)
      .validate([](LeadBallFollow& l, LoadContext& ctx) {
        require(l.pool, "pool", ctx);
        requireDirectorBeside(l, ctx);
      });
  r.add<RowViewWatch>("RowViewWatch")
      .field("pool", &RowViewWatch::pool)
      .field("layout", &RowViewWatch::layout)
      .field("rowHalfHeight", &RowViewWatch::rowHalfHeight)
      .validate([](RowViewWatch& w, LoadContext& ctx) {
        require(w.pool, "pool", ctx);
        require(w.layout, "layout", ctx);
        requireDirectorBeside(w, ctx);
      });
  // ViewFraming turns these numbers into a lens by dividing half the span by the plane distance. A
  // portrait span of 58 at distance 36 gives 2 x atan(29 / 36), about 77.7 degrees.
  r.add<ViewFraming>("ViewFraming")
      .field("targetHeight", &ViewFraming::targetHeight)
      .field("landscapeHeight", &ViewFraming::landscapeHeight)
      .field("cupHeight", &ViewFraming::cupHeight)
      .field("portraitSpan", &ViewFraming::portraitSpan)
      .field("landscapeSpan", &ViewFraming::landscapeSpan)
      .field("ballPlaneDistance", &ViewFraming::ballPlaneDistance)
      .validate([](ViewFraming& f, LoadContext& ctx) {
        requireDirectorBeside(f, ctx);
        // Takes the condition that must hold, not the one that is wrong, so a value that is not a
        // number fails as well: each comparison with it is false.
        auto check = [&ctx](bool ok, const char* field, const char* what) {
          if (ok) return;
          ctx.field = field;
          ctx.fail(what);
        };
        const char* share = "a share of the screen's height, between 0 and 1";
        const char* length = "a length in world units, above 0";
        // Both ends are shut out: a share of 0 or 1 would put the target right on the edge of the
        // screen.
        check(f.targetHeight > 0 && f.targetHeight < 1, "targetHeight", share);
        check(f.landscapeHeight > 0 && f.landscapeHeight < 1, "landscapeHeight", share);
        check(f.cupHeight > 0 && f.cupHeight < 1, "cupHeight", share);
        check(f.portraitSpan > 0, "portraitSpan", length);
        check(f.landscapeSpan > 0, "landscapeSpan", length);
        // The distance is a divisor in framingFor, so 0 must never reach it.
        check(f.ballPlaneDistance > 0, "ballPlaneDistance", length);
      });
  r.add<ScreenShake>("ScreenShake")
      .field("amplitude", &ScreenShake::amplitude)
      .field("seconds", &ScreenShake::seconds)
      .field("swingsPerSecond", &ScreenShake::swingsPerSecond)
      .validate([](ScreenShake& s, LoadContext& ctx) {
        requireDirectorBeside(s, ctx);
        // With no time to run, shake() would set a countdown that is already over, and OnUpdate
        // would return before moving the lens.
        if (s.seconds <= 0) {
          ctx.field = "seconds";
          ctx.fail("a time in seconds, above 0");
        }
      });
  // Works out screen shares through the director's view, hence the demand for a CameraRig beside
  // it.
  r.add<ScreenPlaceWatch>("ScreenPlaceWatch")
      .field("pool", &ScreenPlaceWatch::pool)
      .field("everyFrames", &ScreenPlaceWatch::everyFrames)
      .validate([](ScreenPlaceWatch& w, LoadContext& ctx) {
        require(w.pool, "pool", ctx);
        requireDirectorBeside(w, ctx);
      });
  r.add<CameraRig>("CameraRig")
      .field("brain", &CameraRig::brain)
      .field("cams", &CameraRig::cams)
      .validate([](CameraRig& c, LoadContext& ctx) {
        require(c.brain, "brain", ctx);
        // An empty slot fails the load, even though ViewFraming would skip it.
        for (cf::VirtualCamera* cam : c.cams)
          require(cam, "cams", ctx);
      });
  // Only the flow, the sound and the haptics are demanded. The other references may be left out
  // without failing the load, so code that uses them cannot count on this check.
  r.add<Hud>("Hud")
      .field("flow", &Hud::flow)
      .field("sound", &Hud::sound)
      .field("haptics", &Hud::haptics)
      .validate([](Hud& ui, LoadContext& ctx) {
        require(ui.flow, "flow", ctx);
        require(ui.sound, "sound", ctx);
        require(ui.haptics, "haptics", ctx);
      })
      .field("blackBG", &Hud::blackBG)
      .field("settingBtn", &Hud::settingBtn)
      .field("reStartBtn", &Hud::reStartBtn)
      .field("settingPanel", &Hud::settingPanel)
      .field("settingBtns", &Hud::settingBtns)
      .field("toggleStates", &Hud::toggleStates)
      .field("toggleKnobs", &Hud::toggleKnobs)
      .custom("stateImage",
              [](Hud& ui, const DataValue& v, LoadContext& ctx) {
                // The names are stored first and then checked one by one, so a missing picture
                // shows up at load and not when a toggle first changes its look.
                cf::readValue(v, ui.stateImage, ctx);
                for (const std::string& name : ui.stateImage)
                  requirePicture(name, ctx);
              })
      .field("coinUI", &Hud::coinUI)
      .field("endingSet", &Hud::endingSet)
      .field("stageText", &Hud::stageText)
      .field("nextBtn", &Hud::nextBtn)
      .field("retryBtn", &Hud::retryBtn)
      .field("failText", &Hud::failText)
      .field("countFill", &Hud::countFill)
      .field("countFillBG", &Hud::countFillBG)
      .field("countFillText", &Hud::countFillText)
      .field("effectCoin", &Hud::effectCoin)
      .field("effectCoinText", &Hud::effectCoinText)
      .field("rvGetBtn", &Hud::rvGetBtn)
      .field("cpUI", &Hud::cpUI)
      .field("testStageText", &Hud::testStageText);
  r.add<GameSound>("GameSound")
      .field("ballSound", &GameSound::ballSound)
      .field("goalSound", &GameSound::goalSound)
      .field("clearSound", &GameSound::clearSound)
      .field("nextCupSound", &GameSound::nextCupSound)
      .field("rankingSound", &GameSound::rankingSound);
  r.add<GameHaptics>("GameHaptics");
  // The two tutorial sets may be absent at load, but the colour switch may not.
  r.add<Tutorial>("Tutorial")
      .field("colours", &Tutorial::colours)
      .validate([](Tutorial& t, LoadContext& ctx) { require(t.colours, "colours", ctx); })
      .field("firstTutoSet", &Tutorial::firstTutoSet)
      .field("colorTutoSet", &Tutorial::colorTutoSet);
  r.add<TutorialCaller>("TutorialCaller")
      .field("tutorial", &TutorialCaller::tutorial)
      .field("isSecond", &TutorialCaller::isSecond)
      .validate([](TutorialCaller& t, LoadContext& ctx) { require(t.tutorial, "tutorial", ctx); });
  using Kind = LoopingAnimation::Type;
  // Both enums are written as words. The ease names come from the platform's own list, while a new
  // animation kind needs an entry here before a scene can name it.
  r.add<LoopingAnimation>("LoopingAnimation")
      .enumField<Kind>("myType", &LoopingAnimation::type,
                       {{"TutorialHand", Kind::TutorialHand},
                        {"TutorialText", Kind::TutorialText},
                        {"FirstTutoHand", Kind::FirstTutoHand},
                        {"TutoHandTrail", Kind::TutoHandTrail},
                        {"WindArea", Kind::WindArea},
                        {"NextCupGuide", Kind::NextCupGuide}})
      .field("duration", &LoopingAnimation::duration)
      .enumField<cf::Ease>("ease", &LoopingAnimation::ease, cf::easeNames());
  r.add<ButtonAction>("ButtonAction")
      .field("hud", &ButtonAction::hud)
      .field("action", &ButtonAction::action)
      .validate([](ButtonAction& b, LoadContext& ctx) {
        require(b.hud, "hud", ctx);
        // A button's action is plain text in the scene, so it is compared with the list
        // ButtonAction keeps. A new action has to be added to that list, or every scene that uses
        // it fails to load.
        const auto& known = ButtonAction::knownActions();
        if (std::find(known.begin(), known.end(), b.action) == known.end()) {
          ctx.field = "action";
          ctx.fail("unknown action \"" + b.action + "\"");
        }
      });
  // Each of the nine parts is demanded, so code that gets hold of a loaded GameParts can use them
  // without null checks. A part added later needs both a field and a require line to keep that
  // true.
  r.add<GameParts>("GameParts")
      .field("flow", &GameParts::flow)
      .field("layout", &GameParts::layout)
      .field("cup", &GameParts::cup)
      .field("pool", &GameParts::pool)
      .field("colours", &GameParts::colours)
      .field("goal", &GameParts::goal)
      .field("director", &GameParts::director)
      .field("hud", &GameParts::hud)
      .field("tutorial", &GameParts::tutorial)
      .validate([](GameParts& p, LoadContext& ctx) {
        require(p.flow, "flow", ctx);
        require(p.layout, "layout", ctx);
        require(p.cup, "cup", ctx);
        require(p.pool, "pool", ctx);
        require(p.colours, "colours", ctx);
        require(p.goal, "goal", ctx);
        require(p.director, "director", ctx);
        require(p.hud, "hud", ctx);
        require(p.tutorial, "tutorial", ctx);
      });
  Vantora::registerPublisherComponents(r);
}

}  // namespace

// Only fills the registry: no scene is read here, and the readers and checks above run later,
// during a load. Call it before loading a scene that uses these types.
void registerGameComponents(cf::ComponentRegistry& registry) {
  registry.addSection("materials", readMaterials);
  registry.addSection("tuning", loadTuningSection);
  registerPhysics(registry);
  registerRender(registry);
  registerUi(registry);
  registerAudio(registry);
  registerStage(registry);
  registerGame(registry);
  registerRewardComponents(registry);
}

}  // namespace cupfall
