// The score board on a table host: the multiplier, the statistics, the
// one-minute log, the score speed and the pop-ups of a step; the score-log
// entries' texts and saved form; the logic's "Score" objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Point2Str.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "user_profile.h"
#include "hosttest.h"
#include "modelgen.h"
#include "modelwriter.h"
#include "play_table.h"
#include "support/table/hosttable.h"

// Records what the score signals bring.
class ScoreProbe : public FRTarget {
    FR_NODE(ScoreProbe, FRTarget);
    // Both score signals can be wired to this one slot, so the order of the list is the order in
    // which they arrived.
    void OnInt(const Qv::s64& v) { ints.push_back(v); }
    void OnText(const FRUcs2& v)
    {
        // Each character is cut down to one byte, which is enough for the digits, commas and plain
        // letters the tests compare.
        std::string s;
        for (unsigned i = 0; i < v.GetLength(); ++i)
            s += static_cast<char>(v.GetText()[i]);
        texts.push_back(s);
    }
    // Goes into the same list as the texts, so a test can check where a refused award falls
    // between the paid ones.
    void OnNone() { texts.push_back("(none)"); }
    std::vector<Qv::s64> ints;
    std::vector<std::string> texts;
};

FR_NODE_BEGIN(ScoreProbe, "ScoreProbe")
    FR_SLOT("int", OnInt);
    FR_SLOT("text", OnText);
    FR_SLOT("none", OnNone);
FR_NODE_END()

namespace {

// A table with a node "bumper" at (0.1, 0, 0.2), three balls and a probe.
struct ScoreTable {
    // Declared before the host, so it is destroyed after it and the table's files outlive the
    // table.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    // The extra script lines come after the probe and the balls, so they can connect signals to
    // "probe" by name.
    explicit ScoreTable(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.push_back("probe = ScoreProbe('Probe')");
        for (int i = 0; i < 3; ++i) {
            const std::string id = "b" + std::to_string(i);
            lines.push_back(id + " = Ball('" + id + "')");
            lines.push_back(id + ".index = " + std::to_string(i));
            lines.push_back(id + ".Geometry = 'ball.qvm'");
            lines.push_back(id + ".defaultShadowLevel = ''");
        }
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        hosttest::writeModels(folder, {{"gfx/table.qvm", "node bumper at 0.1 0 0.2\n"},
                                       {"gfx/score.qvm", "node Text00\n"},
                                       {"gfx/ball.qvm", "node ball\n"}});
        // The logic and the models have to be in the folder by now, since the host is made from
        // it. The thresholds that follow let small awards pop up and make them major only from
        // 1,000,000.
        host = zztest::makeHost(folder);
        userProfile.setPopupScore(0);
        userProfile.setMajorPopupScore(1000000);
    }
    ~ScoreTable()
    {
        // The host is shut down first, while the test's thresholds still hold; only then does the
        // shared user profile get its old values back for the next test.
        host->Shutdown();
        userProfile.setPopupScore(savedPopup);
        userProfile.setMajorPopupScore(savedMajor);
    }

    // These initialisers run before the constructor's body, so they catch the profile's thresholds
    // before the body overwrites them. Setting the values in the body after the change would
    // restore the test's own numbers.
    const int savedPopup = userProfile.popupScore();
    const int savedMajor = userProfile.majorPopupScore();

    ScoreBoard& board() { return *host->scoreBoard; }
    ScoreProbe& probe() { return *static_cast<ScoreProbe*>(host->FindObjectByShortID("probe")); }
    std::vector<std::string> popups() const
    {
        std::vector<std::string> texts;
        // The text is taken by its stored length and not up to a terminating zero.
        for (const Table::Score3dNode& node : host->scene->m_score3d)
            texts.emplace_back(node.text, size_t(node.length));
        return texts;
    }
    // Calls a slot by name, as a connected signal would. A failed assertion leaves only this
    // helper and the test runs on, so a misspelt id or slot shows up as a failure here first.
    void slot(const char* id, const char* name, Qv::s64 value)
    {
        FRTarget* target = host->FindObjectByShortID(id);
        ASSERT_NE(target, nullptr) << id;
        const int index = target->FindSlot(name);
        ASSERT_GE(index, 0) << name;
        // The handler gets the bare address of a 64-bit integer, so this suits slots that read one
        // or ignore their argument. A slot that wants another type needs its own call with a
        // variable of that type.
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, &value);
    }
};

