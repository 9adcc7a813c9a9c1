// The table-unlock progress of the base tables: its targets, its steps fed
// by game ends and ball-outs, its rewards, its record read from and written
// to our game server's storage slot 0 and the profile section, and the
// token reward granted in one complex transaction that the server applies
// once per transaction token.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "Process/MEK/KOREggUnlockTokenRewardGranterProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "base/jenkins.h"
#include "metagame_support.h"
#include "src/Process/QanGameServer/signedinfixture.h"
#include "user_profile.h"
#include "wire.h"

namespace {

using Handler = cKOREggUnlockProgressHandlerImpl;
using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// One table's progress as the tests spell it out. In state, bits 0 to 2 mark the three finished
// steps, 0x40 a reward ready to claim and 0x80 an unlocked table, so 0xC7 is an unlocked table
// with its steps done and its reward waiting.
struct Entry {
    int id;
    int state;
    long long oneGame, oneBall, cumulative;
};

// Appends the low bytes of value, highest first, so Put(out, 3, 2) adds 00 03. The order must
// match the handler's own, because records are compared byte for byte with what it saves.
void Put(std::string& out, unsigned long long value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// A record of the entries: its version, cut to length bytes (0: whole), the
// hash over what follows it (unless badHash).
std::string MakeRecord(const std::vector<Entry>& entries, unsigned version = 1, size_t length = 0, bool badHash = false)
{
    std::string body;
    Put(body, version, 4);
    // The entry count is fixed at 3 whatever the vector holds, so callers pass exactly three
    // entries. Each takes 2 + 1 + 3 * 8 = 27 bytes, which makes the body 4 + 2 + 81 = 87 bytes and
    // the whole record 95.
    Put(body, 3, 2);
    for (const Entry& e : entries) {
        Put(body, static_cast<unsigned long long>(e.id), 2);
        Put(body, static_cast<unsigned long long>(e.state), 1);
        Put(body, static_cast<unsigned long long>(e.oneGame), 8);
        Put(body, static_cast<unsigned long long>(e.oneBall), 8);
        Put(body, static_cast<unsigned long long>(e.cumulative), 8);
    }
    // The length counts the 8 hash bytes too, so a nonzero one must be at least 8. The cut comes
    // before the hashing: a shortened record still carries a matching hash and has to be refused
    // for its size alone.
    if (length)
        body.resize(length - 8);
    std::string record;
    // Flipping the lowest bit is enough to make the stored hash differ from the body's.
    Put(record, Qv::JenkinsHasher::value64(body.data(), int(body.size())) ^ (badHash ? 1 : 0), 8);
    return record + body;
}

// Callers pass temporary strings, so the buffer has to hold bytes of its own once the call's full
// expression is over.
PlatformLib::RCOReference<PlatformLib::DataBuffer> Buffer(const std::string& bytes)
{
    return PlatformLib::DataBuffer::Copy(bytes.data(), int(bytes.size()));
}

// What a user without a usable record starts with: table 2 unlocked, the others locked, all
// counters 0.
const std::vector<Entry> kDefault = {{1, 0, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}};

// Compares by slot, not by table id, so expected must list three entries in the handler's order.
void ExpectEntries(const Handler& h, const std::vector<Entry>& expected)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const sEggUnlockTableProgress& e = h.GetEntry(i);
        EXPECT_EQ(e.m_TableId, expected[i].id);
        EXPECT_EQ(e.m_State, expected[i].state);
        EXPECT_EQ(e.m_BestOneGame, expected[i].oneGame);
        EXPECT_EQ(e.m_BestOneBall, expected[i].oneBall);
        EXPECT_EQ(e.m_Cumulative, expected[i].cumulative);
    }
}

// A null buffer and an empty one both give an empty string, which is how a slot without a record
// compares equal to "".
std::string Bytes(const PlatformLib::DataBuffer* buffer)
{
    return buffer ? std::string(buffer->GetData(), size_t(buffer->GetLength())) : std::string();
}

// The target is the modifier times the best score, rounded up to whole millions: 12345678 gives
// 13000000, while an exact 13000000 stays as it is. The count of millions is held between 1 and
// 2147483647, so a negative product or NaN ends at one million and infinity at the upper bound.
TEST(EggUnlockTargets, WholeMillionsAtLeastOneWithinTheIntRange)
{
    struct Case {
        float modifier;
        long long best, target;
    } cases[] = {
        {1.0f, 0, 1000000},
        {1.0f, 12345678, 13000000},
        {1.0f, 13000000, 13000000},
        {1.5f, 2000000, 3000000},
        {1.0f, -5000000, 1000000},
        {1e30f, 5, 2147483647LL * 1000000},
        {std::numeric_limits<float>::infinity(), 1, 2147483647LL * 1000000},
        {std::numeric_limits<float>::quiet_NaN(), 7000000, 1000000},
        {-1e30f, 5, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modifier) + " " + std::to_string(c.best));
        EXPECT_EQ(Handler::TargetOf(c.modifier, c.best), c.target);
    }
}

