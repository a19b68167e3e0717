/*
 * Watches a running game frame by frame and turns what it sees into pacing figures, JSON and SVG
 * charts. Frame is the way in: it adds up income and notes milestones even while a scene loads,
 * and once the scene is ready it runs the watchers for rewards, purchases and the achievement
 * chain, then takes a sample if one is due. The watchers remember the last state they saw and log
 * a moment when something becomes available. Analytics events have to be read before the chain is
 * watched, because the collects found there tell a collected achievement from a skipped one.
 */
#include "sim/Balance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "chests/LootboxController.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "customers/CustomerStats.h"
#include "customers/PopularityController.h"
#include "economy/MoneyController.h"
#include "economy/SaleController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/Grid.h"
#include "floor/TableComponnent.h"
#include "platform/Analytics.h"
#include "persistence/SaveController.h"
#include "platform/PlayerPrefs.h"
#include "progression/AchievementsController.h"
#include "progression/CreateDecorUI.h"
#include "progression/CreateTablesUI.h"
#include "progression/UnlockController.h"
#include "progression/UnlockShopController.h"
#include "ui/TutorialController.h"

// Takes the times by value because it sorts them. With times 5 and 12 in the range 0 to 30 the
// stretches are 5, 7 and 18, so it returns 18 and sets `start` to 12. With no time in the range
// the whole range is the gap.
double LongestGap(std::vector<double> times, double from, double to, double* start) {
    std::sort(times.begin(), times.end());
    double prev = from, best = 0, bestAt = from;
    for (double t : times) {
        if (t < from) continue;
        if (t > to) break;
        // The strict comparison keeps the earliest of several equally long stretches.
        if (t - prev > best) best = t - prev, bestAt = prev;
        prev = t;
    }
    // The stretch from the last time to the end of the range has no time to close it, so the loop
    // has not measured it.
    if (to - prev > best) best = to - prev, bestAt = prev;
    if (start) *start = bestAt;
    return best;
}

// Goes from the cheapest way out to the dearest. The first loop also adds up the refunds, and that
// sum is complete only when the loop runs to its end, which the two later tests rely on.
bool CanEarnAgain(int64_t money, const EarnOptions& o) {
    int64_t refunds = o.otherRefunds;
    for (auto& t : o.tables) {
        if (t.stocked) return true;
        if (t.cheapestUnit > 0 && money >= t.cheapestUnit) return true;
        refunds += t.refund;
    }
    // A table that is kept cannot be sold as well, so its own refund is taken out of the sum.
    // Without money and with refunds of 50 and 30, keeping the second table leaves 50 to buy its
    // unit; keeping the first leaves 30.
    for (auto& t : o.tables)
        if (t.cheapestUnit > 0 && money + refunds - t.refund >= t.cheapestUnit) return true;
    // Here nothing on the floor has to be kept, so every refund counts towards the new table. The
    // test for zero is needed because 0 means that no kind is on offer, not that one is free.
    return o.cheapestNewTable > 0 && money + refunds >= o.cheapestNewTable;
}

namespace {
// A scene that has finished loading the saved game (or runs the first-launch tutorial). While a
// scene loads, its controllers still hold the content's start values (the start money, an
// empty floor), which are no state of the game.
bool SceneReady() {
    if (SaveController::instance && SaveController::instance->canSave) return true;
    return TutorialController::instance && TutorialController::instance->isTutorial;
}

// Needs both the stored flag and a tutorial that is not running now; a scene without a tutorial
// controller counts as not running one.
bool TutorialOver() {
    return PlayerPrefs::GetInt("tutorial", 0) == 1 &&
           (!TutorialController::instance || !TutorialController::instance->isTutorial);
}

// The cheapest unlocked product of a table kind; 0 when it has none.
int64_t CheapestUnit(const CreateTablesUI& cat, const Table* kind) {
    // Zero doubles as "nothing found yet", which is why the loop accepts the first match whatever
    // its price. Products without positions are passed over, as a table has no place to put a unit
    // of them.
    int64_t best = 0;
    for (const Items* p : kind->tableItems)
        if (p && !cat.CheckIfLocked(p) && !p->positions.empty() && (best == 0 || p->price < best)) best = p->price;
    return best;
}
}  // namespace