std::string narrow(const FRUcs2& text)
{
    std::string s;
    for (unsigned i = 0; i < text.GetLength(); ++i)
        s += static_cast<char>(text.GetText()[i]);
    return s;
}

std::string narrow(const FRStr& text)
{
    return std::string(text.GetText(), text.GetLength());
}

} // namespace

TEST(ScoreBoard, TheHostFindsItAndHandsItTheThreshold)
{
    ScoreTable t;
    ASSERT_NE(t.host->scoreBoard, nullptr);
    EXPECT_EQ(t.board().scoreThreshold, 2000000);
    EXPECT_EQ(t.board().host, t.host.get());
    EXPECT_TRUE(t.board().IsInstanceOf("ArcadeFX"));
}

TEST(ScoreBoard, MultiplierAppliesToEveryAward)
{
    struct Case {
        float multiplier;
        Qv::s64 points;
        Qv::s64 added;
    };
    // Halves round up: 333 at 1.5 is 499.5 and gives 500, 1001 at 0.5 is 500.5 and gives 501. A
    // NaN multiplier awards nothing, and negative points are taken off the score.
    const Case cases[] = {{2.0f, 250, 500},   {1.5f, 333, 500}, {0.0f, 250, 0},
                          {1.0f, -40, -40},   {NAN, 250, 0},    {1e30f, 2, -2},
                          {0.5f, 1001, 501}};
    for (const Case& c : cases) {
        // Both signals feed the same slot. The board is new for each case and starts at 0, so the
        // award and the total after it are the same number.
        ScoreTable t({"sb.connect('score', probe, 'int')", "sb.connect('scoreAdded', probe, 'int')"});
        t.host->lastGameStartTime = 0.0f;
        t.host->SetTime(5.0f);
        t.board().ScoreMultiplyer = c.multiplier;
        const FRUcs2 text = t.board().AddScore(c.points, nullptr, false);
        EXPECT_EQ(t.board().Score, c.added) << c.multiplier;
        // Local play reports every award to the statistics, zero ones too.
        EXPECT_EQ(Qv::s64(t.host->statistics.score), c.added) << c.multiplier;
        EXPECT_EQ(t.host->statistics.count, 6) << c.multiplier;
        // An award multiplied down to zero returns no text, sends neither signal and leaves
        // nothing for the pop-ups, although the statistics still hear of it.
        if (c.added == 0) {
            EXPECT_TRUE(text.IsEmpty());
            EXPECT_TRUE(t.probe().ints.empty());
            EXPECT_EQ(t.host->pendingPopupAward, 0);
        } else {
            // "scoreAdded" with the award, then "score" with the total.
            EXPECT_EQ(t.probe().ints, (std::vector<Qv::s64>{c.added, c.added})) << c.multiplier;
        }
    }
}

TEST(ScoreBoard, DisabledAwardsNothingAndOnlyLocalPlayFeedsTheStatistics)
{
    ScoreTable t;
    t.board().Enabled = false;
    EXPECT_TRUE(t.board().AddScore(100, nullptr, false).IsEmpty());
    // A disabled board stops before the statistics, unlike an enabled one whose award comes to
    // zero.
    EXPECT_EQ(t.host->statistics.count, 0);
    t.board().Enabled = true;
    // Any award in this mode still raises the score and returns its text; only the report to the
    // statistics is left out.
    t.host->tableMode = 1;
    EXPECT_EQ(narrow(t.board().AddScore(1000, nullptr, false)), "1,000");
    EXPECT_EQ(t.host->statistics.count, 0);
    EXPECT_EQ(t.board().Score, 1000);
}

