/*
 * Takes one customer through a visit: along the street to the shop front, perhaps inside to a
 * table, out again and on to the end point, where the figure is switched off for reuse.
 * FixedUpdate moves it by state, and arrivals, failed wishes and sales change the state. Up to the
 * entrance it walks straight to goTo in world space; inside it goes cell by cell, with goToProduct
 * as the next waypoint and posOfProduct as the destination. SetStart has to open each visit, as it
 * clears the last one.
 */
#include "customers/AI.h"

#include <charconv>
#include <cmath>

#include "customers/AIController.h"
#include "customers/CustomerStats.h"
#include "customers/PopularityController.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"

#include "content/Items.h"
#include "content/Table.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "progression/CreateTablesUI.h"

#include "economy/SaleController.h"
#include "ui/MusicController.h"
#include "floor/EditSetProducts.h"
#include "platform/FloatText.h"

namespace {
// Two points count as the same place when closer than this.
constexpr float kCoincide = 0.00001f;

bool Coincide(Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < kCoincide; }

std::string FloatText(float v) { return ShortestFloatText(v); }

// The storage of a log line written in the middle of play, made with the program (room for its
// text with two floats at their longest).
std::string g_oddMoveLine(48, ' ');

SpriteRef IconOf(Items* item) {
    return item ? item->Icon : nullptr;
}

bool TutorialRunning() {
    return Links::TutorialRuns();
}
}  // namespace

void AI::Awake() {
    if (!animator) animator = gameObject->GetComponent<Animator>();
}

// Swaps references into the copied figure for those of the copy, the renderer lists entry by
// entry. A new field that points into the figure needs its line here too.
void AI::RemapReferences(const CloneMap& m) {
    m.Remap(goTo);
    m.Remap(wantedTable);
    m.Remap(bubbleParent);
    m.Remap(bubbleSprite);
    m.Remap(correct);
    m.Remap(wrong);
    m.Remap(questionMark);
    for (auto* list : {&frontHead, &backHead, &legs, &arms, &bodyFront, &bodyBack})
        for (SpriteRenderer*& r : *list) m.Remap(r);
    m.Remap(animator);
}

// ---- points -------------------------------------------------------------------------------

// The current shop's points; the spawner's markers (moved onto them) stand in without a shop.
GameObject* AI::FrontPoint() const {
    // A missing controller, shop or shop marker falls through to the spawner's marker. Without a
    // spawner the result is null, and FreeWalk stands still.
    if (ShopsController::instance)
        if (const ShopsController::Shop* shop = ShopsController::instance->CurrentShop())
            if (shop->frontShopTransform) return shop->frontShopTransform;
    return AIController::instance ? AIController::instance->frontShopPoint : nullptr;
}

GameObject* AI::InShopPoint() const {
    if (ShopsController::instance)
        if (const ShopsController::Shop* shop = ShopsController::instance->CurrentShop())
            if (shop->inShopTransform) return shop->inShopTransform;
    return AIController::instance ? AIController::instance->inShopPoint : nullptr;
}

GameObject* AI::EndPoint() const {
    return AIController::instance ? AIController::instance->endPoint : nullptr;
}

Vector3 AI::KeptWorld::Work(const Transform* f, Vector3 p) {
    frame = f;
    local = p;
    world = f ? f->TransformPoint(p) : p;
    known = true;
    return world;
}

// Gives the entrance point in the customer's own parent frame, where the cell walk is done. The
// converted point is kept and redone when the parent or any bit of the world point differs.
// Without a marker the entrance is taken at (0, -0.5).
Vector3 AI::InShopLocal() {
    GameObject* point = InShopPoint();
    if (!point) return {0, -0.5f, 0};
    const Transform& t = point->transform();
    Vector3 world = inShop_.Of(t.parent(), t.localPosition);
    Transform* parent = transform().parent();
    auto& kept = inShopLocal_;
    if (!kept.known || kept.parent != parent || !KeptWorld::SameBits(kept.world, world)) {
        kept.parent = parent;
        kept.world = world;
        kept.local = parent ? parent->InverseTransformPoint(world) : world;
        kept.known = true;
    }
    return kept.local;
}

Vector3 AI::ExitPoint() { return {InShopLocal().x, -0.5f, 0}; }

