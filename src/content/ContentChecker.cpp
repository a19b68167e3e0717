/*
 * Validates the loaded game content and reports each problem with its file, entry and reason,
 * changing nothing in the content. Run starts from the problems found while loading, then lets one
 * method per content area append its own through Add. Identifiers are put through the same repair
 * the game applies at start, so the messages can name the number an entry would really get.
 * Missing records and sprites are tested before they are read, so one broken entry does not keep
 * the rest from being checked.
 */
#include "content/ContentChecker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "content/ContentStore.h"
#include "platform/AssetReader.h"
#include "platform/FileIO.h"

namespace {
using Assets::SafeRelative;

// Up to six significant digits without trailing zeros, so 0.5 prints as 0.5 and 3 as 3; the
// longest such text fits the buffer.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
std::string Vec(Vector3 v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

// The wallet's bitcoin price: truncate(price / 20) - 2.
int ConvertToBitcoin(int price) { return price / 20 - 2; }

bool IsHalfInteger(float v) {
    // floor rounds down for negative numbers too, so -0.5 gives -0.5 - (-1) = 0.5 and counts as a
    // half like 2.5 does.
    float f = v - std::floor(v);
    return std::fabs(f - 0.5f) < 1e-4f;
}

// Width and height from a PNG header; false when the file is not a PNG.
bool PngSize(const std::string& bytes, uint32_t& w, uint32_t& h) {
    // The size ends at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk type, then 4
    // each for width and height.
    if (bytes.size() < 24) return false;
    const unsigned char* head = reinterpret_cast<const unsigned char*>(bytes.data());
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // IHDR has to be the first chunk of a PNG; without it the bytes read below would not be a
    // size.
    if (!std::equal(sig, sig + 8, head) || std::string(reinterpret_cast<const char*>(head + 12), 4) != "IHDR") return false;
    // PNG numbers are stored with the highest byte first: 0, 0, 1, 0 is 256. Each byte is widened
    // to unsigned before the shift, because shifting a high byte as a signed int could overflow.
    w = (uint32_t(head[16]) << 24) | (uint32_t(head[17]) << 16) | (uint32_t(head[18]) << 8) | head[19];
    h = (uint32_t(head[20]) << 24) | (uint32_t(head[21]) << 16) | (uint32_t(head[22]) << 8) | head[23];
    return true;
}

}  // namespace

// Works on its own copy and fills every 0 with one more than the largest ID so far. {3, 3, 0}
// becomes {3, 4, 5} when duplicates are dropped and {3, 3, 4} when they are not.
std::vector<int> ContentChecker::RepairIDs(std::vector<int> ids, bool dropDuplicates) {
    if (dropDuplicates)
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j)
                if (ids[i] == ids[j]) ids[j] = 0;
    // Runs after duplicates were set to 0, so the later copies get a new ID and the first one
    // keeps its own.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != 0) continue;
        // Searched again for each gap, so an ID handed out a moment ago counts too and two gaps
        // never get the same number. The gap's own 0 takes part, so a new ID is at least 1 even
        // among negative ones.
        int largest = 0;
        bool any = false;
        for (int v : ids) {
            if (!any || v > largest) largest = v;
            any = true;
        }
        ids[i] = largest + 1;
    }
    return ids;
}

void ContentChecker::Add(const std::string& file, const std::string& entry, const std::string& message) {
    problems_.push_back({file, entry, message});
}

std::vector<ContentProblem> ContentChecker::Run() {
    // Assigning starts the list afresh, so running the check again does not double the entries.
    problems_ = store_.loadProblems();
    CheckTables();
    CheckDecorations();
    CheckShops();
    CheckUnlockables();
    CheckAchievements();
    CheckBundles();
    CheckCustomers();
    CheckSettings();
    CheckSpriteFiles();
    CheckSounds();
    return problems_;
}

