#!/usr/bin/env python3
"""Writes assets/scenes/game.json, the game scene, from the layout rules below.

The course is six sections stacked 40 units apart (section i has its origin at y = -40 i).
Within a section, relative to its origin: the camera trigger at +8, a peg row at +2, a brick
row at -4 (filled by the bricks later), a funnel whose gap at -12 lets the balls through at
the centre line, the section's bottom at -15. Above +8 lies free fall, so the launch cup at
y = 13.5 sits in section 0's open top. The goal holder sits below the last active section.

Run it after changing the layout:  python3 tools/make-game-scene.py
"""

import json
import math
import os
import sys

SECTION_COUNT = 6
PATTERN_COUNT = 21
SECTION_PITCH = 40.0
BALL_Z = -1.5
DEPTH = 3.0
RAIL_X = 7.0


def box(name, pos, size, rotation_z=0.0, material="Course", trigger=False, mesh=True):
    comps = [{"type": "BoxCollider", "size": [1, 1, 1]}]
    if trigger:
        comps[0]["isTrigger"] = True
    if mesh:
        comps.append({"type": "MeshRenderer", "mesh": "box", "material": material})
    obj = {"name": name, "position": pos, "scale": size, "components": comps}
    if rotation_z:
        obj["rotation"] = [0, 0, rotation_z]
    return obj


def ramp(name, x_outer, y_outer, x_inner, y_inner):
    cx, cy = (x_outer + x_inner) / 2, (y_outer + y_inner) / 2
    length = math.hypot(x_inner - x_outer, y_inner - y_outer)
    angle = math.degrees(math.atan2(y_inner - y_outer, x_inner - x_outer))
    # Thick enough that a ball at full speed (0.8 units a step) cannot pass through in one step.
    return box(name, [round(cx, 3), round(cy, 3), 0], [round(length + 0.4, 3), 1.6, DEPTH],
               round(angle, 3))


def pattern(section, index):
    """Pattern `index` (1..21) of a section: pegs that scatter, a funnel that gathers."""
    # Gaps between pegs, and between the outer pegs and the rails, stay wider than two balls
    # (a peg's diagonal is 1.56), so falling balls cannot wedge or arch across them.
    count = 3 if index % 2 else 2
    spacing = 4.2 if count == 3 else 4.6
    shift = ((index % 3) - 1) * 0.5
    first = -spacing * (count - 1) / 2 + shift
    pegs = []
    for k in range(count):
        x = round(first + k * spacing, 3)
        pegs.append(box(f"Peg {k + 1}", [x, 2.0, 0], [1.1, 1.1, DEPTH], 45, "Peg"))
    gap = 1.6
    funnel_top = -7.0 - (index % 4) * 0.5
    elements = pegs + [
        ramp("Funnel Left", -RAIL_X + 0.5, funnel_top, -gap - 0.6, -12.0),
        ramp("Funnel Right", RAIL_X - 0.5, funnel_top, gap + 0.6, -12.0),
        {"name": "Cam Trigger", "position": [0, 8, 0], "scale": [13, 1, DEPTH],
         "components": [{"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": True},
                        {"type": "CamChange"}]},
    ]
    return {"name": f"Pattern {index}", "active": False,
            "children": [{"name": "Bricks", "children": elements}]}


def section(i):
    rails = [
        box("Left Rail", [-RAIL_X, 5, 0], [1, 40, DEPTH], material="Rail"),
        box("Right Rail", [RAIL_X, 5, 0], [1, 40, DEPTH], material="Rail"),
    ]
    return {
        "name": f"Section {i + 1}",
        "position": [0, -SECTION_PITCH * i, BALL_Z],
        "components": [{"type": "StageListController"}, {"type": "StageNameSet"}],
        "children": rails + [pattern(i, k) for k in range(1, PATTERN_COUNT + 1)],
    }


def ball_template():
    return {
        "name": "Ball",
        "active": False,
        "tag": "Ball",
        "layer": "Ball",
        "components": [
            {"type": "SphereCollider", "radius": 0.1},
            {"type": "RigidBody", "mass": 1, "drag": 0.3, "lockZ": True},
            {"type": "MeshRenderer", "mesh": "sphere", "material": "Ball"},
            {"type": "Trail", "time": 0.2, "startWidth": 0.5, "endWidth": 0, "material": "Trail"},
            {"type": "BallState"},
        ],
    }


