/*
 * Builds the floor's world objects and the interface around them from the content store's shops,
 * tables, items and settings. BuildFloor runs top to bottom: shop layouts, grid and inactive
 * templates first, then controllers, then the canvas with its top bar, menu and windows, and last
 * the coin layer. The helpers above it each build one piece and return it or one of its
 * components, and BuildFloor stores those pointers in the fields of CreateGrid, ShopsController,
 * MoneyController, UIController, CreateTablesUI and CoinsController. Order matters where a later
 * step reads an earlier one, as when the wallet's labels are refreshed after their texts exist.
 * Button callbacks look controllers up at the tap instead of capturing them.
 */
#include "scene/FloorBuilder.h"

#include <algorithm>
#include <memory>
#include <string>

#include "content/ContentStore.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "floor/TableVisualHelper.h"
#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "progression/TableButton.h"
#include "progression/UnlockController.h"
#include "scene/GameContent.h"
#include "scene/SceneBuilder.h"
#include "ui/UIController.h"

namespace {

using Build::Clip;
using Build::Keys;
using Build::Track;

// The two colours share a value but not a role: kDark fills the restart curtain, kText colours
// lettering on light cards, so either can change alone.
const Color kDark = Color::FromHex(0x1E2A3A);
const Color kText = Color::FromHex(0x1E2A3A);

// A short pop of the whole object: the money and bitcoin labels' "Add" and "Substract".
std::shared_ptr<AnimationClip> Pulse(const std::string& name, float peak) {
    // Both ends of the curve are 1, so the label is back at its normal size after 0.3 seconds. A
    // peak above 1 swells it and one below 1 shrinks it: 1.15 for an added amount, 0.9 for a
    // subtracted one.
    auto c = Clip(name, 0.3f);
    Track(*c, "", AnimProperty::Scale, Keys({{0, 1}, {0.12f, peak}, {0.3f, 1}}));
    return c;
}

Button* AddButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                  const std::string& sprite, const std::string& label, std::function<void()> onClick) {
    return Build::TextButton(parent, name, anchor, pos, size, sprite, label, std::move(onClick));
}

// The icon is inset by 18% on each side, so a 150 button carries a 96 picture. It ignores raycasts
// so that a tap on the picture reaches the button beneath. The child's name "Icon" matters:
// BuildFloor finds it by that name for the shop and achievements buttons.
Button* AddIconButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, float size,
                      const std::string& background, const std::string& icon, std::function<void()> onClick) {
    Button* b = AddButton(parent, name, anchor, pos, {size, size}, background, "", std::move(onClick));
    GameObject* i = Build::Stretch(b->gameObject, "Icon", size * 0.18f, size * 0.18f, size * 0.18f, size * 0.18f);
    Build::AddImage(i, icon)->raycastTarget = false;
    return b;
}

// Read afresh on each call, so a button built before or after the controller reaches whichever
// instance exists at the tap. It can be null, which is why the callbacks test it first.
UIController* UI() { return UIController::instance; }

// A window shell: full-screen dim, a card with a title and a close button.
GameObject* BuildWindow(GameObject* windows, const std::string& field, const std::string& title,
                        std::function<void()> close, bool reward = false, bool unlock = false,
                        Vector2 cardSize = {960, 1400}) {
    // The returned object is the outer one, which stays active and carries the animator; just its
    // Panel child is switched off at the end. Callers that add content reach the card through the
    // path "Panel/Card", so these two names must stay.
    GameObject* w = Build::Stretch(windows, field);
    Build::AddWindowAnimator(w, reward, unlock);
    GameObject* panel = Build::Stretch(w, "Panel");
    Build::AddImage(panel, "", Color{0, 0, 0, 0.55f});
    GameObject* card = Build::Rect(panel, "Card", {0.5f, 0.5f}, {0, 0}, cardSize);
    Build::AddImage(card, "ui_panel", Color::white(), Image::Type::Sliced);
    // The title's width follows the card: a 960 card leaves 740 for it and a 900 card leaves 680,
    // which keeps 110 free on either side.
    GameObject* t = Build::Rect(card, "Title", {0.5f, 1.f}, {0, -80}, {cardSize.x - 220, 110});
    Build::AddText(t, title, 64, kText)->bold = true;
    // An empty callback gives a window without a close button.
    if (close) AddIconButton(card, "Close", {1, 1}, {-70, -70}, 110, "ui_button_red", "icon_close", std::move(close));
    panel->SetActive(false);
    return w;
}

