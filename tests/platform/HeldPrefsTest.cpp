// The running game encodes its preference file once a frame: a change is held until the frame
// ends. What is held must still reach the disk before anything that follows it (another file, a
// group, a flush, going to the background, closing), or a crash could keep a later file and lose
// the change before it, such as a payment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SaveStore.h"
#include "platform/SaveTogether.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"

namespace {
// Saves a preference when the app goes to the background, as the game saves the stock then.
class PauseSaver : public Behaviour<PauseSaver> {
public:
    void OnApplicationPause(bool paused) override {
        if (paused) PlayerPrefs::SetInt("Money", 4242);
    }
};

struct Launch {
    std::string dir;
    HeadlessBackend backend;
    std::unique_ptr<Runtime> rt;
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> durable;  // file name and bytes, in order

    explicit Launch(DiskWriter::Mode mode) {
        dir = (std::filesystem::temp_directory_path() / ("shopfront-held-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(dir);
        SceneManager::ClearRegistry();
        SceneManager::Register(0, "Empty", [](Scene& s) { s.CreateObject("saver")->AddComponent<PauseSaver>(); });
        RuntimeOptions o;
        o.dataDir = dir;
        o.logToFile = false;
        o.writerMode = mode;
        rt = std::make_unique<Runtime>(backend, o);
        rt->diskWriter().OnDurable([this](const std::string& path, const std::string& bytes) {
            std::lock_guard<std::mutex> lock(m);
            durable.emplace_back(std::filesystem::path(path).filename().string(), bytes);
        });
        EXPECT_TRUE(rt->Start());
        rt->Frame(1 / 60.f);
        rt->diskWriter().Flush();
        std::lock_guard<std::mutex> lock(m);
        durable.clear();
    }
    ~Launch() {
        rt.reset();
        SceneManager::ClearRegistry();
        std::filesystem::remove_all(dir);
    }
    int64_t queued() const { return rt->diskWriter().stats().queued; }
    int MoneyOnDisk() {
        std::string bytes;
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        std::string why;
        if (!FileIO::ReadAll(FileIO::Join(dir, "prefs.json"), bytes) || !PrefsStore::Decode(bytes, ints, floats, why))
            return -1;
        return ints.count("Money") ? ints["Money"] : -1;
    }
    std::vector<std::pair<std::string, std::string>> Durable() {
        std::lock_guard<std::mutex> lock(m);
        return durable;
    }
};

// The names of the files reported on disk, in order.
std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& durable) {
    std::vector<std::string> out;
    for (auto& [name, bytes] : durable) out.push_back(name);
    return out;
}

int MoneyIn(const std::string& bytes) {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::string why;
    return PrefsStore::Decode(bytes, ints, floats, why) && ints.count("Money") ? ints["Money"] : -1;
}
}  // namespace

TEST(HeldPrefs, AFrameOfChangesIsOneFile) {
    for (DiskWriter::Mode mode : {DiskWriter::Mode::Background, DiskWriter::Mode::Immediate}) {
        Launch l(mode);
        const int64_t before = l.queued();
        for (int i = 1; i <= 50; ++i) PlayerPrefs::SetInt("Money", i);
        PlayerPrefs::SetFloat("music", 0.5f);
        EXPECT_EQ(l.queued(), before);  // held
        EXPECT_EQ(PlayerPrefs::GetInt("Money"), 50);  // reads see it at once
        l.rt->Frame(1 / 60.f);
        EXPECT_EQ(l.queued(), before + 1);
        l.rt->Frame(1 / 60.f);  // nothing changed: nothing written
        EXPECT_EQ(l.queued(), before + 1);
        ASSERT_TRUE(l.rt->diskWriter().Flush());
        EXPECT_EQ(l.MoneyOnDisk(), 50);
        auto d = l.Durable();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].second, PlayerPrefs::store().Encode());
    }
}

// Each way something can come after a held change, between two frame ends.
TEST(HeldPrefs, HeldChangeGoesOutBeforeWhatFollowsIt) {
    {
        SCOPED_TRACE("another file");
        Launch l(DiskWriter::Mode::Background);
        PlayerPrefs::SetInt("Money", 7);
        SaveSystem::store().Write("Codes", SaveStore::json::array({"A"}));
        ASSERT_TRUE(l.rt->diskWriter().Flush());
        auto d = l.Durable();
        ASSERT_EQ(Names(d), (std::vector<std::string>{"prefs.json", "Codes"}));
        EXPECT_EQ(MoneyIn(d[0].second), 7);
    }
    {
        SCOPED_TRACE("a group");
        Launch l(DiskWriter::Mode::Background);
        PlayerPrefs::SetInt("Money", 1);  // from before the group: goes before it, on its own
        const int64_t before = l.queued();
        {
            SaveTogether together;
            PlayerPrefs::SetInt("Money", 2);
            SaveSystem::store().Write("Codes", SaveStore::json::array({"B"}));
            PlayerPrefs::SetInt("Bitcoin", 3);
        }
        EXPECT_EQ(l.queued(), before + 2);  // the change from before, then the group
        EXPECT_FALSE(PlayerPrefs::store().changeHeld());
        ASSERT_TRUE(l.rt->diskWriter().Flush());
        auto d = l.Durable();
        // Then the group's files in the order first changed, the preferences as at its end.
        ASSERT_EQ(Names(d), (std::vector<std::string>{"prefs.json", "prefs.json", "Codes"}));
        EXPECT_EQ(MoneyIn(d[0].second), 1);
        EXPECT_EQ(d[1].second, R"({"floats":{},"ints":{"Bitcoin":3,"Money":2}})");
    }
    {
        SCOPED_TRACE("a flush");
        Launch l(DiskWriter::Mode::Background);
        PlayerPrefs::SetInt("Money", 8);
        ASSERT_TRUE(l.rt->diskWriter().Flush());
        EXPECT_EQ(l.MoneyOnDisk(), 8);
        PlayerPrefs::SetInt("Money", 9);
        ASSERT_TRUE(SaveSystem::store().Flush());
        EXPECT_EQ(l.MoneyOnDisk(), 9);
    }
    {
        SCOPED_TRACE("the saved game replaced (sealed)");
        Launch l(DiskWriter::Mode::Background);
        const int64_t before = l.queued();
        PlayerPrefs::SetInt("Money", 6000);
        PlayerPrefs::Seal();
        EXPECT_EQ(l.queued(), before + 1);
        PlayerPrefs::SetInt("Money", 1);  // refused
        PlayerPrefs::Unseal();
        ASSERT_TRUE(l.rt->diskWriter().Flush());
        EXPECT_EQ(l.MoneyOnDisk(), 6000);
    }
    {
        SCOPED_TRACE("going to the background");
        Launch l(DiskWriter::Mode::Background);
        InputFrame away;
        away.backgrounded = true;
        l.backend.QueueKeys(away);
        l.rt->Frame(1 / 60.f);
        // The scene's pause save is on disk when the frame returns: the app may be ended now.
        EXPECT_EQ(l.MoneyOnDisk(), 4242);
    }
    {
        SCOPED_TRACE("the run ending");
        Launch l(DiskWriter::Mode::Background);
        PlayerPrefs::SetInt("Money", 77);
        l.rt.reset();
        EXPECT_EQ(l.MoneyOnDisk(), 77);
    }
}
