#pragma once
// The game's clock for everything that must agree with the game server, and
// the server's named countdown timers.
//
// Once the connection is up the service measures the server's UTC time five
// times over its channel 'D', each request after the previous reply, and
// derives one offset to the device's clock (the server stamps its time
// halfway through each round trip). From then on "now" is the device's
// uptime plus that offset. Until then it is the device's UTC clock at the
// last reset plus the uptime since, and time stamps are negated so that
// anyone can tell them apart. After the measurement it fetches the server's
// timers (service 'D' of the transaction channel) and asks again for each
// timer that runs out. Coming back to the foreground starts it all over.
//
// Channel 'D' (after the channel byte, big-endian):
//   request   u8 0
//   reply     u16 year, u8 month, u8 day, u8 hour, u8 minute, u8 second,
//             u16 millisecond (server UTC)
//
// The debug settings file "GameServerTime.cfg" (GameServerTimeSection) can
// shift the synchronised clock or put the device's clock in its place.
//
// A singleton made on first use; its first use makes the game-server facade
// too, whose connection carries the channel. Main thread only; the clock
// calls take no locks.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerSyncAllTimersTransaction;

// The channel of the clock's log lines.
extern Qv::Log log_gametime;

// One named countdown of the server.
class GameServerTimer {
public:
    enum : int {
        StateStopped = 0,
        StateRunning = 2,
        StateConfirming = 3, // ran out; the server is asked again
    };

    // End = the adjusted clock now plus the seconds; running when they are
    // above 0, else stopped. Seconds that are not a number count as 0.
    void Sync(double seconds);
    // Running: the seconds from the adjusted clock now to the end, 0 once it
    // has passed. Otherwise 0.
    double GetRemainingTime() const;

    int m_State = StateStopped;
    DateTime m_EndTime;
};

// A server time reply at the reader's position: true with the date and time
// when more than 8 bytes are left and their fields make a calendar date and
// time. With more than 8 bytes the 9 are read either way; with fewer nothing
// is read.
bool ReadServerTimeReply(ReadBuffer& in, DateTime& serverTime);

class GameServerTime : public Service, public GameServerChannel, public Singleton<GameServerTime> {
public:
    // The device's UTC clock in engine big-time values (tests put in their
    // own).
    using Clock = Qv::s64 (*)();
    using TimerFinishedEvent = Event<void(const Qv::PureString&)>;

    static constexpr Qv::u8 ChannelID = 'D';
    static constexpr int SampleCount = 5;
    // A lost reply: the measurement starts over after this long.
    static constexpr double ReplyTimeout = 3000.0;
    // A failed fetch of the timers is tried again after this pause, which
    // doubles with each further failure up to the longest pause (the
    // connection's longest reconnect delay); a success starts it over.
    static constexpr double TimersRetryPause = 5.0;
    static constexpr double TimersMaxRetryPause = 60.0;
    // Timers the service keeps at most; names beyond are not taken.
    static constexpr int MaxTimers = 1024;
    static const char* const ConfigFileName; // "GameServerTime.cfg"

    enum : int {
        StepIdle = 0,
        StepRequest = 1,
        StepWaitReply = 2,
        StepEvaluate = 3,
        StepSyncTimers = 4,
        StepCheckTimers = 5,
        StepSynchronised = 6,
    };

    struct Sample {
        double sendTime = 0.0;    // uptime seconds
        double receiveTime = 0.0; // uptime seconds
        DateTime serverTime;
    };

    // Registers the process ("GameServerTime") at once and joins the
    // facade's connection as channel 'D'.
    GameServerTime();
    ~GameServerTime() override;

    // The synchronised UTC now: the sync base plus the uptime since the base
    // was taken. Adjusted: the device's clock instead when the debug settings
    // ask for it, otherwise, once synchronised, plus the debug offset.
    DateTime GetUTCTime(bool adjusted) const;
    // GetUTCTime as an engine big-time value, negated while not synchronised.
    Qv::s64 GetTimeStamp(bool adjusted) const;
    bool IsSynchronised() const { return m_Synchronised; }
    // Forgets the samples and the synchronisation: the device's clock now is
    // the base again and the measurement starts over.
    void Reset();

