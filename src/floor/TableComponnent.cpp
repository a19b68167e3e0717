/*
 * Keeps one table's product, stock and direction, draws them, and handles customer sales with
 * automatic refill. SetTable and SetItem only store values; SetSprite has to follow before the
 * change is visible. SellItem and AddOneProduct change actualProducts, redraw through SetSpriteNew
 * and signal stockChanged, while RotateTable asks for a save of the floor. SaveItemVisuals and
 * SaveTableVisuals go the other way and copy the placement of the child objects into the product
 * and table records that SetSpriteNew reads.
 */
#include "floor/TableComponnent.h"

#include "chests/LootboxController.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/Links.h"
#include "floor/TableVisualHelper.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/SpriteRenderer.h"
#include "ui/UIController.h"

void TableComponnent::RemapReferences(const CloneMap& m) {
    m.Remap(thisSprite);
    m.Remap(emptyBadge);
    for (auto*& s : itemSprites) m.Remap(s);
    for (auto*& s : tableSprites) m.Remap(s);
}

namespace {
// The slots picked from on a sale or a refill, reused (the main thread's only).
std::vector<TableVisualHelper*>& SlotScratch() {
    // One shared list, so its contents hold only until the next use; GetItemsList clears it before
    // filling.
    static std::vector<TableVisualHelper*> slots;
    return slots;
}
// Keys towards the progress box.
void AddKeys(int32_t keys) {
    // The link takes precedence and the controller is the fallback, so the same keys are not added
    // twice.
    if (Links::addProgress)
        Links::addProgress(keys);
    else if (LootboxController::instance)
        LootboxController::instance->AddProgress(keys);
}
}  // namespace

void TableComponnent::SetTable(Table* tbl, Items* itm, int32_t actProducts, bool ratate, bool refill) {
    table = tbl;
    item = itm;
    actualProducts = actProducts;
    rotated = ratate;
    autoRefill = refill;
}

void TableComponnent::SetItem(Items* setItem) { item = setItem; }

void TableComponnent::SetSprite() { SetSpriteNew(); }

int32_t TableComponnent::Capacity() const { return item ? static_cast<int32_t>(item->positions.size()) : 0; }

int32_t TableComponnent::ShownProductSlots() const {
    int32_t n = 0;
    for (auto* s : itemSprites)
        if (s && s->gameObject->activeSelf()) ++n;
    return n;
}

// Rebuilds the whole picture from the fields: product slots, table layers, then the stock. The
// order matters, since the stock step hides slots that the first step has shown. The choice is
// random on each call, so the gaps may move even when the stock is unchanged.
void TableComponnent::SetSpriteNew() {
    const int32_t capacity = Capacity();

    // Product slots: all of the first `capacity` are laid out and shown, the rest hidden.
    for (size_t j = 0; j < itemSprites.size(); ++j) {
        TableVisualHelper* slot = itemSprites[j];
        if (!slot) continue;
        if (!item || static_cast<int32_t>(j) >= capacity) {
            slot->gameObject->SetActive(false);
            continue;
        }
        if (slot->sprite) slot->sprite->sprite = item->productSprite;
        if (SpriteRenderer* r = slot->GetRenterer()) r->flipX = rotated;
        Vector3 p = item->positions[j];
        // Turning the table mirrors it: a unit at x 0.3 moves to -0.3 and its picture is flipped
        // to match.
        if (rotated) p.x = -p.x;
        slot->transform().localPosition = p;
        slot->transform().localScale = item->scale;
        slot->gameObject->SetActive(true);
    }
    // All slots within the capacity now count as shown; the stock step below measures its
    // difference from this number.
    lastActualProducts = capacity;

    // Layers: the base on the table's own renderer, layer i + 1 on layer slot i.
    const std::vector<SpriteRef>* layers = nullptr;
    if (table) {
        auto it = table->layerSprites.find(0);
        if (it != table->layerSprites.end()) layers = &it->second.layers;
    }
    const int32_t layerCount = layers ? static_cast<int32_t>(layers->size()) : 0;
    if (thisSprite) {
        thisSprite->sprite = layerCount > 0 ? (*layers)[0] : nullptr;
        thisSprite->flipX = rotated;
    }
    for (size_t i = 0; i < tableSprites.size(); ++i) {
        TableVisualHelper* slot = tableSprites[i];
        if (!slot) continue;
        // Layer 0 is on thisSprite, so with 3 layers slots 0 and 1 show layers 1 and 2, and
        // further slots are hidden.
        const int32_t layer = static_cast<int32_t>(i) + 1;
        if (layer < layerCount) {
            if (slot->sprite) slot->sprite->sprite = (*layers)[layer];
            if (SpriteRenderer* r = slot->GetRenterer()) r->flipX = rotated;
            // A layer without a stored position stays where its slot already is.
            if (layer < static_cast<int32_t>(table->layerPos.size()))
                slot->transform().localPosition = table->layerPos[layer];
            slot->gameObject->SetActive(true);
        } else {
            slot->gameObject->SetActive(false);
        }
    }

    // Stock: hide (or show) a random selection so exactly min(stock, capacity) slots stay shown.
    const int32_t s = actualProducts;
    if (s < lastActualProducts) {
        int32_t k = lastActualProducts - s;
        std::vector<TableVisualHelper*>& shown = SlotScratch();
        GetItemsList(true, shown);
        const int32_t n = static_cast<int32_t>(shown.size());
        for (int32_t i = 0; i < n; ++i) {
            float r = Random::value();
            // Picks k of the n slots in one pass with equal chances. To hide 2 of 5, the first
            // slot has a chance of 2/5; the second then has 1/4 if the first was hidden and 2/4 if
            // not. The ratio is 0 once k is used up and reaches 1 when all the remaining slots are
            // needed.
            if (r < static_cast<float>(k) / static_cast<float>(n - i)) {
                shown[i]->gameObject->SetActive(false);
                --k;
            }
        }
    } else if (s > lastActualProducts) {
        // Reached when the stock exceeds the capacity. With 9 units on 8 positions the slots
        // within the capacity are already shown and GetItemsList looks no further, so no ninth
        // unit appears.
        int32_t k = s - lastActualProducts;
        std::vector<TableVisualHelper*>& hidden = SlotScratch();
        GetItemsList(false, hidden);
        const int32_t n = static_cast<int32_t>(hidden.size());
        for (int32_t i = 0; i < n; ++i) {
            float r = Random::value();
            if (static_cast<float>(k) / static_cast<float>(n - i) > r) {
                hidden[i]->gameObject->SetActive(true);
                --k;
            }
        }
    }
    lastActualProducts = s;
    if (emptyBadge) {
        const bool empty = !item || actualProducts <= 0;
        if (emptyBadge->activeSelf() != empty) emptyBadge->SetActive(empty);
    }
}

