#pragma once
#include <cstdint>
#include <string>

#include "platform/GameObject.h"
#include "platform/Sprite.h"

class Image;
class Text;

// One entry of the sale window. The small icon-only entries have no texts.
class SaleComponent : public Behaviour<SaleComponent> {
public:
    Image* icon = nullptr;
    Text* nameText = nullptr;
    Text* keyText = nullptr;
    Text* moneyText = nullptr;

    SaleComponent() = default;
    SaleComponent(const SaleComponent&) = default;
    void RemapReferences(const CloneMap& m) override;

    void SetSale(SpriteRef sprite, const std::string& name, int32_t keys, float money);
    void UnSetSale();

    // The multiplier in its shortest decimal form: 1.3 -> "1.3", 2 -> "2".
    static std::string ShortDecimal(float value);
};
