#include "Standins/Screens/KORTableCollectionScreen.h"

#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cKORTableCollectionScreen)
void cKORTableCollectionScreen::InitClass(cClassRTIBase* rti, cKORTableCollectionScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
}

GUI_MENU_INTERFACE_DEFINE(cKORTableCollectionScreen)

cGUIMenuInterface* cKORTableCollectionScreen::CreateMenuInterface()
{
    return new tGUIMenuInterface<cKORTableCollectionScreen>(this);
}

void cKORTableCollectionScreen::Activate(int flags)
{
    cMenuScreen::Activate(flags);
    m_ActivationFlags = flags;
}

Qv::Ucs2 cKORTableCollectionScreen::ActiveTableName() const
{
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    return table ? table->GetName() : Qv::Ucs2();
}

void cKORTableCollectionScreen::StartActivation()
{
    cMenuScreen::StartActivation();
    // The base has shown the title (the configuration asks for the table's
    // name there); it takes the table's own name, which the catalogue knows
    // better than the name key the base looks up.
    const Qv::Ucs2 name = ActiveTableName();
    if (!name.isEmpty())
        SetTitle(name, 0);
    cTOVMainMenuRootScreenOpened(m_ActivationFlags).Trigger();
}

void cKORTableCollectionScreen::Deactivate(int param)
{
    cMenuScreen::Deactivate(param);
    cTOVMainMenuRootScreenClosed(param).Trigger();
}

void cKORTableCollectionScreen::Deactivated()
{
    cTOVMainMenuRootScreenClosed(m_ActivationFlags).Trigger();
    cMenuScreen::Deactivated();
}
