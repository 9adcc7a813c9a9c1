/*
 * Shows a gift of buy-in tokens by handing fixed text keys and the count from the message box
 * instance to the token popup base.
 */
#include "TOV_GUI/Screens/MEK/MEKGiftBuyInTokenPopupScreen.h"

#include "GUI/GUI.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "base/log.h"

cMEKGiftBuyInTokenMBoxInstance::cMEKGiftBuyInTokenMBoxInstance(int count, const Qv::PureString& code)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue), m_TokenCount(count)
{
    m_Priority = BoxPriority;
    m_Code.set(code);
}

RTI_DEFINE_CLASS(cMEKGiftBuyInTokenPopupScreen)
void cMEKGiftBuyInTokenPopupScreen::InitClass(cClassRTIBase* rti, cMEKGiftBuyInTokenPopupScreen* p)
{
    rti->AddParent<cMEKTokenPopupScreenBase>(p);
}

void cMEKGiftBuyInTokenPopupScreen::StartActivation()
{
    TakeShown();
    // A box of another type gives null here; the popup then still opens, with a warning in the log
    // and a count of 0.
    const auto* gift = dynamic_cast<const cMEKGiftBuyInTokenMBoxInstance*>(m_Shown.Get());
    if (!gift)
        GUI::log_gui.log_(Qv::LogWarning, "token gift popup shown without its gift instance");
    Show(Qv::PureString("GIFT_BUYIN_TITLE"), Qv::PureString("GIFT_BUYIN_DESC"),
         TOVGUIHelpers::TableText(Qv::PureString("GIFT_BUYIN_DESC")), gift ? gift->m_TokenCount : 0,
         Qv::PureString(MEKBoosterPopups::TokenCode));
    // Comes after Show, so the texts and count are in place when the popup starts to activate.
    cPopupScreenBase::StartActivation();
}
