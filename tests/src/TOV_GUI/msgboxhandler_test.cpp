// The message-box channels over a fake showing layer that takes a few frames
// to hide: queueing by priority, pre-emption and its way back, the flag that
// forbids it, equal and signed priorities, closing queued and shown
// instances, IsActive while a box hides, the outcome test; a channel outside
// 0-4, an instance no layer can show, and a channel that is not working yet.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "support/msgbox/msgboxfake.h"

namespace {

using msgboxtest::Names;
using msgboxtest::Trace;

// A layer that offers nothing.
class cPlainLayer : public cFakeMsgBoxLayer {
    RTI_DECLARE_CLASS_WITH(cPlainLayer, GUI::tGUILayerClassRTI)
};
RTI_DEFINE_CLASS_WITH(cPlainLayer, GUI::tGUILayerClassRTI)
void cPlainLayer::InitClass(cClassRTIBase* rti, cPlainLayer* p)
{
    // cGUILayer is the only parent named, not the C++ base cFakeMsgBoxLayer, so the type
    // information does not tie this layer to what the fake can show.
    rti->AddParent<GUI::cGUILayer>(p);
}

class cTestInstance : public cGUIMsgBoxInstance {
public:
    explicit cTestInstance(const std::string& name, cClassRTIBase* shownBy = &cFakeShowInterface::s_ClassRTI)
        : cGUIMsgBoxInstance(1, shownBy)
    {
        Names()[this] = name;
    }
    ~cTestInstance() override { Names().erase(this); }
};

class MsgBoxHandlerTest : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // A layer that offers nothing.
        m_Plain = new cPlainLayer;
        m_Plain->SetLayerName(Qv::PureString("Plain"));
        m_Plain->SetPriority(1);
        // With this layer beside the fake one, the handler has one to pass over when it looks for
        // a layer that can show a box.
        GUI::gGUI.AddGUILayer(m_Plain);
    }
    void TearDown() override
    {
        // The test's references go first, before the base fixture takes down its own part.
        m_Instances.clear();
        MsgBoxFixture::TearDown();
    }

    cTestInstance* Instance(const std::string& name)
    {
        // The first use of a name makes its instance and later uses return the same one. The map's
        // PPtr holds it, so the plain pointer stays good until m_Instances is cleared.
        auto& slot = m_Instances[name];
        if (!slot)
            slot = new cTestInstance(name);
        return slot.Get();
    }

    std::string State(const std::string& name)
    {
        cTestInstance* instance = Instance(name);
        std::ostringstream out;
        // m_Result is an 8-bit value, which a stream would print as a character; int() makes it a
        // number.
        out << name << " open=" << instance->m_Open << " r=" << int(instance->m_Result) << " held=" << instance->m_Held;
        return out.str();
    }

    // Runs a script of words: "open NAME PRIORITY [FLAGS]", "close NAME",
    // "frames N", "state NAME" and "active" (the last two write to the trace).
    std::vector<std::string> Run(const std::vector<std::string>& script)
    {
        for (const std::string& line : script) {
            std::istringstream in(line);
            std::string word, name;
            in >> word;
            if (word == "open") {
                // Without FLAGS the last read fails and flags stays 0. Both are read as int and
                // then cast, since reading into an 8-bit type would take one character. A priority
                // has to lie within -128 to 127.
                int priority = 0, flags = 0;
                in >> name >> priority >> flags;
                cTestInstance* instance = Instance(name);
                instance->m_Priority = static_cast<Qv::s8>(priority);
                instance->m_Flags = static_cast<Qv::u8>(flags);
                m_Handler->OpenMsgBox(instance, 1);
            } else if (word == "close") {
                in >> name;
                Instance(name)->Close();
            } else if (word == "frames") {
                int count = 0;
                in >> count;
                for (int i = 0; i < count; ++i)
                    Frame();
            } else if (word == "state") {
                in >> name;
                Trace().push_back(State(name));
            } else if (word == "active") {
                Trace().push_back(std::string("active=") + (m_Handler->IsActive() ? "1" : "0"));
            } else {
                ADD_FAILURE() << "unknown script line " << line;
            }
        }
        // Swapping hands the trace over and empties it, so each Run reports only what came since
        // the last one. Run({}) just collects.
        std::vector<std::string> out;
        out.swap(Trace());
        return out;
    }

    cPlainLayer* m_Plain = nullptr;
    std::map<std::string, PlatformLib::PPtr<cTestInstance>> m_Instances;
};

