#pragma once
#include "platform/GameObject.h"

// The full-screen curtain; its closing "Reset" animation ends by reloading the game scene.
class StartEnd : public Behaviour<StartEnd> {
public:
    void RestartScene();
};
