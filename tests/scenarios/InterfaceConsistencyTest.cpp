// The interface as a whole, in the real game scene on a phone-sized screen: every window shows
// and hides through its animations, every button answers a tap with its sound, Back closes
// what is open, the background holds the game, and the settings keep their choices.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "../ui/PhoneGame.h"
#include "../ui/WindowStates.h"
#include "platform/Animator.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Fonts.h"
#include "platform/Log.h"
#include "platform/RichText.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "ui/MusicController.h"
#include "ui/TextSizeChoice.h"
#include "ui/UIController.h"

namespace {

// Filled once, before any test runs. Each entry holds a name plus pointers to UIController
// members: the window's field and its show and hide methods. They are applied to whichever
// controller is alive, so the list stays valid when a launch builds a new one.
const std::vector<WindowState> kAnimated = AnimatedWindowStates();

// Starts at `g` itself and climbs through its parents, so `root` counts as within itself. A null
// `g`, as when a hit test meets nothing, gives false, and a check that taps pass the window then
// holds.
bool Within(GameObject* g, GameObject* root) {
    for (; g; g = g->parent())
        if (g == root) return true;
    return false;
}

// An inactive object hides its whole subtree, so the search stops there. Parents of `g` are not
// looked at. A graphic faded to alpha 0.01 counts as gone and one at 0.03 as shown; only its own
// colour is read, not its scale or place.
bool AnyGraphicShown(GameObject* g) {
    if (!g->activeSelf()) return false;
    for (auto& c : g->components())
        if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled && gr->color.a > 0.02f) return true;
    for (auto& ch : g->children())
        if (AnyGraphicShown(ch.get())) return true;
    return false;
}

// Having the parameter is not enough: some transition must wait for it and lead to a state that
// exists by name and has a clip. A trigger that ends in a state without a clip gives false.
bool HasTrigger(const Animator& a, const std::string& trigger) {
    for (const AnimTransition& t : a.transitions)
        for (const AnimCondition& c : t.conditions)
            if (c.parameter == trigger)
                for (const AnimatorState& st : a.states)
                    if (st.name == t.to && st.clip) return true;
    return false;
}

// Reads the screen size at each call, so call it only once the PhoneGame exists. At 720 by 1280 it
// gives (360, 640).
Vector2 ScreenMiddle() { return {Screen::width / 2.f, Screen::height / 2.f}; }

// Appends to `out` parent first, leaving out inactive subtrees. A button that is disabled or not
// interactable is skipped, but its children are still searched.
void Buttons(GameObject* g, std::vector<Button*>& out) {
    if (!g->activeSelf()) return;
    if (auto* b = g->GetComponent<Button>(); b && b->enabled && b->IsInteractable()) out.push_back(b);
    for (auto& ch : g->children()) Buttons(ch.get(), out);
}

// A file that can't be opened gives an empty string and no error, so the caller has to check for
// content it expects.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Unlike Buttons, this also enters inactive objects, because the credits page is still closed when
// its text is gathered. The line break after each text keeps a name from matching across two
// neighbouring texts.
void AllText(GameObject* g, std::string& out) {
    if (auto* t = g->GetComponent<Text>()) out += t->text + "\n";
    for (auto& ch : g->children()) AllText(ch.get(), out);
}

}  // namespace