void ContentChecker::CheckTables() {
    const char* file = "tables.json";
    const auto& tables = store_.tables();
    const auto& items = store_.items();
    const auto& s = store_.settings();

    if (tables.size() < 2)
        Add(file, "(file)", "the catalogue needs at least 2 table kinds, found " + std::to_string(tables.size()));

    // Identifiers, as the catalogue repairs them: table duplicates are not repaired at all.
    std::vector<int> tableIds, itemIds;
    for (auto* t : tables) tableIds.push_back(t->ID);
    for (auto* p : items) itemIds.push_back(p->ID);
    // Zeros are filled but equal IDs stay equal, which is what lets the comparison below find
    // them.
    auto fixedTables = RepairIDs(tableIds, false);
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tableIds[i] < 0) Add(file, tables[i]->assetName, "ID " + std::to_string(tableIds[i]) + " is negative");
        // Comparing only with earlier entries reports each pair once, under the later table.
        for (size_t j = 0; j < i; ++j)
            if (fixedTables[i] == fixedTables[j])
                Add(file, tables[i]->assetName,
                    "ID " + std::to_string(fixedTables[i]) + " is also the ID of table " + tables[j]->assetName +
                        " (table IDs are not repaired at start)");
    }
    // Here duplicates are repaired, so the clash has to be looked for in the original IDs, and the
    // repaired list only supplies the new number for the message.
    auto fixedItems = RepairIDs(itemIds, true);
    for (size_t i = 0; i < items.size(); ++i) {
        // The table name is left off when the product has no table, which is reported further
        // down.
        const std::string entry = (items[i]->table ? items[i]->table->assetName + "/" : "") + items[i]->assetName;
        if (itemIds[i] < 0)
            Add(file, entry, "ID " + std::to_string(itemIds[i]) + " is negative (saved games use -1 for no product)");
        for (size_t j = 0; j < i; ++j)
            if (itemIds[i] != 0 && itemIds[i] == itemIds[j])
                Add(file, entry,
                    "ID " + std::to_string(itemIds[i]) + " repeats the ID of product " + items[j]->assetName +
                        "; at start it becomes " + std::to_string(fixedItems[i]) +
                        " and saved games holding the old ID load the other product");
    }

    // Names are collected across the whole catalogue, so two products of different tables also
    // clash. Empty names are not compared.
    std::set<std::string> tableNames, itemNames;
    bool anyStart = false;
    // Table prices may stay equal from one entry to the next but not fall; the first table has
    // nothing to be compared with.
    int lastTablePrice = 0;
    for (size_t ti = 0; ti < tables.size(); ++ti) {
        const Table* t = tables[ti];
        const std::string& te = t->assetName;
        if (!t->assetName.empty() && !tableNames.insert(t->assetName).second)
            Add(file, te, "asset name is used by another table");
        if (t->Name.empty()) Add(file, te, "\"Name\" is empty");
        if (t->price <= 0) Add(file, te, "price must be above 0, is " + std::to_string(t->price));
        if (ti > 0 && t->price < lastTablePrice)
            Add(file, te,
                "price " + std::to_string(t->price) + " is below the previous table's " + std::to_string(lastTablePrice) +
                    " (prices rise through the catalogue)");
        lastTablePrice = t->price;
        if (!t->Icon) Add(file, te, "has no \"Icon\"");

        auto key0 = t->layerSprites.find(0);
        // The checks in the other branch subtract 1 from the number of layers, which would wrap
        // around for an empty list.
        if (key0 == t->layerSprites.end() || key0->second.layers.empty()) {
            Add(file, te, "\"layerSprites\" needs key 0 with at least the base sprite");
        } else {
            const auto& layers = key0->second.layers;
            for (size_t k = 0; k < layers.size(); ++k)
                if (!layers[k]) Add(file, te, "layer " + std::to_string(k) + " of key 0 has no sprite");
            // The number of layers above the base that have a slot. With 5 layers and 3 slots, 4
            // lie above the base and 3 are drawn. A negative slot count is raised to 0 first,
            // since as an unsigned number it would become huge.
            size_t drawn = std::min(layers.size() - 1, static_cast<size_t>(std::max(0, s.tableLayerSlots)));
            if (layers.size() - 1 > drawn)
                Add(file, te,
                    std::to_string(layers.size() - 1) + " layers above the base, but the table template has only " +
                        std::to_string(s.tableLayerSlots) + " layer slots");
            // Positions are indexed like the layers, so 3 drawn layers need entries 1 to 3, a list
            // of at least 4. Layers without a slot need none.
            for (size_t k = 1; k <= drawn; ++k)
                if (k >= t->layerPos.size())
                    Add(file, te, "\"layerPos\" has no entry for layer " + std::to_string(k));
        }

        if (t->tableItems.empty()) Add(file, te, "has no products");
        int lastPrice = 0;
        bool startItem = false;
        for (size_t pi = 0; pi < t->tableItems.size(); ++pi) {
            const Items* p = t->tableItems[pi];
            const std::string pe = te + "/" + p->assetName;
            // The link has to hold in both directions: the table lists the product and the product
            // names the table. The loop after the tables tests the other direction.
            if (p->table != t)
                Add(file, pe, "is listed by " + te + " but names " + (p->table ? p->table->assetName : "no table") +
                                  " as its table");
            // Catches both a product missing from the catalogue and one entered twice.
            if (std::count(items.begin(), items.end(), p) != 1)
                Add(file, pe, "must appear exactly once in the product catalogue");
            if (!p->assetName.empty() && !itemNames.insert(p->assetName).second)
                Add(file, pe, "asset name is used by another product");
            if (p->Name.empty()) Add(file, pe, "\"Name\" is empty");
            if (p->price <= 0) Add(file, pe, "price must be above 0, is " + std::to_string(p->price));
            if (pi > 0 && p->price < lastPrice)
                Add(file, pe, "price " + std::to_string(p->price) + " is below the previous product's " +
                                  std::to_string(lastPrice));
            lastPrice = p->price;
            if (!p->Icon) Add(file, pe, "has no \"Icon\"");
            if (!p->productSprite) Add(file, pe, "has no \"productSprite\" for the table's slots");
            if (p->positions.empty()) Add(file, pe, "has no slot positions: a table stocked with it could never hold a unit");
            // Each position holds one unit, so the number of positions is the capacity and must
            // fit the slots of the template.
            if (static_cast<int>(p->positions.size()) > s.tableProductSlots)
                Add(file, pe,
                    "capacity " + std::to_string(p->positions.size()) + " is more than the " +
                        std::to_string(s.tableProductSlots) + " product slots of the table template");
            if (p->scale.x == 0 || p->scale.y == 0) Add(file, pe, "slot \"scale\" " + Vec(p->scale) + " draws nothing");
            // Remembers that this table has something to sell from the start, for the test after
            // the loop.
            if (!store_.StartsLocked(p)) {
                startItem = true;
                if (store_.StartsLocked(t)) Add(file, pe, "starts unlocked while its table starts locked");
            }
        }
        // Only an unlocked table with an unlocked product makes a new game playable; an unlocked
        // product in a locked table does not count towards it.
        if (!store_.StartsLocked(t)) {
            if (startItem) anyStart = true;
            else Add(file, te, "starts unlocked but none of its products does");
        }
    }
    for (auto* p : items)
        if (!p->table || std::find(p->table->tableItems.begin(), p->table->tableItems.end(), p) == p->table->tableItems.end())
            Add(file, p->assetName, "is not listed by the table it names");
    if (!tables.empty() && !anyStart)
        Add(file, "(file)", "a new game needs at least one unlocked table kind with an unlocked product");

    // The progress box sizes its goal from the number of tables and products; outside 2..86 the
    // goal falls below 1.
    size_t unlockables = tables.size() + items.size();
    if (unlockables < 2 || unlockables > 86)
        Add(file, "(file)", std::to_string(unlockables) + " tables and products; the key box needs 2 to 86");
}

