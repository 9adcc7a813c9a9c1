/*
 * Ties the standard message box to channel 1 and to the handler interface registered here, and
 * collects its buttons in a fixed array of two records.
 */
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"

tSelfInitAbstractClassRTI<cGUIDefaultMsgBoxHandlerInterface>
    cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI(Qv::PureString("cGUIDefaultMsgBoxHandlerInterface"));
cClassRTIBase* cGUIDefaultMsgBoxHandlerInterface::GetClass() const { return &s_ClassRTI; }
void cGUIDefaultMsgBoxHandlerInterface::InitClass(cClassRTIBase* classRTI, cGUIDefaultMsgBoxHandlerInterface* probe)
{
    classRTI->AddParent<cGUIMsgBoxHandlerInterface>(probe);
}

cGUIDefaultMsgBoxInstance::cGUIDefaultMsgBoxInstance()
    : cGUIMsgBoxInstance(1, &cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI)
{
}

cGUIDefaultMsgBoxInstance::~cGUIDefaultMsgBoxInstance() = default;

bool cGUIDefaultMsgBoxInstance::AddButton(const Qv::PureString& label, int type, Qv::u8 style)
{
    if (m_ButtonCount >= MaxButtons)
        return false;
    // Clearing only resets the count, so a reused slot still holds its old button: each field is
    // written here, countdown included. With one button stored, the new one goes to index 1 and
    // the count becomes 2.
    ButtonRecord& record = m_Buttons[m_ButtonCount++];
    record.label.set(label);
    record.countdownKey.set(Qv::PureString());
    record.type = type;
    record.style = style;
    record.countdown = 0.0f;
    return true;
}

// The message-box layer fills the text node and lays out the buttons.
void cGUIDefaultMsgBoxInstance::SetupMsgBoxText(cGUIMsgBoxLayer*, cGUIQVMovieNodeOwner&, bool) {}

void cGUIDefaultMsgBoxInstance::SetupMsgBoxButtons(cGUIMsgBoxLayer*, Qv::EmbeddedArray<cGUIMsgBoxButton, 2>&, bool) {}
