/*
 * Fills the edit panel for a table or a decoration and carries out its buy, refill, sell and
 * rotate actions. SetProducts stores the table in tableComp and SetDecor the decoration in
 * decorComp; the button handlers act on these stored pointers, so they do nothing useful until one
 * has been set. A stock change settles the money first, then alters actualProducts, redraws the
 * table with SetSprite and refreshes the labels through SetActiveItem. Purchases end with a save
 * of the whole floor, while taking a unit off only signals stockChanged.
 */
#include "floor/EditSetProducts.h"

#include <algorithm>
#include <string>

#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/EditGrid.h"
#include "floor/ItemButton.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "ui/ScrollController.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

namespace {
std::string Dollars(int32_t v) { return std::to_string(v) + "$"; }
void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}
void SetInteractable(Selectable* s, bool on) {
    if (s) s->interactable = on;
}
// One unit fits per entry in the item's positions list, so 8 positions mean a capacity of 8. No
// table or no item gives 0.
int32_t CapacityOf(const TableComponnent* t) {
    return t && t->item ? static_cast<int32_t>(t->item->positions.size()) : 0;
}
// TutorialStep() answers 0 when its link is unwired, so the step number counts only together with
// TutorialRuns().
bool TutorialAt(int step) { return Links::TutorialRuns() && Links::TutorialStep() == step; }
void NextTutorialStep() {
    if (Links::showTutorialStep) Links::showTutorialStep(Links::TutorialStep() + 1);
}
}  // namespace

// The defaulted copy constructor copies plain addresses, so a new scene pointer needs its own line
// here. tableComp and decorComp are set at run time by SetProducts and SetDecor.
void EditSetProducts::RemapReferences(const CloneMap& m) {
    m.Remap(productParent);
    m.Remap(scrollScript);
    m.Remap(iconOfProduct);
    m.Remap(textOfProduct);
    m.Remap(RefillButton);
    m.Remap(RefillText);
    m.Remap(ammountText);
    m.Remap(buyPriceText);
    m.Remap(sellPriceText);
    m.Remap(AddButton);
    m.Remap(AddText);
    m.Remap(SellButton);
    m.Remap(SellTableText);
    m.Remap(tableGO);
    m.Remap(decorGO);
    m.Remap(sellDecorPriceText);
    m.Remap(refillToggle);
}

void EditSetProducts::Awake() {
    if (!PublishInstanceNamed("EditSetProducts")) return;
    // Both links look instance up when called instead of capturing this object, so they do nothing
    // while no panel is published.
    Links::openStocking = [](TableComponnent* t) {
        if (!instance) return;
        instance->SetProducts(t);
        instance->SetActiveItem();
    };
    Links::sellAllProducts = [] {
        if (instance) instance->SellAllProducts();
    };
}

// Reads the cell afresh from edit mode's x and y and does not use tableComp. ItemButton::OnClick
// gets the table for a chosen product from here. A decoration cell or a missing controller gives
// null.
TableComponnent* EditSetProducts::SelectedTable() {
    if (!CreateGrid::instance || !EditGrid::instance) return nullptr;
    Grid* cell = CreateGrid::instance->Cell(EditGrid::instance->x, EditGrid::instance->y);
    return cell && cell->type == GridType::table ? cell->table : nullptr;
}

void EditSetProducts::SaveFloor() {
    if (SaveController::instance)
        SaveController::instance->SaveGrid();
    else
        Links::Call(Links::saveGrid);
}

