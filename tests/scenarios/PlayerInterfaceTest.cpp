// What a player meets on the real game scene in the first minutes: the camera after the first
// table, the stocking panel's switch, Back in every state, the way to the chests and the floor's
// empty-table badge.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../ui/PhoneGame.h"
#include "content/ContentStore.h"
#include "content/Items.h"
#include "content/ShopData.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "floor/ChangeProduct.h"
#include "floor/CreateGrid.h"
#include "floor/EditGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/ItemButton.h"
#include "floor/TableComponnent.h"
#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/SceneManager.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "progression/DecorationButton.h"
#include "economy/SaleController.h"
#include "scene/GameContent.h"
#include "ui/TutorialController.h"
#include "services/AdCard.h"
#include "ui/ScrollController.h"
#include "ui/UIController.h"

namespace {
Table* FirstKind() { return CreateTablesUI::instance->tables[0].table; }
Items* ProductOf(Table* kind) {
    for (const ItemLock& lock : CreateTablesUI::instance->items)
        if (lock.item && lock.item->table == kind) return lock.item;
    return nullptr;
}
// Unlocks every product of a kind of table; returns them in catalogue order.
std::vector<Items*> UnlockAllOf(Table* kind) {
    std::vector<Items*> products;
    for (const ItemLock& lock : CreateTablesUI::instance->items)
        if (lock.item && lock.item->table == kind) {
            CreateTablesUI::instance->UnlockItem(lock.item);
            products.push_back(lock.item);
        }
    return products;
}
TableComponnent* TableAt(int x, int y) {
    Grid* cell = CreateGrid::instance->Cell(x, y);
    return cell ? cell->table : nullptr;
}
bool OnScreen(Vector3 world) {
    Vector3 s = Camera::main->WorldToScreenPoint(world);
    return s.x > 0 && s.y > 0 && s.x < Screen::width && s.y < Screen::height;
}
// Runs `check` on a fresh game on each of three phone screens.
void OnEveryPhone(const std::string& name, const std::function<void(PhoneGame&)>& check) {
    struct Phone {
        int w, h;
    };
    for (Phone p : {Phone{540, 960}, Phone{720, 1280}, Phone{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h));
        PhoneGame game(name + "-" + std::to_string(p.w), p.w, p.h);
        ASSERT_TRUE(game.started);
        check(game);
    }
}
template <class T>
T* FindComponent(GameObject* g) {
    if (auto* c = g->GetComponent<T>()) return c;
    for (auto& ch : g->children())
        if (T* c = FindComponent<T>(ch.get())) return c;
    return nullptr;
}
}  // namespace

// Buying the first table zooms onto it before any tap recorded a focus size; closing its panel
// must bring the whole shop back, and keep it there through the first customers.
TEST(PlayerInterface, TheShopComesBackIntoViewAfterTheFirstTable) {
    PhoneGame game("first-table", 540, 960);
    ASSERT_TRUE(game.started);
    EditGrid* edit = EditGrid::instance;
    ASSERT_EQ(edit->CameraFocus, 0.f);
    const float start = Camera::main->orthographicSize;
    const Vector3 startPos = Camera::main->transform().position();
    MoneyController::instance->money = 5000;
    CreateGrid::instance->PlaceTable(FirstKind());
    game.Frames(120);
    ASSERT_LE(Camera::main->orthographicSize, 3.f);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/Windows/Edit/Panel/Close")));
    game.Frames(120 * 60 / 10);  // two game minutes, in steps the camera settles in
    EXPECT_FALSE(edit->FocusMode);
    EXPECT_GE(Camera::main->orthographicSize, start);
    EXPECT_LE(Camera::main->orthographicSize, start + 0.5f);
    // The shop is framed as it was at the start, not around where the table first stood.
    EXPECT_NEAR(Camera::main->transform().position().x, startPos.x, 1e-3f);
    EXPECT_NEAR(Camera::main->transform().position().y, startPos.y, 1e-3f);
    // The table and the shop around it are in view.
    TableComponnent* table = TableAt(edit->x, edit->y);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(OnScreen(table->transform().position()));
}

