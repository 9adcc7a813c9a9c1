/*
 * Turns a context id or a catalogue index into a skin id and passes it to the global skin handler.
 * Both routes end in skinIdOf, so they treat base tables alike.
 */
#include "TOV_GUI/GUISkinHandler.h"
#include "gui_skin.h"
#include "table_info_holder.h"

namespace {

// A base table is replaced by its active variant. A null entry, or a base table without an active
// variant, gives -1.
int skinIdOf(Qv::SharedPointer<cTableInfoBase> entry)
{
    if (entry && entry->IsBaseTable())
        entry = entry->GetActiveSkin();
    return entry ? entry->contextId : -1;
}

} // namespace

int guiSkinIdOfTable(int contextId)
{
    return skinIdOf(gTableInfoHolder.FindTableInfoPtrByContextID(contextId));
}

void ActivateGUISkin(int contextId)
{
    gGUISkinHandler.SetGuiSkin(guiSkinIdOfTable(contextId));
}

void ActivateGUISkinByIndex(int index)
{
    if (index < 0 || index >= gTableInfoHolder.entries.getCount()) {
        gGUISkinHandler.SetGuiSkin(-1);
        return;
    }
    gGUISkinHandler.SetGuiSkin(skinIdOf(gTableInfoHolder.GetTableInfo(index)));
}

void RefreshGUISkin(int contextId)
{
    gGUISkinHandler.RefreshGUISkin(guiSkinIdOfTable(contextId), false);
}
