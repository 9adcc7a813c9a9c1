// The table's sounds on the test table with a recording sound manager:
// samples and their repeat limits, the sample interface's loop and stop,
// positioned plays, music requests, sound groups, positioned sounds and
// voice-over, stored states and names from table data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../frstrtext.h"
#include "CFrond/WYN/Sound.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

namespace {

// A sound manager that plays nothing: waves get ids by name, plays are
// recorded as "<kind> <name> <volume> <type>" and get a handle on a voice of
// its own that plays until a test ends it.
class RecordingSfx : public SfxManager {
public:
    RecordingSfx() { SfxManager::setCurrent(this); }
    ~RecordingSfx() override
    {
        SfxManager::setCurrent(nullptr);
        for (SfxSourceVoiceNode& v : voices)
            v.voice.m_playing = 0;
    }

    int addWave(const Qv::PureString& name, int, int) override
    {
        const std::string n(name.chars(), static_cast<size_t>(name.length()));
        if (n.find("missing") != std::string::npos)
            return -1;
        auto found = ids.find(n);
        if (found != ids.end())
            return found->second;
        names.push_back(n);
        return ids[n] = static_cast<int>(names.size()) - 1;
    }
    SfxInstance play(Sfx wave, float volume, int type, bool) override { return record("play", wave, volume, type); }
    SfxInstance play(Sfx wave, float volume, int type, bool, Qv::Point3_float at) override
    {
        return record("at(" + std::to_string(int(at.x * 100)) + "," + std::to_string(int(at.z * 100)) + ")", wave,
                      volume, type);
    }
    SfxInstance play(Sfx wave, float volume, int type, bool, float fl, float, float, float, float, float, float,
                     float xr) override
    {
        return record("eight(" + std::to_string(int(fl * 10)) + "," + std::to_string(int(xr * 10)) + ")", wave,
                      volume, type);
    }

    // Ends the voice of the handle as the mixer would.
    static void finish(const SfxInstance& handle)
    {
        if (handle)
            handle.node()->voice.m_playing = 0;
    }
    // The voice of the last play.
    SfxSourceVoiceNode& last() { return voices[(next + 15) % 16]; }
    void finishAll()
    {
        for (SfxSourceVoiceNode& v : voices)
            v.voice.m_playing = 0;
    }

    std::vector<std::string> plays;
    std::vector<std::string> names;
    std::map<std::string, int> ids;
    bool refuse = false;

private:
    SfxInstance record(const std::string& kind, Sfx wave, float volume, int type)
    {
        const std::string name = wave >= 0 && wave < int(names.size()) ? names[size_t(wave)] : "-";
        char vol[16];
        std::snprintf(vol, sizeof vol, "%.1f", volume);
        plays.push_back(kind + " " + name + " " + vol + " " + std::to_string(type));
        if (refuse || wave < 0)
            return SfxInstance();
        SfxSourceVoiceNode& v = voices[next];
        next = (next + 1) % 16;
        v.voice.m_playing = 1;
        v.m_stoppedByOwner = 0;
        return SfxInstance(&v);
    }
    SfxSourceVoiceNode voices[16];
    int next = 0;
};

// The test table as the sounds' host: music requests and the positioned
// sounds' state; each frame ends with the sound groups, then the positioned
// sounds, as the table host's logic step does.
class SoundTable : public zztest::TestTableHost, public TableSoundHost {
public:
    explicit SoundTable(int logicVersion = 13) : TestTableHost(logicVersion)
    {
        setScript([this](long long) {
            GrouppedSampleInterface::HandleGroups(this);
            DirectPositionedSoundBase::CheckStack(this);
        });
    }
    ~SoundTable() override { state.Clear(); }
    void ChangeMusic(Sfx wave) override { music.push_back(wave); }
    PositionedSoundState& GetPositionedSoundState() override { return state; }

