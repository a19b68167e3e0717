#pragma once
#include <vector>

#include "platform/GameObject.h"

class Image;
class Button;

// The player's text size (Small, Normal or Large), kept in the preferences as "textSize" and
// applied to every text of the interface at once.
class TextSizeChoice : public Behaviour<TextSizeChoice> {
public:
    static constexpr int kCount = 3;
    static constexpr float kScales[kCount] = {0.85f, 1.f, 1.2f};
    // Small never takes a text under this many canvas units: 12 sp at 3 units per dp.
    static constexpr float kFloor = 36.f;

    std::vector<Button*> options;  // one per size, smallest first
    std::string chosenSprite = "ui_button";
    std::string otherSprite = "ui_button_grey";
    int current = 1;

    TextSizeChoice() = default;
    TextSizeChoice(const TextSizeChoice& o) = default;
    void RemapReferences(const CloneMap& m) override {
        for (auto*& b : options) m.Remap(b);
    }
    void Awake() override;
    // Chooses a size, stores it and applies it.
    void Choose(int index);

private:
    void Apply();
};
