// Headless runs of the real game scene: scripted players, bots, reports and the balance report.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "customers/CustomerStats.h"
#include "customers/CustomersReport.h"
#include "economy/SaleController.h"
#include "floor/Links.h"
#include "progression/AchievementsController.h"
#include "services/AdsController.h"
#include "sim/Balance.h"
#include "sim/Bots.h"
#include "sim/SessionCheck.h"
#include "sim/SimRun.h"
#include "sim/Soak.h"
#include "sim/SceneProbe.h"
#include "platform/SceneManager.h"
#include "services/LoopReport.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "ui/UIController.h"

// Counted by bench/alloc/CountingAllocator.cpp (linked in).
extern std::atomic<long> g_allocations;

namespace {
void Usage() {
    std::puts(
        "usage: shopfront-sim [--data-dir DIR] [--seed N] [--minutes M] [--report FILE]\n"
        "                     [--script FILE] [--bot NAME] [--scene N] [--touch] [--verbose]\n"
        "       shopfront-sim --balance OUT_DIR [--seed N] [--minutes M] [--bot NAME]\n"
        "       shopfront-sim --soak [--hours H] [--seeds A..B] [--reload-every K] [--jobs N] [--keep DIR]\n"
        "  --data-dir DIR  saves and log (default: a fresh temporary folder)\n"
        "  --assets DIR    the game's assets folder (default: $SHOPFRONT_ASSETS, else assets/ beside\n"
        "                  the program, else ../share/shopfront/assets)\n"
        "  --seed N        random seed (default 1)\n"
        "  --minutes M     game minutes to simulate after the script (default 0; 120 for --balance)\n"
        "  --report FILE   write a JSON summary at the end\n"
        "  --script FILE   player actions, one a line: tap PATH | drag PATH PATH | type PATH TEXT |\n"
        "                  tapif PATH | key NAME | wait SECONDS | frames N | dump FILE\n"
        "  --bot NAME      a player that acts through taps: tutorial, idle, casual, optimiser\n"
        "  --balance DIR   run every bot (or the one given) and write balance.json, charts and summary.md\n"
        "  --buttons       print the scene paths of the buttons on screen at the end (for scripts)\n"
        "  --full-load     the largest shop, tutorial done, a deep wallet (pair with --bot optimiser)\n"
        "  --warmup M      game minutes before the speed is measured (reported as measuredSpeedup)\n"
        "  --hands-off     the bot stops acting after the warm-up (allocations per frame of the game alone)\n"
        "  --fps N         frames per game second, 7 to 240 (default 60); physics keeps 0.02 s steps\n"
        "  --check         exit 3 when the run logged errors, sold nothing, or the bot got stuck\n"
        "  --session-check exit 3 unless the run sold, opened a chest, collected an achievement and\n"
        "                  moved to the next shop, with no error line but those the game is meant to write\n"
        "  --scene N       first scene (0 loading screen, 1 game; default 1)\n"
        "  --touch         send input as touches instead of the mouse\n"
        "  --soak          seeded random play by taps, checking the floor, the wallet, the unlocks and\n"
        "                  save-and-reload after every action; exit 1 and the seed on a violation\n"
        "  --hours H       game hours per seed for --soak (default 100)\n"
        "  --seeds A..B    seeds for --soak (default 1..1)\n"
        "  --reload-every K  actions between save-and-reload comparisons (default 40)\n"
        "  --jobs N        seeds played in N processes at once\n"
        "  --keep DIR      keep each seed's save folder under DIR");
}

bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == 0 && std::isfinite(out);
}

std::string Minutes(double seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f min", seconds / 60.0);
    return b;
}

