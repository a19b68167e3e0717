// The scene settings (assets/content/scene.json) are what the built game uses: a content author
// who changes a row height, a picture, a colour, a clip or a starting volume sees it in the game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameRuntime.h"
#include "economy/BitcoinController.h"
#include "platform/AssetReader.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Sprite.h"
#include "progression/CreateDecorUI.h"
#include "ui/MusicController.h"

namespace {
namespace fs = std::filesystem;

// The game's assets with another scene.json: every folder linked, the content folder copied.
struct EditedAssets {
    fs::path dir;
    // The folder tree must be complete before edit runs. The callback gets the parsed scene.json
    // and changes it in place, and only then is the result written back over the copy.
    explicit EditedAssets(const std::function<void(nlohmann::json&)>& edit) {
        const fs::path real = Assets::Locate();
        dir = fs::temp_directory_path() / ("shopfront-edited-assets-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The link targets are made absolute because a relative target would be resolved against
        // the temporary folder, not the working directory.
        for (const auto& e : fs::directory_iterator(real))
            if (e.path().filename() != "content") fs::create_symlink(fs::absolute(e.path()), dir / e.path().filename());
        // Content is copied for real, since writing scene.json through a link would change the
        // game's own file.
        fs::copy(real / "content", dir / "content", fs::copy_options::recursive);
        nlohmann::json scene;
        std::ifstream(dir / "content/scene.json") >> scene;
        edit(scene);
        std::ofstream(dir / "content/scene.json") << scene.dump(2);
    }
    // The error_code overload reports failure without throwing, which matters in a destructor.
    // Removing the tree deletes the links themselves, not the asset folders they point to.
    ~EditedAssets() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A missing object, Image or sprite gives an empty string, so the comparison in the test fails
// with a readable message instead of dereferencing null.
std::string SpriteName(GameObject* g) {
    auto* im = g ? g->GetComponent<Image>() : nullptr;
    return im && im->sprite ? im->sprite->name : "";
}
}  // namespace

TEST(SceneSettings, ReachTheGame) {
    // Declared before both launches, so the edited folder is destroyed after them.
    EditedAssets assets([](nlohmann::json& s) {
        s["ui"]["decorContentHeight"] = 333;
        s["ui"]["researchContentHeight"] = 377;
        s["ui"]["logoSprite"] = "icon_star";
        s["ui"]["adCardSprite"] = "ui_panel";
        s["ui"]["watchedSlotColor"] = "#112233";
        s["ui"]["notWatchedSlotColor"] = "#445566";
        s["sound"]["music"] = 0.7;
        s["sound"]["sound"] = 0.2;
        // The coin sound gets a button clip and the button sound gets the coin clip, so a mix-up
        // of the two settings would show.
        s["sound"]["coin"] = "button_fill";
        s["sound"]["button"] = "coin";
        s["sound"]["humanGood"] = {"happy_2"};
        s["sound"]["humanBad"] = {"unhappy_2"};
    });
    TempDataDir data("scene-settings");
    data.ReturningPlayer(100);  // no volumes stored yet
    auto game = std::make_unique<GameLaunch>(data.path, nullptr, assets.dir.string());
    ASSERT_TRUE(game->started);
    Scene& scene = *SceneManager::active();

    EXPECT_FLOAT_EQ(CreateDecorUI::instance->tableContentHeight, 333);
    GameObject* research = scene.Find("Canvas/Windows/Research/Panel/Card/Scroll/Content");
    ASSERT_NE(research, nullptr);
    ASSERT_GT(research->children().size(), 0u);
    // The setting is a height per row: with 4 rows the content must be 4 * 377 = 1508 high. The
    // check above rules out an empty list, for which the expected height would be 0.
    EXPECT_FLOAT_EQ(research->GetComponent<RectTransform>()->sizeDelta.y,
                    377.f * static_cast<float>(research->children().size()));
    EXPECT_EQ(SpriteName(scene.Find("AdCanvas/AdCard/Panel")), "ui_panel");
    EXPECT_EQ(SpriteName(scene.Find("AdCanvas/AdCard/Panel/Screen/Picture")), "icon_star");

    BitcoinController* btc = BitcoinController::instance;
    EXPECT_TRUE(btc->watched == Color::FromHex(0x112233));
    EXPECT_TRUE(btc->notWatched == Color::FromHex(0x445566));

    MusicController* music = MusicController::instance;
    EXPECT_FLOAT_EQ(music->music, 0.7f);
    EXPECT_FLOAT_EQ(music->sound, 0.2f);
    // The volume has to arrive in the slider and the audio source too, not just in the
    // controller's own fields.
    EXPECT_FLOAT_EQ(music->soundSlider->value(), 0.2f);
    EXPECT_FLOAT_EQ(music->gameObject->GetComponent<AudioSource>()->volume, 0.7f);
    EXPECT_EQ(music->coin, "button_fill");
    EXPECT_EQ(music->button, "coin");
    EXPECT_EQ(music->humanGood, std::vector<std::string>{"happy_2"});
    EXPECT_EQ(music->humanBad, std::vector<std::string>{"unhappy_2"});
    music->musicSlider->SetValue(0.3f);  // the player's own choice
    game->Frames(2);

    // The loading screen shows the scene's logo.
    SceneManager::LoadNow(0);
    game->Frames(2);
    EXPECT_EQ(SpriteName(SceneManager::active()->Find("Canvas/Logo")), "icon_star");
    // The first game ends before the second starts on the same data folder, so the 0.3 expected
    // below has to come from what was stored.
    game.reset();

    // A volume the player chose wins over the scene's on the next launch.
    GameLaunch again(data.path, nullptr, assets.dir.string());
    ASSERT_TRUE(again.started);
    EXPECT_FLOAT_EQ(MusicController::instance->music, 0.3f);
    // The sound slider was not touched, so the scene's 0.2 still applies.
    EXPECT_FLOAT_EQ(MusicController::instance->sound, 0.2f);
}
