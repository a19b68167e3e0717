/*
 * Presses Back in a small scene holding just a window controller, the button and a prompt object.
 * One press does one thing: it closes the open window, shows the prompt or hides it, and only the
 * confirmation requests quitting.
 */
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "ui/BackButton.h"
#include "ui/UIController.h"

TEST(BackButton, ClosesTheOpenWindowThenAsksBeforeQuitting) {
    Application::ResetRecords();
    Scene scene(1, "t");
    auto* ui = scene.CreateObject("ui")->AddComponent<UIController>();
    auto* back = scene.CreateObject("back")->AddComponent<BackButton>();
    back->quitPrompt = scene.CreateObject("prompt");
    back->quitPrompt->SetActive(false);
    scene.Begin();
    ui->actualState = UIState::Settings;
    back->Back();
    EXPECT_EQ(ui->actualState, UIState::none);
    EXPECT_FALSE(back->quitPrompt->activeSelf());
    EXPECT_FALSE(Application::quitRequested());

    back->Back();  // nothing open: ask
    EXPECT_TRUE(back->quitPrompt->activeSelf());
    back->Back();  // Back again answers "stay"
    EXPECT_FALSE(back->quitPrompt->activeSelf());
    EXPECT_FALSE(Application::quitRequested());

    // The previous press hid the prompt, so it is opened again before confirming.
    back->Back();
    back->ConfirmQuit();
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetRecords();
}
