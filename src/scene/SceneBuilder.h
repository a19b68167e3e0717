#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/Animator.h"

#include "platform/Math.h"
#include "platform/Sprite.h"
#include "platform/UI.h"

class GameObject;
class Scene;

// Helpers for building interface trees in code.
namespace Build {
// An object with a RectTransform anchored at `anchor` of its parent.
GameObject* Rect(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                 Vector2 pivot = {0.5f, 0.5f});
// An object stretched over its parent with insets.
GameObject* Stretch(GameObject* parent, const std::string& name, float l = 0, float b = 0, float r = 0, float t = 0);
Image* AddImage(GameObject* g, const std::string& sprite, Color color = Color::white(), Image::Type type = Image::Type::Simple);
Text* AddText(GameObject* g, const std::string& text, float size, Color color = Color::white(),
              TextAnchor align = TextAnchor::MiddleCenter);
// Animation clips written in code: a named clip of a length, a track on it, flat-tangent keys.
std::shared_ptr<AnimationClip> Clip(const std::string& name, float length);
void Track(AnimationClip& clip, const std::string& path, AnimProperty property, AnimationCurve curve);
AnimationCurve Keys(std::initializer_list<std::pair<float, float>> keys);
// A text that shrinks to fit its box, never under 12 sp.
Text* Label(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& text, float fontSize, Color color, TextAnchor align = TextAnchor::MiddleCenter);
// How a text button's label sits: inset from the button's sides, its size, and whether it may
// break onto a second line (one line that shrinks reads better than a word broken in two).
struct LabelStyle {
    float inset = 10;
    float fontSize = 44;
    bool wrap = false;
};
// A sliced button with a white bold label that shrinks to fit (never under 12 sp) and a tap area
// of at least 50 dp. The label is made when there is text or `labelOut` asks for it.
Button* TextButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                   const std::string& sprite, const std::string& label, std::function<void()> onClick,
                   LabelStyle style = {}, Text** labelOut = nullptr);
// Makes a small control easier to hit: a clear child around it, at least `minimum` big (canvas
// units), that takes its taps. 150 units is 50 dp on a phone (3 units per dp).
void HitPad(GameObject* g, Vector2 minimum = {150, 150});
// A window's "Show" and "Hide" (and optionally "Reward" and "Unlock") animations: the window's
// root keeps the animator running, its child "Panel" is what shows and takes hits.
// `scaled` is the child that grows and shrinks; "Panel" always switches on and off.
Animator* AddWindowAnimator(GameObject* window, bool reward = false, bool unlock = false,
                            const std::string& scaled = "Panel");
// A root canvas with the reference resolution.
GameObject* Canvas(Scene& scene, const std::string& name, int sortingOrder = 0);
// The sprite the scene settings name, or the named asset when the settings leave it out.
SpriteRef SpriteOr(SpriteRef set, const char* name);
// A word under a button of the bottom row; it belongs to the button, so a tap on it counts too.
Text* Caption(GameObject* button, const std::string& words);

// The bottom row of buttons over the street, left to right: Unlocks, Decor, Shop, Move, Goals,
// Next shop. The row stays off the shop floor, which on a phone fills the width above it.
namespace MenuRow {
constexpr float y = 155;     // centre of the row above the screen's bottom edge
constexpr float step = 176;  // from one button's centre to the next
enum Slot { Unlocks, Decor, Shop, Move, Goals, NextShop };
constexpr float X(Slot slot) { return (static_cast<float>(slot) - 2.5f) * step; }
}  // namespace MenuRow
}  // namespace Build
