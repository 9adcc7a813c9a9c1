#pragma once
// Fakes of the platform services for the system, online and file tests, and
// a scope that installs them.
#include <string>

#include "_linux/platformservices.h"

namespace platform_test_services {

// Answers from fields; the device identifier still comes from the Linux
// layer (its data folder points at a temporary folder in these tests).
class FakeServices : public Qv::PlatformServices {
public:
    Qv::String getSystemName() override { return Qv::String(systemName.c_str()); }
    Qv::String getSystemVersion() override { return Qv::String(systemVersion.c_str()); }
    Qv::String getPreferredLanguage() override { return Qv::String(language.c_str()); }
    Qv::String getUserName() override { return Qv::String(userName.c_str()); }
    Qv::String getDocumentPath() override { return Qv::String(documentPath.c_str()); }
    Qv::String getDeviceType() override
    {
        ++deviceTypeQueries;
        return Qv::String(deviceType.c_str());
    }
    Qv::String getGameVersionCode() override { return Qv::String(versionCode.c_str()); }
    Qv::String GetScreenDiagonalSize() override { return Qv::String(diagonal.c_str()); }
    Qv::s32 GetNetworkType() override
    {
        ++networkQueries;
        return networkType;
    }

    std::string systemName = "TestOS";
    std::string systemVersion = "7.1";
    std::string language;
    std::string userName;
    std::string documentPath;
    std::string deviceType = "TestPhone1,2";
    std::string versionCode = "3.4.5";
    std::string diagonal = "4.000000";
    Qv::s32 networkType = 0;
    int deviceTypeQueries = 0;
    int networkQueries = 0;
};

// Installs the services for its lifetime.
class Installed {
public:
    explicit Installed(Qv::PlatformServices& services) { Qv::setPlatformServices(&services); }
    ~Installed() { Qv::setPlatformServices(nullptr); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

} // namespace platform_test_services
