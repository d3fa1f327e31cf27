#!/usr/bin/env python3
"""Writes assets/scenes/game.json, the game scene: everything but the course's content.

The course itself is data in assets/course/ (a stage table and one file per pattern), which
the game adds to this scene at load; the scene holds the templates of the course elements and
the empty "Course" object the sections go into. The launch cup at y = 13.5 sits in the first
section's open top; the goal holder sits below the last active section.

Run it after changing the scene:  python3 tools/make-game-scene.py
"""

import argparse
import json
import math
import os
import sys

from reward_screens_scene import reward_screens

BALL_Z = -1.5
DEPTH = 3.0
RAIL_X = 7.0
RAIL_PROUD = 0.3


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


BRICK_HEIGHT = 1.2


def course_templates():
    """The look of every course element, once. The course data (assets/course/) places them:
    the game sets each element's position, and the sizes that follow from the data (a brick's
    width, a ramp's length, a chute's height) in the axis they belong to; the rest of every
    scale below stays as written here."""
    solid = lambda material: [{"type": "BoxCollider", "size": [1, 1, 1]},
                              {"type": "MeshRenderer", "mesh": "box", "material": material}]
    trigger = lambda: [{"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": True}]
    return {
        "Course Section": {"name": "Section", "position": [0, 0, BALL_Z],
                           "components": [{"type": "CourseSection"},
                                          {"type": "StageNameSet"}]},
        # The rails stand a little proud of the funnels and chutes, so their front faces never
        # share a plane (which drew stray strokes where they meet).
        "Left Rail": {"name": "Left Rail", "position": [-RAIL_X, 5, 0],
                      "scale": [1, 40, DEPTH + RAIL_PROUD], "components": solid("Rail")},
        "Right Rail": {"name": "Right Rail", "position": [RAIL_X, 5, 0],
                       "scale": [1, 40, DEPTH + RAIL_PROUD], "components": solid("Rail")},
        "Pattern": {"name": "Pattern", "active": False, "components": [{"type": "PatternMark"}]},
        "Brick Row": {"name": "Bricks", "components": [{"type": "BrickRowMark"}]},
        # A brick: trigger, label and cones on one unscaled object, so the label
        # keeps its shape. The body sits behind the ball plane, the label in it.
        "Brick": {"name": "Brick",
                  "components": [{"type": "BoxCollider", "size": [1, BRICK_HEIGHT, DEPTH],
                                  "isTrigger": True},
                                 # The value as tall as the brick, read at a glance.
                                 {"type": "TextLabel", "text": "X2", "fontSize": 25,
                                  "color": "#FFFFFF", "unitsPerPoint": 0.05},
                                 {"type": "Brick", "pool": "Ball Pool",
                                  "colours": "Ball Colours"}]},
        "Brick Body": {"name": "Body", "position": [0, 0, 0.8], "scale": [1, BRICK_HEIGHT, 1.4],
                       "components": [{"type": "MeshRenderer", "mesh": "box",
                                       "material": "Brick 0"}]},
        # Scaled in y from 0.1 (hidden) to 1 (shown): the cones rise from the brick's top.
        "Brick Cones": {"name": "Cones", "position": [0, BRICK_HEIGHT / 2, 0]},
        # The danger cones along a brick's top: real cones, two to five a brick (each cone is
        # an object of its own, and the course holds hundreds of bricks), spread by the game.
        "Cone": {"name": "Cone", "position": [0, 0.35, 0.4], "scale": [0.7, 0.8, 0.7],
                 "components": [{"type": "MeshRenderer", "mesh": "cone", "material": "Cone"}]},
        # The section's camera trigger, the last child of every brick row: far enough above
        # the row that the view reaches the bricks before the balls do.
        "Cam Trigger": {"name": "Cam Trigger", "position": [0, -2.4, 0], "scale": [13, 1, DEPTH],
                        "components": trigger() + [{"type": "CameraTrigger",
                                                    "director": "Camera Director"}]},
        # A peg's diagonal is 1.27. Gaps of only two or three balls beside a peg let falling
        # balls arch across and stay, so patterns leave wide gaps around their pegs.
        "Peg": {"name": "Peg", "rotation": [0, 0, 45], "scale": [0.9, 0.9, DEPTH],
                "components": solid("Peg")},
        # Thick enough that a ball at full speed (0.8 units a step) cannot pass through in one step.
        "Ramp": {"name": "Ramp", "scale": [1, 1.6, DEPTH], "components": solid("Course")},
        "Chute": {"name": "Chute", "scale": [0.6, 1, DEPTH], "components": solid("Rail")},
        # Where the first stage's colour lesson stops the balls for a tap.
        "Colour Lesson": {"name": "Colour Hint", "position": [0, 13, 0], "scale": [13, 1, DEPTH],
                          "components": trigger() + [{"type": "TutorialCaller",
                                                      "tutorial": "HUD"}]},
        **count_wall_templates(),
        **obstacle_templates(),
        **wind_zone_templates(),
        **relay_cup_templates(),
    }