// Brings the saved shop number into the list's range: with three shops a saved 7 becomes 2 and a
// saved -1 becomes 0. The empty list is handled before the clamp, because std::clamp with an upper
// bound of -1 below its lower bound 0 is undefined. The 0 returned then is not a usable index, so
// callers must still check that the list has entries.
int CurrentShopIndex(size_t shopCount) {
    int i = PlayerPrefs::GetInt("actualShop", 0);
    if (shopCount == 0) return 0;
    return std::clamp(i, 0, static_cast<int>(shopCount) - 1);
}

// The renderer is returned so that a caller can switch it off or keep it in a component's field.
// The table and decoration templates pass no sprite and start blank.
SpriteRenderer* AddSprite(GameObject* g, SpriteRef sprite, int layer, int order) {
    auto* r = g->AddComponent<SpriteRenderer>();
    r->sprite = sprite;
    r->sortingLayer = layer;
    r->sortingOrder = order;
    return r;
}

// Building, floor, walls, front, door and sign of one shop, in the grid frame.
GameObject* BuildShopLayout(GameObject* parent, const ShopData& shop) {
    // The display name stands in when the shop has no asset name.
    GameObject* layout = parent->CreateChild(shop.assetName.empty() ? shop.Name : shop.assetName);
    // The shop's picture, read by the next-shop window; not drawn on the floor.
    AddSprite(layout, shop.parentSprite, SortingLayers::Background, 0)->enabled = false;
    // Cell centres lie on whole numbers, starting at (0, 0), so the floor's edges fall half a unit
    // outside the outer cells. For a shop 6 wide and 5 deep the front runs along y = -0.5 and the
    // wall along y = 4.5.
    GameObject* tiles = layout->CreateChild("FloorTiles");
    for (int x = 0; x < shop.x; ++x)
        for (int y = 0; y < shop.y; ++y) {
            GameObject* tile = tiles->CreateChild("Tile");
            tile->transform().localPosition = {static_cast<float>(x), static_cast<float>(y), 0};
            AddSprite(tile, shop.floorSprite, SortingLayers::Floor, -10);
        }
    GameObject* wall = layout->CreateChild("Wall");
    for (int x = 0; x < shop.x; ++x) {
        GameObject* w = wall->CreateChild("WallPart");
        w->transform().localPosition = {static_cast<float>(x), static_cast<float>(shop.y) - 0.5f, 0};
        AddSprite(w, shop.wallSprite, SortingLayers::Background, 5);
    }
    GameObject* front = layout->CreateChild("Front");
    for (int x = 0; x < shop.x; ++x) {
        // Leaves out the two front parts on either side of the entrance: an inShopPoint.x of 2.5
        // skips x = 2 and x = 3, and the door is centred between them at 2.5. The exact float
        // comparison works because halves are represented exactly. It needs a point that ends in
        // .5; with 3.0 it would compare against 2.5 and 3.5 and skip nothing.
        if (static_cast<float>(x) == shop.inShopPoint.x - 0.5f || static_cast<float>(x) == shop.inShopPoint.x + 0.5f)
            continue;  // the door's opening
        GameObject* f = front->CreateChild("FrontPart");
        f->transform().localPosition = {static_cast<float>(x), -0.5f, 0};
        AddSprite(f, shop.frontSprite, SortingLayers::Floor, 5);
    }
    GameObject* door = layout->CreateChild("Door");
    door->transform().localPosition = {shop.inShopPoint.x, -0.5f, 0};
    AddSprite(door, shop.doorSprite, SortingLayers::Floor, 6);
    GameObject* sign = layout->CreateChild("Sign");
    // The middle of cells 0 to x - 1, so a shop 6 wide has its sign at 2.5. Order 6 draws it over
    // the wall parts, which use 5 on the same layer.
    sign->transform().localPosition = {(static_cast<float>(shop.x) - 1) * 0.5f, static_cast<float>(shop.y) - 0.2f, 0};
    AddSprite(sign, shop.signSprite, SortingLayers::Background, 6);
    // BuildFloor finds this point and InShopPoint by name to fill the shop's transforms, so a
    // renamed child would leave those fields without a target.
    GameObject* frontPoint = layout->CreateChild("FrontShopPoint");
    frontPoint->transform().localPosition = shop.frontShopPoint;
    GameObject* inPoint = layout->CreateChild("InShopPoint");
    inPoint->transform().localPosition = shop.inShopPoint;
    return layout;
}

