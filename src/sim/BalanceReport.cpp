/*
 * Plays the bots on a range of seeds and writes Markdown reports, charts and JSON about the game's
 * pacing. RunBalance hands the seeds to PlaySeed, in this process or in forked ones, and PlaySeed
 * runs each bot, keeps its figures as a BotRun and fills the seed's folder. The forked processes
 * pass their results back through the balance.json in those folders. RunBalance then has
 * ReadPacing condense the casual bot's figures, measures them against fixed targets and writes the
 * overall summary, ending with the constant texts below.
 */
#include "sim/BalanceReport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "content/ContentStore.h"
#include "platform/FileIO.h"
#include "platform/SceneManager.h"
#include "scene/GameContent.h"
#include "sim/Balance.h"

namespace {
using Json = nlohmann::ordered_json;

// The headings, the target table and the definitions text spell out "30 minutes" by hand, so a new
// value here has to be carried over to them.
constexpr double kEarlyMinutes = 30;   // the stretch whose rhythm the longest gap measures
// The same goes for the "2 hours" in the target table and in the column titles.
constexpr double kChainMinutes = 120;  // achievements are counted over the first two hours

std::string Minutes(double seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f min", seconds / 60.0);
    return b;
}

// The number of decimals is passed to printf through the star: 26.04 gives "26.0" by default and
// "26" with 0 decimals.
std::string Fixed(double v, int decimals = 1) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// PlaySeed writes to this folder and RunBalance reads from it, possibly in another process, so
// both have to take the name from here.
std::string SeedDir(const std::string& outDir, uint32_t seed) {
    return FileIO::Join(outDir, "seed-" + std::to_string(seed));
}

// One bot's run on one seed, as stored in the seed's balance.json.
struct BotRun {
    std::string name;
    Json report;    // at the end of the run
    Json shown;     // at the end of the stretch every bot plays (the same as `report` unless it played on)
    Json balance;   // the recorder's figures
    double limit = 0;  // game seconds of that stretch
};

// Gives the milestones in the order they are stored, which the ordered JSON type keeps. A run
// without the key yields an empty list.
std::vector<std::pair<std::string, double>> Milestones(const BotRun& r) {
    std::vector<std::pair<std::string, double>> out;
    if (r.balance.contains("milestonesSeconds"))
        for (auto& [k, v] : r.balance["milestonesSeconds"].items()) out.emplace_back(k, v.get<double>());
    return out;
}

// Returns seconds, or -1 if the bot never got there. Times past the run's limit are returned as
// well, so callers compare with `limit` themselves.
double When(const BotRun& r, const std::string& m) {
    for (auto& [k, t] : Milestones(r))
        if (k == m) return t;
    return -1;
}

// The recorder's samples up to `limit` game seconds.
std::vector<Json> Samples(const BotRun& r) {
    std::vector<Json> out;
    if (!r.balance.contains("samples")) return out;
    for (auto& s : r.balance["samples"])
        if (s.value("minute", 0.0) * 60 <= r.limit + 1e-6) out.push_back(s);
    return out;
}

// Adding up per-minute rates gives a sum of money only because samples lie one game minute apart.
// With a sample every 30 seconds the same sum would come out twice as large.
int64_t Earned(const BotRun& r) {
    int64_t sum = 0;
    for (auto& s : Samples(r)) sum += s.value("earnedPerMinute", int64_t{0});
    return sum;
}

// A file that could not be opened leaves the stream failed as well, so the single test after
// writing covers both cases. The failure is printed and the caller carries on.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    if (!f) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// Builds the title row and the separator row. Both need one cell for `first` and one for each
// column, and the rows that callers add must have the same number.
std::string TableHeader(const std::string& first, const std::vector<std::string>& columns) {
    std::string md = "| " + first + " |";
    for (auto& c : columns) md += " " + c + " |";
    md += "\n|---|";
    for (size_t i = 0; i < columns.size(); ++i) md += "---|";
    return md + "\n";
}

// The charts of one seed, every bot over the stretch they all play.
void WriteSeedCharts(const std::string& dir, const std::vector<BotRun>& runs) {
    // `field` is the key of a figure in the recorder's samples, so it has to match the names that
    // ToJson writes.
    struct Chart {
        const char* file;
        const char* title;
        const char* yLabel;
        const char* field;
    };
    const Chart charts[] = {
        {"money.svg", "Money over time", "money ($)", "money"},
        {"income.svg", "Earned per minute", "$ per minute", "earnedPerMinute"},
        {"popularity.svg", "Popularity points", "points", "popularity"},
        {"unlocks.svg", "Unlocked tables and products", "unlocked", "unlocked"},
        {"tables.svg", "Tables on the floor", "tables", "tables"},
        {"shop.svg", "Current shop", "shop", "shop"},
    };
    for (auto& c : charts) {
        std::vector<ChartSeries> series;
        for (auto& r : runs) {
            ChartSeries s{r.name, {}};
            // A missing field is drawn as 0. Samples cuts at the shared limit, so a bot that
            // played on does not stretch the x axis for the others.
            for (auto& smp : Samples(r)) s.points.emplace_back(smp.value("minute", 0.0), smp.value(c.field, 0.0));
            series.push_back(std::move(s));
        }
        WriteFile(FileIO::Join(dir, c.file), SvgLineChart(c.title, "game minutes", c.yLabel, series));
    }
}

// One seed in detail: milestones side by side, the state at the end, and what it says.
std::string SeedSummary(uint32_t seed, double minutes, const std::vector<BotRun>& runs) {
    std::vector<std::string> names;
    for (auto& r : runs) names.push_back(r.name);
    // Gathers the names that at least one bot reached within its limit, each once, to form the
    // rows of the table.
    std::vector<std::string> milestoneNames;
    for (auto& r : runs)
        for (auto& [m, t] : Milestones(r))
            if (t <= r.limit && std::find(milestoneNames.begin(), milestoneNames.end(), m) == milestoneNames.end())
                milestoneNames.push_back(m);
    // The earliest time at which any of the bots reached the milestone. The huge start value loses
    // against every real time.
    auto first = [&](const std::string& m) {
        double best = 1e18;
        for (auto& r : runs)
            if (double t = When(r, m); t >= 0) best = std::min(best, t);
        return best;
    };
    // A stable sort leaves milestones with equal times in the order they were gathered, so the
    // same figures give the same table.
    std::stable_sort(milestoneNames.begin(), milestoneNames.end(),
                     [&](const std::string& a, const std::string& b) { return first(a) < first(b); });

    std::string md = "# Balance report, seed " + std::to_string(seed) + "\n\n" +
                     std::to_string(static_cast<int>(minutes)) +
                     " game minutes per bot, every bot acting only through taps on the game scene (the casual "
                     "bot plays on for the later shops; the figures here stop at the same minute for every bot).\n\n";
    md += "## Milestones (game time)\n\n" + TableHeader("milestone", names);
    for (auto& m : milestoneNames) {
        md += "| " + m + " |";
        for (auto& r : runs) {
            double t = When(r, m);
            // A dash stands both for a milestone never reached and for one reached after the
            // shared stretch, which only a bot that played on can have.
            md += " " + (t < 0 || t > r.limit ? std::string("-") : Minutes(t)) + " |";
        }
        md += "\n";
    }
    md += "\n## End of the run\n\n" + TableHeader("figure", names);
    // Adds one table row by calling `get` for every run. The cells follow the order of `runs`, as
    // the column titles in `names` do.
    auto row = [&](const char* label, auto get) {
        md += std::string("| ") + label + " |";
        for (auto& r : runs) md += " " + get(r) + " |";
        md += "\n";
    };
    // Without samples this is an empty object, so the lookups on it fall back to their defaults
    // instead of failing.
    auto last = [](const BotRun& r) {
        auto s = Samples(r);
        return s.empty() ? Json::object() : s.back();
    };
    row("game minutes played", [](const BotRun& r) { return Fixed(r.shown.value("gameSeconds", 0.0) / 60.0); });
    row("money", [](const BotRun& r) { return std::to_string(r.shown.value("money", 0)) + "$"; });
    row("earned in total", [](const BotRun& r) { return std::to_string(Earned(r)) + "$"; });
    row("earned per minute, last hour", [](const BotRun& r) {
        auto s = Samples(r);
        int64_t sum = 0;
        int n = 0;
        // The last 60 samples are the last hour at one sample a minute: out of 121 it starts at
        // index 61. A shorter run is averaged over what it has, and without samples the `n` test
        // avoids dividing by zero.
        for (size_t i = s.size() > 60 ? s.size() - 60 : 0; i < s.size(); ++i) sum += s[i].value("earnedPerMinute", int64_t{0}), ++n;
        return std::to_string(n ? sum / n : 0) + "$";
    });
    row("purchases by customers", [](const BotRun& r) { return std::to_string(r.shown.value("purchases", 0LL)); });
    row("entered customers leaving without their wish", [](const BotRun& r) {
        return std::to_string(r.shown.value("failedWishes", 0LL)) + " of " + std::to_string(r.shown.value("customersEntered", 0LL));
    });
    row("free ad chests opened", [](const BotRun& r) {
        // The counter is nested, so the outer object is looked for first; a run without analytics
        // shows 0.
        return std::to_string(r.shown.contains("analyticsEvents") ? r.shown["analyticsEvents"].value("Bronze Ad Watched", 0) : 0);
    });
    row("tables on the floor", [](const BotRun& r) { return std::to_string(r.shown.value("tablesOnFloor", 0)); });
    row("popularity", [&](const BotRun& r) { return std::to_string(last(r).value("popularity", 0)); });
    row("unlocked tables and products", [&](const BotRun& r) { return std::to_string(last(r).value("unlocked", 0)); });
    row("shop", [&](const BotRun& r) { return std::to_string(last(r).value("shop", 0)); });
    row("achievements collected", [&](const BotRun& r) { return std::to_string(last(r).value("achievements", 0)); });
    row("bot taps (missed)", [](const BotRun& r) {
        return std::to_string(r.shown.value("botTaps", 0)) + " (" + std::to_string(r.shown.value("botMissedTaps", 0)) + ")";
    });
    row("errors / warnings logged", [](const BotRun& r) {
        return std::to_string(r.shown.value("errors", 0)) + " / " + std::to_string(r.shown.value("warnings", 0));
    });
    // Taken from `report` and not from `shown`, so unlike the rows above it covers the whole run,
    // including the part a bot played on.
    row("speed-up over real time", [](const BotRun& r) { return Fixed(r.report.value("speedup", 0.0), 0) + "x"; });
    md += "\nCharts: money.svg, income.svg, popularity.svg, unlocks.svg, tables.svg, shop.svg. Raw figures: balance.json.\n";

    md += "\n## What the figures say about pacing\n\n";
    for (auto& r : runs) {
        // Words the absence as "never", again counting times past the limit as not reached.
        auto at = [&](const std::string& m) {
            double t = When(r, m);
            return t < 0 || t > r.limit ? std::string("never") : Minutes(t);
        };
        std::string shops, achievements;
        for (auto& [m, t] : Milestones(r)) {
            if (t > r.limit) continue;
            if (m.rfind("shop ", 0) == 0) shops += (shops.empty() ? "" : ", ") + m + " " + Minutes(t);
            if (m.rfind("achievement ", 0) == 0) {
                // Cuts off the 12 characters of "achievement ". The next line keeps the name up to
                // its first space, which keeps the list short.
                std::string name = m.substr(12);
                if (size_t sp = name.find(' '); sp != std::string::npos) name = name.substr(0, sp);
                achievements += (achievements.empty() ? "" : ", ") + name + " " + Minutes(t);
            }
        }
        // If no shop milestone was found, the sentence says instead how long the bot stayed in its
        // first shop.
        md += "- " + r.name + ": first sale " + at("first sale") + "; " +
              (shops.empty() ? "stays in the first shop for the " + Minutes(r.shown.value("gameSeconds", 0.0)) + " it plays"
                             : shops) +
              "; first ad chest " + at("first ad chest") + ", first progress chest " + at("first progress chest") +
              ", golden chest " + at("first golden chest") + "; achievements " + (achievements.empty() ? "none" : achievements) + ".\n";
    }
    for (auto& r : runs) {
        if (r.name != "casual") continue;
        auto s = Samples(r);
        // The rates below need a stretch of time, and a single sample has none.
        if (s.size() < 2) break;
        // The recorder gives the first sample an income of 0, so the sum covers exactly the time
        // between the first and the last sample: 6000 earned from minute 0 to minute 120 is 50 a
        // minute.
        double span = s.back().value("minute", 0.0) - s.front().value("minute", 0.0);
        double perMinute = span > 0 ? Earned(r) / span : 0;
        double salesPerMinute = span > 0 ? s.back().value("purchases", 0.0) / span : 0;
        int price = r.shown.value("nextShopPrice", 0), needed = r.shown.value("nextShopSales", 0);
        int sold = r.shown.value("soldProducts", 0);
        char b[1200];
        // With no next shop price in the report there is nothing to wait for, and the paragraph is
        // left out.
        if (price > 0) {
            // With 320 sales asked, 200 made and 4 a minute, the wait is 30 minutes. A goal
            // already passed is raised to 0, and without any sales the wait becomes so long that
            // it wins the comparison.
            double salesMinutes = salesPerMinute > 0 ? std::max(0, needed - sold) / salesPerMinute : 1e9;
            // The same for money: 2500 asked with 500 in hand at 50 a minute is 40 minutes. The
            // longer of the two waits is named as what holds the player; if they are equal, money
            // is named.
            double moneyMinutes = perMinute > 0 ? std::max(0, price - r.shown.value("money", 0)) / perMinute : 1e9;
            std::snprintf(b, sizeof b,
                          "\nThe casual player took in %.1f$ a game minute on average (sales before the refill is "
                          "paid, chests and achievements) and sold %.2f products a minute. The next shop asks %d sold "
                          "products (%d so far) and %d$, about %.0f and %.0f game minutes away at that rate, so %s is "
                          "what holds the player in shop %d now.\n",
                          perMinute, salesPerMinute, needed, sold, price, salesMinutes, moneyMinutes,
                          salesMinutes > moneyMinutes ? "the count of sold products" : "money",
                          s.back().value("shop", 0));
            md += b;
        }
    }
    for (auto& r : runs) {
        long long in = r.shown.value("customersEntered", 0LL), failed = r.shown.value("failedWishes", 0LL);
        // Speaks up when more than half of the visitors left without their wish, and only from 20
        // visitors on, so that a few early ones do not decide it. At 50 visitors, 26 failures
        // trigger it and 25 do not.
        if (in >= 20 && failed * 2 > in)
            md += "\n" + r.name + ": " + std::to_string(failed) + " of " + std::to_string(in) +
                  " customers who entered left without their wish: the product was not on the floor or its table was "
                  "empty. Customers wish from every unlocked product, so unlocks without tables to match, and tables "
                  "left unfilled, turn most visitors away.\n";
    }
    return md;
}

// Plays every bot on one seed and writes the seed's folder; the figures go back to the caller.
bool PlaySeed(const BalanceSettings& s, uint32_t seed, Json& out) {
    // Stops at the first bot whose game does not start, and then writes none of the seed's files.
    // The result is both returned in `out` and saved, because a caller in another process can use
    // only the saved copy.
    const std::string dir = SeedDir(s.outDir, seed);
    if (!FileIO::MakeDirs(dir)) {
        std::fprintf(stderr, "cannot create %s\n", dir.c_str());
        return false;
    }
    out = Json::object();
    out["seed"] = seed;
    out["minutes"] = s.minutes;
    out["casualHours"] = s.casualHours;
    std::vector<BotRun> runs;
    for (auto& name : s.bots) {
        // A fresh copy of the base settings for each bot, so what is changed for one does not
        // reach the next.
        RunSettings run = s.base;
        run.seed = seed;
        run.bot = name;
        run.minutes = s.minutes;
        // The casual bot plays longer when its hours exceed the shared minutes: 15 hours against
        // 120 minutes makes 900. `reportAtMinutes` then asks for a second report at minute 120,
        // which keeps its figures comparable with the other bots.
        if (name == "casual" && s.casualHours * 60 > s.minutes) {
            run.minutes = s.casualHours * 60;
            run.reportAtMinutes = s.minutes;
        }
        // Each run asks for its own data directory, which is deleted again below, so that no saved
        // game passes from one bot to the next.
        run.dataDir = FreshDir();
        // The steady clock does not jump when the system time is set, which suits measuring a
        // duration.
        auto wall = std::chrono::steady_clock::now();
        RunResult r = RunGame(run);
        // Done between runs because the next bot's game starts in this same process.
        SceneManager::ClearRegistry();
        double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        std::error_code ec;
        // With an error code given, a failed removal does not throw; a directory left behind does
        // not stop the run.
        std::filesystem::remove_all(run.dataDir, ec);
        // Looked at after the clean-up, so a game that failed to start leaves no data directory
        // either.
        if (!r.started) {
            std::fprintf(stderr, "seed %u, bot %s: the game did not start: %s\n", seed, name.c_str(), r.startError.c_str());
            return false;
        }
        std::printf("seed %u %-9s %.0f game min in %.1f wall s, %lld purchases, money %d, %d errors\n", seed, name.c_str(),
                    r.report.value("gameSeconds", 0.0) / 60.0, w, static_cast<long long>(r.report.value("purchases", 0LL)),
                    r.report.value("money", 0), r.report.value("errors", 0));
        // Shows the progress at once even when the output goes to a file or pipe, where it would
        // otherwise be held back.
        std::fflush(stdout);
        Json j;
        j["report"] = r.report;
        // The key is written only for a run that has a report from partway through; its absence
        // means that the final report covers the shared stretch.
        if (!r.reportAt.is_null()) j["reportAt"] = r.reportAt;
        j["balance"] = r.recorder.ToJson();
        out["bots"][name] = j;
        // `shown` falls back to the final report for bots that did not play on. The limit is
        // turned from minutes into seconds, the unit of the milestone times.
        BotRun b{name, r.report, r.reportAt.is_null() ? r.report : r.reportAt, j["balance"], s.minutes * 60};
        runs.push_back(std::move(b));
    }
    // The content the runs played, for the summary (read by the process that played it).
    out["shopCount"] = GameContent().shops().size();
    out["chainLength"] = GameContent().achievements().size();
    WriteFile(FileIO::Join(dir, "balance.json"), out.dump(2) + "\n");
    WriteSeedCharts(dir, runs);
    WriteFile(FileIO::Join(dir, "summary.md"), SeedSummary(seed, s.minutes, runs));
    return true;
}

// Smallest to largest value with one decimal: 18.04 and 26.7 give "18.0–26.7" and the unit, which
// brings its own leading space. The empty list is caught first, as there would be no element to
// read.
std::string Range(const std::vector<double>& v, const char* unit) {
    if (v.empty()) return "-";
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return Fixed(*lo) + "–" + Fixed(*hi) + unit;
}

// Fixed text for the end of the summary. Nothing ties it to the bots' code, so a change to how a
// bot plays has to be written down here by hand.
const char* const kPlayers = R"(
## The players

Every bot acts only through taps, drags, the wheel and the back button on the real game scene, and
repeats exactly for a seed.

- tutorial: plays the first-run tutorial by its hints, then closes the app (Back, then "Quit"). Its
  run stops there, so it never sees a customer pay: the tutorial's table is stocked but nobody is
  in the shop yet.
- idle: plays the same tutorial and leaves the app running untouched. Customers empty the
  tutorial's table (it has no automatic refill), then every later visitor leaves without a sale;
  no chest, achievement or sale is ever started. It is the case the empty-table badge on the floor
  speaks to.
- casual: looks in every 2 to 5 game minutes. Each time it closes stray windows, collects a
  finished achievement, opens the progress chest and (at most every 3 minutes) the free ad chest,
  moves to the next shop when it is open and paid for (and carries on in the new shop), starts a
  free timed sale, fills and switches on automatic refill for any table that is empty or does not
  refill itself, and puts every unlocked product on show (switching a table that shows a product
  twice, or buying a table of its kind). With everything on show it buys one more table now and then. Once the next shop
  is open it keeps that shop's price aside. Once the floor is full it spends on popularity, one
  purchase a visit with three times its price to spare: the cheapest popularity unlockable, a
  decoration in place of a table that shows a product twice (or of a weaker decoration), the
  golden chest.
- optimiser: looks in every 20 game seconds and is greedy on income per minute: it estimates the
  income per minute of the floor from the game's own popularity curves (customers who come in x
  the share of wishes the floor can meet x what a sale leaves after the refill) and makes, each
  visit, up to four purchases with the highest income gained per dollar (a new table, switching a
  table to another product, selling a doubled table for a new kind, a popularity unlockable, the
  most popular decoration it can afford in a free cell or in place of a doubled table or a weaker
  decoration, the golden chest for the decoration it may open). A purchase that takes less than a
  tenth of its money is weighed as if it cost that tenth, and it saves up rather than buy
  something less than half as good as the best purchase it cannot afford yet. It takes premium
  sales by watching the ad, opens the progress chest only when the floor has room for what it
  unlocks, and moves to the next shop as soon as it can. With --full-load it buys no popularity:
  that floor of tables is the load the speed figures are measured on.

