#pragma once
#include "platform/GameObject.h"
#include "progression/DecorLock.h"

class Button;
class Image;
class Text;
struct Decoration;

// One row of the decoration window: name, popularity gain, both prices, icon, and a locked or
// unlocked look. Only the unlocked look carries the buy buttons; the locked one links to the chests.
class DecorationButton : public Behaviour<DecorationButton> {
public:
    Decoration* decor = nullptr;
    Text* unlockText = nullptr;
    Text* popularityText = nullptr;
    Text* price = nullptr;
    Text* btcPrice = nullptr;
    Image* sprite = nullptr;
    GameObject* locked = nullptr;
    GameObject* unlocked = nullptr;
    // The row's controls, wired when a copy of the row wakes.
    Button* buyMoneyButton = nullptr;
    Button* buyBitcoinButton = nullptr;
    Button* chestButton = nullptr;

    DecorationButton() = default;
    DecorationButton(const DecorationButton& o);
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;

    void SetUI(const DecorLock& lockDecor);
    void SetUnlocked(bool lockedDecor);
    void BuyDecorationForMoney();
    void BuyDecorationForBitcoins();
    void BuyDecor();
    void GoToChest();

    // Purchases placed by this row in this run, for the run report.
    static inline int bought = 0;

private:
    bool GridHasRoom();
    bool wired_ = false;
};
