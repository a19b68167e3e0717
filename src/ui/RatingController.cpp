/*
 * Counts play time towards a rating prompt and lets achievements bring it forward. A timed request
 * waits until no window is open, and ShowRating does nothing once the "Rated" key exists.
 * Declining and going to the store both write that key.
 */
#include "ui/RatingController.h"

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"
#include "services/AdsController.h"
#include "services/ServiceSettings.h"

#include "ui/UIController.h"

namespace {
bool NoWindowOpen() {
    return !UIController::instance || UIController::instance->actualState == UIState::none;
}
}  // namespace

void RatingController::Awake() { PublishInstanceNamed("RatingController"); }

void RatingController::Update() {
    timer += Time::deltaTime();
    // The first request comes after 520 seconds and the second after a further 640; a count of two
    // ends the timed ones.
    if (askedTimes <= 1 && timer > 520.f + 120.f * static_cast<float>(askedTimes)) AskForRate();
}

void RatingController::AskForRate() {
    if (NoWindowOpen()) {
        timer = 0;
        ++askedTimes;
        ShowRating();
    } else {
        // Puts the next try about ten seconds away instead of on the next frame.
        timer -= 10.f;
    }
}

void RatingController::ShowRating() {
    if (PlayerPrefs::HasKey("Rated")) return;
    if (UIController::instance) UIController::instance->ShowRatingUI();
}

void RatingController::AchievementAskRate() {
    if (timer < 100.f) {
        // An early achievement shortens the wait: 60 seconds become 230.
        timer += 170.f;
    } else {
        timer = 0;
        ++askedTimes;
        ShowRating();
    }
}

void RatingController::DontShowRating() { PlayerPrefs::SetInt("Rated", 1); }

void RatingController::OpenGPlay() {
    // Written before the link is checked, so an empty link ends the asking too.
    PlayerPrefs::SetInt("Rated", 1);
    const std::string& url = ServiceSettings::current().storeUrl;
    if (url.empty()) {
        Debug::Log("Store page link is not set; nothing opened");
        return;
    }
    Application::OpenURL(url);
}

void RatingController::AskForYt() {
    if (AdsController::instance) AdsController::instance->timer -= 30.f;
    PlayerPrefs::SetInt("yt", 1);
    if (UIController::instance) UIController::instance->ShowYtUI();
}
