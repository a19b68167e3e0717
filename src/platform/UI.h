#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

// A list of callbacks fired together (a button's click, a slider's change ...).
template <class... Args>
class UIEvent {
public:
    int AddListener(std::function<void(Args...)> fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) { listeners_.erase(it); return; }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(Args... args) const {
        auto copy = listeners_;  // a listener may change the list
        for (auto& l : copy) l.second(args...);
    }
    size_t count() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, std::function<void(Args...)>>> listeners_;
    int nextId_ = 1;
};

// 2D affine map used for the interface tree (canvas units).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx ; y' = b x + d y + ty
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool Invert(Affine2& out) const;
    static Affine2 Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2 Rotate(float degrees);
};

// Placement of an interface element inside its parent's rectangle, in reference-canvas units.
// The object's transform adds its localScale and z rotation around the pivot, and its
// localPosition as an extra offset (animations use it), normally zero.
class RectTransform : public Behaviour<RectTransform> {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // Convenience: anchor to a point of the parent (both anchors equal) with a size.
    void SetAnchor(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotPoint = {0.5f, 0.5f});
    // Stretch over the parent with insets (left, bottom, right, top).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // Results of the last layout pass.
    Rect rect;         // local rectangle, relative to the pivot point (unscaled)
    Affine2 toCanvas;  // local -> canvas units
    Vector2 size() const { return {rect.width, rect.height}; }
    // Corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
    void GetScreenCorners(Vector2 out[4]) const;
    Vector2 ScreenCenter() const;
    bool ContainsScreenPoint(Vector2 screen) const;
    Vector2 ScreenToLocal(Vector2 screen) const;
    float canvasScale = 1.f;  // canvas unit -> pixel, copied from the canvas at layout
};

// Root of an interface tree; scales the reference resolution to the screen so the whole
// reference area fits and extra screen space widens or heightens the canvas.
class Canvas : public Behaviour<Canvas> {
public:
    Vector2 referenceResolution{1080, 1920};
    int sortingOrder = 0;
    float scaleFactor() const;
    Vector2 size() const;  // canvas units
    // Lays out every RectTransform below this canvas.
    void Layout();
    // Lays out `g` with everything below it, and the elements between it and its canvas, exactly
    // as Layout would; the rest of the canvas keeps its last layout. For code that moves one part
    // of the interface and reads it back within a frame.
    static void LayoutBranch(GameObject* g);
};

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
};

// Hundreds of images make up the interface: the small fields come first, filling the bytes left
// after Graphic's, so an image fits a 72-byte block.
class Image : public Behaviour<Image, Graphic> {
public:
    enum class Type : uint8_t { Simple, Sliced, Filled };
    enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
    bool fillClockwise = true;
    bool preserveAspect = false;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int8_t fillOrigin = 0;  // horizontal: 0 left, 1 right; radial: 0 bottom, 1 right, 2 top, 3 left
    float fillAmount = 1.f;
    SpriteRef sprite = nullptr;
};

enum class TextAnchor : uint8_t { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Text with rich-text tags: <color=#RRGGBB>..</color>, <b>..</b>, <size=N>..</size> and inline
// sprites <sprite name="btc" color=#FFFFFF>.
class Text : public Behaviour<Text, Graphic> {
public:
    Text() { raycastTarget = false; }
    // The flags first, in the bytes left after Graphic's (a text then fits a 120-byte block).
    bool richText = true;
    bool wrap = true;
    bool autoSize = false;  // shrink between minSize and fontSize to fit
    std::string text;
    float fontSize = 48;
    float minSize = 24;
    float lineSpacing = 1.f;
    Color outlineColor = Color::clear();  // drawn behind the glyphs when its alpha > 0
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;

    // The player's text size, applied to every Text when it is laid out. Above 1 a text grows
    // but shrinks back to fit its box (never below its normal size); below 1 it shrinks, though
    // not under `scaleFloor` (canvas units) unless it was already smaller.
    static inline float globalScale = 1.f;
    static inline float scaleFloor = 0.f;
};

// Anything the player can press. `interactable` off greys it and ignores presses.
class Selectable : public Component {
public:
    bool interactable = true;
    bool IsInteractable() const;  // also checks CanvasGroups above
    // Sound clip played on press; empty plays the event system's default clip.
    std::string clickSound;
    // Off for a control whose own handler plays the press sound, so it is heard once.
    bool clickSoundOnPress = true;
};

class Button : public Behaviour<Button, Selectable> {
public:
    UIEvent<> onClick;
    // A copied button keeps its listeners only if they don't point into the template; scene code
    // adds listeners after copying.
    Button() = default;
    Button(const Button& o) : Behaviour<Button, Selectable>(o) {}
    // Presses the button as the player would (checks interactable).
    void Press();
};

class Toggle : public Behaviour<Toggle, Selectable> {
public:
    bool isOn = false;
    UIEvent<bool> onValueChanged;
    // Draws the switch for its state. Runs on every change, notified or not, so the switch
    // never shows another state than it holds.
    std::function<void(bool)> look;
    Toggle() = default;
    Toggle(const Toggle& o) : Behaviour<Toggle, Selectable>(o), isOn(o.isOn) {}
    void SetIsOn(bool on);                  // fires onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on) {
        isOn = on;
        if (look) look(on);
    }
};

