/*
 * Builds the chest, reward, unlockables and research parts of the interface in code and attaches
 * them to windows already in the scene. BuildChests is the entry point: it creates the two
 * controllers, copies the settings, then passes the window cards it finds to builders that create
 * the widgets and store pointers to them in the controllers. A window that is not found is
 * skipped, so the windows must exist before this runs. Unlockable rows are copied later from a
 * hidden template and wire their own buttons on waking, while research rows are built here
 * directly.
 */
#include "scene/ChestsBuilder.h"

#include <algorithm>
#include <functional>

#include "chests/LootCard.h"
#include "chests/LootboxController.h"
#include "content/Bundles.h"
#include "content/ContentStore.h"
#include "content/SceneSettings.h"
#include "content/Unlockable.h"
#include "floor/Links.h"
#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "progression/ResearchButton.h"
#include "ui/Rotator.h"
#include "progression/UnlockController.h"
#include "progression/UnlockableButton.h"
#include "scene/GameContent.h"
#include "scene/SceneBuilder.h"
#include "ui/UIController.h"

namespace {
const Color kInk = Color::FromHex(0x1E2A3A);
const Color kMuted = Color::FromHex(0x4A5A70);
const Color kGold = Color::FromHex(0xF2B632);

// Shared shape for the buttons built here. With labelOut the new label is handed back, so a
// controller can rewrite its text later; onClick may be null where the listeners are added
// afterwards.
Button* AddButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                  const std::string& background, const std::string& label, std::function<void()> onClick,
                  Text** labelOut = nullptr) {
    return Build::TextButton(parent, name, anchor, pos, size, background, label, std::move(onClick), {12, 42, false},
                             labelOut);
}

Text* AddLabel(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
               const std::string& text, float fontSize, Color color = kInk) {
    return Build::Label(parent, name, anchor, pos, size, text, fontSize, color);
}

// Handlers look the controller up when pressed instead of capturing it, and do nothing when there
// is none.
LootboxController* Loot() { return LootboxController::instance; }

// Fills its bars whenever it is shown.
class FillWhenShown : public Behaviour<FillWhenShown> {
public:
    std::vector<Image*> fills;
    void RemapReferences(const CloneMap& m) override {
        for (auto*& f : fills) m.Remap(f);
    }
    void OnEnable() override {
        for (Image* f : fills)
            if (f) f->fillAmount = 1;
    }
};

// The reward window has a slot for every card a chest can give; a chest with fewer cards has
// them side by side in the middle instead of at the left.
class CentreShownCards : public Behaviour<CentreShownCards> {
public:
    float spacing = 300;
    // Runs per frame, so the line closes up as soon as a child is shown or hidden; hidden children
    // take no place.
    void Update() override {
        std::vector<RectTransform*> shown;
        for (auto& child : gameObject->children())
            if (child->activeSelf())
                if (auto* rt = child->GetComponent<RectTransform>()) shown.push_back(rt);
        // Also keeps the unsigned size() - 1 below from wrapping round on an empty list.
        if (shown.empty()) return;
        // Centres the line on 0: three cards 300 apart start at -300 and land on -300, 0 and 300,
        // two on -150 and 150, a single one on 0.
        const float first = -spacing * static_cast<float>(shown.size() - 1) / 2;
        for (size_t i = 0; i < shown.size(); ++i) shown[i]->anchoredPosition.x = first + spacing * static_cast<float>(i);
    }
};

Color ToColor(const SceneSettings::Gradient& g) { return g.from; }
ColorGradient ToGradient(const SceneSettings::Gradient& g) { return {g.from, g.to}; }

