#pragma once
#include <string>
#include <vector>

#include "content/Unlockable.h"
#include "platform/Controller.h"

// The popularity unlockables: one-time purchases that show an object in the shop and add their
// popularity to the advertising points for good.
class UnlockController : public Controller<UnlockController> {
public:
    // The run's own copies of the authored entries: their `unlocked` flags belong to this scene.
    std::vector<Unlockable> unlockable;
    float tableContentHeight = 325;
    GameObject* unlockableContent = nullptr;
    GameObject* UIprefab = nullptr;

    void Awake() override;
    void Start() override;

    void CreateUnlockableUI();
    void UpdateUnlockableUI();
    void Unlock(const std::string& unlockableName);
    std::vector<std::string> GetUnlockedPopularity() const;
    int32_t GetPopularity() const;
};
