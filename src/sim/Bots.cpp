#include "sim/Bots.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "chests/LootboxController.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "content/Unlockable.h"
#include "customers/PopularityController.h"
#include "economy/SaleController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/EditGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/Grid.h"
#include "floor/ItemButton.h"
#include "floor/TableComponnent.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Screen.h"
#include "platform/SceneManager.h"
#include "platform/UI.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "progression/CreateDecorUI.h"
#include "progression/CreateTablesUI.h"
#include "progression/DecorationButton.h"
#include "progression/TableButton.h"
#include "progression/UnlockController.h"
#include "progression/UnlockShopController.h"
#include "progression/UnlockableButton.h"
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

// Unlocked table kinds, cheapest first (what the shop window offers to buy).
std::vector<Table*> UnlockedKinds() {
    std::vector<Table*> out;
    if (!CreateTablesUI::instance) return out;
    for (auto& t : CreateTablesUI::instance->tables)
        if (!t.locked && t.table) out.push_back(t.table);
    std::sort(out.begin(), out.end(), [](Table* a, Table* b) { return a->price < b->price; });
    return out;
}

// Plays the first-run tutorial by its hints. Shared by every bot; true once it is over.
class TutorialPlayer {
public:
    // Over once the game has stored it as finished (before the scene starts, nothing runs yet).
    bool Done() const {
        return PlayerPrefs::GetInt("tutorial", 0) == 1 &&
               (!TutorialController::instance || !TutorialController::instance->isTutorial);
    }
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

// Plays the tutorial, then closes the app the way a player does: Back, then "Quit". The run
// ends there; nothing more happens in the shop.
class TutorialBot : public Bot {
public:
    const char* name() const override { return "tutorial"; }
    void Think(BotHands& h) override {
        if (!tutorial_.Done()) {
            tutorial_.Step(h, problems);
            return;
        }
        if (left_) return;
        h.Wait(1.0);  // the last hint closes
        h.Back();
        if (!h.Tap("Canvas/QuitPrompt/Card/Quit")) problems.push_back("no quit prompt after Back");
        left_ = true;
    }

private:
    TutorialPlayer tutorial_;
    bool left_ = false;
};

// Plays the tutorial and leaves the game running untouched: the shop sells what the tutorial
// stocked, and then nothing (no refill, no chest, no achievement).
class IdleBot : public Bot {
public:
    const char* name() const override { return "idle"; }
    void Think(BotHands& h) override {
        if (!tutorial_.Done()) tutorial_.Step(h, problems);
    }

private:
    TutorialPlayer tutorial_;
};

// The stocking panel is up (it stays in the scene, faded out, when closed). Read from the panel
// itself, not the window state: a window that opened over it and closed again leaves the state
// at none with the panel still up, covering the bottom menu.
bool EditOpen() {
    auto* ui = UIController::instance;
    if (!ui || !ui->Edit || !ui->Edit->activeInHierarchy()) return false;
    if (ui->actualState == UIState::Edit) return true;
    auto* g = ui->Edit->GetComponent<CanvasGroup>();
    return g && g->blocksRaycasts;
}

// What the floor holds, read from the grid.
struct Placed {
    int x = 0, y = 0;
    TableComponnent* table = nullptr;
};

// Calls `f(x, y, cell)` for every cell of the current floor.
template <class F>
void EachCell(F f) {
    auto* grid = CreateGrid::instance;
    if (!grid) return;
    for (int x = 0; x < grid->xSize; ++x)
        for (int y = 0; y < grid->ySize; ++y)
            if (const Grid* c = grid->Cell(x, y)) f(x, y, *c);
}

std::vector<Placed> PlacedTables() {
    std::vector<Placed> out;
    EachCell([&](int x, int y, const Grid& c) {
        if (c.type == GridType::table && c.table) out.push_back({x, y, c.table});
    });
    return out;
}

// The table now at a cell, looked up again: any wait may have sold it or loaded a new scene,
// so a pointer from before a wait is never used after it.
TableComponnent* TableNow(const Placed& t) {
    auto* grid = CreateGrid::instance;
    const Grid* c = grid ? grid->Cell(t.x, t.y) : nullptr;
    return c && c->type == GridType::table ? c->table : nullptr;
}

int FreeCellCount() {
    int n = 0;
    EachCell([&](int, int, const Grid& c) { n += c.type == GridType::nothing ? 1 : 0; });
    return n;
}

int ShownCount(const Items* p) {
    int n = 0;
    for (auto& t : PlacedTables())
        if (t.table->item == p) ++n;
    return n;
}

int Capacity(const Items* p) { return p ? static_cast<int>(p->positions.size()) : 0; }
int StockCost(const Items* p) { return p ? p->price * Capacity(p) : 0; }
// What one sale leaves in the wallet once the automatic refill has bought the unit back.
int Margin(const Items* p) { return p ? MoneyController::GetPrice(p->price) - p->price : 0; }

bool TableKindUnlocked(const Table* t) {
    auto* cat = CreateTablesUI::instance;
    return cat && t && !cat->IsTableLocked(t);
}

// Unlocked products of unlocked table kinds that no table on the floor shows, cheapest first.
std::vector<Items*> MissingProducts() {
    std::vector<Items*> out;
    auto* cat = CreateTablesUI::instance;
    if (!cat) return out;
    for (Items* p : cat->GetUnlockedItemsList())
        if (p && TableKindUnlocked(p->table) && ShownCount(p) == 0) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [](Items* a, Items* b) { return a->price < b->price; });
    return out;
}

// Income per game minute the floor would bring, from the popularity model's own curves: the
// customers who come in, times the chance that the one wanted product is shown, times what a sale
// leaves. Used by the optimiser to compare what a purchase would add.
struct FloorPlan {
    std::vector<const Items*> shown;  // distinct products on display
    int tables = 0;
    int extraPoints = 0;  // advertising and decorations
};

