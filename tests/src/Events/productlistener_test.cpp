// The product's metric listener: the telemetry events it makes of the
// buy-in economy, the social network, the advertisements and the unlock
// progress, read back from the telemetry service's send path; the stamps
// that tie one advertisement's reports together, its running time on the
// server clock, and its content view to the attribution client.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TOV_GUI/Screens/MEK/BuyInScreenResponse.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/MEKMetricEventListener.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/AnalyticsClient.h"
#include "_linux/AttributionClient.h"
#include "Events/Vocabulary/SocialEvents.h"
#include "support/process_test_clock.h"

namespace productlistenertest {

using PlatformLib::GameServerEventValue;
using PlatformLib::GameServerTelemetry;
using Lines = std::vector<std::string>;

// Copies by length and not up to a terminator; a negative length counts as zero and a null pointer
// is replaced by an empty literal, because std::string must not be built from a null pointer.
std::string Str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// One recorded event as "Name(v, v, ...)": integers as numbers, floats with
// a trailing "f", bools as true/false, texts in quotes.
std::string Describe(const GameServerTelemetry::RecordedEvent& event)
{
    std::string text = Str(event.typeName) + "(";
    for (Qv::s32 i = 0; i < event.parameters.getCount(); ++i) {
        const GameServerEventValue& v = event.parameters[i];
        if (i)
            text += ", ";
        char buffer[64];
        switch (v.GetKind()) {
        case GameServerEventValue::KindInt:
            text += std::to_string(v.GetInt());
            break;
        case GameServerEventValue::KindFloat:
            // The %g format drops trailing zeros, so 12.0 reads "12f" and 1.5 reads "1.5f". The
            // suffix keeps a float parameter from matching an integer of the same value in the
            // expected lines.
            std::snprintf(buffer, sizeof buffer, "%gf", double(v.GetFloat()));
            text += buffer;
            break;
        case GameServerEventValue::KindBool:
            text += v.GetBool() ? "true" : "false";
            break;
        case GameServerEventValue::KindText:
            // Quotes inside a text are not escaped: the provider list ["A"] is written as "["A"]",
            // and the expected lines must be spelled that way too.
            text += "\"" + Str(v.GetText()) + "\"";
            break;
        }
    }
    return text + ")";
}

// Describes the events recorded since the last call and then clears the record, so a second call
// returns just what was made in between. Call it once per group of expectations and keep the
// result.
Lines Made()
{
    Lines out;
    const auto events = GameServerTelemetry::Get()->GetRecordedEvents();
    for (Qv::s32 i = 0; i < events.getCount(); ++i)
        out.push_back(Describe(events[i]));
    GameServerTelemetry::Get()->ClearRecordedEvents();
    return out;
}

// A running table game as the buy-in events see it.
struct FakeTable : cTableEventSource {
    // The telemetry lines expected below carry 4711, the PITid, and not the context id 7.
    FakeTable()
    {
        info.contextId = 7;
        info.PITid = 4711;
    }
    const TableInfo* GetTableInfo() const override { return &info; }
    int GetGameType() const override { return 0; }
    bool HasHost() const override { return true; }
    bool HasPlayTable() const override { return true; }
    bool IsGameRunning() const override { return true; }
    bool HasCompetition() const override { return true; }
    // With the stored best of 1000 this score makes the 50 percent seen in the consumed and
    // purchased lines.
    long long GetScore() const override { return 500; }
    long long GetStoredBest(int) const override { return 1000; }
    // The top bit is set on purpose for the expected 4026531841: a value that passed through a
    // signed 32-bit integer on its way would print as -268435455.
    unsigned int GetResourceOwnerCRC() const override { return 0xF0000001u; }
    Qv::String GetResourceOwnerReport() const override { return Qv::String(Qv::PureString("RO:1")); }

