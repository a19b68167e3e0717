// Which object a tap lands on: the one drawn last of those under the point. The hit test walks
// the interface last-drawn first and stops early; these check it against the plain rule (every
// object in drawing order, the last one that takes the point wins), in small scenes built for
// each case and in the real game scene with each window open.
#include <gtest/gtest.h>

#include "PhoneGame.h"
#include "WindowStates.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

namespace {
// The rule itself: depth-first, in drawing order, the last object that takes the point.
void LastHit(GameObject* g, Vector2 p, GameObject*& top) {
    if (!g->activeSelf()) return;
    if (auto* cg = g->GetComponent<CanvasGroup>())
        if (!cg->blocksRaycasts) return;
    auto* rt = g->GetComponent<RectTransform>();
    if (g->GetComponent<RectMask2D>() && rt && !rt->ContainsScreenPoint(p)) return;
    if (rt)
        for (auto& c : g->components())
            if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled && gr->raycastTarget && rt->ContainsScreenPoint(p)) {
                top = g;
                break;
            }
    for (auto& ch : g->children()) LastHit(ch.get(), p, top);
}

GameObject* ByTheRule(Scene& scene, Vector2 p) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.canvases())
        if (c && c->enabled && c->gameObject->activeInHierarchy()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    GameObject* top = nullptr;
    for (Canvas* c : canvases) {
        GameObject* hit = nullptr;
        LastHit(c->gameObject, p, hit);
        if (hit) top = hit;
    }
    return top;
}

std::string NameOf(GameObject* g) { return g ? g->Path() : "nothing"; }

// Every point of a grid over the screen, the hit test against the rule; the number of points
// where something was hit.
int CompareOverScreen(Scene& scene, int width, int height, int step) {
    int hits = 0;
    for (int y = step / 2; y < height; y += step)
        for (int x = step / 2; x < width; x += step) {
            const Vector2 p{static_cast<float>(x), static_cast<float>(y)};
            GameObject* want = ByTheRule(scene, p);
            EXPECT_EQ(NameOf(EventSystem::HitTest(scene, p)), NameOf(want)) << "at " << x << ", " << y;
            hits += want ? 1 : 0;
        }
    return hits;
}
}  // namespace

TEST(HitTestOrder, TheLastDrawnObjectUnderThePointTakesTheTap) {
    Screen::width = 1080;  // the canvases' reference size: screen pixels are canvas units
    Screen::height = 1920;
    Scene scene(1, "order");
    GameObject* back = Build::Canvas(scene, "Back", 0);
    GameObject* front = Build::Canvas(scene, "Front", 5);
    GameObject* same = Build::Canvas(scene, "SameOrder", 5);  // drawn after Front: same order, later in the scene
    // A box centred at `centre` from its parent's lower left corner.
    auto box = [](GameObject* parent, const char* name, Vector2 centre, float size) {
        GameObject* g = Build::Rect(parent, name, {0, 0}, centre, {size, size});
        Build::AddImage(g, "");
        return g;
    };
    GameObject* panel = box(back, "Panel", {300, 300}, 400);  // 100..500
    GameObject* under = box(panel, "Under", {100, 100}, 100);  // 150..250
    GameObject* sibling = box(panel, "Sibling", {120, 120}, 100);  // 170..270, over Under
    GameObject* parent = box(panel, "Parent", {300, 300}, 100);  // 350..450
    GameObject* kid = box(parent, "Kid", {50, 50}, 40);  // 380..420
    GameObject* clipped = box(back, "Clipped", {700, 300}, 100);  // 650..750
    clipped->AddComponent<RectMask2D>();
    GameObject* outside = box(clipped, "Outside", {100, 100}, 100);  // 700..800: half out of its mask
    GameObject* blocked = box(back, "Blocked", {700, 700}, 100);
    blocked->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    box(blocked, "BlockedKid", {50, 50}, 40);
    GameObject* quiet = box(back, "Quiet", {100, 700}, 100);
    quiet->GetComponent<Image>()->raycastTarget = false;
    GameObject* off = box(back, "Off", {400, 700}, 100);  // 350..450
    off->GetComponent<Image>()->enabled = false;
    GameObject* onKid = box(off, "OnKid", {20, 20}, 30);  // 355..385
    GameObject* hidden = box(back, "Hidden", {100, 1000}, 100);
    hidden->SetActive(false);
    box(front, "Cover", {900, 900}, 100);
    GameObject* later = box(same, "Later", {900, 900}, 50);
    for (GameObject* c : {back, front, same}) c->GetComponent<Canvas>()->Layout();

    struct Case {
        const char* what;
        Vector2 at;
        GameObject* expected;
    };
    const Case cases[] = {
        {"a later sibling over an earlier one", {200, 200}, sibling},
        {"the earlier sibling where the later is not", {160, 160}, under},
        {"a child over its parent", {400, 400}, kid},
        {"the parent around its child", {360, 360}, parent},
        {"the parent where no child is", {300, 300}, panel},
        {"inside a mask", {720, 320}, outside},
        {"a mask cuts what sticks out of it", {780, 380}, nullptr},
        {"a group that lets taps through, with its children", {700, 700}, nullptr},
        {"a graphic that takes no taps", {100, 700}, nullptr},
        {"a switched-off graphic", {420, 720}, nullptr},
        {"the child of a switched-off graphic", {370, 670}, onKid},
        {"an inactive object", {100, 1000}, nullptr},
        {"a later canvas of the same order", {900, 900}, later},
        {"nothing there", {1000, 1800}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NameOf(EventSystem::HitTest(scene, c.at)), NameOf(c.expected));
        EXPECT_EQ(NameOf(ByTheRule(scene, c.at)), NameOf(c.expected));
    }
    EXPECT_GT(CompareOverScreen(scene, 1080, 1920, 10), 0);
}

TEST(HitTestOrder, TheGameSceneAnswersEveryPointAsTheRuleDoes) {
    PhoneGame game("hit-order", 720, 1280);
    ASSERT_TRUE(game.started);
    auto* ui = UIController::instance;
    ASSERT_NE(ui, nullptr);
    EventSystem::LayoutAll(game.scene());
    EXPECT_GT(CompareOverScreen(game.scene(), 720, 1280, 24), 0) << "the shop with no window open";
    for (const WindowState& w : kWindowStates) {
        SCOPED_TRACE(w.name);
        (ui->*w.show)();
        game.Frames(30);
        EventSystem::LayoutAll(game.scene());
        EXPECT_GT(CompareOverScreen(game.scene(), 720, 1280, 24), 0);
        (ui->*w.hide)();
        game.Frames(30);
    }
}
