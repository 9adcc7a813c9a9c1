// The store and social-network events: the table a store event names and
// the one it identifies, the purchase group's two forms, the boosters a
// starting game reports, the price text's limit, and which social event a
// share's outcome fires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "Events/Vocabulary/AdEvents.h"
#include "Events/Vocabulary/GetSKUInfoSuccessEvent.h"
#include "Events/Vocabulary/SocialEvents.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace storeeventstest {

// Uses the stored length, not a terminator; a negative length or a null pointer with length zero
// gives an empty text.
std::string Str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// What the events see of the running table: the active table's name and
// the game's boosters.
struct FakeSource : cTableEventSource {
    // Returns the address of the fake's own member, so the fake must stay alive while it is
    // installed.
    const Qv::Ucs2* GetActiveTableName() const override { return &name; }
    bool HasHost() const override { return host; }
    bool HasBallSaveOverride() const override { return ballSave; }
    bool HasExtraBalls() const override { return extraBalls; }
    bool HasBallNumberOverride() const override { return ballNumber; }
    bool HasXPMultiplier() const override { return xpMultiplier; }

    Qv::Ucs2 name;
    bool host = true;
    bool ballSave = false;
    bool extraBalls = false;
    bool ballNumber = false;
    bool xpMultiplier = false;
};

// Every event of one class, as the class object delivers it.
template <class Event>
struct Heard {
    // The handler is registered under this object's address, which the destructor uses again to
    // remove it. A Heard must therefore stay where it was built and not be copied while it
    // listens.
    Heard()
    {
        Event::s_ClassRTI.GetEvent().RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Heard::On>(this));
    }
    ~Heard() { Event::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    // The event is copied at delivery, because the object behind the pointer may be a temporary
    // that ends with its Trigger call, while the tests read the events later.
    void On(cObjectPtr object) { events.push_back(*object.Cast<Event>()); }
    std::vector<Event> events;
};

class StoreEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        m_WasInstalled = cTableEventSource::IsInstalled();
        const Qv::u16 harbour[] = {'H', 'a', 'r', 'b'};
        // Four UTF-16 units without a terminator; the length is passed along, so the name reads
        // "Harb".
        source.name.set(harbour, 4);
        cTableEventSource::Install(&source);
        // The catalogue, its count and the active table belong to the whole process. They are
        // saved before the two tables are added, and TearDown puts them back whatever a test did
        // to them.
        m_Entries = gTableInfoHolder.entries;
        m_TableCount = gTableInfoHolder.tableCount;
        m_ActiveTable = gActiveTableID;
        // Two catalogue tables: the active one (context 901) and another.
        AddTable(901, 7001);
        AddTable(902, 7002);
        gActiveTableID = 901;
    }
    void TearDown() override
    {
        gTableInfoHolder.entries = m_Entries;
        gTableInfoHolder.tableCount = m_TableCount;
        gActiveTableID = m_ActiveTable;
        if (m_WasInstalled)
            InstallTableEventSource();
        else
            cTableEventSource::Install(nullptr);
    }
    // Adds a catalogue entry that has just its two ids filled in, which is all the lookups from
    // context id to table id need.
    static void AddTable(int contextId, int pltid)
    {
        TableInfo info;
        info.contextId = contextId;
        info.PITid = pltid;
        gTableInfoHolder.AddDataSource(info);
    }

    FakeSource source;
    bool m_WasInstalled = false;
    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Entries;
    Qv::s32 m_TableCount = 0;
    int m_ActiveTable = -1;
};

TEST_F(StoreEvents, AnotherTablesContextIdCarriesTheActiveTablesNameAndTheGivenId)
{
    // Checks the catalogue first: without this entry the expectations below would fail for a
    // reason that has nothing to do with the event.
    ASSERT_EQ(TableEvents::PLTIDOf(902), 7002);
    cZoruzozBuyTableFromStoreEvent event(902);
    EXPECT_EQ(event.GetTableUID(), 7002);
    EXPECT_EQ(Str(event.GetTableNameUTF8()), "Harb");
    // A social event identifies its table the same way; -1 stays -1.
    EXPECT_EQ(cFacebookInviteEvent(902).GetTableUID(), 7002);
    EXPECT_EQ(cFacebookInviteEvent(-1).GetTableUID(), -1);
    // An id the catalogue does not hold ends as -1, the same answer as for no table at all.
    EXPECT_EQ(cFacebookInviteEvent(12345).GetTableUID(), -1);
}

