#pragma once
#include <vector>

#include "platform/GameObject.h"

// An interface group whose members live elsewhere in the hierarchy: scaling the group through
// Scale scales its members with it. Move mode and the tutorial shrink the menu and the side
// buttons this way, and with them the badges and buttons that float over the floor apart from
// those groups. Nothing runs per frame.
class ScaleGroup : public Behaviour<ScaleGroup> {
public:
    std::vector<GameObject*> members;

    void RemapReferences(const CloneMap& m) override;
    // Sets the scale of `group` and, when it carries a ScaleGroup, of every member.
    static void Scale(GameObject* group, float s);
};