TEST(PlayerInterface, TheRefillSwitchLooksLikeTheShownTable) {
    PhoneGame game("refill-switch", 540, 960);
    ASSERT_TRUE(game.started);
    Table* kind = FirstKind();
    Items* product = ProductOf(kind);
    ASSERT_NE(product, nullptr);
    CreateGrid::instance->LoadTable({1, 1, 0}, kind, product, 2, true, false);
    CreateGrid::instance->LoadTable({2, 2, 0}, kind, product, 2, false, false);
    EditSetProducts* panel = EditSetProducts::instance;
    Image* look = game.Find("Canvas/Windows/Edit/Panel/TablePage/AutoRefill")->GetComponent<Image>();
    ASSERT_NE(look, nullptr);
    game.Frames(2);
    const Color offLook = look->color;
    struct Step {
        int x, y;
        bool on;
    };
    Color onLook = offLook;
    for (Step s : {Step{1, 1, true}, Step{2, 2, false}, Step{1, 1, true}}) {
        panel->SetProducts(TableAt(s.x, s.y));
        EXPECT_EQ(panel->refillToggle->isOn, s.on);
        if (s.on) {
            EXPECT_FALSE(look->color == offLook) << "a table with refill on shows it off";
            onLook = look->color;
        } else {
            EXPECT_TRUE(look->color == offLook) << "a table with refill off shows it on";
        }
    }
    panel->SetProducts(TableAt(2, 2));
    panel->refillToggle->SetIsOn(true);
    EXPECT_TRUE(look->color == onLook);
    EXPECT_TRUE(TableAt(2, 2)->autoRefill);
}

// Back in the states the window controller does not name: the popularity panel over the floor,
// a rewarded ad over the money offer, the restart curtain, and the stocking panel.
TEST(PlayerInterface, BackInEveryState) {
    PhoneGame game("back-states", 540, 960);
    ASSERT_TRUE(game.started);
    UIController* ui = UIController::instance;
    GameObject* prompt = game.Find("Canvas/QuitPrompt");
    ASSERT_NE(prompt, nullptr);

    // The popularity panel closes; the quit question does not come up.
    ASSERT_TRUE(game.Tap(game.Find("Canvas/PopularityButton")));
    GameObject* popularity = game.Find("Canvas/PopularityPanel");
    ASSERT_TRUE(popularity->activeSelf());
    game.Key(KeyCode::Escape);
    EXPECT_FALSE(popularity->activeSelf());
    EXPECT_FALSE(prompt->activeSelf());

    // While the ad runs, Back leaves the money offer under it alone; once the ad has run to
    // the end Back closes the ad, as its close button does, and only the ad.
    ui->ShowAdMoneyUI();
    game.Frames(30);
    auto* card = game.Find("AdCanvas/AdCard")->GetComponent<AdCard>();
    ASSERT_NE(card, nullptr);
    bool finished = false;
    card->Begin("RealRewardedVideo", 2, 1, [&](AdShowCompletion) { finished = true; });
    game.Frames(10);
    game.Key(KeyCode::Escape);
    EXPECT_EQ(ui->actualState, UIState::AdMoney);
    EXPECT_TRUE(card->showing());
    EXPECT_FALSE(prompt->activeSelf());
    game.Frames(180);
    ASSERT_TRUE(card->canClose());
    game.Key(KeyCode::Escape);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(card->showing());
    EXPECT_EQ(ui->actualState, UIState::AdMoney);
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_EQ(ui->actualState, UIState::none);

    // The restart curtain owns the screen until the scene comes back.
    GameObject* curtain = game.Find("Canvas/Windows/StartEnd/Panel");
    ASSERT_NE(curtain, nullptr);
    ui->ShowSettingsUI();
    game.Frames(30);
    curtain->SetActive(true);
    game.Key(KeyCode::Escape);
    EXPECT_EQ(ui->actualState, UIState::Settings);
    EXPECT_FALSE(prompt->activeSelf());
    curtain->SetActive(false);
    ui->HideSettingsUI();
    game.Frames(30);

    // The stocking panel closes as its close button closes it.
    CreateGrid::instance->LoadTable({1, 1, 0}, FirstKind(), nullptr, 0, false, false);
    MoneyController::instance->money = 5000;
    CreateGrid::instance->PlaceTable(FirstKind());
    game.Frames(60);
    ASSERT_EQ(ui->actualState, UIState::Edit);
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_FALSE(EditGrid::instance->FocusMode);
    EXPECT_EQ(ui->actualState, UIState::none);
    EXPECT_FALSE(prompt->activeSelf());

    // The loading screen takes no Back: the game comes up as it would have.
    SceneManager::LoadNow(0);
    game.Frames(5);
    game.Key(KeyCode::Escape);
    for (int i = 0; i < 20 && SceneManager::active()->buildIndex() != 1; ++i) game.Frames(60);
    EXPECT_EQ(SceneManager::active()->buildIndex(), 1);
    EXPECT_FALSE(Application::quitRequested());
}

// What opens over a window closes first: the research window over the shop, the question
// before a product change over the stocking panel.
TEST(PlayerInterface, BackClosesWhatOpensOverAWindowFirst) {
    PhoneGame game("back-overlays", 540, 960);
    ASSERT_TRUE(game.started);
    UIController* ui = UIController::instance;
    ui->ShowShopUI();
    game.Frames(30);
    game.Find("Canvas/Menu/ResearchButton")->GetComponent<Button>()->onClick.Invoke();
    game.Frames(30);
    GameObject* research = game.Find("Canvas/Windows/Research/Panel");
    ASSERT_TRUE(research->activeSelf());
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_FALSE(research->activeSelf());
    EXPECT_EQ(ui->actualState, UIState::Shop);
    EXPECT_TRUE(game.Find("Canvas/Windows/Shop/Panel")->activeSelf());
    ui->HideShopUI();
    game.Frames(30);

    Table* kind = FirstKind();
    std::vector<Items*> products = UnlockAllOf(kind);
    ASSERT_GE(products.size(), 2u);
    CreateGrid::instance->LoadTable({1, 1, 0}, kind, products[0], 3, false, false);
    EditGrid::instance->SelectCell(1, 1, false);
    EditSetProducts::instance->SetProducts(TableAt(1, 1));
    ui->ShowEdit();
    game.Frames(30);
    ChangeProduct::instance->SetChange(products[0], products[1]);
    game.Frames(30);
    ASSERT_TRUE(ChangeProduct::instance->pending());
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_FALSE(ChangeProduct::instance->pending());
    EXPECT_EQ(TableAt(1, 1)->item, products[0]);
    EXPECT_EQ(TableAt(1, 1)->actualProducts, 3);
    EXPECT_EQ(ui->actualState, UIState::Edit);
}

TEST(PlayerInterface, TheDecorationRowsChestLinkOpensTheChestsPage) {
    PhoneGame game("go-to-chest", 540, 960);
    ASSERT_TRUE(game.started);
    UIController* ui = UIController::instance;
    auto* row = FindComponent<DecorationButton>(ui->Decorations);
    ASSERT_NE(row, nullptr);
    ui->ShowDecorationsUI();
    game.Frames(30);
    row->GoToChest();
    game.Frames(30);
    EXPECT_EQ(ui->actualState, UIState::Achievements);
    EXPECT_TRUE(game.Find("Canvas/Windows/Achievements/Panel/Card/ChestsPage")->activeSelf());
    EXPECT_FALSE(game.Find("Canvas/Windows/Achievements/Panel/Card/AchievementsPage")->activeSelf());
}

// An empty table says so on the floor; a tap on the badge still opens the table.
TEST(PlayerInterface, AnEmptyTableWearsABadge) {
    PhoneGame game("empty-badge", 540, 960);
    ASSERT_TRUE(game.started);
    Table* kind = FirstKind();
    Items* product = ProductOf(kind);
    CreateGrid::instance->LoadTable({1, 1, 0}, kind, product, 0, false, false);
    CreateGrid::instance->LoadTable({2, 2, 0}, kind, product, 3, false, false);
    CreateGrid::instance->LoadTable({3, 1, 0}, kind, nullptr, 0, false, false);
    game.Frames(5);
    auto badge = [](int x, int y) { return TableAt(x, y)->gameObject->Find("EmptyBadge"); };
    ASSERT_NE(badge(1, 1), nullptr);
    EXPECT_TRUE(badge(1, 1)->activeSelf());
    EXPECT_FALSE(badge(2, 2)->activeSelf());
    EXPECT_TRUE(badge(3, 1)->activeSelf());  // no product at all

    // Selling the last unit brings it up; stocking takes it away.
    TableComponnent* stocked = TableAt(2, 2);
    for (int i = 0; i < 3; ++i) stocked->SellItem();
    EXPECT_TRUE(badge(2, 2)->activeSelf());
    EditSetProducts::instance->SetProducts(stocked);
    MoneyController::instance->money = 5000;
    EditSetProducts::instance->AddOneProduct();
    EXPECT_FALSE(badge(2, 2)->activeSelf());

    Vector3 s = Camera::main->WorldToScreenPoint(badge(1, 1)->transform().position());
    game.backend->Tap({s.x, s.y});
    game.Frames(3);
    EXPECT_EQ(UIController::instance->actualState, UIState::Edit);
    EXPECT_EQ(EditGrid::instance->x, 1);
    EXPECT_EQ(EditGrid::instance->y, 1);
}

