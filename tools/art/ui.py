"""Interface pictures: panels, buttons, bars, menu icons, currency glyphs, chests, the bubble."""
import math

from canvas import Canvas, PAL, shade, OUTLINE

P = PAL
FONTS = {}


def panel(fill, border_col=OUTLINE, size=96, r=28, ol=5):
    c = Canvas(size, size)
    c.rect(3, 3, size - 3, size - 3, fill, r=r, ol=ol, outline=border_col)
    return c


def button(col):
    c = Canvas(96, 96)
    c.rect(3, 8, 93, 93, shade(col, 0.7), r=26, ol=5)
    c.rect(3, 3, 93, 84, col, r=26, ol=5)
    c.rect(16, 12, 80, 24, shade(col, 1.35), r=6, ol=0)
    return c


def bar_bg():
    c = Canvas(64, 32)
    c.rect(2, 2, 62, 30, P["slate"], r=14, ol=4)
    return c


def bar_fill():
    c = Canvas(64, 32)
    c.rect(2, 2, 62, 30, P["green"], r=14, ol=0)
    c.rect(10, 6, 54, 11, shade(P["green"], 1.4), r=3, ol=0)
    return c


def radial():
    c = Canvas(128, 128)
    c.circle(64, 64, 60, P["green"], ol=0)
    return c


def card():
    c = Canvas(96, 96)
    c.rect(3, 3, 93, 93, P["white"], r=20, ol=5)
    c.rect(12, 12, 84, 84, P["paper"], r=14, ol=0)
    return c


def row():
    c = Canvas(96, 96)
    c.rect(3, 3, 93, 93, P["paper"], r=20, ol=4)
    return c


def ad_card():
    """Background of the in-house video ad: purple with diagonal stripes, stretched to the card.
    The card lays its title, picture and message over it."""
    c = Canvas(270, 480)
    c.rect(0, 0, 270, 480, P["purple"], ol=0)
    for k in range(8):
        c.poly([(-40 + k * 50, 480), (20 + k * 50, 0), (45 + k * 50, 0), (-15 + k * 50, 480)],
               shade(P["purple"], 1.12), ol=0)
    return c


def coin():
    c = Canvas(64, 64)
    c.circle(32, 33, 27, shade(P["gold"], 0.75), ol=0)
    c.circle(32, 30, 27, P["gold"])
    c.circle(32, 30, 19, P["yellow"], ol=3)
    c.text(32, 31, "$", FONTS["coin"], shade(P["gold"], 0.7))
    return c


def btc():
    """The bitcoin glyph: a B with the two bars through it, drawn as strokes so no font needs
    the currency sign."""
    c = Canvas(64, 64)
    c.circle(32, 32, 28, P["orange"])
    w = P["white"]
    for x in (28, 36):
        c.line([(x, 12), (x, 52)], w, 4)
    c.line([(22, 18), (22, 46)], w, 6)
    c.arc(14, 16, 46, 34, 270, 90, w, 6)
    c.arc(14, 30, 48, 48, 270, 90, w, 6)
    c.line([(22, 19), (31, 19)], w, 6)
    c.line([(22, 32), (32, 32)], w, 6)
    c.line([(22, 45), (32, 45)], w, 6)
    return c


def key():
    c = Canvas(64, 64)
    c.line([(26, 30), (58, 30)], OUTLINE, 12)
    c.line([(46, 30), (46, 44)], OUTLINE, 10)
    c.line([(56, 30), (56, 42)], OUTLINE, 10)
    c.line([(26, 30), (58, 30)], P["yellow"], 5)
    c.line([(46, 30), (46, 44)], P["yellow"], 4)
    c.line([(56, 30), (56, 42)], P["yellow"], 4)
    c.circle(18, 30, 14, P["yellow"])
    c.circle(18, 30, 5, P["slate"], ol=3)
    return c


def money_stack():
    """A small stack of banknotes with the dollar sign, for money on the loot cards."""
    c = Canvas(64, 64)
    dark = shade(P["green"], 0.72)
    for k, dx in ((2, 4), (1, -3), (0, 0)):
        y = 14 + k * 7
        c.rect(6 + dx, y, 58 + dx, y + 30, dark if k else P["green"], r=5, ol=3)
    c.rect(12, 20, 52, 38, shade(P["green"], 1.25), r=3, ol=0)
    c.circle(32, 29, 10, P["white"], ol=2)
    c.text(32, 30, "$", FONTS["sub"], shade(P["green"], 0.6))
    return c


