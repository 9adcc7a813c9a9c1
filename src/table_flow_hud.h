#pragma once
// The running table as the in-game HUD sees it: the table game's flow
// object answers through it while it exists.
class cInGameHudTable;

// The one answer of the table game's flow object (GameFlowObject_Table::
// m_Instance); while no flow object or no play table exists it answers
// with the defaults of no table (nothing shown, nothing running).
cInGameHudTable& TableFlowHud();
