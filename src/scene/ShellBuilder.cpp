/*
 * Builds the last layer of the game scene: it fills the settings, bitcoin, video channel and
 * rating windows, and adds sound, camera limits, the tutorial and the save warning. BuildShell
 * makes the controllers first, because the window builders then store their sliders, labels and
 * buttons in them. Objects made by other builders are found by path when ShellWiring wakes, not
 * while building. LinkShell finally gives the save and floor code callbacks into these
 * controllers. Controllers such as MusicController are reached through their `instance` pointer at
 * the moment of a press, and a missing one makes the press do nothing.
 */
#include "scene/ShellBuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "economy/BitcoinController.h"
#include "floor/Links.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Fonts.h"
#include "platform/PlayerPrefs.h"
#include "platform/RichText.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"
#include "ui/ButtonsController.h"
#include "ui/FPS.h"
#include "ui/SaveFailureNote.h"
#include "ui/MusicController.h"
#include "ui/PanZoom.h"
#include "ui/MenuManager.h"
#include "ui/RatingController.h"
#include "ui/StartEnd.h"
#include "ui/TextSizeChoice.h"
#include "ui/TutorialController.h"
#include "ui/UIController.h"
#include "ui/VersionSetter.h"

#include "content/ContentStore.h"
#include "content/ShopData.h"
#include "scene/GameContent.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"

namespace {
const Color kInk = Color::FromHex(0x2B3440);
// Rich text markup that draws the coin picture inside a sentence, so it needs a text with rich
// text on. It is a plain char pointer, so callers wrap it in std::string before joining it to a
// literal.
const char* kBtc = "<sprite name=\"btc\" color=#FFFFFF>";

// May be null when no UIController exists, so callers test it before use.
UIController* UI() { return UIController::instance; }

// `make` runs only when nothing is found at the path, so an object another builder already made is
// reused and not doubled.
GameObject* FindOrCreate(Scene& scene, const std::string& path, const std::function<GameObject*()>& make) {
    if (GameObject* g = scene.Find(path)) return g;
    return make();
}

Button* AddButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                  const std::string& sprite, const std::string& label, std::function<void()> onClick) {
    // The style is an inset of 16, size 44 and wrapping allowed, unlike the one-line default. No
    // labelOut is passed, so an empty label gives a button without a text child; the watch button
    // relies on that to place its own.
    return Build::TextButton(parent, name, anchor, pos, size, sprite, label, std::move(onClick), {16, 44, true});
}

// The bar carries the Slider, and its fill, handle and icon ignore raycasts, so a press on them
// lands on the bar. The icon sits outside the bar, from 120 to 40 units left of its edge; callers
// move the bar 40 to the right to make up for part of that.
Slider* AddSlider(GameObject* parent, const std::string& name, Vector2 pos, const std::string& icon) {
    GameObject* g = Build::Rect(parent, name, {0.5f, 1}, pos, {640, 60});
    Build::AddImage(g, "ui_bar_bg", Color::white(), Image::Type::Sliced);
    auto* s = g->AddComponent<Slider>();
    GameObject* fill = Build::Stretch(g, "Fill");
    Build::AddImage(fill, "ui_bar_fill", Color::white(), Image::Type::Sliced)->raycastTarget = false;
    s->fillRect = fill->GetComponent<RectTransform>();
    // The handle spans the bar's height plus this, so 20 more makes a round knob.
    GameObject* handle = Build::Rect(g, "Handle", {0, 0.5f}, {0, 0}, {80, 20});
    Build::AddImage(handle, "ui_circle", kInk)->raycastTarget = false;  // a white knob vanished on the card
    s->handleRect = handle->GetComponent<RectTransform>();
    GameObject* i = Build::Rect(g, "Icon", {0, 0.5f}, {-80, 0}, {80, 80});
    Build::AddImage(i, icon)->raycastTarget = false;
    // Starts at 0: the stored volume then always arrives through the change handler.
    s->SetValueWithoutNotify(0);
    s->UpdateVisuals();
    return s;
}

// The card of a window shell, or a stand-in when the floor's windows are not in this scene.
GameObject* Card(Scene& scene, const std::string& field, const std::string& title) {
    if (GameObject* card = scene.Find("Canvas/Windows/" + field + "/Panel/Card")) return card;
    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) canvas = Build::Canvas(scene, "Canvas");
    GameObject* windows = canvas->Find("Windows");
    if (!windows) windows = Build::Stretch(canvas, "Windows");
    GameObject* w = Build::Stretch(windows, field);
    GameObject* panel = Build::Stretch(w, "Panel");
    Build::AddImage(panel, "", Color{0, 0, 0, 0.55f});
    GameObject* card = Build::Rect(panel, "Card", {0.5f, 0.5f}, {0, 0}, {960, 1400});
    Build::AddImage(card, "ui_panel", Color::white(), Image::Type::Sliced);
    Build::AddText(Build::Rect(card, "Title", {0.5f, 1}, {0, -80}, {740, 110}), title, 64, kInk)->bold = true;
    // Only the panel starts off. The window's root stays on, as it does for windows with an
    // animator on the root.
    panel->SetActive(false);
    return card;
}

// Both the OK button and the keyboard's submit end here. The save controller comes first and gets
// the whole field; the return keeps the same code from also being tried directly. ApiController
// gets the bare text only when there is no save controller.
void SubmitPromo(InputField* field) {
    if (!field) return;
    if (SaveController::instance) {
        SaveController::instance->CheckInput(field);
        return;
    }
    if (ApiController::instance) ApiController::instance->Try(field->text);
}

