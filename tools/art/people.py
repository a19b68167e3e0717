"""Customer parts. Every part is drawn in the same 96x160 frame (200 px per unit, pivot at the
feet), so the figure is assembled by stacking the parts at one point."""
from canvas import Canvas, PAL, shade, OUTLINE

P = PAL
W, H = 96, 160
HAND = (236, 190, 140, 255)

HAIR = [(60, 40, 30, 255), (230, 180, 80, 255), (30, 30, 40, 255), (170, 70, 40, 255), (120, 80, 50, 255),
        (240, 120, 160, 255)]
MEN_HEADS = [  # skin, hair colour, hair style
    (P["skin1"], HAIR[0], "short"),
    (P["skin2"], HAIR[2], "spiky"),
    (P["skin3"], HAIR[2], "cap"),
]
WOMEN_HEADS = [
    (P["skin1"], HAIR[1], "long"),
    (P["skin3"], HAIR[2], "bun"),
    (P["skin2"], HAIR[3], "bob"),
]
MEN_BODIES = [(P["blue"], "tee"), (P["green"], "hoodie"), (P["orange"], "shirt")]
WOMEN_BODIES = [(P["pink"], "top"), (P["purple"], "dress"), (P["teal"], "jacket")]
LEGS = [P["slate"], (60, 90, 160, 255), P["darkwood"]]  # trouser colours, one per body index


def head(skin, hair, style, back):
    c = Canvas(W, H)
    cx, cy, r = 48, 38, 26
    if style == "long":
        c.rect(cx - 30, cy - 18, cx + 30, cy + 38, hair, r=16)
    if style == "bun":
        c.circle(cx, cy - 30, 11, hair)
    if back:
        # seen from behind: the ears peek out beside a head of hair
        if style not in ("long", "bob"):
            c.circle(cx - r + 1, cy + 6, 6, skin)
            c.circle(cx + r - 1, cy + 6, 6, skin)
        c.circle(cx, cy, r, hair)
        c.arc(cx - 14, cy + 2, cx + 14, cy + 22, 30, 150, shade(hair, 0.6), 3)
        if style == "cap":
            c.pieslice(cx - r - 1, cy - r - 2, cx + r + 1, cy + r, 180, 360, P["red"])
        return c
    c.circle(cx, cy, r, skin)
    # hair on the front view
    if style == "short":
        c.pieslice(cx - r, cy - r, cx + r, cy + r, 180, 360, hair)
        c.rect(cx - r + 2, cy - 6, cx - r + 8, cy + 4, hair, ol=0)
    elif style == "spiky":
        c.poly([(cx - r, cy - 2), (cx - 20, cy - 30), (cx - 8, cy - 22), (cx, cy - 34), (cx + 8, cy - 22),
                (cx + 20, cy - 30), (cx + r, cy - 2), (cx + 14, cy - 12), (cx - 14, cy - 12)], hair)
    elif style == "cap":
        c.pieslice(cx - r - 1, cy - r - 2, cx + r + 1, cy + r, 180, 360, P["red"])
        c.rect(cx - 6, cy - 6, cx + r + 10, cy + 1, P["red"], r=3)
    elif style == "long":
        c.pieslice(cx - r, cy - r, cx + r, cy + r - 6, 180, 360, hair)
    elif style == "bun":
        c.pieslice(cx - r, cy - r, cx + r, cy + r - 8, 180, 360, hair)
    elif style == "bob":
        c.pieslice(cx - r - 4, cy - r, cx + r + 4, cy + r + 10, 170, 370, hair)
        c.rect(cx - r - 4, cy - 4, cx - r + 6, cy + 16, hair, r=4, ol=3)
        c.rect(cx + r - 6, cy - 4, cx + r + 4, cy + 16, hair, r=4, ol=3)
    c.circle(cx - 9, cy + 4, 3.5, OUTLINE, ol=0)
    c.circle(cx + 9, cy + 4, 3.5, OUTLINE, ol=0)
    c.arc(cx - 9, cy + 6, cx + 9, cy + 18, 20, 160, OUTLINE, 3)
    c.circle(cx - 16, cy + 12, 3, (255, 140, 140, 140), ol=0)
    c.circle(cx + 16, cy + 12, 3, (255, 140, 140, 140), ol=0)
    return c


def body(col, style, back):
    c = Canvas(W, H)
    if style == "dress":
        c.poly([(30, 66), (66, 66), (76, 118), (20, 118)], col)
    else:
        c.rect(26, 62, 70, 116, col, r=12)
    if back:
        if style == "hoodie":
            c.pieslice(30, 52, 66, 80, 180, 360, shade(col, 0.8))
        return c
    if style == "tee":
        c.circle(48, 82, 7, P["white"], ol=3)
    elif style == "hoodie":
        c.line([(42, 66), (40, 84)], P["white"], 3)
        c.line([(54, 66), (56, 84)], P["white"], 3)
        c.rect(34, 94, 62, 108, shade(col, 0.8), r=4, ol=3)
    elif style == "shirt":
        c.poly([(40, 63), (48, 74), (56, 63)], P["white"], ol=3)
        c.line([(48, 74), (48, 112)], OUTLINE, 2)
    elif style == "top":
        c.rect(30, 90, 66, 96, P["white"], ol=0)
    elif style == "dress":
        c.line([(30, 92), (66, 92)], P["yellow"], 4)
    elif style == "jacket":
        c.poly([(40, 63), (48, 100), (56, 63)], P["white"], ol=3)
    return c


def legs(col, frame):
    """frame None: standing; 0..3: walk cycle (down, left up, down, right up)."""
    c = Canvas(W, H)
    lift = {None: (0, 0), 0: (0, 0), 1: (6, 0), 2: (0, 0), 3: (0, 6)}[frame]
    spread = 2 if frame in (0, 2) else 0
    for i, x in enumerate((34 - spread, 52 + spread)):
        up = lift[i]
        c.rect(x, 110, x + 12, 150 - up, col, r=4)
        c.rect(x - 3, 144 - up, x + 15, 154 - up, P["black"], r=4)
    return c


def arm(col, buy):
    c = Canvas(W, H)
    if buy:
        # reaching forward and up to take the product
        c.line([(66, 70), (78, 58), (86, 44)], OUTLINE, 13)
        c.line([(66, 70), (78, 58), (86, 44)], col, 7)
        c.circle(86, 40, 7, HAND)
    else:
        c.rect(66, 66, 80, 104, col, r=6)
        c.circle(73, 106, 7, HAND)
    return c
