#include "scene/EditBuilder.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "content/ContentStore.h"
#include "content/SceneSettings.h"
#include "floor/ChangeProduct.h"
#include "floor/EditGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/EditUI.h"
#include "floor/ItemButton.h"
#include "persistence/SaveController.h"
#include "platform/Animator.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "scene/GameContent.h"
#include "scene/SceneBuilder.h"
#include "ui/ScrollController.h"
#include "ui/UIController.h"

namespace {

using Build::Clip;
using Build::Keys;
using Build::Track;

const Color kText = Color::FromHex(0x1E2A3A);
// The carousel's spacing: a neighbour sits this far from the middle, at half size and shifted
// sideways by as much, so one shows above and one below the centred card.
const float kButtonSpacing = 200.f;

EditGrid* Edit() { return EditGrid::instance; }
EditSetProducts* Panel() { return EditSetProducts::instance; }
ChangeProduct* Change() { return ChangeProduct::instance; }

// Shows `hint` while none of `list`'s children is shown.
class HintWhenEmpty : public Behaviour<HintWhenEmpty> {
public:
    void Watch(GameObject* list, GameObject* hint) {
        list_ = list;
        hint_ = hint;
    }
    void RemapReferences(const CloneMap& m) override {
        m.Remap(list_);
        m.Remap(hint_);
    }
    void Update() override {
        if (!list_ || !hint_) return;
        bool any = false;
        for (auto& child : list_->children()) any = any || child->activeSelf();
        if (hint_->activeSelf() == any) hint_->SetActive(!any);
    }

private:
    GameObject* list_ = nullptr;
    GameObject* hint_ = nullptr;
};

GameObject* FindOrCreateRoot(Scene& scene, const std::string& name) {
    if (GameObject* g = scene.Find(name)) return g;
    return scene.CreateObject(name);
}

GameObject* FindOrCreateRect(GameObject* parent, const std::string& name) {
    if (GameObject* g = parent->Find(name)) return g;
    return Build::Stretch(parent, name);
}

Text* Label(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& text, float fontSize, TextAnchor align = TextAnchor::MiddleCenter) {
    return Build::Label(parent, name, anchor, pos, size, text, fontSize, kText, align);
}

Button* AddButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                  const std::string& background, const std::string& icon, std::function<void()> onClick,
                  Text** label = nullptr) {
    GameObject* g = Build::Rect(parent, name, anchor, pos, size);
    Build::AddImage(g, background, Color::white(), Image::Type::Sliced);
    auto* b = g->AddComponent<Button>();
    if (!icon.empty()) {
        const float s = std::min(size.x, size.y) * 0.55f;
        GameObject* i = Build::Rect(g, "Icon", {0.5f, label ? 0.62f : 0.5f}, {0, 0}, {s, s});
        Build::AddImage(i, icon)->raycastTarget = false;
    }
    if (label) {
        GameObject* t = Build::Rect(g, "Text", {0.5f, 0.18f}, {0, 0}, {size.x - 16, 48});
        *label = Build::AddText(t, "-", 36, Color::white());
        (*label)->bold = true;
        (*label)->autoSize = true;
        (*label)->minSize = 36;  // 12 sp
    }
    Build::HitPad(g);  // a finger needs 50 dp, whatever the button looks like
    if (onClick) b->onClick.AddListener(std::move(onClick));
    return b;
}

void BuildProductButton(GameObject* content, int i) {
    GameObject* b = Build::Rect(content, "Product" + std::to_string(i), {0.5f, 0.5f}, {0, -kButtonSpacing * i},
                                {256, 215});
    auto* ib = b->AddComponent<ItemButton>();
    ib->myImg = Build::AddImage(b, "ui_card", Color::white(), Image::Type::Sliced);
    ib->saleColor = GameContent().settings().saleColor;
    b->AddComponent<CanvasGroup>();
    auto* press = b->AddComponent<Button>();
    press->onClick.AddListener([ib] { ib->OnClick(); });
    press->clickSoundOnPress = false;  // choosing a product plays the button sound itself
    GameObject* icon = Build::Rect(b, "Icon", {0.5f, 0}, {0, 88}, {64, 64});
    ib->sprite = Build::AddImage(icon, "");
    ib->sprite->raycastTarget = false;
    ib->sprite->preserveAspect = true;
    // Two lines for the long names ("Mechanical Keyboard"), clear of the card's rounded edge.
    ib->nameText = Label(b, "Name", {0.5f, 1}, {0, -50}, {236, 84}, "", 36);
    ib->price = Label(b, "Price", {0.5f, 0}, {0, 31}, {236, 44}, "", 36);
    ib->price->bold = true;
    b->SetActive(false);
}