    bool call(const std::string& node, const std::string& slot) { return zztest::call(*this, node, slot); }
    template<class T>
    T& get(const std::string& name)
    {
        return *static_cast<T*>(node(name));
    }

    std::vector<Sfx> music;
    PositionedSoundState state;
};

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : " | ") + s;
    return out;
}

TEST(PlaySound, SamplesKeepTheirRepeatLimitAndVoiceType)
{
    RecordingSfx sfx;
    SoundTable t;
    ASSERT_TRUE(t.loadLogic({"s = Sample('Hit')", "s.sample = 'hit'", "s.maxRepeat = 0.5", "s.vol = 0.8",
                             "z = Sample('Zero')", "z.sample = 'zero.wav'", "z.efx = False",
                             "c = LogicProbe('check')", "s.connect('playCheckResult', c, 'bool')"}));
    // A name without a dot gets ".xma"; one with a dot stays.
    EXPECT_EQ(joined(sfx.names), "hit.xma | zero.wav");
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    // Two plays in one frame: the first plays.
    EXPECT_TRUE(t.call("s", "playCheck"));
    EXPECT_TRUE(t.call("s", "play"));
    EXPECT_TRUE(t.call("s", "playCheck"));
    EXPECT_TRUE(t.call("s", "play"));
    // maxRepeat 0: every play.
    t.call("z", "play");
    t.call("z", "play");
    EXPECT_EQ(joined(sfx.plays), "play hit.xma 0.8 0 | play zero.wav 1.0 1 | play zero.wav 1.0 1");
    EXPECT_EQ(zztest::nodeSummary(log), "check(true), check(false)");
    EXPECT_FALSE(t.get<Sample>("s").IsPhysicalSound());
    EXPECT_TRUE(t.get<Sample>("z").IsPhysicalSound());
    // Half a second later it plays again; after a reset at once.
    t.step(31);
    t.call("s", "play");
    t.call("s", "play");
    t.Reset();
    t.call("s", "play");
    EXPECT_EQ(sfx.plays.size(), 5u);
}

TEST(PlaySound, NamesFromTableDataMustBePlainAndMissingReferencesDoNothing)
{
    RecordingSfx sfx;
    SoundTable t;
    ASSERT_TRUE(t.loadLogic({"a = Sample('Up')", "a.sample = '../up.wav'", "b = Sample('Pkg')",
                             "b.sample = 'x.qvp|y.wav'", "c = Sample('Gone')", "c.sample = 'missing'",
                             "i = SampleInterface('Empty')", "g = GrouppedSampleInterface('EmptyG')",
                             "j = JukeBox('EmptyJ')", "p = PositionedPlay('NoNode')", "p.sample = c",
                             "p.geometry = 'nowhere'", "q = LogicProbe('check')",
                             "i.connect('playCheckResult', q, 'bool')"}));
    EXPECT_TRUE(sfx.names.empty());
    EXPECT_EQ(t.get<SampleBase>("a").sfx, -1);
    EXPECT_EQ(t.get<SampleBase>("c").sfx, -1);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    for (const char* slot : {"play", "playLooped", "stop", "playCheck"})
        EXPECT_TRUE(t.call("i", slot));
    t.call("g", "play");
    t.call("j", "play");
    t.call("p", "play");
    t.stepFrame();
    // Only the interface's "playCheck" answers: false.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.entries()[0].value, "false");
    EXPECT_TRUE(t.music.empty());
    // A sample without a wave still counts its plays (and plays nothing).
    t.call("c", "play");
    EXPECT_EQ(joined(sfx.plays), "play - 1.0 0");
}