void ContentChecker::CheckDecorations() {
    const char* file = "decorations.json";
    const auto& decors = store_.decorations();
    std::vector<int> ids;
    for (auto* d : decors) ids.push_back(d->ID);
    // Repeated IDs are replaced here as they are for products, so the test below uses the original
    // IDs and shows the repaired one.
    auto fixed = RepairIDs(ids, true);
    std::set<std::string> names;
    for (size_t i = 0; i < decors.size(); ++i) {
        const Decoration* d = decors[i];
        const std::string& e = d->assetName;
        if (ids[i] < 0) Add(file, e, "ID " + std::to_string(ids[i]) + " is negative");
        for (size_t j = 0; j < i; ++j)
            if (ids[i] != 0 && ids[i] == ids[j])
                Add(file, e,
                    "ID " + std::to_string(ids[i]) + " repeats the ID of decoration " + decors[j]->assetName +
                        "; at start it becomes " + std::to_string(fixed[i]));
        if (!e.empty() && !names.insert(e).second) Add(file, e, "asset name is used by another decoration");
        if (d->Name.empty()) Add(file, e, "\"Name\" is empty");
        // The division drops the remainder: 60 / 20 - 2 is 1, while 59 / 20 - 2 is 0 and the
        // decoration would cost no bitcoin.
        if (ConvertToBitcoin(d->price) < 1)
            Add(file, e,
                "price " + std::to_string(d->price) + " gives a bitcoin price of " +
                    std::to_string(ConvertToBitcoin(d->price)) + "; it must be at least 60 so that buying costs 1 or more");
        if (d->popularity < 0) Add(file, e, "popularity " + std::to_string(d->popularity) + " is negative");
        if (!d->Icon) Add(file, e, "has no \"Icon\"");
        if (d->decorScale.x == 0 || d->decorScale.y == 0)
            Add(file, e, "\"decorScale\" " + Vec(d->decorScale) + " draws nothing");
    }
}

