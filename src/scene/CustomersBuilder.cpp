/*
 * Assembles the customer side of the game scene out of plain objects and components. A customer
 * template is built once, with its sprites, animation clips and speech bubble, and handed inactive
 * to the object pool under the tag "ai". The spawner gets its way points and looks, the popularity
 * controller its curves, and SaveLinks gets hooks through which saving and editing reach both
 * controllers. The grid should already be in the scene, because the customers' root copies its
 * position and scale. The "Canvas" object should be there too, since the popularity panel and
 * label are skipped without it.
 */
#include "scene/CustomersBuilder.h"

#include <memory>
#include <string>

#include "content/ContentStore.h"
#include "customers/AI.h"
#include "customers/AIController.h"
#include "customers/CustomerFigure.h"
#include "customers/ObjectPooler.h"
#include "customers/PopularityController.h"
#include "floor/CreateGrid.h"
#include "persistence/SaveLinks.h"
#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

namespace {

using Build::SpriteOr;

// Searches the roots in scene order and returns the object of the first CreateGrid found, or null
// when there is none. The caller must handle null.
GameObject* FindGridOwner(Scene& scene) {
    for (auto& root : scene.roots())
        if (CreateGrid* g = root->GetComponentInChildren<CreateGrid>(true)) return g->gameObject;
    return nullptr;
}

// A single key at time 0 holds the value for the whole clip: 1 stands for active and 0 for
// inactive.
AnimTrack ActiveTrack(const std::string& path, bool on) {
    AnimTrack t;
    t.path = path;
    t.property = AnimProperty::Active;
    t.curve = AnimationCurve({{0, on ? 1.f : 0.f, 0, 0}});
    return t;
}

// Also a single key, so the property is set and held rather than animated.
AnimTrack ConstantTrack(const std::string& path, AnimProperty property, float value) {
    AnimTrack t;
    t.path = path;
    t.property = property;
    t.curve = AnimationCurve({{0, value, 0, 0}});
    return t;
}

// One walk direction's pose: which view of the figure shows, mirrored or not. A pose, not a
// motion: the animator settles on it and sleeps until the direction changes or a purchase starts;
// the step's bob and the leg frames are the figure's own (CustomerFigure).
std::shared_ptr<AnimationClip> WalkPose(const std::string& name, bool back, bool mirrored) {
    // Paths are relative to the object that carries the animator, here the customer root, so
    // renaming "Figure" or a part in the template means renaming it here too. Each pose sets both
    // the front and the back parts, so no view from the previous direction stays visible.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = 0;
    clip->tracks.push_back(ActiveTrack("Figure/HeadFront", !back));
    clip->tracks.push_back(ActiveTrack("Figure/BodyFront", !back));
    clip->tracks.push_back(ActiveTrack("Figure/HeadBack", back));
    clip->tracks.push_back(ActiveTrack("Figure/BodyBack", back));
    // Mirroring flips the whole figure through its X scale, so one set of sprites serves both left
    // and right.
    clip->tracks.push_back(ConstantTrack("Figure", AnimProperty::ScaleX, mirrored ? -1.f : 1.f));
    return clip;
}

// The small rise and fall of each step over one walk cycle.
AnimationCurve WalkBob(float cycle) {
    // Two steps per cycle, each a quarter up and a quarter down. With a cycle of 0.48 the figure
    // peaks at 0.12 and 0.36 and touches the ground at 0, 0.24 and 0.48.
    float h = cycle / 4;
    return AnimationCurve({{0, 0, 0, 0}, {h, 0.025f, 0, 0}, {2 * h, 0, 0, 0}, {3 * h, 0.025f, 0, 0}, {cycle, 0, 0, 0}});
}

float WalkCycle(const CustomerLooks& looks) {
    float cycle = static_cast<float>(looks.walkFrames > 0 ? looks.walkFrames : 4) * looks.walkFrameTime;
    return cycle > 0 ? cycle : 0.48f;
}

AnimTransition FloatTransition(const std::string& from, const std::string& to, AnimCondition c) {
    AnimTransition t;
    t.from = from;
    t.to = to;
    t.conditions.push_back(c);
    return t;
}

// Fills the animator with four direction poses and the purchase hop. The poses switch on the
// floats "x" and "y". When both lie between -0.5 and 0.5 no condition holds, so a customer that
// stops keeps facing the way it last walked.
void AddFigureAnimator(Animator* a, const CustomerLooks& looks) {
    // "x" and "y" are the previous position minus the current one: x = -1 walks right.
    struct Dir {
        const char* state;
        bool back, mirrored;
        AnimCondition when;
    } dirs[] = {
        {"WalkDown", false, false, {AnimCondition::FloatGreater, "y", 0.5f}},
        {"WalkUp", true, false, {AnimCondition::FloatLess, "y", -0.5f}},
        {"WalkRight", false, false, {AnimCondition::FloatLess, "x", -0.5f}},
        {"WalkLeft", false, true, {AnimCondition::FloatGreater, "x", 0.5f}},
    };
    // The state name doubles as the clip name, and the transitions below refer to the same
    // strings.
    for (auto& d : dirs) a->AddState(d.state, WalkPose(d.state, d.back, d.mirrored));
    // Connects each direction to the three others, 12 transitions in total, so a turn never has to
    // pass through a third pose. The condition depends only on the target direction.
    for (auto& from : dirs)
        for (auto& to : dirs)
            if (&from != &to) a->transitions.push_back(FloatTransition(from.state, to.state, to.when));

    auto buy = std::make_shared<AnimationClip>();
    buy->name = "Buy";
    // The event below sits at the clip's end, so a buy time of zero or less falls back to 0.8
    // seconds to leave room for the hop.
    buy->length = looks.buyTime > 0 ? looks.buyTime : 0.8f;
    AnimTrack hop;
    hop.path = "Figure";
    hop.property = AnimProperty::PositionY;
    float L = buy->length;
    // The hop takes the first 60% of the clip and the rest is a pause. With L = 0.8 it peaks at
    // 0.24, lands at 0.48 and stands still until 0.8.
    hop.curve = AnimationCurve({{0, 0, 0, 0}, {L * 0.3f, 0.05f, 0, 0}, {L * 0.6f, 0, 0, 0}, {L, 0, 0, 0}});
    buy->tracks.push_back(hop);
    // Placed at the very end, so the AI hears about the purchase only after the hop and the pause.
    // The name must match the one given to BindEvent below.
    buy->events.push_back({L, "PlayedBuyingAnimation"});
    a->AddState("Buy", buy);
    a->AddTriggerTransition("Buy", "Buy");
    // Buy returns to WalkDown whatever the earlier direction was. If "x" or "y" still points
    // elsewhere, the ordinary transitions out of WalkDown then pick the right pose.
    a->AddExitTransition("Buy", "WalkDown");
    a->defaultState = "WalkDown";
    a->BindEvent("PlayedBuyingAnimation", &AI::PlayedBuyingAnimation);
}

// Drives the bubble purely by scale. The empty track path means the animator's own object. Shown
// and Hidden have no exit transition, so the bubble stays as it is until the other trigger
// arrives.
void AddBubbleAnimator(Animator* a) {
    auto off = std::make_shared<AnimationClip>();
    off->name = "Off";
    off->length = 0.01f;
    off->tracks.push_back(ConstantTrack("", AnimProperty::Scale, 0));
    auto show = std::make_shared<AnimationClip>();
    show->name = "Shown";
    show->length = 0.25f;
    AnimTrack grow;
    grow.property = AnimProperty::Scale;
    // Grows past full size to 1.12 at 0.17 seconds, then settles at 1, which gives a small pop.
    // Hiding starts from that same 1, so there is no jump between the two clips.
    grow.curve = AnimationCurve({{0, 0, 0, 0}, {0.17f, 1.12f, 0, 0}, {0.25f, 1, 0, 0}});
    show->tracks.push_back(grow);
    auto hide = std::make_shared<AnimationClip>();
    hide->name = "Hidden";
    hide->length = 0.15f;
    AnimTrack shrink;
    shrink.property = AnimProperty::Scale;
    shrink.curve = AnimationCurve::Linear(0, 1, 0.15f, 0);
    hide->tracks.push_back(shrink);
    a->AddState("Off", off);
    a->AddState("Shown", show);
    a->AddState("Hidden", hide);
    a->AddTriggerTransition("Show", "Shown");
    a->AddTriggerTransition("Hide", "Hidden");
    a->defaultState = "Off";
}

SpriteRenderer* Part(GameObject* figure, const char* name, int order, bool flip = false) {
    auto* r = figure->CreateChild(name)->AddComponent<SpriteRenderer>();
    // Over the tables and their products: a customer stands in front of the table it buys from.
    r->sortingLayer = SortingLayers::Characters;
    // The template passes 0 for each part. Distinct orders would sort parts across customers, so
    // that one customer's arm could draw over another customer standing in front.
    r->sortingOrder = order;
    r->flipX = flip;
    return r;
}

}  // namespace

