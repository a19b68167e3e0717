#pragma once
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/Achievement.h"
#include "content/Bundles.h"
#include "content/ContentProblem.h"
#include "content/CustomerLooks.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/SceneSettings.h"
#include "content/ShopData.h"
#include "content/Table.h"
#include "content/Unlockable.h"
#include "platform/Sprite.h"

// Owns every authored content record, read from assets/content/*.json. Records never move once
// loaded, so references handed out stay valid for the store's lifetime. Sprite names are
// resolved through the registry given to Load; products and tables are linked both ways.
class ContentStore {
public:
    ContentStore() = default;
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

    // Reads every content file of `assetsDir`/content. When the registry holds no sprites yet,
    // the sprite manifest `assetsDir`/sprites/sprites.json is loaded into it first. Returns false
    // when a file is missing or is not JSON; what could be read is kept either way, and every
    // problem met on the way is reported again by Check(). A store loads once; a second call
    // logs an error and returns false, leaving the first content in place.
    bool Load(const std::string& assetsDir, SpriteRegistry& sprites);
    // Every rule the game relies on, checked over the loaded records (including load problems).
    std::vector<ContentProblem> Check() const;

    // Catalogue order: tables as authored, products table by table in `tableItems` order.
    const std::vector<Table*>& tables() const { return tableList_; }
    const std::vector<Items*>& items() const { return itemList_; }
    const std::vector<Decoration*>& decorations() const { return decorList_; }
    const std::vector<ShopData*>& shops() const { return shopList_; }
    const std::vector<Unlockable*>& unlockables() const { return unlockList_; }
    const std::vector<Achievement*>& achievements() const { return achievementList_; }
    const std::vector<Bundles*>& bundles() const { return bundleList_; }
    // The record that stands for an exhausted achievement chain.
    Achievement* noAchievement() const { return noAchievement_.get(); }
    const CustomerLooks& customers() const { return customers_; }
    const SceneSettings& settings() const { return settings_; }

    // Lock flags of a new game.
    bool StartsLocked(const Table* table) const { return !unlockedTables_.count(table); }
    bool StartsLocked(const Items* item) const { return !unlockedItems_.count(item); }
    bool StartsLocked(const Decoration* decor) const { return !unlockedDecors_.count(decor); }

    // Lookups by authored asset name; none when absent.
    Table* FindTable(const std::string& assetName) const;
    Items* FindItem(const std::string& assetName) const;
    Decoration* FindDecoration(const std::string& assetName) const;

    // Every sound clip name the content plays, and the file of a clip ("" when none exists).
    std::vector<std::string> SoundClips() const;
    std::string SoundPath(const std::string& clip) const;

    const std::string& assetsDir() const { return assetsDir_; }
    const SpriteRegistry* sprites() const { return sprites_; }
    const std::vector<ContentProblem>& loadProblems() const { return loadProblems_; }

private:
    friend class ContentLoader;

    bool loaded_ = false;
    std::string assetsDir_;
    const SpriteRegistry* sprites_ = nullptr;
    std::vector<ContentProblem> loadProblems_;

    std::deque<Table> tables_;
    std::deque<Items> items_;
    std::deque<Decoration> decors_;
    std::deque<ShopData> shops_;
    std::deque<Unlockable> unlockables_;
    std::deque<Achievement> achievements_;
    std::deque<Bundles> bundles_;
    std::unique_ptr<Achievement> noAchievement_;

    std::vector<Table*> tableList_;
    std::vector<Items*> itemList_;
    std::vector<Decoration*> decorList_;
    std::vector<ShopData*> shopList_;
    std::vector<Unlockable*> unlockList_;
    std::vector<Achievement*> achievementList_;
    std::vector<Bundles*> bundleList_;

    std::set<const Table*> unlockedTables_;
    std::set<const Items*> unlockedItems_;
    std::set<const Decoration*> unlockedDecors_;

    CustomerLooks customers_;
    SceneSettings settings_;
};
