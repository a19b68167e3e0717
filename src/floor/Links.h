#pragma once
#include <functional>
#include <optional>

#include "platform/Math.h"

class TableComponnent;
struct Table;
struct Items;

// Calls from the floor, the wallet, the windows and the catalogue into parts of the game that
// are built elsewhere (edit mode, stocking panel, saved game, tutorial, sales, chests,
// shop unlocking, bitcoin offers, ads, buttons and sound). The scene wires each one to its
// controller; an unwired link does nothing (or answers "no"), so every class here also runs
// alone in tests. ResetAll() puts every link back to unwired.
struct Links {
    struct SaleInfo {
        int keys = 1;
        float money = 1.f;
    };

    // Edit mode: select cell (x, y); with `focus` also zoom and focus on it.
    static inline std::function<void(int x, int y, bool focus)> selectCell;
    // Stocking panel: open for this table (SetProducts, then SetActiveItem).
    static inline std::function<void(TableComponnent*)> openStocking;
    // Stocking panel: take every unit off the selected table, each with a refund coin.
    static inline std::function<void()> sellAllProducts;

    // Customers: move the way points to the current shop's front and entrance (world positions).
    // Unwired, the shop list moves AIController's markers itself.
    static inline std::function<void(Vector3 front, Vector3 inside)> moveShopPoints;

    // Saved game.
    static inline std::function<void()> saveGrid;
    // A table's stock changed without saving the floor; the saved game saves it a little later.
    static inline std::function<void()> stockChanged;
    static inline std::function<void()> loadGame;
    // Writes "Money" and "Bitcoin". Unwired, the wallet writes the two keys itself.
    static inline std::function<void(int money, int bitcoin)> saveMoney;

    // Tutorial.
    static inline std::function<bool()> isTutorial;
    static inline std::function<int()> tutorialStep;
    // Sets the tutorial step and has the tutorial show it.
    static inline std::function<void(int step)> showTutorialStep;

    // Sales: the running sale of a product, if any.
    static inline std::function<std::optional<SaleInfo>(const Items*)> saleOf;
    // Loot chests: keys towards the progress box.
    static inline std::function<void(int keys)> addProgress;
    // Shop unlocking.
    static inline std::function<void()> soldProduct;
    // A product sold from a table of this kind (achievements count it; it also counts the sale
    // for the next shop). When wired it replaces `soldProduct`.
    static inline std::function<void(Table*, Items*)> productSold;
    static inline std::function<bool()> unlockedNewShop;
    // Achievements window: switch to its chests page.
    static inline std::function<void()> openChestsTab;
    // Bitcoin offers: refresh the offer window before it opens.
    static inline std::function<void()> refreshBitcoinOffers;

    // Ads: a rewarded ad of kind "btc" whose reward runs `onReward`; the interstitial check.
    static inline std::function<void(std::function<void()> onReward)> rewardedMoneyAd;
    static inline std::function<void()> checkIntersticial;

    // Buttons and sound.
    static inline std::function<void()> closeShopButton;
    static inline std::function<void()> openResearch;
    static inline std::function<void()> playButton;
    static inline std::function<void()> playCoin;

    // Convenience readers.
    static bool TutorialRuns() { return isTutorial && isTutorial(); }
    static int TutorialStep() { return tutorialStep ? tutorialStep() : 0; }
    static void Call(const std::function<void()>& f) {
        if (f) f();
    }

    static void ResetAll() {
        selectCell = nullptr;
        openStocking = nullptr;
        sellAllProducts = nullptr;
        moveShopPoints = nullptr;
        saveGrid = nullptr;
        stockChanged = nullptr;
        loadGame = nullptr;
        saveMoney = nullptr;
        isTutorial = nullptr;
        tutorialStep = nullptr;
        showTutorialStep = nullptr;
        saleOf = nullptr;
        addProgress = nullptr;
        soldProduct = nullptr;
        productSold = nullptr;
        unlockedNewShop = nullptr;
        refreshBitcoinOffers = nullptr;
        openChestsTab = nullptr;
        rewardedMoneyAd = nullptr;
        checkIntersticial = nullptr;
        closeShopButton = nullptr;
        openResearch = nullptr;
        playButton = nullptr;
        playCoin = nullptr;
    }
};