// Builds one complete customer and leaves it inactive. The AI's part lists are filled first,
// because the animator setup and CustomerFigure below take over the same renderers.
GameObject* BuildCustomerTemplate(GameObject* parent, const ContentStore& content) {
    const CustomerLooks& looks = content.customers();
    const SceneSettings& settings = content.settings();
    GameObject* c = parent->CreateChild("Customer");
    AI* ai = c->AddComponent<AI>();
    ai->minSpeed = settings.minSpeed;
    ai->maxSpeed = settings.maxSpeed;
    ai->questionmarkSprite = SpriteOr(settings.questionmarkSprite, "question_wish");

    // Parts stacked at the feet, back to front; one scene order so each figure draws whole.
    GameObject* figure = c->CreateChild("Figure");
    // The order of these calls is the stacking order, legs first and head last. ArmBack is created
    // before the bodies and ArmFront after them, so one arm passes behind the torso and the other
    // in front.
    ai->legs = {Part(figure, "Legs", 0)};
    SpriteRenderer* armBack = Part(figure, "ArmBack", 0, true);
    ai->bodyFront = {Part(figure, "BodyFront", 0)};
    ai->bodyBack = {Part(figure, "BodyBack", 0)};
    SpriteRenderer* armFront = Part(figure, "ArmFront", 0);
    ai->arms = {armBack, armFront};
    ai->frontHead = {Part(figure, "HeadFront", 0)};
    ai->backHead = {Part(figure, "HeadBack", 0)};
    // Matches the animator's default state, WalkDown, which shows the front view.
    figure->Find("HeadBack")->SetActive(false);
    figure->Find("BodyBack")->SetActive(false);
    // Something to see before the first dressing.
    if (!looks.menHeads.empty()) {
        // Index 0 exists on both sides: the looks list was just checked, and each part list was
        // filled with exactly one renderer above.
        ai->frontHead[0]->sprite = looks.menHeads[0].headFront;
        ai->backHead[0]->sprite = looks.menHeads[0].headBack;
    }
    if (!looks.menBody.empty()) {
        const AiBody& b = looks.menBody[0];
        ai->bodyFront[0]->sprite = b.bodyFront;
        ai->bodyBack[0]->sprite = b.bodyBack;
        ai->legs[0]->sprite = b.leg;
        armBack->sprite = armFront->sprite = b.arm;
    }

    ai->animator = c->AddComponent<Animator>();
    AddFigureAnimator(ai->animator, looks);
    auto* figureLook = c->AddComponent<CustomerFigure>();
    figureLook->animator = ai->animator;
    // Assigned only after the AI's lists are complete, since a list taken earlier would be empty.
    figureLook->legs = ai->legs;
    figureLook->arms = ai->arms;
    figureLook->walkFrames = looks.walkFrames;
    figureLook->walkFrameTime = looks.walkFrameTime;
    figureLook->figure = figure;
    // Must be set before walkBob, which is computed from it so that the bob spans exactly one leg
    // cycle.
    figureLook->walkCycle = WalkCycle(looks);
    figureLook->walkBob = WalkBob(figureLook->walkCycle);

    // The bubble over the head: the wish picture and one of three markers.
    GameObject* bubble = c->CreateChild("Bubble");
    // The bubble hangs on the customer and not on "Figure", so the mirrored left walk does not
    // flip its icon and the purchase hop does not shake it.
    bubble->transform().localPosition = {0.12f, 0.92f, 0};
    // Starts at zero size, in line with the bubble animator's default state "Off", so it is
    // invisible until "Show" is triggered.
    bubble->transform().localScale = {0, 0, 1};
    auto* back = bubble->CreateChild("Back")->AddComponent<SpriteRenderer>();
    back->sprite = SpriteOr(settings.bubbleSprite, "bubble");
    back->sortingLayer = SortingLayers::Effects;
    GameObject* icon = bubble->CreateChild("Icon");
    icon->transform().localPosition = {0, 0.31f, 0};
    icon->transform().localScale = {1.8f, 1.8f, 1};
    ai->bubbleSprite = icon->AddComponent<SpriteRenderer>();
    ai->bubbleSprite->sortingLayer = SortingLayers::Effects;
    ai->bubbleSprite->sortingOrder = 1;
    // The three markers share one spot and all start hidden, so showing one means hiding the
    // others. Order 2 puts them over the wish picture, which has order 1.
    auto marker = [&](const char* name, SpriteRef sprite) {
        GameObject* m = bubble->CreateChild(name);
        m->transform().localPosition = {0.26f, 0.4f, 0};
        auto* r = m->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->sortingLayer = SortingLayers::Effects;
        r->sortingOrder = 2;
        m->SetActive(false);
        return m;
    };
    ai->correct = marker("Correct", SpriteOr(settings.correctSprite, "bubble_tick"));
    ai->wrong = marker("Wrong", SpriteOr(settings.wrongSprite, "bubble_cross"));
    ai->questionMark = marker("QuestionMark", SpriteOr(settings.questionMarkSprite, "bubble_question"));
    ai->bubbleParent = bubble;
    AddBubbleAnimator(bubble->AddComponent<Animator>());
    figureLook->bubble = bubble->GetComponent<Animator>();

    // Switched off last, once all parts and references are in place.
    c->SetActive(false);
    return c;
}