// The handler without a server: a sync result handed to it directly.
class EggUnlockLocal : public ::testing::Test {
protected:
    // The profile is a global that SetProgress merges into a server record. Resetting it on both
    // sides of a test keeps leftover bits and scores from leaking into the next one.
    void SetUp() override { userProfile.m_EggUnlock.ResetToDefault(); }
    void TearDown() override { userProfile.m_EggUnlock.ResetToDefault(); }
    Handler m_Handler;
};

// A table with 0x40 set offers the id of a table that is still locked, or -50, the token reward,
// when both others are unlocked. In the second case tables 1 and 3 are both locked and table 2
// offers 3, not 1; table 3 offers 1 when that one is locked. Without 0x40 the answer is 0.
TEST_F(EggUnlockLocal, RewardsFollowTheOtherTablesInSlotOrder)
{
    struct Case {
        std::vector<Entry> entries;
        int table, reward;
    } cases[] = {
        {{{1, 0xC7, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}}, 1, 3},
        {{{1, 0, 0, 0, 0}, {2, 0xC7, 0, 0, 0}, {3, 0, 0, 0, 0}}, 2, 3},
        {{{1, 0, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0xC7, 0, 0, 0}}, 3, 1},
        {{{1, 0x80, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0xC7, 0, 0, 0}}, 3, -50},
        {{{1, 0xC7, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0x80, 0, 0, 0}}, 1, -50},
        {{{1, 0x87, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}}, 1, 0},
        {{{1, 0xC7, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        m_Handler.SetProgress(0, Buffer(MakeRecord(c.entries)));
        EXPECT_EQ(m_Handler.GetAvailableReward(c.table), c.reward);
    }
    // A table id without an entry answers 0 everywhere.
    EXPECT_EQ(m_Handler.GetTableEggUnlockProgress(9), 0);
    EXPECT_EQ(m_Handler.GetRequiredOneGameScore(9), 0);
    EXPECT_EQ(m_Handler.GetRequiredComulativeScore(9), 0);
    EXPECT_FALSE(m_Handler.ClaimReward(9, -50));
}

// A record that can't be used still counts as a finished load: the handler is loaded and holds the
// default entries. The version 2 record differs from the cut ones in that its hash is remembered
// as the last saved one.
TEST_F(EggUnlockLocal, DamagedShortOrForeignRecordsLeaveTheDefault)
{
    const std::vector<Entry> progress = {{1, 0x83, 5, 6, 7}, {2, 0x80, 0, 0, 0}, {3, 0x01, 1, 1, 1}};
    struct Case {
        const char* name;
        std::string bytes;
        bool hashKept;
    } cases[] = {
        {"version 2", MakeRecord(progress, 2), true},
        {"9 bytes", MakeRecord(progress, 1, 9), false},
        {"60 bytes", MakeRecord(progress, 1, 60), false},
        {"94 bytes", MakeRecord(progress, 1, 94), false},
        {"8 bytes", MakeRecord(progress).substr(0, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Real progress goes in first, so finding the default afterwards shows that the bad record
        // replaced it and wasn't merely ignored.
        m_Handler.SetProgress(0, Buffer(MakeRecord(progress)));
        m_Handler.SetProgress(0, Buffer(c.bytes));
        EXPECT_TRUE(m_Handler.IsLoaded());
        ExpectEntries(m_Handler, kDefault);
        Qv::u64 stored = 0;
        // Reads the first 8 bytes back highest first, the reverse of Put, to get the hash the
        // record carries.
        for (int i = 0; i < 8 && c.bytes.size() >= 8; ++i)
            stored = stored << 8 | static_cast<unsigned char>(c.bytes[size_t(i)]);
        EXPECT_EQ(m_Handler.GetLastSavedHash(), c.hashKept ? stored : 0u);
    }
    // Another user's result changes nothing.
    m_Handler.SetProgress(0, Buffer(MakeRecord(progress)));
    // The null buffer would reset the entries if it were taken, as it does for user 0 in the merge
    // test, so unchanged entries show that the user id is checked first.
    m_Handler.SetProgress(77, nullptr);
    ExpectEntries(m_Handler, progress);
}

// States are joined by OR and each counter keeps the larger value. For table 1, 0x01 | 0x48
// without bit 3 gives 0x41, and the scores 3, 4, 200 against 9, 1, 100 give 9, 4, 200. Merging can
// therefore add progress but not take it back.
TEST_F(EggUnlockLocal, TheProfileCopyMergesByOrAndMaximum)
{
    sEggUnlockEntry* local = userProfile.m_EggUnlock.m_Entries;
    local[0] = {1, 0x48, {9, 1, 100}}; // bit 3 is not carried over
    local[1] = {3, 0x01, {0, 50, 2}};  // entries match by id, not by slot
    local[2] = {7, 0x80, {1, 1, 1}};   // no such table
    m_Handler.SetProgress(0, Buffer(MakeRecord({{1, 0x01, 3, 4, 200}, {2, 0x80, 0, 0, 0}, {3, 0x02, 5, 6, 7}})));
    ExpectEntries(m_Handler, {{1, 0x41, 9, 4, 200}, {2, 0x80, 0, 0, 0}, {3, 0x03, 5, 50, 7}});

    // Without a server record the profile copy is not merged in.
    m_Handler.SetProgress(0, nullptr);
    ExpectEntries(m_Handler, kDefault);
    // A loaded profile section merges into the held progress.
    userProfile.m_EggUnlock.m_Entries[0] = {2, 0x07, {1, 2, 3}};
    // Table 2 sits in profile slot 0 but handler slot 1: its held 0x80 joins 0x07 to 0x87, and the
    // cumulative score rises from 0 to 3.
    m_Handler.OnEggUnlockSectionLoaded();
    EXPECT_EQ(m_Handler.GetEntry(1).m_State, 0x87);
    EXPECT_EQ(m_Handler.GetEntry(1).m_Cumulative, 3);
}

// A refused claim returns a null process, and the entries must be exactly as before, with no
// reward bit cleared and no table unlocked.
TEST_F(EggUnlockLocal, ClaimsThatCannotRunReturnNothingAndChangeNothing)
{
    // Not loaded yet.
    EXPECT_FALSE(m_Handler.ClaimReward(1, 3));
    const std::vector<Entry> ready = {{1, 0xC7, 0, 0, 0}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}};
    m_Handler.SetProgress(0, Buffer(MakeRecord(ready)));
    EXPECT_FALSE(m_Handler.ClaimReward(1, 0));
    EXPECT_FALSE(m_Handler.ClaimReward(2, 3)); // no reward on table 2
    EXPECT_FALSE(m_Handler.ClaimReward(1, 2)); // table 2 is unlocked already
    ExpectEntries(m_Handler, ready);
    Qv::u64 hash = 0;
    // With false the data is built even when nothing changed, and its hash comes back through the
    // second argument. The bytes equal the record that was loaded, so reading and writing are
    // exact inverses here.
    EXPECT_EQ(Bytes(m_Handler.GetSaveData(false, hash).Get()), MakeRecord(ready));
    // Unchanged since it was read: nothing to save.
    EXPECT_FALSE(m_Handler.GetSaveData(true, hash));
}

// Against our game server.
class EggUnlockOnline : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then a fresh configuration and booster process, and the
        // handler last, so what it works with exists before Init and before a sign-in event can
        // start a sync.
        SignedInFixture::SetUp();
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        cEggProgressEvent::Clear();
        m_Handler = std::make_unique<Handler>();
        m_Handler->Init();
        // Install gets a plain pointer; the fixture's unique_ptr stays the owner.
        cKOREggUnlockProgressHandler::Install(m_Handler.get());
    }
    void TearDown() override
    {
        // The handler goes first, while the booster process, the configuration and the connection
        // still exist.
        m_Handler.reset();
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        SignedInFixture::TearDown();
    }

    // Signs in; the sign-in event starts the sync, which ends loaded.
    void SignInAndSync()
    {
        ASSERT_TRUE(SignIn());
        // Both conditions are needed. Settled alone is also true when no sync process exists, and
        // IsLoaded alone would let a test go on while a sync is still running.
        ASSERT_TRUE(StepUntil([&] { return m_Handler->IsLoaded() && Settled(); }));
        EXPECT_EQ(m_Handler->GetUserID(), gQANGameServer.GetUserID());
    }
    // No sync runs.
    bool Settled()
    {
        PlatformLib::Process* sync = m_Handler->GetSyncProcess();
        return !sync || sync->IsEnded();
    }
    // A sign-in event as a repeated sign-in fires it.
    void Resync()
    {
        // The sync is started inside the event call, so Settled already sees the new process and
        // the wait can't pass on the state from before the event.
        gQANGameServer.m_StateEvent(4);
        ASSERT_TRUE(StepUntil([&] { return Settled(); }));
    }
    // Reads slot 0 with a request of its own, so tests see what the server holds and not the
    // handler's idea of it. It steps the frames while waiting, so other running processes move on
    // too.
    std::string Slot()
    {
        PlatformLib::PPtr<PlatformLib::GameServerReadUserStorage> read(
            new PlatformLib::GameServerReadUserStorage(gQANGameServer.GetUserID(), 0));
        EXPECT_TRUE(StepUntil([&] { return read->IsEnded(); }));
        EXPECT_FALSE(read->HasError()) << read->GetErrorCode();
        return Bytes(read->GetData().Get());
    }
    // Writes behind the handler's back: the handler keeps its old entries until Resync makes it
    // read the slot again.
    void SetSlot(const std::string& bytes)
    {
        PlatformLib::PPtr<PlatformLib::GameServerUpdateUserStorage> write(
            new PlatformLib::GameServerUpdateUserStorage(gQANGameServer.GetUserID(), 0, Buffer(bytes)));
        ASSERT_TRUE(StepUntil([&] { return write->IsEnded(); }));
        ASSERT_FALSE(write->HasError()) << write->GetErrorCode();
    }
    long long Tokens()
    {
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> request(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("test")));
        request->CreateIntOperation(Qv::PureString("BOOSTER_buyin"), PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        EXPECT_TRUE(StepUntil([&] { return request->IsEnded(); }));
        auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(
            request->GetProperty(Qv::PureString("BOOSTER_buyin"), false));
        // -999 marks an answer without the property and can't be mistaken for a balance of 0.
        return item ? item->GetNewValue() : -999;
    }
    // The profile section's entries in record form.
    std::string ProfileCopy()
    {
        std::vector<Entry> entries;
        for (const sEggUnlockEntry& e : userProfile.m_EggUnlock.m_Entries)
            entries.push_back({e.id, e.state, e.values[0], e.values[1], e.values[2]});
        // Using the record form lets the profile section be compared with the server slot in one
        // step.
        return MakeRecord(entries);
    }
    // The last save of the held progress has ended well.
    bool Saved()
    {
        // Compares the hash of the progress held now with that of the last save, so a change made
        // since then, or a save still under way, gives false.
        Qv::u64 hash = 0;
        m_Handler->GetSaveData(false, hash);
        return m_Handler->GetLastSavedHash() == hash;
    }
    std::unique_ptr<Handler> m_Handler;
};

TEST_F(EggUnlockOnline, ANewUserClimbsTheThreeStepsAndBothCopiesHoldTheRecord)
{
    SignInAndSync();
    ExpectEntries(*m_Handler, kDefault);
    EXPECT_EQ(Slot(), "");

    // Small targets keep the climb short. Table 1 takes its cumulative target from this parameter,
    // while table 2 stays at 10000000 as checked below.
    ParameterValue target(Parameters::ParameterEggProgressComulativeTargetScore_Cinders(), 3000000LL);
    ParameterValue oneGame(Parameters::ParameterEggProgressOneGameModifier_Cinders(), 1.5f);
    EXPECT_EQ(m_Handler->GetRequiredComulativeScore(1), 3000000);
    EXPECT_EQ(m_Handler->GetRequiredComulativeScore(2), 10000000);
    struct Input {
        bool gameEnd;
        long long score;
        int state;           // the table's state afterwards
        int kind;            // the event fired (0: none)
        long long target;    // its target
    } inputs[] = {
        {false, 400000, 0x00, 0, 0},                // ball-outs before step 2 keep the best ball
        {true, 1000000, 0x00, 1, 3000000},
        {false, 700000, 0x00, 0, 0},
        {true, 2000000, 0x01, 1, 3000000},          // exactly the target completes step 1
        {true, 2500000, 0x01, 2, 3000000},          // 1.5 x the best game; a better game moves nothing
        {false, 900000, 0x01, 0, 0},                // still before step 2: the best ball
        {true, 3000000, 0x03, 2, 3000000},
        {false, 900000, 0x03, 3, 1000000},
        {true, 9000000, 0x03, 0, 0},                // no event at a game end in step 3
        {false, 1000000, 0x47, 3, 1000000},
        {false, 5000000, 0x47, 0, 0},               // step 3 done: nothing more
    };
    // The game ends of 1000000 and 2000000 add up to the 3000000 of step 1 and leave a best game
    // of 2000000. Step 2 then asks for 1.5 * 2000000 = 3000000, which 2500000 misses and 3000000
    // meets. Step 3 starts from the best ball of 900000, rounded up to 1000000; reaching it sets
    // bit 2 and the reward bit, 0x03 to 0x47.
    for (const Input& in : inputs) {
        SCOPED_TRACE(std::to_string(in.score));
        // The recorded events are shared static state, so they are cleared per input to count just
        // this one's.
        cEggProgressEvent::Clear();
        if (in.gameEnd)
            m_Handler->OnSingleGameEnd(1, in.score);
        else
            m_Handler->OnBallout(1, in.score);
        EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), in.state);
        ASSERT_EQ(cEggProgressEvent::Recorded().size(), in.kind ? 1u : 0u);
        if (in.kind) {
            const cEggProgressEvent& e = cEggProgressEvent::Recorded()[0];
            EXPECT_EQ(e.m_Kind, in.kind);
            EXPECT_EQ(e.m_Target, in.target);
            // A step 1 event reports the running sum, not the game's score: the second game end
            // scores 2000000 but reports 3000000.
            EXPECT_EQ(e.m_Value, in.kind == 1 ? m_Handler->GetComulativEggProgress(1) : in.score);
        }
    }
    // The target is unchanged after games of 3000000 and 9000000, because the best game stops
    // moving once step 1 is done. A base that kept growing would push the target away from the
    // player.
    EXPECT_EQ(m_Handler->GetRequiredOneGameScore(1), 3000000);
    EXPECT_EQ(m_Handler->GetAvailableReward(1), 3);
    PlatformLib::GameServerIntState* state =
        PlatformLib::GameServerTelemetryStates::StateTableEggState().FindState(0);
    ASSERT_NE(state, nullptr);
    // The telemetry state holds just the three step bits: 0x47 without the reward bit is 7.
    EXPECT_EQ(state->Get(), 7);

    // The game ends and ball-outs started the saves themselves; the test just waits until the
    // latest progress has arrived.
    ASSERT_TRUE(StepUntil([&] { return Saved(); }));
    // The best game stays 2000000 and the best ball 900000: the scores that finished steps 2 and 3
    // are not stored as new bests.
    const std::vector<Entry> expected = {{1, 0x47, 2000000, 900000, 3000000}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}};
    const std::string slot = Slot();
    EXPECT_EQ(slot, MakeRecord(expected));
    ASSERT_EQ(slot.size(), 95u);
    EXPECT_EQ(ProfileCopy(), slot);

    // A game end that changes nothing starts no save.
    m_Handler->OnSingleGameEnd(1, 100);
    EXPECT_FALSE(m_Handler->SaveProgress(true));
    // The table reward unlocks table 3 with a visible save.
    PlatformLib::PPtr<PlatformLib::Process> save = m_Handler->ClaimReward(1, 3);
    ASSERT_TRUE(save);
    // A table reward changes the held entries at once, before the save has ended: table 1 loses
    // 0x40, going from 0x47 to 0x07, and table 3 gains 0x80. The token reward below waits for the
    // server instead.
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), 0x07);
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(3), 0x80);
    ASSERT_TRUE(StepUntil([&] { return save->IsEnded(); }));
    EXPECT_FALSE(save->HasError());
    EXPECT_EQ(Slot(), MakeRecord({{1, 0x07, 2000000, 900000, 3000000}, {2, 0x80, 0, 0, 0}, {3, 0x80, 0, 0, 0}}));
}

