#!/usr/bin/env python3
"""Writes content/scenes/Level_2.json and Level_3.json.

The later levels share the first level's kinds of objects and differ in layout and prices, so they are made here
from a few figures each; edit this script and run it again rather than the JSON by hand.

Each starts with its first producer, desk and coin spot already built (a level may be entered with 0 coins): their
unlockables begin at step 1, so only their upgrades are for sale."""
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def box(size, center):
    return {"BoxCollider": {"size": size, "center": center}}


def wall(name, pos, size):
    return {"name": name, "pos": pos, "components": {**box(size, [0, size[1] / 2, 0]), "MeshRenderer": {"mesh": "wall"}}}


def pad(id, pos, creation, prices, target, next=(), station=None, extra=None, active=False, built=False):
    o2c = {"creationType": creation, "levelPrices": prices, "targetObject": "#" + target,
           "objectsToCreateNext": ["#" + n for n in next]}
    if station: o2c["placeToUse"] = f"#{station}:PlaceToUse"
    if extra: o2c.update(extra)
    o = {"id": id, "template": "@UnlockPad", "pos": pos, "set": {"ObjectsToCreate": o2c}}
    if built:
        # Already paid for its first step: the station stands from the start and only its upgrades are sold.
        o["set"]["DataToSave"] = {"apeared": 1, "activated": 1, "placeLevel": 1}
    elif not active:
        o["active"] = False
    return o


# Stations stand 6 apart along the north wall with their pads 3.4 in front; a desk's coins lie in the row of pads,
# half-way to the next pad on its left, so that a body walking off the coins does not step onto a pad (it would pay
# the balance in). A desk never stands between a pile and the desk it feeds.
COIN_SPOT = (-3, -3.4)


def scaled(prices, k):
    return [int(round(p * k / 5.0)) * 5 for p in prices]


