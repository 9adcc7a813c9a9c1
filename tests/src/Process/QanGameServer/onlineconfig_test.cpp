// The online configuration base: the declared server parameters with their
// ids and defaults, the accessors before and after a server value (through
// the product's configuration too), the television rule of the tutorial, the
// low 32 bits of integer values and the per-table gift parameters.
#include <gtest/gtest.h>

#include <string>

#include "Process/PlatformLib/Singleton.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "applet.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using PlatformLib::GameServerParameterBase;

// Adds nothing of its own, so each answer it gives is the base's, with no override by the
// product's configuration in between.
class BaseOnly : public cQGSOnlineConfigBase {};

class OnlineConfigBase : public ::testing::Test {
protected:
    // The television flag and the parameters are shared by the whole test program, so a value left
    // behind would reach the next test. The values put back (true, true, 1 and 50) are the ones
    // the defaults test expects.
    void TearDown() override
    {
        gApplet.SetTVDevice(false);
        Parameters::ParameterTutorialEnabled().SetLocalValue(true);
        Parameters::ParameterTutorialPopUp().SetLocalValue(true);
        Parameters::ParameterDialogType().SetLocalValue(1);
        Parameters::ParameterBuyInTokenPackGiftNum().SetLocalValue(50);
    }
};

TEST_F(OnlineConfigBase, EveryParameterIsDeclaredOnceWithItsIdTypeAndDefault)
{
    // Must come before the loop, which finds the parameters by name in the telemetry singleton
    // rather than through their accessors.
    PlatformLib::InitTelemetry();
    struct Row {
        const char* name;
        int id;
        GameServerParameterBase::Type type;
    } rows[] = {
        {"BannerEnabled", 1907, GameServerParameterBase::TypeBool},
        {"StartingPopups", 1909, GameServerParameterBase::TypeBool},
        {"InstantEnterOnTouch", 1910, GameServerParameterBase::TypeBool},
        {"CitadelHighlight", 1911, GameServerParameterBase::TypeBool},
        {"TutorialEnabled", 1924, GameServerParameterBase::TypeBool},
        {"DialogType", 1925, GameServerParameterBase::TypeInt},
        {"EnableTutorialSkipButton", 1926, GameServerParameterBase::TypeBool},
        {"TutorialPopUp", 1927, GameServerParameterBase::TypeBool},
        {"PlungerHelperAppaerTimer", 1928, GameServerParameterBase::TypeFloat},
        {"BuyInTokenAvailable", 1950, GameServerParameterBase::TypeBool},
        {"BannerID", 2115, GameServerParameterBase::TypeStr},
        {"BuyInTokenPackGiftNum", 2309, GameServerParameterBase::TypeInt},
        {"BuyInScreenBuyButtonDisabled", 2318, GameServerParameterBase::TypeBool},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GameServerParameterBase* parameter =
            PlatformLib::Singleton<PlatformLib::GameServerTelemetry>::Get()->GetParameter(Qv::PureString(row.name));
        // An assertion and not an expectation, because the lines after it dereference the pointer.
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->GetId(), row.id);
        EXPECT_EQ(parameter->GetType(), row.type);
        EXPECT_EQ(parameter->GetDim(), GameServerParameterBase::kNoDim);
    }
    // The defaults test below calls no accessor for these two, so their defaults are checked on
    // the parameters themselves.
    EXPECT_FALSE(Parameters::ParameterStartingPopups().GetDefault());
    EXPECT_FALSE(Parameters::ParameterCitadelHighlight().GetDefault());
}

TEST_F(OnlineConfigBase, BeforeAnyServerValueTheAccessorsGiveTheDefaults)
{
    BaseOnly base;
    cQGSOnlineConfigBase& product = *cKOROnlineConfig::Get();
    // The cast gives both list elements one pointer type; with a BaseOnly pointer beside a base
    // pointer the list's type could not be deduced. Running the same checks on both shows that the
    // product's configuration changes none of these answers.
    for (cQGSOnlineConfigBase* config : {static_cast<cQGSOnlineConfigBase*>(&base), &product}) {
        EXPECT_FLOAT_EQ(config->GetPlungerHelperAppaerTimer(), 0.1f);
        EXPECT_EQ(config->GetBuyInTokenPackGiftNum(), 50);
        EXPECT_EQ(config->GetDialogType(), 1);
        EXPECT_FALSE(config->IsBannerEnabled());
        EXPECT_TRUE(config->GetBannerID().isEmpty());
        EXPECT_TRUE(config->IsTutorialEnabled());
        EXPECT_TRUE(config->IsEnabledTutorialSkipButton());
        EXPECT_TRUE(config->IsInstantEnterOnTouch());
        EXPECT_TRUE(config->IsForceTutorialPopUp());
        EXPECT_TRUE(config->IsBuyInTokenAvailable());
        EXPECT_TRUE(config->IsBuyInScreenBuyButtonDisabled());
        EXPECT_FALSE(config->IsExtraBoosterAvailable());
    }
    // The base's fixed values.
    EXPECT_FALSE(base.GetDownloadConfig().isNull());
    // Null and empty are different states here: the download text has length 0 but is not null,
    // while the message postfix below must be null.
    EXPECT_EQ(base.GetDownloadConfig().length(), 0);
    EXPECT_FALSE(base.GetAdSystemConfig().isNull());
    EXPECT_EQ(base.GetAdProviderPriority(Qv::String(Qv::PureString("any"))), 0);
    EXPECT_TRUE(base.GetBuyInMesssageKeyPostfix().isNull());
    EXPECT_FALSE(base.Is50PercentSale());
    EXPECT_FALSE(base.IsBuyIn50GiftPackAvailable());
    EXPECT_FALSE(base.IsStoreButtonEnabled());
    EXPECT_TRUE(base.IsWatchTrailerButtonVisible());
}

