#pragma once
#include <cstdint>
#include <string>

#include "platform/AnimationCurve.h"
#include "platform/Controller.h"

class Text;

// Turns the shop's state into popularity points and the three numbers that drive customers:
// the chance to come in, the time between passers-by and the chance of a second purchase.
class PopularityController : public Controller<PopularityController> {
public:
    int32_t advertismentPoints = 0;
    int32_t sortiment = 0;
    int32_t numberOfTables = 0;
    int32_t decorationPoints = 0;
    int32_t totalPoints = 0;
    int32_t chanceForBuying = 0;
    float spawningRate = 0;
    int32_t buyingMultipleItemsChance = 0;
    AnimationCurve curveForBuying;
    AnimationCurve curveForSpawnRate;
    AnimationCurve curveForMultipleItems;

    Text* advertismentPointsText = nullptr;
    Text* sortimentText = nullptr;
    Text* numberOfTablesText = nullptr;
    Text* decorationPointsText = nullptr;
    Text* totalPointsText = nullptr;
    Text* chanceForBuyingText = nullptr;
    Text* spawningRateText = nullptr;
    Text* buyingMultipleItemsChanceText = nullptr;
    Text* textAmmount = nullptr;

    void Awake() override;

    void SetPularityPoints();
    void CalculatePeopleChances();

    // The range term: distinct products on display against the unlocked ones, in percent.
    static int32_t Sortiment(int32_t productsOnDisplay, int32_t unlockedProducts);
    // "4.2 - 6.2 sec ": the interval the spawner draws its waiting time from.
    static std::string SpawningRateText(float spawningRate);
    // One decimal, halves away from zero, as the panel shows numbers.
    static std::string OneDecimal(float value);
};