// Who made what the game ships with. Kept beside assets/LICENSES.md, which the tests compare it with.
struct CreditsBlock {
    // Names the block's object under Content; the player sees the title and the body.
    const char* name;
    const char* title;
    const char* body;
};
// Shown from top to bottom in this order. A new entry needs no layout numbers, since BuildCredits
// loops over the table and StackedTexts measures the bodies.
const CreditsBlock kCredits[] = {
    {"Game", "Shopfront",
     "Game design, code, art, sound and music made for Shopfront. The pictures are drawn by our own "
     "scripts (tools/art) and the sounds and music synthesised with SoX (tools/sound)."},
    {"DejaVu", "DejaVu Sans fonts",
     "DejaVuSans.ttf and DejaVuSans-Bold.ttf from the Debian package fonts-dejavu-core. "
     "Bitstream Vera Fonts copyright (c) 2003 Bitstream, Inc., under the Bitstream Vera Fonts licence; "
     "the DejaVu changes are in the public domain."},
    {"Noto", "Noto Sans Mono Bold",
     "NotoSansMono-Bold.ttf from the Debian package fonts-noto-mono. Copyright (c) Google Inc. / "
     "Google LLC, licensed under the SIL Open Font License 1.1."},
    {"Libraries", "Libraries",
     "SDL2, SDL2_ttf, SDL2_image and SDL2_mixer (zlib licence), FreeType (FreeType licence), "
     "libpng and zlib, libogg and libvorbis (BSD-style licence), nlohmann/json (MIT licence) and "
     "libcurl (curl licence)."},
};

// A window opens on its first page: pages left open inside it are closed when it shows again.
class FirstPageOnOpen : public Behaviour<FirstPageOnOpen> {
public:
    // Null entries are skipped when the window opens.
    std::vector<GameObject*> pages;
    // Lists the references that must point at the copies after the tree is cloned. A new pointer
    // member needs its line here, or the clone would go on using the original's object.
    void RemapReferences(const CloneMap& m) override {
        for (auto*& p : pages) m.Remap(p);
        m.Remap(menu);
    }
    MenuManager* menu = nullptr;  // its stack starts again at the first screen
    // The component sits on the window's Panel, which the window animation switches on and off, so
    // this runs on each opening and not just once.
    void OnEnable() override {
        for (GameObject* p : pages) {
            if (!p) continue;
            p->SetActive(false);
            if (auto* a = p->GetComponent<Animator>()) {
                // The parameter has to be off before Idle plays. Idle has a transition to Opened
                // while it is on, so a value left from the last visit would pop the page up again.
                if (menu) a->SetBool(menu->AnimationPropertyName(), false);
                a->Play("Idle");
            }
        }
        // The history goes back to the first screen alone; otherwise Back could step through pages
        // that were just switched off.
        if (menu) menu->m_navigationHistory = {menu->InitialScreen()};
    }
};

// Offers the video channel's thank-you prompt in the bitcoin window while it has never been
// shown and the channel link is set.
class ChannelGiftOffer : public Behaviour<ChannelGiftOffer> {
public:
    GameObject* button = nullptr;
    void RemapReferences(const CloneMap& m) override { m.Remap(button); }
    void OnEnable() override {
        // Decided anew each time the panel is switched on. The stored key counts by being there,
        // whatever its value: a channel link and no key shows the button, anything else hides it.
        if (button) button->SetActive(!ServiceSettings::current().channelUrl.empty() && !PlayerPrefs::HasKey("yt"));
    }
};

// A page of a window's menu stack: it pops in while the stack's "Open" parameter is on and
// switches itself off after popping out.
void AddMenuPageAnimator(GameObject* page, const std::string& parameter) {
    auto* a = page->AddComponent<Animator>();
    // Page animations run on unscaled time, like the windows they sit in, so a paused game does
    // not freeze them halfway.
    a->unscaledTime = true;
    auto in = Build::Clip("In", 0.2f);
    Build::Track(*in, "", AnimProperty::Active, AnimationCurve::Constant(0, 0.2f, 1));
    Build::Track(*in, "", AnimProperty::Scale, Build::Keys({{0, 0.92f}, {0.2f, 1}}));
    auto out = Build::Clip("Out", 0.15f);
    Build::Track(*out, "", AnimProperty::Scale, Build::Keys({{0, 1}, {0.15f, 0.92f}}));
    // The value stays at 1 until 0.14, so the page is still visible while it shrinks and goes off
    // with the last key.
    Build::Track(*out, "", AnimProperty::Active, Build::Keys({{0, 1}, {0.14f, 1}, {0.15f, 0}}));
    // Idle has no clip and so changes nothing on the page. It is the resting state before the
    // first opening, and the one FirstPageOnOpen returns to.
    a->AddState("Idle", nullptr);
    a->AddState("Opened", in);
    a->AddState("Closed", out);
    // A page can be opened from two places: Idle when it has not been shown since the window
    // opened, and Closed when it was shown and popped out. Without the second transition a page
    // would open just once per visit.
    for (const char* from : {"Idle", "Closed"}) {
        AnimTransition t;
        t.from = from;
        t.to = "Opened";
        t.conditions.push_back({AnimCondition::BoolTrue, parameter, 0});
        a->transitions.push_back(t);
    }
    AnimTransition back;
    back.from = "Opened";
    back.to = "Closed";
    // This condition is tied to Opened, so a page resting in Idle with the parameter off does not
    // play the closing clip.
    back.conditions.push_back({AnimCondition::BoolFalse, parameter, 0});
    a->transitions.push_back(back);
    a->defaultState = "Idle";
}

// Stacks the credits' paragraphs under each other at the height their text needs, again
// whenever the text size changes.
class StackedTexts : public Behaviour<StackedTexts> {
public:
    struct Block {
        // The whole entry, title and body together; this is what moves down the list.
        RectTransform* block = nullptr;
        // The paragraph's own rectangle. Its width is given and its height is computed.
        RectTransform* body = nullptr;
        Text* text = nullptr;
    };
    RectTransform* content = nullptr;
    std::vector<Block> blocks;
    // Defaults; BuildCredits sets its own values so that its first placement and this one agree.
    float titleHeight = 80, gap = 40;

