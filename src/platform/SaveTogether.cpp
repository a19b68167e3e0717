/*
 * Keeps a write group open on the stores' disk writers for the object's lifetime.
 */
#include "platform/SaveTogether.h"

#include "platform/DiskWriter.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"

SaveTogether::SaveTogether()
    : prefs_(&PlayerPrefs::store().diskWriter()), saves_(&SaveSystem::store().diskWriter()) {
    prefs_->BeginGroup();
    // With one shared writer, a single BeginGroup pairs with a single EndGroup.
    if (saves_ != prefs_) saves_->BeginGroup();
}

SaveTogether::~SaveTogether() {
    if (saves_ != prefs_) saves_->EndGroup();
    prefs_->EndGroup();
}