int RunBalance(const std::string& outDir, const RunSettings& base, const std::vector<std::string>& bots) {
    if (!FileIO::MakeDirs(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", outDir.c_str());
        return 1;
    }
    nlohmann::ordered_json all;
    all["seed"] = base.seed;
    all["minutes"] = base.minutes;
    std::vector<std::pair<std::string, RunResult>> runs;
    for (auto& name : bots) {
        RunSettings run = base;
        run.bot = name;
        run.dataDir = FreshDir();
        auto wall = std::chrono::steady_clock::now();
        RunResult r = RunGame(run);
        double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        if (!r.started) {
            std::fprintf(stderr, "bot %s: the game did not start: %s\n", name.c_str(), r.startError.c_str());
            return 1;
        }
        std::printf("%-9s %.0f game min in %.1f wall s, %lld purchases, money %d, %d errors\n", name.c_str(),
                    r.report.value("gameSeconds", 0.0) / 60.0, w, static_cast<long long>(r.report.value("purchases", 0LL)),
                    r.report.value("money", 0), r.report.value("errors", 0));
        nlohmann::ordered_json j;
        j["report"] = r.report;
        j["balance"] = r.recorder.ToJson();
        all["bots"][name] = j;
        std::error_code ec;
        std::filesystem::remove_all(run.dataDir, ec);
        runs.emplace_back(name, std::move(r));
    }
    {
        std::ofstream f(FileIO::Join(outDir, "balance.json"));
        f << all.dump(2) << "\n";
    }
    struct Chart {
        const char* file;
        const char* title;
        const char* yLabel;
        int64_t BalanceRecorder::Sample::*field;
    };
    const Chart charts[] = {
        {"money.svg", "Money over time", "money ($)", &BalanceRecorder::Sample::money},
        {"income.svg", "Earned per minute", "$ per minute", &BalanceRecorder::Sample::earnedPerMinute},
        {"popularity.svg", "Popularity points", "points", &BalanceRecorder::Sample::popularity},
        {"unlocks.svg", "Unlocked tables and products", "unlocked", &BalanceRecorder::Sample::unlocked},
        {"tables.svg", "Tables on the floor", "tables", &BalanceRecorder::Sample::tables},
        {"shop.svg", "Current shop", "shop", &BalanceRecorder::Sample::shop},
    };
    for (auto& c : charts) {
        std::vector<ChartSeries> series;
        for (auto& [name, r] : runs) {
            ChartSeries s{name, {}};
            for (auto& smp : r.recorder.samples()) s.points.emplace_back(smp.minute, static_cast<double>(smp.*c.field));
            series.push_back(std::move(s));
        }
        std::ofstream f(FileIO::Join(outDir, c.file));
        f << SvgLineChart(c.title, "game minutes", c.yLabel, series);
    }

    // The summary: milestones side by side, then what they say.
    std::vector<std::string> milestoneNames;
    for (auto& [name, r] : runs)
        for (auto& m : r.recorder.milestones())
            if (std::find(milestoneNames.begin(), milestoneNames.end(), m.first) == milestoneNames.end())
                milestoneNames.push_back(m.first);
    auto when = [&](const RunResult& r, const std::string& m) -> double {
        for (auto& x : r.recorder.milestones())
            if (x.first == m) return x.second;
        return -1;
    };
    std::sort(milestoneNames.begin(), milestoneNames.end(), [&](const std::string& a, const std::string& b) {
        double ta = 1e18, tb = 1e18;
        for (auto& [n, r] : runs) {
            double x = when(r, a), y = when(r, b);
            if (x >= 0) ta = std::min(ta, x);
            if (y >= 0) tb = std::min(tb, y);
        }
        return ta < tb;
    });
    std::string md = "# Balance report\n\nSeed " + std::to_string(base.seed) + ", " +
                     std::to_string(static_cast<int>(base.minutes)) +
                     " game minutes per bot, every bot acting only through taps on the game scene.\n\n";
    md += "## Milestones (game time)\n\n| milestone |";
    for (auto& [n, r] : runs) md += " " + n + " |";
    md += "\n|---|";
    for (size_t i = 0; i < runs.size(); ++i) md += "---|";
    md += "\n";
    for (auto& m : milestoneNames) {
        md += "| " + m + " |";
        for (auto& [n, r] : runs) {
            double t = when(r, m);
            md += " " + (t < 0 ? std::string("-") : Minutes(t)) + " |";
        }
        md += "\n";
    }
    md += "\n## End of the run\n\n| figure |";
    for (auto& [n, r] : runs) md += " " + n + " |";
    md += "\n|---|";
    for (size_t i = 0; i < runs.size(); ++i) md += "---|";
    md += "\n";
    auto row = [&](const char* label, auto get) {
        md += std::string("| ") + label + " |";
        for (auto& [n, r] : runs) md += " " + get(r) + " |";
        md += "\n";
    };
    auto last = [](const RunResult& r) {
        return r.recorder.samples().empty() ? BalanceRecorder::Sample{} : r.recorder.samples().back();
    };
    row("game minutes played", [&](const RunResult& r) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", r.report.value("gameSeconds", 0.0) / 60.0);
        return std::string(b);
    });
    row("money", [&](const RunResult& r) { return std::to_string(r.report.value("money", 0)) + "$"; });
    row("earned in total", [&](const RunResult& r) { return std::to_string(r.recorder.earnedTotal()) + "$"; });
    row("earned per minute, last hour", [&](const RunResult& r) {
        const auto& s = r.recorder.samples();
        int64_t sum = 0;
        int n = 0;
        for (size_t i = s.size() > 60 ? s.size() - 60 : 0; i < s.size(); ++i) sum += s[i].earnedPerMinute, ++n;
        return std::to_string(n ? sum / n : 0) + "$";
    });
    row("purchases by customers", [&](const RunResult& r) { return std::to_string(r.report.value("purchases", 0LL)); });
    row("entered customers leaving without their wish", [&](const RunResult& r) {
        long long in = r.report.value("customersEntered", 0LL), failed = r.report.value("failedWishes", 0LL);
        return std::to_string(failed) + " of " + std::to_string(in);
    });
    row("free ad chests opened", [&](const RunResult& r) {
        return std::to_string(r.report.contains("analyticsEvents") ? r.report["analyticsEvents"].value("Bronze Ad Watched", 0) : 0);
    });
    row("tables on the floor", [&](const RunResult& r) { return std::to_string(r.report.value("tablesOnFloor", 0)); });
    row("popularity", [&](const RunResult& r) { return std::to_string(last(r).popularity); });
    row("unlocked tables and products", [&](const RunResult& r) { return std::to_string(last(r).unlocked); });
    row("shop", [&](const RunResult& r) { return std::to_string(last(r).shop); });
    row("achievements collected", [&](const RunResult& r) { return std::to_string(last(r).achievements); });
    row("bot taps (missed)", [&](const RunResult& r) {
        return std::to_string(r.report.value("botTaps", 0)) + " (" + std::to_string(r.report.value("botMissedTaps", 0)) + ")";
    });
    row("errors / warnings logged", [&](const RunResult& r) {
        return std::to_string(r.report.value("errors", 0)) + " / " + std::to_string(r.report.value("warnings", 0));
    });
    row("speed-up over real time", [&](const RunResult& r) {
        char b[32];
        std::snprintf(b, sizeof b, "%.0fx", r.report.value("speedup", 0.0));
        return std::string(b);
    });
    md += "\nCharts: money.svg, income.svg, popularity.svg, unlocks.svg, tables.svg, shop.svg. Raw figures: balance.json.\n";

    md += R"(
## The players

Every bot acts only through taps, drags, the wheel and the back button on the real game scene, and
repeats exactly for a seed.

- tutorial: plays the first-run tutorial by its hints, then closes the app (Back, then "Quit"). Its
  run stops there, so it never sees a customer pay: the tutorial's table is stocked but nobody is
  in the shop yet.
- idle: plays the same tutorial and leaves the app running untouched. Customers empty the
  tutorial's table (it has no automatic refill), then every later visitor leaves without a sale;
  no chest, achievement or sale is ever started.
- casual: looks in every 2 to 5 game minutes. Each time it closes stray windows, collects a
  finished achievement, opens the progress chest and (at most every 3 minutes) the free ad chest,
  moves to the next shop when it is open and paid for, starts a free timed sale, fills and
  switches on automatic refill for any table that is empty or does not refill itself, and puts
  every unlocked product on show (switching a table that shows a product twice, or buying a table
  of its kind). With everything on show it buys one more table now and then. Once the next shop
  is open it keeps that shop's price aside.
- optimiser: looks in every 20 game seconds and is greedy on income per minute: it estimates the
  income per minute of the floor from the game's own popularity curves (customers who come in x
  the share of wishes the floor can meet x what a sale leaves after the refill) and makes, each
  visit, up to four purchases with the highest income gained per dollar (a new table, switching a
  table to another product, or selling a doubled table for a new kind). It takes premium sales by
  watching the ad, opens the progress chest only when the floor has room for what it unlocks,
  and moves to the next shop as soon as it can.

