/*
 * Turns the game server's numeric codes into names and metric system ids, and reads and writes the
 * location and inventory records. The plain tables are indexed by enum value behind a range check,
 * so an unknown number gives an empty text or none, not a failure. The records accept short input
 * by falling back to placeholders or a default item. The two item classes share one layout and
 * differ in who holds the name's bytes, which is why each copy or read of GameServerInventoryItem
 * ends in KeepName.
 */
#include "Process/PlatformLib/Net/GameServerTypes.h"

#include "Process/PlatformLib/Net/NetSettings.h"

namespace PlatformLib {

EnumErrorCode::EnumErrorCodeDescriptor::EnumErrorCodeDescriptor()
{
// Each entry of the header's list becomes one call, X(Timeout, 13) giving Add(13, "Timeout"), so a
// new code gets its enumerator and its name together.
#define PLATFORMLIB_GS_ERROR_NAME(name, value) Add(value, Qv::PureString(#name));
    PLATFORMLIB_GS_ERROR_CODES(PLATFORMLIB_GS_ERROR_NAME)
#undef PLATFORMLIB_GS_ERROR_NAME
}

const EnumDescriptor& EnumErrorCode::GetDescriptorStatic()
{
    // Never destroyed: names handed out stay valid until the very end.
    static const EnumErrorCodeDescriptor* descriptor = new EnumErrorCodeDescriptor();
    return *descriptor;
}

EnumConnectionState::EnumConnectionStateDescriptor::EnumConnectionStateDescriptor()
{
    // Unlike the error codes, these are listed by hand: a new state needs its own line here.
    Add(eGameServerConnectionState_Disconnected, Qv::PureString("Disconnected"));
    Add(eGameServerConnectionState_Connecting, Qv::PureString("Connecting"));
    Add(eGameServerConnectionState_Connected, Qv::PureString("Connected"));
    Add(eGameServerConnectionState_SigningIn, Qv::PureString("SigningIn"));
    Add(eGameServerConnectionState_SignedIn, Qv::PureString("SignedIn"));
}

const EnumDescriptor& EnumConnectionState::GetDescriptorStatic()
{
    static const EnumConnectionStateDescriptor* descriptor = new EnumConnectionStateDescriptor();
    return *descriptor;
}

Qv::PureString GetGSErrorName(int code)
{
    return EnumErrorCode::GetDescriptorStatic().GetName(code);
}

const Qv::PureStaticString PlatformNames[eGSPlatform_Count] = {
    "Windows", "Xbox", "Steam", "Linux", "Android", "iOS", "Amazon", "OSX", "AppleTV", "PS4", "Oculus", "Switch",
};

eGSPlatform GetGSPlatform()
{
    return static_cast<eGSPlatform>(GetPlatformIdSetting());
}

Qv::PureString GetPlatformName(int platform)
{
    if (platform < 0 || platform >= eGSPlatform_Count)
        return Qv::PureString("", 0);
    return PlatformNames[platform];
}

const Qv::PureStaticString AuthTypeNames[eGameServerAuthenticationType_Count] = {
    "Google", "GameCenter", "Facebook",         "Xbox", "Steam", "Swarm",  "Debug",      "Qan",    "Amazon",
    "DeviceID", "GooglePlayGames", "FacebookPerPlatf", "Free", "PS4",   "Oculus", "ZoruzozCab", "Random",
};

// Indexed by authentication type, and the ids do not follow the type numbers: GooglePlayGames (10)
// maps to 1. Facebook and FacebookPerPlatf share 3, so the table cannot be turned round.
const eMetricSystemID MetricSYSIDs[eGameServerAuthenticationType_Count] = {
    eMetricSystemID(0),  eMetricSystemID(2),  eMetricSystemID(3),  eMetricSystemID(4),  eMetricSystemID(5),
    eMetricSystemID(6),  eMetricSystemID(7),  eMetricSystemID(8),  eMetricSystemID(9),  eMetricSystemID_None,
    eMetricSystemID(1),  eMetricSystemID(3),  eMetricSystemID_None, eMetricSystemID(15), eMetricSystemID(14),
    eMetricSystemID(17), eMetricSystemID(18),
};

Qv::PureString GetAuthTypeName(int type)
{
    if (type < 0 || type >= eGameServerAuthenticationType_Count)
        return Qv::PureString("", 0);
    return AuthTypeNames[type];
}

eMetricSystemID MetricSYSIDFromAuthType(int type)
{
    // None equals eMetricSystemID_Count (19), so a caller has to test for it before using the
    // result as an index.
    if (type < 0 || type >= eGameServerAuthenticationType_Count)
        return eMetricSystemID_None;
    return MetricSYSIDs[type];
}

// --- the location

GeoLocation::GeoLocation(const Qv::PureString& country, const Qv::PureString& region)
    : m_Country(country), m_Region(region)
{
}

void GeoLocation::Read(ReadBuffer& reader)
{
    // Set first so that no old value survives: a reader holding just a country leaves the region
    // at "-".
    m_Country.set(Qv::PureString("-"));
    m_Region.set(Qv::PureString("-"));
    if (reader.GetRemaining() > 0)
        m_Country.set(reader.ReadQvString1L());
    if (reader.GetRemaining() > 0)
        m_Region.set(reader.ReadQvString1L());
}

// --- inventory items

GameServerInventoryItemStatic::GameServerInventoryItemStatic(const Qv::PureString& name, Qv::u64 amount,
                                                             Qv::s32 firstInt, Qv::s32 secondInt, bool flag,
                                                             eUserProfileOverflowResult overflowResult)
    : m_Name(name), m_Amount(amount), m_FirstInt(firstInt), m_SecondInt(secondInt), m_Flag(flag),
      m_OverflowResult(overflowResult)
{
}

void GameServerInventoryItemStatic::SetDefault()
{
    m_Name = Qv::PureString("", 0);
    m_Amount = 0;
    m_FirstInt = 0;
    m_SecondInt = 0;
    m_Flag = true;
    m_OverflowResult = eUserProfileOverflowResult_None;
}

void GameServerInventoryItemStatic::Write(WriteBuffer& writer) const
{
    writer.WriteQvString1L(m_Name);
    writer.WriteUInt64(m_Amount);
    writer.WriteInt32(m_FirstInt);
    writer.WriteInt32(m_SecondInt);
    writer.WriteUInt8(m_Flag ? 1 : 0);
    writer.WriteUInt8(m_OverflowResult);
}

void GameServerInventoryItemStatic::Read(ReadBuffer& reader)
{
    if (reader.GetRemaining() > 0) {
        // The name waits in a local until the 18 bytes behind it are known to be there, so a short
        // record does not mix new and old fields.
        const Qv::PureString name = reader.ReadQvString1L();
        if (reader.GetRemaining() >= FieldBytes) {
            m_Name = name;
            m_Amount = reader.ReadUInt64();
            m_FirstInt = reader.ReadInt32();
            m_SecondInt = reader.ReadInt32();
            m_Flag = reader.ReadUInt8() != 0;
            m_OverflowResult = static_cast<eUserProfileOverflowResult>(reader.ReadUInt8());
            return;
        }
    }
    SetDefault();
}

GameServerInventoryItem::GameServerInventoryItem(const Qv::PureString& name, Qv::u64 amount, Qv::s32 firstInt,
                                                 Qv::s32 secondInt, bool flag,
                                                 eUserProfileOverflowResult overflowResult)
    : GameServerInventoryItemStatic(name, amount, firstInt, secondInt, flag, overflowResult)
{
    KeepName(name);
}

GameServerInventoryItem::GameServerInventoryItem(const GameServerInventoryItem& other)
    : GameServerInventoryItemStatic(other)
{
    // The base copy leaves m_Name viewing the other item's string, which may go first; this points
    // it at a copy of its own.
    KeepName(other.m_OwnName);
}

GameServerInventoryItem& GameServerInventoryItem::operator=(const GameServerInventoryItem& other)
{
    if (this != &other) {
        GameServerInventoryItemStatic::operator=(other);
        KeepName(other.m_OwnName);
    }
    return *this;
}

void GameServerInventoryItem::Read(ReadBuffer& reader)
{
    // Read is not virtual: called through a GameServerInventoryItemStatic reference, the name
    // keeps viewing the reader's bytes.
    GameServerInventoryItemStatic::Read(reader);
    KeepName(m_Name);
}

void GameServerInventoryItem::KeepName(const Qv::PureString& name)
{
    // The argument may be m_Name itself, as in Read, so the copy is made before m_Name is pointed
    // at it. Any later change to m_OwnName must set m_Name again as well.
    m_OwnName = Qv::String(name);
    m_Name = m_OwnName;
}

} // namespace PlatformLib
