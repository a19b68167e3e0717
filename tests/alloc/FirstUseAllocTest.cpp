// Storage that the game keeps for good is made before play, not the first time it is used in the
// middle of a frame: a copied animator's first play of each clip, and the saves of a loaded file
// while the disk falls behind, allocate nothing. Counted by the allocator the benchmarks use
// (linked into this program only).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/DiskWriter.h"
#include "platform/FaultyFileSystem.h"
#include "platform/MemoryFileSystem.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"

extern std::atomic<long> g_allocations;

namespace {

long Allocations() { return g_allocations.load(std::memory_order_relaxed); }

std::shared_ptr<AnimationClip> Clip(const char* name, float length) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    return c;
}

void AddTrack(AnimationClip& clip, const std::string& path, AnimProperty property, float from, float to) {
    AnimTrack t;
    t.path = path;
    t.property = property;
    t.curve = AnimationCurve::Linear(0, from, clip.length, to);
    clip.tracks.push_back(t);
}

// Like a table of the floor: placed as a copy of a template, its animator switched off until the
// first refill, then shown by a trigger, back at rest by itself, and asleep in between.
GameObject* BuildTemplate(GameObject* templates) {
    GameObject* t = templates->CreateChild("Table");
    GameObject* panel = t->CreateChild("Panel");
    panel->SetActive(false);
    auto hop = Clip("Hop", 0.3f);
    AddTrack(*hop, "", AnimProperty::ScaleY, 1, 1.1f);
    auto show = Clip("Show", 0.2f);
    AddTrack(*show, "Panel", AnimProperty::Active, 1, 1);
    AddTrack(*show, "Panel", AnimProperty::Scale, 0.8f, 1);
    AddTrack(*show, "", AnimProperty::ScaleY, 1, 1);
    auto rest = Clip("Rest", 0.1f);
    AddTrack(*rest, "Panel", AnimProperty::Active, 0, 0);
    auto* anim = t->AddComponent<Animator>();
    anim->AddState("Hop", hop);
    anim->AddState("Show", show);
    anim->AddState("Rest", rest);
    anim->AddTriggerTransition("Show", "Show");
    anim->AddExitTransition("Show", "Rest");
    AnimTransition far;
    far.from = "Rest";
    far.to = "Hop";
    far.conditions.push_back({AnimCondition::FloatGreater, "distance", 1.f});
    anim->transitions.push_back(far);
    anim->enabled = false;
    return t;
}

}  // namespace

TEST(FirstUseAllocations, CopiedAnimatorPlaysEveryClipForTheFirstTimeWithoutAllocating) {
    Scene scene(1, "t");
    GameObject* templates = scene.CreateObject("templates");
    templates->SetActive(false);
    GameObject* prefab = BuildTemplate(templates);
    GameObject* floor = scene.CreateObject("floor");
    scene.Begin();
    std::vector<Animator*> warm, warmAgain, fresh;
    for (auto* list : {&warm, &warmAgain, &fresh})
        for (int i = 0; i < 3; ++i) list->push_back(Instantiate(*prefab, floor)->GetComponent<Animator>());
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) scene.Tick(1 / 60.f);
    };
    frames(3);
    // Switched on, shown, left to rest, woken by a parameter: every clip and transition once.
    auto play = [&](const std::vector<Animator*>& animators) {
        for (Animator* a : animators) a->enabled = true;
        frames(30);
        for (Animator* a : animators) a->SetTrigger("Show");
        frames(30);
        for (Animator* a : animators) a->SetFloat("distance", 2.f);
        frames(30);
    };
    // The same on other copies first (twice: the scene merges its lists through a second one),
    // so that the scene's own lists have grown to what this takes.
    play(warm);
    play(warmAgain);
    for (Animator* a : warm) {
        EXPECT_EQ(a->currentState(), "Hop");
        EXPECT_TRUE(a->asleep());
    }

    const long before = Allocations();
    play(fresh);
    const long made = Allocations() - before;
    EXPECT_EQ(made, 0);
    for (Animator* a : fresh) {
        EXPECT_EQ(a->currentState(), "Hop");
        EXPECT_TRUE(a->asleep());
        // The child track found its target in the copy (not in the template).
        GameObject* panel = a->gameObject->Find("Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_FLOAT_EQ(panel->transform().localScale.x, 1.f);
    }
    EXPECT_FALSE(prefab->Find("Panel")->activeSelf());
    EXPECT_FLOAT_EQ(prefab->Find("Panel")->transform().localScale.x, 1.f);
}

