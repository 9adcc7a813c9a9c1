// The advertising providers as the server's text builds them: the keys they
// read, the texts refused whole (values that are no number, classes outside
// the providers, missing templates, includes), the kind kept by the class;
// and the own provider's weighted entries, phases and end reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdSystem/AdProviderBase.h"
#include "AdSystem/AdProviderQan.h"
#include "AdSystem/AdSystemManager.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/random.h"
#include "support/engineenvironment.h"
#include "support/logcapture.h"

namespace adprovidertest {

::testing::Environment* const adEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// Parsing a text looks its classes up by name, so the script machine and the class registry are
// set up before a test builds providers. Several tests call this in one program, so both calls are
// repeated.
void ensureClasses()
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
}

// A null chars() is replaced by an empty literal because std::string must not be built from a null
// pointer. The length is passed explicitly, so the copy does not depend on a terminating zero.
std::string text(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

using Providers = Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>>;

// The own provider with recorded platform calls; the end reports come from
// the test.
class cRecordingQan : public cAdProviderQanBase {
public:
    void ShowVideo(const Qv::PureString& address) override { calls.push_back("video " + text(address)); }
    void ShowHtml(const Qv::PureString& address) override { calls.push_back("page " + text(address)); }
    void PingUrl(const Qv::PureString& address) override { calls.push_back("ping " + text(address)); }
    // Videos, pages and pings share one list, so a comparison checks their order as well as their
    // presence.
    std::vector<std::string> calls;
};

// The seed of the global generator whose next draw up to n is d.
void seedForDraw(Qv::u32 n, Qv::u32 d)
{
    // Tries seeds in turn until the first draw gives d. n itself can be drawn: n = 4 has the five
    // results 0 to 4. If no seed fits, FAIL() leaves this helper but not the test that called it.
    for (Qv::u32 seed = 1; seed < 100000; ++seed) {
        Qv::random.setSeed(seed);
        if (Qv::random.getU32(n) == d) {
            // The probe above used up the draw, so the same seed is set again and the code under
            // test draws d next.
            Qv::random.setSeed(seed);
            return;
        }
    }
    FAIL() << "no seed draws " << d;
}

TEST(AdProviders, TheTextSetsTheKeysAndTheLaterFormOfAKeyWins)
{
    ensureClasses();
    Providers built;
    ASSERT_TRUE(cAdSystemManagerImpl::BuildProviders(
        "Ids = RZ\n"
        "Templates = { T = { Class = cAdProviderBase AppSignature = sig } }\n"
        "First = { Template = T Name = AdMob AppId = one AppID = two ZoneId = z Priority = 7 "
        "RewardedZoneID = Ids }\n"
        "Second = { Class = cAdProviderQan Name = Own AppID = a AppId = b Ads = [ { ID = e1 URL = u Priority = 3 } ] "
        "}\n",
        built));
    ASSERT_EQ(built.getCount(), 2);
    const cAdProviderBase& first = *built[0];
    EXPECT_EQ(first.GetProvider(), AdProvider_None);
    EXPECT_EQ(text(first.GetName()), "AdMob");
    // The entry gives AppId = one and then AppID = two. Both spellings set the same value and the
    // later one stays; the second provider has them the other way round and ends with "b".
    EXPECT_EQ(text(first.GetAppID()), "two");
    // The signature stands in template T alone, as does the class, so this shows that template
    // values reach the entry.
    EXPECT_EQ(text(first.GetAppSignature()), "sig");
    EXPECT_EQ(text(first.GetZoneID()), "z");
    // The unquoted Ids refers to the top-level value, so the zone becomes "RZ" and not the word
    // "Ids".
    EXPECT_EQ(text(first.GetRewardedZoneID()), "RZ");
    EXPECT_EQ(first.GetConfiguredPriority(), 7);
    // A provider that has shown nothing counts as finished. Tests of a show therefore clear this
    // flag first.
    EXPECT_TRUE(first.IsFinished());
    EXPECT_FALSE(first.IsError());
    EXPECT_EQ(text(first.GetInfo()), "AdMob");
    built[0]->SetExtraInfo(Qv::String("GADMAdapter"));
    EXPECT_EQ(text(first.GetInfo()), "AdMob/GADMAdapter");

    auto* own = dynamic_cast<cAdProviderQan*>(built[1].get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetProvider(), AdProvider_Qan);
    EXPECT_EQ(text(own->GetAppID()), "b");
    ASSERT_EQ(own->GetEntries().getCount(), 1);
    EXPECT_EQ(text(own->GetEntries()[0].ID.view()), "e1");
    EXPECT_EQ(own->GetEntries()[0].Priority, 3);
    EXPECT_TRUE(own->GetEntries()[0].VideoURL.isEmpty());
}

TEST(AdProviders, TextsThatCannotBeTrustedAreRefusedWholeWithOneLogLine)
{
    ensureClasses();
    // A valid entry accompanies each fault, so a build that kept the valid part and dropped the
    // rest would be noticed.
    const std::string good = "Good = { Class = cAdProviderBase Name = A }\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"does not parse", good + "Bad = { Class = \n"},
        {"priority no number", good + "Bad = { Class = cAdProviderBase Priority = x }\n"},
        {"provider no number", good + "Bad = { Class = cAdProviderBase Provider = 4x }\n"},
        {"entry priority empty", good + "Bad = { Class = cAdProviderQan Ads = [ { ID = a URL = u Priority = } ] }\n"},
        {"the manager itself", good + "Bad = { Class = cAdSystemManager }\n"},
        {"a class outside the providers", good + "Bad = { Class = cAdStartedEvent }\n"},
        {"an unknown class", good + "Bad = { Class = cNoSuchProvider }\n"},
        {"a missing template", good + "Bad = { Template = Missing Name = B }\n"},
        {"an include", "Includes = { a = \"other.cfg\" }\n" + good},
    };
    for (const auto& c : cases) {
        zztest::LogCapture log(log_ads);
        zztest::LogCapture serializerLog(log_rti);
        Providers built;
        built.add(Qv::SharedPointer<cAdProviderBase>(new cRecordingQan));
        EXPECT_FALSE(cAdSystemManagerImpl::BuildProviders(Qv::PureString(c.text.c_str()), built)) << c.what;
        // What the caller had stays.
        EXPECT_EQ(built.getCount(), 1) << c.what;
        // The count alone would not prove it: a list replaced by just the Good entry would also
        // hold one provider. The type tells the caller's own object apart.
        EXPECT_NE(dynamic_cast<cRecordingQan*>(built[0].get()), nullptr) << c.what;
        // The line may come from the ads log or from the serializer's, so the two are added up and
        // must make one together.
        EXPECT_EQ(log.lines.size() + serializerLog.lines.size(), 1u) << c.what;
    }
}

TEST(AdProviders, AProviderKeyNeverChangesTheKind)
{
    ensureClasses();
    zztest::LogCapture log(log_ads);
    Providers built;
    ASSERT_TRUE(cAdSystemManagerImpl::BuildProviders("A = { Class = cAdProviderBase Name = A Provider = 4 }\n"
                                                     "B = { Class = cAdProviderQan Name = B Provider = 4 }\n",
                                                     built));
    EXPECT_EQ(built[0]->GetProvider(), AdProvider_None);
    EXPECT_EQ(built[1]->GetProvider(), AdProvider_Qan);
    // Both entries carry Provider = 4, yet one line is logged for the two together.
    ASSERT_EQ(log.lines.size(), 1u);
}

TEST(OwnAdProvider, EntriesAreDrawnByWeight)
{
    // Priorities 1, 1, 2: draws 0 and 1 the first, 2 the second, 3 and 4
    // the third.
    const int expected[] = {0, 0, 1, 2, 2};
    // The running sums of the priorities are 1, 2 and 4, and the first sum not below the draw
    // wins. Because draw 0 also falls to the first entry, the five draws split 2, 1, 2 and not
    // strictly by priority.
    for (Qv::u32 d = 0; d < 5; ++d) {
        cRecordingQan own;
        for (int i = 0; i < 3; ++i) {
            cAdProviderQanBase::sAdEntry entry;
            const std::string id = "e" + std::to_string(i);
            entry.ID = Qv::PureString(id.c_str());
            entry.VideoURL = Qv::PureString("v");
            entry.Priority = i == 2 ? 2 : 1;
            const_cast<Qv::DynamicArray<cAdProviderQanBase::sAdEntry>&>(own.GetEntries()).add(entry);
        }
        // Having entries is not enough: until a show has drawn one, the ID reads "UNKNOWN".
        EXPECT_EQ(text(own.GetAdEntryID()), "UNKNOWN");
        // The bound 4 is the sum of the priorities. Seeding comes directly before the show, since
        // another draw in between would use up the prepared one.
        seedForDraw(4, d);
        own.ShowInterstitialAd();
        EXPECT_EQ(own.GetChosenEntry(), expected[d]) << d;
        EXPECT_EQ(text(own.GetAdEntryID()), "e" + std::to_string(expected[d]));
    }
}

struct OwnAdFlow : ::testing::Test {
    void SetUp() override { ensureClasses(); }
    // One entry with the given addresses.
    void Entry(const char* video, const char* page)
    {
        // The text is built as a cAdProviderQan, because the recording class declares no RTI class
        // that a text could name. The parsed entries are then handed over to it.
        Providers built;
        std::string cfg = std::string("Own = { Class = cAdProviderQan Ads = [ { ID = x VideoURL = \"") + video +
                          "\" VideoPing = vp URL = \"" + page + "\" Ping = pp Priority = 1 } ] }\n";
        ASSERT_TRUE(cAdSystemManagerImpl::BuildProviders(Qv::PureString(cfg.c_str()), built));
        // The entries go to the recording provider as the text gave them.
        auto* q = static_cast<cAdProviderQanBase*>(built[0].get());
        const_cast<Qv::DynamicArray<cAdProviderQanBase::sAdEntry>&>(own.GetEntries()) = q->GetEntries();
    }
    void Show()
    {
        // A new provider, or one whose last show ended, is already finished. Without clearing both
        // flags, the later checks could pass on old values.
        own.SetFinished(false);
        own.SetError(false);
        own.ShowInterstitialAd();
    }
    cRecordingQan own;
};

TEST_F(OwnAdFlow, VideoThenPageThenFinished)
{
    Entry("v", "p");
    EXPECT_TRUE(own.IsInterstitialAdAvailable());
    Show();
    EXPECT_EQ(own.GetPhase(), cAdProviderQanBase::PhaseVideo);
    EXPECT_FALSE(own.IsInterstitialAdAvailable());
    EXPECT_FALSE(own.IsRewardedAdAvailable());
    own.OnFinished(false, 0);
    EXPECT_EQ(own.GetPhase(), cAdProviderQanBase::PhasePage);
    EXPECT_FALSE(own.IsFinished());
    own.OnFinished(false, 0);
    EXPECT_EQ(own.GetPhase(), cAdProviderQanBase::PhaseIdle);
    EXPECT_TRUE(own.IsFinished());
    EXPECT_FALSE(own.IsError());
    // A ping goes out when its address is opened, not when it ends: the replay test sees "ping vp"
    // while the video is still running.
    EXPECT_EQ(own.calls, (std::vector<std::string>{"video v", "ping vp", "page p", "ping pp"}));
}

TEST_F(OwnAdFlow, EndReportsActions)
{
    // Action 2 during the video skips the page.
    Entry("v", "p");
    Show();
    own.OnFinished(false, cAdProviderQanBase::ActionSkipPage);
    EXPECT_TRUE(own.IsFinished());
    EXPECT_FALSE(own.IsError());
    EXPECT_EQ(own.calls, (std::vector<std::string>{"video v", "ping vp"}));
    // Action 1 during the page plays the video again.
    own.calls.clear();
    Show();
    own.OnFinished(false, 0);
    // Replaying opens the video anew and pings it again, so one show can record the same address
    // twice.
    own.OnFinished(false, cAdProviderQanBase::ActionReplay);
    EXPECT_EQ(own.GetPhase(), cAdProviderQanBase::PhaseVideo);
    EXPECT_FALSE(own.IsFinished());
    EXPECT_EQ(own.calls, (std::vector<std::string>{"video v", "ping vp", "page p", "ping pp", "video v", "ping vp"}));
    // An error ends it with the error flag.
    own.OnFinished(true, 0);
    EXPECT_TRUE(own.IsFinished());
    EXPECT_TRUE(own.IsError());
    EXPECT_EQ(own.GetPhase(), cAdProviderQanBase::PhaseIdle);
}

TEST_F(OwnAdFlow, APageOnlyEntryGoesStraightToThePageAndNoAddressFailsAtOnce)
{
    Entry("", "p");
    Show();
    EXPECT_EQ(own.GetPhase(), cAdProviderQanBase::PhasePage);
    // VideoPing is still set to vp, but with an empty video address neither the video nor its ping
    // is sent.
    EXPECT_EQ(own.calls, (std::vector<std::string>{"page p", "ping pp"}));
    own.OnFinished(false, 0);
    EXPECT_TRUE(own.IsFinished());
    EXPECT_FALSE(own.IsError());

    cRecordingQan none;
    EXPECT_FALSE(none.IsInterstitialAdAvailable());
    // Cleared so that the finished flag seen below must come from the show itself, which sets both
    // flags without waiting for an end report.
    none.SetFinished(false);
    none.ShowInterstitialAd();
    EXPECT_TRUE(none.IsFinished());
    EXPECT_TRUE(none.IsError());
    EXPECT_TRUE(none.calls.empty());
}

TEST(AdWeights, NegativeWeightsCountAsNothingAndHugeOnesFillTheDraw)
{
    Qv::DynamicArray<long long> weights;
    weights.add(-5);
    weights.add(100);
    // -5 counts as 0: T = 100; a draw of 0 takes the first (0 >= 0), 1 the
    // second.
    seedForDraw(100, 0);
    EXPECT_EQ(AdSystem::DrawWeighted(weights), 0);
    seedForDraw(100, 1);
    EXPECT_EQ(AdSystem::DrawWeighted(weights), 1);
    Qv::DynamicArray<long long> huge;
    // Each weight is 2^40 = 1099511627776, above the largest 32-bit draw of 4294967295. The first
    // weight therefore covers whatever is drawn, and the loop needs no seed.
    huge.add(1LL << 40);
    huge.add(1LL << 40);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(AdSystem::DrawWeighted(huge), 0);
    // With no weights there is no index to return, so callers must check for -1 before using the
    // result.
    EXPECT_EQ(AdSystem::DrawWeighted(Qv::DynamicArray<long long>()), -1);
}

} // namespace adprovidertest