void EditSetProducts::SetProducts(TableComponnent* tableObj) {
    Links::Call(Links::checkIntersticial);
    SaveLinks::SetPularityPoints();
    if (tableGO) tableGO->SetActive(true);
    if (decorGO) decorGO->SetActive(false);
    // Must be set before SetActiveItem below, which reads the product and stock from it.
    tableComp = tableObj;
    // The buttons are a fixed set that is reused, so all go off first; those the loop doesn't
    // reach stay hidden.
    if (productParent)
        for (auto& child : productParent->children()) child->SetActive(false);
    if (productParent && tableObj && CreateTablesUI::instance) {
        const CreateTablesUI* cat = CreateTablesUI::instance;
        size_t n = 0;
        const auto& children = productParent->children();
        for (const ItemLock& lock : cat->items) {
            Items* product = lock.item;
            if (!product || product->table != tableObj->table) continue;
            // The product already on the table is left out of the choices. If A is on the table, B
            // is locked and C is free, C gets button 0, because n moves on only for products that
            // are shown.
            if (cat->CheckIfLocked(product) || product == tableObj->item) continue;
            // Tested after the filters, so the warning comes only when a product that should be
            // shown has no button left.
            if (n >= children.size()) {
                Debug::LogWarning("not enough product buttons for " + product->Name);
                break;
            }
            GameObject* child = children[n].get();
            child->SetActive(true);
            if (auto* button = child->GetComponent<ItemButton>()) button->SetButton(product);
            ++n;
        }
    }
    SetActiveItem();
    // Runs last, when it is settled which buttons are active.
    if (scrollScript) scrollScript->SetChilds();
}

// Refreshes the product, stock and price displays without rebuilding the carousel, so it also
// serves after each change of stock.
void EditSetProducts::SetActiveItem() {
    Items* product = tableComp ? tableComp->item : nullptr;
    if (product) {
        if (iconOfProduct) iconOfProduct->sprite = product->Icon;
        SetText(textOfProduct, product->Name);
    } else {
        if (iconOfProduct) iconOfProduct->sprite = nullptr;
        SetText(textOfProduct, "No product");
    }
    SetRefill();
    if (tableComp) tableComp->TurnOnAnimator();
}

void EditSetProducts::SetRefill() {
    if (!tableComp) return;
    Items* product = tableComp->item;
    if (!product) {
        if (refillToggle) {
            // The silent setter shows the state without raising the toggle's change event; a
            // refresh is not a choice by the player.
            refillToggle->SetIsOnWithoutNotify(false);
            refillToggle->interactable = false;
        }
        SetInteractable(SellButton, false);
        SetText(SellTableText, "-");
        SetInteractable(RefillButton, false);
        SetText(RefillText, "-");
        SetInteractable(AddButton, false);
        SetText(AddText, "-");
        SetText(sellPriceText, "-");
        SetText(buyPriceText, "-");
        SetText(ammountText, "-/-");
        if (iconOfProduct) iconOfProduct->gameObject->SetActive(false);
        return;
    }
    const int32_t price = product->price;
    const int32_t s = tableComp->actualProducts;
    const int32_t c = CapacityOf(tableComp);
    const int32_t tablePrice = tableComp->table ? tableComp->table->price : 0;
    if (iconOfProduct) iconOfProduct->gameObject->SetActive(true);
    SetInteractable(RefillButton, true);
    // With a price of 20 and 3 of 8 units in stock this shows 20 * (8 - 3) = 100$.
    SetText(RefillText, Dollars(price * (c - s)));
    SetInteractable(AddButton, true);
    SetText(AddText, Dollars(price));
    SetInteractable(SellButton, true);
    // The table's own refund plus one refund per unit. The unit refund is worked out first and
    // then multiplied, which matches SubstractProduct paying unit by unit.
    SetText(SellTableText,
            Dollars(MoneyController::GetRefundPrice(tablePrice) + MoneyController::GetRefundPrice(price) * s));
    SetText(sellPriceText, Dollars(MoneyController::GetPrice(price)));
    SetText(buyPriceText, Dollars(price));
    SetText(ammountText, std::to_string(s) + "/" + std::to_string(c));
    if (refillToggle) {
        refillToggle->SetIsOnWithoutNotify(tableComp->autoRefill);
        refillToggle->interactable = true;
    }
    // Overrides the labels set above: at full stock the refill would read 0$, and above the
    // capacity a negative sum.
    if (s >= c) {
        SetInteractable(RefillButton, false);
        SetText(RefillText, "-");
        SetInteractable(AddButton, false);
        SetText(AddText, "-");
    }
}

