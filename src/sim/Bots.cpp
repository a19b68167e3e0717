#include "sim/Bots.h"

#include <algorithm>
#include <map>

#include "chests/LootboxController.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/EditGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/Grid.h"
#include "floor/ItemButton.h"
#include "floor/TableComponnent.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "progression/CreateTablesUI.h"
#include "progression/TableButton.h"
#include "progression/UnlockShopController.h"
#include "sim/SceneProbe.h"
#include "ui/TutorialController.h"
#include "ui/UIController.h"

namespace {
const std::string kShopRows = "Canvas/Windows/Shop/Panel/Card/Scroll/Content/";
const std::string kTablePage = "Canvas/Windows/Edit/Panel/TablePage/";
const std::string kAchCard = "Canvas/Windows/Achievements/Panel/Card/";
const std::string kNewHouse = "Canvas/Windows/NewHouse/Panel/Card/";

std::string Close(const std::string& window) { return "Canvas/Windows/" + window + "/Panel/Card/Close"; }

int Money() { return MoneyController::instance ? MoneyController::instance->money : 0; }

Vector2 CellPoint(int x, int y) {
    const Grid* g = CreateGrid::instance ? CreateGrid::instance->Cell(x, y) : nullptr;
    if (!g || !g->obj || !Camera::main) return {0, 0};
    Vector3 s = Camera::main->WorldToScreenPoint(g->obj->transform().position());
    return {s.x, s.y};
}

bool FreeCells() {
    auto* grid = CreateGrid::instance;
    if (!grid) return false;
    for (int x = 0; x < grid->xSize; ++x)
        for (int y = 0; y < grid->ySize; ++y)
            if (const Grid* c = grid->Cell(x, y); c && c->type == GridType::nothing) return true;
    return false;
}

// Unlocked table kinds whose buy button is on screen, cheapest first.
std::vector<Table*> BuyableKinds() {
    std::vector<Table*> out;
    if (!CreateTablesUI::instance) return out;
    for (auto& t : CreateTablesUI::instance->tables)
        if (!t.locked && t.table && SceneProbe::Shown(kShopRows + t.table->assetName + "/Unlocked/Buy"))
            out.push_back(t.table);
    std::sort(out.begin(), out.end(), [](Table* a, Table* b) { return a->price < b->price; });
    return out;
}

// Plays the first-run tutorial by its hints. Shared by every bot; true once it is over.
class TutorialPlayer {
public:
    bool Done() const { return !TutorialController::instance || !TutorialController::instance->isTutorial; }
    // One step; records a problem and gives up when the same step fails to advance many times.
    void Step(BotHands& h, std::vector<std::string>& problems) {
        auto* tut = TutorialController::instance;
        if (!tut || !tut->isTutorial || gaveUp_) return;
        int step = tut->tutorialStep;
        if (step == lastStep_) {
            if (++tries_ > 20) {
                problems.push_back("tutorial stuck at step " + std::to_string(step));
                gaveUp_ = true;
                return;
            }
        } else {
            lastStep_ = step;
            tries_ = 0;
        }
        switch (step) {
            case 0: h.Tap("TutorialCanvas/FirstTutorial/NextButton"); break;
            case 1: h.Tap("Canvas/ShopMenu/ShopButton"); h.Wait(0.5); break;
            case 2: {
                auto kinds = BuyableKinds();
                if (!kinds.empty()) h.Tap(kShopRows + kinds.front()->assetName + "/Unlocked/Buy");
                h.Wait(1);
                break;
            }
            case 3: h.Tap(kTablePage + "Products/Content/Product0"); h.Wait(0.3); break;
            case 4: h.Tap(kTablePage + "Refill"); h.Wait(1.5); break;
            case 5: h.Tap("Canvas/SideButtons/MoveButton"); h.Wait(0.1); break;
            case 6: {
                // Drag the one table to a free neighbouring cell.
                auto* grid = CreateGrid::instance;
                if (!grid) break;
                for (int x = 0; x < grid->xSize; ++x)
                    for (int y = 0; y < grid->ySize; ++y)
                        if (const Grid* c = grid->Cell(x, y); c && c->type == GridType::table) {
                            int tx = x + 1 < grid->xSize ? x + 1 : x - 1;
                            h.Drag(CellPoint(x, y), CellPoint(tx, y));
                            h.Wait(0.25);
                            return;
                        }
                break;
            }
            case 7: h.Tap("Canvas/Windows/MoveMode/Done"); h.Wait(0.1); break;
            case 8: h.Tap("TutorialCanvas/NinthTutorial/NextButton"); h.Wait(0.1); break;
            default: h.Wait(0.1); break;
        }
    }

private:
    int lastStep_ = -1;
    int tries_ = 0;
    bool gaveUp_ = false;
};

class TutorialBot : public Bot {
public:
    explicit TutorialBot(const char* n) : name_(n) {}
    const char* name() const override { return name_; }
    void Think(BotHands& h) override {
        if (!tutorial_.Done()) tutorial_.Step(h, problems);
    }

protected:
    TutorialPlayer tutorial_;
    const char* name_;
};

// Comes back every few minutes, does the chores a casual player does, and leaves.
class CasualBot : public TutorialBot {
public:
    CasualBot(uint32_t seed, bool greedy) : TutorialBot(greedy ? "optimiser" : "casual"), rng_(seed), greedy_(greedy) {}