def launch_cup():
    wall = lambda name, x: box(name, [x, 0.4, 0], [0.3, 2.6, 2], material="Cup")
    return {
        "name": "Launch Cup",
        "position": [0, 13.5, BALL_Z],
        "components": [
            {"type": "BallMove"},
            {"type": "FingerGesture", "ignoreStartedOverUi": True, "depth": 24, "scale": 1},
            {"type": "SidewaysDrag", "enabled": False, "axis": [1, 0, 0], "multiplier": 1,
             "damping": 12, "limit": 4.5, "maxStep": 1},
        ],
        "children": [{
            "name": "Cup Body",
            "children": [
                box("Cup Bottom", [0, -1.05, 0], [2.6, 0.3, 2], material="Cup"),
                wall("Cup Left", -1.3),
                wall("Cup Right", 1.3),
            ],
        }],
    }


def goal_holder():
    # The walls reach up to the last section's funnel, so no ball can miss the cup.
    wall = lambda name, x: box(name, [x, 4.5, 0], [1.2, 16, DEPTH], material="Goal")
    return {
        "name": "Goal Holder",
        "position": [0, -105, BALL_Z],
        "components": [{"type": "GoalSet"}],
        "children": [{
            "name": "Goal Cup",
            "components": [{"type": "BoxCollider", "size": [10, 4, DEPTH], "center": [0, 0, 0],
                            "isTrigger": True},
                           {"type": "GoalCheck"}],
            "children": [
                box("Goal Floor", [0, -3.0, 0], [12, 2, DEPTH], material="Goal"),
                wall("Goal Left", -5.6),
                wall("Goal Right", 5.6),
                {"name": "Clear Effect", "active": False, "position": [0, 3, 0],
                 "scale": [10, 0.3, 0.3],
                 "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Glow"}]},
            ],
        }],
    }


def rect(anchor, pos, size, pivot=None):
    r = {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos,
         "sizeDelta": size}
    if pivot:
        r["pivot"] = pivot
    return r


def text(value, size=36, color="#FFFFFF"):
    return {"type": "UiText", "text": value, "fontSize": size, "color": color, "bold": True}


def image(color, picture=None, **extra):
    d = {"type": "UiImage", "color": color}
    if picture:
        d["picture"] = picture
    d.update(extra)
    return d


