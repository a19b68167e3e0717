/*
 * Starts a whole game on a temporary folder, lets it save, and checks the files, the prefs and the
 * state after a further launch on the same folder. The folder is what links one launch to the
 * next, so an inner scope ends the first Game before another one opens. Files and prefs have to be
 * prepared before Begin, because Begin does the loading. The world object stands in for the other
 * systems: it supplies the values to save and records the calls made while loading. Other tests
 * damage entries on purpose, reset the progress with the support code, or resume a reward that was
 * cut short.
 */
#include <gtest/gtest.h>

#include "SaveFixture.h"

using savefx::Game;
using savefx::MarkReturningPlayer;
using savefx::TempDir;

namespace {
// The UTF-8 byte order mark. The store writes it in front of an entry, so a comparison of raw
// bytes has to include it.
const std::string kBom = "\xEF\xBB\xBF";

// Reads past the SaveStore, so a test sees the exact bytes on disk, including those of files that
// are not entries, such as the copies kept aside.
std::string ReadFile(const std::string& path) {
    std::string out;
    FileIO::ReadAll(path, out);
    return out;
}

// Looks for a part of a line, which suits messages whose ending varies and also lets a test prove
// that some text appears nowhere in the log.
bool AnyLineHas(const LogCapture& cap, const std::string& part) {
    for (const LogLine& l : cap.lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

// The documented example of the floor format, byte for byte, both ways.
TEST(SaveGridFormat, MatchesTheGoldenFileAndReadsBack) {
    const std::string golden = ReadFile(savefx::FixturePath("persistence/Grid"));
    // Stops here if the fixture could not be read; otherwise every comparison below would fail for
    // a misleading reason.
    ASSERT_FALSE(golden.empty());
    {
        TempDir dir;
        Game g(dir);
        // The golden file uses the ids 3, 7 and 2, so the fixture's content has to take them on
        // before anything is saved or, in the second half, loaded.
        g.floor.shelf->ID = 3;
        g.floor.apple->ID = 7;
        g.floor.plant->ID = 2;
        MarkReturningPlayer(g.floor.prefs);
        g.Begin();
        ASSERT_TRUE(g.save->canSave);
        g.floor.grid->LoadTable({0, 0, 0}, g.floor.shelf, g.floor.apple, 4, false, false);
        g.floor.grid->PlaceDecor(g.floor.plant, {1, 0, 0}, true);
        g.save->SaveGrid();
        EXPECT_EQ(g.Bytes("Grid"), golden);
    }
    {
        TempDir dir;
        ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid"), golden));
        Game g(dir);
        g.floor.shelf->ID = 3;
        g.floor.apple->ID = 7;
        g.floor.plant->ID = 2;
        MarkReturningPlayer(g.floor.prefs);
        g.Begin();
        TableComponnent* t = g.TableAt(0, 0);
        ASSERT_NE(t, nullptr);
        // Comparing pointers shows that the numeric ids were resolved to the very objects of this
        // game's content.
        EXPECT_EQ(t->table, g.floor.shelf);
        EXPECT_EQ(t->item, g.floor.apple);
        EXPECT_EQ(t->actualProducts, 4);
        DecorComponent* d = g.DecorAt(1, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->rotated);
        // Saving straight after loading must give the same bytes, so a launch without changes
        // never alters the file.
        g.save->SaveGrid();
        EXPECT_EQ(g.Bytes("Grid"), golden);
    }
}

// Covers what the golden file does not: a default record, records with members left out, and a
// table that has no product.
TEST(SaveGridFormat, TableWithoutProductAndMissingMembers) {
    SaveController::Grid bare;
    EXPECT_EQ(SaveStore::Encode(SaveJson(bare)),
              kBom + R"({"tableID":0,"itemID":0,"ammount":0,"x":0,"y":0,"autoFill":false,"rotated":false,"type":"table"})");
    // Members may come in any order; missing ones keep their defaults; no "type" means a table.
    auto rec = SaveJson::parse(R"({"y":2,"rotated":true,"tableID":5})").get<SaveController::Grid>();
    EXPECT_EQ(rec.tableID, 5);
    EXPECT_EQ(rec.y, 2);
    EXPECT_TRUE(rec.rotated);
    EXPECT_EQ(rec.itemID, 0);
    EXPECT_EQ(rec.type, GridType::table);
    // An unknown type becomes nothing, which the loader skips, whereas a missing type keeps the
    // default of table. Treating both alike would turn unknown objects into tables.
    EXPECT_EQ(SaveJson::parse(R"({"type":"chair"})").get<SaveController::Grid>().type, GridType::nothing);

    TempDir dir;
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs);
    g.Begin();
    // A null product is written as itemID -1. The default of a bare record is 0, so the saver has
    // to set -1 explicitly.
    g.floor.grid->LoadTable({2, 1, 0}, g.floor.fridge, nullptr, 0, true, true);
    g.save->SaveGrid();
    EXPECT_EQ(g.Bytes("Grid"),
              kBom + R"([{"tableID":2,"itemID":-1,"ammount":0,"x":2,"y":1,"autoFill":true,"rotated":true,"type":"table"}])");
}

// A launch without the tutorial key starts a new game even though the folder already holds other
// entries. It resets the entries it owns, leaves the rest alone, and keeps canSave off until the
// tutorial is over.
TEST(SaveController, FirstLaunchWritesANewGameAndSavesNoFloorUntilTheTutorialEnds) {
    TempDir dir;
    {
        SaveStore pre(dir.str());
        pre.Write("tables", SaveJson::array({1}));
        pre.Write("Codes", SaveJson::array({"HELLO"}));
        PrefsStore prefs(dir.File("prefs.json"));
        prefs.SetFloat("music", 0.7f);
        prefs.SetInt("Rated", 1);
    }
    Game g(dir);
    g.Begin();
    PrefsStore& p = g.floor.prefs;
    // The fallback of -1 tells a key that was written as 0 from one that is missing, which matters
    // for the four checks that follow.
    EXPECT_EQ(p.GetInt("Money", -1), 500);
    EXPECT_EQ(p.GetInt("Bitcoin", -1), 0);
    EXPECT_EQ(p.GetInt("progress", -1), 0);
    EXPECT_EQ(p.GetInt("soldProducts", -1), 0);
    EXPECT_EQ(p.GetInt("actualShop", -1), 0);
    for (const char* gone : {"tutorial", "version", "music", "Rated"}) EXPECT_FALSE(p.HasKey(gone)) << gone;
    EXPECT_EQ(g.Bytes("Grid"), kBom + "[]");
    EXPECT_EQ(g.Bytes("Popularity"), kBom + "[]");
    EXPECT_EQ(g.Bytes("Achievements"), kBom + R"({"id":1,"ach1":0,"ach2":0,"ach3":0})");
    // Entries the new game does not write stay as they were.
    EXPECT_EQ(g.Bytes("tables"), kBom + "[1]");
    EXPECT_EQ(g.Bytes("Codes"), kBom + R"(["HELLO"])");
    EXPECT_FALSE(g.save->canSave);
    EXPECT_FALSE(g.Called("showAds"));

    // During the tutorial the floor, unlockables and achievements are not written ...
    g.floor.grid->PlaceTable(g.floor.shelf);
    // The state is changed before each save is tried, so a save that slipped through would show up
    // as different bytes.
    g.world.boughtPopularity = {"Radio"};
    g.world.achievementId = 2;
    g.save->SaveGrid();
    g.save->SavePopularity();
    g.save->SaveAchievements();
    EXPECT_EQ(g.Bytes("Grid"), kBom + "[]");
    EXPECT_EQ(g.Bytes("Popularity"), kBom + "[]");
    EXPECT_EQ(g.Bytes("Achievements"), kBom + R"({"id":1,"ach1":0,"ach2":0,"ach3":0})");
    // ... the wallet and the loot progress are.
    g.floor.wallet->money = 420;
    g.save->SaveMoney();
    // Unlike the floor, money and progress are written without looking at canSave.
    g.world.lootProgress = 3;
    g.save->SaveProgress();
    EXPECT_EQ(p.GetInt("Money"), 420);
    EXPECT_EQ(p.GetInt("progress"), 3);

    // The end of the tutorial allows saving and saves everything with the version.
    p.SetInt("tutorial", 1);
    g.save->canSave = true;
    // The shelf placed during the tutorial was only held back from the disk, not lost, so this one
    // call writes it. Save also stores the version, which spares the next launch the version step.
    g.save->Save();
    EXPECT_EQ(p.GetInt("version"), 1);
    auto grid = g.Json("Grid");
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0]["tableID"], 1);
    EXPECT_EQ(g.Json("Popularity"), SaveJson::array({"Radio"}));
}

