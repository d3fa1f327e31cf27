"""The reward screens' objects of the game scene, for tools/make-game-scene.py: the ranking
board, the video button with its gauge, the coin payout, the touch effect and the colour
themes. The block sits under the HUD's canvas and is hidden until the clear screen uses it."""

ROOT = "HUD/Reward Screens"
ROW_SPACING = 90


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
    path = f"{ROOT}/Ranking Board/Row {k + 1}"
    return {"name": f"Row {k + 1}",
            "components": [_rect([0.5, 0.5], [0, -270 + ROW_SPACING * k], [420, 80]),
                           _image("#FFFFFF26", cornerRadius=0.2), {"type": "UiAlphaGroup"},
                           {"type": "RankingRow", "rankText": f"{path}/Rank",
                            "flag": f"{path}/Flag", "nickname": f"{path}/Name"}],
            "children": [
                {"name": "Rank", "components": [_rect([0, 0.5], [70, 0], [120, 60]),
                                                _text("#0", 28)]},
                {"name": "Flag", "components": [_rect([0, 0.5], [165, 0], [54, 36]),
                                                _image("#FFFFFF", "ui/flag-01")]},
                {"name": "Name", "components": [_rect([1, 0.5], [-110, 0], [200, 60]),
                                                _text("", 28)]},
            ]}


def _ranking_board():
    board = f"{ROOT}/Ranking Board"
    player = f"{board}/Player Row"
    bursts = [{"name": f"Burst {k + 1}", "active": False,
               "components": [_rect([0.5, 0.5], [x, 0], [90, 40]), _image("#FFFFFF", "ui/burst"),
                              {"type": "RankBurst"}]}
              for k, x in enumerate((-150, 150))]
    return {"name": "Ranking Board",
            "components": [_rect([0.5, 0.5], [0, 130], [440, 270]),
                           {"type": "RankingBoard", "rows": [f"{board}/Row {k + 1}" for k in range(10)],
                            "playerRow": player, "playerRankText": f"{player}/Rank",
                            "playerTotalText": f"{player}/Total",
                            "currentScoreText": f"{ROOT}/Score/Value",
                            "bestScoreText": f"{ROOT}/Best/Value", "gainText": f"{board}/Gain",
                            "bursts": [f"{board}/Burst 1", f"{board}/Burst 2"],
                            "flags": [f"ui/flag-{k + 1:02d}" for k in range(15)],
                            "nicknames": "ranking/nicknames"}],
            # The player's row comes after the rows and bursts, so it is drawn over them.
            "children": [_row(k) for k in range(10)] + bursts + [
                {"name": "Player Row", "components": [_rect([0.5, 0.5], [0, 0], [440, 84]),
                                                      _image("#FFD23F", cornerRadius=0.2,
                                                             shadow=True)],
                 "children": [
                     {"name": "Rank", "components": [_rect([0, 0.5], [80, 0], [140, 64]),
                                                     _text("#16433", 32, "#1C2233")]},
                     {"name": "You", "components": [_rect([0.5, 0.5], [10, 0], [120, 64]),
                                                    _text("YOU", 30, "#1C2233")]},
                     {"name": "Total", "components": [_rect([1, 0.5], [-70, 0], [120, 64]),
                                                      _text("0", 30, "#1C2233")]},
                 ]},
                {"name": "Gain", "active": False,
                 "components": [_rect([0.5, 0.5], [180, 56], [140, 56]), _text("+3", 40, "#7CFF8A")]},
            ]}


def _score(name, label, x):
    return {"name": name, "components": [_rect([0.5, 0.5], [x, 330], [200, 90])],
            "children": [
                {"name": "Label", "components": [_rect([0.5, 0.5], [0, 22], [200, 40]),
                                                 _text(label, 26, "#FFFFFFB0")]},
                {"name": "Value", "components": [_rect([0.5, 0.5], [0, -18], [200, 50]),
                                                 _text("0", 40)]},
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
            "components": [_rect([0.5, 0.5], [0, -150], [300, 84]),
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


def reward_screens():
    """Hidden until the clear screen uses it; tests show it to drive its parts."""
    return {
        "name": "Reward Screens", "active": False,
        "components": [_full()],
        "children": [
            _score("Score", "SCORE", -120),
            _score("Best", "BEST", 120),
            _ranking_board(),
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
                             "counterText": "HUD/Coin UI/Coin Text", "flash": "HUD/Coin Line Effect"}]},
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
