#!/usr/bin/env python3
"""Writes content/ui/level_ui.json and content/anim/ui.json: the interface layout every level shares.

The layout is regular (nineteen panels, six upgrade rows), so it is made here and written out as data; edit this
script and run it again rather than the JSON by hand."""
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
def rect(amin=(0.5,0.5), amax=(0.5,0.5), pos=(0,0), size=(100,100), pivot=(0.5,0.5)):
    r = {}
    if tuple(amin) != (0.5,0.5): r["anchorMin"] = list(amin)
    if tuple(amax) != (0.5,0.5): r["anchorMax"] = list(amax)
    if tuple(pos) != (0,0): r["anchoredPosition"] = list(pos)
    r["sizeDelta"] = list(size)
    if tuple(pivot) != (0.5,0.5): r["pivot"] = list(pivot)
    return r
FULL = rect((0,0),(1,1),(0,0),(0,0))
# The interface's unit of spacing: the least room between neighbouring buttons, so that none touch.
UNIT = 40
# Where a pair of the usual 360-wide buttons sits side by side, one unit apart.
PAIR_X = 180 + UNIT // 2
def label(name, key=None, text="", pos=(0,0), size=(600,90), fs=44, color="#3B2A1AFF", id=None, bold=False):
    comps = {"LayoutRect": rect(pos=pos, size=size), "Label": {"text": text, "fontSize": fs, "color": color, "bold": bold},
             "TextFont": {}}
    if key: comps["LocalizedText"] = {"key": key}
    o = {"name": name, "components": comps}
    if id: o["id"] = id
    return o
def button(name, op, key=None, pos=(0,0), size=(360,120), id=None, sprite="button_green", extra=None, children=None, anchor=(0.5,0.5)):
    comps = {"LayoutRect": rect(anchor, anchor, pos=pos, size=size), "Image": {"sprite": sprite}, "Button": {"onClick": [f"#ui:UI_Manager.{op}"]}}
    o = {"name": name, "components": comps, "children": []}
    if key: o["children"].append(label(name + "Label", key, pos=(0,0), size=(size[0]-20, size[1]-20), fs=40, color="#FFFFFFFF", bold=True))
    if id: o["id"] = id
    if children: o["children"] += children
    return o
def panel(id, anim_id, title_key, body, size=(860,900)):
    return {"id": id, "name": id, "active": False,
            "components": {"LayoutRect": FULL, "Image": {"color": "#00000099"}, "Animator": {}},
            "children": [{"name": "window", "components": {"LayoutRect": rect(size=size), "Image": {"sprite": "panel", "color": "#FFF6E8FF"}},
                          "children": [label("title", title_key, pos=(0, size[1]/2 - 80), size=(size[0]-80, 100), fs=56, bold=True)] + body}]}
