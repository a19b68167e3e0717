#pragma once
#include <cstdint>
#include <vector>

#include "platform/Controller.h"
#include "progression/ItemLock.h"
#include "progression/TableLock.h"

struct Table;
struct Items;
struct Loot;

// The table and product catalogue with lock flags: identifier repair at start, every lock
// query of the game, the progress chest's draw, and the rows of the shop window.
class CreateTablesUI : public Controller<CreateTablesUI> {
public:
    GameObject* tablePrefabUI = nullptr;
    std::vector<TableLock> tables;
    float tableContentHeight = 300.f;
    GameObject* tableContent = nullptr;
    std::vector<ItemLock> items;

    CreateTablesUI() = default;
    CreateTablesUI(const CreateTablesUI& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;
    // Identifiers are repaired before the grid is built and the save is loaded.
    int ExecutionOrder() const override { return -100; }

    Table* GetTableByID(int32_t id) const;
    Items* GetItemByID(int32_t id) const;
    bool CheckIfLocked(const Items* item) const;
    bool GetItemLockedState(const Items* item) const;
    int32_t GetAmmountUnlockedItems() const;
    int32_t GetUnlockedNum() const;
    bool IsEverythingUnlocked() const;
    std::vector<Items*> GetUnlockedItemsList() const;
    void UnlockTable(const Table* table);
    void UnlockItem(const Items* item);
    void UnlockEverything();
    std::vector<Loot> UnlockProgressLoot();
    Items* GetCheapestLockedItem(const Table* table) const;
    void FillItemsArray(bool locked);
    void FindSameID();
    void SetIDs();
    void CreateTableUI();
    void UpdateTableUI();

    // The lock flag of a table kind; true when it is not in the catalogue.
    bool IsTableLocked(const Table* table) const;
};
