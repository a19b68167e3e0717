/*
 * Turns one prize into a visible card. Init stores a copy of the prize and SetCard derives the
 * whole look from it, so a reused card keeps nothing of its previous prize. Amounts take their
 * picture from LootboxController, catalogue prizes from their own record, and colours come from
 * the controller in both cases.
 */
#include "chests/LootCard.h"

#include "chests/LootboxController.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "platform/UI.h"

void LootCard::Init(const Loot& loot) {
    gameObject->SetActive(true);
    myLoot = loot;
    SetCard();
}

void LootCard::SetCard() {
    // May be null; the amount pictures are then null, the icon is white and the border keeps its
    // gradient.
    LootboxController* lc = LootboxController::instance;
    std::string label;
    SpriteRef picture = nullptr;
    switch (myLoot.type) {
        case LootType::money:
            label = std::to_string(myLoot.integer) + "$";
            picture = lc ? lc->moneySprite : nullptr;
            break;
        case LootType::keys:
            label = std::to_string(myLoot.integer) + " <sprite name=\"btc\" color=#414141>";
            picture = lc ? lc->keySprite : nullptr;
            break;
        case LootType::bitcoin:
            label = std::to_string(myLoot.integer) + "B";
            picture = lc ? lc->btcSprite : nullptr;
            break;
        case LootType::item:
            // A prize without its record leaves the label empty and the picture null, which still
            // overwrite the old ones below.
            if (myLoot.item) {
                label = myLoot.item->Name;
                picture = myLoot.item->Icon;
            }
            break;
        case LootType::table:
            if (myLoot.table) {
                label = myLoot.table->Name;
                picture = myLoot.table->Icon;
            }
            break;
        case LootType::decor:
            if (myLoot.decor) {
                label = myLoot.decor->Name;
                picture = myLoot.decor->Icon;
            }
            break;
    }
    if (text) text->text = label;
    if (icon) {
        icon->sprite = picture;
        icon->color = lc ? lc->GetIconColor(myLoot.type) : Color::white();
    }
    if (borderGradient && lc) borderGradient->gradient = lc->GetBorderColor(myLoot.type);
}