TEST_F(OnlineConfigBase, ATelevisionNeverOffersTheTutorialButStillForcesItsPopup)
{
    BaseOnly config;
    // The tutorial parameter still holds true at this point, so the false that follows can only
    // come from the device flag.
    gApplet.SetTVDevice(true);
    EXPECT_FALSE(config.IsTutorialEnabled());
    EXPECT_TRUE(config.IsForceTutorialPopUp());
    // The popup follows its parameter alone: true on a television until this line, false after it.
    Parameters::ParameterTutorialPopUp().SetLocalValue(false);
    EXPECT_FALSE(config.IsForceTutorialPopUp());
    gApplet.SetTVDevice(false);
    EXPECT_TRUE(config.IsTutorialEnabled());
    // With the television flag off again the parameter decides, so both conditions have now been
    // seen to switch the tutorial off by themselves.
    Parameters::ParameterTutorialEnabled().SetLocalValue(false);
    EXPECT_FALSE(config.IsTutorialEnabled());
}

TEST_F(OnlineConfigBase, IntegerValuesAreReadAsTheirLow32Bits)
{
    BaseOnly config;
    struct Case {
        // Wider than the accessors' result, so that a value may exceed 32 bits. 4294967297 is 2^32
        // + 1 and reads as 1; 0xFFFFFFFF has all low 32 bits set and reads as -1. The value is
        // cut, not clamped to the largest int.
        long long server;
        int read;
    } cases[] = {{4294967296LL, 0}, {4294967297LL, 1}, {-1, -1}, {2, 2}, {0xFFFFFFFFLL, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        Parameters::ParameterDialogType().SetLocalValue(c.server);
        Parameters::ParameterBuyInTokenPackGiftNum().SetLocalValue(c.server);
        EXPECT_EQ(config.GetDialogType(), c.read);
        EXPECT_EQ(config.GetBuyInTokenPackGiftNum(), c.read);
    }
}

TEST_F(OnlineConfigBase, ThePerTableGiftIsReadByTheTablesNameAndIsZeroWithoutOne)
{
    BaseOnly config;
    // No parameter exists for table 7 yet, so the lookup by name falls back to 0.
    EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(7), 0);
    {
        // The parameter can be found by name as soon as it is constructed and no longer once the
        // block ends, which the last check for table 7 relies on. Since it is a local object,
        // TearDown has nothing to reset for it.
        PlatformLib::GameServerIntParameter seven(Qv::PureString("BuyInTokenGiftWhenPurchasedTablePITID_7"), 9000,
                                                  int(0x80000000u), 0);
        EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(7), 0);
        seven.SetLocalValue(25);
        EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(7), 25);
        EXPECT_EQ(cKOROnlineConfig::Get()->GetBuyInTokenForThisTablePITIDWhenBuyed(7), 25);
        // The name is built from the whole number and matched in full: 17 asks for a name ending
        // in _17 and -7 for one ending in _-7, so neither finds the parameter of table 7.
        EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(17), 0);
        EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(-7), 0);
        // 2^32 + 3 keeps only its low 32 bits, so 3 is read, as for the declared parameters.
        seven.SetLocalValue(4294967296LL + 3);
        EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(7), 3);
    }
    EXPECT_EQ(config.GetBuyInTokenForThisTablePITIDWhenBuyed(7), 0);
    // The integer lookup gives the default for an unknown name, or one of another type.
    auto* telemetry = PlatformLib::Singleton<PlatformLib::GameServerTelemetry>::Get();
    // Both ways to reach the telemetry must give one object, or a parameter registered through one
    // would be missing from the other.
    EXPECT_EQ(telemetry, PlatformLib::GameServerTelemetry::Get());
    EXPECT_EQ(telemetry->GetIntParameterValue(Qv::PureString("NoSuchParameter"), -5), -5);
    // Called only for its effect: it makes sure the parameter exists, so that the 12 below comes
    // from the mismatch of types (a bool asked for as an int) and not from an unknown name.
    Parameters::ParameterBannerEnabled();
    EXPECT_EQ(telemetry->GetIntParameterValue(Qv::PureString("BannerEnabled"), 12), 12);
}

} // namespace
