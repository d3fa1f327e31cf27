#pragma once
// A course section's camera trigger: hands the view to the first ball that reaches it, once per
// stage. The trigger of the last section also makes the goal camera live.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/subscription.h"

namespace cf {
class VirtualCamera;
}

namespace cupfall {

class CameraRig;

class CameraTrigger : public cf::ComponentOf<CameraTrigger> {
 public:
  CameraRig* director = nullptr;  // the camera director it hands the view to (scene, required)
  bool isLast = false;            // set by the layout; cleared at every reset

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;

  /// Marks the trigger as the last section's (the layout calls it 1 s after laying out).
  void setLastCamera() { isLast = true; }
  /// Opens the trigger again and clears the last-section mark.
  void resetTrigger();

 private:
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> markedLast_;
};

}  // namespace cupfall