void ContentChecker::CheckShops() {
    const char* file = "shops.json";
    const auto& shops = store_.shops();
    if (shops.empty()) Add(file, "(file)", "the chain needs at least one shop");
    std::set<std::string> names;
    for (size_t i = 0; i < shops.size(); ++i) {
        const ShopData* s = shops[i];
        const std::string& e = s->assetName;
        if (!e.empty() && !names.insert(e).second) Add(file, e, "asset name is used by another shop");
        if (s->x < 1 || s->y < 1)
            Add(file, e, "grid " + std::to_string(s->x) + "x" + std::to_string(s->y) + " has no cells");
        // These rules compare with the shop before, so the first shop is exempt.
        if (i > 0) {
            const ShopData* p = shops[i - 1];
            // The saved floor is placed in the same cells after a move, so grids never shrink.
            if (s->x < p->x || s->y < p->y)
                Add(file, e,
                    "grid " + std::to_string(s->x) + "x" + std::to_string(s->y) + " is smaller than the previous shop's " +
                        std::to_string(p->x) + "x" + std::to_string(p->y));
            // Starts with the third shop, because the first shop's sellProducts is held to no rule
            // and is no basis for a comparison.
            if (i > 1 && s->sellProducts < p->sellProducts)
                Add(file, e,
                    "sellProducts " + std::to_string(s->sellProducts) + " is below the previous shop's " +
                        std::to_string(p->sellProducts));
            if (s->sellProducts < 1)
                Add(file, e, "sellProducts must be at least 1, is " + std::to_string(s->sellProducts));
        }
        if (s->price < 0) Add(file, e, "price " + std::to_string(s->price) + " is negative");
        // The entrance must sit on a grid line of the lower edge. A shop 6 cells wide allows x =
        // -0.5, 0.5 and so on up to 5.5. The small tolerance allows for rounding in the stored
        // decimals.
        const Vector3 in = s->inShopPoint;
        if (std::fabs(in.y + 0.5f) > 1e-4f || !IsHalfInteger(in.x) || in.x < -0.5f || in.x > s->x - 0.5f)
            Add(file, e,
                "inShopPoint " + Vec(in) + " must lie on the entrance line y = -0.5 at a grid-line x from -0.5 to " +
                    Num(s->x - 0.5f));
        if (s->frontShopPoint.y >= -0.5f)
            Add(file, e, "frontShopPoint " + Vec(s->frontShopPoint) + " must lie in front of the shop (y below -0.5)");
        if (!s->parentSprite) Add(file, e, "has no \"parentSprite\" (the shop's picture)");
        if (!s->floorSprite) Add(file, e, "has no \"floorSprite\"");
        // The square sprite is required only of shops that generate their floor squares.
        if (s->generateSquares && !s->floorSquareSprite)
            Add(file, e, "generates floor squares but has no \"floorSquareSprite\"");
        const CameraBounds& c = s->camera;
        // Written as a negated condition so that a value that is not a number is reported as well.
        if (!(c.zoomOutMin > 0 && c.zoomOutMin < c.zoomOutMax))
            Add(file, e, "camera zoom range " + Num(c.zoomOutMin) + " .. " + Num(c.zoomOutMax) + " is empty");
        // Both ends of the zoom range are tested; the rectangles between them are interpolated, so
        // they are in order when both ends are.
        if (c.minXminZoom > c.maxXminZoom || c.minYminZoom > c.maxYminZoom || c.minXmaxZoom > c.maxXmaxZoom ||
            c.minYmaxZoom > c.maxYmaxZoom)
            Add(file, e, "a camera rectangle has its minimum above its maximum");
    }
}

