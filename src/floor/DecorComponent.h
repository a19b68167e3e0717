/*
 * Ties a placed object to its Decoration and mirror flag, and to the objects that display them.
 */
#pragma once
#include "platform/GameObject.h"

class SpriteRenderer;
struct Decoration;

// State and drawing of a placed decoration.
class DecorComponent : public Behaviour<DecorComponent> {
public:
    Decoration* decor = nullptr;
    SpriteRenderer* sprite = nullptr;
    GameObject* spriteTransform = nullptr;
    bool rotated = false;

    DecorComponent() = default;
    DecorComponent(const DecorComponent& o) = default;
    void RemapReferences(const CloneMap& m) override {
        // `decor` is left out because it points at content data, not at a cloned object.
        m.Remap(sprite);
        m.Remap(spriteTransform);
    }

    void SetSprite();
    void RotateDecor();
    void AssignDecor();
};
