/*
 * Builds the popup request for one table, reports it with the table id and takes over a scripted
 * answer if one is set.
 */
#include "TOV_GUI/Screens/KORBuyInMBoxInstance.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"

cKORBuyInMBoxInstance::sScript cKORBuyInMBoxInstance::s_Script;

cKORBuyInMBoxInstance::cKORBuyInMBoxInstance(int tableId)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue), m_TableId(tableId)
{
    m_Priority = BoxPriority;
    Qv::EmbeddedString<64> text;
    text.format("cKORBuyInMBoxInstance %n", Qv::fs32(tableId));
    PlatformLib::ReportCall(text);
    // Copied into the instance, so a later change of the script does not alter this answer.
    if (s_Script.choice != ResultNone) {
        m_Scripted = true;
        m_ScriptedChoice = s_Script.choice;
        m_ScriptedAccepted = s_Script.accepted;
    }
}

cKORBuyInMBoxInstance::~cKORBuyInMBoxInstance() = default;
