#include "TOV_GUI/InfoPane/TableIconComponent.h"

cTableIconComponent::cTableIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id)
    : cAnimatedPlaneComponent(group, movie, path, id)
{
}

cTableIconComponent::~cTableIconComponent() = default;

void cTableIconComponent::Activate() { cAnimatedPlaneComponent::Activate(); }
void cTableIconComponent::SetTableID(int tableId) { m_TableID = tableId; }
void cTableIconComponent::SetTexture(Qv::PlaneTexture*) {}
void cTableIconComponent::Refresh() {}
void cTableIconComponent::OnCatalogueChanged() {}
