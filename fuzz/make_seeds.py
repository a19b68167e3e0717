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

# Promo replies: first byte = content type (0 json, 1 json+charset, 2 html, 3 none) + 4 if the code
# was redeemed before + 8 if the wallet is nearly full; then the body.
promo = {
    "ok": b'{"State":"ok","Money":100,"Bitcoins":0,"ProgressKeys":5}',
    "ok-strings": b'{"State":"ok","Money":"100","Bitcoins":"7","ProgressKeys":"+5"}',
    "none": b'{"State":"none"}',
    "used": b'{"State":"used"}',
    "odd-state": b'{"State":"maybe","Money":1}',
    "negative": b'{"State":"ok","Money":-100,"Bitcoins":0,"ProgressKeys":5}',
    "huge": b'{"State":"ok","Money":2147483647,"Bitcoins":2147483647,"ProgressKeys":2147483647}',
    "beyond-32-bits": b'{"State":"ok","Money":99999999999,"Bitcoins":0,"ProgressKeys":1e300}',
    "float": b'{"State":"ok","Money":1.5,"Bitcoins":0,"ProgressKeys":5}',
    "no-state": b'{"Money":100,"Bitcoins":0,"ProgressKeys":5}',
    "array": b'["State","ok"]',
    "html": b"<html><body>ok</body></html>",
    "truncated": b'{"State":"ok","Money":100,"Bit',
    "bad-utf8": b'{"State":"ok\xff","Money":1,"Bitcoins":1,"ProgressKeys":1}',
    "duplicate-keys": b'{"State":"none","State":"ok","Money":1,"Money":2,"Bitcoins":0,"ProgressKeys":0}',
    "deep": b'{"State":"ok","Money":' + b"[" * 600 + b"]" * 600 + b"}",
    "empty": b"",
}
for name, body in promo.items():
    put("promo_reply", name, bytes([0]) + body)
put("promo_reply", "ok-charset", bytes([1]) + promo["ok"])
put("promo_reply", "ok-as-html", bytes([2]) + promo["ok"])
put("promo_reply", "ok-no-type", bytes([3]) + promo["ok"])
put("promo_reply", "ok-redeemed", bytes([4]) + promo["ok"])
put("promo_reply", "ok-nearly-full", bytes([8]) + promo["ok"])
put("promo_reply", "small-nearly-full", bytes([8]) + b'{"State":"ok","Money":5,"Bitcoins":5,"ProgressKeys":0}')

# Remote settings replies: first byte = content type (as above) + 4 for a failed transfer + 8 if
# a cache from an earlier run exists; then the body.
remote = {
    "typical": b'{"cheatString":"fix-it","moneyCheat":6000,"bitcoinCheat":80,"ytLink":"https://video.test/1",'
               b'"ShowPromoInput":true,"ShowPromoText":true,"ShowFbButton":false,"FbId":"","achievementID":16,'
               b'"ShowYtPop":false}',
    "empty-object": b"{}",
    "wrong-types": b'{"cheatString":5,"moneyCheat":"6000","ShowPromoInput":"yes","ytLink":null,"achievementID":[1]}',
    "huge": b'{"moneyCheat":1e300,"bitcoinCheat":-1e300,"achievementID":18446744073709551615,"x":3.5e38,"y":-1e39}',
    "not-object": b'[1,2,3]',
    "html": b"<html>maintenance</html>",
    "truncated": b'{"cheatString":"fix',
    "bad-utf8": b'{"cheatString":"\xc3\x28"}',
    "nested": b'{"a":{"b":{"c":[1,{"d":null}]}},"ShowPromoInput":true}',
    "unicode": '{"cheatString":"žltý kôň \\u0000 \\ud83d\\ude00","ytLink":"javascript:alert(1)"}'.encode(),
}
for name, body in remote.items():
    put("remote_config", name, bytes([0]) + body)
put("remote_config", "typical-html", bytes([2]) + remote["typical"])
put("remote_config", "typical-failed-with-cache", bytes([4 + 8]) + remote["typical"])
put("remote_config", "typical-over-cache", bytes([8]) + remote["typical"])
put("remote_config", "typical-no-type-with-cache", bytes([3 + 8]) + remote["typical"])
