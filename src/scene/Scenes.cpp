#include "scene/Scenes.h"

#include <initializer_list>

#include "content/ContentStore.h"
#include "floor/EditGrid.h"
#include "persistence/SaveController.h"
#include "platform/Camera.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "scene/EditBuilder.h"
#include "scene/LoopBuilder.h"
#include "scene/FloorBuilder.h"
#include "scene/ChestsBuilder.h"
#include "scene/CustomersBuilder.h"
#include "scene/GameContent.h"
#include "scene/SceneBuilder.h"
#include "scene/ShellBuilder.h"
#include "scene/WorldBuilder.h"
#include "ui/LevelLoader.h"
#include "ui/ScaleGroup.h"

void RegisterGameScenes() {
    SceneManager::Register(0, "Loading", BuildLoadingScene);
    SceneManager::Register(1, "Game", BuildGameScene);
    PlayerPrefs::SetGameKeys(SaveController::PrefsKeys());
    // A catalogue read in part would load the save into an empty shop and save that over it.
    SceneManager::SetStartCheck([] { return GameContentProblem(); });
}

void BuildLoadingScene(Scene& scene) {
    GameObject* cam = scene.CreateObject("Main Camera");
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<Camera>();

    GameObject* canvas = Build::Canvas(scene, "Canvas");
    Build::AddImage(Build::Stretch(canvas, "Background"), "", Color::FromHex(0x1E2A3A));
    GameObject* logo = Build::Rect(canvas, "Logo", {0.5f, 0.6f}, {0, 0}, {640, 640});
    Build::AddImage(logo, "")->sprite = Build::SpriteOr(GameContent().settings().logoSprite, "logo");
    GameObject* title = Build::Rect(canvas, "Title", {0.5f, 0.4f}, {0, 0}, {900, 140});
    Build::AddText(title, "Shopfront", 96, Color::white());

    GameObject* bar = Build::Rect(canvas, "ProgressBar", {0.5f, 0.3f}, {0, 0}, {760, 56});
    Build::AddImage(bar, "", Color::FromHex(0x0F1622));
    GameObject* fill = Build::Stretch(bar, "Fill", 6, 6, 6, 6);
    Image* fillImage = Build::AddImage(fill, "", Color::FromHex(0x3FC1A5), Image::Type::Filled);
    fillImage->fillMethod = Image::FillMethod::Horizontal;
    fillImage->fillAmount = 0;
    GameObject* pct = Build::Rect(canvas, "ProgressText", {0.5f, 0.25f}, {0, 0}, {400, 80});
    Text* pctText = Build::AddText(pct, "0%", 48, Color::white());

    auto* loader = canvas->AddComponent<LevelLoader>();
    loader->progressText = pctText;
    loader->slider = fillImage;
}

void BuildGameScene(Scene& scene) {
    GameObject* cam = scene.CreateObject("Main Camera");
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 6.f;
    Build::Canvas(scene, "Canvas");
    BuildFloor(scene);
    BuildWorld(scene);
    BuildCustomers(scene, GameContent());
    BuildEditMode(scene);
    BuildLoopScene(scene);
    BuildChests(scene);  // after the loop: it splits the achievements window into two pages
    BuildShell(scene);  // last: it fills the other parts' window shells and finds their buttons
    BuildBackButton(scene);
    KeepHudBelowWindows(scene);
    ClearTheFloorInMoveMode(scene);
}

namespace {
// Buttons and badges that float over the shop floor, outside the windows.
const char* const kFloatingHud[] = {"SideButtons", "SaleBadge", "PopularityButton"};
}  // namespace

void ClearTheFloorInMoveMode(Scene& scene) {
    GameObject* editObj = scene.Find("Controllers/EditGrid");
    EditGrid* edit = editObj ? editObj->GetComponent<EditGrid>() : nullptr;
    if (!edit) return;
    // Move mode shows the floor, its hint and its Done button only: the sale badge, the
    // popularity label and the settings button shrink away with the menu. The shop button
    // shrinks with the move button's group, the one the tutorial keeps.
    auto join = [&](GameObject* group, std::initializer_list<const char*> paths) {
        if (!group) return;
        auto* g = group->GetComponent<ScaleGroup>();
        if (!g) g = group->AddComponent<ScaleGroup>();
        for (const char* path : paths)
            if (GameObject* member = scene.Find(path)) g->members.push_back(member);
    };
    join(edit->MoveModeUIScale, {"Canvas/SaleBadge", "Canvas/PopularityButton", "Canvas/TopBar/SettingsButton"});
    join(edit->SecondUIScale, {"Canvas/ShopMenu"});
}

void KeepHudBelowWindows(Scene& scene) {
    GameObject* canvas = scene.Find("Canvas");
    GameObject* windows = canvas ? canvas->Find("Windows") : nullptr;
    if (!windows) return;
    // Buttons that float over the shop floor must not float over an open window.
    for (const char* name : kFloatingHud)
        if (GameObject* hud = canvas->Find(name)) {
            int at = windows->transform().GetSiblingIndex();
            if (hud->transform().GetSiblingIndex() > at) hud->transform().SetSiblingIndex(at);
        }
}