void BuildTablePage(EditSetProducts* panel, GameObject* page, int productButtons, float carouselSpeed) {
    GameObject* iconObj = Build::Rect(page, "ProductIcon", {0, 1}, {130, -150}, {170, 170});
    panel->iconOfProduct = Build::AddImage(iconObj, "");
    panel->iconOfProduct->raycastTarget = false;
    panel->textOfProduct = Label(page, "ProductName", {0, 1}, {420, -100}, {390, 70}, "No product", 52);
    panel->textOfProduct->bold = true;
    panel->ammountText = Label(page, "Ammount", {0, 1}, {420, -175}, {390, 60}, "-/-", 46);
    Label(page, "BuyCaption", {0, 1}, {300, -270}, {200, 50}, "Buy", 36);
    panel->buyPriceText = Label(page, "BuyPrice", {0, 1}, {300, -320}, {200, 55}, "-", 44);
    Label(page, "SellCaption", {0, 1}, {520, -270}, {200, 50}, "Sells for", 36);
    panel->sellPriceText = Label(page, "SellPrice", {0, 1}, {520, -320}, {200, 55}, "-", 44);

    const Vector2 size{170, 170};
    panel->RefillButton = AddButton(page, "Refill", {0, 0}, {115, 120}, size, "ui_button_yellow", "icon_refill",
                                    [] { if (Panel()) Panel()->RefillAllProducts(); }, &panel->RefillText);
    panel->AddButton = AddButton(page, "Add", {0, 0}, {300, 120}, size, "ui_button_blue", "icon_plus",
                                 [] { if (Panel()) Panel()->AddOneProduct(); }, &panel->AddText);
    panel->SellButton = AddButton(page, "Sell", {0, 0}, {485, 120}, size, "ui_button_red", "icon_sell",
                                  [] { if (Edit()) Edit()->SellItem(); }, &panel->SellTableText);
    // Mirror under the product's picture, the switch in the middle row: the space above the
    // refill button stays free for the tutorial's hand.
    AddButton(page, "Mirror", {0, 0}, {115, 470}, {130, 130}, "ui_button_purple", "icon_mirror",
              [] { if (Panel()) Panel()->RotateTable(); });

    GameObject* toggleObj = Build::Rect(page, "AutoRefill", {0, 0}, {300, 300}, {130, 130});
    Build::AddImage(toggleObj, "ui_button_grey", Color::white(), Image::Type::Sliced);
    GameObject* toggleIcon = Build::Rect(toggleObj, "Icon", {0.5f, 0.5f}, {0, 0}, {80, 80});
    Build::AddImage(toggleIcon, "icon_auto")->raycastTarget = false;
    panel->refillToggle = toggleObj->AddComponent<Toggle>();
    Build::HitPad(toggleObj);
    Label(page, "AutoRefillCaption", {0, 0}, {490, 300}, {220, 48}, "Auto refill", 36, TextAnchor::MiddleLeft);
    // The switch tells the panel on every change; the look follows the state.
    Toggle* toggle = panel->refillToggle;
    Image* toggleBack = toggleObj->GetComponent<Image>();
    toggle->onValueChanged.AddListener([](bool) { if (Panel()) Panel()->AutoRefillToggle(); });
    toggle->look = [toggleBack](bool on) { toggleBack->color = on ? Color::FromHex(0x7BE08A) : Color::white(); };

    // The carousel of the other products this kind of table can show. Its middle line sits
    // left of the view's centre: neighbours slide right as they move away from the marker.
    const float viewWidth = 430, lineX = 140;  // room for the centred card on the left, a neighbour on the right
    GameObject* view = Build::Rect(page, "Products", {1, 0}, {-230, 330}, {viewWidth, 600});
    Build::AddImage(view, "ui_panel_tint", Color::white(), Image::Type::Sliced);
    view->AddComponent<RectMask2D>();
    const float line = lineX / viewWidth;
    GameObject* content = Build::Rect(view, "Content", {line, 0.5f}, {0, 0}, {280, 280});
    auto* scrollRect = view->AddComponent<ScrollRect>();
    scrollRect->content = content->GetComponent<RectTransform>();
    scrollRect->horizontal = false;
    scrollRect->vertical = true;
    scrollRect->inertia = false;
    scrollRect->clampToBounds = false;  // the wheel places the list itself
    GameObject* marker = Build::Rect(view, "Center", {line, 0.5f}, {0, 0}, {10, 10});
    GameObject* block = Build::Rect(view, "BlockImage", {line, 0.5f}, {0, 0}, {276, 225});
    Build::AddImage(block, "ui_card_border", Color{1, 1, 1, 0.8f}, Image::Type::Sliced)->raycastTarget = false;
    block->SetActive(false);
    for (int i = 0; i < productButtons; ++i) BuildProductButton(content, i);
    // With every product of the kind on the table already, the carousel says so instead of
    // standing empty.
    GameObject* empty = Build::Rect(view, "NoOtherProducts", {0.5f, 0.5f}, {0, 0}, {270, 320});
    Text* emptyText = Build::AddText(empty, "No other products for this table yet", 36, Color::FromHex(0x5B6675));
    emptyText->raycastTarget = false;
    view->AddComponent<HintWhenEmpty>()->Watch(content, empty);

    auto* scroll = view->AddComponent<ScrollController>();
    // The half-size neighbours are too small to hit on their own: the band above the centred
    // card taps the one above, the band below the one below (a tap there glides it to the
    // middle). Drags on the bands still move the list.
    auto zone = [&](const char* name, float y, int step) {
        GameObject* z = Build::Rect(view, name, {0.5f, y > 0 ? 1.f : 0.f}, {0, 0}, {430, 190},
                                    {0.5f, y > 0 ? 1.f : 0.f});
        Build::AddImage(z, "", Color::clear());
        z->AddComponent<Button>()->onClick.AddListener([scroll, step] {
            const int i = scroll->index + step;
            if (i < 0 || i >= static_cast<int>(scroll->childs.size())) return;
            if (auto* b = scroll->childs[static_cast<size_t>(i)]->GetComponent<ItemButton>()) b->OnClick();
        });
        z->GetComponent<Button>()->clickSoundOnPress = false;  // the card plays it
    };
    zone("Previous", 1, -1);
    zone("Next", -1, 1);
    scroll->parentContent = content;
    scroll->center = marker;
    scroll->blockImage = block;
    scroll->speed = carouselSpeed;
    scroll->spacing = kButtonSpacing;
    scroll->loneShift = viewWidth / 2 - lineX;
    scrollRect->onBeginDrag.AddListener([scroll] { scroll->StartDragging(); });
    scrollRect->onEndDrag.AddListener([scroll] { scroll->StopDragging(); });
    panel->productParent = content;
    panel->scrollScript = scroll;
}