def level(n, L):
    k = L["scale"]
    mx = L["mirror"]  # 1, or -1 for a hall laid out the other way round
    X = lambda x: x * mx
    objects, saved = [], []
    lines = L["lines"]  # (producer x, desk x) along the north wall; the first is already built
    north = L["north"]
    hall_w, depth = L["hall"]
    cx = L["center"]
    room_x = L["roomWall"]
    # Objects ------------------------------------------------------------------------------------------------------
    bonuses = ["bonus1", "bonus2", "bonus3", "bonus4"]
    half_w, half_d = hall_w / 2, depth / 2
    objects.append({"id": "cameraRig", "name": "CameraRig",
                    "components": {"CameraControl": {"cameraComp": "#mainCamera", "myTransform": "#cameraRig"}},
                    "children": [{"id": "mainCamera", "name": "Main Camera", "tag": "MainCamera", "pos": [0, 14, -10],
                                  "rot": [52, 0, 0], "components": {"Camera": {"fieldOfView": 50}}}]})
    objects.append({"id": "sun", "name": "Directional Light", "rot": L["sun"],
                    "components": {"Light": {"type": "directional"}}})
    # The floor and carpet models are made for the first level's hall (37 x 21) and room (12 x 20): stretched here.
    objects.append({"id": "floor", "name": "Floor", "pos": [X(cx), 0, 0],
                    "components": {"NavSurface": {"size": [hall_w, depth]}},
                    "children": [{"name": "boards", "scale": [(hall_w + 1) / 37, 1, (depth + 1) / 21],
                                  "components": {"MeshRenderer": {"mesh": "floor"}}}]})
    objects.append({"id": "walls", "name": "Walls", "children": [
        wall("wallNorth", [X(cx), 0, half_d + 0.25], [hall_w + 0.5, 3, 0.5]),
        wall("wallSouth", [X(cx), 0, -half_d - 0.25], [hall_w + 0.5, 3, 0.5]),
        wall("wallWest", [X(cx) - half_w - 0.25, 0, 0], [0.5, 3, depth + 1]),
        wall("wallEast", [X(cx) + half_w + 0.25, 0, 0], [0.5, 3, depth + 1])]})
    # The wall between the hall and the back room, with a doorway in the middle closed until the room is bought.
    seg = (depth - 1) / 2
    objects.append({"id": "roomWall", "name": "RoomWall", "children": [
        wall("roomWallNorth", [X(room_x), 0, 0.5 + seg / 2], [0.5, 3, seg]),
        wall("roomWallSouth", [X(room_x), 0, -0.5 - seg / 2], [0.5, 3, seg]),
        wall("roomWallDoor", [X(room_x), 0, 0], [0.5, 3, 1.0])]})
    ut = L["upgradeTable"]
    # The rail stands where the upgrade table will, until it is bought.
    objects.append({"id": "upgradeRail", "name": "UpgradeRail", "pos": [X(ut[0]), 0, ut[1] - 1.5],
                    "components": {**box([3, 1, 0.3], [0, 0.5, 0]), "MeshRenderer": {"mesh": "rail"}}})
    room_c = (room_x + cx + half_w) / 2  # the back room fills the hall's far end
    room_w = cx + half_w - room_x
    objects.append({"id": "backRoom", "name": "BackRoom", "pos": [X(room_c), 0, 0], "active": False,
                    "children": [{"name": "carpet", "scale": [room_w / 12, 1, depth / 20],
                                  "components": {"MeshRenderer": {"mesh": "room_2"}}},
                                 {"id": "door_room_1", "name": "door", "pos": [X(room_x - room_c), 0, 0],
                                  "components": {"Door": {"myAnim": "#self/leaf"},
                                                 "BoxCollider": {"isTrigger": True, "size": [2.5, 2.5, 2.4],
                                                                 "center": [0, 1.25, 0]}},
                                  "children": [{"name": "leaf", "components": {"Animator": {},
                                                                               "MeshRenderer": {"mesh": "door"}}}]}]})
    objects.append({"id": "player", "template": "@Player", "pos": [X(L["player"][0]), 0, L["player"][1]]})
    objects.append({"id": "staffSpawner", "name": "StaffSpawner", "pos": [X(room_x + 2), 0, -3],
                    "components": {"StaffSpawner": {"helperTemplates": ["@Helper"], "myTransform": "#self"}}})
    period = L["period"]
    for i, (px, dx) in enumerate(lines, 1):
        built = i == 1
        objects.append({"id": f"docsPile{i}", "template": "@DocsPile", "pos": [X(px), 0, north],
                        **({} if built else {"active": False}),
                        "set": {"PlaceToUse": {"periodBewteenSpawns": period}}})
        objects.append({"id": f"desk{i}", "template": "@Desk", "pos": [X(dx), 0, north],
                        **({} if built else {"active": False}),
                        "set": {"PlaceToUse": {"periodBewteenSpawns": period, "placeUse": f"#coinSpot{i}",
                                               "itemStartPrice": L["deskItemPrice"]}},
                        "children": [{"id": f"coinSpot{i}", "template": "@CoinSpot", "pos": [X(COIN_SPOT[0]), 0, COIN_SPOT[1]],
                                      "set": {"PlaceToUse": {"moneyDataToSave": f"#pad_desk{i}"}}}]})
    fd = L["folderDesk"]
    objects.append({"id": "folderDesk", "template": "@FolderDesk", "pos": [X(fd[0]), 0, fd[1]], "active": False,
                    "set": {"PlaceToUse": {"periodBewteenSpawns": 4.5, "placeUse": "#folderPile"}},
                    "children": [{"id": "folderPile", "template": "@FolderPile", "pos": [X(L["folderPile"]), 0, 0],
                                  "set": {"PlaceToUse": {"placeUse": "#folderDesk"}}}]})
    rc = L["receiver"]
    objects.append({"id": "receiver", "template": "@Receiver", "pos": [X(rc[0]), 0, rc[1]], "active": False,
                    "set": {"PlaceToUse": {"periodBewteenSpawns": 4.5, "placeUse": f"#coinSpot{len(lines) + 1}",
                                           "itemStartPrice": L["receiverItemPrice"]}},
                    "children": [{"id": f"coinSpot{len(lines) + 1}", "template": "@CoinSpot", "pos": [X(COIN_SPOT[0]), 0, COIN_SPOT[1]],
                                  "set": {"PlaceToUse": {"moneyDataToSave": "#pad_receiver"}}}]})
    ht = L["hireTable"]
    # The tables stand against the south wall, turned to face the hall, where a player comes from.
    objects.append({"id": "upgradeTable", "template": "@UpgradeTable", "pos": [X(ut[0]), 0, ut[1]], "rot": [0, 180, 0],
                    "active": False})
    objects.append({"id": "hireTable", "template": "@HireTable", "pos": [X(ht[0]), 0, ht[1]], "rot": [0, 180, 0],
                    "active": False})
    sh, bp, van = L["shower"], L["pallets"], L["van"]
    objects.append({"id": "shower", "name": "shower", "pos": [X(sh[0]), 0, sh[1]], "active": False,
                    "components": {"MeshRenderer": {"mesh": "shower"}, **box([1.5, 2.5, 1.5], [0, 1.25, 0])}})
    objects.append({"id": "boxesPalletes", "name": "boxesPalletes", "pos": [X(bp[0]), 0, bp[1]], "active": False,
                    "components": {"MeshRenderer": {"mesh": "pallets"}, **box([2, 1.2, 1.2], [0, 0.6, 0])}})
    objects.append({"id": "van", "name": "van", "pos": [X(van[0]), 0, van[1]], "active": False,
                    "components": {"MeshRenderer": {"mesh": "van"}, **box([2.2, 2, 4], [0, 1.0, 0])}})
    # Unlockables, in the order of the saved records -----------------------------------------------------------------
    pads = []
    pz = north - 3.4
    later = [f"pad_docsPile{i}" for i in range(2, len(lines) + 1)]
    for i, (px, dx) in enumerate(lines, 1):
        pile_next = [f"pad_desk{i}"] if i > 1 else []
        if i == 1:
            desk_next = []
        elif i < len(lines):
            desk_next = [f"pad_docsPile{i + 1}"] + (["pad_room_1"] if i == 2 else [])
        else:
            desk_next = [] if len(lines) > 2 else ["pad_room_1"]
        pads.append(pad(f"pad_docsPile{i}", [X(px), 0, pz], "documentsProducer", scaled([5, 60, 250], k * (1 + 0.3 * (i - 1))),
                        f"docsPile{i}", pile_next, f"docsPile{i}", active=i <= 2, built=i == 1))
        pads.append(pad(f"pad_desk{i}", [X(dx), 0, pz], "documentsReciver", scaled([5, 90, 350], k * (1 + 0.3 * (i - 1))),
                        f"desk{i}", desk_next, f"desk{i}", built=i == 1))
    up = pad("pad_upgradeTable", [X(ut[0]), 0, ut[1] + 3], "upgradeTable", scaled([30], k), "upgradeTable",
             extra={"wallsToHide": ["#upgradeRail"]}, active=True)
    room = pad("pad_room_1", [X(room_x - 1.5), 0, 0], "room_1", scaled([300], k), "backRoom",
               ["pad_folderDesk", "pad_receiver", "pad_hireTable", "pad_shower", "pad_boxesPalletes", "pad_van"],
               extra={"wallsToHide": ["#roomWall"]})
    pads += [up, room,
             pad("pad_folderDesk", [X(fd[0]), 0, fd[1] - 3.4], "foldersProducer", scaled([250, 600], k), "folderDesk",
                 station="folderDesk"),
             pad("pad_receiver", [X(rc[0]), 0, rc[1] - 3.4], "foldersReciver", scaled([300, 700], k), "receiver",
                 station="receiver"),
             pad("pad_hireTable", [X(ht[0]), 0, ht[1] + 3], "hireTable", scaled([100], k), "hireTable"),
             pad("pad_shower", [X(sh[0]), 0, sh[1] + 2.8], "shower", scaled([250], k), "shower",
                 extra={"minPlayerCapacityLevel": 1}),
             pad("pad_boxesPalletes", [X(bp[0]), 0, bp[1] + 2.7], "boxesPalletes", scaled([150], k), "boxesPalletes"),
             pad("pad_van", [X(van[0]), 0, van[1] + 4.4], "van", scaled([800], k), "van",
                 extra={"minHelperAmount": 1})]
    objects += pads
    saved = ["#" + p["id"] for p in pads]
    steps = 0
    for p in pads:
        o2c = p["set"]["ObjectsToCreate"]
        n_prices = len(o2c["levelPrices"]) if "placeToUse" in o2c else 1
        steps += n_prices - p["set"].get("DataToSave", {}).get("placeLevel", 0)
    objects.append({"id": "offScreenIndicator", "name": "OffScreenIndicator", "components": {"OffScreenIndicator": {}}})
    for b, kind, at in zip(bonuses, ("money", "wheel", "capacity", "prices"), L["bonuses"]):
        o = {"id": b, "name": b, "template": "@Bonus", "pos": [X(at[0]), 0, at[1]], "active": False,
             "set": {"Bonus": {"bonusType": kind}}}
        if kind == "money":
            o["set"]["Bonus"].update({"startBonus": scaled([100], k)[0], "maxBonusAmount": scaled([300], k)[0]})
        objects.append(o)
    bal = {name: scaled(v, k) for name, v in (
        ("staffPrices", [0, 0, 100, 200, 350, 550]), ("staffSpeedUpPrices", [60, 120, 250, 400, 600]),
        ("staffCapacityUpPrices", [60, 120, 250, 400, 600]), ("playerSpeedUpPrices", [30, 80, 180, 320, 500]),
        ("playerCapacityUpPrices", [0, 60, 150, 280, 450]), ("playerProfitsUpPrices", [60, 150, 300, 500, 800]))}
    head = [{"id": "levelManager", "name": "LevelManager", "components": {"LevelManager": {
                "allObjectsToSave": saved, "maxObjectToUnlock": steps, "tutorialObjects": [],
                "bonuses": ["#" + b for b in bonuses], "periodToNextBonus": 60, "periodOfSeeingBonus": 15,
                "periodToDeactiveBonus": 30, "upgradeProjectile_1": "@UpgradeEffect1",
                "upgradeProjectile_2": "@UpgradeEffect2", "upgradeProjectile_3": "@UpgradeEffect3",
                "staffSpawner": "#staffSpawner"}}},
            {"id": "balanceManager", "name": "BalanceManager", "components": {"BalanceManager": bal}}]
    return {"format": 1, "scene": f"Level_{n}", "include": ["ui/level_ui.json", "ui/language_window.json"],
            "objects": head + objects}


