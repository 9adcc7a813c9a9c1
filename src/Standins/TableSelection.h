#pragma once
// The table host's selection globals that the collection screens keep (the
// active table itself is gActiveTableID of the catalogue):
// gActiveGroupID, the catalogue group whose tables the collection shows (-1:
// the top level), and gGroupSelected, a group entry rather than a single
// table is selected. Main thread only.

extern int gActiveGroupID;
extern bool gGroupSelected;