// The first game fills every kind of saved state, the second one has to find all of it again. The
// pear is never unlocked, so the test also sees that a locked product stays locked.
TEST(SaveController, NormalLaunchRestoresEverythingThatWasSaved) {
    TempDir dir;
    // Declared outside the scope because the records are compared after the first game is gone.
    std::vector<SaveController::Grid> before;
    {
        Game a(dir);
        MarkReturningPlayer(a.floor.prefs);
        a.Begin();
        CreateGrid* grid = a.floor.grid;
        a.floor.catalogue->UnlockTable(a.floor.fridge);
        a.floor.catalogue->UnlockItem(a.floor.milk);
        a.save->SaveUnlockedThings();
        grid->LoadTable({0, 0, 0}, a.floor.shelf, a.floor.apple, 3, true, true);
        grid->LoadTable({2, 1, 0}, a.floor.fridge, a.floor.milk, 2, false, false);
        // A table without stock or product, which has to come back as a table with a null item.
        grid->LoadTable({3, 2, 0}, a.floor.shelf, nullptr, 0, false, false);
        grid->PlaceDecor(a.floor.plant, {1, 0, 0}, true);
        a.world.unlockedDecors = {1};
        a.save->SaveUnlockedDecors();
        a.world.lootProgress = 9;
        a.save->SaveProgress();
        a.world.boughtPopularity = {"Radio", "Flyers"};
        a.save->SavePopularity();
        a.world.achievementId = 4;
        a.world.ach[0] = 2;
        a.world.ach[1] = 5;
        a.save->SaveAchievements();
        a.floor.wallet->money = 777;
        a.floor.wallet->bitcoin = 12;
        a.save->SaveMoney();
        a.save->SaveCode({"ABC", "xyz"});
        a.save->SaveGrid();
        before = a.save->BuildGridRecords();
        ASSERT_EQ(before.size(), 4u);
    }

    Game b(dir);
    // Emptied before Begin, so the decoration found later can only have come from the saved entry.
    b.world.unlockedDecors = {};
    LogCapture cap;
    b.Begin();
    // The lists are compared in order, so the floor has to be walked the same way before saving
    // and after loading.
    EXPECT_EQ(b.save->BuildGridRecords(), before);
    TableComponnent* t = b.TableAt(0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->autoRefill);
    EXPECT_TRUE(t->rotated);
    EXPECT_EQ(t->actualProducts, 3);
    EXPECT_EQ(b.TableAt(3, 2)->item, nullptr);
    EXPECT_TRUE(b.DecorAt(1, 0)->rotated);

    CreateTablesUI* cat = b.floor.catalogue;
    EXPECT_FALSE(cat->IsTableLocked(b.floor.fridge));
    EXPECT_FALSE(cat->CheckIfLocked(b.floor.milk));
    EXPECT_TRUE(cat->CheckIfLocked(b.floor.pear));
    EXPECT_EQ(b.floor.wallet->money, 777);
    EXPECT_EQ(b.floor.wallet->bitcoin, 12);
    EXPECT_EQ(b.floor.moneyText->text, "777");
    EXPECT_EQ(b.floor.bitcoinText->text, "12");
    EXPECT_EQ(b.world.lootProgress, 9);
    EXPECT_EQ(b.world.unlockedDecors, std::vector<int32_t>{1});
    EXPECT_EQ(b.world.boughtPopularity, (std::vector<std::string>{"Radio", "Flyers"}));
    EXPECT_EQ(b.world.achievementId, 4);
    EXPECT_EQ(b.world.ach[0], 2);
    EXPECT_EQ(b.world.ach[1], 5);
    EXPECT_EQ(b.save->GetCodes(), (std::vector<std::string>{"ABC", "xyz"}));
    // The tables and products found on the floor, one entry per table / stocked product.
    EXPECT_EQ(b.save->tables, (std::vector<Table*>{b.floor.shelf, b.floor.fridge, b.floor.shelf}));
    // Two products for three tables: the shelf at (3, 2) holds none and adds no entry. The
    // decoration appears in neither list.
    EXPECT_EQ(b.save->items, (std::vector<Items*>{b.floor.apple, b.floor.milk}));

    // The load steps in their order; the achievement record is applied on an ordinary launch too.
    const std::vector<std::string> expected = {
        "showAds", "progress=9", "ResetButtons", "decors", "UpdateDecorationUI", "Unlock Radio", "Unlock Flyers",
        "progress=9", "GenerateProgressBoxGoal", "UpdateGoalSliders", "SetPularityPoints", "restoreAchievements 4"};
    // Comparing the whole list makes an extra, missing or reordered call fail, including the
    // second progress=9 that follows the unlocking.
    EXPECT_EQ(b.world.calls, expected);
    EXPECT_TRUE(cap.Contains("Loadujem Itemy"));
    EXPECT_TRUE(cap.Contains("Loading Grid"));
    EXPECT_FALSE(cap.Contains("Ukladam itemy?"));  // no version step
    // Unlocking while loading did not write the list back half-done.
    EXPECT_EQ(b.Json("Popularity"), SaveJson::array({"Radio", "Flyers"}));
    EXPECT_TRUE(b.save->canSave);
    // The restored achievement state was saved back unchanged.
    EXPECT_EQ(b.Bytes("Achievements"), kBom + R"({"id":4,"ach1":2,"ach2":5,"ach3":0})");
}

