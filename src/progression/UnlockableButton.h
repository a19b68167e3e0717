/*
 * Declares the row component that shows one unlockable entry and offers its purchase.
 */
#pragma once
#include "platform/GameObject.h"

struct Unlockable;
class Text;
class Image;

// One row of the unlockables window.
class UnlockableButton : public Behaviour<UnlockableButton> {
public:
    // Points at an entry outside the row's object tree, so RemapReferences leaves it out; SetUI
    // fills it in for a copied row.
    Unlockable* unlockable = nullptr;
    Text* unlockText = nullptr;
    Text* popularityText = nullptr;
    Text* price = nullptr;
    Text* btcPrice = nullptr;
    Image* sprite = nullptr;
    GameObject* notBought = nullptr;
    GameObject* bought = nullptr;

    void RemapReferences(const CloneMap& m) override {
        m.Remap(unlockText);
        m.Remap(popularityText);
        m.Remap(price);
        m.Remap(btcPrice);
        m.Remap(sprite);
        m.Remap(notBought);
        m.Remap(bought);
    }
    void SetUI(Unlockable* unlock);
    void SetBought(bool boughtBool);
    void BuyTable();
    void BuyBtcTable();
    void WatchAd();
    void AfterAd();
};
