#pragma once
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

class Scene;
class GameObject;

// A corner of a triangle. `position` is in screen pixels with the origin at the top-left (the
// way the renderer wants it). `uv` is 0..1 across the source with v = 0 at its bottom: across the
// sprite's region for sprites, across the rendered text for text.
struct DrawVertex {
    Vector2 position;
    Color color;
    Vector2 uv;
};

// One textured (or plain) set of triangles.
struct DrawCommand {
    enum class Source { Solid, Sprite, Text };
    Source source = Source::Solid;
    SpriteRef sprite = nullptr;  // Source::Sprite
    std::string text;            // Source::Text: one run of glyphs, drawn white and tinted
    float pixelSize = 0;         // Source::Text: font size in pixels
    bool bold = false;
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;
    // When the vertices are an n x n grid of quads (row by row from the bottom), n; else 0.
    // A renderer may then draw the cells as rectangles if the grid is axis-aligned.
    int grid = 0;
    bool clipped = false;
    Rect clip;  // screen pixels, top-left origin: x, y is the top-left corner
    bool world = false;
    const GameObject* owner = nullptr;
};

// Everything a frame draws, back to front.
struct DrawList {
    Color clearColor = Color::black();
    std::vector<DrawCommand> commands;
    // The first `staticCount` commands are the world's layers below the characters (background,
    // floor, objects): they change only when the floor or the camera does, so a renderer may
    // keep them drawn and compare.
    size_t staticCount = 0;
    // How the world met the screen: screen = world * worldScale + worldOffset, each axis on its
    // own (y is negative: the screen's y runs down). Zero when no camera drew the world.
    Vector2 worldScale, worldOffset;
    // Commands of earlier frames, kept with their storage for the next build.
    std::vector<DrawCommand> spare;

    // The world sprites through the main camera (by sorting layer, order, then higher world y
    // behind), then the canvases by sorting order. Screen size in pixels.
    static DrawList Build(Scene& scene, const IFontMetrics& metrics, int screenWidth, int screenHeight);
    // The same into a list kept from frame to frame, reusing its storage.
    static void Build(Scene& scene, const IFontMetrics& metrics, int screenWidth, int screenHeight, DrawList& into);
    // A fresh command at the end (storage from `spare` when there is some), and dropping it again.
    DrawCommand& Add();
    void DropLast();
};