# A count wall's pieces: three narrow ones in the middle, two wide ones by the rails, each
# overlapping the next a little, so that no ball slips through a joint as the wall sags. The
# middle and the wide pieces stand a little apart in depth, so overlapping faces never share a
# plane. (x, wide, depth offset; sagged drop and tilt in degrees.)
WALL_PIECE_HEIGHT = 0.8
WALL_PIECE_DEPTH = DEPTH + 0.2
WALL_NARROW = 2.5
WALL_WIDE = 3.0
WALL_PIECES = [
    (0.0, False, 0.0, 0.45, 0.0),
    (-2.45, False, 0.03, 0.3, -6.0),
    (2.45, False, 0.03, 0.3, 6.0),
    (-5.1, True, 0.0, 0.1, -3.0),
    (5.1, True, 0.0, 0.1, 3.0),
]
# The balls lying on the wall are counted in this volume: from below the fully sagged wall to
# well above a heap of balls on it, since a block of balls landing together heaps up.
WALL_VOLUME_BOTTOM = -0.5
WALL_VOLUME_TOP = 3.0


def count_wall_templates():
    pieces = []
    tracks = []
    for i, (x, wide, z, drop, tilt) in enumerate(WALL_PIECES):
        width = WALL_WIDE if wide else WALL_NARROW
        scale = [width, WALL_PIECE_HEIGHT, WALL_PIECE_DEPTH]
        children = [{"name": "Crash Effect", "active": False, "scale": [1.1, 1.6, 1.02],
                     "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Glow"}]}]
        if i == 0:
            # Unscaled in the world, so the number keeps its shape; on the piece's front face.
            children.append({"name": "Label", "position": [0, 0, -0.52],
                             "scale": [1 / s for s in scale],
                             # The balls it still needs: a big number standing over the slab,
                             # over a dark shadow just in front of the piece's face.
                             "components": [{"type": "TextLabel", "text": "20", "fontSize": 56,
                                             "color": "#FFFFFF"}],
                             "children": [{"name": "Label Shadow", "position": [0.1, -0.1, 0.02],
                                           "components": [{"type": "TextLabel", "text": "20",
                                                           "fontSize": 56, "color": "#3A0A18"}]}]})
        name = "Piece %d" % (i + 1)
        pieces.append({"name": name, "position": [x, 0, z], "scale": scale,
                       "components": [{"type": "BoxCollider", "size": [1, 1, 1]},
                                      {"type": "RigidBody", "isKinematic": True},
                                      {"type": "MeshRenderer", "mesh": "box",
                                       "material": "Count Wall"},
                                      {"type": "CountWallPiece", "wide": wide}],
                       "children": children})
        tracks.append({"child": name, "rest": {"position": [x, 0, z]},
                       "full": {"position": [x, -drop, z], "rotation": [0, 0, tilt]}})
    volume = WALL_VOLUME_TOP - WALL_VOLUME_BOTTOM
    return {
        # The pieces are posed by the animator ("Weight" 0 at rest, 1 fully sagged) while the
        # wall stands, also after a crash has thrown them away.
        "Count Wall": {"name": "Count Wall",
                       "components": [{"type": "BoxCollider", "isTrigger": True,
                                       "size": [2 * RAIL_X - 1, volume, DEPTH],
                                       "center": [0, (WALL_VOLUME_TOP + WALL_VOLUME_BOTTOM) / 2,
                                                  0]},
                                      {"type": "Animator",
                                       "motions": [{"parameter": "Weight", "from": 0, "to": 1,
                                                    "tracks": tracks}]},
                                      {"type": "CountWall",
                                       "pieceScales": [
                                           [WALL_NARROW, WALL_PIECE_HEIGHT, WALL_PIECE_DEPTH],
                                           [WALL_WIDE, WALL_PIECE_HEIGHT, WALL_PIECE_DEPTH]]}],
                       "children": pieces},
    }


def obstacle_templates():
    return {
        # Carries a moving obstacle on the ball plane; the course data places and turns it.
        "Obstacle Track": {"name": "Obstacle"},
        # A bar pushed by nothing, pushing balls: a kinematic body. Its trigger reaches a ball
        # before the bar does, so the first touch stops it. The course data sets its length.
        "Moving Obstacle": {"name": "Bar", "scale": [2, 0.5, DEPTH],
                            "components": [{"type": "BoxCollider", "size": [1, 1, 1]},
                                           {"type": "BoxCollider", "size": [1.1, 1.8, 1.1],
                                            "isTrigger": True},
                                           {"type": "RigidBody", "isKinematic": True},
                                           {"type": "MeshRenderer", "mesh": "box",
                                            "material": "Obstacle"},
                                           {"type": "MovingObstacle"}]},
    }


def wind_zone_templates():
    blade = lambda name, scale: {"name": name, "scale": scale,
                                 "components": [{"type": "MeshRenderer", "mesh": "box",
                                                 "material": "Cup"}]}
    return {
        # The course data sizes the volume and the body that shows it.
        "Wind Zone": {"name": "Wind Zone",
                      "components": [{"type": "BoxCollider", "size": [1, 1, DEPTH],
                                     "isTrigger": True},
                                     {"type": "WindZone"}]},
        # The streaks of air stand in the body's own units (the data sizes the body) and run
        # across it towards the centre line, in front of its pale face.
        "Wind Body": {"name": "Body", "position": [0, 0, DEPTH / 2], "scale": [1, 1, 0.05],
                      "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Wind"}],
                      "children": [{"name": "Air %d" % (k + 1), "position": [0, y, -20],
                                    "scale": [0.22, 0.05, 1],
                                    "components": [{"type": "MeshRenderer", "mesh": "box",
                                                    "material": "Wind Streak"}]}
                                   for k, y in enumerate((0.28, -0.05, -0.32))]},
        # A fan on its side, turning about its own up axis, which points across the course.
        "Wind Blades": {"name": "Blades", "rotation": [0, 0, 90],
                        "children": [blade("Blade 1", [0.5, 0.15, 2.4]),
                                     blade("Blade 2", [2.4, 0.15, 0.5])]},
    }


