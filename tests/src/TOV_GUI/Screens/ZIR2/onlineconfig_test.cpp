// The online configuration: each accessor reads its server parameter, the
// compiled-in default until the server (here the test) sets one; the
// per-table gift parameters are found by their formatted names.
#include <gtest/gtest.h>

#include <climits>

#include "Process/PlatformLib/Singleton.h"
#include "Process/MEK/KOROnlineConfig.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// Puts every parameter back to its default when a test ends.
class OnlineConfigTest : public ::testing::Test {
protected:
    // The parameters are reached through functions and outlive the fixture, so a value set in one
    // test would still be read in the next, and the test of the defaults would then depend on the
    // run order. A test that sets another shared parameter must have it put back here too.
    void TearDown() override
    {
        Parameters::ParameterBannerEnabled().SetLocalValue(Parameters::ParameterBannerEnabled().GetDefault());
        Parameters::ParameterBannerID().SetLocalValue(Parameters::ParameterBannerID().GetDefault());
        Parameters::ParameterInstantEnterOnTouch().SetLocalValue(
            Parameters::ParameterInstantEnterOnTouch().GetDefault());
        Parameters::ParameterEnableTutorialSkipButton().SetLocalValue(
            Parameters::ParameterEnableTutorialSkipButton().GetDefault());
        Parameters::ParameterPlungerHelperAppaerTimer().SetLocalValue(
            Parameters::ParameterPlungerHelperAppaerTimer().GetDefault());
        Parameters::ParameterBuyInTokenAvailable().SetLocalValue(
            Parameters::ParameterBuyInTokenAvailable().GetDefault());
    }
    // Dereferences the singleton's pointer without a check, so the instance must exist whenever a
    // test asks for it.
    cKOROnlineConfig& Config() { return *PlatformLib::Singleton<cKOROnlineConfig>::Get(); }
};

TEST_F(OnlineConfigTest, UnsetParametersGiveTheirDefaults)
{
    // The accessors are called through the base type, which also declares the settings that this
    // product leaves as they are.
    cQGSOnlineConfigBase& config = Config();
    EXPECT_FALSE(config.IsBannerEnabled());
    EXPECT_TRUE(config.GetBannerID().isEmpty());
    EXPECT_TRUE(config.IsInstantEnterOnTouch());
    EXPECT_TRUE(config.IsEnabledTutorialSkipButton());
    EXPECT_FLOAT_EQ(config.GetPlungerHelperAppaerTimer(), 0.1f);
    EXPECT_TRUE(config.IsBuyInTokenAvailable());
    // No parameter for table 7 is created in this test, so the lookup by name finds nothing and
    // the gift is 0.
    EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(7), 0);
    // The product keeps the base's settings.
    EXPECT_FALSE(config.IsStoreButtonEnabled());
    EXPECT_FALSE(config.IsBuyIn50GiftPackAvailable());
    EXPECT_FALSE(config.Is50PercentSale());
    // One instance, registered under the parameters' names.
    EXPECT_EQ(&Config(), PlatformLib::Singleton<cKOROnlineConfig>::Get());
    // Compares addresses, not values: the lookup by name must give the very object that the
    // accessor function returns, or a value set through one would not be seen through the other.
    EXPECT_EQ(PlatformLib::GameServerTelemetry::Get()->GetParameter(Qv::PureString("PlungerHelperAppaerTimer")),
              &Parameters::ParameterPlungerHelperAppaerTimer());
}

TEST_F(OnlineConfigTest, AccessorsReadTheValuesTheServerSets)
{
    cQGSOnlineConfigBase& config = Config();
    // Each value set here differs from its default (true becomes false, 0.1 becomes 2.5, the empty
    // id gets a text), so an accessor that returned only its default would fail below.
    Parameters::ParameterInstantEnterOnTouch().SetLocalValue(false);
    Parameters::ParameterEnableTutorialSkipButton().SetLocalValue(false);
    Parameters::ParameterBuyInTokenAvailable().SetLocalValue(false);
    Parameters::ParameterPlungerHelperAppaerTimer().SetLocalValue(2.5f);
    Parameters::ParameterBannerEnabled().SetLocalValue(true);
    Parameters::ParameterBannerID().SetLocalValue(Qv::String("spring_promo"));
    EXPECT_FALSE(config.IsInstantEnterOnTouch());
    EXPECT_FALSE(config.IsEnabledTutorialSkipButton());
    EXPECT_FALSE(config.IsBuyInTokenAvailable());
    EXPECT_FLOAT_EQ(config.GetPlungerHelperAppaerTimer(), 2.5f);
    EXPECT_TRUE(config.IsBannerEnabled());
    EXPECT_EQ(config.GetBannerID(), Qv::String("spring_promo"));

    // A copy: changing the parameter later leaves it as it was.
    const Qv::String id = config.GetBannerID();
    Parameters::ParameterBannerID().SetLocalValue(Qv::String("other"));
    EXPECT_EQ(id, Qv::String("spring_promo"));
}

TEST_F(OnlineConfigTest, TheTokenGiftOfATableIsFoundByItsFormattedName)
{
    cQGSOnlineConfigBase& config = Config();
    // One row creates a parameter called name holding value, asks for the gift of table asked and
    // expects expected back.
    struct Case {
        const char* name;
        long long value;
        int asked;
        int expected;
    };
    // The whole name has to match: the parameter ending in _7 answers for table 7 with 12, but for
    // 70 and 0 the answer is 0. The value is 64 bits wide and the result an int, so 0x100000005,
    // which is 2^32 + 5, comes back as 5.
    const Case cases[] = {
        {"BuyInTokenGiftWhenPurchasedTablePITID_7", 12, 7, 12},
        {"BuyInTokenGiftWhenPurchasedTablePITID_7", 12, 70, 0},  // another table
        {"BuyInTokenGiftWhenPurchasedTablePITID_7", 12, 0, 0},
        {"BuyInTokenGiftWhenPurchasedTablePITID_-3", 4, -3, 4}, // as the id prints
        {"BuyInTokenGiftWhenPurchasedTablePITID_1234", 0x100000005LL, 1234, 5}, // the low 32 bits
        {"BuyInTokenGiftWhenPurchasedTablePITID_9", -1, 9, -1},
    };
    for (const Case& c : cases) {
        // Several rows share a name, so the trace adds the table asked for to tell them apart.
        SCOPED_TRACE(c.name + std::string(" asked ") + std::to_string(c.asked));
        // The parameter lives for one pass of the loop, because the next row may create one of the
        // same name.
        PlatformLib::GameServerIntParameter parameter(Qv::PureString(c.name), 9000, INT_MIN, 0);
        parameter.SetLocalValue(c.value);
        EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(c.asked), c.expected);
    }
    // A parameter of the name but not an integer counts as unset.
    PlatformLib::GameServerStrParameter text(Qv::PureString("BuyInTokenGiftWhenPurchasedTablePITID_8"), 9001, INT_MIN,
                                             Qv::String("3"));
    // The text "3" is not converted to a number: the answer is 0, as for a table without a
    // parameter.
    EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(8), 0);
}

} // namespace