// The achievements window holds two pages: the achievement chain (built by its own part) and
// the chests with the key box. Two tabs under the title switch between them.
GameObject* MakeChestPage(GameObject* card) {
    // The page starts below the tabs; its top-anchored rows move down with it.
    GameObject* achievementsPage = Build::Stretch(card, "AchievementsPage", 0, 0, 0, 80);
    // Gathered first and moved in a second loop, because reparenting changes the child list being
    // walked. Title and Close stay on the card so both pages share them.
    std::vector<GameObject*> move;
    for (auto& child : card->children())
        if (child.get() != achievementsPage && child->name != "Title" && child->name != "Close") move.push_back(child.get());
    for (GameObject* g : move) g->transform().SetParent(&achievementsPage->transform(), false);
    GameObject* chestsPage = Build::Stretch(card, "ChestsPage");
    chestsPage->SetActive(false);

    // Made after the move above, so the tabs stay on the card and remain visible whichever page is
    // open.
    GameObject* tabs = Build::Rect(card, "Tabs", {0.5f, 1}, {0, -176}, {660, 84});
    Image* achTab = nullptr;
    Image* chestTab = nullptr;
    // The open page's tab is blue, the other one grey, so the player sees where they are.
    SpriteRef on = Assets::Sprite("ui_button_blue"), off = Assets::Sprite("ui_button_grey");
    // The tab images come in as parameters because the buttons do not exist yet. The page pointers
    // and sprites are captured by value, as the listeners outlive this function.
    auto select = [achievementsPage, chestsPage, on, off](bool chests, Image* a, Image* c) {
        achievementsPage->SetActive(!chests);
        chestsPage->SetActive(chests);
        if (a) a->sprite = chests ? off : on;
        if (c) c->sprite = chests ? on : off;
    };
    Button* a = AddButton(tabs, "Achievements", {0.25f, 0.5f}, {0, 0}, {310, 80}, "ui_button_blue", "Goals", nullptr);
    Button* c = AddButton(tabs, "Chests", {0.75f, 0.5f}, {0, 0}, {310, 80}, "ui_button_blue", "Chests", nullptr);
    achTab = a->gameObject->GetComponent<Image>();
    chestTab = c->gameObject->GetComponent<Image>();
    a->onClick.AddListener([select, achTab, chestTab] { select(false, achTab, chestTab); });
    c->onClick.AddListener([select, achTab, chestTab] { select(true, achTab, chestTab); });
    // Puts pages and colours in step at the start, with the goals page open; both tabs were built
    // blue.
    select(false, achTab, chestTab);
    // Finds the tab by its path on each call and captures no pointers, so the hook does not hold
    // on to objects of a scene that has been reloaded. Pressing the real button reuses the switch
    // above. The path must match the object names given here.
    Links::openChestsTab = [] {
        Scene* scene = SceneManager::active();
        GameObject* tab = scene ? scene->Find("Canvas/Windows/Achievements/Panel/Card/Tabs/Chests") : nullptr;
        if (Button* b = tab ? tab->GetComponent<Button>() : nullptr) b->onClick.Invoke();
    };
    return chestsPage;
}

