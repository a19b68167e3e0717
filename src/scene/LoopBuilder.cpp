/*
 * Builds the sale, next-shop, achievements, decorations and ad screens, and connects their
 * controllers to the rest of the game. BuildLoopScene creates the shared roots and runs the
 * builders one after another; a builder for a window gets its card from Card, lays out the widgets
 * and stores pointers to them in its controller. Visibility is the shared language: alternative
 * contents fill the same card, and many widgets start inactive until their controller shows them.
 * Controller instances are not published while the scene is being built, so click handlers and the
 * hooks set by LinkLoop look them up when they run and do nothing, or give a neutral answer, if
 * there is none.
 */
#include "scene/LoopBuilder.h"

#include <algorithm>
#include <functional>
#include <string>

#include "content/Decoration.h"
#include "economy/SaleController.h"
#include "floor/Links.h"
#include "persistence/SaveLinks.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "progression/AchievementsButton.h"
#include "progression/AchievementsController.h"
#include "progression/CreateDecorUI.h"
#include "progression/CreateTablesUI.h"
#include "progression/DecorationButton.h"
#include "progression/UnlockShopController.h"
#include "scene/SceneBuilder.h"
#include "services/AdCard.h"
#include "services/AdsController.h"
#include "services/AdsInitializer.h"
#include "ui/UIController.h"

#include "content/ContentStore.h"
#include "scene/GameContent.h"

namespace {
const Color kInk = Color::FromHex(0x2B3440);
const Color kSoft = Color::FromHex(0x5B6675);
const char* kBtc = "<sprite name=\"btc\" color=#FFFFFF>";

// Read anew at every click, because the instance is still null while the buttons are being built.
// Callers check the result for null.
UIController* UI() { return UIController::instance; }

// onClick may be null: the ad card's skip button and the buttons of the decoration row are made
// without a handler and handed to the component that owns them. labelOut, when given, receives the
// caption's Text so that it can be changed later.
Button* AddButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                  const std::string& sprite, const std::string& label, std::function<void()> onClick,
                  Text** labelOut = nullptr) {
    return Build::TextButton(parent, name, anchor, pos, size, sprite, label, std::move(onClick), {14, 44, true},
                             labelOut);
}

Text* AddLabel(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
               const std::string& text, float fontSize, Color color = kInk, TextAnchor align = TextAnchor::MiddleCenter) {
    return Build::Label(parent, name, anchor, pos, size, text, fontSize, color, align);
}

// A bar: a background with a filled image over it.
Image* AddBar(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* bg = Build::Rect(parent, name, anchor, pos, size);
    Build::AddImage(bg, "ui_bar_bg", Color::white(), Image::Type::Sliced);
    // The inset of 6 on every side leaves the background visible as a rim. Callers get this fill
    // image, not the background, and show progress through its fillAmount, from 0 (empty) to 1
    // (full).
    Image* fill = Build::AddImage(Build::Stretch(bg, "Fill", 6, 6, 6, 6), "ui_bar_fill", Color::white(), Image::Type::Filled);
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->fillAmount = 0;
    fill->raycastTarget = false;
    return fill;
}

// A gentle heartbeat for buttons that want attention.
void AddPulse(GameObject* g) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Pulse";
    clip->length = 1.f;
    clip->loop = true;
    AnimTrack t;
    t.property = AnimProperty::Scale;
    // The scale goes from 1 at 0 s to 1.07 at 0.5 s and back to 1 at 1 s. The first and last
    // values have to be equal, or the looping clip would jump at each repeat.
    t.curve = AnimationCurve({{0, 1, 0, 0}, {0.5f, 1.07f, 0, 0}, {1, 1, 0, 0}});
    clip->tracks.push_back(t);
    auto* a = g->AddComponent<Animator>();
    // Runs on unscaled time, so the pulse does not follow a slowed or paused game clock.
    a->unscaledTime = true;
    a->AddState("Pulse", clip);
    a->defaultState = "Pulse";
}

// Shows another object exactly while this one is shown.
class ShownWith : public Behaviour<ShownWith> {
public:
    GameObject* other = nullptr;
    // Passes the pointer through the clone map, so that when both objects are cloned together the
    // copy drives its own partner and not the original one.
    void RemapReferences(const CloneMap& m) override { m.Remap(other); }
    void OnEnable() override {
        // The field is filled in only after AddComponent has returned, so an enable that comes
        // earlier finds it null and has nothing to switch.
        if (other) other->SetActive(true);
    }
    void OnDisable() override {
        if (other) other->SetActive(false);
    }
};

