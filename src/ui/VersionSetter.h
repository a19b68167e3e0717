#pragma once
#include "platform/GameObject.h"

class Text;

// Writes the application's version into a label.
class VersionSetter : public Behaviour<VersionSetter> {
public:
    Text* text = nullptr;
    VersionSetter() = default;
    VersionSetter(const VersionSetter& o) = default;
    void RemapReferences(const CloneMap& m) override { m.Remap(text); }
    void Awake() override;
};
