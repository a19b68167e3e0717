/*
 * Scores the shop and turns the score into customer odds. SetPularityPoints gathers the terms from
 * the unlocks, the floor grid and the table catalogue, sums them and then calls
 * CalculatePeopleChances, which puts totalPoints through the three curves. Both keep their results
 * in fields as well as writing them to the panel, where a text that isn't set is skipped. The
 * figures are as fresh as the last SetPularityPoints call, since nothing here runs it by itself.
 */
#include "customers/PopularityController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Math.h"
#include "platform/UI.h"

#include "floor/CreateGrid.h"
#include "progression/CreateTablesUI.h"
#include "progression/UnlockController.h"

namespace {
void Write(Text* text, const std::string& value) {
    if (text) text->text = value;
}
}  // namespace

void PopularityController::Awake() {
    if (!PublishInstanceNamed("PopularityController")) return;
}

int32_t PopularityController::Sortiment(int32_t productsOnDisplay, int32_t unlockedProducts) {
    // The catalogue keeps a product unlocked; if it ever does not, count no range at all rather
    // than divide by zero.
    if (unlockedProducts <= 0) return 0;
    float share = static_cast<float>(productsOnDisplay) / static_cast<float>(unlockedProducts);
    // Cut down, not rounded: 3 of 8 products is 37.5 and counts as 37.
    return Mathf::TruncToInt(share * 100.f);
}

void PopularityController::SetPularityPoints() {
    // The terms start from zero so that an absent controller adds nothing, instead of leaving an
    // old value in the sum.
    advertismentPoints = 0;
    if (UnlockController::instance) advertismentPoints = UnlockController::instance->GetPopularity();
    int32_t onDisplay = 0;
    numberOfTables = 0;
    decorationPoints = 0;
    if (CreateGrid* grid = CreateGrid::instance) {
        onDisplay = static_cast<int32_t>(grid->GetItemsList().size());
        numberOfTables = grid->GetTablesCount();
        decorationPoints = grid->GetDecorationsPoints();
    }
    int32_t unlocked = 0;
    if (CreateTablesUI::instance) unlocked = CreateTablesUI::instance->GetAmmountUnlockedItems();
    sortiment = Sortiment(onDisplay, unlocked);
    totalPoints = decorationPoints + advertismentPoints + sortiment + numberOfTables;

    Write(advertismentPointsText, std::to_string(advertismentPoints));
    Write(sortimentText, std::to_string(sortiment));
    Write(numberOfTablesText, std::to_string(numberOfTables));
    Write(decorationPointsText, std::to_string(decorationPoints));
    Write(totalPointsText, std::to_string(totalPoints));
    Write(textAmmount, "Popularity points: " + std::to_string(totalPoints));
    CalculatePeopleChances();
}

void PopularityController::CalculatePeopleChances() {
    float points = static_cast<float>(totalPoints);
    chanceForBuying = Mathf::TruncToInt(curveForBuying.Evaluate(points));
    spawningRate = curveForSpawnRate.Evaluate(points);
    buyingMultipleItemsChance = Mathf::TruncToInt(curveForMultipleItems.Evaluate(points));

    Write(chanceForBuyingText, std::to_string(chanceForBuying) + "%");
    Write(spawningRateText, SpawningRateText(spawningRate));
    Write(buyingMultipleItemsChanceText, std::to_string(buyingMultipleItemsChance) + "%");
}

std::string PopularityController::SpawningRateText(float rate) {
    // These are the bounds AIController draws its wait from, so the 2 has to change in both
    // places.
    return OneDecimal(rate - 2.f) + " - " + OneDecimal(rate) + " sec ";
}

std::string PopularityController::OneDecimal(float value) {
    if (!std::isfinite(value)) return "0.0";
    // Round the number as it reads with seven significant digits, so 0.35 shows 0.4 even though
    // the float lies just below it.
    char buf[32];
    // For 0.35 this writes 3.500000e-01: mantissa becomes 3500000, exponent -1 and shift -6.
    // Adding half of 1000000 and dividing by 1000000 then gives 4 tenths.
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(value));
    bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    int64_t mantissa = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + (*p - '0');
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // value = mantissa * 10^(exponent - 6); tenths = value * 10.
    int shift = exponent - 5;
    int64_t tenths;
    if (shift >= 0) {
        // Up to a shift of 10 the seven-digit mantissa grows to at most 17 digits, which fits
        // int64_t; larger values are printed directly.
        if (shift > 10) {
            std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
            return buf;
        }
        tenths = mantissa;
        for (int i = 0; i < shift; ++i) tenths *= 10;
    } else if (-shift > 8) {
        // Magnitudes under 0.001 land here and would round to zero anyway; this keeps div at 10^8
        // or less.
        tenths = 0;
    } else {
        int64_t div = 1;
        for (int i = 0; i < -shift; ++i) div *= 10;
        tenths = (mantissa + div / 2) / div;
    }
    // Keeps -0.04, which rounds to zero tenths, from reading "-0.0".
    if (tenths == 0) negative = false;
    std::string out = negative ? "-" : "";
    out += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return out;
}