// Works in two passes. The first checks each window's place, animator and hidden state before
// anything has been opened; the second opens and closes the windows one after another, so each
// must be fully gone before the next is judged.
TEST(InterfaceConsistency, EveryWindowShowsAndHidesThroughItsAnimations) {
    PhoneGame game("windows", 720, 1280);
    ASSERT_TRUE(game.started);
    UIController* ui = UIController::instance;
    ASSERT_NE(ui, nullptr);
    std::vector<std::pair<std::string, GameObject*>> windows;
    for (const WindowState& w : kAnimated) windows.push_back({w.name, ui->*w.field});
    // The research window is opened by its own button, not by a window state.
    windows.push_back({"Research", game.Find("Canvas/Windows/Research")});

    for (auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        ASSERT_NE(window, nullptr);
        // Each window must be a direct child of the Windows object, not merely somewhere below it.
        EXPECT_EQ(window->parent(), game.Find("Canvas/Windows"));
        auto* animator = window->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(HasTrigger(*animator, "Show"));
        EXPECT_TRUE(HasTrigger(*animator, "Hide"));
        EXPECT_FALSE(AnyGraphicShown(window)) << "shown before it was opened";
    }
    // Through the window operations: shown, it covers the screen and takes the taps; hidden,
    // nothing of it is drawn and taps pass.
    for (const WindowState& w : kAnimated) {
        SCOPED_TRACE(w.name);
        GameObject* window = ui->*w.field;
        (ui->*w.show)();
        // Thirty frames are half a second at 60 frames a second, the time the animation gets to
        // finish before the window is judged.
        game.Frames(30);
        // The hit test depends on where things are laid out, so the layout is brought up to date
        // after the animation and before the test.
        EventSystem::LayoutAll(game.scene());
        EXPECT_TRUE(AnyGraphicShown(window));
        EXPECT_TRUE(Within(EventSystem::HitTest(game.scene(), ScreenMiddle()), window));
        (ui->*w.hide)();
        game.Frames(30);
        EventSystem::LayoutAll(game.scene());
        EXPECT_FALSE(AnyGraphicShown(window));
        // Passes both when the tap would reach something behind the window and when it would reach
        // nothing at all.
        EXPECT_FALSE(Within(EventSystem::HitTest(game.scene(), ScreenMiddle()), window));
    }
}

