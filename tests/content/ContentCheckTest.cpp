/*
 * Tests loading and checking of the game's content. The shipped assets must load, pass the checks
 * and hold at least the records the game needs; small fixtures then show what the checks report.
 * FixtureDir builds a throwaway directory from the valid base fixture plus one overlay, a test
 * loads it into a fresh SpriteRegistry and ContentStore, and Check returns the problems as file,
 * entry and message. The broken fixtures mean something because the base alone yields no problem.
 * The last test goes further and damages the values of the content files one at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "content/ContentChecker.h"
#include "content/ContentStore.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {
std::string Describe(const std::vector<ContentProblem>& problems) {
    std::string out;
    for (const auto& p : problems) out += "  " + p.ToString() + "\n";
    return out;
}

// A copy of the small valid fixture with one case's files laid over it.
class FixtureDir {
public:
    // An empty overlay name leaves the plain base. The paths inside an overlay mirror those of the
    // base, so a case needs to hold just the files it changes.
    explicit FixtureDir(const std::string& overlay) {
        static int counter = 0;
        // The process ID keeps test programs running at the same time apart, and the counter keeps
        // the directories of one process apart.
        dir_ = fs::temp_directory_path() / ("shopfront_content_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        // An earlier process with the same ID may have died before its destructor ran; copying
        // over its leftovers would fail or mix two cases.
        fs::remove_all(dir_);
        const fs::path fixtures = SHOPFRONT_TEST_FIXTURES;
        fs::copy(fixtures / "content" / "base", dir_, fs::copy_options::recursive);
        // overwrite_existing is needed because an overlay replaces files the base has already put
        // there; without it the copy throws at the first such file.
        if (!overlay.empty())
            fs::copy(fixtures / "content" / overlay, dir_,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    ~FixtureDir() { fs::remove_all(dir_); }
    std::string path() const { return dir_.string(); }

private:
    fs::path dir_;
};
}  // namespace

TEST(ShippedContent, PassesEveryCheck) {
    SpriteRegistry sprites;
    ContentStore store;
    ASSERT_TRUE(store.Load(SHOPFRONT_SOURCE_ASSETS, sprites));
    auto problems = store.Check();
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(ShippedContent, HasTheCatalogueTheGameIsBuiltFor) {
    SpriteRegistry sprites;
    ContentStore store;
    ASSERT_TRUE(store.Load(SHOPFRONT_SOURCE_ASSETS, sprites));
    // These counts are lower bounds, so content can be added without touching the test; the three
    // to six products per table are a range with both ends fixed.
    EXPECT_GE(store.tables().size(), 8u);
    for (const Table* t : store.tables()) {
        EXPECT_GE(t->tableItems.size(), 3u) << t->assetName;
        EXPECT_LE(t->tableItems.size(), 6u) << t->assetName;
    }
    EXPECT_GE(store.items().size(), 32u);
    EXPECT_GE(store.decorations().size(), 16u);
    EXPECT_GE(store.shops().size(), 5u);
    EXPECT_GE(store.unlockables().size(), 6u);
    EXPECT_GE(store.achievements().size(), 12u);
    EXPECT_GE(store.bundles().size(), 4u);
    const CustomerLooks& c = store.customers();
    EXPECT_GE(c.menHeads.size(), 3u);
    EXPECT_GE(c.womenHeads.size(), 3u);
    EXPECT_GE(c.menBody.size(), 3u);
    EXPECT_GE(c.womenBody.size(), 3u);

    // A new game: exactly the first table kind and its cheapest product.
    const Table* first = store.tables().front();
    EXPECT_FALSE(store.StartsLocked(first));
    // min_element returns the first of equally cheap products, so on a price tie the earlier one
    // must be the unlocked one.
    const Items* cheapest = *std::min_element(first->tableItems.begin(), first->tableItems.end(),
                                              [](const Items* a, const Items* b) { return a->price < b->price; });
    EXPECT_FALSE(store.StartsLocked(cheapest));
    for (size_t i = 1; i < store.tables().size(); ++i) EXPECT_TRUE(store.StartsLocked(store.tables()[i]));

    // Sprites other code names directly: the inline bitcoin tag, key, coin, panels, buttons.
    for (const char* name : {"btc", "key", "coin", "ui_panel", "ui_button", "grid_cell", "bubble", "logo",
                             "chest_bronze", "chest_silver", "chest_gold", "chest_promo", "ui_ad_card"})
        EXPECT_TRUE(sprites.Has(name)) << name;
    EXPECT_TRUE(sprites.Find("ui_panel")->sliced());
    EXPECT_TRUE(sprites.Find("ui_button")->sliced());
    for (const auto& clip : store.SoundClips()) EXPECT_FALSE(store.SoundPath(clip).empty()) << clip;
    const SceneSettings& s = store.settings();
    for (SpriteRef ref : {s.gridSprite, s.coinSprite, s.bubbleSprite, s.correctSprite, s.wrongSprite, s.questionMarkSprite,
                          s.questionmarkSprite, s.streetSprite, s.sidewalkSprite, s.logoSprite, s.adCardSprite,
                          s.moneySprite, s.keySprite, s.btcSprite})
        EXPECT_NE(ref, nullptr);
}

TEST(ShippedContent, RecordsAreLinkedAndResolved) {
    SpriteRegistry sprites;
    ContentStore store;
    ASSERT_TRUE(store.Load(SHOPFRONT_SOURCE_ASSETS, sprites));
    const Items* mouse = store.FindItem("MouseBasic");
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(mouse->table, nullptr);
    EXPECT_EQ(mouse->table->assetName, "MouseStand");
    // Links run both ways: the product points to its table, and the table's first product is the
    // same record, not an equal copy.
    EXPECT_EQ(mouse->table->tableItems.front(), mouse);
    ASSERT_NE(mouse->Icon, nullptr);
    EXPECT_EQ(mouse->Icon->name, "product_mouse_basic");
    EXPECT_EQ(mouse->productSprite, mouse->Icon);
    EXPECT_EQ(mouse->table->layerSprites.at(0).layers.front()->name, "table_mouse");
    // The catalogue lists products table by table.
    size_t k = 0;
    for (const Table* t : store.tables())
        for (const Items* p : t->tableItems) {
            // k follows items() through the nested loops. The assert keeps the index in range if
            // the tables hold more products than the list, and the comparison after the loops
            // catches a list that holds more than the tables.
            ASSERT_LT(k, store.items().size());
            EXPECT_EQ(store.items()[k++], p);
        }
    EXPECT_EQ(k, store.items().size());
    const Achievement* first = store.achievements().front();
    ASSERT_FALSE(first->toAchieve.empty());
    EXPECT_EQ(first->toAchieve.front().achieve.item, mouse);
    EXPECT_EQ(first->DisplayName(), "Ach1 (Achievement)");
    // The second field of ContentRef is the product, and it takes a non-const pointer. The outer
    // parentheses keep the commas of the braces from being read as further macro arguments.
    EXPECT_EQ((ContentRef{nullptr, const_cast<Items*>(mouse), nullptr}.DisplayName()), "MouseBasic (Items)");
    // "Sell any " + the product name of a table never shows the placeholder to the player.
    for (const Table* t : store.tables()) EXPECT_NE(t->ProductName, "ProductName") << t->assetName;
}

TEST(ContentFixtures, SecondLoadKeepsTheFirstContent) {
    FixtureDir dir("");
    SpriteRegistry sprites;
    ContentStore store;
    ASSERT_TRUE(store.Load(dir.path(), sprites));
    const Items* first = store.items().front();
    LogCapture log;
    Debug::SetEcho(false);
    EXPECT_FALSE(store.Load(dir.path(), sprites));
    Debug::SetEcho(true);
    EXPECT_EQ(store.items().size(), 3u);
    // Compares addresses: pointers handed out before the refused load must still lead to the
    // store's records.
    EXPECT_EQ(store.items().front(), first);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(store.Check().empty());
}

TEST(ContentChecker, RepairsIdentifiersLikeTheCatalogues) {
    struct Case {
        std::vector<int> in;
        bool dropDuplicates;
        std::vector<int> out;
    };
    // Each replaced ID is one above the largest in the list at that point: in {5, 0, 2} the 0
    // becomes 6, and in {3, 3, 0} the second 3 becomes 4 and then the 0 becomes 5.
    const Case cases[] = {
        {{0, 0, 0}, true, {1, 2, 3}},
        {{5, 0, 2}, true, {5, 6, 2}},
        {{3, 3, 0}, true, {3, 4, 5}},  // the later duplicate gets a new, larger identifier
        {{2, 2, 0}, false, {2, 2, 3}},  // tables: duplicates are left alone
        {{}, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentChecker::RepairIDs(c.in, c.dropDuplicates), c.out);
}

TEST(ContentFixtures, BaseFixtureIsClean) {
    FixtureDir dir("");
    SpriteRegistry sprites;
    ContentStore store;
    ASSERT_TRUE(store.Load(dir.path(), sprites));
    auto problems = store.Check();
    EXPECT_TRUE(problems.empty()) << Describe(problems);
    // Known sizes show that the records were read and the empty problem list does not come from
    // empty content.
    EXPECT_EQ(store.achievements().size(), 2u);
    EXPECT_EQ(store.items().size(), 3u);
}

TEST(ContentFixtures, EachBrokenFixtureFailsWithItsMessage) {
    struct Case {
        const char* fixture;
        const char* file;
        const char* entry;
        const char* message;  // a part of the expected message
    };
    const Case cases[] = {
        {"duplicate_table_id", "tables.json", "T2", "ID 1 is also the ID of table T1"},
        {"duplicate_product_id", "tables.json", "T2/P3", "ID 1 repeats the ID of product P1; at start it becomes 3"},
        {"missing_layer_position", "tables.json", "T1", "\"layerPos\" has no entry for layer 1"},
        {"capacity_over_slots", "tables.json", "T2/P3", "capacity 4 is more than the 3 product slots"},
        {"one_table_kind", "tables.json", "(file)", "needs at least 2 table kinds, found 1"},
        {"nothing_unlocked", "tables.json", "(file)", "at least one unlocked table kind with an unlocked product"},
        {"misspelt_field", "tables.json", "T1/P2", "unknown field \"prcie\""},
        {"unknown_sprite", "tables.json", "T2", "\"Icon\" names unknown sprite \"no_such_sprite\""},
        {"one_mens_head", "customers.json", "menHeads", "needs at least 2 men's heads, has 1"},
        {"missing_walk_frame", "customers.json", "menBody 0", "walk frame sprite \"leg_walk_2\" is missing"},
        {"achievement_gap", "achievements.json", "Ach2", "the chain needs IDs 1, 2, 3"},
        {"too_many_requirements", "achievements.json", "Ach2", "4 requirements; the window has 3 slots"},
        {"reward_not_given", "achievements.json", "(chain)", "Non used item: P3 (Items)"},
        {"same_reward", "achievements.json", "Ach2", "Same reward: P2 (Items)"},
        {"shop_shrinks", "shops.json", "S2", "grid 5x3 is smaller than the previous shop's 4x4"},
        {"in_shop_point_off_line", "shops.json", "S1", "must lie on the entrance line y = -0.5 at a grid-line x"},
        {"cheap_decoration", "decorations.json", "D1", "price 59 gives a bitcoin price of 0"},
        {"cheap_unlockable", "unlockables.json", "Billboard", "price 40 gives a bitcoin price of 0"},
        {"duplicate_unlockable_name", "unlockables.json", "Billboard", "name is used twice"},
        {"missing_sound", "scene.json", "sound", "clip \"sigh\" has no file sounds/sigh.wav or .ogg"},
        {"coin_pool_too_small", "scene.json", "wallet", "coinPoolSize 2 is below 4"},
        {"curve_out_of_range", "scene.json", "popularity/curveForBuying", "outside 0 .. 100"},
        {"missing_sprite_file", "sprites/sprites.json", "p3", "file \"gone.png\" does not exist"},
        {"not_json", "bundles.json", "(file)", "not valid JSON"},
        {"missing_font", "scene.json", "ui", "\"font\" names no font file in fonts/: \"NoSuchFont.ttf\""},
        {"wrong_types", "decorations.json", "D1", "\"price\" must be a whole number, not \"100\""},
        {"wrong_types", "decorations.json", "D1", "\"ID\" does not fit a 32-bit integer"},
        {"wrong_types", "decorations.json", "D1", "\"decorScale\" must be [x, y] or [x, y, z]"},
    };
    std::set<std::string> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        covered.insert(c.fixture);
        FixtureDir dir(c.fixture);
        SpriteRegistry sprites;
        ContentStore store;
        Debug::SetEcho(false);
        // The result of Load is ignored, since some fixtures, such as the one that is not JSON,
        // may not load; what counts is that Check still names the problem.
        store.Load(dir.path(), sprites);
        auto problems = store.Check();
        Debug::SetEcho(true);
        bool found = std::any_of(problems.begin(), problems.end(), [&](const ContentProblem& p) {
            // File and entry must match exactly and the message in part. Further problems in the
            // same fixture do not fail the row, as one fault can cause others.
            return p.file == c.file && p.entry == c.entry && p.message.find(c.message) != std::string::npos;
        });
        EXPECT_TRUE(found) << "expected " << c.file << ": " << c.entry << ": ..." << c.message << "...\ngot:\n"
                           << Describe(problems);
    }
    // Every broken fixture on disk has a row here.
    for (const auto& e : fs::directory_iterator(fs::path(SHOPFRONT_TEST_FIXTURES) / "content")) {
        // The check the other way round: a fixture directory added without a row would otherwise
        // go untested unnoticed.
        if (e.is_directory() && e.path().filename() != "base") {
            EXPECT_TRUE(covered.count(e.path().filename().string())) << e.path().filename();
        }
    }
}

namespace {
// Every node of a document, as JSON pointers.
void Pointers(const nlohmann::json& j, const nlohmann::json::json_pointer& at, std::vector<nlohmann::json::json_pointer>& out) {
    // A node is listed before its children, starting with the empty pointer for the whole
    // document: {"a": [1]} gives "", "/a" and "/a/0".
    out.push_back(at);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) Pointers(*it, at / it.key(), out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) Pointers(j[i], at / i, out);
}
}  // namespace

// Each value of each file swapped for a value of the wrong kind: the load never crashes and the
// check reports the damage, or the content is still sound.
TEST(ContentFixtures, WrongValuesAnywhereAreReportedNotFatal) {
    // Null, text, an empty list, an empty object and 2^32, the first whole number too large for 32
    // bits, which tests the range as well as the kind.
    const nlohmann::json replacements[] = {nullptr, "x", nlohmann::json::array(), nlohmann::json::object(),
                                           4294967296LL};
    FixtureDir dir("");
    const fs::path content = fs::path(dir.path()) / "content";
    int loads = 0, reported = 0;
    for (const auto& entry : fs::directory_iterator(content)) {
        std::ifstream in(entry.path());
        const nlohmann::json original = nlohmann::json::parse(in);
        std::vector<nlohmann::json::json_pointer> pointers;
        Pointers(original, nlohmann::json::json_pointer(), pointers);
        for (const auto& at : pointers) {
            if (at.empty()) continue;
            for (const auto& value : replacements) {
                // Starts from the original each time, so one value at a time is wrong and the
                // pointers, collected from the original, still fit.
                nlohmann::json changed = original;
                changed[at] = value;
                {
                    // The inner block closes the file, which writes out its buffer, before Load
                    // reads it.
                    std::ofstream out(entry.path(), std::ios::trunc);
                    out << changed.dump();
                }
                // A store accepts one load, so each round needs a new one.
                SpriteRegistry sprites;
                ContentStore store;
                Debug::SetEcho(false);
                store.Load(dir.path(), sprites);
                auto problems = store.Check();
                Debug::SetEcho(true);
                ++loads;
                if (!problems.empty()) ++reported;
            }
        }
        // Puts the file back before the next one is damaged; the indentation may differ, the
        // values do not.
        std::ofstream restore(entry.path(), std::ios::trunc);
        restore << original.dump(1);
    }
    EXPECT_GT(loads, 500);
    // What goes unreported is a value that is valid where it landed (a number for a coordinate,
    // any text for a name).
    EXPECT_GT(reported, loads * 3 / 4) << reported << " of " << loads;
}
