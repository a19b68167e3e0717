// Every window of the real game scene, laid out on three phone sizes, checked with the game's
// real font metrics and the real sprite colours (see tests/ui/InterfaceAudit.h for the rules).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <set>

#include "../ui/InterfaceAudit.h"
#include "../ui/PhoneGame.h"
#include "../ui/WindowStates.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/Http.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlFonts.h"
#include "floor/Links.h"
#include "scene/Scenes.h"
#include "services/ServiceSettings.h"
#include "chests/LootboxController.h"
#include "floor/EditSetProducts.h"
#include "services/AdCard.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "progression/AchievementsController.h"
#include "economy/SaleController.h"
#include "floor/CreateGrid.h"
#include "progression/CreateTablesUI.h"
#include "progression/UnlockShopController.h"
#include "ui/ScrollController.h"
#include "ui/TextSizeChoice.h"
#include "ui/UIController.h"

namespace fs = std::filesystem;

namespace {

// Average colour of the middle of a sprite, weighted by coverage; alpha is the coverage.
class SpriteColors {
public:
    // Frees the surfaces decoded by Compute. A failed load leaves a null entry in the map, hence
    // the check.
    ~SpriteColors() {
        for (auto& [k, s] : images_) if (s) SDL_FreeSurface(s);
    }
    // Gives the colour behind a text or icon for the part `uv` of a sprite, worked out once and
    // then served from the cache. The rectangle is rounded to three decimals in the key, so two
    // parts that differ by less than that can share one entry. No sprite at all counts as white.
    Color Of(SpriteRef sprite, Rect uv) {
        if (!sprite) return Color::white();
        // Compute ignores `uv` for a sliced sprite, so one fixed rectangle keeps its cache down to
        // a single entry however the image is stretched.
        if (sprite->sliced()) uv = {0.25f, 0.25f, 0.5f, 0.5f};  // text sits on the stretched middle
        char key[96];
        std::snprintf(key, sizeof key, "|%.3f|%.3f|%.3f|%.3f", uv.x, uv.y, uv.width, uv.height);
        auto it = cache_.find(sprite->name + key);
        if (it != cache_.end()) return it->second;
        Color c = Compute(*sprite, uv);
        cache_[sprite->name + key] = c;
        return c;
    }

private:
    Color Compute(const Sprite& sp, Rect uv) {
        // A reference into the map: the first request for a file inserts null, and the assignment
        // below stores the decoded surface there. After a failed load the slot stays null, so a
        // later request for another part tries the file again.
        SDL_Surface*& img = images_[sp.file];
        if (!img) {
            SDL_Surface* raw = IMG_Load(Assets::Path("sprites/" + sp.file).c_str());
            if (!raw) return Color::white();
            // RGBA32 puts the bytes in the order R, G, B, A on every platform. The loop below
            // depends on that and on four bytes per pixel.
            img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
            if (!img) return Color::white();
        }
        // A region without a size stands for the whole image: with width 0 and a 64-pixel image,
        // `rw` is 64.
        float rw = sp.region.width > 0 ? sp.region.width : static_cast<float>(img->w);
        float rh = sp.region.height > 0 ? sp.region.height : static_cast<float>(img->h);
        // Turns the 0..1 rectangle into pixels of the region, at least one pixel each way. With
        // the region at x 10, `rw` 100, `uv.x` 0.25 and `uv.width` 0.5, the sample runs from 35 to
        // 85.
        float x0 = sp.region.x + rw * uv.x, x1 = x0 + std::max(1.f, rw * uv.width);
        float y0 = sp.region.y + rh * uv.y, y1 = y0 + std::max(1.f, rh * uv.height);
        // Borders are used in the order left, bottom, right, top. With `rw` 40 and side borders of
        // 16, the sample runs from 16 to 24. With side borders of 24 it would run backwards from
        // 24 to 16, so the middle fifth, again 16 to 24, is used instead.
        if (sp.sliced()) {
            // The middle half, or what lies inside the 9-slice borders when that is smaller.
            x0 = sp.region.x + std::max(rw * 0.25f, sp.border[0]), x1 = sp.region.x + rw - std::max(rw * 0.25f, sp.border[2]);
            y0 = sp.region.y + std::max(rh * 0.25f, sp.border[1]), y1 = sp.region.y + rh - std::max(rh * 0.25f, sp.border[3]);
            if (x1 <= x0) x0 = sp.region.x + rw * 0.4f, x1 = sp.region.x + rw * 0.6f;
            if (y1 <= y0) y0 = sp.region.y + rh * 0.4f, y1 = sp.region.y + rh * 0.6f;
        }
        double r = 0, g = 0, b = 0, a = 0;
        int n = 0;
        SDL_LockSurface(img);
        for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
                int row = img->h - 1 - y;  // regions count from the bottom
                // Pixels outside the image are left out of `n` too, so a region that hangs over
                // the edge is averaged over the part that exists.
                if (x < 0 || row < 0 || x >= img->w || row >= img->h) continue;
                const uint8_t* p = static_cast<const uint8_t*>(img->pixels) + row * img->pitch + x * 4;
                // Each colour is weighted by its alpha, so the colour stored in fully transparent
                // pixels does not tint the result.
                double al = p[3] / 255.0;
                r += p[0] / 255.0 * al;
                g += p[1] / 255.0 * al;
                b += p[2] / 255.0 * al;
                a += al;
                ++n;
            }
        SDL_UnlockSurface(img);
        // Without a pixel or any coverage there is no colour to average, and the divisions below
        // would be by zero.
        if (n == 0 || a <= 0) return Color::clear();
        // Colour is divided by total coverage, alpha by the pixel count. One opaque red and one
        // transparent pixel give pure red with alpha 0.5.
        return {static_cast<float>(r / a), static_cast<float>(g / a), static_cast<float>(b / a), static_cast<float>(a / n)};
    }
    std::map<std::string, Color> cache_;
    // Keyed by file, not by sprite, so sprites cut from the same sheet share one decoded surface.
    std::map<std::string, SDL_Surface*> images_;
};