void EditSetProducts::SetDecor(DecorComponent* decorObj) {
    Links::Call(Links::checkIntersticial);
    if (tableGO) tableGO->SetActive(false);
    if (decorGO) decorGO->SetActive(true);
    decorComp = decorObj;
    // A missing decoration or record counts as price 0.
    const int32_t price = decorObj && decorObj->decor ? decorObj->decor->price : 0;
    SetText(sellDecorPriceText, Dollars(MoneyController::GetRefundPrice(price)));
}

void EditSetProducts::AutoRefillToggle() {
    if (!refillToggle) return;
    if (Links::TutorialRuns()) {
        // Automatic refill can't be switched on during the tutorial; the tick is taken back
        // silently so that this doesn't count as another change.
        refillToggle->SetIsOnWithoutNotify(false);
        return;
    }
    if (!tableComp) return;
    tableComp->autoRefill = refillToggle->isOn;
    SaveFloor();
}

void EditSetProducts::RotateTable() {
    // The table redraws itself and asks for the save, so neither is repeated here.
    if (tableComp) tableComp->RotateTable();
}

void EditSetProducts::RotateDecor() {
    if (decorComp) decorComp->RotateDecor();
}

void EditSetProducts::RefillAllProducts() {
    if (TutorialAt(4)) NextTutorialStep();
    if (!tableComp || !tableComp->item || !MoneyController::instance) return;
    // Never a negative payment, even for a stock above the capacity.
    const int32_t d = std::max(CapacityOf(tableComp) - tableComp->actualProducts, 0);
    // Lives until the function returns, so it spans both the payment and SaveFloor at the end.
    // Declare it before any money is taken.
    SaveTogether together;  // the payment and the stock
    // A refused payment leaves the stock as it was and edit mode open.
    if (!MoneyController::instance->SubstractMoney(tableComp->item->price * d)) {
        Debug::Log("nemas peniaze");
        return;
    }
    Links::Call(Links::checkIntersticial);
    tableComp->actualProducts += d;
    tableComp->SetSprite();
    SetActiveItem();
    if (EditGrid::instance) EditGrid::instance->CancelEditMode();
    SaveFloor();
}

void EditSetProducts::AddOneProduct() {
    // Step 3 ends by choosing a product and step 4 by a full refill, so single units are refused
    // in both.
    if (TutorialAt(3) || TutorialAt(4)) return;
    if (!tableComp || !tableComp->item || !MoneyController::instance) return;
    // The button is off at full stock; the stock never goes past the capacity from here.
    if (tableComp->actualProducts >= CapacityOf(tableComp)) return;
    const int32_t price = tableComp->item->price;
    // Checked ahead of the payment so that a short wallet gets the UI's reaction and skips the
    // interstitial check.
    if (MoneyController::instance->money < price) {
        Debug::Log("nemas peniaze");
        if (UIController::instance) UIController::instance->MoneySubstract();
        return;
    }
    Links::Call(Links::checkIntersticial);
    SaveTogether together;
    // The payment's own answer still decides; the stock rises only when the money was taken.
    if (!MoneyController::instance->SubstractMoney(price)) return;
    tableComp->actualProducts += 1;
    tableComp->SetSprite();
    SetActiveItem();
    SaveFloor();
}

void EditSetProducts::SubstractProduct() {
    if (!tableComp || tableComp->actualProducts <= 0) return;
    const int32_t price = tableComp->item ? tableComp->item->price : 0;
    // The coin carries the refund as its amount, unlike the coin of a customer sale in
    // TableComponnent::SellItem, which carries 0.
    if (CoinsController::instance)
        CoinsController::instance->SetCoin(tableComp->transform().position(), MoneyController::GetRefundPrice(price));
    tableComp->actualProducts -= 1;
    tableComp->SetSprite();
    SetActiveItem();
    // The refund is paid; the unit must not come back on the next launch.
    Links::Call(Links::stockChanged);
}

// Each pass lowers a positive stock by one, so the loop ends at 0. Five units give five refunds,
// five redraws and five stockChanged signals.
void EditSetProducts::SellAllProducts() {
    while (tableComp && tableComp->actualProducts > 0) SubstractProduct();
}
