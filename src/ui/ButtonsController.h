#pragma once
#include "platform/Controller.h"

class Button;

// Three interface buttons that other parts press from code, as if the player had tapped them.
class ButtonsController : public Controller<ButtonsController> {
public:
    Button* CloseShopButton = nullptr;
    Button* CloseResearchButton = nullptr;
    Button* OpenResearch = nullptr;

    ButtonsController() = default;
    ButtonsController(const ButtonsController& o) = default;
    void RemapReferences(const CloneMap& m) override {
        m.Remap(CloseShopButton);
        m.Remap(CloseResearchButton);
        m.Remap(OpenResearch);
    }
    void Awake() override { PublishInstanceNamed("ButtonsController"); }
};
