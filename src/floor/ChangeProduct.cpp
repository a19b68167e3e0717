/*
 * Holds a proposed product switch between question and answer: SetChange stores both products and
 * shows the prompt, while AcceptChange and DeclineChange clear them and hide it. Accepting then
 * sells the old stock, gives the selected table the new product, refreshes the panel and saves the
 * floor, in that order.
 */
#include "floor/ChangeProduct.h"

#include "content/Items.h"
#include "floor/EditSetProducts.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "platform/Animator.h"
#include "platform/UI.h"

void ChangeProduct::RemapReferences(const CloneMap& m) {
    m.Remap(imageProduct1);
    m.Remap(imageProduct2);
}

void ChangeProduct::Awake() { PublishInstanceNamed("ChangeProduct"); }

void ChangeProduct::Trigger(const char* set, const char* reset) {
    if (auto* anim = gameObject->GetComponent<Animator>()) {
        // The opposite trigger is cleared as well, so a request still waiting from before cannot
        // undo this one.
        anim->SetTrigger(set);
        anim->ResetTrigger(reset);
    }
}

void ChangeProduct::SetChange(Items* item1, Items* item2) {
    if (imageProduct1) imageProduct1->sprite = item1 ? item1->Icon : nullptr;
    if (imageProduct2) imageProduct2->sprite = item2 ? item2->Icon : nullptr;
    item1_ = item1;
    item2_ = item2;
    Trigger("Show", "Hide");
}

void ChangeProduct::AcceptChange() {
    // Only a pending change is applied; a second press does nothing more than close.
    Items* next = item2_;
    item1_ = item2_ = nullptr;
    Trigger("Hide", "Show");
    if (!next) return;
    EditSetProducts* panel = EditSetProducts::instance;
    TableComponnent* table = EditSetProducts::SelectedTable();
    // Sold before the item is replaced, while the table still holds the old product.
    if (panel) panel->SellAllProducts();
    if (table) table->item = next;
    if (panel) {
        panel->SetActiveItem();
        if (table) panel->SetProducts(table);
    }
    if (SaveController::instance)
        SaveController::instance->SaveGrid();
    else
        Links::Call(Links::saveGrid);
}

void ChangeProduct::DeclineChange() {
    item1_ = item2_ = nullptr;
    Trigger("Hide", "Show");
}
