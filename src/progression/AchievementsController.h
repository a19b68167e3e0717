#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "content/Achievement.h"
#include "platform/Controller.h"
#include "platform/Routine.h"
#include "progression/AchievementUI.h"

class Image;
class CreateTablesUI;
struct Table;
struct Items;

// The chain of achievements: the current one's three requirement slots with their bars and skip
// buttons, its reward icons, collection (75 money, then the rewards unlocked), and where a saved
// game resumes.
class AchievementsController : public Controller<AchievementsController> {
public:
    std::array<AchievementUI, 3> achUI{};
    Achievement* actualAchievement = nullptr;
    Achievement* noAchievement = nullptr;
    std::vector<Achievement*> achievements;
    bool achieved = false;
    Image* mainIcon = nullptr;
    GameObject* mainIconParent = nullptr;
    GameObject* mainIconLock = nullptr;
    Image* leftIcon = nullptr;
    GameObject* leftIconParent = nullptr;
    GameObject* leftIconLock = nullptr;
    Image* rightIcon = nullptr;
    GameObject* rightIconParent = nullptr;
    GameObject* rightIconLock = nullptr;
    bool updateSlider = false;
    GameObject* contentNormal = nullptr;
    GameObject* contentNothing = nullptr;
    GameObject* unlockButton = nullptr;
    CreateTablesUI* tablesScript = nullptr;

    AchievementsController() = default;
    AchievementsController(const AchievementsController&) = default;
    void RemapReferences(const CloneMap& m) override;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Identifiers are repaired before the saved game is loaded.
    int ExecutionOrder() const override { return -90; }

    void FindSameID();
    void SetIDs();
    void SetStartAchievement();
    void UpdateUI();
    void UpdateSliders();
    void UnlockAchievement(const ContentRef& achievement);
    void CheckIfAchieved();
    void SetUnlockButton();
    void CheckIfSkip();
    void SetIconScriptable(const ContentRef& scObj, Image* img);
    void OnUnlockClick();
    void UnlockAchievements();
    void AchRewardEnd();
    void NextAchievement();
    Achievement* GetAchievementByID(int32_t id);
    int32_t FindOutAchievement() const;
    int32_t FindTable(const Table* table) const;
    int32_t FindItem(const Items* item) const;
    void LoadAchievements();
    void UnlocknScriptable(const ContentRef& scObj);
    void CheckAchievements();
    // A product sold from a table of this kind: counts for the next shop and for the requirements.
    void WasBought(const Table* table, const Items* item);

    // What the saved record holds: once a collection has been paid, the chain counts as moved on
    // (next achievement, no progress), so a relaunch or a reload before the hand-over neither
    // pays it again nor loses its rewards.
    int32_t SavedAchievementId() const;
    int32_t SavedSlotCount(int slot) const;
    bool collecting() const { return collecting_; }

    // The saved game's restore sequence.
    void Restore(int32_t id, int32_t ach1, int32_t ach2, int32_t ach3);

    // Achievements collected over the whole run, for the run report.
    static inline int collected = 0;

private:
    Routine WaitNextAchievement();
    void SaveProgress();
    void WriteCount(AchievementUI& slot);
    void ShowIcon(Image* icon, GameObject* parent, GameObject* lock, const ContentRef& reward);
    CreateTablesUI* Catalogue() const;
    bool waitingNext_ = false;
    // Paid and waiting for the reward animation and the hand-over to the next achievement.
    bool collecting_ = false;
    Achievement* NextInChain() const;
};
