"""Product pictures, 128x128, drawn so the item stands on the line y = 109 (pivot 0.5, 0.15)."""
from canvas import Canvas, PAL, shade

P = PAL
BASE = 109


def mouse(c, body, accent, wired=True, gaming=False, light=None):
    if wired:
        c.line([(64, 42), (64, 28), (76, 18), (92, 16)], P["ink"], 5)
    if gaming:
        c.poly([(40, 70), (46, 48), (64, 38), (82, 48), (88, 70), (84, 100), (64, BASE), (44, 100)], body)
        c.line([(52, 92), (76, 92)], accent, 5)
    else:
        c.ell(42, 38, 86, BASE, body)
    c.line([(64, 40), (64, 66)], P["ink"], 3)
    c.line([(44, 66), (84, 66)], P["ink"], 3)
    c.rect(59, 46, 69, 60, accent, r=4, ol=3)
    if light:
        c.ell(54, 94, 74, 102, light, ol=0)


def cable(c, color, plug):
    c.ell(28, 44, 100, BASE, None, ol=0)
    for i, r in enumerate((34, 26, 18)):
        c.arc(64 - r, 78 - r, 64 + r, 78 + r, 0, 360, P["ink"], 11)
        c.arc(64 - r, 78 - r, 64 + r, 78 + r, 0, 360, color, 6)
    c.line([(98, 78), (104, 40)], P["ink"], 10)
    c.line([(98, 78), (104, 40)], color, 5)
    c.rect(94, 18, 114, 42, plug, r=3)
    c.rect(99, 10, 109, 20, P["silver"], r=1, ol=3)


def charger(c):
    c.line([(64, 70), (40, 84), (36, 104)], P["ink"], 6)
    c.rect(42, 36, 86, 84, P["white"], r=10)
    c.rect(50, 26, 56, 38, P["silver"], r=1, ol=3)
    c.rect(72, 26, 78, 38, P["silver"], r=1, ol=3)
    c.poly([(66, 48), (56, 62), (64, 62), (60, 74), (72, 58), (64, 58)], P["yellow"], ol=2)
    c.rect(26, 98, 46, BASE, P["slate"], r=3, ol=3)


def powerbank(c):
    c.rect(38, 30, 90, BASE, P["teal"], r=10)
    c.rect(48, 46, 80, 96, P["dark"], r=4, ol=3)
    for i in range(3):
        c.rect(53, 82 - i * 14, 75, 92 - i * 14, P["green"], r=2, ol=0)
    c.rect(56, 34, 72, 40, P["sky"], r=2, ol=0)


def keyboard(c, body, keys, slim=False, mech=False, rgb=False):
    top = 66 if slim else 56
    c.poly([(12, BASE), (22, top), (106, top), (116, BASE)], body)
    rows = 3
    colors = [P["red"], P["orange"], P["yellow"], P["green"], P["blue"], P["purple"]]
    for r in range(rows):
        y0 = top + 7 + r * ((BASE - top - 14) / rows)
        y1 = y0 + (BASE - top - 14) / rows - 4
        inset = 22 - r * 2 if not slim else 24 - r * 2
        n = 7
        w = (128 - 2 * inset) / n
        for k in range(n):
            col = colors[(k + r) % len(colors)] if rgb else keys
            x0 = inset + k * w + 1
            c.rect(x0, y0, x0 + w - 3, y1, col, r=2, ol=2 if not mech else 3)
            if mech:
                c.rect(x0 + 2, y0 + 1, x0 + w - 5, y1 - 4, shade(col, 1.3), r=1, ol=0)


def earbuds(c):
    c.rect(32, 72, 96, BASE, P["white"], r=16)
    c.line([(34, 86), (94, 86)], P["ink"], 3)
    c.circle(64, 96, 3, P["green"], ol=0)
    for x in (46, 82):
        c.rect(x - 5, 40, x + 5, 66, P["white"], r=4, ol=3)
        c.circle(x, 38, 11, P["white"])
        c.circle(x, 38, 5, P["grey"], ol=0)


def headset(c, body, cup, mic=True, big=False):
    r = 30 if big else 26
    c.arc(64 - 40, 24, 64 + 40, 104, 180, 360, P["ink"], 14)
    c.arc(64 - 40, 24, 64 + 40, 104, 180, 360, body, 7)
    for x in (24, 104):
        c.rect(x - 14, 58, x + 14, BASE, cup, r=12)
        c.rect(x - 8, 66, x + 8, BASE - 8, shade(cup, 0.7), r=6, ol=0)
    if mic:
        c.line([(30, 96), (50, 104), (62, 100)], P["ink"], 6)
        c.circle(64, 100, 6, P["red"], ol=3)