struct Size {
    int w, h;
};

// Runs the game at one phone size and gives the audit its font metrics and sprite colours. Tests
// open a window, let some frames pass and hand its root to CheckPart, which adds the findings to a
// report. The same game serves all three text sizes, so a state that was opened or forced has to
// be undone before the next check.
class InterfaceAudit : public ::testing::TestWithParam<Size> {
protected:
    std::unique_ptr<PhoneGame> game;
    SdlFonts fonts;
    SpriteColors colors;

    void SetUp() override {
        Size s = GetParam();
        // The width is part of the name, so the three sizes run under different names.
        game = std::make_unique<PhoneGame>("audit-" + std::to_string(s.w), s.w, s.h);
        ASSERT_TRUE(game->started);
        ASSERT_TRUE(fonts.Open(SHOPFRONT_SOURCE_ASSETS));
    }
    void TearDown() override {
        game.reset();
        fonts.Close();
    }
    void Frames(int n) { game->Frames(n); }

    // Windows as a player sees them once the game is under way: a wallet at its largest, the
    // stocking panel with a full carousel (centred on its first, a middle and its last card),
    // a running sale, an achievement ready to collect and the next shop ready.
    void CheckFilledStates(Audit::Report& total) {
        Scene& scene = *SceneManager::active();
        UIController* ui = UIController::instance;
        MoneyController* wallet = MoneyController::instance;
        // Kept so that the real amounts can return: the windows checked after this one are laid
        // out with the same wallet.
        const int money = wallet->money, bitcoin = wallet->bitcoin;
        // The largest 32-bit signed value, ten digits long, which puts the most pressure on the
        // width of the top bar.
        wallet->money = wallet->bitcoin = 2147483647;
        wallet->UpdateMoneyUI();
        wallet->UpdateBitcoinUI();
        Frames(2);
        CheckPart("FullWallet", scene.Find("Canvas/TopBar"), total);
        wallet->money = money;
        wallet->bitcoin = bitcoin;
        wallet->UpdateMoneyUI();
        wallet->UpdateBitcoinUI();

        // The kind of table with the most products, all of them unlocked.
        CreateTablesUI* catalogue = CreateTablesUI::instance;
        Table* kind = nullptr;
        size_t most = 0;
        // Counts the products that belong to each kind of table. The strict comparison keeps the
        // first of equals: counts of 3, 5 and 5 choose the second kind. A kind without products
        // cannot win, so `kind` stays null if there are no products at all.
        for (auto& t : catalogue->tables) {
            size_t n = 0;
            for (auto& lock : catalogue->items) n += lock.item && lock.item->table == t.table;
            if (n > most) most = n, kind = t.table;
        }
        ASSERT_NE(kind, nullptr);
        Items* first = nullptr;
        for (auto& lock : catalogue->items)
            if (lock.item && lock.item->table == kind) {
                // The unlocks are not taken back, so the passes for the later text sizes find
                // these products unlocked already. The first one found becomes the stock of the
                // table placed below.
                catalogue->UnlockItem(lock.item);
                if (!first) first = lock.item;
            }
        catalogue->UnlockTable(kind);
        CreateGrid* grid = CreateGrid::instance;
        // A negative x means that no free cell has been found yet, and both loop conditions stop
        // on the first hit. The search goes row by row: with (0,0) and (1,0) taken, it ends at
        // (2,0).
        Vector3 cell{-1, -1, 0};
        for (int y = 0; y < 20 && cell.x < 0; ++y)
            for (int x = 0; x < 20 && cell.x < 0; ++x)
                if (grid->IsEmptyPos(x, y)) cell = {static_cast<float>(x), static_cast<float>(y), 0};
        ASSERT_GE(cell.x, 0);
        grid->LoadTable(cell, kind, first, 1, true, false);
        Grid* placed = grid->Cell(static_cast<int>(cell.x), static_cast<int>(cell.y));
        ASSERT_TRUE(placed && placed->table);
        EditSetProducts* panel = EditSetProducts::instance;
        panel->SetProducts(placed->table);
        ui->ShowEdit();
        // The audit measures positions as they are at that moment, so the panel and its carousel
        // get time to come to rest first. The other waits before a check serve the same end.
        Frames(90);
        ScrollController* wheel = panel->scrollScript;
        // With fewer than three cards, the first, middle and last would not be three different
        // ones. With exactly three, the indexes are 0, 1 and 2.
        ASSERT_GE(wheel->childs.size(), 3u) << "a full carousel";
        CheckPart("EditFirstCard", ui->Edit, total);
        // The first card was checked as the panel opened. With seven cards this goes on to indexes
        // 3 and 6.
        for (size_t at : {wheel->childs.size() / 2, wheel->childs.size() - 1}) {
            wheel->SetCentering(wheel->childs[at]);
            Frames(120);
            CheckPart(at + 1 == wheel->childs.size() ? "EditLastCard" : "EditMiddleCard", ui->Edit, total);
        }
        ui->HideEdit();
        // Gives the cell back, because this method runs again on the same floor for the next text
        // size.
        grid->SellItem(static_cast<int>(cell.x), static_cast<int>(cell.y));
        Frames(5);

        SaleController::instance->GenerateSale();
        ui->ShowSalePopularityUI();
        Frames(30);
        CheckPart("SaleRunning", ui->SalePopularity, total);
        ui->HideSalePopularityUI();
        Frames(30);
        GameObject* badge = scene.Find("Canvas/SaleBadge");
        // The badge is optional here: if it is missing or not showing, it is passed over without a
        // failure.
        if (badge && badge->activeInHierarchy()) CheckPart("SaleBadge", badge, total);

        // The collect state as the achievements controller shows it.
        AchievementsController* goals = AchievementsController::instance;
        ui->ShowAchievementsUI();
        Frames(30);
        const bool wasAchieved = goals->achieved;
        goals->achieved = true;
        goals->SetUnlockButton();
        Frames(2);
        CheckPart("AchievementCollect", ui->Achievements, total);
        // The flag alone does not change the window. The button, the normal content and the
        // animation are therefore put back by hand, so that the next opening starts from the usual
        // state.
        goals->achieved = wasAchieved;
        goals->unlockButton->SetActive(false);
        goals->contentNormal->SetActive(true);
        ui->AchAnimStop();
        ui->HideAchievementsUI();
        Frames(30);

        UnlockShopController* next = UnlockShopController::instance;
        const int32_t sold = next->soldProducts;
        // Only the count is forced, and UpdateUI then derives the window from it. The real count
        // and a second UpdateUI follow once the window is hidden.
        next->soldProducts = 1000000;
        next->UpdateUI();
        ui->ShowNewHouseUI();
        Frames(60);
        CheckPart("NextShopReady", ui->NewHouse, total);
        ui->HideNewHouseUI();
        next->soldProducts = sold;
        next->UpdateUI();
        Frames(30);
    }
    Audit::Options Options() {
        Audit::Options o;
        o.metrics = &fonts;
        // The callback holds `this`, so the options must not outlive the fixture. All checks of
        // one test share the colour cache through it.
        o.spriteColor = [this](SpriteRef s, Rect uv) { return colors.Of(s, uv); };
        return o;
    }
    // Checks one open part of the interface and adds its findings under its name. Scrolling
    // lists are checked page by page, so rows below the fold are checked too.
    void CheckPart(const std::string& name, GameObject* root, Audit::Report& total,
                   const std::vector<GameObject*>& skip = {}) {
        Scene& scene = *SceneManager::active();
        // Shared by all passes over this part. A row that is out of view on the first page but
        // seen on the second ends up in both sets, and is then not counted as hidden.
        std::set<const void*> seen, outOfView;
        Audit::Options o = Options();
        o.seen = &seen;
        o.outOfView = &outOfView;
        Audit::Report r;
        // The check needs positions that are up to date, so the layout is run before it and again
        // after every change of scroll position.
        EventSystem::LayoutAll(scene);
        Audit::Check(scene, root, o, r, skip);
        std::vector<ScrollRect*> lists;
        // Collects the vertical lists below `root`. An inactive object ends the descent, so lists
        // inside closed parts are not paged. It is a std::function because the lambda calls
        // itself.
        std::function<void(GameObject*)> find = [&](GameObject* g) {
            if (!g->activeSelf()) return;
            if (auto* sr = g->GetComponent<ScrollRect>(); sr && sr->content && sr->vertical) lists.push_back(sr);
            for (auto& c : g->children()) find(c.get());
        };
        find(root);
        for (ScrollRect* sr : lists) {
            auto* view = sr->gameObject->GetComponent<RectTransform>();
            const Vector2 start = sr->content->anchoredPosition;
            // Pages advance by 80% of the view, so neighbouring ones overlap and a row cut at the
            // edge of one can be whole in the next. `end` is the furthest scroll position, and
            // zero or less when the content fits.
            float page = view->sizeDelta.y * 0.8f, end = sr->content->sizeDelta.y - view->sizeDelta.y;
            // The check above has covered the position where the list stood. With a view of 500
            // and content of 1200, `page` is 400 and `end` 700: the steps are 400 and 800, the
            // second held to 700, and 1200 stops the loop. Content that fits is not paged.
            for (float y = page; end > 0 && y < end + page; y += page) {
                sr->content->anchoredPosition = {start.x, std::min(y, end)};
                EventSystem::LayoutAll(scene);
                Audit::Check(scene, sr->gameObject, o, r, skip);
            }
            // The list goes back to where it stood, so the next check of this window starts from
            // the same place.
            sr->content->anchoredPosition = start;
        }
        EventSystem::LayoutAll(scene);
        int never = 0;
        // Only what no page brought into view is counted.
        for (const void* p : outOfView) never += seen.count(p) ? 0 : 1;
        total.interactables += r.interactables;
        total.texts += r.texts;
        total.hidden += never;
        for (auto& f : r.failures) total.Fail(name + ": " + f);
        std::printf("  %-16s %3d targets %3d texts %3d never in view %3d failures\n", name.c_str(), r.interactables,
                    r.texts, never, static_cast<int>(r.failures.size()));
    }
};