// A returning player without a version gets the lists rewritten and loaded again, once. The next
// launch finds the version and goes straight through.
TEST(SaveController, VersionStepRunsOnceWhenTheVersionIsMissing) {
    TempDir dir;
    {
        SaveStore pre(dir.str());
        // Deliberately out of catalogue order, so the rewriting can be seen: [2, 1] has to become
        // [1, 2].
        pre.Write("tables", SaveJson::array({2, 1}));
        pre.Write("items", SaveJson::array({3, 1}));
        pre.Write("Achievements", SaveJson::parse(R"({"id":3,"ach1":1,"ach2":0,"ach3":7})"));
    }
    {
        Game g(dir);
        g.floor.prefs.SetInt("tutorial", 1);
        g.floor.prefs.SetInt("Money", 10);
        LogCapture cap;
        g.Begin();
        EXPECT_EQ(g.floor.prefs.GetInt("version", 0), 1);
        EXPECT_EQ(cap.Count("Ukladam itemy?"), 1);
        // The items are loaded a second time after the rewriting. The achievement record must not
        // be applied twice along with them, which the count of restores below checks.
        EXPECT_EQ(cap.Count("Loadujem Itemy"), 2);
        int restores = 0;
        for (auto& c : g.world.calls) restores += c == "restoreAchievements 3";
        EXPECT_EQ(restores, 1);
        EXPECT_EQ(g.world.ach[2], 7);
        // Rewritten in catalogue order, and read back.
        EXPECT_EQ(g.Json("tables"), SaveJson::array({1, 2}));
        EXPECT_EQ(g.Json("items"), SaveJson::array({1, 3}));
        EXPECT_FALSE(g.floor.catalogue->CheckIfLocked(g.floor.milk));
    }
    {
        // The next launch: the version is current, the step does not run, the record still applies.
        Game g(dir);
        LogCapture cap;
        // Nothing is seeded for this launch; the version and the tutorial flag come from the prefs
        // the previous one left in the folder.
        g.Begin();
        EXPECT_FALSE(cap.Contains("Ukladam itemy?"));
        EXPECT_TRUE(g.Called("restoreAchievements 3"));
        EXPECT_EQ(g.world.ach[0], 1);
    }
}

