// A save that keeps failing while the game runs is told to the player: a note with the system's
// reason shows over the game, readable by the interface rules, and goes once the disk recovers.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/FaultyFileSystem.h"
#include "platform/Fonts.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "ui/SaveFailureNote.h"
#include "InterfaceAudit.h"
#include "../scenarios/SaveLaunch.h"

using namespace savetest;
using Op = FaultyFileSystem::Op;

TEST(SaveFailureNote, ShownWhileSavingKeepsFailingAndGoneWhenItRecovers) {
    std::string dir = FreshFolder("save-note");
    ReturningPlayer(dir, 3000);
    FaultyFileSystem disk(FileSystem::Real());
    LogCapture log;
    Launch l(dir, &disk);
    ASSERT_TRUE(l.started);
    GameObject* note = SceneManager::active()->Find("SaveNoteCanvas/SaveNote");
    ASSERT_NE(note, nullptr);
    l.Frames(60);
    EXPECT_FALSE(note->activeSelf());

    // One failed try that the next one mends is not worth a word.
    disk.FailAt(Op::Sync, 1, EIO);
    PlayerPrefs::SetInt("Money", 2999);
    for (int i = 0; i < 60; ++i) {
        l.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(note->activeSelf());
    }

    disk.FailAt(Op::Sync, 1, ENOSPC, /*sticky=*/true);
    PlayerPrefs::SetInt("Money", 2998);
    // The writer retries on its own clock: give it real time (a bound, not a measurement).
    auto waitFor = [&](bool shown) {
        for (int i = 0; i < 600 && note->activeSelf() != shown; ++i) {
            l.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    waitFor(true);
    ASSERT_TRUE(note->activeSelf());
    Text* text = note->GetComponentInChildren<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, SaveFailureNote::Format("No space left on device"));

    EventSystem::LayoutAll(*SceneManager::active());
    ApproximateFontMetrics metrics;
    Audit::Options o;
    o.metrics = &metrics;
    Audit::Report r;
    Audit::Check(*SceneManager::active(), SceneManager::active()->Find("SaveNoteCanvas"), o, r);
    EXPECT_TRUE(r.failures.empty()) << r.Summary();
    EXPECT_GT(r.texts, 0);

    disk.Heal();
    waitFor(false);  // the writer's next try (its pause is at most 2 s) and the note's next look
    EXPECT_FALSE(note->activeSelf());
    std::filesystem::remove_all(dir);
}
