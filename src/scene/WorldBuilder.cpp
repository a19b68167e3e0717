/*
 * Lays the street under the shops, aims the camera at the saved shop, and fills in what BackButton
 * needs to answer the Back key. BuildWorld reads its positions, sprites and camera bounds from the
 * game content. BuildBackButton makes a hidden quit prompt, then hands BackButton lists of pages,
 * covers and overlays found by scene path. A window that does not exist yet is silently left out,
 * so the order of building matters.
 */
#include "scene/WorldBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/ContentStore.h"
#include "content/SceneSettings.h"
#include "content/ShopData.h"
#include "floor/ChangeProduct.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "scene/GameContent.h"
#include "scene/SceneBuilder.h"
#include "services/AdCard.h"
#include "ui/BackButton.h"

namespace {
// Places one tile per whole unit, rounding the range outwards so both ends are covered: -3.5 to
// 4.2 gives tiles at -4 to 5, ten in all.
void TileRow(GameObject* parent, const char* name, SpriteRef sprite, float y, float fromX, float toX, int order) {
    GameObject* row = parent->CreateChild(name);
    for (float x = std::floor(fromX); x <= std::ceil(toX); x += 1.f) {
        GameObject* tile = row->CreateChild("Tile");
        tile->transform().localPosition = {x, y, 0};
        auto* r = tile->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->sortingLayer = SortingLayers::Background;
        r->sortingOrder = order;
    }
}
}  // namespace

// Does nothing without a Canvas. The component goes on the Canvas itself, not on the prompt, which
// is inactive most of the time.
void BuildBackButton(Scene& scene) {
    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) return;
    auto* back = canvas->AddComponent<BackButton>();
    GameObject* prompt = Build::Stretch(canvas, "QuitPrompt");
    Build::AddImage(prompt, "", Color{0, 0, 0, 0.55f});
    GameObject* card = Build::Rect(prompt, "Card", {0.5f, 0.5f}, {0, 0}, {820, 520});
    Build::AddImage(card, "ui_panel", Color::white(), Image::Type::Sliced);
    Text* q = Build::AddText(Build::Rect(card, "Question", {0.5f, 1}, {0, -130}, {720, 120}), "Quit Shopfront?", 64,
                             Color::FromHex(0x1E2A3A));
    q->bold = true;
    auto button = [&](const char* name, float x, const char* sprite, const char* label, void (BackButton::*fn)()) {
        GameObject* g = Build::Rect(card, name, {0.5f, 0}, {x, 130}, {300, 150});
        Build::AddImage(g, sprite, Color::white(), Image::Type::Sliced);
        Text* t = Build::AddText(Build::Stretch(g, "Label", 10, 6, 10, 6), label, 48, Color::white());
        t->bold = true;
        // The listener outlives this function, so it copies the component pointer and the method
        // pointer instead of referring to locals.
        g->AddComponent<Button>()->onClick.AddListener([back, fn] { (back->*fn)(); });
    };
    // The offsets lie 340 apart and each button is 300 wide, which leaves a gap of 40 between
    // them.
    button("Stay", -170, "ui_button", "Stay", &BackButton::CancelQuit);
    button("Quit", 170, "ui_button_red", "Quit", &BackButton::ConfirmQuit);
    prompt->SetActive(false);
    back->quitPrompt = prompt;
    if (GameObject* credits = scene.Find("Canvas/Windows/Settings/Panel/Card/Credits")) back->pages.push_back(credits);
    if (GameObject* popularity = scene.Find("Canvas/PopularityPanel")) back->pages.push_back(popularity);
    if (GameObject* curtain = scene.Find("Canvas/Windows/StartEnd/Panel")) back->covers.push_back(curtain);
    // The ad card answers Back itself (skip or close, as its buttons allow).
    if (GameObject* ad = scene.Find("AdCanvas/AdCard"))
        if (auto* card = ad->GetComponent<AdCard>()) back->overlays.push_back([card] { return card->ownsBack(); });
    // The research window opens over the shop and the product question over the stocking panel;
    // Back closes them as their own buttons do, before the window beneath.
    if (GameObject* research = scene.Find("Canvas/Windows/Research"))
        back->overlays.push_back([research] {
            // Looked up at each press, since the answer depends on the window's state at that
            // moment. Returning false passes Back on; a panel can be active while its animator
            // rests in Hidden, so both are checked.
            GameObject* panel = research->Find("Panel");
            auto* a = research->GetComponent<Animator>();
            if (!panel || !panel->activeSelf() || !a || a->currentState() == "Hidden") return false;
            a->SetTrigger("Hide");
            // Clears a Show request that is still waiting, so it cannot reopen the window after
            // Hide.
            a->ResetTrigger("Show");
            return true;
        });
    // Reads the instance at press time, so this can be registered before any ChangeProduct exists.
    // Back counts as declining the pending change.
    back->overlays.push_back([] {
        ChangeProduct* change = ChangeProduct::instance;
        if (!change || !change->pending()) return false;
        change->DeclineChange();
        return true;
    });
}

// The street is built first and does not depend on the shops; only the camera part is skipped when
// there are no shops or no camera.
void BuildWorld(Scene& scene) {
    ContentStore& content = GameContent();
    const SceneSettings& s = content.settings();

    // Pavement along the customers' walking line, the road beyond it.
    GameObject* floor = scene.Find("Floor");
    GameObject* street = floor ? floor->CreateChild("Street") : scene.CreateObject("Street");
    float y = s.streetStart.y;
    // Works whichever way the street runs, with two units to spare at each end: a start of 10 and
    // an end of -6 give -8 to 12.
    float from = std::min(s.streetStart.x, s.streetEnd.x) - 2, to = std::max(s.streetStart.x, s.streetEnd.x) + 2;
    TileRow(street, "PavementNear", s.sidewalkSprite, y + 1, from, to, -20);
    TileRow(street, "Pavement", s.sidewalkSprite, y, from, to, -20);
    TileRow(street, "Road", s.streetSprite, y - 1, from, to, -20);
    TileRow(street, "RoadFar", s.streetSprite, y - 2, from, to, -20);

    // The camera starts where the current shop's content says, looking at the whole shop.
    const auto& shops = content.shops();
    GameObject* cam = scene.Find("Main Camera");
    if (shops.empty() || !cam) return;
    // A saved index may not fit the current shop list: with three shops, 7 becomes 2 and -1
    // becomes 0. The empty check above must come first, as clamp needs a valid range.
    int i = std::clamp(PlayerPrefs::GetInt("actualShop", 0), 0, static_cast<int>(shops.size()) - 1);
    const CameraBounds& b = shops[static_cast<size_t>(i)]->camera;
    cam->transform().localPosition = {b.startX, b.startY, -10};
    if (auto* c = cam->GetComponent<Camera>()) c->orthographicSize = b.startSize;
}
