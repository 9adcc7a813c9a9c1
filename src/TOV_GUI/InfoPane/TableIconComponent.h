#pragma once
// cTableIconComponent: the icon plane in the info-pane box and in panes. It
// shows the icon of a table of the catalogue (by context id) or an explicit
// texture; it refreshes on activation and, while active with a table id,
// whenever the catalogue changes. A group entry shows its unlocked icon
// once every table of its group is owned.
#include "Process/PlatformLib/Event.h"

#include "TOV_GUI/Components/AnimatedPlaneComponent.h"

namespace Qv {
class PlaneTexture;
}

class cTableIconComponent : public cAnimatedPlaneComponent {
public:
    cTableIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                        const Qv::PureString& path, int id);
    ~cTableIconComponent() override;

    // Refreshes, then the plane's own activation.
    void Activate() override;

    // Drops an explicit texture; a new id is stored and shown when active.
    void SetTableID(int tableId);
    // Shows the texture (holding a reference) in place of a table's icon.
    void SetTexture(Qv::PlaneTexture* texture);
    // Puts the icon of the table id (or the explicit texture) on the plane.
    void Refresh();

    int GetTableID() const { return m_TableID; }
    Qv::PlaneTexture* GetTexture() const { return m_Texture.GetTexture(); }

private:
    void OnCatalogueChanged();

    int m_TableID = -1;
    cGUIQVTexture m_Texture;
    PlatformLib::EventHandler<void()> m_CatalogueChanged;
};
