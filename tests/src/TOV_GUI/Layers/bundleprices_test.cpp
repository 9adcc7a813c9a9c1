// The bundle offer's figures without a movie: price texts (grouped whole
// part, cents, the store's pattern), the count-down's random steps, store
// prices in hundredths, and the bundle icons' price gathering and discount
// percentage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TOV_GUI/Components/BundleComponents.h"
#include "TOV_GUI/Layers/BundlePriceEvents.h"
#include "base/random.h"
#include "bundlekit.h"

namespace {

using bundlekit::AsciiOrQuestionMarks;
using bundlekit::Bundle;
using bundlekit::Catalogue;
using bundlekit::Price;
using bundlekit::TableSKU;
using bundlekit::Ucs2;

std::string PriceText(long long value, const char* pattern)
{
    Qv::EmbeddedUcs2<256> out;
    FormatBundlePrice(value, Ucs2(pattern), out);
    return AsciiOrQuestionMarks(out.view());
}

TEST(BundlePriceText, WholePartGroupedCentsInTwoDigitsIntoThePattern)
{
    struct Case {
        long long value;
        const char* pattern;
        const char* text;
    } const cases[] = {
        {1999, "$%n", "$19.99"},
        {2000, "$%n", "$20"},
        {1234567, "%n EUR", "12,345.67 EUR"},
        {5, "%n", "0.05"},
        {100000000, "%n", "1,000,000"},
        {0, "$%n", "$0"},
        // A pattern naming another parameter shows nothing there.
        {2000, "[%2]", "[]"},
        {2000, "%n/%n", "20/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PriceText(c.value, c.pattern), c.text) << c.value << " in " << c.pattern;
    }
}

TEST(BundlePriceSteps, StepsLieBetweenAThreeHundredthAndAHundredFiftiethOfTheTarget)
{
    Qv::fastRandom.setState(7);
    struct Case {
        long long target;
        long long low;
        long long high;
        long long multiple;
    } const cases[] = {
        {1999, 6, 13, 1},        // cents: at least 1
        {2000, 100, 100, 100},   // whole: multiples of 100, at least 100
        {150000, 500, 1000, 100},
        {0, 100, 100, 100},      // a target of 0 is reached in one step
        {7, 1, 1, 1},
        {74500000000LL, 248333300, 496666666, 100},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 200; ++i) {
            const long long step = cBundleGUIEvent::DrawStep(c.target);
            ASSERT_GE(step, c.low) << c.target;
            ASSERT_LE(step, c.high) << c.target;
            ASSERT_EQ(step % c.multiple, 0) << c.target;
        }
    }
}

TEST(BundlePriceSteps, AStorePriceBecomesHundredthsRoundedHalvesToEven)
{
    struct Case {
        float price;
        bool usable;
        int hundredths;
    } const cases[] = {
        {19.99f, true, 1999},
        {0.125f, true, 12},
        {0.375f, true, 38},
        {-0.125f, true, -12},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::infinity(), false, 0},
        {3.0e9f, false, 0},
    };
    for (const Case& c : cases) {
        Qv::s32 out = -7;
        EXPECT_EQ(BundlePriceFromStore(c.price, out), c.usable) << c.price;
        if (c.usable) {
            EXPECT_EQ(out, c.hundredths) << c.price;
        }
    }
}

// An icon outside any movie: its figures come from the catalogue and the
// store alone.
class BundleIconPrices : public ::testing::Test {
protected:
    // The percentage the icon shows (-1000 for none).
    int Percent(const Qv::SharedPointer<cBundleDefinition>& bundle)
    {
        m_Icon.Setup(bundle);
        int percent = 0;
        return m_Icon.GetSavePercent(percent) ? percent : -1000;
    }

    Catalogue m_Catalogue;
    cBundleIconComponent m_Icon;
};

