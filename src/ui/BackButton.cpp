#include "ui/BackButton.h"

#include "platform/Application.h"
#include "platform/Input.h"
#include "ui/UIController.h"

void BackButton::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) Back();
}

void BackButton::Back() {
    if (quitPrompt && quitPrompt->activeSelf()) {
        CancelQuit();
        return;
    }
    for (GameObject* page : pages)
        if (page && page->activeInHierarchy()) {
            page->SetActive(false);
            return;
        }
    UIController* ui = UIController::instance;
    if (ui && ui->actualState != UIState::none) {
        ui->CloseActualWindow();
        return;
    }
    if (quitPrompt) quitPrompt->SetActive(true);
}

void BackButton::ConfirmQuit() {
    if (quitPrompt) quitPrompt->SetActive(false);
    Application::Quit();
}

void BackButton::CancelQuit() {
    if (quitPrompt) quitPrompt->SetActive(false);
}
