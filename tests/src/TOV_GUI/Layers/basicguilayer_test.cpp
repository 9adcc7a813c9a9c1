// The basic movie layer's states: Activate, Deactivate and the orientation
// operations from each of the seven states (the state reached and what the
// handler heard), input taken without reaching the handler outside the
// active state, and a handler class the layer cannot make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "base/loadrepository.h"
#include "support/gui/guiframedriver.h"

namespace {

// What the recording handlers heard, in order.
std::vector<std::string>& LayerHeard()
{
    // One log for the whole process, made on first use. The layer makes its handler from a class
    // name, so a test has no constructor through which to pass a log of its own.
    static std::vector<std::string> heard;
    return heard;
}

std::vector<std::string> TakeHeard()
{
    std::vector<std::string> out;
    // The swap hands over the records and empties the log in one step, so each check sees only
    // what was heard since the last take.
    out.swap(LayerHeard());
    return out;
}

// Records the hooks that change state; its phases finish when told.
class cRecordingLayerHandler : public cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cRecordingLayerHandler)
public:
    void SetParam(int param) override { LayerHeard().push_back("Param" + std::to_string(param)); }
    void Activate() override { LayerHeard().push_back("Activate"); }
    // Process polls this while the layer is in state 1; true lets it go on to state 2. OnActivate
    // and OnDeactivate hold states 2 and 4 or 5 in the same way. None of the three is recorded, so
    // the log does not depend on the number of frames.
    bool OnPreActivate(float) override { return preActivateDone; }
    void StartActivation() override { LayerHeard().push_back("StartActivation"); }
    void InvertDeactivation() override { LayerHeard().push_back("InvertDeactivation"); }
    bool OnActivate(float) override { return activateDone; }
    void Activated() override { LayerHeard().push_back("Activated"); }
    void Deactivate() override { LayerHeard().push_back("Deactivate"); }
    bool OnDeactivate(float) override { return deactivateDone; }
    void InvertActivation() override { LayerHeard().push_back("InvertActivation"); }
    void Deactivated() override { LayerHeard().push_back("Deactivated"); }
    bool OnButtonEvent(GUI::sButtonEventData&) override
    {
        LayerHeard().push_back("Button");
        // The input test still expects the layer to report the button as taken in the active
        // state, whatever this returns.
        return false;
    }
    bool OnTouchEvent(GUI::sTouchEventData&) override
    {
        LayerHeard().push_back("Touch");
        return false;
    }
    void OnGestureEvent(GUI::sGestureData&) override { LayerHeard().push_back("Gesture"); }
    void OnComponentEvent(int event, int id) override
    {
        LayerHeard().push_back("Event" + std::to_string(event) + "," + std::to_string(id));
    }

    bool preActivateDone = false;
    bool activateDone = false;
    bool deactivateDone = false;
};

RTI_DEFINE_CLASS(cRecordingLayerHandler)
void cRecordingLayerHandler::InitClass(cClassRTIBase* rti, cRecordingLayerHandler* p)
{
    // Names the handler base as parent. cNotAHandler below adds no parent, and the last test
    // expects the layer to refuse it although it is reflected too.
    rti->AddParent<cBasicGUILayerHandler>(p);
}

// A reflected class that is no layer handler.
class cNotAHandler {
    RTI_DECLARE_CLASS(cNotAHandler)
public:
    virtual ~cNotAHandler() = default;
};
RTI_DEFINE_CLASS(cNotAHandler)
void cNotAHandler::InitClass(cClassRTIBase*, cNotAHandler*) {}

using LayerState = cBasicGUILayer::eState;

class BasicGUILayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Layer = Qv::SharedPointer<cBasicGUILayer>(new cBasicGUILayer);
        // The handler exists as soon as the class is named, before Initialize, which is why the
        // next line can already ask for it.
        m_Layer->SetHandlerClass(Qv::String("cRecordingLayerHandler"));
        ASSERT_NE(Handler(), nullptr);
        m_Layer->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib());
        m_Layer->PostInitialize();
        // Drops anything the set-up recorded, so that each test starts with an empty log.
        TakeHeard();
    }
    void TearDown() override
    {
        // The layer is destroyed and let go here, while the repository and the GUI driver it was
        // initialized with still exist.
        m_Layer->Destroy();
        m_Layer = Qv::SharedPointer<cBasicGUILayer>();
        TakeHeard();
    }

    // The static cast holds only because SetUp names exactly this handler class.
    cRecordingLayerHandler* Handler() const { return static_cast<cRecordingLayerHandler*>(m_Layer->GetHandler()); }

    // Brings the layer into the state through the operations that lead
    // there; the handler's phases are left unfinished.
    void BringTo(int state)
    {
        // The layer must be in state 0 on entry, so callers that loop over states end each round
        // with Deactivated(false).
        cRecordingLayerHandler& h = *Handler();
        h.preActivateDone = h.activateDone = h.deactivateDone = false;
        // State 0 is left at once, without the clearing at the end, so the caller has to come here
        // with an empty log.
        if (state == 0)
            return;
        m_Layer->Activate();
        // One flag and one Process move the layer one state on: here 1 to 2, where it stays
        // because activateDone is still false.
        if (state >= 2) {
            h.preActivateDone = true;
            m_Layer->Process(0.01f);
        }
        if (state >= 3) {
            h.activateDone = true;
            m_Layer->Process(0.01f);
        }
        // Only state 4 itself goes this way. States 5 and 6 branch off from the active state 3,
        // since PrepareForOrientationChange has no effect in state 4.
        if (state == 4)
            m_Layer->Deactivate();
        if (state >= 5)
            m_Layer->PrepareForOrientationChange();
        // The same finished closing phase that leads from 4 to 0 leads from 5 to 6.
        if (state == 6) {
            h.deactivateDone = true;
            m_Layer->Process(0.01f);
        }
        // With the flags left set, a later Process could carry the layer out of the state asked
        // for.
        h.preActivateDone = h.activateDone = h.deactivateDone = false;
        ASSERT_EQ(m_Layer->GetState(), state);
        TakeHeard();
    }

    // The GUI environment on packages that hold only the start-up
    // configuration.
    struct Packages : zzgui::GuiPackages {
        Packages()
        {
            config["preinit.cfg"] = "\n";
            EXPECT_TRUE(write());
        }
    } m_Packages;
    // Takes the packages by reference, so it must be declared after them; it is then also
    // destroyed before them.
    zzgui::GuiFrameDriver m_Driver{m_Packages};
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cBasicGUILayer> m_Layer;
};

// The list is compared whole and in order; an empty one means that no recorded hook may be called.
struct TransitionCase {
    int from;
    int to;
    std::vector<std::string> heard;
};

TEST_F(BasicGUILayerTest, TheOperationsFromEachState)
{
    struct Operation {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing and get the
        // layer as their argument.
        void (*run)(cBasicGUILayer&);
        std::vector<TransitionCase> cases;
    };
    // Five operations from seven states give 35 cases. For example, {4, 2, {"InvertDeactivation"}}
    // under Activate means that a closing layer turns round into state 2 instead of starting again
    // from 1. Under Deactivate, {5, 4, {}} means that the closing already under way goes on
    // silently but now ends in 0 instead of 6.
    const std::vector<Operation> operations = {
        {"Activate",
         [](cBasicGUILayer& l) { l.Activate(); },
         {{0, 1, {"Activate"}},
          {1, 1, {}},
          {2, 2, {}},
          {3, 3, {}},
          {4, 2, {"InvertDeactivation"}},
          {5, 5, {}},
          {6, 6, {}}}},
        {"Deactivate",
         [](cBasicGUILayer& l) { l.Deactivate(); },
         {{0, 0, {}},
          {1, 0, {"Deactivated"}},
          {2, 4, {"InvertActivation"}},
          {3, 4, {"Deactivate"}},
          {4, 4, {}},
          {5, 4, {}},
          {6, 0, {"Deactivated"}}}},
        {"PrepareForOrientationChange",
         [](cBasicGUILayer& l) { l.PrepareForOrientationChange(); },
         {{0, 5, {}},
          {1, 1, {}},
          {2, 5, {"InvertActivation"}},
          {3, 5, {"InvertActivation"}},
          {4, 4, {}},
          {5, 5, {}},
          {6, 5, {}}}},
        {"BeReadyForOrientationChangeNow",
         [](cBasicGUILayer& l) { l.BeReadyForOrientationChangeNow(); },
         {{0, 6, {}},
          {1, 1, {}},
          {2, 6, {}},
          {3, 6, {}},
          {4, 0, {"Deactivated"}},
          {5, 6, {}},
          {6, 6, {}}}},
        {"ChangeOrientation",
         [](cBasicGUILayer& l) { l.ChangeOrientation(1); },
         {{0, 0, {}},
          {1, 1, {}},
          {2, 1, {"Activate"}},
          {3, 1, {"Activate"}},
          {4, 1, {"Activate"}},
          {5, 1, {"Activate"}},
          {6, 1, {"Activate"}}}},
    };
    for (const Operation& operation : operations) {
        for (const TransitionCase& c : operation.cases) {
            SCOPED_TRACE(std::string(operation.name) + " from state " + std::to_string(c.from));
            BringTo(c.from);
            operation.run(*m_Layer);
            EXPECT_EQ(m_Layer->GetState(), c.to);
            EXPECT_EQ(TakeHeard(), c.heard);
            // Back to the start for the next case.
            m_Layer->Deactivated(false);
            // Whatever the reset records must not count for the next case. This matters most
            // before a case from state 0, for which BringTo clears nothing.
            TakeHeard();
        }
    }
}