// Chests and the key box on the chests page of the achievements window.
void BuildChestSection(GameObject* card, LootboxController* lc) {
    GameObject* section = Build::Rect(MakeChestPage(card), "Chests", {0.5f, 1}, {0, -260}, {900, 1080}, {0.5f, 1});

    // Key box: fills with keys from sales; opens when full.
    GameObject* box = Build::Rect(section, "KeyBox", {0.5f, 1}, {0, 0}, {880, 300}, {0.5f, 1});
    Build::AddImage(box, "ui_row", Color::white(), Image::Type::Sliced);
    lc->progressBoxSliderPart = box;
    Build::AddImage(Build::Rect(box, "Picture", {0, 0.5f}, {110, 0}, {190, 190}), "chest_silver");
    AddLabel(box, "Title", {0.5f, 1}, {90, -40}, {560, 60}, "Progress box", 40)->bold = true;
    GameObject* bar = Build::Rect(box, "Bar", {0.5f, 0.5f}, {90, -5}, {560, 66});
    Build::AddImage(bar, "ui_bar_bg", Color::white(), Image::Type::Sliced);
    GameObject* fill = Build::Stretch(bar, "Fill", 6, 6, 6, 6);
    Image* inner = Build::AddImage(fill, "ui_bar_fill", Color::white(), Image::Type::Filled);
    inner->fillMethod = Image::FillMethod::Horizontal;
    inner->fillAmount = 0;
    inner->raycastTarget = false;
    lc->innerSlider.img = inner;
    lc->sliderText = AddLabel(bar, "Keys", {0.5f, 0.5f}, {0, 0}, {540, 52}, "0/5", 36, Color::white());
    lc->sliderText->outlineColor = kInk;  // legible over the filled and the empty bar
    GameObject* passive = Build::Rect(box, "Filling", {0.5f, 0}, {90, 40}, {560, 50});
    Build::AddText(passive, "Sell products to earn keys", 36, kMuted);
    lc->objsPassive.push_back(passive);
    Button* open = AddButton(box, "OpenButton", {0.5f, 0}, {90, 45}, {420, 90}, "ui_button_yellow", "Open!",
                             [] { if (Loot()) Loot()->UnlockProgressBox(); });
    // The button covers the same spot as the hint text, so the two go into separate lists that can
    // be switched independently.
    lc->objsUnlock.push_back(open->gameObject);
    // The small bar on the open button mirrors the box's fill; it shows and hides with the button.
    GameObject* mini = Build::Rect(open->gameObject, "ButtonBar", {0.5f, 0}, {0, 12}, {360, 12});
    Build::AddImage(mini, "ui_bar_bg", Color::white(), Image::Type::Sliced);
    Image* miniFill = Build::AddImage(Build::Stretch(mini, "Fill", 2, 2, 2, 2), "ui_bar_fill", kGold, Image::Type::Filled);
    miniFill->fillAmount = 0;
    lc->buttonSlider.img = miniFill;
    // An openable box shows its bars full: the keys cover the goal.
    auto* full = open->gameObject->AddComponent<FillWhenShown>();
    // inner lies outside the button, yet it too jumps to full when the button is enabled.
    full->fills = {inner, miniFill};

    GameObject* allDone = Build::Rect(section, "AllUnlocked", {0.5f, 1}, {0, 0}, {880, 300}, {0.5f, 1});
    Build::AddText(allDone, "Every table and product is yours!", 40, kInk)->bold = true;
    // Takes the same place and size as the key box and starts hidden, as the two stand for
    // alternative states.
    allDone->SetActive(false);
    lc->progressBoxUnlockedPart = allDone;

    // Ad chest, keys for an ad, golden chest: three columns.
    GameObject* row = Build::Rect(section, "Offers", {0.5f, 1}, {0, -340}, {880, 420}, {0.5f, 1});
    // Builds one column. On the 880 wide row the anchors 0.17, 0.5 and 0.83 put the centres about
    // 290 apart, so columns 280 wide keep a gap of about 10.
    auto column = [&](const char* name, float anchorX, const char* title) {
        GameObject* col = Build::Rect(row, name, {anchorX, 0.5f}, {0, 0}, {280, 410});
        Build::AddImage(col, "ui_row", Color::white(), Image::Type::Sliced);
        AddLabel(col, "Title", {0.5f, 1}, {0, -40}, {250, 50}, title, 36);  // plain weight keeps air at the sides
        return col;
    };
    GameObject* adCol = column("AdChest", 0.17f, "Ad chest");
    Build::AddImage(Build::Rect(adCol, "Picture", {0.5f, 1}, {0, -150}, {150, 150}), "chest_bronze");
    lc->bronzeAdButton = AddButton(adCol, "Watch", {0.5f, 0}, {0, 55}, {250, 90}, "ui_button_purple", "Free chest",
                                   [] { if (Loot()) Loot()->ClickedAdBox(); })->gameObject;
    // Same place and size as the Watch button, so one can replace the other without disturbing the
    // layout.
    GameObject* lockedAd = Build::Rect(adCol, "Locked", {0.5f, 0}, {0, 55}, {250, 90});
    Build::AddImage(lockedAd, "ui_button_grey", Color::white(), Image::Type::Sliced);
    Build::AddText(Build::Stretch(lockedAd, "Label"), "Nothing left", 36, Color::white());
    lockedAd->SetActive(false);
    lc->bronzeLockedAdButton = lockedAd;

    GameObject* keyCol = column("AdKeys", 0.5f, "Free keys");
    Build::AddImage(Build::Rect(keyCol, "Picture", {0.5f, 1}, {0, -150}, {130, 130}), "key");
    AddButton(keyCol, "Watch", {0.5f, 0}, {0, 55}, {250, 90}, "ui_button_purple", "Get 0", 
              [] { if (Loot()) Loot()->ClickedAdKeys(); }, &lc->adKeys);

    GameObject* goldCol = column("GoldenChest", 0.83f, "Golden chest");
    // Groups the picture and both buy buttons under one parent, so the whole offer can be swapped
    // for the EverythingUnlocked text in one step; the title stays, as it hangs on the column.
    GameObject* canUnlock = Build::Stretch(goldCol, "CanUnlock");
    Build::AddImage(Build::Rect(canUnlock, "Picture", {0.5f, 1}, {0, -118}, {96, 96}), "chest_gold");
    AddButton(canUnlock, "BuyMoney", {0.5f, 0}, {0, 205}, {250, 76}, "ui_button", "0$",
              [] { if (Loot()) Loot()->GoldenBoxMoney(); }, &lc->goldenBoxMoneyText);
    AddButton(canUnlock, "BuyBitcoin", {0.5f, 0}, {0, 55}, {250, 76}, "ui_button_yellow", "0",
              [] { if (Loot()) Loot()->GoldenBoxBitcoin(); }, &lc->goldenBoxBitcoinText);
    lc->canUnlock = canUnlock;
    GameObject* everything = Build::Stretch(goldCol, "EverythingUnlocked");
    Build::AddText(everything, "All decorations unlocked", 36, kInk);
    everything->SetActive(false);
    lc->everythingUnlocked = everything;
}

