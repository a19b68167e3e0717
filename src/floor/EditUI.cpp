#include "floor/EditUI.h"

// The duplicate line names the stocking panel, as it always has.
void EditUI::Awake() { PublishInstance("instance EditSetProducts is used"); }