double IncomePerMinute(const FloorPlan& plan) {
    auto* pop = PopularityController::instance;
    auto* cat = CreateTablesUI::instance;
    if (!pop || !cat) return 0;
    int unlocked = cat->GetAmmountUnlockedItems();
    if (unlocked <= 0) return 0;
    int points = PopularityController::Sortiment(static_cast<int>(plan.shown.size()), unlocked) + plan.tables +
                 plan.extraPoints;
    float p = static_cast<float>(points);
    double buying = std::max(0.f, pop->curveForBuying.Evaluate(p)) / 100.0;
    double rate = std::max(2.5f, pop->curveForSpawnRate.Evaluate(p));
    double multi = std::max(0.f, pop->curveForMultipleItems.Evaluate(p)) / 100.0;
    double visitors = 60.0 / (rate - 1.0);  // the wait is drawn from [rate - 2, rate]
    double margin = 0;
    for (const Items* s : plan.shown) margin += Margin(s);
    return visitors * buying * (1 + multi) * margin / unlocked;
}

FloorPlan CurrentPlan() {
    FloorPlan plan;
    auto placed = PlacedTables();
    plan.tables = static_cast<int>(placed.size());
    for (auto& t : placed)
        if (t.table->item && std::find(plan.shown.begin(), plan.shown.end(), t.table->item) == plan.shown.end())
            plan.shown.push_back(t.table->item);
    if (auto* pop = PopularityController::instance) plan.extraPoints = pop->advertismentPoints + pop->decorationPoints;
    return plan;
}

// Popularity unlockables not bought yet, in row order.
std::vector<const Unlockable*> UnboughtUnlockables() {
    std::vector<const Unlockable*> out;
    if (auto* uc = UnlockController::instance)
        for (const Unlockable& u : uc->unlockable)
            if (!u.unlocked) out.push_back(&u);
    return out;
}

bool UnlockableBought(const std::string& name) {
    if (auto* uc = UnlockController::instance)
        for (const Unlockable& u : uc->unlockable)
            if (u.name == name) return u.unlocked;
    return false;
}

struct PlacedDecor {
    int x = 0, y = 0;
    const Decoration* decor = nullptr;
};

std::vector<PlacedDecor> PlacedDecorations() {
    std::vector<PlacedDecor> out;
    EachCell([&](int x, int y, const Grid& c) {
        if (c.type == GridType::decor && c.decoration && c.decoration->decor) out.push_back({x, y, c.decoration->decor});
    });
    return out;
}

// The least popular decoration on the floor, the first of equals; null when there is none.
const PlacedDecor* Weakest(const std::vector<PlacedDecor>& decors) {
    const PlacedDecor* weakest = nullptr;
    for (auto& d : decors)
        if (!weakest || d.decor->popularity < weakest->decor->popularity) weakest = &d;
    return weakest;
}

// Cells are what a full shop lacks, not money: the most popular unlocked decoration the budget
// covers (the cheaper of equals).
const Decoration* BestDecoration(int budget) {
    const Decoration* best = nullptr;
    if (auto* dc = CreateDecorUI::instance)
        for (const DecorLock& d : dc->decorations)
            if (!d.locked && d.decor && d.decor->price <= budget &&
                (!best || d.decor->popularity > best->popularity ||
                 (d.decor->popularity == best->popularity && d.decor->price < best->price)))
                best = d.decor;
    return best;
}

int GoldenChestPrice() {
    auto* dc = CreateDecorUI::instance;
    auto* loot = LootboxController::instance;
    return dc && loot && !dc->IsEverythingUnlocked() ? loot->goldenMoney : 0;
}

// A table that can make room without taking a product off the floor: it shows one shown elsewhere
// too, or nothing.
bool Spare(const Placed& t) { return !t.table->item || ShownCount(t.table->item) > 1; }

const Placed* FirstSpare(const std::vector<Placed>& placed) {
    for (auto& t : placed)
        if (Spare(t)) return &t;
    return nullptr;
}

int TableRefund(const TableComponnent* t) {
    int refund = MoneyController::GetRefundPrice(t->table ? t->table->price : 0);
    if (t->item) refund += MoneyController::GetRefundPrice(t->item->price) * t->actualProducts;
    return refund;
}

// The chores of a player who comes back to the game now and then. The casual player and the
// optimiser share them and differ in how often they come and what they buy.
class PlayerBot : public Bot {
public:
    explicit PlayerBot(uint32_t seed) : rng_(seed) {}

    void Think(BotHands& h) override {
        if (!tutorial_.Done()) {
            tutorial_.Step(h, problems);
            nextVisit_ = h.seconds() + 5;
            return;
        }
        if (h.seconds() < nextVisit_) return;
        Visit(h);
        nextVisit_ = h.seconds() + NextVisitIn();
    }

protected:
    virtual double NextVisitIn() = 0;
    // The progress chest unlocks a table or a product; every player opens it by default.
    virtual bool WantsProgressChest() { return true; }
    virtual void Spend(BotHands& h) = 0;
    virtual void Sale(BotHands& h) = 0;

    void Visit(BotHands& h) {
        DismissPopups(h);
        CollectAchievements(h);
        OpenChests(h);
        // A player who has just moved looks round the new shop: the windows the load opened
        // (the apology of a chain that caught up) close, and the chores go on there.
        if (NextShop(h)) DismissPopups(h);
        Sale(h);
        ZoomOut(h);
        Restock(h);
        Spend(h);
    }

    // Windows that open by themselves (rating prompt, bitcoin offer after a failed payment, ...)
    // stand in front of everything else; a player closes them first.
    void DismissPopups(BotHands& h) {
        for (const char* w : {"Rating", "BitcoinAddUI", "Apologize", "AdMoney", "youtube", "Reward", "Settings"})
            if (SceneProbe::Shown(std::string("Canvas/Windows/") + w + "/Panel") && SceneProbe::Shown(Close(w))) {
                h.Tap(Close(w));
                h.Wait(0.3);
            }
        if (SceneProbe::Shown("Canvas/QuitPrompt")) h.Tap("Canvas/QuitPrompt/Card/Stay");
        // Anything still open (the rating prompt, a window a failed step left behind) goes with
        // the back button.
        for (int i = 0; i < 4 && WindowOpen(); ++i) {
            h.Back();
            h.Wait(0.5);
        }
        if (EditOpen()) CloseEdit(h);
    }

