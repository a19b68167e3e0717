/*
 * Applies one uniform scale to a group and to its listed members.
 */
#include "ui/ScaleGroup.h"

void ScaleGroup::RemapReferences(const CloneMap& m) {
    for (auto*& g : members) m.Remap(g);
}

void ScaleGroup::Scale(GameObject* group, float s) {
    if (!group) return;
    group->transform().localScale = {s, s, s};
    // Members are scaled directly; a ScaleGroup on a member is not followed.
    if (auto* g = group->GetComponent<ScaleGroup>())
        for (GameObject* member : g->members)
            if (member) member->transform().localScale = {s, s, s};
}