// The pattern for placed tables, handed to the grid as tablePrefab. Draw order on the shared layer
// stacks the root at 0, the layer slots from 1 and the product slots from 10. Nine layer slots
// therefore fit below the products: slot 8 gets order 9, while a tenth would tie with Product0.
GameObject* BuildTableTemplate(GameObject* templates, const SceneSettings& s) {
    GameObject* t = templates->CreateChild("Table");
    auto* tc = t->AddComponent<TableComponnent>();
    tc->thisSprite = AddSprite(t, nullptr, SortingLayers::Objects, 0);
    for (int i = 0; i < s.tableLayerSlots; ++i) {
        GameObject* slot = t->CreateChild("Layer" + std::to_string(i));
        auto* h = slot->AddComponent<TableVisualHelper>();
        h->type = HelpType::table;
        h->sprite = AddSprite(slot, nullptr, SortingLayers::Objects, 1 + i);
        // Slots are appended in order, so an index into tableSprites matches the number in the
        // child's name; itemSprites follows the same rule.
        tc->tableSprites.push_back(h);
    }
    for (int j = 0; j < s.tableProductSlots; ++j) {
        GameObject* slot = t->CreateChild("Product" + std::to_string(j));
        auto* h = slot->AddComponent<TableVisualHelper>();
        h->type = HelpType::item;
        h->sprite = AddSprite(slot, nullptr, SortingLayers::Objects, 10 + j);
        tc->itemSprites.push_back(h);
    }
    // Over the table's front, inside its own cell, so a tap on the badge opens the table.
    GameObject* badge = t->CreateChild("EmptyBadge");
    badge->transform().localPosition = {0, 0.05f, 0};
    AddSprite(badge, Assets::Sprite("badge_empty"), SortingLayers::Effects, 0);
    badge->SetActive(false);
    tc->emptyBadge = badge;
    // A small hop whenever the animator is switched on (a refill, the stocking panel showing
    // the table); at its end the animator switches itself off, ready for the next time.
    auto* anim = t->AddComponent<Animator>();
    auto hop = Clip("Hop", 0.3f);
    Track(*hop, "", AnimProperty::ScaleY, Keys({{0, 1}, {0.1f, 1.08f}, {0.3f, 1}}));
    // The event sits exactly at the clip's last key, so the scale is back at 1 before the animator
    // goes off.
    hop->events.push_back({0.3f, "TurnOffAnimator"});
    anim->AddState("Hop", hop);
    anim->defaultState = "Hop";
    // The animator is looked up through self, not captured, so the handler acts on the object
    // whose clip ended and not on this template. Play comes before the switch-off so that the next
    // enabling starts the hop from its first key.
    anim->BindEvent("TurnOffAnimator", [](GameObject* self) {
        if (auto* a = self->GetComponent<Animator>()) {
            a->Play("Hop");
            a->enabled = false;
        }
    });
    // Starts off, or the table would hop as soon as it became active.
    anim->enabled = false;
    return t;
}

// The picture sits on a child, so its transform can be adjusted apart from the object's own
// position. The component keeps both the renderer and that child.
GameObject* BuildDecorTemplate(GameObject* templates) {
    GameObject* d = templates->CreateChild("Decor");
    auto* dc = d->AddComponent<DecorComponent>();
    GameObject* pic = d->CreateChild("Picture");
    dc->sprite = AddSprite(pic, nullptr, SortingLayers::Objects, 0);
    dc->spriteTransform = pic;
    return d;
}