void ContentChecker::CheckUnlockables() {
    const char* file = "unlockables.json";
    std::set<std::string> names;
    for (const Unlockable* u : store_.unlockables()) {
        // The conditional yields a temporary string, whose life the reference extends to the end
        // of the loop body.
        const std::string& e = u->name.empty() ? std::string("(unnamed)") : u->name;
        if (u->name.empty()) Add(file, e, "has no name; purchases are saved by name");
        else if (!names.insert(u->name).second) Add(file, e, "name is used twice; purchases are saved by name");
        // The same rule as for decorations: a price from 40 to 59 would come out as 0 bitcoins,
        // and a lower one as a negative price.
        if (ConvertToBitcoin(u->price) < 1)
            Add(file, e,
                "price " + std::to_string(u->price) + " gives a bitcoin price of " +
                    std::to_string(ConvertToBitcoin(u->price)) + "; it must be at least 60 so that buying costs 1 or more");
        if (u->popularity < 0) Add(file, e, "popularity " + std::to_string(u->popularity) + " is negative");
        if (!u->icon) Add(file, e, "has no \"icon\"");
        if (u->parentName.empty()) Add(file, e, "has no \"parentName\", the scene object shown once bought");
        if (!u->parentSprite) Add(file, e, "has no \"parentSprite\" for the object shown once bought");
        if (u->unlocked) Add(file, e, "starts bought; a new game owns no unlockable");
    }
}

void ContentChecker::CheckAchievements() {
    const char* file = "achievements.json";
    const auto& chain = store_.achievements();
    if (chain.empty()) Add(file, "(file)", "the chain needs at least one achievement");
    std::vector<int> ids;
    for (auto* a : chain) ids.push_back(a->ID);
    // IDs are checked as they stand after repair. All zeros become 1, 2, 3 and pass, but {1, 0, 3}
    // becomes {1, 4, 3}, because a gap gets the largest ID plus one and not the missing number.
    auto fixed = RepairIDs(ids, true);
    for (size_t i = 0; i < chain.size(); ++i)
        if (fixed[i] != static_cast<int>(i) + 1) {
            Add(file, chain[i]->assetName,
                "ID " + std::to_string(ids[i]) + " becomes " + std::to_string(fixed[i]) + " at start; the chain needs IDs " +
                    "1, 2, 3 ... in order (or all 0)");
            // One wrong ID usually puts the following ones out of step as well, so only the first
            // is reported.
            break;
        }
    if (const Achievement* marker = store_.noAchievement()) {
        // The marker comes directly after the chain: with 10 achievements it gets 11.
        int expected = static_cast<int>(chain.size()) + 1;
        if (marker->ID != 0 && marker->ID != expected)
            Add(file, "marker", "ID " + std::to_string(marker->ID) + " is replaced by " + std::to_string(expected) +
                                    " at start; leave it 0");
    }

    // Keyed by address, so tables and products share one map and each is remembered with the
    // achievement that gives it.
    std::map<const void*, std::string> rewardedBy;
    std::set<std::string> names;
    for (const Achievement* a : chain) {
        const std::string& e = a->assetName;
        if (!e.empty() && !names.insert(e).second) Add(file, e, "asset name is used by another achievement");
        if (a->toAchieve.empty()) Add(file, e, "has no requirement");
        if (a->toAchieve.size() > 3)
            Add(file, e, std::to_string(a->toAchieve.size()) + " requirements; the window has 3 slots");
        for (size_t r = 0; r < a->toAchieve.size(); ++r) {
            const Achieve& req = a->toAchieve[r];
            std::string re = e + "/requirement " + std::to_string(r);
            if (!req.achieve.table && !req.achieve.item) Add(file, re, "names no table or product");
            // A table requirement is met by selling any of its products, so an empty table could
            // never fulfil it.
            if (req.achieve.table && req.achieve.table->tableItems.empty())
                Add(file, re, "table " + req.achieve.table->assetName + " has no products to sell");
            if (req.ammount < 1) Add(file, re, "ammount must be at least 1, is " + std::to_string(req.ammount));
        }
        if (a->reward.empty()) Add(file, e, "has no reward");
        for (const ContentRef& r : a->reward) {
            if (r.decor) {
                Add(file, e, "reward " + r.DisplayName() + " is ignored: only tables and products are unlocked");
                // A decoration is not entered in the map, so it does not count as a reward for the
                // checks below.
                continue;
            }
            // Both pointers are converted to one common type, which the conditional needs. A
            // reference with neither a table nor a product gives null and is skipped.
            const void* key = r.table ? static_cast<const void*>(r.table) : static_cast<const void*>(r.item);
            if (!key) continue;
            // emplace keeps an existing entry, so the message can name the achievement that gave
            // the reward first.
            auto [it, fresh] = rewardedBy.emplace(key, e);
            if (!fresh) Add(file, e, "Same reward: " + r.DisplayName() + " (also given by " + it->second + ")");
        }
    }
    // Everything beyond the starting table and product has to come from some achievement.
    const auto& tables = store_.tables();
    const auto& items = store_.items();
    // Starts at 1 because the first table is the one the player begins with; the products below
    // are treated the same way.
    for (size_t i = 1; i < tables.size(); ++i)
        if (!rewardedBy.count(tables[i]))
            Add(file, "(chain)", "Non used item: " + ContentRef{tables[i], nullptr, nullptr}.DisplayName());
    for (size_t i = 1; i < items.size(); ++i)
        if (!rewardedBy.count(items[i]))
            Add(file, "(chain)", "Non used item: " + ContentRef{nullptr, items[i], nullptr}.DisplayName());
}