    void Think(BotHands& h) override {
        if (!tutorial_.Done()) {
            tutorial_.Step(h, problems);
            nextVisit_ = h.seconds() + 5;
            return;
        }
        if (h.seconds() < nextVisit_) return;
        Visit(h);
        if (greedy_) nextVisit_ = h.seconds() + 20;
        else nextVisit_ = h.seconds() + std::uniform_real_distribution<double>(120, 300)(rng_);
    }

private:
    void Visit(BotHands& h) {
        DismissPopups(h);
        CollectAchievements(h);
        OpenChests(h);
        if (NextShop(h)) return;  // the scene reloads; the rest waits for the next visit
        BuyTables(h);
    }

    // Windows that open by themselves (rating prompt, bitcoin offer after a failed payment, ...)
    // stand in front of everything else; a player closes them first.
    void DismissPopups(BotHands& h) {
        for (const char* w : {"Rating", "BitcoinAddUI", "Apologize", "AdMoney", "youtube", "Reward", "Settings"})
            if (SceneProbe::Shown(std::string("Canvas/Windows/") + w + "/Panel") && SceneProbe::Shown(Close(w))) {
                h.Tap(Close(w));
                h.Wait(0.3);
            }
    }

    void CollectAchievements(BotHands& h) {
        if (!h.Tap("Canvas/Menu/AchievementsButton")) return;
        h.Wait(0.3);
        for (int i = 0; i < 5 && SceneProbe::Tappable(kAchCard + "AchievementsPage/Collect"); ++i) {
            h.Tap(kAchCard + "AchievementsPage/Collect");
            h.Wait(1.0);
            CloseReward(h);
            if (!SceneProbe::Shown(kAchCard)) h.Tap("Canvas/Menu/AchievementsButton"), h.Wait(0.3);
        }
        h.Tap(Close("Achievements"));
        h.Wait(0.3);
    }

    void OpenChests(BotHands& h) {
        if (!h.Tap("Canvas/Menu/AchievementsButton")) return;
        h.Wait(0.3);
        h.Tap(kAchCard + "Tabs/Chests");
        h.Wait(0.3);
        const std::string open = kAchCard + "ChestsPage/Chests/KeyBox/OpenButton";
        if (SceneProbe::Tappable(open)) {
            h.Tap(open);
            h.Wait(2.0);
            if (h.note && SceneProbe::Shown("Canvas/Windows/Reward/Panel")) h.note("first progress chest");
            CloseReward(h);
        }
        // The free chest costs only watching an ad; casual players take it when it is offered.
        const std::string adChest = kAchCard + "ChestsPage/Chests/Offers/AdChest/Watch";
        if (SceneProbe::Tappable(adChest)) {
            h.Tap(adChest);
            h.Wait(2.0);
            CloseReward(h);
        }
        if (SceneProbe::Shown(kAchCard)) {
            h.Tap(kAchCard + "Tabs/Achievements");
            h.Tap(Close("Achievements"));
        }
        h.Wait(0.3);
    }

    void CloseReward(BotHands& h) {
        for (int i = 0; i < 3 && SceneProbe::Shown("Canvas/Windows/Reward/Panel"); ++i) {
            if (!h.Tap(Close("Reward"))) break;
            h.Wait(0.5);
        }
    }