TEST_F(EggUnlockOnline, ServerRecordsThatDoNotHoldEntriesCountAsNone)
{
    SignInAndSync();
    const std::vector<Entry> progress = {{1, 0x83, 5, 6, 7}, {2, 0x80, 0, 0, 0}, {3, 0x01, 1, 1, 1}};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Entry> expected;
    } cases[] = {
        {"valid", MakeRecord(progress), progress},
        {"wrong hash", MakeRecord(progress, 1, 0, true), kDefault},
        {"version 2", MakeRecord(progress, 2), kDefault},
        {"9 bytes", MakeRecord(progress, 1, 9), kDefault},
        {"60 bytes", MakeRecord(progress, 1, 60), kDefault},
        {"94 bytes", MakeRecord(progress, 1, 94), kDefault},
    };
    // The valid record comes first, so the wrong hash after it must replace real progress with the
    // default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSlot(c.bytes);
        Resync();
        ExpectEntries(*m_Handler, c.expected);
    }
}

TEST_F(EggUnlockOnline, TheTokenRewardIsGrantedOnceAndStaysClaimed)
{
    SignInAndSync();
    // All three tables are unlocked, so table 1 has no table left to offer and its reward is the
    // tokens, -50.
    const std::vector<Entry> ready = {{1, 0xC7, 1, 1, 1}, {2, 0x80, 0, 0, 0}, {3, 0x80, 0, 0, 0}};
    SetSlot(MakeRecord(ready));
    // The profile copy offers the reward too (its bits merge in at a sync).
    userProfile.m_EggUnlock.m_Entries[0] = {1, 0xC7, {1, 1, 1}};
    Resync();
    ASSERT_EQ(m_Handler->GetAvailableReward(1), -50);
    ParameterValue unlock(Parameters::ParameterUseEggProgressUnlock2(), true);
    metagametest::Deliver(metagametest::Package({{"mek_booster_config.cfg", "Boosters = [ { Code = buyin MaxNum = 25 } ]\n"}}));
    ASSERT_EQ(cKOROnlineConfig::Get()->GetMaxBoosterNum(Qv::PureString("buyin")), 25);

    // The first grant's reply reports a failure after the server applied it
    // (a reply lost on the way); the retry carries the same token.
    m_TestServer->addFault({0, -1, 'T', 1, {GameServerTool::FaultAction::Kind::FinalResult, 5}, 1});
    PlatformLib::PPtr<PlatformLib::Process> claim = m_Handler->ClaimReward(1, -50);
    ASSERT_TRUE(claim);
    // ClaimReward returns the base type; for the -50 reward the process behind it is the granter,
    // which the cast relies on.
    auto* granter = static_cast<cKOREggUnlockTokenRewardGranterProcess*>(claim.Get());
    // Taken before the failure, to compare after the retry. A new token would make the server
    // treat the retry as another grant and add the tokens again.
    const Qv::u64 token = granter->GetTransactionToken();
    EXPECT_TRUE(m_Handler->IsClaimInProgress());
    // The reward bit stays until the grant has ended well, so a failed or cancelled claim can be
    // made again.
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), 0xC7);
    EXPECT_FALSE(m_Handler->ClaimReward(1, -50));
    ASSERT_TRUE(StepUntil([&] { return granter->GetStep() == cKOREggUnlockTokenRewardGranterProcess::StepError && IsBoxShown() && Current().buttons.size() == 2; }));
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), 0xC7);
    // The server has already added the 10 tokens although the client was told of a failure and
    // still shows the reward as unclaimed.
    EXPECT_EQ(Tokens(), 10);
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(StepUntil([&] { return claim->IsEnded(); }));
    EXPECT_FALSE(claim->HasError()) << claim->GetErrorCode();
    EXPECT_EQ(granter->GetTransactionToken(), token);
    // Still 10, not 20: the retry was answered without being applied again.
    EXPECT_EQ(Tokens(), 10);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 10);
    EXPECT_FALSE(m_Handler->IsClaimInProgress());
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), 0x87);
    const std::vector<Entry> claimed = {{1, 0x87, 1, 1, 1}, {2, 0x80, 0, 0, 0}, {3, 0x80, 0, 0, 0}};
    EXPECT_EQ(Slot(), MakeRecord(claimed));
    // The profile copy must lose the reward bit as well. Merging is by OR, so a 0xC7 left there
    // would turn the server's 0x87 back into 0xC7 and offer the tokens a second time.
    EXPECT_EQ(ProfileCopy(), MakeRecord(claimed));

    // A later sync merges the profile copy in: the reward stays claimed.
    Resync();
    EXPECT_EQ(m_Handler->GetAvailableReward(1), 0);
    ExpectEntries(*m_Handler, claimed);
}