TEST(PlaySound, TheInterfaceLoopsOncePerEnablingAndStopsWhatItHolds)
{
    RecordingSfx sfx;
    SoundTable t;
    ASSERT_TRUE(t.loadLogic({"s = Sample('Motor')", "s.sample = 'motor'", "i = SampleInterface('Motor')",
                             "i.sample = s", "f = SampleInterface('Forced')", "f.sample = s",
                             "f.forceInstance = True"}));
    SampleInterface& i = t.get<SampleInterface>("i");
    t.call("i", "playLooped");
    ASSERT_TRUE(i.instance);
    SfxSourceVoiceNode* first = i.instance.node();
    // Processing off: the sound ends and nothing restarts.
    RecordingSfx::finish(i.instance);
    t.step(2);
    EXPECT_EQ(sfx.plays.size(), 1u);
    // Enabled: one restart, and the restart's stop disables processing.
    t.call("i", "playLooped");
    t.call("i", "enableProcess");
    RecordingSfx::finish(i.instance);
    t.step(2);
    EXPECT_EQ(sfx.plays.size(), 3u);
    EXPECT_FALSE(i.IsProcessActive());
    RecordingSfx::finish(i.instance);
    t.step(2);
    EXPECT_EQ(sfx.plays.size(), 3u);
    // "play" stops the held looping sound first; without forceInstance
    // nothing is held.
    t.call("i", "playLooped");
    SfxSourceVoiceNode* held = i.instance.node();
    t.call("i", "play");
    EXPECT_FALSE(held->voice.isPlaying());
    EXPECT_EQ(held->m_stoppedByOwner, 1);
    EXPECT_FALSE(i.instance);
    // forceInstance keeps it for "stop".
    t.call("f", "play");
    SampleInterface& f = t.get<SampleInterface>("f");
    ASSERT_TRUE(f.instance);
    SfxSourceVoiceNode* forced = f.instance.node();
    t.call("f", "stop");
    EXPECT_FALSE(forced->voice.isPlaying());
    EXPECT_FALSE(f.instance);
    EXPECT_EQ(forced->handles, 0);
    (void)first;
}

TEST(PlaySound, PositionedPlaysMusicAndHandleHolders)
{
    RecordingSfx sfx;
    SoundTable t;
    t.addNode("post", Qv::Point3_float(0.25f, 0.0f, -0.5f));
    ASSERT_TRUE(t.loadLogic({"s = Sample('Post')", "s.sample = 'post'", "p = PositionedPlay('AtPost')",
                             "p.sample = s", "p.geometry = 'post'", "m = Sample('Tune')", "m.sample = 'tune.ogg'",
                             "j = JukeBox('Box')", "j.sample = m", "h = SfxInstance('Holder')"}));
    t.call("p", "play");
    EXPECT_EQ(joined(sfx.plays), "at(25,-50) post.xma 1.0 0");
    t.call("j", "play");
    t.call("j", "restore");
    ASSERT_EQ(t.music.size(), 2u);
    EXPECT_EQ(t.music[0], t.get<SampleBase>("m").sfx);
    EXPECT_EQ(t.music[1], -1);
    // The holder keeps a use and stops the voice on "stop".
    SfxInstance handle = t.get<SampleBase>("m").Play();
    EXPECT_TRUE(zztest::call(t, "h", "set", handle));
    EXPECT_EQ(handle.node()->handles, 2);
    t.call("h", "stop");
    EXPECT_FALSE(handle.isPlaying());
    EXPECT_EQ(handle.node()->m_stoppedByOwner, 1);
    EXPECT_TRUE(t.get<FRSfxInstance>("h").instance);
    t.get<FRSfxInstance>("h").instance.release();
}