No bot enters promo codes, so the promo chest stays unopened here.
)";

// Explains the figures in words. It describes rules kept in the recorder's purchase watch, in
// CanEarnAgain and in ReadPacing, and has to follow them when they change.
const char* const kDefinitions = R"(
## How the figures are taken

- Reward moments: something new to collect or decide. An achievement ready to collect; the key
  box ready to open; a free timed sale on offer again (the last one has ended); or a purchase the
  wallet has just come to cover. A purchase counts each time it turns affordable after it was not
  (or did not exist yet): another table of an unlocked kind while the floor has room, putting an
  unlocked product on show that the floor lacks (its stock, plus a table of its kind when the
  floor has none), the next shop once it is open, a popularity unlockable, an unlocked
  decoration, the golden chest. A customer paying is not a moment (coins fly by themselves, and
  counting them would only measure how often customers come), nor is the ad chest, which is on
  offer all the time.
- Longest gap: the longest stretch of the first 30 game minutes without a reward moment; the
  start of the game and minute 30 bound the first and the last stretch.
- Achievements collected: collected with the collect button. Skipped: achievements the chain
  moved past without a collect, which is the catch-up on load: a floor that holds a later
  achievement's reward (a chest gave it first) resumes the chain after that achievement. "Nothing
  new" counts collects whose every reward a chest had already unlocked.