class Slider : public Behaviour<Slider, Selectable> {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    float value() const { return value_; }
    void SetValue(float v);                 // clamps, fires onValueChanged when it changes
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    UIEvent<float> onValueChanged;
    RectTransform* fillRect = nullptr;      // stretched to the value
    RectTransform* handleRect = nullptr;    // moved to the value
    Slider() = default;
    Slider(const Slider& o);
    void RemapReferences(const CloneMap& m) override { m.Remap(fillRect); m.Remap(handleRect); }
    // Sets the value from a screen point (dragging the handle).
    void SetFromScreen(Vector2 screen);
    void UpdateVisuals();

private:
    float value_ = 0;
};

class InputField : public Behaviour<InputField, Selectable> {
public:
    std::string text;
    int characterLimit = 0;  // 0 = none
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;
    UIEvent<const std::string&> onSubmit;
    InputField() = default;
    InputField(const InputField& o);
    void RemapReferences(const CloneMap& m) override { m.Remap(textComponent); m.Remap(placeholder); }
    void SetText(const std::string& t);      // fires onValueChanged
    void Submit();                           // fires onSubmit then onEndEdit
    bool isFocused() const { return focused == this; }
    void Update() override;  // keeps the shown text in step
    static inline InputField* focused = nullptr;
    ~InputField() override { if (focused == this) focused = nullptr; }
};

// A scrolling area: dragging moves `content` inside the viewport (this object's rectangle), with
// inertia and clamping at the ends.
class ScrollRect : public Behaviour<ScrollRect> {
public:
    RectTransform* content = nullptr;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of speed kept after one second
    bool clampToBounds = true;
    Vector2 velocity{0, 0};           // canvas units per second
    bool dragging = false;
    UIEvent<> onBeginDrag;
    UIEvent<> onEndDrag;
    UIEvent<Vector2> onValueChanged;  // normalized position

    ScrollRect() = default;
    ScrollRect(const ScrollRect& o);
    void RemapReferences(const CloneMap& m) override { m.Remap(content); }
    void StopMovement() { velocity = {0, 0}; }
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);

    // Pointer side (called by the event system).
    void BeginDrag();
    void Drag(Vector2 canvasDelta);
    void EndDrag();
    void Update() override;

private:
    void Clamp();
    Vector2 lastDragVelocity_{0, 0};
};

// Two colours blended top to bottom.
struct ColorGradient {
    Color top = Color::white();
    Color bottom = Color::white();
    bool operator==(const ColorGradient&) const = default;
};

// Tints the Image or Text on the same object with a vertical gradient (card borders, chests).
class UIGradient : public Behaviour<UIGradient> {
public:
    ColorGradient gradient;
};

// Opacity, interactivity and hit-testing of a whole subtree.
class CanvasGroup : public Behaviour<CanvasGroup> {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Clips drawing and hit-testing of its subtree to its rectangle.
class RectMask2D : public Behaviour<RectMask2D> {};

class Scene;

// Pointer handling of the interface: hit tests, presses, clicks and drags. One per runtime.
class EventSystem {
public:
    // Lays out all canvases, then handles this frame's pointer input (mouse or first touch).
    void Process(Scene& scene);
    // Lays out every active canvas of the scene.
    static void LayoutAll(Scene& scene);
    // Headless runs lay out only on frames with pointer activity (nothing is drawn).
    bool layoutEveryFrame = true;
    // True when the pointer (mouse, or the finger `fingerId`) is over an interface element that
    // takes hits. Valid for the current frame.
    static bool IsPointerOverGameObject(int fingerId = -1);
    // Topmost element that takes hits at a screen point, or none.
    static GameObject* HitTest(Scene& scene, Vector2 screen);
    // Plays button sounds: set by the scene (the sound controller).
    static inline std::function<void(const std::string& clip)> playClickSound;
    static inline std::string defaultClickSound = "button";
    static inline float dragThresholdPixels = 12.f;

private:
    GameObject* pressed_ = nullptr;
    ScrollRect* scroll_ = nullptr;
    Slider* slider_ = nullptr;
    Vector2 pressPos_, lastPos_;
    bool pointerDown_ = false;
    bool draggingScroll_ = false;
    int pointerFinger_ = -1;
    Scene* laidOut_ = nullptr;
    static inline Scene* scene_ = nullptr;
};