    // Windows that open by themselves (the rating prompt comes on a timer) can pop up in the
    // middle of a visit and cover the menus; a player closes them before the next tap there.
    void ClearWay(BotHands& h) {
        if (WindowOpen() || EditOpen()) DismissPopups(h);
    }

    static bool WindowOpen() { return UIController::instance && UIController::instance->actualState != UIState::none; }

    void CollectAchievements(BotHands& h) {
        ClearWay(h);
        if (!h.Tap("Canvas/Menu/AchievementsButton")) return;
        h.Wait(0.3);
        h.Tap(kAchCard + "Tabs/Achievements");  // the window opens on the page it was closed on
        h.Wait(0.2);
        for (int i = 0; i < 5 && SceneProbe::Tappable(kAchCard + "AchievementsPage/Collect"); ++i) {
            h.Tap(kAchCard + "AchievementsPage/Collect");
            h.Wait(1.0);
            CloseReward(h);
            if (!SceneProbe::Shown(kAchCard)) {
                h.Wait(0.8);  // the next achievement comes half a second after the reward
                h.Tap("Canvas/Menu/AchievementsButton");
                h.Wait(0.3);
                h.Tap(kAchCard + "Tabs/Achievements");
            }
        }
        if (SceneProbe::Shown(kAchCard)) h.Tap(Close("Achievements"));
        h.Wait(0.3);
    }

    // Opens the achievements window on its chests page; false when the menu button is not there.
    bool OpenChestsPage(BotHands& h) {
        if (!h.Tap("Canvas/Menu/AchievementsButton")) return false;
        h.Wait(0.3);
        h.Tap(kAchCard + "Tabs/Chests");
        h.Wait(0.3);
        return true;
    }

    // Closes it from its achievements page, which is where the next look starts.
    void CloseChestsPage(BotHands& h) {
        if (SceneProbe::Shown(kAchCard)) {
            h.Tap(kAchCard + "Tabs/Achievements");
            h.Tap(Close("Achievements"));
        }
        h.Wait(0.3);
    }

    void OpenChests(BotHands& h) {
        ClearWay(h);
        if (!OpenChestsPage(h)) return;
        const std::string open = kAchCard + "ChestsPage/Chests/KeyBox/OpenButton";
        if (SceneProbe::Tappable(open) && WantsProgressChest()) {
            h.Tap(open);
            h.Wait(2.0);
            if (h.note && SceneProbe::Shown("Canvas/Windows/Reward/Panel")) h.note("first progress chest");
            CloseReward(h);
        }
        // The free chest costs only watching an ad; players take it when it is offered.
        if (!SceneProbe::Shown(kAchCard)) OpenChestsPage(h);
        // At most one ad every few minutes, like a player who watches one when they look in.
        const std::string adChest = kAchCard + "ChestsPage/Chests/Offers/AdChest/Watch";
        if (SceneProbe::Tappable(adChest) && h.seconds() >= nextAdChest_) {
            nextAdChest_ = h.seconds() + 180;
            h.Tap(adChest);
            h.Wait(2.0);
            CloseReward(h);
        }
        CloseChestsPage(h);
    }

    void CloseReward(BotHands& h) {
        for (int i = 0; i < 3 && SceneProbe::Shown("Canvas/Windows/Reward/Panel"); ++i) {
            if (!h.Tap(Close("Reward"))) break;
            h.Wait(0.5);
        }
    }

    bool NextShop(BotHands& h) {
        auto* shop = UnlockShopController::instance;
        if (!shop || !shop->UnlockedNewShop || !shop->nextShop) return false;
        if (Money() < shop->nextShop->price) return false;
        ClearWay(h);
        if (!h.Tap("Canvas/Menu/NewHouseButton")) return false;
        h.Wait(0.3);
        const std::string button = kNewHouse + "Content/UnlockButton";
        if (SceneProbe::Tappable(button)) {
            h.Tap(button);
            h.Wait(3.0);
            return true;
        }
        h.Tap(Close("NewHouse"));
        h.Wait(0.3);
        return false;
    }

    // Saves the price of the next shop once its sales target is reached.
    int Reserve() const {
        auto* shop = UnlockShopController::instance;
        if (shop && shop->UnlockedNewShop && shop->nextShop) return shop->nextShop->price;
        return 0;
    }

    void StartFreeSale(BotHands& h) {
        auto* sale = SaleController::instance;
        if (!sale || sale->activeTimer) return;
        ClearWay(h);
        if (!h.Tap("Canvas/SaleBadge/SaleButton")) return;
        h.Wait(0.3);
        const std::string start = "Canvas/Windows/SalePopularity/Panel/Card/Offers/StartButton";
        if (SceneProbe::Tappable(start)) {
            h.Tap(start);
            h.Wait(0.3);
            sale = SaleController::instance;  // a wait may have loaded another scene
            if (h.note && sale && sale->activeTimer) h.note("first timed sale started");
        }
        if (SceneProbe::Shown(Close("SalePopularity"))) h.Tap(Close("SalePopularity"));
        h.Wait(0.3);
    }

    // Zooms the camera all the way out, the way a player pinches to see the whole shop.
    void ZoomOut(BotHands& h) { h.Scroll(-40); }

    // Opens a table's stocking panel by tapping it on the floor; pans the camera towards the
    // table when the tap does not reach it.
    bool OpenTable(BotHands& h, const Placed& t) {
        return OpenCell(h, t.x, t.y, [&] { return EditSetProducts::SelectedTable() == t.table; });
    }

    // The same for a decoration: its panel offers the sale.
    bool OpenDecoration(BotHands& h, const PlacedDecor& d) {
        return OpenCell(h, d.x, d.y, [&] {
            auto* grid = CreateGrid::instance;
            auto* edit = EditGrid::instance;
            const Grid* c = grid ? grid->Cell(d.x, d.y) : nullptr;
            return edit && edit->x == d.x && edit->y == d.y && c && c->type == GridType::decor;
        });
    }

    static bool Covered(Vector2 screen) {
        Scene* scene = SceneManager::active();
        if (!scene) return false;
        EventSystem::LayoutAll(*scene);
        return EventSystem::HitTest(*scene, screen) != nullptr;
    }