LEVELS = {
    # A wide hall with three document lines; the back room lies east.
    2: {"scale": 2.5, "mirror": 1, "hall": (46, 20), "center": 7, "north": 6, "roomWall": 19,
        "lines": [(-2, 4), (-14, -8), (16, 10)], "period": 6.5, "deskItemPrice": 13, "receiverItemPrice": 60,
        "upgradeTable": (-12, -7), "hireTable": (20, -7), "shower": (-4, -7), "pallets": (9, -7), "van": (26, -7),
        "folderDesk": (22, 6), "folderPile": 3.5, "receiver": (28.5, 6), "player": (-4, -3), "sun": [45, 20, 0],
        "bonuses": [(-9, -1), (3, -2), (1, 8), (13, -5)]},
    # A deeper hall laid out the other way round: the back room lies west, the lines run from east to west.
    3: {"scale": 6, "mirror": -1, "hall": (40, 24), "center": 5, "north": 8, "roomWall": 13,
        "lines": [(-9, -3), (9, 3)],
        "period": 6.5, "deskItemPrice": 60, "receiverItemPrice": 300,
        "upgradeTable": (-3, -9), "hireTable": (17, -9), "shower": (-10, -9), "pallets": (7, -9), "van": (22, -9),
        "folderDesk": (16.5, 8), "folderPile": 3.5, "receiver": (23.5, 8), "player": (0, -4), "sun": [60, -60, 0],
        "bonuses": [(-7, -2), (5, -3), (0, 10), (10, -7)]},
}

if __name__ == "__main__":
    for n, L in LEVELS.items():
        path = ROOT / f"content/scenes/Level_{n}.json"
        path.write_text(json.dumps(level(n, L), indent=1) + "\n")
        print(path.relative_to(ROOT))
