// Each change that belongs together (a purchase, the tutorial's end, a sale, a move, the next
// shop) is stopped after every single write step it makes: from that step on nothing reaches the
// disk, as if the game had been killed there. The next launch must show the game as it was
// before the change or as it is after it, never a mix (a paid table missing from the floor, a
// finished tutorial with an empty shop).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>

#include "content/Decoration.h"
#include "economy/MoneyController.h"
#include "floor/ShopsController.h"
#include "platform/Camera.h"
#include "platform/FaultyFileSystem.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "progression/DecorationButton.h"
#include "progression/UnlockShopController.h"
#include "ui/TutorialController.h"
#include "SaveLaunch.h"

using namespace savetest;
using Op = FaultyFileSystem::Op;

namespace {

// What the player sees of the saved game after a launch.
struct Seen {
    int money = 0, bitcoin = 0, shop = 0, decorations = 0;
    bool tutorial = false;
    std::vector<PlacedTable> floor;
    bool operator==(const Seen&) const = default;
    std::string Text() const {
        std::ostringstream s;
        s << money << "$ " << bitcoin << "btc, shop " << shop << ", " << floor.size() << " tables, " << decorations
          << " decorations" << (tutorial ? ", in the tutorial" : "");
        return s.str();
    }
};

Seen Look() {
    Seen s;
    if (MoneyController::instance) s.money = MoneyController::instance->money, s.bitcoin = MoneyController::instance->bitcoin;
    if (ShopsController::instance) s.shop = ShopsController::instance->actualShop;
    if (CreateGrid::instance) s.decorations = CreateGrid::instance->GetDecorationsCount();
    s.tutorial = TutorialController::instance && TutorialController::instance->isTutorial;
    s.floor = Floor();
    return s;
}

Vector2 CellPoint(int x, int y) {
    Vector3 s = Camera::main->WorldToScreenPoint(CreateGrid::instance->grid[x][y].obj->transform().position());
    return {s.x, s.y};
}

struct Change {
    const char* name;
    // Fills a new folder with the state before the change.
    std::function<void(const std::string& dir)> prepare;
    // In a launch on that folder: gets ready (not counted), then makes the change.
    std::function<void(Launch&)> setUp, act;
    int settleFrames = 180;  // coins land, curtains close
};

void BuyTableFirst(const std::string& dir) {
    ReturningPlayer(dir, 3000);
    Launch l(dir);
    Table* kind = FirstUnlockedTable();
    ASSERT_NE(kind, nullptr);
    l.Run(BuyTableScript(kind));
    ASSERT_EQ(Floor().size(), 1u);
    l.Frames(180);
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"buying a table", [](const std::string& dir) { ReturningPlayer(dir, 3000); },
         [](Launch& l) { l.Run("tap Canvas/ShopMenu/ShopButton\nwait 0.5\n"); },
         [](Launch& l) {
             l.Run("tap Canvas/Windows/Shop/Panel/Card/Scroll/Content/" + FirstUnlockedTable()->assetName +
                   "/Unlocked/Buy\nwait 1\ntap Canvas/Windows/Edit/Panel/Close\n");
         }},
        {"buying a decoration", [](const std::string& dir) { ReturningPlayer(dir, 3000); }, [](Launch&) {},
         [](Launch&) {
             GameObject* rows = SceneManager::active()->Find("Canvas/Windows/Decorations/Panel/Card/Scroll/Content");
             ASSERT_NE(rows, nullptr);
             ASSERT_FALSE(rows->children().empty());
             auto* button = rows->children().front()->GetComponent<DecorationButton>();
             ASSERT_NE(button, nullptr);
             button->BuyDecorationForMoney();
         }},
        {"selling a table", BuyTableFirst, [](Launch&) {},
         [](Launch&) {
             ASSERT_EQ(Floor().size(), 1u);
             CreateGrid::instance->SellItem(Floor()[0].x, Floor()[0].y);
         }},
        {"moving a table", BuyTableFirst, [](Launch& l) { l.Run("tap Canvas/SideButtons/MoveButton\nframes 5\n"); },
         [](Launch& l) {
             const PlacedTable t = Floor()[0];
             const int toX = t.x + 1 < CreateGrid::instance->xSize ? t.x + 1 : t.x - 1;
             l.backend.Drag(CellPoint(t.x, t.y), CellPoint(toX, t.y), 8);
             l.Frames(15);
             l.Run("tap Canvas/Windows/MoveMode/Done\nframes 5\n");
         }},
        {"the tutorial's end", [](const std::string&) {},  // a first launch
         [](Launch&) {
             // Steps of the walk-through: a table bought and paid for, which the floor only
             // keeps once the tutorial ends.
             ASSERT_TRUE(TutorialController::instance && TutorialController::instance->isTutorial);
             Table* kind = FirstUnlockedTable();
             ASSERT_TRUE(MoneyController::instance->SubstractMoney(kind->price));
             CreateGrid::instance->PlaceTable(kind);
         },
         [](Launch&) { TutorialController::instance->SetStep(9); }},  // the last step ends it
        {"moving to the next shop",
         [](const std::string& dir) { ReturningPlayer(dir, 1000000, 0, 100000); }, [](Launch&) {},
         [](Launch&) {
             ASSERT_NE(UnlockShopController::instance, nullptr);
             UnlockShopController::instance->ChangeScene();
         },
         300},
    };
    return changes;
}

