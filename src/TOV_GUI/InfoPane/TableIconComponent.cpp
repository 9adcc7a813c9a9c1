/*
 * Picks the icon plane's texture from one of two sources: a table id, or an explicit texture while
 * the id is -1. The setters record the source and Refresh puts it on the plane; while inactive
 * they leave the plane alone and Activate catches up. Catalogue changes go through Refresh too.
 */
#include "TOV_GUI/InfoPane/TableIconComponent.h"

#include "table_info_holder.h"

cTableIconComponent::cTableIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id)
    : cAnimatedPlaneComponent(group, movie, path, id)
{
    m_CatalogueChanged.Register(gTableInfoHolder.tablesChanged,
                                Qv::Delegate<void()>::create<&cTableIconComponent::OnCatalogueChanged>(this));
}

// The delegate points at this object, so it has to leave the event before the object is gone.
cTableIconComponent::~cTableIconComponent() { m_CatalogueChanged.Unregister(); }

void cTableIconComponent::Activate()
{
    Refresh();
    cAnimatedPlaneComponent::Activate();
}

void cTableIconComponent::SetTableID(int tableId)
{
    m_Texture.Destroy();
    if (tableId == m_TableID)
        return;
    m_TableID = tableId;
    if (IsActive())
        Refresh();
}

void cTableIconComponent::SetTexture(Qv::PlaneTexture* texture)
{
    if (m_TableID == -1 && texture == m_Texture.GetTexture())
        return;
    m_TableID = -1;
    // The handle lets the old texture go and holds the new one.
    m_Texture.CreateRef(texture);
    if (IsActive())
        Refresh();
}

void cTableIconComponent::Refresh()
{
    if (m_TableID == -1) {
        ChangeTexture(m_Texture.GetTexture());
        return;
    }
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
    if (!entry) {
        // An id the catalogue does not know clears the plane, so no earlier table's icon stays.
        ChangeTexture(nullptr);
        return;
    }
    Qv::PlaneTexture* icon = entry->icon.GetTexture();
    // A group whose every table is owned shows its unlocked icon (when it
    // has one).
    if (entry->IsGroup() && gTableInfoHolder.IsGroupFullyPurchased(entry->guiCategory) &&
        entry->iconUnlocked.GetTexture())
        icon = entry->iconUnlocked.GetTexture();
    ChangeTexture(icon);
}

void cTableIconComponent::OnCatalogueChanged()
{
    // An explicit texture does not depend on the catalogue, and an inactive icon is refreshed on
    // activation.
    if (IsActive() && m_TableID != -1)
        Refresh();
}
