#pragma once

class Scene;

// Builds the shop floor, the wallet's top bar, the coins, the menu buttons, the shop window with
// its rows and a shell for every window of the window controller. Called from BuildGameScene
// after the camera and the "Canvas" root exist.
//
// Paths other parts fill or tap:
//   Floor/Shops/<shop asset>           layout of each shop (only the current one shown)
//   Floor/Grid, Floor/Grid/Cells       the grid owner and the cells' parent
//   Floor/Templates/{Cell,Table,Decor} templates (under an inactive root)
//   Controllers/{MoneyController,UIController,CreateTablesUI,ShopsController}
//   Canvas/TopBar/{MoneyLabel,BitcoinLabel}[/Text|/Icon|/AddButton]
//   Canvas/ShopMenu/ShopButton         (scales with Canvas/SideButtons, the edit mode's second group)
//   Canvas/Menu/{DecorationsButton,AchievementsButton,UnlockButton,NewHouseButton}
//   Canvas/TopBar/SettingsButton
//   Canvas/Windows/<field>             one per window field of UIController, with an Animator
//                                      ("Show"/"Hide"...) on the always-active root; the visible
//                                      part is <field>/Panel, and contents go in <field>/Panel/Card
//   Canvas/Windows/Shop/Panel/Card/Scroll/Content/<table asset>/{Unlocked/Buy,Locked/Research}
//   Canvas/Windows/Edit (CanvasGroup), Canvas/Windows/MoveMode (inactive)
//   Effects/Coins                      the coin pool (a canvas above the windows)
void BuildFloor(Scene& scene);
