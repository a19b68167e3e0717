#!/usr/bin/python3
"""Lays out one shop the way the game places things, from the manifest's pivots and pixels per
unit and the content's positions, to check that the pieces fit: floor, walls, front with the door,
the street, tables stocked at their slot positions, decorations, customers with their bubbles and
the unlockables' objects.

    /usr/bin/python3 tools/art/scene_preview.py [--shop N] [--out build/scene_preview.png]"""
import argparse
import json
import os
import random

from PIL import Image

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PX = 96  # preview pixels per world unit


class World:
    def __init__(self, assets, x0, y0, x1, y1):
        self.assets = assets
        with open(os.path.join(assets, "sprites", "sprites.json")) as f:
            self.sprites = json.load(f)["sprites"]
        self.x0, self.y1 = x0, y1
        self.im = Image.new("RGBA", (int((x1 - x0) * PX), int((y1 - y0) * PX)), (120, 190, 120, 255))
        self.cache = {}

    def pic(self, name, scale=(1, 1), flip=False):
        key = (name, scale, flip)
        if key not in self.cache:
            e = self.sprites[name]
            img = Image.open(os.path.join(self.assets, "sprites", e["file"])).convert("RGBA")
            img = img.crop((e["x"], e["y"], e["x"] + e["w"], e["y"] + e["h"]))
            w = max(1, int(e["w"] / e["ppu"] * PX * abs(scale[0])))
            h = max(1, int(e["h"] / e["ppu"] * PX * abs(scale[1])))
            img = img.resize((w, h), Image.LANCZOS)
            if flip:
                img = img.transpose(Image.FLIP_LEFT_RIGHT)
            self.cache[key] = img
        return self.cache[key]

    def draw(self, name, wx, wy, scale=(1, 1), flip=False):
        """Draws sprite `name` with its pivot at world point (wx, wy)."""
        e = self.sprites[name]
        img = self.pic(name, scale, flip)
        px = e["pivot"][0] if not flip else 1 - e["pivot"][0]
        sx = (wx - self.x0) * PX - px * img.width
        sy = (self.y1 - wy) * PX - (1 - e["pivot"][1]) * img.height
        self.im.alpha_composite(img, (int(round(sx)), int(round(sy)))) if sx >= 0 and sy >= 0 else self._clip(img, sx, sy)

    def _clip(self, img, sx, sy):
        cx, cy = int(round(max(0, -sx))), int(round(max(0, -sy)))
        if cx >= img.width or cy >= img.height:
            return
        self.im.alpha_composite(img.crop((cx, cy, img.width, img.height)), (int(round(max(0, sx))), int(round(max(0, sy)))))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--shop", type=int, default=1, help="1-based index of the shop to lay out")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "scene_preview.png"))
    args = ap.parse_args()
    content = os.path.join(args.assets, "content")
    load = lambda n: json.load(open(os.path.join(content, n)))
    tables = load("tables.json")["tables"]
    decors = load("decorations.json")["decorations"]
    shop = load("shops.json")["shops"][args.shop - 1]
    unlocks = load("unlockables.json")["unlockables"]
    looks = load("customers.json")
    scene = load("scene.json")
    sx, sy = shop["x"], shop["y"]
    w = World(args.assets, -4.5, -3.5, sx + 3.5, sy + 2.5)
    rnd = random.Random(3)

    # street and pavement below the entrance, floor and the back wall above it
    for gx in range(-5, sx + 5):
        for gy in (-3, -2):
            w.draw("street", gx, gy - 0.0)
        w.draw("sidewalk", gx, -1.0)
    for gx in range(sx):
        for gy in range(sy):
            w.draw(shop["floorSprite"], gx, gy)
            if shop.get("generateSquares") and rnd.random() > 0.66:
                w.draw(shop["floorSquareSprite"], gx, gy)
    for gx in range(sx):
        w.draw(shop["wallSprite"], gx, sy - 0.5)

    # objects, back rows first
    placed = []
    cells = [(x, y) for y in range(sy) for x in range(sx)]
    for i, t in enumerate(tables[: min(len(tables), sx * sy - 3)]):
        placed.append(("table", t, cells[i], i % 3 == 2))
    for k, d in enumerate(decors[:3]):
        placed.append(("decor", d, cells[len(tables) + k] if len(tables) + k < len(cells) else cells[-1 - k], k == 1))
    placed.sort(key=lambda p: -p[2][1])
    for kind, rec, (cx, cy), flip in placed:
        ox, oy = cx + 0.3, cy + 0.3
        if kind == "table":
            layers = rec["layerSprites"]["0"]
            w.draw(layers[0], ox, oy, flip=flip)
            for k, name in enumerate(layers[1:3], 1):
                lp = rec["layerPos"][k]
                w.draw(name, ox + lp[0], oy + lp[1], flip=flip)
            prod = rec["products"][-1]
            slots = rec["slots"]["positions"][: prod.get("capacity", 6)]
            sc = rec["slots"]["scale"]
            for p in slots:
                px = -p[0] if flip else p[0]
                w.draw(prod["productSprite"] if "productSprite" in prod else prod["Icon"], ox + px, oy + p[1],
                       scale=(sc[0], sc[1]), flip=flip)
        else:
            dp, ds = rec["decorPos"], rec["decorScale"]
            w.draw(rec["Icon"], ox + dp[0], oy + dp[1], scale=(ds[0], ds[1]), flip=flip)

    # front wall with the door centred on the in-shop point; the name board on the back wall
    door_x = shop["inShopPoint"][0]
    for gx in range(sx):
        if abs(gx - (door_x - 0.5)) > 0.01 and abs(gx - (door_x + 0.5)) > 0.01:
            w.draw(shop["frontSprite"], gx, -0.5)
    w.draw(shop["doorSprite"], door_x, -0.5)
    w.draw(shop["signSprite"], (sx - 1) / 2, sy + 0.35)

    # unlockables' objects
    for u in unlocks:
        w.draw(u["parentSprite"], *u["parentPosition"][:2])

    # customers: one inside walking on a grid line, one buying, one on the street
    def figure(x, y, head, body, back=False, buy=False, frame=0, flip=False):
        h = looks["menHeads"][head]
        b = looks["menBody"][body]
        w.draw(b["leg"] + (f"_walk_{frame}" if frame is not None else ""), x, y, flip=flip)
        arm = b["arm"] + ("_buy" if buy else "")
        w.draw(arm, x, y, flip=not flip)
        w.draw(b["bodyBack" if back else "bodyFront"], x, y, flip=flip)
        w.draw(arm, x, y, flip=flip)
        w.draw(h["headBack" if back else "headFront"], x, y, flip=flip)

    figure(door_x, 0.5, 0, 0, back=True, frame=1)
    figure(0.5, 1.5, 1, 1, buy=True, frame=None)
    figure(door_x - 1.5, -1.5, 2, 2, frame=2, flip=True)
    # the buyer's bubble: above the head with the product in it and the tick
    bx, by = 0.5, 1.5 + 0.8
    w.draw(scene["templates"]["bubbleSprite"], bx, by)
    w.draw(tables[0]["products"][0]["Icon"], bx, by + 0.1, scale=(1.8, 1.8))
    w.draw(scene["templates"]["correctSprite"], bx + 0.26, by + 0.4)

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    w.im.convert("RGB").save(args.out)
    print(f"shop {args.shop} -> {args.out} ({w.im.width}x{w.im.height})")


if __name__ == "__main__":
    main()