    // The timer of that name is set to the seconds; when that stops it, the
    // timer-finished event is raised.
    void InitializeTimer(const Qv::PureString& name, double seconds);
    // The same for a confirmation: raised only when the timer was not stopped
    // before and is now.
    void SyncTimer(const Qv::PureString& name, double seconds);
    // The timer of that name, or null.
    const GameServerTimer* FindTimer(const Qv::PureString& name) const;
    int GetTimerCount() const { return static_cast<int>(m_Timers.GetCount()); }
    TimerFinishedEvent& GetTimerFinishedEvent() { return m_TimerFinishedEvent; }

    // Reads the debug settings file (once per measurement).
    void LoadConfig();

    bool OnWork(double dt) override;

    // The application came back to the foreground: Reset.
    virtual void OnGameResumed();
    // A message of channel 'D', positioned after the channel byte.
    void OnDataReceived(ReadBuffer& rb) override;
    // Persistence hooks: the offset as a signed 64-bit count of microseconds.
    virtual Qv::PureString GetID() const;
    virtual int GetDataLength() const;
    virtual void Save(RCOReference<WriteBuffer> buffer);
    // Takes a saved offset while not synchronised (too few bytes: nothing).
    virtual void Load(ReadBuffer& rb);

    // The state of the measurement (tests and diagnostics).
    int GetSyncStep() const { return m_SyncStep; }
    int GetSampleCount() const { return m_SampleCount; }
    double GetRequestTime() const { return m_RequestTime; }
    const Sample& GetSample(int index) const { return m_Samples[index]; }
    DateTimeSpan GetOffset() const { return m_Offset; }
    double GetMeanRoundTrip() const { return m_MeanRoundTrip; }
    bool GetUseDeviceClock() const { return m_UseDeviceClock; }
    DateTimeSpan GetDebugOffset() const { return m_DebugOffset; }
    const DateTime& GetSyncBase() const { return m_SyncBase; }
    GameServerSyncAllTimersTransaction* GetSyncAllTransaction() const { return m_SyncAllTransaction.Get(); }

    // The device's UTC clock: the replacement when one is set.
    static DateTime GetDeviceUTCTime();
    // A replacement device clock (engine big-time values); null restores the
    // system's. Tests only.
    static void SetClock(Clock clock);

    // The date-time moved by the span, to the 2^-24 s step (no rounding to
    // single precision on the way).
    static DateTime Advance(const DateTime& time, DateTimeSpan span);
    // Seconds as a span of whole microseconds; not a number counts as 0, and
    // the span is kept within some thousands of years.
    static DateTimeSpan SpanOfSeconds(double seconds);

private:
    // The connection is Connected or SignedIn.
    bool IsLinked() const;
    bool IsSignedIn() const;
    void SendTimeRequest();
    void ProcessSamples();
    void CheckTimers();
    // Logs a problem of the settings file unless it was the last one told.
    void TellConfigProblem(const Qv::PureString& text);
    GameServerTimer* FindOrAddTimer(const Qv::PureString& name);

    int m_SyncStep;
    DateTime m_SyncBase;
    double m_BaseUptime;
    double m_RequestTime;
    double m_MeanRoundTrip;
    DateTimeSpan m_Offset;
    bool m_UseDeviceClock;
    bool m_Synchronised;
    DateTimeSpan m_DebugOffset;
    Sample m_Samples[SampleCount];
    int m_SampleCount;
    HashMap<Qv::String, GameServerTimer> m_Timers;
    TimerFinishedEvent m_TimerFinishedEvent;
    RCOReference<GameServerSyncAllTimersTransaction> m_SyncAllTransaction;
    double m_RetryTime;
    double m_RetryPause;
    EventHandler<void()> m_ResumeHandler;
    Qv::String m_ToldConfigProblem;
};

} // namespace PlatformLib

// The time stamp of the latest game start or table restart, which the metric
// listeners keep and the ball tracker reads (main thread).
extern Qv::s64 gTimeStampForStartOrRestartGame;
