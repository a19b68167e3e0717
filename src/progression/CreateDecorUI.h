#pragma once
#include <cstdint>
#include <vector>

#include "platform/Controller.h"
#include "progression/DecorLock.h"

class DecorationButton;
struct Decoration;

// The decoration catalogue: lock flags, identifier repair at start, the rows of the decoration
// window, the golden chest's prices and its unlock of the next decoration.
class CreateDecorUI : public Controller<CreateDecorUI> {
public:
    std::vector<Decoration*> decorsToFill;
    std::vector<DecorLock> decorations;
    float tableContentHeight = 325;
    GameObject* decorContent = nullptr;
    GameObject* UIprefab = nullptr;
    std::vector<DecorationButton*> decorButtonList;

    CreateDecorUI() = default;
    CreateDecorUI(const CreateDecorUI& o);
    void RemapReferences(const CloneMap& m) override;

    void Awake() override;
    void Start() override;
    // Identifiers are repaired before the saved floor refers to them.
    int ExecutionOrder() const override { return -100; }

    Decoration* GetDecorByID(int32_t id) const;
    int32_t GetNumberDecorationsUnlocked() const;
    bool IsEverythingUnlocked() const;
    int32_t GetPrice() const;
    int32_t GetBtcPrice() const;
    Decoration* UnlockRandomDecor();
    void FillDecorationList();
    void FindSameID();
    void SetIDs();
    void CreateDecorationsUI();
    void UpdateDecorationUI();

    // The element at index n of a price list, n held inside the list; 0 for an empty list.
    static int32_t PriceAt(const std::vector<int32_t>& list, int32_t n);
    // For the saved game: unlocked IDs in catalogue order, and the flags from such a list.
    std::vector<int32_t> UnlockedIds() const;
    void SetUnlocked(const std::vector<int32_t>& ids);
};