No bot buys the golden chest (decorations), popularity unlockables or enters promo codes, so those
chests stay unopened here.
)";

    md += R"(
## Content changes made for pacing

Measured with the bots above over 8 game hours, seeds 1 to 3. Before, with the same bots: the second
shop came after about an hour, the third after six and the fourth not in eight; a sale left 1 to 4$
once the refill was paid, so tables paid back only over hours, the money came mostly from ad chests,
and it dried up when everything was unlocked (the ad chest goes with the key box then). The bots
themselves were the larger fault before: they did not put new products on show, so customers wished
for products the floor did not have, and no bot reached the second shop in two hours.

- Every product price x3 (tables.json): Basic Mouse 4 -> 12$, Optical Mouse 6 -> 18$, USB Cable
  5 -> 15$, Power Bank 18 -> 54$, Office Keyboard 10 -> 30$, Earbuds 14 -> 42$, Phone Pro 110 ->
  330$, Tablet Pro 140 -> 420$, VR Headset 220 -> 660$, Gaming Laptop 420 -> 1260$, and so on for
  all 34. A sale pays the price x 1.25 and the automatic refill buys the unit back at the price, so
  a sale leaves a quarter of the price: 1$ for the first mouse before, 3$ now. Sales, not ad chests,
  now carry the player from shop to shop, and the income grows with the dearer products of later
  tables.