    template <typename Selected>
    bool OpenCell(BotHands& h, int x, int y, Selected selected) {
        const Vector2 centre{Screen::width * 0.5f, Screen::height * 0.55f};
        for (int attempt = 0; attempt < 3; ++attempt) {
            Vector2 p = CellPoint(x, y);
            bool onScreen = p.x > 40 && p.x < Screen::width - 40 && p.y > 330 && p.y < Screen::height - 420;
            // A button over the cell (the move button at the side, say) would take the tap.
            if (onScreen && Covered(p)) onScreen = false;
            if (onScreen) {
                h.TapPoint(p);
                h.Wait(0.8);
                if (EditOpen() && selected())
                    return true;
                CloseEdit(h);
            }
            // Drag the floor so that the table comes towards the middle of the screen.
            Vector2 d{centre.x - p.x, centre.y - p.y};
            float len = std::sqrt(d.x * d.x + d.y * d.y);
            if (len > 500) d = {d.x * 500 / len, d.y * 500 / len};
            if (len < 1) d = {0, 120};
            h.Drag(centre, {centre.x + d.x, centre.y + d.y});
            h.Wait(0.2);
        }
        return false;
    }

    void CloseEdit(BotHands& h) {
        if (SceneProbe::Shown("Canvas/Windows/ChangeProduct/Panel")) h.Tap("Canvas/Windows/ChangeProduct/Panel/Card/Decline");
        if (EditOpen()) {
            h.Tap("Canvas/Windows/Edit/Panel/Close");
            h.Wait(1.2);  // the camera zooms back out
        }
    }

    // On the open panel: switches the table to `want` (accepting the sell-back of the old stock).
    bool PickProduct(BotHands& h, const Items* want) {
        for (int i = 0; i < 5; ++i) {
            TableComponnent* t = EditSetProducts::SelectedTable();
            if (!t) return false;
            if (t->item == want) return true;
            if (SceneProbe::Shown("Canvas/Windows/ChangeProduct/Panel")) {
                h.Tap("Canvas/Windows/ChangeProduct/Panel/Card/Accept");
                h.Wait(0.6);
                continue;
            }
            std::string path;
            for (int k = 0; k < 32; ++k) {
                std::string p = kTablePage + "Products/Content/Product" + std::to_string(k);
                GameObject* g = SceneProbe::Find(p);
                if (!g) break;
                auto* b = g->GetComponent<ItemButton>();
                if (g->activeInHierarchy() && b && b->item == want) {
                    path = p;
                    break;
                }
            }
            if (path.empty()) return false;
            // Only the button in the middle of the carousel can be chosen; the others sit off to
            // the side, under the carousel's mask. Drag the list until the wanted one is there.
            auto* button = SceneProbe::Find(path)->GetComponent<ItemButton>();
            if (button->center) {
                Vector2 mark, at;
                if (!HeadlessBackend::ScreenPointOf(SceneProbe::Find(kTablePage + "Products/Center"), mark) ||
                    !HeadlessBackend::ScreenPointOf(button->gameObject, at))
                    return false;
                h.Drag(mark, {mark.x, mark.y + (mark.y - at.y)});
                h.Wait(1.0);
                continue;
            }
            if (!h.Tap(path)) return false;
            h.Wait(0.6);
        }
        TableComponnent* t = EditSetProducts::SelectedTable();
        return t && t->item == want;
    }

    // On the open panel: makes sure the table refills itself after each sale, then fills it
    // (filling closes the panel).
    void FillAndKeepFull(BotHands& h) {
        TableComponnent* t = EditSetProducts::SelectedTable();
        if (!t || !t->item) return;
        // The carousel may still be gliding over the switch after a product change; try again.
        for (int i = 0; i < 3 && !t->autoRefill && SceneProbe::Tappable(kTablePage + "AutoRefill"); ++i) {
            h.Tap(kTablePage + "AutoRefill");
            h.Wait(0.4);
            if (!(t = EditSetProducts::SelectedTable())) return;  // gone with the wait
        }
        if (t->actualProducts < t->Capacity() && SceneProbe::Tappable(kTablePage + "Refill")) {
            h.Tap(kTablePage + "Refill");
            h.Wait(1.2);
        }
    }

    // Tables that sold out or do not refill themselves (the tutorial's table, or ones that ran
    // dry while money was short) get filled and switched to automatic refill.
    void Restock(BotHands& h) {
        int done = 0;
        for (auto& t : PlacedTables()) {
            if (done >= 6) break;
            TableComponnent* c = TableNow(t);
            if (!c || !c->item) continue;
            bool needs = c->actualProducts == 0 || !c->autoRefill;
            if (!needs || Money() < c->item->price) continue;
            if (!OpenTable(h, {t.x, t.y, c})) continue;
            FillAndKeepFull(h);
            CloseEdit(h);
            ++done;
        }
    }

    // Shows an unlocked product that the floor lacks: on a table of its kind that shows a product
    // shown elsewhere too (or nothing), else on a new table. True when it was done.
    bool ShowProduct(BotHands& h, Items* p, int budget) {
        if (!p || !p->table) return false;
        for (auto& t : PlacedTables()) {
            TableComponnent* c = TableNow(t);
            if (!c || c->table != p->table) continue;
            if (c->item && ShownCount(c->item) < 2) continue;
            if (StockCost(p) > budget) return false;
            if (!OpenTable(h, {t.x, t.y, c})) continue;
            bool ok = PickProduct(h, p);
            if (ok) FillAndKeepFull(h);
            CloseEdit(h);
            if (ok && h.note) h.note("first product switched on a table");
            return ok;
        }
        if (FreeCellCount() == 0 || p->table->price + StockCost(p) > budget) return false;
        return BuyTable(h, p->table, p);
    }