GameObject* Root(Scene& scene, const std::string& name) {
    // Reuses a root that another builder has already made, so its controllers and the ones added
    // here end up under the same object.
    if (GameObject* g = scene.Find(name)) return g;
    return scene.CreateObject(name);
}

// The window controller of the scene, found before the scene wakes (its instance is not
// published yet).
UIController* FindUI(Scene& scene) {
    std::vector<UIController*> found;
    for (auto& r : scene.roots()) r->GetComponentsInChildren<UIController>(found, true);
    return found.empty() ? nullptr : found.front();
}

// The card of a window: the shell the floor builds, or a stand-in registered with the window
// controller when this scene has no shell for it.
GameObject* Card(Scene& scene, const std::string& field, const std::string& title, GameObject** rootOut = nullptr) {
    // This path has to match the layout the floor builds, for example
    // "Canvas/Windows/NewHouse/Panel/Card". When the shell is found it is used as it stands and
    // the title argument is ignored. rootOut receives the window itself, two levels above the
    // card, because that is where the Animator sits.
    if (GameObject* card = scene.Find("Canvas/Windows/" + field + "/Panel/Card")) {
        if (rootOut) *rootOut = scene.Find("Canvas/Windows/" + field);
        return card;
    }
    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) canvas = Build::Canvas(scene, "Canvas");
    GameObject* windows = canvas->Find("Windows");
    if (!windows) windows = Build::Stretch(canvas, "Windows");
    GameObject* w = Build::Stretch(windows, field);
    // The animator belongs on the window root, which stays active, while its clips switch only the
    // child Panel on and off. On the Panel itself, hiding the window would also switch off the
    // animator that has to show it again.
    auto* a = w->AddComponent<Animator>();
    a->unscaledTime = true;
    auto shown = std::make_shared<AnimationClip>();
    shown->name = "Show";
    shown->length = 0.01f;
    AnimTrack on;
    on.path = "Panel";
    on.property = AnimProperty::Active;
    on.curve = AnimationCurve::Constant(0, 0.01f, 1);
    shown->tracks.push_back(on);
    // Copies the whole show clip and then replaces the copy's curve, so the two differ only in
    // name and in the constant value they write to Panel: 1 to show it, 0 to hide it.
    auto hidden = std::make_shared<AnimationClip>(*shown);
    hidden->name = "Hide";
    hidden->tracks[0].curve = AnimationCurve::Constant(0, 0.01f, 0);
    a->AddState("Shown", shown);
    a->AddState("Hidden", hidden);
    // The triggers are "Show" and "Hide", while the states they lead to are "Shown" and "Hidden".
    // Code that opens or closes a window has to use the trigger names.
    a->AddTriggerTransition("Show", "Shown");
    a->AddTriggerTransition("Hide", "Hidden");
    GameObject* panel = Build::Stretch(w, "Panel");
    Build::AddImage(panel, "", Color{0, 0, 0, 0.55f});
    GameObject* card = Build::Rect(panel, "Card", {0.5f, 0.5f}, {0, 0}, {960, 1400});
    Build::AddImage(card, "ui_panel", Color::white(), Image::Type::Sliced);
    Build::AddText(Build::Rect(card, "Title", {0.5f, 1}, {0, -80}, {740, 110}), title, 64, kInk)->bold = true;
    panel->SetActive(false);
    if (UIController* ui = FindUI(scene)) {
        if (field == "SalePopularity") ui->SalePopularity = w;
        else if (field == "SaleRenew") ui->SaleRenew = w;
        else if (field == "NewHouse") ui->NewHouse = w;
        else if (field == "Achievements") ui->Achievements = w;
        else if (field == "Decorations") ui->Decorations = w;
    }
    if (rootOut) *rootOut = w;
    return card;
}