// Grouped requests: "name:group:priority" per request of one step.
TEST(PlaySound, GroupsPlayTheirStrongestRequestInGroupOrder)
{
    struct Case {
        std::vector<std::string> requests;
        std::string plays;
    };
    const std::vector<Case> cases = {
        {{"a:1:1", "b:1:5", "c:1:5"}, "play b.xma 1.0 0"},
        {{"c:3:0", "a:0:0"}, "play a.xma 1.0 0 | play c.xma 1.0 0"},
        {{"a:2:9", "b:2:1"}, "play a.xma 1.0 0"},
        {{"a:-1:9"}, ""},
        {{"a:2147483647:1", "b:0:1"}, "play b.xma 1.0 0 | play a.xma 1.0 0"},
        {{"a:2147483648:1"}, ""},
    };
    for (const Case& c : cases) {
        RecordingSfx sfx;
        SoundTable t;
        std::vector<std::string> lines = {"n = LogicProbe('notPlay')"};
        for (const char* name : {"a", "b", "c"}) {
            const std::string s = std::string("s") + name;
            lines.push_back(s + " = Sample('" + name + "')");
            lines.push_back(s + ".sample = '" + name + "'");
            lines.push_back(std::string(name) + " = GrouppedSampleInterface('G" + name + "')");
            lines.push_back(std::string(name) + ".sample = " + s);
            lines.push_back(std::string(name) + ".connect('notPlay', n, 'void')");
        }
        ASSERT_TRUE(t.loadLogic(lines));
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        for (const std::string& r : c.requests) {
            const size_t p1 = r.find(':'), p2 = r.rfind(':');
            GrouppedSampleInterface& g = t.get<GrouppedSampleInterface>(r.substr(0, p1));
            g.soundGroup = std::stoll(r.substr(p1 + 1, p2 - p1 - 1));
            g.priority = std::stoll(r.substr(p2 + 1));
            t.call(r.substr(0, p1), "play");
        }
        t.stepFrame();
        EXPECT_EQ(joined(sfx.plays), c.plays) << c.requests[0];
        EXPECT_EQ(log.size(), c.plays.empty() ? 1u : 0u) << c.requests[0];
        EXPECT_EQ(GrouppedSampleInterface::PendingCount(&t), 0);
    }
}

TEST(PlaySound, AGroupRequestWithinTheRepeatLimitIsRefusedAndTablesAreApart)
{
    RecordingSfx sfx;
    SoundTable t, other;
    const std::vector<std::string> lines = {
        "w = Sample('Weak')",    "w.sample = 'weak'", "s = Sample('Strong')",   "s.sample = 'strong'",
        "s.maxRepeat = 10",      "gw = GrouppedSampleInterface('GW')",          "gw.sample = w",
        "gw.soundGroup = 0",     "gw.priority = 1",   "gs = GrouppedSampleInterface('GS')", "gs.sample = s",
        "gs.soundGroup = 0",     "gs.priority = 9",   "n = LogicProbe('notPlay')", "gs.connect('notPlay', n, 'void')",
        "c = LogicProbe('check')", "gs.connect('playCheckResult', c, 'bool')"};
    ASSERT_TRUE(t.loadLogic(lines));
    ASSERT_TRUE(other.loadLogic(lines));
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    t.call("gs", "play");
    other.call("gw", "play");
    EXPECT_EQ(GrouppedSampleInterface::PendingCount(&t), 1);
    EXPECT_EQ(GrouppedSampleInterface::PendingCount(&other), 1);
    t.stepFrame();
    EXPECT_EQ(joined(sfx.plays), "play strong.xma 1.0 0");
    EXPECT_EQ(GrouppedSampleInterface::PendingCount(&other), 1);
    other.stepFrame();
    // Within its repeat limit the strong one is refused and the weaker
    // earlier request keeps the group.
    t.call("gw", "play");
    t.call("gs", "playCheck");
    t.call("gs", "play");
    t.stepFrame();
    EXPECT_EQ(joined(sfx.plays), "play strong.xma 1.0 0 | play weak.xma 1.0 0 | play weak.xma 1.0 0");
    EXPECT_EQ(zztest::nodeSummary(log), "check(false), notPlay()");
}

