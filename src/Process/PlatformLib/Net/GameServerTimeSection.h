#pragma once
// The debug settings of the game-server clock, read from the optional text
// file "GameServerTime.cfg" of the external cache folder:
//
//   GameServerTime:GameServerTime = {
//       EnableDebugTime = "true"
//       UseLocalTime = "false"
//       Offset = "1h 30min"
//   }
//
// EnableDebugTime (default false) switches the two others on; UseLocalTime
// (default true) makes the adjusted clock the device's own UTC clock; Offset
// (default empty) is a time span added to the synchronised clock.
//
// Binary form (version 1): 01, the two flag bytes, then the offset text with
// a zero terminator.
#include "Process/PlatformLib/Properties.h"
#include "Process/PlatformLib/Section.h"
#include "base/qvstring.h"

namespace PlatformLib {

class GameServerTimeSection : public Section {
public:
    // The record's type name and the name the clock looks it up by.
    static const char* const RecordName; // "GameServerTime"

    GameServerTimeSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);
    ~GameServerTimeSection() override;

    PLATFORMLIB_SECTION_STATICS()

    void SetEnableDebugTime(const bool& value) { m_EnableDebugTime = value; }
    const bool& GetEnableDebugTime() const { return m_EnableDebugTime; }
    void SetUseLocalTime(const bool& value) { m_UseLocalTime = value; }
    const bool& GetUseLocalTime() const { return m_UseLocalTime; }
    void SetOffset(const Qv::String& value) { m_Offset = value; }
    const Qv::String& GetOffset() const { return m_Offset; }

    // The result of Register, run by a static initializer at program start.
    static bool m_Registered;

protected:
    bool m_EnableDebugTime;
    bool m_UseLocalTime;
    Qv::String m_Offset;
};

} // namespace PlatformLib
