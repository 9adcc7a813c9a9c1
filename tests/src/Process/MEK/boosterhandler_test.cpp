// The booster handler: its slots and their lookups, the packs, avatars and
// in-app purchases read from the configuration package, the counts taken
// from a returned profile, and the synchronisation requests (never for a
// restricted user).
#include <gtest/gtest.h>

#include <string>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "metagame_support.h"
#include "support/logcapture.h"

// The variants test captures this log to count the messages that a damaged package causes.
extern Qv::Log log_boosters;

namespace {

using metagametest::AnsweredRequest;
using metagametest::Deliver;
using metagametest::Package;
using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// The text most tests start from. Slot 0 gets two packs and slot 1 one, so a pack lookup can be
// told from a fallback. The three purchases differ in their sale products (none, both, only the 50
// one), so a sale lookup shows which product it chose.
const char* const kSKUs = "Boosters = [\n"
                          "  { Code = buyin SKUs = [ { ID = p5 SetSize = 5 } { ID = p10 SetSize = 10 } ] }\n"
                          "  { Code = buyin50 SKUs = [ { ID = q SetSize = 50 } ] }\n"
                          "]\n"
                          "Avatars = [ { Code = a1 SKU = s.a1 } ]\n"
                          "InAppPurchases = [\n"
                          "  { Code = removeads SKU = s.removeads }\n"
                          "  { Code = wizpack SKU = s.wiz SpecialSKU50 = s.wiz50 SpecialSKU30 = s.wiz30 }\n"
                          "  { Code = half SKU = s.half SpecialSKU50 = s.half50 }\n"
                          "]\n";

// Built from the record's stored length, so the result does not depend on a terminator in the id.
std::string Id(const sMEKBoosterSKU& sku) { return std::string(sku.m_ProductId, sku.m_ProductIdLength); }
// A string may have no characters at all; the null pointer is replaced because std::string must
// not be built from one.
std::string Str(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

// Each test works on the handler made in SetUp, feeds it packages or answered requests, and reads
// the result through the lookups. m_ChangedCount tells how often the handler announced a change.
class BoosterHandler : public metagametest::MetagameTest {
protected:
    void SetUp() override
    {
        MetagameTest::SetUp();
        // The flag sits in the global server object, so it is cleared here and again in TearDown;
        // otherwise the restricted-user test could affect the tests after it.
        gQANGameServer.SetRestrictedUser(false);
        m_Handler = cMEKBoosterHandler::Get();
        m_Changed.Register(m_Handler->m_BoostersChangedEvent,
                           Qv::Delegate<void()>::create<&BoosterHandler::OnChanged>(this));
    }
    void TearDown() override
    {
        // The delegate points at this fixture, so it has to be gone before the fixture is.
        m_Changed.Unregister();
        gQANGameServer.SetRestrictedUser(false);
        MetagameTest::TearDown();
    }
    void OnChanged() { ++m_ChangedCount; }
    // The package holds this one member only, so whatever else the handler was configured with is
    // left to the handler.
    void GiveSKUs(const std::string& text) { Deliver(Package({{"mek_booster_sku_config.cfg", text}})); }

    cMEKBoosterHandler* m_Handler = nullptr;
    PlatformLib::EventHandler<void()> m_Changed;
    int m_ChangedCount = 0;
};

TEST_F(BoosterHandler, SlotsAndTheirLookups)
{
    cMEKBoosterHandler& h = *m_Handler;
    EXPECT_EQ(Str(h.GetBoosterCode(0)), "buyin");
    EXPECT_EQ(Str(h.GetBoosterCode(1)), "buyin50");
    // An unused slot and indexes outside the used ones, even a negative one, all give an empty
    // code instead of failing, so callers may pass an index unchecked.
    EXPECT_EQ(Str(h.GetBoosterCode(2)), "");
    EXPECT_EQ(Str(h.GetBoosterCode(4)), "");
    EXPECT_EQ(Str(h.GetBoosterCode(-1)), "");
    EXPECT_EQ(h.GetBoosterType(Qv::PureString("buyin50")), 1);
    // An empty code finds the first empty slot.
    EXPECT_EQ(h.GetBoosterType(Qv::PureString("")), 2);
    // Codes are compared with their case, and -1 is the answer for a code that no slot has.
    EXPECT_EQ(h.GetBoosterType(Qv::PureString("BUYIN")), -1);
    EXPECT_EQ(h.GetBoosterNum(7), 0);
    EXPECT_TRUE(h.GetSKU(4, 0).IsEmpty());
    // 255 marks a record that belongs to no slot. A reader of m_BoosterIndex has to test for it
    // before using it as an index.
    EXPECT_EQ(h.GetSKU(4, 0).m_BoosterIndex, 255);
    EXPECT_EQ(h.GetBoosterInfo(9, 0).m_Count, 0);
    // Every known booster code maps to 1 and an unknown code to 0, whichever slot the code stands
    // in.
    EXPECT_EQ(h.ConvertBoosterToMetricReward(Qv::String("buyin")), 1);
    EXPECT_EQ(h.ConvertBoosterToMetricReward(Qv::String("buyin50")), 1);
    EXPECT_EQ(h.ConvertBoosterToMetricReward(Qv::String("other")), 0);
    // Without packs the record is empty.
    EXPECT_TRUE(h.GetSKU(0, 0).IsEmpty());
}

TEST_F(BoosterHandler, PacksAreChosenByIndexThenTheDefaultAndSizedAtLeastTheMinimum)
{
    Steps(1); // started: the default pack is the first
    GiveSKUs(kSKUs);
    cMEKBoosterHandler& h = *m_Handler;
    // Packs 7 and -1 of slot 0 do not exist, so the default p5 with list index 0 comes back. Slot
    // 2 has no packs to fall back on and gives the empty record.
    struct Case {
        int slot, pack;
        const char* id;
        int size;
        int listIndex;
    } cases[] = {{0, 0, "p5", 5, 0}, {0, 1, "p10", 10, 1}, {0, 7, "p5", 5, 0}, {0, -1, "p5", 5, 0},
                 {1, 0, "q", 50, 0}, {1, 3, "q", 50, 0},   {2, 0, "", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + "/" + std::to_string(c.pack));
        const sMEKBoosterSKU sku = h.GetSKU(c.slot, c.pack);
        EXPECT_EQ(Id(sku), c.id);
        EXPECT_EQ(sku.m_PackSize, c.size);
        EXPECT_EQ(sku.m_ListIndex, c.listIndex);
        // An empty id in the case stands for the empty record, whose booster index is 255 and not
        // the slot that was asked for.
        EXPECT_EQ(sku.m_BoosterIndex, *c.id ? c.slot : 255);
    }
    // The overload taking a code finds the slot first; an unknown code ends in the same empty
    // record as a bad index.
    EXPECT_EQ(Id(h.GetSKU(Qv::PureString("buyin"), 1)), "p10");
    EXPECT_TRUE(h.GetSKU(Qv::PureString("none"), 0).IsEmpty());

    // The profile's minimum pack size: above a pack's size it is reported,
    // above the booster's maximum count it is the maximum.
    AnsweredRequest reply;
    // The key is made of the booster's code and a suffix: the bare key is the count, and the
    // suffixes carry the minimum size and the time of the ad.
    reply.Read("BOOSTER_buyin", 4);
    reply.Read("BOOSTER_buyin_MIN_SIZE", 7);
    reply.Read("BOOSTER_buyin_AD_TIMESTAMP", 99);
    reply.Read("BOOSTER_buyin50_MIN_SIZE", 20);
    h.UpdateBoosters(reply.Answered());
    // The minimum of 7 lifts p5 from 5 to 7 but leaves p10 at 10, the larger of the two sizes. The
    // 20 sent for buyin50 is held at 9, its maximum count.
    EXPECT_EQ(h.GetSKU(0, 0).m_PackSize, 7);
    EXPECT_EQ(h.GetSKU(0, 1).m_PackSize, 10);
    EXPECT_EQ(h.GetBooster(1).m_MinPackSize, 9);
    const cMEKBoosterHandler::sBoosterInfo info = h.GetBoosterInfo(0, 1);
    EXPECT_EQ(info.m_Count, 4);
    EXPECT_EQ(info.m_AdTimeStamp.getValue(), 99);
    EXPECT_EQ(Id(info.m_SKU), "p10");
    // Four values arrived in one reply, yet the event fired once: it is counted per update and not
    // per value.
    EXPECT_EQ(m_ChangedCount, 1);
}

TEST_F(BoosterHandler, AReturnedProfileChangesOnlyTheValuesItHolds)
{
    cMEKBoosterHandler& h = *m_Handler;
    {
        AnsweredRequest reply;
        // This is 4294967296 + 3, so a handler that clamped a large value would not end at 3.
        reply.Read("BOOSTER_buyin", 0x100000003LL);
        reply.Read("BOOSTER_buyin50", 2);
        h.UpdateBoosters(reply.Answered());
    }
    EXPECT_EQ(h.GetBoosterNum(0), 3); // the low 32 bits
    EXPECT_EQ(h.GetBoosterNum(1), 2);
    {
        AnsweredRequest reply;
        reply.Read("BOOSTER_buyin50", 6);
        h.UpdateBoosters(reply.Answered());
    }
    // The second reply did not hold buyin, so its count is kept and not set to 0.
    EXPECT_EQ(h.GetBoosterNum(0), 3);
    EXPECT_EQ(h.GetBoosterNum(1), 6);
    EXPECT_EQ(m_ChangedCount, 2);
    {
        // A request with an error changes nothing and fires nothing.
        AnsweredRequest reply;
        reply.Read("BOOSTER_buyin", 8);
        const auto& request = reply.Answered();
        // The reply still carries 8 for buyin; a handler that looked at the values before the
        // error would show 8 below.
        request->SetError(130);
        h.UpdateBoosters(request);
        h.UpdateBoosters(PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>());
    }
    EXPECT_EQ(h.GetBoosterNum(0), 3);
    EXPECT_EQ(m_ChangedCount, 2);
}

TEST_F(BoosterHandler, ThePackageGivesPacksAvatarsAndPurchases)
{
    cMEKBoosterHandler& h = *m_Handler;
    GiveSKUs(kSKUs);
    ASSERT_EQ(h.GetAvatars().getCount(), 1);
    EXPECT_EQ(Str(h.GetAvatars()[0].m_SKU), "s.a1");
    Qv::DynamicArray<Qv::String> skus;
    h.GetInAppPurchaseSKUs(skus);
    std::string all;
    for (const auto& s : skus)
        all += Str(s) + ";";
    // The list follows the order of the configuration, and within a purchase the normal product
    // comes first, then the 50 sale, then the 30 sale. Products a purchase does not have leave no
    // gap.
    EXPECT_EQ(all, "s.removeads;s.wiz;s.wiz50;s.wiz30;s.half;s.half50;");
    EXPECT_EQ(Str(h.GetInAppPurchaseSKUByCode(Qv::String("wizpack"), false)), "s.wiz");
    // While the 50 sale parameter is not on, asking for a sale product means the 30 one.
    EXPECT_EQ(Str(h.GetInAppPurchaseSKUByCode(Qv::String("wizpack"), true)), "s.wiz30");
    // No sale product of the active kind: empty.
    EXPECT_EQ(Str(h.GetInAppPurchaseSKUByCode(Qv::String("half"), true)), "");
    {
        // With the parameter on, the same two calls choose the 50 products. That is why "half",
        // which has no 30 product, was empty above and has an answer here.
        ParameterValue sale(Parameters::ParameterSpecialSale50(), true);
        EXPECT_EQ(Str(h.GetInAppPurchaseSKUByCode(Qv::String("wizpack"), true)), "s.wiz50");
        EXPECT_EQ(Str(h.GetInAppPurchaseSKUByCode(Qv::String("half"), true)), "s.half50");
    }
    EXPECT_EQ(Str(h.GetInAppPurchaseSKUByCode(Qv::String("none"), false)), "");
    // The way back accepts sale products too, so a purchase made at a sale price still leads to
    // its one code.
    EXPECT_EQ(Str(h.GetInAppPurchaseCodeBySKU(Qv::String("s.wiz30"))), "wizpack");
    EXPECT_EQ(Str(h.GetInAppPurchaseCodeBySKU(Qv::String("s.removeads"))), "removeads");
    EXPECT_EQ(Str(h.GetInAppPurchaseCodeBySKU(Qv::String("s.none"))), "");
}

TEST_F(BoosterHandler, PackageVariantsLeaveWhatTheyDoNotReplace)
{
    cMEKBoosterHandler& h = *m_Handler;
    // Each case delivers the full kSKUs first and then its own text, so the expected values are
    // what is left of the first package after the second.
    struct Case {
        const char* what;
        std::string text; // the member's text; null bytes: no member
        const char* packs0;   // the product ids of slot 0 afterwards
        int avatars;
        int purchases;
        const char* logged;
    };
    // One character more than the 128 that a record can hold.
    const std::string tooLong(129, 'x');
    const Case cases[] = {
        {"an unknown code changes nothing", "Boosters = [ { Code = other SKUs = [ { ID = z SetSize = 1 } ] } ]\n",
         "p5;p10;", 1, 3, ""},
        {"a pack without its id is skipped",
         "Boosters = [ { Code = buyin SKUs = [ { SetSize = 1 } { ID = y SetSize = 2 } ] } ]\n", "y;", 1, 3,
         "has no \"ID\""},
        {"an id longer than the record holds is skipped",
         "Boosters = [ { Code = buyin SKUs = [ { ID = " + tooLong + " SetSize = 1 } { ID = w SetSize = 2 } ] } ]\n",
         "w;", 1, 3, "longer than 128"},
        {"an element without its code is skipped", "Boosters = [ { SKUs = [ ] } ]\nAvatars = [ { Code = b } ]\n",
         "p5;p10;", 0, 3, "has no \"Code\""},
        {"at most four packs",
         "Boosters = [ { Code = buyin SKUs = [ { ID = a SetSize = 1 } { ID = b SetSize = 1 } { ID = c SetSize = 1 }"
         " { ID = d SetSize = 1 } { ID = e SetSize = 1 } ] } ]\n",
         "a;b;c;d;", 1, 3, ""},
        {"\"SKUs\" not a list leaves no packs", "Boosters = [ { Code = buyin SKUs = x } ]\n", "", 1, 3, ""},
        {"empty lists empty the arrays", "Avatars = [ ]\nInAppPurchases = [ ]\n", "p5;p10;", 0, 0, ""},
        {"parse messages change nothing", "Boosters = [ { Code = \"open\n", "p5;p10;", 1, 3, "does not read"},
        {"no member changes nothing", std::string(), "p5;p10;", 1, 3, "does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the starting state, since the case before may have replaced packs or emptied a
        // list. The log is captured only after this, so messages about the good package are not
        // counted.
        GiveSKUs(kSKUs);
        zztest::LogCapture log(log_boosters);
        // A package without the expected member is a different path from a member with bad text,
        // though both must leave everything as it was.
        if (c.text.empty())
            Deliver(Package({{"other.cfg", "x = 1\n"}}));
        else
            GiveSKUs(c.text);
        std::string packs;
        for (int i = 0; i < h.GetBooster(0).m_PackCount; ++i)
            packs += Str(h.GetBooster(0).m_Packs[i].m_ProductId) + ";";
        EXPECT_EQ(packs, c.packs0);
        EXPECT_EQ(h.GetAvatars().getCount(), c.avatars);
        EXPECT_EQ(h.GetInAppPurchases().getCount(), c.purchases);
        // Slot 1 is never named above: its pack stays.
        EXPECT_EQ(h.GetBooster(1).m_PackCount, 1);
        // An empty text means that the log is not checked for this case, not that nothing was
        // logged.
        if (*c.logged) {
            EXPECT_EQ(log.countContaining(c.logged), 1);
        }
    }
}

TEST_F(BoosterHandler, ARestrictedUserNeverSynchronises)
{
    cMEKBoosterHandler& h = *m_Handler;
    gQANGameServer.SetRestrictedUser(true);
    Steps(2);
    EXPECT_FALSE(h.IsSyncRequested());
    EXPECT_FALSE(h.IsSyncRunning());
    // Both ways of asking, the direct trigger and the user event, are tried after the handler has
    // already run for two frames on its own.
    h.TriggerSyncProcess();
    h.OnUserEvent(0);
    EXPECT_FALSE(h.IsSyncRequested());
    EXPECT_FALSE(h.IsSyncRunning());
    EXPECT_EQ(h.GetSyncProcess(), nullptr);
    // Unrestricted: a request waits until the user is online.
    gQANGameServer.SetRestrictedUser(false);
    // The request counts as running at once, while GetSyncProcess stays null for as long as nobody
    // is online. Code that needs the process itself has to test the pointer.
    h.TriggerSyncProcess();
    EXPECT_TRUE(h.IsSyncRunning());
    Steps(3);
    EXPECT_EQ(h.GetSyncProcess(), nullptr);
    EXPECT_TRUE(h.IsSyncRequested());
}

} // namespace

namespace {

TEST_F(BoosterHandler, TheStoresLookupsReachTheHandlerOnceItIsMade)
{
    // The store reaches the products through the base class, and once the handler exists that is
    // the handler object itself.
    EXPECT_EQ(cMEKBoosterProducts::Get(), static_cast<cMEKBoosterProducts*>(m_Handler));
    GiveSKUs(kSKUs);
    EXPECT_EQ(Str(cMEKBoosterProducts::Get()->GetInAppPurchaseCodeBySKU(Qv::String("s.wiz50"))), "wizpack");
    // The handler is ended in the middle of the test, so the fixture's pointer is cleared; the
    // steps after it give the process time to be deleted.
    metagametest::EndProcess(m_Handler);
    m_Handler = nullptr;
    Steps(3);
    ASSERT_EQ(cMEKBoosterHandler::GetIfCreated(), nullptr);
    // Gone: the lookups answer empty.
    EXPECT_NE(cMEKBoosterProducts::Get(), nullptr);
    // Get still returns an object after the handler has gone, so the store may ask at any time
    // without testing for null.
    EXPECT_EQ(Str(cMEKBoosterProducts::Get()->GetInAppPurchaseCodeBySKU(Qv::String("s.wiz50"))), "");
    Qv::DynamicArray<Qv::String> none;
    cMEKBoosterProducts::Get()->GetInAppPurchaseSKUs(none);
    EXPECT_EQ(none.getCount(), 0);
}

} // namespace
