#pragma once
// Analytics events of the publisher: stage starts and clears with the retention day.
// For now the events go to the run trace and the log; the analytics SDK, the retention day
// and the ad-revenue event arrive with the analytics work.

#include <string>

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace Vantora {

class EventsManager : public cf::ComponentOf<EventsManager>,
                      public cf::SingleInstance<EventsManager> {
 public:
  std::string rewardedPlacement = "RV";
  std::string interstitialPlacement = "IS";
  bool isAnalyticsReady = true;

  void OnCreate() override;
  /// Reports a stage start, with the stage number as shown to the player.
  void TryStage(int stageNum);
  /// Reports a stage clear, with the stage number as shown to the player.
  void ClearStage(int stageNum);
};

}  // namespace Vantora
