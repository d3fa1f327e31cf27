#pragma once
// The start-up scene: the publisher's logo fades in and out while the game scene loads in the
// background; when the logo has faded out the game scene is let in (at once if it has loaded,
// else when it has) and the logo screen, kept alive across the switch, fades away over it.

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/world.h"

namespace cf {
class UiAlphaGroup;
class UiImage;
}  // namespace cf

namespace Vantora {

/// Loads a scene in the background with its activation held back until Transfer().
class AsyncSceneTransfer : public cf::ComponentOf<AsyncSceneTransfer> {
 public:
  std::string sceneName;                   ///< the scene to load (scene-set)
  std::shared_ptr<cf::SceneLoad> asyncOp;  ///< the running background load

  void OnStart() override { loadSceneAsync(); }
  /// Starts loading `sceneName`, held back from activation.
  void loadSceneAsync();
  /// Lets the loaded scene in: it replaces this scene as soon as its loading has finished.
  void Transfer();

 private:
  bool transferAllowed_ = false;
};

/// The logo and its fade sequence.
class VantoraSplash : public cf::ComponentOf<VantoraSplash> {
 public:
  /// Seconds of the sequence: the pause, each fade and the hold between.
  static constexpr float kLeadIn = 0.25f, kFade = 0.66f, kHold = 1.0f;

  cf::UiAlphaGroup* canvasGroup = nullptr;      ///< the whole logo screen (this object or above)
  cf::UiImage* image = nullptr;                 ///< the logo on this object
  AsyncSceneTransfer* sceneTransfer = nullptr;  ///< the game scene's loader
  int fallbackScene = 1;                        ///< loaded directly when the scene holds no loader

  void OnCreate() override;
  void OnStart() override;
  /// The logo has faded out: let the game scene in and fade the logo screen away.
  void OnFadeComplete();
  /// Removes the logo screen.
  void DestroyCanvas();
};

/// Keeps its object (with its whole tree) alive across scene changes.
class DonDestroyObj : public cf::ComponentOf<DonDestroyObj> {
 public:
  void OnCreate() override { world().keepAcrossScenes(object()); }
};

}  // namespace Vantora