def phone(c, body, screen, wide=False, flip=False, pro=False):
    x0, x1 = (34, 94) if wide else (40, 88)
    if flip:
        c.rect(42, 58, 86, BASE, body, r=8)
        c.rect(42, 20, 86, 62, body, r=8)
        c.rect(48, 26, 80, 54, screen, r=3, ol=3)
        for i in range(3):
            for k in range(3):
                c.rect(50 + k * 10, 68 + i * 11, 57 + k * 10, 75 + i * 11, P["paper"], r=1, ol=2)
        return
    c.rect(x0, 14, x1, BASE, body, r=10)
    c.rect(x0 + 5, 22, x1 - 5, BASE - 10, screen, r=4, ol=3)
    c.rect(58, 24, 70, 28, P["ink"], r=2, ol=0)
    # app tiles on the screen
    for i in range(3):
        for k in range(3):
            col = [P["red"], P["yellow"], P["green"], P["blue"], P["pink"], P["orange"]][(i * 3 + k) % 6]
            cx = x0 + 13 + k * (x1 - x0 - 26) / 2
            cy = 40 + i * 16
            c.rect(cx - 5, cy - 5, cx + 5, cy + 5, col, r=3, ol=0)
    if pro:
        c.rect(x1 - 14, 30, x1 - 2, 42, P["gold"], r=3, ol=2)


def ereader(c):
    c.rect(36, 18, 92, BASE, P["slate"], r=8)
    c.rect(42, 26, 86, 94, P["paper"], r=2, ol=3)
    for i in range(6):
        c.line([(48, 34 + i * 10), (80 - (i % 3) * 6, 34 + i * 10)], P["grey"], 3)
    c.rect(56, 98, 72, 104, P["grey"], r=2, ol=0)


def tablet(c, body, screen, small=False, pro=False):
    x0, x1, y0 = (36, 92, 30) if small else (22, 106, 24)
    c.rect(x0, y0, x1, BASE, body, r=10)
    c.rect(x0 + 6, y0 + 7, x1 - 6, BASE - 7, screen, r=4, ol=3)
    c.circle((x0 + x1) / 2, y0 + 3.5, 1.5, P["ink"], ol=0)
    # a little landscape on the screen
    c.poly([(x0 + 8, BASE - 10), (x0 + 26, BASE - 34), (x0 + 40, BASE - 18), (x1 - 20, BASE - 40), (x1 - 8, BASE - 22),
            (x1 - 8, BASE - 10)], P["green"], ol=0)
    c.circle(x1 - 20, y0 + 22, 6, P["yellow"], ol=0)
    if pro:
        c.line([(x1 + 2, y0 + 18), (x1 + 10, y0 - 4)], P["ink"], 6)
        c.line([(x1 + 2, y0 + 18), (x1 + 10, y0 - 4)], P["white"], 3)


def gamepad(c, body):
    c.poly([(18, 70), (30, 50), (98, 50), (110, 70), (112, 100), (100, BASE), (86, 100), (42, 100), (28, BASE),
            (16, 100)], body)
    c.rect(32, 66, 52, 74, P["ink"], r=1, ol=0)
    c.rect(38, 60, 46, 80, P["ink"], r=1, ol=0)
    for (x, y, col) in ((86, 62, P["green"]), (96, 72, P["red"]), (76, 72, P["blue"]), (86, 82, P["yellow"])):
        c.circle(x, y, 5, col, ol=2)
    c.circle(54, 88, 6, P["slate"], ol=3)
    c.circle(74, 88, 6, P["slate"], ol=3)


def handheld(c):
    c.rect(14, 50, 114, BASE, P["red"], r=20)
    c.rect(38, 56, 90, 100, P["dark"], r=4, ol=3)
    c.rect(42, 60, 86, 96, P["sky"], r=2, ol=0)
    c.rect(20, 76, 32, 80, P["ink"], r=1, ol=0)
    c.rect(24, 72, 28, 84, P["ink"], r=1, ol=0)
    c.circle(102, 72, 4, P["yellow"], ol=2)
    c.circle(98, 84, 4, P["green"], ol=2)


def retro_console(c):
    c.rect(18, 70, 110, BASE, P["paper"], r=6)
    c.rect(24, 96, 104, 102, P["slate"], r=1, ol=0)
    c.rect(40, 46, 88, 76, P["purple"], r=3)
    c.rect(46, 50, 82, 66, P["white"], r=2, ol=2)
    c.circle(30, 84, 4, P["red"], ol=2)


def home_console(c, color):
    # a flat console lying down with its pad in front
    c.rect(14, 52, 114, 86, color, r=8)
    c.rect(14, 52, 114, 62, shade(color, 0.85), r=6, ol=3)
    c.line([(24, 76), (70, 76)], P["ink"], 3)
    c.circle(100, 74, 5, P["blue"], ol=2)
    c.poly([(34, 94), (42, 86), (86, 86), (94, 94), (96, BASE), (84, BASE - 4), (44, BASE - 4), (32, BASE)], P["slate"])
    c.circle(76, 96, 3, P["green"], ol=0)
    c.rect(46, 94, 56, 98, P["ink"], r=1, ol=0)