# A relay cup: a bucket wide and deep enough for its 80 caught balls, open at the top; its
# catch volume fills it. The player drags it sideways within RELAY_REACH of the centre line,
# which keeps its walls inside the rails. The course data places the holder and names the
# looks on the cup.
RELAY_INNER = 6.0
RELAY_WALL_HEIGHT = 4.5
RELAY_REACH = 3.2


def relay_cup_templates():
    wall_y = RELAY_WALL_HEIGHT / 2 - 1.2
    wall = lambda name, x: box(name, [x, wall_y, 0], [0.3, RELAY_WALL_HEIGHT, DEPTH],
                               material="Cup")
    face = lambda name, z: box(name, [0, wall_y, z], [RELAY_INNER, RELAY_WALL_HEIGHT, 0.3],
                               material="Cup", mesh=False)
    # The looks are drawn only: nothing in them stands in a ball's way.
    shape = lambda name, pos, size, material: {
        "name": name, "position": pos, "scale": size,
        "components": [{"type": "MeshRenderer", "mesh": "box", "material": material}]}
    look = lambda name, active, material: {
        "name": name, "active": active,
        "children": [shape("Rim", [0, RELAY_WALL_HEIGHT - 1.2, DEPTH / 2 + 0.3],
                           [RELAY_INNER + 0.6, 0.2, 0.1], material)]}
    return {
        "Relay Cup Holder": {"name": "Relay Cup"},
        "Relay Cup": {
            "name": "Cup",
            "components": [
                {"type": "BoxCollider", "isTrigger": True,
                 "size": [RELAY_INNER - 0.2, RELAY_WALL_HEIGHT - 0.4, DEPTH],
                 "center": [0, wall_y + 0.1, 0]},
                {"type": "FingerGesture", "ignoreStartedOverUi": True, "depth": 24, "scale": 1},
                {"type": "SidewaysDrag", "enabled": False, "axis": [1, 0, 0], "multiplier": 1,
                 "damping": 12, "limit": RELAY_REACH, "maxStep": 1},
                {"type": "RelayCup", "pool": "Ball Pool", "colours": "Ball Colours"}],
            "children": [
                {"name": "Body", "children": [
                    box("Bottom", [0, -1.2, 0], [RELAY_INNER + 0.6, 0.3, DEPTH], material="Cup"),
                    wall("Left", -(RELAY_INNER / 2 + 0.15)),
                    wall("Right", RELAY_INNER / 2 + 0.15),
                    face("Front", -(DEPTH / 2 + 0.15)),
                    face("Back", DEPTH / 2 + 0.15)]},
                look("Collecting", True, "Cup"),
                look("Merge Look", False, "Glow"),
                look("Pour Look", False, "Relay Effect"),
                {"name": "Full Effect", "active": False,
                 "children": [shape("Glow", [0, RELAY_WALL_HEIGHT, 0], [RELAY_INNER, 0.4, 0.4],
                                    "Relay Effect")]},
            ]},
        # The guide picture beside a full cup.
        "Relay Cup Indicator": {"name": "Full Indicator", "active": False,
                                "position": [0, RELAY_WALL_HEIGHT + 1.5, 0],
                                "components": [{"type": "MeshRenderer", "mesh": "box",
                                                "material": "Glow"}],
                                "scale": [1.2, 1.2, 0.2]},
    }