TEST_F(EggUnlockOnline, ACancelledGrantKeepsTheRewardAndRunsTheDeferredSave)
{
    SignInAndSync();
    SetSlot(MakeRecord({{1, 0xC7, 1, 1, 1}, {2, 0x80, 0, 0, 0}, {3, 0x80, 0, 0, 0}}));
    Resync();
    PlatformLib::PPtr<PlatformLib::Process> claim = m_Handler->ClaimReward(1, -50);
    ASSERT_TRUE(claim);
    // A game end during the claim is saved after it.
    m_Handler->OnSingleGameEnd(2, 500);
    // The save is held back while the claim runs, since the grant writes the same storage slot
    // with a record of its own.
    EXPECT_TRUE(m_Handler->IsSavePending());
    claim->Cancel();
    // The process ending and the handler taking note of it are separate conditions, so both are
    // awaited before the state is checked.
    ASSERT_TRUE(StepUntil([&] { return claim->IsEnded() && !m_Handler->IsClaimInProgress(); }));
    EXPECT_FALSE(m_Handler->IsClaimInProgress());
    EXPECT_FALSE(m_Handler->IsSavePending());
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), 0xC7);
    EXPECT_EQ(m_Handler->GetAvailableReward(1), -50);
    // The pending flag drops when the deferred save is started, not when it has arrived, so the
    // slot is read repeatedly until it matches. It keeps 0xC7 and holds the 500 points scored
    // during the claim.
    ASSERT_TRUE(StepUntil([&] { return Slot() == MakeRecord({{1, 0xC7, 1, 1, 1}, {2, 0x80, 500, 0, 500}, {3, 0x80, 0, 0, 0}}); }));
    EXPECT_EQ(Tokens(), 0);
}

