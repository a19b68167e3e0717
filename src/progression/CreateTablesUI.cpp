/*
 * Holds two lists with lock flags, table kinds and products, which are queried and unlocked by
 * pointer. Start settles the IDs first and then builds one shop row per table; UpdateTableUI later
 * rewrites those rows in the same order. UnlockProgressLoot only chooses rewards, and the flags
 * change in the Unlock methods. Products are reached from a table through tableItems and lead back
 * to it through their table pointer, and different methods use different directions, so the two
 * links must agree.
 */
#include "progression/CreateTablesUI.h"

#include <algorithm>
#include <string>

#include "chests/Loot.h"
#include "content/Items.h"
#include "content/Table.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "progression/TableButton.h"

void CreateTablesUI::RemapReferences(const CloneMap& m) {
    m.Remap(tablePrefabUI);
    m.Remap(tableContent);
}

void CreateTablesUI::Awake() { PublishInstanceNamed("CreateTablesUI"); }

void CreateTablesUI::Start() {
    FindSameID();
    SetIDs();
    CreateTableUI();
}

Table* CreateTablesUI::GetTableByID(int32_t id) const {
    for (const auto& t : tables)
        if (t.table && t.table->ID == id) return t.table;
    Debug::Log("CHYBA ID");
    return nullptr;
}

Items* CreateTablesUI::GetItemByID(int32_t id) const {
    if (id == -1) return nullptr;
    for (const auto& i : items)
        if (i.item && i.item->ID == id) return i.item;
    Debug::Log("CHYBA ID");
    return nullptr;
}

// A product that is not in the list is reported as locked, so UnlockProgressLoot treats it as
// still to be won.
bool CreateTablesUI::CheckIfLocked(const Items* item) const {
    for (const auto& i : items)
        if (i.item == item) return i.locked;
    return true;
}

bool CreateTablesUI::GetItemLockedState(const Items* item) const { return CheckIfLocked(item); }

bool CreateTablesUI::IsTableLocked(const Table* table) const {
    for (const auto& t : tables)
        if (t.table == table) return t.locked;
    return true;
}

int32_t CreateTablesUI::GetAmmountUnlockedItems() const {
    return static_cast<int32_t>(std::count_if(items.begin(), items.end(), [](const ItemLock& i) { return !i.locked; }));
}

// Products count only under an unlocked table. Two open tables with three and one unlocked
// products give 2 + 4 = 6, while an unlocked product of a locked table adds nothing.
int32_t CreateTablesUI::GetUnlockedNum() const {
    int32_t n = 0;
    for (const auto& t : tables) {
        if (t.locked || !t.table) continue;
        ++n;
        for (const auto& i : items)
            if (!i.locked && i.item && i.item->table == t.table) ++n;
    }
    return n;
}

bool CreateTablesUI::IsEverythingUnlocked() const {
    for (const auto& t : tables)
        if (t.locked) return false;
    for (const auto& i : items)
        if (i.locked) return false;
    return true;
}

std::vector<Items*> CreateTablesUI::GetUnlockedItemsList() const {
    std::vector<Items*> out;
    for (const auto& i : items)
        if (!i.locked) out.push_back(i.item);
    return out;
}

void CreateTablesUI::UnlockTable(const Table* table) {
    for (auto& t : tables)
        if (t.table == table) {
            t.locked = false;
            return;
        }
}

void CreateTablesUI::UnlockItem(const Items* item) {
    for (auto& i : items)
        if (i.item == item) {
            i.locked = false;
            return;
        }
}

void CreateTablesUI::UnlockEverything() {
    for (auto& t : tables) t.locked = false;
    for (auto& i : items) i.locked = false;
}

Items* CreateTablesUI::GetCheapestLockedItem(const Table* table) const {
    if (!table) return nullptr;
    Items* best = nullptr;
    for (Items* p : table->tableItems)
        if (p && (!best || p->price < best->price)) best = p;
    return best;
}

