/*
 * Answers questions about server-controlled settings from three sources: a package with the
 * booster list, single server parameters, and the clock that rotates the three base tables. Init
 * subscribes to package changes; each package is wrapped in a memory file system, read for
 * boosters and then offered to other listeners through an event. The parameter accessors read
 * their value at each call, and several replace values outside their range. GetKORTables joins
 * ownership, server time, the profile's stored rotation and the unlock progress into one table
 * list, and may write the profile while doing so.
 */
#include "Process/MEK/KOROnlineConfig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "base/simplememoryfilesystem.h"
#include "table_info_holder.h"
#include "user_profile.h"

Qv::Log log_onlineconfig(Qv::log, Qv::PureString("onlineconfig"), Qv::LogNotice);

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

namespace {

// The low 32 bits of a server integer, as the accessors hand them out.
int OnlineConfigLow32(long long value)
{
    // The trip through unsigned types keeps the low bits as they are: 4294967301 comes out as 5
    // and 4294967295 as -1.
    return static_cast<int>(static_cast<Qv::u32>(static_cast<unsigned long long>(value)));
}

// The hours of one rotation period that the server may set; anything else
// (not a number, negative, above ten years) counts as the default.
constexpr float MaxRotationHours = 24.0f * 365.0f * 10.0f;

PlatformLib::GameServerTime& ServerClock() { return *PlatformLib::GameServerTime::Get(); }

PlatformLib::DateTime FromStamp(Qv::u64 stamp)
{
    PlatformLib::DateTime time;
    time.FromQvTime(Qv::BigTime(static_cast<Qv::s64>(stamp)));
    return time;
}

Qv::u64 ToStamp(const PlatformLib::DateTime& time) { return static_cast<Qv::u64>(time.ToQvTime().getValue()); }

// An offer's counts travel in one byte: a larger count from the package
// shows as the most a byte holds rather than as its low bits.
Qv::u8 OfferByte(int value) { return static_cast<Qv::u8>(value < 0 ? 0 : value > 255 ? 255 : value); }

// The time stamp comes from the server: the sum stays at the ends of the
// range instead of wrapping.
Qv::BigTime AfterSeconds(Qv::BigTime stamp, int seconds)
{
    Qv::s64 sum = 0;
    // An overflow can only happen in the direction of the added seconds, so their sign chooses the
    // end of the range.
    if (__builtin_add_overflow(stamp.getValue(), Qv::BigTime::fromSeconds(seconds).getValue(), &sum))
        sum = seconds < 0 ? INT64_MIN : INT64_MAX;
    return Qv::BigTime(sum);
}

} // namespace

cKOROnlineConfig::cKOROnlineConfig() { SetCurrent(this); }

cKOROnlineConfig::~cKOROnlineConfig()
{
    m_ConfigHandler.Unregister();
    // The configuration readers never reach a destroyed one.
    if (&Current() == this)
        SetCurrent(nullptr);
}