// Expected lines come in the order they happened: "show NAME" and "hide NAME RESULT" as boxes come
// and go, mixed with the state and active lines the script asks for.
struct HandlerCase {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> expected;
};

TEST_F(MsgBoxHandlerTest, ChannelCases)
{
    // A lower number is more important. Result -1 means no outcome yet, 6 closed, 7 pre-empted. In
    // the second case B at 1 beats W at 100: W is told to hide with 7, stays open and held until
    // it is gone, then B shows; once B is closed W returns with -1. In the fifth case -128 must
    // beat 127; read as unsigned it would be 128 and lose. Z, opened with X's priority while X
    // waits, shows after X.
    const std::vector<HandlerCase> cases = {
        {"a less important wait box queues and follows the box",
         {"open A 1", "open W 100", "state W", "close A", "frames 1", "state W", "frames 2", "state W"},
         {"show A", "W open=1 r=-1 held=0", "hide A 6", "W open=1 r=-1 held=0", "show W", "W open=1 r=-1 held=1"}},
        {"a more important box pre-empts the wait box, which comes back",
         {"open W 100", "frames 1", "open B 1", "state W", "frames 3", "state W", "close B", "frames 3", "state W",
          "state B"},
         {"show W", "hide W 7", "W open=1 r=7 held=1", "show B", "W open=1 r=7 held=0", "hide B 6", "show W",
          "W open=1 r=-1 held=1", "B open=0 r=6 held=0"}},
        {"flag bit 0 keeps the shown box; the newcomer waits",
         {"open W 100 1", "open B 1", "frames 3", "state W", "state B", "close W", "frames 3", "state B"},
         {"show W", "W open=1 r=-1 held=1", "B open=1 r=-1 held=0", "hide W 6", "show B", "B open=1 r=-1 held=1"}},
        {"equal priorities: the second pre-empts, then the first comes back",
         {"open A 5", "open B 5", "frames 3", "close B", "frames 3", "state A"},
         {"show A", "hide A 7", "show B", "hide B 6", "show A", "A open=1 r=-1 held=1"}},
        {"priorities are signed; equal waiting ones keep their order",
         {"open X 127", "open Y -128", "frames 3", "open Z 127", "frames 3", "close Y", "frames 3", "close X",
          "frames 3"},
         {"show X", "hide X 7", "show Y", "hide Y 6", "show X", "hide X 6", "show Z"}},
        {"closing a queued instance changes nothing on screen",
         {"open A 1", "open W 100", "close W", "frames 3", "state W", "state A"},
         {"show A", "W open=0 r=6 held=0", "A open=1 r=-1 held=1"}},
        {"a closed shown box stays active until its layer has hidden it",
         {"open A 1", "open W 100", "close A", "active", "frames 1", "active", "state A", "frames 1", "active",
          "frames 1", "state A"},
         {"show A", "hide A 6", "active=1", "active=1", "A open=0 r=6 held=1", "active=1", "show W",
          "A open=0 r=6 held=0"}},
        {"the last box hidden leaves nothing active",
         {"open A 1", "close A", "frames 3", "active", "state A"},
         {"show A", "hide A 6", "active=0", "A open=0 r=6 held=0"}},
        {"an ended instance opens again from result -1",
         {"open A 1", "close A", "frames 3", "open A 1", "state A"},
         {"show A", "hide A 6", "show A", "A open=1 r=-1 held=1"}},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.script), c.expected);
        // Each case ends with nothing shown or queued.
        for (auto& [name, instance] : m_Instances)
            instance->Close();
        // These frames let the closed boxes finish hiding, and the Run empties the trace; clearing
        // the instances afterwards gives the next case new objects for the same names.
        Run({"frames 4"});
        EXPECT_FALSE(m_Handler->IsActive());
        m_Instances.clear();
    }
}

TEST_F(MsgBoxHandlerTest, CloseEventValidForOutcomesOnly)
{
    cTestInstance* instance = Instance("A");
    // Neither -1, no outcome yet, nor 7, pre-empted and due to come back, counts as closed.
    for (int result = -1; result <= 8; ++result) {
        instance->m_Result = static_cast<Qv::s8>(result);
        EXPECT_EQ(instance->IsCloseEventValid(), result != -1 && result != 7) << result;
    }
}