- Dead end: at every sample (each game minute) the floor is checked twice, as it is and as if the
  player had spent every coin and every table had sold out. A dead end is a state from which no
  product can go on show again without ads: no stock left, no money for one unit on a table, and
  selling objects back brings neither a unit for a table kept nor a new table with one unit.
)";

// These figures are constants and not results of the run at hand: they appear unchanged in the
// summary whatever seeds, minutes or bots were chosen.
const char* const kContentChanges = R"(
## Content changes

Measured with `--balance --seeds 1..8`, the casual player. Before these changes (the same bots on
the content as it was): second shop after 51.5–85.0 game minutes, third after 153.9–210.9, the
last after 7.4–9.7 hours; a longest gap of 2.2–4.3 minutes in the first half hour; 2–4
achievements in the first two hours, and 95 achievements skipped by the catch-up over the eight
runs (10 to 13 a seed), most of the chain never collected. After: 18.0–26.7 minutes, 66.2–93.5
minutes, 10.2–11.1 hours; 2.0–2.3 minutes; 9–11 achievements; none skipped. These figures were
taken before the bots bought popularity; the casual player now also spends on it once its floor
is full (from about three hours on), which brings the last shop to 8.0–9.0 hours and leaves the
first two shops as they were.

For each change, "without" gives the figures of the new content with only that change undone.

