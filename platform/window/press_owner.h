#pragma once
// Decides who gets a pointer event when the developer panel is over the game: a press belongs
// to whoever took its down, so its moves and its release go there too. Without this the panel
// could take the release of a press the game saw, and the game would wait for that release and
// drop the next press.

namespace cf {

class PressOwner {
 public:
  enum class Kind { Down, Move, Up };

  /// True when the panel should keep this event from the game; `panelWantsPointer` is the
  /// panel's own wish for events that start nothing (a hover or a fresh press).
  bool panelTakes(Kind kind, bool panelWantsPointer);

 private:
  bool pressed_ = false;
  bool panelOwnsPress_ = false;
};

}  // namespace cf
