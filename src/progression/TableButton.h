#pragma once
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

class Text;
class Image;
struct Table;

// One row of the shop window: a table kind, its price and up to four of its products.
class TableButton : public Behaviour<TableButton> {
public:
    Table* tableAsset = nullptr;
    Text* tableText = nullptr;
    Text* price = nullptr;
    Image* sprite = nullptr;
    GameObject* productPrefab = nullptr;
    GameObject* productParent = nullptr;
    std::vector<Image*> productsImages;
    GameObject* lockedTable = nullptr;
    GameObject* unlockedTable = nullptr;
    Color colorLocked{0.55f, 0.55f, 0.55f, 1};
    Color colorUnlocked{1, 1, 1, 1};

    TableButton() = default;
    TableButton(const TableButton& o) = default;
    void RemapReferences(const CloneMap& m) override;

    void SetTableUI();
    void SetLockTable(bool locked);
    void BuyTable();
    void GoToReasearch();
};
