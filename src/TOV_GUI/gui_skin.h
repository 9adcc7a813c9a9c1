#pragma once
// The menus' look follows the chosen table: each table can name a GUI skin,
// and a base table with variants takes its active variant's skin. These
// functions start the GUI skin handler, drive it each frame and choose the
// skin from the table catalogue; a skin id is a table's context id, -1 the
// GUI's own look.
#include "GUI/gui_skin_hook.h"

// The handler on "<GUI configuration path>skin_handlers.cfg", then every
// model's materials.
void guiSkinInitialize();
void guiSkinProcess(float dt);
bool isGuiSkinChangePrepared();

// The skin of the table of a context id.
void ActivateGUISkin(int contextId);
// The skin of the catalogue entry at the index; -1 the GUI's own look.
void ActivateGUISkinByIndex(int index);
// The skin of the table of a context id again (not forced).
void RefreshGUISkin(int contextId);
// The skin id of the table of a context id: a base table's active variant,
// -1 without an entry.
int guiSkinIdOfTable(int contextId);
