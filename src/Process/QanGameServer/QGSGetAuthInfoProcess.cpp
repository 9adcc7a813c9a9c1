/*
 * Prepares the identity and the account name that a sign-in uses. Create picks the source once: a
 * logged-in social account is copied into a process that is complete from construction, while the
 * device's identity is filled in only when its process works or is cancelled. The base constructor
 * draws a random guest name first, so a name exists even if the source offers none. The device
 * path also reads and writes the profile, which keeps that guest name the same from one sign-in to
 * the next.
 */
#include "Process/QanGameServer/QGSGetAuthInfoProcess.h"

#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/format.h"
#include "base/random.h"
#include "user_profile.h"

PlatformLib::PPtr<cQGSGetAuthInfoProcess> cQGSGetAuthInfoProcess::Create(bool silent, int preferredType)
{
    // With preferredType 9, for example, the device's identity is used even while the player is
    // logged in to the social network.
    const bool socialAllowed = preferredType == -1 || preferredType == 2 || preferredType == 11;
    const cFacebookHandler* social = cFacebookHandler::Get();
    if (socialAllowed && social->IsLoggedIn()) {
        const sQGSAuthInfo info = social->GetAuthInfo();
        return PlatformLib::PPtr<cQGSGetAuthInfoProcess>(
            new cQGSStaticGetAuthInfoProcess(info, social->GetUserName()));
    }
    return PlatformLib::PPtr<cQGSGetAuthInfoProcess>(new cQGSiOSGetAuthInfoProcess(silent));
}

cQGSGetAuthInfoProcess::cQGSGetAuthInfoProcess(const Qv::PureString& name, bool silent)
    : cQGSOnlineOperationSubProcess(0, name), m_Silent(silent)
{
    // The next 64 bits of the good generator, high word first.
    const Qv::u64 high = Qv::goodRandom.getU32();
    // high is already 64 bits wide, so the shift loses nothing: words 1 and 2 give 4294967298.
    // Drawing it in a statement of its own fixes which word comes first.
    const Qv::u64 number = (high << 32) | Qv::goodRandom.getU32();
    m_DefaultUserName.format(Qv::PureString("Guest%n"), Qv::fu64(number));
}

cQGSGetAuthInfoProcess::~cQGSGetAuthInfoProcess() = default;

cQGSStaticGetAuthInfoProcess::cQGSStaticGetAuthInfoProcess(const sQGSAuthInfo& info, const Qv::PureString& name)
    : cQGSGetAuthInfoProcess(Qv::PureString("QGSStaticGetAuthInfoProcess"), false)
{
    m_AuthInfo = info;
    if (name.length() > 0)
        m_DefaultUserName.set(name);
}

cQGSStaticGetAuthInfoProcess::~cQGSStaticGetAuthInfoProcess() = default;

cQGSiOSGetAuthInfoProcess::cQGSiOSGetAuthInfoProcess(bool silent)
    : cQGSGetAuthInfoProcess(Qv::PureString("QGSiOSGetAuthInfoProcess"), silent)
{
}

cQGSiOSGetAuthInfoProcess::~cQGSiOSGetAuthInfoProcess() = default;

void cQGSiOSGetAuthInfoProcess::FillFromDevice()
{
    PlatformLib::System* system = PlatformLib::System::Get();
    // The account's public name never tells the device id (the account's
    // identity): the random guest name drawn at construction, kept in the
    // profile so that the device's account keeps it.
    UserProfileGameServerSection& account = userProfile.m_GameServer;
    const Qv::String& kept = account.GetDeviceAccountName();
    // The first run stores the name drawn for this process and writes the profile; later runs take
    // the stored one and discard their own draw, so filling twice changes nothing.
    if (kept.length() > 0) {
        m_DefaultUserName.set(kept);
    } else {
        account.SetDeviceAccountName(Qv::PureString(m_DefaultUserName.chars(), m_DefaultUserName.length()));
        userProfile.write();
    }
    m_AuthInfo.Type = 9;
    m_AuthInfo.User.set(system->GetDeviceID_str());
    m_AuthInfo.Password.set(AccountSettings::GetDevicePassword());
}

bool cQGSiOSGetAuthInfoProcess::OnWork(double)
{
    FillFromDevice();
    return true;
}

// Does the same work as OnWork, because the requester may read the members after a cancel too.
bool cQGSiOSGetAuthInfoProcess::OnCancel(double)
{
    FillFromDevice();
    return true;
}
