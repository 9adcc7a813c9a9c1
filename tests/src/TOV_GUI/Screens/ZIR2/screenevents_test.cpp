// The screens' metric events: each records its values and fires its class's
// event to the listeners; the table-loaded event fires once per timing, the
// resume event names the running game type, the store events fire as their
// own class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "support/callrecord.h"
#include "../screentestkit.h"

namespace {

using zzscreens::Calls;

// Counts the events of one class while it lives.
template<class E>
struct HeardCount {
    HeardCount()
    {
        E::s_ClassRTI.GetEvent().RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&HeardCount::On>(this));
    }
    ~HeardCount() { E::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    HeardCount(const HeardCount&) = delete;
    HeardCount& operator=(const HeardCount&) = delete;
    void On(cObjectPtr) { ++count; }
    int count = 0;
};

// A store event of its own class, as the menus' feature event is.
class cSampleStoreEvent : public cZoruzozStoreEvent {
    RTI_DECLARE_CLASS_WITH(cSampleStoreEvent, tEventEmitterRTIClass)
};
RTI_DEFINE_CLASS_WITH(cSampleStoreEvent, tEventEmitterRTIClass)
void cSampleStoreEvent::InitClass(cClassRTIBase* rti, cSampleStoreEvent* p) { rti->AddParent<cZoruzozStoreEvent>(p); }

class ScreenEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        zztest::clearRecordedCalls();
    }
    void TearDown() override { TableGame::gameType = 0; }
};

TEST_F(ScreenEventsTest, TheTableLoadedEventFiresOncePerTiming)
{
    HeardCount<cZoruzozTableLoadedEvent> heard;
    cZoruzozTableLoadedEvent event;
    event.Start(true);
    EXPECT_FALSE(event.m_Fired);
    event.Finished();
    event.Finished();
    EXPECT_EQ(heard.count, 1);
    EXPECT_TRUE(event.m_Fired);
    EXPECT_TRUE(event.GetFlag());
    EXPECT_GE(event.GetElapsedTimeInSeconds(), 0.0f);
    // A new timing fires again.
    event.Start(false);
    event.Finished();
    EXPECT_EQ(heard.count, 2);
    EXPECT_FALSE(event.GetFlag());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"cZoruzozTableLoadedEvent", "cZoruzozTableLoadedEvent"}));
}

TEST_F(ScreenEventsTest, EventsRecordTheirValues)
{
    HeardCount<cLeaderboardFilterChangedEvent> filters;
    HeardCount<cRateUsLaterEvent> later;
    cLeaderboardFilterChangedEvent(12, 2, 5).Trigger();
    cLeaderboardFilterChangedEvent(12, Qv::PureString("Friends")).Trigger();
    // A pane stands for 99 and its kind.
    EXPECT_EQ(cLeaderboardFilterChangedEvent(12, Qv::PureString("LBPane")).m_FirstValue, 99);
    EXPECT_EQ(cLeaderboardFilterChangedEvent(12, Qv::PureString("LBPane")).m_SecondValue, 2);
    EXPECT_EQ(cLeaderboardFilterChangedEvent(12, Qv::PureString("Friends")).m_SecondValue, 0);
    cRateUsPopupEvent(1500000, 900000).Trigger();
    cRateUsCompletedEvent(-1, 0).Trigger();
    cRateUsLaterEvent(7, 8).Trigger();
    cRateUsNeverEvent(9000000000LL, 1).Trigger();
    cZoruzozRestartTableEvent().Trigger();
    TableGame::gameType = 0;
    cZoruzozResumeGameEvent::Trigger();
    TableGame::gameType = 3;
    cZoruzozResumeGameEvent::Trigger();
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "cLeaderboardFilterChangedEvent 12 2 5", "cLeaderboardFilterChangedEvent 12 Friends",
                           "cRateUsPopupEvent 1500000 900000", "cRateUsCompletedEvent -1 0", "cRateUsLaterEvent 7 8",
                           "cRateUsNeverEvent 9000000000 1", "cZoruzozRestartTableEvent",
                           "cZoruzozResumeGameEvent single", "cZoruzozResumeGameEvent hotseat"}));
    EXPECT_EQ(filters.count, 2);
    EXPECT_EQ(later.count, 1);
}

TEST_F(ScreenEventsTest, AStoreEventFiresAsItsOwnClass)
{
    HeardCount<cSampleStoreEvent> own;
    cSampleStoreEvent event;
    event.Trigger();
    EXPECT_EQ(own.count, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"cSampleStoreEvent"});
}

} // namespace
