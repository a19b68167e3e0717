/*
 * Fills a research row from its bundle and switches the row between its states. The icons and the
 * joined product text are rebuilt from nothing on each SetBundleUI call, so a row can be filled
 * repeatedly. Locked and bought are separate states, each swapping its own pair of objects, and
 * neither setter touches the other's pair.
 */
#include "progression/ResearchButton.h"

#include "content/Bundles.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "platform/UI.h"
#include "ui/ButtonsController.h"

void ResearchButton::SetBundleUI() {
    productText.clear();
    // Old icons go even when no bundle is set; the label, text and price then keep their last
    // values.
    if (productIconsParent)
        for (auto& child : productIconsParent->children()) child->Destroy();
    if (!bundleAsset) return;
    auto addEntry = [this](SpriteRef icon, const std::string& name) {
        if (spritePrefab && productIconsParent) {
            GameObject* g = Instantiate(*spritePrefab, productIconsParent);
            g->SetActive(true);
            if (auto* im = g->GetComponent<Image>()) {
                im->sprite = icon;
                im->enabled = true;
            }
        }
        // The separator is added only after a first name, so products A and B with table C read "A
        // + B + C".
        if (!productText.empty()) productText += " + ";
        productText += name;
    };
    for (Items* item : bundleAsset->items)
        if (item) addEntry(item->Icon, item->Name);
    for (Table* table : bundleAsset->tables)
        if (table) addEntry(table->Icon, table->Name);
    if (bundleLabel) bundleLabel->text = bundleAsset->Name;
    if (bundleText) bundleText->text = productText;
    if (price) price->text = std::to_string(bundleAsset->price) + " \xE2\x82\xBF";
}

void ResearchButton::SetLockBundle(bool locked) {
    if (lockedTable) lockedTable->SetActive(locked);
    if (unlockedTable) unlockedTable->SetActive(!locked);
}

void ResearchButton::SetBoughtBundle(bool bought) {
    if (buyButton) buyButton->SetActive(!bought);
    if (boughtText) boughtText->SetActive(bought);
}

void ResearchButton::BuyBundle() {
    if (!bundleAsset || !MoneyController::instance) return;
    ButtonsController* buttons = ButtonsController::instance;
    if (MoneyController::instance->money - bundleAsset->price >= 0 && buttons && buttons->CloseResearchButton)
        buttons->CloseResearchButton->onClick.Invoke();
}
