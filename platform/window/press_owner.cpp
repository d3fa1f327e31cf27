#include "platform/window/press_owner.h"

namespace cf {

bool PressOwner::panelTakes(Kind kind, bool panelWantsPointer) {
  switch (kind) {
    case Kind::Down:
      pressed_ = true;
      panelOwnsPress_ = panelWantsPointer;
      return panelOwnsPress_;
    case Kind::Move:
      return pressed_ ? panelOwnsPress_ : panelWantsPointer;
    case Kind::Up: {
      // A release with no press seen (it began outside the window) goes by the panel's wish.
      const bool panel = pressed_ ? panelOwnsPress_ : panelWantsPointer;
      pressed_ = false;
      panelOwnsPress_ = false;
      return panel;
    }
  }
  return false;
}

}  // namespace cf
