#pragma once
#include <string>
#include <vector>

#include "content/ContentProblem.h"

class ContentStore;

// Checks the loaded content against every rule the game relies on. Identifiers are checked as
// the catalogues will see them after their start-up repair.
class ContentChecker {
public:
    explicit ContentChecker(const ContentStore& store) : store_(store) {}
    std::vector<ContentProblem> Run();

    // The catalogues' start-up repair over a list of identifiers in catalogue order: with
    // `dropDuplicates`, a later duplicate becomes 0; then every 0 gets the largest + 1.
    static std::vector<int> RepairIDs(std::vector<int> ids, bool dropDuplicates);

private:
    void Add(const std::string& file, const std::string& entry, const std::string& message);
    void CheckTables();
    void CheckDecorations();
    void CheckShops();
    void CheckUnlockables();
    void CheckAchievements();
    void CheckBundles();
    void CheckCustomers();
    void CheckSettings();
    void CheckSpriteFiles();
    void CheckSounds();

    const ContentStore& store_;
    std::vector<ContentProblem> problems_;
};
