#pragma once
#include "platform/GameObject.h"
#include "platform/Math.h"

struct Items;
class Text;
class Image;

// One product button of the stocking panel's carousel.
class ItemButton : public Behaviour<ItemButton> {
public:
    Items* item = nullptr;
    Text* price = nullptr;
    Text* nameText = nullptr;
    Image* sprite = nullptr;
    Image* myImg = nullptr;
    Color saleColor{1.f, 0.85f, 0.35f, 1.f};
    // Set by the carousel while the button is away from the centre.
    bool center = false;

    ItemButton() = default;
    ItemButton(const ItemButton& o) = default;
    void RemapReferences(const CloneMap& m) override;

    void SetButton(Items* itemx);
    void ResetButton();
    void OnClick();
    // Away from the centre the card shows only its icon (its words would be too small to read)
    // and leaves its taps to the carousel's tap zones over it.
    void ShowAway(bool away);

private:
    bool shownAway_ = false;
    Vector2 iconHome_{0, 0};
};
