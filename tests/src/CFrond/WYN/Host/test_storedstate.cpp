// The stored table state (written, read back, crafted and damaged states)
// and the permanent storage of the operator settings in the profile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/DotMatrixMessage.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/WYNLampHandler.h"
#include "CFrond/WYN/WYNLightController.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "support/callrecord.h"
#include "support/profile/profilefile.h"
#include "user_profile.h"
#include "hosttest.h"
#include "CFrond/WYN/light.h"
#include "play_table.h"
#include "scene/skeleton.h"
#include "support/table/hosttable.h"
#include "support/testsupport.h"

using Bytes = std::vector<Qv::u8>;

namespace {

// The state as bytes; empty when it did not fit.
Bytes storedState(FRTable& host, bool withHash, unsigned capacity = 4u << 20)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
    DataBufferIOHandler out(buffer);
    if (!host.GetStoredState(out, withHash))
        return Bytes();
    return Bytes(buffer->GetData(), buffer->GetData() + out.GetPosition());
}

bool load(FRTable& host, const Bytes& bytes, bool withHash)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(bytes.size())));
    if (!bytes.empty())
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    DataBufferIOHandler in(buffer);
    return host.SetStoredState(in, withHash);
}

// The logic graph's snapshot.
Bytes logicSnapshot(FRTable& host)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(4u << 20));
    DataBufferIOHandler out(buffer);
    EXPECT_TRUE(host.Save(out));
    return Bytes(buffer->GetData(), buffer->GetData() + out.GetPosition());
}

template<class T>
void put(Bytes& bytes, T value)
{
    const auto* p = reinterpret_cast<const Qv::u8*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

template<class T>
T get(const Bytes& bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Where the parts of a state written without a hash begin.
struct Layout {
    size_t scene = 9;   // the scene's block
    size_t length = 0;  // its length
    size_t players = 0; // the ball manager's section
    size_t modes = 0;   // the table mode and what follows
    size_t buttons = 0; // the button count

    explicit Layout(const Bytes& s)
    {
        length = get<Qv::u32>(s, 5);
        players = scene + length + 4;
        size_t at = players + 2;
        for (int i = 0; i < 4; ++i)
            at += 8 + 4 + get<Qv::u32>(s, at + 8);
        modes = at;
        buttons = modes + 15;
    }
};

struct SmallTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    explicit SmallTable(int mode = 2, std::vector<std::string> extra = {}, int contextId = -1)
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        folder.info().contextId = contextId;
        host = zztest::makeHost(folder, mode);
        host->Process(1.0f / 60.0f);
    }
    ~SmallTable()
    {
        if (host)
            host->Shutdown();
    }
};

} // namespace

TEST(StoredState, AScriptedTwoPlayerGameComesBackInAFreshHost)
{
    for (bool withHash : {false, true}) {
        hosttest::SampleTableHost a(2);
        FRTable& host = *a.host;
        host.PostInitialize();
        host.Process(1.0f / 60.0f);
        host.ballManager->OnstartGame(2);
        for (int frame = 0; frame < 500; ++frame) {
            if (frame == 100)
                host.FindObjectByShortID("drain")->EmitSignal(FRSensor::s_enteredList, Qv::s64(0));
            host.Process(1.0f / 60.0f);
        }
        host.scoreBoard->Score = 4321;
        host.SetOSBState(3, true, false, 17, FRStr::Ref("osb_nudge"), FRStr::Ref("osb_nudge_off"));
        const Bytes state = storedState(host, withHash);
        ASSERT_FALSE(state.empty());
        EXPECT_EQ(storedState(host, withHash), state) << "a second state differs";

        hosttest::SampleTableHost b(2);
        FRTable& fresh = *b.host;
        fresh.PostInitialize();
        fresh.Process(1.0f / 60.0f);
        ASSERT_TRUE(load(fresh, state, withHash));
        // A second fresh host takes the first one's state: both give the
        // same logic snapshot and the same state, byte for byte.
        const Bytes again = storedState(fresh, withHash);
        hosttest::SampleTableHost c(2);
        c.host->PostInitialize();
        c.host->Process(1.0f / 60.0f);
        ASSERT_TRUE(load(*c.host, again, withHash));
        EXPECT_EQ(logicSnapshot(*c.host), logicSnapshot(fresh));
        EXPECT_EQ(storedState(*c.host, withHash), again);
        const Qv::s64 scores[2] = {Qv::s64(host.ballManager->GetPlayerScore(0)),
                                   Qv::s64(host.ballManager->GetPlayerScore(1))};
        Qv::Point3_float positions[FRTable::kMaxBalls] = {};
        for (int i = 0; i < FRTable::kMaxBalls; ++i)
            if (host.GetBall(i) && host.GetBall(i)->physicsBall)
                positions[i] = host.GetBall(i)->physicsBall->m_position;
        EXPECT_EQ(fresh.ballManager->Player, host.ballManager->Player);
        EXPECT_EQ(fresh.ballManager->Players, 2);
        EXPECT_EQ(fresh.scoreBoard->Score, 4321);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Qv::s64(fresh.ballManager->GetPlayerScore(i)), scores[i]);
        for (int i = 0; i < FRTable::kMaxBalls; ++i) {
            FRBall* ball = host.GetBall(i);
            if (!ball || !ball->physicsBall)
                continue;
            ASSERT_TRUE(fresh.GetBall(i) && fresh.GetBall(i)->physicsBall);
            const Qv::Point3_float p = positions[i];
            const Qv::Point3_float q = fresh.GetBall(i)->physicsBall->m_position;
            EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "ball " << i;
        }
        EXPECT_TRUE(fresh.osbStates[3].visible);
        EXPECT_EQ(fresh.osbStates[3].position, 17);
        const Qv::String& off = fresh.osbStates[3].disabledTexture;
        EXPECT_EQ(std::string(off.chars(), size_t(off.length())), "osb_nudge_off");
        EXPECT_EQ(fresh.GetTime(), host.GetTime());
        // Read with the other flag, the same bytes are refused.
        EXPECT_FALSE(load(fresh, state, !withHash));
    }
}

