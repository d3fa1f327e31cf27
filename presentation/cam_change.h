#pragma once
// A course section's camera trigger: hands the view to the first ball that reaches it, once per
// stage. The trigger of the last section also makes the goal camera live.

#include <array>

#include "model/held_subscription.h"
#include "platform/core/component.h"

namespace cf {
class VirtualCamera;
}

namespace cupfall {

class CamChange : public cf::ComponentOf<CamChange> {
 public:
  std::array<cf::VirtualCamera*, 3> mainCam{};  // the director's cameras, taken at first start
  bool isLast = false;                          // set by the layout; cleared at every reset

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;

  /// Marks the trigger as the last section's (the layout calls it 1 s after laying out).
  void SetLastCam() { isLast = true; }
  /// Opens the trigger again and clears the last-section mark.
  void ResetCamChange();

 private:
  HeldSubscription restarted_;
};

}  // namespace cupfall