class GroupedChangeKill : public testing::TestWithParam<size_t> {};

// Launches on a copy of `start`, makes the change and stops the disk after `stopAfter` write
// steps of it (0: never). Returns the write steps the change made, then what a new launch shows.
int Play(const Change& c, const std::string& start, const std::string& dir, int stopAfter, Seen& seen) {
    std::filesystem::remove_all(dir);
    std::filesystem::copy(start, dir, std::filesystem::copy_options::recursive);
    std::atomic<int> steps{0};
    {
        FaultyFileSystem disk(FileSystem::Real());
        LogCapture quiet;
        Launch l(dir, &disk);
        EXPECT_TRUE(l.started);
        if (!l.started) return 0;
        c.setUp(l);
        l.runtime->diskWriter().Flush();
        disk.OnCall([&](Op op, int) {
            if (op == Op::Read) return;  // a read changes nothing on disk
            if (++steps == stopAfter) disk.FailEverything(EIO);
        });
        c.act(l);
        l.Frames(c.settleFrames);
        l.runtime->diskWriter().Flush();
        l.player.reset();
        l.runtime.reset();  // its last tries fail too once the disk has stopped
    }
    Launch next(dir);
    EXPECT_TRUE(next.started);
    next.Frames(30);
    seen = Look();
    return steps;
}

}  // namespace

TEST_P(GroupedChangeKill, EveryWriteStepLeavesTheOldOrTheNewGame) {
    const Change& c = Changes()[GetParam()];
    const std::string start = FreshFolder("group-start"), dir = FreshFolder("group-run");
    c.prepare(start);
    Seen before, after;
    {
        // The folder as it is, launched twice: the first launch may write a new game.
        Seen ignored;
        std::string warm = FreshFolder("group-warm");
        Play({c.name, nullptr, [](Launch&) {}, [](Launch&) {}, 10}, start, warm, 0, ignored);
        std::filesystem::remove_all(start);
        std::filesystem::copy(warm, start, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(warm);
    }
    Play({c.name, nullptr, [](Launch&) {}, [](Launch&) {}, 10}, start, dir, 0, before);
    const int steps = Play(c, start, dir, 0, after);
    ASSERT_NE(before, after) << c.name << " changed nothing: " << before.Text();
    ASSERT_GT(steps, 0);
    int mixed = 0, cases = 0;
    for (int stop = 1; stop <= steps; ++stop) {
        Seen got;
        Play(c, start, dir, stop, got);
        ++cases;
        if (got != before && got != after) {
            ++mixed;
            ADD_FAILURE() << c.name << ", stopped after write step " << stop << " of " << steps << ": " << got.Text()
                          << "; before " << before.Text() << "; after " << after.Text();
        }
    }
    EXPECT_EQ(mixed, 0);
    std::printf("%s: %d write steps, %d stopped launches, %d mixed (before: %s; after: %s)\n", c.name, steps, cases,
                mixed, before.Text().c_str(), after.Text().c_str());
    RecordProperty("writeSteps", steps);
    std::filesystem::remove_all(start);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Changes, GroupedChangeKill, testing::Range<size_t>(0, 6),
                         [](const testing::TestParamInfo<size_t>& i) {
                             std::string n = Changes()[i.param].name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });
