/*
 * Assembles a runnable shop from plain code. The Floor constructor resets process-wide state,
 * makes the content records, then creates the scene objects and wires their public fields by hand.
 * A test may still adjust records or fields before it calls Begin, and then advances time with
 * Tick. The current scene, preferences store, clock and Links hooks are shared by the whole
 * process, so only one Floor should be alive at a time.
 */
#pragma once
// A small shop built in code for the floor, wallet, window and catalogue tests: two table kinds
// with products, a cell/table/decoration template, the wallet with its labels, the coins, the
// window controller with animated windows, and the catalogue.
#include <deque>
#include <memory>
#include <string>

#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/Links.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "floor/TableVisualHelper.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "progression/TableButton.h"
#include "ui/UIController.h"

namespace fixture {

// Content records made in code; the deque keeps addresses stable.
struct Content {
    // Pointers to these elements are handed out and kept in other records, such as a product's
    // table, so append freely but do not remove elements while the scene exists.
    std::deque<Table> tables;
    std::deque<Items> items;
    std::deque<Decoration> decors;
    std::deque<Sprite> sprites;

    SpriteRef NewSprite(const std::string& name) {
        sprites.push_back({});
        sprites.back().name = name;
        return &sprites.back();
    }
    // Only entry 0 of layerSprites is filled. Each sprite is added together with its position,
    // which keeps the two lists equally long; 3 layers sit at y 0, 0.1 and 0.2. The caller sets
    // the ID.
    Table* AddTable(const std::string& name, int price, int layerCount) {
        tables.push_back({});
        Table& t = tables.back();
        t.Name = name;
        t.price = price;
        t.Icon = NewSprite(name + "-icon");
        for (int i = 0; i < layerCount; ++i) {
            t.layerSprites[0].layers.push_back(NewSprite(name + "-layer" + std::to_string(i)));
            t.layerPos.push_back({0.f, 0.1f * static_cast<float>(i), 0});
        }
        return &t;
    }
    // Links both ways: the product points to its table and the table lists the product, so t must
    // not be null. The number of positions is the capacity: 3 gives x 0.1, 0.2 and 0.3.
    Items* AddItem(Table* t, const std::string& name, int price, int capacity) {
        items.push_back({});
        Items& p = items.back();
        p.Name = name;
        p.price = price;
        p.table = t;
        p.Icon = NewSprite(name + "-icon");
        p.productSprite = NewSprite(name + "-product");
        p.scale = {0.5f, 0.5f, 1};
        for (int j = 0; j < capacity; ++j) p.positions.push_back({0.1f + 0.1f * static_cast<float>(j), 0.2f, 0});
        t->tableItems.push_back(&p);
        return &p;
    }
    Decoration* AddDecor(const std::string& name, int price, int popularity) {
        decors.push_back({});
        Decoration& d = decors.back();
        d.Name = name;
        d.price = price;
        d.popularity = popularity;
        d.Icon = NewSprite(name + "-icon");
        d.decorPos = {0.1f, 0.2f, 0};
        d.decorScale = {0.8f, 0.8f, 1};
        return &d;
    }
};

// An animator that reacts to "Show"/"Hide" (and the other window triggers) with empty states.
inline Animator* AddWindowAnimator(GameObject* g) {
    // Every trigger gets its own target state, added before the transitions that name it. Hidden
    // is the default, so a window starts closed without a Hide having been triggered.
    auto* a = g->AddComponent<Animator>();
    for (const char* s : {"Shown", "Hidden", "Rewarded", "Unlocked", "Added", "Substracted", "Reset"})
        a->AddState(s, nullptr);
    a->AddTriggerTransition("Show", "Shown");
    a->AddTriggerTransition("Hide", "Hidden");
    a->AddTriggerTransition("Reward", "Rewarded");
    a->AddTriggerTransition("Unlock", "Unlocked");
    a->AddTriggerTransition("Add", "Added");
    a->AddTriggerTransition("Substract", "Substracted");
    a->AddTriggerTransition("Reset", "Reset");
    a->defaultState = "Hidden";
    return a;
}

// A placed-table template with `productSlots` product slots and `layerSlots` layer slots.
inline GameObject* MakeTableTemplate(GameObject* parent, int productSlots, int layerSlots) {
    // Ask for at least as many slots as the content needs. Floor takes 6 product and 4 layer
    // slots, while its own records have at most 5 positions and 3 layers.
    GameObject* t = parent->CreateChild("TableTemplate");
    auto* tc = t->AddComponent<TableComponnent>();
    tc->thisSprite = t->AddComponent<SpriteRenderer>();
    t->AddComponent<Animator>()->enabled = false;
    for (int i = 0; i < layerSlots; ++i) {
        GameObject* s = t->CreateChild("Layer" + std::to_string(i));
        // Layer slots rise in steps of 0.05, so four of them end at y 0.2. Product slots are given
        // no position here.
        s->transform().localPosition = {0, 0.05f * static_cast<float>(i + 1), 0};
        auto* h = s->AddComponent<TableVisualHelper>();
        h->type = HelpType::table;
        h->sprite = s->AddComponent<SpriteRenderer>();
        tc->tableSprites.push_back(h);
    }
    for (int j = 0; j < productSlots; ++j) {
        GameObject* s = t->CreateChild("Product" + std::to_string(j));
        auto* h = s->AddComponent<TableVisualHelper>();
        h->type = HelpType::item;
        h->sprite = s->AddComponent<SpriteRenderer>();
        tc->itemSprites.push_back(h);
    }
    t->SetActive(false);
    return t;
}

struct Floor {
    // The store and the content are declared before the scene so that they outlive it: members are
    // destroyed in reverse order, and components hold raw pointers to content records.
    PrefsStore prefs;
    Content content;
    std::unique_ptr<Scene> scene;
    // The scene owns the objects behind the pointers from here to shopContent. shops stays null
    // unless a shop list is requested, and Begin branches on that.
    CreateGrid* grid = nullptr;
    ShopsController* shops = nullptr;
    MoneyController* wallet = nullptr;
    CoinsController* coins = nullptr;
    UIController* ui = nullptr;
    CreateTablesUI* catalogue = nullptr;
    Text* moneyText = nullptr;
    Text* bitcoinText = nullptr;
    GameObject* shopContent = nullptr;

    Table* shelf = nullptr;
    Table* fridge = nullptr;
    Items* apple = nullptr;
    Items* pear = nullptr;
    Items* milk = nullptr;
    Decoration* plant = nullptr;

    // Sizes are in cells. With shops they describe the small one, and the big one gets two more
    // columns and one more row: 4 by 3 leads to 6 by 4.
    explicit Floor(int xSize = 4, int ySize = 3, bool withShops = false) {
        // Clears what an earlier test may have left behind before any object is made. The fixed
        // seed makes random results repeat from run to run.
        Links::ResetAll();
        PlayerPrefs::SetStore(&prefs);
        Time::Reset();
        Random::InitState(7);
        shelf = content.AddTable("Shelf", 100, 3);
        apple = content.AddItem(shelf, "Apple", 10, 5);
        pear = content.AddItem(shelf, "Pear", 20, 4);
        fridge = content.AddTable("Fridge", 300, 2);
        milk = content.AddItem(fridge, "Milk", 30, 3);
        plant = content.AddDecor("Plant", 200, 7);
        // Tables, products and decorations are numbered separately, so Shelf, Apple and Plant can
        // all be 1. Saved records refer to products by these numbers.
        shelf->ID = 1;
        fridge->ID = 2;
        apple->ID = 1;
        pear->ID = 2;
        milk->ID = 3;
        plant->ID = 1;

        scene = std::make_unique<Scene>(1, "floor-test");
        Scene::SetCurrent(scene.get());
        GameObject* cam = scene->CreateObject("Main Camera");
        cam->transform().localPosition = {0, 0, -10};
        cam->AddComponent<Camera>();

        GameObject* canvas = scene->CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();

        GameObject* uiObj = scene->CreateObject("UIController");
        ui = uiObj->AddComponent<UIController>();
        // The loop walks the addresses of the controller's fields, so assigning through f fills
        // the field itself. The two labels are included because they are animated too; their Text
        // components are added further down, which must come after this loop.
        for (GameObject** f : {&ui->Shop, &ui->Achievements, &ui->NewHouse, &ui->StartEnd, &ui->Unlock, &ui->Settings,
                               &ui->AdMoney, &ui->Rating, &ui->youtube, &ui->BitcoinAddUI, &ui->Apologize, &ui->Reward,
                               &ui->SalePopularity, &ui->SaleRenew, &ui->Decorations, &ui->MoneyLabel,
                               &ui->BitcoinLabel}) {
            *f = canvas->CreateChild("Window");
            (*f)->AddComponent<RectTransform>();
            AddWindowAnimator(*f);
        }
        ui->Edit = canvas->CreateChild("Edit");
        // Edit has a CanvasGroup at zero opacity in place of an animator, so it starts active but
        // invisible, whereas MoveMode starts inactive.
        ui->Edit->AddComponent<CanvasGroup>()->alpha = 0;
        ui->MoveMode = canvas->CreateChild("MoveMode");
        ui->MoveMode->SetActive(false);
        for (GameObject** f : {&ui->AchAnimButton, &ui->AchNormalButton, &ui->ShopAnimButton, &ui->ShopNormalButton})
            *f = canvas->CreateChild("Button");

        moneyText = ui->MoneyLabel->AddComponent<Text>();
        bitcoinText = ui->BitcoinLabel->AddComponent<Text>();
        GameObject* walletObj = scene->CreateObject("MoneyController");
        wallet = walletObj->AddComponent<MoneyController>();
        wallet->moneyText = moneyText;
        wallet->bitcoinText = bitcoinText;

        GameObject* coinsObj = canvas->CreateChild("Coins");
        coinsObj->AddComponent<RectTransform>()->Stretch();
        coins = coinsObj->AddComponent<CoinsController>();
        GameObject* coinTemplate = coinsObj->CreateChild("CoinTemplate");
        coinTemplate->AddComponent<RectTransform>();
        coinTemplate->AddComponent<Image>();
        coinTemplate->SetActive(false);
        coins->prefab = coinTemplate;
        GameObject* target = scene->CreateObject("CoinTarget");
        target->transform().localPosition = {500, 1800, 0};
        coins->coinsPos = target;
        coins->speed = 10;

        GameObject* gridObj = scene->CreateObject("Grid");
        grid = gridObj->AddComponent<CreateGrid>();
        grid->gridParent = scene->CreateObject("GridParent");
        GameObject* templates = scene->CreateObject("Templates");
        templates->SetActive(true);
        GameObject* cell = templates->CreateChild("CellTemplate");
        cell->AddComponent<SpriteRenderer>();
        cell->AddComponent<BoxCollider>()->size = {1, 1, 0.5f};
        cell->CreateChild("Square")->AddComponent<SpriteRenderer>();
        cell->SetActive(false);
        grid->gridPrefab = cell;
        grid->tablePrefab = MakeTableTemplate(templates, 6, 4);
        GameObject* decor = templates->CreateChild("DecorTemplate");
        auto* dc = decor->AddComponent<DecorComponent>();
        GameObject* pic = decor->CreateChild("Picture");
        dc->sprite = pic->AddComponent<SpriteRenderer>();
        // The sprite and the transform both belong to the Picture child, so moving or scaling the
        // picture leaves the decoration's root in place.
        dc->spriteTransform = pic;
        decor->SetActive(false);
        grid->decorPrefab = decor;

        GameObject* catObj = scene->CreateObject("CreateTablesUI");
        catalogue = catObj->AddComponent<CreateTablesUI>();
        // The flag beside each entry is true for locked content, so only Shelf and Apple are open
        // from the start. Order matters: product lists follow it.
        catalogue->tables = {{shelf, false}, {fridge, true}};
        catalogue->items = {{apple, false}, {pear, true}, {milk, true}};
        shopContent = canvas->CreateChild("ShopContent");
        shopContent->AddComponent<RectTransform>();
        catalogue->tableContent = shopContent;
        catalogue->tablePrefabUI = MakeRowTemplate(templates);

        if (withShops) {
            GameObject* shopsObj = scene->CreateObject("ShopsController");
            shops = shopsObj->AddComponent<ShopsController>();
            ShopsController::Shop small;
            small.x = xSize;
            small.y = ySize;
            small.parent = scene->CreateObject("SmallShop");
            small.frontShopTransform = small.parent->CreateChild("Front");
            small.inShopTransform = small.parent->CreateChild("In");
            // Starts as a copy of small, so each field that must differ has to be replaced.
            // Leaving out the parent and its two children would make both shops share the same
            // objects.
            ShopsController::Shop big = small;
            big.x = xSize + 2;
            big.y = ySize + 1;
            big.generateSquares = true;
            big.parent = scene->CreateObject("BigShop");
            big.frontShopTransform = big.parent->CreateChild("Front");
            big.inShopTransform = big.parent->CreateChild("In");
            shops->shops = {small, big};
        } else {
            grid->xSize = xSize;
            grid->ySize = ySize;
        }
    }

    static GameObject* MakeRowTemplate(GameObject* parent) {
        // The button's references point at the row's own children. Four product pictures are
        // enough here, as no kind in this fixture has more than two products.
        GameObject* row = parent->CreateChild("RowTemplate");
        row->AddComponent<RectTransform>();
        row->AddComponent<Image>();
        auto* b = row->AddComponent<TableButton>();
        b->tableText = row->CreateChild("Name")->AddComponent<Text>();
        b->price = row->CreateChild("Price")->AddComponent<Text>();
        b->sprite = row->CreateChild("Icon")->AddComponent<Image>();
        for (int i = 0; i < 4; ++i) b->productsImages.push_back(row->CreateChild("P" + std::to_string(i))->AddComponent<Image>());
        b->lockedTable = row->CreateChild("Locked");
        b->unlockedTable = row->CreateChild("Unlocked");
        row->SetActive(false);
        return row;
    }

    // Wakes and starts everything; without a shop list the grid is built directly.
    void Begin() {
        // One frame runs before the grid is built directly, so the components have been through
        // start-up by then. With a shop list, building the grid is left to the shops' side.
        scene->Begin();
        scene->Tick(1 / 60.f);
        if (!shops) grid->CreateNewGrid();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Tick(1 / 60.f);
    }
    void Occupy(int x, int y) {
        grid->LoadTable({static_cast<float>(x), static_cast<float>(y), 0}, shelf, nullptr, 0, false, false);
    }
    static std::string State(GameObject* window) {
        // Reads pending triggers, not the animator's state. Show is tested first, so it wins if
        // both are set; an empty string means neither is. The window must have an Animator, as the
        // pointer is used unchecked.
        auto* a = window->GetComponent<Animator>();
        if (a->IsTriggerSet("Show")) return "Show";
        if (a->IsTriggerSet("Hide")) return "Hide";
        return "";
    }

    ~Floor() {
        // The scene goes first, while the store, the hooks and the content still exist for
        // components that use them on destruction. The store pointer is cleared afterwards because
        // prefs is a member and the pointer would otherwise dangle.
        scene.reset();
        Scene::SetCurrent(nullptr);
        PlayerPrefs::SetStore(nullptr);
        Links::ResetAll();
        Time::Reset();
    }
};

}  // namespace fixture
