#include <gtest/gtest.h>

#include <set>

#include "ShopFixture.h"
#include "content/ContentStore.h"
#include "customers/CustomerFigure.h"
#include "customers/CustomerStats.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "scene/CustomersBuilder.h"

namespace {
const ContentStore& Content() {
    static ContentStore store;
    static bool loaded = store.Load(SHOPFRONT_SOURCE_ASSETS, Assets::sprites());
    (void)loaded;
    return store;
}

// A customer from the game's own template in `shop`, shown and started at `at` on the street,
// walking to the street's end.
AI* WalkingCustomer(CustomerShop& shop, Vector3 at) {
    GameObject* templ = BuildCustomerTemplate(shop.scene->CreateObject("T"), Content());
    GameObject* c = Instantiate(*templ, shop.parent);
    c->SetActive(true);
    AI* ai = c->GetComponent<AI>();
    c->transform().localPosition = at;
    ai->SetStart();
    ai->state = ActualState::GoAway;
    ai->goTo = shop.end;
    return ai;
}
}  // namespace

TEST(CustomersScene, TemplateFigureBubbleAndAnimations) {
    const ContentStore& content = Content();
    Scene scene(1, "t");
    GameObject* root = scene.CreateObject("Templates");
    GameObject* c = BuildCustomerTemplate(root, content);
    EXPECT_FALSE(c->activeSelf());
    AI* ai = c->GetComponent<AI>();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(ai->animator, nullptr);
    for (const char* s : {"WalkDown", "WalkUp", "WalkLeft", "WalkRight", "Buy"}) {
        bool found = false;
        for (auto& st : ai->animator->states) found |= st.name == s;
        EXPECT_TRUE(found) << s;
    }
    EXPECT_EQ(ai->bubbleParent->transform().localScale.x, 0);
    EXPECT_NE(ai->questionmarkSprite, nullptr);
    EXPECT_NE(ai->correct->GetComponent<SpriteRenderer>()->sprite, nullptr);
    EXPECT_EQ(ai->legs.size(), 1u);
    EXPECT_EQ(ai->arms.size(), 2u);
    EXPECT_NE(ai->legs[0]->sprite, nullptr);
}

TEST(CustomersScene, FigureAnimatorFollowsTheDirectionAndBuys) {
    const ContentStore& content = Content();
    CustomerShop shop;
    // Dressed in the game's own bodies, whose arms have a buying picture.
    shop.spawner->menBody = content.customers().menBody;
    shop.spawner->womenBody = content.customers().womenBody;
    shop.Begin();
    GameObject* templ = BuildCustomerTemplate(shop.scene->CreateObject("T"), content);
    GameObject* c = Instantiate(*templ, shop.parent);
    c->SetActive(true);
    AI* ai = c->GetComponent<AI>();
    TableComponnent* table = shop.Table(3, 2, shop.shelf, shop.apple, 2);
    c->transform().localPosition = {2.5f, 1.5f, 0};
    ai->SetStart();
    Animator* a = ai->animator;
    GameObject* figure = c->Find("Figure");

    struct Dir {
        float x, y;
        const char* state;
        bool back;
        float scaleX;
    } dirs[] = {{-1, 0, "WalkRight", false, 1}, {0, -1, "WalkUp", true, 1}, {1, 0, "WalkLeft", false, -1}, {0, 1, "WalkDown", false, 1}};
    // Standing still (no walk in TakeProduct), the agent hands its x and y on every step.
    ai->state = ActualState::TakeProduct;
    ai->previousPos = c->transform().localPosition;
    for (const Dir& d : dirs) {
        ai->x = d.x;
        ai->y = d.y;
        shop.Tick(2);
        EXPECT_EQ(a->currentState(), d.state);
        EXPECT_EQ(figure->Find("HeadBack")->activeSelf(), d.back) << d.state;
        EXPECT_EQ(figure->Find("HeadFront")->activeSelf(), !d.back) << d.state;
        EXPECT_FLOAT_EQ(figure->transform().localScale.x, d.scaleX) << d.state;
    }

    // The buy animation's end pays through the table.
    int money = shop.wallet->money;
    ai->wantedTable = table->gameObject;
    ai->wantedItem = shop.apple;
    ai->state = ActualState::TakeProduct;
    ai->TakeProduct();
    shop.Tick(1);
    EXPECT_EQ(a->currentState(), "Buy");
    SpriteRef arm = ai->arms[1]->sprite;
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(arm->name.find("_buy"), std::string::npos);
    shop.Tick(120);
    EXPECT_EQ(table->actualProducts, 1);
    EXPECT_GT(shop.wallet->money, money);
    EXPECT_TRUE(ai->correct->activeSelf());
    EXPECT_NE(a->currentState(), "Buy");
    EXPECT_GT(ai->bubbleParent->transform().localScale.x, 0.9f);
}

TEST(CustomersScene, CustomerFromThePoolArrivesBuysAndMoneyRises) {
    const ContentStore& content = Content();
    CustomerShop shop(6, 5, false);
    CustomersParts parts = BuildCustomers(*shop.scene, content);
    shop.Begin();
    ASSERT_EQ(AIController::instance, parts.spawner);
    ASSERT_EQ(PopularityController::instance, parts.popularity);
    parts.popularity->chanceForBuying = 100;
    parts.popularity->buyingMultipleItemsChance = 0;
    parts.popularity->spawningRate = 4;
    shop.wallet->money = 0;
    TableComponnent* table = shop.Table(2, 1, shop.shelf, shop.apple, 5);
    CustomerStats::Reset();
    LogCapture log;
    int frames = 0;
    while (table->actualProducts == 5 && frames < 60 * 90) {
        shop.Tick(1);
        ++frames;
    }
    EXPECT_LT(table->actualProducts, 5);
    EXPECT_GE(shop.wallet->money, MoneyController::GetPrice(shop.apple->price));
    EXPECT_FALSE(log.Contains("Animation event has no receiver: PlayedBuyingAnimation"));
    const CustomerStats& stats = CustomerStats::run();
    EXPECT_GE(stats.customersSpawned, 1);
    EXPECT_GE(stats.customersEntered, 1);
    EXPECT_EQ(stats.purchases, 5 - table->actualProducts);
    EXPECT_EQ(stats.secondPurchases, 0);
    // Customers came from the pool and stay under the customers' parent.
    EXPECT_GE(parts.AIParent->children().size(), 1u);
    for (auto& ch : parts.AIParent->children()) EXPECT_NE(ch->GetComponent<AI>(), nullptr);
}