void ContentChecker::CheckBundles() {
    const char* file = "bundles.json";
    for (const Bundles* b : store_.bundles()) {
        const std::string& e = b->assetName;
        if (b->Name.empty()) Add(file, e, "\"Name\" is empty");
        // Either list alone is enough, and a price of 0 is accepted.
        if (b->tables.empty() && b->items.empty()) Add(file, e, "holds no table and no product");
        if (b->price < 0) Add(file, e, "price " + std::to_string(b->price) + " is negative");
    }
}

void ContentChecker::CheckCustomers() {
    const char* file = "customers.json";
    const CustomerLooks& c = store_.customers();
    // Without a registry the checks for walking and buying sprites are skipped, while the rest
    // still runs.
    const SpriteRegistry* reg = store_.sprites();
    // A new customer never gets the previous one's men's head or body, so two of each at least.
    if (c.menHeads.size() < 2) Add(file, "menHeads", "needs at least 2 men's heads, has " + std::to_string(c.menHeads.size()));
    if (c.menBody.size() < 2) Add(file, "menBody", "needs at least 2 men's bodies, has " + std::to_string(c.menBody.size()));
    if (c.womenHeads.empty()) Add(file, "womenHeads", "needs at least 1 women's head");
    if (c.womenBody.empty()) Add(file, "womenBody", "needs at least 1 women's body");
    // Shared by the men's and women's lists; the key and the index form the entry name, such as
    // "menHeads 0".
    auto heads = [&](const std::vector<AiHead>& list, const std::string& key) {
        for (size_t i = 0; i < list.size(); ++i)
            if (!list[i].headFront || !list[i].headBack)
                Add(file, key + " " + std::to_string(i), "needs both \"headFront\" and \"headBack\"");
    };
    auto bodies = [&](const std::vector<AiBody>& list, const std::string& key) {
        for (size_t i = 0; i < list.size(); ++i) {
            const AiBody& b = list[i];
            const std::string e = key + " " + std::to_string(i);
            if (!b.bodyFront || !b.bodyBack || !b.leg || !b.arm)
                Add(file, e, "needs \"bodyFront\", \"bodyBack\", \"leg\" and \"arm\"");
            if (reg && b.leg)
                for (int f = 0; f < c.walkFrames; ++f) {
                    // Frames are found by name and numbered from 0. A leg sprite called "a" with 3
                    // walk frames needs "a_walk_0", "a_walk_1" and "a_walk_2".
                    std::string frame = b.leg->name + "_walk_" + std::to_string(f);
                    if (!reg->Has(frame)) Add(file, e, "walk frame sprite \"" + frame + "\" is missing");
                }
            // The buying pose is likewise looked up by the arm sprite's name plus a suffix, so
            // renaming an arm means renaming its pose.
            if (reg && b.arm && !reg->Has(b.arm->name + "_buy"))
                Add(file, e, "buying pose sprite \"" + b.arm->name + "_buy\" is missing");
        }
    };
    heads(c.menHeads, "menHeads");
    heads(c.womenHeads, "womenHeads");
    bodies(c.menBody, "menBody");
    bodies(c.womenBody, "womenBody");
    if (c.walkFrames < 1) Add(file, "walkFrames", "must be at least 1");
    if (c.walkFrameTime <= 0 || c.buyTime <= 0) Add(file, "(file)", "animation times must be above 0");
}