// The carousel shows its neighbours inside its view on every phone, and a tap where a neighbour
// shows glides it to the middle; a tap on the centred card chooses it.
TEST(PlayerInterface, CarouselNeighboursShowAndATapCentresThem) {
    OnEveryPhone("carousel", [](PhoneGame& game) {
        Table* kind = FirstKind();
        std::vector<Items*> products = UnlockAllOf(kind);
        ASSERT_GE(products.size(), 4u);
        CreateGrid::instance->LoadTable({1, 1, 0}, kind, products[0], 2, false, false);
        EditGrid::instance->SelectCell(1, 1, false);
        EditSetProducts* panel = EditSetProducts::instance;
        panel->SetProducts(TableAt(1, 1));
        UIController::instance->ShowEdit();
        game.Frames(60);
        ScrollController* wheel = panel->scrollScript;
        ASSERT_GE(wheel->childs.size(), 3u);
        RectTransform* view = game.Find("Canvas/Windows/Edit/Panel/TablePage/Products")->GetComponent<RectTransform>();
        auto inView = [&](GameObject* g) {
            Vector2 c[4], m;
            view->GetScreenCorners(c);
            if (!HeadlessBackend::ScreenPointOf(g, m)) return false;
            return m.x > std::min(c[0].x, c[2].x) && m.x < std::max(c[0].x, c[2].x) && m.y > std::min(c[0].y, c[2].y) &&
                   m.y < std::max(c[0].y, c[2].y);
        };
        auto tapAt = [&](GameObject* g) {
            Vector2 m;
            ASSERT_TRUE(HeadlessBackend::ScreenPointOf(g, m));
            game.backend->Tap(m);
            game.Frames(120);
        };
        // It opens on the middle card, a neighbour on each side.
        GameObject* second = wheel->childs[1];
        EXPECT_EQ(wheel->index, 1);
        EXPECT_FALSE(second->GetComponent<ItemButton>()->center);
        EXPECT_TRUE(inView(wheel->childs[0]));
        EXPECT_TRUE(inView(wheel->childs[2]));
        // A tap on a neighbour brings it to the middle, with its own neighbour below.
        tapAt(wheel->childs[0]);
        EXPECT_EQ(wheel->index, 0);
        EXPECT_TRUE(inView(second));
        tapAt(second);
        EXPECT_EQ(wheel->index, 1);
        tapAt(wheel->childs[2]);
        EXPECT_EQ(wheel->index, 2);
        tapAt(second);
        EXPECT_EQ(wheel->index, 1);
        // The centred card asks before changing the table's product.
        tapAt(second);
        EXPECT_TRUE(ChangeProduct::instance->pending());
    });
}

namespace {
// Whether a player sees `g`: it and every parent are switched on and none is shrunk to nothing.
bool Seen(GameObject* g) {
    if (!g || !g->activeInHierarchy()) return false;
    for (GameObject* p = g; p; p = p->parent())
        if (p->transform().localScale.x == 0 || p->transform().localScale.y == 0) return false;
    return true;
}
}  // namespace