    int ExecutionOrder() const override { return -100; }  // before the scroll area's own update
    void RemapReferences(const CloneMap& m) override {
        m.Remap(content);
        // Taken by reference, so the stored entries themselves are changed.
        for (Block& b : blocks) {
            m.Remap(b.block);
            m.Remap(b.body);
            m.Remap(b.text);
        }
    }
    void Update() override {
        // A cheap test on most frames: the layout is redone when the text scale differs from the
        // one last laid out for. Without a content rectangle nothing is recorded, so the work is
        // still due once one is set.
        if (Text::globalScale == laidOutAt_ || !content) return;
        laidOutAt_ = Text::globalScale;
        float y = 0;
        for (Block& b : blocks) {
            if (!b.block || !b.body || !b.text) continue;
            const float width = b.body->sizeDelta.x;
            // The width is fixed and the height is set to 100000, far more than a paragraph needs,
            // so the measured height depends on wrapping and is not cut short by the box.
            TextLayout l = RichText::Layout(b.text->text, TextSettings::From(*b.text, {0, 0, width, 100000}), Fonts::metrics());
            // A little room to spare: the drawn font can run wider than the measuring one.
            const float h = std::ceil(l.size.y * 1.1f) + 10;
            // A measured height of 205 gives 225.5, rounded up to 226, plus 10 makes 236. With an
            // 80 title the block is 316 high, and with a gap of 20 the next one starts 336 lower.
            b.body->sizeDelta.y = h;
            b.block->sizeDelta.y = titleHeight + h;
            // Blocks hang from the top of the content, so further down means a more negative
            // position.
            b.block->anchoredPosition.y = -y;
            y += titleHeight + h + gap;
        }
        // The total also counts the gap after the last block, which leaves a little space at the
        // end of the scroll.
        content->sizeDelta.y = y;
        // Fresh rectangles before the scroll area clamps to them this frame.
        for (GameObject* g = gameObject; g; g = g->parent())
            if (auto* canvas = g->GetComponent<Canvas>()) {
                // The nearest canvas up the tree is laid out, and the search stops there.
                canvas->Layout();
                break;
            }
    }

private:
    // The scale the current layout was made for. Starting at 0 makes the first Update lay out for
    // whatever scale is set.
    float laidOutAt_ = 0;
};

// The credits page: a card over the settings card with a scrolling list and a way back.
GameObject* BuildCredits(GameObject* card) {
    // A child of the card and stretched over it, so it covers the settings while it is on.
    GameObject* page = Build::Stretch(card, "Credits");
    Build::AddImage(page, "ui_panel", Color::white(), Image::Type::Sliced);
    Build::AddText(Build::Rect(page, "Title", {0.5f, 1}, {0, -80}, {700, 110}), "Credits", 64, kInk)->bold = true;
    GameObject* scroll = Build::Rect(page, "Scroll", {0.5f, 1}, {0, -170}, {840, 1160}, {0.5f, 1});
    // Nearly clear, so the card shows through, yet it gives a drag something to catch between the
    // paragraphs.
    Build::AddImage(scroll, "", Color{1, 1, 1, 0.01f});
    // Cuts off the blocks that reach past the 1160 high window of the scroll area.
    scroll->AddComponent<RectMask2D>();
    auto* sr = scroll->AddComponent<ScrollRect>();
    float y = 0;
    // bodyH is a first guess for building. StackedTexts replaces it with the measured height of
    // each paragraph.
    const float titleH = 80, bodyH = 330, gap = 20;
    GameObject* content = Build::Rect(scroll, "Content", {0.5f, 1}, {0, 0}, {800, 100}, {0.5f, 1});
    auto* stack = page->AddComponent<StackedTexts>();
    stack->content = content->GetComponent<RectTransform>();
    stack->titleHeight = titleH;
    stack->gap = gap;
    for (const CreditsBlock& b : kCredits) {
        // First placement, in steps of 80 + 330 + 20 = 430: the four blocks start at 0, 430, 860
        // and 1290 below the top, and the content ends up 1720 high. StackedTexts moves them on
        // its first Update.
        GameObject* block = Build::Rect(content, b.name, {0.5f, 1}, {0, -y}, {800, titleH + bodyH}, {0.5f, 1});
        Text* t = Build::AddText(Build::Rect(block, "Title", {0.5f, 1}, {0, 0}, {800, titleH}, {0.5f, 1}), b.title, 48,
                                 kInk, TextAnchor::MiddleLeft);
        t->bold = true;
        Text* body = Build::AddText(Build::Rect(block, "Body", {0.5f, 1}, {0, -titleH}, {800, bodyH}, {0.5f, 1}), b.body,
                                    40, kInk, TextAnchor::UpperLeft);
        body->autoSize = true;
        body->minSize = 36;
        // The order follows StackedTexts::Block: the entry, its body rectangle, then the text to
        // measure.
        stack->blocks.push_back({block->GetComponent<RectTransform>(), body->gameObject->GetComponent<RectTransform>(), body});
        y += titleH + bodyH + gap;
    }
    content->GetComponent<RectTransform>()->sizeDelta = {800, y};
    sr->content = content->GetComponent<RectTransform>();
    sr->horizontal = false;
    // The settings card and its pages form a menu stack: the card at the bottom, the credits
    // over it; Back pops the page.
    auto* menu = card->AddComponent<MenuManager>();
    menu->InitialScreen(card);
    // The parameter name is taken from the menu, so the page's transitions listen to the same one
    // FirstPageOnOpen clears.
    AddMenuPageAnimator(page, menu->AnimationPropertyName());
    AddButton(page, "Back", {0.5f, 0}, {0, 120}, {420, 144}, "ui_button", "Back", [menu] { menu->GoBack(); });
    page->SetActive(false);
    // Placed on the panel and not on the page: the page is off at this point and stays off until
    // asked for, while the panel is switched on whenever the window shows.
    if (GameObject* panel = card->parent()) {
        auto* first = panel->AddComponent<FirstPageOnOpen>();
        first->pages.push_back(page);
        first->menu = menu;
    }
    return page;
}

