#pragma once
// The index of the game's main parts in a scene, for what drives the game from outside: the
// session's bot, the course validator, tests and benchmarks. The scene names every part; the
// index lends itself to its world while it lives, so a reloaded scene's index replaces the old.

#include "platform/core/component.h"

namespace cupfall {

class ColourSwitch;
class LaunchCup;
class BallPool;
class CameraRig;
class GoalCup;
class StageFlow;
class StageLayout;
class Tutorial;
class Hud;

class GameParts : public cf::ComponentOf<GameParts> {
 public:
  StageFlow* flow = nullptr;        ///< the stage flow
  StageLayout* layout = nullptr;    ///< the stage layout and its sections
  LaunchCup* cup = nullptr;         ///< the launch cup, parent of every ball
  BallPool* pool = nullptr;         ///< the ball pool
  ColourSwitch* colours = nullptr;  ///< the colour switch
  GoalCup* goal = nullptr;          ///< the goal cup
  CameraRig* director = nullptr;    ///< the camera director
  Hud* hud = nullptr;               ///< the HUD and its buttons
  Tutorial* tutorial = nullptr;     ///< the tutorial

  void OnCreate() override;
  void OnDestroy() override;

  /// The index of the world's game scene, or nullptr when none is loaded (the logo scene).
  static GameParts* of(const cf::World& world);
};

}  // namespace cupfall
