/*
 * Looks paths up afresh in the active scene on every call and keeps no pointers in between. The
 * path queries all go through Find, while ShownButtons walks the tree down from the roots. Without
 * an active scene they answer null, false or empty.
 */
#include "sim/SceneProbe.h"

#include "platform/SceneManager.h"
#include "platform/UI.h"

namespace SceneProbe {
GameObject* Find(const std::string& path) {
    Scene* s = SceneManager::active();
    return s ? s->Find(path) : nullptr;
}

bool Shown(const std::string& path) {
    GameObject* g = Find(path);
    return g && g->activeInHierarchy();
}

bool Tappable(const std::string& path) {
    GameObject* g = Find(path);
    if (!g || !g->activeInHierarchy()) return false;
    auto* sel = g->GetComponent<Selectable>();
    return !sel || sel->IsInteractable();
}

std::string TextOf(const std::string& path) {
    GameObject* g = Find(path);
    if (!g) return "";
    auto* t = g->GetComponent<Text>();
    if (!t) t = g->GetComponentInChildren<Text>();
    return t ? t->text : "";
}

namespace {
void Walk(GameObject* g, std::vector<std::string>& out) {
    // Testing the object's own flag is enough: the walk stops at a hidden parent, so its children
    // are never reached.
    if (!g->activeSelf()) return;
    if (g->GetComponent<Selectable>()) out.push_back(g->Path());
    for (auto& c : g->children()) Walk(c.get(), out);
}
}  // namespace

std::vector<std::string> ShownButtons() {
    std::vector<std::string> out;
    Scene* s = SceneManager::active();
    if (!s) return out;
    for (auto& r : s->roots()) Walk(r.get(), out);
    return out;
}
}  // namespace SceneProbe