// Fills the settings card from top to bottom and hands the widgets to the two controllers, which
// must exist by now. Vertical positions count down from the card's top edge, and those of the
// credits button and version text count up from its bottom.
void BuildSettings(Scene& scene, MusicController* music, ApiController* api) {
    GameObject* card = Card(scene, "Settings", "Settings");
    Build::AddText(Build::Rect(card, "MusicLabel", {0.5f, 1}, {0, -200}, {640, 70}), "Music", 44, kInk);
    music->musicSlider = AddSlider(card, "MusicSlider", {40, -280}, "icon_music");
    Build::AddText(Build::Rect(card, "SoundLabel", {0.5f, 1}, {0, -390}, {640, 70}), "Sound", 44, kInk);
    music->soundSlider = AddSlider(card, "SoundSlider", {40, -470}, "icon_sound");
    // A minimum width of 0 leaves the sides alone; the 60 high bar gets (150 - 60) / 2 = 45 above
    // and below. The two bars are 190 apart, so their 150 high areas do not meet.
    Build::HitPad(music->musicSlider->gameObject, {0, 150});
    Build::HitPad(music->soundSlider->gameObject, {0, 150});
    // The new value is not passed on; the controller holds the slider itself. A change made while
    // there is no controller is dropped.
    music->musicSlider->onValueChanged.AddListener([](float) {
        if (MusicController::instance) MusicController::instance->OnValueChangedMusic();
    });
    music->soundSlider->onValueChanged.AddListener([](float) {
        if (MusicController::instance) MusicController::instance->OnValueChangedSound();
    });

    // Text size: three choices, the current one lit.
    Build::AddText(Build::Rect(card, "TextSizeLabel", {0.5f, 1}, {0, -580}, {640, 70}), "Text size", 44, kInk);
    GameObject* sizes = Build::Rect(card, "TextSize", {0.5f, 1}, {0, -680}, {840, 150});
    // On an object that is always active, so the stored size applies before anything is drawn.
    GameObject* controllers = scene.Find("Controllers");
    // Without a Controllers object the component goes on the row of buttons instead.
    auto* choice = (controllers ? controllers->CreateChild("TextSizeChoice") : sizes)->AddComponent<TextSizeChoice>();
    const char* names[TextSizeChoice::kCount] = {"Small", "Normal", "Large"};
    // The buttons are centred at -285, 0 and 285. At 260 wide they leave 25 between them and fit
    // the 840 row.
    for (int i = 0; i < TextSizeChoice::kCount; ++i) {
        Button* b = AddButton(sizes, names[i], {0.5f, 0.5f}, {-285.f + 285.f * static_cast<float>(i), 0}, {260, 144},
                              "ui_button_grey", names[i], [choice, i] { choice->Choose(i); });
        // The position in `options` must match the index given to Choose, so the buttons are added
        // in the order of the names.
        choice->options.push_back(b);
    }

    // Promo field: hidden until the remote settings switch it on. Its button sits beside it.
    GameObject* input = Build::Rect(card, "PromoInput", {0.5f, 1}, {-95, -880}, {610, 144});
    Build::AddImage(input, "ui_row", Color::white(), Image::Type::Sliced);
    auto* field = input->AddComponent<InputField>();
    field->characterLimit = 64;
    GameObject* typed = Build::Stretch(input, "Text", 30, 10, 30, 10);
    field->textComponent = Build::AddText(typed, "", 48, kInk, TextAnchor::MiddleLeft);
    field->textComponent->richText = false;  // typed text is shown as typed
    GameObject* hint = Build::Stretch(input, "Placeholder", 30, 10, 30, 10);
    field->placeholder = Build::AddText(hint, "Promo code", 48, Color::FromHex(0x5A6470), TextAnchor::MiddleLeft);
    // Same path as the OK button below; the typed string is not needed, because SubmitPromo works
    // on the field.
    field->onSubmit.AddListener([field](const std::string&) { SubmitPromo(field); });
    // A child of the field, so it appears and disappears with it. It hangs on the field's right
    // edge, from 25 to 195 units outside; the field is shifted 95 to the left so that the pair
    // sits near the middle of the card.
    AddButton(input, "Submit", {1, 0.5f}, {110, 0}, {170, 144}, "ui_button", "OK", [field] { SubmitPromo(field); });
    input->SetActive(false);
    // The controller needs this pointer to switch the hidden field on. The hint text, the video
    // button and the message bubble below are handed over the same way, and they also start
    // hidden.
    api->promoInput = input;

    GameObject* ytText = Build::Rect(card, "PromoText", {0.5f, 1}, {0, -1030}, {800, 120});
    Build::AddText(ytText, "Codes show up in our videos. Watch one and try your luck!", 40, kInk);
    ytText->SetActive(false);
    api->ytText = ytText;

    Button* video = AddButton(card, "VideoButton", {0.5f, 1}, {0, -1170}, {520, 144}, "ui_button_red", "Watch video",
                              [] { if (ApiController::instance) ApiController::instance->ShowYTvideo(); });
    video->gameObject->SetActive(false);
    api->videoButton = video->gameObject;

    // The message bubble over the field.
    GameObject* notif = Build::Rect(card, "Notif", {0.5f, 1}, {0, -760}, {700, 130});
    // Takes no raycasts, so the bubble's background does not block what lies under it.
    Build::AddImage(notif, "ui_panel_dark", Color::white(), Image::Type::Sliced)->raycastTarget = false;
    api->notifText = Build::AddText(Build::Stretch(notif, "Text", 20, 10, 20, 10), "", 46, Color::white());
    notif->transform().localScale = {0, 0, 0};
    notif->SetActive(false);
    api->notif = notif;

    // Built before its button, whose handler keeps the page pointer.
    GameObject* credits = BuildCredits(card);
    AddButton(card, "CreditsButton", {0.5f, 0}, {0, 190}, {420, 144}, "ui_button_blue", "Credits", [card, credits] {
        // The page is opened through the menu stack, so that Back has something to pop and the
        // page's animation parameter is driven by the menu.
        if (auto* menu = card->GetComponent<MenuManager>()) menu->GoToMenu(credits);
    });

    GameObject* version = Build::Rect(card, "Version", {0.5f, 0}, {0, 60}, {600, 60});
    Text* versionText = Build::AddText(version, "", 36, Color::FromHex(0x5A6470));
    // The text is left empty here and given to the component to fill.
    version->AddComponent<VersionSetter>()->text = versionText;
    // Credits drawn over everything else on the card.
    credits->transform().SetAsLastSibling();
}

