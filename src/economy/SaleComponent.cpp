/*
 * Fills one sale entry with a product's icon, name and bonuses and shows it, or hides it when
 * there is no product for it.
 */
#include "economy/SaleComponent.h"

#include "platform/FloatText.h"
#include "platform/UI.h"

void SaleComponent::RemapReferences(const CloneMap& m) {
    m.Remap(icon);
    m.Remap(nameText);
    m.Remap(keyText);
    m.Remap(moneyText);
}

std::string SaleComponent::ShortDecimal(float value) { return ShortestFloatText(value); }

void SaleComponent::SetSale(SpriteRef sprite, const std::string& name, int32_t keys, float money) {
    gameObject->SetActive(true);
    if (icon) icon->sprite = sprite;
    // An entry without a name label counts as icon-only, so the key and money labels are skipped
    // too.
    if (!nameText) return;
    nameText->text = name;
    if (keyText) keyText->text = std::to_string(keys) + "x more keys";
    if (moneyText) moneyText->text = ShortDecimal(money) + "x more money";
}

void SaleComponent::UnSetSale() { gameObject->SetActive(false); }
