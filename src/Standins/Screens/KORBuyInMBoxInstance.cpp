/*
 * Copies the shared script into each popup as it is built, so changing s_Script later affects new
 * popups only, while an unscripted popup answers from the message box's own result.
 */
#include "Standins/Screens/KORBuyInMBoxInstance.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "string_table.h"

namespace {
// The decline button's value.
constexpr Qv::s8 kDecline = 5;
} // namespace

cKORBuyInMBoxInstance::sScript cKORBuyInMBoxInstance::s_Script;

cKORBuyInMBoxInstance::cKORBuyInMBoxInstance(int tableId) : m_TableId(tableId)
{
    if (StringTable::sInstance)
        m_Text = Qv::Ucs2(StringTable::sInstance->getData(Qv::PureString(ScreenName)));
    AddButton(Qv::PureString("MBOK"), 0, 0);
    AddButton(Qv::PureString("MBCANCEL"), kDecline, 1);
    Qv::EmbeddedString<64> text;
    text.format("cKORBuyInMBoxInstance %n", Qv::fs32(tableId));
    Standins::recordCall(text);
    if (s_Script.choice != ResultNone) {
        m_Scripted = true;
        m_ScriptedChoice = s_Script.choice;
        m_ScriptedAccepted = s_Script.accepted;
    }
}

cKORBuyInMBoxInstance::~cKORBuyInMBoxInstance() = default;

bool cKORBuyInMBoxInstance::IsAccepted() const
{
    // The scripted flag is not derived from the choice: a script of choice 5 with accepted left
    // true counts as accepted.
    if (m_Scripted)
        return m_ScriptedAccepted;
    // The decline value 5, a closed box, going back and no answer yet all count as not accepted.
    return m_Result != ResultNone && m_Result != kDecline && m_Result != ResultClosed && m_Result != ResultBack;
}

int cMEKBuyInPopupScreen::SetupCompetitions()
{
    Standins::recordCall("cMEKBuyInPopupScreen::SetupCompetitions");
    return 0;
}