def sparkle():
    """A four-pointed white sparkle beside the reward window's chest, tinted per chest kind."""
    c = Canvas(96, 96)
    pts = []
    for k in range(8):
        ang = math.pi / 4 * k - math.pi / 2
        r = 44 if k % 2 == 0 else 11
        pts.append((48 + r * math.cos(ang), 48 + r * math.sin(ang)))
    c.poly(pts, P["white"], ol=0)
    return c


CHEST_COL = {
    "bronze": (P["bronze"], P["darkwood"]),
    "silver": (P["white"], P["silver"]),
    "gold": (P["yellow"], P["gold"]),
    "promo": (P["pink"], P["purple"]),
}


def chest(kind):
    metal, wood = CHEST_COL[kind]
    c = Canvas(160, 144)
    c.rect(14, 60, 146, 136, wood, r=8)
    c.pieslice(14, 10, 146, 110, 180, 360, wood)
    c.rect(14, 56, 146, 66, metal, r=2, ol=4)
    for x in (34, 112):
        c.rect(x, 20, x + 14, 136, metal, r=2, ol=4)
    c.rect(64, 52, 96, 90, metal, r=6, ol=4)
    c.circle(80, 66, 5, OUTLINE, ol=0)
    c.rect(77, 66, 83, 80, OUTLINE, r=1, ol=0)
    if kind == "promo":
        c.text(80, 112, "%", FONTS["big"], P["white"], stroke=1)
    if kind == "gold":
        for (x, y) in ((30, 14), (128, 22), (140, 90)):
            c.poly([(x, y - 9), (x + 3, y - 3), (x + 9, y), (x + 3, y + 3), (x, y + 9), (x - 3, y + 3), (x - 9, y),
                    (x - 3, y - 3)], P["white"], ol=2)
    return c


def chest_plain():
    """A light chest for the reward window, tinted there by each chest kind's gradient."""
    c = Canvas(160, 144)
    light, mid = (250, 250, 250, 255), (205, 208, 214, 255)
    c.rect(14, 60, 146, 136, light, r=8)
    c.pieslice(14, 10, 146, 110, 180, 360, light)
    c.rect(14, 56, 146, 66, mid, r=2, ol=4)
    for x in (34, 112):
        c.rect(x, 20, x + 14, 136, mid, r=2, ol=4)
    c.rect(64, 52, 96, 90, mid, r=6, ol=4)
    c.circle(80, 66, 5, OUTLINE, ol=0)
    c.rect(77, 66, 83, 80, OUTLINE, r=1, ol=0)
    return c


def white_fill():
    """Plain white rounded shape for tinted fills and accents (9-slice)."""
    c = Canvas(64, 64)
    c.rect(2, 2, 62, 62, P["white"], r=20, ol=0)
    return c


def white_circle():
    """The slider handle: white with the outline, so it shows on a white card."""
    c = Canvas(128, 128)
    c.circle(64, 68, 56, shade(P["grey"], 0.9), ol=0)
    c.circle(64, 62, 56, P["white"], ol=6)
    return c


def card_border():
    """White rounded frame for the loot cards' border gradients (9-slice)."""
    c = Canvas(96, 96)
    c.rect(3, 3, 93, 93, P["white"], r=22, ol=0)
    c.d.rounded_rectangle([14 * 4, 14 * 4, 82 * 4, 82 * 4], radius=12 * 4, fill=(0, 0, 0, 0))
    return c


def hand():
    """Pointing hand of the tutorial hints; the fingertip is the pivot."""
    c = Canvas(96, 96)
    skin = (255, 224, 189, 255)
    c.rect(36, 8, 52, 52, skin, r=8)  # index finger
    c.rect(30, 40, 78, 84, skin, r=14)  # palm and folded fingers
    for x in (52, 64):
        c.line([(x, 44), (x, 58)], OUTLINE, 3)
    c.rect(18, 50, 34, 72, skin, r=8)  # thumb
    c.rect(34, 82, 74, 94, P["blue"], r=4)  # cuff
    return c


