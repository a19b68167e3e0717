#!/usr/bin/env python3
"""Writes the seed corpus in fuzz/corpus/ (run from the repository root; output is committed)."""
import json, os

BOM = b"\xef\xbb\xbf"
IDS = ["Grid", "tables", "items", "decors", "Popularity", "Achievements", "Codes"]


def put(target, name, data):
    d = os.path.join("fuzz", "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def compact(v):
    return json.dumps(v, separators=(",", ":"), ensure_ascii=False).encode()


grid = [{"tableID": 3, "itemID": 7, "ammount": 4, "x": 0, "y": 0, "autoFill": False, "rotated": False, "type": "table"},
        {"tableID": 2, "itemID": 0, "ammount": 0, "x": 1, "y": 0, "autoFill": False, "rotated": True, "type": "decor"}]
values = {
    "Grid": grid,
    "tables": [0, 1, 2],
    "items": [0, 3, 7, 12],
    "decors": [1, 5],
    "Popularity": ["Billboard", "Radio"],
    "Achievements": {"id": 4, "ach1": 12, "ach2": 0, "ach3": 3},
    "Codes": ["WELCOME", "bitcoin2020"],
}
for i, ident in enumerate(IDS):
    v = values[ident]
    for mode in range(4):
        put("save_entry", f"{ident}-mode{mode}", bytes([i + 8 * mode]) + BOM + compact(v))
    put("save_entry", f"{ident}-nobom", bytes([i]) + compact(v))
    put("save_entry", f"{ident}-truncated", bytes([i + 8]) + (BOM + compact(v))[:-3])
    put("save_entry", f"{ident}-null", bytes([i]) + BOM + b"null")
put("save_entry", "Grid-wrong-types", bytes([0]) + BOM + b'[{"tableID":"3","ammount":1e300,"x":-1,"type":5}]')
put("save_entry", "Grid-duplicate-cells", bytes([0]) + BOM + compact(grid + grid))
put("save_entry", "Grid-negative-stock", bytes([0]) + BOM + b'[{"tableID":3,"itemID":7,"ammount":-5,"x":0,"y":0}]')
put("save_entry", "Grid-no-type", bytes([0]) + BOM + b'[{"tableID":3,"itemID":-1}]')
put("save_entry", "Codes-bad-utf8", bytes([6]) + BOM + b'["\xc3\x28"]')
put("save_entry", "tables-double-bom", bytes([1]) + BOM + BOM + b"[1,2]")
put("save_entry", "tables-huge", bytes([1]) + BOM + b"[4294967296,-2147483649,1e300]")
put("save_entry", "empty", bytes([2]))

prefs = {"ints": {"Money": 500, "Bitcoin": 0, "progress": 3, "soldProducts": 41, "actualShop": 0, "tutorial": 1,
                  "version": 1, "ADS": 2, "watchedAdsBTC": 0},
         "floats": {"music": 0.4000000059604645, "sound": 0.25}}
put("prefs", "typical", compact(prefs))
put("prefs", "empty-object", b"{}")
put("prefs", "first-run", b'{"ints":{},"floats":{}}')
put("prefs", "huge", b'{"ints":{"Money":2147483648},"floats":{"music":1e300}}')
put("prefs", "wrong-types", b'{"ints":{"Money":"500","yt":true},"floats":{"music":null}}')
put("prefs", "truncated", compact(prefs)[:40])
put("prefs", "bom", BOM + compact(prefs))

with open(os.path.join("assets", "sprites", "sprites.json"), "rb") as f:
    manifest = json.load(f)
small = {"sprites": dict(list(manifest["sprites"].items())[:6])}
put("sprite_manifest", "real-start", json.dumps(small, indent=1).encode())
put("sprite_manifest", "odd-values", json.dumps({"sprites": {
    "a": {"file": 5, "x": "0", "w": 1e300, "h": 10, "pivot": ["x", None], "ppu": -1, "border": [1, 2, "3", 4]},
    "b": {"w": 16, "h": 16, "ppu": 0, "pivot": [0.5]},
    "c": [], "d": {"w": -1, "h": 5}}}).encode())
put("sprite_manifest", "not-object", b'{"sprites":[]}')