float AI::SnapEntranceX(float x) {
    float r = static_cast<float>(Mathf::RoundToInt(x * 100.f)) / 100.f;
    float m = std::fmod(r * 10.f, 10.f);
    if (m == 5.f) return r;
    return (r * 10.f - m + 5.f) / 10.f;
}

// The customer stands 0.8 short of the table in x and y: a table at (3.3, 4.3) is served from
// (2.5, 3.5). Waypoints have z = 0, so a z left in here would keep Coincide from holding on
// arrival.
Vector3 AI::PickupPoint(const GameObject& table) {
    Vector3 p = table.transform().localPosition - Vector3(0.8f, 0.8f, 0);
    p.z = 0;
    return p;
}

TableComponnent* AI::TableOf(GameObject* table) {
    return table ? table->GetComponent<TableComponnent>() : nullptr;
}

SpriteRef AI::KindIcon(GameObject* table, Items* item) {
    if (TableComponnent* tc = TableOf(table))
        if (tc->table) return tc->table->Icon;
    if (item && item->table) return item->table->Icon;
    return nullptr;
}

// ---- fixed step ---------------------------------------------------------------------------

void AI::FixedUpdate() {
    switch (state) {
        case ActualState::GoInFrontShop:
        case ActualState::GoInShop:
        case ActualState::GoOutShop:
        case ActualState::GoAway: FreeWalk(); break;
        case ActualState::GoForProduct: WalkToProduct(); break;
        case ActualState::TakeProduct: break;  // stands while the buying animation plays
        case ActualState::GoAwayInShop: WalkToExit(); break;
    }
    // Runs after the move, since the facing comes from the new position and the one
    // RememberPosition kept before it.
    SetAnimation();
}

void AI::RememberPosition() {
    Vector3 local = transform().localPosition;
    if (!Coincide(local, previousPos)) previousPos = local;
}

void AI::FreeWalk() {
    if (!goTo) return;
    RememberPosition();
    const Transform& point = goTo->transform();
    Vector3 target = goTo_.Of(point.parent(), point.localPosition);
    transform().SetPosition(Vector3::MoveTowards(SelfWorld(), target, speed * Time::fixedDeltaTime));
    // Worked out again from the new local position, and kept for the next step's start.
    if (Coincide(SelfWorld(), target)) ReachedPoint();
}

void AI::StepTowardsLocal(Vector3 target) {
    Vector3 worldTarget = aisle_.Of(transform().parent(), target);
    Vector3 next = Vector3::MoveTowards(SelfWorld(), worldTarget, speed * Time::fixedDeltaTime);
    if (Coincide(next, worldTarget)) {
        // Land exactly on the grid-frame point so waypoints don't drift by rounding.
        transform().localPosition = target;
    } else {
        transform().SetPosition(next);
    }
}

void AI::WalkToProduct() {
    RememberPosition();
    StepTowardsLocal(goToProduct);
    Vector3 p = transform().localPosition;
    if (state == ActualState::GoForProduct && Coincide(p, posOfProduct)) {
        // The state is set before the call because TakeProduct replaces it with GoAwayInShop when
        // it can't serve the customer; in the other order that change would be overwritten.
        state = ActualState::TakeProduct;
        TakeProduct();
    } else if (Coincide(p, goToProduct)) {
        SetGoToProduct();
    }
}

void AI::WalkToExit() {
    RememberPosition();
    StepTowardsLocal(goToProduct);
    Vector3 p = transform().localPosition;
    // The exit counts as reached within 0.1, far wider than Coincide, because waypoints run on the
    // snapped columns and the marker's x need not lie exactly on one.
    if (Vector3::Distance(p, ExitPoint()) < 0.1f) {
        if (state == ActualState::GoAwayInShop) ReachedPoint();
    } else if (Coincide(p, goToProduct)) {
        SetGoToProductGoAway();
    }
}

// ---- visit --------------------------------------------------------------------------------

