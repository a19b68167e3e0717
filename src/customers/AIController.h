#pragma once
#include <cstdint>
#include <vector>

#include "customers/AiBody.h"
#include "customers/AiHead.h"
#include "platform/Controller.h"

// Keeps customers coming on a timer that follows popularity, dresses them, and stops and hides
// them all while the player moves things or follows the tutorial.
class AIController : public Controller<AIController> {
public:
    GameObject* startPoint = nullptr;
    GameObject* endPoint = nullptr;
    GameObject* frontShopPoint = nullptr;
    GameObject* inShopPoint = nullptr;
    GameObject* AIParent = nullptr;
    std::vector<AiHead> menHeads;
    std::vector<AiHead> womenHeads;
    std::vector<AiBody> menBody;
    std::vector<AiBody> womenBody;
    float time = 0;
    float timeToSpawn = 0;
    int32_t previousHead = 50;
    int32_t previousBody = 50;
    bool stop = false;

    void Awake() override;
    void Update() override;

    void SpawnAI();
    AiHead getHead(bool men);
    AiBody getBody(bool men);
    int32_t GetRandomHead(bool men);
    int32_t GetRandomBody(bool men);
    void HideStopAI();
    void ShowStartAI();
    void EndMoveMode();
    void HideBubbles();
};
