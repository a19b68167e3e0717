/*
 * Runs the walk-through as a numbered state machine: steps 0 to 8 each show one hint, and 9 or
 * more ends it. Start begins it when the "tutorial" preference is absent. Other parts reach it
 * through the hooks in Links, which Awake fills and the destructor empties. StartTutorial,
 * NextStep and SetStep all pass through Showtutorial, which applies the current step to the
 * interface.
 */
#include "ui/TutorialController.h"

#include "customers/AIController.h"
#include "economy/MoneyController.h"
#include "floor/EditGrid.h"
#include "floor/Links.h"
#include "persistence/SaveController.h"
#include "platform/Analytics.h"
#include "platform/PlayerPrefs.h"
#include "services/AdsController.h"
#include "ui/RatingController.h"
#include "ui/ScaleGroup.h"
#include "platform/SaveTogether.h"

namespace {
void SetActive(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
void SetScale(GameObject* g, float s) { ScaleGroup::Scale(g, s); }
}  // namespace

TutorialController::~TutorialController() {
    // Only the published instance owns the hooks; destroying another copy must not cut off the
    // live one.
    if (instance != this) return;
    Links::isTutorial = nullptr;
    Links::tutorialStep = nullptr;
    Links::showTutorialStep = nullptr;
}

void TutorialController::RemapReferences(const CloneMap& m) {
    // The copy constructor copies these pointers unchanged, so a new GameObject field has to be
    // added here as well to follow a clone.
    for (auto*& g : objectsToHide) m.Remap(g);
    for (GameObject** g : {&buttonShop, &moneyLabel, &buttonMove, &buttonExitMove, &FirstTutorial, &SecondTutorial,
                           &ThirdTutorial, &ForthTutorial, &FifthTutorial, &SixthTutorial, &SeventhTutorial,
                           &EightTutorial, &NinthTutorial})
        m.Remap(*g);
}

void TutorialController::Awake() {
    if (!PublishInstanceNamed("TutorialController")) return;
    // The parts that hold actions back or advance the step reach the tutorial through these.
    Links::isTutorial = [] { return instance && instance->isTutorial; };
    // The instance is looked up on each call, so without one the answer is step 0 instead of a
    // stale pointer.
    Links::tutorialStep = [] { return instance ? static_cast<int>(instance->tutorialStep) : 0; };
    Links::showTutorialStep = [](int step) {
        if (instance) instance->SetStep(step);
    };
}

void TutorialController::Start() {
    // The key's presence decides, not its value.
    if (!PlayerPrefs::HasKey("tutorial")) StartTutorial();
}

std::vector<GameObject*> TutorialController::Hints() const {
    return {FirstTutorial, SecondTutorial, ThirdTutorial, ForthTutorial, FifthTutorial,
            SixthTutorial, SeventhTutorial, EightTutorial, NinthTutorial};
}

void TutorialController::StartTutorial() {
    isTutorial = true;
    tutorialStep = 0;
    HideOrShowAllObjs(false);
    if (AIController::instance) AIController::instance->stop = true;
    Showtutorial();
}

void TutorialController::NextStep() {
    ++tutorialStep;
    Showtutorial();
}

void TutorialController::SetStep(int32_t number) {
    // Any step can be jumped to: 9 or more ends the tutorial, and a negative number just hides the
    // hints.
    tutorialStep = number;
    Showtutorial();
}

// The argument is the active state itself: false hides the objects and true shows them.
void TutorialController::HideObjs(bool hide) {
    for (GameObject* g : objectsToHide) SetActive(g, hide);
}

void TutorialController::HideOrShowAllObjs(bool show) {
    EditGrid* edit = EditGrid::instance;
    // Showing restores only the two scales; EndTutorial brings back the shop button and the listed
    // objects itself.
    if (show) {
        if (edit) {
            SetScale(edit->MoveModeUIScale, 1);
            SetScale(edit->SecondUIScale, 1);
        }
        return;
    }
    if (edit) {
        SetScale(edit->MoveModeUIScale, 0);
        SetScale(edit->SecondUIScale, 1);
    }
    SetActive(buttonMove, false);
    SetActive(buttonShop, false);
    SetActive(moneyLabel, false);
    HideObjs(false);
}

void TutorialController::Showtutorial() {
    // Clearing every hint first keeps one at most on screen, whatever step came before. Button
    // changes do carry over: buttonMove appears at step 5, so a jump from 4 to 6 leaves it hidden.
    for (GameObject* h : Hints()) SetActive(h, false);
    switch (tutorialStep) {
        case 0: SetActive(FirstTutorial, true); break;
        case 1:
            SetActive(SecondTutorial, true);
            SetActive(buttonShop, true);
            SetActive(moneyLabel, true);
            break;
        case 2:
            SetActive(ThirdTutorial, true);
            SetActive(buttonShop, false);
            break;
        case 3: SetActive(ForthTutorial, true); break;
        case 4: SetActive(FifthTutorial, true); break;
        case 5:
            SetActive(SixthTutorial, true);
            SetActive(buttonMove, true);
            break;
        case 6:
            SetActive(SeventhTutorial, true);
            SetActive(buttonExitMove, false);
            break;
        case 7:
            SetActive(EightTutorial, true);
            SetActive(buttonExitMove, true);
            break;
        case 8: SetActive(NinthTutorial, true); break;
        default:
            // NextStep from step 8 arrives here with 9, the hints already hidden.
            if (tutorialStep >= 9) EndTutorial();
            break;
    }
}

void TutorialController::EndTutorial() {
    if (AdsController::instance) AdsController::instance->showAds = true;
    isTutorial = false;
    SetActive(buttonShop, true);
    HideOrShowAllObjs(true);
    HideObjs(true);
    if (AIController::instance) AIController::instance->stop = false;
    // The flag, the floor and the wallet mean nothing apart: a relaunch with the flag and not the
    // floor would show an empty shop and no tutorial.
    SaveTogether together;
    PlayerPrefs::SetInt("tutorial", 1);
    if (SaveController::instance) {
        SaveController::instance->canSave = true;
        SaveController::instance->Save();
    }
    // Bitcoins picked up during the walk-through are not kept.
    if (MoneyController::instance) {
        MoneyController::instance->bitcoin = 0;
        MoneyController::instance->AddBitcoin(0);
    }
    // Showtutorial is not called after this reset, so the first hint stays hidden.
    tutorialStep = 0;
    if (RatingController::instance) RatingController::instance->timer = 0;
    Analytics::CustomEvent("Tutorial Completed");
}
