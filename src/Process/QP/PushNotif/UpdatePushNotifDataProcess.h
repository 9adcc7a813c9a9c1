#pragma once
// The download of a newer notification data package. The exchange is the
// remote data check's (one POST of {"version": N, "offset": K}, a reply of
// magic number, header text and package bytes from the offset on), asked of
// the notification data endpoint, "/iOS_tov_kor2/PushNotifData/" on an HTTPS
// address from the settings. A transfer cut short leaves
// "PushNotifData.qvp.tmp" in the remote data folder and the next one asks
// only for the rest; a complete package that matches its CRC and passes the
// notification manager's checks becomes "PushNotifData.qvp" there (one
// rename) and its bytes are handed to the caller; one that fails is deleted.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/purestring.h"
#include "base/qvstring.h"

class VOZDownloader;

// The notification data endpoint's address, "https://host[:port]" (the
// request path is appended); empty (the default): no request is made and the
// download fails at once. Also read from ZORUZOZ_PUSH_DATA_URL by
// takePushNotifDataSettings.
Qv::String GetPushNotifDataAddress();
void SetPushNotifDataAddress(const Qv::PureString& address);
void takePushNotifDataSettings();

class cUpdatePushNotifDataProcess : public PlatformLib::Process {
public:
    static constexpr const char* RequestPath = "/iOS_tov_kor2/PushNotifData/";
    static constexpr const char* FileName = "PushNotifData.qvp";

    explicit cUpdatePushNotifDataProcess(int version);
    ~cUpdatePushNotifDataProcess() override;

    // The platform's download for the current version, registered; the
    // caller holds it and waits for it. It ends with error -1 when the
    // transfer failed (no address set included).
    static cUpdatePushNotifDataProcess* Create(int version);

    // The downloaded package's bytes (null unless a newer one arrived).
    PlatformLib::PPtr<PlatformLib::DataBuffer> GetData() const { return m_Data; }
    int GetCurrentVersion() const { return m_CurrentVersion; }
    // Greater than the current version only when a newer package arrived.
    int GetNewVersion() const { return m_NewVersion; }

protected:
    int m_CurrentVersion;
    int m_NewVersion;
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Data;
};

// The desktop's download over the program's HTTPS driver.
class cQPiOSUpdatePushNotifDataProcess : public cUpdatePushNotifDataProcess {
public:
    explicit cQPiOSUpdatePushNotifDataProcess(int version);
    ~cQPiOSUpdatePushNotifDataProcess() override;

    // State 0 starts the downloader; state 1 waits for it (never blocking).
    bool OnWork(double dt) override;

private:
    int m_State = 0;
    VOZDownloader* m_Downloader = nullptr;
};
