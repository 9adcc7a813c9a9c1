#pragma once
// The "Logger" section: the runtime's logging set-up (whether a log file is
// used, the overall level, a level per named channel). The runtime's own log
// calls are compiled out; the section exists so that configuration entries
// "name:Logger = { ... }" load:
//
//   L:Logger = {
//       UseLogFile = "true"
//       Level = "Release"
//       Channels = [ "net:Full" "gui:Off" ]
//   }
//
// Binary form (version 1): 01, the use-log-file byte, the level byte, the
// channel count as four bytes big-endian, then per channel its name with a
// zero terminator and its level byte.
#include "Process/PlatformLib/Properties.h"
#include "Process/PlatformLib/Section.h"

namespace PlatformLib {

enum eLogLevel : int {
    eLogLevel_Release = 0,
    eLogLevel_Test = 1,
    eLogLevel_Debug = 2,
};

enum eLogChanelLevel : int {
    eLogChanelLevel_Off = 0,
    eLogChanelLevel_Minimal = 1,
    eLogChanelLevel_Medium = 2,
    eLogChanelLevel_Full = 3,
};

// "Release", "Test", "Debug".
class EnumeLogLevel : public Enum<eLogLevel> {
public:
    using Enum<eLogLevel>::Enum;
    static const EnumDescriptor& GetDescriptorStatic();
    static const char* GetTypeName() { return "eLogLevel"; }
    const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }
};

// "Off", "Minimal", "Medium", "Full".
class EnumeLogChanelLevel : public Enum<eLogChanelLevel> {
public:
    using Enum<eLogChanelLevel>::Enum;
    static const EnumDescriptor& GetDescriptorStatic();
    static const char* GetTypeName() { return "eLogChanelLevel"; }
    const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }
};

class LoggerSection : public Section {
public:
    using Channel = Pair<Qv::String, eLogChanelLevel>;
    using ChannelList = Qv::DynamicArray<Channel>;

    LoggerSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);
    ~LoggerSection() override;

    static bool Register();
    // The descriptor "Logger", version 1: UseLogFile (default true), Level
    // (default Release), Channels (default empty).
    static SectionDesc& GetDescStatic();
    static void SetupSectionDesc(SectionDesc& desc, bool* initialized);
    static RCOReference<Section> Create(const Qv::PureString& name, bool reset, SerializerMemoryAllocator* allocator);

    void SetUseLogFile(const bool& value) { m_UseLogFile = value; }
    const bool& GetUseLogFile() const { return m_UseLogFile; }
    void SetLevel(const eLogLevel& value) { m_Level = value; }
    const eLogLevel& GetLevel() const { return m_Level; }
    void SetChannels(const ChannelList& value) { m_Channels = value; }
    const ChannelList& GetChannels() const { return m_Channels; }

    // The result of Register, run by a static initializer at program start.
    static bool m_LoggerSectionRegistered;

protected:
    bool m_UseLogFile;
    eLogLevel m_Level;
    ChannelList m_Channels;
};

} // namespace PlatformLib
