/*
 * Builds the award's message box and picks its presentation at construction: one flag for the
 * whole program, set through InstallPopup, decides whether the popup screen or the default box
 * handler shows it. The flag is read only in the constructor, so InstallPopup must run before an
 * award is created.
 */
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"

#include "Process/PlatformLib/CallObserver.h"
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "base/format.h"
#include "string_table.h"

namespace {
bool gPopupInstalled = false;
} // namespace

void cMEKAwardBuyInTokenMBoxInstance::InstallPopup(bool installed) { gPopupInstalled = installed; }

bool cMEKAwardBuyInTokenMBoxInstance::IsPopupInstalled() { return gPopupInstalled; }

cMEKAwardBuyInTokenMBoxInstance::cMEKAwardBuyInTokenMBoxInstance(const Qv::PureString& code, int count)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue), m_TokenCount(count)
{
    m_Priority = BoxPriority;
    m_Code.set(code);
    if (!gPopupInstalled) {
        // No popup screen to show it: the standard box's layer does, with
        // the screen name's text.
        m_HandlerInterface = &cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI;
        if (StringTable::sInstance)
            m_Text = Qv::Ucs2(StringTable::sInstance->getData(Qv::PureString(ScreenName)));
    }
    // The longest line fits: 31 characters of name, 32 of code, 11 for -2147483648 and two spaces
    // make 76 of 96.
    Qv::EmbeddedString<96> text;
    text.format("cMEKAwardBuyInTokenMBoxInstance %n %n", m_Code.view(), Qv::fs32(count));
    PlatformLib::ReportCall(text);
}

cMEKAwardBuyInTokenMBoxInstance::~cMEKAwardBuyInTokenMBoxInstance() = default;
