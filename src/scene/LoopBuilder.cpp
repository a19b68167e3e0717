#include "scene/LoopBuilder.h"

#include "economy/SaleController.h"
#include "floor/Links.h"
#include "platform/Scene.h"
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
}

void BuildLoopScene(Scene& scene) {
    (void)scene;
    LinkLoop();
}