void ContentChecker::CheckSettings() {
    const char* file = "scene.json";
    const SceneSettings& s = store_.settings();
    // Tests one curve against the limits lo and hi, both of which are allowed values.
    auto curve = [&](const AnimationCurve& c, const std::string& name, float lo, float hi) {
        const std::vector<Keyframe>& keys = c.keys();
        if (keys.empty()) {
            Add(file, "popularity/" + name, "curve has no keys");
            // Nothing further can be tested, and reading the first and last key of an empty list
            // would be undefined.
            return;
        }
        for (size_t i = 1; i < keys.size(); ++i)
            if (!(keys[i].time > keys[i - 1].time))
                Add(file, "popularity/" + name, "key times must rise, key " + std::to_string(i) + " is at " +
                                                    Num(keys[i].time));
        // Tangents can swing the curve past its keys, so sample it rather than the keys alone.
        const float t0 = keys.front().time, t1 = keys.back().time;
        // Takes 401 samples including both ends, so a curve from 0 to 1000 points is tested every
        // 2.5 points. A narrower peak between two samples can go unnoticed.
        for (int i = 0; i <= 400; ++i) {
            float t = t0 + (t1 - t0) * static_cast<float>(i) / 400.f;
            float v = c.Evaluate(t);
            if (v < lo || v > hi) {
                Add(file, "popularity/" + name,
                    "reaches " + Num(v) + " at " + Num(t) + " points, outside " + Num(lo) + " .. " + Num(hi));
                // Neighbouring samples tend to be out of range together, so one report per curve
                // is enough.
                break;
            }
        }
        // Guarantees that a player with 0 points is on the curve and not in front of its first
        // key.
        if (keys.front().time > 0) Add(file, "popularity/" + name, "first key must be at 0 points or below");
    };
    curve(s.curveForBuying, "curveForBuying", 0, 100);
    curve(s.curveForSpawnRate, "curveForSpawnRate", 0.1f, 600);
    curve(s.curveForMultipleItems, "curveForMultipleItems", 0, 100);

    if (s.customerPoolSize < 1) Add(file, "customers", "poolSize must be at least 1");
    if (!(s.minSpeed > 0 && s.minSpeed <= s.maxSpeed))
        Add(file, "customers", "speeds need 0 < minSpeed <= maxSpeed, are " + Num(s.minSpeed) + " and " + Num(s.maxSpeed));

    // Selling a full table sends one coin per unit plus one for the table itself; a refund
    // without a free coin is lost.
    int largest = 0;
    // The largest capacity of any product decides the pool: if one holds 9 units, 10 coins are
    // needed.
    for (const Items* p : store_.items()) largest = std::max(largest, static_cast<int>(p->positions.size()));
    if (s.coinPoolSize < largest + 1)
        Add(file, "wallet", "coinPoolSize " + std::to_string(s.coinPoolSize) + " is below " + std::to_string(largest + 1) +
                                ", the coins a full table sends when sold");
    if (s.coinSpeed <= 0) Add(file, "wallet", "coinSpeed must be above 0");
    if (s.startMoney < 0 || s.startBitcoin < 0) Add(file, "wallet", "starting amounts must not be negative");

    if (s.saleTime <= 0 || s.premiumSaleTime <= 0) Add(file, "sale", "sale durations must be above 0");

    // An empty list gives the loops below nothing to report, so it needs a test of its own.
    if (s.goldenBoxPrice.empty() || s.goldenBoxPriceBtc.empty())
        Add(file, "chests", "golden chest price lists must not be empty");
    for (int p : s.goldenBoxPrice)
        if (p < 1) Add(file, "chests", "goldenBoxPrice holds " + std::to_string(p) + "; prices must be at least 1");
    for (int p : s.goldenBoxPriceBtc)
        if (p < 1) Add(file, "chests", "goldenBoxPriceBtc holds " + std::to_string(p) + "; prices must be at least 1");
    // A promo chest can hold money, bitcoins and keys at once, and each prize takes its own card.
    if (s.lootCardSlots < 3) Add(file, "chests", "the reward window needs at least 3 card slots");
    // LootboxController uses this goal until it computes one from the unlocks, and a goal of 0
    // would count as reached with no keys.
    if (s.actualGoal < 1) Add(file, "chests", "actualGoal must be at least 1");
    if (!s.moneySprite || !s.keySprite || !s.btcSprite)
        Add(file, "chests", "needs \"moneySprite\", \"keySprite\" and \"btcSprite\"");

    if (s.tableProductSlots < 1) Add(file, "templates", "tableProductSlots must be at least 1");
    if (s.tableLayerSlots < 0) Add(file, "templates", "tableLayerSlots must not be negative");
    if (!s.gridSprite || !s.coinSprite || !s.bubbleSprite || !s.correctSprite || !s.wrongSprite ||
        !s.questionMarkSprite || !s.questionmarkSprite)
        Add(file, "templates",
            "needs \"gridSprite\", \"coinSprite\", \"bubbleSprite\", \"correctSprite\", \"wrongSprite\", "
            "\"questionMarkSprite\" and \"questionmarkSprite\"");

    size_t mostProducts = 0;
    for (const Table* t : store_.tables()) mostProducts = std::max(mostProducts, t->tableItems.size());
    // One button fewer than the products of the largest table is enough: 6 products need 5. With
    // no products at all the test is skipped, which also keeps the unsigned subtraction in the
    // message from wrapping.
    if (mostProducts > 0 && s.productButtons < static_cast<int>(mostProducts) - 1)
        Add(file, "ui", "productButtons " + std::to_string(s.productButtons) + " is below " +
                            std::to_string(mostProducts - 1) + " for the largest table kind");

    // Fonts named by the interface settings.
    if (auto ui = s.raw.find("ui"); ui != s.raw.end() && ui->is_object()) {
        for (const char* key : {"font", "fontRegular", "fontFallback"}) {
            auto f = ui->find(key);
            // The font keys are optional; only one that is present has to name a file.
            if (f == ui->end()) continue;
            // The type is tested first because reading another kind of JSON value as a string
            // would throw.
            std::string name = f->is_string() ? f->get<std::string>() : "";
            // The path test comes first, so the file is looked up only for a name that passed it.
            if (!SafeRelative(name) || !Assets::FileExists(FileIO::Join(store_.assetsDir(), "fonts/" + name)))
                Add(file, "ui", std::string("\"") + key + "\" names no font file in fonts/: " + f->dump());
        }
    }

    if (s.musicVolume < 0 || s.musicVolume > 1 || s.soundVolume < 0 || s.soundVolume > 1)
        Add(file, "sound", "volumes must lie in 0 .. 1");
    if (s.humanGood.empty()) Add(file, "sound", "\"humanGood\" needs at least one clip");
    if (s.humanBad.empty()) Add(file, "sound", "\"humanBad\" needs at least one clip");
}