    bool NextShop(BotHands& h) {
        auto* shop = UnlockShopController::instance;
        if (!shop || !shop->UnlockedNewShop) {
            // Look at the window anyway now and then: its button shows when the shop can open.
        }
        if (!h.Tap("Canvas/Menu/NewHouseButton")) return false;
        h.Wait(0.3);
        const std::string button = kNewHouse + "Content/UnlockButton";
        if (SceneProbe::Tappable(button) && shop && shop->nextShop && Money() >= shop->nextShop->price) {
            h.Tap(button);
            h.Wait(3.0);
            return true;
        }
        h.Tap(Close("NewHouse"));
        h.Wait(0.3);
        return false;
    }

    void BuyTables(BotHands& h) {
        for (int bought = 0; bought < (greedy_ ? 6 : 2); ++bought) {
            if (!FreeCells()) return;
            if (!h.Tap("Canvas/ShopMenu/ShopButton")) return;
            h.Wait(0.5);
            auto kinds = BuyableKinds();
            // Keep money for stock: a table is worth it only with some left over.
            std::vector<Table*> affordable;
            for (Table* t : kinds)
                if (t->price * 2 <= Money()) affordable.push_back(t);
            if (affordable.empty()) {
                h.Tap(Close("Shop"));
                h.Wait(0.3);
                return;
            }
            Table* pick = greedy_ ? affordable.back()
                                  : affordable[std::uniform_int_distribution<size_t>(0, affordable.size() - 1)(rng_)];
            if (!h.Tap(kShopRows + pick->assetName + "/Unlocked/Buy")) {
                h.Tap(Close("Shop"));
                return;
            }
            h.Wait(1.0);
            ChooseProduct(h);
            if (SceneProbe::Tappable(kTablePage + "AutoRefill")) h.Tap(kTablePage + "AutoRefill");
            h.Tap(kTablePage + "Refill");
            h.Wait(1.0);
            if (SceneProbe::Shown("Canvas/Windows/Edit/Panel")) h.Tap("Canvas/Windows/Edit/Panel/Close"), h.Wait(0.3);
        }
    }

    // The product of the new table: the one on the carousel that the floor shows least, since
    // customers wish for any unlocked product. A tap centres a button, the next tap chooses it.
    void ChooseProduct(BotHands& h) {
        std::map<const Items*, int> shown;
        if (auto* grid = CreateGrid::instance)
            for (int x = 0; x < grid->xSize; ++x)
                for (int y = 0; y < grid->ySize; ++y)
                    if (const Grid* c = grid->Cell(x, y); c && c->type == GridType::table && c->table && c->table->item)
                        ++shown[c->table->item];
        std::string best = kTablePage + "Products/Content/Product0";
        int fewest = 1 << 30;
        for (int i = 0; i < 32; ++i) {
            std::string path = kTablePage + "Products/Content/Product" + std::to_string(i);
            GameObject* g = SceneProbe::Find(path);
            if (!g) break;
            auto* b = g->GetComponent<ItemButton>();
            if (!g->activeInHierarchy() || !b || !b->item) continue;
            int n = shown.count(b->item) ? shown[b->item] : 0;
            if (n < fewest) fewest = n, best = path;
        }
        for (int i = 0; i < 3; ++i) {
            TableComponnent* t = EditSetProducts::SelectedTable();
            if (!t || t->item) break;
            if (!h.Tap(best)) break;
            h.Wait(0.6);
        }
    }

    std::mt19937 rng_;
    bool greedy_;
    double nextVisit_ = 0;
};
}  // namespace

bool BotHands::Tap(const std::string& path) {
    ++taps;
    ScriptPlayer::Command c{"tap", {path}, 0};
    if (player_.Run(c)) return true;
    ++failedTaps;
    return false;
}

void BotHands::Drag(Vector2 from, Vector2 to) {
    backend_.Drag(from, to, 8);
    while (!backend_.idle()) player_.Step();
    player_.Step();
}

void BotHands::Wait(double s) {
    ScriptPlayer::Command c{"wait", {std::to_string(s)}, 0};
    player_.Run(c);
}

double BotHands::seconds() const { return player_.seconds(); }

const std::vector<std::string>& BotNames() {
    static const std::vector<std::string> names{"tutorial", "idle", "casual", "optimiser"};
    return names;
}

std::unique_ptr<Bot> MakeBot(const std::string& name, uint32_t seed) {
    if (name == "tutorial") return std::make_unique<TutorialBot>("tutorial");
    if (name == "idle") return std::make_unique<TutorialBot>("idle");
    if (name == "casual") return std::make_unique<CasualBot>(seed, false);
    if (name == "optimiser") return std::make_unique<CasualBot>(seed, true);
    return nullptr;
}
