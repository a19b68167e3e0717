/*
 * Names a reference by its set pointer, tried as table, product, then decoration; none set gives
 * "None".
 */
#include "content/ContentRef.h"

#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"

std::string ContentRef::DisplayName() const {
    if (table) return table->assetName + " (Table)";
    if (item) return item->assetName + " (Items)";
    if (decor) return decor->assetName + " (Decoration)";
    return "None";
}
