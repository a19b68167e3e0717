#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AnimationCurve.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

// Values the scene sets up on its controllers (assets/content/scene.json). Less common values
// stay in `raw` and are read from there by whoever needs them.
struct SceneSettings {
    struct Gradient {
        Color from = Color::white();
        Color to = Color::white();
    };

    // Customers.
    int32_t customerPoolSize = 8;
    float minSpeed = 1.3f;
    float maxSpeed = 1.9f;
    Vector3 streetStart{-6, -2.5f, 0};  // grid frame
    Vector3 streetEnd{16, -2.5f, 0};

    // Popularity: the three curves over total points and the results before the first count.
    AnimationCurve curveForBuying;
    AnimationCurve curveForSpawnRate;
    AnimationCurve curveForMultipleItems;
    int32_t chanceForBuying = 50;
    float spawningRate = 6;
    int32_t buyingMultipleItemsChance = 10;

    // Wallet and coins.
    int32_t startMoney = 0;
    int32_t startBitcoin = 0;
    float coinSpeed = 6;
    int32_t coinPoolSize = 5;

    // Sales.
    Color saleColor = Color::white();
    float saleTime = 180;
    float premiumSaleTime = 180;

    // Loot chests.
    std::vector<int32_t> goldenBoxPrice;
    std::vector<int32_t> goldenBoxPriceBtc;
    int32_t actualGoal = 5;
    float speedSlider = 5;
    int32_t lootCardSlots = 3;
    Gradient bronzeChest, silverChest, goldChest, promoChest;
    Color bronzeSlider, silverSlider, goldSlider, promoSlider;
    Color moneyIconColor{0, 1, 0, 1};
    Color bitcoinIconColor{1, 0, 0, 1};
    Color keysIconColor{0.5f, 0.5f, 0.5f, 1};
    Gradient keysGradient, moneyGradient, bitcoinGradient, tableGradient, itemGradient, decorGradient;
    SpriteRef moneySprite = nullptr;
    SpriteRef keySprite = nullptr;
    SpriteRef btcSprite = nullptr;

    // Templates: slots of the placed table, the cell's grid-line picture, the coin, the bubble.
    int32_t tableProductSlots = 6;
    int32_t tableLayerSlots = 2;
    SpriteRef gridSprite = nullptr;
    SpriteRef coinSprite = nullptr;
    SpriteRef bubbleSprite = nullptr;
    SpriteRef correctSprite = nullptr;
    SpriteRef wrongSprite = nullptr;
    SpriteRef questionMarkSprite = nullptr;
    SpriteRef questionmarkSprite = nullptr;  // the wish shown when the shop has no table at all
    SpriteRef streetSprite = nullptr;    // road tile below the shops
    SpriteRef sidewalkSprite = nullptr;  // pavement tile between the road and the shop front

    // Interface.
    float tableContentHeight = 325;   // shop window row
    float decorContentHeight = 325;   // decoration window row
    float unlockContentHeight = 325;  // unlockables window row
    float researchContentHeight = 300;  // research window row
    Color colorLocked{0.6f, 0.6f, 0.6f, 1};
    Color colorUnlocked = Color::white();
    // The bitcoin offer's ladder: slots reached and not yet reached (white prices on both).
    Color watchedSlotColor = Color::FromHex(0x00806E);
    Color notWatchedSlotColor = Color::FromHex(0x55606E);
    float carouselSpeed = 8;
    int32_t productButtons = 6;  // product buttons of the stocking panel
    SpriteRef logoSprite = nullptr;    // loading screen
    SpriteRef adCardSprite = nullptr;  // background of the in-house video ad

    // Sound.
    float musicVolume = 0.4f;
    float soundVolume = 0.4f;
    std::string coinClip = "coin";
    std::string buttonClip = "button";
    std::string buttonFillClip = "button_fill";
    std::vector<std::string> humanGood;
    std::vector<std::string> humanBad;
    std::string musicClip = "music";

    nlohmann::json raw = nlohmann::json::object();
};
