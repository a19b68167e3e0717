#pragma once
#include <functional>
#include <vector>

#include "platform/GameObject.h"

// The phone's Back key (Escape on the desktop): closes the open window; with none open it asks
// whether to quit, and a second Back while asking closes the question.
class BackButton : public Behaviour<BackButton> {
public:
    GameObject* quitPrompt = nullptr;  // the "Quit Shopfront?" question, hidden until asked
    // Pages opened inside a window or over the floor (the credits in the settings, the
    // popularity panel): Back leaves them first.
    std::vector<GameObject*> pages;
    // Full-screen covers that own the screen while shown (the restart curtain): Back does
    // nothing to what lies below them.
    std::vector<GameObject*> covers;
    // What opens over the window states (the ad card, the research window over the shop, the
    // question before a product change): each answers Back itself while it is up (true), so the
    // windows below stay as they are.
    std::vector<std::function<bool()>> overlays;

    void RemapReferences(const CloneMap& m) override {
        m.Remap(quitPrompt);
        for (auto*& p : pages) m.Remap(p);
        for (auto*& c : covers) m.Remap(c);
    }
    void Update() override;
    void Back();
    void ConfirmQuit();
    void CancelQuit();
};
