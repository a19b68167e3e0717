/*
 * Keeps visited screens in a history whose last entry is the current one, and animates the two
 * screens involved in each step. The length of the history doubles as the drawing order.
 */
#include "ui/MenuManager.h"

#include "platform/Animator.h"
#include "platform/UI.h"

void MenuManager::Awake() { m_navigationHistory = {m_initialScreen}; }

void MenuManager::GoToMenu(GameObject* target) {
    if (!target) return;
    if (!m_navigationHistory.empty()) Animate(m_navigationHistory.back(), false);
    m_navigationHistory.push_back(target);
    Animate(target, true);
}

void MenuManager::GoBack() {
    // The bottom entry stays, so there is a screen to return to.
    if (m_navigationHistory.size() < 2) return;
    // Runs before the pop: with two entries the returning screen gets order 2 and the leaving one
    // then gets 1, beneath it.
    Animate(m_navigationHistory[m_navigationHistory.size() - 2], true);
    GameObject* popped = m_navigationHistory.back();
    m_navigationHistory.pop_back();
    Animate(popped, false);
}

void MenuManager::Animate(GameObject* target, bool direction) {
    if (!target) return;
    target->SetActive(true);
    // The screen on top draws above the ones below it; its animation does the hiding.
    if (Canvas* canvas = target->GetComponent<Canvas>()) canvas->sortingOrder = static_cast<int>(m_navigationHistory.size());
    if (Animator* animator = target->GetComponent<Animator>()) animator->SetBool(m_animationPropertyName, direction);
}
