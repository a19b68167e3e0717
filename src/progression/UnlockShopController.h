#pragma once
#include <cstdint>
#include <string>

#include "floor/ShopsController.h"
#include "platform/Controller.h"

class Text;
class Image;

// Counts every product sold, fills the next-shop window with the next shop's target and a
// progress bar, and moves the player to the next shop once the target is reached and paid.
class UnlockShopController : public Controller<UnlockShopController> {
public:
    int32_t soldProducts = 0;
    Text* title = nullptr;
    Text* titleSellProducts = nullptr;
    Text* soldProductsText = nullptr;
    Image* icon = nullptr;
    Image* slider = nullptr;
    const ShopsController::Shop* nextShop = nullptr;
    GameObject* content = nullptr;
    GameObject* noContent = nullptr;
    bool updateSlider = false;
    bool UnlockedNewShop = false;
    GameObject* normalContent = nullptr;
    GameObject* unlockButton = nullptr;
    Text* priceText = nullptr;

    UnlockShopController() = default;
    UnlockShopController(const UnlockShopController&) = default;
    void RemapReferences(const CloneMap& m) override;

    void Awake() override;
    void Start() override;
    void Update() override;

    void SoldProduct(bool count);
    void SetActualShop();
    void UpdateUI();
    void UpdateSliders();
    void UnlockNexShop();
    void ChangeScene();

    // "Unlock for 2 500$"
    static std::string PriceText(int32_t price);
    // Digit groups of three separated by a blank: 12500 -> "12 500".
    static std::string GroupDigits(int32_t value);

private:
    int32_t ShopCount() const;
    int32_t ActualShop() const;
    float Share() const;

private:
    bool movingOn_ = false;  // the next shop is paid; the scene reloads
};