TEST(ScoreBoard, TheLargestAwardOfAStepShowsOnceAtItsPlace)
{
    ScoreTable t;
    Qv::Fp::Transformable* bumper = t.host->FindSpaceByName("bumper");
    ASSERT_NE(bumper, nullptr);
    t.board().AddScore(1000, bumper, false);
    t.board().AddScore(1000, nullptr, false);
    t.board().AddScore(10, nullptr, false);
    // The step's result is the largest single award, not the sum of 2,010. The second 1,000 ties
    // with the first and does not replace it, so the pop-up keeps the bumper's place.
    EXPECT_EQ(t.board().LaunchScore(), 1000);
    ASSERT_EQ(t.popups(), (std::vector<std::string>{"1,000"}));
    EXPECT_FLOAT_EQ(t.host->scene->m_score3d[0].x, 0.1f);
    EXPECT_FLOAT_EQ(t.host->scene->m_score3d[0].z, 0.2f);
    EXPECT_EQ(t.host->scene->m_score3d[0].major, 0);
    EXPECT_EQ(t.host->pendingPopupAward, 0);
    // Nothing pending: nothing more.
    EXPECT_EQ(t.board().LaunchScore(), 0);
    EXPECT_EQ(t.popups().size(), 1u);
}

namespace {
// The ball manager counts the balls that are not captured as on the table.
void setBallsInTable(FRTable& host, int mask)
{
    // Bit i of the mask stands for ball i: a set bit puts the ball in play, a clear one captures
    // it. Indices without a ball are skipped, as the table has only three.
    for (int i = 0; i < FRTable::kMaxBalls; ++i)
        if (FRBall* ball = host.GetBall(i))
            ball->BallCaptured(!(mask & (1 << i)));
}
} // namespace

TEST(ScoreBoard, AnAwardWithoutPlaceIsSharedAmongTheBallsOnThePlayfield)
{
    struct Case {
        int ballMask;
        Qv::s64 award;
        int threshold;
        std::vector<std::string> shown;
    };
    // The award is divided by the balls in play and the share is held against the threshold, which
    // is inclusive: 100 among three gives 33, shown at 33 but not at 34. A share of 1 (2 between
    // two balls) stays hidden even at threshold 0, and with no ball in play there is nowhere to
    // show it.
    const Case cases[] = {
        {0x7, 100, 33, {"33", "33", "33"}},
        {0x3, 2, 0, {}},
        {0x7, 100, 34, {}},
        {0x0, 100, 0, {}},
        {0x5, 3000000, 0, {"1,500,000", "1,500,000"}},
    };
    for (const Case& c : cases) {
        ScoreTable t;
        setBallsInTable(*t.host, c.ballMask);
        // Set after the table is made, because its constructor puts the threshold to 0.
        userProfile.setPopupScore(c.threshold);
        t.board().AddScore(c.award, nullptr, false);
        t.board().LaunchScore();
        EXPECT_EQ(t.popups(), c.shown) << c.award;
        // The award is used up whether or not its shares were shown, so a hidden one cannot appear
        // in a later step.
        EXPECT_EQ(t.host->pendingPopupAward, 0);
    }
    // Every shown share is at its ball and major from the major threshold.
    ScoreTable t;
    setBallsInTable(*t.host, 0x5);
    // Two balls share 100, so each share is exactly 50 and the major threshold counts as reached.
    userProfile.setMajorPopupScore(50);
    t.board().AddScore(100, nullptr, false);
    t.board().LaunchScore();
    ASSERT_EQ(t.host->scene->m_score3d.getCount(), 2);
    EXPECT_EQ(t.host->scene->m_score3d[0].major, 1);
}

TEST(ScoreBoard, PopupsOffShowNothingButClearTheAward)
{
    ScoreTable t;
    t.host->SetArcadeFXs(1);
    EXPECT_FALSE(t.board().popupsOn);
    t.board().AddScore(1000, t.host->FindSpaceByName("bumper"), false);
    // The step still reports its award and clears it with the pop-ups off, so nothing old is
    // waiting when they are switched on again.
    EXPECT_EQ(t.board().LaunchScore(), 1000);
    EXPECT_TRUE(t.popups().empty());
    EXPECT_EQ(t.host->pendingPopupAward, 0);
    t.host->SetArcadeFXs(4);
    EXPECT_TRUE(t.board().popupsOn);
}

