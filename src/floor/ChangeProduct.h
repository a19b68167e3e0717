#pragma once
#include "platform/Controller.h"

struct Items;
class Image;

// Asks before a stocked table switches to another product, because the old stock is sold back.
class ChangeProduct : public Controller<ChangeProduct> {
public:
    Image* imageProduct1 = nullptr;
    Image* imageProduct2 = nullptr;

    ChangeProduct() = default;
    ChangeProduct(const ChangeProduct& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;

    void SetChange(Items* item1, Items* item2);
    void AcceptChange();
    void DeclineChange();

    bool pending() const { return item2_ != nullptr; }

private:
    void Trigger(const char* set, const char* reset);
    Items* item1_ = nullptr;
    Items* item2_ = nullptr;
};