void ContentChecker::CheckSpriteFiles() {
    const SpriteRegistry* reg = store_.sprites();
    // Without a registry there are no sprites to compare with the files.
    if (!reg) return;
    const std::string dir = FileIO::Join(store_.assetsDir(), "sprites");
    // Image sizes by file name, so an image shared by many sprites is read only once. A file that
    // cannot be used is not entered, and each of its sprites gets its own report.
    std::map<std::string, std::pair<uint32_t, uint32_t>> sizes;
    for (const auto& [name, sprite] : reg->all()) {
        const std::string& f = sprite->file;
        if (!SafeRelative(f)) {
            Add("sprites/sprites.json", name, "file \"" + f + "\" must be a path inside assets/sprites");
            // Skips the read, so a path that was refused is never opened.
            continue;
        }
        auto it = sizes.find(f);
        if (it == sizes.end()) {
            uint32_t w = 0, h = 0;
            std::string bytes;
            if (!Assets::ReadFile(FileIO::Join(dir, f), bytes)) {
                Add("sprites/sprites.json", name, "file \"" + f + "\" does not exist");
                continue;
            }
            if (!PngSize(bytes, w, h)) {
                Add("sprites/sprites.json", name, "file \"" + f + "\" is not a PNG image");
                continue;
            }
            it = sizes.emplace(f, std::make_pair(w, h)).first;
        }
        const Rect& r = sprite->region;
        auto [w, h] = it->second;
        // A region may touch the edge: x = 96 with width 32 just fits an image 128 wide.
        if (r.x < 0 || r.y < 0 || r.x + r.width > w || r.y + r.height > h)
            Add("sprites/sprites.json", name,
                "region " + Num(r.x) + "," + Num(r.y) + " " + Num(r.width) + "x" + Num(r.height) +
                    " lies outside the " + std::to_string(w) + "x" + std::to_string(h) + " image");
        // Entries 0 and 2 share the width, 1 and 3 the height. Together they may use up the whole
        // sprite but not more, or the corners would overlap.
        const float* b = sprite->border;
        if (b[0] + b[2] > r.width || b[1] + b[3] > r.height)
            Add("sprites/sprites.json", name, "9-slice borders are wider than the sprite");
    }
}

void ContentChecker::CheckSounds() {
    for (const std::string& clip : store_.SoundClips()) {
        if (clip.empty()) {
            Add("scene.json", "sound", "a clip name is empty");
            // An empty name is reported once here and not looked up as a file too.
            continue;
        }
        // An empty path is the store's answer when it finds no file for the clip.
        if (store_.SoundPath(clip).empty())
            Add("scene.json", "sound", "clip \"" + clip + "\" has no file sounds/" + clip + ".wav or .ogg");
    }
}
