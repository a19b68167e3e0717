#include "floor/ItemButton.h"

#include <string>

#include "content/Items.h"
#include "floor/ChangeProduct.h"
#include "floor/EditSetProducts.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "platform/UI.h"
#include "ui/ScrollController.h"

void ItemButton::RemapReferences(const CloneMap& m) {
    m.Remap(price);
    m.Remap(nameText);
    m.Remap(sprite);
    m.Remap(myImg);
}

void ItemButton::SetButton(Items* itemx) {
    item = itemx;
    if (!item) return;
    if (price) price->text = std::to_string(item->price) + "$";
    if (nameText) nameText->text = item->Name;
    if (sprite) sprite->sprite = item->Icon;
    const bool onSale = Links::saleOf && Links::saleOf(item).has_value();
    if (myImg) myImg->color = onSale ? saleColor : Color::white();
}

void ItemButton::ResetButton() { SetButton(item); }

void ItemButton::ShowAway(bool away) {
    if (away == shownAway_) return;
    shownAway_ = away;
    if (price) price->enabled = !away;
    if (nameText) nameText->enabled = !away;
    // The icon alone fills the card, so the half-size neighbour still shows what it is. The
    // icon hangs from the card's bottom edge; away it moves to the card's middle.
    if (sprite)
        if (auto* rt = sprite->gameObject->GetComponent<RectTransform>()) {
            if (away) {
                iconHome_ = rt->anchoredPosition;
                auto* card = gameObject->GetComponent<RectTransform>();
                if (card) rt->anchoredPosition = {iconHome_.x, card->sizeDelta.y * (0.5f - rt->anchorMin.y)};
            } else {
                rt->anchoredPosition = iconHome_;
            }
            const float s = away ? 2.2f : 1.f;
            sprite->gameObject->transform().localScale = {s, s, 1};
        }
    if (auto* b = gameObject->GetComponent<Button>()) b->enabled = !away;
}

void ItemButton::OnClick() {
    Links::Call(Links::playButton);
    if (center) {
        if (ScrollController::instance) ScrollController::instance->SetCentering(gameObject);
        return;
    }
    TableComponnent* table = EditSetProducts::SelectedTable();
    if (!table || !item) return;
    if (table->item && table->item != item) {
        if (ChangeProduct::instance) ChangeProduct::instance->SetChange(table->item, item);
        return;
    }
    table->item = item;
    // Saved a moment later like a change of stock, and at once if the app goes to the background,
    // so a relaunch right after the choice keeps it.
    Links::Call(Links::stockChanged);
    if (EditSetProducts* panel = EditSetProducts::instance) {
        panel->SetActiveItem();
        panel->SetProducts(table);
    }
    if (Links::TutorialRuns() && Links::TutorialStep() == 3 && Links::showTutorialStep) Links::showTutorialStep(4);
}