def arrow():
    """Hint arrow pointing down at its pivot."""
    c = Canvas(96, 96)
    c.poly([(34, 6), (62, 6), (62, 48), (82, 48), (48, 90), (14, 48), (34, 48)], P["yellow"])
    return c


def bubble():
    """Speech bubble: 128x112, pivot at its tail's tip (0.5, 0.02). The wish picture goes at
    its centre at about 0.45 units (a product picture at scale 1.8)."""
    c = Canvas(128, 112)
    c.rect(4, 4, 124, 88, P["white"], r=26)
    c.poly([(50, 84), (64, 109), (78, 84)], P["white"], ol=0)
    c.line([(50, 86), (64, 108), (78, 86)], OUTLINE, 4)
    return c


def marker_tick():
    c = Canvas(48, 48)
    c.circle(24, 24, 21, P["green"])
    c.line([(13, 25), (21, 33), (35, 16)], P["white"], 6)
    return c


def marker_cross():
    c = Canvas(48, 48)
    c.circle(24, 24, 21, P["red"])
    c.line([(16, 16), (32, 32)], P["white"], 6)
    c.line([(32, 16), (16, 32)], P["white"], 6)
    return c


def marker_question():
    c = Canvas(48, 48)
    c.circle(24, 24, 21, P["orange"])
    c.text(24, 25, "?", FONTS["marker"], P["white"])
    return c


def question_wish():
    """The wish shown when the shop has no table at all: a big question mark, 128x128."""
    c = Canvas(128, 128)
    c.text(64, 66, "?", FONTS["huge"], P["orange"], stroke=2)
    return c


# Menu icons, 96x96 on a transparent ground, white-filled symbols with the outline.
def _icon():
    return Canvas(96, 96)


def icon_shop():
    c = _icon()
    c.rect(18, 40, 78, 84, P["white"])
    for k in range(4):
        c.poly([(12 + k * 18, 22), (30 + k * 18, 22), (30 + k * 18, 42), (12 + k * 18, 42)],
               P["red"] if k % 2 == 0 else P["white"])
    c.rect(40, 56, 56, 84, P["sky"], r=2, ol=3)
    return c


def icon_decor():
    c = _icon()
    for ang in (-50, -90, -130):
        a = math.radians(ang)
        x, y = 48 + math.cos(a) * 36, 56 + math.sin(a) * 36
        c.poly([(48, 56), (x - 9, (56 + y) / 2), (x, y), (x + 9, (56 + y) / 2)], P["green"])
    c.poly([(30, 58), (66, 58), (60, 88), (36, 88)], P["orange"])
    return c


def icon_achievements():
    c = _icon()
    c.rect(40, 62, 56, 76, P["gold"], ol=4)
    c.rect(28, 76, 68, 88, P["gold"], r=3)
    c.arc(12, 18, 40, 48, 90, 270, OUTLINE, 5)
    c.arc(56, 18, 84, 48, 270, 90, OUTLINE, 5)
    c.pieslice(22, -6, 74, 66, 0, 180, P["gold"])
    c.text(48, 38, "\u2605", FONTS["star"], P["white"])
    return c


def icon_settings():
    c = _icon()
    pts = []
    for k in range(16):
        a = math.radians(k * 22.5)
        r = 40 if k % 2 == 0 else 31
        pts.append((48 + math.cos(a) * r, 48 + math.sin(a) * r))
    c.poly(pts, P["silver"])
    c.circle(48, 48, 13, P["white"])
    return c


def icon_close():
    c = _icon()
    c.circle(48, 48, 40, P["red"])
    c.line([(32, 32), (64, 64)], P["white"], 10)
    c.line([(64, 32), (32, 64)], P["white"], 10)
    return c


def icon_back():
    c = _icon()
    c.circle(48, 48, 40, P["blue"])
    c.poly([(26, 48), (50, 26), (50, 40), (70, 40), (70, 56), (50, 56), (50, 70)], P["white"], ol=3)
    return c


