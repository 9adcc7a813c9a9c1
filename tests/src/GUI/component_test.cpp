// Components and component groups: which members a group activates,
// updates and deactivates, how long it stays processing, lookups by id and
// index, and events reaching the group's delegate as (event, id).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/Components/GUIComponent.h"

namespace {

using GUI::cGUIComponent;
using GUI::cGUIComponentGroup;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Records its calls as "<id>.<operation>"; keeps the processing flag for a
// number of updates after its deactivation.
class RecordingComponent : public cGUIComponent {
public:
    RecordingComponent(cGUIComponentGroup* group, int id, int closingFrames = 0)
        : cGUIComponent(group, id), m_ClosingFrames(closingFrames)
    {
    }
    void Activate() override
    {
        Record("Activate");
        m_Flags |= FlagActive;
    }
    void Update(float) override
    {
        Record("Update");
        if ((m_Flags & FlagProcessing) && --m_Left <= 0)
            m_Flags &= ~FlagProcessing;
    }
    void Deactivate() override
    {
        Record("Deactivate");
        m_Flags &= ~FlagActive;
        if (m_ClosingFrames > 0) {
            m_Flags |= FlagProcessing;
            m_Left = m_ClosingFrames;
        }
    }
    void Deactivated() override
    {
        Record("Deactivated");
        m_Flags &= ~(FlagActive | FlagProcessing);
    }
    void Record(const char* what) { Calls().push_back(std::to_string(m_Id) + "." + what); }

    int m_ClosingFrames;
    int m_Left = 0;
};

// Receives the group's events.
struct EventSink {
    void OnEvent(int event, int id) { events.push_back({event, id}); }
    std::vector<std::pair<int, int>> events;
};

class ComponentGroupTest : public ::testing::Test {
protected:
    void SetUp() override { Calls().clear(); }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = Calls();
        Calls().clear();
        return calls;
    }
};

TEST_F(ComponentGroupTest, ActivationSkipsDisabledMembersAndHappensOnce)
{
    cGUIComponentGroup group;
    new RecordingComponent(&group, 1);
    auto* disabled = new RecordingComponent(&group, 2);
    disabled->ClearFlags(cGUIComponent::FlagEnabled);
    new RecordingComponent(&group, 3);

    group.Activate();
    group.Activate();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"1.Activate", "3.Activate"}));
    EXPECT_TRUE(group.IsActive());
    EXPECT_TRUE(group.IsProcessing());

    // Only active (or processing) members are updated.
    group.Update(0.1f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"1.Update", "3.Update"}));

    // Deactivation reaches the active members only.
    group.Deactivate();
    group.Deactivate();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"1.Deactivate", "3.Deactivate"}));
}

TEST_F(ComponentGroupTest, AClosingMemberKeepsTheGroupProcessingUntilItIsDone)
{
    cGUIComponentGroup group;
    new RecordingComponent(&group, 1);
    new RecordingComponent(&group, 2, 3); // three updates of closing
    group.Activate();
    group.Deactivate();
    EXPECT_FALSE(group.IsActive());
    EXPECT_TRUE(group.IsProcessing());
    TakeCalls();

    // Frame by frame: (processing after the update, calls of the update).
    struct Frame {
        bool processing;
        std::vector<std::string> calls;
    };
    const std::vector<Frame> frames = {
        {true, {"2.Update"}},
        {true, {"2.Update"}},
        {false, {"2.Update"}}, // the member clears its flag in this update
        {false, {}},           // then the group stops updating
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        group.Update(1.0f / 60.0f);
        EXPECT_EQ(group.IsProcessing(), frames[i].processing) << "frame " << i;
        EXPECT_EQ(TakeCalls(), frames[i].calls) << "frame " << i;
    }

    group.Deactivated();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"1.Deactivated", "2.Deactivated"}));
    EXPECT_EQ(group.GetFlags(), 0);
}

TEST_F(ComponentGroupTest, LookupsFindTheFirstMemberAndOutsideIndicesGiveNothing)
{
    cGUIComponentGroup group;
    auto* first = new RecordingComponent(&group, 7);
    auto* second = new RecordingComponent(&group, 7);
    auto* other = new RecordingComponent(&group, 9);

    struct Lookup {
        int id;
        int index;
        cGUIComponent* component;
    };
    for (const Lookup& l : std::vector<Lookup>{{7, 0, first}, {9, 2, other}, {-1, -1, nullptr}, {8, -1, nullptr}}) {
        EXPECT_EQ(group.FindComponent(l.id), l.index) << l.id;
        EXPECT_EQ(group.GetComponent(l.id), l.component) << l.id;
    }
    struct ByIndex {
        int index;
        cGUIComponent* component;
    };
    for (const ByIndex& b : std::vector<ByIndex>{{0, first}, {1, second}, {2, other}, {3, nullptr}, {-1, nullptr}})
        EXPECT_EQ(group.GetComponentByIndex(b.index), b.component) << b.index;

    // Activation by id reaches the first of the two; unknown ids and indices
    // change nothing.
    group.ActivateComponent(7);
    group.ActivateComponent(7);
    group.ActivateComponent(8);
    group.ActivateComponentByIndex(5);
    group.ActivateComponentByIndex(-1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"7.Activate"}));
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());

    group.ActivateComponentByIndex(2);
    EXPECT_TRUE(other->IsActive());
    TakeCalls();

    // Deactivation of an active member, with and without the immediate end;
    // an inactive or unknown one is left alone.
    group.DeactivateComponent(7, false);
    group.DeactivateComponent(9, true);
    group.DeactivateComponent(7, true);
    group.DeactivateComponent(42, true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"7.Deactivate", "9.Deactivate", "9.Deactivated"}));
}

TEST_F(ComponentGroupTest, EventsReachTheDelegateAsEventAndId)
{
    cGUIComponentGroup group;
    std::vector<RecordingComponent*> members;
    for (int id = 0; id < 9; ++id)
        members.push_back(new RecordingComponent(&group, id));

    // Without a delegate an event goes nowhere.
    members[7]->GenerateEvent(3);

    EventSink sink;
    group.SetEventDelegate(cGUIComponentGroup::EventDelegate::create<EventSink, &EventSink::OnEvent>(&sink));
    members[7]->GenerateEvent(3);
    members[0]->GenerateEvent(0);
    members[8]->GenerateEvent(-5);
    EXPECT_EQ(sink.events, (std::vector<std::pair<int, int>>{{3, 7}, {0, 0}, {-5, 8}}));

    // A component without a group drops its event.
    RecordingComponent lone(nullptr, 4);
    lone.GenerateEvent(1);
    EXPECT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(lone.GetGroup(), nullptr);
}

TEST_F(ComponentGroupTest, NewComponentsStartEnabledAndAddingSetsTheGroup)
{
    cGUIComponentGroup group;
    auto* member = new RecordingComponent(nullptr, 5);
    EXPECT_EQ(member->GetFlags(), static_cast<Qv::u32>(cGUIComponent::FlagEnabled));
    EXPECT_EQ(member->GetGroup(), nullptr);
    group.AddComponent(member);
    group.AddComponent(nullptr);
    EXPECT_EQ(member->GetGroup(), &group);
    EXPECT_EQ(group.GetComponentCount(), 1);
}

} // namespace