int cKOROnlineConfig::sKORTables::FindTableByContextID(int contextId) const
{
    for (int i = 0; i < 3; ++i)
        if (m_Tables[i].m_ContextID == contextId)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// The package

void cKOROnlineConfig::Init()
{
    PlatformLib::GameServerConfig* service = PlatformLib::GameServerConfig::Get();
    m_ConfigHandler.Register(
        service->GetChangeEvent(),
        Qv::Delegate<void(PlatformLib::eGSConfigSource, PlatformLib::ReadBuffer)>::create<
            &cKOROnlineConfig::OnGameConfigChanged>(this));
    // A package that arrived before the registration raised no event for this object, so the data
    // already held is run through the same handler.
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> data = service->GetData();
    if (data)
        OnGameConfigChanged(service->GetSource(), PlatformLib::ReadBuffer(data));
}

void cKOROnlineConfig::OnGameConfigChanged(PlatformLib::eGSConfigSource, PlatformLib::ReadBuffer buffer)
{
    const int size = buffer.GetRemaining();
    if (size <= 0)
        return;
    // A copy of our own: the file system reads it for as long as the
    // handlers run, whatever the sender does with its buffer.
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> bytes =
        PlatformLib::DataBuffer::Copy(buffer.GetData() + buffer.GetPosition(), size);
    if (!PlatformLib::GameServerConfig::ReadsAsPackage(*bytes)) {
        log_onlineconfig.log_(Qv::LogWarning, "%n: %n bytes that are no package, ignored",
                              Qv::PureString(PackageName), Qv::fs32(size));
        return;
    }
    Qv::SimpleMemoryFileSystem fileSystem;
    fileSystem.setNMaxOpenedFiles(8);
    fileSystem.addEntry(Qv::PureString(PackageName), bytes->GetData(), bytes->GetLength());
    const Qv::PureString prefix(PackagePrefix);
    // The boosters are read before the event is raised, so listeners already see the new booster
    // values. The file system lives only until destroy below: a listener has to finish reading
    // during the call.
    SerializeBoosterConfig(prefix, fileSystem);
    m_ConfigChangedEvent(prefix, fileSystem);
    fileSystem.destroy();
}

void cKOROnlineConfig::SerializeBoosterConfig(const Qv::PureString& prefix, Qv::FileSystem& fileSystem)
{
    Qv::String member;
    member.format(Qv::PureString("%n%n"), prefix, Qv::PureString(BoosterConfigMember));
    Qv::Config config;
    Qv::TextFileMessages messages;
    // Even a load that returns true counts as failed if the reader left a message; the list from
    // the previous package then stays whole.
    if (!config.eloadFromFile(member, messages, &fileSystem) || !messages.isEmpty()) {
        log_onlineconfig.log_(Qv::LogWarning, "%n does not read, the booster configurations stay: %n", member,
                              messages.getText());
        return;
    }
    const Qv::ConfigValue* boosters = config.findConfigValue(Qv::PureString("Boosters"));
    if (!boosters || !boosters->isList()) {
        log_onlineconfig.log_(Qv::LogWarning, "%n holds no list \"Boosters\", the booster configurations stay",
                              member);
        return;
    }
    // The old list goes only once the new one is known to be there. From here on, pointers that
    // FindConfig returned earlier are no longer valid.
    m_BoosterConfigs.destroy();
    for (Qv::s32 i = 0; i < boosters->getCount(); ++i) {
        const Qv::ConfigValue& element = (*boosters)[i];
        if (!element.isStruct())
            continue;
        const Qv::ConfigValue* code = element.getStruct()->findConfigValue(Qv::PureString("Code"));
        if (!code || !code->isText()) {
            // The package comes from the server: an element without its code
            // is skipped, never a stop.
            log_onlineconfig.log_(Qv::LogWarning, "%n: booster %n has no \"Code\", skipped", member, Qv::fs32(i));
            continue;
        }
        sBoosterConfig entry;
        entry.m_Code = code->getText();
        // A missing or unreadable number takes the default given here and does not drop the
        // booster. AdTimeWindow counts seconds, as GetBoosterOfferList adds it to a time stamp, so
        // its default is two hours.
        entry.m_MaxNum = GetS32(element, Qv::PureString("MaxNum"), DefaultMaxBoosterNum);
        entry.m_Effect = GetS32(element, Qv::PureString("Effect"), 0);
        entry.m_AdReward = GetS32(element, Qv::PureString("AdReward"), 1);
        entry.m_AdTimeWindow = GetS32(element, Qv::PureString("AdTimeWindow"), 7200);
        m_BoosterConfigs.add(entry);
    }
}

int cKOROnlineConfig::GetS32(const Qv::ConfigValue& element, const Qv::PureString& key, int defaultValue)
{
    const Qv::Config* structure = element.getStruct();
    const Qv::ConfigValue* value = structure ? structure->findConfigValue(key) : nullptr;
    if (!value || !value->isText())
        return defaultValue;
    // A number that needs more than 32 bits ("4294967296") is no 32-bit
    // integer either: only a value inside the range is taken.
    const Qv::PureString text = value->getText();
    if (!text.isS64())
        return defaultValue;
    const Qv::s64 wide = text.asS64();
    if (wide < -2147483647LL - 1 || wide > 2147483647LL)
        return defaultValue;
    return static_cast<int>(wide);
}

// ---------------------------------------------------------------------------
// The booster configurations

const cKOROnlineConfig::sBoosterConfig* cKOROnlineConfig::FindConfig(const Qv::PureString& code) const
{
    // The pointer leads into m_BoosterConfigs and holds only until the next package replaces the
    // list, so use it at once.
    const int index = FindBoosterConfig(code);
    return index < 0 ? nullptr : &m_BoosterConfigs[index];
}

int cKOROnlineConfig::FindBoosterConfig(const Qv::PureString& code) const
{
    for (Qv::s32 i = 0; i < m_BoosterConfigs.getCount(); ++i)
        if (cMEKBoosterHandler::IsSameCode(m_BoosterConfigs[i].m_Code, code))
            return i;
    return -1;
}

int cKOROnlineConfig::GetMaxBoosterNum(const Qv::PureString& code) const
{
    const sBoosterConfig* config = FindConfig(code);
    return config ? config->m_MaxNum : DefaultMaxBoosterNum;
}

int cKOROnlineConfig::GetBoosterEffect(const Qv::PureString& code) const
{
    const sBoosterConfig* config = FindConfig(code);
    return config ? config->m_Effect : 0;
}

int cKOROnlineConfig::GetBoosterAdRewardSize(const Qv::PureString& code) const
{
    // A code the package does not list earns 0, whereas a listed booster without "AdReward" earns
    // 1, the default taken when the package was read.
    const sBoosterConfig* config = FindConfig(code);
    return config ? config->m_AdReward : 0;
}

int cKOROnlineConfig::GetGiftPackSize(const Qv::PureString& code) const
{
    Qv::String name;
    name.format(Qv::PureString("GiftPackSize_%n"), code);
    return OnlineConfigLow32(PlatformLib::GameServerTelemetry::Get()->GetIntParameterValue(name, 0));
}

void cKOROnlineConfig::GetBoosterOfferList(const Qv::PureString& code, sOfferList& list) const
{
    cMEKBoosterHandler& boosters = *cMEKBoosterHandler::Get();
    const int slot = boosters.GetBoosterType(code);
    const cMEKBoosterHandler::sBoosterInfo info = boosters.GetBoosterInfo(slot, -1);
    list.m_SKU = info.m_SKU;
    list.m_Count = 0;
    const int packSize = info.m_SKU.m_PackSize;
    if (packSize == 0 || info.m_SKU.IsEmpty())
        return;
    const sBoosterConfig* config = FindConfig(code);
    if (Parameters::ParameterEarnBoostersByAds().Get() && cShowInterstitialAdProcess::IsAdAvailable()) {
        sBoosterOffer& offer = list.m_Offers[list.m_Count++];
        offer = sBoosterOffer();
        offer.m_Kind = sBoosterOffer::KindWatchAd;
        offer.m_Amount = OfferByte(config ? config->m_AdReward : 0);
        // The offer is listed even while it is still closed: with a window of 7200 it opens two
        // hours after the ad time stamp. Without a configuration it opens at the stamp itself,
        // with amount 0.
        offer.m_AvailableFrom = AfterSeconds(info.m_AdTimeStamp, config ? config->m_AdTimeWindow : 0);
    }
    const int max = config ? config->m_MaxNum : DefaultMaxBoosterNum;
    if (max > packSize && IncBoosterSetSizeByPurchase()) {
        // One offer for each size from the booster's pack size up to its maximum: a pack size of 3
        // and a maximum of 5 give 3, 4 and 5. Only the first, the unchanged size, carries amount
        // 1. An ad offer made above already uses one of the MaxOffers places.
        for (int size = packSize; size <= max && list.m_Count < MaxOffers; ++size) {
            sBoosterOffer& offer = list.m_Offers[list.m_Count];
            offer = sBoosterOffer();
            offer.m_Kind = sBoosterOffer::KindBuyLargerPack;
            offer.m_Amount = size == packSize ? 1 : 0;
            offer.m_PackSize = OfferByte(size);
            ++list.m_Count;
        }
    } else {
        sBoosterOffer& offer = list.m_Offers[list.m_Count++];
        offer = sBoosterOffer();
        offer.m_Kind = sBoosterOffer::KindBuyDefaultPack;
        offer.m_PackSize = OfferByte(packSize);
    }
}

// ---------------------------------------------------------------------------
// The settings of the base and the server parameters

Qv::String cKOROnlineConfig::GetDownloadConfig() { return Parameters::ParameterDataDownloadConfig_IOS().Get(); }

Qv::String cKOROnlineConfig::GetAdSystemConfig() { return Parameters::ParameterAdSystem_IOS().Get(); }

long long cKOROnlineConfig::GetAdProviderPriority(const Qv::String& provider)
{
    Qv::String name;
    name.format(Qv::PureString("AdProviderWeight_%n"), provider);
    // -1 stands for a weight that is not set and becomes 100, while a weight of 0 is passed on as
    // it is.
    const long long weight = PlatformLib::GameServerTelemetry::Get()->GetIntParameterValue(name, -1);
    return weight == -1 ? 100 : weight;
}

Qv::String cKOROnlineConfig::GetBuyInMesssageKeyPostfix() { return Parameters::ParameterBuyInMesssageKeyPostfix().Get(); }

bool cKOROnlineConfig::Is50PercentSale() { return Parameters::ParameterSpecialSale50().Get(); }

bool cKOROnlineConfig::IsLocalPushNotificationEnabled() const { return Parameters::ParameterLocalPushEnabled().Get(); }

bool cKOROnlineConfig::IsDisabledFreeTableRotation() const
{
    return Parameters::ParameterDisableFreeTableRotation().Get();
}

float cKOROnlineConfig::GetFreeTableRotationHours() const
{
    PlatformLib::GameServerFloatParameter& parameter = Parameters::ParameterFreeTableRotationHours();
    const float hours = parameter.Get();
    if (std::isfinite(hours) && hours >= 0.0f && hours <= MaxRotationHours)
        return hours;
    // Told once per value the server sends.
    static float told = 0.0f;
    // The bytes are compared because a NaN never equals itself and would be logged at each call.
    // The start value 0 passes the range check above, so it cannot hide a refused value. Only the
    // latest refused value is remembered.
    if (std::memcmp(&told, &hours, sizeof hours) != 0) {
        told = hours;
        log_onlineconfig.log_(Qv::LogWarning, "\"FreeTableRotationHours\" %n is no rotation period, %n taken",
                              Qv::ffloat(hours), Qv::ffloat(parameter.GetDefault()));
    }
    return parameter.GetDefault();
}

bool cKOROnlineConfig::IsEggUnlockEnabled() const
{
    // A restricted user has no unlock progress, whatever the parameter says.
    // GetEggUnlockTokenRewardSize and GetKORTables both ask here, so they agree.
    if (gQANGameServer.IsRestrictedUser())
        return false;
    return Parameters::ParameterUseEggProgressUnlock2().Get();
}

int cKOROnlineConfig::GetEggUnlockTokenRewardSize() const
{
    if (!IsEggUnlockEnabled())
        return 0;
    // A server value outside 0 to 1000000 tokens counts as none.
    const long long size = Parameters::ParameterEggProgressTokenRewardSize().Get();
    return size >= 0 && size <= 1000000 ? static_cast<int>(size) : 0;
}

bool cKOROnlineConfig::IncBoosterSetSizeByPurchase() const
{
    return Parameters::ParameterIncBoosterSetSizeByPurchase().Get();
}

bool cKOROnlineConfig::AwardTokenForHighScore() const { return Parameters::ParameterAwardTokenForHighScore().Get(); }

int cKOROnlineConfig::GetBuyInPopupTimer() const
{
    const int seconds = OnlineConfigLow32(Parameters::ParameterBuyInPopupTimer().Get());
    // Zero and negative values, also those that come from cutting to 32 bits, give 30 seconds.
    return seconds < 1 ? 30 : seconds;
}

int cKOROnlineConfig::GetRateUsTreshold() const { return OnlineConfigLow32(Parameters::ParameterRateUsTreshold().Get()); }

float cKOROnlineConfig::GetRateUsScorePercentTreshold() const
{
    return Parameters::ParameterRateUsScorePercentTreshold().Get();
}

bool cKOROnlineConfig::IsBestDealVisible() const { return Parameters::ParameterBestDealVisible().Get(); }

Qv::String cKOROnlineConfig::GetDeepLinkRewardName() const { return Parameters::ParameterDeepLinkRewardName().Get(); }

int cKOROnlineConfig::GetDeepLinkRewardQuantity() const
{
    return OnlineConfigLow32(Parameters::ParameterDeepLinkRewardQuantity().Get());
}

int cKOROnlineConfig::GetShowAdAfterXPlayedGames() const
{
    return OnlineConfigLow32(Parameters::ParameterShowAdAfterXPlayedGames().Get());
}

// ---------------------------------------------------------------------------
// The free-table rotation

PlatformLib::DateTime cKOROnlineConfig::GetTableStartTime()
{
    sGameServerValues& values = userProfile.m_GameServer.m_Values;
    // Once the profile holds a start time, a later change of the server parameter no longer moves
    // the rotation.
    if (values.tableStartTime != 0)
        return FromStamp(values.tableStartTime);
    PlatformLib::DateTime start = ServerClock().GetUTCTime(true);
    if (values.watchAdTimeStamp != 0) {
        PlatformLib::DateTime parsed;
        const Qv::String text = Parameters::ParameterTableStartTime().Get();
        if (parsed.Parse(text, Qv::PureString("YYYY.MM.DD hh:mm:ss")))
            start = parsed;
        else
            log_onlineconfig.log_(Qv::LogWarning, "\"TableStartTime\" \"%n\" is no time, the rotation starts now",
                                  text);
    }
    // Stored at once so that the periods keep counting from the same moment; otherwise each call
    // without a usable server time would start the rotation anew.
    values.tableStartTime = ToStamp(start);
    userProfile.forceWrite(true);
    return start;
}

PlatformLib::DateTime cKOROnlineConfig::GetNextAdAvailableTime()
{
    const long long seconds = Parameters::ParameterWatchAdForBuyInPopupTimer().Get();
    return PlatformLib::GameServerTime::Advance(ServerClock().GetUTCTime(true),
                                                PlatformLib::GameServerTime::SpanOfSeconds(double(seconds)));
}

// Builds the table list in layers: ownership first, then the time-based rotation, then one of two
// modes that replace parts of the result. Calling it has side effects: the first call may store
// the start time, and the first call in a new period picks the free table and writes the profile.
cKOROnlineConfig::sKORTables cKOROnlineConfig::GetKORTables()
{
    sKORTables result;
    for (int i = 0; i < 3; ++i) {
        sKORTables::sEntry& entry = result.m_Tables[i];
        entry.m_ContextID = static_cast<Qv::s8>(i + 1);
        const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(i + 1);
        if (info.get() && info->owned) {
            entry.m_Owned = 1;
            entry.m_Unlocked = 1;
        }
    }

    const PlatformLib::DateTime start = GetTableStartTime();
    const PlatformLib::DateTime now = ServerClock().GetUTCTime(true);
    // Cut to whole days with at least one: 50.5 hours become 50 and then 2 days, or 172800
    // seconds, and 10 hours become 1 day. The divisor below is therefore never 0.
    const int hours = static_cast<int>(GetFreeTableRotationHours());
    const Qv::s64 periodDays = hours / 24 < 1 ? 1 : hours / 24;
    const Qv::s64 periodSeconds = periodDays * 24 * 3600;
    const Qv::s64 elapsed = PlatformLib::DateTimeSpan::_Round((now - start).GetSeconds());
    // With 2-day periods and 5 days elapsed, n is 432000 / 172800 = 2: this period and the two
    // after it begin 4, 6 and 8 days after the start.
    Qv::s64 n = elapsed / periodSeconds;
    // A clock before the start time (a server value later than now) counts
    // as the first period rather than a table index below 0.
    if (n < 0)
        n = 0;
    auto periodsFromStart = [&](Qv::s64 periods) {
        return PlatformLib::GameServerTime::Advance(
            start, PlatformLib::DateTimeSpan(periods * periodSeconds * PlatformLib::DateTimeSpan::MicrosecondsPerSecond));
    };
    const PlatformLib::DateTime periodStart = periodsFromStart(n);
    const PlatformLib::DateTime d1 = periodsFromStart(n + 1);
    const PlatformLib::DateTime d2 = periodsFromStart(n + 2);

    UserProfileVIPSection& vip = userProfile.m_VIP;
    const int currentId = vip.GetCurrentTableContextID();
    int current = result.FindTableByContextID(currentId);
    if (current < 0)
        current = 0;
    // The choice is made once per period. Later calls with the same n keep the stored table, even
    // if it has been bought since.
    if (static_cast<Qv::s64>(vip.GetIterationNum()) != n) {
        const int first = static_cast<int>(n % 3);
        int c = first;
        // Starts at n % 3 and moves on while the table is owned or was the free one last. With n =
        // 4, nothing owned and context id 2 stored, index 1 holds id 2, so index 2 is taken. When
        // no other unowned table is left, the last candidate stands, even if it is the stored
        // table or an owned one.
        for (;;) {
            const sKORTables::sEntry& candidate = result.m_Tables[c];
            if (!candidate.m_Owned && candidate.m_ContextID != currentId)
                break;
            int other = -1;
            for (int step = 1; step <= 2; ++step) {
                const int index = (c + step) % 3;
                if (!result.m_Tables[index].m_Owned) {
                    other = index;
                    break;
                }
            }
            if (other < 0 || other == first)
                break;
            c = other;
        }
        // Number and table are saved together; a new table without its period number would make
        // the next call choose again.
        vip.SetIterationNum(static_cast<int>(static_cast<Qv::u32>(n)));
        vip.SetCurrentTableContextID(result.m_Tables[c].m_ContextID);
        userProfile.forceWrite(true);
        current = c;
    }
    result.m_CurrentIndex = static_cast<Qv::s8>(current);

    sKORTables::sEntry& free = result.m_Tables[current];
    free.m_Unlocked = 1;
    free.m_FreeFrom = periodStart;
    free.m_TimeLeft = PlatformLib::DateTimeSpan();

    // The nearest table after the current one that is not owned comes next; -1 remains if both
    // others are owned, and both then get the date d2 below.
    result.m_NextIndex = -1;
    for (int step = 1; step <= 2; ++step) {
        const int index = (current + step) % 3;
        if (!result.m_Tables[index].m_Owned) {
            result.m_NextIndex = static_cast<Qv::s8>(index);
            break;
        }
    }
    for (int step = 1; step <= 2; ++step) {
        const int index = (current + step) % 3;
        sKORTables::sEntry& entry = result.m_Tables[index];
        entry.m_FreeFrom = index == result.m_NextIndex ? d1 : d2;
        entry.m_TimeLeft = entry.m_FreeFrom - now;
    }

    if (IsDisabledFreeTableRotation()) {
        for (sKORTables::sEntry& entry : result.m_Tables)
            entry.m_Unlocked = 1;
        result.m_CurrentIndex = 0;
        result.m_NextIndex = 1;
        result.m_Mode = sKORTables::ModeRotationOff;
    } else if (IsEggUnlockEnabled()) {
        result.m_Mode = sKORTables::ModeUnlockProgress;
        result.m_CurrentIndex = 1;
        // The last unlocked table in this order that still lacks a step becomes current. With
        // states 0x87, 0x83 and 0 for indexes 1, 2 and 0, and none owned, index 1 has all three
        // steps, index 2 has two and index 0 is locked, so the current index is 2. If no table
        // matches, it stays 1.
        for (int index : {1, 2, 0}) {
            sKORTables::sEntry& entry = result.m_Tables[index];
            const int state = EggUnlockProgressHandler().GetTableEggUnlockProgress(entry.m_ContextID);
            // States from 0x80 up turn negative in the signed byte, 0xC7 into -57, so readers have
            // to test bits, not compare sizes.
            entry.m_UnlockState = static_cast<Qv::s8>(static_cast<Qv::u8>(state));
            if ((state & 0x80) != 0 || entry.m_Owned) {
                entry.m_Unlocked = 1;
                if ((state & 0x07) != 0x07)
                    result.m_CurrentIndex = static_cast<Qv::s8>(index);
            } else {
                // Takes back the free access the rotation gave above.
                entry.m_Unlocked = 0;
            }
        }
        // The table at index 1 stays open whatever its bits say, so there is one to play from the
        // beginning.
        result.m_Tables[1].m_Unlocked = 1;
        result.m_NextIndex = -1;
        // Here the next table is the first locked one after the current: index 0 in the example
        // above. It is -1 once all are unlocked.
        for (int step = 1; step <= 2; ++step) {
            const int index = (result.m_CurrentIndex + step) % 3;
            if (!result.m_Tables[index].m_Unlocked) {
                result.m_NextIndex = static_cast<Qv::s8>(index);
                break;
            }
        }
    }
    return result;
}
