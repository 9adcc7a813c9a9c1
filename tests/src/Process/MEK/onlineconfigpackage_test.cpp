// The product's online configuration: the booster configurations read from
// the configuration package (and what a damaged package leaves), the
// package event the booster handler hears, the offer lists of a booster,
// and the server parameters with their names, ids and defaults.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "base/filesystem.h"
#include "metagame_support.h"
#include "support/logcapture.h"

extern Qv::Log log_onlineconfig;

namespace {

using metagametest::Deliver;
using metagametest::Package;
using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// The second entry leaves out Effect, AdReward and AdTimeWindow on purpose, so that the tests can
// see the defaults of missing keys.
const char* const kBoosters = "Boosters = [\n"
                              "  { Code = buyin MaxNum = 12 Effect = 2 AdReward = 3 AdTimeWindow = 60 }\n"
                              "  { Code = buyin50 MaxNum = 50 }\n"
                              "]\n";

class OnlineConfigPackage : public metagametest::MetagameTest {
protected:
    void SetUp() override
    {
        MetagameTest::SetUp();
        // The base SetUp has just replaced the configuration object, so registering any earlier
        // would attach the handler to the old one.
        m_Events.Register(cKOROnlineConfig::Get()->m_ConfigChangedEvent,
                          Qv::Delegate<void(const Qv::PureString&, Qv::FileSystem&)>::create<
                              &OnlineConfigPackage::OnPackage>(this));
    }
    void TearDown() override
    {
        // Comes before the base TearDown, which deletes the configuration that holds the event.
        m_Events.Unregister();
        MetagameTest::TearDown();
    }
    void OnPackage(const Qv::PureString& prefix, Qv::FileSystem& fileSystem)
    {
        m_Prefixes.push_back(std::string(prefix.chars(), size_t(prefix.length())));
        // The members open through the file system during the call.
        Qv::String member;
        // The prefix already ends with the separator, so the member's path is the two texts
        // joined: "OnlineConfig.qvp|mek_booster_config.cfg".
        member.format(Qv::PureString("%nmek_booster_config.cfg"), prefix);
        m_MemberFound.push_back(fileSystem.exists(member));
    }
    // The codes in list order with a semicolon after each, as in "buyin;buyin50;". An empty list
    // gives an empty text, so one comparison checks the content, the order and the count.
    static std::string Codes()
    {
        std::string codes;
        for (const auto& c : cKOROnlineConfig::Get()->GetBoosterConfigs())
            codes += std::string(c.m_Code.chars(), size_t(c.m_Code.length())) + ";";
        return codes;
    }