// The reward window: the chest picture, two accents and the card slots.
void BuildRewardCards(GameObject* card, LootboxController* lc, const SceneSettings& s) {
    GameObject* chest = Build::Rect(card, "Chest", {0.5f, 1}, {0, -330}, {360, 360});
    Build::AddImage(chest, "chest_plain");
    lc->chest = chest->AddComponent<UIGradient>();
    // Two sparkles beside the chest, tinted by the chest kind.
    lc->slider1 = Build::AddImage(Build::Rect(card, "Accent1", {0.5f, 1}, {-280, -300}, {130, 130}), "ui_sparkle");
    lc->slider2 = Build::AddImage(Build::Rect(card, "Accent2", {0.5f, 1}, {270, -400}, {90, 90}), "ui_sparkle");
    // They turn slowly, the two against each other.
    lc->slider1->gameObject->AddComponent<Rotator>()->speed = 40;
    lc->slider2->gameObject->AddComponent<Rotator>()->speed = -55;
    GameObject* slots = Build::Rect(card, "Cards", {0.5f, 0}, {0, 330}, {900, 420}, {0.5f, 0});
    auto* centre = slots->AddComponent<CentreShownCards>();
    AddButton(card, "Done", {0.5f, 0}, {0, 150}, {480, 130}, "ui_button", "Great!",
              [] { if (UIController::instance) UIController::instance->HideRewardUI(); });
    // At least three slots exist even if the settings ask for fewer, so three cards can be shown.
    int count = std::max(3, s.lootCardSlots);
    // A chest gives at most three cards; extra slots don't make every card narrower (the shown
    // ones are centred anyway).
    float width = 900.f / static_cast<float>(std::min(count, 3));
    centre->spacing = width;
    for (int i = 0; i < count; ++i) {
        // Slot centres within the 900 wide strip: with a width of 300 they are -300, 0 and 300. A
        // fourth would start at 600, outside it, but CentreShownCards moves the shown slots.
        float x = -450.f + width * (static_cast<float>(i) + 0.5f);
        GameObject* slot = Build::Rect(slots, "Card" + std::to_string(i), {0.5f, 0.5f}, {x, 0}, {width - 30, 400});
        Image* border = Build::AddImage(slot, "ui_card_border", Color::white(), Image::Type::Sliced);
        (void)border;
        auto* lootCard = slot->AddComponent<LootCard>();
        lootCard->borderGradient = slot->AddComponent<UIGradient>();
        GameObject* inside = Build::Stretch(slot, "Inside", 14, 14, 14, 14);
        Build::AddImage(inside, "ui_card", Color::white(), Image::Type::Sliced);
        lootCard->icon = Build::AddImage(Build::Rect(inside, "Icon", {0.5f, 1}, {0, -130}, {180, 180}), "");
        lootCard->icon->preserveAspect = true;
        // Two lines at the smallest size fit, two at the full size do not: a one-word name
        // shrinks rather than breaking in the middle.
        lootCard->text = AddLabel(inside, "Text", {0.5f, 0}, {0, 80}, {width - 56, 96}, "", 44);
        lootCard->text->bold = true;
        slot->SetActive(false);
        lc->cards.push_back(lootCard);
    }
}

