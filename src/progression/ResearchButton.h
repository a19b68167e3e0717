/*
 * Declares a row whose bundle must be assigned before SetBundleUI can fill it; the lock and bought
 * states are set separately.
 */
#pragma once
#include <string>

#include "platform/GameObject.h"

struct Bundles;
class Text;

// One row of the research window: a bundle of products and table kinds with one price.
class ResearchButton : public Behaviour<ResearchButton> {
public:
    Bundles* bundleAsset = nullptr;
    Text* bundleLabel = nullptr;
    Text* bundleText = nullptr;
    Text* price = nullptr;
    GameObject* spritePrefab = nullptr;
    GameObject* productIconsParent = nullptr;
    // Names gathered by SetBundleUI, which empties it before each fill.
    std::string productText;
    GameObject* lockedTable = nullptr;
    GameObject* unlockedTable = nullptr;
    GameObject* boughtText = nullptr;
    GameObject* buyButton = nullptr;

    // Only scene objects are remapped; bundleAsset is content, so a clone keeps pointing at the
    // same bundle. A new scene reference has to be added here.
    void RemapReferences(const CloneMap& m) override {
        m.Remap(bundleLabel);
        m.Remap(bundleText);
        m.Remap(price);
        m.Remap(spritePrefab);
        m.Remap(productIconsParent);
        m.Remap(lockedTable);
        m.Remap(unlockedTable);
        m.Remap(boughtText);
        m.Remap(buyButton);
    }
    void SetBundleUI();
    void SetLockBundle(bool locked);
    void SetBoughtBundle(bool bought);
    void BuyBundle();
};