    TableInfo info;
};

// Puts one listener over the fake table, with telemetry and attribution recorded and the server
// clock under the test's control. The settings changed here belong to the whole process, so
// TearDown must undo them or the next test would start with them.
class ProductListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        PlatformLib::InitTelemetry();
        // The clock goes in before the listener is made, because a new listener already takes a
        // time stamp at its construction.
        process_test_clock::Install();
        m_WasInstalled = cTableEventSource::IsInstalled();
        cTableEventSource::Install(&table);
        m_Reporting = ThirdPartyReporting::isEnabled();
        ThirdPartyReporting::setEnabled(true);
        cAttributionTracker::Get().SetSink(cAttributionTracker::eSink::Recording);
        cAttributionTracker::Get().ClearRecords();
        listener = std::make_unique<cMEKMetricEventListener>();
        listener->PostSerialize();
        // Recording starts and is cleared after the listener is set up, so nothing sent during the
        // set-up can appear among a test's lines.
        GameServerTelemetry::Get()->SetEventRecording(true);
        GameServerTelemetry::Get()->ClearRecordedEvents();
    }
    void TearDown() override
    {
        // The listener goes first, while the table source, the recording and the attribution
        // client it works with are still in place.
        listener.reset();
        GameServerTelemetry* telemetry = GameServerTelemetry::Get();
        telemetry->SetEventRecording(false);
        telemetry->ClearRecordedEvents();
        cAttributionTracker::Get().ClearRecords();
        cAttributionTracker::Get().SetSink(cAttributionTracker::eSink::Null);
        ThirdPartyReporting::setEnabled(m_Reporting);
        // The fake table is a member of the fixture, so the installed source must be replaced
        // before the fixture dies or later events would ask a destroyed object.
        if (m_WasInstalled)
            InstallTableEventSource();
        else
            cTableEventSource::Install(nullptr);
        process_test_clock::Remove();
    }
    // Moves the server clock on without running a frame.
    static void Wait(double seconds) { process_test_clock::Now() += seconds; }
    // The stamp of the server clock now. It can be compared for equality with a stamp the listener
    // took as long as no Wait came in between.
    static long long Stamp() { return PlatformLib::GameServerTime::Get()->GetTimeStamp(true); }
    // Fires one availability check that differs between calls in its provider list alone. The
    // constructor takes neither a screen name nor a table id as an argument, so both are set
    // afterwards to fixed values the expected line can name.
    static void Availability(const char* providers)
    {
        cAdAvailabilityEvent event(Qv::PureString(providers), true, 1, Qv::String("UNKNOWN"), Qv::String("BuyinToken"),
                                   Qv::String("e1"));
        event.m_ScreenName = Qv::String("Popup");
        event.m_TableID = 33;
        event.Trigger();
    }

    FakeTable table;
    std::unique_ptr<cMEKMetricEventListener> listener;
    // What was found before SetUp changed it: whether a table source was installed and whether
    // third-party reporting was on.
    bool m_WasInstalled = false;
    bool m_Reporting = false;
};

// Two checks are followed by two start and finish pairs. The four advertisement reports carry the
// second check's stamp, while a running time counts from its own start: 12.4 seconds round to 12
// and 12.6 to 13, where a clock running on from the first start would have given 25.
TEST_F(ProductListenerTest, TheReportsOfOneAdvertisementShareTheLastCheckAndMeasureItsRunningTime)
{
    Availability("[\"A\"]");
    const long long first = listener->GetAdAvailabilityTimeStamp();
    Wait(3.0);
    Availability("[\"B\",\"A\"]");
    const long long second = listener->GetAdAvailabilityTimeStamp();
    EXPECT_EQ(second, Stamp());
    EXPECT_NE(first, second);
    const std::string t = std::to_string(second);
    cAdStartedEvent(Qv::String("B")).Trigger();
    Wait(12.4);
    cAdFinishedEvent(1, -1, -1).Trigger();
    cAdStartedEvent(Qv::String("B")).Trigger();
    Wait(12.6);
    cAdFinishedEvent(1, -1, -1).Trigger();
    const Lines made = Made();
    // Two checks and two pairs make six events; the size is asserted because the lines after it
    // index up to 5. The first check's line, at index 0, is not compared.
    ASSERT_EQ(made.size(), 6u);
    EXPECT_EQ(made[1], "AdAvailability(\"[\"B\",\"A\"]\", true, 1, 33, \"UNKNOWN\", \"Popup\", \"BuyinToken\", \"e1\", " +
                           t + ")");
    EXPECT_EQ(made[2], "AdStarted(" + t + ")");
    EXPECT_EQ(made[3], "AdFinished(12f, 1, -1, -1, " + t + ")");
    EXPECT_EQ(made[4], "AdStarted(" + t + ")");
    EXPECT_EQ(made[5], "AdFinished(13f, 1, -1, -1, " + t + ")");
    // Each start is one content view naming the provider.
    const auto& records = cAttributionTracker::Get().GetRecords();
    // Two records for two starts also show that the checks and the finishes send nothing to the
    // attribution client.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, cAttributionTracker::ContentViewEvent);
    EXPECT_EQ(records[0].params,
              (std::vector<std::pair<std::string, std::string>>{{cAttributionTracker::ContentIdKey, "B"}}));
}