def button(name, anchor, pos, size, label, action, color="#FFB02E", active=False, scale=None):
    obj = {"name": name, "active": active,
           "components": [rect(anchor, pos, size), image(color), {"type": "UiButton"},
                          {"type": "ButtonAction", "action": action}],
           "children": [{"name": "Label", "components": [
               {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               text(label, 40)]}]}
    if scale is not None:
        obj["scale"] = scale
    return obj


def toggle(name, pos, action):
    return {"name": name, "components": [rect([0.5, 0.5], pos, [160, 64]), image("#303A52"),
                                          {"type": "UiButton"},
                                          {"type": "ButtonAction", "action": action}],
            "children": [
                {"name": "State", "components": [
                    {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                     "sizeDelta": [0, 0]}, image("#5BD75B", "ui/toggle-on")]},
                {"name": "Knob", "position": [40, 0, 0],
                 "components": [rect([0.5, 0.5], [40, 0], [56, 56]), image("#FFFFFF")]},
            ]}


def hud():
    top = [0.5, 1]
    full = {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    coins = [{"name": f"Coin {k + 1}", "active": False,
              "components": [rect([0.5, 0.5], [0, 0], [40, 40]), image("#FFD23F", "ui/coin")]}
             for k in range(30)]
    children = [
        {"name": "Stage Text", "components": [rect(top, [0, -90], [420, 70]), text("STAGE 1", 48)]},
        {"name": "Test Stage Text", "components": [rect([0, 0], [40, 30], [60, 30]),
                                                   text("0", 20, "#FFFFFF80")]},
        {"name": "First Tutorial", "components": [rect([0.5, 0.5], [0, -180], [460, 60]),
                                                  text("DRAG AND RELEASE", 34)]},
        button("Setting Btn", [0, 1], [70, -90], [80, 80], "=", "OnOffSettingPanel",
               "#303A52", active=True),
        {"name": "Coin UI", "components": [rect([1, 1], [-110, -90], [170, 60])],
         "children": [
             {"name": "Coin Icon", "components": [rect([0, 0.5], [30, 0], [48, 48]),
                                                 image("#FFD23F", "ui/coin")]},
             {"name": "Coin Text", "components": [rect([1, 0.5], [-55, 0], [100, 60]),
                                                 text("0", 36)]},
         ]},
        # The counter text sits under the bar's background, so it shows and hides with the bar.
        {"name": "Fill BG", "active": False,
         "components": [rect(top, [0, -170], [380, 34]), image("#00000080")],
         "children": [{"name": "Fill Text",
                       "components": [rect([0.5, 0.5], [0, -45], [300, 44]), text("0 / 50", 32)]}]},
        {"name": "Fill", "active": False,
         "components": [rect(top, [0, -170], [372, 26]),
                        image("#FFD23F", filled=True, fillAmount=0)]},
        {"name": "Effect Coin Parent", "components": [rect(top, [215, -170], [44, 44])],
         "children": [{"name": "Effect Coin",
                       "components": [rect([0.5, 0.5], [0, 0], [40, 40]),
                                      image("#FFD23F", "ui/coin")]}]},
        {"name": "Effect Coin Text Parent", "components": [rect(top, [255, -170], [50, 44])],
         "children": [{"name": "Effect Coin Text",
                       "components": [rect([0.5, 0.5], [0, 0], [50, 44]), text("0", 30)]}]},
        {"name": "Coin Line Effect", "components": [rect([1, 1], [-110, -90], [200, 70]),
                                                    image("#FFFFFF00")]},
        {"name": "Action Coins", "components": [rect([0.5, 0.5], [0, 0], [10, 10])],
         "children": coins},
        {"name": "Black BG", "active": False,
         "components": [full, image("#000000A0", catchesPointer=True)]},
        {"name": "Setting Panel", "active": False,
         "components": [rect([0.5, 0.5], [0, 60], [420, 300]), image("#1E2638")],
         "children": [
             {"name": "Sound Label", "components": [rect([0.5, 0.5], [-90, 60], [180, 60]),
                                                   text("SOUND", 32)]},
             toggle("Sound Toggle", [90, 60], "OnOffAudioBtn"),
             {"name": "Haptic Label", "components": [rect([0.5, 0.5], [-90, -40], [180, 60]),
                                                    text("HAPTIC", 32)]},
             toggle("Haptic Toggle", [90, -40], "OnOffHapticBtn"),
         ]},
        {"name": "Ending Set", "active": False,
         "components": [rect([0.5, 0.5], [0, 150], [460, 200])],
         "children": [{"name": "Clear Text", "components": [
             {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             text("CLEAR!", 80, "#FFD23F")]}]},
        {"name": "RV Btn", "active": False, "components": [rect([0.5, 0], [0, 360], [300, 90])]},
        {"name": "CP UI", "active": False, "components": [rect([0, 0], [90, 360], [120, 120])]},
        button("Next Btn", [0.5, 0], [0, 220], [280, 96], "NEXT", "OnNextBtn", scale=0),
        button("Retry Btn", [0.5, 0.5], [0, -60], [280, 96], "RETRY", "OnFailStage"),
        button("Restart Btn", [1, 0], [-80, 60], [100, 60], "R", "ReLoadSceneBtn", "#303A52"),
    ]
    hud_fields = {
        "type": "UIManager",
        "blackBG": "HUD/Black BG", "settingBtn": "HUD/Setting Btn", "reStartBtn": "HUD/Restart Btn",
        "settingPanel": "HUD/Setting Panel",
        "settingBtns": ["HUD/Setting Panel/Sound Toggle", "HUD/Setting Panel/Haptic Toggle"],
        "stateImage": ["ui/toggle-on", "ui/toggle-off"],
        "coinUI": "HUD/Coin UI", "endingSet": "HUD/Ending Set", "stageText": "HUD/Stage Text",
        "nextBtn": "HUD/Next Btn", "retryBtn": "HUD/Retry Btn", "countFill": "HUD/Fill",
        "countFillBG": "HUD/Fill BG", "countFillText": "HUD/Fill BG/Fill Text",
        "effectCoin": "HUD/Effect Coin Parent/Effect Coin",
        "effectCoinText": "HUD/Effect Coin Text Parent/Effect Coin Text",
        "rvGetBtn": "HUD/RV Btn", "actionCoinSet": [f"HUD/Action Coins/Coin {k + 1}" for k in range(30)],
        "actionCoinLineEffect": "HUD/Coin Line Effect", "cpUI": "HUD/CP UI",
        "testStageText": "HUD/Test Stage Text",
    }
    return {"name": "HUD",
            "components": [{"type": "UiCanvas", "referenceResolution": [540, 960],
                            "matchHeight": 0.5}, hud_fields,
                           {"type": "TutorialManager", "firstTutorial": "HUD/First Tutorial"}],
            "children": children}


def scene():
    sections = [section(i) for i in range(SECTION_COUNT)]
    objects = [
        {"name": "Game Event Manager", "components": [{"type": "GameEventManager"}]},
        {"name": "Services", "components": [{"type": "EventsManager"},
                                            {"type": "CustomReviewManager"},
                                            {"type": "AdsManager"},
                                            {"type": "TimeInterstitialShower"}]},
        {"name": "Feedback", "components": [{"type": "AudioManager"}, {"type": "HapticManager"},
                                            {"type": "RankingManager"}, {"type": "RVManager"}]},
        {"name": "Ball Template", "children": [ball_template()]},
        launch_cup(),
        {"name": "Ball Pool", "components": [{"type": "BallPoolingManager",
                                              "playerBall": "Ball Template/Ball",
                                              "ballParent": "Launch Cup"}]},
        {"name": "Ball Colours", "components": [{"type": "BallController"}]},
        {"name": "Course", "components": [
            {"type": "StageManager",
             "stageList": [f"Course/Section {i + 1}" for i in range(SECTION_COUNT)],
             "goal": "Goal Holder"}],
         "children": sections},
        goal_holder(),
        {"name": "Last Catcher", "position": [0, -420, BALL_Z], "scale": [400, 20, 60],
         "components": [{"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": True},
                        {"type": "BallCatcher", "isLast": True}]},
        {"name": "Main Camera", "position": [0, 9.5, -25.5],
         "components": [{"type": "Camera", "backgroundColor": "#2F4C78", "fieldOfView": 60,
                         "farClip": 400},
                        {"type": "CameraBrain", "defaultBlend": 1.5}]},
        {"name": "Follow Cam", "position": [0, 9.5, -25.5],
         "components": [{"type": "VirtualCamera", "priority": 10, "verticalFov": 60,
                         "follow": "Launch Cup", "followOffset": [0, -4, -24],
                         "followDamping": [0.25, 0.15, 0]}]},
        {"name": "Camera Director", "components": [{"type": "CameraManager",
                                                    "followCam": "Follow Cam"}]},
        hud(),
    ]
    # Sections sit under "Course"; their world y comes from the course at y = 0.
    return {
        "format": "cupfall-scene",
        "version": 1,
        "comment": "Written by tools/make-game-scene.py; edit the script, not this file.",
        "layers": {"Default": 0, "Merge": 10, "Ball": 13},
        "materials": {
            "Ball": {"_Color": "#4C5BFF", "_EmissionColor": "#101840"},
            "Trail": {"_Color": "#8FA0FFB0", "shading": "unlit", "blend": "alpha"},
            "Course": {"_Color": "#E8ECF5"},
            "Peg": {"_Color": "#FF7A59"},
            "Rail": {"_Color": "#9AA6C4"},
            "Cup": {"_Color": "#FFFFFF"},
            "Goal": {"_Color": "#FFD23F"},
            "Glow": {"_Color": "#FFF4B0", "shading": "unlit", "blend": "additive"},
        },
        "objects": objects,
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "assets", "scenes", "game.json")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")
    print(f"wrote {os.path.relpath(out, root)}", file=sys.stderr)


if __name__ == "__main__":
    main()
