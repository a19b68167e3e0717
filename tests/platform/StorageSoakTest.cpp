// Thousands of mixed preference and save-store changes on a disk that fails and loses power at
// random. After every change the game's values must be the ones it set; after every power cut
// each entry must load as its last confirmed version or one made after it; after every clean
// restart everything must load exactly. Prints its figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <random>

#include "StorageTestUtil.h"
#include "platform/Log.h"

using namespace storagetest;
using json = SaveStore::json;
using Op = FaultyFileSystem::Op;

namespace {

struct Model {
    std::map<std::string, int> ints;
    std::map<std::string, json> entries;
};

struct Soak {
    Disk disk;
    Model model;
    // Bytes confirmed on disk per path, and every version made since.
    std::map<std::string, std::string> durable;
    std::map<std::string, std::vector<std::string>> since;
    PrefsStore shadow;  // predicts the preference file's bytes

    void Track(const std::string& path, const std::string& bytes) { since[path].push_back(bytes); }
    void Hook() {
        disk.writer->OnDurable([this](const std::string& path, const std::string& bytes) {
            durable[path] = bytes;
            auto& v = since[path];
            auto it = std::find(v.begin(), v.end(), bytes);
            if (it != v.end()) v.erase(v.begin(), it + 1);
        });
    }
    bool Allowed(const std::string& path, const std::string& bytes) {
        if (durable.count(path) ? bytes == durable[path] : bytes == "(none)") return true;
        auto& v = since[path];
        return std::find(v.begin(), v.end(), bytes) != v.end();
    }
    std::string Loaded(const std::string& id) {
        auto v = disk.saves->Read(id);
        return v ? SaveStore::Encode(*v) : "(none)";
    }
    // After a restart the game goes on from what it loaded.
    void AdoptLoaded() {
        model.ints.clear();
        for (const char* k : {"Money", "progress", "soldProducts"})
            if (disk.prefs->HasKey(k)) model.ints[k] = disk.prefs->GetInt(k);
        shadow.DeleteAll();
        for (auto& [k, v] : model.ints) shadow.SetInt(k, v);
        for (const char* id : {"Grid", "Achievements", "Codes"}) {
            auto v = disk.saves->Read(id);
            if (v) model.entries[id] = *v;
            else model.entries.erase(id);
        }
        durable.clear();
        since.clear();
        durable[kPrefs] = disk.prefs->Encode();
        for (auto& [id, v] : model.entries) durable[PathOf(id)] = SaveStore::Encode(v);
        Hook();
    }
};

}  // namespace

