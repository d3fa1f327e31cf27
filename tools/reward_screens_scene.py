"""The reward screens' objects of the game scene, for tools/make-game-scene.py: the clear
screen (its title, the score, the coins earned, the best score and the ranking board), the
video button with its gauge, the coin payout, the touch effect and the colour themes, wired to
the stage by one RewardScreens component. The block sits under the HUD's canvas; the HUD shows
and hides the clear screen and the video button."""

import os

ROOT = "HUD/Reward Screens"
CLEAR = f"{ROOT}/Ending Set"
ROW_SPACING = 90
# The clear screen from the top down (canvas units from the centre of the 540 x 960 area):
# the title under the stage caption, the three numbers, the board, then the video button with
# its gauge above it and, lowest, the HUD's next button.
TITLE_Y = 345
NUMBERS_Y = 245
BOARD_Y = 55
VIDEO_BUTTON_Y = -235


def _rect(anchor, pos, size, pivot=None):
    r = {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos,
         "sizeDelta": size}
    if pivot:
        r["pivot"] = pivot
    return r


def _full():
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def _text(value, size, color="#FFFFFF"):
    return {"type": "UiText", "text": value, "fontSize": size, "color": color, "bold": True}


def _image(color, picture=None, **extra):
    d = {"type": "UiImage", "color": color}
    if picture:
        d["picture"] = picture
    d.update(extra)
    return d


def _row(k):
    """A simulated player's row: rank, flag and nickname, at rest at y = -270 + 90 k."""
    path = f"{CLEAR}/Ranking Board/Row {k + 1}"
    return {"name": f"Row {k + 1}",
            "components": [_rect([0.5, 0.5], [0, -270 + ROW_SPACING * k], [360, 80]),
                           _image("#FFFFFF26", cornerRadius=0.2), {"type": "UiAlphaGroup"},
                           {"type": "RankingRow", "rankText": f"{path}/Rank",
                            "flag": f"{path}/Flag", "nickname": f"{path}/Name"}],
            "children": [
                {"name": "Rank", "components": [_rect([0, 0.5], [58, 0], [104, 60]),
                                                _text("#0", 28)]},
                {"name": "Flag", "components": [_rect([0, 0.5], [140, 0], [54, 36]),
                                                _image("#FFFFFF", "ui/flag-01")]},
                {"name": "Name", "components": [_rect([1, 0.5], [-95, 0], [180, 60]),
                                                _text("", 28)]},
            ]}


def _ranking_board():
    board = f"{CLEAR}/Ranking Board"
    player = f"{board}/Player Row"
    bursts = [{"name": f"Burst {k + 1}", "active": False,
               "components": [_rect([0.5, 0.5], [x, 0], [90, 40]), _image("#FFFFFF", "ui/burst"),
                              {"type": "RankBurst"}]}
              for k, x in enumerate((-150, 150))]
    return {"name": "Ranking Board",
            "components": [_rect([0.5, 0.5], [0, BOARD_Y], [440, 270]),
                           {"type": "RankingBoard", "rows": [f"{board}/Row {k + 1}" for k in range(10)],
                            "playerRow": player, "playerRankText": f"{player}/Rank",
                            "playerTotalText": f"{player}/Total",
                            "currentScoreText": f"{CLEAR}/Score/Value",
                            "bestScoreText": f"{CLEAR}/Best/Value", "gainText": f"{board}/Gain",
                            "bursts": [f"{board}/Burst 1", f"{board}/Burst 2"],
                            "flags": [f"ui/flag-{k + 1:02d}" for k in range(15)],
                            "nicknames": "ranking/nicknames"}],
            # The player's row comes after the rows and bursts, so it is drawn over them.
            "children": [_row(k) for k in range(10)] + bursts + [
                {"name": "Player Row", "components": [_rect([0.5, 0.5], [0, 0], [380, 84]),
                                                      _image("#FFD23F", cornerRadius=0.2,
                                                             shadow=True)],
                 "children": [
                     {"name": "Rank", "components": [_rect([0, 0.5], [78, 0], [136, 64]),
                                                     _text("#16433", 32, "#1C2233")]},
                     {"name": "You", "components": [_rect([0.5, 0.5], [10, 0], [110, 64]),
                                                    _text("YOU", 30, "#1C2233")]},
                     {"name": "Total", "components": [_rect([1, 0.5], [-65, 0], [110, 64]),
                                                      _text("0", 30, "#1C2233")]},
                 ]},
                {"name": "Gain", "active": False,
                 "components": [_rect([0.5, 0.5], [230, 74], [80, 44]), _text("+3", 32, "#7CFF8A")]},
            ]}


def _number(name, label, x, value="0", color="#FFFFFF"):
    return {"name": name, "components": [_rect([0.5, 0.5], [x, NUMBERS_Y], [160, 90])],
            "children": [
                {"name": "Label", "components": [_rect([0.5, 0.5], [0, 22], [160, 40]),
                                                 _text(label, 26, "#FFFFFFB0")]},
                {"name": "Value", "components": [_rect([0.5, 0.5], [0, -18], [160, 50]),
                                                 _text(value, 40, color)]},
            ]}


