#pragma once
// A section's camera trigger: hands the view to the first ball that reaches it. Here it keeps
// the last-section mark; the hand-over arrives with the camera director's work.

#include "platform/core/component.h"

namespace cupfall {

class CamChange : public cf::ComponentOf<CamChange> {
 public:
  bool isLast = false;  // the trigger of the stage's last section
  bool isFirst = true;  // armed: no ball has passed since the last reset

  void SetLastCam() { isLast = true; }
};

}  // namespace cupfall