def icon_research():
    c = _icon()
    c.poly([(38, 14), (58, 14), (58, 40), (80, 82), (16, 82), (38, 40)], P["white"])
    c.poly([(30, 58), (66, 58), (76, 78), (20, 78)], P["teal"], ol=0)
    c.circle(42, 68, 4, P["sky"], ol=0)
    c.circle(56, 64, 3, P["sky"], ol=0)
    c.rect(34, 10, 62, 18, P["white"], r=3)
    return c


def icon_popularity():
    c = _icon()
    c.poly([(16, 56), (64, 24), (64, 84), (16, 62)], P["yellow"])
    c.rect(10, 48, 26, 68, P["yellow"], r=3)
    c.rect(26, 62, 38, 86, P["slate"], r=3)
    for (a, b) in (((72, 34), (86, 24)), ((74, 52), (90, 52)), ((72, 70), (86, 80))):
        c.line([a, b], OUTLINE, 5)
    return c


def icon_sale():
    c = _icon()
    c.poly([(12, 48), (44, 14), (84, 14), (84, 54), (50, 86)], P["orange"])
    c.circle(70, 28, 6, P["white"])
    c.text(50, 56, "%", FONTS["mid"], P["white"], stroke=1)
    return c


def icon_edit():
    c = _icon()
    c.poly([(20, 76), (24, 60), (64, 20), (76, 32), (36, 72)], P["yellow"])
    c.poly([(20, 76), (24, 60), (36, 72)], P["paper"])
    c.poly([(64, 20), (70, 14), (82, 26), (76, 32)], P["pink"])
    return c


def icon_move():
    c = _icon()
    for ang in (0, 90, 180, 270):
        a = math.radians(ang)
        ca, sa = math.cos(a), math.sin(a)
        tip = (48 + ca * 40, 48 + sa * 40)
        l = (48 + ca * 24 - sa * 14, 48 + sa * 24 + ca * 14)
        r = (48 + ca * 24 + sa * 14, 48 + sa * 24 - ca * 14)
        c.poly([tip, l, r], P["white"])
    c.rect(42, 22, 54, 74, P["white"], ol=0)
    c.rect(22, 42, 74, 54, P["white"], ol=0)
    c.line([(48, 24), (48, 72)], OUTLINE, 4)
    c.line([(24, 48), (72, 48)], OUTLINE, 4)
    return c


def icon_sell():
    c = _icon()
    c.circle(48, 48, 38, P["gold"])
    c.circle(48, 48, 27, P["yellow"], ol=3)
    c.text(48, 49, "$", FONTS["mid"], shade(P["gold"], 0.7))
    return c


def icon_mirror():
    c = _icon()
    c.line([(48, 12), (48, 84)], OUTLINE, 4)
    c.poly([(40, 20), (40, 76), (12, 76)], P["white"])
    c.poly([(56, 20), (56, 76), (84, 76)], P["sky"])
    return c


def icon_refill():
    c = _icon()
    c.arc(16, 16, 80, 80, 200, 500, OUTLINE, 12)
    c.arc(16, 16, 80, 80, 200, 500, P["green"], 6)
    c.poly([(66, 8), (84, 24), (60, 30)], P["green"], ol=3)
    c.text(48, 50, "+", FONTS["mid"], P["green"], stroke=1)
    return c


def icon_auto():
    c = _icon()
    c.arc(14, 14, 82, 82, 30, 330, OUTLINE, 12)
    c.arc(14, 14, 82, 82, 30, 330, P["blue"], 6)
    c.poly([(70, 58), (86, 40), (90, 64)], P["blue"], ol=3)
    c.text(48, 50, "A", FONTS["mid"], P["blue"], stroke=1)
    return c


def icon_lock():
    c = _icon()
    c.arc(28, 12, 68, 56, 180, 360, OUTLINE, 12)
    c.arc(28, 12, 68, 56, 180, 360, P["silver"], 6)
    c.rect(28, 34, 32, 40, P["silver"], ol=0)
    c.rect(20, 38, 76, 84, P["gold"], r=8)
    c.circle(48, 56, 6, OUTLINE, ol=0)
    c.rect(45, 58, 51, 72, OUTLINE, ol=0)
    return c


def icon_plus():
    c = _icon()
    c.circle(48, 48, 38, P["green"])
    c.rect(42, 24, 54, 72, P["white"], r=3, ol=3)
    c.rect(24, 42, 72, 54, P["white"], r=3, ol=3)
    c.rect(44, 44, 52, 52, P["white"], ol=0)
    return c