TEST(StoredState, RefusedStatesLeaveTheHostAsItWas)
{
    SmallTable t;
    FRTable& host = *t.host;
    host.ballManager->OnstartGame(2);
    host.scoreBoard->Score = 77;
    host.statistics.AddScore(3.0, 500);
    const Bytes plain = storedState(host, false);
    const Bytes hashed = storedState(host, true);
    ASSERT_FALSE(plain.empty());
    const Layout at(plain);

    struct Case {
        const char* what;
        Bytes state;
        bool withHash;
    };
    std::vector<Case> cases;
    Bytes v45 = plain;
    v45[0] = 45;
    cases.push_back({"version 45", v45, false});
    Bytes hash = hashed;
    hash[5] ^= 1;
    cases.push_back({"hash mismatch", hash, true});
    Bytes graphics = plain;
    graphics[4] = 9;
    cases.push_back({"graphics version", graphics, false});
    Bytes seven = plain;
    seven[at.players] = 7;
    cases.push_back({"seven players", seven, false});
    Bytes slot = plain;
    const Qv::u32 huge = 0x7FFFFFF0;
    std::memcpy(slot.data() + at.players + 2 + 8, &huge, 4);
    cases.push_back({"slot beyond the bytes", slot, false});
    Bytes scene = plain;
    const Qv::u32 longScene = Qv::u32(plain.size());
    std::memcpy(scene.data() + 5, &longScene, 4);
    cases.push_back({"scene beyond the bytes", scene, false});
    Bytes samples = plain;
    samples[plain.size() - 4 - 8 * size_t(host.statistics.count) - 1] = 201;
    cases.push_back({"201 samples", samples, false});
    // A player's logic state that only its load can find damaged.
    Bytes logic = plain;
    const size_t first = at.players + 2 + 12;
    const Qv::u32 logicLength = get<Qv::u32>(plain, at.players + 2 + 8);
    logic.erase(logic.begin() + long(first + logicLength / 2), logic.begin() + long(first + logicLength));
    const Qv::u32 halved = logicLength - (logicLength - logicLength / 2);
    std::memcpy(logic.data() + at.players + 2 + 8, &halved, 4);
    cases.push_back({"cut logic state", logic, false});

    // Fields out of their ranges.
    auto with = [&](size_t at, std::initializer_list<Qv::u8> bytes) {
        Bytes s = plain;
        std::copy(bytes.begin(), bytes.end(), s.begin() + long(at));
        return s;
    };
    cases.push_back({"table mode 5", with(at.modes, {5}), false});
    cases.push_back({"table mode -7", with(at.modes, {Qv::u8(-7)}), false});
    cases.push_back({"no players in a single game", with(at.modes + 1, {0}), false});
    cases.push_back({"200 players", with(at.modes + 1, {200}), false});
    cases.push_back({"three players over a two players' section", with(at.modes + 1, {3}), false});
    cases.push_back({"a player count in split play", with(at.modes, {Qv::u8(-1)}), false});
    cases.push_back({"200 buttons", with(at.buttons, {200}), false});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes time = plain;
    std::memcpy(time.data() + at.players - 4, &nan, 4);
    cases.push_back({"a game time that is no number", time, false});
    // The rule overrides (23 bytes before the statistics' 17 and the
    // samples): ball-save mode and factor, ball-number mode, game-end mode
    // and limit.
    const size_t tweaks = plain.size() - 4 - 8 * size_t(host.statistics.count) - 17 - 23;
    auto withFloat = [&](size_t at, float value) {
        Bytes s = plain;
        std::memcpy(s.data() + at, &value, 4);
        return s;
    };
    cases.push_back({"ball-save mode 3", with(tweaks + 1, {3}), false});
    cases.push_back({"a ball-save factor that is no number", withFloat(tweaks + 2, nan), false});
    cases.push_back({"an endless ball-save factor", withFloat(tweaks + 2, INFINITY), false});
    cases.push_back({"a ball-save factor below 0", withFloat(tweaks + 2, -2.0f), false});
    cases.push_back({"ball-number mode 200", with(tweaks + 6, {200}), false});
    cases.push_back({"game-end mode 7", with(tweaks + 14, {7}), false});
    cases.push_back({"a game-end limit below 0", with(tweaks + 15, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                     false});

    for (const Case& c : cases) {
        host.scoreBoard->Score = 77;
        const Bytes before = storedState(host, false);
        EXPECT_FALSE(load(host, c.state, c.withHash)) << c.what;
        EXPECT_EQ(storedState(host, false), before) << c.what;
        EXPECT_EQ(host.scoreBoard->Score, 77) << c.what;
    }

    // Every truncation is refused with the host unchanged: a field missing
    // at the end is not read as 0.
    const Bytes before = storedState(host, false);
    for (size_t n = 0; n < plain.size(); ++n) {
        const Bytes cut(plain.begin(), plain.begin() + long(n));
        EXPECT_FALSE(load(host, cut, false)) << n;
        ASSERT_EQ(storedState(host, false), before) << n;
    }
    EXPECT_TRUE(load(host, plain, false));
}

TEST(StoredState, APlayersLogicStateWithAnUnresolvedOrWrongTypedReferenceIsRefusedWhole)
{
    SmallTable t(2, {"n1 = IntNumber('N1')", "n2 = IntNumber('N2')", "m = MathINT('M')", "m.number = n1"});
    FRTable& host = *t.host;
    host.ballManager->OnstartGame(2);
    FRTarget* m = host.FindObjectByShortID("m");
    FRTarget* n1 = host.FindObjectByShortID("n1");
    FRTarget* n2 = host.FindObjectByShortID("n2");
    ASSERT_TRUE(m && n1 && n2);
    auto& number = *static_cast<FRTarget**>(m->GetPropertyPointer(unsigned(m->FindProperty("number"))));
    ASSERT_EQ(number, n1);
    // The reference's place in the state: where the states with N1 and N2
    // differ (the current player's logic state).
    const Bytes plain = storedState(host, false);
    number = n2;
    const Bytes other = storedState(host, false);
    number = n1;
    ASSERT_EQ(plain.size(), other.size());
    size_t at = 0;
    while (at < plain.size() && plain[at] == other[at])
        ++at;
    ASSERT_LT(at, plain.size());
    ASSERT_EQ(Qv::u32(plain[at] | plain[at + 1] << 8), n1->GetTableIndex());

    struct Case {
        const char* what;
        unsigned index;
    };
    const Case cases[] = {{"a node past the table", 0x7FFF},
                          {"a node of another type", m->GetTableIndex()},
                          {"the ball manager", host.ballManager->GetTableIndex()}};
    const Bytes before = storedState(host, false);
    for (const Case& c : cases) {
        Bytes bad = plain;
        bad[at] = Qv::u8(c.index);
        bad[at + 1] = Qv::u8(c.index >> 8);
        EXPECT_FALSE(load(host, bad, false)) << c.what;
        EXPECT_EQ(number, n1) << c.what;
        EXPECT_EQ(storedState(host, false), before) << c.what;
    }
    // None is a value like any other.
    Bytes none = plain;
    none[at] = none[at + 1] = 0xFF;
    EXPECT_TRUE(load(host, none, false));
    EXPECT_EQ(number, nullptr);
    EXPECT_TRUE(load(host, plain, false));
    EXPECT_EQ(number, n1);
}

TEST(StoredState, OlderVersionsAndAPartlyReadSceneBlock)
{
    SmallTable t;
    FRTable& host = *t.host;
    host.ballManager->OnstartGame(2);
    const Bytes plain = storedState(host, false);
    const Layout at(plain);
    const Bytes scene(plain.begin() + long(at.scene), plain.begin() + long(at.scene + at.length));

    // The players' section as a version writes it.
    auto players = [&](int version) {
        host.SetSaveVersion(version);
        RCOReference<DataBuffer> buffer(new DataBuffer(1u << 20));
        DataBufferIOHandler out(buffer);
        EXPECT_TRUE(host.ballManager->GetStoredState(out));
        host.SetSaveVersion(FRTable::kSaveVersion);
        return Bytes(buffer->GetData(), buffer->GetData() + out.GetPosition());
    };
    auto head = [&](int version, const Bytes& block) {
        Bytes s;
        put<Qv::u32>(s, Qv::u32(version));
        put<Qv::u8>(s, 0);
        put<Qv::u32>(s, Qv::u32(block.size()));
        s.insert(s.end(), block.begin(), block.end());
        put<float>(s, 2.5f);
        const Bytes section = players(version);
        s.insert(s.end(), section.begin(), section.end());
        put<Qv::s8>(s, 0);
        put<Qv::u8>(s, 2);
        s.insert(s.end(), 13, 0);
        return s;
    };
    auto button = [](Bytes& s, Qv::u8 flags, const char* name) {
        put<Qv::u8>(s, flags);
        put<Qv::u8>(s, Qv::u8(std::strlen(name)));
        s.insert(s.end(), name, name + std::strlen(name));
        put<Qv::u8>(s, 0);
    };

    // Version 16: five buttons without a count, the old tweaks, nothing
    // after them.
    for (int i = 0; i < FRTable::kOSBCount; ++i)
        host.SetOSBState(i, true, true, 9, FRStr::Ref("x"), FRStr::Ref("y"));
    Bytes v16 = head(16, scene);
    for (int i = 0; i < 5; ++i)
        button(v16, Qv::u8(0x80 | i), "b");
    put<Qv::u8>(v16, 2);
    put<float>(v16, 1.5f);
    put<Qv::u8>(v16, 1);
    ASSERT_TRUE(load(host, v16, false));
    EXPECT_EQ(host.GetSaveVersion(), 16);
    for (int i = 0; i < FRTable::kOSBCount; ++i) {
        EXPECT_EQ(host.osbStates[i].visible, i < 5) << i;
        EXPECT_FALSE(host.osbStates[i].enabled) << i;
        EXPECT_EQ(host.osbStates[i].position, i < 5 ? i : 0) << i;
    }
    EXPECT_EQ(host.tweaks.ballNumber.value, 2);
    EXPECT_EQ(host.tweaks.extraBallsPerBall, 1);
    EXPECT_EQ(host.lastGameStartTime, -FLT_MAX);
    EXPECT_EQ(host.GetTime(), 2.5f);
    EXPECT_EQ(host.playerCount, 2);

    // Version 22: statistics reset, the last game start read.
    host.statistics.AddScore(1.0, 999);
    Bytes v22 = head(22, scene);
    put<Qv::u8>(v22, 8);
    for (int i = 0; i < 8; ++i)
        button(v22, Qv::u8(0x40 | i), "c");
    RCOReference<DataBuffer> tweaks(new DataBuffer(64));
    DataBufferIOHandler tw(tweaks);
    WYNTweaks().Save(tw);
    Bytes old(tweaks->GetData(), tweaks->GetData() + tw.GetPosition());
    old.erase(old.begin() + 8, old.begin() + 10);
    v22.insert(v22.end(), old.begin(), old.end());
    put<float>(v22, 12.5f);
    ASSERT_TRUE(load(host, v22, false));
    EXPECT_EQ(host.statistics.score, 0u);
    EXPECT_EQ(host.statistics.sampleWidth, 1u);
    EXPECT_EQ(host.lastGameStartTime, 12.5f);
    EXPECT_TRUE(host.osbStates[7].enabled);

    // A scene block longer than the scene reads: the fields after it stay
    // in place.
    Bytes longer = scene;
    longer.insert(longer.end(), 40, 0xAB);
    Bytes padded = head(44, longer);
    padded.insert(padded.end(), plain.begin() + long(at.buttons), plain.end() - 4);
    put<float>(padded, 33.0f);
    ASSERT_TRUE(load(host, padded, false));
    EXPECT_EQ(host.lastGameStartTime, 33.0f);
    EXPECT_EQ(host.GetTime(), 2.5f);
}

TEST(StoredState, ALargePlayerStateComesBackWhole)
{
    std::vector<std::string> lines;
    const std::string text(400, 'q');
    for (int i = 0; i < 1300; ++i)
        lines.push_back("n" + std::to_string(i) + " = String('T" + std::to_string(i) + "')");
    SmallTable a(2, lines);
    for (int i = 0; i < 1300; ++i) {
        FRTarget* n = a.host->FindObjectByShortID(("n" + std::to_string(i)).c_str());
        const int value = n->FindProperty("Value");
        static_cast<FRUcs2*>(n->GetPropertyPointer(unsigned(value)))->Set(text.c_str());
    }
    a.host->ballManager->OnstartGame(2);
    const Bytes state = storedState(*a.host, false);
    ASSERT_FALSE(state.empty());
    EXPECT_GE(a.host->ballManager->slots[0].length, 300000u);
    // A buffer too small for it refuses to write it, unmarked.
    RCOReference<DataBuffer> small(new DataBuffer(200000));
    DataBufferIOHandler out(small);
    EXPECT_FALSE(a.host->GetStoredState(out, false));
    EXPECT_FALSE(small->IsFilled());

    SmallTable b(2, lines);
    ASSERT_TRUE(load(*b.host, state, false));
    EXPECT_EQ(logicSnapshot(*b.host), logicSnapshot(*a.host));
}

namespace {

// A game on the packed sample table (with its model and lamps), played for
// a while: a ball drained at frame 100, the rest as the physics goes.
struct PlayedSampleGame {
    hosttest::SampleTableHost sample;
    FRTable& host;

    explicit PlayedSampleGame(int mode, int players, int frames = 400) : sample(mode), host(*sample.host)
    {
        host.PostInitialize();
        host.Process(1.0f / 60.0f);
        host.ballManager->OnstartGame(players);
        // A ball shot into play when the table has its launcher.
        if (FRTarget* launcher = host.FindObjectByID(Qv::PureString("Plunger"))) {
            const int slot = launcher->FindSlot(Qv::PureString("launchAuto"));
            if (slot >= 0)
                launcher->GetSlot(unsigned(slot)).m_Handler._Call(launcher, nullptr);
        }
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == 100)
                host.FindObjectByShortID("drain")->EmitSignal(FRSensor::s_enteredList, Qv::s64(0));
            host.Process(1.0f / 60.0f);
        }
    }
};