void BuildAdCard(Scene& scene) {
    GameObject* canvas = Build::Canvas(scene, "AdCanvas", 1000);
    GameObject* root = Build::Stretch(canvas, "AdCard");
    // Opaque: a full-screen video hides the game, and takes every tap behind it.
    Build::AddImage(root, "", Color{0.05f, 0.06f, 0.09f, 1});
    auto* card = root->AddComponent<AdCard>();
    GameObject* panel = Build::Rect(root, "Panel", {0.5f, 0.52f}, {0, 0}, {900, 1300});
    const SceneSettings& settings = GameContent().settings();
    Build::AddImage(panel, "")->sprite = Build::SpriteOr(settings.adCardSprite, "ui_ad_card");
    card->titleText = AddLabel(panel, "Title", {0.5f, 1}, {0, -90}, {760, 110}, "Advertisement", 60, Color::white());
    // The "video": our own logo on a white screen, the message under it.
    GameObject* screen = Build::Rect(panel, "Screen", {0.5f, 1}, {0, -560}, {760, 620});
    Build::AddImage(screen, "ui_panel", Color::white(), Image::Type::Sliced);
    Image* picture = Build::AddImage(Build::Rect(screen, "Picture", {0.5f, 0.5f}, {0, 0}, {560, 560}), "");
    picture->sprite = Build::SpriteOr(settings.logoSprite, "logo");
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    AddLabel(panel, "Message", {0.5f, 0}, {0, 330}, {760, 180}, "Shopfront: more shops, more shelves, more customers!", 46,
             Color::white());
    card->countdownText = AddLabel(panel, "Countdown", {0.5f, 0}, {0, 120}, {600, 90}, "", 44, Color::white());
    // No click handler is given here. The object is handed to the AdCard component, as the close
    // button is below.
    card->skipButton = AddButton(root, "Skip", {1, 0}, {-190, 170}, {300, 120}, "ui_button_grey", "Skip", nullptr)->gameObject;
    GameObject* close = Build::Rect(root, "Close", {1, 1}, {-90, -90}, {120, 120});
    Build::AddImage(close, "ui_button_red", Color::white(), Image::Type::Sliced);
    close->AddComponent<Button>();
    // The icon is left out of raycasts, so a tap in the middle of the cross lands on the button's
    // own image.
    Build::AddImage(Build::Stretch(close, "Icon", 22, 22, 22, 22), "icon_close")->raycastTarget = false;
    Build::HitPad(close);
    card->closeButton = close;
    root->SetActive(false);
}

SaleComponent* AddSaleEntry(GameObject* parent, int i) {
    // The rows sit at y -300, -490 and -680 for i = 0, 1 and 2. The step of 190 against a height
    // of 170 leaves a gap of 20 between them.
    GameObject* e = Build::Rect(parent, "Entry" + std::to_string(i), {0.5f, 1}, {0, -300.f - 190.f * static_cast<float>(i)},
                                {860, 170});
    Build::AddImage(e, "ui_row", Color::white(), Image::Type::Sliced);
    auto* c = e->AddComponent<SaleComponent>();
    c->icon = Build::AddImage(Build::Rect(e, "Icon", {0, 0.5f}, {100, 0}, {140, 140}), "");
    c->icon->preserveAspect = true;
    // The two boosts on lines of their own: side by side they ran into each other.
    c->nameText = AddLabel(e, "Name", {0.5f, 0.5f}, {60, 50}, {560, 60}, "", 44, kInk, TextAnchor::MiddleLeft);
    c->keyText = AddLabel(e, "Keys", {0.5f, 0.5f}, {60, -5}, {560, 44}, "", 36, kSoft, TextAnchor::MiddleLeft);
    c->moneyText = AddLabel(e, "Money", {0.5f, 0.5f}, {60, -50}, {560, 44}, "", 36, kSoft, TextAnchor::MiddleLeft);
    // Starts hidden, because the icon has no sprite and the texts are empty until a sale fills
    // them in.
    e->SetActive(false);
    return c;
}