// Copies the authored tuning into the controller field by field, so a new chest setting needs its
// own line here to reach the controller. Gradients are converted to the UI type on the way.
void ApplyLootSettings(LootboxController* lc, const SceneSettings& s) {
    lc->goldenBoxPrice = s.goldenBoxPrice;
    lc->goldenBoxPriceBtc = s.goldenBoxPriceBtc;
    lc->actualGoal = s.actualGoal;
    lc->speedSlider = s.speedSlider;
    lc->bronzeChest = ToGradient(s.bronzeChest);
    lc->silverChest = ToGradient(s.silverChest);
    lc->goldChest = ToGradient(s.goldChest);
    lc->promoChest = ToGradient(s.promoChest);
    lc->bronzeSlider = s.bronzeSlider;
    lc->silverSlider = s.silverSlider;
    lc->goldSlider = s.goldSlider;
    lc->promoSlider = s.promoSlider;
    lc->moneyIconColor = s.moneyIconColor;
    lc->bitcoinIconColor = s.bitcoinIconColor;
    lc->keysIconColor = s.keysIconColor;
    lc->keysGradient = ToGradient(s.keysGradient);
    lc->moneyGradient = ToGradient(s.moneyGradient);
    lc->bitcoinGradient = ToGradient(s.bitcoinGradient);
    lc->tableGradient = ToGradient(s.tableGradient);
    lc->itemGradient = ToGradient(s.itemGradient);
    lc->decorGradient = ToGradient(s.decorGradient);
    lc->moneySprite = s.moneySprite;
    lc->keySprite = s.keySprite;
    lc->btcSprite = s.btcSprite;
    (void)ToColor;
}

// Hooks a copied row's buttons to the copy and stacks it by its place in the list. Copies of
// buttons don't keep listeners, so this runs when each copy wakes.
class UnlockRowBinder : public Behaviour<UnlockRowBinder> {
public:
    float height = 325;
    void Awake() override {
        auto* b = gameObject->GetComponent<UnlockableButton>();
        if (!b) return;
        // Looks the button up by path and skips it silently if it is missing, so these paths must
        // match the names used in BuildUnlockRow. Clearing the listeners first leaves one handler
        // per button, so a press does not run a purchase twice.
        auto hook = [&](const char* path, std::function<void()> fn) {
            if (GameObject* g = gameObject->Find(path))
                if (auto* button = g->GetComponent<Button>()) {
                    button->onClick.RemoveAllListeners();
                    button->onClick.AddListener(std::move(fn));
                }
        };
        // b lives on the same row as the buttons, so capturing it ties a copy's buttons to that
        // copy's entry.
        hook("NotBought/BuyMoney", [b] { b->BuyTable(); });
        hook("NotBought/BuyBitcoin", [b] { b->BuyBtcTable(); });
        hook("NotBought/WatchAd", [b] { b->WatchAd(); });
        // Rows hang from the top of the list: with a height of 325 the first sits at -10, the
        // second at -335 and the third at -660.
        if (auto* rt = gameObject->GetComponent<RectTransform>())
            rt->anchoredPosition = {0, -height * static_cast<float>(transform().GetSiblingIndex()) - 10};
    }
};