void BuildDecorPage(EditSetProducts* panel, GameObject* page) {
    Label(page, "Title", {0.5f, 1}, {0, -110}, {600, 70}, "Decoration", 52)->bold = true;
    Label(page, "RefundCaption", {0.5f, 0.5f}, {-150, 60}, {300, 50}, "Sells back for", 36);
    panel->sellDecorPriceText = Label(page, "Refund", {0.5f, 0.5f}, {150, 60}, {300, 60}, "-", 48);
    AddButton(page, "Mirror", {0.5f, 0}, {-120, 130}, {170, 170}, "ui_button_purple", "icon_mirror",
              [] { if (Panel()) Panel()->RotateDecor(); });
    AddButton(page, "Sell", {0.5f, 0}, {120, 130}, {170, 170}, "ui_button_red", "icon_sell",
              [] { if (Edit()) Edit()->SellDecor(); });
}

void BuildChangeDialog(GameObject* windows) {
    GameObject* dialog = Build::Stretch(windows, "ChangeProduct");
    Build::AddWindowAnimator(dialog, false, false, "Panel/Card");  // only the card grows and shrinks
    auto* change = dialog->AddComponent<ChangeProduct>();
    GameObject* panel = Build::Stretch(dialog, "Panel");
    Build::AddImage(panel, "", Color{0, 0, 0, 0.55f});
    GameObject* card = Build::Rect(panel, "Card", {0.5f, 0.5f}, {0, 0}, {880, 760});
    Build::AddImage(card, "ui_panel", Color::white(), Image::Type::Sliced);
    Label(card, "Title", {0.5f, 1}, {0, -90}, {760, 90}, "Change product?", 60)->bold = true;
    Label(card, "Text", {0.5f, 1}, {0, -190}, {760, 100}, "The units on the table are sold back.", 38);
    GameObject* oldIcon = Build::Rect(card, "OldProduct", {0.5f, 0.5f}, {-220, 20}, {200, 200});
    change->imageProduct1 = Build::AddImage(oldIcon, "");
    GameObject* arrow = Build::Rect(card, "Arrow", {0.5f, 0.5f}, {0, 20}, {110, 110});
    Build::AddImage(arrow, "icon_back")->raycastTarget = false;
    arrow->transform().localEulerAngles = {0, 0, 180};
    GameObject* newIcon = Build::Rect(card, "NewProduct", {0.5f, 0.5f}, {220, 20}, {200, 200});
    change->imageProduct2 = Build::AddImage(newIcon, "");
    change->imageProduct1->raycastTarget = change->imageProduct2->raycastTarget = false;
    AddButton(card, "Decline", {0.5f, 0}, {-190, 120}, {320, 140}, "ui_button_red", "icon_close",
              [] { if (Change()) Change()->DeclineChange(); });
    AddButton(card, "Accept", {0.5f, 0}, {190, 120}, {320, 140}, "ui_button_yellow", "icon_refill",
              [] { if (Change()) Change()->AcceptChange(); });
    panel->SetActive(false);
}

}  // namespace