TEST_F(ProductListenerTest, WithoutACheckOrAStartTheConstructionStandsForBoth)
{
    // Time passes between the fixture's listener and the new one, so that their construction
    // stamps differ and a stamp taken from the wrong listener would show.
    Wait(5.0);
    cMEKMetricEventListener fresh;
    const std::string t = std::to_string(fresh.GetAdAvailabilityTimeStamp());
    // Two live listeners would both answer an event and double the lines, so the fixture's one is
    // removed before the new one is put to work.
    listener.reset();
    fresh.PostSerialize();
    // Even counted from the construction, 0.2 seconds round to 0, which is the running time the
    // unmatched finish must report.
    Wait(0.2);
    // An end before any start ran no time.
    cAdFinishedEvent().Trigger();
    cAdStartedEvent(Qv::String("Own/\xC3\xA9t\xC3\xA9")).Trigger();
    EXPECT_EQ(Made(), (Lines{"AdFinished(0f, -1, -1, -1, " + t + ")", "AdStarted(" + t + ")"}));
    // The attribution service gets ASCII.
    ASSERT_EQ(cAttributionTracker::Get().GetRecords().size(), 1u);
    EXPECT_EQ(cAttributionTracker::Get().GetRecords()[0].params[0].second, "Own/??t??");
}

TEST_F(ProductListenerTest, TheEconomyAndTheRewardsBecomeTheirTelemetry)
{
    // A process-wide value that turns up as the third parameter of the BuyInScreenResponse line;
    // it is set back to 0 before the expectations so that other tests do not see it.
    gTimeStampForStartOrRestartGame = 777;
    // The Award source is sent as 3, and the negative amount goes through unchanged.
    cBuyInTokenEarnedEvent(-2, cBuyInTokenEarnedEvent::Award, 9).Trigger();
    cZoruzozExtraBallPurchasedEvent onTable(12);
    // The consumed event sends its price as an integer cut toward zero: 2.9 gives 2 and -2.9 gives
    // -2, where rounding down would give -3. The ranking flag cleared for the second trigger is
    // the boolean right after the 50.
    onTable.m_Price = 2.9f;
    onTable.Trigger();
    onTable.m_Price = -2.9f;
    onTable.m_RankingEnabled = false;
    onTable.Trigger();
    cZoruzozBuyInTokenPurchasedEvent purchased;
    purchased.m_TimeLeft = 4;
    purchased.m_ProductID = Qv::PureString("tokens.10");
    // Unlike the price of a consumed token, the price of a purchase stays a float and arrives as
    // 1.5f.
    purchased.m_Price = 1.5f;
    purchased.m_Currency = Qv::PureString("EUR");
    purchased.m_Amount = 10;
    purchased.Trigger();
    cBuyInScreenResponse response;
    response.m_Response = 1;
    response.m_TableID = 33;
    // Too large for 32 bits, so the expected line proves that the score keeps its 64 bits up to
    // the telemetry.
    response.m_Score = 1234567890123LL;
    response.m_RewardedAdAvailable = 1;
    // The integer is sent as a float, hence "3f" in the line. The message key's postfix comes
    // before the language code there, although it is set after it here.
    response.m_Second = 3;
    response.m_LanguageCode = Qv::String("eng");
    response.m_MessageKeyPostfix = Qv::String("_B");
    response.Trigger();
    cGoogleAccountChooserEvent chooser;
    chooser.m_Value = 0.5f;
    chooser.m_First = Qv::String("one");
    chooser.m_Second = Qv::String("two");
    chooser.Trigger();
    cDeepLinkRewardEvent(Qv::String("buyin"), 3).Trigger();
    // 5000000000 lies above the 32-bit range and -3 below zero; both must arrive as they are.
    cEggProgressEvent(33, 5000000000LL, 10000000, -3).Trigger();
    gTimeStampForStartOrRestartGame = 0;
    EXPECT_EQ(Made(), (Lines{
                          "BuyInTokenEarned(4711, -2, 3, 9)",
                          "BuyInTokenConsumed(12, 4711, 4026531841, \"RO:1\", 50, true, 2, true)",
                          "BuyInTokenConsumed(12, 4711, 4026531841, \"RO:1\", 50, false, -2, true)",
                          "BuyInTokenPurchased(4, 4711, 4026531841, \"RO:1\", 50, true, \"tokens.10\", 1.5f, \"EUR\", "
                          "10, true)",
                          "BuyInScreenResponse(1, 33, 777, 1234567890123, 1, 3f, \"_B\", \"eng\")",
                          "AccountChooser(0.5f, \"one\", \"two\")",
                          "DeepLinkReward(\"buyin\", 3)",
                          "EggProgress(33, 5000000000, 10000000, -3)",
                      }));
}

