#pragma once
#include <cstdint>

#include "platform/Controller.h"

// Asks the player to rate the game, at paced moments, and opens the video-channel prompt.
class RatingController : public Controller<RatingController> {
public:
    float timer = 0;
    int32_t askedTimes = 0;
    bool showYtPop = false;

    void Awake() override;
    void Update() override;

    void AskForRate();
    void ShowRating();
    void AchievementAskRate();
    void DontShowRating();
    void OpenGPlay();
    void AskForYt();
};
