#pragma once
// What the telemetry tests share: a game-server connection whose state and
// user the tests set (the facade's connection in the whole test program), the
// four service event types, and a fixture that runs the one telemetry service
// over temporary folders on the fake clock, started afresh for every test.
//
//   class MyTest : public telemetrytest::TelemetryServiceTest {};
//   TEST_F(MyTest, Something) {
//       WriteCacheFile("GameStateCache.dat", bytes);   // before the start
//       StartService();                                 // steps until working
//       Connection().ForceUser(42);
//       Connection().ForceState(PlatformLib::eGameServerConnectionState_SignedIn);
//       Step();
//       EXPECT_EQ(Service().GetCurrentUserID(), 42u);
//   }
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/systemargs.h"
#include "qvpackwriter.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"

namespace telemetrytest {

// The facade's connection in the telemetry tests: a real connection whose
// public state (firing the state event) and user a test may set directly.
class FakeConnection : public PlatformLib::GameServerConnection {
public:
    void ForceState(PlatformLib::eGameServerConnectionState state) { SetConnectionState(state); }
    void ForceUser(Qv::u64 userID) { MutableParams().m_UserID = userID; }
    void ForceMetricVersion(Qv::s32 version) { MutableParams().m_MetricVersion = version; }
    // Back to the parameters of a connection never opened: no address (so
    // nothing reconnects), no user, no connection number.
    void ForgetParams() { MutableParams() = PlatformLib::GameServerConnectionParams(); }
};

inline PlatformLib::RCOReference<PlatformLib::GameServerConnection> MakeFakeConnection()
{
    return PlatformLib::RCOReference<PlatformLib::GameServerConnection>(new FakeConnection());
}

// Called by the test program's environment before any test: the facade (and
// with it the telemetry service's channel) gets a FakeConnection.
inline void InstallFakeConnection()
{
    PlatformLib::GameServer::SetConnectionFactory(&MakeFakeConnection);
}

// The service's own event types, as the catalogue declares them.
inline void RegisterServiceEventTypes()
{
    static PlatformLib::GameServerEventType ioError(1753, Qv::PureString("ME_IOError"), Qv::PureString("Telemetry"));
    static PlatformLib::GameServerEventType userChanged(1754, Qv::PureString("ME_UserChanged"),
                                                        Qv::PureString("Telemetry"));
    static PlatformLib::GameServerEventType stateLoaded(1755, Qv::PureString("ME_StateLoaded"),
                                                        Qv::PureString("Telemetry"));
    static PlatformLib::GameServerEventType savingState(1756, Qv::PureString("ME_SavingState"),
                                                        Qv::PureString("Telemetry"));
}

inline std::string Text(const Qv::PureString& text)
{
    return std::string(text.chars() ? text.chars() : "", static_cast<size_t>(text.length()));
}

// A value of a recorded event as text (integers in decimal), for comparisons.
inline std::string ValueText(const PlatformLib::GameServerEventValue& value)
{
    switch (value.GetKind()) {
    case PlatformLib::GameServerEventValue::KindInt:
        return std::to_string(value.GetInt());
    case PlatformLib::GameServerEventValue::KindFloat:
        return std::to_string(value.GetFloat());
    case PlatformLib::GameServerEventValue::KindBool:
        return value.GetBool() ? "true" : "false";
    default:
        return Text(value.GetText());
    }
}

// The shipped "SystemConfig.dat" as the build makes it (level 2, built-in
// key); empty when it is missing.
inline std::string ReadSample()
{
#ifdef ZZ_TELEMETRY_SAMPLE_CONFIG
    return zztest::readFile(ZZ_TELEMETRY_SAMPLE_CONFIG);
#else
    return std::string();
#endif
}

// A configuration text packed as the one member of an engine package.
inline std::string PackedConfig(const std::string& text)
{
    QvpTool::MemberDesc member;
    member.name = "TelemetryConfig.cfg";
    member.data.assign(text.begin(), text.end());
    std::vector<Qv::u8> package;
    if (!QvpTool::buildPackage({member}, QvpTool::PackOptions(), package))
        return std::string();
    return std::string(package.begin(), package.end());
}

// A file protected at level 2 with the file key in force (empty bytes: an
// empty payload).
inline bool WriteProtected(const std::string& path, const std::string& bytes)
{
    PlatformLib::RCOReference<PlatformLib::DataBuffer> payload(
        PlatformLib::DataBuffer::Copy(bytes.data(), static_cast<int>(bytes.size())));
    if (!payload)
        payload = new PlatformLib::DataBuffer();
    PlatformLib::eFileErrorCodes code = PlatformLib::FileError_None;
    PlatformLib::SaveFileJob::SaveData(Qv::PureString(path.c_str()), payload,
                                       PlatformLib::FileSecurityLevel_Encrypted, &code, nullptr);
    return code == PlatformLib::FileError_None;
}
// The payload of a level-2 file; empty when it does not load.
inline std::string ReadProtected(const std::string& path, bool* loaded = nullptr)
{
    PlatformLib::eFileErrorCodes code = PlatformLib::FileError_None;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> data = PlatformLib::LoadFileJob::LoadData(
        Qv::PureString(path.c_str()), PlatformLib::FileSecurityLevel_Encrypted, false, &code, nullptr);
    if (loaded)
        *loaded = data && code == PlatformLib::FileError_None;
    if (!data || code != PlatformLib::FileError_None)
        return std::string();
    return std::string(data->GetData() ? data->GetData() : "", static_cast<size_t>(data->GetLength()));
}


// A configuration that sets three of the send queue's tunables.
inline const char* const kTunables = "TelemetryClient:TelemetryClient = {\n"
                                     "  SystemParameters = [\n"
                                     "    SQ_send_timeout_sec = \"29.5\"\n"
                                     "    SQ_packet_size_b = \"4096\"\n"
                                     "    Resend_delay_sec = \"7.4\"\n"
                                     "  ]\n"
                                     "}\n";

// The five tunables as the catalogue declares them (made once).
inline void DeclareTunables()
{
    using PlatformLib::GameServerFloatParameter;
    using PlatformLib::GameServerIntParameter;
    constexpr int none = PlatformLib::GameServerParameterBase::kNoDim;
    static GameServerIntParameter queue(Qv::PureString("SQ_max_queue_size_kb"), 2201, none, 1024);
    static GameServerFloatParameter timeout(Qv::PureString("SQ_send_timeout_sec"), 2202, none, 30.0f);
    static GameServerIntParameter packet(Qv::PureString("SQ_packet_size_b"), 2203, none, 10240);
    static GameServerFloatParameter report(Qv::PureString("Force_state_send_freq_sec"), 2204, none, 86400.0f);
    static GameServerFloatParameter resend(Qv::PureString("Resend_delay_sec"), 2205, none, 5.0f);
}

class TelemetryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dataBefore = Qv::getDataFolder();
        m_programBefore = Text(Qv::System::getProgramPath());
        UseFolders();
        if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
            Qv::fileSystem_default.setNMaxOpenedFiles(16);
        // The package manager's slots, as start-up sizes them.
        if (Qv::qvpManager.getSize() == 0)
            Qv::qvpManager.setSize(16);
        process_test_clock::Install();
        RegisterServiceEventTypes();
        PlatformLib::GameServerTelemetry* service = PlatformLib::GameServerTelemetry::Get();
        StopService();
        ASSERT_TRUE(CloseConnection()) << "the game-server connection of an earlier test did not close";
        Reset(*service);
    }

    void TearDown() override
    {
        StopService();
        CloseConnection();
        ClearState(Service());
        process_test_clock::Remove();
        static std::string program;
        program = m_programBefore;
        Qv::System::setProgramPath(Qv::PureString(program.c_str()));
        delete PlatformLib::System::GetIfCreated();
        Qv::setDataFolder(Qv::PureString(m_dataBefore.chars(), m_dataBefore.length()));
    }

    static PlatformLib::GameServerTelemetry& Service() { return *PlatformLib::GameServerTelemetry::Get(); }
    static FakeConnection& Connection()
    {
        return *static_cast<FakeConnection*>(PlatformLib::GameServer::Get()->GetConnection());
    }

    // One frame of dt on the test clock; a real-time frame also lets dt pass
    // on the wall clock, for steps whose budget must cover a real link.
    static void Step(double dt = 0.01, bool realTime = false)
    {
        process_test_clock::Step(dt);
        if (realTime)
            std::this_thread::sleep_for(std::chrono::duration<double>(dt));
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Steps until done() holds, at most maxSteps steps and that many real
    // seconds.
    template<class F>
    static bool StepUntil(F done, int maxSteps = 4000, double dt = 0.01, bool realTime = false, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (int i = 0; i < maxSteps && std::chrono::steady_clock::now() < deadline; ++i) {
            if (done())
                return true;
            Step(dt, realTime);
        }
        return done();
    }

    // Steps until done() holds, for what a server on loopback does at the
    // machine's pace: bounded by time alone, far above the slowest machine.
    template<class F>
    static bool StepUntilServer(F done, double dt = 0.01)
    {
        return StepUntil(done, INT_MAX, dt, false, 120);
    }

    // Closes the facade's connection and waits until it has let go of its
    // link (a link still closing would frame what the service sends next),
    // then gives it the state and parameters of one never opened; true once
    // closed.
    static bool CloseConnection()
    {
        using namespace PlatformLib;
        FakeConnection& connection = Connection();
        connection.Disconnect(false);
        // The link's end goes at the machine's pace.
        const bool closed =
            StepUntilServer([&] { return connection.GetInternalState() == eGameServerInternalState_Idle; });
        connection.ForceState(eGameServerConnectionState_Disconnected);
        connection.ForgetParams();
        return closed;
    }

    // Lets the service start from the folders as they are now; true once it
    // works.
    bool StartService()
    {
        while (true) {
            bool gated = false;
            for (const auto& dependency : Service().GetDependencies())
                gated = gated || dependency.Get() == Gate();
            if (!gated)
                break;
            Service().RemoveDependency(Gate());
        }
        // The state file loads on a job thread, at the machine's pace.
        return StepUntilServer([] { return Service().GetState() == PlatformLib::eProcessState::Work; });
    }
    // Stops the service (which saves) and keeps it from starting again until
    // StartService; true once it has stopped.
    bool StopService()
    {
        PlatformLib::GameServerTelemetry& service = Service();
        bool gated = false;
        for (const auto& dependency : service.GetDependencies())
            gated = gated || dependency.Get() == Gate();
        if (!gated)
            service.DependsOn(Gate());
        const PlatformLib::eProcessState state = service.GetState();
        if (state == PlatformLib::eProcessState::None || state == PlatformLib::eProcessState::StartPending ||
            state == PlatformLib::eProcessState::Stopped)
            return true;
        service.Stop();
        // Real-time frames: the stop's time to send what waits is measured on
        // the test clock, and the server answers on the wall clock; the last
        // save goes on a job thread. Bounded by time alone.
        return StepUntil([&] { return Service().GetState() == PlatformLib::eProcessState::Stopped; }, INT_MAX, 0.01,
                         true, 120);
    }
    // A process that never works: while the service depends on it, it does
    // not start.
    static PlatformLib::Process* Gate()
    {
        static PlatformLib::RCOReference<PlatformLib::Process> gate(
            new PlatformLib::Process(Qv::PureString("TelemetryTestGate"), false));
        return gate.Get();
    }

    // The external cache folder (the data folder) and the program's folder
    // ("./NAME" of the game data).
    std::string CacheFile(const std::string& name) const { return m_cache.file(name); }
    std::string GameDataFile(const std::string& name) const { return m_program.file(name); }
    bool CacheFileExists(const std::string& name) const
    {
        return PlatformLib::FileInfo(Qv::PureString(CacheFile(name).c_str())).Exists();
    }

    static bool WriteProtected(const std::string& path, const std::string& bytes)
    {
        return telemetrytest::WriteProtected(path, bytes);
    }
    static std::string ReadProtected(const std::string& path, bool* loaded = nullptr)
    {
        return telemetrytest::ReadProtected(path, loaded);
    }

    // The recorded events of that type, oldest first.
    static std::vector<PlatformLib::GameServerTelemetry::RecordedEvent> Events(const std::string& typeName)
    {
        std::vector<PlatformLib::GameServerTelemetry::RecordedEvent> found;
        for (const auto& event : Service().GetRecordedEvents())
            if (Text(event.typeName) == typeName)
                found.push_back(event);
        return found;
    }
    // A recorded event's values as texts.
    static std::vector<std::string> Values(const PlatformLib::GameServerTelemetry::RecordedEvent& event)
    {
        std::vector<std::string> texts;
        for (const auto& value : event.parameters)
            texts.push_back(ValueText(value));
        return texts;
    }

    // Fires the application's background event.
    static void GoToBackground() { PlatformLib::System::Get()->m_BackgroundEvent.Trigger(); }

    // Back to the state a start finds, with the folders as they are.
    static void ResetService() { Reset(Service()); }

    zztest::TempDir m_cache;
    zztest::TempDir m_program;

private:
    void UseFolders()
    {
        Qv::setDataFolder(Qv::PureString(m_cache.path().c_str()));
        static std::string program;
        program = m_program.path() + "/program";
        Qv::System::setProgramPath(Qv::PureString(program.c_str()));
        delete PlatformLib::System::GetIfCreated();
    }

    // The parameters with no configuration and the states at their defaults,
    // unset (both outlive a test; what a test set does not), an empty state
    // and queue: the events of the program's other tests (which need no
    // started service) are neither dropped nor mixed in.
    static void ClearState(PlatformLib::GameServerTelemetry& service)
    {
        using namespace PlatformLib;
        ScopedLock<PLock> lock(service.m_Lock);
        HashMap<Qv::String, GameServerParameterBase*>::ConstIterator parameter(service.m_ParametersByName);
        while (parameter.Next())
            parameter.GetValue()->ForgetConfiguration();
        service.UpdateParameters();
        HashMap<Qv::String, GameServerStateBase*>::ConstIterator state(service.m_StatesByName);
        while (state.Next())
            state.GetValue()->ForgetValues();
        const TelemetryEventIDMap numbers = service.m_State.GetEventIDMap();
        service.m_State = TelemetryStateSection();
        TelemetryEventIDMap zeroed(32);
        TelemetryEventIDMap::ConstIterator it(numbers);
        while (it.Next())
            zeroed[it.GetKey()] = 0;
        service.m_State.SetEventIDMap(zeroed);
        service.m_State.SetEventBuffer(service.m_EventBuffers.GetBuffer(service.m_PacketSize, 1));
        service.m_CurrentUser = nullptr;
        service.MakeCurrentUser(0);
    }

    // Everything a run leaves behind, back to what construction gives; the
    // registries stay (parameters, states and types outlive a test).
    static void Reset(PlatformLib::GameServerTelemetry& service)
    {
        using namespace PlatformLib;
        service.m_BackgroundHandler.Unregister();
        service.m_BackgroundHandler.Register(
            System::Get()->m_BackgroundEvent,
            Qv::Delegate<void()>::create<&GameServerTelemetry::OnGamePaused>(&service));
        ScopedLock<PLock> lock(service.m_Lock);
        ClearState(service);
        service.m_StartStep = 0;
        service.m_ConfigHash = 0;
        service.m_ConfigSource = eTitleConfigSource_None;
        service.m_Config = Serializer();
        service.m_ConfigData = nullptr;
        service.m_StreamVersion = GameServerTelemetry::StreamVersion;
        service.m_WaitingForAck = false;
        service.m_SavingDisabled = false;
        service.m_LoadJob = nullptr;
        service.m_SaveJob = nullptr;
        service.m_ConfigSaveJob = nullptr;
        service.m_LoadedStream = nullptr;
        service.m_ConnectionType = eGSConnectionType_None;
        service.m_LastConfigRequestTime = Time::GetTime();
        service.m_LastAckTime = Time::GetTime();
        service.ClearError();
        service.ClearRecordedEvents();
        service.SetEventRecording(true);
    }

    Qv::String m_dataBefore;
    std::string m_programBefore;
};

} // namespace telemetrytest