TEST_F(ProductListenerTest, TheSocialNetworksResultsBecomeTheirTelemetry)
{
    // A table the catalogue does not know reports -1.
    cFacebookConnectEvent connect(-1, Qv::PureString("MainMenu"));
    // The friend count is no constructor argument, so it is set by hand before the trigger. The
    // connect line puts the screen name first and the table last, while the other three lines
    // begin with the table.
    connect.m_FriendCount = 12;
    connect.Trigger();
    cFacebookInviteEvent invite(123456);
    invite.m_FriendCount = 2;
    invite.Trigger();
    cFacebookShareEvent share(-1, 1, -2, 3);
    share.m_FriendCount = 4;
    share.Trigger();
    cFacebookShareFailedEvent failed(-1, 190, Qv::PureString("expired"));
    failed.m_FriendCount = 4;
    failed.Trigger();
    EXPECT_EQ(Made(), (Lines{
                          "FacebookConnect(\"MainMenu\", 12, -1)",
                          "FacebookInvite(-1, 2)",
                          "FacebookShare(-1, 4, 1, -2, 3)",
                          "FacebookShareFailed(-1, 4, 190, \"expired\")",
                      }));
}

// First shows that six events leave no telemetry while the listener lives, then that events which
// do make telemetry in the tests above make none once it is gone.
TEST_F(ProductListenerTest, SixClassesAreHeardAndMakeNothingAndTheEndLeavesEveryClass)
{
    cZoruzozBuyInGiveUpEvent(3).Trigger();
    cZoruzozTryBuyInWithWatchAd(3).Trigger();
    cAvatarUnlockedEvent().Trigger();
    cVideoAdFinishedEvent().Trigger();
    cKiipStartEvent().Trigger();
    cKiipRewardEvent().Trigger();
    EXPECT_TRUE(Made().empty());
    // The destructor has to end the subscriptions: a handler left behind would be called on a
    // destroyed listener by the triggers below.
    listener.reset();
    cBuyInTokenEarnedEvent(1, cBuyInTokenEarnedEvent::Store, 0).Trigger();
    cAdStartedEvent(Qv::String("B")).Trigger();
    cEggProgressEvent(1, 2, 3, 1).Trigger();
    EXPECT_TRUE(Made().empty());
    EXPECT_TRUE(cAttributionTracker::Get().GetRecords().empty());
}

TEST(ProductListenerValues, RunningTimesRoundAndFloatsTruncate)
{
    struct RoundCase {
        long long microseconds;
        float seconds;
    };
    // Microseconds become whole seconds rounded to the nearest: 499999 gives 0 and -1600000 gives
    // -2. The results are whole numbers that a float holds exactly, so plain equality is enough.
    for (const RoundCase& c : {RoundCase{12400000, 12.0f}, RoundCase{12600000, 13.0f}, RoundCase{0, 0.0f},
                               RoundCase{499999, 0.0f}, RoundCase{-1600000, -2.0f}})
        EXPECT_EQ(cMEKMetricEventListener::RunningSeconds(c.microseconds), c.seconds) << c.microseconds;
    struct TruncCase {
        float value;
        long long integer;
    };
    constexpr long long max = std::numeric_limits<long long>::max();
    constexpr long long min = std::numeric_limits<long long>::min();
    // Converting a float outside the integer's range is undefined in C++, so such values need an
    // answer of their own: not-a-number gives 0, and values too large or too small, infinity
    // included, give the nearest limit.
    for (const TruncCase& c : {TruncCase{2.9f, 2}, TruncCase{-2.9f, -2}, TruncCase{std::nanf(""), 0},
                               TruncCase{1e30f, max}, TruncCase{-1e30f, min},
                               TruncCase{std::numeric_limits<float>::infinity(), max}})
        EXPECT_EQ(cMEKMetricEventListener::Truncate(c.value), c.integer) << c.value;
}

} // namespace productlistenertest