def _ending_set():
    """The clear screen, hidden until a clear: the title, this clear's score, the coins it
    earned (before they fly to the counter), the best score and the ranking board."""
    return {"name": "Ending Set", "active": False, "components": [_full()],
            "children": [
                {"name": "Clear Text", "components": [_rect([0.5, 0.5], [0, TITLE_Y], [460, 90]),
                                                      _text("CLEAR!", 72, "#FFD23F")]},
                _number("Score", "SCORE", -165),
                _number("Coins", "COINS", 0, "+0", "#FFD23F"),
                _number("Best", "BEST", 165),
                _ranking_board(),
            ]}


def _video_button():
    """The video button with the gauge above it: three faces and the arrow, which pivots at
    the faces' centre and rests pointing left (z = 90)."""
    faces = [{"name": f"Gauge {k}", "active": False,
              "components": [_rect([0.5, 0.5], [0, 100], [200, 104]),
                             _image("#FFFFFF", f"ui/gauge-{k}")]} for k in range(3)]
    arrow = {"name": "Arrow", "active": False, "rotation": [0, 0, 90],
             "components": [_rect([0.5, 0.5], [0, 52], [30, 88], pivot=[0.5, 0.04]),
                            _image("#FFFFFF", "ui/gauge-arrow")]}
    label = {"name": "Label", "components": [_full(), _text("WATCH VIDEO", 34)]}
    return {"name": "Video Btn", "active": False,
            "components": [_rect([0.5, 0.5], [0, VIDEO_BUTTON_Y], [280, 84]),
                           _image("#3DCB6C", cornerRadius=0.5, shadow=True), {"type": "UiButton"}],
            "children": [label] + faces + [arrow]}


def _touch_effect():
    return [
        {"name": "Touch Area",
         "components": [_full(), {"type": "UiPressArea"},
                        {"type": "TouchEffect", "pressArea": f"{ROOT}/Touch Area",
                         "effect": f"{ROOT}/Touch Effect",
                         "ripple": f"{ROOT}/Touch Effect/Ripple"}]},
        {"name": "Touch Effect", "components": [_rect([0.5, 0.5], [0, 0], [10, 10])],
         "children": [{"name": "Ripple", "active": False,
                       "components": [_rect([0.5, 0.5], [0, 0], [90, 90]),
                                      _image("#FFFFFF", "ui/tap-ring"), {"type": "TouchRipple"}]}]},
    ]


def _clip_frames():
    """The cross-promotion clips' pictures (assets/ui/cp/<clip>/frame-NN.svg), by name."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "ui", "cp")
    return [f"ui/cp/{clip}/{frame[:-4]}" for clip in sorted(os.listdir(root))
            for frame in sorted(os.listdir(os.path.join(root, clip))) if frame.endswith(".svg")]


def reward_screens():
    return {
        "name": "Reward Screens",
        "components": [_full(),
                       {"type": "RewardScreens", "flow": "Stage Flow", "hud": "HUD",
                        "sound": "Audio", "board": f"{CLEAR}/Ranking Board",
                        "gauge": f"{ROOT}/Video Reward", "payout": f"{ROOT}/Coin Payout",
                        "themes": f"{ROOT}/Themes", "earnedText": f"{CLEAR}/Coins/Value"},
                       # The board draws its rows' flags as the clear screen opens: rasterised
                       # ahead, they cost that frame nothing.
                       {"type": "UiPreload", "pixels": 64,
                        "pictures": [f"ui/flag-{k + 1:02d}" for k in range(15)]}],
        "children": [
            # The rank bursts grow large as they fly; the cross-promotion clip's frames show at
            # the reward choice.
            {"name": "Preload Bursts",
             "components": [{"type": "UiPreload", "pixels": 380, "pictures": ["ui/burst"]}]},
            {"name": "Preload Clips",
             "components": [{"type": "UiPreload", "pixels": 110,
                             "pictures": _clip_frames()}]},
            _ending_set(),
            _video_button(),
            {"name": "Video Reward",
             "components": [{"type": "VideoGauge",
                             "faces": [f"{ROOT}/Video Btn/Gauge {k}" for k in range(3)],
                             "arrow": f"{ROOT}/Video Btn/Arrow", "videoButton": f"{ROOT}/Video Btn",
                             "nextButton": "HUD/Next Btn"}]},
            {"name": "Coin Payout",
             "components": [{"type": "CoinPayout",
                             "coins": [f"HUD/Action Coins/Coin {k + 1}" for k in range(30)],
                             "counterIcon": "HUD/Coin UI/Coin Icon",
                             "counterText": "HUD/Coin UI/Coin Text",
                             "keepClear": f"{CLEAR}/Best", "flash": "HUD/Coin Line Effect"}]},
            # Theme 0 is the scene's own look; the cube material is the course's.
            {"name": "Themes",
             "components": [{"type": "ThemePicker", "camera": "Camera Director/Main Camera",
                             "cubeMaterial": "Course",
                             "backgroundColors": ["#3A64A0", "#6A4C93", "#2E8C8C"],
                             "backgroundBottomColors": ["#15223F", "#24163F", "#0E2E33"],
                             "cubeColors": ["#E8ECF5", "#F3E9FF", "#E6FFF7"],
                             "cubeGlowColors": ["#000000", "#140A24", "#06201A"]}]},
        ] + _touch_effect(),
    }