# The map: one button per level that has a scene (with the price to open it), then a coming-soon tile. A price is
# about ten minutes of carrying on the level before at its end (some 3 coins a second on the first, 2.5x on the second).
LEVEL_PRICES = {1: 0, 2: 2000, 3: 5000}
def map_tiles():
    levels = sorted(n for n in LEVEL_PRICES if (ROOT / f"content/scenes/Level_{n}.json").exists())
    tiles = []
    for i, n in enumerate(levels + ["soon"]):
        pos = (-190 + 380 * (i % 2), 300 - 300 * (i // 2))
        if n == "soon":
            tiles.append(button("soonTile", "ShowSoonUI", "soon", pos, (340,260), sprite="button_blue"))
            continue
        b = f"levelButton{n}"
        tiles.append({"id": b, "name": b, "components": {
            "LayoutRect": rect(pos=pos, size=(340,260)), "Image": {"sprite": "level_locked"},
            "Button": {"onClick": [f"#{b}:LevelButton.LoadLevel"]},
            "LevelButton": {"levelNumber": n, "price": LEVEL_PRICES[n], "button": f"#{b}:Button", "buttonBack": f"#{b}:Image",
                            "yellowBack": "level_locked", "blueBack": "level_open", "lockImg": f"#{b}Lock",
                            "levelText": f"#{b}Number", "cupImg": f"#{b}Cup", "priceHolder": f"#{b}Price",
                            "priceText": f"#{b}PriceText"}},
            "children": [
                {"id": f"{b}Lock", "name": "lock", "components": {"LayoutRect": rect(size=(110,110)), "Image": {"sprite": "icon_lock"}}},
                label("number", None, str(n), (0,20), (200,120), 96, "#FFFFFFFF", id=f"{b}Number", bold=True),
                {"id": f"{b}Cup", "name": "cup", "active": False,
                 "components": {"LayoutRect": rect(pos=(120,90), size=(80,80)), "Image": {"sprite": "icon_cup"}}},
                {"id": f"{b}Price", "name": "price", "active": False, "components": {"LayoutRect": rect(pos=(0,-90), size=(300,70))},
                 "children": [label("priceText", None, str(LEVEL_PRICES[n]), size=(300,70), fs=44, color="#FFFFFFFF",
                                    id=f"{b}PriceText", bold=True)]},
            ]})
    return tiles
objects = []
ui_children = []
# HUD
# The HUD keeps to the screen's top edge in any window shape: the coins at the left corner, the buttons at the right
# one, the progress bar between them. The coin number is dark on gold (above 4.5:1) and wide enough for "1000K".
hud = {"name": "hud", "components": {"LayoutRect": rect((0,1),(1,1),(0,-120),(0,240))}, "children": [
    {"id": "coins", "name": "coins", "components": {"LayoutRect": rect((0,0.5),(0,0.5),(190,0),(300,110)), "Image": {"sprite": "coin_bar"}, "Animator": {}},
     "children": [{"name": "coinIcon", "components": {"LayoutRect": rect(pos=(-105,0), size=(76,76)), "Image": {"sprite": "coin_icon"}}},
                  label("coinsValue", None, "10", (38,0), (210,90), 52, "#3B2A1AFF", id="coinsValueText", bold=True)]},
    {"id": "progress", "name": "progress", "components": {"LayoutRect": rect((0.5,0.5),(0.5,0.5),(40,-10),(340,64)), "Image": {"sprite": "bar_back"}, "Animator": {}},
     "children": [{"id": "progressFill", "name": "fill", "components": {"LayoutRect": FULL, "Image": {"sprite": "bar_fill", "type": "filled", "fillMethod": "horizontal", "fillAmount": 0}}},
                  label("progressText", None, "0/0", (0,0), (320,56), 38, "#FFFFFFFF", id="progressText", bold=True),
                  label("progressCaption", "hud_progress", "", (0,58), (340,44), 30, "#FFFFFFFF", bold=True)]},
    button("settingsButton", "ShowSettingsUI", None, (-75,0), (110,110), id="settingsButton", sprite="icon_settings", anchor=(1,0.5)),
    button("mapButton", "ShowMap", None, (-75 - 110 - UNIT,0), (110,110), id="mapButton", sprite="icon_map", anchor=(1,0.5)),
]}
ui_children.append(hud)
for b, x in (("speed", -300), ("capacity", 0), ("profits", 300)):
    ui_children.append({"id": f"{b}GO", "name": f"{b}GO", "active": False, "components": {"LayoutRect": rect((0.5,1),(0.5,1),(x,-320),(240,90)), "Image": {"sprite": f"boost_{b}"}},
                        "children": [label("timer", None, "00:30", (40,0), (150,70), 40, "#FFFFFFFF", id=f"{b}GOTimer")]})
ui_children.append({"id": "tutorialTextGO", "name": "tutorialTextGO", "active": False,
                    "components": {"LayoutRect": rect((0.5,1),(0.5,1),(0,-300),(900,180)), "Image": {"sprite": "speech", "color": "#FFFFFFE6"}},
                    "children": [label("tutorialText", None, "", (0,0), (860,160), 42, id="tutorialText")]})
for lock in ("staffTutLock", "upgradeTutLock", "finalTutLock"):
    ui_children.append({"id": lock, "name": lock, "active": False, "components": {"LayoutRect": FULL, "Image": {"color": "#00000066"}}})
# The final step's closing words, on its lock.
ui_children[-1]["children"] = [label("finalText", "tut_10", pos=(0,200), size=(900,200), fs=64, color="#FFFFFFFF", bold=True)]
# settings
ui_children.append(panel("settungsUIHolder", None, "settings", [
    button("soundButton", "OnOffSound", None, (0, 320), (560,110), id="soundButton", sprite="switch",
           children=[label("soundText", None, "", (0,0), (520,90), 40, "#FFFFFFFF", id="soundText")]),
    button("musicButton", "OnOffMusic", None, (0, 320 - 110 - UNIT), (560,110), id="musicButton", sprite="switch",
           children=[label("musicText", None, "", (0,0), (520,90), 40, "#FFFFFFFF", id="musicText")]),
    button("languageButton", "SetLanguage", "language", (0, 320 - 2 * (110 + UNIT)), (560,110)),
    button("rateButton", "RateGame", "rate_us", (0, 320 - 3 * (110 + UNIT)), (560,110)),
    button("deleteButton", "DeleteAllData", "delete_data", (0, 320 - 4 * (110 + UNIT)), (560,110), sprite="button_red"),
    button("closeSettings", "Btn_CloseSetiingsUI", "close", (0, 320 - 4 * (110 + UNIT) - 55 - UNIT - 45), (300,90)),
], (860, 1000)))
ui_children.append(panel("deleteUIHolder", None, "delete_data", [
    label("question", "delete_question", pos=(0,60)),
    button("yes", "Yes_Delete_All", "yes", (-190,-160), (320,120), sprite="button_red"),
    button("no", "No_Delete_All", "no", (190,-160), (320,120)),
], (860, 600)))
ui_children.append(panel("gameOverUIHolder", None, "level_complete", [
    label("text", "level_complete_text", pos=(0,60), size=(760,200)),
    button("keepPlaying", "KeepPlaying", "keep_playing", (-PAIR_X,-200)),
    button("nextBuilding", "DontPlay", "next_building", (PAIR_X,-200)),
], (860, 700)))
ui_children.append(panel("soonUIHolder", None, "soon", [
    label("text", "soon_text", pos=(0,40), size=(760,200)),
    button("close", "CloseSoonUI", "close", (0,-180)),
], (860, 600)))
ui_children.append(panel("nomoneyHolder", None, "no_money", [
    button("ok", "CloseNoMoneyUI", "ok", (0,-150)),
], (760, 500)))
def row(prefix, price_prefix, label_key, buy, ad, y, level_text, level_anim):
    return {"name": prefix + "Row", "components": {"LayoutRect": rect(pos=(0,y), size=(780,200))}, "children": [
        label("name", label_key, pos=(-200,50), size=(360,70), fs=38),
        {"id": f"{prefix}Slider", "name": "slider", "components": {"LayoutRect": rect(pos=(-200,-10),size=(340,30)), "Slider": {"minValue": 0, "maxValue": 5, "wholeNumbers": True, "value": 0}}},
        {"id": level_anim, "name": "level", "components": {"LayoutRect": rect(pos=(-200,-60),size=(200,60)), "Animator": {}},
         "children": [label("levelText", None, "0", size=(200,60), fs=36, id=level_text)]},
        button(prefix + "BuyButton", buy, None, (110,20), (200,110), id=f"{prefix}Btn", children=[
            label("price", None, "0", (25,0), (140,80), 40, "#FFFFFFFF", id=f"{price_prefix}"),
            {"id": f"{prefix}PriceImg", "name": "priceIcon", "components": {"LayoutRect": rect(pos=(-70,0),size=(50,50)), "Image": {"sprite": "coin"}}}]),
        button(prefix + "AdButton", ad, None, (110 + 100 + UNIT + 70,20), (140,110), id=f"ad_{prefix}Btn", sprite="button_blue", children=[
            {"id": f"ad_img_{prefix}Btn", "name": "adIcon", "components": {"LayoutRect": rect(pos=(0,15),size=(60,50)), "Image": {"sprite": "ad_icon"}}},
            label("free", "free", "", (0,-30), (130,40), 28, "#FFFFFFFF", id=f"{prefix}FreeText")]),
    ]}
ui_children.append(panel("staffHolder", None, "hire", [
    row("staff", "staffPriceText", "hire_helper", "HireStaff", "Ad_HireStaff", 240, "staffCountText", "staffCountAnim"),
    row("staffSpeed", "staffSpeedUpPriceText", "helper_speed", "UpgradeStaffSpeed", "Ad_UpgradeStaffSpeed", 20, "staffSpeedLevelText", "staffSpeedLevelAnim"),
    row("staffCapacity", "staffCapacityUpPriceText", "helper_capacity", "UpgradeStaffCapacity", "Ad_UpgradeStaffCapacity", -200, "staffCapacityLevelText", "staffCapacityLevelAnim"),
], (880, 900)))
ui_children.append(panel("upgradeHolder", None, "upgrades", [
    row("playerSpeed", "playerSpeedUpPriceText", "player_speed", "UpgradePlayerSpeed", "Ad_UpgradePlayerSpeed", 240, "playerSpeedLevelText", "playerSpeedLevelAnim"),
    row("playerCapacity", "playerCapacityUpPriceText", "player_capacity", "UpgradePlayerCapacity", "Ad_UpgradePlayerCapacity", 20, "playerCapacityLevelText", "playerCapacityLevelAnim"),
    row("profits", "profitsUpPriceText", "profits", "UpgradeProfits", "Ad_UpgradeProfits", -200, "profitsLevelText", "profitsLevelAnim"),
], (880, 900)))
for holder, key, amount, get, close in (
        ("bonusUIHolder", "bonus_money", "bonusAmountText", "Btn_GetBonusForAd", "Btn_CloseBonusUI"),
        ("bonusWheelUiHolder", "bonus_wheel", "wheelBonusAmountText", "Btn_GetWheelBonusForAd", "Btn_CloseWheelBonusUI"),
        ("bonusCapacityUiHolder", "bonus_capacity", "capacityBonusAmountText", "Btn_GetCapacityBonusForAd", "Btn_CloseCapacityBonusUI"),
        ("bonusProfitsUiHolder", "bonus_profits", "proftisBonusAmountText", "Btn_GetProfitsBonusForAd", "Btn_CloseProfitsBonusUI")):
    ui_children.append(panel(holder, None, key, [
        label("amount", None, "0", (0,60), (500,120), 80, id=amount, bold=True),
        button("watchAd", get, "watch_ad", (0,-120), (420,120), sprite="button_blue"),
        button("close", close, "close", (0,-120 - 60 - UNIT - 45), (300,90)),
    ], (800, 700)))
ui_children.append(panel("offlineRewardUIHolder", None, "offline_title", [
    label("text", "offline_text", pos=(0,120), size=(760,120)),
    label("amount", None, "0", (0,0), (500,120), 80, id="offlineRewardText", bold=True),
    button("claim", "Btn_ClaimOfflineReward", "claim", (-PAIR_X,-200)),
    button("double", "Btn_DoubleOfflineReward", "claim_double", (PAIR_X,-200), sprite="button_blue"),
], (860, 720)))
ui_children.append(panel("watchedAdsRewardHolder", None, "ads_reward_title", [
    label("sentence", None, "", (0,120), (760,140), id="watchedAdsRewardText"),
    label("amount", None, "0", (0,-20), (500,120), 80, id="watchedAdsReward", bold=True),
    button("collect", "CloseWatchedAdRewardUI", "collect", (0,-220)),
], (860, 720)))
ui_children.append(panel("mapUIHolder", None, "map_title", [
    {"id": "levelButtons", "name": "levelButtons", "components": {"LayoutRect": rect(size=(760,900))},
     "children": map_tiles()},
    button("close", "CloseMapUI", "close", (0,-560), (300,90)),
], (860, 1300)))
ui_children.append(panel("prevLevelHolder", None, "level", [
    label("question", "prev_level", pos=(0,40)),
    button("go", "PrevYes", "go", (-PAIR_X,-160)), button("cancel", "PrevNo", "cancel", (PAIR_X,-160), sprite="button_red")], (860, 600)))
ui_children.append(panel("nextLevelHolder", None, "level", [
    label("question", "next_level", pos=(0,40)),
    button("go", "NextYes", "go", (-PAIR_X,-160)), button("cancel", "NextNo", "cancel", (PAIR_X,-160), sprite="button_red")], (860, 600)))
ui_children.append(panel("currentLevelHolder", None, "level", [
    label("text", "current_level", pos=(0,40)),
    button("ok", "CloseCurrentLevellUI", "ok", (0,-160))], (860, 600)))
ui_children.append(panel("rateUIHolder", None, "rate_us", [
    label("question", "rate_question", pos=(0,80)),
    {"id": "stars", "name": "stars", "active": False, "components": {"LayoutRect": rect(pos=(0,-40), size=(5 * 120 + 4 * UNIT,140))},
     "children": [{"id": f"star{n}", "name": f"star{n}",
                   "components": {"LayoutRect": rect(pos=(-2 * (120 + UNIT) + (120 + UNIT) * (n - 1), 0), size=(120,120)),
                                  "Image": {"sprite": "star_empty"},
                                  "Button": {"onClick": [f"#star{n}:RateScript.PressStar"]},
                                  "RateScript": {"starNumber": n, "starSprite": "star", "emtpySprite": "star_empty",
                                                 "starsImgs": [f"#star{k}:Image" for k in range(1, 6)],
                                                 "rateButtons": [f"#star{k}:Button" for k in range(1, 6)]}}}
                  for n in range(1, 6)]},
    button("okButton", "ShowRateStars", "ok", (0,-200), id="okButton"),
], (860, 700)))
ui_children.append(panel("badRatequestoinUIHolder", None, "bad_rate_title", [
    label("text", "bad_rate_text", pos=(0,60), size=(760,200)),
    button("send", "SendBadRateQuestionUI", "send", (-PAIR_X,-200)),
    button("close", "CloseBadRateQuestionUI", "close", (PAIR_X,-200), sprite="button_red"),
], (860, 700)))
# Shown when progress cannot be saved; above the panels, under the fade.
ui_children.append({"id": "saveFailedNotice", "name": "saveFailedNotice", "active": False,
                    "components": {"LayoutRect": rect((0.5,0),(0.5,0),(0,200),(900,110)), "Image": {"sprite": "speech", "color": "#B33A2AE6"}},
                    "children": [label("saveFailedText", "save_failed", "", (0,0), (860,90), 40, "#FFFFFFFF", bold=True)]})
ui_children.append({"id": "darkScreen", "name": "darkScreen", "components": {"LayoutRect": FULL, "Image": {"color": "#000000FF"}}})

anims = {"settungsUIHolder": "settungsUIAnim", "deleteUIHolder": "deleteUIAnim", "gameOverUIHolder": "gameOverUIAnim",
 "soonUIHolder": "soonUIAnim", "nomoneyHolder": "nomoneyAnim", "staffHolder": "staffHolderAnim", "upgradeHolder": "upgradeHolderAnim",
 "bonusUIHolder": "bonusUIHolderAnim", "bonusWheelUiHolder": "bonusWheelUiAnim", "bonusCapacityUiHolder": "bonusCapacityUiAnim",
 "bonusProfitsUiHolder": "bonusProfitsUiAnim", "offlineRewardUIHolder": "offlineRewardUIAnim", "watchedAdsRewardHolder": "watchedAdsRewardAnim",
 "mapUIHolder": "mapUIAnim", "prevLevelHolder": "prevLevelAnim", "nextLevelHolder": "nextLevelAnim", "currentLevelHolder": "currentLevelAnim",
 "rateUIHolder": "rateUIAnim", "badRatequestoinUIHolder": "badRatequestoinUIAnim"}
ui = {"soundButtonImg": "#soundButton", "musicButtonImg": "#musicButton", "soundText": "#soundText", "musicText": "#musicText",
      "coinsValueText": "#coinsValueText", "moneyAnim": "#coins", "fillImage": "#progressFill", "progressText": "#progressText",
      "progressAnim": "#progress", "darkScreen": "#darkScreen", "languageWindow": "#languageWindow",
      "tutorialTextGO": "#tutorialTextGO", "tutorialText": "#tutorialText", "saveFailedNotice": "#saveFailedNotice",
      "staffTutLock": "#staffTutLock", "upgradeTutLock": "#upgradeTutLock", "finalTutLock": "#finalTutLock",
      "stars": "#stars", "okButton": "#okButton", "msToWaitForDailyReward": 86400000,
      # Start values of the next-price fields: the first hire and the first capacity step are free.
      "nextStaffPrice": 0, "nextPlayerCapacityPrice": 0,
      "brown": "#8C5A33FF", "brown50": "#8C5A3380", "white": "#FFFFFFFF", "semiWhite": "#FFFFFF80", "blue": "#3380FFFF", "blud50": "#3380FF80"}
for h, a in anims.items():
    ui[h] = "#" + h; ui[a] = "#" + h
for b in ("speed", "capacity", "profits"):
    ui[f"{b}GO"] = f"#{b}GO"; ui[f"{b}GOTimer"] = f"#{b}GOTimer"
for amount in ("bonusAmountText", "wheelBonusAmountText", "capacityBonusAmountText", "proftisBonusAmountText",
               "offlineRewardText", "watchedAdsRewardText", "watchedAdsReward"):
    ui[amount] = "#" + amount
rows = [("staff","staffPriceText","staffCountText","staffCountAnim"),("staffSpeed","staffSpeedUpPriceText","staffSpeedLevelText","staffSpeedLevelAnim"),
        ("staffCapacity","staffCapacityUpPriceText","staffCapacityLevelText","staffCapacityLevelAnim"),
        ("playerSpeed","playerSpeedUpPriceText","playerSpeedLevelText","playerSpeedLevelAnim"),
        ("playerCapacity","playerCapacityUpPriceText","playerCapacityLevelText","playerCapacityLevelAnim"),
        ("profits","profitsUpPriceText","profitsLevelText","profitsLevelAnim")]
for p, price, lt, la in rows:
    ui[price] = "#" + price; ui[f"{p}PriceImg"] = f"#{p}PriceImg"; ui[f"{p}Btn"] = f"#{p}Btn"; ui[f"ad_{p}Btn"] = f"#ad_{p}Btn"
    ui[f"ad_img_{p}Btn"] = f"#ad_img_{p}Btn"; ui[f"{p}FreeText"] = f"#{p}FreeText"; ui[f"{p}Slider"] = f"#{p}Slider"
    ui[lt] = "#" + lt; ui[la] = "#" + la
objects.append({"id": "ui", "name": "UI", "components": {"UI_Manager": ui, "Canvas": {}, "LayoutRect": FULL}, "children": ui_children})
doc = {"format": 1, "objects": objects}
open(ROOT / 'content/ui/level_ui.json', 'w').write(json.dumps(doc, indent=1, ensure_ascii=False) + "\n")
clips = {"clips": [
  {"state": "Icon_pop_up", "duration": 0.25, "scale": [{"t": 0, "v": 0.6}, {"t": 0.15, "v": 1.08}, {"t": 0.25, "v": 1}], "alpha": [{"t": 0, "v": 0}, {"t": 0.1, "v": 1}]},
  {"state": "Icon_hide", "duration": 0.2, "scale": [{"t": 0, "v": 1}, {"t": 0.2, "v": 0}], "alpha": [{"t": 0, "v": 1}, {"t": 0.2, "v": 0}]},
  {"state": "LevelPop", "duration": 0.3, "scale": [{"t": 0, "v": 1}, {"t": 0.12, "v": 1.35}, {"t": 0.3, "v": 1}]},
  {"state": "MoneyAnim", "duration": 0.2, "scale": [{"t": 0, "v": 1}, {"t": 0.08, "v": 1.12}, {"t": 0.2, "v": 1}]},
  {"state": "ProgressAnim", "duration": 0.25, "scale": [{"t": 0, "v": 1}, {"t": 0.1, "v": [1.06, 1.15, 1]}, {"t": 0.25, "v": 1}]}]}
open(ROOT / 'content/anim/ui.json', 'w').write(json.dumps(clips, indent=1) + "\n")

def compact(v, ind=0, width=118):
    one = json.dumps(v, ensure_ascii=False, separators=(", ", ": "))
    if len(one) + ind <= width or not isinstance(v, (list, dict)):
        return one
    pad = " " * (ind + 1)
    if isinstance(v, list):
        return "[\n" + ",\n".join(pad + compact(x, ind + 1, width) for x in v) + "\n" + " " * ind + "]"
    return "{\n" + ",\n".join(pad + json.dumps(k) + ": " + compact(x, ind + 1, width) for k, x in v.items()) + "\n" + " " * ind + "}"
open(ROOT / 'content/ui/level_ui.json', 'w').write(compact(doc) + "\n")
open(ROOT / 'content/anim/ui.json', 'w').write(compact(clips) + "\n")
