#include "persistence/SaveLinks.h"

#include "customers/AIController.h"
#include "customers/PopularityController.h"

void SaveLinks::SetPularityPoints() {
    if (setPularityPoints)
        setPularityPoints();
    else if (PopularityController::instance)
        PopularityController::instance->SetPularityPoints();
}

void SaveLinks::HideStopAI() {
    if (hideStopAI)
        hideStopAI();
    else if (AIController::instance)
        AIController::instance->HideStopAI();
}

void SaveLinks::ShowStartAI() {
    if (showStartAI)
        showStartAI();
    else if (AIController::instance)
        AIController::instance->ShowStartAI();
}
