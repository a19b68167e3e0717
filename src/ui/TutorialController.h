#pragma once
#include <cstdint>
#include <vector>

#include "platform/Controller.h"

// The first-run walk through one loop of play: open the shop, buy a table, give it a product,
// fill it, move it, leave move mode. Each step shows one hint; the step moves on when the player
// does the hinted thing (the part that does it advances the step). At the end the game is saved
// for the first time and "tutorial" is set, so it never runs again.
class TutorialController : public Controller<TutorialController> {
public:
    bool isTutorial = false;
    int32_t tutorialStep = 0;
    std::vector<GameObject*> objectsToHide;
    GameObject* buttonShop = nullptr;
    GameObject* moneyLabel = nullptr;
    GameObject* buttonMove = nullptr;
    GameObject* buttonExitMove = nullptr;
    GameObject* FirstTutorial = nullptr;
    GameObject* SecondTutorial = nullptr;
    GameObject* ThirdTutorial = nullptr;
    GameObject* ForthTutorial = nullptr;
    GameObject* FifthTutorial = nullptr;
    GameObject* SixthTutorial = nullptr;
    GameObject* SeventhTutorial = nullptr;
    GameObject* EightTutorial = nullptr;
    GameObject* NinthTutorial = nullptr;

    TutorialController() = default;
    TutorialController(const TutorialController& o) = default;
    ~TutorialController() override;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;

    void StartTutorial();
    void Showtutorial();
    void NextStep();
    void SetStep(int32_t number);
    void HideObjs(bool hide);
    void HideOrShowAllObjs(bool show);

private:
    void EndTutorial();
    std::vector<GameObject*> Hints() const;
};