    // Drags the shop window's list until the row of `kind` is in view: rows below the fold cannot
    // be tapped. Where the list stands is read from its content; the drag is a finger's.
    void ScrollShopTo(BotHands& h, const Table* kind) {
        GameObject* view = SceneProbe::Find("Canvas/Windows/Shop/Panel/Card/Scroll");
        GameObject* row = SceneProbe::Find(kShopRows + kind->assetName);
        auto* scroll = view ? view->GetComponent<ScrollRect>() : nullptr;
        auto* viewRect = view ? view->GetComponent<RectTransform>() : nullptr;
        if (!scroll || !scroll->content || !row || !viewRect || !CreateTablesUI::instance) return;
        const float rowHeight = CreateTablesUI::instance->tableContentHeight;
        const float viewHeight = viewRect->sizeDelta.y;
        const float index = static_cast<float>(row->transform().GetSiblingIndex());
        const float top = index * rowHeight, bottom = top + rowHeight;
        for (int i = 0; i < 6; ++i) {
            float y = scroll->content->anchoredPosition.y;  // how far the list is scrolled up
            float d = 0;
            if (top < y) d = top - y;
            else if (bottom > y + viewHeight) d = bottom - (y + viewHeight);
            if (std::fabs(d) < 1) return;
            d = std::max(-600.f, std::min(600.f, d));
            Vector2 mid;
            if (!HeadlessBackend::ScreenPointOf(view, mid)) return;
            const Vector2 from{mid.x - 300, mid.y - d * 0.5f};
            h.Drag(from, {from.x, from.y + d});
            h.Wait(1.0);
        }
    }

    // Buys a table of `kind` from the shop window and stocks it with `product`.
    bool BuyTable(BotHands& h, const Table* kind, const Items* product) {
        if (!kind || FreeCellCount() == 0) return false;
        ClearWay(h);
        if (!h.Tap("Canvas/ShopMenu/ShopButton")) return false;
        h.Wait(0.5);
        const std::string buy = kShopRows + kind->assetName + "/Unlocked/Buy";
        ScrollShopTo(h, kind);
        if (!SceneProbe::Tappable(buy) || !h.Tap(buy)) {
            h.Tap(Close("Shop"));
            h.Wait(0.3);
            return false;
        }
        h.Wait(1.0);
        bool ok = PickProduct(h, product);
        if (ok) FillAndKeepFull(h);
        CloseEdit(h);
        if (WindowOpen()) h.Back(), h.Wait(0.5);
        return ok;
    }

    // Sells a table back from its panel; true once its cell is free.
    bool SellTable(BotHands& h, const Placed& t) {
        if (!OpenTable(h, t)) return false;
        bool ok = SceneProbe::Tappable(kTablePage + "Sell") && h.Tap(kTablePage + "Sell");
        h.Wait(1.2);
        if (EditOpen()) CloseEdit(h);
        return ok && FreeCellCount() > 0;
    }

    bool SellDecoration(BotHands& h, const PlacedDecor& d) {
        const std::string sell = "Canvas/Windows/Edit/Panel/DecorPage/Sell";
        if (!OpenDecoration(h, d)) return false;
        bool ok = SceneProbe::Tappable(sell) && h.Tap(sell);
        h.Wait(1.2);
        if (EditOpen()) CloseEdit(h);
        return ok && FreeCellCount() > 0;
    }

    // Makes room by selling the given table or decoration; with neither, a free cell must be
    // there already.
    bool MakeRoom(BotHands& h, const Placed* table, const PlacedDecor* decor) {
        if (table) return SellTable(h, *table);
        if (decor) return SellDecoration(h, *decor);
        return FreeCellCount() > 0;
    }

    // Drags a scrolling list until `target` lies inside its view: rows under the list's mask
    // cannot be tapped. The rows of a list may share one name, so the row is found by what it
    // shows and tapped where it is on screen.
    bool BringIntoView(BotHands& h, const std::string& viewPath, GameObject* target) {
        GameObject* view = SceneProbe::Find(viewPath);
        for (int i = 0; i < 8; ++i) {
            Scene* scene = SceneManager::active();
            auto* viewRect = view ? view->GetComponent<RectTransform>() : nullptr;
            auto* rt = target ? target->GetComponent<RectTransform>() : nullptr;
            if (!scene || !viewRect || !rt || !target->activeInHierarchy()) return false;
            EventSystem::LayoutAll(*scene);
            Vector2 v[4], b[4];
            viewRect->GetScreenCorners(v);
            rt->GetScreenCorners(b);
            auto span = [](const Vector2 c[4], float& lo, float& hi) {
                lo = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
                hi = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
            };
            float vlo, vhi, blo, bhi;
            span(v, vlo, vhi);
            span(b, blo, bhi);
            if (blo >= vlo && bhi <= vhi) return true;
            // The list follows the finger: move the button to the middle of the view.
            float d = (vlo + vhi) * 0.5f - (blo + bhi) * 0.5f;
            d = std::max(-600.f, std::min(600.f, d));
            const float x = std::min({v[0].x, v[1].x}) + 60;
            const float mid = (vlo + vhi) * 0.5f;
            h.DragAndHold({x, mid - d * 0.5f}, {x, mid + d * 0.5f});
            h.Wait(0.3);
        }
        return false;
    }

    // Taps a button found by what its row shows, once it is scrolled into view.
    bool TapInList(BotHands& h, const std::string& viewPath, GameObject* button) {
        if (!button || !button->activeInHierarchy() || !BringIntoView(h, viewPath, button)) return false;
        auto* sel = button->GetComponent<Selectable>();
        Vector2 p;
        if ((sel && !sel->IsInteractable()) || !HeadlessBackend::ScreenPointOf(button, p)) return false;
        h.TapPoint(p);
        return true;
    }

    // Buys a popularity unlockable for money from the unlockables window.
    bool BuyUnlockable(BotHands& h, const std::string& name) {
        ClearWay(h);
        if (!h.Tap("Canvas/Menu/UnlockButton")) return false;
        h.Wait(0.5);
        GameObject* buy = nullptr;
        if (auto* uc = UnlockController::instance; uc && uc->unlockableContent)
            for (auto& row : uc->unlockableContent->children())
                if (auto* b = row->GetComponent<UnlockableButton>(); b && b->unlockable && b->unlockable->name == name)
                    buy = row->Find("NotBought/BuyMoney");
        if (TapInList(h, "Canvas/Windows/Unlock/Panel/Card/Scroll", buy)) h.Wait(0.6);
        if (SceneProbe::Shown("Canvas/Windows/Unlock/Panel") && SceneProbe::Shown(Close("Unlock"))) {
            h.Tap(Close("Unlock"));
            h.Wait(0.3);
        }
        const bool ok = UnlockableBought(name);
        if (ok && h.note) h.note("first popularity unlockable bought");
        return ok;
    }

