// The stored table state (written, read back, crafted and damaged states)
// and the permanent storage of the operator settings in the profile.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Standins/StandinCalls.h"
#include "Standins/UserProfile.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/table/hosttable.h"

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

    for (const Case& c : cases) {
        host.scoreBoard->Score = 77;
        const Bytes before = storedState(host, false);
        EXPECT_FALSE(load(host, c.state, c.withHash)) << c.what;
        EXPECT_EQ(storedState(host, false), before) << c.what;
        EXPECT_EQ(host.scoreBoard->Score, 77) << c.what;
    }

    // Every truncation: refused with the host unchanged, or (once the
    // players' section is whole) read with the missing fields as 0.
    const Bytes before = storedState(host, false);
    for (size_t n = 0; n < plain.size(); ++n) {
        const Bytes cut(plain.begin(), plain.begin() + long(n));
        const bool taken = load(host, cut, false);
        EXPECT_EQ(taken, n >= at.modes) << n;
        if (!taken) {
            ASSERT_EQ(storedState(host, false), before) << n;
        }
    }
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
    UserProfile& profile = UserProfile::Get();
    profile.tableNodeAlt(9).data = nullptr;
    {
        SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 9);
        FRTable& host = *t.host;
        auto commits = [&]() {
            int n = 0;
            for (const Qv::String& call : Standins::recordedCalls())
                n += std::string(call.chars(), size_t(call.length())) == "FRTable::CommitPermanent";
            Standins::clearRecordedCalls();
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
    ASSERT_TRUE(profile.Save());
    ASSERT_TRUE(profile.Open(profile.GetPath()));

    SmallTable fresh(0, {"pp = PermanentProbe('Probe')"}, 9);
    EXPECT_EQ((*static_cast<PermanentProbe*>(fresh.host->FindObjectByShortID("pp"))->group)[0].AsInt(), 4242);
    // Without a profile node the defaults stay.
    SmallTable none(0, {"pp = PermanentProbe('Probe')"}, -1);
    EXPECT_EQ((*static_cast<PermanentProbe*>(none.host->FindObjectByShortID("pp"))->group)[0].AsInt(), 0);
    profile.tableNodeAlt(9).data = nullptr;
}

TEST(PermanentStorage, ADamagedOrForeignBlobLeavesTheDefaultsAndTheNextCommitMendsIt)
{
    UserProfile& profile = UserProfile::Get();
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
    for (const Bytes& blob : blobs) {
        RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(blob.size())));
        if (!blob.empty())
            std::memcpy(buffer->GetData(), blob.data(), blob.size());
        buffer->SetFilled(true);
        profile.tableNodeAlt(8).data = buffer;
        SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 8);
        ASSERT_EQ((*static_cast<PermanentProbe*>(t.host->FindObjectByShortID("pp"))->group)[0].AsInt(), 0)
            << blob.size();
    }
    // The defaults were committed over the damaged blob: it loads whole.
    SmallTable t(0, {"pp = PermanentProbe('Probe')"}, 8);
    EXPECT_EQ(permanentLoad(profile.tableNodeAlt(8).data), PermanentStorage::kLoaded);
    profile.tableNodeAlt(8).data = nullptr;
}