// Fills the bitcoin window and hands its changing parts to the controller: the ladder's images and
// prices, the watch label, the change button and the follow button.
void BuildBitcoinOffer(Scene& scene, BitcoinController* btc) {
    GameObject* card = Card(scene, "BitcoinAddUI", "Bitcoins");
    const SceneSettings& settings = GameContent().settings();
    // The colours come before the ladder, because the slots are painted with notWatched as they
    // are made.
    btc->watched = settings.watchedSlotColor;
    btc->notWatched = settings.notWatchedSlotColor;
    Build::AddText(Build::Rect(card, "Hint", {0.5f, 1}, {0, -200}, {800, 110}),
                   "Every ad pays a little more. Five in a row raise the whole ladder.", 38, kInk);
    GameObject* ladder = Build::Rect(card, "Ladder", {0.5f, 1}, {0, -360}, {860, 150});
    // Anchors at 0.1, 0.3, 0.5, 0.7 and 0.9 of the 860 wide ladder put the centres 172 apart, so
    // slots 150 wide have 22 between them.
    for (int i = 0; i < 5; ++i) {
        GameObject* slot = Build::Rect(ladder, "Slot" + std::to_string(i), {0.1f + 0.2f * static_cast<float>(i), 0.5f},
                                       {0, 0}, {150, 140});
        // One image and one text are added per turn, so the same index in both lists means the
        // same slot.
        btc->labelsImage.push_back(Build::AddImage(slot, "ui_card", btc->notWatched, Image::Type::Sliced));
        btc->labelsText.push_back(Build::AddText(Build::Stretch(slot, "Price", 8, 8, 8, 8), "", 46, Color::white()));
    }
    // The label is empty on purpose: AddButton would centre it over the whole button, where the
    // icon sits.
    Button* watch = AddButton(card, "WatchButton", {0.5f, 1}, {0, -560}, {640, 140}, "ui_button", "",
                              [] { if (BitcoinController::instance) BitcoinController::instance->WatchAd(); });
    // The words start right of the ad icon, never under it.
    btc->watchButtonText = Build::AddText(Build::Stretch(watch->gameObject, "Label", 120, 6, 24, 6), "", 48, Color::white());
    btc->watchButtonText->autoSize = true;
    btc->watchButtonText->minSize = 36;
    GameObject* icon = Build::Rect(watch->gameObject, "Icon", {0, 0.5f}, {70, 0}, {80, 80});
    // The icon ignores raycasts, so a tap on it reaches the button.
    Build::AddImage(icon, "icon_ad")->raycastTarget = false;

    // The rate in this label is fixed text written here, not read from the controller, so a change
    // of rate has to be made in this string as well.
    btc->changeButton = AddButton(card, "ChangeButton", {0.5f, 1}, {0, -760}, {640, 140}, "ui_button_yellow",
                                  "1" + std::string(kBtc) + " = 15$",
                                  [] { if (BitcoinController::instance) BitcoinController::instance->ChangeBtc(); });

    // Read while the scene is built, unlike the gift button below, which is checked again at each
    // opening.
    bool channel = !ServiceSettings::current().channelUrl.empty();
    Button* ch = AddButton(card, "ChannelButton", {0.5f, 1}, {0, -960}, {640, 130}, "ui_button_red", "Our video channel",
                           [] { if (BitcoinController::instance) BitcoinController::instance->ShowYTonly(); });
    ch->gameObject->SetActive(channel);
    Button* fb = AddButton(card, "FbButton", {0.5f, 1}, {0, -1120}, {640, 130}, "ui_button_blue",
                           "Follow us: 4" + std::string(kBtc),
                           [] { if (BitcoinController::instance) BitcoinController::instance->ShowFB(); });
    btc->fbButton = fb->gameObject;
    // In the follow button's place, which the offers never show: the channel's thank-you prompt.
    Button* gift = AddButton(card, "ChannelReward", {0.5f, 1}, {0, -1120}, {640, 130}, "ui_button_purple",
                             "Free 5" + std::string(kBtc) + " from our channel", [] {
                                 // This window closes first, so the prompt does not open on top of
                                 // it.
                                 if (UI()) UI()->HideBitcoinAddUI();
                                 if (RatingController::instance) RatingController::instance->AskForYt();
                             });
    gift->gameObject->SetActive(false);
    // On the panel, so the check runs when the window opens. The button starts off and stays so
    // until that check turns it on.
    if (GameObject* panel = card->parent()) panel->AddComponent<ChannelGiftOffer>()->button = gift->gameObject;
}

