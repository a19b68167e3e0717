/*
 * Shows one table kind with a few of its products and handles the row's buy and research buttons.
 * The catalogue assigns tableAsset and then calls SetTableUI and SetLockTable. A purchase runs
 * from the room check through the payment to the placement and the save, and any failed check ends
 * it before the table is placed.
 */
#include "progression/TableButton.h"

#include <string>

#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

void TableButton::RemapReferences(const CloneMap& m) {
    m.Remap(tableText);
    m.Remap(price);
    m.Remap(sprite);
    m.Remap(productPrefab);
    m.Remap(productParent);
    // Taken by reference, so the pointers inside the vector itself are replaced.
    for (auto*& im : productsImages) m.Remap(im);
    m.Remap(lockedTable);
    m.Remap(unlockedTable);
    m.Remap(buyButton);
    m.Remap(researchButton);
}

void TableButton::Awake() {
    if (buyButton) buyButton->onClick.AddListener([this] { BuyTable(); });
    if (researchButton) researchButton->onClick.AddListener([this] { GoToReasearch(); });
}

void TableButton::SetTableUI() {
    if (!tableAsset) {
        Debug::Log("nie je priradeny stol");
        return;
    }
    if (tableText) tableText->text = tableAsset->Name;
    if (price) price->text = std::to_string(tableAsset->price) + "$";
    if (sprite) sprite->sprite = tableAsset->Icon;
    // All icons are switched off first, so a table with fewer products shows none left over from
    // an earlier fill.
    for (Image* im : productsImages)
        if (im) im->enabled = false;
    if (!CreateTablesUI::instance) return;
    size_t j = 0;
    for (const auto& entry : CreateTablesUI::instance->items) {
        // At most four products are shown, in catalogue order: of six products with four images,
        // the last two are left out.
        if (j >= 4 || j >= productsImages.size()) break;
        if (!entry.item || entry.item->table != tableAsset) continue;
        if (Image* im = productsImages[j]) {
            im->sprite = entry.item->Icon;
            im->enabled = true;
        }
        ++j;
    }
}

void TableButton::SetLockTable(bool locked) {
    if (auto* bg = gameObject->GetComponent<Image>()) bg->color = locked ? colorLocked : colorUnlocked;
    if (lockedTable) lockedTable->SetActive(locked);
    if (unlockedTable) unlockedTable->SetActive(!locked);
}

void TableButton::BuyTable() {
    if (Links::TutorialRuns() && Links::TutorialStep() == 2 && Links::showTutorialStep) Links::showTutorialStep(3);
    Links::Call(Links::playButton);
    CreateGrid* grid = CreateGrid::instance;
    // Checked before the payment, so a full floor costs the player nothing.
    if (!grid || grid->IsGridFull()) {
        Debug::Log("Fullka");
        if (UIController::instance) UIController::instance->HideShopUI();
        return;
    }
    if (!tableAsset || !MoneyController::instance) return;
    // Lives until the function returns and so also covers the saveGrid call at the end.
    SaveTogether together;  // the payment and the table on the floor
    if (!MoneyController::instance->SubstractMoney(tableAsset->price)) {
        if (UIController::instance) UIController::instance->MoneySubstract();
        return;
    }
    Links::Call(Links::checkIntersticial);
    // The linked close action takes precedence, and hiding the window directly is only the
    // fallback, so just one of them runs.
    if (Links::closeShopButton)
        Links::closeShopButton();
    else if (UIController::instance)
        UIController::instance->HideShopUI();
    grid->PlaceTable(tableAsset);
    Links::Call(Links::saveGrid);
}

void TableButton::GoToReasearch() {
    if (Links::closeShopButton)
        Links::closeShopButton();
    else if (UIController::instance)
        UIController::instance->HideShopUI();
    Links::Call(Links::openResearch);
}
