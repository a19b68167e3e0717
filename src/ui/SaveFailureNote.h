#pragma once
#include <string>

#include "platform/GameObject.h"

class Text;

// A short note at the top of the screen while saving keeps failing (a full or failing disk), with
// the system's reason, so the player knows before closing the game that progress is not kept.
// Hidden again as soon as the writer catches up.
class SaveFailureNote : public Behaviour<SaveFailureNote> {
public:
    GameObject* note = nullptr;  // shown while failing
    Text* label = nullptr;
    float checkEvery = 0.5f;  // seconds of real time between looks at the writer
    int minFailedTries = 3;   // one failed try is retried at once; only a run of them is shown

    SaveFailureNote() = default;
    SaveFailureNote(const SaveFailureNote& o) = default;
    void RemapReferences(const CloneMap& m) override {
        m.Remap(note);
        m.Remap(label);
    }
    void Update() override;
    // Looks at the writer now.
    void Check();
    static std::string Format(const std::string& reason);

private:
    float sinceCheck_ = 0;
};