// The names given to Card are part of the path it searches under Canvas/Windows, so they must
// match the window objects' names exactly, small letters included.
void BuildPopUps(Scene& scene) {
    GameObject* yt = Card(scene, "youtube", "Video channel");
    Build::AddText(Build::Rect(yt, "Text", {0.5f, 0.6f}, {0, 0}, {760, 300}),
                   "Like the game? Visit our video channel and take 5" + std::string(kBtc) + " as thanks.", 44, kInk);
    Button* visit = AddButton(yt, "VisitButton", {0.5f, 0}, {0, 150}, {520, 130}, "ui_button_red", "Visit",
                              [] { if (BitcoinController::instance) BitcoinController::instance->ShowYtFromPop(); });
    // With no channel link there is nothing to visit, so the button is left out of sight while the
    // text stays.
    visit->gameObject->SetActive(!ServiceSettings::current().channelUrl.empty());

    GameObject* rate = Card(scene, "Rating", "Rate us");
    Build::AddText(Build::Rect(rate, "Text", {0.5f, 0.62f}, {0, 0}, {760, 300}),
                   "Enjoying your shop? A few stars in the store help us a lot.", 44, kInk);
    Button* yes = AddButton(rate, "RateButton", {0.5f, 0}, {-200, 150}, {360, 130}, "ui_button", "Rate", [] {
        // The store is opened first and the window hidden after, so the player comes back to the
        // shop and not to the question.
        if (RatingController::instance) RatingController::instance->OpenGPlay();
        if (UI()) UI()->HideRatingUI();
    });
    // Without a store link the refusal is the only answer left on the card.
    yes->gameObject->SetActive(!ServiceSettings::current().storeUrl.empty());
    AddButton(rate, "NoButton", {0.5f, 0}, {200, 150}, {360, 130}, "ui_button_grey", "No, thanks", [] {
        // Of the two answers, only this one calls DontShowRating.
        if (RatingController::instance) RatingController::instance->DontShowRating();
        if (UI()) UI()->HideRatingUI();
    });
}

// Sets how far the player can zoom and pan. The limits belong to the shop in use and are copied
// once here, while the scene is built.
void BuildCamera(Scene& scene, GameObject* controllers) {
    auto* pz = controllers->CreateChild("PanZoom")->AddComponent<PanZoom>();
    const auto& shops = GameContent().shops();
    if (!shops.empty()) {
        // A missing key means shop 0, and a stored index outside the list is pulled to its nearest
        // end: with three shops, 7 becomes 2 and -1 becomes 0. The empty list is ruled out above,
        // as the upper limit would then be -1.
        int i = std::clamp(PlayerPrefs::GetInt("actualShop", 0), 0, static_cast<int>(shops.size()) - 1);
        const CameraBounds& b = shops[static_cast<size_t>(i)]->camera;
        pz->zoomOutMin = b.zoomOutMin;
        pz->zoomOutMax = b.zoomOutMax;
        pz->minXminZoom = b.minXminZoom;
        pz->maxXminZoom = b.maxXminZoom;
        pz->minYminZoom = b.minYminZoom;
        pz->maxYminZoom = b.maxYminZoom;
        pz->minXmaxZoom = b.minXmaxZoom;
        pz->maxXmaxZoom = b.maxXmaxZoom;
        pz->minYmaxZoom = b.minYmaxZoom;
        pz->maxYmaxZoom = b.maxYmaxZoom;
        return;
    }
    // Without content: a generous box around the origin.
    Camera* cam = scene.mainCamera();
    // The limit must not be smaller than the size the camera starts with: a camera at 6 gives 8,
    // one at 10 gives 10. With no camera 5 stands in, which also gives 8.
    float size = cam ? cam->orthographicSize : 5.f;
    pz->zoomOutMin = 1;
    pz->zoomOutMax = std::max(8.f, size);
    // Two boxes, one for each end of the zoom: 8 units either way for the smallest view and 2 for
    // the largest, since a wide view needs less travel.
    pz->minXminZoom = pz->minYminZoom = -8;
    pz->maxXminZoom = pz->maxYminZoom = 8;
    pz->minXmaxZoom = pz->minYmaxZoom = -2;
    pz->maxXmaxZoom = pz->maxYmaxZoom = 2;
}