def ball_template():
    return {
        "name": "Ball",
        "active": False,
        "tag": "Ball",
        "layer": "Ball",
        "components": [
            {"type": "SphereCollider", "radius": 0.1},
            {"type": "RigidBody", "mass": 1, "drag": 1.0, "lockZ": True},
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
            {"type": "LaunchCup", "pool": "Ball Pool"},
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


# The goal cup, relative to its holder (which sits 25 below the last section's origin, 7.5
# below its chute). The clear check looks for falling balls from 6 to 36 above the cup's
# origin, so the balls at rest must lie below +6: a wide, deep bucket below that height holds
# several hundred of them. Above it a shaft as wide as the course stands under the rails; the
# cup sinks 0.05 with each of its first 150 balls and 5 more at the 150th, and the shaft's
# walls stand above the last chute even then.
GOAL_FLOOR_TOP = -30.0
GOAL_BUCKET_TOP = 6.0
GOAL_BUCKET_INNER_X = 11.0
GOAL_SHAFT_TOP = 21.0
GOAL_SHAFT_INNER_X = RAIL_X - 0.5
GOAL_INNER_Z = DEPTH / 2
# The arrival volume ends below the last chute at the start of a stage, so that no ball is
# counted before it has left the course.
GOAL_VOLUME_TOP = 7.0


def goal_holder():
    def wall(name, x_inner, bottom, top):
        side = 1 if x_inner > 0 else -1
        return box(name, [x_inner + side * 0.5, (bottom + top) / 2, 0], [1, top - bottom, DEPTH],
                   material="Goal")
    bottom = GOAL_FLOOR_TOP - 2
    outer_x = GOAL_BUCKET_INNER_X + 1
    # The bucket's top closes the gap between the shaft and the bucket's side walls.
    ledge_width = outer_x - GOAL_SHAFT_INNER_X
    ledge = lambda name, side: box(
        name, [side * (GOAL_SHAFT_INNER_X + ledge_width / 2), GOAL_BUCKET_TOP + 0.5, 0],
        [ledge_width, 1, DEPTH], material="Goal")
    # Balls in the cup roll freely, also across the course plane: a wall on each side holds
    # them. Neither is drawn, so that the view reaches into the cup.
    face = lambda name, z, drawn: box(
        name, [0, (bottom + GOAL_SHAFT_TOP) / 2, z], [2 * outer_x, GOAL_SHAFT_TOP - bottom, 0.5],
        material="Goal", mesh=drawn)
    volume_height = GOAL_VOLUME_TOP - GOAL_FLOOR_TOP
    return {
        "name": "Goal Holder",
        "position": [0, -105, BALL_Z],
        "components": [{"type": "GoalSet"}],
        "children": [{
            "name": "Goal Cup",
            "components": [{"type": "BoxCollider",
                            "size": [2 * GOAL_BUCKET_INNER_X, volume_height, DEPTH],
                            "center": [0, (GOAL_VOLUME_TOP + GOAL_FLOOR_TOP) / 2, 0],
                            "isTrigger": True},
                           {"type": "GoalCup", "pool": "Ball Pool",
                            "clearEffectSet": "Goal Holder/Goal Cup/Clear Effect"}],
            "children": [
                box("Goal Floor", [0, GOAL_FLOOR_TOP - 1, 0], [2 * outer_x, 2, DEPTH],
                    material="Goal"),
                wall("Goal Left", -GOAL_BUCKET_INNER_X, bottom, GOAL_BUCKET_TOP + 1),
                wall("Goal Right", GOAL_BUCKET_INNER_X, bottom, GOAL_BUCKET_TOP + 1),
                ledge("Goal Left Ledge", -1),
                ledge("Goal Right Ledge", 1),
                wall("Goal Shaft Left", -GOAL_SHAFT_INNER_X, GOAL_BUCKET_TOP, GOAL_SHAFT_TOP),
                wall("Goal Shaft Right", GOAL_SHAFT_INNER_X, GOAL_BUCKET_TOP, GOAL_SHAFT_TOP),
                face("Goal Front", -GOAL_INNER_Z - 0.25, False),
                face("Goal Back", GOAL_INNER_Z + 0.25, False),
                {"name": "Clear Effect", "active": False,
                 "position": [0, GOAL_FLOOR_TOP + 0.5, 0],
                 "scale": [2 * GOAL_BUCKET_INNER_X, 0.3, 0.3],
                 "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Glow"}]},
            ],
        }],
    }


