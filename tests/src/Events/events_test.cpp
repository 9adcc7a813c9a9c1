// The event-class pattern and the session family: who hears a trigger, the
// class objects' ancestry and properties, registration while a trigger runs,
// and the values the events carry.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "support/engineenvironment.h"

namespace {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

void ensureClasses()
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
}

std::string text(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// Records what one handler receives; registers on the given class object.
struct Heard {
    std::vector<cObjectPtr> events;
    std::vector<std::string> log;
    std::string name;
    void On(cObjectPtr event)
    {
        events.push_back(event);
        log.push_back(name);
    }
    void Register(tEventEmitterRTIClass& cls)
    {
        cls.GetEvent().RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Heard::On>(this));
    }
    void Unregister(tEventEmitterRTIClass& cls) { cls.GetEvent().UnregisterEventHandler(this); }
};

TEST(EventPattern, ATriggerReachesOnlyTheHandlersOfExactlyItsClass)
{
    ensureClasses();
    // No handler: nothing happens.
    cSessionBeginEvent().Trigger();
    cSkillzMatchStart().Trigger();

    Heard base, begin, skillzBase, matchStart;
    base.Register(cSessionEventsEventBase::s_ClassRTI);
    begin.Register(cSessionBeginEvent::s_ClassRTI);
    skillzBase.Register(cSkillzBaseEvent::s_ClassRTI);
    matchStart.Register(cSkillzMatchStart::s_ClassRTI);
    cSessionBeginEvent event;
    event.Trigger();
    cSkillzMatchStart().Trigger();
    EXPECT_TRUE(base.events.empty());
    EXPECT_TRUE(skillzBase.events.empty());
    ASSERT_EQ(begin.events.size(), 1u);
    EXPECT_EQ(begin.events[0].m_Object, &event);
    EXPECT_EQ(begin.events[0].m_Class, &cSessionBeginEvent::s_ClassRTI);
    EXPECT_EQ(matchStart.events.size(), 1u);
    for (Heard* h : {&base, &begin, &skillzBase, &matchStart}) {
        h->Unregister(cSessionEventsEventBase::s_ClassRTI);
        h->Unregister(cSessionBeginEvent::s_ClassRTI);
        h->Unregister(cSkillzBaseEvent::s_ClassRTI);
        h->Unregister(cSkillzMatchStart::s_ClassRTI);
    }
}

TEST(EventPattern, ClassObjectsKnowTheirAncestryAndProperties)
{
    ensureClasses();
    struct Case {
        const cClassRTIBase* cls;
        bool sessionEvent;
        std::vector<std::string> properties;
    };
    const Case cases[] = {
        {&cSessionBeginEvent::s_ClassRTI, true, {"TimeStamp", "DeviceType", "OSVersion"}},
        {&cSessionEndEvent::s_ClassRTI, true, {"TimeStamp"}},
        {&cGameServerConnectEvent::s_ClassRTI, true, {"TimeStamp", "DeviceType", "OSVersion"}},
        {&cFPSStatEvent::s_ClassRTI, false, {}},
        {&cSkillzMatchStart::s_ClassRTI, false, {"Paid", "Bet"}},
        {&cPushNotificationTokenReceiveFailedEvent::s_ClassRTI, false, {"ErrorMessage"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cls->IsInstanceOf(&cSessionEventsEventBase::s_ClassRTI), c.sessionEvent) << text(c.cls->GetName());
        std::vector<std::string> names;
        for (Qv::s32 i = 0; i < c.cls->GetPropertyCount(); ++i)
            names.push_back(text(c.cls->GetPropertyAt(i)->GetName()));
        EXPECT_EQ(names, c.properties) << text(c.cls->GetName());
    }
    EXPECT_TRUE(cSkillzMatchFinished::s_ClassRTI.IsInstanceOf(&cSkillzBaseEvent::s_ClassRTI));
    EXPECT_FALSE(cSkillzOpenEvent::s_ClassRTI.IsInstanceOf(&cSkillzBaseEvent::s_ClassRTI));
}

// Every class of the family is registered under its own name and can be
// created and destroyed by it.
TEST(EventPattern, EveryClassIsRegisteredAndCreatableByName)
{
    ensureClasses();
    ASSERT_EQ(SessionEventClassCount(), 33);
    for (int i = 0; i < SessionEventClassCount(); ++i) {
        const cClassRTIBase* cls = SessionEventClassAt(i);
        ASSERT_EQ(EventClassByName(cls->GetName()), cls) << text(cls->GetName());
        cObjectPtr object = cls->CreateObject();
        EXPECT_NE(object.m_Object, nullptr) << text(cls->GetName());
        EXPECT_EQ(object.m_Class, cls);
        cls->DestroyObject(object);
        EXPECT_TRUE(object.IsNull());
    }
    EXPECT_EQ(EventClassByName(Qv::PureString("cNoSuchEvent")), nullptr);
}

TEST(EventPattern, AHandlerRegisteredTwiceIsCalledTwiceAndGoesWithOneUnregistration)
{
    Heard twice;
    twice.Register(cSessionEndEvent::s_ClassRTI);
    twice.Register(cSessionEndEvent::s_ClassRTI);
    cSessionEndEvent().Trigger();
    EXPECT_EQ(twice.events.size(), 2u);
    twice.Unregister(cSessionEndEvent::s_ClassRTI);
    cSessionEndEvent().Trigger();
    EXPECT_EQ(twice.events.size(), 2u);
}

// Handlers that change the registrations while the event fires.
struct Meddler {
    std::vector<std::string>* log = nullptr;
    std::string name;
    Meddler* victim = nullptr;        // unregistered by this one's call
    Heard* newcomer = nullptr;        // registered by this one's call
    bool leave = false;               // unregisters itself
    void On(cObjectPtr)
    {
        log->push_back(name);
        tEventEmitterRTIClass& cls = cPPAcceptedEvent::s_ClassRTI;
        if (leave)
            cls.GetEvent().UnregisterEventHandler(this);
        if (victim)
            cls.GetEvent().UnregisterEventHandler(victim);
        if (newcomer) {
            newcomer->Register(cls);
            newcomer = nullptr;
        }
    }
    void Register()
    {
        cPPAcceptedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Meddler::On>(this));
    }
};

