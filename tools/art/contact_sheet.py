#!/usr/bin/python3
"""Renders every sprite of assets/sprites/sprites.json into one PNG, grouped by folder, each on a
light and a dark half so outlines and white parts both show; 9-slice sprites are also drawn
stretched to check their borders.

    /usr/bin/python3 tools/art/contact_sheet.py [--out build/contact_sheet.png] [--assets DIR]"""
import argparse
import json
import os

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CELL_W, CELL_H, IMG = 150, 172, 128
COLS = 12


def nine_slice(img, border, w, h):
    """Stretches a sliced sprite to w x h keeping its borders (l, b, r, t in pixels)."""
    l, b, r, t = [int(v) for v in border]
    sw, sh = img.size
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    xs = [(0, l, 0, l), (l, sw - r, l, w - r), (sw - r, sw, w - r, w)]
    ys = [(0, t, 0, t), (t, sh - b, t, h - b), (sh - b, sh, h - b, h)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            if sx1 <= sx0 or sy1 <= sy0 or dx1 <= dx0 or dy1 <= dy0:
                continue
            part = img.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.NEAREST)
            out.alpha_composite(part, (dx0, dy0))
    return out


def add_figures(sheet, assets, manifest, sprites_dir, head):
    """Appends every customer dressing assembled: front standing, the walk cycle, the buy pose
    and the back view, stacked the way the figure draws its parts."""
    with open(os.path.join(assets, "content", "customers.json")) as f:
        looks = json.load(f)
    frames = looks.get("walkFrames", 4)

    def part(name, flip=False):
        e = manifest[name]
        img = Image.open(os.path.join(sprites_dir, e["file"])).convert("RGBA")
        img = img.crop((e["x"], e["y"], e["x"] + e["w"], e["y"] + e["h"]))
        return img.transpose(Image.FLIP_LEFT_RIGHT) if flip else img

    def figure(h, b, legs, arm, back):
        img = part(legs).copy()
        img.alpha_composite(part(arm, flip=True))
        img.alpha_composite(part(b["bodyBack"] if back else b["bodyFront"]))
        img.alpha_composite(part(arm))
        img.alpha_composite(part(h["headBack"] if back else h["headFront"]))
        return img

    rows = []
    for sex in ("men", "women"):
        heads, bodies = looks[sex + "Heads"], looks[sex + "Body"]
        for i in range(max(len(heads), len(bodies))):
            h, b = heads[i % len(heads)], bodies[i % len(bodies)]
            row = [figure(h, b, b["leg"], b["arm"], False)]
            row += [figure(h, b, f"{b['leg']}_walk_{k}", b["arm"], False) for k in range(frames)]
            row += [figure(h, b, b["leg"], b["arm"] + "_buy", False), figure(h, b, b["leg"], b["arm"], True)]
            rows.append(row)
    fw, fh = 96 * 2, 160 * 2
    out = Image.new("RGBA", (sheet.width, sheet.height + 40 + len(rows) * (fh + 8)), (250, 250, 252, 255))
    out.alpha_composite(sheet, (0, 0))
    d = ImageDraw.Draw(out)
    y = sheet.height + 6
    d.text((10, y), "customers assembled: standing, walk cycle, buying, back", font=head, fill=(43, 45, 66, 255))
    y += 34
    for row in rows:
        for k, img in enumerate(row):
            x = 10 + k * (fw + 8)
            d.rectangle([x, y, x + fw, y + fh], fill=(214, 220, 230, 255))
            out.alpha_composite(img.resize((fw, fh), Image.LANCZOS), (x, y))
        y += fh + 8
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "contact_sheet.png"))
    args = ap.parse_args()
    sprites_dir = os.path.join(args.assets, "sprites")
    with open(os.path.join(sprites_dir, "sprites.json")) as f:
        manifest = json.load(f)["sprites"]
    font = ImageFont.truetype(os.path.join(args.assets, "fonts", "DejaVuSans.ttf"), 11)
    head = ImageFont.truetype(os.path.join(args.assets, "fonts", "DejaVuSans-Bold.ttf"), 18)

    groups = {}
    for name, e in manifest.items():
        groups.setdefault(os.path.dirname(e["file"]) or ".", []).append(name)
    HEAD_H = 34
    rows = sum((len(v) + COLS - 1) // COLS for v in groups.values())
    sheet = Image.new("RGBA", (COLS * CELL_W, rows * CELL_H + HEAD_H * len(groups)), (250, 250, 252, 255))
    d = ImageDraw.Draw(sheet)
    y = 0
    for group in sorted(groups):
        d.text((10, y + 8), f"{group}  ({len(groups[group])})", font=head, fill=(43, 45, 66, 255))
        y += HEAD_H
        for i, name in enumerate(sorted(groups[group])):
            e = manifest[name]
            x0, y0 = (i % COLS) * CELL_W, y + (i // COLS) * CELL_H
            # light and dark halves behind the picture
            d.rectangle([x0 + 4, y0 + 4, x0 + CELL_W - 4, y0 + 4 + IMG + 8], fill=(232, 236, 242, 255))
            d.rectangle([x0 + CELL_W // 2, y0 + 4, x0 + CELL_W - 4, y0 + 4 + IMG + 8], fill=(60, 64, 90, 255))
            img = Image.open(os.path.join(sprites_dir, e["file"])).convert("RGBA")
            img = img.crop((e["x"], e["y"], e["x"] + e["w"], e["y"] + e["h"]))
            if e.get("border") and any(e["border"]):
                img = nine_slice(img, e["border"], int(img.width * 1.6), int(img.height * 0.8))
            scale = min(IMG / img.width, IMG / img.height, 1.0 if img.width <= IMG else 10)
            shown = img.resize((max(1, int(img.width * scale)), max(1, int(img.height * scale))), Image.LANCZOS)
            px = x0 + (CELL_W - shown.width) // 2
            py = y0 + 8 + (IMG - shown.height) // 2
            sheet.alpha_composite(shown, (px, py))
            # pivot marker
            pvx = px + e["pivot"][0] * shown.width
            pvy = py + (1 - e["pivot"][1]) * shown.height
            d.line([pvx - 4, pvy, pvx + 4, pvy], fill=(255, 0, 80, 255))
            d.line([pvx, pvy - 4, pvx, pvy + 4], fill=(255, 0, 80, 255))
            label = name if len(name) <= 24 else name[:23] + "…"
            d.text((x0 + CELL_W // 2, y0 + IMG + 24), label, font=font, fill=(43, 45, 66, 255), anchor="mm")
            d.text((x0 + CELL_W // 2, y0 + IMG + 38), f"{e['w']}x{e['h']} @{e['ppu']}", font=font,
                   fill=(120, 126, 150, 255), anchor="mm")
        y += ((len(groups[group]) + COLS - 1) // COLS) * CELL_H
    sheet = add_figures(sheet, args.assets, manifest, sprites_dir, head)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    sheet.convert("RGB").save(args.out)
    print(f"{len(manifest)} sprites -> {args.out} ({sheet.width}x{sheet.height})")


if __name__ == "__main__":
    main()
