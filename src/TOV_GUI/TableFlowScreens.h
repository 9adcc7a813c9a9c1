#pragma once
// The GUI's side of the table game's flow object: its screens (the pause menu
// object with the in-game HUD, the meta-game layers, the achievements'
// notice), the running game as the menu screens ask it, and the running
// table as the in-game HUD, the touch plunger and the meta-game layers read
// it. The GUI library installs them when the program loads it; each flow
// object made from then on gets its own screens.
class GameFlowObject_Table;
class cGUIPauseMenuObject;
class cInGameHudTable;

// The pause menu object of the flow object's screens; null without a flow
// object, or for one made before the GUI's screens were installed.
cGUIPauseMenuObject* TableFlowPauseMenu(const GameFlowObject_Table* flow);

// The running table as the in-game HUD sees it: current while a flow object
// with the GUI's screens is the instance (GameFlowObject_Table::m_Instance);
// without a flow object or a play table it answers with the defaults of no
// table (nothing shown, nothing running).
cInGameHudTable& TableFlowHud();
