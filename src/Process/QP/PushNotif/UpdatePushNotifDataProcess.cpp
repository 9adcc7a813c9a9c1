/*
 * Runs the notification package download by handing one fixed target and the process's own state
 * to stepPackageDownload on each work call. The target gives the file name, request path, address
 * getter and package check. The address lives in one string shared by the whole program, filled by
 * the setter or from the environment.
 */
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"

#include <cstdlib>

#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "voz_download.h"

namespace {

Qv::String& endpointAddress()
{
    static Qv::String address;
    return address;
}

const VOZDownloader::Target& pushNotifTarget()
{
    // A new package passes the manager's checks before it replaces the
    // cached one: a bad download never costs the last good copy.
    static const VOZDownloader::Target target = {cUpdatePushNotifDataProcess::FileName,
                                                 cUpdatePushNotifDataProcess::RequestPath, &GetPushNotifDataAddress,
                                                 &cQPPushNotificationManager::CheckPackageBytes};
    // The target holds the address getter, not the address, so building it once does not freeze
    // the setting.
    return target;
}

} // namespace

Qv::String GetPushNotifDataAddress()
{
    return endpointAddress();
}

void SetPushNotifDataAddress(const Qv::PureString& address)
{
    endpointAddress() = Qv::String(address);
}

void takePushNotifDataSettings()
{
    // An unset variable leaves the address as it was.
    if (const char* address = std::getenv("ZORUZOZ_PUSH_DATA_URL"))
        SetPushNotifDataAddress(Qv::PureString(address));
}

// Both versions start equal, say 7 and 7, so nothing counts as newer until the download raises the
// second.
cUpdatePushNotifDataProcess::cUpdatePushNotifDataProcess(int version)
    : PlatformLib::Process(Qv::PureString("cUpdatePushNotifDataProcess"), true),
      m_CurrentVersion(version),
      m_NewVersion(version)
{
}

cUpdatePushNotifDataProcess::~cUpdatePushNotifDataProcess() = default;

cUpdatePushNotifDataProcess* cUpdatePushNotifDataProcess::Create(int version)
{
    return new cQPiOSUpdatePushNotifDataProcess(version);
}

cQPiOSUpdatePushNotifDataProcess::cQPiOSUpdatePushNotifDataProcess(int version) : cUpdatePushNotifDataProcess(version) {}

cQPiOSUpdatePushNotifDataProcess::~cQPiOSUpdatePushNotifDataProcess()
{
    // Null if no work call ever started a download, and deleting null does nothing.
    delete m_Downloader;
}

bool cQPiOSUpdatePushNotifDataProcess::OnWork(double)
{
    return stepPackageDownload(pushNotifTarget(), &loadCachedPushData, *this, m_State, m_Downloader, m_CurrentVersion,
                               m_NewVersion, m_Data);
}