void PointerSet::Clear() {
    // The slots are emptied but their number stays, so the next pass over the floor fills the same
    // storage.
    std::fill(slots_.begin(), slots_.end(), nullptr);
    size_ = 0;
    // Insert skips a pointer equal to `last_`. Left standing, it would keep that pointer out of
    // the emptied set.
    last_ = nullptr;
}

// Starts at 64 slots and doubles from there, which keeps the length a power of two as the mask in
// the probing needs. With 64 slots the 33rd member triggers it, since 33 * 2 is more than 64.
void PointerSet::Grow() {
    std::vector<const void*> old(std::max<size_t>(64, slots_.size() * 2), nullptr);
    old.swap(slots_);
    // Every member is inserted anew, because its slot depends on the table's length. The count
    // starts at zero as Insert counts them again, and `last_` is cleared or Insert would drop that
    // member on the way over.
    size_ = 0;
    last_ = nullptr;
    for (const void* q : old)
        if (q) Insert(q);
}

// The first time stands; later calls with the same name are ignored. The search is linear, so
// Frame keeps flags of its own for what it would otherwise note on every frame.
void BalanceRecorder::Note(const std::string& milestone, double seconds) {
    for (auto& m : milestones_)
        if (m.first == milestone) return;
    milestones_.emplace_back(milestone, seconds);
}

void BalanceRecorder::Reserve(double gameSeconds) {
    // Written as a negated comparison so that a NaN is turned away too, not just zero and negative
    // lengths.
    if (!(gameSeconds > 0)) return;
    // An hour at one sample a minute reserves 60 + 2 places for the 61 samples from second 0 to
    // second 3600.
    samples_.reserve(samples_.size() + static_cast<size_t>(gameSeconds / sampleSeconds_) + 2);
    // About 3 a game minute in the bots' busiest hours, most of them in the first minutes.
    constexpr double kMomentsPerMinute = 4;
    // An hour reserves 60 * 4 + 64 = 304 places; the fixed 64 leaves room for the crowded start of
    // a short run.
    moments_.reserve(moments_.size() + static_cast<size_t>(gameSeconds / 60 * kMomentsPerMinute) + 64);
}