void AI::SetStart() {
    // Clearing these matters for a reused figure: WantRandomItem refuses to pick the previous
    // wantedItem again, and boughtItems decides whether a second purchase is allowed.
    boughtItems = 0;
    state = ActualState::GoInFrontShop;
    wantedTable = nullptr;
    wantedItem = nullptr;
    goTo = FrontPoint();
    speed = Random::Range(minSpeed, maxSpeed);
    if (animator) {
        // Faster walkers step faster, but only a little.
        float animSpeed = 1.f + (speed - 1.f) / 6.f;
        // A speed of 1.3 gives 1.05 and 1.9 gives 1.15, the same for all states of the animator.
        for (AnimatorState& s : animator->states) s.speed = animSpeed;
    }
    SetRandomSkin();
    // A wish that fails at the door leads straight to GoAwayInShop, and WalkToExit then needs this
    // target to bring the customer from the shop front to the entrance.
    goToProduct = InShopLocal();
}

void AI::ReachedPoint() {
    switch (state) {
        case ActualState::GoInFrontShop: {
            float u = Random::value();
            int32_t chance = PopularityController::instance ? PopularityController::instance->chanceForBuying : 0;
            if (u < static_cast<float>(chance) / 100.f) {
                ++CustomerStats::run().customersEntered;
                state = ActualState::GoInShop;
                // Comes after the state change because a failed wish inside it sets GoAwayInShop,
                // which has to last.
                GoInShop();
            } else {
                // goTo stays the front point: next step arrives again and walks on.
                state = ActualState::GoOutShop;
            }
            break;
        }
        case ActualState::GoInShop: {
            Vector3 in = InShopLocal();
            // From here the walk uses the parent's frame. The first waypoint is snapped to a
            // column because NextWaypoint adds whole steps to it.
            goToProduct = {SnapEntranceX(in.x), -0.5f, 0};
            state = ActualState::GoForProduct;
            break;
        }
        case ActualState::GoAwayInShop:
            state = ActualState::GoOutShop;
            goTo = FrontPoint();
            break;
        case ActualState::GoOutShop:
            state = ActualState::GoAway;
            goTo = EndPoint();
            break;
        case ActualState::GoAway:
            gameObject->SetActive(false);  // back to the pool
            break;
        case ActualState::GoForProduct:
        case ActualState::TakeProduct: break;
    }
}

void AI::GoInShop() {
    goTo = InShopPoint();
    WantRandomItem();
}

Items* AI::RandomUnlockedItem() {
    CreateTablesUI* catalogue = CreateTablesUI::instance;
    if (!catalogue) return nullptr;
    // The same draw as indexing the catalogue's unlocked list, without building it.
    int32_t count = catalogue->GetAmmountUnlockedItems();
    if (count <= 0) return nullptr;
    int32_t index = Random::Range(0, count);
    // Only unlocked entries count the index down, as a locked one ends the test before the
    // decrement. With locked, open, open and index 1, the first open entry lowers it to 0 and the
    // second is returned.
    for (const ItemLock& lock : catalogue->items)
        if (!lock.locked && index-- == 0) return lock.item;
    return nullptr;
}

void AI::WantRandomItem() {
    // Remembered so that a second wish differs from the first; on a first wish it is null and
    // rules nothing out. With one unlocked product and no sale, a second wish draws that product
    // ten times and the customer gives up.
    Items* previous = wantedItem;
    for (int attempt = 0; attempt < 10; ++attempt) {
        float u = Random::value();
        Items* pick = nullptr;
        bool fromSale = false;
        if (u > 0.5f && SaleController::instance && !SaleController::instance->itemsInSale.empty()) {
            auto& sale = SaleController::instance->itemsInSale;
            pick = sale[Random::Range(0, static_cast<int32_t>(sale.size()))].item;
            fromSale = true;
        }
        if (!fromSale) {
            pick = RandomUnlockedItem();
            if (!pick) {
                // Nothing to wish for: leave rather than pick from an empty list.
                Debug::LogWarning("No unlocked product to wish for");
                ++CustomerStats::run().failedWishes;
                state = ActualState::GoAwayInShop;
                return;
            }
        }
        wantedItem = pick;
        if (previous && pick == previous) continue;

        wantedTable = FindTableWithItem(wantedItem);
        if (!wantedTable) {
            ShowBubbleWrong(IconOf(wantedItem));
            Debug::Log("Nie je tu stôl?");
            ++CustomerStats::run().failedWishes;
            state = ActualState::GoAwayInShop;
            return;
        }
        posOfProduct = PickupPoint(*wantedTable);
        ShowBubble(IconOf(wantedItem));
        return;
    }
    ++CustomerStats::run().failedWishes;
    state = ActualState::GoAwayInShop;
}

