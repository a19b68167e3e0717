/*
 * Checks three pieces of shop progression in bare scenes that hold only the components under test.
 * Each scene's objects are created and their public fields wired by hand before scene.Begin(),
 * then the tests call the components directly and read back their text, active flags and totals.
 * The research tests share a fixture whose row points at one bundle, so a test edits that bundle
 * first and then asks the row to redraw or buy.
 */
#include <gtest/gtest.h>

#include "content/Bundles.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "progression/ResearchButton.h"
#include "progression/UnlockController.h"
#include "progression/UnlockableButton.h"
#include "ui/ButtonsController.h"

namespace {
// Leaves parent and the unlocked flag at their defaults; a test that needs them sets them on the
// entry afterwards.
Unlockable Entry(const std::string& name, int price, int popularity) {
    Unlockable u;
    u.name = name;
    u.price = price;
    u.popularity = popularity;
    return u;
}
}  // namespace

TEST(UnlockController, PointsAndNamesFollowListOrderWhateverTheBuyingOrder) {
    Scene scene(1, "t");
    auto* uc = scene.CreateObject("unlock")->AddComponent<UnlockController>();
    GameObject* billboard = scene.CreateObject("billboard");
    billboard->SetActive(false);
    uc->unlockable = {Entry("Billboard", 500, 10), Entry("Neon sign", 900, 25), Entry("Radio ad", 1500, 40)};
    // Only this entry gets a scene object, and it starts inactive, so finding it active later
    // proves that Unlock switched it on.
    uc->unlockable[0].parent = billboard;
    scene.Begin();
    // Bought in the reverse of list order: the points add up to 25 + 10 = 35, while the names must
    // still come back with Billboard first.
    uc->Unlock("Neon sign");
    uc->Unlock("Billboard");
    uc->Unlock("nothing by this name");
    EXPECT_EQ(uc->GetPopularity(), 35);
    EXPECT_EQ(uc->GetUnlockedPopularity(), (std::vector<std::string>{"Billboard", "Neon sign"}));
    EXPECT_TRUE(billboard->activeSelf());
    uc->Unlock("neon sign");  // names are case-sensitive
    EXPECT_EQ(uc->GetPopularity(), 35);
}

TEST(UnlockableButton, RowShowsPopularityPricesAndBoughtLook) {
    Scene scene(1, "t");
    GameObject* row = scene.CreateObject("row");
    auto* b = row->AddComponent<UnlockableButton>();
    b->unlockText = row->CreateChild("name")->AddComponent<Text>();
    b->popularityText = row->CreateChild("pop")->AddComponent<Text>();
    b->price = row->CreateChild("price")->AddComponent<Text>();
    b->btcPrice = row->CreateChild("btc")->AddComponent<Text>();
    b->notBought = row->CreateChild("notBought");
    b->bought = row->CreateChild("bought");
    scene.Begin();
    Unlockable u = Entry("Billboard", 1000, 10);
    b->SetUI(&u);
    EXPECT_EQ(b->unlockText->text, "Billboard");
    EXPECT_EQ(b->popularityText->text, "Popularity: +10");
    EXPECT_EQ(b->price->text, "1000$");
    EXPECT_EQ(b->btcPrice->text, "48<sprite name=\"btc\" color=#FFFFFF>");
    EXPECT_TRUE(b->notBought->activeSelf());
    EXPECT_FALSE(b->bought->activeSelf());
    u.unlocked = true;
    // The flag is changed on the caller's entry, so the row is given it again to swap its two
    // looks.
    b->SetUI(&u);
    EXPECT_FALSE(b->notBought->activeSelf());
    EXPECT_TRUE(b->bought->activeSelf());
}

namespace {
struct ResearchFixture : ::testing::Test {
    Scene scene{1, "t"};
    Table shelf, stand;
    Items mouse, pad;
    Bundles bundle;
    ResearchButton* row = nullptr;
    MoneyController* wallet = nullptr;
    // Counts clicks on the close button, which is how the tests notice that BuyBundle closed the
    // window.
    int closes = 0;
    void SetUp() override {
        shelf.Name = "Shelf";
        stand.Name = "Stand";
        mouse.Name = "Mouse";
        pad.Name = "Pad";
        GameObject* r = scene.CreateObject("row");
        row = r->AddComponent<ResearchButton>();
        row->bundleLabel = r->CreateChild("label")->AddComponent<Text>();
        row->bundleText = r->CreateChild("text")->AddComponent<Text>();
        row->price = r->CreateChild("price")->AddComponent<Text>();
        row->productIconsParent = r->CreateChild("icons");
        GameObject* icon = scene.CreateObject("iconTemplate");
        icon->AddComponent<Image>();
        icon->SetActive(false);
        row->spritePrefab = icon;
        wallet = scene.CreateObject("wallet")->AddComponent<MoneyController>();
        GameObject* buttons = scene.CreateObject("buttons");
        auto* bc = buttons->AddComponent<ButtonsController>();
        bc->CloseResearchButton = buttons->AddComponent<Button>();
        bc->CloseResearchButton->onClick.AddListener([this] { ++closes; });
        scene.Begin();
        // Assigned after Begin with the bundle still blank, so a test must fill the bundle and
        // call SetBundleUI before reading the labels.
        row->bundleAsset = &bundle;
    }
};
}  // namespace

TEST_F(ResearchFixture, ContentsTextJoinsProductsThenTables) {
    bundle.Name = "Starter desk";
    bundle.price = 300;
    bundle.items = {&mouse, &pad};
    bundle.tables = {&shelf};
    row->SetBundleUI();
    EXPECT_EQ(row->bundleText->text, "Mouse + Pad + Shelf");
    EXPECT_EQ(row->bundleLabel->text, "Starter desk");
    EXPECT_EQ(row->price->text, "300 \xE2\x82\xBF");
    // One icon for each entry, products and tables alike: 2 + 1 = 3.
    EXPECT_EQ(row->productIconsParent->children().size(), 3u);

    // With no products left, the text must start at the first table, without a leading " + ".
    bundle.items.clear();
    bundle.tables = {&shelf, &stand};
    row->SetBundleUI();
    EXPECT_EQ(row->bundleText->text, "Shelf + Stand");
}

TEST_F(ResearchFixture, BuyingOnlyChecksTheMoneyAndClosesTheWindow) {
    bundle.price = 300;
    // One short of the price of 300, so the window must stay open; the exact amount below is
    // enough.
    wallet->money = 299;
    row->BuyBundle();
    EXPECT_EQ(closes, 0);
    wallet->money = 300;
    row->BuyBundle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(wallet->money, 300);  // nothing charged
}