TEST_F(BasicGUILayerTest, OnlyThePreActivatingAndReadyStatesAreReadyForAnOrientationChange)
{
    for (int state = 0; state <= 6; ++state) {
        SCOPED_TRACE(state);
        BringTo(state);
        // State 1 has to count as ready, because neither orientation operation moves the layer out
        // of it. State 0 does not count: there PrepareForOrientationChange leads to 5 first.
        EXPECT_EQ(m_Layer->IsReadyForOrientationChange(), state == 1 || state == 6);
        // IsActive covers states 1 to 6, so it is much wider than StateActive, which is state 3
        // alone.
        EXPECT_EQ(m_Layer->IsActive(), state != 0);
        m_Layer->Deactivated(false);
    }
}

TEST_F(BasicGUILayerTest, InputOutsideTheActiveStateIsTakenWithoutReachingTheHandler)
{
    for (int state = 0; state <= 6; ++state) {
        SCOPED_TRACE(state);
        BringTo(state);
        GUI::sButtonEventData button;
        GUI::sTouchEventData touch;
        GUI::sGestureData gesture;
        EXPECT_TRUE(m_Layer->OnButtonEvent(button));
        // Kept for later because it is checked only outside state 3.
        const bool touchTaken = m_Layer->OnTouchEvent(touch);
        m_Layer->OnGestureEvent(gesture);
        // Taken before the reset below, whose own hooks would otherwise mix with what the input
        // caused.
        const std::vector<std::string> heard = TakeHeard();
        if (state == 3) {
            // Without a camera the touch and the gesture reach nobody; the
            // button reaches the handler.
            EXPECT_EQ(heard, std::vector<std::string>{"Button"});
            // OnGestureEvent returns nothing, so this flag in the gesture is the only sign of
            // whether the layer took it.
            EXPECT_EQ(gesture.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
        } else {
            EXPECT_TRUE(touchTaken);
            EXPECT_TRUE(heard.empty());
            EXPECT_NE(gesture.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
        }
        m_Layer->Deactivated(false);
    }
}

TEST_F(BasicGUILayerTest, AFullRunThroughTheStatesWithAParameter)
{
    cRecordingLayerHandler& h = *Handler();
    // With every phase finished in advance, each Process moves the layer exactly one state on.
    h.preActivateDone = h.activateDone = h.deactivateDone = true;
    m_Layer->Activate(7);
    m_Layer->Process(0.01f);
    m_Layer->Process(0.01f);
    EXPECT_EQ(m_Layer->GetState(), LayerState::StateActive);
    m_Layer->OnComponentEvent(4, 9);
    m_Layer->Deactivate();
    m_Layer->Process(0.01f);
    EXPECT_EQ(m_Layer->GetState(), LayerState::StateInactive);
    // The parameter is heard before Activate, so a handler can rely on it there. The first Process
    // adds StartActivation, the second Activated.
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"Param7", "Activate", "StartActivation", "Activated",
                                                     "Event4,9", "Deactivate", "Deactivated"}));
}

TEST_F(BasicGUILayerTest, AHandlerClassTheLayerCannotMakeLeavesItWithoutAHandler)
{
    struct Named {
        const char* name;
        bool made;
    };
    // The refused names fail for different reasons: a class that is no handler, a name without a
    // class, an abstract class.
    const Named names[] = {
        {"cRecordingLayerHandler", true},
        {"cBasicGUILayerHandler", true},
        {"cNotAHandler", false},
        {"cNoSuchClass", false},
        {"cGUILayer", false}, // abstract
        {"", false},
    };
    for (const Named& n : names) {
        SCOPED_TRACE(n.name);
        cBasicGUILayer layer;
        layer.SetHandlerClass(Qv::String(n.name));
        EXPECT_EQ(layer.GetHandler() != nullptr, n.made);
        // A fault is kept exactly when no handler was made, so a wrong name in a configuration can
        // be told from a good one.
        EXPECT_EQ(layer.GetConfigFault().isEmpty(), n.made);
        if (layer.GetHandler()) {
            // The handler knows its layer straight after SetHandlerClass; this layer is never
            // initialized.
            EXPECT_EQ(layer.GetHandler()->GetLayer(), &layer);
        }
        if (n.made) {
            continue;
        }
        // An inert layer still runs its states without a handler.
        layer.Activate();
        // With no handler to ask, each phase counts as finished, so two calls reach the active
        // state and one later call ends the closing.
        layer.Process(0.01f);
        layer.Process(0.01f);
        EXPECT_EQ(layer.GetState(), LayerState::StateActive);
        layer.Deactivate();
        layer.Process(0.01f);
        EXPECT_EQ(layer.GetState(), LayerState::StateInactive);
    }
}

} // namespace