// An unreadable entry never stops the load and is never overwritten later.
TEST(SaveController, UnreadableEntriesAreKeptAsideAndTheLoadGoesOn) {
    // The rows fail at different depths: the first does not parse, the second parses but is no
    // list, the third has a member of the wrong type, and the last has elements that are not
    // records.
    const std::vector<std::pair<std::string, std::string>> badGrids = {
        {"not JSON", "[{\"tableID\":1,"},
        {"not a list", R"({"tableID":1})"},
        {"wrong member type", R"([{"tableID":"one","x":0,"y":0}])"},
        {"a list of numbers", "[1,2,3]"},
    };
    for (const auto& [what, bytes] : badGrids) {
        SCOPED_TRACE(what);
        TempDir dir;
        // There is no last good copy beside the entry, so the loader has nothing to fall back on
        // and the floor starts empty.
        ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid"), kBom + bytes));
        Game g(dir);
        MarkReturningPlayer(g.floor.prefs, 300, 4);
        LogCapture cap;
        g.Begin();
        EXPECT_TRUE(AnyLineHas(cap, "Save entry Grid"));
        EXPECT_EQ(ReadFile(dir.File("Grid.corrupt-1")), kBom + bytes);
        // The other steps ran.
        EXPECT_EQ(g.floor.wallet->money, 300);
        EXPECT_TRUE(g.Called("SetPularityPoints"));
        EXPECT_TRUE(g.save->canSave);
        EXPECT_TRUE(g.save->BuildGridRecords().empty());
        // Later saves write a fresh floor and leave the kept copy alone.
        g.floor.grid->LoadTable({1, 1, 0}, g.floor.shelf, g.floor.apple, 2, false, false);
        g.save->SaveGrid();
        // The second save replaces a file the game wrote itself, and even then the copy kept aside
        // must stay as it was.
        g.save->SaveGrid();
        EXPECT_EQ(g.Json("Grid").size(), 1u);
        EXPECT_EQ(ReadFile(dir.File("Grid.corrupt-1")), kBom + bytes);
    }

    // An unreadable unlock list leaves the lock flags as the scene set them.
    TempDir dir;
    // One list is cut off in the middle, the other is valid JSON with a string where a number
    // belongs. Both have to end in a kept copy and untouched lock flags.
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("tables"), kBom + "[1,"));
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("items"), kBom + R"(["x"])"));
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs);
    g.Begin();
    EXPECT_FALSE(g.floor.catalogue->IsTableLocked(g.floor.shelf));
    EXPECT_FALSE(g.floor.catalogue->CheckIfLocked(g.floor.apple));
    EXPECT_TRUE(FileIO::Exists(dir.File("tables.corrupt-1")));
    EXPECT_TRUE(FileIO::Exists(dir.File("items.corrupt-1")));
    // Codes of the wrong shape: kept aside, an empty list, and the next code is recorded.
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Codes"), kBom + R"({"code":1})"));
    // This file appeared after Begin, so GetCodes has to read the entry when asked and cope with
    // the wrong shape on its own.
    EXPECT_TRUE(g.save->GetCodes().empty());
    g.save->SaveCode({"NEW"});
    EXPECT_EQ(g.save->GetCodes(), std::vector<std::string>{"NEW"});
    EXPECT_EQ(ReadFile(dir.File("Codes.corrupt-1")), kBom + R"({"code":1})");
}