// Collects the button paths of each part once, then for every path closes everything, reopens the
// part and taps. Wrong play counts are gathered and reported together at the end, so one bad
// button does not hide the others.
TEST(InterfaceConsistency, EveryButtonAnswersATapWithItsSoundOnce) {
    PhoneGame game("sounds", 720, 1280);
    ASSERT_TRUE(game.started);
    RecordingAudioDevice& audio = game.backend->recorder();
    std::set<std::string> clips;
    // Names are kept without their extension, since the buttons name their clips that way.
    for (auto& e : std::filesystem::directory_iterator(Assets::Path("sounds"))) clips.insert(e.path().stem().string());

    // Each part of the interface as a player opens it, then every button in it, one at a time,
    // each tapped on a freshly opened part (a tap may close it or open another).
    struct Part {
        std::string name;
        // Called once to list the buttons and again before every tap, so it must work repeatedly
        // from a closed interface. It returns the object to search, or null if that is missing.
        std::function<GameObject*()> open;
    };
    auto windowPart = [&](const WindowState& w) {
        return Part{w.name, [&game, w]() -> GameObject* {
                        UIController* ui = UIController::instance;
                        // The controller is read at each call and not captured, because an earlier
                        // tap may have replaced it.
                        if (!ui) return nullptr;
                        (ui->*w.show)();
                        game.Frames(30);
                        return ui->*w.field;
                    }};
    };
    std::vector<Part> parts;
    parts.push_back({"HUD", [&game]() -> GameObject* { return game.Find("Canvas/Menu"); }});
    parts.push_back({"TopBar", [&game]() -> GameObject* { return game.Find("Canvas/TopBar"); }});
    parts.push_back({"SideButtons", [&game]() -> GameObject* { return game.Find("Canvas/SideButtons"); }});
    for (const WindowState& w : kAnimated) parts.push_back(windowPart(w));
    // Research has no entry in the window list, so its animator is triggered directly, both here
    // and when everything is closed.
    parts.push_back({"Research", [&game]() -> GameObject* {
                         GameObject* r = game.Find("Canvas/Windows/Research");
                         r->GetComponent<Animator>()->SetTrigger("Show");
                         game.Frames(30);
                         return r;
                     }});
    // The page lies inside the settings window, which must be shown first for its buttons to be
    // active in the hierarchy.
    parts.push_back({"Credits", [&game]() -> GameObject* {
                         UIController::instance->ShowSettingsUI();
                         game.Frames(30);
                         GameObject* c = game.Find("Canvas/Windows/Settings/Panel/Card/Credits");
                         if (c) c->SetActive(true);
                         return c;
                     }});

    // Hides every window whether or not it is open, then clears the state so the next part starts
    // from none. The prompt and the popularity panel are simply switched off. The frames at the
    // end let the hide animations finish before anything is opened again.
    auto closeEverything = [&game] {
        if (UIController* ui = UIController::instance) {
            for (const WindowState& w : kAnimated) (ui->*w.hide)();
            ui->actualState = UIState::none;
        }
        if (GameObject* r = game.Find("Canvas/Windows/Research")) r->GetComponent<Animator>()->SetTrigger("Hide");
        for (const char* p : {"Canvas/QuitPrompt", "Canvas/PopularityPanel"})
            if (GameObject* g = game.Find(p)) g->SetActive(false);
        game.Frames(30);
    };

    int tapped = 0;
    std::vector<std::string> silent;
    for (const Part& part : parts) {
        closeEverything();
        GameObject* root = part.open();
        ASSERT_NE(root, nullptr) << part.name;
        std::vector<Button*> found;
        Buttons(root, found);
        std::vector<std::string> paths;
        // Paths are kept instead of pointers, because a tap may rebuild rows or reload the scene
        // and leave the pointers dangling. Each button is looked up again just before its own tap.
        for (Button* b : found) paths.push_back(b->gameObject->Path());
        for (const std::string& path : paths) {
            closeEverything();
            part.open();
            GameObject* g = game.Find(path);
            auto* b = g ? g->GetComponent<Button>() : nullptr;
            // Earlier taps share the same game, so a button found at the start may since have been
            // bought away, switched off or removed. Such a button is skipped, not failed.
            if (!b || !g->activeInHierarchy() || !b->IsInteractable()) continue;
            // Rows scrolled out of view can't be tapped where they are; the audit checks them.
            EventSystem::LayoutAll(game.scene());
            Vector2 at;
            if (!HeadlessBackend::ScreenPointOf(g, at)) continue;
            // The topmost thing hit is often a label or icon inside the button, so the search
            // climbs to the nearest Button. If that is not the one meant, something else covers
            // the spot and the tap is skipped.
            GameObject* hit = EventSystem::HitTest(game.scene(), at);
            while (hit && !hit->GetComponent<Button>()) hit = hit->parent();
            if (hit != g) continue;
            // Copied before the tap, which may destroy the button. An empty name on the button
            // stands for the shared default click.
            std::string clip = b->clickSound.empty() ? EventSystem::defaultClickSound : b->clickSound;
            EXPECT_TRUE(clips.count(clip)) << path << " plays " << clip << ", which is not among the sounds";
            // Plays are counted as a difference for this clip alone: 3 before and 5 after means it
            // was heard twice, which is reported just as silence is.
            int before = audio.CountOneShots(clip);
            ASSERT_TRUE(game.Tap(g)) << path;
            ++tapped;
            // Once: a purchase button that played the click and the purchase sound was heard twice.
            int plays = audio.CountOneShots(clip) - before;
            if (plays != 1) silent.push_back(path + " played it " + std::to_string(plays) + " times");
        }
    }
    Application::ResetRecords();  // the quit button was tapped too
    std::printf("%d buttons tapped\n", tapped);
    // The skips above are silent, so without this floor a scene in which hardly anything could be
    // tapped would still pass.
    EXPECT_GT(tapped, 60);
    std::string list;
    for (auto& s : silent) list += "  " + s + "\n";
    EXPECT_TRUE(silent.empty()) << silent.size() << " of " << tapped << " buttons did not play their sound once:\n" << list;
}