void BalanceRecorder::Frame(double seconds) {
    auto* wallet = MoneyController::instance;
    const bool ready = SceneReady();
    if (wallet && ready) {
        int64_t m = wallet->money;
        // Only rises count as income. A wallet going 100, 130, 90, 95 adds 30 and 5, so spending
        // never lowers the total. Income and spending within one frame show up as their
        // difference.
        if (lastMoney_ >= 0 && m > lastMoney_) earnedTotal_ += m - lastMoney_;
        lastMoney_ = m;
    } else {
        lastMoney_ = -1;  // the loaded wallet is the next figure, not a gain
    }
    const auto& stats = CustomerStats::run();
    // A milestone counts once: after its first note, noting it again changes nothing.
    if (stats.purchases > 0 && !firstSaleNoted_) {
        Note("first sale", seconds);
        firstSaleNoted_ = true;
    }
    static const std::string kShopKey = "actualShop";
    int shop = PlayerPrefs::GetInt(kShopKey, 0);
    // The stored shop index starts at 0, so index 1 is noted as "shop 2" and the starting shop
    // gets no milestone.
    if (shop > 0 && shop != shopNoted_) {
        Note("shop " + std::to_string(shop + 1), seconds);
        shopNoted_ = shop;
    }
    // The simulator's own analytics, asked every frame: the exact class first, which spares the
    // cast its walk of the class graph.
    IAnalytics* service = Analytics::service();
    // The null test has to come before typeid, which throws on a null pointer of a polymorphic
    // type; a null service falls through to the cast and stays null.
    RecordingAnalytics* rec = service && typeid(*service) == typeid(RecordingAnalytics)
                                  ? static_cast<RecordingAnalytics*>(service)
                                  : dynamic_cast<RecordingAnalytics*>(service);
    if (rec) {
        // `analyticsSeen_` is kept between frames, so each event is handled once however many
        // arrive in a frame.
        for (; analyticsSeen_ < rec->events.size(); ++analyticsSeen_) {
            const std::string& e = rec->events[analyticsSeen_].name;
            const std::string prefix = "Unlocked achievement ";
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix.
            if (e.rfind(prefix, 0) == 0) {
                Note("achievement " + e.substr(prefix.size()), seconds);
                AchievementSeen seen{e.substr(prefix.size()), seconds, 0};
                if (auto* ach = AchievementsController::instance)
                    for (const Achievement* a : ach->achievements)
                        if (a && a->DisplayName() == seen.name) {
                            // The event carries the display name; it is replaced by the asset name
                            // because WatchChain compares asset names. Rewards are counted as new
                            // if they are still locked when the event is read here.
                            seen.name = a->assetName;
                            if (auto* cat = CreateTablesUI::instance)
                                for (const ContentRef& r : a->reward)
                                    if ((r.table && cat->IsTableLocked(r.table)) || (r.item && cat->CheckIfLocked(r.item)))
                                        ++seen.newRewards;
                        }
                collected_.push_back(seen);
            }
            else if (e == "Bronze Ad Watched") Note("first ad chest", seconds);
            else if (e == "Tutorial Completed") Note("tutorial completed", seconds);
        }
    }
    // Everything below reads the floor, the catalogue or the chain, which hold start values while
    // a scene loads.
    if (!ready) return;
    WatchRewards(seconds);
    WatchPurchases(seconds);
    WatchChain(seconds);
    // The tiny tolerance keeps a frame that should land exactly on the sample time from missing it
    // through rounding in the summed time.
    if (seconds + 1e-9 < nextSample_) return;
    // Moves on by the interval and not from the current time, so samples do not drift: a frame at
    // 60.02 s leaves the next one due at 120 s.
    nextSample_ += sampleSeconds_;
    CheckEarning(seconds);
    Sample s;
    s.minute = seconds / 60.0;
    s.money = wallet ? wallet->money : PlayerPrefs::GetInt("Money", 0);
    s.bitcoin = wallet ? wallet->bitcoin : PlayerPrefs::GetInt("Bitcoin", 0);
    // Scales the income since the last sample to a minute: 150 earned over a 30 second interval is
    // 300 a minute.
    s.earnedPerMinute = static_cast<int64_t>(std::llround((earnedTotal_ - earnedAtLastSample_) * 60.0 / sampleSeconds_));
    // The first sample has no interval before it. Its earnings still go into
    // `earnedAtLastSample_`, so the second sample does not pick them up.
    if (samples_.empty()) s.earnedPerMinute = 0;
    earnedAtLastSample_ = earnedTotal_;
    s.popularity = PopularityController::instance ? PopularityController::instance->totalPoints : 0;
    s.unlocked = CreateTablesUI::instance ? CreateTablesUI::instance->GetUnlockedNum() : 0;
    s.tables = CreateGrid::instance ? CreateGrid::instance->GetTablesCount() : 0;
    s.shop = shop + 1;
    s.purchases = stats.purchases;
    s.achievements = AchievementsController::collected;
    samples_.push_back(s);
}

