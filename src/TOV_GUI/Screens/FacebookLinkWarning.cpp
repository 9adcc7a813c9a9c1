/*
 * Hands the popup's name and activation value to the base class, then sets the box's priority and
 * reports its creation.
 */
#include "TOV_GUI/Screens/FacebookLinkWarning.h"

#include "Process/PlatformLib/CallObserver.h"

cMEKFacebookLinkWarningMBoxInstance::cMEKFacebookLinkWarningMBoxInstance()
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue)
{
    m_Priority = BoxPriority;
    PlatformLib::ReportCall(Qv::PureString("cMEKFacebookLinkWarningMBoxInstance"));
}

cMEKFacebookLinkWarningMBoxInstance::~cMEKFacebookLinkWarningMBoxInstance() = default;