TEST(CustomersScene, BubbleIsClosedWhenTheCustomerGoesBackToThePool) {
    const ContentStore& content = Content();
    CustomerShop shop;
    shop.Begin();
    GameObject* templ = BuildCustomerTemplate(shop.scene->CreateObject("T"), content);
    GameObject* c = Instantiate(*templ, shop.parent);
    c->SetActive(true);
    AI* ai = c->GetComponent<AI>();
    ai->SetStart();
    ai->ShowBubbleCorrect(shop.apple->Icon);
    shop.Tick(30);
    EXPECT_GT(ai->bubbleParent->transform().localScale.x, 0.9f);
    c->SetActive(false);
    c->SetActive(true);
    shop.Tick(1);
    EXPECT_EQ(ai->bubbleParent->GetComponent<Animator>()->currentState(), "Off");
    EXPECT_EQ(ai->bubbleParent->transform().localScale.x, 0);
}

// The walk poses let the figure's animator sleep while the customer walks straight on; the bob
// runs on the figure, on the animator's clock: it restarts whenever the animator enters a state
// (also one it woke up for), wraps each cycle, and gives way to the purchase's hop.
TEST(CustomersScene, WalkingFigureBobsWhileItsAnimatorSleeps) {
    const ContentStore& content = Content();
    CustomerShop shop;
    shop.spawner->menBody = content.customers().menBody;
    shop.Begin();
    TableComponnent* table = shop.Table(3, 2, shop.shelf, shop.apple, 2);
    AI* ai = WalkingCustomer(shop, {-4, -2.5f, 0});  // straight to the right
    GameObject* c = ai->gameObject;
    auto* look = c->GetComponent<CustomerFigure>();
    Animator* a = ai->animator;
    GameObject* figure = c->Find("Figure");
    ASSERT_EQ(look->figure, figure);

    std::string seen;
    float phase = 0;
    int entries = 0, asleep = 0, checked = 0;
    auto frame = [&] {
        shop.Tick(1);
        const std::string& state = a->currentState();
        float step = Time::deltaTime() * a->states.front().speed;
        if (state != seen) seen = state, phase = 0, ++entries;
        phase += step;
        if (phase >= look->walkCycle) phase = std::fmod(phase, look->walkCycle);
        asleep += a->asleep();
        if (state == "Buy") return;
        ++checked;
        EXPECT_FLOAT_EQ(figure->transform().localPosition.y, look->walkBob.Evaluate(phase)) << state << " frame " << checked;
    };
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_EQ(a->currentState(), "WalkRight");
    EXPECT_GT(asleep, 80);  // awake only for the start and the turn to the right

    // Up the column: the sleeping animator wakes for the new direction and the bob starts over.
    GameObject* up = shop.scene->CreateObject("Up");
    up->transform().localPosition = {c->transform().localPosition.x, 6, 0};
    ai->goTo = up;
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(a->currentState(), "WalkUp");
    EXPECT_TRUE(figure->Find("HeadBack")->activeSelf());
    EXPECT_TRUE(a->asleep());

    // The purchase: the hop is the animator's; the walk after it bobs from the start again.
    ai->wantedTable = table->gameObject;
    ai->wantedItem = shop.apple;
    ai->state = ActualState::TakeProduct;
    ai->TakeProduct();
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(table->actualProducts, 1);
    EXPECT_NE(a->currentState(), "Buy");
    EXPECT_GE(entries, 5);  // start, right, up, Buy, the walk after it
    EXPECT_GT(checked, 200);
}

// At the phone's 60 frames a second the physics steps 50 times: one frame in six has no step.
// The legs walk through all their frames all the same, and stand still only when the customer
// does (it once read a frame without a step as standing, so the cycle never got past its first
// picture).
TEST(CustomersScene, LegsWalkThroughTheirFramesAtSixtyFramesASecond) {
    const ContentStore& content = Content();
    CustomerShop shop;
    shop.spawner->menBody = content.customers().menBody;
    shop.Begin();
    AI* ai = WalkingCustomer(shop, {-4, -2.5f, 0});
    SpriteRenderer* legs = ai->legs[0];
    shop.Tick(2);
    SpriteRef dressed = nullptr;
    for (const AiBody& b : content.customers().menBody)
        if (legs->sprite && legs->sprite->name.rfind(b.leg->name + "_walk_", 0) == 0) dressed = b.leg;
    ASSERT_NE(dressed, nullptr) << (legs->sprite ? legs->sprite->name : "none");
    std::set<std::string> shown;
    for (int i = 0; i < 120; ++i) {
        shop.Tick(1);
        shown.insert(legs->sprite->name);
        EXPECT_NE(legs->sprite, dressed) << "frame " << i;
    }
    EXPECT_EQ(shown.size(), static_cast<size_t>(content.customers().walkFrames));

    // Standing at a table (the purchase over, nowhere to go): the dressed legs.
    ai->state = ActualState::TakeProduct;
    shop.Tick(3);
    EXPECT_EQ(legs->sprite, dressed);
}