namespace {
// Holds the disk writer's thread at its next file while closed, as a slow disk does while the
// game runs far ahead of it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = true, held = false;
    void Close() {
        std::lock_guard<std::mutex> lock(m);
        open = false;
        held = false;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        cv.notify_all();
    }
    void WaitHeld() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
};
}  // namespace

TEST(FirstUseAllocations, SavesOfALoadedFileDoNotAllocateWhileTheDiskFallsBehind) {
    MemoryFileSystem memory;
    const std::string dir = "/data", grid = dir + "/Grid", prefs = dir + "/prefs.json";
    // A floor save of a middle-sized shop, on disk from the last run.
    auto gridBytes = [](int stock) {
        std::string s = "\xEF\xBB\xBF[";
        for (int i = 0; i < 40; ++i)
            s += std::string(i ? "," : "") + R"({"tableID":3,"itemID":7,"ammount":)" + std::to_string(stock + i) +
                 R"(,"x":1,"y":2,"autoFill":false,"rotated":false,"type":"table"})";
        return s + "]";
    };
    {
        DiskWriter direct(memory);
        ASSERT_TRUE(direct.Replace(grid, gridBytes(0), nullptr));
    }
    FaultyFileSystem faulty(memory);
    Gate gate;
    faulty.OnCall([&](FaultyFileSystem::Op op, int) {
        if (op == FaultyFileSystem::Op::Create) gate.Pass();
    });
    DiskWriter writer(faulty, DiskWriter::Mode::Background);
    SaveStore saves(dir, writer);
    // What the start of a run writes: a burst of small files, more than the test queues below.
    gate.Close();
    writer.Replace(dir + "/small-0", "{\"v\":1}", nullptr);
    gate.WaitHeld();
    const std::string small = "{\"unlocked\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]}";
    for (int i = 1; i < 12; ++i) writer.Replace(dir + "/small-" + std::to_string(i), small, nullptr);
    gate.Open();
    ASSERT_TRUE(writer.Flush());
    ASSERT_TRUE(saves.Read("Grid").has_value());  // the floor is loaded

    std::vector<std::string> copies;
    for (int i = 1; i <= 6; ++i) copies.push_back(gridBytes(i));
    const std::string money = "{\"Money\":12,\"Bitcoin\":3,\"tutorial\":1,\"actualShop\":29,\"version\":1}";
    gate.Close();
    writer.Replace(dir + "/small-0", "{\"v\":2}", nullptr);
    gate.WaitHeld();
    // Copies of the floor between other saves, so that none replaces the one before it. (Before
    // its first save, a loaded file's copies took the largest spare buffer and grew it.)
    const long before = Allocations();
    for (const std::string& bytes : copies) {
        writer.Replace(grid, bytes, nullptr);
        writer.Replace(prefs, money, nullptr);
    }
    const long made = Allocations() - before;
    EXPECT_EQ(writer.pending(), 13u);
    gate.Open();
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(made, 0);
    std::string onDisk;
    ASSERT_EQ(memory.ReadAll(grid, onDisk), 0);
    EXPECT_EQ(onDisk, copies.back());
    writer.Close();
    faulty.OnCall(nullptr);
}

TEST(FirstUseAllocations, AFileSavedAFewCharactersLongerDoesNotAllocate) {
    MemoryFileSystem memory;
    FaultyFileSystem faulty(memory);
    Gate gate;
    faulty.OnCall([&](FaultyFileSystem::Op op, int) {
        if (op == FaultyFileSystem::Op::Create) gate.Pass();
    });
    DiskWriter writer(faulty, DiskWriter::Mode::Background);
    SaveStore saves("/data", writer);
    auto achievements = [](int count) {
        return "\xEF\xBB\xBF{\"id\":14,\"ach1\":7,\"ach2\":" + std::to_string(count) + ",\"ach3\":0}";
    };
    const std::string first = achievements(9), longer = achievements(10), longest = achievements(1000);
    // Saved once and written, so the writer has its spare buffers.
    ASSERT_TRUE(saves.WriteEncoded("Achievements", first));
    ASSERT_TRUE(writer.Flush());
    gate.Close();
    writer.Replace("/data/other", "{\"v\":1}", nullptr);
    gate.WaitHeld();
    const long before = Allocations();
    ASSERT_TRUE(saves.WriteEncoded("Achievements", longer));
    ASSERT_TRUE(saves.WriteEncoded("Achievements", longest));
    const long made = Allocations() - before;
    gate.Open();
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(made, 0);
    std::string onDisk;
    ASSERT_EQ(memory.ReadAll("/data/Achievements", onDisk), 0);
    EXPECT_EQ(onDisk, longest);
    EXPECT_EQ(saves.Read("Achievements").value()["ach2"], 1000);
    writer.Close();
    faulty.OnCall(nullptr);
}
