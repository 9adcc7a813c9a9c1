#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"

cMEKMultiOfferMBoxInstance::cMEKMultiOfferMBoxInstance(const cKOROnlineConfig::sOfferList& offers, int timer,
                                                       bool quiet)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue),
      m_Quiet(quiet ? 1 : 0), m_OfferList(offers), m_RemainingTime(static_cast<float>(timer)),
      m_TimerOn(timer >= 1 ? 1 : 0)
{
    m_Priority = BoxPriority;
}
