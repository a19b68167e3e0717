#pragma once
#include <cstdint>
#include <vector>

#include "platform/Controller.h"

// The chain of shops; when the scene starts it sets up the current one and has the grid built.
class ShopsController : public Controller<ShopsController> {
public:
    struct Shop {
        int32_t sellProducts = 0;
        GameObject* parent = nullptr;
        GameObject* frontShopTransform = nullptr;
        GameObject* inShopTransform = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        bool generateSquares = false;
        int32_t price = 2500;
    };

    std::vector<Shop> shops;
    int32_t actualShop = 0;

    ShopsController() = default;
    ShopsController(const ShopsController& o);
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;
    // After the catalogues have repaired their identifiers (the load looks records up by them).
    int ExecutionOrder() const override { return 100; }

    void SetActualShop();
    // The current shop, or none when the list is empty.
    const Shop* CurrentShop() const;
};
