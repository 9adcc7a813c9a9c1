// The game-centre sign-in step, with the account boxes answered as the
// player would: the hint box or the brief wait box, the error -1 it always
// ends with, the completion delegate's answer, and cancels that reach no
// delegate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/ThirdpartySignInProcess.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "support/account/accountboxes.h"

namespace {

using PlatformLib::PPtr;

// Keeps the step under test and a log of the delegate's answers, so a test can tell no answer (an
// empty log) from a failure ({false}).
class ThirdpartySignIn : public zztest::AccountBoxFixture {
protected:
    void TearDown() override
    {
        // The test's reference goes first and three frames run while the base fixture still
        // stands; tearing down the base comes last.
        m_Process = nullptr;
        Steps(3);
        zztest::AccountBoxFixture::TearDown();
    }

    // Appends instead of overwriting, so a second call would show up as an extra entry. The
    // delegate is bound to this fixture, which therefore has to outlive the step.
    void OnFinished(bool success) { m_Answers.push_back(success); }

    void Create(bool noWaitMsgBox, bool showSignInHint)
    {
        m_Process = cThirdpartySignInProcess::Create(
            cThirdpartySignInProcess::Callback::create<&ThirdpartySignIn::OnFinished>(this), noWaitMsgBox,
            showSignInHint);
    }
    bool Ended() const { return m_Process->GetState() == PlatformLib::eProcessState::Finished; }
    bool StepUntilEnded()
    {
        // The limit of 600 frames makes a step that never finishes fail the test instead of
        // hanging it.
        for (int i = 0; i < 600 && !Ended(); ++i)
            Step();
        return Ended();
    }
    bool Showed(const std::string& text) const
    {
        // Searches the log of shown boxes, closed ones included, which is how a wait box that has
        // already gone is still found.
        for (const ShownBox& box : m_ShownBoxes)
            if (box.text == text)
                return true;
        return false;
    }

    PPtr<cThirdpartySignInProcess> m_Process;
    std::vector<bool> m_Answers;
};

TEST_F(ThirdpartySignIn, WithTheHintThePlayerIsToldToSignInAndTheStepFailsOnceTheBoxCloses)
{
    Create(true, true);
    for (int i = 0; i < 600 && !IsBoxShown(); ++i)
        Step();
    ASSERT_TRUE(IsBoxShown());
    EXPECT_EQ(Current().text, "SIGNIN_GAMECENTER");
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
    // The step waits for the player.
    Steps(30);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(m_Answers.empty());
    ASSERT_TRUE(Press("MBOK"));
    ASSERT_TRUE(StepUntilEnded());
    EXPECT_EQ(m_Process->GetErrorCode(), -1);
    // Comparing the whole log checks both the value and that the delegate was called exactly once.
    EXPECT_EQ(m_Answers, std::vector<bool>{false});
    EXPECT_FALSE(Showed("Wait")) << "no wait box beside the hint";
    EXPECT_FALSE(m_Process->m_WaitMsgBox);
}

TEST_F(ThirdpartySignIn, WithoutTheHintTheStepFailsAtOnce)
{
    struct Case {
        const char* name;
        bool noWaitMsgBox;
        bool waitBoxShown;
    } cases[] = {
        {"the wait box flashes", false, true},
        {"no wait box wanted", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture. Without this, the "Wait" logged by the first case would
        // still be found in the second, which expects none.
        m_ShownBoxes.clear();
        m_Answers.clear();
        Create(c.noWaitMsgBox, false);
        ASSERT_TRUE(StepUntilEnded());
        EXPECT_EQ(m_Process->GetErrorCode(), -1);
        EXPECT_EQ(m_Answers, std::vector<bool>{false});
        EXPECT_FALSE(m_Process->m_WaitMsgBox);
        // A few frames beyond the end, so a box that opens or lingers late is caught by the checks
        // below.
        Steps(5);
        EXPECT_EQ(Showed("Wait"), c.waitBoxShown);
        EXPECT_FALSE(Showed("SIGNIN_GAMECENTER"));
        EXPECT_FALSE(IsBoxShown()) << "the wait box went with the step";
    }
}

TEST_F(ThirdpartySignIn, ACancelReachesNoDelegate)
{
    struct Case {
        const char* name;
        bool showSignInHint;
        // Cancels the hint box's process (as the message-box system does)
        // rather than the step itself.
        bool cancelTheHintBox;
    } cases[] = {
        {"the hint box is canceled", true, true},
        {"the step is canceled while the hint shows", true, false},
        {"the step is canceled before its first frame", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Answers.clear();
        Create(false, c.showSignInHint);
        // Without the hint no frame is run here, so the cancel below reaches a step that has not
        // started working.
        if (c.showSignInHint) {
            for (int i = 0; i < 600 && !IsBoxShown(); ++i)
                Step();
            ASSERT_TRUE(IsBoxShown());
        }
        if (c.cancelTheHintBox) {
            ASSERT_TRUE(m_Process->GetWaitedProcess());
            m_Process->GetWaitedProcess()->Cancel();
        } else {
            m_Process->Cancel();
        }
        ASSERT_TRUE(StepUntilEnded());
        // Tells a real cancel from the ordinary failure, which also finishes the step but answers
        // the delegate with false.
        EXPECT_TRUE(m_Process->IsCanceled());
        EXPECT_TRUE(m_Answers.empty());
        Steps(5);
        EXPECT_FALSE(IsBoxShown());
    }
}

TEST_F(ThirdpartySignIn, OnlyTheStepsOwnWaitBoxCancelsIt)
{
    Create(false, false);
    // The wait box opens with the step's start, before its first working frame.
    for (int i = 0; i < 10 && !m_Process->m_WaitMsgBox; ++i)
        Step();
    ASSERT_TRUE(m_Process->m_WaitMsgBox);
    // A box of the same type that the step did not open, so the handler has to compare the box
    // itself and not its kind.
    PPtr<cGUIWaitMsgBoxProcess> other(new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 0.0f, 0, 1, 0));
    m_Process->OnMsgBoxCancel(other.Get());
    EXPECT_FALSE(m_Process->IsCanceled());
    m_Process->OnMsgBoxCancel(m_Process->m_WaitMsgBox.Get());
    EXPECT_TRUE(m_Process->IsCanceled());
    ASSERT_TRUE(StepUntilEnded());
    EXPECT_TRUE(m_Answers.empty());
    // This box was made by the test and belongs to no step, so the test has to end it.
    other->Invalidate(true);
}

} // namespace