std::vector<TableVisualHelper*> TableComponnent::GetItemsList(bool active) const {
    std::vector<TableVisualHelper*> out;
    GetItemsList(active, out);
    return out;
}

void TableComponnent::GetItemsList(bool active, std::vector<TableVisualHelper*>& out) const {
    out.clear();
    if (!item) return;
    const size_t capacity = item->positions.size();
    // Stops at the capacity, because slots beyond it are hidden for lack of a position and not
    // because a unit was sold.
    for (size_t j = 0; j < itemSprites.size() && j < capacity; ++j) {
        TableVisualHelper* slot = itemSprites[j];
        if (slot && slot->gameObject->activeSelf() == active) out.push_back(slot);
    }
}

void TableComponnent::RotateTable() {
    rotated = !rotated;
    SetSpriteNew();
    Links::Call(Links::saveGrid);
}

bool TableComponnent::SellItem() {
    if (actualProducts <= 0) {
        Debug::Log("0 produktov");
        return false;
    }
    // The unit leaves the stock before the sale is reported, so the code behind the links already
    // sees the new count.
    actualProducts -= 1;
    SetSpriteNew();
    Links::Call(Links::stockChanged);
    if (Links::productSold) Links::productSold(table, item);
    else Links::Call(Links::soldProduct);

    int32_t amount = item ? MoneyController::GetPrice(item->price) : 0;
    std::optional<Links::SaleInfo> sale;
    if (Links::saleOf) sale = Links::saleOf(item);
    if (sale) {
        AddKeys(sale->keys);
        // A running sale scales the normal selling price: 30 with a factor of 1.5 gives 45. It
        // also sets the number of keys, which is 1 without a sale.
        amount = Mathf::RoundToInt(sale->money * static_cast<float>(amount));
    } else {
        AddKeys(1);
    }
    if (MoneyController::instance) MoneyController::instance->AddMoneyWithoutUpdate(amount);
    // The amount is 0 because the money was added directly on the line above; a sum here would pay
    // the sale twice.
    if (CoinsController::instance) CoinsController::instance->SetCoin(transform().position(), 0);
    // Comes after the income, so the sale can pay for its own replacement: an empty wallet that
    // has just received 30 can buy a unit for 20.
    if (autoRefill) AddOneProduct();
    return true;
}

// Does not check the capacity itself. SellItem calls it right after taking a unit off, so a place
// has just become free; another caller must make sure of that first.
void TableComponnent::AddOneProduct() {
    if (!item) return;
    MoneyController* wallet = MoneyController::instance;
    // A missing wallet is treated like too little money: the stock stays as it is.
    if (!wallet || wallet->money < item->price) {
        Debug::Log("nemas peniaze na autoRefill");
        if (UIController::instance) UIController::instance->MoneySubstract();
        return;
    }
    wallet->SubstractMoneyWithoutUpdate(item->price);
    actualProducts += 1;
    SetSpriteNew();
    Links::Call(Links::stockChanged);
    TurnOnAnimator();
}

void TableComponnent::TurnOnAnimator() {
    if (auto* a = gameObject->GetComponent<Animator>()) a->enabled = true;
}

void TableComponnent::TurnOffAnimator() {
    if (auto* a = gameObject->GetComponent<Animator>()) a->enabled = false;
}

// Writes the active item children of this table into every product in itemsToSave. Their number
// becomes the capacity: 4 active children give 4 positions, and none gives an empty list. A
// product has one picture and one scale, so the last child read decides both.
void TableComponnent::SaveItemVisuals() {
    for (Items* product : itemsToSave) {
        if (!product) continue;
        std::vector<Vector3> positions;
        for (auto& child : gameObject->children()) {
            auto* helper = child->GetComponent<TableVisualHelper>();
            if (!helper || helper->type != HelpType::item || !child->activeSelf()) continue;
            positions.push_back(child->transform().localPosition);
            product->productSprite = helper->GetSprite();
            product->scale = child->transform().localScale;
        }
        product->positions = positions;
    }
}

void TableComponnent::SaveTableVisuals() {
    if (!table) return;
    table->layerPos.clear();
    // Entry 0 stands for the base layer, so that the first child becomes entry 1 and the indexes
    // match those SetSpriteNew uses. Clearing the list first keeps repeated saves from piling up
    // entries.
    table->layerPos.push_back({0, 0, 0});
    for (auto& child : gameObject->children()) {
        auto* helper = child->GetComponent<TableVisualHelper>();
        if (!helper || helper->type != HelpType::table || !child->activeSelf()) continue;
        table->layerPos.push_back(child->transform().localPosition);
    }
}