    // Buys the golden chest for money: it unlocks a decoration.
    bool BuyGoldenChest(BotHands& h) {
        auto* dc = CreateDecorUI::instance;
        if (!dc) return false;
        const int before = dc->GetNumberDecorationsUnlocked();
        ClearWay(h);
        if (!OpenChestsPage(h)) return false;
        const std::string buy = kAchCard + "ChestsPage/Chests/Offers/GoldenChest/CanUnlock/BuyMoney";
        if (SceneProbe::Tappable(buy)) {
            h.Tap(buy);
            h.Wait(2.0);
            CloseReward(h);
        }
        CloseChestsPage(h);
        dc = CreateDecorUI::instance;  // a wait may have loaded another scene
        const bool ok = dc && dc->GetNumberDecorationsUnlocked() > before;
        if (ok && h.note) h.note("first golden chest");
        return ok;
    }

    // Buys a decoration for money from the decoration window; it goes to the first free cell.
    bool BuyDecoration(BotHands& h, const Decoration* d) {
        if (!d || FreeCellCount() == 0) return false;
        const size_t before = PlacedDecorations().size();
        ClearWay(h);
        if (!h.Tap("Canvas/Menu/DecorationsButton")) return false;
        h.Wait(0.5);
        GameObject* buy = nullptr;
        if (auto* dc = CreateDecorUI::instance)
            for (DecorationButton* b : dc->decorButtonList)
                if (b && b->decor == d && b->buyMoneyButton) buy = b->buyMoneyButton->gameObject;
        if (TapInList(h, "Canvas/Windows/Decorations/Panel/Card/Scroll", buy)) h.Wait(0.6);
        if (SceneProbe::Shown("Canvas/Windows/Decorations/Panel") && SceneProbe::Shown(Close("Decorations"))) {
            h.Tap(Close("Decorations"));
            h.Wait(0.3);
        }
        const bool ok = PlacedDecorations().size() > before;
        if (ok && h.note) h.note("first decoration placed");
        return ok;
    }

    std::mt19937 rng_;
    TutorialPlayer tutorial_;
    double nextVisit_ = 0;
    double nextAdChest_ = 0;
};

// Comes back every few minutes and does the chores: collects, opens the chests, starts a free
// sale, refills, puts every new product on show, now and then buys one more table (or, once the
// floor is full, some popularity), and moves to the next shop when it can.
class CasualBot : public PlayerBot {
public:
    explicit CasualBot(uint32_t seed) : PlayerBot(seed) {}
    const char* name() const override { return "casual"; }

protected:
    double NextVisitIn() override { return std::uniform_real_distribution<double>(120, 300)(rng_); }
    void Sale(BotHands& h) override { StartFreeSale(h); }

    void Spend(BotHands& h) override {
        // Once the next shop is open, its price is put aside first.
        int shown = 0;
        for (Items* p : MissingProducts()) {
            if (shown >= 3) break;
            int budget = Money() - Reserve();
            if (ShowProduct(h, p, budget)) ++shown;
        }
        // With everything on show and money to spare, one more table of a random kind, showing
        // what the floor shows least of that kind.
        if (!MissingProducts().empty()) return;
        if (FreeCellCount() == 0) {
            if (buysPopularity) SpendOnPopularity(h);
            return;
        }
        std::vector<Table*> kinds;
        for (Table* t : UnlockedKinds())
            if (t->price * 3 <= Money() - Reserve()) kinds.push_back(t);
        if (kinds.empty()) return;
        Table* kind = kinds[std::uniform_int_distribution<size_t>(0, kinds.size() - 1)(rng_)];
        const Items* least = nullptr;
        for (Items* p : kind->tableItems) {
            auto* cat = CreateTablesUI::instance;
            if (!cat || cat->CheckIfLocked(p)) continue;
            if (!least || ShownCount(p) < ShownCount(least)) least = p;
        }
        if (least) BuyTable(h, kind, least);
    }

    // A full shop takes no more tables, so spare money goes into popularity, one purchase a
    // visit: the cheapest unlockable, else a decoration in place of a table that shows a product
    // twice (or of a weaker decoration), else the golden chest for a better decoration.
    void SpendOnPopularity(BotHands& h) {
        const int spare = Money() - Reserve();
        const Unlockable* cheapest = nullptr;
        for (const Unlockable* u : UnboughtUnlockables())
            if (!cheapest || u->price < cheapest->price) cheapest = u;
        if (cheapest && cheapest->price * 3 <= spare) {
            BuyUnlockable(h, cheapest->name);
            return;
        }
        const auto placed = PlacedTables();
        const Placed* table = FirstSpare(placed);
        const auto decors = PlacedDecorations();
        const PlacedDecor* weakest = Weakest(decors);
        if (const Decoration* d = BestDecoration(spare / 3)) {
            if (table) {
                if (MakeRoom(h, table, nullptr)) BuyDecoration(h, d);
                return;
            }
            if (weakest && weakest->decor->popularity < d->popularity) {
                if (MakeRoom(h, nullptr, weakest)) BuyDecoration(h, d);
                return;
            }
        }
        const int chest = GoldenChestPrice();
        if (chest > 0 && chest * 3 <= spare && (table || weakest)) BuyGoldenChest(h);
    }
};

// Greedy on income per minute: every 20 game seconds it weighs each purchase it could make
// (tables, products, popularity unlockables, decorations, the golden chest) by the income per
// minute it would add for each dollar, and makes the best ones it can afford. Premium sales come
// from ads, so it takes them whenever no sale runs.
class OptimiserBot : public PlayerBot {
public:
    explicit OptimiserBot(uint32_t seed) : PlayerBot(seed) {}
    const char* name() const override { return "optimiser"; }

protected:
    double NextVisitIn() override { return 20; }

    // A product unlocked with no room to show it only spreads the customers' wishes thinner, so
    // the chest waits (its keys keep) until a cell is free or holds something that can give way:
    // a table that shows a product twice, or a decoration.
    bool WantsProgressChest() override {
        if (!MissingProducts().empty()) return false;
        if (FreeCellCount() > 0 || !PlacedDecorations().empty()) return true;
        return FirstSpare(PlacedTables()) != nullptr;
    }