// Logs a moment on the change from not ready to ready, not for as long as it stays ready. The
// flags start out false, so a reward that is ready at the first look counts. A missing controller
// leaves its flag as it was.
void BalanceRecorder::WatchRewards(double seconds) {
    if (auto* ach = AchievementsController::instance) {
        bool ready = ach->achieved;
        if (ready && !achievementReady_)
            moments_.push_back({seconds, "achievement", ach->actualAchievement ? ach->actualAchievement->assetName : ""});
        achievementReady_ = ready;
    }
    if (auto* box = LootboxController::instance) {
        bool ready = box->setReward == LootboxController::SetReward::wait;
        if (ready && !chestReady_) moments_.push_back({seconds, "chest", "key box"});
        chestReady_ = ready;
    }
    if (auto* sale = SaleController::instance) {
        bool offered = !sale->activeTimer && TutorialOver();
        if (offered && !saleOffered_) moments_.push_back({seconds, "sale", "free sale"});
        saleOffered_ = offered;
    }
}

// Builds the sorted list of everything the wallet covers now and compares it with the list of the
// last check; keys that are new are the moments. It runs at most once in half a game second.
void BalanceRecorder::WatchPurchases(double seconds) {
    if (seconds + 1e-9 < nextPurchaseCheck_) return;
    nextPurchaseCheck_ = seconds + 0.5;
    auto* wallet = MoneyController::instance;
    auto* cat = CreateTablesUI::instance;
    auto* grid = CreateGrid::instance;
    // Leaving early keeps the last list, so purchases that were affordable before a scene change
    // are not logged again after it.
    if (!wallet || !cat || !grid) return;  // between scenes
    const int64_t money = wallet->money;
    // The keys go into buffers kept from the last check, so a check allocates next to nothing.
    size_t count = 0;
    // The leading word keeps keys of different sorts apart when names are equal. Assigning into an
    // existing string reuses its buffer, and `count` tells how many of them belong to this check.
    auto offer = [&](const char* what, const std::string& name, int64_t price) {
        if (price > money) return;
        if (count == now_.size()) now_.emplace_back();
        now_[count++].assign(what).append(name);
    };
    static const std::string none;
    // One pass over the floor: is there room, which kinds stand on it, which products are shown.
    bool room = false;
    kindsOnFloor_.Clear();
    shownOnFloor_.Clear();
    // Bounded by both the stored columns and the declared size. A negative size is raised to 0
    // first, since the cast would turn it into a huge number.
    const size_t columns = std::min(grid->grid.size(), static_cast<size_t>(std::max(0, grid->xSize)));
    for (size_t x = 0; x < columns; ++x) {
        const auto& column = grid->grid[x];
        const size_t rows = std::min(column.size(), static_cast<size_t>(std::max(0, grid->ySize)));
        for (size_t y = 0; y < rows; ++y) {
            const Grid& c = column[y];
            if (c.type == GridType::nothing) room = true;
            else if (c.type == GridType::table && c.table) {
                kindsOnFloor_.Insert(c.table->table);
                if (c.table->item) shownOnFloor_.Insert(c.table->item);
            }
        }
    }
    for (auto& t : cat->tables)
        if (!t.locked && t.table && room) offer("table ", t.table->assetName, t.table->price);
    for (const auto& i : cat->items) {  // the unlocked products, as GetUnlockedItemsList gives them
        const Items* p = i.item;
        if (i.locked || !p || !p->table || cat->IsTableLocked(p->table) || shownOnFloor_.Has(p)) continue;
        // Widened before multiplying so the product cannot overflow an int. At a price of 18 with
        // 6 positions the stock costs 108; a kind missing from the floor adds its table's price.
        const int64_t stock = int64_t{p->price} * static_cast<int64_t>(p->positions.size());
        if (kindsOnFloor_.Has(p->table)) offer("show ", p->assetName, stock);
        else if (room) offer("show ", p->assetName, p->table->price + stock);
    }
    if (auto* shop = UnlockShopController::instance; shop && shop->UnlockedNewShop && shop->nextShop)
        offer("next shop", none, shop->nextShop->price);
    if (auto* u = UnlockController::instance)
        for (auto& e : u->unlockable)
            if (!e.unlocked) offer("unlockable ", e.name, e.price);
    if (auto* d = CreateDecorUI::instance) {
        if (!d->IsEverythingUnlocked()) offer("golden chest", none, d->GetPrice());
        if (room)
            for (auto& l : d->decorations)
                if (!l.locked && l.decor) offer("decoration ", l.decor->assetName, l.decor->price);
    }
    // A purchase is a moment when its key turns affordable; keys in name order, each once.
    std::sort(now_.begin(), now_.begin() + static_cast<ptrdiff_t>(count));
    // Equal keys are neighbours after the sort, so unique leaves one of each. The strings behind
    // the new count are leftovers that `offer` overwrites.
    count = static_cast<size_t>(std::unique(now_.begin(), now_.begin() + static_cast<ptrdiff_t>(count)) - now_.begin());
    const auto before = affordable_.begin(), beforeEnd = affordable_.begin() + static_cast<ptrdiff_t>(affordableCount_);
    for (size_t k = 0; k < count; ++k)
        if (!std::binary_search(before, beforeEnd, now_[k])) moments_.push_back({seconds, "purchase", now_[k]});
    // Swapping hands this check's keys to the next one as its comparison list and takes the old
    // strings back as buffers.
    std::swap(now_, affordable_);
    affordableCount_ = count;
}

