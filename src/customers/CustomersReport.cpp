/*
 * Fills the report with the run's customer counts, the sold products and the popularity figures,
 * just reading state that is kept elsewhere.
 */
#include "customers/CustomersReport.h"

#include "customers/CustomerStats.h"
#include "customers/PopularityController.h"
#include "platform/PlayerPrefs.h"

void AddCustomersReport(nlohmann::ordered_json& r) {
    const CustomerStats& s = CustomerStats::run();
    r["customersSpawned"] = s.customersSpawned;
    r["customersEntered"] = s.customersEntered;
    r["purchases"] = s.purchases;
    r["secondPurchases"] = s.secondPurchases;
    r["failedWishes"] = s.failedWishes;
    // Read from PlayerPrefs rather than from the run's counters, with 0 for an absent key.
    r["soldProducts"] = PlayerPrefs::GetInt("soldProducts", 0);
    nlohmann::ordered_json pop = nlohmann::ordered_json::object();
    if (PopularityController* p = PopularityController::instance) {
        pop["advertismentPoints"] = p->advertismentPoints;
        pop["sortiment"] = p->sortiment;
        pop["numberOfTables"] = p->numberOfTables;
        pop["decorationPoints"] = p->decorationPoints;
        pop["totalPoints"] = p->totalPoints;
        r["popularity"] = pop;
        r["chanceForBuying"] = p->chanceForBuying;
        r["spawningRate"] = p->spawningRate;
    } else {
        // The three keys exist either way: an empty object and two nulls stand for an absent
        // controller.
        r["popularity"] = pop;
        r["chanceForBuying"] = nullptr;
        r["spawningRate"] = nullptr;
    }
}
