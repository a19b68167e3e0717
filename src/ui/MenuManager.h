#pragma once
#include <string>
#include <vector>

#include "platform/GameObject.h"

// A stack of menu screens with forward and back navigation. Each screen's animator shows or
// hides it through one boolean parameter.
class MenuManager : public Behaviour<MenuManager> {
public:
    std::string m_animationPropertyName = "Open";
    GameObject* m_initialScreen = nullptr;
    std::vector<GameObject*> m_navigationHistory;

    const std::string& AnimationPropertyName() const { return m_animationPropertyName; }
    void AnimationPropertyName(const std::string& v) { m_animationPropertyName = v; }
    GameObject* InitialScreen() const { return m_initialScreen; }
    void InitialScreen(GameObject* v) { m_initialScreen = v; }

    MenuManager() = default;
    MenuManager(const MenuManager& o) = default;
    void RemapReferences(const CloneMap& m) override {
        m.Remap(m_initialScreen);
        for (auto*& g : m_navigationHistory) m.Remap(g);
    }
    void Awake() override;
    void GoToMenu(GameObject* target);
    void GoBack();

private:
    void Animate(GameObject* target, bool direction);
};