TEST(ScoreBoard, BestMinuteKeepsTheNewestStaleEntryFirst)
{
    ScoreTable t;
    t.board().StartScoreLog();
    // At 30 s both awards count, 100 + 200 = 300. At 70 s the window reaches back to 10 s, so the
    // first drops out and 200 + 300 = 500.
    const std::pair<float, Qv::s64> awards[] = {{0.0f, 100}, {30.0f, 200}, {70.0f, 300}};
    std::vector<Qv::s64> best;
    for (const auto& [time, points] : awards) {
        t.host->SetTime(time);
        t.board().AddScore(points, nullptr, false);
        best.push_back(t.board().BestOneMinute);
    }
    EXPECT_EQ(best, (std::vector<Qv::s64>{100, 300, 500}));
    // The entry of 0 s is stale but still listed, since it is the newest stale one.
    ASSERT_EQ(t.board().ScoreList.getCount(), 3);
    EXPECT_FLOAT_EQ(t.board().ScoreList[0].time, 0.0f);
    // At 100 s the entries of 0 s and 30 s are stale: only the newer stays.
    t.host->SetTime(100.0f);
    // The window now starts at 40 s and holds 300 + 50 = 350, less than the best so far, which
    // therefore stays at 500.
    t.board().AddScore(50, nullptr, false);
    EXPECT_EQ(t.board().BestOneMinute, 500);
    t.board().CompactScoreList();
    ASSERT_EQ(t.board().ScoreList.getCount(), 3);
    EXPECT_FLOAT_EQ(t.board().ScoreList[0].time, 30.0f);
    EXPECT_EQ(t.board().ScoreList[2].award, 50);
}

// The log as every award leaves it: the walk over all entries.
struct ReferenceLog {
    std::vector<ScoreboardEntry> list;
    Qv::s64 best = 0;
    void add(Qv::s64 points, float now)
    {
        list.push_back(ScoreboardEntry{points, now});
        // The comparison below is strict, so an entry exactly 60 seconds old still counts.
        const float limit = now - 60.0f;
        // Ends as the index of the last stale entry, or -1 if there is none. The entry just added
        // is never taken as stale.
        int stale = -1;
        // Summed unsigned, so an overflow would wrap in a defined way.
        Qv::u64 sum = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].time < limit && i + 1 < list.size())
                stale = int(i);
            else
                sum += Qv::u64(list[i].award);
        }
        best = std::max(best, Qv::s64(sum));
        // Erases what lies before the last stale entry and keeps that entry at the front. With
        // times 0, 30, 70 and 100, stale is 1 and only the entry of 0 s goes; with 0 or -1 there
        // is nothing before it to erase.
        if (stale > 0)
            list.erase(list.begin(), list.begin() + stale);
    }
};

TEST(ScoreBoard, TheBestMinuteMatchesAFullWalkAwardByAward)
{
    ScoreTable t;
    t.board().StartScoreLog();
    ReferenceLog reference;
    // Rising times with bursts and gaps, a time that goes back (a reset of
    // the logic time) and a restart of the log.
    float now = 0.0f;
    // A fixed seed gives the same awards and times on each run, so a failing step number can be
    // reproduced.
    Qv::u32 seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short periods, so they are dropped
        // before the remainders are taken.
        const Qv::u32 r = seed >> 8;
        if (i == 1700)
            now = 20.0f;
        else if (r % 50 == 0)
            now += 45.0f;
        else
            now += float(r % 7) * 0.1f;
        // The log and its reference have to restart at the same award, or every later comparison
        // would be off.
        if (i == 2500) {
            t.board().StartScoreLog();
            reference = ReferenceLog();
        }
        // Between 1 and 1,000, never zero, so each step is a real award for both logs.
        const Qv::s64 points = Qv::s64(r % 1000) + 1;
        t.host->SetTime(now);
        t.board().AddScore(points, nullptr, false);
        reference.add(points, now);
        ASSERT_EQ(t.board().BestOneMinute, reference.best) << i;
        // Compacting only now and then lets the board run for hundreds of awards on a list that
        // has not been asked to shrink, while its best minute must match at each one. The entries
        // are compared only after compacting, when both lists should hold the same.
        if (i % 400 == 0 || i == 2999) {
            t.board().CompactScoreList();
            ASSERT_EQ(t.board().ScoreList.getCount(), Qv::s32(reference.list.size())) << i;
            for (size_t k = 0; k < reference.list.size(); ++k)
                ASSERT_TRUE(t.board().ScoreList[Qv::s32(k)] == reference.list[k]) << i << " " << k;
        }
    }
}

