#pragma once
// The stage event hub: owns the stage notifications and runs the two transitions between
// stages, the retry after a fail and the move to the next stage after a clear. It also stands
// game time still while an interstitial covers the screen.

#include <string>

#include "platform/core/component.h"
#include "platform/core/notification.h"
#include "platform/core/routine.h"
#include "platform/core/single_instance.h"
#include "platform/core/subscription.h"
#include "platform/sdk/ad_mediation.h"

namespace cupfall {

class GameEventManager : public cf::ComponentOf<GameEventManager>,
                         public cf::SingleInstance<GameEventManager> {
 public:
  cf::Notification clearStage;  // raised when the current stage is cleared
  cf::Notification failStage;   // declared for scene bindings; the fail path ends in resetStage
  cf::Notification resetStage;  // raised when a stage (re)starts
  cf::Wait wait{2.0f};          // the pause at the end of the retry routine
  bool isReset = false;         // a retry is in progress; further presses are ignored
  /// The ad SDK outlives the scene: its interstitial notifications end with the hub. A copy
  /// of the hub starts without them and subscribes when it is created.
  struct AdSubscriptions {
    cf::Subscription displayed;
    cf::Subscription hidden;
    cf::Subscription displayFailed;  ///< an interstitial that fails to open resumes the game
    AdSubscriptions() = default;
    AdSubscriptions(const AdSubscriptions&) {}
    AdSubscriptions& operator=(const AdSubscriptions&) { return *this; }
  };
  AdSubscriptions adSubscriptions;

  /// Created before every other game component: they subscribe through `instance`.
  int executionOrder() const override { return -1000; }
  void OnCreate() override;

  /// Raises clearStage (for a scene binding; the goal cup raises it directly).
  void OnClearStage();
  /// The retry button's press, with the button's own object.
  void OnFailStage(cf::SceneObject* _btn);
  /// The move to the next stage, at the end of the clear screen's payout.
  void OnNextStage();
  cf::Routine FailDelay();

  void OnInterstitialDisplayed(const std::string& _, const cf::AdInfo& __);
  void OnIntersitialDismissed(const std::string& _, const cf::AdInfo& __);

  /// Raises a notification and writes it to the run trace.
  void raise(cf::Notification& notification, const char* name);
};

}  // namespace cupfall