void BuildSales(Scene& scene, GameObject* controllers) {
    auto* sale = controllers->CreateChild("SaleController")->AddComponent<SaleController>();
    const SceneSettings& settings = GameContent().settings();
    sale->saleTime = settings.saleTime;
    sale->premiumSaleTime = settings.premiumSaleTime;
    GameObject* card = Card(scene, "SalePopularity", "Sale");
    GameObject* running = Build::Stretch(card, "Running");
    // Pushed in order, so index 0 in saleComps is the top row. The badge labels further down are
    // pushed in the same order.
    for (int i = 0; i < 3; ++i) sale->saleComps.push_back(AddSaleEntry(running, i));
    sale->timerText = AddLabel(running, "Timer", {0.5f, 0}, {0, 420}, {700, 80}, "", 46);
    GameObject* sliderObj = Build::Rect(running, "TimerSlider", {0.5f, 0}, {0, 330}, {700, 50});
    Build::AddImage(sliderObj, "ui_bar_bg", Color::white(), Image::Type::Sliced);
    auto* slider = sliderObj->AddComponent<Slider>();
    // The slider only displays the remaining time; the player must not be able to drag it.
    slider->interactable = false;
    GameObject* fill = Build::Stretch(sliderObj, "Fill", 6, 6, 6, 6);
    Build::AddImage(fill, "ui_bar_fill", Color::white(), Image::Type::Sliced)->raycastTarget = false;
    slider->fillRect = fill->GetComponent<RectTransform>();
    sale->timerSlider = slider;
    AddButton(running, "RenewButton", {0.5f, 0}, {0, 160}, {560, 130}, "ui_button_purple", "Bigger sale",
              [] { if (UI()) UI()->ShowSaleRenewUI(); });

    GameObject* offers = Build::Stretch(card, "Offers");
    AddLabel(offers, "Info", {0.5f, 1}, {0, -330}, {800, 260},
             "Customers ask for products on sale and pay more for them. Every unit sold brings extra keys.", 44);
    Build::AddImage(Build::Rect(offers, "Picture", {0.5f, 0.5f}, {0, 40}, {260, 260}), "icon_sale")->raycastTarget = false;
    // The instance is checked on each click because the lambda outlives this function and captures
    // nothing; without a controller the tap does nothing.
    AddButton(offers, "StartButton", {0.5f, 0}, {0, 420}, {560, 130}, "ui_button", "Start sale",
              [] { if (SaleController::instance) SaleController::instance->GenerateSale(); });
    AddButton(offers, "PremiumButton", {0.5f, 0}, {0, 250}, {560, 130}, "ui_button_purple", "Premium sale",
              [] { if (UI()) UI()->ShowSaleRenewUI(); });
    // Running and Offers both fill the card, and the controller gets them as two separate groups.
    // A new widget has to go under one of them; placed directly on the card it would show in both
    // states.
    sale->actualSaleGO = {running};
    sale->changeSaleGO = {offers};

    GameObject* renew = Card(scene, "SaleRenew", "Premium sale");
    AddLabel(renew, "Info", {0.5f, 1}, {0, -290}, {800, 220},
             "More products on sale, more keys and more money for each one. Starts at once.", 44);
    AddButton(renew, "WatchButton", {0.5f, 0}, {0, 300}, {560, 130}, "ui_button", "Watch ad",
              [] { if (SaleController::instance) SaleController::instance->ClickedAdSale(); });
    // The 5 is caption text only. What is really charged is decided in ClickedBitcoinSale, so a
    // change of price has to be made in both places.
    AddButton(renew, "BitcoinButton", {0.5f, 0}, {0, 140}, {560, 130}, "ui_button_yellow", std::string("5 ") + kBtc,
              [] { if (SaleController::instance) SaleController::instance->ClickedBitcoinSale(); });

    // The menu's sale button with the running sale's products beside it.
    GameObject* canvas = scene.Find("Canvas");
    GameObject* badge = Build::Rect(canvas, "SaleBadge", {0, 1}, {250, -300}, {460, 150});
    Button* open = AddButton(badge, "SaleButton", {0, 0.5f}, {75, 0}, {150, 150}, "ui_button_purple", "",
                             [] { if (UI()) UI()->ShowSalePopularityUI(); });
    Build::AddImage(Build::Stretch(open->gameObject, "Icon", 28, 28, 28, 28), "icon_sale")->raycastTarget = false;
    for (int i = 0; i < 3; ++i) {
        // The x offsets are 210, 305 and 400. With cards 86 wide, the step of 95 leaves 9 between
        // neighbours.
        GameObject* e = Build::Rect(badge, "Label" + std::to_string(i), {0, 0.5f}, {210.f + 95.f * static_cast<float>(i), 0},
                                    {86, 86});
        // These small labels set only the icon. The name, key and money texts that AddSaleEntry
        // assigns are left unset, so SaleComponent code that writes to them has to allow for that.
        auto* c = e->AddComponent<SaleComponent>();
        // A small card behind each product, so it reads on the dark floor around the shop.
        Build::AddImage(e, "ui_card", Color::white(), Image::Type::Sliced)->raycastTarget = false;
        c->icon = Build::AddImage(Build::Stretch(e, "Icon", 12, 12, 12, 12), "");
        c->icon->preserveAspect = true;
        c->icon->raycastTarget = false;
        e->SetActive(false);
        sale->saleCompsLabel.push_back(c);
    }
}