// Finds achievements the chain passed without a collect. It relies on IDs counting from 1 in list
// order, so ID k sits at index k - 1. A move from 3 to 6 looks at 3, 4 and 5.
void BalanceRecorder::WatchChain(double seconds) {
    auto* ach = AchievementsController::instance;
    if (!ach || !ach->actualAchievement) return;
    const int32_t id = ach->actualAchievement->ID;  // the marker of an exhausted chain comes after the last
    // A scene that is still loading shows the start of the chain for a moment; only moves forward count.
    if (id <= chainAt_) return;
    // At the first look there is no earlier place to compare with, so wherever the chain stands is
    // taken as its start and nothing is logged as skipped.
    if (chainAt_ > 0)
        for (int32_t k = chainAt_; k < id; ++k) {
            std::string name = k >= 1 && k <= static_cast<int32_t>(ach->achievements.size()) && ach->achievements[k - 1]
                                   ? ach->achievements[k - 1]->assetName
                                   : "#" + std::to_string(k);
            bool wasCollected = std::any_of(collected_.begin(), collected_.end(),
                                            [&](const AchievementSeen& c) { return c.name == name; });
            if (!wasCollected) skipped_.push_back({name, seconds, 0});
        }
    chainAt_ = id;
}

// Collects what the floor and the catalogue offer, then asks CanEarnAgain twice: for the real
// state and for a player with no money and no stock.
void BalanceRecorder::CheckEarning(double seconds) {
    auto* wallet = MoneyController::instance;
    auto* cat = CreateTablesUI::instance;
    auto* grid = CreateGrid::instance;
    if (!wallet || !cat || !grid) return;
    // A fresh look at the floor, in the storage of the last one.
    std::vector<EarnOptions::Placed> kept = std::move(earn_.tables);
    kept.clear();
    // Resetting the whole struct matters because `otherRefunds` and `cheapestNewTable` are built
    // up below and would otherwise carry over from the last check.
    EarnOptions& o = earn_ = EarnOptions{};
    o.tables = std::move(kept);
    for (int x = 0; x < grid->xSize; ++x)
        for (int y = 0; y < grid->ySize; ++y) {
            const Grid* c = grid->Cell(x, y);
            if (!c) continue;
            if (c->type == GridType::table && c->table && c->table->table) {
                EarnOptions::Placed p;
                p.refund = MoneyController::GetRefundPrice(c->table->table->price);
                p.cheapestUnit = CheapestUnit(*cat, c->table->table);
                p.stocked = c->table->item && c->table->actualProducts > 0;
                o.tables.push_back(p);
            } else if (c->type == GridType::decor && c->decoration && c->decoration->decor) {
                o.otherRefunds += MoneyController::GetRefundPrice(c->decoration->decor->price);
            }
        }
    // Table and unit are compared as one price, because a table without a product earns nothing:
    // 100 + 18 beats 90 + 45.
    for (auto& t : cat->tables)
        if (!t.locked && t.table)
            if (int64_t unit = CheapestUnit(*cat, t.table); unit > 0)
                if (o.cheapestNewTable == 0 || t.table->price + unit < o.cheapestNewTable)
                    o.cheapestNewTable = t.table->price + unit;
    ++earnChecks_;
    bool stuck = !CanEarnAgain(wallet->money, o);
    // The same floor after every coin has gone on purchases and every table has sold out (the
    // tutorial, which has the player buy the first table, is over).
    for (auto& t : o.tables) t.stocked = false;
    bool stuckWhenSpent = TutorialOver() && !CanEarnAgain(0, o);
    if (stuck) ++deadEnds_;
    if (stuckWhenSpent) ++spentEverythingDeadEnds_;
    // One check can raise both counters, but the time is kept for the first dead end alone; -1
    // means none so far.
    if ((stuck || stuckWhenSpent) && firstDeadEnd_ < 0) firstDeadEnd_ = seconds;
}

