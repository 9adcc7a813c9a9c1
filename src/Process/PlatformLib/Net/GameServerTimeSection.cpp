/*
 * Describes the clock's debug settings to the section system, so that a record can be created by
 * name and filled from text. Registration runs during static initialisation and builds the
 * description: first the parent's part, then one property per setting with its member offset,
 * accessors and default.
 */
#include "Process/PlatformLib/Net/GameServerTimeSection.h"

namespace PlatformLib {

// A constant initialiser, so the name is in place before Register runs below.
const char* const GameServerTimeSection::RecordName = "GameServerTime";

bool GameServerTimeSection::m_Registered = GameServerTimeSection::Register();

PLATFORMLIB_SECTION_DEFINE(GameServerTimeSection)

GameServerTimeSection::GameServerTimeSection(const Qv::PureString& name, bool reset)
    : Section(name, reset), m_EnableDebugTime(false), m_UseLocalTime(true)
{
    m_Desc = &GetDescStatic();
    // Without a reset the members keep the constructor's values, which therefore have to agree
    // with the property defaults below.
    if (reset)
        Reset();
    Initialize();
}

GameServerTimeSection::~GameServerTimeSection() = default;

void GameServerTimeSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), RecordName, 1,
                                 &GameServerTimeSection::Create);

    // The current count becomes the property's index, so each one must be added before the next is
    // built. They are static because the description keeps their addresses.
    static BoolProperty p_EnableDebugTime(desc.m_Properties.getCount(), "EnableDebugTime",
                                          PLATFORMLIB_MEMBER_OFFSET(GameServerTimeSection, m_EnableDebugTime),
                                          &GameServerTimeSection::SetEnableDebugTime,
                                          &GameServerTimeSection::GetEnableDebugTime, 0, 65535, false, false);
    desc.m_Properties.add(&p_EnableDebugTime);

    // True by default: a record that only enables the debug time selects the device clock, and
    // Offset needs this set to false to matter.
    static BoolProperty p_UseLocalTime(desc.m_Properties.getCount(), "UseLocalTime",
                                       PLATFORMLIB_MEMBER_OFFSET(GameServerTimeSection, m_UseLocalTime),
                                       &GameServerTimeSection::SetUseLocalTime, &GameServerTimeSection::GetUseLocalTime,
                                       0, 65535, false, true);
    desc.m_Properties.add(&p_UseLocalTime);

    static StringProperty p_Offset(desc.m_Properties.getCount(), "Offset",
                                   PLATFORMLIB_MEMBER_OFFSET(GameServerTimeSection, m_Offset),
                                   &GameServerTimeSection::SetOffset, &GameServerTimeSection::GetOffset, 0, 65535, false,
                                   Qv::String(""));
    desc.m_Properties.add(&p_Offset);

    Section::RegisterSection(&desc);
}

} // namespace PlatformLib