TEST(InterfaceConsistency, BackClosesWhatIsOpenAndOtherwiseAsksBeforeQuitting) {
    // The record of a quit request outlives a single game, so one left by an earlier test would
    // spoil the checks below. It is cleared again at the end for the tests that follow.
    Application::ResetRecords();
    PhoneGame game("back", 540, 960);
    ASSERT_TRUE(game.started);
    UIController* ui = UIController::instance;
    GameObject* prompt = game.Find("Canvas/QuitPrompt");
    GameObject* settings = game.Find("Canvas/Windows/Settings/Panel");
    GameObject* credits = game.Find("Canvas/Windows/Settings/Panel/Card/Credits");
    ASSERT_TRUE(prompt && settings && credits);

    ASSERT_TRUE(game.Tap(game.Find("Canvas/TopBar/SettingsButton")));
    game.Frames(30);
    EXPECT_EQ(ui->actualState, UIState::Settings);
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_EQ(ui->actualState, UIState::none);
    EXPECT_FALSE(settings->activeSelf());
    EXPECT_FALSE(prompt->activeSelf());

    // The credits page is left first, then the settings window.
    ASSERT_TRUE(game.Tap(game.Find("Canvas/TopBar/SettingsButton")));
    game.Frames(30);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/Windows/Settings/Panel/Card/CreditsButton")));
    EXPECT_TRUE(credits->activeInHierarchy());
    game.Key(KeyCode::Escape);
    // No extra frames are run before this check, while a window gets 30 to animate away. The
    // settings state must survive the first press, or the second would ask about quitting instead.
    EXPECT_FALSE(credits->activeSelf());
    EXPECT_EQ(ui->actualState, UIState::Settings);
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_EQ(ui->actualState, UIState::none);

    // A window opened over another: Back closes the later one only.
    ui->ShowShopUI();
    // The state holds a single window, so opening this one replaces Shop in it. After Back the
    // state is none although the shop's panel is still active, which is why the shop is then
    // hidden by a direct call.
    ui->ShowAchievementsUI();
    game.Frames(30);
    game.Key(KeyCode::Escape);
    game.Frames(30);
    EXPECT_EQ(ui->actualState, UIState::none);
    EXPECT_TRUE(game.Find("Canvas/Windows/Shop/Panel")->activeSelf());
    EXPECT_FALSE(game.Find("Canvas/Windows/Achievements/Panel")->activeSelf());
    ui->HideShopUI();
    game.Frames(30);

    // The bitcoin offer and the apology close like their own close buttons.
    for (auto [open, state, path] : {std::tuple{&UIController::ShowBitcoinAddUI, UIState::BitcoinAdd, "BitcoinAddUI"},
                                     std::tuple{&UIController::ShowApologizeUI, UIState::Apologize, "Apologize"}}) {
        (ui->*open)();
        game.Frames(30);
        // Stops here if the window did not become the current one, since the key press would then
        // test something else, such as the quit prompt.
        ASSERT_EQ(ui->actualState, state) << path;
        game.Key(KeyCode::Escape);
        game.Frames(30);
        EXPECT_EQ(ui->actualState, UIState::none) << path;
        EXPECT_FALSE(game.Find(std::string("Canvas/Windows/") + path + "/Panel")->activeSelf()) << path;
        EXPECT_FALSE(prompt->activeSelf()) << path;
    }

    // Nothing open: the question, which Back answers with "stay" and the Quit button with quitting.
    game.Key(KeyCode::Escape);
    EXPECT_TRUE(prompt->activeSelf());
    game.Key(KeyCode::Escape);
    EXPECT_FALSE(prompt->activeSelf());
    EXPECT_FALSE(Application::quitRequested());
    // Each answer closes the prompt, so it has to be opened again before the next button is tried.
    game.Key(KeyCode::Escape);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/QuitPrompt/Card/Stay")));
    EXPECT_FALSE(prompt->activeSelf());
    EXPECT_FALSE(Application::quitRequested());
    game.Key(KeyCode::Escape);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/QuitPrompt/Card/Quit")));
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetRecords();
}

