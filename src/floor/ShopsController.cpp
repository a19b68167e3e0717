/*
 * Picks the current shop from the stored preference and prepares the scene for it. Start calls
 * SetActualShop, which brings the index into range, shows only that shop's parent object, passes
 * its size to CreateGrid and moves the customers' way points. Building the grid comes last because
 * it depends on the size set before.
 */
#include "floor/ShopsController.h"

#include <string>

#include "customers/AIController.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "platform/PlayerPrefs.h"

ShopsController::ShopsController(const ShopsController& o)
    : Controller<ShopsController>(o), shops(o.shops), actualShop(o.actualShop) {}

void ShopsController::RemapReferences(const CloneMap& m) {
    // The copied list still holds the original's object addresses, so the three pointers of each
    // shop are remapped.
    for (auto& s : shops) {
        m.Remap(s.parent);
        m.Remap(s.frontShopTransform);
        m.Remap(s.inShopTransform);
    }
}

void ShopsController::Awake() { PublishInstanceNamed("ShopsController"); }

void ShopsController::Start() { SetActualShop(); }

// The result points into the shops vector, so don't keep it across a change of that list.
const ShopsController::Shop* ShopsController::CurrentShop() const {
    if (actualShop < 0 || actualShop >= static_cast<int32_t>(shops.size())) return nullptr;
    return &shops[actualShop];
}

void ShopsController::SetActualShop() {
    actualShop = PlayerPrefs::GetInt("actualShop", 0);
    // A damaged preference must not index past the list.
    if (!shops.empty() && (actualShop < 0 || actualShop >= static_cast<int32_t>(shops.size()))) {
        // With 3 shops a stored 7 becomes 2 and a stored -1 becomes 0. The corrected index is not
        // written back to the preference.
        const int32_t clamped = actualShop < 0 ? 0 : static_cast<int32_t>(shops.size()) - 1;
        Debug::LogWarning("stored actualShop " + std::to_string(actualShop) + " is outside the shop list, using " +
                          std::to_string(clamped));
        actualShop = clamped;
    }
    for (auto& s : shops)
        if (s.parent) s.parent->SetActive(false);
    const Shop* shop = CurrentShop();
    if (!shop) {
        Debug::LogWarning("no shops set up");
        return;
    }
    if (shop->parent) shop->parent->SetActive(true);
    if (CreateGrid::instance) {
        CreateGrid::instance->xSize = shop->x;
        CreateGrid::instance->ySize = shop->y;
    }
    // The link needs both points; otherwise the markers are moved directly, each one only if its
    // own pair exists.
    if (Links::moveShopPoints && shop->frontShopTransform && shop->inShopTransform) {
        Links::moveShopPoints(shop->frontShopTransform->transform().position(),
                              shop->inShopTransform->transform().position());
    } else if (AIController* ai = AIController::instance) {
        if (ai->frontShopPoint && shop->frontShopTransform)
            ai->frontShopPoint->transform().SetPosition(shop->frontShopTransform->transform().position());
        if (ai->inShopPoint && shop->inShopTransform)
            ai->inShopPoint->transform().SetPosition(shop->inShopTransform->transform().position());
    }
    if (CreateGrid::instance) CreateGrid::instance->CreateNewGrid();
}
