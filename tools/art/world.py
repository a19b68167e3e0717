"""Tables, decorations, unlockable objects, floors, shop fronts, the street and the grid cell."""
import math

from canvas import Canvas, PAL, shade, OUTLINE
from products import draw_product

P = PAL

# Table sprites are 128x160 at 128 px per unit with the pivot at (0.8, 0.64): the bottom 128 px
# are the table's own cell (a placed object stands 0.3 units up and right of the cell centre).
TABLE_W, TABLE_H = 128, 160
TOP_Y0, TOP_Y1, FRONT_Y1 = 60, 106, 140


def table_body(c, top, front, legs=True, leg_col=None):
    leg_col = leg_col or shade(front, 0.7)
    if legs:
        for x in (14, 104):
            c.rect(x, FRONT_Y1 - 4, x + 10, 154, leg_col, r=2)
    c.rect(6, TOP_Y1, 122, FRONT_Y1, front, r=4)
    c.poly([(10, TOP_Y0), (118, TOP_Y0), (122, TOP_Y1), (6, TOP_Y1)], top)
    c.line([(16, TOP_Y0 + 6), (112, TOP_Y0 + 6)], shade(top, 1.25), 3)


TABLES = {}


def table(name):
    def reg(fn):
        TABLES[name] = fn
        return fn
    return reg


@table("mouse")
def t_mouse(c):
    c.rect(20, 24, 108, TOP_Y0 + 4, P["paper"], r=6)  # low back board
    c.rect(28, 32, 100, 50, P["sky"], r=3, ol=3)
    table_body(c, P["white"], P["blue"])


@table("cable")
def t_cable(c):
    c.rect(14, 6, 114, TOP_Y0 + 4, P["wood"], r=4)  # pegboard
    for y in range(16, 58, 12):
        for x in range(24, 110, 12):
            c.circle(x, y, 1.6, P["darkwood"], ol=0)
    table_body(c, P["wood"], P["darkwood"])


@table("keyboard")
def t_keyboard(c):
    table_body(c, P["slate"], P["dark"], leg_col=P["grey"])
    c.line([(10, TOP_Y1 - 2), (118, TOP_Y1 - 2)], P["teal"], 3)


@table("headphone")
def t_headphone(c):
    c.rect(10, 20, 118, TOP_Y0 + 4, P["purple"], r=6)
    c.rect(18, 28, 110, 50, shade(P["purple"], 1.3), r=4, ol=0)
    table_body(c, P["paper"], P["purple"])


@table("phone")
def t_phone(c):
    c.rect(6, TOP_Y1, 122, 152, P["sky"], r=4)  # glass counter, no legs
    c.line([(24, 116), (40, 140)], P["white"], 4)
    c.line([(90, 116), (104, 136)], P["white"], 4)
    c.poly([(10, TOP_Y0), (118, TOP_Y0), (122, TOP_Y1), (6, TOP_Y1)], P["white"])
    c.line([(16, TOP_Y0 + 6), (112, TOP_Y0 + 6)], P["paper"], 3)


@table("tablet")
def t_tablet(c):
    table_body(c, P["wood"], P["paper"], leg_col=P["slate"])


@table("console")
def t_console(c):
    c.rect(14, 2, 114, TOP_Y0 + 2, P["dark"], r=6)  # screen behind
    c.rect(20, 8, 108, TOP_Y0 - 6, P["blue"], r=3, ol=3)
    c.poly([(30, 46), (50, 26), (70, 40), (90, 20), (104, 46)], P["sky"], ol=0)
    table_body(c, P["slate"], P["red"], legs=False)
    c.rect(6, FRONT_Y1 - 2, 122, 152, P["dark"], r=4)


@table("laptop")
def t_laptop(c):
    table_body(c, P["paper"], P["teal"], leg_col=P["dark"])
    c.line([(10, TOP_Y1 - 2), (118, TOP_Y1 - 2)], P["yellow"], 3)


TABLE_SIGNS = {  # front label of each table kind (its first layer)
    "mouse": P["yellow"], "cable": P["orange"], "keyboard": P["teal"], "headphone": P["pink"],
    "phone": P["blue"], "tablet": P["green"], "console": P["yellow"], "laptop": P["white"],
}