void BuildNextShop(Scene& scene, GameObject* controllers) {
    auto* unlock = controllers->CreateChild("UnlockShopController")->AddComponent<UnlockShopController>();
    GameObject* card = Card(scene, "NewHouse", "Next shop");
    // The card holds two alternatives: Content for a shop that can still be unlocked and NoContent
    // for when there is none left. Content starts visible and NoContent hidden.
    GameObject* content = Build::Stretch(card, "Content");
    unlock->content = content;
    unlock->title = AddLabel(content, "ShopTitle", {0.5f, 1}, {0, -220}, {700, 90}, "", 56);
    unlock->icon = Build::AddImage(Build::Rect(content, "Icon", {0.5f, 1}, {0, -560}, {560, 560}), "");
    unlock->icon->preserveAspect = true;
    unlock->titleSellProducts = AddLabel(content, "Target", {0.5f, 0}, {0, 440}, {700, 80}, "", 46);
    // The progress bar and its text get a parent of their own because they share the lower part of
    // the card with the unlock button (y 320 against y 300). This lets them be hidden in favour of
    // the button while the title, picture and target stay.
    GameObject* normal = Build::Stretch(content, "Normal");
    unlock->normalContent = normal;
    // In spite of the field's name this is the bar's fill image, not a Slider, so progress is set
    // through fillAmount.
    unlock->slider = AddBar(normal, "Bar", {0.5f, 0}, {0, 320}, {720, 70});
    unlock->soldProductsText = AddLabel(normal, "Progress", {0.5f, 0}, {0, 320}, {400, 60}, "", 38, Color::white());
    unlock->soldProductsText->outlineColor = kInk;
    Text* price = nullptr;
    Button* b = AddButton(content, "UnlockButton", {0.5f, 0}, {0, 300}, {620, 140}, "ui_button", "Unlock",
                          [] { if (UnlockShopController::instance) UnlockShopController::instance->ChangeScene(); }, &price);
    AddPulse(b->gameObject);
    unlock->unlockButton = b->gameObject;
    // The price text is the caption of the unlock button itself, so it reads "Unlock" until the
    // controller writes something else into it.
    unlock->priceText = price;
    b->gameObject->SetActive(false);
    GameObject* none = Build::Stretch(card, "NoContent");
    AddLabel(none, "Text", {0.5f, 0.5f}, {0, 0}, {760, 300}, "This is the biggest shop in town. Well done!", 50);
    none->SetActive(false);
    unlock->noContent = none;
}

// The reward animation of the achievements window ends by handing over to the next achievement.
void BindRewardEnd(GameObject* window) {
    if (!window) return;
    auto* a = window->GetComponent<Animator>();
    if (!a) a = window->AddComponent<Animator>();
    AnimatorState* rewarded = nullptr;
    for (auto& s : a->states)
        if (s.name == "Rewarded") rewarded = &s;
    if (!rewarded) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = "Reward";
        clip->length = 0.35f;
        a->AddState("Rewarded", clip);
        a->AddTriggerTransition("Reward", "Rewarded");
        // The search is repeated to get a pointer to the state just added. It points into the
        // states container, so do not add further states while it is in use.
        for (auto& s : a->states)
            if (s.name == "Rewarded") rewarded = &s;
    }
    // Clips are held by shared pointers, so the event goes onto a copy. Added to the original, it
    // would also fire in any other state that uses the same clip. A state without a clip gets an
    // empty one.
    auto clip = rewarded->clip ? std::make_shared<AnimationClip>(*rewarded->clip) : std::make_shared<AnimationClip>();
    // Closing the window mid-clip still hands over: the collection is paid already.
    clip->events.push_back({clip->length, "AchRewardEnd", true});
    rewarded->clip = clip;
    // The handler is matched by name and must use the same string as the event pushed above.
    a->BindEvent("AchRewardEnd", [](GameObject*) {
        if (AchievementsController::instance) AchievementsController::instance->AchRewardEnd();
    });
}