TEST(ScoreBoard, SpeedLogStartAndResets)
{
    ScoreTable t;
    t.host->SetTime(10.0f);
    t.board().AddScore(600, nullptr, false);
    t.board().StartScoreLog();
    EXPECT_FLOAT_EQ(t.board().Time, 10.0f);
    EXPECT_EQ(t.board().ScoreList.getCount(), 0);
    EXPECT_EQ(t.board().BestOneMinute, 0);
    EXPECT_EQ(t.board().Score, 600);
    // No time has passed since the log started, and the speed is 0 instead of a division by zero.
    EXPECT_EQ(t.board().GetScoreSpeed(), 0.0f);
    t.host->SetTime(13.0f);
    // The whole score counts, also the points made before the log started: 600 over the 3 seconds
    // since then is 200 a second.
    EXPECT_FLOAT_EQ(t.board().GetScoreSpeed(), 200.0f);

    // "reset" keeps the log; the multiplier slots.
    t.board().AddScore(100, nullptr, false);
    t.slot("sb", "setMultiplyer", 0);
    // This slot reads a float, which the integer helper cannot pass, so it is called directly. The
    // helper's call before it only works as a value because an integer 0 has the same bytes as
    // 0.0.
    float half = 0.5f;
    const int set = t.board().FindSlot("setMultiplyer");
    t.board().GetSlot(unsigned(set)).m_Handler._Call(&t.board(), &half);
    EXPECT_FLOAT_EQ(t.board().ScoreMultiplyer, 0.5f);
    t.slot("sb", "reset", 0);
    EXPECT_EQ(t.board().Score, 0);
    EXPECT_FLOAT_EQ(t.board().ScoreMultiplyer, 1.0f);
    EXPECT_EQ(t.board().ScoreList.getCount(), 1);
    EXPECT_EQ(t.board().BestOneMinute, 100);
}

TEST(ScoreBoard, EntriesPrintParseAndSave)
{
    FRSEPVP entry;
    EXPECT_EQ(narrow(entry.GetSignature()), "{int,float}");
    EXPECT_EQ(narrow(entry.ToString(nullptr, ScoreboardEntry{500, 12.25f})), "{500:12.250}");
    const ScoreboardEntry parsed = entry.ParseValue(nullptr, Qv::PureString("{-7:3.5}"));
    EXPECT_EQ(parsed.award, -7);
    EXPECT_FLOAT_EQ(parsed.time, 3.5f);
    // Entries with equal awards compare as equal though their times differ.
    EXPECT_EQ(entry.Compare(ScoreboardEntry{5, 1.0f}, ScoreboardEntry{5, 2.0f}), 0);

    FRScoreListPVP list;
    EXPECT_EQ(narrow(list.GetSignature()), "[{int,float}]");
    Qv::DynamicArray<ScoreboardEntry> entries = list.ParseValue(nullptr, Qv::PureString("{{500:12.250}, {1:0.500}}"));
    EXPECT_FALSE(list.HasError());
    ASSERT_EQ(entries.getCount(), 2);
    EXPECT_EQ(narrow(list.ToString(nullptr, entries)), "{{500:12.250}, {1:0.500}}");
    // An entry without ':' is left out, with the error.
    entries = list.ParseValue(nullptr, Qv::PureString("{{500}, {2:1.000}}"));
    EXPECT_TRUE(list.HasError());
    ASSERT_EQ(entries.getCount(), 1);
    EXPECT_EQ(entries[0].award, 2);

    // Saved: s64 award, then the raw float when room is left.
    RCOReference<DataBuffer> buffer(new DataBuffer(12));
    DataBufferIOHandler out(buffer);
    entry.SaveValue(out, ScoreboardEntry{9, 4.0f}, 44);
    // Eight bytes of award and four of time fill the buffer exactly.
    EXPECT_EQ(out.GetPosition(), 12u);
    DataBufferIOHandler in(buffer);
    const ScoreboardEntry loaded = entry.LoadValue(nullptr, in, 44);
    EXPECT_EQ(loaded.award, 9);
    EXPECT_FLOAT_EQ(loaded.time, 4.0f);
    // After the award only two bytes are left, too few for the time. It is left out whole, the
    // position stays at 8, and loading gives a time of 0.
    RCOReference<DataBuffer> shortBuffer(new DataBuffer(10));
    DataBufferIOHandler shortOut(shortBuffer);
    entry.SaveValue(shortOut, ScoreboardEntry{9, 4.0f}, 44);
    EXPECT_EQ(shortOut.GetPosition(), 8u);
    DataBufferIOHandler shortIn(shortBuffer);
    EXPECT_FLOAT_EQ(entry.LoadValue(nullptr, shortIn, 44).time, 0.0f);
}