// Both halves are optional: a null panel skips the table of values, and a null labelParent skips
// the short label. A null controller builds nothing, as there would be no fields to store the
// texts in.
void BuildPopularityTexts(PopularityController* p, GameObject* panel, GameObject* labelParent) {
    if (!p) return;
    if (panel) {
        GameObject* box = Build::Rect(panel, "Popularity", {0.5f, 0.5f}, {0, -40}, {900, 900});
        Build::AddImage(box, "ui_panel", Color::white(), Image::Type::Sliced);
        GameObject* title = Build::Rect(box, "Title", {0.5f, 1}, {0, -70}, {800, 90});
        Build::AddText(title, "Popularity", 60, Color::FromHex(0x2B2F3A));
        // Pairs each caption with the address of the controller's field, so the loop can create
        // the value text and store its pointer in one step. A new row needs only an entry here and
        // a matching field.
        struct Row {
            const char* label;
            Text** field;
        } rows[] = {
            {"Advertisment", &p->advertismentPointsText}, {"Sortiment", &p->sortimentText},
            {"Tables", &p->numberOfTablesText},          {"Decorations", &p->decorationPointsText},
            {"Total", &p->totalPointsText},              {"Chance for buying", &p->chanceForBuyingText},
            {"New customer every", &p->spawningRateText}, {"Second product", &p->buyingMultipleItemsChanceText},
        };
        // Rows are 80 high and 88 apart, which leaves gaps of 8. The eighth row lands at -170 - 7
        // * 88 = -786 inside the 900 high box, so another row or two would need a taller box.
        float y = -170;
        for (const Row& r : rows) {
            GameObject* row = Build::Rect(box, std::string("Row ") + r.label, {0.5f, 1}, {0, y}, {800, 80});
            // The caption's 480 and the value's 320 fill the row's 800 exactly, anchored to
            // opposite edges so they cannot overlap.
            GameObject* name = Build::Rect(row, "Label", {0, 0.5f}, {0, 0}, {480, 80}, {0, 0.5f});
            Build::AddText(name, r.label, 40, Color::FromHex(0x2B2F3A), TextAnchor::MiddleLeft);
            GameObject* value = Build::Rect(row, "Value", {1, 0.5f}, {0, 0}, {320, 80}, {1, 0.5f});
            *r.field = Build::AddText(value, "0", 40, Color::FromHex(0x1B6E5A), TextAnchor::MiddleRight);
            y -= 88;
        }
    }
    if (labelParent) {
        // Clear of the pill's rounded ends at every text size.
        GameObject* label = Build::Stretch(labelParent, "Text", 28, 4, 28, 4);
        p->textAmmount = Build::AddText(label, "Popularity points: 0", 38, Color::white());
        // The text lets taps through to the object it lies on, which carries the button in the
        // game scene.
        p->textAmmount->raycastTarget = false;
        // Three-digit points stay on one line.
        p->textAmmount->wrap = false;
        p->textAmmount->autoSize = true;
        p->textAmmount->minSize = 36;
    }
}

