// The agreement viewer: rotation is locked while the view is up and allowed
// after it, whatever it was before; the process ends the frame after it has
// seen the view closed; the shell's page opens as a file address. The
// dashboard event fires once per trigger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/QP/OpenDashboardMenuEvent.h"
#include "Process/QP/iOSViewEULAProcess.h"
#include "applet.h"
#include "platform_glue.h"
#include "src/shell/recordinglauncher.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "_linux/ViewControllers.h"

namespace {

using State = PlatformLib::eProcessState;

// A view the test closes.
class cFakeAgreementView : public cAgreementView {
public:
    // The process creates the view itself through Make, so this pointer is how a test reaches it.
    // The destructor clears it, which also lets a test see that the view was deleted.
    static cFakeAgreementView* s_Last;
    static cAgreementView* Make()
    {
        s_Last = new cFakeAgreementView();
        return s_Last;
    }
    ~cFakeAgreementView() override { s_Last = nullptr; }
    // Shown and finished are separate flags, so a test can hold the view in the state between
    // finishing and being dismissed.
    void Show() override { m_Shown = true; }
    bool IsFinished() const override { return m_Finished; }
    bool IsShown() const override { return m_Shown; }
    // The close button: finished, then dismissed.
    void Close()
    {
        m_Finished = true;
        m_Shown = false;
    }
    bool m_Shown = false;
    bool m_Finished = false;
};
cFakeAgreementView* cFakeAgreementView::s_Last = nullptr;

class Agreement : public ::testing::Test {
protected:
    void SetUp() override { process_test_clock::Install(); }
    // One last update runs while the clock is still installed. The view maker and the rotation
    // setting are static and would otherwise leak into the next test.
    void TearDown() override
    {
        process_test_clock::Step(1.0);
        process_test_clock::Remove();
        ciOSViewEULAProcess::SetViewMaker(nullptr);
        RootViewController::setRotate(true);
    }
    void Frame() { process_test_clock::Step(1.0 / 60.0); }
};

TEST_F(Agreement, RotationIsLockedWhileTheViewIsUpAndAllowedAfter)
{
    ciOSViewEULAProcess::SetViewMaker(&cFakeAgreementView::Make);
    // Both starting values are tried, because the process allows rotation at the end instead of
    // restoring what it found.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "rotation allowed before" : "rotation forbidden before");
        RootViewController::setRotate(before);
        // Creating the process is enough; the next frame starts it and shows the view.
        PlatformLib::PPtr<ciOSViewEULAProcess> process = new ciOSViewEULAProcess();
        Frame();
        ASSERT_NE(cFakeAgreementView::s_Last, nullptr);
        EXPECT_TRUE(cFakeAgreementView::s_Last->m_Shown);
        EXPECT_FALSE(RootViewController::shouldAutorotate());
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_FALSE(RootViewController::shouldAutorotate());
        EXPECT_EQ(process->GetStep(), 1);
        // Finished but still up: the process waits.
        cFakeAgreementView::s_Last->m_Finished = true;
        Frame();
        EXPECT_EQ(process->GetStep(), 1);
        EXPECT_FALSE(RootViewController::shouldAutorotate());
        cFakeAgreementView::s_Last->Close();
        // The frame that sees it closed allows rotation; the next ends.
        Frame();
        EXPECT_TRUE(RootViewController::shouldAutorotate());
        // Step 2 is reached one frame before the end, so callers can still find the process
        // running when rotation is already allowed.
        EXPECT_EQ(process->GetStep(), 2);
        EXPECT_FALSE(process->IsEnded());
        Frame();
        EXPECT_EQ(process->GetState(), State::Finished);
        // Dropping the reference deletes the finished process, and the view has to go with it.
        process = nullptr;
        EXPECT_EQ(cFakeAgreementView::s_Last, nullptr);
    }
}

TEST_F(Agreement, TheShellsPageCountsAsClosedOnceOpened)
{
    zztest::TempDir dir;
    // A launcher written into the temporary folder stands in for the system's own, so no real
    // browser opens.
    zztest::RecordingLauncher launcher(dir.path(), "launcher");
    ASSERT_TRUE(launcher.written());
    setUrlLauncher(Qv::PureString(launcher.path().c_str()));
    PlatformLib::PPtr<ciOSViewEULAProcess> process = new ciOSViewEULAProcess();
    // No view maker is set, so the default view is used. The first frame opens the page and locks
    // rotation, the second sees it as closed and unlocks, and the third ends the process.
    Frame();
    EXPECT_FALSE(RootViewController::shouldAutorotate());
    Frame();
    EXPECT_TRUE(RootViewController::shouldAutorotate());
    Frame();
    EXPECT_EQ(process->GetState(), State::Finished);
    // The launcher setting is global and names a program in a folder that goes away with this
    // test.
    setUrlLauncher(Qv::PureString());
}

struct DashboardListener {
    void OnEvent(cObjectPtr object)
    {
        // Stores whether the object had the expected class, so one vector shows both the number of
        // events and their type.
        classes.push_back(object.m_Class == &cOpenDashboardMenuEvent::s_ClassRTI);
    }
    std::vector<bool> classes;
};

TEST(DashboardEvent, EachTriggerFiresOneEventOfItsClass)
{
    DashboardListener listener;
    cOpenDashboardMenuEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
        Qv::Delegate<void(cObjectPtr)>::create<&DashboardListener::OnEvent>(&listener));
    cOpenDashboardMenuEvent::Trigger();
    EXPECT_EQ(listener.classes, std::vector<bool>{true});
    cOpenDashboardMenuEvent::Trigger();
    EXPECT_EQ(listener.classes, (std::vector<bool>{true, true}));
    // The listener's address identifies the registration. It has to be removed before the local
    // listener goes out of scope, or a later trigger would call into a dead object.
    cOpenDashboardMenuEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&listener);
    cOpenDashboardMenuEvent::Trigger();
    EXPECT_EQ(listener.classes.size(), 2u);
    // Made by name like every reflected class.
    cObjectPtr made = cOpenDashboardMenuEvent::CreateObject();
    EXPECT_EQ(made.m_Class, &cOpenDashboardMenuEvent::s_ClassRTI);
    EXPECT_FALSE(made.IsNull());
    // The object came from CreateObject, so the test hands it back itself.
    cOpenDashboardMenuEvent::DestroyObject(made);
}

} // namespace
