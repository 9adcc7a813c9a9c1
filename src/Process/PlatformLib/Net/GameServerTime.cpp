/*
 * Keeps a UTC clock aligned with the game server and runs the server's named countdowns against
 * it. OnWork drives the measurement as a state machine, and OnDataReceived moves it on from
 * waiting to evaluating when a reply arrives. ProcessSamples turns the samples into a base date
 * and a base uptime, the pair from which GetUTCTime works out the present, so the two must be
 * replaced together. Timers store an end date on the adjusted clock; CheckTimers asks the server
 * about those that ran out, and the answers come back through InitializeTimer and SyncTimer. Reset
 * drops the measurement and sends the machine back to idle.
 */
#include "Process/PlatformLib/Net/GameServerTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerTimeSection.h"
#include "Process/PlatformLib/Net/GameServerTimerTransaction.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/Serializer.h"
#include "Process/PlatformLib/ServerTimeStamp.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Time.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/log.h"
#include "base/syserror.h"

Qv::s64 gTimeStampForStartOrRestartGame = 0;

namespace PlatformLib {

Qv::Log log_gametime(Qv::log, Qv::PureString("gametime"), Qv::LogNotice);

namespace {

// Null means the system's clock. The constant initialiser sets it before dynamic initialisers run,
// so a time stamp taken while the library loads already finds a valid value.
std::atomic<GameServerTime::Clock> s_clock{nullptr};

constexpr Qv::u8 kTimeRequest = 0;
// The debug offset may shift the clock by a century at most.
constexpr Qv::s64 kMaxDebugOffset = 100LL * 366 * 86400 * DateTimeSpan::MicrosecondsPerSecond;
// Spans are kept within about 3,000 years, so that a date-time plus a span
// stays inside 64-bit big-time values.
constexpr Qv::s64 kMaxSpanSeconds = 100000000000LL;
// 10^17 microseconds. In 2^-24 s steps the limit is about 1.68 * 10^18, well below the 9.22 *
// 10^18 that a signed 64-bit value holds.
constexpr Qv::s64 kMaxSpan = kMaxSpanSeconds * DateTimeSpan::MicrosecondsPerSecond;

// Packs a date-time into one integer, with whole seconds since the epoch above bit 24 and the
// fraction of a second in the low 24 bits. Plain integer addition then moves a date: one second is
// 16,777,216 steps. The OR relies on the fraction staying below 2^24.
Qv::s64 ToFixed(const DateTime& time)
{
    const Qv::DateTime d(time.GetLowWord(), time.GetHighWord());
    return Qv::s64(d.secondsSinceEpoch() << 24) | Qv::s64(d.getFraction());
}

// The inverse of ToFixed: Advance converts, adds and converts back through this pair, so both must
// keep the same layout.
DateTime FromFixed(Qv::s64 fixed)
{
    Qv::DateTime d;
    d.set(Qv::BigTime(fixed));
    return DateTime(d.m_low, d.m_high);
}

bool IsUnitLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the unit is one DateTimeSpan::Parse knows (it reads any other text
// as seconds, which would hide a typing error in a debug setting).
bool IsKnownUnit(const Qv::PureString& unit)
{
    if (unit.isEmpty())
        return true;
    // A multiplier other than that of a second proves that the unit was recognised. A second's
    // multiplier is ambiguous, as it is also the fallback, so only the spellings listed below
    // pass: "mni" comes back as seconds and is refused.
    Qv::s64 multiplier = 0;
    ParseUnit(unit, multiplier);
    if (multiplier != DateTimeSpan::MicrosecondsPerSecond)
        return true;
    return unit.compareIgnoreCase("s") == 0 || unit.compareIgnoreCase("sec") == 0 ||
           unit.compareIgnoreCase("second") == 0;
}

// The debug offset's text: blank-separated terms of digits and a known unit,
// the whole optionally negated by a leading '-', within a century. An empty
// text is no offset.
bool ParseDebugOffset(const Qv::PureString& text, DateTimeSpan& offset)
{
    // The text is checked here first and converted by Parse only afterwards. "1h 30min" passes as
    // two terms and "90" as one without a unit, while "5 min" fails because the blank ends the
    // first term and "min" then has no digits.
    const Qv::s32 length = text.isNull() ? 0 : text.length();
    Qv::s32 i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    // A sign is accepted only here, ahead of the first term: "1h -30min" is refused, since the
    // loop finds no digit at the '-'.
    if (i < length && text[i] == '-')
        ++i;
    while (i < length) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const Qv::s32 digits = i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
        // Each term needs 1 to 15 digits.
        if (i == digits || i - digits > 15)
            return false;
        const Qv::s32 unit = i;
        while (i < length && IsUnitLetter(text[i]))
            ++i;
        // A term must end at a blank or at the end of the text, so "1h30min" is refused: the terms
        // need a blank between them.
        if ((i < length && text[i] != ' ') || !IsKnownUnit(text.sub(unit, i - unit)))
            return false;
    }
    DateTimeSpan span;
    span.Parse(text);
    if (span.GetMicroseconds() > kMaxDebugOffset || span.GetMicroseconds() < -kMaxDebugOffset)
        return false;
    // Written only on success, so the caller's offset keeps its value when the text is refused.
    offset = span;
    return true;
}

bool IsCalendarTime(int month, int day, int hour, int minute, int second, int millisecond)
{
    // Second 60 leaves room for a leap second. The time fields have no lower bound here because
    // the caller reads them from unsigned integers.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60 &&
           millisecond <= 999;
}

// The stamp is negative as long as the clock is not synchronised, so users of it must expect both
// signs.
Qv::s64 GameServerClockStamp() { return GameServerTime::Get()->GetTimeStamp(true); }

// The clock stamps the game's events from the moment this library loads (the
// events are declared below it).
[[maybe_unused]] const bool s_GameServerClockStampsInstalled =
    (ServerTimeStamp::Install(&GameServerClockStamp), true);

} // namespace

const char* const GameServerTime::ConfigFileName = "GameServerTime.cfg";

bool ReadServerTimeReply(ReadBuffer& in, DateTime& serverTime)
{
    // The reply takes 9 bytes: two for the year, five single bytes and two for the millisecond.
    if (in.GetRemaining() <= 8)
        return false;
    // Each field is read in a statement of its own to keep the wire order; as arguments of one
    // call the reads could happen in any order.
    const int year = in.ReadUInt16();
    const int month = in.ReadUInt8();
    const int day = in.ReadUInt8();
    const int hour = in.ReadUInt8();
    const int minute = in.ReadUInt8();
    const int second = in.ReadUInt8();
    const int millisecond = in.ReadUInt16();
    // The fields are packed into bit fields: a value that does not fit would
    // turn into another date.
    if (year < 1 || year > 4095 || !IsCalendarTime(month, day, hour, minute, second, millisecond))
        return false;
    serverTime.Set(Qv::u16(year), Qv::u8(month), Qv::u8(day), Qv::u8(hour), Qv::u8(minute), Qv::u8(second),
                   Qv::u16(millisecond));
    return true;
}

// ---------------------------------------------------------------------------
// Timers

void GameServerTimer::Sync(double seconds)
{
    // Replaced before the comparison and the sum below, so such a timer is stopped with its end at
    // the present.
    if (std::isnan(seconds))
        seconds = 0.0;
    // The end is stored as a date, not as a count that has to be ticked down. Sync(90.0) at
    // 12:00:00 gives an end of 12:01:30, and a later change of the adjusted clock changes the
    // remaining time with it.
    m_EndTime = GameServerTime::Advance(GameServerTime::Get()->GetUTCTime(true), GameServerTime::SpanOfSeconds(seconds));
    m_State = seconds > 0.0 ? StateRunning : StateStopped;
}

double GameServerTimer::GetRemainingTime() const
{
    if (m_State != StateRunning)
        return 0.0;
    // Must read the same adjusted clock as Sync, or a debug offset would show up as extra or
    // missing seconds.
    const double seconds = (m_EndTime - GameServerTime::Get()->GetUTCTime(true)).GetSeconds();
    return seconds > 0.0 ? seconds : 0.0;
}

// ---------------------------------------------------------------------------
// The clock

GameServerTime::GameServerTime()
    : Service(Qv::PureString("GameServerTime"), true),
      GameServerChannel(GameServer::Get()->GetConnection(), ChannelID, Qv::PureString("GameServerTime")),
      m_SyncStep(StepIdle),
      m_SyncBase(GetDeviceUTCTime()),
      m_BaseUptime(Time::GetTime()),
      m_RequestTime(0.0),
      m_MeanRoundTrip(0.0),
      m_UseDeviceClock(false),
      m_Synchronised(false),
      m_SampleCount(0),
      m_Timers(32),
      m_RetryTime(0.0),
      m_RetryPause(TimersRetryPause)
{
    // The handler calls back into this object and is a member of it, so its lifetime is tied to
    // the clock's.
    m_ResumeHandler.Register(System::Get()->m_ForegroundEvent,
                             Qv::Delegate<void()>::create<&GameServerTime::OnGameResumed>(this));
}

// Defined here because the header only forward-declares the transaction type that a member refers
// to.
GameServerTime::~GameServerTime() = default;

DateTime GameServerTime::GetDeviceUTCTime()
{
    // The pointer is loaded once, so the clock that was tested is the one called even if SetClock
    // runs in between.
    if (Clock clock = s_clock.load())
        return FromFixed(clock());
    return DateTime::GetUTCTime();
}

void GameServerTime::SetClock(Clock clock)
{
    // Affects later readings only: a sync base that was already taken stays as it is until a Reset
    // or a new measurement.
    s_clock.store(clock);
}

DateTimeSpan GameServerTime::SpanOfSeconds(double seconds)
{
    if (std::isnan(seconds))
        return DateTimeSpan();
    const double limit = double(kMaxSpanSeconds);
    // Limited while still a double, so that infinities and huge values become 10^11 seconds of
    // their sign before they are turned into an integer.
    if (seconds > limit)
        seconds = limit;
    if (seconds < -limit)
        seconds = -limit;
    return DateTimeSpan::FromSeconds(seconds);
}

DateTime GameServerTime::Advance(const DateTime& time, DateTimeSpan span)
{
    Qv::s64 microseconds = span.GetMicroseconds();
    if (microseconds > kMaxSpan)
        microseconds = kMaxSpan;
    if (microseconds < -kMaxSpan)
        microseconds = -kMaxSpan;
    // Whole seconds and the rest apart: the product of all microseconds and
    // the 2^24 steps of a second would not fit 64 bits.
    const Qv::s64 seconds = microseconds / DateTimeSpan::MicrosecondsPerSecond;
    const Qv::s64 rest = microseconds % DateTimeSpan::MicrosecondsPerSecond;
    const Qv::s64 steps = seconds * Qv::BigTime::ONE_SECOND + Qv::s64(std::llround(double(rest) * 16.777216));
    return FromFixed(ToFixed(time) + steps);
}

DateTime GameServerTime::GetUTCTime(bool adjusted) const
{
    // The device clock wins over everything else, so the debug offset has no effect while it is in
    // use.
    if (adjusted && m_UseDeviceClock)
        return GetDeviceUTCTime();
    // Only the uptime moves the clock on, so changing the device's date during play does not shift
    // it. A base of 12:00:00 taken at uptime 50 reads 12:00:30 at uptime 80, and 13:00:30 with a
    // debug offset of one hour once synchronised.
    DateTime now = Advance(m_SyncBase, SpanOfSeconds(Time::GetTime() - m_BaseUptime));
    if (adjusted && m_Synchronised)
        now = Advance(now, m_DebugOffset);
    return now;
}

Qv::s64 GameServerTime::GetTimeStamp(bool adjusted) const
{
    const Qv::s64 stamp = GetUTCTime(adjusted).ToQvTime().getValue();
    // The sign depends on the measurement alone: even with the device clock in use, the stamp
    // stays negative until the samples have been evaluated.
    return m_Synchronised ? stamp : -stamp;
}

void GameServerTime::Reset()
{
    // The timers, the debug settings, the last offset and the retry pause are kept; only the
    // measurement and the base go back to their start.
    m_SampleCount = 0;
    m_SyncStep = StepIdle;
    // Date and uptime are read side by side, because GetUTCTime adds the uptime since the one to
    // the other.
    m_SyncBase = GetDeviceUTCTime();
    m_BaseUptime = Time::GetTime();
    m_Synchronised = false;
}

void GameServerTime::OnGameResumed()
{
    Reset();
}

bool GameServerTime::IsLinked() const
{
    const GameServerConnection* connection = GetConnection();
    if (!connection)
        return false;
    // The time channel works before sign-in, so both states count. The timer transaction needs
    // more and asks IsSignedIn instead.
    const eGameServerConnectionState state = connection->GetConnectionState();
    return state == eGameServerConnectionState_Connected || state == eGameServerConnectionState_SignedIn;
}

bool GameServerTime::IsSignedIn() const
{
    const GameServerConnection* connection = GetConnection();
    return connection && connection->GetConnectionState() == eGameServerConnectionState_SignedIn;
}

void GameServerTime::SendTimeRequest()
{
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(1);
    buffer->WriteUInt8(kTimeRequest);
    Send(buffer);
}

void GameServerTime::OnDataReceived(ReadBuffer& rb)
{
    // Only the reply the measurement waits for counts; a late one (after a
    // reset, say) would pair with the wrong request time.
    if (m_SyncStep != StepWaitReply)
        return;
    // A malformed reply leaves the step waiting, so the measurement goes on only through a good
    // reply or starts over from OnWork.
    DateTime serverTime;
    if (!ReadServerTimeReply(rb, serverTime))
        return;
    // Keeps the index inside m_Samples.
    if (m_SampleCount < SampleCount) {
        Sample& sample = m_Samples[m_SampleCount++];
        sample.sendTime = m_RequestTime;
        sample.receiveTime = Time::GetTime();
        sample.serverTime = serverTime;
    }
    m_SyncStep = StepEvaluate;
}

void GameServerTime::ProcessSamples()
{
    // Both readings belong to the same moment: the samples are projected onto it and the result
    // becomes the new base.
    m_BaseUptime = Time::GetTime();
    m_SyncBase = GetDeviceUTCTime();
    Qv::s64 offsetSum = 0;
    double roundTripSum = 0.0;
    for (int i = 0; i < m_SampleCount; ++i) {
        // Sent at uptime 10.0 and received at 10.2, a reply of 12:00:00 was stamped at 10.1. With
        // the base uptime at 11.0 the server's time is now 12:00:00.9; if the device shows
        // 11:59:58.9, this sample contributes an offset of 2 seconds.
        const Sample& sample = m_Samples[i];
        const double roundTrip = sample.receiveTime - sample.sendTime;
        // The server stamped its time halfway through the round trip.
        const DateTime serverNow =
            Advance(sample.serverTime, SpanOfSeconds(m_BaseUptime - sample.sendTime - roundTrip / 2.0));
        roundTripSum += roundTrip;
        offsetSum += (serverNow - m_SyncBase).GetMicroseconds();
    }
    // Avoids a division by zero when there are no samples; the offset is then zero.
    const int count = m_SampleCount > 0 ? m_SampleCount : 1;
    m_Offset = DateTimeSpan(offsetSum / count);
    m_MeanRoundTrip = roundTripSum / count;
    // From here the base holds the server's date for m_BaseUptime, with the offset already
    // included, so GetUTCTime must not add m_Offset again.
    m_SyncBase = Advance(m_SyncBase, m_Offset);
    m_Synchronised = true;
    GameServerTelemetry::Get()->CreateEvent(Qv::PureString("TimeSync"), float(m_Offset.GetSeconds()),
                                            float(m_MeanRoundTrip));
}

bool GameServerTime::OnWork(double)
{
    const double now = Time::GetTime();
    bool again = true;
    // Steps that can go on at once set "again" and run in the same call; the others leave the loop
    // and wait for the next one.
    while (again) {
        again = false;
        switch (m_SyncStep) {
        case StepIdle:
            if (IsLinked()) {
                // The machine returns to idle between samples, so the settings are read before
                // each request.
                LoadConfig();
                m_SyncStep = StepRequest;
                again = true;
            }
            break;
        case StepRequest:
            SendTimeRequest();
            m_RequestTime = now;
            m_SyncStep = StepWaitReply;
            again = true;
            break;
        case StepWaitReply: {
            const GameServerConnection* connection = GetConnection();
            const bool lost = !connection || connection->GetConnectionState() < eGameServerConnectionState_Connected;
            if (lost || now - m_RequestTime > ReplyTimeout) {
                // One lost reply discards the samples collected so far, so a measurement never
                // mixes them with those of a later attempt.
                m_SampleCount = 0;
                m_SyncStep = StepIdle;
            }
            break;
        }
        case StepEvaluate:
            if (m_SampleCount >= SampleCount) {
                ProcessSamples();
                m_SyncStep = StepSyncTimers;
                again = true;
            } else {
                m_SyncStep = StepIdle;
            }
            break;
        case StepSyncTimers: {
            // The transaction needs a signed-in link and fails at once
            // without one: it is started only when it can run, and a failed
            // one waits a little before the next.
            GameServer* facade = GameServer::GetIfCreated();
            // The retry time starts at 0, so the first fetch is not held back.
            if (!facade || !facade->GetTransactionManager() || !IsSignedIn() || now < m_RetryTime)
                break;
            // The reference is kept so that the next step can ask this transaction for its error.
            // That step takes a missing error as success, which is why it has to wait until the
            // process has finished.
            m_SyncAllTransaction = new GameServerSyncAllTimersTransaction(*facade->GetTransactionManager());
            m_SyncStep = StepCheckTimers;
            WaitForProcess(ProcessReference(m_SyncAllTransaction.Get()), eSubProcessFinishTask::None,
                           eSubProcessFinishTask::None, eSubProcessFinishTask::Cancel, eProcessState::Finished);
            break;
        }
        case StepCheckTimers:
            if (m_SyncAllTransaction && m_SyncAllTransaction->HasError()) {
                // A server that keeps failing is asked less and less often,
                // as the connection backs off its reconnects.
                m_RetryTime = now + m_RetryPause;
                m_RetryPause = std::min(m_RetryPause * 2.0, TimersMaxRetryPause);
                m_SyncStep = StepSyncTimers;
            } else {
                m_RetryPause = TimersRetryPause;
                m_SyncStep = StepSynchronised;
            }
            m_SyncAllTransaction = nullptr;
            // The wait copied the transaction's error: the clock itself did
            // not fail.
            ClearError();
            break;
        // Stays here until Reset; running timers are still watched by CheckTimers below.
        case StepSynchronised:
            break;
        default:
            Qv::fatalStop("GameServerTime: a sync step that does not exist");
        }
    }
    CheckTimers();
    return false;
}

GameServerTimer* GameServerTime::FindOrAddTimer(const Qv::PureString& name)
{
    const Qv::String key(name);
    // A known name is found before the limit is tested, so a full table still accepts updates of
    // its timers.
    if (GameServerTimer* timer = m_Timers.FindValue(key))
        return timer;
    if (static_cast<int>(m_Timers.GetCount()) >= MaxTimers)
        return nullptr;
    return &m_Timers[key];
}

const GameServerTimer* GameServerTime::FindTimer(const Qv::PureString& name) const
{
    return m_Timers.FindValue(Qv::String(name));
}

void GameServerTime::InitializeTimer(const Qv::PureString& name, double seconds)
{
    GameServerTimer* timer = FindOrAddTimer(name);
    if (!timer)
        return;
    timer->Sync(seconds);
    // Raised even if the timer was stopped before, so each fetch of all timers reports those
    // without time left again.
    if (timer->m_State == GameServerTimer::StateStopped)
        m_TimerFinishedEvent.Trigger(name);
}

void GameServerTime::SyncTimer(const Qv::PureString& name, double seconds)
{
    GameServerTimer* timer = FindOrAddTimer(name);
    if (!timer)
        return;
    // Read before Sync overwrites the state. A confirming timer that gets 0 seconds stops and
    // raises the event; one that gets 12 runs again silently, and a name added just now counts as
    // stopped.
    const bool wasStopped = timer->m_State == GameServerTimer::StateStopped;
    timer->Sync(seconds);
    if (!wasStopped && timer->m_State == GameServerTimer::StateStopped)
        m_TimerFinishedEvent.Trigger(name);
}

void GameServerTime::CheckTimers()
{
    // Asks for an existing facade only, so checking the timers never creates one.
    GameServer* facade = GameServer::GetIfCreated();
    GameServerTransactionManager* manager = facade ? facade->GetTransactionManager() : nullptr;
    if (!manager || m_Timers.GetCount() == 0)
        return;
    for (HashMap<Qv::String, GameServerTimer>::Iterator it(m_Timers); it.Next();) {
        GameServerTimer& timer = it.GetValue();
        if (timer.m_State != GameServerTimer::StateRunning || timer.GetRemainingTime() > 0.0)
            continue;
        // Marked before asking, so the next pass skips the timer instead of sending another
        // request. A later Sync takes it out of this state.
        timer.m_State = GameServerTimer::StateConfirming;
        // The transaction registers itself and lives until it has ended.
        RCOReference<GameServerSyncTimerTransaction> confirm(new GameServerSyncTimerTransaction(*manager, it.GetKey()));
    }
}

void GameServerTime::TellConfigProblem(const Qv::PureString& text)
{
    // The file is read again for every measurement: the same problem is
    // told once.
    if (m_ToldConfigProblem == text)
        return;
    m_ToldConfigProblem = text;
    log_gametime.log_(Qv::LogWarning, "%n", text);
}

void GameServerTime::LoadConfig()
{
    // Settings read earlier stay in force if the file disappears while the game runs.
    const System::PathString path = System::Get()->GetExternalCacheFilePath(Qv::PureString(ConfigFileName));
    // No file changes nothing.
    if (path.isEmpty() || !FileInfo(path).Exists())
        return;
    Serializer serializer;
    RCOReference<GameServerTimeSection> section;
    DateTimeSpan offset;
    Qv::PureString problem;
    if (!serializer.LoadFromConfigFile(path)) {
        problem = Qv::PureString("GameServerTime.cfg cannot be read; the clock's debug settings stay off");
    } else if (!(section = serializer.GetSection<GameServerTimeSection>(
                     Qv::PureString(GameServerTimeSection::RecordName)))) {
        // The offset is checked only with the debug time enabled, so a bad text in a disabled
        // record is not reported.
        problem = Qv::PureString("GameServerTime.cfg holds no GameServerTime record; the clock's debug settings stay off");
    } else if (section->GetEnableDebugTime() && !ParseDebugOffset(section->GetOffset(), offset)) {
        problem = Qv::PureString(
            "GameServerTime.cfg: Offset is not a time span within a century; the clock's debug settings stay off");
    }
    // Forgetting the last problem lets the same one be logged again if it returns after a good
    // read.
    if (problem.isEmpty())
        m_ToldConfigProblem = Qv::String();
    // The order matters: with a problem set, the section may be null and must not be asked.
    if (!problem.isEmpty() || !section->GetEnableDebugTime()) {
        if (!problem.isEmpty())
            TellConfigProblem(problem);
        m_UseDeviceClock = false;
        m_DebugOffset = DateTimeSpan();
        return;
    }
    m_UseDeviceClock = section->GetUseLocalTime();
    m_DebugOffset = offset;
}

Qv::PureString GameServerTime::GetID() const
{
    return Qv::PureString("GameServerTime");
}

int GameServerTime::GetDataLength() const
{
    // Must match the single 64-bit value that Save writes and Load reads.
    return 8;
}

void GameServerTime::Save(RCOReference<WriteBuffer> buffer)
{
    if (buffer)
        buffer->WriteInt64(m_Offset.GetMicroseconds());
}

void GameServerTime::Load(ReadBuffer& rb)
{
    if (rb.GetRemaining() < 8)
        return;
    // Read before the test below, so the reader moves past the value even when it is ignored.
    Qv::s64 microseconds = rb.ReadInt64();
    if (m_Synchronised)
        return;
    if (microseconds > kMaxSpan)
        microseconds = kMaxSpan;
    if (microseconds < -kMaxSpan)
        microseconds = -kMaxSpan;
    // The clock still counts as not synchronised: stamps stay negative and the measurement
    // replaces this estimate. The offset is added to the current base, which is expected to be
    // unshifted device time.
    m_Offset = DateTimeSpan(microseconds);
    m_SyncBase = Advance(m_SyncBase, m_Offset);
}

} // namespace PlatformLib
