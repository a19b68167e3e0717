"""Small drawing helper shared by the sprite scripts: draws at 4x and scales down, so every
shape gets smooth edges, and gives every shape the same dark outline."""
from PIL import Image, ImageDraw

SS = 4
OUTLINE = (43, 45, 66, 255)
OL = 4  # outline width in output pixels, the game's one line style

PAL = {
    "ink": OUTLINE,
    "white": (255, 255, 255, 255),
    "paper": (237, 242, 244, 255),
    "grey": (141, 153, 174, 255),
    "slate": (74, 78, 105, 255),
    "dark": (52, 56, 82, 255),
    "black": (34, 36, 52, 255),
    "red": (239, 35, 60, 255),
    "orange": (244, 162, 97, 255),
    "yellow": (255, 209, 102, 255),
    "gold": (255, 183, 3, 255),
    "green": (6, 214, 160, 255),
    "lime": (155, 229, 100, 255),
    "teal": (17, 138, 178, 255),
    "blue": (58, 134, 255, 255),
    "sky": (144, 224, 239, 255),
    "purple": (131, 56, 236, 255),
    "pink": (255, 93, 143, 255),
    "wood": (214, 160, 110, 255),
    "darkwood": (150, 100, 66, 255),
    "bronze": (205, 127, 50, 255),
    "silver": (192, 202, 214, 255),
    "skin1": (255, 219, 172, 255),
    "skin2": (224, 172, 105, 255),
    "skin3": (141, 85, 36, 255),
}


def shade(c, f):
    """Darker (f < 1) or lighter (f > 1) version of a colour."""
    r, g, b, a = c
    if f < 1:
        return (int(r * f), int(g * f), int(b * f), a)
    return (int(r + (255 - r) * (f - 1)), int(g + (255 - g) * (f - 1)), int(b + (255 - b) * (f - 1)), a)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.im = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.im)

    @staticmethod
    def _s(v):
        return [x * SS for x in v]

    def rect(self, x0, y0, x1, y1, fill, r=0, ol=OL, outline=OUTLINE):
        self.d.rounded_rectangle(self._s([x0, y0, x1, y1]), radius=r * SS, fill=fill,
                                 outline=outline if ol else None, width=int(ol * SS))

    def ell(self, x0, y0, x1, y1, fill, ol=OL, outline=OUTLINE):
        self.d.ellipse(self._s([x0, y0, x1, y1]), fill=fill, outline=outline if ol else None, width=int(ol * SS))

    def circle(self, cx, cy, r, fill, ol=OL, outline=OUTLINE):
        self.ell(cx - r, cy - r, cx + r, cy + r, fill, ol, outline)

    def poly(self, pts, fill, ol=OL, outline=OUTLINE):
        flat = [(x * SS, y * SS) for x, y in pts]
        self.d.polygon(flat, fill=fill, outline=outline if ol else None, width=int(ol * SS) if ol else 1)

    def line(self, pts, color=OUTLINE, w=OL):
        flat = [(x * SS, y * SS) for x, y in pts]
        self.d.line(flat, fill=color, width=int(w * SS), joint="curve")
        r = w * SS / 2
        for x, y in (flat[0], flat[-1]):
            self.d.ellipse([x - r, y - r, x + r, y + r], fill=color)

    def arc(self, x0, y0, x1, y1, start, end, color=OUTLINE, w=OL):
        self.d.arc(self._s([x0, y0, x1, y1]), start, end, fill=color, width=int(w * SS))

    def pieslice(self, x0, y0, x1, y1, start, end, fill, ol=OL):
        self.d.pieslice(self._s([x0, y0, x1, y1]), start, end, fill=fill, outline=OUTLINE if ol else None,
                        width=int(ol * SS))

    def text(self, x, y, s, font, fill, anchor="mm", stroke=0):
        self.d.text((x * SS, y * SS), s, font=font, fill=fill, anchor=anchor, stroke_width=stroke * SS,
                    stroke_fill=OUTLINE)

    def paste(self, other, x, y):
        """Draws another canvas (same super-sampling) onto this one at output pixel x, y."""
        self.im.alpha_composite(other.im, (int(x * SS), int(y * SS)))

    def image(self):
        return self.im.resize((self.w, self.h), Image.LANCZOS)