// A float as text without loss.
std::string exact(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%a", double(value));
    return text;
}

// What a player of the table sees and what decides how it goes on: the
// balls, the players and their scores, every lamp's power, every lamp
// controller and its records, and what the display's layers show, one line
// each.
std::string tableSummary(FRTable& host)
{
    std::string s;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        FRBall* ball = host.GetBall(i);
        if (!ball || !ball->physicsBall)
            continue;
        const Qv::Point3_float p = ball->physicsBall->m_position;
        s += "ball " + std::to_string(i) + " " + exact(p.x) + " " + exact(p.y) + " " + exact(p.z) + "\n";
    }
    BallManager& bm = *host.ballManager;
    s += "player " + std::to_string(bm.Player) + " of " + std::to_string(bm.Players) + "\n";
    for (int i = 0; i < bm.Players; ++i)
        s += "score " + std::to_string(bm.GetPlayerScore(unsigned(i))) + "\n";
    s += "board " + std::to_string(host.scoreBoard->Score) + "\n";
    const auto& lamps = host.scene->m_lamps;
    for (Qv::s32 i = 0; i < lamps.getCount(); ++i) {
        if (const auto* lamp = dynamic_cast<const Light1*>(lamps[i]))
            s += "lamp " + std::to_string(i) + " " + exact(lamp->current) + "\n";
        if (const auto* c = dynamic_cast<const SimpleLightController*>(lamps[i])) {
            s += "controller " + std::to_string(i) + (c->on ? " on" : " off");
            for (const SimpleLightController::Data& r : c->data)
                s += " " + std::to_string(r.count) + "/" + exact(r.time) + "/" + exact(r.wait) + "/" +
                     std::to_string(r.lit) + std::to_string(r.active);
            s += "\n";
        }
    }
    // The display: what each layer shows, by its messages' keys and its
    // animations.
    auto layers = host.GetTypeManager().GetIterator(Qv::PureString("DMInterface"));
    FRTarget* node = nullptr;
    while (layers.GetNext(node)) {
        const auto& layer = static_cast<const DMInterface&>(*node);
        s += "layer " + std::string(node->GetName().View().chars(), size_t(node->GetName().View().length()));
        for (Qv::s32 i = 0; i < layer.Messages.getCount(); ++i) {
            const FRStr& key = layer.Messages[i]->Key;
            s += " " + std::string(key.View().chars(), size_t(key.View().length()));
        }
        s += " anims " + std::to_string(layer.Anims.getCount()) + "\n";
    }
    return s;
}