// A table of voice-overs "v1".."v6" (maxRepeat 0 unless told) with probes on
// their start and stop signals.
struct VoiceTable {
    explicit VoiceTable(int logicVersion, std::vector<std::string> more = {}) : t(logicVersion)
    {
        std::vector<std::string> lines = {"p = LogicProbe('vo')"};
        for (int i = 1; i <= 6; ++i) {
            const std::string v = "v" + std::to_string(i);
            lines.push_back(v + " = VoiceOver('" + v + "')");
            lines.push_back(v + ".sample = '" + v + "'");
            lines.push_back(v + ".maxRepeat = 0");
            lines.push_back(v + ".connect('startPlaying', p, 'void')");
        }
        lines.insert(lines.end(), more.begin(), more.end());
        EXPECT_TRUE(t.loadLogic(lines));
    }
    DirectPositionedSoundBase& v(int i) { return t.get<DirectPositionedSoundBase>("v" + std::to_string(i)); }

    RecordingSfx sfx;
    SoundTable t;
};

TEST(PlaySound, VoiceOversQueueAndPlayOneAtATime)
{
    VoiceTable vt(15, {"s = LogicProbe('stopped')", "v1.connect('stopPlaying', s, 'void')",
                       "v2.maxTimeOut = 0.05"});
    for (int i = 1; i <= 6; ++i)
        vt.t.call("v" + std::to_string(i), "play");
    // One plays, five wait, a further request is lost.
    vt.t.call("v6", "play");
    EXPECT_EQ(joined(vt.sfx.plays), "play v1.xma 1.0 0");
    EXPECT_EQ(vt.t.state.GetDPSStackSize(), 5);
    EXPECT_TRUE(vt.v(1).Playing);
    EXPECT_FALSE(vt.v(1).CheckPlayability());
    vt.t.step(5);
    EXPECT_EQ(vt.sfx.plays.size(), 1u);
    // v1 ends: its stop, then v2 has timed out and v3 starts in the same step.
    vt.sfx.finishAll();
    vt.t.stepFrame();
    EXPECT_FALSE(vt.v(1).Playing);
    EXPECT_EQ(joined(vt.sfx.plays), "play v1.xma 1.0 0 | play v3.xma 1.0 0");
    EXPECT_EQ(vt.t.state.current, &vt.v(3));
    EXPECT_EQ(vt.t.state.GetDPSStackSize(), 3);
}

TEST(PlaySound, BelowLogicVersion15AFinishedVoiceFreesTheTable)
{
    VoiceTable vt(14);
    vt.t.call("v1", "play");
    vt.sfx.finishAll();
    // Before the check ends v1, v2 may start; v1 keeps "Playing".
    vt.t.call("v2", "play");
    EXPECT_EQ(joined(vt.sfx.plays), "play v1.xma 1.0 0 | play v2.xma 1.0 0");
    EXPECT_TRUE(vt.v(1).Playing);
    EXPECT_EQ(vt.t.state.current, &vt.v(2));
    // From 15 the same request waits for the check.
    VoiceTable later(15);
    later.t.call("v1", "play");
    later.sfx.finishAll();
    later.t.call("v2", "play");
    EXPECT_EQ(later.sfx.plays.size(), 1u);
    later.t.stepFrame();
    EXPECT_EQ(joined(later.sfx.plays), "play v1.xma 1.0 0 | play v2.xma 1.0 0");
}