// A row of the unlockables window.
GameObject* BuildUnlockRow(GameObject* templates, float height) {
    // 20 shorter than the step between rows, which leaves a gap of 20 between neighbours.
    GameObject* row = Build::Rect(templates, "UnlockableRow", {0.5f, 1}, {0, 0}, {860, height - 20}, {0.5f, 1});
    Build::AddImage(row, "ui_row", Color::white(), Image::Type::Sliced);
    auto* b = row->AddComponent<UnlockableButton>();
    b->sprite = Build::AddImage(Build::Rect(row, "Icon", {0, 0.5f}, {120, 0}, {180, 180}), "");
    b->sprite->preserveAspect = true;
    b->unlockText = AddLabel(row, "Name", {0, 1}, {470, -55}, {520, 60}, "", 44);
    b->unlockText->bold = true;
    b->unlockText->alignment = TextAnchor::MiddleLeft;
    b->popularityText = AddLabel(row, "Popularity", {0, 1}, {470, -115}, {520, 50}, "", 36, kMuted);
    b->popularityText->alignment = TextAnchor::MiddleLeft;
    // Parent of the three purchase buttons, so SetBought can hide them together and show the
    // Bought label in their place.
    GameObject* notBought = Build::Stretch(row, "NotBought");
    b->notBought = notBought;
    // Buying plays the button sound itself.
    AddButton(notBought, "BuyMoney", {0, 0}, {320, 60}, {210, 84}, "ui_button", "0$", nullptr, &b->price)->clickSoundOnPress =
        false;
    AddButton(notBought, "BuyBitcoin", {0, 0}, {545, 60}, {210, 84}, "ui_button_yellow", "0", nullptr, &b->btcPrice)
        ->clickSoundOnPress = false;
    // Keeps its own click sound, because WatchAd, unlike the two buy methods, does not play one.
    Button* ad = AddButton(notBought, "WatchAd", {0, 0}, {740, 60}, {150, 84}, "ui_button_purple", "", nullptr);
    Build::AddImage(Build::Stretch(ad->gameObject, "Icon", 40, 12, 40, 12), "icon_ad")->raycastTarget = false;
    GameObject* bought = Build::Rect(row, "Bought", {0, 0}, {570, 60}, {460, 84});
    Build::AddText(bought, "Bought", 40, Color::FromHex(0x2E9E6B))->bold = true;
    bought->SetActive(false);
    b->bought = bought;
    // The buttons above were given no handlers; the binder adds them on each copy, and it gets the
    // same height as the row so that the stacking fits.
    row->AddComponent<UnlockRowBinder>()->height = height;
    return row;
}