def vr_headset(c):
    c.arc(14, 40, 114, 110, 200, 340, P["ink"], 12)
    c.arc(14, 40, 114, 110, 200, 340, P["slate"], 6)
    c.rect(20, 56, 108, BASE, P["white"], r=18)
    c.rect(28, 64, 100, 100, P["dark"], r=12, ol=0)
    c.circle(48, 82, 10, P["blue"], ol=0)
    c.circle(80, 82, 10, P["blue"], ol=0)
    c.circle(45, 78, 3, P["sky"], ol=0)
    c.circle(77, 78, 3, P["sky"], ol=0)


def laptop(c, body, screen, thin=False, gaming=False):
    top = 22 if not thin else 26
    c.rect(26, top, 102, 86, body, r=5)
    c.rect(32, top + 6, 96, 80, screen, r=2, ol=3)
    c.poly([(12, BASE), (24, 86), (104, 86), (116, BASE)], shade(body, 1.15) if not thin else body)
    c.line([(30, 94), (98, 94)], P["slate"], 3)
    c.line([(26, 101), (102, 101)], P["slate"], 3)
    if gaming:
        c.line([(18, 106), (110, 106)], P["red"], 3)
        c.poly([(52, 40), (64, 34), (76, 40), (76, 58), (64, 66), (52, 58)], P["red"], ol=2)
    else:
        c.rect(40, top + 14, 70, top + 20, P["white"], r=2, ol=0)
        c.rect(40, top + 26, 84, top + 32, shade(screen, 1.4), r=2, ol=0)
        c.rect(40, top + 38, 62, top + 44, shade(screen, 1.4), r=2, ol=0)


def netbook(c):
    c.rect(34, 40, 94, 88, P["orange"], r=5)
    c.rect(40, 46, 88, 82, P["sky"], r=2, ol=3)
    c.poly([(24, BASE), (32, 88), (96, 88), (104, BASE)], shade(P["orange"], 1.2))
    c.line([(36, 98), (92, 98)], P["slate"], 3)


# name: (display name, drawer). Names are the sprite names "product_<key>".
PRODUCTS = {
    "mouse_basic": lambda c: mouse(c, P["paper"], P["grey"]),
    "mouse_optical": lambda c: mouse(c, P["grey"], P["slate"], light=P["red"]),
    "mouse_wireless": lambda c: mouse(c, P["blue"], P["white"], wired=False),
    "mouse_gaming": lambda c: mouse(c, P["dark"], P["green"], gaming=True, light=P["green"]),
    "cable_usb": lambda c: cable(c, P["white"], P["grey"]),
    "cable_hdmi": lambda c: cable(c, P["slate"], P["dark"]),
    "charger": charger,
    "power_bank": powerbank,
    "keyboard_office": lambda c: keyboard(c, P["grey"], P["paper"]),
    "keyboard_slim": lambda c: keyboard(c, P["silver"], P["white"], slim=True),
    "keyboard_mech": lambda c: keyboard(c, P["dark"], P["orange"], mech=True),
    "keyboard_rgb": lambda c: keyboard(c, P["black"], P["white"], mech=True, rgb=True),
    "earbuds": earbuds,
    "headset": lambda c: headset(c, P["slate"], P["green"]),
    "headphones_studio": lambda c: headset(c, P["dark"], P["red"], mic=False, big=True),
    "headphones_wireless": lambda c: headset(c, P["white"], P["pink"], mic=False, big=True),
    "phone_flip": lambda c: phone(c, P["silver"], P["sky"], flip=True),
    "phone_basic": lambda c: phone(c, P["slate"], P["sky"]),
    "smartphone": lambda c: phone(c, P["blue"], P["dark"]),
    "phablet": lambda c: phone(c, P["purple"], P["dark"], wide=True),
    "phone_pro": lambda c: phone(c, P["black"], P["dark"], pro=True),
    "ereader": ereader,
    "tablet_mini": lambda c: tablet(c, P["pink"], P["sky"], small=True),
    "tablet": lambda c: tablet(c, P["slate"], P["sky"]),
    "tablet_pro": lambda c: tablet(c, P["black"], P["teal"], pro=True),
    "gamepad": lambda c: gamepad(c, P["slate"]),
    "console_handheld": handheld,
    "console_retro": retro_console,
    "console_home": lambda c: home_console(c, P["white"]),
    "vr_headset": vr_headset,
    "netbook": netbook,
    "laptop": lambda c: laptop(c, P["grey"], P["teal"]),
    "ultrabook": lambda c: laptop(c, P["silver"], P["blue"], thin=True),
    "laptop_gaming": lambda c: laptop(c, P["black"], P["dark"], gaming=True),
}


def draw_product(key):
    c = Canvas(128, 128)
    PRODUCTS[key](c)
    return c
