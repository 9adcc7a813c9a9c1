// The menus' reports: each class reaches only its own listeners, the table
// screen's event names the active table (cut at a whole UTF-8 character) or
// none, and listeners read the reflected values by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "table_info_holder.h"
#include "tovguitext.h"

namespace {

using tovguitest::text;
using tovguitest::ucs2FromUtf8;

// Records which class's event fired, and with which class object.
struct HeardEvent {
    // The name given to the listener that heard the event, not anything read from the event
    // itself.
    const char* listenedTo = nullptr;
    // The class and address the event passed along, which the test compares with the object it
    // triggered.
    cClassRTIBase* objectClass = nullptr;
    void* object = nullptr;
};

// The catalogue and the active table id are globals that the events read, so each test begins with
// an empty catalogue and no table chosen, and leaves the former id behind.
class GuiEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes must be registered before a test looks them up by name or reads their
        // properties.
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        clearCatalogue();
        m_SavedActive = gActiveTableID;
        gActiveTableID = -1;
    }
    void TearDown() override
    {
        clearCatalogue();
        gActiveTableID = m_SavedActive;
    }
    // The entries and the separate count are reset together, so that the two keep agreeing.
    static void clearCatalogue()
    {
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }
    // The two ids play different parts: contextId is what gActiveTableID is matched with,
    // platformId is what the event reports as the table's UID. With addTable(5, name, 905) and 5
    // active, the UID is 905.
    static cTableInfoBase* addTable(int contextId, const Qv::Ucs2& name, int platformId)
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(contextId).get();
        // The name and id are written to the local record, and this flag marks that record as
        // present.
        table->hasLocalData = true;
        table->local.name = name;
        table->local.PITid = platformId;
        return table;
    }

    int m_SavedActive = -1;
};

// One listener per class; the log says which of them heard an event.
template<class E>
struct EventClassListener {
    explicit EventClassListener(const char* name, std::vector<HeardEvent>& log) : m_Name(name), m_Log(log)
    {
        // The delegate holds this listener's address, and the destructor unregisters by the same
        // address. That is why copying is ruled out below: a copy would unregister an address that
        // was never registered.
        E::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&EventClassListener::On>(this));
    }
    ~EventClassListener() { E::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    EventClassListener(const EventClassListener&) = delete;
    EventClassListener& operator=(const EventClassListener&) = delete;
    void On(cObjectPtr object) { m_Log.push_back({m_Name, object.m_Class, object.m_Object}); }

    const char* m_Name;
    // Held by reference, so the log has to be declared before the listeners and outlive them.
    std::vector<HeardEvent>& m_Log;
};

} // namespace