TEST_F(BundleIconPrices, DiscountAgainstTheTablesNotOwned)
{
    struct Case {
        const char* name;
        std::vector<float> tablePrices;
        std::vector<bool> owned;
        std::vector<float> skuPrices;
        int percent;
    } const cases[] = {
        {"none owned", {10.0f, 20.0f}, {false, false}, {22.5f}, 25},
        {"first owned", {10.0f, 20.0f}, {true, false}, {22.5f, 16.0f}, 20},
        {"high denomination", {149000.0f, 149000.0f, 149000.0f, 149000.0f, 149000.0f},
         {false, false, false, false, false}, {299000.0f}, 59},
        {"fewer SKUs than owned tables and one", {10.0f, 20.0f}, {true, false}, {22.5f}, -1000},
        {"every table owned", {10.0f, 20.0f}, {true, true}, {22.5f, 16.0f, 1.0f}, -1000},
        {"dearer than its tables", {10.0f}, {false}, {11.0f}, -10},
    };
    int next = 100;
    for (const Case& c : cases) {
        std::vector<int> tables;
        std::vector<std::string> skus;
        for (size_t i = 0; i < c.tablePrices.size(); ++i) {
            const int id = next++;
            m_Catalogue.Add(id, c.owned[i]);
            Price(TableSKU(id), c.tablePrices[i]);
            tables.push_back(id);
        }
        for (size_t i = 0; i < c.skuPrices.size(); ++i) {
            skus.push_back(std::string(c.name) + ".sku" + std::to_string(i));
            Price(skus.back(), c.skuPrices[i]);
        }
        EXPECT_EQ(Percent(Bundle(c.name, tables, skus)), c.percent) << c.name;
        EXPECT_TRUE(m_Icon.IsVerified()) << c.name;
    }
}

TEST_F(BundleIconPrices, MissingPricesKeepTheIconUnverifiedUntilTheStoreBringsThem)
{
    m_Catalogue.Add(1, false);
    m_Catalogue.Add(2, true);
    // The first known price gives the pattern.
    Price(TableSKU(1), 10.0f, "EUR %n");
    // Table 3 is not in the catalogue: it is left out of the sums.
    auto bundle = Bundle("b", {1, 2, 3}, {"b.all", "b.own1"});
    Price("b.all", 25.0f);
    EXPECT_EQ(Percent(bundle), -1000);
    EXPECT_FALSE(m_Icon.IsVerified());
    ASSERT_EQ(m_Icon.GetTableInfos().getCount(), 2);
    EXPECT_EQ(AsciiOrQuestionMarks(m_Icon.GetPricePattern()), "EUR %n");

    // A price that is not known yet, or for another product, changes nothing.
    m_Icon.OnSKUInfoUpdated(Qv::PureString("b.own1"), cZoruzozLicenseHandler::FlagPriceKnown);
    m_Icon.OnSKUInfoUpdated(Qv::PureString("other"), cZoruzozLicenseHandler::FlagPriceKnown);
    EXPECT_FALSE(m_Icon.IsVerified());

    Price(TableSKU(2), 20.0f);
    m_Icon.OnSKUInfoUpdated(Qv::PureString(TableSKU(2).c_str()), cZoruzozLicenseHandler::FlagPriceKnown);
    EXPECT_FALSE(m_Icon.IsVerified());
    Price("b.own1", 8.0f);
    m_Icon.OnSKUInfoUpdated(Qv::PureString("b.own1"), cZoruzozLicenseHandler::FlagPriceKnown);
    EXPECT_TRUE(m_Icon.IsVerified());
    int percent = 0;
    ASSERT_TRUE(m_Icon.GetSavePercent(percent));
    EXPECT_EQ(percent, 20);
    // The first price's pattern stays.
    EXPECT_EQ(AsciiOrQuestionMarks(m_Icon.GetPricePattern()), "EUR %n");

    // Ownership changes reach the icon through the catalogue.
    gTableInfoHolder.FindTableInfoPtrByContextID(2)->owned = false;
    m_Icon.OnTableOwnershipChanged(2);
    ASSERT_TRUE(m_Icon.GetSavePercent(percent));
    EXPECT_EQ(percent, 16); // (30 - 25) of 30
}

TEST_F(BundleIconPrices, AStorePriceThatIsNoNumberStaysUnknown)
{
    m_Catalogue.Add(1, false);
    Price(TableSKU(1), std::numeric_limits<float>::quiet_NaN());
    Price("n.all", 5.0f);
    auto bundle = Bundle("n", {1}, {"n.all"});
    EXPECT_EQ(Percent(bundle), -1000);
    EXPECT_FALSE(m_Icon.IsVerified());
}

} // namespace
