#include "Standins/Screens/KORTableCollectionScreen.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "base/ucs2.h"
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

void cKORTableCollectionScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cMenuScreen::OnInitialize(repository);
    m_TableName = new cSimpleLabelComponent(GetComponentGroup(), GetScreen()->GetMovie(),
                                            Qv::PureString("Root.TableName"), TableNameId, false);
}

void cKORTableCollectionScreen::Activate(int flags)
{
    cMenuScreen::Activate(flags);
    m_ActivationFlags = flags;
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder || !m_TableName)
        return;
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    const Qv::Ucs2 name = table ? table->GetName() : Qv::Ucs2(holder->GetEmptyText());
    m_TableName->SetText(name);
}

void cKORTableCollectionScreen::StartActivation()
{
    cMenuScreen::StartActivation();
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
