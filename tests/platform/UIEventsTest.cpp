/*
 * Drives the UI through a headless backend: pointer, touch, keyboard and typed input go in, frames
 * are run, and click counters, scroll positions and field texts are checked. The fixture registers
 * a small scene, starts a Runtime on it and runs one frame, because positions are unknown before
 * the first layout. Input comes either from the backend directly or from script lines, which
 * ScriptPlayer::Parse turns into commands and Run carries out. Input given straight to the backend
 * takes effect in the frames run after it, so those tests call Run before they check.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/SceneBuilder.h"

namespace {
// A runtime over a tiny scene: a button inside a scrolling list and a button on top.
struct UIFixture : ::testing::Test {
    HeadlessBackend backend{1080, 1920};
    std::unique_ptr<Runtime> runtime;
    int clicks = 0, listClicks = 0, drags = 0;
    std::string dir;

    // The scene registry is static, so it is emptied before registering. The scene callback
    // captures this fixture and must not stay registered after it, which is why TearDown empties
    // the registry again.
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / ("shopfront-ui-" + std::to_string(::getpid()))).string();
        SceneManager::ClearRegistry();
        SceneManager::Register(1, "ui", [this](Scene& s) {
            GameObject* canvas = Build::Canvas(s, "Canvas");
            GameObject* list = Build::Rect(canvas, "List", {0.5f, 0.5f}, {0, -400}, {800, 400});
            Build::AddImage(list, "");
            auto* scroll = list->AddComponent<ScrollRect>();
            list->AddComponent<RectMask2D>();
            // Anchored and pivoted at its top left corner, the content is 1200 high inside a list
            // 400 high. It can therefore scroll from 0 to 800.
            GameObject* content = Build::Rect(list, "Content", {0, 1}, {0, 0}, {800, 1200}, {0, 1});
            scroll->content = content->GetComponent<RectTransform>();
            scroll->onBeginDrag.AddListener([this] { ++drags; });
            GameObject* row = Build::Rect(content, "Row", {0.5f, 1}, {0, -100}, {700, 180});
            Build::AddImage(row, "");
            row->AddComponent<Button>()->onClick.AddListener([this] { ++listClicks; });

            GameObject* b = Build::Rect(canvas, "Ok", {0.5f, 0.5f}, {0, 300}, {300, 120});
            Build::AddImage(b, "");
            b->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        });
        RuntimeOptions o;
        o.dataDir = dir;
        o.seed = 1;
        o.firstScene = 1;
        o.logToFile = false;
        runtime = std::make_unique<Runtime>(backend, o);
        ASSERT_TRUE(runtime->Start());
        runtime->Frame(1 / 60.f);  // first layout
    }
    void TearDown() override {
        // The runtime goes first, while the data folder and the objects that its scene callbacks
        // point to still exist.
        runtime.reset();
        SceneManager::ClearRegistry();
        std::filesystem::remove_all(dir);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime->Frame(1 / 60.f);
    }
};
}  // namespace

TEST_F(UIFixture, TapClicksOnceAndDisabledOrOutsideDoesNot) {
    ScriptPlayer player(*runtime, backend, 1 / 60.f);
    std::vector<std::string> errors;
    // The comment and the blank line must produce neither a command nor an error, so the two taps
    // give exactly two clicks.
    auto cmds = ScriptPlayer::Parse("tap Canvas/Ok\n# comment\n\ntap Canvas/Ok\n", errors);
    ASSERT_TRUE(errors.empty());
    for (auto& c : cmds) ASSERT_TRUE(player.Run(c));
    EXPECT_EQ(clicks, 2);

    auto* button = SceneManager::active()->Find("Canvas/Ok")->GetComponent<Button>();
    button->interactable = false;
    // Run still succeeds on a disabled button: its result says that the tap was carried out, not
    // that something reacted to it.
    ASSERT_TRUE(player.Run(cmds[0]));
    EXPECT_EQ(clicks, 2);

    // Press on the button, release elsewhere: no click.
    button->interactable = true;
    Vector2 p = button->gameObject->GetComponent<RectTransform>()->ScreenCenter();
    backend.PressAt(p);
    backend.ReleaseAt({10, 10});
    Run(3);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UIFixture, DraggingAListIsNotAClickOnItsRow) {
    Vector2 row = SceneManager::active()->Find("Canvas/List/Content/Row")->GetComponent<RectTransform>()->ScreenCenter();
    // The press starts and ends over the list, but the movement turns it into a drag. The row's
    // button must then give up its click although it received the press.
    backend.Drag(row, row + Vector2{0, 60}, 8);
    Run(12);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(listClicks, 0);
    auto* scroll = SceneManager::active()->Find("Canvas/List")->GetComponent<ScrollRect>();
    EXPECT_GT(scroll->content->anchoredPosition.y, 50.f);  // the list moved with the finger
    // Leftover speed would keep the list gliding. It is stopped, and the row's position is asked
    // for again below, because the drag has moved the row away from the point stored in row.
    scroll->StopMovement();
    Run(1);
    backend.useTouch = true;  // the touch path clicks the same way
    backend.Tap(SceneManager::active()->Find("Canvas/List/Content/Row")->GetComponent<RectTransform>()->ScreenCenter());
    Run(60);
    EXPECT_EQ(listClicks, 1);
}

// Headless runs lay out only while a pointer moves; a list flung past its end must still stop
// at the end rather than creep further on every frame after the finger has gone.
TEST_F(UIFixture, AFlungListStopsAtItsEndWithoutALayout) {
    auto* scroll = SceneManager::active()->Find("Canvas/List")->GetComponent<ScrollRect>();
    Vector2 row = SceneManager::active()->Find("Canvas/List/Content/Row")->GetComponent<RectTransform>()->ScreenCenter();
    backend.Drag(row, row + Vector2{0, 700}, 2);
    Run(200);
    EXPECT_NEAR(scroll->content->anchoredPosition.y, 1200 - 400, 1.f);
    // Setting the velocity directly starts a fling with no pointer involved. The negative y drives
    // the content from 800 back towards 0, where it has to stop.
    scroll->velocity = {0, -5000};  // and flung back past the top
    Run(200);
    EXPECT_NEAR(scroll->content->anchoredPosition.y, 0, 1.f);
}

TEST(ScriptPlayer, ReportsBadLinesWithTheirNumbers) {
    std::vector<std::string> errors;
    auto cmds = ScriptPlayer::Parse("tap\nwait x\njump A\nwait 2\ntype Canvas/Promo hello world\n", errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("line 1"), std::string::npos);
    EXPECT_NE(errors[1].find("line 2"), std::string::npos);
    EXPECT_NE(errors[2].find("unknown command jump"), std::string::npos);
    ASSERT_EQ(cmds.size(), 2u);
    // The text after the target stays together as one argument, space included.
    EXPECT_EQ(cmds[1].args[1], "hello world");
}

namespace {
// Counts the frames in which Escape goes down. The counter pointer is set after AddComponent
// returns, so Update has to cope with null until then.
class EscapeCounter : public Behaviour<EscapeCounter> {
public:
    int* count = nullptr;
    void Update() override {
        if (Input::GetKeyDown(KeyCode::Escape) && count) ++*count;
    }
};
}  // namespace

TEST_F(UIFixture, KeyCommandPressesTheKeyForOneFrame) {
    int escapes = 0;
    SceneManager::active()->CreateObject("keys")->AddComponent<EscapeCounter>()->count = &escapes;
    Run(1);
    std::vector<std::string> errors;
    auto cmds = ScriptPlayer::Parse("key escape\nkey\nkey nope\n", errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("unknown key nope"), std::string::npos);
    ASSERT_EQ(cmds.size(), 1u);
    ScriptPlayer player(*runtime, backend, 1 / 60.f);
    ASSERT_TRUE(player.Run(cmds[0]));
    // Five more frames would raise the count further if the key press were reported in more than
    // one of them.
    Run(5);
    EXPECT_EQ(escapes, 1);
}

TEST_F(UIFixture, TapifTapsAShownObjectAndPassesOverOneThatIsNot) {
    std::vector<std::string> errors;
    auto cmds = ScriptPlayer::Parse("tapif Canvas/Ok\ntapif Canvas/Nothing\ntapif\n", errors);
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_EQ(cmds.size(), 2u);
    ScriptPlayer player(*runtime, backend, 1 / 60.f);
    EXPECT_TRUE(player.Run(cmds[0]));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(player.Run(cmds[1]));  // no such object: nothing happens, and that is fine
    // An object that exists but is inactive is passed over just like a missing one: the command
    // succeeds and the click count stays at 1.
    SceneManager::active()->Find("Canvas/Ok")->SetActive(false);
    EXPECT_TRUE(player.Run(cmds[0]));
    EXPECT_EQ(clicks, 1);
}

// What a field holds is what is drawn in the same frame: a typed or deleted character never
// waits for the next frame (or the next key) to show.
TEST_F(UIFixture, AFieldShowsTypingAndBackspaceInTheFrameTheyArrive) {
    GameObject* canvas = SceneManager::active()->Find("Canvas");
    GameObject* box = Build::Rect(canvas, "Field", {0.5f, 0.5f}, {0, 0}, {600, 120});
    auto* field = box->AddComponent<InputField>();
    field->textComponent = Build::AddText(Build::Rect(box, "Text", {0.5f, 0.5f}, {0, 0}, {600, 120}), "", 40);
    InputField::focused = field;
    Run(1);
    // The steps build on each other, one frame apiece. Backspace must remove the whole two-byte
    // character, not half of it. Text is applied before keys in the same frame: CO plus XY gives
    // COXY, and one Backspace leaves COX.
    const std::vector<std::pair<InputFrame, std::string>> steps = [] {
        InputFrame typed, back, twoBacks, typedAndBack;
        typed.textInput = "CODE\xC3\xA9";  // ends in a two-byte character
        back.keysDown = {KeyCode::Backspace};
        twoBacks.keysDown = {KeyCode::Backspace, KeyCode::Backspace};
        typedAndBack.textInput = "XY";
        typedAndBack.keysDown = {KeyCode::Backspace};
        return std::vector<std::pair<InputFrame, std::string>>{
            {typed, "CODE\xC3\xA9"}, {back, "CODE"}, {twoBacks, "CO"}, {typedAndBack, "COX"}};
    }();
    for (const auto& [frame, expect] : steps) {
        backend.QueueKeys(frame);
        Run(1);
        EXPECT_EQ(field->text, expect);
        EXPECT_EQ(field->textComponent->text, expect) << "the drawn text lags behind the field";
    }
    // Text set from code shows at once too.
    field->SetText("");
    EXPECT_EQ(field->textComponent->text, "");
    // focused is static and would otherwise go on pointing at a field that is destroyed with the
    // scene.
    InputField::focused = nullptr;
}