TEST_F(EggUnlockOnline, CountersStopAtTheirBounds)
{
    SignInAndSync();
    ParameterValue target(Parameters::ParameterEggProgressComulativeTargetScore_Cinders(),
                          std::numeric_limits<long long>::max());
    // Ten below the limit, so adding 1000 would overflow. The sum must stop at the maximum, which
    // here equals the target and so completes step 1. The huge best game likewise puts the next
    // target at its upper bound.
    const long long big = std::numeric_limits<long long>::max() - 10;
    SetSlot(MakeRecord({{1, 0, big, 0, big}, {2, 0x80, 0, 0, 0}, {3, 0, 0, 0, 0}}));
    Resync();
    m_Handler->OnSingleGameEnd(1, 1000);
    EXPECT_EQ(m_Handler->GetComulativEggProgress(1), std::numeric_limits<long long>::max());
    EXPECT_EQ(m_Handler->GetTableEggUnlockProgress(1), 0x01);
    EXPECT_EQ(m_Handler->GetRequiredOneGameScore(1), 2147483647LL * 1000000);
}

TEST_F(EggUnlockOnline, ValidationShowsTheRunningSyncOrStartsAVisibleOne)
{
    SignInAndSync();
    // A silent sync runs: it becomes visible and is the one returned.
    gQANGameServer.m_StateEvent(4);
    // Holding a reference keeps the first process alive after it ends, so the later comparison
    // with the new one can't be fooled by a reused address.
    PlatformLib::PPtr<PlatformLib::Process> silent(m_Handler->GetSyncProcess());
    ASSERT_TRUE(silent);
    EXPECT_TRUE(static_cast<cSyncEggProgressProcess*>(silent.Get())->IsSilent());
    EXPECT_EQ(m_Handler->ValidateProgress().Get(), silent.Get());
    EXPECT_FALSE(static_cast<cSyncEggProgressProcess*>(silent.Get())->IsSilent());
    // A sign-in event while it runs starts no second one.
    gQANGameServer.m_StateEvent(4);
    EXPECT_EQ(m_Handler->GetSyncProcess(), silent.Get());
    ASSERT_TRUE(StepUntil([&] { return silent->IsEnded(); }));
    // None runs: a new visible one.
    PlatformLib::PPtr<PlatformLib::Process> visible = m_Handler->ValidateProgress();
    ASSERT_TRUE(visible);
    EXPECT_NE(visible.Get(), silent.Get());
    EXPECT_FALSE(static_cast<cSyncEggProgressProcess*>(visible.Get())->IsSilent());
    ASSERT_TRUE(StepUntil([&] { return visible->IsEnded(); }));
    EXPECT_TRUE(m_Handler->IsLoaded());
}