void BuildAchievements(Scene& scene, GameObject* controllers) {
    auto* ach = controllers->CreateChild("AchievementsController")->AddComponent<AchievementsController>();
    GameObject* window = nullptr;
    // The window root is requested along with the card because BindRewardEnd needs the object that
    // carries the Animator.
    GameObject* card = Card(scene, "Achievements", "Achievements", &window);
    BindRewardEnd(window);
    GameObject* normal = Build::Stretch(card, "ContentNormal");
    ach->contentNormal = normal;
    // The rows sit at y -250, -445 and -640, 20 apart with their height of 175. The same index is
    // used for achUI below, so that array must have room for three entries.
    for (size_t i = 0; i < 3; ++i) {
        GameObject* s = Build::Rect(normal, "Slot" + std::to_string(i), {0.5f, 1}, {0, -250.f - 195.f * static_cast<float>(i)},
                                    {880, 175});
        Build::AddImage(s, "ui_row", Color::white(), Image::Type::Sliced);
        auto* b = s->AddComponent<AchievementsButton>();
        GameObject* ring = Build::Rect(s, "Radial", {0, 0.5f}, {95, 0}, {150, 150});
        b->radialSlider = Build::AddImage(ring, "ui_radial", Color::white(), Image::Type::Filled);
        b->radialSlider->fillMethod = Image::FillMethod::Radial360;
        b->radialSlider->fillOrigin = 2;
        b->radialSlider->fillAmount = 0;
        // Created after the ring, so it is drawn over it, and smaller (105 against 150), so the
        // ring stays visible around it.
        b->icon = Build::AddImage(Build::Rect(s, "Icon", {0, 0.5f}, {95, 0}, {105, 105}), "");
        b->icon->preserveAspect = true;
        b->achName = AddLabel(s, "Name", {0.5f, 0.5f}, {10, 42}, {520, 64}, "", 40, kInk, TextAnchor::MiddleLeft);
        b->horizonzalSlider = AddBar(s, "Bar", {0.5f, 0.5f}, {10, -30}, {520, 46});
        b->achAmmount = AddLabel(s, "Count", {0.5f, 0.5f}, {10, -30}, {300, 46}, "", 36, Color::white());
        b->achAmmount->outlineColor = kInk;  // legible over the filled and the empty bar
        // The row's own component is captured by value, since the loop variable is gone by the
        // time of the click. It sits on the same row as the button, so the two are destroyed
        // together.
        AchievementsButton* self = b;
        Button* skip = AddButton(s, "Skip", {1, 0.5f}, {-85, 0}, {140, 120}, "ui_button", "Skip",
                                 [self] { self->SkipAchievement(); });
        Build::AddImage(Build::Rect(skip->gameObject, "Ad", {1, 1}, {-10, -10}, {50, 50}), "icon_ad")->raycastTarget = false;
        b->skipButton = skip->gameObject;
        s->SetActive(false);
        ach->achUI[i].buttonScript = b;
    }
    AddLabel(normal, "RewardsTitle", {0.5f, 1}, {0, -860}, {600, 70}, "Rewards", 46, kSoft);
    // Builds one reward picture and writes its three parts straight into the controller's fields
    // through the reference parameters. The parts hang on the card and not on ContentNormal, so
    // they can stay while that content is hidden. For "Left", x is -250: frame and icon are
    // centred there, and the lock lands at -185, 65 higher, on the upper right corner.
    auto icon = [&](const char* name, float x, Image*& img, GameObject*& frame, GameObject*& lock) {
        frame = Build::Rect(card, std::string(name) + "Frame", {0.5f, 1}, {x, -1010}, {190, 190});
        Build::AddImage(frame, "ui_card", Color::white(), Image::Type::Sliced);
        img = Build::AddImage(Build::Rect(card, std::string(name) + "Icon", {0.5f, 1}, {x, -1010}, {150, 150}), "");
        img->preserveAspect = true;
        lock = Build::Rect(card, std::string(name) + "Lock", {0.5f, 1}, {x + 65, -945}, {64, 64});
        Build::AddImage(lock, "icon_lock");
        // Frame, icon and lock are siblings, not nested, so each has to be hidden, and later
        // shown, separately.
        frame->SetActive(false);
        img->gameObject->SetActive(false);
        lock->SetActive(false);
    };
    icon("Left", -250, ach->leftIcon, ach->leftIconParent, ach->leftIconLock);
    icon("Main", 0, ach->mainIcon, ach->mainIconParent, ach->mainIconLock);
    icon("Right", 250, ach->rightIcon, ach->rightIconParent, ach->rightIconLock);
    // The collect state: a headline over the rewards and the pulsing button. The headline
    // comes and goes with the button.
    GameObject* headline = Build::Stretch(card, "CollectHeadline");
    AddLabel(headline, "Title", {0.5f, 1}, {0, -330}, {760, 110}, "Achievement complete!", 60)->bold = true;
    AddLabel(headline, "Text", {0.5f, 1}, {0, -470}, {760, 150}, "Collect your reward: 75$ and new things to sell.", 44,
             kSoft);
    // Repeats the heading from ContentNormal with the same text, size and position, so the line
    // above the reward pictures does not move when the headline takes the place of the rows.
    AddLabel(headline, "RewardsTitle", {0.5f, 1}, {0, -860}, {600, 70}, "Rewards", 46, kSoft);
    headline->SetActive(false);
    // The 75$ here and in the headline is plain text; OnUnlockClick decides what is paid, so keep
    // the amounts in step.
    Button* collect = AddButton(card, "Collect", {0.5f, 0}, {0, 150}, {560, 130}, "ui_button", "Collect 75$",
                                [] { if (AchievementsController::instance) AchievementsController::instance->OnUnlockClick(); });
    AddPulse(collect->gameObject);
    // The controller is given only the collect button. Through this component, switching the
    // button on or off carries the headline along with it.
    collect->gameObject->AddComponent<ShownWith>()->other = headline;
    collect->gameObject->SetActive(false);
    ach->unlockButton = collect->gameObject;
    GameObject* nothing = Build::Stretch(card, "ContentNothing");
    AddLabel(nothing, "Text", {0.5f, 1}, {0, -500}, {760, 300}, "Every achievement is done. Great selling!", 50);
    nothing->SetActive(false);
    ach->contentNothing = nothing;
    ContentStore& content = GameContent();
    ach->achievements = content.achievements();
    ach->noAchievement = content.noAchievement();
}

