#pragma once
// The index of the game's main parts in a scene, for what drives the game from outside: the
// session's bot, the course validator, tests and benchmarks. The scene names every part; the
// index lends itself to its world while it lives, so a reloaded scene's index replaces the old.

#include "platform/core/component.h"

namespace cupfall {

class ColourSwitch;
class LaunchCup;
class BallPoolingManager;
class CameraManager;
class GoalCheck;
class StageFlow;
class StageManager;
class TutorialManager;
class UIManager;

class GameParts : public cf::ComponentOf<GameParts> {
 public:
  StageFlow* flow = nullptr;            ///< the stage flow
  StageManager* layout = nullptr;       ///< the stage layout and its sections
  LaunchCup* cup = nullptr;             ///< the launch cup, parent of every ball
  BallPoolingManager* pool = nullptr;   ///< the ball pool
  ColourSwitch* colours = nullptr;      ///< the colour switch
  GoalCheck* goal = nullptr;            ///< the goal cup
  CameraManager* director = nullptr;    ///< the camera director
  UIManager* hud = nullptr;             ///< the HUD and its buttons
  TutorialManager* tutorial = nullptr;  ///< the tutorial

  void OnCreate() override;
  void OnDestroy() override;

  /// The index of the world's game scene, or nullptr when none is loaded (the logo scene).
  static GameParts* of(const cf::World& world);
};

}  // namespace cupfall