    PlatformLib::EventHandler<void(const Qv::PureString&, Qv::FileSystem&)> m_Events;
    std::vector<std::string> m_Prefixes;
    std::vector<bool> m_MemberFound;
};

TEST_F(OnlineConfigPackage, APackageGivesTheBoosterConfigurationsAndIsAnnounced)
{
    // The base SetUp made this configuration fresh, so no package of an earlier test shows in the
    // defaults below.
    cKOROnlineConfig& config = *cKOROnlineConfig::Get();
    // Without a package every booster answers its defaults.
    EXPECT_EQ(config.GetMaxBoosterNum(Qv::PureString("buyin")), 9);
    // Unlike the maximum, which falls back to 9, the effect and the reward of an unknown code are
    // 0.
    EXPECT_EQ(config.GetBoosterEffect(Qv::PureString("buyin")), 0);
    EXPECT_EQ(config.GetBoosterAdRewardSize(Qv::PureString("buyin")), 0);
    EXPECT_EQ(config.FindBoosterConfig(Qv::PureString("buyin")), -1);

    Deliver(Package({{"mek_booster_config.cfg", kBoosters}}));
    EXPECT_EQ(Codes(), "buyin;buyin50;");
    EXPECT_EQ(config.GetMaxBoosterNum(Qv::PureString("buyin")), 12);
    EXPECT_EQ(config.GetBoosterEffect(Qv::PureString("buyin")), 2);
    EXPECT_EQ(config.GetBoosterAdRewardSize(Qv::PureString("buyin")), 3);
    EXPECT_EQ(config.GetBoosterConfigs()[0].m_AdTimeWindow, 60);
    // Keys an entry leaves out take their defaults: an entry without
    // "AdReward" gives 1, a code without configuration 0.
    EXPECT_EQ(config.GetBoosterAdRewardSize(Qv::PureString("buyin50")), 1);
    EXPECT_EQ(config.GetBoosterConfigs()[1].m_AdTimeWindow, 7200);
    EXPECT_EQ(config.GetBoosterAdRewardSize(Qv::PureString("other")), 0);
    // Codes compare byte for byte.
    EXPECT_EQ(config.FindBoosterConfig(Qv::PureString("BUYIN")), -1);
    // The result is the position in the list, here the second entry, and -1 when no code matches.
    EXPECT_EQ(config.FindBoosterConfig(Qv::PureString("buyin50")), 1);

    // One delivery gives exactly one event, and the member could be opened while the handler was
    // being called.
    ASSERT_EQ(m_Prefixes.size(), 1u);
    EXPECT_EQ(m_Prefixes[0], "OnlineConfig.qvp|");
    EXPECT_TRUE(m_MemberFound[0]);
}

TEST_F(OnlineConfigPackage, PackageVariantsKeepOrReplaceTheConfigurations)
{
    // Each case is delivered on top of a good package. If "Boosters" cannot be read as a list, the
    // earlier configurations stay; if it can, it replaces them completely, even when it is empty.
    struct Case {
        const char* what;
        std::string bytes;
        const char* codes; // after the good package, then this one
        // Counts packages that open, not configurations that read: a package with a damaged member
        // is still announced, while bytes that are no package are not.
        int events;        // package events of this one
        // Empty means that nothing at all may be logged, not merely that the line is left
        // unchecked.
        const char* logged; // a log line naming the fault, or empty
    };
    // Inside a readable list, faulty elements are passed over one by one: "plain" and "[ x ]" are
    // skipped without a log line, an element without "Code" is skipped with one, and the good
    // elements around them are kept.
    const Case cases[] = {
        {"the member missing", Package({{"other.cfg", kBoosters}}), "buyin;buyin50;", 1, "does not read"},
        {"parse messages", Package({{"mek_booster_config.cfg", "Boosters = [ { Code = \"open\n"}}),
         "buyin;buyin50;", 1, "does not read"},
        {"\"Boosters\" not a list", Package({{"mek_booster_config.cfg", "Boosters = { Code = x }\n"}}),
         "buyin;buyin50;", 1, "no list"},
        {"no \"Boosters\"", Package({{"mek_booster_config.cfg", "Other = [ ]\n"}}), "buyin;buyin50;", 1,
         "no list"},
        {"a plain value among structures",
         Package({{"mek_booster_config.cfg", "Boosters = [ plain { Code = a } [ x ] { Code = b } ]\n"}}), "a;b;", 1,
         ""},
        {"an element without \"Code\"",
         Package({{"mek_booster_config.cfg", "Boosters = [ { MaxNum = 4 } { Code = c MaxNum = 4 } ]\n"}}), "c;", 1,
         "no \"Code\""},
        {"an empty list", Package({{"mek_booster_config.cfg", "Boosters = [ ]\n"}}), "", 1, ""},
        {"bytes that are no package", std::string("not a package at all"), "buyin;buyin50;", 0, "no package"},
        {"an empty buffer", std::string(), "buyin;buyin50;", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver(Package({{"mek_booster_config.cfg", kBoosters}}));
        // Cleared after the good package, and the log capture starts here too, so the counts below
        // belong to the case's own delivery.
        m_Prefixes.clear();
        zztest::LogCapture log(log_onlineconfig);
        Deliver(c.bytes);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(int(m_Prefixes.size()), c.events);
        if (*c.logged) {
            EXPECT_EQ(log.countContaining(c.logged), 1);
        } else {
            EXPECT_EQ(log.lines.size(), 0u);
        }
    }
}

TEST_F(OnlineConfigPackage, IntegersAreReadOnlyFromPlainThirtyTwoBitTexts)
{
    // A result of 9 is the default and means the text was refused. "12x" fails because the whole
    // text must be a number, and 4294967296 is 2 to the power of 32, which does not fit;
    // 2147483647 is the largest value that does. Hexadecimal is accepted: "0x10" gives 16.
    struct Case {
        const char* value;
        int read;
    } cases[] = {{"7", 7},         {"-3", -3},       {"0x10", 16}, {"many", 9},         {"", 9},
                 {"{ a = 1 }", 9}, {"[ 1 2 ]", 9},   {"12x", 9},   {"4294967296", 9},   {"2147483647", INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // An empty value is written as a pair of quotes, so that the key is present with an empty
        // text instead of the line being broken.
        Deliver(Package({{"mek_booster_config.cfg",
                          std::string("Boosters = [ { Code = buyin MaxNum = ") + (*c.value ? c.value : "\"\"") +
                              " } ]\n"}}));
        EXPECT_EQ(cKOROnlineConfig::Get()->GetMaxBoosterNum(Qv::PureString("buyin")), c.read);
    }
}

// --- the offer lists

class BoosterOffers : public metagametest::MetagameTest {
protected:
    // The handler hears the package with the booster's packs.
    void Give(const std::string& boosters, const std::string& skus)
    {
        // The handler learns of the packs through the package event, so it must exist before the
        // delivery.
        cMEKBoosterHandler::Get();
        Deliver(Package({{"mek_booster_config.cfg", boosters}, {"mek_booster_sku_config.cfg", skus}}));
    }
    static cKOROnlineConfig::sOfferList List(const char* code)
    {
        cKOROnlineConfig::sOfferList list;
        cKOROnlineConfig::Get()->GetBoosterOfferList(Qv::PureString(code), list);
        return list;
    }
};

TEST_F(BoosterOffers, TheListFollowsThePackAndTheServerSwitches)
{
    // "buyin50" has packs but no entry under "Boosters", so its maximum is the default of 9, the
    // same as its pack size. The last part of this test depends on that.
    Give("Boosters = [ { Code = buyin MaxNum = 9 AdReward = 2 AdTimeWindow = 10 } ]\n",
         "Boosters = [ { Code = buyin SKUs = [ { ID = p5 SetSize = 5 } { ID = p10 SetSize = 10 } ] }\n"
         "             { Code = buyin50 SKUs = [ { ID = p50 SetSize = 9 } ] } ]\n");
    {
        // By default: one offer of the default pack.
        const cKOROnlineConfig::sOfferList list = List("buyin");
        // The pack of 5 is chosen over the pack of 10. The id is read with its stored length.
        EXPECT_EQ(std::string(list.m_SKU.GetProductId().chars(), size_t(list.m_SKU.m_ProductIdLength)), "p5");
        ASSERT_EQ(list.m_Count, 1);
        EXPECT_EQ(list.m_Offers[0].m_Kind, cKOROnlineConfig::sBoosterOffer::KindBuyDefaultPack);
        EXPECT_EQ(list.m_Offers[0].m_PackSize, 5);
    }
    {
        // Larger packs up to the maximum; advertisements are never available
        // in this product, so "EarnBoostersByAds" adds none.
        ParameterValue larger(Parameters::ParameterIncBoosterSetSizeByPurchase(), true);
        // Both switches hold until the end of this block and then go back to their defaults.
        ParameterValue ads(Parameters::ParameterEarnBoostersByAds(), true);
        const cKOROnlineConfig::sOfferList list = List("buyin");
        // One offer for each size from the pack's 5 up to MaxNum 9: 5, 6, 7, 8 and 9. An
        // advertisement offer would make it six, although AdReward is set.
        ASSERT_EQ(list.m_Count, 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(list.m_Offers[i].m_Kind, cKOROnlineConfig::sBoosterOffer::KindBuyLargerPack);
            EXPECT_EQ(list.m_Offers[i].m_PackSize, 5 + i);
            // Only the first offer, which has the size of the real pack, carries an amount.
            EXPECT_EQ(list.m_Offers[i].m_Amount, i == 0 ? 1 : 0);
        }
        // A pack at its maximum already: one offer of kind 0.
        const cKOROnlineConfig::sOfferList full = List("buyin50");
        // The switch for larger packs is still on, but from 9 to a maximum of 9 there is no larger
        // size to offer, so the list falls back to the default pack.
        ASSERT_EQ(full.m_Count, 1);
        EXPECT_EQ(full.m_Offers[0].m_Kind, cKOROnlineConfig::sBoosterOffer::KindBuyDefaultPack);
        EXPECT_EQ(full.m_Offers[0].m_PackSize, 9);
    }
    // A booster without packs, or unknown: an empty list.
    EXPECT_EQ(List("other").m_Count, 0);
    EXPECT_EQ(List("").m_Count, 0);
}

TEST_F(BoosterOffers, LargerPacksStopAtSixteenOffers)
{
    // From a pack of 1 up to a maximum of 100 there would be 100 sizes, far more than the list
    // holds.
    Give("Boosters = [ { Code = buyin MaxNum = 100 } ]\n",
         "Boosters = [ { Code = buyin SKUs = [ { ID = p1 SetSize = 1 } ] } ]\n");
    ParameterValue larger(Parameters::ParameterIncBoosterSetSizeByPurchase(), true);
    const cKOROnlineConfig::sOfferList list = List("buyin");
    ASSERT_EQ(list.m_Count, cKOROnlineConfig::MaxOffers);
    // The sizes start at 1, so the last place, index 15, holds 1 + 15 = 16.
    EXPECT_EQ(list.m_Offers[15].m_PackSize, 16);
}

TEST_F(BoosterOffers, APackLargerThanAnOfferHoldsShowsTheLargestItCan)
{
    Give("Boosters = [ { Code = buyin MaxNum = 9 } ]\n",
         "Boosters = [ { Code = buyin SKUs = [ { ID = big SetSize = 300 } ] } ]\n");
    const cKOROnlineConfig::sOfferList list = List("buyin");
    // Only the size shown in the offer is limited, to 255; the pack itself keeps its 300. The
    // maximum of 9 does not remove the default offer of a pack that is larger.
    EXPECT_EQ(list.m_SKU.m_PackSize, 300);
    ASSERT_EQ(list.m_Count, 1);
    EXPECT_EQ(list.m_Offers[0].m_PackSize, 255);
}

// --- the server parameters

TEST(OnlineConfigParameters, EachIsRegisteredWithItsNameIdAndDefault)
{
    // This test has no fixture, so it sets up the telemetry itself before looking parameters up by
    // name.
    PlatformLib::InitTelemetry();
    struct Row {
        const char* name;
        int id;
        // Compared with the number behind GetType, so reordering that enumeration makes rows fail.
        // The parameters which these tests set to true are all of type 3.
        int type;
    };
    const Row rows[] = {
        {"IncBoosterSetSizeByPurchase", 1948, 3}, {"AwardTokenForHighScore", 2252, 3},
        {"BuyInPopupTimer", 1873, 0},             {"RateUsTreshold", 1866, 0},
        {"RateUsScorePercentTreshold", 1865, 1},  {"BestDealVisible", 1871, 3},
        {"LocalPushEnabled", 1872, 3},            {"DeepLinkRewardName", 2212, 2},
        {"DeepLinkRewardQuantity", 2213, 0},      {"FreeTableRotationHours", 1880, 1},
        {"ShowAdAfterXPlayedGames", 2253, 0},     {"DisableFreeTableRotation", 2051, 3},
        {"DataDownloadConfig_IOS", 2250, 2},      {"AdSystem_IOS", 2201, 2},
        {"BuyInMesssageKeyPostfix", 2104, 2},     {"UseEggProgressUnlock2", 2243, 3},
        {"EggProgressTokenRewardSize", 2168, 0},  {"SpecialSale50", 2278, 3},
        {"TableStartTime", 2105, 2},              {"WatchAdForBuyInPopupTimer", 2316, 0},
        {"EarnBoostersByAds", 1883, 3},           {"BuyInTokenPackGiftNum", 2309, 0},
        {"BuyInScreenBuyButtonDisabled", 2318, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlatformLib::GameServerParameterBase* parameter =
            PlatformLib::GameServerTelemetry::Get()->GetParameter(Qv::PureString(row.name));
        // Has to stop the test, because the lines below use the pointer.
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->GetId(), row.id);
        EXPECT_EQ(int(parameter->GetType()), row.type);
    }
    EXPECT_EQ(Parameters::ParameterTableStartTime().GetDefault(), Qv::String("2016.03.16 00:00:00"));
    EXPECT_EQ(Parameters::ParameterDeepLinkRewardName().GetDefault(), Qv::String("buyin"));
    EXPECT_FLOAT_EQ(Parameters::ParameterFreeTableRotationHours().GetDefault(), 168.0f);
    EXPECT_FLOAT_EQ(Parameters::ParameterRateUsScorePercentTreshold().GetDefault(), 80.0f);
}

TEST_F(OnlineConfigPackage, AccessorsReadTheServersValuesWithTheirRules)
{
    cKOROnlineConfig& config = *cKOROnlineConfig::Get();
    EXPECT_EQ(config.GetBuyInPopupTimer(), 30);
    EXPECT_EQ(config.GetDeepLinkRewardQuantity(), 1);
    EXPECT_EQ(config.GetDeepLinkRewardName(), Qv::String("buyin"));
    EXPECT_EQ(config.GetAdTimeout(), 0);
    EXPECT_TRUE(config.IsBestDealVisible());
    // The program's own mirror groups until the server sends its own.
    EXPECT_EQ(config.GetDownloadConfig(), Qv::String(Parameters::kDataDownloadConfig_IOS));
    {
        // Values below 1 give 30 seconds.
        ParameterValue timer(Parameters::ParameterBuyInPopupTimer(), 0LL);
        EXPECT_EQ(config.GetBuyInPopupTimer(), 30);
    }
    {
        // The value is 2 to the power of 32 plus 2. The accessor keeps the low 32 bits, which
        // gives 2.
        ParameterValue quantity(Parameters::ParameterDeepLinkRewardQuantity(), 0x100000002LL);
        EXPECT_EQ(config.GetDeepLinkRewardQuantity(), 2);
    }
    // The ad providers' weights by name, 100 when the server sets none; the
    // gift packs by code, 0 without one.
    EXPECT_EQ(config.GetAdProviderPriority(Qv::String("maker")), 100);
    EXPECT_EQ(config.GetGiftPackSize(Qv::PureString("maker")), 0);
    // The buy-in tokens' gift pack is the catalogue's parameter, 3 until the
    // server sends another size.
    EXPECT_EQ(config.GetGiftPackSize(Qv::PureString("buyin")), 3);
    {
        // The accessors put the parameter's name together from a fixed start and the provider or
        // booster name. These two parameters exist only in this block, and that is enough for them
        // to be found.
        PlatformLib::GameServerIntParameter weight(Qv::PureString("AdProviderWeight_maker"), 9100, INT_MIN, 0);
        weight.SetLocalValue(7);
        PlatformLib::GameServerIntParameter gift(Qv::PureString("GiftPackSize_maker"), 9101, INT_MIN, 0);
        gift.SetLocalValue(5);
        EXPECT_EQ(config.GetAdProviderPriority(Qv::String("maker")), 7);
        EXPECT_EQ(config.GetGiftPackSize(Qv::PureString("maker")), 5);
    }
    // The sale flag and the unlock switch (never for a restricted user).
    {
        ParameterValue sale(Parameters::ParameterSpecialSale50(), true);
        EXPECT_TRUE(config.Is50PercentSale());
        ParameterValue unlock(Parameters::ParameterUseEggProgressUnlock2(), true);
        EXPECT_TRUE(config.IsEggUnlockEnabled());
        // The reward size depends on the same switch: 10 while the unlock is enabled, and 0 for
        // the restricted user below although the parameter is still true.
        EXPECT_EQ(config.GetEggUnlockTokenRewardSize(), 10);
        gQANGameServer.SetRestrictedUser(true);
        EXPECT_FALSE(config.IsEggUnlockEnabled());
        EXPECT_EQ(config.GetEggUnlockTokenRewardSize(), 0);
        // The server object is global, so the restriction has to be lifted again or it would reach
        // later tests.
        gQANGameServer.SetRestrictedUser(false);
    }
    // A rotation period that is no number of hours: the default, told once.
    {
        zztest::LogCapture log(log_onlineconfig);
        ParameterValue hours(Parameters::ParameterFreeTableRotationHours(), -5.0f);
        // Read twice on purpose: both calls must give the default of 168 hours, but only the first
        // may write the log line.
        EXPECT_FLOAT_EQ(config.GetFreeTableRotationHours(), 168.0f);
        EXPECT_FLOAT_EQ(config.GetFreeTableRotationHours(), 168.0f);
        EXPECT_EQ(log.countContaining("FreeTableRotationHours"), 1);
    }
    // The configuration the screens read is the product's.
    EXPECT_EQ(&cQGSOnlineConfigBase::Current(), static_cast<cQGSOnlineConfigBase*>(&config));
}

} // namespace
