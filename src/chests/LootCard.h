#pragma once
#include "chests/Loot.h"
#include "platform/GameObject.h"

class Image;
class Text;
class UIGradient;

// One card slot of the reward window.
class LootCard : public Behaviour<LootCard> {
public:
    Image* icon = nullptr;
    Text* text = nullptr;
    UIGradient* borderGradient = nullptr;
    Loot myLoot;

    void RemapReferences(const CloneMap& m) override {
        m.Remap(icon);
        m.Remap(text);
        m.Remap(borderGradient);
    }
    // Shows the card with `loot`.
    void Init(const Loot& loot);
    // Text, icon, icon colour and border from myLoot.
    void SetCard();
};
