#include "services/vantora_splash.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"

namespace Vantora {

namespace {
constexpr int kMaxSceneIndex = 64;

int sceneIndexOf(const cf::World& world, const std::string& name) {
  for (int i = 0; i < kMaxSceneIndex; ++i)
    if (!name.empty() && world.sceneName(i) == name) return i;
  return -1;
}
}  // namespace

// --- AsyncSceneTransfer ---

void AsyncSceneTransfer::loadSceneAsync() {
  if (asyncOp) return;
  int index = sceneIndexOf(world(), sceneName);
  if (index < 0) {
    cf::log::error("AsyncSceneTransfer: no scene named '" + sceneName + "'");
    return;
  }
  asyncOp = world().loadSceneAsync(index);
  if (transferAllowed_) asyncOp->allowActivation = true;
}

void AsyncSceneTransfer::Transfer() {
  transferAllowed_ = true;  // a load that starts later is let in as soon as it is done
  if (asyncOp) asyncOp->allowActivation = true;
}

// --- VantoraSplash ---

void VantoraSplash::OnCreate() {
  for (cf::SceneObject* o = &object(); o && !canvasGroup; o = o->parent())
    canvasGroup = o->getComponent<cf::UiAlphaGroup>();
  if (canvasGroup) world().keepAcrossScenes(canvasGroup->object());
  image = object().getComponent<cf::UiImage>();
  std::vector<AsyncSceneTransfer*> found;
  for (cf::SceneObject* root : world().roots()) {
    root->getComponentsInChildren(found, /*includeInactive=*/true);
    if (!found.empty()) break;
  }
  if (!found.empty()) sceneTransfer = found.front();
}

void VantoraSplash::OnStart() {
  if (!image) return;
  image->color = {1, 1, 1, 0};
  cf::fadeTo(*image, 1, kFade).setDelay(kLeadIn).onComplete([this] {
    cf::fadeTo(*image, 0, kFade).setDelay(kHold).onComplete([this] { OnFadeComplete(); });
  });
}

void VantoraSplash::OnFadeComplete() {
  cf::trace(world(), "logo_faded");
  if (sceneTransfer) {
    sceneTransfer->Transfer();
  } else {
    // Without a loader in the scene, load the game scene directly rather than stall here.
    cf::log::warning("The start-up scene has no scene loader; loading the game scene directly");
    world().loadScene(fallbackScene);
  }
  if (!canvasGroup) return;
  cf::fadeTo(*canvasGroup, 0, kFade).onComplete([this] { DestroyCanvas(); });
}

void VantoraSplash::DestroyCanvas() {
  cf::trace(world(), "logo_removed");
  // The engine frees the logo's objects at the end of this frame; no other asset to unload.
  if (canvasGroup) world().destroy(canvasGroup->object());
}

}  // namespace Vantora