    void Sale(BotHands& h) override {
        auto* sale = SaleController::instance;
        if (!sale || sale->activeTimer) return;
        ClearWay(h);
        if (!h.Tap("Canvas/SaleBadge/SaleButton")) return;
        h.Wait(0.3);
        if (SceneProbe::Tappable("Canvas/Windows/SalePopularity/Panel/Card/Offers/PremiumButton")) {
            h.Tap("Canvas/Windows/SalePopularity/Panel/Card/Offers/PremiumButton");
            h.Wait(0.3);
            const std::string watch = "Canvas/Windows/SaleRenew/Panel/Card/WatchButton";
            if (SceneProbe::Tappable(watch)) {
                h.Tap(watch);
                h.Wait(1.0);
                sale = SaleController::instance;  // a wait may have loaded another scene
                if (h.note && sale && sale->activeTimer) h.note("first timed sale started");
            }
        }
        for (const char* w : {"SaleRenew", "SalePopularity"})
            if (SceneProbe::Shown(Close(w))) h.Tap(Close(w)), h.Wait(0.2);
        sale = SaleController::instance;
        if (sale && !sale->activeTimer) StartFreeSale(h);
    }

    struct Option {
        double gainPerDollar = 0;
        int cost = 0;
        const Table* buyKind = nullptr;  // buy a table of this kind ...
        const Items* product = nullptr;  // ... or switch a table to this product
        Placed on;                       // the table to switch
        bool sellFirst = false;          // sell `on` to make room for the new table
        bool sellDecorFirst = false;     // sell `decorOn` to make room
        PlacedDecor decorOn;
        std::string unlockable;              // buy this popularity unlockable
        const Decoration* decor = nullptr;   // place this decoration
        bool goldenChest = false;            // unlock a decoration
    };

    void Spend(BotHands& h) override {
        for (int step = 0; step < 4; ++step) {
            int budget = Money() - Reserve();
            // A purchase that takes a small share of the money at hand is weighed as if it cost a
            // tenth of it: when money is plentiful, what a purchase adds counts, not its price.
            auto score = [&](const Option& o) {
                return o.gainPerDollar * o.cost / std::max(static_cast<double>(o.cost), budget / 10.0);
            };
            Option best, top;
            double bestScore = 0, topScore = 0;
            for (const Option& o : Options(budget)) {
                const double s = score(o);
                if (o.cost <= budget && s > bestScore) best = o, bestScore = s;
                if (s > topScore) top = o, topScore = s;
            }
            if (bestScore <= 0) return;
            // Money spent on a much weaker purchase only puts the best one off: save up for it.
            if (bestScore < topScore * 0.5) return;
            bool ok = false;
            const Placed* table = best.sellFirst ? &best.on : nullptr;
            const PlacedDecor* decor = best.sellDecorFirst ? &best.decorOn : nullptr;
            if (!best.unlockable.empty()) ok = BuyUnlockable(h, best.unlockable);
            else if (best.goldenChest) ok = BuyGoldenChest(h);
            else if (best.decor) ok = MakeRoom(h, table, decor) && BuyDecoration(h, best.decor);
            else if (best.buyKind) ok = MakeRoom(h, table, decor) && BuyTable(h, best.buyKind, best.product);
            else ok = Switch(h, best.on, best.product);
            if (!ok) return;
        }
    }

    bool Switch(BotHands& h, const Placed& t, const Items* p) {
        if (!OpenTable(h, t)) return false;
        bool ok = PickProduct(h, p);
        if (ok) FillAndKeepFull(h);
        CloseEdit(h);
        return ok;
    }

    // Where a decoration of `popularity` points would do most: a free cell, a table that can give
    // way, or a weaker decoration. The option comes back with its gain per minute and refund.
    struct Place {
        double gain = 0;
        int refund = 0;
        bool sellTable = false, sellDecor = false;
        Placed table;
        PlacedDecor decor;
    };

    Place BestPlace(const FloorPlan& now, double base, int popularity) {
        Place best;
        if (FreeCellCount() > 0) {
            FloorPlan plan = now;
            plan.extraPoints += popularity;
            best.gain = IncomePerMinute(plan) - base;
            return best;
        }
        const auto placed = PlacedTables();
        if (const Placed* t = FirstSpare(placed)) {  // one such table is as good as another
            FloorPlan plan = now;
            --plan.tables;
            plan.extraPoints += popularity;
            best.gain = IncomePerMinute(plan) - base;
            best.refund = TableRefund(t->table);
            best.sellTable = true;
            best.table = *t;
        }
        const auto decors = PlacedDecorations();
        const PlacedDecor* weakest = Weakest(decors);
        if (weakest && weakest->decor->popularity < popularity) {
            FloorPlan plan = now;
            plan.extraPoints += popularity - weakest->decor->popularity;
            double gain = IncomePerMinute(plan) - base;
            if (gain > best.gain) {
                best = Place{};
                best.gain = gain;
                best.refund = MoneyController::GetRefundPrice(weakest->decor->price);
                best.sellDecor = true;
                best.decor = *weakest;
            }
        }
        return best;
    }