def icon_minus():
    c = _icon()
    c.circle(48, 48, 38, P["red"])
    c.rect(24, 42, 72, 54, P["white"], r=3, ol=3)
    return c


def icon_ad():
    c = _icon()
    c.rect(10, 22, 86, 74, P["purple"], r=12)
    c.poly([(40, 34), (40, 62), (62, 48)], P["white"], ol=3)
    return c


def icon_music():
    c = _icon()
    c.line([(36, 68), (36, 20), (72, 12), (72, 60)], OUTLINE, 6)
    c.ell(18, 58, 40, 78, P["pink"])
    c.ell(54, 50, 76, 70, P["pink"])
    return c


def icon_sound():
    c = _icon()
    c.poly([(14, 38), (30, 38), (52, 18), (52, 78), (30, 58), (14, 58)], P["white"])
    c.arc(44, 28, 76, 68, 300, 60, OUTLINE, 5)
    c.arc(40, 16, 90, 80, 300, 60, OUTLINE, 5)
    return c


def icon_star():
    c = _icon()
    pts = []
    for k in range(10):
        a = math.radians(-90 + k * 36)
        r = 40 if k % 2 == 0 else 17
        pts.append((48 + math.cos(a) * r, 50 + math.sin(a) * r))
    c.poly(pts, P["yellow"])
    return c


def icon_info():
    c = _icon()
    c.circle(48, 48, 38, P["teal"])
    c.circle(48, 28, 6, P["white"], ol=0)
    c.rect(42, 40, 54, 72, P["white"], r=3, ol=0)
    return c


def icon_gift():
    c = _icon()
    c.rect(14, 40, 82, 84, P["pink"])
    c.rect(10, 28, 86, 44, P["pink"], r=3)
    c.rect(42, 28, 54, 84, P["yellow"], ol=3)
    c.ell(24, 10, 48, 30, P["yellow"])
    c.ell(48, 10, 72, 30, P["yellow"])
    return c


def icon_video_channel():
    c = _icon()
    c.rect(8, 20, 88, 76, P["red"], r=18)
    c.poly([(40, 34), (40, 62), (64, 48)], P["white"], ol=3)
    return c


ICONS = {
    "icon_shop": icon_shop, "icon_decor": icon_decor, "icon_achievements": icon_achievements,
    "icon_settings": icon_settings, "icon_close": icon_close, "icon_back": icon_back,
    "icon_research": icon_research, "icon_popularity": icon_popularity, "icon_sale": icon_sale,
    "icon_edit": icon_edit, "icon_move": icon_move, "icon_sell": icon_sell, "icon_mirror": icon_mirror,
    "icon_refill": icon_refill, "icon_auto": icon_auto, "icon_lock": icon_lock, "icon_plus": icon_plus,
    "icon_minus": icon_minus, "icon_ad": icon_ad, "icon_music": icon_music, "icon_sound": icon_sound,
    "icon_star": icon_star, "icon_info": icon_info, "icon_gift": icon_gift, "icon_video": icon_video_channel,
}


def logo():
    """Loading-screen logo: 512x256."""
    c = Canvas(512, 256)
    c.rect(40, 70, 472, 200, P["white"], r=36, ol=6)
    # a striped awning over the board
    c.rect(28, 24, 484, 40, P["slate"], r=8, ol=5)
    for k in range(9):
        x0 = 40 + k * 48
        c.poly([(x0, 38), (x0 + 48, 38), (x0 + 48, 72), (x0 + 24, 90), (x0, 72)],
               P["blue"] if k % 2 == 0 else P["white"], ol=5)
    c.text(256, 138, "SHOPFRONT", FONTS["logo"], P["blue"], stroke=2)
    c.text(256, 184, "GADGET STORE", FONTS["sub"], P["slate"])
    c.paste(btc(), 408, 164)
    return c


def badge_empty():
    """The floor's "Empty" badge over a table with nothing left to sell, 120x44."""
    c = Canvas(120, 44)
    c.rect(3, 3, 117, 41, (204, 24, 48, 255), r=18, ol=3)
    c.text(60, 23, "EMPTY", FONTS["badge"], P["white"])
    return c