// The nine hints of the first-run walk-through, on a canvas of their own above the windows.
// Each hint is a screen-sized group: a box placed clear of what the step is about, and a hand
// anchored like the control it points at, so both stay in place on taller or wider screens.
// They never catch taps, except the buttons on the first and last one.
void BuildTutorial(Scene& scene, GameObject* controllers) {
    auto* tut = controllers->CreateChild("TutorialController")->AddComponent<TutorialController>();

    struct Hand {
        // When false, no hand is made and the other three values are not read.
        bool shown;
        Vector2 anchor, pos;  // the hand's centre, anchored like its target
        float turn;           // degrees; 0 points up, 180 down, 90 left
    };
    struct Hint {
        // Address of the controller's member for this step. The loop below stores the finished
        // group there, which saves writing out nine assignments.
        GameObject** field;
        const char* name;
        const char* text;
        Vector2 anchor, pos;  // the box
        // Null means the step has no button of its own and the box is made lower.
        const char* button;
        Hand hand;
    };
    const Hand none{false, {0.5f, 0.5f}, {0, 0}, 0};
    namespace Row = Build::MenuRow;
    // Row::X gives -88 for the shop button and 88 for the move button. The hands stand at 290
    // while the row's centre is at 155, so they point down from above, and they follow if the
    // row's spacing changes.
    const Hint hints[] = {
        {&tut->FirstTutorial, "FirstTutorial", "Welcome to your own little shop! Let's get it ready for the first customers.",
         {0.5f, 0.5f}, {0, 0}, "Let's go", none},
        // The shop button sits in the bottom row, left of the middle.
        {&tut->SecondTutorial, "SecondTutorial", "Tap the shop button to see the tables you can buy.",
         {0.5f, 0}, {0, 560}, nullptr, {true, {0.5f, 0}, {Row::X(Row::Shop), 290}, 180}},
        // Over the locked rows of the shop window, pointing up at the first row's buy button.
        {&tut->ThirdTutorial, "ThirdTutorial", "Buy your first table.", {0.5f, 0.5f}, {0, -330}, nullptr,
         {true, {0.5f, 0.5f}, {316, 160}, 0}},
        // Above the table the camera centres, pointing down at the carousel's product: the first
        // table has one, which stands in the middle of the carousel's box.
        {&tut->ForthTutorial, "ForthTutorial", "Choose what the table will sell: tap a product.", {0.5f, 0.5f}, {0, 420},
         nullptr, {true, {0.5f, 0}, {310, 500}, 180}},
        {&tut->FifthTutorial, "FifthTutorial", "Now fill the table with stock.", {0.5f, 0.5f}, {0, 420}, nullptr,
         {true, {0.5f, 0}, {-425, 268}, 180}},
        // Above the move button, right of the middle of the bottom row, pointing down at it.
        {&tut->SixthTutorial, "SixthTutorial", "You can rearrange the shop at any time. Tap the move button.",
         {0.5f, 0}, {0, 560}, nullptr, {true, {0.5f, 0}, {Row::X(Row::Move), 290}, 180}},
        {&tut->SeventhTutorial, "SeventhTutorial", "Drag the table to another free square.", {0.5f, 0.8f}, {0, 0}, nullptr,
         none},
        // Beside move mode's Done button, pointing left at it.
        {&tut->EightTutorial, "EightTutorial", "Nice spot! Tap Done to leave move mode.", {0.5f, 0.8f}, {0, 0}, nullptr,
         {true, {0.5f, 0}, {235, 140}, 90}},
        {&tut->NinthTutorial, "NinthTutorial", "Your shop is open. Customers are on their way - sell, earn and grow!",
         {0.5f, 0.5f}, {0, 0}, "Open the shop", none},
    };
    // 500 puts the hints above the main canvas, which is built with the default order, and below
    // the save warning at 999.
    GameObject* canvas = Build::Canvas(scene, "TutorialCanvas", 500);
    for (const Hint& h : hints) {
        GameObject* g = Build::Stretch(canvas, h.name);
        const float height = h.button ? 420.f : 240.f;
        GameObject* box = Build::Rect(g, "Box", h.anchor, h.pos, {960, height});
        Build::AddImage(box, "ui_panel_dark", Color::white(), Image::Type::Sliced)->raycastTarget = false;
        // In a 240 high box, 120 below the top is the exact middle. In a 420 high box the text
        // sits near the top to leave room for the button.
        GameObject* t = Build::Rect(box, "Text", {0.5f, 1}, {0, h.button ? -130.f : -120.f}, {880, 200});
        Build::AddText(t, h.text, 44, Color::white());
        // The button is placed 90 above the box's bottom edge. For a box centred at 0 that is 0 -
        // 210 + 90 = -120, so it covers -180 to -60 and stays clear of the text, which ends at
        // -20.
        if (h.button)
            AddButton(g, "NextButton", h.anchor, {h.pos.x, h.pos.y - height / 2 + 90}, {460, 120}, "ui_button", h.button,
                      [] { if (TutorialController::instance) TutorialController::instance->NextStep(); });
        if (h.hand.shown) {
            GameObject* hand = Build::Rect(g, "Hand", h.hand.anchor, h.hand.pos, {120, 120});
            hand->transform().localEulerAngles = {0, 0, h.hand.turn};
            Build::AddImage(hand, "tutorial_hand")->raycastTarget = false;
        }
        // The hints start hidden; the controller gets the pointers and shows the steps.
        g->SetActive(false);
        *h.field = g;
    }
}

// Looks up the other parts' buttons, labels and curtain when the scene wakes, so it does not
// matter which part of the scene was built first.
class ShellWiring : public Behaviour<ShellWiring> {
public:
    // A very low order makes this Awake run ahead of components with a higher one, so they find
    // the pointers below already set.
    int ExecutionOrder() const override { return -10000; }
    void Awake() override {
        Scene* scene = gameObject->scene();
        if (!scene) return;
        // Gives null when the path is missing or the object has no Button. A wrong path is
        // therefore not reported; it shows as an empty pointer.
        auto button = [&](const char* path) -> Button* {
            GameObject* g = scene->Find(path);
            return g ? g->GetComponent<Button>() : nullptr;
        };
        if (GameObject* b = scene->Find("Controllers/ButtonsController")) {
            if (auto* bc = b->GetComponent<ButtonsController>()) {
                // These paths repeat names chosen in other builders, so renaming an object there
                // means changing it here too. LinkShell checks the shop and research buttons
                // before pressing them.
                bc->CloseShopButton = button("Canvas/Windows/Shop/Panel/Card/Close");
                bc->CloseResearchButton = button("Canvas/Windows/Research/Panel/Card/Close");
                bc->OpenResearch = button("Canvas/Menu/ResearchButton");
            }
        }
        if (GameObject* t = scene->Find("Controllers/TutorialController")) {
            if (auto* tut = t->GetComponent<TutorialController>()) {
                tut->buttonShop = scene->Find("Canvas/ShopMenu/ShopButton");
                tut->moneyLabel = scene->Find("Canvas/TopBar/MoneyLabel");
                tut->buttonMove = scene->Find("Canvas/SideButtons/MoveButton");
                tut->buttonExitMove = scene->Find("Canvas/Windows/MoveMode/Done");
                // Emptied first, so that the list holds just what is found now. Paths that lead
                // nowhere are skipped, so it contains no nulls.
                tut->objectsToHide.clear();
                for (const char* path : {"Canvas/Menu/DecorationsButton", "Canvas/Menu/AchievementsButton",
                                         "Canvas/Menu/UnlockButton", "Canvas/Menu/NewHouseButton",
                                         "Canvas/Menu/SettingsButton", "Canvas/TopBar/BitcoinLabel",
                                         "Canvas/TopBar/SettingsButton", "Canvas/SaleBadge",
                                         "Canvas/PopularityButton"})
                    if (GameObject* g = scene->Find(path)) tut->objectsToHide.push_back(g);
            }
        }
        // The curtain's closing animation ends in the restart.
        if (GameObject* curtain = scene->Find("Canvas/Windows/StartEnd")) {
            // BindEvent names a StartEnd method as its target, so the component is put on the
            // curtain first if it is not there yet.
            if (!curtain->GetComponent<StartEnd>()) curtain->AddComponent<StartEnd>();
            if (auto* animator = curtain->GetComponent<Animator>())
                animator->BindEvent("RestartScene", &StartEnd::RestartScene);
        }
    }
};