1. The achievement chain (achievements.json), 21 achievements of two or three rewards each
   become 14 of three (the last has one). The rewards follow the catalogue: each table kind comes
   with its cheapest product and the rest of its products follow, which is the order the progress
   chest hands things out in; with fewer, fuller achievements the chain keeps ahead of the chest,
   so a floor rarely holds a later achievement's reward when the game loads (the catch-up). The
   requirements ask for sales of any product of a table kind already on the floor, from 10 basic
   mice up to 40 consoles; before they asked for 8 to 72 sales of single products (beside 28 to
   136 of a table kind), and customers who wish from every unlocked product want any one rarely. Without: 1–3 achievements in two
   hours and 145 skipped; with: 9–11, none skipped, all 14 collected.
2. Popularity curves (scene.json). Chance to come in at 0, 50, 100, 200 and 400 points: 25, 40,
   52, 64, 78 % -> 30, 45, 58, 70, 80 %. Longest wait between passers-by: 9, 7.5, 6.2, 5, 3.8 s ->
   8, 6.2, 5, 4.2, 3.4 s. Chance of a second product at 0, 100, 250 and 500 points: 0, 8, 18, 30 %
   -> 5, 15, 22, 32 %. A casual player's shop stands between 60 and 170 points, where the old
   curves brought about four sales a minute. Without: second shop 25.8–47.5 min, third 90.6–129.6
   min, last 14.4–15.5 h.