TEST(SaveController, OddRecordsOfTheFloor) {
    TempDir dir;
    // The literals join into one JSON array. The last record must not end in a comma, or the whole
    // entry would fail to parse and none of the single cases would be reached.
    const std::string grid = R"([)"
                             R"({"tableID":1,"itemID":1,"ammount":2,"x":0,"y":0},)"                 // no type: a table
                             R"({"tableID":1,"itemID":1,"ammount":1,"x":1,"y":0,"type":"chair"},)"  // skipped
                             R"({"tableID":99,"itemID":1,"ammount":1,"x":2,"y":0,"type":"table"},)" // unknown kind
                             R"({"tableID":2,"itemID":98,"ammount":3,"x":3,"y":0,"type":"table"},)" // unknown product
                             R"({"tableID":1,"itemID":-1,"ammount":0,"x":0,"y":1,"type":"table"},)"
                             R"({"tableID":1,"itemID":2,"ammount":-4,"x":1,"y":1,"type":"table"},)"
                             R"({"tableID":1,"itemID":2,"ammount":40,"x":2,"y":1,"type":"table"},)"
                             R"({"tableID":7,"x":3,"y":1,"type":"decor"},)"                         // unknown decoration
                             R"({"tableID":1,"itemID":1,"ammount":1,"x":0,"y":0,"type":"table"})"   // occupied cell
                             R"(])";
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid"), kBom + grid));
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs);
    LogCapture cap;
    g.Begin();
    ASSERT_NE(g.TableAt(0, 0), nullptr);
    // The last record names the same cell with a stock of 1. Finding 2 shows that the first record
    // keeps the cell.
    EXPECT_EQ(g.TableAt(0, 0)->actualProducts, 2);
    EXPECT_EQ(g.TableAt(1, 0), nullptr);
    EXPECT_EQ(g.TableAt(2, 0), nullptr);
    // An unknown product costs only the product: the table still stands, empty. An unknown table
    // kind, as at (2, 0), leaves the cell free.
    ASSERT_NE(g.TableAt(3, 0), nullptr);
    EXPECT_EQ(g.TableAt(3, 0)->item, nullptr);
    EXPECT_EQ(g.TableAt(3, 0)->actualProducts, 0);  // no stock without a product
    EXPECT_EQ(g.TableAt(0, 1)->item, nullptr);
    // A stock from the file is forced into the range the product allows: -4 becomes 0 here, and 40
    // becomes the pear's capacity on the next line.
    EXPECT_EQ(g.TableAt(1, 1)->actualProducts, 0);
    EXPECT_EQ(g.TableAt(2, 1)->actualProducts, 4);  // pear holds 4
    EXPECT_EQ(g.DecorAt(3, 1), nullptr);
    EXPECT_EQ(cap.Count("CHYBA ID"), 3);  // kind 99, product 98, decoration 7; -1 is silent
    EXPECT_TRUE(cap.Contains("WTF?"));
    // Only five tables stand on the floor, so this list also counts a record that got no cell.
    EXPECT_EQ(g.save->tables.size(), 6u);
    EXPECT_EQ(g.save->items.size(), 4u);
}