// Research window: a list of bundles, opened from a locked table row.
void BuildResearch(Scene& scene, GameObject* windows, const ContentStore& content) {
    GameObject* w = Build::Stretch(windows, "Research");
    // The animator goes on the window root, not on the panel, so it stays active while the panel
    // is hidden.
    Animator* animator = Build::AddWindowAnimator(w);
    GameObject* panel = Build::Stretch(w, "Panel");
    Build::AddImage(panel, "", Color{0, 0, 0, 0.55f});
    GameObject* card = Build::Rect(panel, "Card", {0.5f, 0.5f}, {0, 0}, {960, 1400});
    Build::AddImage(card, "ui_panel", Color::white(), Image::Type::Sliced);
    AddLabel(card, "Title", {0.5f, 1}, {0, -80}, {740, 110}, "Research", 64)->bold = true;
    Button* close = AddButton(card, "Close", {1, 1}, {-70, -70}, {110, 110}, "ui_button_red", "",
                              [animator] {
                                  animator->SetTrigger("Hide");
                                  // Clears the opposite trigger as well, since a trigger that was
                                  // set but not yet used would reopen the window.
                                  animator->ResetTrigger("Show");
                              });
    Build::AddImage(Build::Stretch(close->gameObject, "Icon", 20, 20, 20, 20), "icon_close")->raycastTarget = false;
    AddLabel(card, "Hint", {0.5f, 1}, {0, -180}, {860, 96}, "New tables and products come from chests and achievements", 36,
             kMuted);

    GameObject* scroll = Build::Rect(card, "Scroll", {0.5f, 0.5f}, {0, -90}, {880, 1080});
    // An almost clear image gives the scroll area a surface that receives drags between the rows.
    Build::AddImage(scroll, "", Color{1, 1, 1, 0.01f});
    scroll->AddComponent<RectMask2D>();
    auto* sr = scroll->AddComponent<ScrollRect>();
    const float rowHeight = content.settings().researchContentHeight;
    // One row height per bundle. A row is 20 shorter than its step and starts 10 down: at a step
    // of 200 the rows start at -10 and -210 and are 180 tall, leaving 20 between them and 10 at
    // either end.
    GameObject* list = Build::Rect(scroll, "Content", {0.5f, 1}, {0, 0},
                                   {860, rowHeight * static_cast<float>(content.bundles().size())}, {0.5f, 1});
    sr->content = list->GetComponent<RectTransform>();

    // One hidden icon shared by the rows as the template for their product pictures.
    GameObject* iconTemplate = Build::Rect(card, "IconTemplate", {0.5f, 0.5f}, {0, 0}, {90, 90});
    Build::AddImage(iconTemplate, "")->preserveAspect = true;
    iconTemplate->SetActive(false);

    int i = 0;
    for (Bundles* bundle : content.bundles()) {
        GameObject* row = Build::Rect(list, "Bundle" + std::to_string(i), {0.5f, 1}, {0, -rowHeight * i - 10},
                                      {840, rowHeight - 20}, {0.5f, 1});
        Build::AddImage(row, "ui_row", Color::white(), Image::Type::Sliced);
        auto* rb = row->AddComponent<ResearchButton>();
        rb->bundleAsset = bundle;
        rb->spritePrefab = iconTemplate;
        GameObject* unlocked = Build::Stretch(row, "Unlocked");
        rb->unlockedTable = unlocked;
        GameObject* locked = Build::Stretch(row, "Locked");
        // The locked look is created after the unlocked one and so draws over it; the tint lets
        // presses through to what lies beneath.
        Build::AddImage(locked, "ui_panel_tint", Color{1, 1, 1, 0.6f}, Image::Type::Sliced)->raycastTarget = false;
        Build::AddImage(Build::Rect(locked, "Lock", {1, 1}, {-50, -50}, {70, 70}), "icon_lock");
        rb->lockedTable = locked;
        GameObject* labelObj = Build::Rect(unlocked, "Name", {0, 1}, {300, -45}, {560, 60});
        rb->bundleLabel = Build::AddText(labelObj, "", 44, kInk, TextAnchor::MiddleLeft);
        rb->bundleLabel->bold = true;
        GameObject* icons = Build::Rect(unlocked, "Icons", {0, 0.5f}, {300, 10}, {560, 100});
        rb->productIconsParent = icons;
        auto* line = icons->AddComponent<CentreShownCards>();  // the icons side by side, not on top of each other
        line->spacing = 100;
        GameObject* textObj = Build::Rect(unlocked, "Contents", {0, 0}, {430, 52}, {800, 88});
        rb->bundleText = Build::AddText(textObj, "", 36, kMuted, TextAnchor::MiddleLeft);
        rb->bundleText->autoSize = true;
        rb->bundleText->minSize = 36;
        // These rows are built one by one and not copied, so a handler given here stays attached,
        // and rb belongs to the same row.
        Button* buy = AddButton(unlocked, "Buy", {1, 0.5f}, {-120, 10}, {200, 90}, "ui_button_yellow", "0",
                                [rb] { rb->BuyBundle(); }, &rb->price);
        rb->buyButton = buy->gameObject;
        GameObject* bought = Build::Rect(unlocked, "Bought", {1, 0.5f}, {-120, 10}, {200, 90});
        Build::AddText(bought, "Bought", 36, Color::FromHex(0x1B6E4A));
        rb->boughtText = bought;
        ++i;
    }
    panel->SetActive(false);

    // The research link of the locked table rows presses this button; nothing else shows it.
    GameObject* menu = scene.Find("Canvas/Menu");
    if (!menu) menu = windows;
    // Opening sets Show and clears a leftover Hide, then refreshes the research rows, since what
    // is unlocked may have changed since the window was last open. The list and animator are
    // captured because the button sits outside the window.
    Button* openResearch = AddButton(menu, "ResearchButton", {0.5f, 0.5f}, {0, 0}, {10, 10}, "", "", [animator, list] {
        animator->SetTrigger("Show");
        animator->ResetTrigger("Hide");
        for (auto& row : list->children())
            if (auto* rb = row->GetComponent<ResearchButton>()) {
                rb->SetBundleUI();
                rb->SetLockBundle(false);
                rb->SetBoughtBundle(false);
            }
    });
    openResearch->gameObject->SetActive(false);
}
}  // namespace