TEST(PlaySound, VoiceOverRepeatGapChannelsAndStoredState)
{
    RecordingSfx sfx;
    SoundTable t(25);
    ASSERT_TRUE(t.loadLogic({"v = VoiceOver('Vo')", "v.sample = 'vo'", "d = DirectPositionedSound('Dps')",
                             "d.sample = 'dps'", "d.volume_Chanel_XtraRight = 0.5", "d.vol = 0.3",
                             "p = LogicProbe('stopped')", "v.connect('stopPlaying', p, 'void')"}));
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    DirectPositionedSoundBase& v = t.get<DirectPositionedSoundBase>("v");
    EXPECT_FLOAT_EQ(v.repeatGap, 120.0f);
    t.call("v", "play");
    const zztest::TestTableHost::StoredState stored = t.store();
    sfx.finishAll();
    t.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(log), "stopped()");
    // Within 120 s: neither played nor queued.
    t.call("v", "play");
    EXPECT_EQ(t.state.GetDPSStackSize(), 0);
    // The eight-volume play at volume 1.
    t.call("d", "play");
    EXPECT_EQ(joined(sfx.plays), "play vo.xma 1.0 0 | eight(10,5) dps.xma 1.0 0");
    sfx.finishAll();
    t.stepFrame();
    // A state stored while the voice-over played restores with one stop.
    log.clear();
    t.state.Clear();
    ASSERT_TRUE(t.restore(stored));
    EXPECT_FALSE(v.Playing);
    EXPECT_EQ(zztest::nodeSummary(log), "stopped()");
    // A failed play still takes the table and ends at the next check.
    sfx.refuse = true;
    t.Reset();
    log.clear();
    t.call("v", "play");
    EXPECT_EQ(t.state.current, &v);
    t.stepFrame();
    EXPECT_EQ(t.state.current, nullptr);
    EXPECT_EQ(zztest::nodeSummary(log), "stopped()");
}

} // namespace

namespace {

using wyntest::text;

// Properties ("*" saved), slots and signals ("name:argument") of a type.
std::string names(const char* type)
{
    FRTargetDesc* desc = nullptr;
    int count = -1;
    if (!FRTarget::FindType(type, desc, count))
        return "unknown";
    std::string out;
    for (const FRPropertyDesc& p : desc->m_Properties)
        out += text(p.m_Name) + (p.IsSaved() ? "* " : " ");
    out += "|";
    for (const FRSlotDesc& s : desc->m_Slots)
        out += " " + text(s.m_Name);
    out += " |";
    for (const FRSignalDesc& s : desc->m_Signals)
        out += " " + text(s.m_Name) + ":" + text(s.m_ArgType);
    return out;
}

TEST(PlaySound, NamesAsTheLogicFilesUseThem)
{
    // The types register with the first engine.
    zztest::TestLogicEngine engine;
    const std::vector<std::pair<const char*, const char*>> types = {
        {"SampleBase", "LastPlayed* skipTest sample vol | playCheck play | playCheckResult:bool"},
        {"Sample", "LastPlayed* skipTest sample vol maxRepeat efx* | playCheck play | playCheckResult:bool"},
        {"SampleInterface",
         "originalProcessEnabled* processEnabled* sample forceInstance | enableProcess disableProcess play stop "
         "playLooped playCheck | playCheckResult:bool"},
        {"PositionedPlay", "sample geometry | play |"},
        {"SfxInstance", "| set stop | changed:SfxInstance"},
        {"JukeBox", "sample* | play restore |"},
        {"GrouppedSampleInterface",
         "sample soundGroup priority | play playCheck | notPlay:void playCheckResult:bool"},
        {"VoiceOver",
         "LastPlayed* skipTest sample vol Playing* maxTimeOut* maxRepeat | playCheck play | playCheckResult:bool "
         "startPlaying:void stopPlaying:void"},
        {"DirectPositionedSound",
         "LastPlayed* skipTest sample vol Playing* maxTimeOut* maxRepeat volume_Chanel_FrontLeft* "
         "volume_Chanel_FrontRight* volume_Chanel_FrontCenter* volume_Chanel_LowFreqEmiter* volume_Chanel_RearLeft* "
         "volume_Chanel_RearRight* volume_Chanel_XtraLeft* volume_Chanel_XtraRight* | playCheck play | "
         "playCheckResult:bool startPlaying:void stopPlaying:void"},
    };
    for (const auto& [type, expected] : types)
        EXPECT_EQ(names(type), expected) << type;
}

} // namespace
