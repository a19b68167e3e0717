#pragma once
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

class Text;
class Image;
class Button;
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
    // The row's buy control (on the unlocked look) and research link (on the locked look);
    // wired when the row wakes, since copied buttons keep no listeners.
    Button* buyButton = nullptr;
    Button* researchButton = nullptr;

    TableButton() = default;
    TableButton(const TableButton& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;

    void SetTableUI();
    void SetLockTable(bool locked);
    void BuyTable();
    void GoToReasearch();
};
