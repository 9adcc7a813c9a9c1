/*
 * Turns the fields of an error report into one JSON text. Numbers become decimal text and codes
 * become names, then a table of entry names and a parallel array of values are walked together,
 * pair by pair, into a JSONBuilder.
 */
#include "Process/PlatformLib/Net/GameServerErrorReport.h"

#include <string>

#include "Process/PlatformLib/JSON.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"

namespace PlatformLib {

// Position alone ties a name to its value in BuildErrorReportBody: index 5 is DeviceID here and
// view(deviceID) there. An entry added, dropped or moved must change in both arrays.
const Qv::PureStaticString ErrorReportEntryNames[ErrorReportEntryCount] = {
    "ReportVersion", "GameServerURL", "DeviceName",    "Platform",   "OSVersion",       "DeviceID",
    "UserID",        "UserName",      "TitleID",       "TitleVersion", "MetricVersion", "AuthID",
    "AuthType",      "ConnectionState", "Operation",   "ErrorMessage", "Details",
};

Qv::String BuildErrorReportBody(const GameServerErrorReportFields& f)
{
    // Named locals keep the digits alive until the builder has read them through the views. An
    // unset metric version is written as -1.
    const std::string deviceID = std::to_string(f.m_DeviceID);
    const std::string userID = std::to_string(f.m_UserID);
    const std::string metricVersion = std::to_string(f.m_MetricVersion);
    auto view = [](const std::string& s) { return Qv::PureString(s.data(), static_cast<Qv::s32>(s.size())); };
    const Qv::PureString values[ErrorReportEntryCount] = {
        "2",
        f.m_ServerAddress,
        f.m_DeviceName,
        GetPlatformName(f.m_Platform),
        f.m_OSVersion,
        view(deviceID),
        view(userID),
        f.m_UserName,
        f.m_TitleID,
        f.m_TitleVersion,
        view(metricVersion),
        f.m_AuthID,
        GetAuthTypeName(f.m_AuthType),
        GetConnectionStateName(f.m_ConnectionState),
        f.m_Operation,
        GetGSErrorName(f.m_ErrorCode),
        f.m_Details,
    };
    JSONBuilder builder;
    for (int i = 0; i < ErrorReportEntryCount; ++i)
        builder.AddValue(ErrorReportEntryNames[i], values[i]);
    return Qv::String(builder.GetData());
}

} // namespace PlatformLib