nlohmann::ordered_json BalanceRecorder::ToJson() const {
    nlohmann::ordered_json j;
    nlohmann::ordered_json ms = nlohmann::ordered_json::object();
    for (auto& [name, t] : milestones_) ms[name] = std::round(t * 10) / 10;
    j["milestonesSeconds"] = ms;
    j["earnedTotal"] = earnedTotal_;
    // Adding a key to an ordered JSON object can move its values, so each array reference is
    // filled before the next key is created.
    auto& arr = j["samples"] = nlohmann::ordered_json::array();
    for (auto& s : samples_)
        arr.push_back({{"minute", std::round(s.minute * 100) / 100}, {"money", s.money}, {"bitcoin", s.bitcoin},
                       {"earnedPerMinute", s.earnedPerMinute}, {"popularity", s.popularity},
                       {"unlocked", s.unlocked}, {"tables", s.tables}, {"shop", s.shop},
                       {"purchases", s.purchases}, {"achievements", s.achievements}});
    auto tenth = [](double v) { return std::round(v * 10) / 10; };
    auto& moments = j["moments"] = nlohmann::ordered_json::array();
    for (auto& m : moments_) moments.push_back({{"s", tenth(m.seconds)}, {"kind", m.kind}, {"what", m.what}});
    auto& got = j["achievementsCollected"] = nlohmann::ordered_json::array();
    for (auto& a : collected_) got.push_back({{"name", a.name}, {"s", tenth(a.seconds)}, {"newRewards", a.newRewards}});
    auto& passed = j["achievementsSkipped"] = nlohmann::ordered_json::array();
    for (auto& a : skipped_) passed.push_back({{"name", a.name}, {"s", tenth(a.seconds)}});
    j["earning"] = {{"checks", earnChecks_},
                    {"deadEnds", deadEnds_},
                    {"spentEverythingDeadEnds", spentEverythingDeadEnds_},
                    {"firstDeadEndSeconds", tenth(firstDeadEnd_)}};
    return j;
}

namespace {
std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '&') o += "&amp;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}
// Picks a short form by size: 1500000 gives "1.5M", 25000 gives "25k", 12 gives "12" and 0.5 gives
// "0.50".
std::string Num(double v) {
    char b[32];
    if (std::fabs(v) >= 1e6) std::snprintf(b, sizeof b, "%.1fM", v / 1e6);
    else if (std::fabs(v) >= 1e4) std::snprintf(b, sizeof b, "%.0fk", v / 1e3);
    else if (std::fabs(v - std::round(v)) < 1e-9) std::snprintf(b, sizeof b, "%.0f", v);
    else std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}
