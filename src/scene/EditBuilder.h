#pragma once

class Scene;

// Edit mode's part of the game scene: the saved game and edit-mode controllers, the edit panel
// (table page with the product carousel, decoration page), the move-mode panel, the move button
// and the change-product dialog. Called from BuildGameScene after the floor is built; it fills
// the floor's Canvas/Windows/Edit and Canvas/Windows/MoveMode shells when they exist.
//
// Paths other parts tap:
//   Controllers/{SaveController,EditGrid}
//   Canvas/Windows/Edit/Panel/{Close,TablePage,DecorPage}
//   Canvas/Windows/Edit/Panel/TablePage/{Refill,Add,Sell,Mirror,AutoRefill,Products/Content/Product<i>}
//   Canvas/Windows/Edit/Panel/DecorPage/{Mirror,Sell}
//   Canvas/Windows/MoveMode/Done, Canvas/SideButtons/MoveButton
//   Canvas/Windows/ChangeProduct/Panel/Card/{Accept,Decline}
// The number of product buttons, the carousel's speed and the support code come from the game's
// scene settings.
void BuildEditMode(Scene& scene);
