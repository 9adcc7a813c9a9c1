#include "Standins/Screens/KORTableCollectionScreen.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "base/ucs2.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cKORTableCollectionScreen)
void cKORTableCollectionScreen::InitClass(cClassRTIBase* rti, cKORTableCollectionScreen* p)
{
    rti->AddParent<cOrientedScreenHandler>(p);
}

void cKORTableCollectionScreen::OnInitialize(Qv::LoadRepository&)
{
    m_TableName = new cSimpleLabelComponent(GetComponentGroup(), GetScreen()->GetMovie(),
                                            Qv::PureString("Root.TableName"), TableNameId, false);
    m_Play = new cSimpleGUIButtonComponent(GetComponentGroup(), GetScreen()->GetMovie(), Qv::PureString("Root.Play"),
                                           PlayButtonId);
}

void cKORTableCollectionScreen::Activate(int flags)
{
    m_ActivationFlags = flags;
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return;
    if (m_TableName) {
        const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
        const Qv::Ucs2 name = table ? table->GetName() : Qv::Ucs2(holder->GetEmptyText());
        m_TableName->SetText(name);
    }
    if (m_Play && m_Play->m_ButtonText.IsValid())
        m_Play->m_ButtonText.SetScaleText(holder->GetText(Qv::PureString(PlayKey)), -1.0f, 12.0f);
}

void cKORTableCollectionScreen::OnComponentEvent(int event, int id)
{
    if (event != 0 || id != PlayButtonId)
        return;
    if (s_PlayAction)
        s_PlayAction(gActiveTableID);
    else
        GUI::log_gui.log_(Qv::LogNotice, "root screen: playing from the menus is not wired yet");
}
