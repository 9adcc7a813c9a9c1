#include "TOV_GUI/Screens/FacebookLinkWarning.h"

#include "Standins/StandinCalls.h"

cMEKFacebookLinkWarningMBoxInstance::cMEKFacebookLinkWarningMBoxInstance()
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue)
{
    m_Priority = BoxPriority;
    Standins::recordCall(Qv::PureString("cMEKFacebookLinkWarningMBoxInstance"));
}

cMEKFacebookLinkWarningMBoxInstance::~cMEKFacebookLinkWarningMBoxInstance() = default;
