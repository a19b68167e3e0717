#pragma once
#include <vector>

#include "platform/GameObject.h"

// The phone's Back key (Escape on the desktop): closes the open window; with none open it asks
// whether to quit, and a second Back while asking closes the question.
class BackButton : public Behaviour<BackButton> {
public:
    GameObject* quitPrompt = nullptr;  // the "Quit Shopfront?" question, hidden until asked
    // Pages opened inside a window (the credits in the settings): Back leaves them first.
    std::vector<GameObject*> pages;

    void RemapReferences(const CloneMap& m) override {
        m.Remap(quitPrompt);
        for (auto*& p : pages) m.Remap(p);
    }
    void Update() override;
    void Back();
    void ConfirmQuit();
    void CancelQuit();
};
