/*
 * Describes the logging settings to the section system, so that they can be handled by property
 * name. The two enum descriptors pair each level with its text, and SetupSectionDesc ties each
 * property to a member offset, a setter, a getter and a default. A static initializer registers
 * GetDescStatic, through which the descriptor is reached, and Create makes the instances.
 */
#include "Process/PlatformLib/LoggerSection.h"

namespace PlatformLib {

const EnumDescriptor& EnumeLogLevel::GetDescriptorStatic()
{
    static const EnumDescriptor descriptor = [] {
        EnumDescriptor d;
        d.Add(eLogLevel_Release, "Release");
        d.Add(eLogLevel_Test, "Test");
        d.Add(eLogLevel_Debug, "Debug");
        return d;
    }();
    return descriptor;
}

const EnumDescriptor& EnumeLogChanelLevel::GetDescriptorStatic()
{
    static const EnumDescriptor descriptor = [] {
        EnumDescriptor d;
        d.Add(eLogChanelLevel_Off, "Off");
        d.Add(eLogChanelLevel_Minimal, "Minimal");
        d.Add(eLogChanelLevel_Medium, "Medium");
        d.Add(eLogChanelLevel_Full, "Full");
        return d;
    }();
    return descriptor;
}

bool LoggerSection::m_LoggerSectionRegistered = LoggerSection::Register();

LoggerSection::LoggerSection(const Qv::PureString& name, bool reset)
    : Section(name, reset), m_UseLogFile(true), m_Level(eLogLevel_Release)
{
    m_Desc = &GetDescStatic();
    // Without a reset the members keep their initial values, true, Release and no channels, which
    // match the property defaults below; change both together.
    if (reset)
        Reset();
    Initialize();
}

LoggerSection::~LoggerSection() = default;

bool LoggerSection::Register() { return Section::RegisterGetter(&LoggerSection::GetDescStatic); }

SectionDesc& LoggerSection::GetDescStatic()
{
    static SectionDesc desc;
    static bool initialized = false;
    return Section::BuildDesc(desc, initialized, &LoggerSection::SetupSectionDesc);
}

void LoggerSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "Logger", 1, &LoggerSection::Create);

    // The properties are static because the descriptor stores their addresses. Each takes the
    // current property count as its index, so it must be added before the next one is constructed,
    // and reordering them changes the indexes.
    static BoolProperty p_UseLogFile(desc.m_Properties.getCount(), "UseLogFile",
                                     PLATFORMLIB_MEMBER_OFFSET(LoggerSection, m_UseLogFile),
                                     &LoggerSection::SetUseLogFile, &LoggerSection::GetUseLogFile, 0, 65535, false,
                                     true);
    desc.m_Properties.add(&p_UseLogFile);

    static EnumProperty<EnumeLogLevel> p_Level(desc.m_Properties.getCount(), "Level",
                                               PLATFORMLIB_MEMBER_OFFSET(LoggerSection, m_Level),
                                               &LoggerSection::SetLevel, &LoggerSection::GetLevel, 0, 65535, false,
                                               eLogLevel_Release);
    desc.m_Properties.add(&p_Level);

    // Each element pairs a name with a level, so "net:Full" stands for net and
    // eLogChanelLevel_Full.
    static ArrayProperty<PairProperty<StringProperty, EnumProperty<EnumeLogChanelLevel>>> p_Channels(
        desc.m_Properties.getCount(), "Channels", PLATFORMLIB_MEMBER_OFFSET(LoggerSection, m_Channels),
        &LoggerSection::SetChannels, &LoggerSection::GetChannels, 0, 65535, false, ChannelList());
    desc.m_Properties.add(&p_Channels);

    // Registered last, when the descriptor already holds its three properties.
    Section::RegisterSection(&desc);
}

RCOReference<Section> LoggerSection::Create(const Qv::PureString& name, bool reset, SerializerMemoryAllocator* allocator)
{
    return Section::CreateInstance<LoggerSection>(name, reset, allocator);
}

} // namespace PlatformLib
