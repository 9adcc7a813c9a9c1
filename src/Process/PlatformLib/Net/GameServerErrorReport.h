#pragma once
// The body of a game-server error report: a JSON object of 17 text entries,
// one per line, in a fixed order. Values are escaped, so a user name or a
// detail text cannot break the object. The report holds account data and is
// never logged.
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// What a report says, as the connection, the system and the caller give it.
struct GameServerErrorReportFields {
    Qv::String m_ServerAddress;
    Qv::String m_DeviceName;
    int m_Platform = 0;
    Qv::String m_OSVersion;
    Qv::u64 m_DeviceID = 0;
    Qv::u64 m_UserID = 0;
    Qv::String m_UserName;
    Qv::String m_TitleID;
    Qv::String m_TitleVersion;
    Qv::s32 m_MetricVersion = -1;
    Qv::String m_AuthID;
    int m_AuthType = 0;
    int m_ConnectionState = 0;
    Qv::String m_Operation;
    int m_ErrorCode = 0;
    Qv::String m_Details;
};

constexpr int ErrorReportEntryCount = 17;
// The entry names in their order.
extern const Qv::PureStaticString ErrorReportEntryNames[ErrorReportEntryCount];

// The report's JSON text. Numbers are written in decimal; the platform, the
// authentication type, the public connection state and the error code by
// their names (empty for values without one).
Qv::String BuildErrorReportBody(const GameServerErrorReportFields& fields);

} // namespace PlatformLib