// No SignIn call comes first: the granter has to sign in by itself before it sends the grant. The
// reward size comes from the parameter, 3 here against the 10 granted above.
TEST_F(EggUnlockOnline, AGrantSignsInFirstWhenItIsNotConnected)
{
    ParameterValue unlock(Parameters::ParameterUseEggProgressUnlock2(), true);
    ParameterValue size(Parameters::ParameterEggProgressTokenRewardSize(), 3LL);
    PlatformLib::PPtr<cKOREggUnlockTokenRewardGranterProcess> granter(
        new cKOREggUnlockTokenRewardGranterProcess(0, Buffer("record"), 5, 1));
    EXPECT_EQ(granter->GetRewardSize(), 3);
    ASSERT_TRUE(StepUntil([&] { return granter->IsEnded(); }));
    EXPECT_FALSE(granter->HasError()) << granter->GetErrorCode();
    // The bytes are not a valid progress record; the granter stores what it was given without
    // reading it.
    EXPECT_EQ(Slot(), "record");
    EXPECT_EQ(Tokens(), 3);

    // Switched off: nothing is sent, the error box tells it.
    ParameterValue off(Parameters::ParameterUseEggProgressUnlock2(), false);
    granter = new cKOREggUnlockTokenRewardGranterProcess(0, Buffer("other"), 5, 1);
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return granter->IsEnded(); }));
    EXPECT_EQ(granter->GetErrorCode(), -5);
    EXPECT_EQ(Slot(), "record");
}