3. Shops (shops.json), products sold and price: Corner Gadgets 150 and 2500$ -> 120 and 500$;
   Street Gadgets 450 and 5000$ -> 320 and 2500$; Tech Gadgets 850 and 7000$ -> 2400 and 15000$;
   Mega Gadgets 1500 and 13000$ -> 7000 and 60000$. The first two are reached in the first hour
   and a half; the later ones, where money grows fast, by the count of products sold. Without:
   34.9–62.9 min, 91.7–191.4 min, last 3.4–5.5 h.
4. Table prices (tables.json): Cable Rack 120 -> 100$, Keyboard Desk 250 -> 180$, Headphone
   Stand 500 -> 300$, Phone Counter 900 -> 450$, Tablet Table 1500 -> 650$, Console Shelf 2400 ->
   900$, Laptop Table 3800 -> 1200$. A kind that a chest unlocks early can go on the floor soon,
   so the customers who wish for its products are served and the product range, the largest term
   of popularity, holds. Without: second shop 18.3–31.7 min, third 64.0–101.7 min.
5. Start money 300 -> 400$ (scene.json). Without: second shop 18.3–37.2 min.
6. Product prices of the first four table kinds x 1.5 (tables.json): Basic Mouse 12 -> 18$,
   Optical Mouse 18 -> 27$, Wireless Mouse 27 -> 40$, Gaming Mouse 42 -> 63$, USB Cable 15 ->
   22$, HDMI Cable 24 -> 36$, Charger 36 -> 54$, Power Bank 54 -> 81$, Office Keyboard 30 -> 45$,
   Slim Keyboard 45 -> 68$, Mechanical Keyboard 72 -> 108$, RGB Keyboard 96 -> 144$, Earbuds 42 ->
   63$, Headset 66 -> 99$, Studio Headphones 102 -> 153$, Wireless Headphones 135 -> 202$. Between
   a player's visits money comes only from sales; a basic mouse now leaves 4$ once the refill is
   paid, not 3$. Without: longest gap 1.8–2.8 min.
7. Free sale 180 -> 120 s (scene.json; the premium sale keeps its 240 s): a free sale is on offer
   again two minutes after the player starts one. Without: longest gap 1.7–3.1 min.
8. Popularity unlockables (unlockables.json): Flyers 300 -> 250$, Radio Ad 800 -> 450$, Billboard
   2000 -> 700$, Neon Sign 3500 -> 1200$, Street Screen 6000 -> 2500$, Blimp 12000 -> 6000$, Live
   Stream 20000 -> 12000$: something to buy every few hundred dollars early on. Without: longest
   gap 2.1–3.1 min.
9. Golden chest prices (scene.json). The price list is read at the number of decorations
   unlocked, and two are unlocked from the start, so the first golden chest cost the third entry,
   1400$. The list is now 300, 320, 320, 700, 1100, 1600, 2200, 2800, 3800, 5000, 6500, 8000,
   10000, 12500, 15000, 18000, 22000 (was 600, 900, 1400, 2000, 2800, 3800, 5000, 6500, 8000,
   10000, 12500, 15000, 18000, 22000, 26000, 30000, 35000): the first chest is within reach in the
   first minutes. Without: longest gap 2.0–3.0 min.
10. Each table kind names its products for the achievements (tables.json, "ProductName"): a goal
   read "Sell any Cable Rack" and now reads "Sell any cable or charger". Text only; no figure
   changes.

The idle player still sells the six units of the tutorial's table: with the new curves more
customers come by (1008–1069 in two hours, 696–784 before), and all but six leave without their
wish, as before.

The content had been tuned once before this (every product price x 3, start money 200 -> 300$,
the later shops nearer); the figures above start from that content.
)";
}  // namespace