def draw_table(kind):
    c = Canvas(TABLE_W, TABLE_H)
    TABLES[kind](c)
    return c


def draw_table_sign(kind):
    """A price label on the table's front; drawn by the first layer slot over the base."""
    c = Canvas(TABLE_W, TABLE_H)
    col = TABLE_SIGNS[kind]
    c.rect(40, 112, 88, 132, col, r=5, ol=3)
    c.line([(50, 122), (78, 122)], OUTLINE, 3)
    return c


def draw_table_light(kind):
    """A second layer: little lamps along the front edge of the top."""
    c = Canvas(TABLE_W, TABLE_H)
    for x in (22, 64, 106):
        c.circle(x, TOP_Y1 + 5, 4, P["yellow"], ol=2)
    return c


TABLE_SHOW = {  # products shown on the catalogue icon of each table kind
    "mouse": ["mouse_basic", "mouse_wireless", "mouse_gaming"],
    "cable": ["cable_usb", "charger", "power_bank"],
    "keyboard": ["keyboard_office", "keyboard_rgb"],
    "headphone": ["headset", "headphones_studio", "earbuds"],
    "phone": ["smartphone", "phone_pro", "phablet"],
    "tablet": ["tablet", "ereader"],
    "console": ["gamepad", "console_home", "console_handheld"],
    "laptop": ["laptop", "ultrabook"],
}


