#!/usr/bin/python3
"""Draws every sprite of the game into assets/sprites/ and writes the manifest sprites.json.

Run with the system Python (it has PIL):  /usr/bin/python3 tools/art/make_sprites.py
The output is committed, so building the game needs no Python."""
import json
import os
import sys

from PIL import ImageFont

sys.path.insert(0, os.path.dirname(__file__))
import people  # noqa: E402
import products  # noqa: E402
import ui  # noqa: E402
import world  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "sprites")
FONT_DIR = os.path.join(ROOT, "assets", "fonts")

manifest = {}


def font(size, bold=True):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size * 4)


def save(name, canvas, folder, pivot=(0.5, 0.5), ppu=100, border=None):
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    rel = f"{folder}/{name}.png"
    img = canvas.image()
    img.save(os.path.join(OUT, rel), optimize=True)
    entry = {"file": rel, "x": 0, "y": 0, "w": img.width, "h": img.height, "pivot": list(pivot), "ppu": ppu}
    if border:
        entry["border"] = list(border)
    manifest[name] = entry


def main():
    ui.FONTS.update(coin=font(30), btc=font(36), big=font(30), mid=font(34), marker=font(30), huge=font(104),
                    star=font(26), logo=font(56), sub=font(24), badge=font(22))
    world.set_fonts(font(16), font(24), font(44))

    # Interface. 9-slice borders keep the rounded corners at any size.
    save("ui_panel", ui.panel(ui.P["white"]), "ui", border=(32, 32, 32, 32))
    save("ui_panel_dark", ui.panel(ui.P["slate"]), "ui", border=(32, 32, 32, 32))
    save("ui_panel_tint", ui.panel(ui.P["paper"]), "ui", border=(32, 32, 32, 32))
    # Buttons carry white labels, so their faces are deeper than the palette's bright colours:
    # each keeps at least 4.5:1 contrast with white text.
    button_faces = {"green": (0, 133, 98, 255), "blue": (28, 100, 214, 255), "red": (204, 24, 48, 255),
                    "yellow": (168, 98, 0, 255), "grey": (92, 102, 122, 255), "purple": (118, 46, 214, 255)}
    for col, face in button_faces.items():
        name = "ui_button" if col == "green" else f"ui_button_{col}"
        save(name, ui.button(face), "ui", border=(32, 32, 32, 32))
    save("ui_bar_bg", ui.bar_bg(), "ui", border=(16, 14, 16, 14))
    save("ui_bar_fill", ui.bar_fill(), "ui", border=(16, 14, 16, 14))
    save("ui_radial", ui.radial(), "ui")
    save("ui_card", ui.card(), "ui", border=(32, 32, 32, 32))
    save("ui_row", ui.row(), "ui", border=(28, 28, 28, 28))
    save("ui_ad_card", ui.ad_card(), "ui")
    save("ui_fill", ui.white_fill(), "ui", border=(22, 22, 22, 22))
    save("ui_circle", ui.white_circle(), "ui")
    save("ui_sparkle", ui.sparkle(), "ui")
    save("ui_card_border", ui.card_border(), "ui", border=(32, 32, 32, 32))
    save("tutorial_hand", ui.hand(), "ui", pivot=(0.46, 0.92))
    save("tutorial_arrow", ui.arrow(), "ui", pivot=(0.5, 0.04))
    save("logo", ui.logo(), "ui")
    for name, fn in ui.ICONS.items():
        save(name, fn(), "icons")

    # Currency glyphs and the coin. "btc" is the sprite of the inline <sprite name="btc"> tag.
    save("coin", ui.coin(), "ui")
    save("btc", ui.btc(), "ui")
    save("key", ui.key(), "ui")
    save("money", ui.money_stack(), "ui")
    for kind in ("bronze", "silver", "gold", "promo"):
        save(f"chest_{kind}", ui.chest(kind), "chests")
    save("chest_plain", ui.chest_plain(), "chests")

    # The customer's bubble sits above the head; its pivot is the tail's tip.
    save("bubble", ui.bubble(), "bubble", pivot=(0.5, 0.02), ppu=200)
    save("bubble_tick", ui.marker_tick(), "bubble", ppu=200)
    save("bubble_cross", ui.marker_cross(), "bubble", ppu=200)
    save("bubble_question", ui.marker_question(), "bubble", ppu=200)
    save("question_wish", ui.question_wish(), "bubble", ppu=256)
    save("badge_empty", ui.badge_empty(), "bubble", ppu=200)

    # Floor: one cell is one world unit = 128 px.
    save("grid_cell", world.draw_grid_cell(), "world", ppu=128)
    save("street", world.draw_street(), "world", ppu=128)
    save("sidewalk", world.draw_sidewalk(), "world", ppu=128)
    shop_names = ["Garage", "Corner", "Street", "Tech", "Mega"]
    sizes = ["4x4", "5x5", "6x7", "8x9", "10x12"]
    for i, sname in enumerate(shop_names):
        n = i + 1
        save(f"shop_{n}_floor", world.draw_floor(i), "shops", ppu=128)
        save(f"shop_{n}_square", world.draw_square(i), "shops", ppu=128)
        save(f"shop_{n}_wall", world.draw_wall(i), "shops", pivot=(0.5, 0.0), ppu=128)
        save(f"shop_{n}_front", world.draw_front(i), "shops", pivot=(0.5, 1.0), ppu=128)
        save(f"shop_{n}_door", world.draw_door(i), "shops", pivot=(0.5, 1.0), ppu=128)
        save(f"shop_{n}_sign", world.draw_sign(i, sname + " Gadgets", font(20)), "shops", ppu=128)
        save(f"shop_{n}_icon", world.draw_shop_icon(i, sizes[i]), "shops", ppu=128)

    # Tables: base and layers share one frame. The pivot is centred across, so a mirrored table
    # stays where it was, and 0.64 up, so the bottom 128 px are the cell's depth.
    for kind in world.TABLES:
        save(f"table_{kind}", world.draw_table(kind), "tables", pivot=(0.5, 0.64), ppu=128)
        save(f"table_{kind}_sign", world.draw_table_sign(kind), "tables", pivot=(0.5, 0.64), ppu=128)
        save(f"table_{kind}_light", world.draw_table_light(kind), "tables", pivot=(0.5, 0.64), ppu=128)
        save(f"table_{kind}_icon", world.draw_table_icon(kind), "tables", ppu=128)

    # Products: 128 px pictures, a quarter of a cell on a table at scale 1.
    for key in products.PRODUCTS:
        save(f"product_{key}", products.draw_product(key), "products", pivot=(0.5, 0.15), ppu=512)

    for key in world.DECOR:
        save(f"decor_{key}", world.draw_decor(key), "decor", pivot=(0.5, 0.4), ppu=128)
    for key in world.UNLOCK:
        save(f"unlock_{key}", world.draw_unlock(key), "unlock", pivot=(0.5, 0.08), ppu=128)

    # Customers: all parts in one 96x160 frame, pivot at the feet, 170 px per unit.
    fig = dict(pivot=(0.5, 0.04), ppu=170)
    for sex, heads, bodies in (("man", people.MEN_HEADS, people.MEN_BODIES),
                               ("woman", people.WOMEN_HEADS, people.WOMEN_BODIES)):
        for i, (skin, hair, style) in enumerate(heads, 1):
            save(f"{sex}_head_{i}_front", people.head(skin, hair, style, False), "people", **fig)
            save(f"{sex}_head_{i}_back", people.head(skin, hair, style, True), "people", **fig)
        for i, (col, style) in enumerate(bodies, 1):
            save(f"{sex}_body_{i}_front", people.body(col, style, False), "people", **fig)
            save(f"{sex}_body_{i}_back", people.body(col, style, True), "people", **fig)
            save(f"{sex}_body_{i}_arm", people.arm(col, False), "people", **fig)
            save(f"{sex}_body_{i}_arm_buy", people.arm(col, True), "people", **fig)
    for i, col in enumerate(people.LEGS, 1):
        save(f"legs_{i}", people.legs(col, None), "people", **fig)
        for f in range(4):
            save(f"legs_{i}_walk_{f}", people.legs(col, f), "people", **fig)

    with open(os.path.join(OUT, "sprites.json"), "w") as f:
        json.dump({"sprites": dict(sorted(manifest.items()))}, f, indent=1)
        f.write("\n")
    print(f"{len(manifest)} sprites written to {OUT}")


if __name__ == "__main__":
    main()