// Typed text is compared with the support code exactly. A match writes a fresh, fully unlocked
// game to the folder and asks for a restart; everything else is handed to the promo client.
TEST(SaveController, SupportCodeReplacesTheProgressAndOtherTextGoesToThePromoClient) {
    TempDir dir;
    {
        SaveStore pre(dir.str());
        pre.Write("Codes", SaveJson::array({"A1"}));
        pre.Write("decors", SaveJson::array({1}));
        pre.Write("Achievements", SaveJson::parse(R"({"id":5,"ach1":1,"ach2":2,"ach3":3})"));
    }
    {
        Game g(dir, 4, 3, true);
        MarkReturningPlayer(g.floor.prefs);
        g.floor.prefs.SetInt("progress", 5);
        g.floor.prefs.SetFloat("music", 0.3f);
        g.Begin();
        g.floor.grid->LoadTable({0, 0, 0}, g.floor.shelf, g.floor.apple, 2, false, false);
        // Puts one record on disk, so the test can see both that the wrong codes leave it there
        // and that the right one clears it.
        g.save->SaveGrid();

        LogCapture cap;
        // Near misses: one differs in a capital letter, the other has one character too many.
        // Neither may reset the game.
        g.save->CheckInput("Repair581");
        g.save->CheckInput("repair5811");
        EXPECT_EQ(g.world.triedCodes, (std::vector<std::string>{"Repair581", "repair5811"}));
        EXPECT_EQ(g.Json("Grid").size(), 1u);

        g.save->CheckInput("repair581");
        PrefsStore& p = g.floor.prefs;
        EXPECT_EQ(p.GetInt("tutorial", 0), 1);
        EXPECT_EQ(p.GetInt("Money"), 6000);
        EXPECT_EQ(p.GetInt("Bitcoin"), 80);
        EXPECT_EQ(p.GetInt("soldProducts"), 500);
        EXPECT_EQ(p.GetInt("actualShop"), 1);  // the last of two shops
        // With these keys gone the next launch starts at progress 0 and runs the version step.
        for (const char* gone : {"progress", "version", "music"}) EXPECT_FALSE(p.HasKey(gone)) << gone;
        EXPECT_EQ(g.Bytes("Grid"), kBom + "[]");
        EXPECT_EQ(g.Bytes("Popularity"), kBom + "[]");
        // Every id of the catalogue is listed, which is how the next launch comes to have
        // everything unlocked.
        EXPECT_EQ(g.Json("tables"), SaveJson::array({1, 2}));
        EXPECT_EQ(g.Json("items"), SaveJson::array({1, 2, 3}));
        // Redeemed codes and achievements survive the reset; dropping the codes would let them be
        // redeemed again.
        EXPECT_EQ(g.Json("Codes"), SaveJson::array({"A1"}));
        EXPECT_EQ(g.Json("Achievements")["id"], 5);
        EXPECT_TRUE(g.floor.ui->StartEnd->GetComponent<Animator>()->IsTriggerSet("Reset"));
        // Still the two wrong attempts: the matching code is handled here and never passed on.
        EXPECT_EQ(g.world.triedCodes.size(), 2u);
        // The second wrong attempt contains the code as well, so this also shows that rejected
        // input is not logged.
        EXPECT_FALSE(AnyLineHas(cap, "repair581"));
    }
    {
        // After the restart: empty floor in the last shop, everything unlocked, progress 0.
        Game g(dir, 4, 3, true);
        LogCapture cap;
        g.Begin();
        // The reset changed the prefs and files, and it is this launch that builds the last shop
        // from them, with its width of 6.
        EXPECT_EQ(g.floor.shops->actualShop, 1);
        EXPECT_EQ(g.floor.grid->xSize, 6);
        EXPECT_TRUE(g.save->BuildGridRecords().empty());
        EXPECT_EQ(g.floor.wallet->money, 6000);
        EXPECT_EQ(g.world.lootProgress, 0);
        EXPECT_TRUE(g.floor.catalogue->IsEverythingUnlocked());
        EXPECT_TRUE(cap.Contains("Ukladam itemy?"));  // the version step ran
        EXPECT_EQ(g.floor.prefs.GetInt("version"), 1);
        EXPECT_EQ(g.save->GetCodes(), std::vector<std::string>{"A1"});
    }
}

