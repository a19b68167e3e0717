#pragma once
#include "platform/GameObject.h"
#include "platform/Routine.h"

class Text;
class Image;

// The loading screen: waits a moment, then loads a scene in the background with a progress bar.
class LevelLoader : public Behaviour<LevelLoader> {
public:
    Text* progressText = nullptr;
    Image* slider = nullptr;

    LevelLoader() = default;
    LevelLoader(const LevelLoader& o) : Behaviour<LevelLoader>(o), progressText(o.progressText), slider(o.slider) {}
    void RemapReferences(const CloneMap& m) override {
        m.Remap(progressText);
        m.Remap(slider);
    }
    void Start() override;
    void LoadLevel(int sceneIndex);

private:
    Routine LoadAsynchronously(int sceneIndex);
};
