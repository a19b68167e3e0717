/*
 * Drives small interface components headlessly: each test builds a scene by hand, wires the
 * references, calls Begin and then steps time with fixed Tick lengths, so timers, smoothing and
 * saved values can be checked against exact numbers. Tests that read or write preferences run on a
 * fixture that points PlayerPrefs at a file in a temporary directory of their own. Preferences,
 * the audio device, the service settings and the scene registrations are shared by the whole
 * process, so a test that replaces one puts it back before it ends. Several tests build a second
 * scene, or call a method twice, to show what survives.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Animator.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "services/ServiceSettings.h"
#include "ui/ButtonsController.h"
#include "ui/FPS.h"
#include "ui/MenuManager.h"
#include "ui/MusicController.h"
#include "ui/RatingController.h"
#include "ui/Rotator.h"
#include "ui/VersionSetter.h"

namespace fs = std::filesystem;

namespace {
// Gives a test an empty preference store. The directory name joins the process id and the test
// name, so test processes running side by side do not share a file. The aliases further down only
// give the suites their own names; the type is the same.
struct PrefsFixture : ::testing::Test {
    fs::path dir;
    std::unique_ptr<PrefsStore> prefs;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("shopfront-shell-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; the tests rely on
        // missing keys, such as the 0.4 starting volumes.
        fs::remove_all(dir);
        fs::create_directories(dir);
        prefs = std::make_unique<PrefsStore>((dir / "prefs.json").string());
        // PlayerPrefs gets a plain pointer while the fixture keeps ownership, so TearDown has to
        // detach it before the fixture is destroyed.
        PlayerPrefs::SetStore(prefs.get());
        Application::ResetRecords();
    }
    void TearDown() override {
        PlayerPrefs::SetStore(nullptr);
        ServiceSettings::SetCurrent(ServiceSettings{});
        fs::remove_all(dir);
    }
};

// The music controller as the scene wires it: sliders call the change handlers.
struct Sound {
    // Holds the objects that the pointers below refer to, so they are good only as long as this
    // scene lives.
    Scene scene{1, "sound"};
    MusicController* mc;
    Slider *musicSlider, *soundSlider;
    AudioSource *musicSource, *effects, *ambience;
    Sound() {
        GameObject* g = scene.CreateObject("Music");
        musicSource = g->AddComponent<AudioSource>();
        mc = g->AddComponent<MusicController>();
        musicSlider = scene.CreateObject("MusicSlider")->AddComponent<Slider>();
        soundSlider = scene.CreateObject("SoundSlider")->AddComponent<Slider>();
        effects = scene.CreateObject("Effects")->AddComponent<AudioSource>();
        ambience = scene.CreateObject("Ambience")->AddComponent<AudioSource>();
        mc->musicSlider = musicSlider;
        mc->soundSlider = soundSlider;
        mc->sounds = effects;
        mc->soundsAI = ambience;
        // The handlers capture this, so a Sound must stay where it was built and not be copied or
        // moved. The slider's new value is not passed on.
        musicSlider->onValueChanged.AddListener([this](float) { mc->OnValueChangedMusic(); });
        soundSlider->onValueChanged.AddListener([this](float) { mc->OnValueChangedSound(); });
        // Sliders and sources are assigned before Begin, so the controller has them when it
        // starts.
        scene.Begin();
        scene.Tick(0.02f);
    }
};
}  // namespace

using MusicControllerTest = PrefsFixture;

// The first Sound shows the defaults and changes them; the second, built on the same preferences
// after the first is gone, must come up with the stored values.
TEST_F(MusicControllerTest, VolumesStartAtFourTenthsAndAreStoredAndApplied) {
    {
        Sound s;
        EXPECT_FLOAT_EQ(s.musicSlider->value(), 0.4f);
        EXPECT_FLOAT_EQ(s.soundSlider->value(), 0.4f);
        EXPECT_FLOAT_EQ(s.musicSource->volume, 0.4f);
        EXPECT_FLOAT_EQ(s.effects->volume, 0.4f);
        // The ambience source plays at a third of the sound volume: 0.4 gives about 0.133, and 0.9
        // below gives 0.3.
        EXPECT_FLOAT_EQ(s.ambience->volume, 0.4f / 3);
        s.soundSlider->SetValue(0.9f);
        s.musicSlider->SetValue(0.1f);
        EXPECT_FLOAT_EQ(s.ambience->volume, 0.3f);
    }
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("sound"), 0.9f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("music"), 0.1f);
    Sound again;
    EXPECT_FLOAT_EQ(again.musicSource->volume, 0.1f);
    EXPECT_FLOAT_EQ(again.effects->volume, 0.9f);
    EXPECT_FLOAT_EQ(again.ambience->volume, 0.3f);
}

// A headless run plays sounds for hours: the recorder keeps its recent events, yet counts every
// one-shot since it was made.
TEST(RecordingAudioDevice, KeepsRecentEventsAndCountsEveryOneShot) {
    RecordingAudioDevice device;
    for (int i = 0; i < 20000; ++i) {
        // i % 4 is zero for one pass in four, so 20000 passes give 5000 "button" and 15000 "coin".
        // With the volume changes, 40000 events go in.
        device.PlayOneShot(i % 4 ? "coin" : "button", 0.5f);
        device.SetVolume(1, 0.25f);
    }
    device.Play(2, "music", 0.4f, true);
    EXPECT_EQ(device.CountOneShots("coin"), 15000);
    EXPECT_EQ(device.CountOneShots("button"), 5000);
    EXPECT_EQ(device.CountOneShots("sad"), 0);
    // The list may grow to twice kKeptEvents, which leaves room to trim in batches. The counts
    // above therefore cannot be taken from the list alone.
    EXPECT_GE(device.events.size(), RecordingAudioDevice::kKeptEvents);
    EXPECT_LE(device.events.size(), 2 * RecordingAudioDevice::kKeptEvents);
    EXPECT_EQ(device.events.back().kind, "play");
    EXPECT_EQ(device.events.back().clip, "music");
    EXPECT_TRUE(device.IsPlaying(2));
}

// The device is a local, so it is set before the scene is built and detached only after the scene
// has gone.
TEST_F(MusicControllerTest, EffectsPlayOnceOnTheEffectsSourceAndClicksGoThere) {
    RecordingAudioDevice device;
    Audio::SetDevice(&device);
    {
        Sound s;
        s.mc->humanGood = {"happy1", "happy2"};
        s.mc->humanBad = {"sad"};
        s.mc->PlayCoin();
        s.mc->PlayCoin();
        s.mc->PlayButton();
        s.mc->PlayButtonFill();
        // Two clips share twenty plays, and both must turn up. With fair, independent picks, one
        // of them would be missing about once in 524288 runs.
        for (int i = 0; i < 20; ++i) s.mc->PlayHumanGood();
        s.mc->PlayHumanBad();
        ASSERT_TRUE(EventSystem::playClickSound);
        EventSystem::playClickSound("button");
        EXPECT_EQ(device.CountOneShots("coin"), 2);
        // One comes from PlayButton and one from the click hook, which shows that interface clicks
        // take the same route.
        EXPECT_EQ(device.CountOneShots("button"), 2);
        EXPECT_EQ(device.CountOneShots("button_fill"), 1);
        EXPECT_EQ(device.CountOneShots("happy1") + device.CountOneShots("happy2"), 20);
        EXPECT_GT(device.CountOneShots("happy1"), 0);
        EXPECT_GT(device.CountOneShots("happy2"), 0);
        EXPECT_EQ(device.CountOneShots("sad"), 1);
        // Only one-shots are compared, since the device also records events of other kinds. 0.4 is
        // the starting sound volume.
        for (auto& e : device.events)
            if (e.kind == "oneshot") {
                EXPECT_FLOAT_EQ(e.volume, 0.4f);
            }
        s.mc->humanBad.clear();
        LogCapture cap;
        s.mc->PlayHumanBad();
        EXPECT_TRUE(cap.Contains("MusicController has no clips to pick from"));
    }
    // The hook must be empty once the scene is destroyed; otherwise the next click would call into
    // a controller that no longer exists.
    EXPECT_FALSE(EventSystem::playClickSound);
    Audio::SetDevice(nullptr);
}

using RatingTest = PrefsFixture;

// The limits are exclusive: at exactly 520 seconds nothing is asked yet. After the first prompt
// the timer starts again and the limit becomes 640.
TEST_F(RatingTest, TimedPromptsComeAfter520And640SecondsAtMostTwice) {
    Scene scene(1, "rating");
    auto* r = scene.CreateObject("Rating")->AddComponent<RatingController>();
    scene.Begin();
    auto run = [&](float seconds) {
        // Four frames a second; 0.25 is exact in binary, so long sums do not drift past a limit.
        for (int i = 0; i < static_cast<int>(seconds * 4); ++i) scene.Tick(0.25f);
    };
    run(520);
    EXPECT_EQ(r->askedTimes, 0);
    run(1);
    EXPECT_EQ(r->askedTimes, 1);
    EXPECT_LT(r->timer, 1.f);
    // The timer was below 1 after the first prompt, so 639 more seconds leave it below 640, and
    // the next two take it past.
    run(639);
    EXPECT_EQ(r->askedTimes, 1);
    run(2);
    EXPECT_EQ(r->askedTimes, 2);
    run(5000);
    EXPECT_EQ(r->askedTimes, 2);  // no third timed prompt
    EXPECT_GT(r->timer, 4900.f);
}

// From 50 the call only moves the timer on by 170, to 220. From 150 it asks at once and the timer
// returns to 0.
TEST_F(RatingTest, AchievementsBringThePromptForwardOrShowItAtOnce) {
    Scene scene(1, "rating");
    auto* r = scene.CreateObject("Rating")->AddComponent<RatingController>();
    scene.Begin();
    r->timer = 50;
    r->AchievementAskRate();
    EXPECT_FLOAT_EQ(r->timer, 220);
    EXPECT_EQ(r->askedTimes, 0);
    r->timer = 150;
    r->AchievementAskRate();
    EXPECT_FLOAT_EQ(r->timer, 0);
    EXPECT_EQ(r->askedTimes, 1);

    // Declining or rating sets the key; later prompts still count and reset the timer.
    r->DontShowRating();
    EXPECT_EQ(PlayerPrefs::GetInt("Rated"), 1);
    r->timer = 900;
    r->AskForRate();
    EXPECT_EQ(r->askedTimes, 2);
    EXPECT_FLOAT_EQ(r->timer, 0);
}

TEST_F(RatingTest, TheStoreLinkComesFromTheSettings) {
    Scene scene(1, "rating");
    auto* r = scene.CreateObject("Rating")->AddComponent<RatingController>();
    scene.Begin();
    // With the default settings no link is opened, yet the player counts as having rated.
    r->OpenGPlay();
    EXPECT_TRUE(Application::openedUrls().empty());
    EXPECT_EQ(PlayerPrefs::GetInt("Rated"), 1);
    ServiceSettings s;
    s.storeUrl = "https://store.test/details?id=game";
    ServiceSettings::SetCurrent(s);
    r->OpenGPlay();
    EXPECT_EQ(Application::openedUrls(), std::vector<std::string>{"https://store.test/details?id=game"});
    r->AskForYt();
    EXPECT_EQ(PlayerPrefs::GetInt("yt"), 1);
}

// The history works as a stack whose top is the open screen; only that one has its animator flag
// set.
TEST(MenuManager, StackGoesForwardAndBackButNeverPopsTheFirstScreen) {
    Scene scene(1, "menus");
    auto makeScreen = [&](const std::string& name) {
        GameObject* g = scene.CreateObject(name);
        g->AddComponent<Canvas>();
        g->AddComponent<Animator>();
        return g;
    };
    GameObject* home = makeScreen("Home");
    GameObject* options = makeScreen("Options");
    GameObject* credits = makeScreen("Credits");
    // Starts inactive to show that GoToMenu activates the screen it opens.
    credits->SetActive(false);
    auto* mm = scene.CreateObject("Menus")->AddComponent<MenuManager>();
    mm->InitialScreen(home);
    mm->AnimationPropertyName("Open");
    scene.Begin();
    ASSERT_EQ(mm->m_navigationHistory, std::vector<GameObject*>{home});

    // Going back from the only screen and going to a null screen both leave the history alone.
    mm->GoBack();
    EXPECT_EQ(mm->m_navigationHistory.size(), 1u);
    mm->GoToMenu(nullptr);
    EXPECT_EQ(mm->m_navigationHistory.size(), 1u);

    mm->GoToMenu(options);
    mm->GoToMenu(credits);
    EXPECT_TRUE(credits->activeSelf());
    // The order equals the history's length after the push, so a newer screen is drawn above the
    // older ones.
    EXPECT_EQ(credits->GetComponent<Canvas>()->sortingOrder, 3);
    EXPECT_TRUE(credits->GetComponent<Animator>()->GetBool("Open"));
    EXPECT_FALSE(options->GetComponent<Animator>()->GetBool("Open"));
    EXPECT_FALSE(home->GetComponent<Animator>()->GetBool("Open"));

    mm->GoBack();
    EXPECT_EQ(mm->m_navigationHistory, (std::vector<GameObject*>{home, options}));
    EXPECT_TRUE(options->GetComponent<Animator>()->GetBool("Open"));
    EXPECT_FALSE(credits->GetComponent<Animator>()->GetBool("Open"));
    EXPECT_EQ(options->GetComponent<Canvas>()->sortingOrder, 3);  // order set before the pop
    mm->GoBack();
    // One step back reaches home; this extra one must change nothing.
    mm->GoBack();
    EXPECT_EQ(mm->m_navigationHistory, std::vector<GameObject*>{home});
    EXPECT_TRUE(home->GetComponent<Animator>()->GetBool("Open"));
}

TEST(FPS, SmoothsTheFrameTimeAndFormatsTheReadout) {
    EXPECT_EQ(FPS::Format(1 / 60.f), "16.7 ms (60 fps)");
    EXPECT_EQ(FPS::Format(0.0125f), "12.5 ms (80 fps)");
    // A zero frame time must give 0 fps instead of a division by zero.
    EXPECT_EQ(FPS::Format(0), "0.0 ms (0 fps)");
    Screen::width = 1080;
    Screen::height = 1920;
    Scene scene(1, "fps");
    GameObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* fps = canvas->CreateChild("FPS")->AddComponent<FPS>();
    scene.Begin();
    // Each frame closes a tenth of the gap, so after 200 frames about 0.9^200, far below the
    // tolerance, is left of the starting error.
    for (int i = 0; i < 200; ++i) scene.Tick(0.02f);
    EXPECT_NEAR(fps->deltaTime, 0.02f, 1e-4f);
    EXPECT_EQ(fps->label->text, "20.0 ms (50 fps)");
    EXPECT_EQ(fps->label->color.b, 0.5f);
    scene.Tick(0.1f);
    // 0.02 + 0.1 * (0.1 - 0.02) = 0.028.
    EXPECT_NEAR(fps->deltaTime, 0.028f, 1e-4f);  // a tenth of the way to the new frame time
}

TEST(SmallScreens, RotatorSpinsAndVersionLabelShowsTheVersion) {
    Scene scene(1, "small");
    GameObject* g = scene.CreateObject("Spinner");
    g->AddComponent<RectTransform>();
    auto* rot = g->AddComponent<Rotator>();
    rot->speed = 90;
    GameObject* label = scene.CreateObject("Version");
    auto* text = label->AddComponent<Text>();
    label->AddComponent<VersionSetter>()->text = text;
    scene.Begin();
    for (int i = 0; i < 10; ++i) scene.Tick(0.1f);
    // 90 degrees a second over ten frames of 0.1 s make a quarter turn.
    EXPECT_NEAR(g->transform().localEulerAngles.z, 90, 1e-3f);
    EXPECT_EQ(text->text, "v" + Application::version());

    // Capturing starts before either controller exists, so the message about the second instance
    // is caught whenever it is logged.
    LogCapture cap;
    scene.CreateObject("B1")->AddComponent<ButtonsController>();
    scene.CreateObject("B2")->AddComponent<ButtonsController>();
    scene.Tick(0.1f);
    EXPECT_TRUE(cap.Contains("instance ButtonsController is used"));
}

#include "ui/UIController.h"

TEST_F(RatingTest, APromptDueWhileAWindowIsOpenIsRetriedEveryTenSeconds) {
    Scene scene(1, "rating");
    auto* ui = scene.CreateObject("UI")->AddComponent<UIController>();
    auto* r = scene.CreateObject("Rating")->AddComponent<RatingController>();
    scene.Begin();
    scene.Tick(0.02f);
    ui->actualState = UIState::Shop;
    r->timer = 521;
    // A refused prompt takes 10 seconds off the timer instead of resetting it. From 511,
    // quarter-second frames pass 520 after 9.25 s, then again at 19.25 and 29.25 s.
    r->AskForRate();
    EXPECT_FLOAT_EQ(r->timer, 511);
    EXPECT_EQ(r->askedTimes, 0);
    for (int i = 0; i < 4 * 30; ++i) scene.Tick(0.25f);  // three more tries in 30 s, all refused
    EXPECT_EQ(r->askedTimes, 0);
    ui->actualState = UIState::none;
    for (int i = 0; i < 4 * 11; ++i) scene.Tick(0.25f);
    EXPECT_EQ(r->askedTimes, 1);
    EXPECT_EQ(ui->actualState, UIState::Rating);

    // Once rated, the prompt is counted but the window stays shut.
    ui->actualState = UIState::none;
    PlayerPrefs::SetInt("Rated", 1);
    // The timer is still near 0 after the last prompt, so the first call only moves it on by 170
    // and the second one asks.
    r->AchievementAskRate();
    r->AchievementAskRate();
    EXPECT_EQ(ui->actualState, UIState::none);
}

#include "platform/SceneManager.h"
#include "scene/Scenes.h"
#include "ui/LevelLoader.h"

TEST(LevelLoader, WaitsThreeSecondsThenFillsTheBarToFullAtNineTenths) {
    int built = 0;
    // Counts builds instead of setting up the real game scene, so the test sees exactly when the
    // switch happens.
    SceneManager::Register(1, "Stand-in", [&](Scene&) { ++built; });
    {
        Scene scene(0, "loading");
        GameObject* g = scene.CreateObject("Loader");
        auto* loader = g->AddComponent<LevelLoader>();
        loader->slider = g->CreateChild("Fill")->AddComponent<Image>();
        loader->slider->fillAmount = 0;
        loader->progressText = g->CreateChild("Text")->AddComponent<Text>();
        scene.Begin();
        for (int i = 0; i < 140; ++i) {  // 2.8 s
            scene.Tick(0.02f);
            // Run after each frame so that a load begun too early would show up in the text or in
            // the count.
            SceneManager::ProcessPending();
        }
        EXPECT_EQ(loader->progressText->text, "");
        EXPECT_EQ(built, 0);
        for (int i = 0; i < 11; ++i) scene.Tick(0.02f);  // past 3 s: the load starts at 0
        EXPECT_EQ(loader->progressText->text, "0%");
        SceneManager::ProcessPending();  // the engine reports 0.9
        scene.Tick(0.02f);
        // The bar divides the progress by 0.9, the value at which loading is done and only the
        // switch remains: 0.9 / 0.9 gives 100%.
        EXPECT_EQ(loader->progressText->text, "100%");
        EXPECT_FLOAT_EQ(loader->slider->fillAmount, 1);
        SceneManager::ProcessPending();  // and switches
        EXPECT_EQ(built, 1);
    }
    SceneManager::UnloadAll();
    // The function registered above refers to the local counter, so it must not stay in use after
    // the test returns.
    RegisterGameScenes();
}