// A claim and a deferred save belong to the user who made them. If either survived the change of
// user, the first user's progress could be written to the second one's account.
TEST_F(EggUnlockOnline, AnotherUserSigningInDuringAClaimClearsItAndSyncsTheNewUser)
{
    SignInAndSync();
    const Qv::u64 first = m_Handler->GetUserID();
    SetSlot(MakeRecord({{1, 0xC7, 1, 1, 1}, {2, 0x80, 0, 0, 0}, {3, 0x80, 0, 0, 0}}));
    Resync();
    ParameterValue unlock(Parameters::ParameterUseEggProgressUnlock2(), true);
    PlatformLib::PPtr<PlatformLib::Process> claim = m_Handler->ClaimReward(1, -50);
    ASSERT_TRUE(claim);
    claim->Sleep(1e6); // the grant waits while the user changes
    m_Handler->OnSingleGameEnd(2, 10);
    EXPECT_TRUE(m_Handler->IsSavePending());

    // Another device identity signs in: another account.
    Connection().Disconnect(false);
    ASSERT_TRUE(StepUntil(
        [&] { return Connection().GetConnectionState() == PlatformLib::eGameServerConnectionState_Disconnected; }));
    const std::string other = m_Folder.file("other-device");
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    // Both folders move and the cached user info is cleared before signing in; an identity left
    // over from any of them could bring back the first account.
    Qv::setDataFolder(Qv::PureString(other.c_str()));
    setProfileKeyFolder(Qv::PureString(other.c_str()));
    PlatformLib::GameServerConnection::ClearUserInfoCache();
    ASSERT_TRUE(SignIn());
    const Qv::u64 second = gQANGameServer.GetUserID();
    ASSERT_NE(second, first);
    EXPECT_EQ(m_Handler->GetUserID(), second);
    EXPECT_FALSE(m_Handler->IsClaimInProgress());
    EXPECT_FALSE(m_Handler->IsSavePending());
    ASSERT_TRUE(StepUntil([&] { return m_Handler->IsLoaded() && Settled(); }));
    // Table 2 shows 0, so the 10 points that waited to be saved for the first user were not
    // carried over.
    ExpectEntries(*m_Handler, kDefault);

    // The first user's grant ends: its report changes nothing now.
    claim->Cancel();
    ASSERT_TRUE(StepUntil([&] { return claim->IsEnded(); }));
    EXPECT_FALSE(m_Handler->IsClaimInProgress());
    ExpectEntries(*m_Handler, kDefault);
}

