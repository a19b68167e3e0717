#include "ui/BackButton.h"

#include "floor/EditGrid.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "ui/UIController.h"

void BackButton::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) Back();
}

void BackButton::Back() {
    for (auto& overlay : overlays)
        if (overlay && overlay()) return;
    for (GameObject* cover : covers)
        if (cover && cover->activeInHierarchy()) return;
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
        // The stocking panel closes as its close button closes it: the selection ends and the
        // camera zooms out (and the tutorial's stocking steps keep it open).
        if (ui->actualState == UIState::Edit && EditGrid::instance) {
            EditGrid::instance->CancelEditMode();
            return;
        }
        // These two close only through their own close buttons; Back is one more of those, or
        // the key would do nothing at all while they are up.
        if (ui->actualState == UIState::BitcoinAdd) {
            ui->HideBitcoinAddUI();
            return;
        }
        if (ui->actualState == UIState::Apologize) {
            ui->HideApologizeUI();
            return;
        }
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
