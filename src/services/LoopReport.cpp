/*
 * Gathers game-loop figures from saved preferences, controller singletons, static counters and the
 * analytics service into one JSON report. It only reads game state and sets its own keys in the
 * report it is given. When a controller is absent, its fields fall back to 0, false or an empty
 * list, so the report keeps the same keys.
 */
#include "services/LoopReport.h"

#include <cmath>
#include <map>

#include "content/Items.h"
#include "economy/SaleController.h"
#include "platform/Analytics.h"
#include "platform/PlayerPrefs.h"
#include "progression/AchievementsController.h"
#include "progression/UnlockShopController.h"
#include "services/AdsController.h"
#include "services/AnalyticsClient.h"

void AddLoopReport(nlohmann::ordered_json& report) {
    report["actualShop"] = PlayerPrefs::GetInt("actualShop", 0);
    report["soldProducts"] = PlayerPrefs::GetInt("soldProducts", 0);
    auto* ach = AchievementsController::instance;
    report["achievementId"] = ach && ach->actualAchievement ? ach->actualAchievement->ID : 0;
    report["achievementComplete"] = ach && ach->achieved;
    report["collectShown"] = ach && ach->unlockButton && ach->unlockButton->activeSelf();
    report["nextShopOpen"] = UnlockShopController::instance && UnlockShopController::instance->UnlockedNewShop;
    report["achievementsCollected"] = AchievementsController::collected;
    report["salesStarted"] = SaleController::salesStarted;
    nlohmann::ordered_json sale = nlohmann::ordered_json::array();
    // Money is rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3. An entry without
    // an item gets an empty name.
    if (SaleController::instance)
        for (const InSale& s : SaleController::instance->itemsInSale)
            sale.push_back({{"item", s.item ? s.item->Name : std::string()}, {"keys", s.keys}, {"money", std::round(static_cast<double>(s.money) * 10.0) / 10.0}});
    report["sale"] = sale;
    report["adsShown"] = {{"rewarded", AdsController::rewardedShown},
                          {"interstitial", AdsController::intersticialsShown},
                          {"interstitialRequested", AdsController::intersticialsRequested}};
    // The map sorts by name, and ordered_json keeps that order, so the report doesn't depend on
    // which event came first.
    std::map<std::string, int> counts;
    // A recorder holds raw events that are counted here, while AnalyticsClient supplies its own
    // totals. With another service, or none, both casts give null and the object stays empty.
    if (auto* rec = dynamic_cast<RecordingAnalytics*>(Analytics::service()))
        for (const auto& e : rec->events) ++counts[e.name];
    else if (auto* queued = dynamic_cast<AnalyticsClient*>(Analytics::service()))
        counts = queued->counts();
    nlohmann::ordered_json events = nlohmann::ordered_json::object();
    for (const auto& [name, n] : counts) events[name] = n;
    report["analyticsEvents"] = events;
}
