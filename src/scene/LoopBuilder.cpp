#include "scene/LoopBuilder.h"

#include "economy/SaleController.h"
#include "floor/Links.h"
#include "persistence/SaveLinks.h"
#include "platform/Scene.h"
#include "progression/AchievementsButton.h"
#include "progression/AchievementsController.h"
#include "progression/CreateDecorUI.h"
#include "progression/UnlockShopController.h"
#include "services/AdsController.h"

void LinkLoop() {
    Links::saleOf = [](const Items* item) -> std::optional<Links::SaleInfo> {
        if (!SaleController::instance) return std::nullopt;
        const InSale* s = SaleController::instance->GetInSaleItem(item);
        if (!s) return std::nullopt;
        return Links::SaleInfo{s->keys, s->money};
    };
    Links::checkIntersticial = [] {
        if (AdsController::instance) AdsController::instance->CheckIntersticial();
    };
    Links::rewardedMoneyAd = [](std::function<void()> onReward) {
        if (!AdsController::instance) return;
        AdsController::instance->myRewardedDelegate = std::move(onReward);
        AdsController::instance->ShowRewardedAd(adType::btc);
    };
    // Every sold unit goes through the achievements, which also count it once for the next shop.
    Links::productSold = [](Table* table, Items* item) {
        if (AchievementsController::instance) AchievementsController::instance->WasBought(table, item);
        else if (UnlockShopController::instance) UnlockShopController::instance->SoldProduct(true);
    };
    Links::soldProduct = [] {
        if (UnlockShopController::instance) UnlockShopController::instance->SoldProduct(true);
    };
    Links::unlockedNewShop = [] { return UnlockShopController::instance && UnlockShopController::instance->UnlockedNewShop; };

    SaveLinks::setShowAds = [](bool on) {
        if (AdsController::instance) AdsController::instance->showAds = on;
    };
    SaveLinks::currentAchievementId = []() -> int32_t {
        auto* a = AchievementsController::instance;
        return a && a->actualAchievement ? a->actualAchievement->ID : 1;
    };
    SaveLinks::slotAchieved = [](int slot) -> int32_t {
        auto* a = AchievementsController::instance;
        if (!a || slot < 1 || slot > 3) return 0;
        return a->achUI[static_cast<size_t>(slot - 1)].achieved;
    };
    SaveLinks::unlockedDecorIds = [] {
        return CreateDecorUI::instance ? CreateDecorUI::instance->UnlockedIds() : std::vector<int32_t>{};
    };
    SaveLinks::setUnlockedDecors = [](const std::vector<int32_t>& ids) {
        if (CreateDecorUI::instance) CreateDecorUI::instance->SetUnlocked(ids);
    };
    SaveLinks::getDecorByID = [](int32_t id) -> Decoration* {
        return CreateDecorUI::instance ? CreateDecorUI::instance->GetDecorByID(id) : nullptr;
    };
    SaveLinks::updateDecorationUI = [] {
        if (CreateDecorUI::instance) CreateDecorUI::instance->UpdateDecorationUI();
    };
    SaveLinks::restoreAchievements = [](int32_t id, int32_t a1, int32_t a2, int32_t a3) {
        if (AchievementsController::instance) AchievementsController::instance->Restore(id, a1, a2, a3);
    };
}

void BuildLoopScene(Scene& scene) {
    (void)scene;
    LinkLoop();
}