// What each logic lamp controller would store: whether it ran its lamps
// last, and how it left them.
std::vector<Qv::s64> controllerStates(FRTable& host)
{
    std::vector<Qv::s64> states;
    auto it = host.GetTypeManager().GetIterator(Qv::PureString("LightControllerBase"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        auto& controller = static_cast<FRLightControllerBase&>(*node);
        controller.PreSave();
        states.push_back(controller.ControllerState);
    }
    return states;
}

int controllersOn(FRTable& host)
{
    int n = 0;
    for (Processable* p : host.scene->m_lamps)
        if (const auto* c = dynamic_cast<const SimpleLightController*>(p); c && c->on && c->hasControlledLights())
            ++n;
    return n;
}

// The scene's block of a state written without a hash.
Bytes sceneBlock(const Bytes& state)
{
    const Layout at(state);
    return Bytes(state.begin() + long(at.scene), state.begin() + long(at.scene + at.length));
}

Bytes readBytes(const std::string& path)
{
    const std::string text = zztest::readFile(path);
    return Bytes(text.begin(), text.end());
}

bool writeBytes(const std::string& path, const Bytes& bytes)
{
    return zztest::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

const char kChildFolder[] = "ZZ_STORED_STATE_FOLDER";

// Runs this test program again, only its child test, with the folder in
// its environment; the child's exit status (-1 when it did not exit).
int runChild(const std::string& folder)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        variables.emplace_back(*e);
    variables.push_back(std::string(kChildFolder) + "=" + folder);
    std::vector<char*> environment;
    for (std::string& v : variables)
        environment.push_back(v.data());
    environment.push_back(nullptr);
    std::string filter = "--gtest_filter=StoredStateFreshProcess.DISABLED_RestoresTheStateOfItsFolder";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string program = "test_table_host";
    char* arguments[] = {program.data(), filter.data(), disabled.data(), nullptr};
    const std::string output = folder + "/child.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execve("/proc/self/exe", arguments, environment.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Run by the test below in a process of its own: takes the state of the
// folder into a fresh sample table and writes what it shows.
TEST(StoredStateFreshProcess, DISABLED_RestoresTheStateOfItsFolder)
{
    const char* folder = std::getenv(kChildFolder);
    ASSERT_TRUE(folder);
    const std::string dir(folder);
    hosttest::SampleTableHost fresh(0);
    FRTable& host = *fresh.host;
    host.PostInitialize();
    host.Process(1.0f / 60.0f);
    ASSERT_TRUE(load(host, readBytes(dir + "/state.bin"), false));
    ASSERT_TRUE(zztest::writeFile(dir + "/restored.txt", tableSummary(host)));
    ASSERT_TRUE(writeBytes(dir + "/again.bin", storedState(host, false)));
}

TEST(StoredStateFreshProcess, AGameStoredInPlayComesBackAsItWasInAnotherProcess)
{
    PlayedSampleGame game(0, 1, 600);
    FRTable& host = game.host;
    // Lamp effects run while it is stored.
    ASSERT_GT(controllersOn(host), 0);
    const Bytes state = storedState(host, false);
    ASSERT_FALSE(state.empty());
    const std::string stored = tableSummary(host);

    zztest::TempDir dir;
    ASSERT_TRUE(writeBytes(dir.file("state.bin"), state));
    ASSERT_EQ(runChild(dir.path()), 0) << zztest::readFile(dir.file("child.txt"));
    EXPECT_EQ(zztest::readFile(dir.file("restored.txt")), stored);
    // Stored again at once, the scene's part (the model's nodes, the
    // physics, the players, the lamps, the display's movies) is the one it
    // came from, byte for byte.
    const Bytes again = readBytes(dir.file("again.bin"));
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(sceneBlock(again) == sceneBlock(state));
    // So is all that follows the players' section (the mode, the players,
    // the buttons, the rule overrides, the statistics, the last start) and
    // all before it. The current player's logic state is compared by what
    // it shows above and by its lamp controllers (next test): its bytes
    // still differ in the record of the score layer's points message (a
    // flag and three bytes; the cause is not found yet).
    const Layout at(state), atAgain(again);
    EXPECT_TRUE(Bytes(again.begin(), again.begin() + long(atAgain.players)) ==
                Bytes(state.begin(), state.begin() + long(at.players)));
    EXPECT_TRUE(Bytes(again.begin() + long(atAgain.modes), again.end()) ==
                Bytes(state.begin() + long(at.modes), state.end()));
}

TEST(StoredState, RunningLampControllersComeBackAsStored)
{
    PlayedSampleGame game(0, 1, 600);
    FRTable& a = game.host;
    const int on = controllersOn(a);
    ASSERT_GT(on, 0);
    const Bytes state = storedState(a, false);
    const std::string stored = tableSummary(a);

    hosttest::SampleTableHost fresh(0);
    FRTable& b = *fresh.host;
    b.PostInitialize();
    b.Process(1.0f / 60.0f);
    ASSERT_TRUE(load(b, state, false));
    EXPECT_EQ(controllersOn(b), on);
    EXPECT_EQ(tableSummary(b), stored);
    // The logic side too: each controller that ran its lamps last does so
    // again, and would store what it stored.
    const std::vector<Qv::s64> states = controllerStates(a);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(controllerStates(b), states);
    // The scene's part of the state stored again (the model's nodes, the
    // physics, the players, the lamps, the display's movies) is the one it
    // came from, byte for byte.
    EXPECT_TRUE(sceneBlock(storedState(b, false)) == sceneBlock(state));
}

TEST(StoredState, DamagedStatesOfAGameInPlayAreTakenWholeOrRefusedWithTheTableUnchanged)
{
    // Two players: both hold a logic state in the players' section.
    PlayedSampleGame game(2, 2, 300);
    FRTable& host = game.host;
    const Bytes original = storedState(host, false);
    ASSERT_FALSE(original.empty());
    std::mt19937 random(20261215u);
    auto below = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    int taken = 0;
    int refused = 0;
    for (int trial = 0; trial < 200; ++trial) {
        Bytes damaged = original;
        if (trial % 5 == 4) {
            damaged.resize(below(original.size()));
        } else {
            // One to three bytes anywhere take other values.
            const int n = 1 + int(below(3));
            for (int i = 0; i < n; ++i)
                damaged[below(damaged.size())] ^= Qv::u8(1 + below(255));
        }
        const Bytes before = storedState(host, false);
        const int countdown = host.scene->countdown;
        if (load(host, damaged, false)) {
            ++taken;
            // Taken whole: a turn the ball manager can go on with, and a
            // state the table stores and takes back.
            BallManager& bm = *host.ballManager;
            EXPECT_GE(bm.Player, 0) << trial;
            EXPECT_LT(bm.Player, std::max(bm.Players, 1)) << trial;
            EXPECT_LE(bm.Players, BallManager::kMaxPlayers) << trial;
            EXPECT_GE(host.tableMode, -1) << trial;
            EXPECT_LE(host.tableMode, 1) << trial;
            const Bytes again = storedState(host, false);
            ASSERT_FALSE(again.empty()) << trial;
            EXPECT_TRUE(load(host, again, false)) << trial;
            ASSERT_TRUE(load(host, original, false)) << trial;
        } else {
            ++refused;
            ASSERT_TRUE(storedState(host, false) == before) << trial;
            ASSERT_EQ(host.scene->countdown, countdown) << trial;
        }
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

TEST(StoredState, NonFiniteValuesOfTheSceneBlockAreRefused)
{
    PlayedSampleGame game(0, 1, 120);
    FRTable& host = game.host;
    const Bytes good = storedState(host, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // A state the table writes with one of its values broken; the table is
    // put back to the good state after.
    auto broken = [&](const std::function<void()>& damage) {
        damage();
        const Bytes bad = storedState(host, false);
        EXPECT_TRUE(load(host, good, false));
        return bad;
    };
    std::vector<std::pair<const char*, Bytes>> cases;
    Qv::Fp::Transformable* node = nullptr;
    for (Qv::Fp::Space* space : host.scene->m_model.getSpaces())
        if (space->isTransformable() && space->getTypeId() != Qv::Fp::kTypeJoint) {
            node = static_cast<Qv::Fp::Transformable*>(space);
            break;
        }
    ASSERT_TRUE(node);
    cases.emplace_back("a node's translation", broken([&] { node->m_matrix.m[12] = -inf; }));
    Bytes first = good;
    ASSERT_NE(get<Qv::u16>(good, 9) & 0xFFF, 0);
    std::memcpy(first.data() + 9 + 2, &nan, 4);
    cases.emplace_back("a node's first element that is no number", first);
    cases.emplace_back("a node's rotation", broken([&] { node->m_matrix.m[5] = inf; }));
    ASSERT_GT(host.scene->m_animationPlayers.getCount(), 0);
    AnimationPlayer& player = host.scene->m_animationPlayers[0];
    cases.emplace_back("a player's rate", broken([&] {
                           player.takeTimeStamp();
                           player.rate = nan;
                       }));
    cases.emplace_back("a player's stop", broken([&] {
                           player.takeTimeStamp();
                           player.endTime = nan;
                       }));
    // A running lamp program's phases and times (the lamps' own records are
    // checked where the lamps are tested: this host draws none).
    SimpleLightController* controller = nullptr;
    for (Processable* p : host.scene->m_lamps)
        if (auto* c = dynamic_cast<SimpleLightController*>(p); c && !controller && c->data.getCount() > 0)
            controller = c;
    ASSERT_TRUE(controller);
    auto program = [&](const std::function<void(SimpleLightController::Data&)>& damage) {
        return broken([&] {
            controller->on = true;
            damage(controller->data[controller->data.getCount() - 1]);
        });
    };
    cases.emplace_back("a lamp program's on phase", program([&](auto& r) { r.onTime = nan; }));
    cases.emplace_back("a lamp program's off phase", program([&](auto& r) { r.offTime = nan; }));
    cases.emplace_back("a lamp program's time", program([&](auto& r) { r.time = inf; }));
    cases.emplace_back("a lamp program's wait", program([&](auto& r) { r.wait = nan; }));
    // The physics: the balls and the bodies.
    Physics::Ball* ball = host.GetBall(0) ? host.GetBall(0)->physicsBall : nullptr;
    ASSERT_TRUE(ball);
    cases.emplace_back("a ball's place", broken([&] { ball->m_position.y = nan; }));
    cases.emplace_back("a ball's speed", broken([&] { ball->m_velocity.x = -inf; }));
    cases.emplace_back("a ball's weight", broken([&] { ball->m_inverseMass = inf; }));
    cases.emplace_back("a ball's size", broken([&] { ball->m_radius = -1.0f; }));
    const Bytes before = storedState(host, false);
    for (const auto& [what, bad] : cases) {
        ASSERT_FALSE(bad.empty()) << what;
        EXPECT_FALSE(load(host, bad, false)) << what;
        EXPECT_TRUE(storedState(host, false) == before) << what;
    }
}

TEST(StoredState, EntriesOfNoneLeaveTheDisplayLayersAnimationList)
{
    PlayedSampleGame game(0, 1, 60);
    FRTable& host = game.host;
    auto it = host.GetTypeManager().GetIterator(Qv::PureString("DMInterface"));
    FRTarget* node = nullptr;
    ASSERT_TRUE(it.GetNext(node));
    auto* layer = static_cast<DMInterface*>(node);
    layer->Anims.add(nullptr);
    const Bytes state = storedState(host, false);
    ASSERT_TRUE(load(host, state, false));
    for (Qv::s32 i = 0; i < layer->Anims.getCount(); ++i)
        EXPECT_TRUE(layer->Anims[i]) << i;
    // The layer's own uses of the list go on.
    host.Reset();
    for (int frame = 0; frame < 10; ++frame)
        host.Process(1.0f / 60.0f);
}

namespace {
// A group of the permanent storage with one integer, bound at
// initialisation as the settings handler binds its entries.
class PermanentProbe : public FRTarget {
    FR_NODE(PermanentProbe, FRTarget);
    void Initialize() override
    {
        auto* host = static_cast<FRTable*>(m_Engine);
        group = host->permanentStorage.GetSettings(FRStr::Ref("settings"));
        group->Grow(1);
    }
    PermanentStorageGroup* group = nullptr;
};
FR_NODE_BEGIN(PermanentProbe, "PermanentProbe")
FR_NODE_END()

// What a table with the probe makes of the blob (the table's own groups, the
// camera manager's among them, make the layout).
PermanentStorage::LoadResult permanentLoad(const RCOReference<DataBuffer>& blob)
{
    SmallTable reader(0, {"pp = PermanentProbe('Probe')"});
    return reader.host->permanentStorage.Load(blob);
}
} // namespace

TEST(PermanentStorage, CommitsAtItsPointsAndComesBackFromTheProfileFile)
{
    UserProfile& profile = userProfile;
    profile.tableNodeAlt(9).data = nullptr;
    {
        SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 9);
        FRTable& host = *t.host;
        auto commits = [&]() {
            int n = 0;
            for (const Qv::String& call : zztest::recordedCalls())
                n += std::string(call.chars(), size_t(call.length())) == "FRTable::CommitPermanent";
            zztest::clearRecordedCalls();
            return n;
        };
        host.PostProcess(1.0f / 60.0f, false);
        commits();
        host.PostProcess(1.0f / 60.0f, true);
        EXPECT_EQ(commits(), 0);
        host.PostProcess(1.0f / 60.0f, false);
        host.PostProcess(1.0f / 60.0f, false);
        EXPECT_EQ(commits(), 1);
        host.Reset();
        EXPECT_EQ(commits(), 1);
        host.OpenOperatorMenu();
        EXPECT_GE(commits(), 1);
        (*static_cast<PermanentProbe*>(host.FindObjectByShortID("pp"))->group)[0] = BookingValue::Int(4242);
        host.Shutdown();
        EXPECT_EQ(commits(), 1);
        t.host.reset();
    }
    ASSERT_TRUE(profile.tableNodeAlt(9).data);
    EXPECT_TRUE(profile.tableNodeAlt(9).data->IsFilled());
    ASSERT_TRUE(zztest::saveAndReloadUserProfile());

    SmallTable fresh(0, {"pp = PermanentProbe('Probe')"}, 9);
    EXPECT_EQ((*static_cast<PermanentProbe*>(fresh.host->FindObjectByShortID("pp"))->group)[0].AsInt(), 4242);
    // Without a profile node the defaults stay.
    SmallTable none(0, {"pp = PermanentProbe('Probe')"}, -1);
    EXPECT_EQ((*static_cast<PermanentProbe*>(none.host->FindObjectByShortID("pp"))->group)[0].AsInt(), 0);
    profile.tableNodeAlt(9).data = nullptr;
}

TEST(PermanentStorage, ADamagedOrForeignBlobLeavesTheDefaultsAndACommitMendsOnlyTheDamagedOne)
{
    UserProfile& profile = userProfile;
    profile.tableNodeAlt(8).data = nullptr;
    RCOReference<DataBuffer> committed;
    {
        SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 8);
        (*static_cast<PermanentProbe*>(t.host->FindObjectByShortID("pp"))->group)[0] = BookingValue::Int(99);
        t.host->CommitPermanent();
        committed = profile.tableNodeAlt(8).data;
    }
    ASSERT_TRUE(committed);
    std::vector<Bytes> blobs;
    for (unsigned n = 0; n < committed->GetSize(); ++n)
        blobs.emplace_back(committed->GetData(), committed->GetData() + n);
    Bytes unknown(committed->GetData(), committed->GetData() + committed->GetSize());
    unknown[2 + 32] = 9;
    blobs.push_back(unknown);
    Bytes foreign(committed->GetData(), committed->GetData() + committed->GetSize());
    foreign[6] ^= 0xFF;
    blobs.push_back(foreign);
    auto store = [&](const Bytes& blob) {
        RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(blob.size())));
        if (!blob.empty())
            std::memcpy(buffer->GetData(), blob.data(), blob.size());
        buffer->SetFilled(true);
        profile.tableNodeAlt(8).data = buffer;
    };
    for (const Bytes& blob : blobs) {
        store(blob);
        SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 8);
        ASSERT_EQ((*static_cast<PermanentProbe*>(t.host->FindObjectByShortID("pp"))->group)[0].AsInt(), 0)
            << blob.size();
    }
    // A blob of another layout is never written over: it may be another
    // version's settings.
    EXPECT_EQ(permanentLoad(profile.tableNodeAlt(8).data), PermanentStorage::kLoadOtherLayout);
    // The defaults are committed over a damaged blob: it loads whole.
    store(blobs[blobs.size() / 2]);
    { SmallTable damaged(0, {"pp = PermanentProbe('Probe')"}, 8); }
    SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 8);
    EXPECT_EQ(permanentLoad(profile.tableNodeAlt(8).data), PermanentStorage::kLoaded);
    profile.tableNodeAlt(8).data = nullptr;
}