TEST_F(StoreEvents, PurchaseFormsPricesAndTheTableTheyConcern)
{
    const Qv::String product("sku.unpriced.table");
    {
        // The short form without a priced record.
        cPurchaseIAPStartEvent start(product, 7, false);
        EXPECT_EQ(start.m_Price, 0.0f);
        EXPECT_EQ(Str(start.m_CurrencyCode), "UNKNOWN");
        EXPECT_EQ(start.m_SecondPrice, 0.0f);
        EXPECT_EQ(Str(start.m_SecondCurrencyCode), "UNKNOWN");
        // Without the flag the product decides the table, and a product that leads to none gives
        // -2. This differs from the -1 further down, which means that the active table was asked
        // but is not in the catalogue.
        EXPECT_EQ(start.GetPLTID(), -2);
        EXPECT_EQ(start.m_PurchaseId, 7);
    }
    {
        // The long form stores what it is given; with the flag the active
        // table answers, whichever table the purchase was for.
        cIAPPurchaseSuccessEvent success(product, 65535, 2.5f, Qv::String("EUR"), 3.0f, Qv::String("USD"), 1, true);
        EXPECT_EQ(success.m_Price, 2.5f);
        EXPECT_EQ(Str(success.m_CurrencyCode), "EUR");
        EXPECT_EQ(success.m_SecondPrice, 3.0f);
        EXPECT_EQ(Str(success.m_SecondCurrencyCode), "USD");
        EXPECT_EQ(success.m_Status, 1);
        EXPECT_EQ(success.m_PurchaseId, 65535);
        EXPECT_EQ(success.GetPLTID(), 7001);
        // The short form with the flag set: the table comes from the active one, yet the currency
        // still falls back to "UNKNOWN" as there is no price record.
        cIAPPurchaseFailedEvent failed(product, 3, -7, true);
        EXPECT_EQ(failed.m_ErrorCode, -7);
        EXPECT_EQ(Str(failed.m_CurrencyCode), "UNKNOWN");
        // 555 is not among the catalogue's tables, so the active table has no id to give and the
        // result is -1. TearDown restores the active table.
        gActiveTableID = 555;
        EXPECT_EQ(cPurchaseIAPCancelEvent(product, 3, true).GetPLTID(), -1);
    }
}

TEST_F(StoreEvents, AccountingOutReportsTheActiveBoostersInTheirOrder)
{
    Heard<cAccountingItemOutEvent> heard;
    // The table flow object is only asked whether there is one.
    int flowObject = 0;
    auto* table = reinterpret_cast<GameFlowObject_Table*>(&flowObject);

    source.ballSave = true;
    source.xpMultiplier = true;
    cAccountingItemOutEvent::Trigger(table);
    // Asserted, not just expected, because the next lines index both events.
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[0].m_Reward, 3);
    EXPECT_EQ(heard.events[1].m_Reward, 5);
    EXPECT_EQ(heard.events[0].m_Amount, 1);
    EXPECT_EQ(heard.events[1].m_Amount, 1);

    heard.events.clear();
    // The other two boosters are still on from above, so now all four are active. The expected
    // codes 3, 2, 4, 5 show that the order is a fixed one of its own and not sorted by code.
    source.extraBalls = source.ballNumber = true;
    cAccountingItemOutEvent::Trigger(table);
    std::vector<int> kinds;
    for (const auto& e : heard.events)
        kinds.push_back(e.m_Reward);
    EXPECT_EQ(kinds, (std::vector<int>{3, 2, 4, 5}));

    // No table, no table in the game, or no booster: nothing.
    heard.events.clear();
    cAccountingItemOutEvent::Trigger(nullptr);
    // The boosters stay on here, so the missing host alone explains the silence. The host is then
    // switched back before the boosters go off, which tests the last condition by itself.
    source.host = false;
    cAccountingItemOutEvent::Trigger(table);
    source.host = true;
    source.ballSave = source.extraBalls = source.ballNumber = source.xpMultiplier = false;
    cAccountingItemOutEvent::Trigger(table);
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(StoreEvents, APriceTextIsCutAtItsLimit)
{
    // 300 characters are well past the limit of 128, so the text must be cut and not dropped; the
    // second event's 5 characters stay whole.
    const std::vector<Qv::u16> text(300, 'x');
    const Qv::u16 eur[] = {'E', 'U', 'R'};
    cGetSKUInfoSuccessEvent event(Qv::PureString("sku"), 1.0f, Qv::PureUcs2(eur, 3), 0.0f, Qv::PureString(""),
                                  Qv::PureUcs2(text.data(), 300));
    EXPECT_EQ(event.m_PriceTemplate.length(), cGetSKUInfoSuccessEvent::kPriceTextLength);
    EXPECT_EQ(cGetSKUInfoSuccessEvent::kPriceTextLength, 128);
    cGetSKUInfoSuccessEvent shortText(Qv::PureString("sku"), 1.0f, Qv::PureUcs2(eur, 3), 0.0f, Qv::PureString(""),
                                      Qv::PureUcs2(text.data(), 5));
    EXPECT_EQ(shortText.m_PriceTemplate.length(), 5);
    // The event is given no table, yet it still carries the active table's name.
    EXPECT_EQ(Str(event.GetTableNameUTF8()), "Harb");
}