TEST(EventPattern, RegistrationsChangedDuringATriggerTakeEffectAsTheyShould)
{
    std::vector<std::string> log;
    Heard late;
    late.name = "late";
    Meddler self{&log, "self"}, killer{&log, "killer"}, victim{&log, "victim"}, last{&log, "last"};
    self.leave = true;
    killer.victim = &victim;
    killer.newcomer = &late;
    for (Meddler* m : {&self, &killer, &victim, &last})
        m->Register();
    cPPAcceptedEvent().Trigger();
    // The one that left still let the others run; the victim was not called;
    // the newcomer waits for the next trigger.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "killer", "last"}));
    EXPECT_TRUE(late.events.empty());
    log.clear();
    cPPAcceptedEvent().Trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "last"}));
    EXPECT_EQ(late.events.size(), 1u);
    for (void* owner : std::vector<void*>{&self, &killer, &victim, &last, &late})
        cPPAcceptedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(owner);
}

TEST(SessionEvents, CarryTheirValues)
{
    ensureClasses();
    // A table the catalogue does not hold has no platform table id.
    EXPECT_EQ(cRestoreTableStartEvent(987654).GetTableUID(), -1);
    EXPECT_EQ(cRestoreTableStartEvent().m_ContextID, -1);
    EXPECT_EQ(cStartPopUpOpened(987654, 1).GetPLTID(), -1);

    // A default match start reads "Paid" -1 and "Bet" 0 through its class's
    // properties.
    cSkillzMatchStart start;
    const cObjectPtr object(&start, start.GetClass());
    auto* paid = dynamic_cast<tRTIPropertyBase<int>*>(object.GetProperty(Qv::PureString("Paid")));
    auto* bet = dynamic_cast<tRTIPropertyBase<float>*>(object.GetProperty(Qv::PureString("Bet")));
    ASSERT_TRUE(paid && bet);
    EXPECT_EQ(paid->GetProperty(object), -1);
    EXPECT_EQ(bet->GetProperty(object), 0.0f);
    EXPECT_EQ(object.GetProperty(Qv::PureString("Nothing")), nullptr);

    // The restore and purchase failures keep code, detail and the cancelled
    // flag in that order; a bundle id is a view of the caller's text.
    const cRestoreTableFailedEvent failed(3, 17, 4, true);
    EXPECT_EQ(failed.m_ErrorCode, 17);
    EXPECT_EQ(failed.m_ErrorDetail, 4);
    EXPECT_TRUE(failed.m_Cancelled);
    const char* bundle = "bundle.seven";
    EXPECT_EQ(cPurchaseBundleFailedEvent(Qv::PureString(bundle), 1, 2, false).m_BundleID.chars(), bundle);
    EXPECT_EQ(cZoruzozTableDownloadSkippedEvent().m_Source, 0);
    EXPECT_EQ(cSkillzMatchFinished().m_Value, 0);
}

// Session events are stamped with the game server's clock, which is not
// synchronised in a test: the stamp is negative.
TEST(SessionEvents, AreStampedWithTheServersClock)
{
    ensureClasses();
    const cSessionEndEvent end;
    EXPECT_LT(end.GetTimeStamp(), 0);
    cObjectPtr created = cGameServerConnectEvent::CreateObject();
    EXPECT_LT(static_cast<cGameServerConnectEvent*>(created.m_Object)->GetTimeStamp(), 0);
    cGameServerConnectEvent::DestroyObject(created);
}

// "SessionBegin"'s device texts are the machine type and the system's name
// and release, never the host's or the user's name.
TEST(SessionEvents, DeviceTextsAreTheMachineAndTheSystemOnly)
{
    ensureClasses();
    utsname info{};
    ASSERT_EQ(uname(&info), 0);
    const cSessionBeginEvent begin;
    const std::string device = text(begin.GetDeviceType());
    const std::string os = text(begin.GetOSVersion());
    EXPECT_EQ(device, info.machine);
    EXPECT_EQ(os, std::string(info.sysname) + " " + info.release);
    const std::string host = info.nodename;
    if (!host.empty() && host != info.machine && host != info.sysname) {
        EXPECT_EQ(device.find(host), std::string::npos);
        EXPECT_EQ(os.find(host), std::string::npos);
    }
    const char* user = getenv("USER");
    if (user && *user && std::string(user).size() > 2) {
        EXPECT_EQ(device.find(user), std::string::npos);
        EXPECT_EQ(os.find(user), std::string::npos);
    }
}

} // namespace