void BuildEditMode(Scene& scene) {
    const SceneSettings& settings = GameContent().settings();
    GameObject* controllers = FindOrCreateRoot(scene, "Controllers");
    auto* save = controllers->CreateChild("SaveController")->AddComponent<SaveController>();
    save->ApplySettings(settings.raw);
    auto* edit = controllers->CreateChild("EditGrid")->AddComponent<EditGrid>();

    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) canvas = Build::Canvas(scene, "Canvas");
    GameObject* windows = FindOrCreateRect(canvas, "Windows");
    UIController* ui = nullptr;
    if (GameObject* u = scene.Find("Controllers/UIController")) ui = u->GetComponent<UIController>();

    // The edit panel: a sheet along the bottom of the screen.
    GameObject* editRoot = windows->Find("Edit");
    if (!editRoot) {
        editRoot = Build::Stretch(windows, "Edit");
        auto* g = editRoot->AddComponent<CanvasGroup>();
        g->alpha = 0;
        g->interactable = false;
        g->blocksRaycasts = false;
        if (ui) ui->Edit = editRoot;
    }
    editRoot->GetComponent<RectTransform>()->SetAnchor({0.5f, 0}, {0, 0}, {1080, 780}, {0.5f, 0});
    editRoot->AddComponent<EditUI>();
    GameObject* sheet = Build::Stretch(editRoot, "Panel");
    Build::AddImage(sheet, "ui_panel", Color::white(), Image::Type::Sliced);
    auto* panel = sheet->AddComponent<EditSetProducts>();
    AddButton(sheet, "Close", {1, 1}, {-70, -70}, {110, 110}, "ui_button_red", "icon_close",
              [] { if (Edit()) Edit()->CancelEditMode(); });
    panel->tableGO = Build::Stretch(sheet, "TablePage");
    panel->decorGO = Build::Stretch(sheet, "DecorPage");
    BuildTablePage(panel, panel->tableGO, std::max(settings.productButtons, 1), settings.carouselSpeed);
    BuildDecorPage(panel, panel->decorGO);
    panel->decorGO->SetActive(false);

    // Move mode: the button that starts it, in the bottom row beside the shop button (over the
    // street: anywhere higher it would cover tables), and the panel with the way out.
    namespace Row = Build::MenuRow;
    GameObject* side = Build::Rect(canvas, "SideButtons", {0.5f, 0}, {Row::X(Row::Move), Row::y}, {160, 160});
    Button* move = AddButton(side, "MoveButton", {0.5f, 0.5f}, {0, 0}, {150, 150}, "ui_button_blue", "",
                             [] { if (Edit()) Edit()->MoveItem(); });
    // The icon as big as its neighbours' in the row.
    Build::AddImage(Build::Stretch(move->gameObject, "Icon", 27, 27, 27, 27), "icon_move")->raycastTarget = false;
    Build::Caption(move->gameObject, "Move");
    GameObject* moveRoot = windows->Find("MoveMode");
    if (!moveRoot) {
        moveRoot = Build::Stretch(windows, "MoveMode");
        moveRoot->SetActive(false);
        if (ui) ui->MoveMode = moveRoot;
    }
    GameObject* hint = Build::Rect(moveRoot, "Hint", {0.5f, 0.5f}, {0, 150}, {1000, 110});
    Build::AddImage(hint, "ui_panel_dark", Color::white(), Image::Type::Sliced);
    Build::AddText(Build::Stretch(hint, "Text", 20, 10, 20, 10), "Drag a table or decoration to an empty square", 40,
                   Color::white());
    // The full exit: grid lines off, everything back, the floor saved.
    AddButton(moveRoot, "Done", {0.5f, 0.5f}, {0, -10}, {320, 130}, "ui_button_yellow", "", [] {
        if (Edit()) Edit()->cancel0();
    });
    Build::AddText(Build::Stretch(moveRoot->Find("Done"), "Text", 10, 6, 10, 6), "Done", 48, Color::white())->bold =
        true;

    // Move mode shrinks both groups. The tutorial shrinks the menu but keeps the side buttons
    // (the move button, and the shop button that follows them) at full size.
    edit->MoveModeUIScale = scene.Find("Canvas/Menu");
    edit->SecondUIScale = side;
    edit->moneyLabel = scene.Find("Canvas/TopBar/MoneyLabel");
    edit->bitcoinLabel = scene.Find("Canvas/TopBar/BitcoinLabel");

    BuildChangeDialog(windows);
}