TEST_F(GuiEventsTest, EachClassReachesOnlyItsOwnListeners)
{
    // All eight listeners are registered at the same time, so an event that also reached another
    // class's listener would leave more than one entry in the log.
    std::vector<HeardEvent> log;
    EventClassListener<cZoruzozOnEnterScreenEvent> enter("enter", log);
    EventClassListener<cZoruzozOnEnterScreenWithTableNameEvent> withTable("withTable", log);
    EventClassListener<cZoruzozOnEnterScreenWithParamEvent> withParam("withParam", log);
    EventClassListener<cZoruzozPopupScreenActivatedEvent> popup("popup", log);
    EventClassListener<cZoruzozPopupScreenActivatedWithParamsEvent> popupParams("popupParams", log);
    EventClassListener<cTOVMainMenuRootScreenOpened> opened("opened", log);
    EventClassListener<cTOVMainMenuRootScreenClosed> closed("closed", log);
    EventClassListener<cScreenOrientationChangedEvent> orientation("orientation", log);

    cZoruzozOnEnterScreenEvent e1(Qv::String("Settings"));
    cZoruzozOnEnterScreenWithTableNameEvent e2(Qv::String("TableScreen"));
    cZoruzozOnEnterScreenWithParamEvent e3(Qv::String("Book"), Qv::String("page2"));
    cZoruzozPopupScreenActivatedEvent e4(Qv::String("RatePopup"));
    cZoruzozPopupScreenActivatedWithParamsEvent e5(Qv::String("ConfirmStore"), Qv::String("sku"));
    cTOVMainMenuRootScreenOpened e6(3);
    cTOVMainMenuRootScreenClosed e7(4);
    cScreenOrientationChangedEvent e8(2);
    const struct {
        // The events have different types, so each case keeps its object as void* with a
        // captureless lambda that casts it back. The cast from void* must name the exact type that
        // was stored; only then may it go on to the base, as the second and third cases do.
        void (*trigger)(void*);
        void* object;
        cClassRTIBase* classRTI;
        const char* listener;
    } cases[] = {
        {[](void* o) { static_cast<cZoruzozOnEnterScreenEvent*>(o)->Trigger(); }, &e1,
         &cZoruzozOnEnterScreenEvent::s_ClassRTI, "enter"},
        // Through the base's virtual Trigger, as a caller holding the base
        // would: still only the subclass's listeners.
        {[](void* o) { static_cast<cZoruzozOnEnterScreenEvent*>(static_cast<cZoruzozOnEnterScreenWithTableNameEvent*>(o))->Trigger(); },
         &e2, &cZoruzozOnEnterScreenWithTableNameEvent::s_ClassRTI, "withTable"},
        {[](void* o) { static_cast<cZoruzozOnEnterScreenEvent*>(static_cast<cZoruzozOnEnterScreenWithParamEvent*>(o))->Trigger(); },
         &e3, &cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI, "withParam"},
        {[](void* o) { static_cast<cZoruzozPopupScreenActivatedEvent*>(o)->Trigger(); }, &e4,
         &cZoruzozPopupScreenActivatedEvent::s_ClassRTI, "popup"},
        {[](void* o) { static_cast<cZoruzozPopupScreenActivatedWithParamsEvent*>(o)->Trigger(); }, &e5,
         &cZoruzozPopupScreenActivatedWithParamsEvent::s_ClassRTI, "popupParams"},
        {[](void* o) { static_cast<cTOVMainMenuRootScreenOpened*>(o)->Trigger(); }, &e6,
         &cTOVMainMenuRootScreenOpened::s_ClassRTI, "opened"},
        {[](void* o) { static_cast<cTOVMainMenuRootScreenClosed*>(o)->Trigger(); }, &e7,
         &cTOVMainMenuRootScreenClosed::s_ClassRTI, "closed"},
        {[](void* o) { static_cast<cScreenOrientationChangedEvent*>(o)->Trigger(); }, &e8,
         &cScreenOrientationChangedEvent::s_ClassRTI, "orientation"},
    };
    for (const auto& c : cases) {
        log.clear();
        c.trigger(c.object);
        // ASSERT, because the lines below read the first entry. A size of 0 means that the
        // listener missed the event, 2 or more that others heard it too.
        ASSERT_EQ(log.size(), 1u) << c.listener;
        EXPECT_STREQ(log[0].listenedTo, c.listener);
        // The class passed along must be the event's own. For the two cases triggered through the
        // base this shows that the subclass is reported and not cZoruzozOnEnterScreenEvent.
        EXPECT_EQ(log[0].objectClass, c.classRTI) << c.listener;
        EXPECT_EQ(log[0].object, c.object) << c.listener;
    }
}

TEST_F(GuiEventsTest, ClassesAreRegisteredUnderTheirNamesWithTheirProperties)
{
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    const struct {
        const char* name;
        cClassRTIBase* classRTI;
        // The order counts, as the vectors are compared whole: inherited properties come first, so
        // ScreenName stands before a subclass's own.
        std::vector<std::string> properties;
    } cases[] = {
        {"cZoruzozOnEnterScreenEvent", &cZoruzozOnEnterScreenEvent::s_ClassRTI, {"ScreenName"}},
        {"cZoruzozOnEnterScreenWithTableNameEvent", &cZoruzozOnEnterScreenWithTableNameEvent::s_ClassRTI,
         {"ScreenName", "ActiveTableName", "ActiveTableNameUTF8"}},
        {"cZoruzozOnEnterScreenWithParamEvent", &cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI,
         {"ScreenName", "Param"}},
        {"cZoruzozPopupScreenActivatedEvent", &cZoruzozPopupScreenActivatedEvent::s_ClassRTI, {"ScreenName"}},
        {"cZoruzozPopupScreenActivatedWithParamsEvent", &cZoruzozPopupScreenActivatedWithParamsEvent::s_ClassRTI,
         {"ScreenName"}},
        {"cTOVMainMenuRootScreenOpened", &cTOVMainMenuRootScreenOpened::s_ClassRTI, {}},
        {"cTOVMainMenuRootScreenClosed", &cTOVMainMenuRootScreenClosed::s_ClassRTI, {}},
        {"cScreenOrientationChangedEvent", &cScreenOrientationChangedEvent::s_ClassRTI, {}},
    };
    for (const auto& c : cases) {
        // The lookup must return the very same static object, since listeners register on
        // s_ClassRTI and not on a class found by name.
        EXPECT_EQ(registry->GetClass(c.name), c.classRTI) << c.name;
        std::vector<std::string> names;
        for (Qv::s32 i = 0; i < c.classRTI->GetPropertyCount(); ++i)
            names.push_back(text(c.classRTI->GetPropertyAt(i)->GetName()));
        EXPECT_EQ(names, c.properties) << c.name;
    }
    // Having the parent's properties is not enough; the reflected class must also count as an
    // instance of its parent.
    EXPECT_TRUE(cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI.IsInstanceOf(&cZoruzozOnEnterScreenEvent::s_ClassRTI));
}