// Returns the shared buffer emptied, with room for one entry per cell, so filling it allocates
// nothing more. The next search overwrites it, so a choice has to be made before then.
std::vector<GameObject*>& AI::Candidates(const CreateGrid& grid) {
    size_t cells = 0;
    for (const auto& column : grid.grid) cells += column.size();
    candidates_.clear();
    candidates_.reserve(cells);
    return candidates_;
}

// Narrows the choice in stages: tables stocked with the item, then tables of its kind, then any
// table through GetRandomTable, which reuses the buffer behind found. A null from there means no
// table exists, and the state and bubble have already been changed.
GameObject* AI::FindTableWithItem(Items* item) {
    CreateGrid* grid = CreateGrid::instance;
    if (!grid) return GetRandomTable();
    std::vector<GameObject*>& found = Candidates(*grid);
    for (const auto& column : grid->grid)
        for (const Grid& cell : column)
            if (cell.type == GridType::table && cell.table && cell.table->item == item &&
                cell.table->actualProducts != 0)
                found.push_back(cell.obj);
    if (found.empty()) {
        if (grid->grid.empty()) return GetRandomTable();
        // No stocked table with it: any table of its kind, so the player sees what is missing.
        Table* kind = item ? item->table : nullptr;
        if (kind)
            for (const auto& column : grid->grid)
                for (const Grid& cell : column)
                    if (cell.type == GridType::table && cell.table && cell.table->table == kind)
                        found.push_back(cell.obj);
        if (found.empty()) return GetRandomTable();
    }
    return found[Random::Range(0, static_cast<int32_t>(found.size()))];
}

GameObject* AI::GetRandomTable() {
    CreateGrid* grid = CreateGrid::instance;
    std::vector<GameObject*>& found = grid ? Candidates(*grid) : candidates_;
    found.clear();
    if (grid)
        for (const auto& column : grid->grid)
            for (const Grid& cell : column)
                if (cell.type == GridType::table) found.push_back(cell.obj);
    if (found.empty()) {
        Debug::Log("Žiaden stôl no");
        // SetGoToProduct still asks for a waypoint after a failed search, so posOfProduct has to
        // hold a usable place, here the entrance.
        posOfProduct = InShopLocal();
        ShowBubble(questionmarkSprite);
        state = ActualState::GoAwayInShop;
        return nullptr;
    }
    return found[Random::Range(0, static_cast<int32_t>(found.size()))];
}

// Runs at each waypoint short of the goal, so a table moved or removed meanwhile changes the route
// at the next cell. Past the first block wantedTable is not null, as PickupPoint needs.
void AI::CheckForTablePosChange() {
    if (!wantedTable || !wantedTable->activeSelf()) {
        Debug::Log("Zmizol stôl?");
        ShowBubbleQuestionMark(KindIcon(wantedTable, wantedItem));
        wantedTable = FindTableWithItem(wantedItem);
        if (!wantedTable) {
            Debug::Log("neexistuje náhradný stôl");
            ++CustomerStats::run().failedWishes;
            state = ActualState::GoAwayInShop;
            return;
        }
    }
    Vector3 pickup = PickupPoint(*wantedTable);
    if (Vector3::Distance(pickup, posOfProduct) > 0.001f) {
        Debug::Log("Zmenila sa jeho poloha");
        posOfProduct = pickup;
    }
}

void AI::SetGoToProduct() {
    CheckForTablePosChange();
    NextWaypoint(0.1f);
}

void AI::SetGoToProductGoAway() {
    posOfProduct = ExitPoint();
    NextWaypoint(0.0001f);
}

