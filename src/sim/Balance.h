#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

struct Items;
struct Table;

// Something new for the player to collect or decide: an achievement ready to collect
// ("achievement"), the key box ready to open ("chest"), a free timed sale on offer again after
// the last one ended ("sale"), or a purchase that the wallet has just come to cover
// ("purchase"). A purchase counts each time it turns affordable after it was not (or did not
// exist): another table of an unlocked kind while the floor has room, putting an unlocked
// product on show that the floor lacks (its stock, plus a table of its kind when the floor has
// none), the next shop once it is open, a popularity unlockable, an unlocked decoration, the
// golden chest. A customer paying is not one: coins fly by themselves, and counting them would
// only measure how often customers come. Neither is the ad chest, which is on offer all the time.
struct RewardMoment {
    double seconds = 0;
    std::string kind;
    std::string what;
};

// The longest stretch of [from, to] with no moment in it; the ends of the range bound the first
// and last stretch. `start` receives where that stretch begins.
double LongestGap(std::vector<double> times, double from, double to, double* start = nullptr);

// What a player who has run out of money has to work with on the floor.
struct EarnOptions {
    struct Placed {
        int64_t refund = 0;        // what selling it back brings (table and stock)
        int64_t cheapestUnit = 0;  // the cheapest unlocked product it can show; 0 when none
        bool stocked = false;
    };
    std::vector<Placed> tables;
    int64_t otherRefunds = 0;      // decorations
    int64_t cheapestNewTable = 0;  // an unlocked kind with one unit of its cheapest product; 0 when none
};
// True when the player can put a product on show again without ads: a table still holds stock,
// the money buys one unit for a table, or selling the other objects back pays for a unit on a
// table kept, or for a new table with one unit.
bool CanEarnAgain(int64_t money, const EarnOptions& options);

// A set of pointers for lookups many times a second: open addressing in a table that is kept
// (emptied, not freed) between uses. Null is never a member.
class PointerSet {
public:
    void Clear();
    void Insert(const void* p) {
        if (!p || p == last_) return;  // neighbours on the floor are often alike
        if ((size_ + 1) * 2 > slots_.size()) Grow();  // kept at most half full
        for (size_t i = SlotOf(p);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == p) break;
            if (!slots_[i]) {
                slots_[i] = p;
                ++size_;
                break;
            }
        }
        last_ = p;
    }
    bool Has(const void* p) const {
        if (!p || slots_.empty()) return false;
        for (size_t i = SlotOf(p);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == p) return true;
            if (!slots_[i]) return false;
        }
    }

private:
    void Grow();
    size_t SlotOf(const void* p) const {
        // Objects lie at least 16 bytes apart; the multiply spreads the rest over the table.
        return ((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 40) & (slots_.size() - 1);
    }
    std::vector<const void*> slots_;  // a power of two long
    size_t size_ = 0;
    const void* last_ = nullptr;  // the latest inserted
};

// Watches one run of the game for pacing: when things first happen, and how the wallet,
// popularity and unlocks move over time. Reads the scene and the run counters; changes nothing.
class BalanceRecorder {
public:
    explicit BalanceRecorder(double sampleSeconds = 60) : sampleSeconds_(sampleSeconds) {}
    // Makes room in the logs for a run of this many more game seconds, so that recording it
    // allocates nothing from frame to frame (the samples exactly; the moments for more than
    // the bots have been seen to make).
    void Reserve(double gameSeconds);
    // Call after every frame with the game time so far.
    void Frame(double seconds);
    // A milestone seen by a bot (e.g. a chest it opened); only the first time counts.
    void Note(const std::string& milestone, double seconds);
    nlohmann::ordered_json ToJson() const;

    struct Sample {
        double minute = 0;
        int64_t money = 0, bitcoin = 0, earnedPerMinute = 0, popularity = 0, unlocked = 0, tables = 0, shop = 0,
                purchases = 0, achievements = 0;
    };
    const std::vector<Sample>& samples() const { return samples_; }
    // Milestone -> game seconds, in the order they happened.
    const std::vector<std::pair<std::string, double>>& milestones() const { return milestones_; }
    int64_t earnedTotal() const { return earnedTotal_; }
    const std::vector<RewardMoment>& moments() const { return moments_; }

    struct AchievementSeen {
        std::string name;
        double seconds = 0;
        int newRewards = 0;  // rewards still locked when it was collected (the rest a chest gave first)
    };
    const std::vector<AchievementSeen>& collected() const { return collected_; }
    // Achievements the chain moved past without a collect (the catch-up on load).
    const std::vector<AchievementSeen>& skipped() const { return skipped_; }

private:
    void WatchRewards(double seconds);
    void WatchPurchases(double seconds);
    void WatchChain(double seconds);
    void CheckEarning(double seconds);

    double sampleSeconds_;
    double nextSample_ = 0;
    int64_t lastMoney_ = -1;
    int64_t earnedTotal_ = 0, earnedAtLastSample_ = 0;
    size_t analyticsSeen_ = 0;
    bool firstSaleNoted_ = false;
    int shopNoted_ = 0;  // the last shop whose milestone was noted
    std::vector<Sample> samples_;
    std::vector<std::pair<std::string, double>> milestones_;

    std::vector<RewardMoment> moments_;
    bool achievementReady_ = false, chestReady_ = false, saleOffered_ = false;
    double nextPurchaseCheck_ = 0;
    // The purchases affordable at the last check, sorted: the first affordableCount_ keys of
    // affordable_ (the rest are buffers kept for the next check, like now_ and the floor lists).
    std::vector<std::string> affordable_, now_;
    size_t affordableCount_ = 0;
    PointerSet kindsOnFloor_, shownOnFloor_;
    std::vector<AchievementSeen> collected_, skipped_;
    int32_t chainAt_ = 0;  // the furthest achievement the chain has reached
    int64_t earnChecks_ = 0, deadEnds_ = 0, spentEverythingDeadEnds_ = 0;
    EarnOptions earn_;  // the floor as the last check saw it; kept for its storage
    double firstDeadEnd_ = -1;
};

// A small line chart as SVG text: one or more series over a shared x axis.
struct ChartSeries {
    std::string name;
    std::vector<std::pair<double, double>> points;
};
std::string SvgLineChart(const std::string& title, const std::string& xLabel, const std::string& yLabel,
                         const std::vector<ChartSeries>& series);
