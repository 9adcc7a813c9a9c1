#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"

cMEKBuyBoosterMBoxInstance::cMEKBuyBoosterMBoxInstance(int boosterIndex, bool quiet)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue),
      m_Quiet(quiet ? 1 : 0), m_BoosterIndex(boosterIndex)
{
    m_Priority = BoxPriority;
}