TEST_F(MsgBoxHandlerTest, ChannelOutsideRangeRefusesWithSix)
{
    // Channels run from 0 to 4, so -1 and 5 are the nearest misses. The refusal comes inside
    // OpenMsgBox, before a frame runs, and leaves nothing queued for the frame after.
    for (int channel : {-1, 5, 7}) {
        cTestInstance* instance = Instance("C" + std::to_string(channel));
        m_Handler->OpenMsgBox(instance, channel);
        EXPECT_EQ(instance->m_Result, 6);
        EXPECT_FALSE(instance->m_Open);
    }
    Frame();
    EXPECT_FALSE(m_Handler->IsActive());
    EXPECT_TRUE(Trace().empty());
}

TEST_F(MsgBoxHandlerTest, InstanceNoLayerCanShowClosesWithSix)
{
    PlatformLib::PPtr<cTestInstance> lost = new cTestInstance("lost", &cUnofferedShowInterface::s_ClassRTI);
    m_Handler->OpenMsgBox(lost, 1);
    // The refusal is there as soon as OpenMsgBox returns; a box that nobody can show must not hold
    // up its channel.
    EXPECT_EQ(lost->m_Result, 6);
    EXPECT_FALSE(lost->m_Open);
    EXPECT_FALSE(lost->m_Held);
    EXPECT_FALSE(m_Handler->IsActive());
    // The next box of the channel shows as usual.
    EXPECT_EQ(Run({"open A 1", "state A"}), (std::vector<std::string>{"show A", "A open=1 r=-1 held=1"}));
}

TEST_F(MsgBoxHandlerTest, ChannelsShowSideBySide)
{
    cTestInstance* a = Instance("A");
    cTestInstance* b = Instance("B");
    m_Handler->OpenMsgBox(a, 0);
    m_Handler->OpenMsgBox(b, 1);
    // Both boxes show at once without a frame between: boxes compete by priority only within one
    // channel.
    EXPECT_EQ(m_Handler->GetActiveInstanceNum(), 2);
    EXPECT_EQ(Run({}), (std::vector<std::string>{"show A", "show B"}));
}

TEST_F(MsgBoxHandlerTest, ChannelNotWorkingYetRefuses)
{
    // A handler made afresh: its channels have not had their first update.
    for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
        m_Handler->GetChannel(i)->Cancel();
    delete m_Handler;
    Frame();
    // The fixture's pointer must follow to the new handler, since the old one is deleted and later
    // code goes on using m_Handler.
    m_Handler = cGUIMsgBoxHandler::Get();
    cTestInstance* early = Instance("early");
    early->Open();
    EXPECT_EQ(early->m_Result, 6);
    EXPECT_FALSE(early->m_Open);
    // One frame is enough: the same instance, refused with 6 a moment ago, now opens and its
    // result goes back to -1.
    Frame();
    early->Open();
    EXPECT_EQ(early->m_Result, -1);
    EXPECT_TRUE(early->m_Open);
}

TEST_F(MsgBoxHandlerTest, ALayerGoingAwayClosesItsShownBoxWithSix)
{
    cTestInstance* a = Instance("A");
    m_Handler->OpenMsgBox(a, 1);
    ASSERT_TRUE(m_Handler->IsActive());
    // The GUI lets go of its layers, the one showing the box among them.
    GUI::gGUI.Shutdown();
    m_Layer = nullptr;
    Frame();
    EXPECT_EQ(a->m_Result, 6);
    EXPECT_FALSE(a->m_Open);
    EXPECT_FALSE(m_Handler->IsActive());
}

TEST_F(MsgBoxHandlerTest, StoppedChannelDropsItsShownInstance)
{
    cTestInstance* a = Instance("A");
    cTestInstance* b = Instance("B");
    m_Handler->OpenMsgBox(a, 2);
    m_Handler->OpenMsgBox(b, 2);
    // No frame runs between the opens and this, so the channel still holds A while B waits. After
    // the next frame A has been dropped with 6, B keeps its open state, and a new box is refused.
    m_Handler->GetChannel(2)->Cancel();
    Frame();
    EXPECT_EQ(a->m_Result, 6);
    EXPECT_FALSE(a->m_Held);
    // The queued one stays queued and open.
    EXPECT_TRUE(b->m_Open);
    cTestInstance* c = Instance("C");
    m_Handler->OpenMsgBox(c, 2);
    EXPECT_EQ(c->m_Result, 6);
}

} // namespace