// Condenses one bot's recorder JSON into the figures the targets need. Every part is looked for
// before it is read, so missing parts leave the defaults. It gives the same result for JSON
// straight from the recorder and for JSON read back from a file.
PacingFigures ReadPacing(const Json& balance) {
    PacingFigures f;
    std::vector<std::pair<int, double>> shops;
    if (balance.contains("milestonesSeconds"))
        for (auto& [k, v] : balance["milestonesSeconds"].items())
            if (k.rfind("shop ", 0) == 0) shops.emplace_back(std::atoi(k.c_str() + 5), v.get<double>());
    // Sorts by the shop number cut from the name, where "shop 3" gives 3. That puts shop 2 at
    // index 0 of `shopMinutes`, the place where RunBalance looks for it.
    std::sort(shops.begin(), shops.end());
    for (auto& [n, t] : shops) f.shopMinutes.push_back(t / 60.0);
    std::vector<double> times;
    if (balance.contains("moments"))
        for (auto& m : balance["moments"]) times.push_back(m.value("s", 0.0));
    double from = 0;
    // Without any moment the gap is the full 30 minutes, starting at 0. Both results come in
    // seconds and are stored as minutes.
    f.longestGapMinutes = LongestGap(times, 0, kEarlyMinutes * 60, &from) / 60.0;
    f.longestGapFromMinute = from / 60.0;
    if (balance.contains("achievementsCollected"))
        for (auto& a : balance["achievementsCollected"]) {
            ++f.collected;
            if (a.value("s", 0.0) <= kChainMinutes * 60) ++f.collectedEarly;
            // An entry without the figure is counted here too, as the default is 0.
            if (a.value("newRewards", 0) == 0) ++f.collectedWithNothingNew;
        }
    if (balance.contains("achievementsSkipped"))
        for (auto& a : balance["achievementsSkipped"]) {
            ++f.skipped;
            if (a.value("s", 0.0) <= kChainMinutes * 60) ++f.skippedEarly;
        }
    if (balance.contains("earning")) {
        // Adds the two kinds of dead end, so one check can count twice and the sum may exceed
        // `earnChecks`.
        f.deadEnds = balance["earning"].value("deadEnds", int64_t{0}) + balance["earning"].value("spentEverythingDeadEnds", int64_t{0});
        f.earnChecks = balance["earning"].value("checks", int64_t{0});
    }
    return f;
}