// Takes the game time and the clock before leaving, then compares them after a long absence and
// again after the return.
TEST(InterfaceConsistency, TheBackgroundHoldsGameTimeAndMusicUntilTheGameReturns) {
    PhoneGame game("background", 540, 960);
    ASSERT_TRUE(game.started);
    RecordingAudioDevice& audio = game.backend->recorder();
    game.Frames(60);
    const double played = game.rt->gameSeconds();
    const float clock = Time::time();
    EXPECT_GT(played, 0.5);
    EXPECT_FALSE(audio.paused());

    InputFrame away;
    away.backgrounded = true;
    // The flag is only queued here and takes effect when a following frame reads it, so frames
    // must run before the state is checked.
    game.backend->QueueKeys(away);
    game.Frames(300);  // five seconds away
    EXPECT_TRUE(game.rt->inBackground());
    EXPECT_TRUE(audio.paused());
    // Compared without slack: not even the frame that brings the change to the background may add
    // time.
    EXPECT_DOUBLE_EQ(game.rt->gameSeconds(), played);
    EXPECT_FLOAT_EQ(Time::time(), clock);

    InputFrame back;
    back.foregrounded = true;
    game.backend->QueueKeys(back);
    game.Frames(60);
    EXPECT_FALSE(game.rt->inBackground());
    EXPECT_FALSE(audio.paused());
    // Of the 60 frames run, the one that brings the game back is not expected to count, leaving
    // 59/60 of a second. Two frames of slack allow about 0.95 to 1.02 seconds.
    EXPECT_NEAR(game.rt->gameSeconds(), played + 59 / 60.0, 2 / 60.0);
    EXPECT_GT(Time::time(), clock);
}

TEST(InterfaceConsistency, TextSizeIsChosenInTheSettingsKeptAndAppliedToEveryText) {
    PhoneGame game("textsize", 540, 960);
    ASSERT_TRUE(game.started);
    EXPECT_FLOAT_EQ(Text::globalScale, 1.f);
    const std::string card = "Canvas/Windows/Settings/Panel/Card/";
    // The chosen option is recognised by its sprite, looked up anew at each call.
    auto lit = [&](const char* option) {
        return game.Find(card + "TextSize/" + option)->GetComponent<Image>()->sprite == Assets::sprites().Find("ui_button");
    };
    EXPECT_TRUE(lit("Normal"));
    EXPECT_FALSE(lit("Large"));

    ASSERT_TRUE(game.Tap(game.Find("Canvas/TopBar/SettingsButton")));
    game.Frames(30);
    ASSERT_TRUE(game.Tap(game.Find(card + "TextSize/Large")));
    EXPECT_FLOAT_EQ(Text::globalScale, 1.2f);
    // The default of -1 tells a missing key from a stored choice. Large is stored as 2, and Small
    // is chosen with 0 further down.
    EXPECT_EQ(PlayerPrefs::GetInt("textSize", -1), 2);
    EXPECT_TRUE(lit("Large"));
    EXPECT_FALSE(lit("Normal"));

    // Every text grows together, and a grown text that no longer fits its box shrinks back to
    // fit, never below its normal size.
    {
        Text probe;
        probe.fontSize = 40;
        probe.text = "Sell";
        // The box has room to spare, so the grown size stays: 40 × 1.2 = 48.
        TextSettings wide = TextSettings::From(probe, {0, 0, 800, 200});
        EXPECT_FLOAT_EQ(RichText::Layout(probe.text, wide, Fonts::metrics()).fontSize, 48.f);
        probe.text = "A label far too long for its box at any size";
        // Here 48 does not fit, and the text shrinks only as far as its own 40, even if that is
        // still too long for the box.
        TextSettings tight = TextSettings::From(probe, {0, 0, 300, 50});
        EXPECT_FLOAT_EQ(RichText::Layout(probe.text, tight, Fonts::metrics()).fontSize, 40.f);
    }

    // Kept over a relaunch.
    game.Launch();
    EXPECT_FLOAT_EQ(Text::globalScale, 1.2f);
    EXPECT_TRUE(game.Find(card + "TextSize/Large")->GetComponent<Image>()->sprite == Assets::sprites().Find("ui_button"));

    // Small shrinks big texts but keeps small ones at 12 sp (36 canvas units).
    game.Find("Controllers/TextSizeChoice")->GetComponent<TextSizeChoice>()->Choose(0);
    {
        Text big, small;
        big.fontSize = 64;
        small.fontSize = 38;
        // 64 × 0.85 = 54.4 lies above the floor of 36 and stays. 38 × 0.85 = 32.3 lies below it,
        // so the smaller text is raised to 36.
        EXPECT_FLOAT_EQ(TextSettings::From(big, {0, 0, 100, 100}).fontSize, 64 * 0.85f);
        EXPECT_FLOAT_EQ(TextSettings::From(small, {0, 0, 100, 100}).fontSize, 36.f);
    }

    // A stored value out of range is reported and read as Normal.
    game.rt.reset();
    {
        // The value is written while no game is running, so the session that just ended can't
        // store its own choice over it. The block ends the store before the next launch reads the
        // file.
        PrefsStore prefs((game.dir / "prefs.json").string());
        prefs.Load();
        prefs.SetInt("textSize", 7);
    }
    // Must exist before the launch, because the message is logged while the game starts.
    LogCapture log;
    game.Launch();
    EXPECT_TRUE(log.Contains("Text size 7 is out of range; using Normal"));
    EXPECT_FLOAT_EQ(Text::globalScale, 1.f);
}