// Makes three separate sources for music, effects and ambience, so their volumes can differ and an
// effect does not interrupt the music. The controller is returned because BuildSettings gives it
// the sliders.
MusicController* BuildSound(GameObject* controllers) {
    const SceneSettings& settings = GameContent().settings();
    GameObject* g = controllers->CreateChild("MusicController");
    auto* musicSource = g->AddComponent<AudioSource>();
    musicSource->clip = settings.musicClip;
    musicSource->loop = true;
    musicSource->playOnAwake = true;
    // The music starts playing on waking, so it has to start silent; otherwise it would be heard
    // before the player's own volume is applied.
    musicSource->volume = 0;
    auto* mc = g->AddComponent<MusicController>();
    mc->sounds = g->CreateChild("Effects")->AddComponent<AudioSource>();
    mc->sounds->volume = 0;
    mc->soundsAI = g->CreateChild("Ambience")->AddComponent<AudioSource>();
    mc->soundsAI->volume = 0;
    // The scene's volumes are the ones a player starts with, before moving a slider.
    mc->music = settings.musicVolume;
    mc->sound = settings.soundVolume;
    mc->coin = settings.coinClip;
    mc->button = settings.buttonClip;
    mc->buttonFill = settings.buttonFillClip;
    mc->humanGood = settings.humanGood;
    mc->humanBad = settings.humanBad;
    return mc;
}
}  // namespace

// Fills the global hooks that the save and floor code call, which lets them use these controllers
// without including them. The functions capture nothing and look up the controller at each call,
// so they hold no pointer into a scene that has been replaced, and building the scene again simply
// sets them anew.
void LinkShell() {
    // SubmitPromo gives the field to the save controller first; this hook is how that side can
    // hand a code on to ApiController.
    SaveLinks::tryCode = [](const std::string& code) {
        if (ApiController::instance) ApiController::instance->Try(code);
    };
    Links::refreshBitcoinOffers = [] {
        if (BitcoinController::instance) BitcoinController::instance->SetActualBitcoinsUI();
    };
    Links::playButton = [] {
        if (MusicController::instance) MusicController::instance->PlayButton();
    };
    Links::playCoin = [] {
        if (MusicController::instance) MusicController::instance->PlayCoin();
    };
    Links::closeShopButton = [] {
        // Presses the real button, so everything attached to its click happens as if the player
        // had tapped it. The pointer is filled by ShellWiring and is null when the window is not
        // in the scene.
        if (ButtonsController::instance && ButtonsController::instance->CloseShopButton)
            ButtonsController::instance->CloseShopButton->onClick.Invoke();
    };
    // The table button closes the shop itself before asking for the research window.
    Links::openResearch = [] {
        ButtonsController* b = ButtonsController::instance;
        // Goes through the menu button for the same reason, so the window opens in one way
        // wherever the request comes from.
        if (b && b->OpenResearch) b->OpenResearch->onClick.Invoke();
    };
}

void BuildShell(Scene& scene) {
    // The other builders may have made this object already, and ShellWiring looks for the
    // controllers under exactly this name.
    GameObject* controllers = FindOrCreate(scene, "Controllers", [&] { return scene.CreateObject("Controllers"); });

    // Made before the windows: BuildSettings writes its widgets into the ApiController and
    // MusicController, and BuildBitcoinOffer into the BitcoinController.
    auto* api = controllers->CreateChild("ApiController")->AddComponent<ApiController>();
    controllers->CreateChild("RatingController")->AddComponent<RatingController>();
    MusicController* music = BuildSound(controllers);
    auto* btc = controllers->CreateChild("BitcoinController")->AddComponent<BitcoinController>();
    // Left empty here; ShellWiring finds it by path and fills in its buttons.
    auto* buttons = controllers->CreateChild("ButtonsController")->AddComponent<ButtonsController>();
    BuildCamera(scene, controllers);

    BuildSettings(scene, music, api);
    BuildBitcoinOffer(scene, btc);
    BuildPopUps(scene);

    (void)buttons;
    controllers->CreateChild("ShellWiring")->AddComponent<ShellWiring>();

    // Comes after ShellWiring was added, though that one looks for the TutorialController; the
    // search waits until the scene wakes, so the order does not matter.
    BuildTutorial(scene, controllers);

    {
        // Over every window: a failing save matters whatever is open.
        GameObject* canvas = Build::Canvas(scene, "SaveNoteCanvas", 999);
        // On the canvas and not on the note, because the note is switched off while saving works
        // and a component on it would be off as well.
        auto* watcher = canvas->AddComponent<SaveFailureNote>();
        // Below the wallet row and the pills under it, over the floor.
        GameObject* note = Build::Rect(canvas, "SaveNote", {0.5f, 1}, {0, -520}, {1000, 190});
        Build::AddImage(note, "", Color::FromHex(0x8E1B14));
        watcher->label = Build::AddText(Build::Stretch(note, "Label", 24, 12, 24, 12), "", 40, Color::white());
        watcher->label->autoSize = true;
        watcher->label->minSize = 36;  // 12 sp on a phone
        watcher->note = note;
        note->SetActive(false);
    }

    // Read once, while the scene is built. The counter's canvas has order 1000, one above the save
    // warning.
    if (ServiceSettings::current().showFps) {
        GameObject* canvas = Build::Canvas(scene, "FPSCanvas", 1000);
        GameObject* fps = canvas->CreateChild("FPS");
        fps->AddComponent<FPS>();
    }
    LinkShell();
}