// One row of the shop window: unlocked look with the buy control, locked look with the
// research link.
GameObject* BuildRowTemplate(GameObject* parent, const SceneSettings& s) {
    // The row is 20 shorter than the tableContentHeight that the catalogue also receives, so rows
    // set at that pitch have a gap of 20 between them.
    const float h = s.tableContentHeight - 20;
    GameObject* row = Build::Rect(parent, "Row", {0.5f, 1}, {0, 0}, {840, h});
    Build::AddImage(row, "ui_row", Color::white(), Image::Type::Sliced);
    auto* b = row->AddComponent<TableButton>();
    b->colorLocked = s.colorLocked;
    b->colorUnlocked = s.colorUnlocked;
    GameObject* icon = Build::Rect(row, "Icon", {0, 0.5f}, {110, 10}, {170, 170});
    b->sprite = Build::AddImage(icon, "");
    b->sprite->preserveAspect = true;
    b->sprite->raycastTarget = false;
    // Centred at 480 and 540 wide, the name spans 210 to 750, while the picture ends at 195.
    GameObject* name = Build::Rect(row, "Name", {0, 1}, {480, -45}, {540, 70}, {0.5f, 0.5f});  // clear of the picture
    b->tableText = Build::AddText(name, "", 44, kText, TextAnchor::MiddleLeft);
    b->tableText->bold = true;
    b->tableText->wrap = false;  // a long name shrinks on its line instead of running into the icons
    b->tableText->autoSize = true;
    b->tableText->minSize = 36;
    GameObject* price = Build::Rect(row, "Price", {0, 0}, {110, 40}, {200, 60});
    b->price = Build::AddText(price, "", 40, Color::FromHex(0x0A5A28));
    b->price->bold = true;
    GameObject* products = Build::Rect(row, "Products", {0, 0.5f}, {420, -5}, {400, 90});
    // Four fixed picture slots, 80 wide at a step of 95: their centres are 50, 145, 240 and 335,
    // so the last one ends at 375, inside the 400 wide strip, with 15 between neighbours.
    for (int i = 0; i < 4; ++i) {
        GameObject* p = Build::Rect(products, "P" + std::to_string(i), {0, 0.5f}, {50 + 95.f * i, 0}, {80, 80});
        Image* im = Build::AddImage(p, "");
        im->preserveAspect = true;
        im->raycastTarget = false;
        b->productsImages.push_back(im);
    }
    // The two looks are full-size groups laid over the same row, and TableButton holds both so
    // that one can be swapped for the other. The template starts with the unlocked look showing
    // and the locked one hidden.
    GameObject* unlocked = Build::Stretch(row, "Unlocked");
    b->unlockedTable = unlocked;
    // Neither this button nor the research button gets a click handler here; both are handed to
    // TableButton through its fields.
    b->buyButton = AddButton(unlocked, "Buy", {1, 0}, {-110, 55}, {190, 90}, "ui_button", "Buy", nullptr);
    b->buyButton->clickSoundOnPress = false;  // buying plays the button sound itself
    GameObject* locked = Build::Stretch(row, "Locked");
    b->lockedTable = locked;
    GameObject* lockIcon = Build::Rect(locked, "LockIcon", {0, 0.5f}, {110, 10}, {90, 90});
    Build::AddImage(lockIcon, "icon_lock")->raycastTarget = false;
    b->researchButton = AddButton(locked, "Research", {1, 0}, {-120, 55}, {220, 90}, "ui_button_purple", "Research", nullptr);
    locked->SetActive(false);
    return row;
}

GameObject* BuildCurrencyLabel(GameObject* bar, const std::string& name, float x, const std::string& icon,
                               Text*& text, std::function<void()> add) {
    // The text component goes back through the reference parameter, straight into the wallet's
    // moneyText or bitcoinText, while the label itself is returned for the UI controller.
    GameObject* label = Build::Rect(bar, name, {0, 0.5f}, {x, 0}, {440, 110});
    Build::AddImage(label, "ui_panel_dark", Color::white(), Image::Type::Sliced);
    auto* a = label->AddComponent<Animator>();
    // Unscaled time lets the pops play even when the game's time scale is zero.
    a->unscaledTime = true;
    a->AddState("Idle", nullptr);
    a->AddState("Added", Pulse("Add", 1.15f));
    a->AddState("Substracted", Pulse("Substract", 0.9f));
    // The trigger names are looked up as strings, so "Add" and "Substract" must match the code
    // that fires them, spelling included.
    a->AddTriggerTransition("Add", "Added");
    a->AddTriggerTransition("Substract", "Substracted");
    a->defaultState = "Idle";
    GameObject* ic = Build::Rect(label, "Icon", {0, 0.5f}, {50, 0}, {70, 70});
    Build::AddImage(ic, icon)->raycastTarget = false;
    // Room for the ten digits of the largest amount a wallet holds at 12 sp, clear of the +.
    GameObject* t = Build::Rect(label, "Text", {0, 0.5f}, {216, 0}, {256, 90});
    text = Build::AddText(t, "0", 52, Color::white());
    text->bold = true;
    text->autoSize = true;
    text->minSize = 36;
    AddIconButton(label, "AddButton", {1, 0.5f}, {-48, 0}, 80, "ui_button", "icon_plus", std::move(add));
    return label;
}

}  // namespace