// Move mode shows the floor, its hint and its Done button, nothing else that floats over the
// floor; each way out brings everything back (the button exit leaves the bitcoin label hidden,
// as that exit always has). The tutorial's move step shows the move button alone.
TEST(PlayerInterface, MoveModeShowsOnlyTheFloorAndItsWayOut) {
    PhoneGame game("move-mode-hud", 540, 960);
    ASSERT_TRUE(game.started);
    SaleController::instance->GenerateSale();  // the badge shows the sale's product
    game.Frames(2);
    enum Piece { Badge, BadgeProduct, Popularity, Settings, Money, Bitcoin, Move, Shop, Menu, Done, kPieces };
    const char* paths[kPieces] = {"Canvas/SaleBadge/SaleButton",   "Canvas/SaleBadge/Label0",
                                  "Canvas/PopularityButton",       "Canvas/TopBar/SettingsButton",
                                  "Canvas/TopBar/MoneyLabel",      "Canvas/TopBar/BitcoinLabel",
                                  "Canvas/SideButtons/MoveButton", "Canvas/ShopMenu/ShopButton",
                                  "Canvas/Menu/AchievementsButton", "Canvas/Windows/MoveMode/Done"};
    const std::string playing = "111111111.";  // 1 seen, . hidden, per piece in order
    EditGrid* edit = EditGrid::instance;
    auto enter = [&] { ASSERT_TRUE(game.Tap(game.Find(paths[Move]))); };
    struct Row {
        const char* state;
        std::function<void()> run;
        std::string seen;
    };
    const Row rows[] = {
        {"playing", [] {}, playing},
        {"move mode", enter, ".........1"},
        {"left by Done", [&] { ASSERT_TRUE(game.Tap(game.Find(paths[Done]))); }, playing},
        {"move mode again", enter, ".........1"},
        {"left by the exit button", [&] { edit->CancelMoveModeButton(); }, "11111.111."},
        {"bitcoin label back", [&] { edit->cancel2(); }, playing},
        {"move mode once more", enter, ".........1"},
        {"left by the last exit", [&] { edit->CancelMoveMode(); }, playing},
        {"move mode by Back", enter, ".........1"},
        {"left by Back", [&] { game.Key(KeyCode::Escape); }, playing},
        {"tutorial's move step",
         [] {
             TutorialController* tutorial = TutorialController::instance;
             tutorial->StartTutorial();
             for (int step : {1, 2, 5}) tutorial->SetStep(step);  // 1 shows the money label, 2 hides the shop
         },
         "....1.1..."},
        // The tutorial's drag step holds Done back until the table has moved.
        {"tutorial in move mode", enter, ".........."},
    };
    for (const Row& row : rows) {
        row.run();
        game.Frames(3);
        std::string seen;
        for (const char* path : paths) seen += Seen(game.Find(path)) ? '1' : '.';
        EXPECT_EQ(seen, row.seen) << row.state << " (sale badge, its product, popularity, settings, money, bitcoin, "
                                             "move, shop, menu, Done)";
    }
}

// On every phone and in every shop's first view, the bottom row of buttons (and the move button
// in it) covers no square of the floor: a tap on any table the player sees reaches the table.
TEST(PlayerInterface, TheButtonRowLeavesTheFloorFree) {
    OnEveryPhone("button-row", [](PhoneGame& game) {
        EventSystem::LayoutAll(game.scene());
        std::vector<std::pair<std::string, RectTransform*>> buttons;
        for (const char* group : {"Canvas/Menu", "Canvas/ShopMenu", "Canvas/SideButtons"})
            for (auto& child : game.Find(group)->children())
                if (child->activeSelf() && child->GetComponent<Button>())
                    buttons.push_back({child->name, child->GetComponent<RectTransform>()});
        ASSERT_GE(buttons.size(), 6u);
        Camera* cam = Camera::main;
        for (const ShopData* shop : GameContent().shops()) {
            SCOPED_TRACE(shop->Name);
            cam->orthographicSize = shop->camera.startSize;
            cam->transform().localPosition = {shop->camera.startX, shop->camera.startY, cam->transform().localPosition.z};
            for (auto& [name, rt] : buttons) {
                Vector2 c[4];
                rt->GetScreenCorners(c);
                const float left = std::min(c[0].x, c[2].x), right = std::max(c[0].x, c[2].x);
                const float bottom = std::min(c[0].y, c[2].y), top = std::max(c[0].y, c[2].y);
                for (int x = 0; x < shop->x; ++x)
                    for (int y = 0; y < shop->y; ++y) {
                        // The square's hit volume is one unit around the cell's point.
                        Vector3 a = cam->WorldToScreenPoint({x - 0.5f, y - 0.5f, 0});
                        Vector3 b = cam->WorldToScreenPoint({x + 0.5f, y + 0.5f, 0});
                        const bool overlaps = std::min(a.x, b.x) < right && std::max(a.x, b.x) > left &&
                                              std::min(a.y, b.y) < top && std::max(a.y, b.y) > bottom;
                        EXPECT_FALSE(overlaps) << name << " covers square " << x << "," << y;
                        if (overlaps) goto nextButton;  // one finding per button is enough
                    }
            nextButton:;
            }
        }
    });
}