// Taps the bars at computed points and follows each value from the slider to the controller, the
// stored preference and the audio sources, then over a relaunch.
TEST(InterfaceConsistency, VolumeSlidersSetTheSourcesAndTheStoredVolumes) {
    PhoneGame game("volume", 540, 960);
    ASSERT_TRUE(game.started);
    MusicController* mc = MusicController::instance;
    ASSERT_NE(mc, nullptr);
    EXPECT_FLOAT_EQ(mc->musicSlider->value(), 0.4f);
    EXPECT_FLOAT_EQ(mc->soundSlider->value(), 0.4f);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/TopBar/SettingsButton")));
    game.Frames(30);
    EventSystem::LayoutAll(game.scene());

    // A tap three quarters along each bar, and one on the clear area just above the sound bar.
    auto along = [&](Slider* s, float t, float dy) {
        // Corners 0 and 1 are the ends of the left edge and corner 3 is on the right. With the
        // edges at x 100 and 300, `t` = 0.75 gives 250; y is the middle of the bar plus `dy`.
        Vector2 c[4];
        s->gameObject->GetComponent<RectTransform>()->GetScreenCorners(c);
        return Vector2{c[0].x + (c[3].x - c[0].x) * t, (c[0].y + c[1].y) / 2 + dy};
    };
    game.backend->Tap(along(mc->musicSlider, 0.75f, 0));
    game.Frames(3);
    // The screen is taken as 360 dp wide, so at 540 pixels one dp is 1.5 pixels and the 18 dp
    // below are 27 pixels above the bar's middle.
    const float dp = Screen::width / 360.f;
    game.backend->Tap(along(mc->soundSlider, 0.25f, 18 * dp));
    game.Frames(3);
    EXPECT_NEAR(mc->music, 0.75f, 0.02f);
    // The tapped position is allowed 0.02 of slack, but the stored value and the source's volume
    // must match what the controller holds almost exactly.
    EXPECT_NEAR(PlayerPrefs::GetFloat("music"), mc->music, 1e-6f);
    EXPECT_NEAR(mc->gameObject->GetComponent<AudioSource>()->volume, mc->music, 1e-6f);
    EXPECT_NEAR(mc->sound, 0.25f, 0.02f);
    EXPECT_NEAR(PlayerPrefs::GetFloat("sound"), mc->sound, 1e-6f);
    EXPECT_NEAR(mc->sounds->volume, mc->sound, 1e-6f);
    EXPECT_NEAR(mc->soundsAI->volume, mc->sound / 3, 1e-6f);

    // From here on `mc` belongs to the previous launch, so the sliders are reached through the
    // instance again.
    game.Launch();
    EXPECT_NEAR(MusicController::instance->musicSlider->value(), 0.75f, 0.02f);
    EXPECT_NEAR(MusicController::instance->soundSlider->value(), 0.25f, 0.02f);
}

