/*
 * Checks the arithmetic that turns a shop's popularity points into buying chances, a spawn rate
 * and the texts on the panel. The static helpers are tested on plain numbers first, then the
 * curves at a chosen total, then the whole recalculation for a shop with nothing in it. The scene
 * is never begun here: the tests call the component directly and read its fields and the Text
 * objects wired to it.
 */
#include <gtest/gtest.h>

#include "CustomerFixture.h"
#include "platform/UI.h"

// The share is a percentage cut to a whole number: 2 of 3 is 66.67 and gives 66. It is not capped,
// so 4 of 3 gives 133, and nothing unlocked gives 0 instead of a division by zero.
TEST(Popularity, RangeTermInSinglePrecision) {
    struct Case {
        int onDisplay, unlocked, expected;
    } cases[] = {
        {0, 3, 0}, {2, 3, 66}, {3, 3, 100}, {4, 3, 133}, {1, 10, 10}, {1, 7, 14}, {5, 0, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(PopularityController::Sortiment(c.onDisplay, c.unlocked), c.expected) << c.onDisplay << "/" << c.unlocked;
}

// Halves round away from zero, so 6.25 gives 6.3 and -1.25 gives -1.3. As a float 0.35 lies
// slightly below its decimal value and must still give 0.4. A result that rounds to zero loses its
// minus sign.
TEST(Popularity, OneDecimalTexts) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {6.24f, "6.2"}, {4.24f, "4.2"}, {6.25f, "6.3"}, {0.35f, "0.4"}, {5.f, "5.0"},
        {12.96f, "13.0"}, {0.f, "0.0"}, {-0.5f, "-0.5"}, {-0.04f, "0.0"}, {-1.25f, "-1.3"},
    };
    for (auto c : cases) EXPECT_EQ(PopularityController::OneDecimal(c.v), c.text) << c.v;
    // The lower end is the rate minus 2, here 4.24, and each end is rounded by itself. It isn't
    // clamped: a rate of 1 starts at -1.0.
    EXPECT_EQ(PopularityController::SpawningRateText(6.24f), "4.2 - 6.2 sec ");
    EXPECT_EQ(PopularityController::SpawningRateText(1.f), "-1.0 - 1.0 sec ");
}

namespace {
// Must be built before the calculation under test, since the controller writes into these texts
// while it calculates. The scene owns them; the panel only keeps pointers.
struct Panel {
    Text *adv, *range, *tables, *decor, *total, *chance, *rate, *multiple, *label;
    explicit Panel(CustomerWorld& w) {
        GameObject* g = w.scene.CreateObject("Panel");
        auto t = [&](const char* n) { return g->CreateChild(n)->AddComponent<Text>(); };
        adv = t("adv"), range = t("range"), tables = t("tables"), decor = t("decor"), total = t("total");
        chance = t("chance"), rate = t("rate"), multiple = t("multiple"), label = t("label");
        PopularityController* p = w.popularity;
        p->advertismentPointsText = adv;
        p->sortimentText = range;
        p->numberOfTablesText = tables;
        p->decorationPointsText = decor;
        p->totalPointsText = total;
        p->chanceForBuyingText = chance;
        p->spawningRateText = rate;
        p->buyingMultipleItemsChanceText = multiple;
        p->textAmmount = label;
    }
};
}  // namespace

TEST(Popularity, CurvesAtTheTotalAreTruncatedAndWritten) {
    CustomerWorld w;
    Panel panel(w);
    PopularityController* p = w.popularity;
    p->curveForBuying = AnimationCurve::Linear(0, 12.9f, 100, 80.9f);
    p->curveForSpawnRate = AnimationCurve::Linear(0, 6.24f, 100, 2.f);
    p->curveForMultipleItems = AnimationCurve::Linear(0, 5.99f, 100, 30);
    p->totalPoints = 0;
    p->CalculatePeopleChances();
    // Chances are cut, not rounded: 12.9 gives 12 and 5.99 gives 5. The rate keeps its fraction.
    EXPECT_EQ(p->chanceForBuying, 12);
    EXPECT_FLOAT_EQ(p->spawningRate, 6.24f);
    EXPECT_EQ(p->buyingMultipleItemsChance, 5);
    EXPECT_EQ(panel.chance->text, "12%");
    EXPECT_EQ(panel.rate->text, "4.2 - 6.2 sec ");
    EXPECT_EQ(panel.multiple->text, "5%");

    // Outside its keys a curve holds the last value.
    p->totalPoints = 500;
    p->CalculatePeopleChances();
    EXPECT_EQ(p->chanceForBuying, 80);
    EXPECT_FLOAT_EQ(p->spawningRate, 2.f);
    EXPECT_EQ(panel.rate->text, "0.0 - 2.0 sec ");
    EXPECT_EQ(p->buyingMultipleItemsChance, 30);
}

TEST(Popularity, EmptyShopGivesZeroTermsAndTheCurvesAtZero) {
    CustomerWorld w;
    Panel panel(w);
    PopularityController* p = w.popularity;
    p->curveForBuying = AnimationCurve::Linear(0, 40, 100, 90);
    p->curveForSpawnRate = AnimationCurve::Linear(0, 8, 100, 3);
    p->curveForMultipleItems = AnimationCurve::Linear(0, 10, 100, 40);
    // A stale total that the recalculation has to replace. If 77 survived, the buying chance would
    // be 78 (40 + 0.77 * 50, cut) and not the curve's 40 at zero.
    p->totalPoints = 77;
    p->SetPularityPoints();
    EXPECT_EQ(p->advertismentPoints, 0);
    EXPECT_EQ(p->sortiment, 0);
    EXPECT_EQ(p->numberOfTables, 0);
    EXPECT_EQ(p->decorationPoints, 0);
    EXPECT_EQ(p->totalPoints, 0);
    EXPECT_EQ(p->chanceForBuying, 40);
    EXPECT_FLOAT_EQ(p->spawningRate, 8);
    EXPECT_EQ(p->buyingMultipleItemsChance, 10);
    for (Text* t : {panel.adv, panel.range, panel.tables, panel.decor, panel.total}) EXPECT_EQ(t->text, "0");
    EXPECT_EQ(panel.label->text, "Popularity points: 0");
    EXPECT_EQ(panel.rate->text, "6.0 - 8.0 sec ");
}
