#pragma once
#include "platform/Controller.h"

class Image;
class Text;
class Button;
class Toggle;
class ScrollController;
class TableComponnent;
class DecorComponent;

// The edit panel's two pages: stocking a table (its product, stock, prices and the carousel of
// the other products its kind can show) and the decoration page (refund, mirror, sell).
class EditSetProducts : public Controller<EditSetProducts> {
public:
    GameObject* productParent = nullptr;
    ScrollController* scrollScript = nullptr;
    Image* iconOfProduct = nullptr;
    Text* textOfProduct = nullptr;
    Button* RefillButton = nullptr;
    Text* RefillText = nullptr;
    Text* ammountText = nullptr;
    Text* buyPriceText = nullptr;
    Text* sellPriceText = nullptr;
    Button* AddButton = nullptr;
    Text* AddText = nullptr;
    Button* SellButton = nullptr;
    Text* SellTableText = nullptr;
    TableComponnent* tableComp = nullptr;
    DecorComponent* decorComp = nullptr;
    GameObject* tableGO = nullptr;
    GameObject* decorGO = nullptr;
    Text* sellDecorPriceText = nullptr;
    Toggle* refillToggle = nullptr;

    EditSetProducts() = default;
    EditSetProducts(const EditSetProducts& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;

    void SetProducts(TableComponnent* tableObj);
    void SetActiveItem();
    void SetRefill();
    void SetDecor(DecorComponent* decorObj);
    void AutoRefillToggle();
    void RotateTable();
    void RotateDecor();
    void RefillAllProducts();
    void AddOneProduct();
    void SubstractProduct();
    void SellAllProducts();

    // The table in the cell selected by edit mode, or none.
    static TableComponnent* SelectedTable();

private:
    void SaveFloor();
};