TEST(StorageSoak, RandomChangesFaultsAndPowerCuts) {
    auto started = std::chrono::steady_clock::now();
    const int kActions = 100000;
    std::mt19937_64 rng(0x5e0f);
    Soak s;
    s.Hook();
    s.durable[kPrefs] = s.disk.prefs->Encode();
    int faultsArmed = 0, powerCuts = 0, cleanRestarts = 0, violations = 0, prefsWrites = 0, saveWrites = 0;
    int keptAside = 0, fromLastGood = 0, heals = 0;
    bool failing = false;
    int crashIn = -1;  // calls until the power goes, -1 = not armed
    int crashCalls = 0;
    LogCapture cap;
    auto check = [&](bool ok, const std::string& what) {
        if (ok) return;
        ++violations;
        if (violations < 10) ADD_FAILURE() << what;
    };
    for (int a = 1; a <= kActions; ++a) {
        // One change, as play makes them.
        int pick = static_cast<int>(rng() % 6);
        if (pick < 3) {
            const char* key = pick == 0 ? "Money" : pick == 1 ? "progress" : "soldProducts";
            int value = static_cast<int>(rng() % 100000) - 100;
            s.model.ints[key] = value;
            s.shadow.SetInt(key, value);
            s.Track(kPrefs, s.shadow.Encode());
            s.disk.prefs->SetInt(key, value);
            ++prefsWrites;
        } else {
            std::string id = pick == 3 ? "Grid" : pick == 4 ? "Achievements" : "Codes";
            json v = pick == 3   ? GridValue(static_cast<int>(rng() % 50))
                     : pick == 4 ? json{{"id", a % 17}, {"ach1", a}, {"ach2", 0}, {"ach3", 1}}
                                 : json::array({"CODE" + std::to_string(a)});
            s.model.entries[id] = v;
            s.Track(PathOf(id), SaveStore::Encode(v));
            s.disk.saves->Write(id, v);
            ++saveWrites;
        }
        // The game's values are what it set, whatever the disk is doing.
        for (auto& [k, v] : s.model.ints) check(s.disk.prefs->GetInt(k, -999999) == v, "memory lost " + k);
        for (auto& [id, v] : s.model.entries) check(s.disk.saves->Read(id) == v, "memory lost " + id);

        uint64_t roll = rng() % 1000;
        if (roll < 20 && !failing) {
            // A disk error a few calls from now; sometimes it lasts (a full disk).
            static const Op ops[] = {Op::Create, Op::Write, Op::Sync, Op::Close, Op::Rename, Op::Link, Op::Remove, Op::SyncDir};
            bool sticky = rng() % 5 == 0;
            s.disk.faulty.FailAt(ops[rng() % 8], 1 + static_cast<int>(rng() % 6), rng() % 2 ? ENOSPC : EIO, sticky);
            failing = sticky;
            ++faultsArmed;
        } else if (roll < 40 && failing) {
            s.disk.faulty.Heal();
            failing = false;
            ++heals;
        } else if (roll < 48 && crashIn < 0) {
            // The power goes some calls from now (mid-save, usually).
            crashIn = static_cast<int>(rng() % 12);
            crashCalls = 0;
            s.disk.faulty.OnCall([&s, &crashCalls, target = crashIn](Op, int) {
                if (++crashCalls == target) s.disk.faulty.FailEverything(EIO);
            });
            if (crashIn == 0) s.disk.faulty.FailEverything(EIO);
        } else if (crashIn >= 0 && roll < 100) {
            // The machine is off: reboot from what survived.
            {
                LogCapture quiet;
                s.disk.Close();
            }
            s.disk.memory.PowerLoss(rng());
            s.disk.faulty.OnCall(nullptr);
            s.disk.faulty.Heal();
            failing = false;
            crashIn = -1;
            LogCapture boot;
            s.disk.Reopen();
            check(s.Allowed(kPrefs, s.disk.prefs->Encode()), "prefs after a power cut: " + s.disk.prefs->Encode());
            for (const char* id : {"Grid", "Achievements", "Codes"})
                check(s.Allowed(PathOf(id), s.Loaded(id)), std::string(id) + " after a power cut: " + s.Loaded(id));
            for (const LogLine& l : boot.lines()) {
                keptAside += l.text.find("kept aside") != std::string::npos;
                fromLastGood += l.text.find("from the last good copy") != std::string::npos;
            }
            s.AdoptLoaded();
            ++powerCuts;
        } else if (roll > 995 && crashIn < 0) {
            // A clean quit and relaunch: everything as it was.
            s.disk.faulty.Heal();
            failing = false;
            check(s.disk.writer->Flush(), "flush after heal");
            s.disk.Reopen();
            for (auto& [k, v] : s.model.ints) check(s.disk.prefs->GetInt(k, -999999) == v, "after restart " + k);
            for (auto& [id, v] : s.model.entries) check(s.disk.saves->Read(id) == v, "after restart " + id);
            s.AdoptLoaded();
            ++cleanRestarts;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(keptAside, 0);
    EXPECT_GT(powerCuts, 50);
    EXPECT_GT(cleanRestarts, 10);
    std::printf("soak: %d changes (%d preference, %d save-store) in %.2f s; %d disk faults armed (%d injected "
                "failures, %d heals), %d power cuts, %d clean restarts; violations %d, files kept aside %d, "
                "loads from a last-good copy %d\n",
                kActions, prefsWrites, saveWrites, seconds, faultsArmed, s.disk.faulty.failures(), heals, powerCuts,
                cleanRestarts, violations, keptAside, fromLastGood);
    RecordProperty("soak_changes", kActions);
    RecordProperty("soak_power_cuts", powerCuts);
}
