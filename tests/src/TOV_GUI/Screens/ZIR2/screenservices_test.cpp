// The service fixtures the screen tests share: the test catalogue as the
// screens see it, the online switch as the facade reports it, a server
// parameter set for one test only, and the profile at its defaults.
#include <gtest/gtest.h>

#include "Process/MEK/KOROnlineConfig.h"
#include "net.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

using zzgui::TestCatalogue;

TEST(ScreenServices, TheTestCatalogueHoldsEveryKindOfEntryWithAnActiveTable)
{
    {
        // The inner block ends the fixture's life before the last checks, which read the holder
        // and gActiveTableID after the destructor has run. Whatever needs the entries has to stay
        // inside it.
        TestCatalogue catalogue;
        EXPECT_EQ(gActiveTableID, TestCatalogue::ActiveTable);
        struct Case {
            int id;
            Qv::s8 state;
            Qv::s8 category;
            Qv::s8 purchaseGroup;
        };
        // GroupTile and StoreTable share state and category and differ here only in the purchase
        // group, so a lookup that mixed the two up would fail on that column.
        const Case cases[] = {
            {TestCatalogue::BaseTable, cTableInfoBase::kInstalled, -1, -1},
            {TestCatalogue::ActiveTable, cTableInfoBase::kInstalled, TestCatalogue::Category,
             TestCatalogue::PurchaseGroup},
            {TestCatalogue::StoreTable, cTableInfoBase::kInStore, TestCatalogue::Category, TestCatalogue::PurchaseGroup},
            {TestCatalogue::GroupTile, cTableInfoBase::kInStore, TestCatalogue::Category, -1},
            {TestCatalogue::ComingSoonTable, cTableInfoBase::kComingSoon, -1, -1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(c.id);
            // An assertion, not an expectation: the lines below go through the pointer, so a
            // missing entry has to end the test here.
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->state, c.state);
            EXPECT_EQ(entry->guiCategory, c.category);
            EXPECT_EQ(entry->purchaseGroup, c.purchaseGroup);
        }
        // The skin hangs under its base table, not as an entry of its own.
        const Qv::SharedPointer<cTableInfoBase> base =
            gTableInfoHolder.FindTableInfoPtrByContextID(TestCatalogue::BaseTable);
        ASSERT_TRUE(base);
        EXPECT_TRUE(base->IsBaseTable());
        ASSERT_EQ(base->skins.getCount(), 1);
        EXPECT_EQ(base->skins[0]->contextId, TestCatalogue::Skin);
        EXPECT_TRUE(gTableInfoHolder.FindTableInfoPtrByContextID(TestCatalogue::GroupTile)->IsGroup());
        EXPECT_TRUE(gTableInfoHolder.FindTableInfoPtrByContextID(TestCatalogue::StoreTable)->IsRealGroup());
    }
    // Gone with the fixture.
    EXPECT_EQ(gTableInfoHolder.tableCount, 0);
    // A lookup of an id the holder doesn't have gives an empty pointer, and -1 is the id while no
    // table is active.
    EXPECT_FALSE(gTableInfoHolder.FindTableInfoPtrByContextID(TestCatalogue::ActiveTable));
    EXPECT_EQ(gActiveTableID, -1);
}

TEST(ScreenServices, TheOnlineSwitchReachesTheFacade)
{
    {
        zzgui::OnlineState online(true);
        EXPECT_TRUE(online.Services().IsSignedIn());
        EXPECT_TRUE(net.IsUserOnline());
        EXPECT_EQ(net.GetGameServerUser().m_ID, zzgui::OnlineState::UserID);
        online.Set(false);
        EXPECT_FALSE(online.Services().IsConnected());
        EXPECT_FALSE(net.IsUserOnline());
        // The switch is left on here, so the offline state checked after the block can only come
        // from the fixture's end.
        online.Set(true);
        EXPECT_TRUE(net.IsUserOnline());
    }
    EXPECT_FALSE(net.IsUserOnline());
    EXPECT_EQ(GetOnlineServices().GetGameServerState(), 0);
}

TEST(ScreenServices, AServerParameterIsSetForOneScopeOnly)
{
    namespace Parameters = PlatformLib::GameServerTelemetryParameters;
    cKOROnlineConfig& config = *PlatformLib::Singleton<cKOROnlineConfig>::Get();
    {
        zzgui::ServerParameter<float> timer(Parameters::ParameterPlungerHelperAppaerTimer(), 3.0f);
        EXPECT_FLOAT_EQ(config.GetPlungerHelperAppaerTimer(), 3.0f);
        {
            // The inner parameter has to put back the value it found, 3.0, and not the default:
            // 0.1 before both, then 3.0, 4.0, 3.0 and 0.1 again. This needs the scopes to end in
            // reverse order of their start.
            zzgui::ServerParameter<float> inner(Parameters::ParameterPlungerHelperAppaerTimer(), 4.0f);
            EXPECT_FLOAT_EQ(config.GetPlungerHelperAppaerTimer(), 4.0f);
        }
        EXPECT_FLOAT_EQ(config.GetPlungerHelperAppaerTimer(), 3.0f);
    }
    EXPECT_FLOAT_EQ(config.GetPlungerHelperAppaerTimer(), 0.1f);
}

TEST(ScreenServices, TheProfileStartsAndEndsAtItsDefaults)
{
    // Declared outside the block so that the value read under the first fixture can be compared
    // after that fixture has gone.
    float fresh = 0.0f;
    {
        zzgui::FreshProfile profile;
        fresh = userProfile.musicVolume();
        // Half the value plus 0.123 differs from a default such as 0.5, which becomes 0.373, so a
        // profile that wasn't restored shows up below.
        userProfile.setMusicVolume(fresh / 2 + 0.123f);
        userProfile.setTableHudLayout(userProfile.tableHudLayout() + 1);
    }
    // A test that changed the profile leaves none of it to the next.
    EXPECT_EQ(userProfile.musicVolume(), fresh);
    // A second fixture checks the start as well as the end: it has to give the same volume as the
    // first one did.
    zzgui::FreshProfile again;
    EXPECT_EQ(userProfile.musicVolume(), fresh);
}

} // namespace