- Start money 200 -> 300$ (scene.json): the tutorial's table now costs 40 + 72$ of stock, and a
  new player should still afford a second table within the first minutes.
- Second shop (Corner Gadgets) 1500 -> 2500$, 150 sold kept: with the new prices the first shop
  would otherwise be left after about 35 minutes.
- Third shop (Street Gadgets) 500 -> 450 sold, 6000 -> 5000$.
- Fourth shop (Tech Gadgets) 1500 -> 850 sold, 18000 -> 7000$.
- Fifth shop (Mega Gadgets) 4000 -> 1500 sold, 45000 -> 13000$: at the old figures the later shops
  lay ten and more hours of play apart.

Table prices, the popularity curves, chests, achievements and decorations are unchanged.
)";

    md += "\n## What the figures say about pacing\n\n";
    for (auto& [n, r] : runs) {
        auto at = [&](const std::string& m) {
            double t = when(r, m);
            return t < 0 ? std::string("never") : Minutes(t);
        };
        std::string shops, achievements;
        for (auto& m : r.recorder.milestones()) {
            if (m.first.rfind("shop ", 0) == 0) shops += (shops.empty() ? "" : ", ") + m.first + " " + Minutes(m.second);
            if (m.first.rfind("achievement ", 0) == 0) {
                std::string name = m.first.substr(12);
                if (size_t sp = name.find(' '); sp != std::string::npos) name = name.substr(0, sp);
                achievements += (achievements.empty() ? "" : ", ") + name + " " + Minutes(m.second);
            }
        }
        md += "- " + n + ": first sale " + at("first sale") + "; " +
              (shops.empty() ? "stays in the first shop for the " + Minutes(r.report.value("gameSeconds", 0.0)) +
                                   " it plays"
                             : shops) +
              "; first ad chest " + at("first ad chest") + ", first progress chest " + at("first progress chest") +
              ", golden chest never; achievements " + (achievements.empty() ? "none" : achievements) + ".\n";
    }
    // Where the casual player's income leaves it, against the price and sales of the next shop.
    for (auto& [n, r] : runs) {
        if (n != "casual") continue;
        const auto& s = r.recorder.samples();
        if (s.size() < 2) break;
        double minutes = s.back().minute - s.front().minute;
        double perMinute = minutes > 0 ? r.recorder.earnedTotal() / minutes : 0;
        double salesPerMinute = minutes > 0 ? s.back().purchases / minutes : 0;
        int price = r.report.value("nextShopPrice", 0), needed = r.report.value("nextShopSales", 0);
        int sold = r.report.value("soldProducts", 0);
        char b[1200];
        if (price > 0) {
            double salesMinutes = salesPerMinute > 0 ? std::max(0, needed - sold) / salesPerMinute : 1e9;
            double moneyMinutes = perMinute > 0 ? std::max(0, price - r.report.value("money", 0)) / perMinute : 1e9;
            std::snprintf(b, sizeof b,
                          "\nThe casual player took in %.1f$ a game minute on average (sales before the refill is "
                          "paid, chests and achievements) and sold %.2f products a minute. The next shop asks %d sold "
                          "products (%d so far) and %d$, about %.0f and %.0f game minutes away at that rate, so %s is "
                          "what holds the player in shop %lld now.\n",
                          perMinute, salesPerMinute, needed, sold, price, salesMinutes, moneyMinutes,
                          salesMinutes > moneyMinutes ? "the count of sold products" : "money",
                          static_cast<long long>(s.back().shop));
            md += b;
        }
        // The gaps between shops say whether the pace holds.
        std::vector<double> times{0};
        for (auto& m : r.recorder.milestones())
            if (m.first.rfind("shop ", 0) == 0) times.push_back(m.second);
        if (times.size() >= 3) {
            std::string gaps;
            for (size_t i = 1; i < times.size(); ++i)
                gaps += (i > 1 ? ", " : "") + Minutes(times[i] - times[i - 1]);
            md += "\nTime spent in each shop before the next: " + gaps + ".\n";
        }
        int64_t peak = 0;
        double peakAt = 0;
        for (auto& smp : s)
            if (smp.popularity > peak) peak = smp.popularity, peakAt = smp.minute;
        if (peak > 0 && s.back().popularity * 2 < peak) {
            std::snprintf(b, sizeof b,
                          "\nPopularity peaked at %lld points (minute %.0f) and ended at %lld while the unlocked tables "
                          "and products rose to %lld: the product range counts the share of unlocked products on "
                          "display, so every chest that unlocks something the player does not stock lowers it, and "
                          "with it how often customers come.\n",
                          static_cast<long long>(peak), peakAt, static_cast<long long>(s.back().popularity),
                          static_cast<long long>(s.back().unlocked));
            md += b;
        }
    }
    for (auto& [n, r] : runs) {
        long long in = r.report.value("customersEntered", 0LL), failed = r.report.value("failedWishes", 0LL);
        if (in >= 20 && failed * 2 > in) {
            md += "\n" + n + ": " + std::to_string(failed) + " of " + std::to_string(in) +
                  " customers who entered left without their wish: the product was not on the floor or its table was "
                  "empty. Customers wish from every unlocked product, so unlocks without tables to match, and tables "
                  "left unfilled, turn most visitors away.\n";
        }
    }
    {
        std::ofstream f(FileIO::Join(outDir, "summary.md"));
        f << md;
    }
    std::printf("wrote %s/summary.md, balance.json and charts\n", outDir.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    RunSettings run;
    std::string balanceDir;
    double minutes = -1, seed = 1, scene = 1;
    bool verbose = false, check = false, sessionCheck = false, soak = false;
    SoakSettings soakSettings;
    if (!Assets::ApplyOption(argc, argv)) return 2;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--data-dir") run.dataDir = next("--data-dir");
        else if (a == "--assets") next("--assets");  // taken above
        else if (a == "--report") run.reportPath = next("--report");
        else if (a == "--script") run.scriptPath = next("--script");
        else if (a == "--balance") balanceDir = next("--balance");
        else if (a == "--bot") {
            run.bot = next("--bot");
            if (!MakeBot(run.bot, 1)) { std::fprintf(stderr, "unknown bot %s\n", run.bot.c_str()); return 2; }
        } else if (a == "--minutes") {
            if (!ParseNumber(next("--minutes"), minutes) || minutes < 0 || minutes > 1e6) { std::fprintf(stderr, "bad --minutes\n"); return 2; }
        } else if (a == "--seed") {
            if (!ParseNumber(next("--seed"), seed) || seed < 0 || seed > 4294967295.0) { std::fprintf(stderr, "bad --seed\n"); return 2; }
        } else if (a == "--scene") {
            if (!ParseNumber(next("--scene"), scene)) { std::fprintf(stderr, "bad --scene\n"); return 2; }
        } else if (a == "--touch") run.touch = true;
        else if (a == "--buttons") run.buttons = true;
        else if (a == "--check") check = true;
        else if (a == "--session-check") sessionCheck = true;
        else if (a == "--full-load") run.fullLoad = true;
        else if (a == "--hands-off") run.handsOff = true;
        else if (a == "--warmup") {
            if (!ParseNumber(next("--warmup"), run.warmupMinutes) || run.warmupMinutes < 0 || run.warmupMinutes > 1e5) { std::fprintf(stderr, "bad --warmup\n"); return 2; }
        }
        else if (a == "--soak") soak = true;
        else if (a == "--hours") {
            if (!ParseNumber(next("--hours"), soakSettings.hours) || soakSettings.hours <= 0 || soakSettings.hours > 1e5) { std::fprintf(stderr, "bad --hours\n"); return 2; }
        } else if (a == "--seeds") {
            if (!ParseSeedRange(next("--seeds"), soakSettings.firstSeed, soakSettings.lastSeed)) { std::fprintf(stderr, "bad --seeds (N or A..B)\n"); return 2; }
        } else if (a == "--reload-every" || a == "--jobs") {
            double v = 0;
            if (!ParseNumber(next(a.c_str()), v) || v < 1 || v > 1e6) { std::fprintf(stderr, "bad %s\n", a.c_str()); return 2; }
            (a == "--jobs" ? soakSettings.jobs : soakSettings.reloadEvery) = static_cast<int>(v);
        } else if (a == "--keep") soakSettings.keepDir = next("--keep");
        else if (a == "--fps") {
            double fps = 0;
            if (!ParseNumber(next("--fps"), fps) || fps < 7 || fps > 240 || fps != std::floor(fps)) { std::fprintf(stderr, "bad --fps (a whole number from 7 to 240)\n"); return 2; }
            run.framesPerSecond = static_cast<int>(fps);
        }
        else if (a == "--verbose") verbose = true;
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); Usage(); return 2; }
    }
    run.seed = static_cast<uint32_t>(seed);
    run.scene = static_cast<int>(scene);
    Debug::SetEcho(verbose);
    if (soak) {
        soakSettings.verbose = verbose;
        Debug::SetEcho(false);
        return RunSoak(soakSettings);
    }

    if (!balanceDir.empty()) {
        run.minutes = minutes < 0 ? 120 : minutes;
        std::vector<std::string> bots = run.bot.empty() ? BotNames() : std::vector<std::string>{run.bot};
        return RunBalance(balanceDir, run, bots);
    }
    run.minutes = minutes < 0 ? 0 : minutes;

    if (run.dataDir.empty()) {
        run.dataDir = FreshDir();
        if (run.dataDir.empty()) { std::perror("mkdtemp"); return 1; }
    }
    if (!run.scriptPath.empty()) {
        std::string text;
        if (!FileIO::ReadAll(run.scriptPath, text)) { std::fprintf(stderr, "cannot read %s\n", run.scriptPath.c_str()); return 2; }
        std::vector<std::string> errors;
        run.commands = ScriptPlayer::Parse(text, errors);
        for (auto& e : errors) std::fprintf(stderr, "%s: %s\n", run.scriptPath.c_str(), e.c_str());
        if (!errors.empty()) return 2;
    }

    run.allocations = [] { return g_allocations.load(std::memory_order_relaxed); };
    RunResult r = RunGame(run);
    if (!r.started) { std::fprintf(stderr, "the game did not start: %s\n", r.startError.c_str()); return 1; }
    std::printf("simulated %.1f game s in %.3f wall s (%lld frames), %d warnings, %d errors\n",
                r.report["gameSeconds"].get<double>(), r.report["wallSeconds"].get<double>(),
                static_cast<long long>(r.report["frames"].get<long long>()), Debug::WarningCount(), Debug::ErrorCount());
    if (r.report.contains("measuredSpeedup"))
        std::printf("measured after warm-up: %.1f game s in %.3f wall s, %.0fx real time (%.0fx per main-thread CPU second), "
                    "%d tables on the floor, %d frames a game second\n",
                    r.report["measuredGameSeconds"].get<double>(), r.report["measuredWallSeconds"].get<double>(),
                    r.report["measuredSpeedup"].get<double>(), r.report["measuredCpuSpeedup"].get<double>(),
                    r.report.value("tablesOnFloor", 0), run.framesPerSecond);
    if (r.report.contains("measuredAllocationsPerFrame"))
        std::printf("measured after warm-up: %lld frames, %.3f heap allocations a frame (%lld in all), %.1f customers shown\n",
                    static_cast<long long>(r.report["measuredFrames"].get<long long>()),
                    r.report["measuredAllocationsPerFrame"].get<double>(),
                    static_cast<long long>(r.report["measuredAllocations"].get<long long>()),
                    r.report.value("measuredCustomersShown", 0.0));
    if (r.report.contains("bot"))
        std::printf("bot %s: %lld purchases, money %d, %zu problem(s)\n", run.bot.c_str(),
                    static_cast<long long>(r.report.value("purchases", 0LL)), r.report.value("money", 0),
                    r.report["botProblems"].size());
    if (r.failed) return 1;
    if (sessionCheck) {
        std::vector<std::string> failures = SessionProblems(r, FileIO::Join(run.dataDir, "shopfront.log"));
        for (auto& f : failures) std::fprintf(stderr, "session check: %s\n", f.c_str());
        if (!failures.empty()) return 3;
        std::printf("session check: passed (%lld sales, %d achievements, shop %d)\n",
                    static_cast<long long>(r.report.value("purchases", 0LL)), r.report.value("achievementsCollected", 0),
                    r.report.value("actualShop", 0) + 1);
    }
    if (check) {
        // A broken game loop shows as error lines, no sales, or a bot that could not get on.
        bool bad = false;
        if (Debug::ErrorCount() > 0) std::fprintf(stderr, "check: %d error line(s) in the log\n", Debug::ErrorCount()), bad = true;
        if (r.report.value("purchases", 0LL) == 0) std::fprintf(stderr, "check: no customer bought anything\n"), bad = true;
        if (r.report.contains("botProblems"))
            for (auto& p : r.report["botProblems"]) std::fprintf(stderr, "check: %s\n", p.get<std::string>().c_str()), bad = true;
        if (bad) return 3;
        std::printf("check: passed\n");
    }
    return 0;
}