void BuildDecorations(Scene& scene, GameObject* controllers, GameObject* templates) {
    auto* decor = controllers->CreateChild("CreateDecorUI")->AddComponent<CreateDecorUI>();
    decor->tableContentHeight = GameContent().settings().decorContentHeight;
    GameObject* card = Card(scene, "Decorations", "Decorations");
    GameObject* view = Build::Rect(card, "Scroll", {0.5f, 0.5f}, {0, -60}, {900, 1160});
    view->AddComponent<RectMask2D>();
    Build::AddImage(view, "", Color{1, 1, 1, 0.01f});  // catches the drags
    auto* scroll = view->AddComponent<ScrollRect>();
    // Anchor and pivot are both at the top edge, so as the height grows from 0 the list extends
    // downwards and its first row stays in place.
    GameObject* content = Build::Rect(view, "Content", {0.5f, 1}, {0, 0}, {880, 0}, {0.5f, 1});
    scroll->content = content->GetComponent<RectTransform>();
    decor->decorContent = content;

    GameObject* row = Build::Rect(templates, "DecorRow", {0.5f, 1}, {0, 0}, {880, 315}, {0.5f, 1});
    Build::AddImage(row, "ui_row", Color::white(), Image::Type::Sliced);
    // The fields filled in below point at the template's own children. A copy of the row needs
    // them remapped to its own children, as ShownWith does for its pointer.
    auto* b = row->AddComponent<DecorationButton>();
    b->sprite = Build::AddImage(Build::Rect(row, "Icon", {0, 0.5f}, {130, 0}, {200, 200}), "");
    b->sprite->preserveAspect = true;
    b->unlockText = AddLabel(row, "Name", {0.5f, 1}, {90, -60}, {600, 70}, "", 46, kInk, TextAnchor::MiddleLeft);
    b->popularityText = AddLabel(row, "Popularity", {0.5f, 1}, {90, -125}, {600, 56}, "", 36, kSoft, TextAnchor::MiddleLeft);
    GameObject* unlocked = Build::Stretch(row, "Unlocked");
    b->unlocked = unlocked;
    // Made without handlers: a lambda capturing b here would act on the template and not on the
    // copied row. The captions are passed out as the price texts, since they differ for each
    // decoration.
    b->buyMoneyButton = AddButton(unlocked, "BuyMoney", {0.5f, 0}, {-50, 75}, {260, 110}, "ui_button", "", nullptr, &b->price);
    b->buyBitcoinButton =
        AddButton(unlocked, "BuyBitcoin", {0.5f, 0}, {240, 75}, {260, 110}, "ui_button_yellow", "", nullptr, &b->btcPrice);
    // Buying plays the button sound itself.
    b->buyMoneyButton->clickSoundOnPress = false;
    b->buyBitcoinButton->clickSoundOnPress = false;
    GameObject* locked = Build::Stretch(row, "Locked");
    b->locked = locked;
    // On the picture's corner, clear of the name.
    Build::AddImage(Build::Rect(locked, "Lock", {0, 0.5f}, {190, 70}, {70, 70}), "icon_lock");
    AddLabel(locked, "Hint", {0.5f, 0}, {-40, 75}, {330, 100}, "Found in the golden chest", 36, kSoft);
    b->chestButton = AddButton(locked, "GoToChest", {0.5f, 0}, {250, 75}, {240, 110}, "ui_button_blue", "Chests", nullptr);
    // Unlocked and Locked use the same strip at the bottom of the row, so one of them has to be
    // hidden. The template starts as unlocked.
    locked->SetActive(false);
    decor->UIprefab = row;
    ContentStore& store = GameContent();
    // Pairs each decoration with its initial locked state. These are pointers to records of the
    // shared content store, not copies, so the store has to outlive the controller.
    for (Decoration* d : store.decorations()) decor->decorations.push_back({d, store.StartsLocked(d)});
    decor->decorsToFill = store.decorations();
}
}  // namespace

