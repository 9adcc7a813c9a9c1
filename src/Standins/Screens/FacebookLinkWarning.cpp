/*
 * Keeps the scripted check-box choice in one variable outside the boxes; each constructor copies
 * it into the profile, so it must be set before a box is created and stays in force for later
 * ones.
 */
#include "Standins/Screens/FacebookLinkWarning.h"

#include "Standins/StandinCalls.h"
#include "user_profile.h"

namespace {

int s_DoNotShowAgain = -1;

} // namespace

cMEKFacebookLinkWarningMBoxInstance::cMEKFacebookLinkWarningMBoxInstance() : cGUIMsgBoxInstance(0, nullptr)
{
    Standins::recordCall(Qv::PureString("cMEKFacebookLinkWarningMBoxInstance"));
    if (s_DoNotShowAgain >= 0)
        userProfile.m_Facebook.socialLinkWarningSeen = Qv::u8(s_DoNotShowAgain);
}

cMEKFacebookLinkWarningMBoxInstance::~cMEKFacebookLinkWarningMBoxInstance() = default;

void cMEKFacebookLinkWarningMBoxInstance::ScriptDoNotShowAgain(int choice) { s_DoNotShowAgain = choice; }
