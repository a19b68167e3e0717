/*
 * Keeps the decoration catalogue as one list of lock flags, from which the window rows, the golden
 * chest's prices and the saved unlocks are derived. Start settles duplicate and unset IDs, builds
 * one row per entry and then has the chest take its price. Rows are paired with entries by index,
 * so both lists must keep the same order. Unlocking only flips a flag; UpdateDecorationUI has to
 * run afterwards to carry the change to the rows and the chest's price.
 */
#include "progression/CreateDecorUI.h"

#include <algorithm>

#include "chests/LootboxController.h"
#include "content/Decoration.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "progression/DecorationButton.h"

// A data member added to the class must be added here too, or a clone starts with its default
// value.
CreateDecorUI::CreateDecorUI(const CreateDecorUI& o)
    : Controller<CreateDecorUI>(o),
      decorsToFill(o.decorsToFill),
      decorations(o.decorations),
      tableContentHeight(o.tableContentHeight),
      decorContent(o.decorContent),
      UIprefab(o.UIprefab),
      decorButtonList(o.decorButtonList) {}

void CreateDecorUI::RemapReferences(const CloneMap& m) {
    m.Remap(decorContent);
    m.Remap(UIprefab);
    for (auto*& b : decorButtonList) m.Remap(b);
}

void CreateDecorUI::Awake() { PublishInstanceNamed("CreateDecorUI"); }

void CreateDecorUI::Start() {
    FindSameID();
    SetIDs();
    CreateDecorationsUI();
    // The golden chest's prices follow the catalogue from the first frame; a new game never
    // loads the saved unlocks that would refresh them.
    if (LootboxController::instance) LootboxController::instance->SetGoldenBoxPrice();
}

Decoration* CreateDecorUI::GetDecorByID(int32_t id) const {
    for (const auto& d : decorations)
        if (d.decor && d.decor->ID == id) return d.decor;
    Debug::Log("CHYBA ID");
    return nullptr;
}

int32_t CreateDecorUI::GetNumberDecorationsUnlocked() const {
    return static_cast<int32_t>(std::count_if(decorations.begin(), decorations.end(), [](const DecorLock& d) { return !d.locked; }));
}

bool CreateDecorUI::IsEverythingUnlocked() const {
    return std::none_of(decorations.begin(), decorations.end(), [](const DecorLock& d) { return d.locked; });
}

int32_t CreateDecorUI::PriceAt(const std::vector<int32_t>& list, int32_t n) {
    if (list.empty()) return 0;
    // A count past the end stays on the last price: with three prices and n = 5 the index becomes
    // 2.
    int32_t i = std::clamp(n, 0, static_cast<int32_t>(list.size()) - 1);
    return list[static_cast<size_t>(i)];
}

int32_t CreateDecorUI::GetPrice() const {
    if (!LootboxController::instance) return 0;
    return PriceAt(LootboxController::instance->goldenBoxPrice, GetNumberDecorationsUnlocked());
}

int32_t CreateDecorUI::GetBtcPrice() const {
    if (!LootboxController::instance) return 0;
    return PriceAt(LootboxController::instance->goldenBoxPriceBtc, GetNumberDecorationsUnlocked());
}

// The draw is between the first two locked entries in catalogue order, so unlocks roughly follow
// the list: with indices 2, 4 and 7 locked, only 2 or 4 can come up. A single locked entry is
// certain to be picked, and null means none was left.
Decoration* CreateDecorUI::UnlockRandomDecor() {
    std::vector<size_t> locked;
    for (size_t i = 0; i < decorations.size() && locked.size() < 2; ++i)
        if (decorations[i].locked) locked.push_back(i);
    if (locked.empty()) {
        Debug::LogWarning("Every decoration is already unlocked");
        return nullptr;
    }
    size_t pick = locked[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(locked.size())))];
    decorations[pick].locked = false;
    return decorations[pick].decor;
}

void CreateDecorUI::FillDecorationList() {
    decorations.clear();
    for (Decoration* d : decorsToFill) decorations.push_back({d, true});
}

// The earlier of two entries with equal IDs keeps its number and the later one is set to 0, which
// SetIDs reads as unassigned. IDs 5, 5, 2 become 5, 0, 2 here and 5, 6, 2 after SetIDs.
void CreateDecorUI::FindSameID() {
    for (size_t i = 0; i < decorations.size(); ++i)
        for (size_t j = i + 1; j < decorations.size(); ++j)
            if (decorations[i].decor && decorations[j].decor && decorations[i].decor->ID == decorations[j].decor->ID)
                decorations[j].decor->ID = 0;
}

void CreateDecorUI::SetIDs() {
    for (auto& d : decorations) {
        if (!d.decor || d.decor->ID != 0) continue;
        int32_t largest = 0;
        for (const auto& o : decorations)
            if (o.decor) largest = std::max(largest, o.decor->ID);
        d.decor->ID = largest + 1;
    }
}

void CreateDecorUI::CreateDecorationsUI() {
    // Cleared before the rows are destroyed, so UpdateDecorationUI cannot reach a dead row even if
    // this method returns early.
    decorButtonList.clear();
    if (!decorContent) return;
    if (auto* rt = decorContent->GetComponent<RectTransform>())
        rt->sizeDelta = {880.f, tableContentHeight * static_cast<float>(decorations.size())};
    for (auto& child : decorContent->children()) child->Destroy();
    if (!UIprefab) return;
    for (const auto& d : decorations) {
        GameObject* row = Instantiate(*UIprefab, decorContent);
        // Rows stack downwards from the top of the content area.
        if (auto* rt = row->GetComponent<RectTransform>())
            rt->anchoredPosition = {0.f, -tableContentHeight * static_cast<float>(decorButtonList.size())};
        row->SetActive(true);
        auto* b = row->GetComponent<DecorationButton>();
        if (!b) continue;
        decorButtonList.push_back(b);
        b->SetUI(d);
    }
}

void CreateDecorUI::UpdateDecorationUI() {
    for (size_t i = 0; i < decorButtonList.size() && i < decorations.size(); ++i)
        if (decorButtonList[i]) decorButtonList[i]->SetUI(decorations[i]);
    if (LootboxController::instance) LootboxController::instance->SetGoldenBoxPrice();
}

std::vector<int32_t> CreateDecorUI::UnlockedIds() const {
    std::vector<int32_t> ids;
    for (const auto& d : decorations)
        if (d.decor && !d.locked) ids.push_back(d.decor->ID);
    return ids;
}

// Works in both directions: a decoration whose ID is absent from the list is locked again, so an
// empty list locks them all. Listed IDs that match no decoration are ignored.
void CreateDecorUI::SetUnlocked(const std::vector<int32_t>& ids) {
    for (auto& d : decorations)
        if (d.decor) d.locked = std::find(ids.begin(), ids.end(), d.decor->ID) == ids.end();
}