TEST_F(StoreEvents, AShareOutcomeFiresOneEventOfItsKind)
{
    // One outcome and the number of events expected from each of the four classes. Kind 0 leads to
    // the level-up pair and kind 1 to the share pair, with success choosing between the two; kinds
    // 2 and -1 fire nothing.
    struct Case {
        int kind;
        bool success;
        int share, shareFailed, levelUp, levelUpFailed;
    };
    const Case cases[] = {
        {0, true, 0, 0, 1, 0}, {0, false, 0, 0, 0, 1}, {1, true, 1, 0, 0, 0},
        {1, false, 0, 1, 0, 0}, {2, true, 0, 0, 0, 0}, {2, false, 0, 0, 0, 0},
        {-1, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Puts kind and success into one number for the failure message: kind 1 gives 11 on
        // success and 10 on failure, and kind -1 with success gives -9.
        SCOPED_TRACE(c.kind * 10 + c.success);
        // Built anew for each case, so the counts begin at zero and the handlers are gone before
        // the next case registers its own.
        Heard<cFacebookShareEvent> share;
        Heard<cFacebookShareFailedEvent> shareFailed;
        Heard<cFacebookLevelUpShareEvent> levelUp;
        Heard<cFacebookLevelUpShareFailedEvent> levelUpFailed;
        // Both sets of details are passed in every case: the code 190 and its text belong to a
        // failure, the last three numbers to a success. The loops below check that the matching
        // set arrived, where index 1 is the middle number.
        cFacebookEventBase(902).Trigger(c.kind, c.success, 190, Qv::PureString("expired"), 7, 1000000, -3);
        EXPECT_EQ(int(share.events.size()), c.share);
        EXPECT_EQ(int(shareFailed.events.size()), c.shareFailed);
        EXPECT_EQ(int(levelUp.events.size()), c.levelUp);
        EXPECT_EQ(int(levelUpFailed.events.size()), c.levelUpFailed);
        for (const auto& e : share.events) {
            EXPECT_EQ(e.m_TableID, 902);
            EXPECT_EQ(e.m_Values[1], 1000000);
        }
        for (const auto& e : shareFailed.events) {
            EXPECT_EQ(e.m_Code, 190);
            EXPECT_EQ(Str(e.m_Text), "expired");
        }
    }
}

TEST_F(StoreEvents, EventsMadeThroughTheirClassHaveNoTableAndNoFriends)
{
    // Objects made through the class object get no constructor arguments, so the defaults have to
    // give a usable event: no friends and table id -1.
    for (tEventEmitterRTIClass* rti : {&cFacebookShareEvent::s_ClassRTI, &cFacebookConnectEvent::s_ClassRTI}) {
        cObjectPtr object = rti->CreateObject();
        ASSERT_NE(object.m_Object, nullptr);
        // The cast to the shared base works for both classes and gives null for an object of
        // another family, hence the check before use.
        const auto* event = object.Cast<cFacebookEventBase>();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->m_FriendCount, 0);
        EXPECT_EQ(event->GetTableUID(), -1);
        // An object made by a class goes back to that same class to be destroyed.
        rti->DestroyObject(object);
    }
}

TEST_F(StoreEvents, ARestoreEventMadeThroughItsClassReadsItsDefaults)
{
    cObjectPtr object = cZoruzozRestoreTransactionsEvent::s_ClassRTI.CreateObject();
    // The values are read by property name, not through the members, so this also checks the names
    // and types the class registers. The dynamic_cast gives null for a missing property or another
    // value type, which is why all three are asserted before use.
    const auto* tables = dynamic_cast<const tRTIPropertyBase<int>*>(object.GetProperty(Qv::PureString("TableNum")));
    const auto* downloaded =
        dynamic_cast<const tRTIPropertyBase<int>*>(object.GetProperty(Qv::PureString("Downloaded")));
    const auto* valid = dynamic_cast<const tRTIPropertyBase<bool>*>(object.GetProperty(Qv::PureString("DataValid")));
    ASSERT_TRUE(tables && downloaded && valid);
    EXPECT_EQ(tables->GetProperty(object), 0);
    // The default is -1 and not 0, so an event that was given no number can be told from one that
    // reports zero downloads.
    EXPECT_EQ(downloaded->GetProperty(object), -1);
    EXPECT_TRUE(valid->GetProperty(object));
    cZoruzozRestoreTransactionsEvent::s_ClassRTI.DestroyObject(object);
}

} // namespace storeeventstest