CustomersParts BuildCustomers(Scene& scene, const ContentStore& content) {
    const SceneSettings& settings = content.settings();
    CustomersParts parts;

    // The customers walk in the grid frame: their parent sits where the grid owner sits.
    GameObject* gridOwner = FindGridOwner(scene);
    GameObject* customers = scene.CreateObject("Customers");
    // The new object is a root, so the grid's world position and world scale can be used directly
    // as local values. Without a grid it keeps its default transform, and the way points below are
    // then read in plain scene units.
    if (gridOwner) {
        customers->transform().localPosition = gridOwner->transform().position();
        customers->transform().localScale = gridOwner->transform().lossyScale();
    }
    // Creates an empty marker under the customers' root, so its position is in grid coordinates
    // and follows the root's scale.
    auto point = [&](const char* name, Vector3 gridPos) {
        GameObject* g = customers->CreateChild(name);
        g->transform().localPosition = gridPos;
        return g;
    };

    GameObject* templates = scene.CreateObject("CustomerTemplates");
    parts.customerTemplate = BuildCustomerTemplate(templates, content);
    // The holder is inactive as well, so the template stays hidden even if its own flag is
    // switched on in place.
    templates->SetActive(false);

    GameObject* poolObj = scene.CreateObject("ObjectPooler");
    parts.pooler = poolObj->AddComponent<ObjectPooler>();
    // Needs the template from above. The string "ai" is the pool's tag, and whoever requests
    // customers must use the same one.
    parts.pooler->pools.push_back({"ai", parts.customerTemplate, settings.customerPoolSize});

    GameObject* ctrl = customers->CreateChild("AIController");
    AIController* spawner = parts.spawner = ctrl->AddComponent<AIController>();
    spawner->startPoint = point("StartPoint", settings.streetStart);
    spawner->endPoint = point("EndPoint", settings.streetEnd);
    // Only the first shop supplies the starting points at the shop front. With no shops in the
    // content, the fixed positions below are used instead.
    const ShopData* first = content.shops().empty() ? nullptr : content.shops().front();
    spawner->frontShopPoint = point("FrontShopPoint", first ? first->frontShopPoint : Vector3{2.5f, -2, 0});
    spawner->inShopPoint = point("InShopPoint", first ? first->inShopPoint : Vector3{2.5f, -0.5f, 0});
    // Sits at the root's origin, so customers placed under it share the way points' coordinate
    // frame.
    spawner->AIParent = parts.AIParent = point("AIParent", {0, 0, 0});
    const CustomerLooks& looks = content.customers();
    spawner->menHeads = looks.menHeads;
    spawner->womenHeads = looks.womenHeads;
    spawner->menBody = looks.menBody;
    spawner->womenBody = looks.womenBody;

    GameObject* popObj = scene.CreateObject("PopularityController");
    PopularityController* p = parts.popularity = popObj->AddComponent<PopularityController>();
    p->curveForBuying = settings.curveForBuying;
    p->curveForSpawnRate = settings.curveForSpawnRate;
    p->curveForMultipleItems = settings.curveForMultipleItems;
    p->chanceForBuying = settings.chanceForBuying;
    p->spawningRate = settings.spawningRate;
    p->buyingMultipleItemsChance = settings.buyingMultipleItemsChance;

    // The panel opens from the popularity label under the top bar and closes with a tap.
    if (GameObject* canvas = scene.Find("Canvas")) {
        // Covers the whole canvas with a translucent black and is itself the button, which is why
        // a tap on the dark area closes it.
        GameObject* panel = Build::Stretch(canvas, "PopularityPanel");
        Build::AddImage(panel, "", Color{0, 0, 0, 0.55f});
        panel->AddComponent<Button>()->onClick.AddListener([panel] { panel->SetActive(false); });
        GameObject* label = Build::Rect(canvas, "PopularityButton", {1, 1}, {-270, -250}, {500, 80});
        Build::AddImage(label, "ui_panel_dark", Color{1, 1, 1, 0.85f}, Image::Type::Sliced);
        label->AddComponent<Button>()->onClick.AddListener([panel] { panel->SetActive(true); });
        Build::HitPad(label);
        BuildPopularityTexts(p, panel, label);
        // Hidden only after its texts are built. From here on, the label's listener is what shows
        // it.
        panel->SetActive(false);
    }

    // Edit mode stops and hides the customers while objects move; the saved game and edit mode
    // recount popularity.
    SaveLinks::hideStopAI = [] {
        if (AIController::instance) AIController::instance->HideStopAI();
    };
    SaveLinks::showStartAI = [] {
        if (AIController::instance) AIController::instance->ShowStartAI();
    };
    SaveLinks::setPularityPoints = [] {
        if (PopularityController::instance) PopularityController::instance->SetPularityPoints();
    };
    return parts;
}
