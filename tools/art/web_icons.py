"""Home-screen icons of the browser build (web/shell/icon-*.png), made from the game's own
sprites: the shop sign on the game's paper colour, with a little room round it (so launchers that
cut the icon to a circle keep the sign whole)."""
import os
from PIL import Image

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
PAPER = (237, 242, 244, 255)


def icon(size, out):
    logo = Image.open(os.path.join(ROOT, "assets/sprites/ui/logo.png")).convert("RGBA")
    logo = logo.crop(logo.getbbox())
    canvas = Image.new("RGBA", (size, size), PAPER)
    inner = int(size * 0.78)  # the safe zone of a maskable icon
    scale = inner / max(logo.size)
    w, h = int(logo.width * scale), int(logo.height * scale)
    logo = logo.resize((w, h), Image.LANCZOS)
    canvas.alpha_composite(logo, ((size - w) // 2, (size - h) // 2))
    canvas.convert("RGB").save(out, optimize=True)


for s in (192, 512):
    icon(s, os.path.join(ROOT, "web/shell/icon-%d.png" % s))