TEST(ScoreBoard, TheLogTravelsWithTheSavedState)
{
    ScoreTable t;
    t.board().StartScoreLog();
    t.host->SetTime(2.0f);
    t.board().AddScore(700, nullptr, false);
    // Set after the award, so the 700 points are not tripled.
    t.board().ScoreMultiplyer = 3.0f;
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    // Clears the score, the multiplier and the log, so the values checked below can only have come
    // from loading.
    t.board().Reset();
    t.board().StartScoreLog();
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    EXPECT_EQ(t.board().Score, 700);
    EXPECT_FLOAT_EQ(t.board().ScoreMultiplyer, 3.0f);
    ASSERT_EQ(t.board().ScoreList.getCount(), 1);
    EXPECT_EQ(t.board().ScoreList[0].award, 700);
    EXPECT_FLOAT_EQ(t.board().ScoreList[0].time, 2.0f);
    EXPECT_EQ(t.board().BestOneMinute, 700);
}

TEST(ScoreObject, AwardsAtItsPlaceWithItsTextForms)
{
    // "up" keeps the default million form and adds upper case and a place; "plain" switches the
    // million form off and so prints all digits.
    ScoreTable t({"up = Score('Up')", "up.Score = 2000000", "up.upperCase = True", "up.geometry = 'bumper'",
                  "up.connect('addedScore', probe, 'text')", "up.connect('noScore', probe, 'none')",
                  "plain = Score('Plain')", "plain.convertMillion = False",
                  "plain.connect('addedScore', probe, 'text')", "plain.connect('noScore', probe, 'none')"});
    // The host's texts (a key without a text shows as itself).
    FRInterface::CreateInterface<WYNInterface>();
    t.slot("up", "point", 0);
    EXPECT_EQ(t.host->pendingPopupSpace, t.host->FindSpaceByName("bumper"));
    // This slot awards the points it is given, while "point" awards the object's own Score.
    t.slot("plain", "addScore", 2000000);
    t.board().Enabled = false;
    t.slot("plain", "point", 0);
    // The million form (its suffix is the table's text) upper-cased.
    std::string million = narrow(Point2Str(t.host.get(), 2000000, true));
    // The cast keeps toupper from getting a negative value, which is undefined, for characters
    // beyond ASCII.
    for (char& c : million)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(million.rfind("2 M", 0), 0u) << million;
    EXPECT_EQ(t.probe().texts, (std::vector<std::string>{million, "2,000,000", "(none)"}));
    // Two awards of 2,000,000; the one made while the board was disabled adds nothing and only
    // sends "noScore".
    EXPECT_EQ(t.board().Score, 4000000);
}

TEST(ScoreObject, SetScoreLastsUntilAReset)
{
    ScoreTable t({"s = Score('S')", "s.Score = 250"});
    t.slot("s", "setScore", 5000);
    t.slot("s", "point", 0);
    EXPECT_EQ(t.board().Score, 5000);
    // Resetting the host brings back the script's 250 points and also clears the board, so the
    // total after the next award is 250 and not 5,250.
    t.host->Reset();
    t.slot("s", "point", 0);
    EXPECT_EQ(t.board().Score, 250);
}

TEST(ScoreObject, ANodeTheModelLacksMakesItInert)
{
    ScoreTable t({"s = Score('S')", "s.geometry = 'nowhere'", "s.connect('noScore', probe, 'none')"});
    // Neither points nor a signal come of it: unlike an award on a disabled board, not even
    // "noScore" is sent.
    t.slot("s", "point", 0);
    EXPECT_EQ(t.board().Score, 0);
    EXPECT_TRUE(t.probe().texts.empty());
}