// Compares the page's text with the licence file, so a font added there but not to the page fails,
// then opens the page and tests its scrolling and closing.
TEST(InterfaceConsistency, CreditsNameEveryThirdPartyFileAndScroll) {
    PhoneGame game("credits", 540, 960);
    ASSERT_TRUE(game.started);
    GameObject* credits = game.Find("Canvas/Windows/Settings/Panel/Card/Credits");
    ASSERT_NE(credits, nullptr);
    std::string shown;
    AllText(credits, shown);

    // Every file of the licences' third-party table, its Debian package and its licence.
    std::string licences = ReadFile(std::string(SHOPFRONT_SOURCE_ASSETS) + "/LICENSES.md");
    size_t from = licences.find("## Third-party files");
    ASSERT_NE(from, std::string::npos);
    // The search for the next heading starts inside this one. If this is the last section, `to` is
    // npos and substr simply runs to the end of the file.
    size_t to = licences.find("\n## ", from + 5);
    std::string table = licences.substr(from, to - from);
    // Group 1 is the bare name that must appear on the page. Both patterns and `table` need to be
    // named variables, because the iterators refer to them while they run.
    std::regex file("`fonts/([^`]+\\.ttf)`"), package("Debian package `([^`]+)`");
    int files = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), file); it != std::sregex_iterator(); ++it, ++files)
        EXPECT_NE(shown.find((*it)[1].str()), std::string::npos) << (*it)[1].str();
    for (auto it = std::sregex_iterator(table.begin(), table.end(), package); it != std::sregex_iterator(); ++it)
        EXPECT_NE(shown.find((*it)[1].str()), std::string::npos) << (*it)[1].str();
    // Proves the loop really met rows, since a pattern that matches nothing would pass unnoticed.
    // Adding or removing a font in the table means changing this number.
    EXPECT_EQ(files, 3);
    for (const char* licence : {"Bitstream Vera Fonts licence", "SIL Open Font License 1.1", "public domain"})
        EXPECT_NE(shown.find(licence), std::string::npos) << licence;

    // Reached from the settings, longer than its view, and dragged up it scrolls.
    ASSERT_TRUE(game.Tap(game.Find("Canvas/TopBar/SettingsButton")));
    game.Frames(30);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/Windows/Settings/Panel/Card/CreditsButton")));
    ASSERT_TRUE(credits->activeInHierarchy());
    GameObject* scroll = credits->Find("Scroll");
    auto* content = scroll->GetComponent<ScrollRect>()->content;
    EXPECT_GT(content->sizeDelta.y, scroll->GetComponent<RectTransform>()->sizeDelta.y);
    EventSystem::LayoutAll(game.scene());
    Vector2 mid;
    ASSERT_TRUE(HeadlessBackend::ScreenPointOf(scroll, mid));
    const float y0 = content->anchoredPosition.y;
    // Up is the positive y direction here. The drag is in screen pixels and the content's position
    // in canvas units, so only a lower bound on the movement is checked.
    game.backend->Drag(mid, mid + Vector2{0, 300});
    game.Frames(40);
    EXPECT_GT(content->anchoredPosition.y, y0 + 100);
    // Flung past the end it stops there, however long it is left alone.
    const float end = content->sizeDelta.y - scroll->GetComponent<RectTransform>()->sizeDelta.y;
    game.backend->Drag(mid, mid + Vector2{0, 900}, 3);
    game.Frames(120);
    EXPECT_NEAR(content->anchoredPosition.y, end, 1.f);

    // Its Back button returns to the settings, and it opens closed next time.
    ASSERT_TRUE(game.Tap(credits->Find("Back")));
    game.Frames(15);  // the page pops out
    EXPECT_FALSE(credits->activeSelf());
    EXPECT_EQ(UIController::instance->actualState, UIState::Settings);
    // Opens the page directly and hides the window with it still open, the case in which it could
    // wrongly be showing when the settings are next opened.
    credits->SetActive(true);
    UIController::instance->HideSettingsUI();
    game.Frames(30);
    UIController::instance->ShowSettingsUI();
    game.Frames(30);
    EXPECT_FALSE(credits->activeSelf());
}
