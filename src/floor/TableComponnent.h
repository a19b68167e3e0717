#pragma once
#include <cstdint>
#include <vector>

#include "platform/GameObject.h"

class SpriteRenderer;
class TableVisualHelper;
struct Table;
struct Items;

// State and drawing of a placed table: its kind, the product it shows, its stock, mirroring
// and automatic refill. The stock is drawn as a random subset of the product slots.
class TableComponnent : public Behaviour<TableComponnent> {
public:
    SpriteRenderer* thisSprite = nullptr;
    Table* table = nullptr;
    Items* item = nullptr;
    bool rotated = false;
    bool autoRefill = false;
    int32_t actualProducts = 0;
    std::vector<Items*> itemsToSave;
    std::vector<TableVisualHelper*> itemSprites;
    std::vector<TableVisualHelper*> tableSprites;
    Table* tableToSave = nullptr;
    // Shown on the floor while the table has nothing to sell; a look only, never saved.
    GameObject* emptyBadge = nullptr;

    TableComponnent() = default;
    TableComponnent(const TableComponnent& o) = default;
    void RemapReferences(const CloneMap& m) override;

    void SetTable(Table* tbl, Items* itm, int32_t actProducts, bool ratate, bool refill);
    void SetItem(Items* setItem);
    void SetSprite();
    void SetSpriteNew();
    std::vector<TableVisualHelper*> GetItemsList(bool active) const;
    void GetItemsList(bool active, std::vector<TableVisualHelper*>& out) const;  // into `out`
    void RotateTable();
    bool SellItem();
    void AddOneProduct();
    void TurnOnAnimator();
    void TurnOffAnimator();
    void SaveItemVisuals();
    void SaveTableVisuals();

    // Units the table can hold with its product (0 without one).
    int32_t Capacity() const;
    // Number of product slots drawn right now.
    int32_t ShownProductSlots() const;

private:
    int32_t lastActualProducts = 0;
};