// Fills the hooks through which floor and save code reach these controllers without depending on
// them. No hook captures a controller, so they can be set before the scene wakes and still work
// after it is rebuilt. Running this again just overwrites them.
void LinkLoop() {
    // Gives no value both when there is no sale controller and when the item is not on sale. The
    // keys and money are copied out, so the caller holds no pointer into the sale.
    Links::saleOf = [](const Items* item) -> std::optional<Links::SaleInfo> {
        if (!SaleController::instance) return std::nullopt;
        const InSale* s = SaleController::instance->GetInSaleItem(item);
        if (!s) return std::nullopt;
        return Links::SaleInfo{s->keys, s->money};
    };
    Links::checkIntersticial = [] {
        if (AdsController::instance) AdsController::instance->CheckIntersticial();
    };
    Links::rewardedMoneyAd = [](std::function<void()> onReward) {
        if (!AdsController::instance) return;
        // The reward callback has to be in place before the ad is requested on the next line, as
        // it is not passed along with that call. Without an ads controller the callback is dropped
        // and never runs.
        AdsController::instance->myRewardedDelegate = std::move(onReward);
        AdsController::instance->ShowRewardedAd(adType::btc);
    };
    // Every sold unit goes through the achievements, which also count it once for the next shop.
    Links::productSold = [](Table* table, Items* item) {
        if (AchievementsController::instance) AchievementsController::instance->WasBought(table, item);
        else if (UnlockShopController::instance) UnlockShopController::instance->SoldProduct(true);
    };
    // Reaches the next shop's counter directly, without going through the achievements as
    // productSold does.
    Links::soldProduct = [] {
        if (UnlockShopController::instance) UnlockShopController::instance->SoldProduct(true);
    };
    Links::unlockedNewShop = [] { return UnlockShopController::instance && UnlockShopController::instance->UnlockedNewShop; };

    SaveLinks::setShowAds = [](bool on) {
        if (AdsController::instance) AdsController::instance->showAds = on;
    };
    // Without a controller a save still gets usable values: id 1 here, a count of 0 for a slot and
    // an empty list of decorations.
    SaveLinks::currentAchievementId = []() -> int32_t {
        auto* a = AchievementsController::instance;
        return a ? a->SavedAchievementId() : 1;
    };
    SaveLinks::slotAchieved = [](int slot) -> int32_t {
        auto* a = AchievementsController::instance;
        return a ? a->SavedSlotCount(slot) : 0;
    };
    SaveLinks::unlockedDecorIds = [] {
        return CreateDecorUI::instance ? CreateDecorUI::instance->UnlockedIds() : std::vector<int32_t>{};
    };
    SaveLinks::setUnlockedDecors = [](const std::vector<int32_t>& ids) {
        if (CreateDecorUI::instance) CreateDecorUI::instance->SetUnlocked(ids);
    };
    // Callers must be ready for null, which is the answer whenever no decoration list exists.
    SaveLinks::getDecorByID = [](int32_t id) -> Decoration* {
        return CreateDecorUI::instance ? CreateDecorUI::instance->GetDecorByID(id) : nullptr;
    };
    SaveLinks::updateDecorationUI = [] {
        if (CreateDecorUI::instance) CreateDecorUI::instance->UpdateDecorationUI();
    };
    // The counterpart of currentAchievementId and slotAchieved. The id and the three counts arrive
    // in one call, so the controller does not see a new id with old counts.
    SaveLinks::restoreAchievements = [](int32_t id, int32_t a1, int32_t a2, int32_t a3) {
        if (AchievementsController::instance) AchievementsController::instance->Restore(id, a1, a2, a3);
    };
}

void BuildLoopScene(Scene& scene) {
    GameObject* controllers = Root(scene, "Controllers");
    GameObject* ads = controllers->CreateChild("AdsController");
    ads->AddComponent<AdsController>();
    ads->AddComponent<AdsInitializer>();
    // Row templates live under an inactive root so they never wake.
    GameObject* templates = scene.CreateObject("LoopTemplates");
    // Switched off before BuildDecorations adds the row to it; a row created under an active root
    // could be enabled before it was hidden.
    templates->SetActive(false);
    BuildAdCard(scene);
    BuildSales(scene, controllers);
    BuildNextShop(scene, controllers);
    BuildAchievements(scene, controllers);
    BuildDecorations(scene, controllers, templates);
    LinkLoop();
}