TEST(SaveController, EmptySupportCodeSendsEverythingToThePromoClient) {
    TempDir dir;
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs);
    g.Begin();
    g.save->cheatString = "";
    g.save->CheckInput("");
    EXPECT_EQ(g.world.triedCodes, std::vector<std::string>{""});
    // The money that MarkReturningPlayer put in is untouched; a reset would have left 6000 here.
    EXPECT_EQ(g.floor.prefs.GetInt("Money"), 1234);
}

#include "chests/LootboxController.h"

// Without wired links the saved game reaches the loot chests' controller itself.
TEST(SaveController, LootProgressRoundTripThroughTheChests) {
    TempDir dir;
    {
        Game a(dir);
        auto* loot = a.floor.scene->CreateObject("LootboxController")->AddComponent<LootboxController>();
        // Cleared after the Game is built and before Begin, so that both loading and saving have
        // to go to the controller in the scene.
        SaveLinks::lootProgress = nullptr;
        SaveLinks::setLootProgress = nullptr;
        MarkReturningPlayer(a.floor.prefs);
        a.Begin();
        // Set after Begin, because the load would otherwise replace it with the stored progress.
        loot->progress = 7;
        a.save->SaveProgress();
        EXPECT_EQ(a.floor.prefs.GetInt("progress"), 7);
    }
    Game b(dir);
    // The controller has to exist before Begin, since the load hands it the stored progress at
    // that point.
    auto* loot = b.floor.scene->CreateObject("LootboxController")->AddComponent<LootboxController>();
    SaveLinks::lootProgress = nullptr;
    SaveLinks::setLootProgress = nullptr;
    b.Begin();
    EXPECT_EQ(loot->progress, 7);
}

TEST(SaveController, SupportCodeComesFromTheSettings) {
    SaveController save;
    EXPECT_EQ(save.cheatString, "repair581");
    EXPECT_EQ(save.moneyCheat, 6000);
    EXPECT_EQ(save.bitcoinCheat, 80);
    // Settings without any of the known members leave the defaults in place.
    save.ApplySettings(nlohmann::json::parse(R"({"other":1})"));
    EXPECT_EQ(save.cheatString, "repair581");
    LogCapture cap;
    // Members are taken one by one: the text given for moneyCheat is refused with a log line and
    // the old 6000 stays, while the other two are applied.
    save.ApplySettings(nlohmann::json::parse(R"({"cheatString":"fix-it","moneyCheat":"lots","bitcoinCheat":9})"));
    EXPECT_EQ(save.cheatString, "fix-it");
    EXPECT_EQ(save.moneyCheat, 6000);
    EXPECT_EQ(save.bitcoinCheat, 9);
    EXPECT_FALSE(AnyLineHas(cap, "fix-it"));  // the code never goes to the log
    EXPECT_TRUE(AnyLineHas(cap, "moneyCheat"));
}

