#include "services/LoopReport.h"

#include <map>

#include "economy/SaleController.h"
#include "platform/Analytics.h"
#include "platform/PlayerPrefs.h"
#include "progression/AchievementsController.h"
#include "progression/UnlockShopController.h"
#include "services/AdsController.h"
#include "services/QueuedAnalytics.h"

void AddLoopReport(nlohmann::ordered_json& report) {
    report["actualShop"] = PlayerPrefs::GetInt("actualShop", 0);
    report["soldProducts"] = PlayerPrefs::GetInt("soldProducts", 0);
    auto* ach = AchievementsController::instance;
    report["achievementId"] = ach && ach->actualAchievement ? ach->actualAchievement->ID : 0;
    report["achievementsCollected"] = AchievementsController::collected;
    report["salesStarted"] = SaleController::salesStarted;
    report["adsShown"] = {{"rewarded", AdsController::rewardedShown},
                          {"interstitial", AdsController::intersticialsShown},
                          {"interstitialRequested", AdsController::intersticialsRequested}};
    std::map<std::string, int> counts;
    if (auto* rec = dynamic_cast<RecordingAnalytics*>(Analytics::service()))
        for (const auto& e : rec->events) ++counts[e.name];
    else if (auto* queued = dynamic_cast<QueuedAnalytics*>(Analytics::service()))
        counts = queued->counts();
    nlohmann::ordered_json events = nlohmann::ordered_json::object();
    for (const auto& [name, n] : counts) events[name] = n;
    report["analyticsEvents"] = events;
}