// The result is a new table followed by one of its products, a single product of an owned table,
// or nothing. L and U collect the locked and owned tables, LP and UP the locked and owned products
// of the owned tables; products of locked tables enter neither list.
std::vector<Loot> CreateTablesUI::UnlockProgressLoot() {
    std::vector<Table*> L, U;
    std::vector<Items*> LP, UP;
    for (const auto& t : tables) {
        if (!t.table) continue;
        if (t.locked) {
            L.push_back(t.table);
            continue;
        }
        U.push_back(t.table);
        for (Items* p : t.table->tableItems) {
            if (GetItemLockedState(p))
                LP.push_back(p);
            else
                UP.push_back(p);
        }
    }
    std::vector<Loot> result;
    auto newTable = [&](Table* t) {
        result.emplace_back(LootType::table, t);
        result.emplace_back(LootType::item, GetCheapestLockedItem(t));
    };
    // With one table owned, the next is the first locked one in catalogue order, so the second
    // table of a game does not depend on chance.
    if (U.size() == 1 && !L.empty()) {
        newTable(L[0]);
        return result;
    }
    // The share of owned products among the owned kinds; NaN (nothing owned) fails every test.
    const float a = static_cast<float>(UP.size()) / static_cast<float>(UP.size() + LP.size());
    // Every product of the owned tables is unlocked, so only a table is left to give and no chance
    // is rolled.
    if (a >= 1.f && !L.empty()) {
        newTable(L[Random::Range(0, static_cast<int32_t>(L.size()))]);
        return result;
    }
    if (a > 0.28f && !L.empty()) {
        const float d = a > 0.85f ? 3.5f : (a > 0.75f ? 5.5f : 7.5f);
        // The chance of a table grows with the share of tables still locked and the share of
        // products owned. With 4 of 8 tables and half of their products it is 0.5 / 8.5 + 0.5 /
        // 7.5, about 0.13; with 0.8 of the products the divisor drops to 5.5 and the chance is
        // about 0.20.
        const float p = (1.f - static_cast<float>(U.size()) / static_cast<float>(U.size() + L.size())) / 8.5f + a / d;
        if (Random::value() < p) {
            newTable(L[Random::Range(0, static_cast<int32_t>(L.size()))]);
            return result;
        }
    }
    // An empty result means that nothing is left to unlock or that no table is owned yet.
    if (LP.empty()) return result;
    result.emplace_back(LootType::item, LP[Random::Range(0, static_cast<int32_t>(LP.size()))]);
    return result;
}

// Every flag is overwritten with the argument, so earlier unlocks are lost. Products end up
// grouped in table order, which also decides the icons a TableButton shows.
void CreateTablesUI::FillItemsArray(bool locked) {
    std::vector<ItemLock> fresh;
    for (const auto& t : tables) {
        if (!t.table) continue;
        for (Items* p : t.table->tableItems) fresh.push_back({p, locked});
    }
    items = std::move(fresh);
}

// Comparing pointers first lets the same product be listed twice without losing its ID; only
// different products sharing a number are split, the later one getting 0 for SetIDs to replace.
void CreateTablesUI::FindSameID() {
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].item) continue;
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[j].item && items[j].item != items[i].item && items[j].item->ID == items[i].item->ID)
                items[j].item->ID = 0;
    }
}

void CreateTablesUI::SetIDs() {
    for (auto& t : tables) {
        if (!t.table || t.table->ID != 0) continue;
        // The maximum is searched again for each unset entry, so numbers given earlier in this
        // loop count: 3, 0, 0 become 3, 4, 5.
        int32_t maxId = 0;
        for (const auto& o : tables)
            if (o.table) maxId = std::max(maxId, o.table->ID);
        t.table->ID = maxId + 1;
    }
    for (auto& i : items) {
        if (!i.item || i.item->ID != 0) continue;
        int32_t maxId = 0;
        for (const auto& o : items)
            if (o.item) maxId = std::max(maxId, o.item->ID);
        i.item->ID = maxId + 1;
    }
}

void CreateTablesUI::CreateTableUI() {
    if (!tableContent) return;
    if (auto* rt = tableContent->GetComponent<RectTransform>())
        rt->sizeDelta = {650.f, tableContentHeight * static_cast<float>(tables.size())};
    for (auto& child : tableContent->children()) child->Destroy();
    if (!tablePrefabUI) return;
    for (size_t i = 0; i < tables.size(); ++i) {
        const TableLock& t = tables[i];
        GameObject* row = Instantiate(*tablePrefabUI, tableContent);
        // Rows are named after their table so scripts and tests can find them.
        row->name = t.table && !t.table->assetName.empty() ? t.table->assetName : "Row" + std::to_string(i);
        // Stacked from the top of the content area, one row height each.
        if (auto* r = row->GetComponent<RectTransform>()) {
            r->anchorMin = r->anchorMax = {0.5f, 1.f};
            // With a row height of 300 the first row sits at -150 and the second at -450.
            r->anchoredPosition = {0, -(static_cast<float>(i) + 0.5f) * tableContentHeight};
        }
        row->SetActive(true);
        if (auto* b = row->GetComponent<TableButton>()) {
            // The table must be assigned first, because SetTableUI reads it and returns at once
            // when it is null.
            b->tableAsset = t.table;
            b->SetTableUI();
            b->SetLockTable(t.locked);
        }
    }
}

void CreateTablesUI::UpdateTableUI() {
    if (!tableContent) return;
    // Rows already marked as destroyed can still be among the children after a rebuild; counting
    // them would pair the tables with the wrong rows.
    std::vector<TableButton*> rows;
    for (auto& child : tableContent->children())
        if (!child->destroyed())
            if (auto* b = child->GetComponent<TableButton>()) rows.push_back(b);
    for (size_t i = 0; i < tables.size() && i < rows.size(); ++i) {
        rows[i]->tableAsset = tables[i].table;
        rows[i]->SetTableUI();
        rows[i]->SetLockTable(tables[i].locked);
    }
}