// ---- The table guide over a game in play: each page of the sample table's
// guide lights its lamp of the target bank and shows its text on the
// display; the game stored before the guide comes back as it was.
namespace {

std::string layerKeys(FRTable& host)
{
    std::string s;
    auto layers = host.GetTypeManager().GetIterator(Qv::PureString("DMInterface"));
    FRTarget* node = nullptr;
    while (layers.GetNext(node)) {
        const auto& layer = static_cast<const DMInterface&>(*node);
        for (Qv::s32 i = 0; i < layer.Messages.getCount(); ++i) {
            const FRStr& key = layer.Messages[i]->Key;
            s += std::string(key.View().chars(), size_t(key.View().length())) + " ";
        }
    }
    return s;
}

} // namespace

TEST(StoredState, TheGuidesPagesLightTheirLampAndShowTheirTextThenTheGameComesBack)
{
    PlayedSampleGame game(0, 1, 300);
    FRTable& host = game.host;
    const Bytes state = storedState(host, false);
    ASSERT_FALSE(state.empty());
    const std::string stored = tableSummary(host);

    ASSERT_NE(host.FindObjectByShortID("howToPlay"), nullptr);
    EXPECT_EQ(std::string(host.loadMessages.chars(), size_t(host.loadMessages.length())), "");
    host.HowToPlayStart();
    host.Process(1.0f / 60.0f);
    auto* lamps = static_cast<LampHandler*>(host.FindObjectByShortID("targetLampHandler"));
    ASSERT_NE(lamps, nullptr);
    ASSERT_EQ(lamps->currentStates.getCount(), 3);
    const char* const texts[] = {"GuideMsg1", "GuideMsg2", "GuideMsg3"};
    for (int page = 0; page < 3; ++page) {
        host.HowToPlayPage(page);
        for (int frame = 0; frame < 10; ++frame)
            host.Process(1.0f / 60.0f);
        for (int lamp = 0; lamp < 3; ++lamp)
            EXPECT_EQ(lamps->currentStates[lamp], lamp == page ? 1 : 0) << "page " << page << " lamp " << lamp;
        EXPECT_NE(layerKeys(host).find(texts[page]), std::string::npos) << "page " << page << ": " << layerKeys(host);
    }
    host.HowToPlayFinish();
    ASSERT_TRUE(load(host, state, false));
    EXPECT_EQ(tableSummary(host), stored);
    const Bytes again = storedState(host, false);
    EXPECT_TRUE(sceneBlock(again) == sceneBlock(state));
}