def draw_table_icon(kind):
    """Catalogue picture: the table with a few of its products, square 128x128."""
    base = draw_table(kind)
    sign = draw_table_sign(kind)
    full = Canvas(TABLE_W, TABLE_H)
    full.paste(base, 0, 0)
    full.paste(sign, 0, 0)
    shown = TABLE_SHOW[kind]
    n = len(shown)
    for i, key in enumerate(shown):
        p = draw_product(key)
        small = p.im.resize((p.im.width * 44 // 128, p.im.height * 44 // 128))
        x = 64 + (i - (n - 1) / 2) * 36 - 22
        full.im.alpha_composite(small, (int(x * 4), int((TOP_Y0 + 26 - 40) * 4)))
    icon = Canvas(128, 128)
    icon.im.alpha_composite(full.im.resize((128 * 4 * 128 // 160, 160 * 4 * 128 // 160)), (int(12.8 * 4), 0))
    return icon


# Decorations: 128x160 at 128 px per unit, pivot (0.5, 0.4): the pivot sits at the cell centre
# when the picture is placed at decorPos (-0.3, -0.3).
DECOR = {}


def decor(name):
    def reg(fn):
        DECOR[name] = fn
        return fn
    return reg


def pot(c, col=None):
    col = col or P["orange"]
    c.poly([(42, 118), (86, 118), (80, 150), (48, 150)], col)
    c.rect(38, 110, 90, 122, shade(col, 1.2), r=3)


@decor("plant")
def d_plant(c):
    for ang, length in ((-60, 46), (-90, 56), (-120, 46), (-75, 40), (-105, 40)):
        a = math.radians(ang)
        x, y = 64 + math.cos(a) * length, 112 + math.sin(a) * length
        c.poly([(64, 112), (x - 10, (112 + y) / 2), (x, y), (x + 10, (112 + y) / 2)], P["green"])
    pot(c)


@decor("cactus")
def d_cactus(c):
    c.rect(52, 48, 76, 118, P["lime"], r=12)
    c.rect(32, 70, 48, 100, P["lime"], r=8)
    c.rect(80, 60, 96, 92, P["lime"], r=8)
    c.rect(44, 92, 56, 100, P["lime"], r=2, ol=0)
    c.rect(72, 84, 84, 92, P["lime"], r=2, ol=0)
    c.circle(64, 46, 6, P["pink"], ol=3)
    pot(c, P["teal"])


@decor("lamp")
def d_lamp(c):
    c.rect(60, 40, 68, 146, P["slate"], r=2)
    c.ell(40, 140, 88, 154, P["dark"])
    c.poly([(40, 46), (50, 14), (78, 14), (88, 46)], P["yellow"])
    c.ell(48, 40, 80, 52, shade(P["yellow"], 1.4), ol=0)


@decor("beanbag")
def d_beanbag(c):
    c.ell(20, 86, 108, 152, P["pink"])
    c.ell(34, 94, 94, 126, shade(P["pink"], 1.25), ol=0)


@decor("watercooler")
def d_water(c):
    c.rect(40, 80, 88, 152, P["white"], r=6)
    c.rect(44, 28, 84, 82, P["sky"], r=14)
    c.rect(50, 36, 58, 70, shade(P["sky"], 1.4), r=3, ol=0)
    c.rect(52, 96, 60, 106, P["blue"], r=2, ol=2)
    c.rect(68, 96, 76, 106, P["red"], r=2, ol=2)


@decor("retrotv")
def d_tv(c):
    c.line([(56, 66), (44, 40)], OUTLINE, 4)
    c.line([(72, 66), (84, 40)], OUTLINE, 4)
    c.rect(18, 64, 110, 136, P["wood"], r=10)
    c.rect(26, 72, 88, 128, P["sky"], r=12, ol=3)
    c.circle(99, 86, 5, P["yellow"], ol=2)
    c.circle(99, 106, 5, P["yellow"], ol=2)
    for x in (26, 98):
        c.rect(x, 134, x + 6, 152, P["dark"], r=1, ol=2)


@decor("fishtank")
def d_fish(c):
    c.rect(16, 112, 112, 152, P["dark"], r=4)
    c.rect(16, 52, 112, 114, P["sky"], r=4)
    c.poly([(40, 80), (56, 72), (64, 80), (56, 88)], P["orange"], ol=3)
    c.poly([(64, 80), (72, 74), (72, 86)], P["orange"], ol=3)
    c.poly([(80, 98), (92, 92), (98, 98), (92, 104)], P["yellow"], ol=3)
    c.rect(22, 104, 106, 112, P["yellow"], r=2, ol=0)
    c.line([(30, 104), (30, 88)], P["green"], 4)
    c.line([(36, 104), (40, 92)], P["green"], 4)


@decor("vending")
def d_vending(c):
    c.rect(22, 14, 106, 152, P["red"], r=8)
    c.rect(30, 24, 80, 120, P["sky"], r=3, ol=3)
    for i in range(4):
        for k in range(3):
            c.rect(34 + k * 15, 30 + i * 22, 44 + k * 15, 44 + i * 22,
                   [P["yellow"], P["green"], P["blue"], P["orange"]][(i + k) % 4], r=2, ol=2)
    c.rect(86, 30, 100, 60, P["dark"], r=2, ol=3)
    c.rect(30, 128, 80, 144, P["dark"], r=3, ol=3)


@decor("arcade")
def d_arcade(c):
    c.poly([(28, 152), (28, 16), (100, 16), (100, 152)], P["purple"])
    c.rect(36, 28, 92, 70, P["dark"], r=4, ol=3)
    c.poly([(46, 58), (56, 40), (66, 58)], P["green"], ol=0)
    c.circle(78, 48, 6, P["yellow"], ol=0)
    c.poly([(24, 96), (36, 76), (92, 76), (104, 96)], shade(P["purple"], 1.3))
    c.circle(50, 86, 5, P["red"], ol=2)
    c.circle(72, 86, 4, P["yellow"], ol=2)
    c.circle(84, 86, 4, P["blue"], ol=2)
    c.rect(52, 110, 76, 130, P["dark"], r=3, ol=3)


@decor("robot")
def d_robot(c):
    c.line([(64, 30), (64, 14)], OUTLINE, 4)
    c.circle(64, 12, 6, P["red"])
    c.rect(36, 28, 92, 74, P["silver"], r=12)
    c.circle(52, 50, 8, P["sky"], ol=3)
    c.circle(76, 50, 8, P["sky"], ol=3)
    c.rect(52, 62, 76, 66, OUTLINE, r=2, ol=0)
    c.rect(40, 78, 88, 132, P["silver"], r=10)
    c.rect(54, 90, 74, 110, P["teal"], r=4, ol=3)
    c.rect(22, 82, 36, 120, P["grey"], r=6)
    c.rect(92, 82, 106, 120, P["grey"], r=6)
    c.rect(46, 130, 60, 152, P["grey"], r=4)
    c.rect(68, 130, 82, 152, P["grey"], r=4)


@decor("jukebox")
def d_jukebox(c):
    c.rect(24, 40, 104, 152, P["darkwood"], r=6)
    c.pieslice(24, 10, 104, 90, 180, 360, P["orange"])
    c.pieslice(36, 22, 92, 78, 180, 360, P["yellow"], ol=3)
    c.rect(36, 62, 92, 104, P["dark"], r=4, ol=3)
    for i in range(3):
        c.line([(44, 72 + i * 10), (84, 72 + i * 10)], P["pink"], 3)
    c.rect(40, 112, 88, 144, P["orange"], r=4, ol=3)


@decor("serverrack")
def d_server(c):
    c.rect(30, 10, 98, 152, P["dark"], r=4)
    for i in range(6):
        y = 20 + i * 21
        c.rect(36, y, 92, y + 16, P["slate"], r=2, ol=2)
        c.circle(44, y + 8, 2.5, [P["green"], P["green"], P["yellow"], P["green"], P["red"], P["green"]][i], ol=0)
        c.line([(56, y + 8), (84, y + 8)], P["grey"], 2)


@decor("clawmachine")
def d_claw(c):
    c.rect(24, 96, 104, 152, P["pink"], r=6)
    c.rect(24, 20, 104, 98, P["sky"], r=6)
    c.rect(24, 10, 104, 26, P["pink"], r=6)
    c.line([(64, 26), (64, 52)], OUTLINE, 3)
    c.poly([(56, 52), (72, 52), (76, 62), (52, 62)], P["silver"], ol=3)
    for (x, col) in ((40, P["yellow"]), (58, P["green"]), (78, P["orange"]), (92, P["purple"])):
        c.circle(x, 84, 9, col, ol=3)
    c.rect(50, 110, 78, 126, P["dark"], r=3, ol=3)
    c.circle(64, 140, 5, P["red"], ol=2)


@decor("bonsai")
def d_bonsai(c):
    c.line([(64, 124), (60, 96), (72, 78), (66, 64)], OUTLINE, 14)
    c.line([(64, 124), (60, 96), (72, 78), (66, 64)], P["darkwood"], 8)
    c.ell(30, 62, 76, 92, P["green"])
    c.ell(56, 40, 104, 74, P["green"])
    c.ell(36, 32, 74, 62, shade(P["green"], 1.15))
    c.rect(30, 122, 98, 146, P["slate"], r=4)


@decor("speaker")
def d_speaker(c):
    c.rect(32, 12, 96, 152, P["black"], r=6)
    c.circle(64, 42, 18, P["slate"])
    c.circle(64, 42, 8, P["dark"], ol=3)
    c.circle(64, 100, 26, P["slate"])
    c.circle(64, 100, 12, P["dark"], ol=3)
    c.circle(64, 136, 4, P["teal"], ol=0)


@decor("neoncube")
def d_neon(c):
    c.rect(38, 118, 90, 152, P["dark"], r=4)
    c.poly([(64, 20), (104, 40), (104, 88), (64, 108), (24, 88), (24, 40)], P["dark"])
    c.line([(64, 24), (100, 42), (100, 86), (64, 104), (28, 86), (28, 42), (64, 24)], P["pink"], 4)
    c.line([(28, 42), (64, 60), (100, 42)], P["sky"], 4)
    c.line([(64, 60), (64, 104)], P["sky"], 4)


@decor("satellite")
def d_satellite(c):
    c.rect(58, 92, 70, 146, P["grey"], r=3)
    c.ell(36, 136, 92, 154, P["slate"])
    c.ell(14, 22, 98, 106, P["paper"])
    c.ell(26, 34, 86, 94, shade(P["paper"], 0.92), ol=0)
    c.line([(56, 64), (92, 30)], OUTLINE, 5)
    c.circle(94, 28, 7, P["red"])


DECOR_NAMES = list(DECOR)


def draw_decor(key):
    c = Canvas(128, 160)
    DECOR[key](c)
    return c


# Unlockable objects: 192x192 at 128 px per unit, pivot (0.5, 0.08) (their foot).
UNLOCK = {}


def unlock(name):
    def reg(fn):
        UNLOCK[name] = fn
        return fn
    return reg


@unlock("flyers")
def u_flyers(c):
    c.poly([(60, 178), (96, 40), (132, 178)], None, ol=0)
    c.line([(70, 178), (96, 60), (122, 178)], OUTLINE, 6)
    c.rect(58, 40, 134, 130, P["white"], r=4)
    c.rect(66, 48, 126, 72, P["yellow"], r=3, ol=3)
    c.text(96, 61, "SALE", FONT_SMALL, OUTLINE)
    for i in range(4):
        c.line([(70, 86 + i * 11), (122 - (i % 2) * 14, 86 + i * 11)], P["grey"], 4)


@unlock("radio")
def u_radio(c):
    c.line([(96, 24), (136, 8)], OUTLINE, 4)
    c.rect(30, 40, 162, 150, P["teal"], r=14)
    c.circle(70, 96, 32, P["dark"])
    for r in (22, 12):
        c.arc(70 - r, 96 - r, 70 + r, 96 + r, 0, 360, P["slate"], 4)
    c.rect(112, 62, 150, 84, P["yellow"], r=4, ol=3)
    c.circle(120, 114, 8, P["white"])
    c.circle(144, 114, 8, P["white"])
    c.rect(40, 148, 60, 176, P["dark"], r=3)
    c.rect(132, 148, 152, 176, P["dark"], r=3)


@unlock("billboard")
def u_billboard(c):
    for x in (62, 122):
        c.rect(x, 100, x + 10, 180, P["grey"], r=2)
    c.rect(10, 20, 182, 110, P["white"], r=6)
    c.rect(18, 28, 174, 102, P["blue"], r=4, ol=3)
    c.text(96, 54, "GADGETS", FONT_MED, P["white"], stroke=1)
    c.text(96, 84, "NEW!", FONT_MED, P["yellow"], stroke=1)


@unlock("neonsign")
def u_neon(c):
    c.rect(16, 50, 176, 150, P["dark"], r=14)
    c.text(96, 86, "OPEN", FONT_BIG, P["pink"])
    c.line([(36, 122), (156, 122)], P["sky"], 6)
    c.line([(96, 50), (96, 14)], OUTLINE, 4)
    c.line([(60, 150), (60, 180)], OUTLINE, 4)
    c.line([(132, 150), (132, 180)], OUTLINE, 4)


@unlock("streetscreen")
def u_screen(c):
    c.rect(88, 120, 104, 182, P["slate"], r=3)
    c.rect(14, 18, 178, 126, P["black"], r=8)
    c.rect(22, 26, 170, 118, P["purple"], r=4, ol=3)
    c.poly([(80, 46), (80, 98), (124, 72)], P["white"])


@unlock("blimp")
def u_blimp(c):
    c.ell(10, 40, 182, 130, P["silver"])
    c.ell(30, 56, 160, 92, shade(P["silver"], 1.3), ol=0)
    c.poly([(10, 60), (-4, 40), (6, 84)], P["red"])
    c.poly([(10, 110), (-4, 130), (6, 90)], P["red"])
    c.rect(70, 126, 122, 146, P["dark"], r=6)
    c.rect(54, 70, 138, 100, P["red"], r=6, ol=3)
    c.text(96, 85, "SHOP", FONT_SMALL, P["white"])


@unlock("stream")
def u_stream(c):
    c.rect(40, 130, 152, 180, P["dark"], r=6)
    c.rect(24, 20, 168, 126, P["slate"], r=10)
    c.rect(32, 28, 160, 116, P["red"], r=6, ol=3)
    c.circle(60, 56, 10, P["white"], ol=0)
    c.text(112, 56, "LIVE", FONT_MED, P["white"])
    c.line([(48, 90), (144, 90)], P["white"], 6)
    c.line([(48, 104), (110, 104)], shade(P["red"], 1.5), 6)


FONT_SMALL = FONT_MED = FONT_BIG = None


def set_fonts(small, med, big):
    global FONT_SMALL, FONT_MED, FONT_BIG
    FONT_SMALL, FONT_MED, FONT_BIG = small, med, big


def draw_unlock(key):
    c = Canvas(192, 192)
    UNLOCK[key](c)
    return c


# Floors, walls and fronts: one theme colour set per shop.
SHOP_THEMES = [
    {"floor": (206, 212, 222, 255), "line": (186, 193, 205, 255), "wall": P["sky"], "front": P["blue"],
     "awning": (P["blue"], P["white"]), "square": P["yellow"]},
    {"floor": (236, 220, 196, 255), "line": (214, 196, 170, 255), "wall": (255, 231, 186, 255), "front": P["orange"],
     "awning": (P["orange"], P["white"]), "square": P["teal"]},
    {"floor": (214, 232, 222, 255), "line": (190, 214, 200, 255), "wall": (196, 240, 216, 255), "front": P["teal"],
     "awning": (P["green"], P["white"]), "square": P["pink"]},
    {"floor": (228, 220, 240, 255), "line": (206, 196, 224, 255), "wall": (220, 206, 250, 255), "front": P["purple"],
     "awning": (P["purple"], P["yellow"]), "square": P["sky"]},
    {"floor": (222, 226, 232, 255), "line": (196, 202, 212, 255), "wall": (255, 214, 226, 255), "front": P["dark"],
     "awning": (P["red"], P["white"]), "square": P["gold"]},
]


def draw_floor(i):
    t = SHOP_THEMES[i]
    c = Canvas(128, 128)
    c.rect(0, 0, 128, 128, t["floor"], ol=0)
    c.line([(0, 1), (128, 1)], t["line"], 3)
    c.line([(1, 0), (1, 128)], t["line"], 3)
    c.line([(64, 0), (64, 128)], t["line"], 1.5)
    c.line([(0, 64), (128, 64)], t["line"], 1.5)
    return c


def draw_square(i):
    """The random floor square of a cell: a soft coloured rug tile."""
    t = SHOP_THEMES[i]
    c = Canvas(128, 128)
    col = t["square"]
    c.rect(10, 10, 118, 118, (col[0], col[1], col[2], 110), r=10, ol=0)
    c.rect(22, 22, 106, 106, None, r=6, ol=3, outline=(col[0], col[1], col[2], 170))
    return c


def draw_wall(i):
    """Back wall strip, tiles sideways: 128x192, pivot at its bottom edge. Plain above a
    wainscot, so the shop's name board reads clearly on it."""
    t = SHOP_THEMES[i]
    c = Canvas(128, 192)
    c.rect(0, 0, 128, 192, t["wall"], ol=0)
    c.rect(0, 118, 128, 170, shade(t["wall"], 0.9), ol=0)
    c.line([(0, 118), (128, 118)], shade(t["wall"], 0.75), 3)
    c.line([(64, 122), (64, 168)], shade(t["wall"], 0.8), 2)
    c.rect(0, 170, 128, 192, shade(t["wall"], 0.7), ol=0)
    c.line([(0, 170), (128, 170)], OUTLINE, 3)
    return c


def draw_front(i):
    """Front wall piece along the entrance line, tiles sideways: 128x96, pivot at its top."""
    t = SHOP_THEMES[i]
    c = Canvas(128, 96)
    c.rect(0, 0, 128, 96, t["front"], ol=0)
    c.rect(10, 12, 118, 66, P["sky"], r=4, ol=3)
    c.line([(30, 20), (50, 56)], P["white"], 4)
    c.line([(0, 2), (128, 2)], OUTLINE, 4)
    c.rect(0, 80, 128, 96, shade(t["front"], 0.7), ol=0)
    return c


def draw_door(i):
    """The entrance: 256x96 (two columns of the front wall), pivot at its top centre, which
    stands on the in-shop point. A window on each side, the open doorway in the middle with
    its two glass panels slid aside; the shop floor shows through."""
    t = SHOP_THEMES[i]
    c = Canvas(256, 96)
    c.rect(0, 0, 256, 96, t["front"], ol=0)
    c.rect(0, 80, 256, 96, shade(t["front"], 0.7), ol=0)
    for x0, x1 in ((10, 66), (190, 246)):
        c.rect(x0, 12, x1, 66, P["sky"], r=4, ol=3)
        c.line([(x0 + 14, 20), (x0 + 28, 50)], P["white"], 4)
    c.rect(78, 0, 178, 96, t["floor"], ol=0)
    c.line([(128, 0), (128, 96)], t["line"], 1.5)
    c.rect(72, 4, 92, 92, (144, 224, 239, 200), r=2, ol=3)
    c.rect(164, 4, 184, 92, (144, 224, 239, 200), r=2, ol=3)
    c.rect(98, 74, 158, 90, P["slate"], r=4, ol=3)  # doormat
    c.line([(0, 2), (256, 2)], OUTLINE, 4)
    return c


def draw_sign(i, name, font):
    """The shop's name board, hung centred on the back wall: 256x80, pivot at its centre."""
    t = SHOP_THEMES[i]
    c = Canvas(256, 80)
    c.rect(6, 6, 250, 74, P["white"], r=14, ol=5)
    c.rect(16, 16, 240, 64, t["front"], r=9, ol=0)
    for x in (28, 228):
        c.circle(x, 40, 5, P["yellow"], ol=2)
    # shrink the lettering until it fits between the two lamps
    size = font.size
    while font.getlength(name.upper()) > 180 * 4 and size > 8 * 4:
        size -= 4
        font = font.font_variant(size=size)
    c.text(128, 41, name.upper(), font, P["white"], stroke=1)
    return c


def draw_shop_icon(i, size):
    """The shop's picture for the next-shop window: the whole building, 256x192."""
    t = SHOP_THEMES[i]
    c = Canvas(256, 192)
    w = 120 + i * 24
    x0, x1 = 128 - w / 2, 128 + w / 2
    top = 60 - i * 8
    c.rect(x0, top, x1, 180, t["wall"])
    c.rect(x0 - 8, top - 14, x1 + 8, top + 4, t["front"], r=4)
    # windows, more floors for larger shops
    floors = 1 + i // 2
    for f in range(floors):
        y = top + 14 + f * 30
        for k in range(int(w // 40)):
            c.rect(x0 + 10 + k * 40, y, x0 + 34 + k * 40, y + 18, P["sky"], r=3, ol=3)
    a, b = t["awning"]
    ay = 180 - 62
    n = int((x1 - x0) // 20)
    for k in range(n):
        c.poly([(x0 + k * 20, ay), (x0 + k * 20 + 20, ay), (x0 + k * 20 + 20, ay + 14), (x0 + k * 20, ay + 14)],
               a if k % 2 == 0 else b, ol=3)
    c.rect(108, 140, 148, 180, P["paper"], r=3)
    c.rect(x0 + 10, 140, 100, 172, P["sky"], r=3, ol=3)
    c.rect(156, 140, x1 - 10, 172, P["sky"], r=3, ol=3)
    return c


def draw_street():
    """Asphalt tile with a lane mark: 128x128, tiles in both directions."""
    c = Canvas(128, 128)
    c.rect(0, 0, 128, 128, (90, 96, 120, 255), ol=0)
    c.rect(16, 60, 80, 68, (240, 240, 240, 255), r=2, ol=0)
    return c


def draw_sidewalk():
    """Pavement tile between the shop front and the road: 128x128."""
    c = Canvas(128, 128)
    c.rect(0, 0, 128, 128, (200, 204, 214, 255), ol=0)
    c.line([(0, 1), (128, 1)], (170, 176, 190, 255), 3)
    c.line([(1, 0), (1, 128)], (170, 176, 190, 255), 3)
    c.rect(0, 116, 128, 128, (150, 156, 172, 255), ol=0)  # kerb
    return c


def draw_grid_cell():
    """Grid lines of one cell, shown while moving objects: 128x128, pivot at the centre."""
    c = Canvas(128, 128)
    # dark enough to show on every floor colour, light inside so the floor stays readable
    c.rect(4, 4, 124, 124, (255, 255, 255, 56), r=8, ol=4, outline=(43, 45, 66, 150))
    return c