TEST(SaveController, AnEntryOfTheWrongShapeFallsBackToItsLastGoodCopy) {
    TempDir dir;
    const std::string goodGrid = R"([{"tableID":1,"itemID":1,"ammount":2,"x":1,"y":1,"autoFill":false,"rotated":false,"type":"table"}])";
    // Valid JSON but an object instead of a list, so the damage only shows when the entry is
    // turned into records. The fallback has to work at that stage too, not just for text that
    // fails to parse.
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid"), kBom + R"({"tableID":1})"));
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid.lastgood"), kBom + goodGrid));
    // Redeemed codes matter most: an empty list would let a code pay again.
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Codes"), kBom + R"({"code":1})"));
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Codes.lastgood"), kBom + R"(["SUMMER"])"));
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs);
    LogCapture cap;
    g.Begin();
    // ASSERT, because the next line reads element 0 and an empty list would make that access
    // invalid.
    ASSERT_EQ(g.save->BuildGridRecords().size(), 1u);
    EXPECT_EQ(g.save->BuildGridRecords()[0].ammount, 2);
    EXPECT_TRUE(cap.Contains("Save entry Grid loaded from the last good copy"));
    // The damaged entry is kept aside even though the good copy took its place.
    EXPECT_EQ(ReadFile(dir.File("Grid.corrupt-1")), kBom + R"({"tableID":1})");
    EXPECT_EQ(g.save->GetCodes(), std::vector<std::string>{"SUMMER"});
    EXPECT_TRUE(cap.Contains("Save entry Codes loaded from the last good copy"));
    EXPECT_EQ(ReadFile(dir.File("Codes.corrupt-1")), kBom + R"({"code":1})");
}

// The reward record stores each amount together with the value before payment, so a relaunch can
// finish the job without paying any part twice. Money is found at 500 = 400 + 100 and stays;
// bitcoins go from 3 to 3 + 7 = 10 and progress from 2 to 2 + 5 = 7.
TEST(SaveController, AnUnfinishedPromoRewardIsFinishedOnceOnTheNextLaunch) {
    // The last run wrote the reward record and the money, then died before the rest.
    TempDir dir;
    {
        SaveStore store(dir.str());
        store.Write("PromoPayout", SaveStore::json{{"code", "GIFT"}, {"Money", 100}, {"Bitcoins", 7}, {"ProgressKeys", 5},
                                                   {"MoneyBefore", 400}, {"BitcoinBefore", 3}, {"progressBefore", 2}});
    }
    {
        Game g(dir);
        MarkReturningPlayer(g.floor.prefs, 500, 3);  // money already paid, bitcoins not
        g.floor.prefs.SetInt("progress", 2);
        LogCapture cap;
        g.Begin();
        EXPECT_TRUE(cap.Contains("Finished a promo reward that the last run left unfinished"));
        EXPECT_EQ(g.floor.prefs.GetInt("Money"), 500);
        EXPECT_EQ(g.floor.prefs.GetInt("Bitcoin"), 10);
        EXPECT_EQ(g.floor.prefs.GetInt("progress"), 7);
        // The wallet in memory has to match the prefs in this same launch, or its next save would
        // write the old amounts back.
        EXPECT_EQ(g.floor.wallet->money, 500);
        EXPECT_EQ(g.floor.wallet->bitcoin, 10);
        EXPECT_EQ(g.save->GetCodes(), std::vector<std::string>{"GIFT"});
        // The record goes away once everything is paid and the code is listed as redeemed; left
        // behind, it would be picked up again on the next launch.
        EXPECT_FALSE(g.store.Read("PromoPayout").has_value());
        // The code itself must not appear in any log line, only the fact that a reward was
        // finished.
        for (auto& l : cap.lines()) EXPECT_EQ(l.text.find("GIFT"), std::string::npos) << l.text;
    }
    {
        // Nothing is left for the launch after.
        Game g(dir);
        LogCapture cap;
        g.Begin();
        EXPECT_FALSE(cap.Contains("Finished a promo reward that the last run left unfinished"));
        // Still 10; a second payout would have made it 17.
        EXPECT_EQ(g.floor.prefs.GetInt("Bitcoin"), 10);
    }
    // A damaged record is dropped with a line, and nothing is paid from it.
    TempDir broken;
    {
        SaveStore store(broken.str());
        // The code is a number instead of text and the amounts are missing, so the record cannot
        // be used at all.
        store.Write("PromoPayout", SaveStore::json{{"code", 5}});
    }
    Game g(broken);
    MarkReturningPlayer(g.floor.prefs, 500, 3);
    LogCapture cap;
    g.Begin();
    EXPECT_TRUE(AnyLineHas(cap, "Unfinished promo reward record is unreadable"));
    EXPECT_EQ(g.floor.prefs.GetInt("Money"), 500);
    // No code is marked as redeemed either, since nothing was paid for it.
    EXPECT_TRUE(g.save->GetCodes().empty());
}
