#include "ui/video_gauge.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cupfall {

namespace {

// The one place the gauge reaches the ad wrapper.
Vantora::AdsManager* adsOf(const cf::World& world) {
  return world.service<Vantora::AdsManager>();
}

struct Zone {
  float from, to;  // degrees
  bool fromIncluded, toIncluded;
  int multiplier;
};

// Seen along the sweep from 90 through 0 to 270: face 0 reads x3, x5, x2; face 1 x2, x3, x5
// (347 down to 315), x3, x2; face 2 x3, x5 (46 down to 14), x3, x2.
constexpr Zone kFace0[] = {
    {0, 90, true, true, 3}, {331, 360, true, false, 5}, {90, 331, false, false, 2}};
constexpr Zone kFace1[] = {{32, 90, true, true, 2},    {0, 32, true, false, 3},
                           {347, 360, true, false, 3}, {315, 347, true, false, 5},
                           {270, 315, true, false, 3}, {90, 270, false, false, 2}};
constexpr Zone kFace2[] = {{46, 90, true, true, 3},
                           {14, 46, true, false, 5},
                           {0, 14, true, false, 3},
                           {330, 360, true, false, 3},
                           {90, 330, false, false, 2}};

bool inside(const Zone& zone, float z) {
  bool afterFrom = zone.fromIncluded ? z >= zone.from : z > zone.from;
  bool beforeTo = zone.toIncluded ? z <= zone.to : z < zone.to;
  return afterFrom && beforeTo;
}

template <std::size_t N>
int lookUp(const Zone (&zones)[N], float z) {
  for (const Zone& zone : zones) {
    if (inside(zone, z)) return zone.multiplier;
  }
  return 2;
}

// 0 to 360 (excluded), rounded to a thousandth: an angle read back from a rotation carries a
// rounding error of about 1e-5 degrees, which would move a stop on an edge off it.
float gaugeAngle(float degrees) {
  double z = std::fmod(static_cast<double>(degrees), 360.0);
  if (z < 0) z += 360;
  z = std::round(z * 1000) / 1000;
  return static_cast<float>(z >= 360 ? z - 360 : z);
}

}  // namespace

int multiplierAt(int face, float zDegrees) {
  float z = gaugeAngle(zDegrees);
  switch (face) {
    case 0:
      return lookUp(kFace0, z);
    case 1:
      return lookUp(kFace1, z);
    case 2:
      return lookUp(kFace2, z);
    default:
      return 2;
  }
}

void VideoGauge::OnCreate() {
  if (arrow) restRotation_ = arrow->localRotation();
  alive_ = std::make_shared<int>(0);
}

void VideoGauge::OnEnable() {
  if (videoButton) presses_ = videoButton->onClick.subscribe([this] { press(); });
}

void VideoGauge::OnDisable() {
  presses_.reset();
}

void VideoGauge::Swing() {
  face_ = world().random().range(0, 3);
  if (cf::SceneObject* shown = faces[static_cast<std::size_t>(face_)]) shown->setActive(true);
  if (!arrow) return;
  arrow->setActive(true);
  swing_.kill();
  // About the arrow's back axis: its z angle runs from the rest angle down by 180 and back.
  swing_ = cf::rotateBy(*arrow, 180, {0, 0, -1}, 1.0f)
               .setEase(cf::Ease::Linear)
               .setLoops(-1, cf::LoopType::Yoyo);
}

void VideoGauge::press() {
  Vantora::AdsManager* ads = adsOf(world());
  bool ready = ads && ads->IsRewardedReady();
  if (!ready || pressed_ || !swing_.active()) {
    pressed_ = true;
    return;
  }
  pressed_ = true;
  swing_.kill();
  swing_ = {};
  float z = arrow ? arrow->localEulerAngles().z : 90;
  multiplier_ = multiplierAt(face_, z);
  cf::trace(world(), "gauge_stopped", {{"face", face_}, {"multiplier", multiplier_}});
  startRoutine(videoRequestDelay(), "videoRequestDelay");
}

cf::Routine VideoGauge::videoRequestDelay() {
  showButtons(false);
  co_await requestWait;
  if (Vantora::AdsManager* ads = adsOf(world())) {
    std::weak_ptr<int> alive = alive_;
    int attempt = attempt_;
    bool asked = ads->ShowRewardedVideo(
        [this, alive, attempt] {
          if (alive.lock()) onRewarded(attempt);
        },
        "RV",
        [this, alive, attempt] {
          if (alive.lock()) onClosedUnpaid(attempt);
        });
    if (!asked) onClosedUnpaid(attempt);
  }
  co_await returnWait;
  if (nextButton) nextButton->setActive(true);
}

void VideoGauge::onRewarded(int attempt) {
  if (attempt != attempt_) return;
  showButtons(false);
  int paid = multiplier_;
  reset();
  rewarded.raise(paid);
}

// A video closed before paying, or never opened, leaves the player where declining it would:
// the next button at once, not after the rest of the wait.
void VideoGauge::onClosedUnpaid(int attempt) {
  if (attempt != attempt_) return;
  if (nextButton) nextButton->setActive(true);
}

void VideoGauge::showButtons(bool shown) {
  if (videoButton) videoButton->object().setActive(shown);
  if (nextButton) nextButton->setActive(shown);
}

void VideoGauge::reset() {
  // A request still waiting would ask for a video, or bring the next button back, in a stage
  // already paid.
  stopRoutine("videoRequestDelay");
  ++attempt_;
  pressed_ = false;
  multiplier_ = 2;
  face_ = 0;
  swing_.kill();
  swing_ = {};
  if (arrow) {
    arrow->setLocalRotation(restRotation_);
    arrow->setActive(false);
  }
  for (cf::SceneObject* face : faces) {
    if (face) face->setActive(false);
  }
}

}  // namespace cupfall
