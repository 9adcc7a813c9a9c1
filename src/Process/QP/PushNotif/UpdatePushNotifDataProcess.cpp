#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"

#include <cstdlib>

#include "voz_download.h"

namespace {

Qv::String& endpointAddress()
{
    static Qv::String address;
    return address;
}

const VOZDownloader::Target& pushNotifTarget()
{
    // The package's own checks run when the manager loads it.
    static const VOZDownloader::Target target = {cUpdatePushNotifDataProcess::FileName,
                                                 cUpdatePushNotifDataProcess::RequestPath, &GetPushNotifDataAddress,
                                                 nullptr};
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
    if (const char* address = std::getenv("ZORUZOZ_PUSH_DATA_URL"))
        SetPushNotifDataAddress(Qv::PureString(address));
}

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
    delete m_Downloader;
}

bool cQPiOSUpdatePushNotifDataProcess::OnWork(double)
{
    if (m_State == 0) {
        m_Downloader = new VOZDownloader(pushNotifTarget());
        m_Downloader->download(m_CurrentVersion);
        m_State = 1;
        return false;
    }
    if (!m_Downloader)
        return true;
    switch (m_Downloader->GetStatus()) {
    case VOZDownloader::Failed:
        delete m_Downloader;
        m_Downloader = nullptr;
        SetError(-1);
        return true;
    case VOZDownloader::Finished: {
        const int newVersion = m_Downloader->GetNewVersion();
        if (newVersion >= 0 && newVersion > m_CurrentVersion) {
            PlatformLib::DataBuffer* data = loadCachedPushData();
            m_Data = data;
            if (data) {
                data->RemoveRef(); // the reference loadCachedPushData gave
                m_NewVersion = newVersion;
            }
        }
        delete m_Downloader;
        m_Downloader = nullptr;
        return true;
    }
    default:
        return false;
    }
}
