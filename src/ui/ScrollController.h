#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Controller.h"

// Turns a vertical list of product buttons into a snapping wheel: the button nearest the centre
// marker is selected, buttons shrink, fade and slide sideways with their distance from it, and
// when the list is let go it glides until the selected button sits on the marker.
// Positions are the interface's canvas units (the vertical position of an element's pivot).
class ScrollController : public Controller<ScrollController> {
public:
    GameObject* parentContent = nullptr;
    GameObject* center = nullptr;
    std::vector<GameObject*> childs;
    std::vector<float> childsPos;
    int index = 0;
    bool dragging = false;
    float speed = 8.f;
    bool isCentering = false;
    GameObject* blockImage = nullptr;
    float pos = 0;
    // The list's own layout, applied when it is rebuilt (0 leaves the buttons where they are): the
    // shown buttons in a column this far apart, the middle one (the upper of the two middle ones)
    // on the list's origin, so the wheel opens with a neighbour on each side when it has them.
    float spacing = 0;
    // How far a lone button stands to the right of the marker's line: with no neighbours to
    // slide aside for, it can stand in the middle of the view.
    float loneShift = 0;

    ScrollController() = default;
    ScrollController(const ScrollController& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void SetChilds();
    // Where button `i` of `count` rests in the list (its vertical offset from the list's origin).
    static float RestY(int i, int count, float spacing) {
        return static_cast<float>((count - 1) / 2 - i) * spacing;
    }
    void ResetChilds();
    void SetCentering(GameObject* obj);
    void StartDragging() { dragging = true, atRest_ = false; }
    void StopDragging() { dragging = false, atRest_ = false; }
    void ChildsPos();
    void ClosestChild();
    void CalculateScale();
    void SetActualPos();
    void LerpToBttn();

    // Vertical position of an interface element (its pivot), and moving it there.
    static float WorldY(GameObject* g);
    static void SetWorldY(GameObject* g, float y);

private:
    // What a frame of the wheel reads and writes: its own fields, the elements from the canvas
    // down to the list and the marker, and each button's placement, copied bit for bit. When a
    // frame left it as it found it and it is still the same, the next frame would only repeat
    // the same sums.
    size_t Read(std::vector<uint32_t>& buf) const;  // how many words it wrote
    bool Same(size_t now) const {
        return now == restCount_ && std::memcmp(now_.data(), rest_.data(), now * sizeof(uint32_t)) == 0;
    }
    std::vector<uint32_t> rest_;
    std::vector<uint32_t> now_;
    size_t restCount_ = 0;
    bool atRest_ = false;
};