def scenery():
    """What surrounds the course, seen beside it in wide windows: a frame column outside each
    rail down the whole course, and towers far behind, hazed by the fog. Meshes only: nothing
    here touches a ball."""
    def deco(name, pos, scale, material, mesh="box"):
        return {"name": name, "position": pos, "scale": scale,
                "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    children = []
    for side, label in ((-1, "Left"), (1, "Right")):
        children.append(deco(f"{label} Frame", [side * (RAIL_X + 1.7), -45, 3.5],
                             [2.4, 150, 4], "Frame"))
        for k in range(9):
            x = side * (15 + (k % 3) * 6)
            height = 12 + (k * 7) % 10
            children.append(deco(f"{label} Tower {k + 1}", [x, 12 - k * 16, 22],
                                 [4, height / 2, 4], "Scenery", mesh="cylinder"))
    return {"name": "Scenery", "children": children}


def rect(anchor, pos, size, pivot=None):
    r = {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos,
         "sizeDelta": size}
    if pivot:
        r["pivot"] = pivot
    return r


def text(value, size=36, color="#FFFFFF"):
    return {"type": "UiText", "text": value, "fontSize": size, "color": color, "bold": True}


def image(color, picture=None, **extra):
    """A picture (assets/<picture>.svg) or a plain shape; `cornerRadius` and `shadow` round
    and lift plain shapes."""
    d = {"type": "UiImage", "color": color}
    if picture:
        d["picture"] = picture
    d.update(extra)
    return d


def icon(picture, size):
    return {"name": "Icon", "components": [rect([0.5, 0.5], [0, 0], size),
                                           image("#FFFFFF", picture)]}


def button(name, anchor, pos, size, label, action, color="#FFB02E", active=False, scale=None,
           picture=None):
    """A rounded button with a shadow, labelled by a text or an icon picture."""
    if picture:
        face = icon(picture, [size[1] * 0.7, size[1] * 0.7])
    else:
        face = {"name": "Label", "components": [
            {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            text(label, 40)]}
    obj = {"name": name, "active": active,
           "components": [rect(anchor, pos, size),
                          image(color, cornerRadius=0.5 if not picture else 0.3, shadow=True),
                          {"type": "UiButton"}, {"type": "ButtonAction", "hud": "HUD", "action": action}],
           "children": [face]}
    if scale is not None:
        obj["scale"] = scale
    return obj


def toggle(name, pos, action):
    """A switch: its picture (ui/toggle-on or ui/toggle-off) carries the colour of its state."""
    return {"name": name, "components": [rect([0.5, 0.5], pos, [160, 64]),
                                          image("#00000000", cornerRadius=0.5, shadow=True),
                                          {"type": "UiButton"},
                                          {"type": "ButtonAction", "hud": "HUD", "action": action}],
            "children": [
                {"name": "State", "components": [
                    {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                     "sizeDelta": [0, 0]}, image("#FFFFFF", "ui/toggle-on")]},
                {"name": "Knob", "position": [40, 0, 0],
                 "components": [rect([0.5, 0.5], [40, 0], [52, 52]),
                                image("#FFFFFF", cornerRadius=0.5, shadow=True)]},
            ]}


def drag_hint():
    """Shown at the start of every stage until the cup is first touched: a hand that slides
    right under the cup and flicks up, a trail behind it, and the words."""
    return {"name": "First Tuto Set", "components": [rect([0.5, 0.5], [0, -120], [10, 10])],
            "children": [
                {"name": "Hand Trail", "components": [
                    rect([0.5, 0.5], [-200, 0], [90, 22], pivot=[1, 0.5]),
                    image("#FFFFFF60", cornerRadius=0.5),
                    {"type": "LoopingAnimation", "myType": "TutoHandTrail"}]},
                {"name": "Hand", "components": [
                    rect([0.5, 0.5], [-200, 0], [80, 80]), image("#FFFFFF", "ui/hand"),
                    {"type": "LoopingAnimation", "myType": "FirstTutoHand"}]},
                {"name": "Text", "components": [rect([0.5, 0.5], [0, -70], [460, 60]),
                                                text("DRAG AND RELEASE", 34)]},
            ]}


def colour_hint():
    """The first stage's freeze: a rocking, colour-changing hand and a pulsing text over a
    dimmed screen. Both animate on real time, since the game stands still meanwhile."""
    return {"name": "Color Tuto Set", "active": False,
            "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                            "sizeDelta": [0, 0]}, image("#00000050", catchesPointer=True)],
            "children": [
                # The camera holds the stopped balls at some 0.58 to 0.70 of the screen's height:
                # the hand taps beside them, the words stand just under the lowest.
                {"name": "Hand", "rotation": [0, 0, 15], "components": [
                    rect([0.5, 0.5], [150, 130], [90, 90]), image("#4C5BFF", "ui/hand"),
                    {"type": "LoopingAnimation", "myType": "TutorialHand", "duration": 0.5,
                     "ease": "inOutQuad"}]},
                {"name": "Text", "components": [
                    rect([0.5, 0.5], [0, 0], [460, 70]), text("TAP TO CHANGE COLOUR", 36),
                    {"type": "LoopingAnimation", "myType": "TutorialText", "duration": 0.4,
                     "ease": "outSine"}]},
                # Where the fingertip taps; last, as the hand and the text keep their places.
                {"name": "Tap Ring", "components": [
                    rect([0.5, 0.5], [142, 157], [84, 84]), image("#FFFFFF", "ui/tap-ring")]},
            ]}


def hud():
    top = [0.5, 1]
    full = {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    coins = [{"name": f"Coin {k + 1}", "active": False,
              "components": [rect([0.5, 0.5], [0, 0], [40, 40]), image("#FFFFFF", "ui/coin")]}
             for k in range(30)]
    children = [
        # The HUD keeps to a band at the top (down to 170 of 960 units), which the camera's
        # lens shift leaves free of the course, so it never covers the funnels or the goal.
        # Between the menu button and the coin pill; "STAGE 1000" still fits, drawn smaller.
        {"name": "Stage Text", "components": [rect(top, [0, -52], [210, 56]),
                                              dict(text("STAGE 1", 42), shrinkToFit=True)]},
        # A read-out for testers, hidden in play.
        {"name": "Test Stage Text", "active": False,
         "components": [rect([0, 0], [40, 30], [60, 30]), text("0", 20, "#FFFFFF80")]},
        drag_hint(),
        # The counter text and the coins earned sit under the bar's background, so they show
        # and hide with the bar.
        {"name": "Fill BG", "active": False,
         "components": [rect(top, [0, -112], [340, 30]), image("#00000080", cornerRadius=0.5)],
         "children": [
             {"name": "Fill Text",
              "components": [rect([0.5, 0.5], [0, -34], [300, 36]), text("0 / 50", 28)]},
             {"name": "Effect Coin Parent", "components": [rect([0.5, 0.5], [196, 0], [40, 40])],
              "children": [{"name": "Effect Coin",
                            "components": [rect([0.5, 0.5], [0, 0], [40, 40]),
                                           image("#FFFFFF", "ui/coin")]}]},
             {"name": "Effect Coin Text Parent",
              "components": [rect([0.5, 0.5], [236, 0], [50, 44])],
              "children": [{"name": "Effect Coin Text",
                            "components": [rect([0.5, 0.5], [0, 0], [50, 44]), text("0", 30)]}]},
         ]},
        {"name": "Fill", "active": False,
         "components": [rect(top, [0, -112], [326, 18]),
                        image("#FFD23F", filled=True, fillAmount=0)]},
        # A tap on the dimming layer outside the settings panel closes the panel.
        {"name": "Black BG", "active": False,
         "components": [full, image("#000000A0", catchesPointer=True), {"type": "UiButton"},
                        {"type": "ButtonAction", "hud": "HUD", "action": "CloseSettingPanel"}]},
        # Over the dimming layer, so that the counter the coins fly to shows in full light.
        # The icon at the pill's left, the count in the rest of it: six digits fit, drawn
        # smaller, and never run over the icon.
        {"name": "Coin UI", "components": [rect([1, 1], [-82, -52], [148, 56]),
                                          image("#00000055", cornerRadius=0.5)],
         "children": [
             {"name": "Coin Icon", "components": [rect([0, 0.5], [26, 0], [44, 44]),
                                                 image("#FFFFFF", "ui/coin")]},
             {"name": "Coin Text", "components": [rect([1, 0.5], [-48, 0], [88, 56]),
                                                 dict(text("0", 36), shrinkToFit=True)]},
         ]},
        {"name": "Coin Line Effect", "components": [rect([1, 1], [-110, -52], [200, 70]),
                                                    image("#FFFFFF00")]},
        {"name": "Setting Panel", "active": False,
         "components": [rect([0.5, 0.5], [0, 60], [420, 300]),
                        image("#1E2638", cornerRadius=0.12, shadow=True, catchesPointer=True)],
         "children": [
             {"name": "Sound Label", "components": [rect([0.5, 0.5], [-90, 60], [180, 60]),
                                                   text("SOUND", 32)]},
             toggle("Sound Toggle", [90, 60], "OnOffAudioBtn"),
             {"name": "Haptic Label", "components": [rect([0.5, 0.5], [-90, -40], [180, 60]),
                                                    text("HAPTIC", 32)]},
             toggle("Haptic Toggle", [90, -40], "OnOffHapticBtn"),
         ]},
        # Above the dimming layer, so that the button that opened the panel also closes it.
        button("Setting Btn", [0, 1], [56, -52], [72, 72], "", "OnOffSettingPanel",
               "#303A52", active=True, picture="ui/menu"),
        # The cross-promotion button: a clip of another game; a tap opens its store page. It
        # stands left of the video button, below the ranking board.
        {"name": "CP UI", "active": False,
         "components": [rect([0, 0], [70, 330], [110, 110]), image("#FFFFFF"), {"type": "UiButton"},
                        {"type": "VideoPlayer"}, {"type": "CPButton"}]},
        # Below the video button, so that the reward choice reads from the top down.
        button("Next Btn", [0.5, 0], [0, 130], [280, 96], "NEXT", "OnNextBtn", scale=0),
        # The fail screen: how close the attempt came, over the retry button.
        {"name": "Fail Text", "active": False,
         "components": [rect([0.5, 0.5], [0, 70], [500, 70]), text("0 OF 50 BALLS", 44)]},
        button("Retry Btn", [0.5, 0.5], [0, -60], [280, 96], "RETRY", "OnFailStage"),
        button("Restart Btn", [1, 0], [-56, 56], [72, 72], "", "ReLoadSceneBtn", "#303A52",
               picture="ui/restart"),
        reward_screens(),
        # The payout's coins fly over the clear screen to the counter.
        {"name": "Action Coins", "components": [rect([0.5, 0.5], [0, 0], [10, 10])],
         "children": coins},
        # Shown by the ad wrapper while an interstitial is being opened.
        {"name": "Loading Panel", "active": False,
         "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                        image("#000000B0", catchesPointer=True)],
         "children": [{"name": "Label", "components": [
             {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             text("LOADING...", 44)]}]},
        colour_hint(),  # last: above every button, which its dimming layer keeps from presses
    ]
    hud_fields = {
        "type": "Hud", "flow": "Stage Flow", "sound": "Audio", "haptics": "Audio",
        "blackBG": "HUD/Black BG", "settingBtn": "HUD/Setting Btn", "reStartBtn": "HUD/Restart Btn",
        "settingPanel": "HUD/Setting Panel",
        "settingBtns": ["HUD/Setting Panel/Sound Toggle", "HUD/Setting Panel/Haptic Toggle"],
        "stateImage": ["ui/toggle-on", "ui/toggle-off"],
        "toggleStates": ["HUD/Setting Panel/Sound Toggle/State",
                         "HUD/Setting Panel/Haptic Toggle/State"],
        "toggleKnobs": ["HUD/Setting Panel/Sound Toggle/Knob",
                        "HUD/Setting Panel/Haptic Toggle/Knob"],
        "coinUI": "HUD/Coin UI", "endingSet": "HUD/Reward Screens/Ending Set",
        "stageText": "HUD/Stage Text",
        "nextBtn": "HUD/Next Btn", "retryBtn": "HUD/Retry Btn", "failText": "HUD/Fail Text",
        "countFill": "HUD/Fill",
        "countFillBG": "HUD/Fill BG", "countFillText": "HUD/Fill BG/Fill Text",
        "effectCoin": "HUD/Fill BG/Effect Coin Parent/Effect Coin",
        "effectCoinText": "HUD/Fill BG/Effect Coin Text Parent/Effect Coin Text",
        "rvGetBtn": "HUD/Reward Screens/Video Btn", "cpUI": "HUD/CP UI",
        "testStageText": "HUD/Test Stage Text",
    }
    return {"name": "HUD",
            # The whole 540 x 960 reference area stays on screen at any window shape.
            "components": [{"type": "UiCanvas", "referenceResolution": [540, 960],
                            "matchHeight": 0.5, "keepReferenceVisible": True}, hud_fields,
                           {"type": "Tutorial", "colours": "Ball Colours",
                            "firstTutoSet": "HUD/First Tuto Set",
                            "colorTutoSet": "HUD/Color Tuto Set"}],
            "children": children}


# The view from the launch cup: the cup in the upper third, the first section's pegs below.
CAMERA_START = [0, 4, -38.5]
# The follow cameras look ahead: a wide lens close in (so the fog stays light) shows some 44
# units of course below the ball they follow, the next brick row well before the balls reach
# it, and keeps that ball under the HUD's band.
FOLLOW_OFFSET = [0, -24, -36]
FOLLOW_FOV = 80


def camera_rig():
    """The camera director: child 0 the real camera with the brain, children 1 to 3 the follow
    cameras 0 and 1 and the goal camera. The follow cameras trail the leading ball from a
    little below it, so that the course ahead is in view, and only in height, so that the
    course stays centred between its rails wherever the ball drifts; the goal camera looks down into the
    goal cup from above its rim, and its higher priority keeps it live while it is active."""
    def follow_cam(name, active):
        return {"name": name, "position": CAMERA_START, "active": active,
                "components": [{"type": "VirtualCamera", "priority": 10,
                                "verticalFov": FOLLOW_FOV, "followOffset": FOLLOW_OFFSET, "followAxes": [0, 1, 1],
                                "followDamping": [0, 0.15, 0]}]}
    return {
        "name": "Camera Director",
        "components": [{"type": "CameraRig", "brain": "Camera Director/Main Camera",
                        "cams": ["Camera Director/Follow Cam 1", "Camera Director/Follow Cam 2",
                                 "Camera Director/Goal Cam"]},
                       {"type": "LeadBallFollow", "pool": "Ball Pool"},
                       {"type": "RowViewWatch", "pool": "Ball Pool", "layout": "Course"},
                       {"type": "ViewFraming"},
                       {"type": "ScreenShake"},
                       {"type": "ScreenPlaceWatch", "pool": "Ball Pool"}],
        "children": [
            {"name": "Main Camera", "position": CAMERA_START,
             # The theme's colours (top and bottom of the background gradient); the lens shift
             # moves the course down by the HUD's band.
             "components": [{"type": "Camera", "backgroundColor": "#3A64A0",
                             "backgroundBottomColor": "#15223F", "fieldOfView": 60,
                             "farClip": 400, "lensShift": [0, -0.3]},
                            {"type": "CameraBrain", "defaultBlend": 1.5}]},
            follow_cam("Follow Cam 1", True),
            follow_cam("Follow Cam 2", False),
            {"name": "Goal Cam", "active": False, "position": [0, -94, -31.5],
             "rotation": [10, 0, 0],
             # High enough that the balls falling into the cup show below the HUD's band.
             "components": [{"type": "VirtualCamera", "priority": 20, "verticalFov": 64,
                             "follow": "Goal Holder/Goal Cup", "followOffset": [0, -1, -36],
                             "followAxes": [0, 1, 1], "followDamping": [0, 0.3, 0]}]},
        ],
    }


def audio():
    """The sound slots and the feedback switches. The goal sources start at the volume the
    goal-volume ramp returns to at every reset."""
    def source(name, clip, volume):
        return {"name": name, "components": [{"type": "SoundSource", "clip": f"audio/{clip}",
                                              "volume": volume}]}
    return {
        "name": "Audio",
        "components": [{"type": "GameSound", "ballSound": "Audio/Ball Sound",
                        "goalSound": ["Audio/Goal Sound 1", "Audio/Goal Sound 2"],
                        "clearSound": "Audio/Clear Sound", "nextCupSound": "Audio/Next Cup Sound",
                        "rankingSound": "Audio/Ranking Sound"},
                       {"type": "GameHaptics"}],
        "children": [
            source("Ball Sound", "ball", 0.5),
            source("Goal Sound 1", "goal", 0.2),
            source("Goal Sound 2", "goal", 0.2),
            source("Clear Sound", "clear", 0.8),
            source("Next Cup Sound", "next_cup", 0.7),
            source("Ranking Sound", "ranking", 0.6),
        ],
    }


def scene():
    objects = [
        {"name": "Stage Flow", "components": [{"type": "StageFlow", "layout": "Course"}]},
        # What drives the game from outside (the bot, the tools, the tests) finds its parts here.
        {"name": "Game Parts", "components": [{
            "type": "GameParts", "flow": "Stage Flow", "layout": "Course", "cup": "Launch Cup",
            "pool": "Ball Pool", "colours": "Ball Colours", "goal": "Goal Holder/Goal Cup",
            "director": "Camera Director", "hud": "HUD", "tutorial": "HUD"}]},
        {"name": "Services", "components": [{"type": "EventsManager"},
                                            {"type": "CustomReviewManager"},
                                            {"type": "AdsManager", "pannelLoading": "HUD/Loading Panel"},
                                            {"type": "TimeInterstitialShower", "interval": 30}]},
        audio(),
        {"name": "Ball Template", "children": [ball_template()]},
        launch_cup(),
        {"name": "Ball Pool", "components": [{"type": "BallPool",
                                              "playerBall": "Ball Template/Ball",
                                              "ballParent": "Launch Cup"}]},
        {"name": "Ball Colours", "components": [
            {"type": "ColourSwitch", "mainMat": "Ball",
             "colSet": ["Ball Colour 0", "Ball Colour 1"], "trailMat": "Trail",
             "trailCol": ["#8FA0FFB0", "#FFB070B0"], "nextCupEffectMat": "Relay Effect",
             "nextCupColors": ["#8FA0FF", "#FFB070"]}]},
        # The sections and the stage rules come from the course data.
        {"name": "Course", "components": [{"type": "StageLayout", "goal": "Goal Holder"}]},
        goal_holder(),
        scenery(),
        {"name": "Last Catcher", "position": [0, -420, BALL_Z], "scale": [400, 20, 60],
         "components": [{"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": True},
                        {"type": "BallCatcher", "pool": "Ball Pool", "isLast": True}]},
        camera_rig(),
        hud(),
    ]
    # Sections sit under "Course"; their world y comes from the course at y = 0.
    return {
        "format": "cupfall-scene",
        "version": 1,
        "comment": "Written by tools/make-game-scene.py; edit the script, not this file.",
        "layers": {"Default": 0, "Merge": 10, "Ball": 13},
        "course": {"stages": "../course/stages.json", "into": "Course"},
        # Every tuning value of the game, in one place (stage/tuning.h tells each one's unit).
        "tuning": {
            "gravity": [0, -19.62, 0],
            "physicsStep": 0.02,
            "heavyPhysicsStep": 0.03,
            "heavyBallCount": 700,
            "targetGravityScale": 1.8,
            "clearMinimum": 50,
            "goalTarget": 150,
            "burstMinimum": 300,
            "fillRates": [{"fromBall": 50, "perBall": 0.0033333334},
                          {"fromBall": 200, "perBall": 0.0022222223}],
            "coinArrivals": [50, 150, 300],
            "coinEveryAfter": 100,
            "clearDelay": 2.0,
            "clearCheckInterval": 0.3,
            "retryButtonDelay": 1.0,
            "nextButtonDelay": 1.5,
        },
        "templates": course_templates(),
        "materials": {
            # The ball and trail materials are shared by every ball; the colour controller
            # repaints them from the two templates.
            "Ball": {"_Color": "#4C5BFF", "_EmissionColor": "#101840"},
            "Ball Colour 0": {"_Color": "#4C5BFF", "_EmissionColor": "#101840"},
            "Ball Colour 1": {"_Color": "#FA8629", "_EmissionColor": "#402008"},
            "Trail": {"_Color": "#8FA0FFB0", "shading": "unlit", "blend": "alpha"},
            "Relay Effect": {"_TintColor": "#8FA0FF", "shading": "unlit", "blend": "additive"},
            # Bricks are opaque and lit like the balls, so each ball colour and its bricks read
            # as one colour over any background; danger is red cones, no ball colour's hue.
            "Brick 0": {"_Color": "#4C5BFF", "_EmissionColor": "#141C50"},
            # A shade deeper than the balls' orange, so that the white value stands out.
            "Brick 1": {"_Color": "#E86A14", "_EmissionColor": "#40200A"},
            "Cone": {"_Color": "#FF2E3F", "_EmissionColor": "#3A0008"},
            "Course": {"_Color": "#E8ECF5"},
            "Peg": {"_Color": "#FF7A59"},
            "Rail": {"_Color": "#9AA6C4"},
            "Cup": {"_Color": "#FFFFFF"},
            "Goal": {"_Color": "#FFD23F"},
            "Glow": {"_Color": "#FFF4B0", "shading": "unlit", "blend": "additive"},
            "Frame": {"_Color": "#34446A"},
            "Scenery": {"_Color": "#5B7FB8"},
            "Count Wall": {"_Color": "#E8436E", "_EmissionColor": "#3A0A18"},
            "Obstacle": {"_Color": "#8E6CFF", "_EmissionColor": "#180E40"},
            "Wind": {"_Color": "#BFE6FF40", "shading": "unlit", "blend": "alpha"},
            "Wind Streak": {"_Color": "#FFFFFFB0", "shading": "unlit", "blend": "alpha"},
        },
        "objects": objects,
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(root, "assets", "scenes", "game.json"),
                        help="where to write the scene (default: assets/scenes/game.json)")
    out = parser.parse_args().out
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")
    print(f"wrote {os.path.relpath(out, root)}", file=sys.stderr)


if __name__ == "__main__":
    main()