// One run audits a phone size at all three text sizes. Broken layout rules are gathered in `all`
// and reported by the single expectation at the end, so one bad window does not hide the others.
// The assertions on the way stop the test only when an object it needs is missing.
TEST_P(InterfaceAudit, EveryWindowFitsAPhoneAtEveryTextSize) {
    Size s = GetParam();
    Scene& scene = *SceneManager::active();
    UIController* ui = UIController::instance;
    ASSERT_NE(ui, nullptr);
    auto* choice = scene.Find("Controllers/TextSizeChoice")->GetComponent<TextSizeChoice>();
    ASSERT_NE(choice, nullptr);
    GameObject* canvas = scene.Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // Indexed by the same number that is given to Choose, so the order must match its sizes.
    const char* sizeNames[] = {"Small", "Normal", "Large"};
    Audit::Report all;

    for (int size : {1, 0, 2}) {
        choice->Choose(size);
        Audit::Report total;
        std::printf("%dx%d, %s text\n", s.w, s.h, sizeNames[size]);
        // The windows and the quit prompt lie under the same canvas. They are skipped here and
        // checked on their own once opened.
        CheckPart("HUD", canvas, total, {scene.Find("Canvas/Windows"), scene.Find("Canvas/QuitPrompt")});
        for (const WindowState& w : kWindowStates) {
            // Each entry holds member pointers: the field with the window's object and the methods
            // that show and hide it. A window added to that table is audited without a change
            // here.
            GameObject* window = ui->*w.field;
            ASSERT_NE(window, nullptr) << w.name;
            (ui->*w.show)();
            Frames(30);
            CheckPart(w.name, window, total);
            if (std::string(w.name) == "Achievements") {
                GameObject* tab = scene.Find("Canvas/Windows/Achievements/Panel/Card/Tabs/Chests");
                ASSERT_NE(tab, nullptr);
                tab->GetComponent<Button>()->Press();
                Frames(2);
                CheckPart("Chests", window, total);
                // Back to the first tab, because the window is opened again for the next text size
                // and in CheckFilledStates.
                scene.Find("Canvas/Windows/Achievements/Panel/Card/Tabs/Achievements")->GetComponent<Button>()->Press();
            }
            if (std::string(w.name) == "Settings") {
                GameObject* credits = scene.Find("Canvas/Windows/Settings/Panel/Card/Credits");
                ASSERT_NE(credits, nullptr);
                // The credits are switched on directly inside the open Settings window and must be
                // off again before it is hidden.
                credits->SetActive(true);
                Frames(1);
                CheckPart("Credits", credits, total);
                credits->SetActive(false);
            }
            (ui->*w.hide)();
            Frames(30);
        }
        // Windows outside the window states: the research window and the popularity panel.
        for (const char* path : {"Canvas/Windows/Research", "Canvas/PopularityPanel"}) {
            GameObject* g = scene.Find(path);
            ASSERT_NE(g, nullptr) << path;
            if (auto* a = g->GetComponent<Animator>()) {
                // Opened the way the locked table rows open it: through its hidden menu button.
                scene.Find("Canvas/Menu/ResearchButton")->GetComponent<Button>()->onClick.Invoke();
                // One trigger is set and the other cleared, so that show and hide are not pending
                // together.
                a->SetTrigger("Show");
                a->ResetTrigger("Hide");
                Frames(30);
                CheckPart(g->name, g, total);
                a->SetTrigger("Hide");
                a->ResetTrigger("Show");
                Frames(30);
            } else {
                g->SetActive(true);
                CheckPart(g->name, g, total);
                g->SetActive(false);
            }
        }
        // The reward window with three cards, as a promo chest opens it.
        LootboxController::instance->UnlockPromoBox(250, 5, 3);
        Frames(90);
        CheckPart("RewardCards", ui->Reward, total);
        ui->HideRewardUI();
        Frames(30);
        // The edit panel's page for a decoration.
        if (auto* panel = EditSetProducts::instance; panel && panel->tableGO && panel->decorGO) {
            ui->ShowEdit();
            // The two pages of the panel are swapped by hand, without a decoration on the floor.
            // They are swapped back before the panel is hidden, since CheckFilledStates needs the
            // table page.
            panel->tableGO->SetActive(false);
            panel->decorGO->SetActive(true);
            Frames(5);
            CheckPart("EditDecor", ui->Edit, total);
            panel->decorGO->SetActive(false);
            panel->tableGO->SetActive(true);
            ui->HideEdit();
        }
        // The ad card while the video runs, and once it can be closed.
        if (GameObject* adRoot = scene.Find("AdCanvas/AdCard")) {
            auto* card = adRoot->GetComponent<AdCard>();
            // The callback ignores the result because no reward depends on it here. The card is
            // checked after 90 frames and again after 240 in all.
            card->Begin("video", 3, 1, [](AdShowCompletion) {});
            Frames(90);
            CheckPart("AdCard", adRoot, total);
            Frames(150);
            CheckPart("AdCardDone", adRoot, total);
            card->Close();
            Frames(5);
        }
        // The tutorial's hints, each on its own over the floor.
        if (GameObject* tutorial = scene.Find("TutorialCanvas"))
            for (auto& hint : tutorial->children()) {
                hint->SetActive(true);
                CheckPart(hint->name, hint.get(), total);
                hint->SetActive(false);
            }
        GameObject* quit = scene.Find("Canvas/QuitPrompt");
        ASSERT_NE(quit, nullptr);
        quit->SetActive(true);
        CheckPart("QuitPrompt", quit, total);
        quit->SetActive(false);

        // A failed assertion inside returns only from that method. The totals below are still
        // printed and gathered, and the test counts as failed.
        CheckFilledStates(total);

        std::printf("%dx%d, %s text: %d targets, %d texts checked, %d out of view, %d failures\n", s.w, s.h,
                    sizeNames[size], total.interactables, total.texts, total.hidden,
                    static_cast<int>(total.failures.size()));
        // Prefixes build up from the inside, so a finding reads like "Large: Settings: ...".
        for (auto& f : total.failures) all.Fail(std::string(sizeNames[size]) + ": " + f);
    }
    // `choice` belongs to the game scene, so its last use comes before the loading scene takes
    // over.
    choice->Choose(1);

    // The loading screen, at each text size.
    SceneManager::LoadNow(0);
    Frames(2);
    for (int size : {1, 0, 2}) {
        // With the game scene gone there is no TextSizeChoice to ask, so its scales are written
        // straight to the static fields of Text.
        Text::globalScale = TextSizeChoice::kScales[size];
        Text::scaleFloor = TextSizeChoice::kFloor;
        Audit::Report total;
        CheckPart("Loading", SceneManager::active()->Find("Canvas"), total);
        for (auto& f : total.failures) all.Fail(std::string(sizeNames[size]) + ": " + f);
    }
    // The scale is static and outlives this test, so it is put back for whatever runs next in the
    // process.
    Text::globalScale = 1.f;
    EXPECT_TRUE(all.failures.empty()) << all.failures.size() << " failures\n" << all.Summary();
}

// The first two sizes have the same 9:16 shape at different resolutions, the third is a taller
// 9:20.
INSTANTIATE_TEST_SUITE_P(Phones, InterfaceAudit, ::testing::Values(Size{540, 960}, Size{720, 1280}, Size{1080, 2400}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, hence "540x960" with a plain x.
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
