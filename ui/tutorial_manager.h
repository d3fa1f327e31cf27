#pragma once
// The tutorial of the first stages. Here the first-touch hint is shown at each reset and hidden
// at the first touch; the hint animations, the colour lesson and its freeze arrive with the
// tutorial work.

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace cupfall {

class TutorialManager : public cf::ComponentOf<TutorialManager>,
                        public cf::SingleInstance<TutorialManager> {
 public:
  cf::SceneObject* firstTutorial = nullptr;  // the drag hint shown until the first touch

  void OnCreate() override { claimInstance(); }
  void OnStart() override;
  /// Hides the first-touch hint.
  void FirstTutorialOff();
  void ResetTutorial();
};

}  // namespace cupfall