TEST_F(GuiEventsTest, ListenersReadTheValuesByNameAndCannotWriteThem)
{
    cZoruzozOnEnterScreenWithParamEvent event(Qv::String("Book"), Qv::String("chapter-3"));
    cClassRTIBase& rti = cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI;
    // Reflection needs the address and the class together, as the property accessors are given
    // nothing else about the object.
    const cObjectPtr object(&event, &rti);
    // The cast is null both for an unknown name and for a property whose value is not a
    // Qv::String, so the checks below cover the two at once.
    auto* screen = dynamic_cast<tRTIPropertyBase<Qv::String>*>(rti.GetProperty("ScreenName"));
    auto* param = dynamic_cast<tRTIPropertyBase<Qv::String>*>(rti.GetProperty("Param"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(text(screen->GetProperty(object)), "Book");
    EXPECT_EQ(text(param->GetProperty(object)), "chapter-3");
    // The write is expected to be ignored without an error, so the value is read again from the
    // event itself and not through the property.
    screen->SetProperty(object, Qv::String("Other"));
    EXPECT_EQ(text(event.GetScreenName()), "Book");
}

TEST_F(GuiEventsTest, WithoutAnActiveTableTheNamesAreEmptyAndTheIdIsMinusOne)
{
    // One real entry makes id 6 a miss in a filled catalogue, which is a different case from
    // having no table chosen.
    addTable(5, ucs2FromUtf8("Desert Run"), 905);
    for (int active : {-1, 6}) { // none chosen; an id no catalogue entry has
        gActiveTableID = active;
        cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String("TableScreen"));
        EXPECT_EQ(text(event.GetScreenName()), "TableScreen");
        EXPECT_TRUE(event.GetActiveTableName().isEmpty()) << active;
        EXPECT_EQ(event.GetActiveTableNameUTF8().length(), 0) << active;
        EXPECT_EQ(event.GetActiveTableUID(), -1) << active;
    }
}

TEST_F(GuiEventsTest, TheActiveTableIsLookedUpWhenAsked)
{
    addTable(5, ucs2FromUtf8("Desert Run"), 905);
    gActiveTableID = 5;
    // The UTF-8 name is fixed when the event is constructed, so table 5 has to be active before
    // this line.
    cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String("TableScreen"));
    EXPECT_EQ(text(event.GetActiveTableNameUTF8()), "Desert Run");
    EXPECT_EQ(event.GetActiveTableName(), ucs2FromUtf8("Desert Run"));
    EXPECT_EQ(event.GetActiveTableUID(), 905);
    // The stored name stays; name and id follow the active table.
    addTable(8, ucs2FromUtf8("Ice Caves"), 908);
    // The event made for table 5 is kept while the active id moves to 8, which separates what it
    // stored from what it looks up on each call.
    gActiveTableID = 8;
    EXPECT_EQ(text(event.GetActiveTableNameUTF8()), "Desert Run");
    EXPECT_EQ(event.GetActiveTableName(), ucs2FromUtf8("Ice Caves"));
    EXPECT_EQ(event.GetActiveTableUID(), 908);
}

TEST_F(GuiEventsTest, LongTableNamesAreCutAtAWholeCharacter)
{
    // Builds n euro signs of three bytes each: 43 of them make 129 bytes, one over the limit, so
    // 42 remain with 126 bytes.
    const auto euros = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "\xE2\x82\xAC";
        return s;
    };
    // 126 letters leave room for exactly one two-byte character within 128 bytes, while 127 leave
    // a single byte, too little for it. A three-byte character after 126 letters would reach 129,
    // so it is dropped whole and two bytes stay unused.
    const std::string a126(126, 'a');
    const std::string a127(127, 'a');
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {std::string(130, 'x'), std::string(128, 'x')},
        {std::string(128, 'x'), std::string(128, 'x')},
        {a126 + "\xC3\xA9", a126 + "\xC3\xA9"},                // two-byte character ends exactly at 128
        {a127 + "\xC3\xA9" + "b", a127},                        // 130 bytes: the two-byte character would be split
        {a126 + "\xE2\x82\xAC" + "c", a126},                    // 130 bytes: the euro sign would be split
        {euros(43), euros(42)},                                  // 129 bytes of three-byte characters
        {"", ""},
    };
    // Set once for the whole loop, because each case adds its table under this same id.
    gActiveTableID = 5;
    for (const auto& c : cases) {
        // Emptied for each case, so that the name comes from a fresh entry and not from one the
        // previous case filled in.
        clearCatalogue();
        addTable(5, ucs2FromUtf8(c.name.c_str()), 1);
        cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String("TableScreen"));
        EXPECT_EQ(text(event.GetActiveTableNameUTF8()), c.stored) << c.name.size();
        // The limit counts bytes, not characters, and the stored name may be shorter than it when
        // the last character did not fit.
        EXPECT_LE(event.GetActiveTableNameUTF8().length(), cZoruzozOnEnterScreenWithTableNameEvent::NameBytes);
    }
}