void BuildChests(Scene& scene) {
    ContentStore& content = GameContent();
    const SceneSettings& settings = content.settings();

    GameObject* controllers = scene.Find("Controllers");
    if (!controllers) controllers = scene.CreateObject("Controllers");
    // Created before the windows are filled, because the builders store their widgets in it.
    auto* lc = controllers->CreateChild("LootboxController")->AddComponent<LootboxController>();
    ApplyLootSettings(lc, settings);
    if (GameObject* card = scene.Find("Canvas/Windows/Achievements/Panel/Card")) BuildChestSection(card, lc);
    if (GameObject* card = scene.Find("Canvas/Windows/Reward/Panel/Card")) BuildRewardCards(card, lc, settings);

    // Popularity unlockables: rows in their window, their objects by the shop.
    auto* uc = controllers->CreateChild("UnlockController")->AddComponent<UnlockController>();
    // Set before the row template is built below, which takes its height from here; the list
    // length in CreateUnlockableUI uses the same value, so rows and list agree.
    uc->tableContentHeight = settings.unlockContentHeight;
    GameObject* world = scene.Find("Floor/Grid");
    // Placed under the grid when there is one, so the authored positions count from the grid's
    // origin; otherwise from the scene's.
    GameObject* extras = world ? world->CreateChild("Unlockables") : scene.CreateObject("Unlockables");
    for (const Unlockable* u : content.unlockables()) {
        // Work on a copy: the object and the flag set below belong to this scene and must not be
        // written into the authored entry.
        Unlockable copy = *u;
        GameObject* g = extras->CreateChild(u->parentName.empty() ? u->name : u->parentName);
        g->transform().localPosition = u->parentPosition;
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->sprite = u->parentSprite;
        sr->sortingLayer = SortingLayers::Objects;
        sr->sortingOrder = 50;
        g->SetActive(false);
        copy.parent = g;
        copy.unlocked = false;
        // The list must be complete before UnlockController::Start builds the rows, as they keep
        // pointers into it and growth could move the entries.
        uc->unlockable.push_back(copy);
    }
    if (GameObject* card = scene.Find("Canvas/Windows/Unlock/Panel/Card")) {
        GameObject* scroll = Build::Rect(card, "Scroll", {0.5f, 0.5f}, {0, -60}, {880, 1180});
        Build::AddImage(scroll, "", Color{1, 1, 1, 0.01f});
        scroll->AddComponent<RectMask2D>();
        auto* sr = scroll->AddComponent<ScrollRect>();
        // The height of 100 is provisional: CreateUnlockableUI sets it to the row height times the
        // number of entries, so four rows of 325 give 1300.
        GameObject* list = Build::Rect(scroll, "Content", {0.5f, 1}, {0, 0}, {880, 100}, {0.5f, 1});
        sr->content = list->GetComponent<RectTransform>();
        uc->unlockableContent = list;
        GameObject* templates = card->CreateChild("Templates");
        templates->AddComponent<RectTransform>();
        // Inactive, so the template row stays out of sight; CreateUnlockableUI activates the
        // copies it places in the list.
        templates->SetActive(false);
        uc->UIprefab = BuildUnlockRow(templates, uc->tableContentHeight);
    }

    if (GameObject* windows = scene.Find("Canvas/Windows")) BuildResearch(scene, windows, content);
}