TEST_F(EggUnlockOnline, ARepeatedTokenIsAnsweredWithTheCurrentValuesAndAppliedOnce)
{
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = gQANGameServer.GetUserID();
    // Sends one complex transaction that writes the record and adds 10 tokens, clamped to the
    // range 0 to 25, and returns the balance before and after. The storage write shows whether the
    // request was applied even where the balance can't.
    auto grant = [&](Qv::u64 token, const std::string& record) {
        PlatformLib::PPtr<PlatformLib::GameServerComplexTransaction> complex(
            new PlatformLib::GameServerComplexTransaction(*gQANGameServer.GetTransactionManager(),
                                                          Qv::PureString("test")));
        complex->SetTransactionToken(token);
        complex->AddTransaction(PlatformLib::GameServerTransactionReference(
            new PlatformLib::GameServerUpdateUserStorage(user, 0, Buffer(record))));
        // Kept in a pointer of its own because the old and new values are read from this part
        // after the whole transaction has ended.
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> add(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("")));
        add->CreateIntOperation(Qv::PureString("BOOSTER_buyin"), PlatformLib::eUserProfileOperation_Add, 10, 0, 25,
                                PlatformLib::eUserProfileOverflowHandling_Clamp, false);
        complex->AddTransaction(PlatformLib::GameServerTransactionReference(add.Get()));
        EXPECT_TRUE(StepUntil([&] { return complex->IsEnded(); }));
        EXPECT_FALSE(complex->HasError()) << complex->GetErrorCode();
        auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(
            add->GetProperty(Qv::PureString("BOOSTER_buyin"), false));
        return item ? std::make_pair(item->GetOldValue(), item->GetNewValue()) : std::make_pair(-1LL, -1LL);
    };
    EXPECT_EQ(grant(7, "a"), std::make_pair(0LL, 10LL));
    // The repeated token gets the current balance as both old and new value, and the slot still
    // holds "a", so neither part was applied again.
    EXPECT_EQ(grant(7, "b"), std::make_pair(10LL, 10LL));
    EXPECT_EQ(Slot(), "a");
    EXPECT_EQ(grant(8, "c"), std::make_pair(10LL, 20LL));
    EXPECT_EQ(grant(9, "d"), std::make_pair(20LL, 25LL)); // within the bounds
    // Without a token a request applies every time.
    EXPECT_EQ(grant(0, "e"), std::make_pair(25LL, 25LL));
    // The balance was already at 25 and could not move, so the new slot content is what shows that
    // the request without a token was applied.
    EXPECT_EQ(Slot(), "e");
}

} // namespace