    std::vector<Option> Options(int budget) {
        std::vector<Option> out;
        auto* cat = CreateTablesUI::instance;
        if (!cat) return out;
        const FloorPlan now = CurrentPlan();
        const double base = IncomePerMinute(now);
        auto shownNow = [&](const Items* p) {
            return std::find(now.shown.begin(), now.shown.end(), p) != now.shown.end();
        };
        auto placed = PlacedTables();
        auto decors = PlacedDecorations();
        const bool freeCell = FreeCellCount() > 0;
        for (Table* kind : UnlockedKinds()) {
            for (Items* p : kind->tableItems) {
                if (!p || cat->CheckIfLocked(p)) continue;
                // A new table with p: one more table, and p on show if it was not.
                if (freeCell) {
                    FloorPlan plan = now;
                    ++plan.tables;
                    if (!shownNow(p)) plan.shown.push_back(p);
                    Option o;
                    o.cost = kind->price + StockCost(p);
                    o.buyKind = kind;
                    o.product = p;
                    o.gainPerDollar = (IncomePerMinute(plan) - base) / std::max(1, o.cost);
                    out.push_back(o);
                }
                if (shownNow(p)) continue;
                // Selling a table that shows a product shown elsewhere too (or nothing) to put
                // one of this kind with p in its place, when the floor is full; failing such a
                // table, the least popular decoration gives way.
                if (!freeCell) {
                    bool found = false;
                    for (auto& t : placed) {
                        if (t.table->table == kind) continue;
                        if (!Spare(t)) continue;
                        FloorPlan plan = now;
                        plan.shown.push_back(p);
                        Option o;
                        o.cost = std::max(1, kind->price + StockCost(p) - TableRefund(t.table));
                        o.buyKind = kind;
                        o.product = p;
                        o.on = t;
                        o.sellFirst = true;
                        o.gainPerDollar = (IncomePerMinute(plan) - base) / o.cost;
                        out.push_back(o);
                        found = true;
                        break;  // one such table is as good as another
                    }
                    const PlacedDecor* weakest = Weakest(decors);
                    if (!found && weakest) {
                        FloorPlan plan = now;
                        plan.shown.push_back(p);
                        ++plan.tables;
                        plan.extraPoints -= weakest->decor->popularity;
                        Option o;
                        o.cost = std::max(1, kind->price + StockCost(p) -
                                                 MoneyController::GetRefundPrice(weakest->decor->price));
                        o.buyKind = kind;
                        o.product = p;
                        o.decorOn = *weakest;
                        o.sellDecorFirst = true;
                        o.gainPerDollar = (IncomePerMinute(plan) - base) / o.cost;
                        out.push_back(o);
                    }
                }
                // Switching a table of this kind to p: the old product goes off the floor unless
                // another table shows it too.
                for (auto& t : placed) {
                    if (t.table->table != kind) continue;
                    FloorPlan plan = now;
                    plan.shown.push_back(p);
                    if (t.table->item && ShownCount(t.table->item) < 2)
                        plan.shown.erase(std::find(plan.shown.begin(), plan.shown.end(), t.table->item));
                    Option o;
                    o.cost = StockCost(p);
                    o.product = p;
                    o.on = t;
                    o.gainPerDollar = (IncomePerMinute(plan) - base) / std::max(1, o.cost);
                    out.push_back(o);
                }
            }
        }
        if (!buysPopularity) return out;
        // Popularity for money: the unlockables add their points for good.
        for (const Unlockable* u : UnboughtUnlockables()) {
            FloorPlan plan = now;
            plan.extraPoints += u->popularity;
            Option o;
            o.cost = std::max(1, u->price);
            o.unlockable = u->name;
            o.gainPerDollar = (IncomePerMinute(plan) - base) / o.cost;
            out.push_back(o);
        }
        // A decoration in the cell where it adds most.
        if (const Decoration* d = BestDecoration(budget)) {
            Place at = BestPlace(now, base, d->popularity);
            Option o;
            o.cost = std::max(1, d->price - at.refund);
            o.decor = d;
            o.on = at.table;
            o.sellFirst = at.sellTable;
            o.decorOn = at.decor;
            o.sellDecorFirst = at.sellDecor;
            o.gainPerDollar = at.gain / o.cost;
            out.push_back(o);
        }
        // The golden chest opens one of the next two locked decorations, each half the time; it
        // is worth what placing that decoration would add, for its price and the decoration's.
        if (const int chest = GoldenChestPrice(); chest > 0) {
            double gain = 0, price = 0;
            int n = 0;
            if (auto* dc = CreateDecorUI::instance)
                for (const DecorLock& l : dc->decorations)
                    if (l.locked && l.decor) {
                        gain += std::max(0.0, BestPlace(now, base, l.decor->popularity).gain);
                        price += l.decor->price;
                        if (++n == 2) break;
                    }
            if (n > 0) {
                Option o;
                o.cost = chest;
                o.goldenChest = true;
                o.gainPerDollar = gain / n / (chest + price / n);
                out.push_back(o);
            }
        }
        return out;
    }
};
}  // namespace

bool BotHands::Tap(const std::string& path) {
    ++taps;
    ScriptPlayer::Command c{"tap", {path}, 0};
    const bool found = SceneProbe::Find(path) != nullptr;
    if (player_.Run(c)) return true;
    ++failedTaps;
    ++missedTaps[path + (found ? " (hidden)" : " (not found)")];
    return false;
}

void BotHands::Drag(Vector2 from, Vector2 to) {
    backend_.Drag(from, to, 8);
    while (!backend_.idle()) player_.Step();
    player_.Step();
}

void BotHands::DragAndHold(Vector2 from, Vector2 to) {
    backend_.PressAt(from);
    for (int i = 1; i <= 8; ++i) backend_.MoveTo(from + (to - from) * (static_cast<float>(i) / 8));
    for (int i = 0; i < 3; ++i) backend_.MoveTo(to);
    backend_.ReleaseAt(to);
    while (!backend_.idle()) player_.Step();
    player_.Step();
}

void BotHands::TapPoint(Vector2 screen) {
    ++taps;
    backend_.Tap(screen);
    while (!backend_.idle()) player_.Step();
    player_.Step();
}

void BotHands::Back() {
    InputFrame f;
    f.mousePresent = !backend_.useTouch;
    f.keysDown.push_back(KeyCode::Escape);
    backend_.QueueKeys(f);
    while (!backend_.idle()) player_.Step();
    player_.Step();
}

void BotHands::Scroll(float amount) {
    InputFrame f;
    f.mousePresent = !backend_.useTouch;
    f.mousePosition = {Screen::width * 0.5f, Screen::height * 0.5f};
    f.scrollDelta = {0, amount};
    backend_.QueueKeys(f);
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
    if (name == "tutorial") return std::make_unique<TutorialBot>();
    if (name == "idle") return std::make_unique<IdleBot>();
    if (name == "casual") return std::make_unique<CasualBot>(seed);
    if (name == "optimiser") return std::make_unique<OptimiserBot>(seed);
    return nullptr;
}