// Returns 0 once the reports have been written out and 1 when the folder cannot be made, a seed
// fails or its figures cannot be read. No overall summary is written after such a failure, though
// folders of finished seeds stay.
int RunBalance(const BalanceSettings& s) {
    if (!FileIO::MakeDirs(s.outDir)) {
        std::fprintf(stderr, "cannot create %s\n", s.outDir.c_str());
        return 1;
    }
    std::vector<uint32_t> seeds;
    // The counter is 64 bits wide so that a range ending at the highest 32-bit seed comes to an
    // end instead of wrapping round to 0.
    for (uint64_t x = s.firstSeed; x <= s.lastSeed; ++x) seeds.push_back(static_cast<uint32_t>(x));
    // Zero or a negative number of jobs becomes 1, which plays the seeds in this process.
    const int jobs = std::clamp(s.jobs, 1, 64);
    std::map<uint32_t, Json> figures;
    bool failed = false;
    if (jobs == 1 || seeds.size() == 1) {
        for (uint32_t seed : seeds) {
            Json j;
            if (!PlaySeed(s, seed, j)) return 1;
            figures[seed] = std::move(j);
        }
    } else {
        // Each process plays every jobs-th seed and leaves its figures in the seed's folder.
        std::vector<pid_t> children;
        // Starts no more processes than there are seeds, since the extra ones would have nothing
        // to play.
        for (int j = 0; j < jobs && j < static_cast<int>(seeds.size()); ++j) {
            // The child gets a copy of the output buffer, so text still waiting in it would be
            // printed twice.
            std::fflush(stdout);
            pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                return 1;
            }
            if (pid == 0) {
                int rc = 0;
                // Deals the seeds out in turn: with 3 jobs and seeds 1 to 8, the children play 1,
                // 4, 7 then 2, 5, 8 then 3, 6.
                for (size_t i = j; i < seeds.size(); i += jobs) {
                    Json out;
                    // A failed seed is remembered in the exit code, and the child goes on to its
                    // remaining seeds.
                    if (!PlaySeed(s, seeds[i], out)) rc = 1;
                }
                std::fflush(stdout);
                // Ends the child without running the exit handlers inherited from the parent. This
                // also skips flushing the standard streams, hence the explicit flush before it.
                _exit(rc);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child ended by a signal has no exit code, so it is tested for separately and
            // counts as failed too.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
        }
        // The children's memory is not shared with this process, so their figures are read back
        // from the seed folders.
        for (uint32_t seed : seeds) {
            std::string text;
            if (!FileIO::ReadAll(FileIO::Join(SeedDir(s.outDir, seed), "balance.json"), text)) {
                std::fprintf(stderr, "seed %u left no figures\n", seed);
                return 1;
            }
            // With exceptions switched off, text that does not parse gives a discarded value,
            // which the next line tests.
            figures[seed] = Json::parse(text, nullptr, false);
            if (figures[seed].is_discarded()) return 1;
        }
    }
    // Needed even though every file could be read: a balance.json from an earlier run may still
    // lie in the folder of a seed that failed this time.
    if (failed) return 1;

    // Taken from the first seed, as all seeds play the same content. It comes from the stored
    // figures because the parent of forked runs has not played a game itself.
    const int shopCount = figures.begin()->second.value("shopCount", 0);
    const int chainLength = figures.begin()->second.value("chainLength", 0);
    // Finds a bot's figures for a seed, or null if that bot was not among those played. The
    // pointer leads into `figures`, which therefore must not change while it is in use. The keys
    // are tested first, because reading a missing key of a constant JSON object is undefined.
    auto botOf = [&](uint32_t seed, const std::string& name) -> const Json* {
        const Json& f = figures[seed];
        if (!f.contains("bots") || !f["bots"].contains(name)) return nullptr;
        return &f["bots"][name];
    };
    const std::string seedText = seeds.size() == 1 ? "Seed " + std::to_string(seeds.front())
                                                   : "Seeds " + std::to_string(seeds.front()) + "–" + std::to_string(seeds.back());
    std::string md = "# Balance report\n\n" + seedText + ", " + std::to_string(static_cast<int>(s.minutes)) +
                     " game minutes per bot; the casual bot plays on to " + Fixed(s.casualHours, 0) +
                     " game hours for the times of the later shops. Every bot acts only through taps on the game "
                     "scene. Each seed in detail: seed-N/summary.md.\n";
    Json all;
    all["seeds"] = Json::array();
    for (uint32_t seed : seeds) all["seeds"].push_back(seed);
    all["minutes"] = s.minutes;
    all["casualHours"] = s.casualHours;

    // The casual player's pacing, seed by seed.
    std::map<uint32_t, PacingFigures> pacing;
    // Seeds without a casual run get no entry, and if none has one the whole part about the casual
    // player is left out.
    for (uint32_t seed : seeds)
        if (const Json* c = botOf(seed, "casual")) pacing[seed] = ReadPacing((*c)["balance"]);
    if (!pacing.empty()) {
        // Gives minutes, or -1 for a shop that was not reached. Shop 4 is looked for at index 2.
        auto shopAt = [&](const PacingFigures& p, int shop) {  // shop 2 is index 0
            return shop - 2 < static_cast<int>(p.shopMinutes.size()) ? p.shopMinutes[shop - 2] : -1.0;
        };
        std::vector<double> second, third, lastShop, gaps;
        bool secondOk = true, thirdOk = true, lastOk = true, gapOk = true, chainOk = true, noDeadEnd = true;
        std::vector<uint32_t> missSecond, missThird, missLast, missGap, missChain, deadEndSeeds;
        int minCollected = 1 << 30;
        for (auto& [seed, p] : pacing) {
            double a = shopAt(p, 2), b = shopAt(p, 3), z = shopAt(p, shopCount);
            // Shops that were not reached stay out of the lists, so the ranges shown cover only
            // the seeds that got there. The verdicts below still count them as missed.
            if (a >= 0) second.push_back(a);
            if (b >= 0) third.push_back(b);
            if (z >= 0) lastShop.push_back(z / 60);
            gaps.push_back(p.longestGapMinutes);
            // A shop never reached is -1 and so falls below 15, which makes it a miss without a
            // test of its own.
            if (a < 15 || a > 30) secondOk = false, missSecond.push_back(seed);
            // This target has only an upper bound, which -1 would meet, so not reaching the shop
            // is tested separately.
            if (b < 0 || b > 120) thirdOk = false, missThird.push_back(seed);
            // The times are in minutes, so the target of 8 to 15 hours is 480 to 900.
            if (z < 8 * 60 || z > 15 * 60) lastOk = false, missLast.push_back(seed);
            if (p.longestGapMinutes > 3) gapOk = false, missGap.push_back(seed);
            if (p.collectedEarly < 8) chainOk = false, missChain.push_back(seed);
            if (p.deadEnds > 0) noDeadEnd = false, deadEndSeeds.push_back(seed);
            minCollected = std::min(minCollected, p.collectedEarly);
        }
        // Says "met", or lists the seeds that missed, as in "missed on seeds 2, 5".
        auto verdict = [](bool ok, const std::vector<uint32_t>& miss) {
            if (ok) return std::string("met");
            std::string t = "missed on seed";
            t += miss.size() > 1 ? "s" : "";
            for (size_t i = 0; i < miss.size(); ++i) t += (i ? ", " : " ") + std::to_string(miss[i]);
            return t;
        };
        md += "\n## Targets (casual bot)\n\n| target | figures over the seeds | verdict |\n|---|---|---|\n";
        md += "| second shop in 15–30 game minutes | " + Range(second, " min") + " | " + verdict(secondOk, missSecond) + " |\n";
        md += "| third shop within 2 hours | " + Range(third, " min") + " | " + verdict(thirdOk, missThird) + " |\n";
        md += "| last shop (shop " + std::to_string(shopCount) + ") in 8–15 hours | " + Range(lastShop, " h") + " | " +
              verdict(lastOk, missLast) + " |\n";
        md += "| something to collect or decide at least every 3 minutes in the first 30 | longest gap " +
              Range(gaps, " min") + " | " + verdict(gapOk, missGap) + " |\n";
        md += "| at least 8 achievements collected in the first 2 hours | at least " +
              std::to_string(minCollected) + " | " + verdict(chainOk, missChain) + " |\n";
        md += "| no dead end | " + std::string(noDeadEnd ? "none found" : "found") + " | " +
              verdict(noDeadEnd, deadEndSeeds) + " |\n";

        // The number of columns follows the number of shops. The rows below run over the same
        // shops and then fill the five columns added here, in the same order.
        std::vector<std::string> cols;
        for (int k = 2; k <= shopCount; ++k) cols.push_back("shop " + std::to_string(k));
        cols.push_back("longest gap, first 30 min (from)");
        cols.push_back("achievements in 2 h: collected / skipped");
        cols.push_back("in " + Fixed(s.casualHours, 0) + " h: collected / skipped (of " + std::to_string(chainLength) + ")");
        cols.push_back("collects with nothing new");
        cols.push_back("dead ends (checks)");
        md += "\n## The casual player, seed by seed\n\n" + TableHeader("seed", cols);
        for (auto& [seed, p] : pacing) {
            md += "| " + std::to_string(seed) + " |";
            for (int k = 2; k <= shopCount; ++k) {
                double t = shopAt(p, k);
                // Times under two hours are shown in minutes and longer ones in hours: 93.5 stays
                // "93.5 min" and 612 becomes "10.20 h".
                md += " " + (t < 0 ? std::string("-") : t < 120 ? Fixed(t) + " min" : Fixed(t / 60, 2) + " h") + " |";
            }
            md += " " + Fixed(p.longestGapMinutes, 2) + " min (" + Fixed(p.longestGapFromMinute) + ") | " +
                  std::to_string(p.collectedEarly) + " / " + std::to_string(p.skippedEarly) + " | " +
                  std::to_string(p.collected) + " / " + std::to_string(p.skipped) + " | " +
                  std::to_string(p.collectedWithNothingNew) + " | " + std::to_string(p.deadEnds) + " (" +
                  std::to_string(p.earnChecks) + ") |\n";
            Json pj;
            pj["shopMinutes"] = p.shopMinutes;
            pj["longestGapMinutes"] = p.longestGapMinutes;
            pj["collectedIn2h"] = p.collectedEarly;
            pj["skippedIn2h"] = p.skippedEarly;
            pj["collected"] = p.collected;
            pj["skipped"] = p.skipped;
            pj["deadEnds"] = p.deadEnds;
            // Keyed by the seed as text, since the keys of a JSON object are strings.
            all["casual"][std::to_string(seed)] = pj;
        }

        // Which achievements, and when.
        md += "\n## Achievements of the casual player\n\n";
        for (uint32_t seed : seeds) {
            const Json* c = botOf(seed, "casual");
            if (!c) continue;
            const Json& b = (*c)["balance"];
            std::string got, passed;
            // The arrays are read without a test because the recorder writes them even when they
            // are empty. Times are turned from seconds into minutes.
            for (auto& a : b["achievementsCollected"])
                got += (got.empty() ? "" : ", ") + a.value("name", std::string()) + " " + Fixed(a.value("s", 0.0) / 60) +
                       (a.value("newRewards", 0) == 0 ? " (nothing new)" : "");
            for (auto& a : b["achievementsSkipped"])
                passed += (passed.empty() ? "" : ", ") + a.value("name", std::string()) + " at " + Fixed(a.value("s", 0.0) / 60);
            md += "- seed " + std::to_string(seed) + ": collected " + (got.empty() ? "none" : got) + "; skipped " +
                  (passed.empty() ? "none" : passed) + " (minutes).\n";
        }

        // Reward moments of the first half hour, by kind.
        md += "\n## Reward moments in the first 30 minutes\n\n" +
              TableHeader("seed", {"achievements", "key box", "free sales", "purchases", "longest gap"});
        std::vector<ChartSeries> cumulative;
        for (uint32_t seed : seeds) {
            const Json* c = botOf(seed, "casual");
            if (!c) continue;
            std::map<std::string, int> kinds;
            // Starts the line at the origin, so the wait before the first moment can be seen in
            // the chart.
            ChartSeries series{"seed " + std::to_string(seed), {{0, 0}}};
            int n = 0;
            for (auto& m : (*c)["balance"]["moments"]) {
                double t = m.value("s", 0.0);
                // The table counts the first half hour while the chart below runs to two hours, so
                // a moment at minute 45 adds to the line but not to the table.
                if (t <= kEarlyMinutes * 60) ++kinds[m.value("kind", std::string())];
                if (t <= kChainMinutes * 60) series.points.emplace_back(t / 60, ++n);
            }
            // Carries the line on level to minute 120, so that a seed without late moments does
            // not seem to stop early.
            series.points.emplace_back(kChainMinutes, n);
            cumulative.push_back(std::move(series));
            // Looking up a kind that did not occur adds it with a count of 0, so the cells are
            // filled in any case. The words have to match the kinds that the recorder's watchers
            // write.
            md += "| " + std::to_string(seed) + " | " + std::to_string(kinds["achievement"]) + " | " +
                  std::to_string(kinds["chest"]) + " | " + std::to_string(kinds["sale"]) + " | " +
                  std::to_string(kinds["purchase"]) + " | " + Fixed(pacing[seed].longestGapMinutes, 2) + " min |\n";
        }
        WriteFile(FileIO::Join(s.outDir, "rewards.svg"),
                  SvgLineChart("Casual player: reward moments so far", "game minutes", "moments", cumulative));
        std::vector<ChartSeries> shopSeries;
        for (uint32_t seed : seeds) {
            const Json* c = botOf(seed, "casual");
            if (!c) continue;
            ChartSeries series{"seed " + std::to_string(seed), {}};
            // Reads the samples of the whole run and not just of the shared stretch, because the
            // later shops come after it; hence the axis in hours.
            for (auto& smp : (*c)["balance"]["samples"])
                series.points.emplace_back(smp.value("minute", 0.0) / 60, smp.value("shop", 0.0));
            shopSeries.push_back(std::move(series));
        }
        WriteFile(FileIO::Join(s.outDir, "shops.svg"),
                  SvgLineChart("Casual player: current shop", "game hours", "shop", shopSeries));
        md += "\nCharts: rewards.svg (reward moments of the first two hours, seed by seed), shops.svg (the shop over "
              "the whole run).\n";
    }

    // The idle player: the one who never refills.
    bool anyIdle = false;
    // One seed with an idle run is enough for the section; seeds without one are passed over
    // below.
    for (uint32_t seed : seeds) anyIdle |= botOf(seed, "idle") != nullptr;
    if (anyIdle) {
        md += "\n## The idle player\n\n" +
              TableHeader("seed", {"sales", "customers entered", "left without their wish", "money at the end"});
        for (uint32_t seed : seeds) {
            const Json* c = botOf(seed, "idle");
            if (!c) continue;
            const Json& r = (*c)["report"];
            md += "| " + std::to_string(seed) + " | " + std::to_string(r.value("purchases", 0LL)) + " | " +
                  std::to_string(r.value("customersEntered", 0LL)) + " | " + std::to_string(r.value("failedWishes", 0LL)) +
                  " | " + std::to_string(r.value("money", 0)) + "$ |\n";
        }
        md += "\nThe tutorial's table has no automatic refill, so it sells out within minutes and every later "
              "customer leaves without their wish. The empty-table badge on the floor is what tells this player to "
              "act; nothing in the content changes that for a player who never looks.\n";
    }

    // These texts are added whatever bots were played, after the sections that depend on the
    // figures.
    md += kDefinitions;
    md += kPlayers;
    md += kContentChanges;
    WriteFile(FileIO::Join(s.outDir, "summary.md"), md);
    // Holds the settings and the casual player's condensed figures by seed; the full samples and
    // moments stay in the seed folders.
    WriteFile(FileIO::Join(s.outDir, "balance.json"), all.dump(2) + "\n");
    std::printf("wrote %s/summary.md, balance.json and charts\n", s.outDir.c_str());
    return 0;
}