// With an empty shop list this still builds the grid, controllers and interface; it makes no
// layouts, leaves the camera where it is and gives the cell's square no sprite. The Edit and
// MoveMode shells are left empty for BuildEditMode, which therefore has to run afterwards.
void BuildFloor(Scene& scene) {
    ContentStore& content = GameContent();
    const SceneSettings& settings = content.settings();
    const auto& shopList = content.shops();
    // The saved shop decides the square's sprite and the camera's start, while layouts are built
    // for every shop in the list.
    const int current = CurrentShopIndex(shopList.size());

    // ---- World: shop layouts, the grid and the placed-object templates ----
    GameObject* floor = scene.CreateObject("Floor");
    GameObject* shopsRoot = floor->CreateChild("Shops");
    GameObject* gridObj = floor->CreateChild("Grid");
    auto* grid = gridObj->AddComponent<CreateGrid>();
    grid->gridParent = gridObj->CreateChild("Cells");

    GameObject* templates = floor->CreateChild("Templates");
    // The parent is inactive and the templates' own flags stay on, so they are neither drawn nor
    // updated here, while a copy placed under an active parent shows at once.
    templates->SetActive(false);
    GameObject* cell = templates->CreateChild("Cell");
    AddSprite(cell, settings.gridSprite, SortingLayers::Floor, 1);
    // The collider covers one whole cell, matching the one-unit spacing of the floor tiles, so
    // neighbouring cells meet without a gap.
    cell->AddComponent<BoxCollider>()->size = {1, 1, 0.2f};
    GameObject* square = cell->CreateChild("Square");
    // Order -5 puts the square over the floor tiles at -10 and under the cell's own grid sprite at
    // 1. The empty check guards the index, since current is 0 even when there is no shop.
    AddSprite(square, shopList.empty() ? nullptr : shopList[current]->floorSquareSprite, SortingLayers::Floor, -5);
    grid->gridPrefab = cell;
    grid->tablePrefab = BuildTableTemplate(templates, settings);
    grid->decorPrefab = BuildDecorTemplate(templates);

    GameObject* controllers = scene.CreateObject("Controllers");
    auto* shops = controllers->CreateChild("ShopsController")->AddComponent<ShopsController>();
    // Entries are added in the content's order, so a saved shop number means the same shop here
    // and in the content list.
    for (const ShopData* s : shopList) {
        GameObject* layout = BuildShopLayout(shopsRoot, *s);
        ShopsController::Shop shop;
        shop.sellProducts = s->sellProducts;
        shop.parent = layout;
        shop.frontShopTransform = layout->Find("FrontShopPoint");
        shop.inShopTransform = layout->Find("InShopPoint");
        shop.x = s->x;
        shop.y = s->y;
        shop.generateSquares = s->generateSquares;
        shop.price = s->price;
        shops->shops.push_back(shop);
    }

    // Just x, y and the view size come from the shop's settings; the camera keeps its z, so its
    // depth in front of the scene is unchanged.
    if (Camera* cam = scene.mainCamera(); cam && !shopList.empty()) {
        const CameraBounds& b = shopList[current]->camera;
        cam->transform().localPosition = {b.startX, b.startY, cam->transform().localPosition.z};
        cam->orthographicSize = b.startSize;
    }

    // ---- Controllers without a look of their own ----
    auto* wallet = controllers->CreateChild("MoneyController")->AddComponent<MoneyController>();
    // The amounts are set before any label exists; the two update calls after the top bar is built
    // put them on screen.
    wallet->money = settings.startMoney;
    wallet->bitcoin = settings.startBitcoin;
    auto* ui = controllers->CreateChild("UIController")->AddComponent<UIController>();
    auto* catalogue = controllers->CreateChild("CreateTablesUI")->AddComponent<CreateTablesUI>();
    // Each table and item is stored with whether it starts locked, as answered by the content
    // store at build time.
    for (Table* t : content.tables()) catalogue->tables.push_back({t, content.StartsLocked(t)});
    for (Items* p : content.items()) catalogue->items.push_back({p, content.StartsLocked(p)});
    catalogue->tableContentHeight = settings.tableContentHeight;

    // ---- Interface ----
    GameObject* canvas = scene.Find("Canvas");
    // A canvas already in the scene is reused, so the interface does not end up split over two.
    if (!canvas) canvas = Build::Canvas(scene, "Canvas");

    // The bar's 1080 units are shared out by hand: the money label spans 15 to 455, the bitcoin
    // label 465 to 905 and the settings button 952 to 1062. A wider label needs the other
    // positions moved too.
    GameObject* topBar = Build::Rect(canvas, "TopBar", {0.5f, 1}, {0, -90}, {1080, 150});
    GameObject* moneyLabel = BuildCurrencyLabel(topBar, "MoneyLabel", 235, "coin", wallet->moneyText,
                                                [] { if (UI()) UI()->ShowAdMoneyUI(); });
    GameObject* bitcoinLabel = BuildCurrencyLabel(topBar, "BitcoinLabel", 685, "btc", wallet->bitcoinText,
                                                  [] { if (UI()) UI()->ShowBitcoinAddUI(); });
    ui->MoneyLabel = moneyLabel;
    ui->BitcoinLabel = bitcoinLabel;
    // This can run only now, because the two label builders above are what fill moneyText and
    // bitcoinText.
    wallet->UpdateMoneyUI();
    wallet->UpdateBitcoinUI();
    AddIconButton(topBar, "SettingsButton", {1, 0.5f}, {-73, 0}, 110, "ui_button_grey", "icon_settings",
                  [] { if (UI()) UI()->ShowSettingsUI(); });

    namespace Row = Build::MenuRow;
    // Positions along the row come from Row::X for this group and for the separate shop button
    // alike, which keeps all five buttons in one line.
    GameObject* menu = Build::Rect(canvas, "Menu", {0.5f, 0}, {0, Row::y}, {1080, 200});
    // The shop button has its own group: the tutorial shows it while the rest of the menu is
    // shrunk away, and it shrinks with the side buttons while objects are being moved.
    GameObject* shopMenu = Build::Rect(canvas, "ShopMenu", {0.5f, 0}, {Row::X(Row::Shop), Row::y}, {200, 200});
    Button* shopButton = AddIconButton(shopMenu, "ShopButton", {0.5f, 0.5f}, {0, 0}, 170, "ui_button_yellow",
                                       "icon_shop", [] {
                                           // Rows show what chests and achievements unlocked since.
                                           if (CreateTablesUI::instance) CreateTablesUI::instance->UpdateTableUI();
                                           // The window opens after the refresh, so it never
                                           // appears with outdated rows.
                                           if (UI()) UI()->ShowShopUI();
                                       });
    // Plain and pulsing looks of the shop and achievements buttons.
    auto looks = [](Button* b, GameObject*& normal, GameObject*& pulsing) {
        // Turns the button's icon into a pair of looks and stores both in the caller's fields. It
        // depends on the child still being called "Icon" and renames it, so it can run just once
        // per button, after AddIconButton.
        normal = b->gameObject->Find("Icon");
        normal->name = "Normal";
        pulsing = Build::Stretch(b->gameObject, "Anim", 20, 20, 20, 20);
        Image* im = Build::AddImage(pulsing, "");
        im->sprite = normal->GetComponent<Image>()->sprite;
        im->raycastTarget = false;
        auto* a = pulsing->AddComponent<Animator>();
        a->unscaledTime = true;
        auto beat = Clip("Pulse", 0.8f);
        // The first and last keys are both 1, so the loop repeats without a jump.
        beat->loop = true;
        Track(*beat, "", AnimProperty::Scale, Keys({{0, 1}, {0.4f, 1.18f}, {0.8f, 1}}));
        a->AddState("Pulse", beat);
        a->defaultState = "Pulse";
        // The pulsing look starts hidden, leaving the plain one visible; whoever shows one has to
        // hide the other, or they overlap.
        pulsing->SetActive(false);
    };
    looks(shopButton, ui->ShopNormalButton, ui->ShopAnimButton);
    AddIconButton(menu, "DecorationsButton", {0.5f, 0.5f}, {Row::X(Row::Decor), 0}, 150, "ui_button_blue", "icon_decor",
                  [] { if (UI()) UI()->ShowDecorationsUI(); });
    Button* achButton = AddIconButton(menu, "AchievementsButton", {0.5f, 0.5f}, {Row::X(Row::Goals), 0}, 150, "ui_button_blue",
                                      "icon_achievements", [] { if (UI()) UI()->ShowAchievementsUI(); });
    looks(achButton, ui->AchNormalButton, ui->AchAnimButton);
    AddIconButton(menu, "UnlockButton", {0.5f, 0.5f}, {Row::X(Row::Unlocks), 0}, 150, "ui_button_blue", "icon_popularity",
                  [] {
                      // A bought row must show its bought look, or a second tap would pay again.
                      if (UnlockController::instance) UnlockController::instance->UpdateUnlockableUI();
                      if (UI()) UI()->ShowUnlockUI();
                  });
    AddIconButton(menu, "NewHouseButton", {0.5f, 0.5f}, {Row::X(Row::NextShop), 0}, 150, "ui_button_blue", "icon_star",
                  [] { if (UI()) UI()->ShowNewHouseUI(); });
    Build::Caption(shopButton->gameObject, "Shop");
    Build::Caption(menu->Find("DecorationsButton"), "Decor");
    Build::Caption(achButton->gameObject, "Goals");
    Build::Caption(menu->Find("UnlockButton"), "Unlocks");
    // The row's last caption is its longest: it ends a little inside the screen's edge instead of
    // centring under its button, where a wider font (the browser's) would cut its last letter.
    Text* nextShop = Build::Caption(menu->Find("NewHouseButton"), "Next shop");
    nextShop->alignment = TextAnchor::MiddleRight;
    nextShop->gameObject->GetComponent<RectTransform>()->anchoredPosition.x = -18;

    // ---- Windows ----
    GameObject* windows = Build::Stretch(canvas, "Windows");
    // The edit shell is hidden through its group while the object stays active. Alpha alone would
    // leave an invisible panel that still catches taps, so interaction and raycast blocking are
    // turned off too, and all three must be restored to show it. MoveMode below is hidden by
    // deactivation instead.
    GameObject* edit = Build::Rect(windows, "Edit", {0.5f, 0}, {0, 150}, {1080, 300});
    auto* group = edit->AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
    ui->Edit = edit;
    GameObject* move = Build::Rect(windows, "MoveMode", {0.5f, 0}, {0, 150}, {1080, 300});
    move->SetActive(false);
    ui->MoveMode = move;

    ui->Shop = BuildWindow(windows, "Shop", "Shop", [] { if (UI()) UI()->HideShopUI(); });
    ui->Unlock = BuildWindow(windows, "Unlock", "Popularity", [] { if (UI()) UI()->HideUnlockUI(); });
    // The two flags after the callback go to the window's animator, first reward, then unlock.
    // This window uses unlock; Achievements and Reward use the first.
    ui->NewHouse = BuildWindow(windows, "NewHouse", "Next shop", [] { if (UI()) UI()->HideNewHouseUI(); }, false, true);
    ui->Achievements = BuildWindow(windows, "Achievements", "Achievements",
                                   [] { if (UI()) UI()->HideAchievementsUI(); }, true);
    ui->Settings = BuildWindow(windows, "Settings", "Settings", [] { if (UI()) UI()->HideSettingsUI(); }, false, false,
                               {960, 1560});
    ui->AdMoney = BuildWindow(windows, "AdMoney", "Free money", [] { if (UI()) UI()->HideAdMoneyUI(); }, false, false,
                              {900, 900});
    {
        // BuildWindow returns the outer object, so the card is fetched by path. Its panel is
        // inactive at this point, and the content added here stays hidden with it.
        GameObject* adCard = ui->AdMoney->Find("Panel/Card");
        Build::AddImage(Build::Rect(adCard, "Picture", {0.5f, 0.5f}, {0, 110}, {220, 220}), "money")->raycastTarget = false;
        Build::AddText(Build::Rect(adCard, "Text", {0.5f, 0.5f}, {0, -80}, {760, 130}),
                       "Short on money? Watch a short video and get 125$.", 44, kText);
        // The 125 in this label and in the text above is plain wording, while the payment itself
        // is left to WatchAd, so a changed reward has to be changed in both places.
        AddButton(adCard, "Watch", {0.5f, 0}, {0, 150}, {520, 130}, "ui_button", "Watch for 125$",
                  [] { if (MoneyController::instance) MoneyController::instance->WatchAd(); });
    }
    ui->Rating = BuildWindow(windows, "Rating", "Rate us", [] { if (UI()) UI()->HideRatingUI(); }, false, false,
                             {900, 900});
    ui->youtube = BuildWindow(windows, "youtube", "Video channel", [] { if (UI()) UI()->HideYtUI(); }, false, false,
                              {900, 900});
    ui->BitcoinAddUI = BuildWindow(windows, "BitcoinAddUI", "Bitcoins", [] { if (UI()) UI()->HideBitcoinAddUI(); });
    ui->Reward = BuildWindow(windows, "Reward", "Reward", [] { if (UI()) UI()->HideRewardUI(); }, true);
    ui->Apologize = BuildWindow(windows, "Apologize", "Sorry", [] { if (UI()) UI()->HideApologizeUI(); }, false,
                                false, {900, 900});
    {
        // Shown when the saved achievements fall behind what the floor already holds.
        GameObject* sorry = ui->Apologize->Find("Panel/Card");
        Build::AddImage(Build::Rect(sorry, "Picture", {0.5f, 0.5f}, {0, 150}, {180, 180}), "icon_achievements")
            ->raycastTarget = false;
        Text* text = Build::AddText(Build::Rect(sorry, "Text", {0.5f, 0.5f}, {0, -70}, {760, 240}),
                                    "Your shop already has what some achievements would give, so your goals have moved "
                                    "on to the next one.",
                                    44, kText);
        // The message starts at size 44 and may shrink to 36 to fit its 760 by 240 box.
        text->autoSize = true;
        text->minSize = 36;
        AddButton(sorry, "Ok", {0.5f, 0}, {0, 150}, {400, 130}, "ui_button", "OK", [] { if (UI()) UI()->HideApologizeUI(); });
    }
    ui->SalePopularity = BuildWindow(windows, "SalePopularity", "Sale", [] { if (UI()) UI()->HideSalePopularityUI(); });
    ui->SaleRenew = BuildWindow(windows, "SaleRenew", "Renew sale", [] { if (UI()) UI()->HideSaleRenewUI(); }, false,
                                false, {900, 900});
    ui->Decorations = BuildWindow(windows, "Decorations", "Decorations", [] { if (UI()) UI()->HideDecorationsUI(); });
    // The restart curtain: "Reset" covers the screen; its end hands over to the restart.
    GameObject* curtain = Build::Stretch(windows, "StartEnd");
    {
        // The animator sits on the outer object because Panel is inactive until the curtain falls
        // and could not run one itself. Unscaled time lets the curtain close while the game is
        // paused.
        auto* a = curtain->AddComponent<Animator>();
        a->unscaledTime = true;
        auto idle = Clip("Open", 0.01f);
        // The resting clip holds Panel inactive, so the curtain neither covers the screen nor
        // takes taps until "Reset" is triggered.
        Track(*idle, "Panel", AnimProperty::Active, AnimationCurve::Constant(0, 0.01f, 0));
        auto reset = Clip("Reset", 0.6f);
        Track(*reset, "Panel", AnimProperty::Active, AnimationCurve::Constant(0, 0.6f, 1));
        // The cover is opaque from 0.5 seconds and held for another 0.1, so the RestartScene event
        // at 0.6 fires when nothing of the old scene can be seen.
        Track(*reset, "Panel", AnimProperty::Alpha, Keys({{0, 0}, {0.5f, 1}, {0.6f, 1}}));
        reset->events.push_back({0.6f, "RestartScene"});
        a->AddState("Open", idle);
        a->AddState("Closing", reset);
        a->AddTriggerTransition("Reset", "Closing");
        a->defaultState = "Open";
        GameObject* cover = Build::Stretch(curtain, "Panel");
        Build::AddImage(cover, "", kDark);
        // The group lets the whole cover fade as one through the clip's alpha track.
        cover->AddComponent<CanvasGroup>();
        cover->SetActive(false);
    }
    ui->StartEnd = curtain;

    // The shop window's list.
    GameObject* card = ui->Shop->Find("Panel/Card");
    GameObject* scroll = Build::Rect(card, "Scroll", {0.5f, 0.5f}, {0, -60}, {880, 1180});
    // An almost invisible image gives the scroll area a surface to receive drags in the gaps
    // between rows; the mask added next clips rows that run past its edges.
    Build::AddImage(scroll, "", Color{1, 1, 1, 0.01f});
    scroll->AddComponent<RectMask2D>();
    auto* sr = scroll->AddComponent<ScrollRect>();
    // Anchored and pivoted at the top centre, so a taller list grows downwards and its first row
    // stays at the top. The 840 wide rows reach past its 650 on both sides but fit the 880 wide
    // scroll area.
    GameObject* list = Build::Rect(scroll, "Content", {0.5f, 1}, {0, 0}, {650, 100}, {0.5f, 1});
    sr->content = list->GetComponent<RectTransform>();
    catalogue->tableContent = list;
    GameObject* rowTemplates = card->CreateChild("Templates");
    // CreateChild gives a plain object, and the interface row below it needs a parent with a
    // RectTransform. As with the world templates, the inactive parent keeps the pattern out of
    // sight.
    rowTemplates->AddComponent<RectTransform>();
    rowTemplates->SetActive(false);
    catalogue->tablePrefabUI = BuildRowTemplate(rowTemplates, settings);

    // ---- Coins, above every window ----
    GameObject* effects = Build::Canvas(scene, "Effects", 50);
    // Coins live on their own canvas with order 50, so they are drawn over the windows whatever
    // order those were added in.
    GameObject* coinsObj = Build::Stretch(effects, "Coins");
    auto* coins = coinsObj->AddComponent<CoinsController>();
    coins->prefabsCount = settings.coinPoolSize;
    coins->speed = settings.coinSpeed;
    GameObject* coinTemplate = Build::Rect(coinsObj, "CoinTemplate", {0, 0}, {0, 0}, {80, 80});
    Image* coinImage = Build::AddImage(coinTemplate, "");
    coinImage->sprite = settings.coinSprite;
    // Without this, a coin passing over a button would catch the tap meant for it, since this
    // canvas lies on top.
    coinImage->raycastTarget = false;
    coinTemplate->SetActive(false);
    coins->prefab = coinTemplate;
    // The money label must already be built here, and its picture must keep the name "Icon",
    // because the coins take their position reference from it.
    coins->coinsPos = moneyLabel->Find("Icon");
}
