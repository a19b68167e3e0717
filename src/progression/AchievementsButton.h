#pragma once
#include "content/ContentRef.h"
#include "platform/GameObject.h"

class Image;
class Text;

// The widget of one requirement slot: icon, two progress fills, name, count and skip button.
class AchievementsButton : public Behaviour<AchievementsButton> {
public:
    ContentRef achievement;
    Image* icon = nullptr;
    Image* radialSlider = nullptr;
    Image* horizonzalSlider = nullptr;
    Text* achName = nullptr;
    Text* achAmmount = nullptr;
    GameObject* skipButton = nullptr;

    AchievementsButton() = default;
    AchievementsButton(const AchievementsButton&) = default;
    void RemapReferences(const CloneMap& m) override;

    // The skip button: completes this requirement for a watched rewarded ad.
    void SkipAchievement();
    // The reward of that ad.
    void RewardAd();
    void SetSkipButton(bool setActive);
};