// Moves the waypoint one cell towards posOfProduct. The step is added to the old waypoint, not to
// the position, so walking errors don't build up in the route. With the row or column matched,
// only the other axis moves; otherwise a random draw picks one: from (2.5, -0.5) to (4.5, 1.5),
// the next is (3.5, -0.5) or (2.5, 0.5). It stays put only when both coordinates equal the
// target's.
void AI::NextWaypoint(float tolerance) {
    Vector3 p = transform().localPosition;
    Vector3 t = posOfProduct;
    Vector3 next = goToProduct;
    bool sameRow = std::fabs(p.y - t.y) < tolerance;
    bool sameColumn = std::fabs(p.x - t.x) < tolerance;
    if (p.x < t.x && sameRow) next.x += 1;
    else if (p.x > t.x && sameRow) next.x -= 1;
    else if (sameColumn && p.y < t.y) next.y += 1;
    else if (sameColumn && p.y > t.y) next.y -= 1;
    else if (p.x < t.x && p.y < t.y) { if (Random::value() > 0.5f) next.x += 1; else next.y += 1; }
    else if (p.x > t.x && p.y < t.y) { if (Random::value() > 0.5f) next.x -= 1; else next.y += 1; }
    else if (p.x < t.x && p.y > t.y) { if (Random::value() > 0.5f) next.x += 1; else next.y -= 1; }
    else if (p.x > t.x && p.y > t.y) { if (Random::value() > 0.5f) next.x -= 1; else next.y -= 1; }
    else return;
    next.z = 0;
    goToProduct = next;
}

// ---- buying -------------------------------------------------------------------------------

void AI::TakeProduct() {
    if (!wantedTable || !wantedTable->activeSelf()) {
        Debug::Log("Zmizol stôl?");
        ShowBubbleQuestionMark(KindIcon(wantedTable, wantedItem));
        ++CustomerStats::run().failedWishes;
        state = ActualState::GoAwayInShop;
        return;
    }
    TableComponnent* tc = TableOf(wantedTable);
    // Stock is only looked at here; the sale waits for PlayedBuyingAnimation. The right product
    // with none left shows a question mark, while another product or a missing component shows the
    // wrong mark.
    if (tc && tc->item == wantedItem) {
        if (tc->actualProducts > 0) {
            StartBuyingAnimation();
            return;
        }
        Debug::Log("0 produktov");
        ShowBubbleQuestionMark(IconOf(wantedItem));
        ++CustomerStats::run().failedWishes;
        state = ActualState::GoAwayInShop;
        return;
    }
    ShowBubbleWrong(IconOf(wantedItem));
    ++CustomerStats::run().failedWishes;
    state = ActualState::GoAwayInShop;
}

void AI::StartBuyingAnimation() {
    if (animator) animator->SetTrigger("Buy");
}

void AI::PlayedBuyingAnimation() {
    // Only a customer standing at its table pays; a stray event must not sell twice.
    if (state != ActualState::TakeProduct) return;
    bool sold = false;
    // SellItem has the last word, as stock can run out during the animation: two customers may
    // both have seen the last piece in TakeProduct.
    if (TableComponnent* tc = TableOf(wantedTable)) sold = tc->SellItem();
    if (!sold) {
        ShowBubbleWrong(IconOf(wantedItem));
        ++CustomerStats::run().failedWishes;
        state = ActualState::GoAwayInShop;
        return;
    }
    ++CustomerStats::run().purchases;
    if (boughtItems == 1) ++CustomerStats::run().secondPurchases;
    ShowBubbleCorrect(IconOf(wantedItem));
    if (EditSetProducts::instance) EditSetProducts::instance->SetRefill();
    float u = Random::value();
    int32_t chance = PopularityController::instance ? PopularityController::instance->buyingMultipleItemsChance : 0;
    // Allows one extra purchase at most, since boughtItems is 1 from then on. With a chance of 10,
    // a draw below 0.1 passes.
    if (u < static_cast<float>(chance) / 100.f && !TutorialRunning() && boughtItems == 0) {
        boughtItems = 1;
        state = ActualState::GoInShop;
        GoInShop();
        // The customer is already inside, so the arrival is played at once and turns a successful
        // wish into GoForProduct. That also aims at the entrance, so the next line puts the
        // waypoint back to where the customer stands.
        ReachedPoint();
        goToProduct = transform().localPosition;
    } else {
        state = ActualState::GoAwayInShop;
    }
}

// ---- looks --------------------------------------------------------------------------------