// A round step near range/5.
double NiceStep(double range) {
    // The logarithm below has no finite value for zero or negative input.
    if (range <= 0) return 1;
    double raw = range / 5, mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    // Rounds the leading figure to 1, 2, 5 or 10. A range of 730 gives 146, whose 1.46 becomes 1
    // and the step 100; a range of 900 gives 1.8 and the step 200.
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
}
}  // namespace

std::string SvgLineChart(const std::string& title, const std::string& xLabel, const std::string& yLabel,
                         const std::vector<ChartSeries>& series) {
    const double W = 760, H = 420, L = 80, R = 150, T = 40, B = 50;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool any = false;
    for (auto& s : series)
        for (auto& [x, y] : s.points) {
            // The first point replaces the default bounds. The lower y bound starts no higher than
            // 0, so charts of positive values stand on a zero line.
            if (!any) x0 = x1 = x, y0 = std::min(0.0, y), y1 = y, any = true;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    // With no points, one point or a flat line a span could be zero, and the scaling below divides
    // by it.
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) y1 = y0 + 1;
    double ys = NiceStep(y1 - y0);
    // Widens the y range to whole steps so that grid lines fall on both edges: a top of 730 with
    // step 100 becomes 800.
    y1 = std::ceil(y1 / ys) * ys;
    y0 = std::floor(y0 / ys) * ys;
    auto px = [&](double x) { return L + (x - x0) / (x1 - x0) * (W - L - R); };
    // SVG counts y downwards, so larger values are subtracted from the bottom edge: the lowest
    // maps to 370 and the highest to 40.
    auto py = [&](double y) { return H - B - (y - y0) / (y1 - y0) * (H - T - B); };
    static const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                    "#9467bd", "#8c564b", "#e377c2", "#17becf"};
    std::string o;
    char b[256];
    std::snprintf(b, sizeof b,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" font-family=\"sans-serif\" "
                  "font-size=\"12\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                  W, H);
    o += b;
    o += "<text x=\"" + Num(W / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" + Esc(title) + "</text>\n";
    // The extra hundredth of a step keeps the top line when repeated adding lands slightly above
    // `y1`.
    for (double y = y0; y <= y1 + ys * 0.01; y += ys) {
        std::snprintf(b, sizeof b, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", L, py(y), W - R,
                      py(y));
        o += b;
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", L - 6, py(y) + 4,
                      Num(y).c_str());
        o += b;
    }
    double xs = NiceStep(x1 - x0);
    // The x range is not widened, so labels begin at the first multiple of the step inside it.
    for (double x = std::ceil(x0 / xs) * xs; x <= x1 + xs * 0.01; x += xs) {
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", px(x), H - B + 18,
                      Num(x).c_str());
        o += b;
    }
    std::snprintf(b, sizeof b, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n",
                  L, T, W - L - R, H - T - B);
    o += b;
    o += "<text x=\"" + Num(L + (W - L - R) / 2) + "\" y=\"" + Num(H - 10) + "\" text-anchor=\"middle\">" + Esc(xLabel) +
         "</text>\n";
    o += "<text transform=\"translate(16," + Num(T + (H - T - B) / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
         Esc(yLabel) + "</text>\n";
    for (size_t i = 0; i < series.size(); ++i) {
        const char* c = colours[i % 8];
        std::string pts;
        for (auto& [x, y] : series[i].points) {
            std::snprintf(b, sizeof b, "%.1f,%.1f ", px(x), py(y));
            pts += b;
        }
        o += std::string("<polyline fill=\"none\" stroke=\"") + c + "\" stroke-width=\"2\" points=\"" + pts + "\"/>\n";
        std::snprintf(b, sizeof b, "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"3\" fill=\"%s\"/>\n", W - R + 12,
                      T + 10 + 20.0 * i, c);
        o += b;
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\">", W - R + 32, T + 15 + 20.0 * i);
        // The name is appended outside the fixed buffer, so its length is not cut, and it is
        // escaped like the other caller texts.
        o += b + Esc(series[i].name) + "</text>\n";
    }
    o += "</svg>\n";
    return o;
}