void AI::SetAnimation() {
    // Turns the last move into one of four facings. The difference is old minus new, so going from
    // x 2.50 to 2.53 gives -3, cut to -1 with y at 0. Without a move, x and y keep their last
    // values.
    Vector3 current = transform().localPosition;
    if (!Coincide(current, previousPos)) {
        x = (previousPos.x - current.x) * 100.f;
        y = (previousPos.y - current.y) * 100.f;
    }
    float ax = std::fabs(x), ay = std::fabs(y);
    if (ax > ay) {
        x = x > 0 ? 1.f : -1.f;
        y = 0;
    } else if (ax < ay) {
        y = y > 0 ? 1.f : -1.f;
        x = 0;
    } else {
        // Comes back now and then in a busy shop: the line is built in a kept string.
        std::string& line = g_oddMoveLine;
        line.assign("WTF??? ").append(FloatText(x)).append(" | ").append(FloatText(y));
        Debug::Log(line);
    }
    // Before the first move both are 0, which is no direction, so the figure faces as if walking
    // towards smaller x.
    if (x == 0 && y == 0) {
        x = 1;
        y = 0;
    }
    if (animator) {
        // The ids are looked up once per animator. Both values are sent then too, so the kept
        // copies match what it holds.
        if (animatorSlotsFor != animator) {
            animatorSlotsFor = animator;
            animatorX = animator->FloatId("x");
            animatorY = animator->FloatId("y");
            animator->SetFloat(animatorX, animatorXSet = x);
            animator->SetFloat(animatorY, animatorYSet = y);
        }
        // Handed on only when changed: most steps keep the direction.
        if (animatorXSet != x) animator->SetFloat(animatorX, animatorXSet = x);
        if (animatorYSet != y) animator->SetFloat(animatorY, animatorYSet = y);
    }
}

void AI::SetMarkers(bool showCorrect, bool showWrong, bool showQuestion) {
    if (correct) correct->SetActive(showCorrect);
    if (wrong) wrong->SetActive(showWrong);
    if (questionMark) questionMark->SetActive(showQuestion);
}

// The picture is set before the trigger, so the bubble opens with the new one. Without a bubble
// parent only the picture changes.
void AI::FireBubble(SpriteRef img, const char* trigger) {
    if (bubbleSprite) bubbleSprite->sprite = img;
    if (!bubbleParent) return;
    if (Animator* a = bubbleParent->GetComponent<Animator>()) a->SetTrigger(trigger);
}

void AI::ShowBubble(SpriteRef img) {
    SetMarkers(false, false, false);
    FireBubble(img, "Show");
}

void AI::ShowBubbleCorrect(SpriteRef img) {
    SetMarkers(true, false, false);
    FireBubble(img, "Show");
    if (MusicController::instance) MusicController::instance->PlayHumanGood();
}

void AI::ShowBubbleWrong(SpriteRef img) {
    SetMarkers(false, true, false);
    FireBubble(img, "Show");
    if (MusicController::instance) MusicController::instance->PlayHumanBad();
}

void AI::ShowBubbleQuestionMark(SpriteRef img) {
    SetMarkers(false, false, true);
    FireBubble(img, "Show");
    if (MusicController::instance) MusicController::instance->PlayHumanBad();
}

// Starts the hiding only; the picture and marks stay until another bubble replaces them.
void AI::HideBubble() {
    if (!bubbleParent) return;
    if (Animator* a = bubbleParent->GetComponent<Animator>()) a->SetTrigger("Hide");
}

void AI::SetRandomSkin() {
    AIController* spawner = AIController::instance;
    if (!spawner) return;
    // Legs and arms come with the body, so they belong together whichever head is drawn.
    AiHead head = spawner->getHead(true);
    AiBody body = spawner->getBody(true);
    // Each list is dressed on its own: the figure has two arm renderers to one leg renderer.
    auto dress = [](std::vector<SpriteRenderer*>& parts, SpriteRef sprite) {
        for (SpriteRenderer* r : parts)
            if (r) r->sprite = sprite;
    };
    dress(frontHead, head.headFront);
    dress(backHead, head.headBack);
    dress(bodyFront, body.bodyFront);
    dress(bodyBack, body.bodyBack);
    dress(legs, body.leg);
    dress(arms, body.arm);
}
