// The message-box processes shown by the program's message-box layer and
// answered through it, frame by frame: a question box's functions by
// button, back code, second back code and a tap outside; Invalidate; a wait
// box's minimum time, paused while a question box pre-empts it; a
// cancelable wait box; a progress box's refresh; a changed text parameter;
// an unknown key shown as its own characters.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "scene/model.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "../tovguitext.h"

namespace {

// Built by the lambda on the first call and reused by the later tests. The object is never
// deleted, so the reference stays valid until the program ends. The config entry must be in place
// before write() is called.
zzgui::GuiPackages& MsgBoxProcessPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        p->config["msgbox_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

using tovguitest::Ascii;

// What the functions of the boxes were called for.
std::vector<std::string>& Calls()
{
    // One list shared by the Recorder's functions and the test bodies. It outlives a single test,
    // so SetUp empties it, and the question-box test empties it again before each of its cases.
    static std::vector<std::string> calls;
    return calls;
}

// The parameter types matter: Ok and Cancel fit the Function type of cGUIMsgBoxProcess, WaitCancel
// that of cGUIWaitMsgBoxProcess, so the two kinds can't be swapped when they are bound.
struct Recorder {
    void Ok(cGUIMsgBoxProcess*) { Calls().push_back("ok"); }
    void Cancel(cGUIMsgBoxProcess*) { Calls().push_back("cancel"); }
    void WaitCancel(cGUIWaitMsgBoxProcess*) { Calls().push_back("wait cancel"); }
};

class MsgBoxLayerProcessTest : public zzgui::MsgBoxLayerTestBase {
protected:
    void SetUp() override
    {
        Calls().clear();
        Start(MsgBoxProcessPackages(), "msgbox_menu.cfg");
    }

    // A fresh question box with MBOK as button 0 and MBCANCEL as button 1, the same indexes the
    // tests pass to ButtonPoint. Both functions are bound to the address of m_Recorder, a fixture
    // member, which is there for the whole test body.
    PlatformLib::PPtr<cGUIMsgBoxProcess> Question()
    {
        PlatformLib::PPtr<cGUIMsgBoxProcess> process(
            new cGUIMsgBoxProcess(Qv::PureString("NOT_FACTORY_SETTINGS_POPUP"), 0, 1, 0));
        process->AddFunction(Qv::PureString("MBOK"), 0,
                             cGUIMsgBoxProcess::Function::create<Recorder, &Recorder::Ok>(&m_Recorder));
        process->AddFunction(Qv::PureString("MBCANCEL"), 1,
                             cGUIMsgBoxProcess::Function::create<Recorder, &Recorder::Cancel>(&m_Recorder));
        return process;
    }
    // Frames for about that many seconds of real time.
    void RealFrames(double seconds)
    {
        // The steady clock isn't moved by changes to the system time. With a 16 ms sleep after
        // each frame, 1.2 seconds gives at most about 75 frames, and the loop can overrun by one
        // frame and its sleep.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            m_Driver->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    using zzgui::MsgBoxLayerTestBase::UntilEnded;
    // Declared next to the using line above, without which this overload would hide the base
    // class's. The limit of 180 frames turns a box that never ends into a failed assertion instead
    // of a hang. These frames have no pause between them, so a test that needs real time to pass
    // calls RealFrames first.
    bool UntilEnded(const PlatformLib::Process& process)
    {
        for (int i = 0; i < 180 && !process.IsEnded(); ++i)
            m_Driver->frame();
        return process.IsEnded();
    }

    Recorder m_Recorder;
};

TEST_F(MsgBoxLayerProcessTest, AQuestionBoxCallsTheFunctionOfTheAnswer)
{
    enum How { TapOk, TapCancel, Back, SecondBack, Outside };
    struct Case {
        const char* name;
        How how;
        // The whole list is compared, so a function called twice, or a second function called as
        // well, fails the case too.
        std::vector<std::string> calls;
        int error;
    };
    const Case cases[] = {
        {"tap MBOK", TapOk, {"ok"}, 0},
        {"tap MBCANCEL", TapCancel, {"cancel"}, 0},
        {"back", Back, {"cancel"}, 0},
        {"second back code", SecondBack, {"cancel"}, 0},
        {"tap outside", Outside, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        PlatformLib::PPtr<cGUIMsgBoxProcess> process = Question();
        ASSERT_TRUE(UntilShown(process->GetInstance()));
        switch (c.how) {
        case TapOk: Tap(ButtonPoint(0)); break;
        case TapCancel: Tap(ButtonPoint(1)); break;
        case Back: m_Driver->sendButton(GUI::GUI_BUTTON_BACK); break;
        case SecondBack: m_Driver->sendButton(GUI::GUI_BUTTON_12); break;
        // A point away from both buttons. The box still ends, with error code 0 and no function
        // called, unlike an invalidated box, which ends with -1.
        case Outside: Tap(Qv::Point3_float{-1.9f, 1.4f, 0.0f}); break;
        }
        // The answer is handled in the frames run here, so the calls and the error code are read
        // only afterwards. It also gets this box out of the way before the next case opens its
        // own.
        ASSERT_TRUE(UntilEnded(*process));
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(process->GetErrorCode(), c.error);
    }
}

TEST_F(MsgBoxLayerProcessTest, AnInvalidatedQuestionEndsWithAnErrorAndCallsNothing)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> process = Question();
    ASSERT_TRUE(UntilShown(process->GetInstance()));
    // With false the box isn't taken down: three frames later the layer still shows this instance.
    // It takes the confirm button to end the process, and then MBOK's function is not called and
    // the error code is -1.
    process->Invalidate(false);
    m_Driver->frames(3);
    EXPECT_EQ(m_Layer->GetShownInstance(), process->GetInstance());
    m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM);
    ASSERT_TRUE(UntilEnded(*process));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(process->GetErrorCode(), -1);
}

// Processes count real time (the process manager's clock), so this test
// runs frames at about sixty a second.
TEST_F(MsgBoxLayerProcessTest, AWaitBoxStaysItsMinimumTimeWhichPausesWhilePreempted)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0));
    ASSERT_TRUE(UntilShown(wait->GetInstance()));
    // Asked to end at once, the box is now held up only by its minimum time of one second, which
    // is what the rest of the test measures.
    wait->Invalidate(false);
    PlatformLib::PPtr<cGUIMsgBoxProcess> question = Question();
    ASSERT_TRUE(UntilShown(question->GetInstance()));
    // The wait box is set aside, not finished: its result says so, and goes back to ResultNone
    // once the question is answered and the box is shown again.
    EXPECT_EQ(wait->GetInstance()->m_Result, cGUIMsgBoxInstance::ResultPreempted);
    // Longer than the wait box's whole minimum time.
    RealFrames(1.2);
    EXPECT_FALSE(wait->IsEnded());
    m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM);
    ASSERT_TRUE(UntilEnded(*question));
    ASSERT_TRUE(UntilShown(wait->GetInstance()));
    EXPECT_EQ(wait->GetInstance()->m_Result, cGUIMsgBoxInstance::ResultNone);
    EXPECT_FALSE(wait->IsEnded());
    // More than 1.2 seconds have passed since the question came up, so a countdown that kept
    // running would have used up the one second. Time left over shows that it stood still.
    EXPECT_GT(wait->GetMinTime(), 0.0f);
    // A full second covers whatever is left, even if hardly any had run before the question came
    // up.
    RealFrames(1.0);
    ASSERT_TRUE(UntilEnded(*wait));
    EXPECT_EQ(wait->GetErrorCode(), 0);
}

TEST_F(MsgBoxLayerProcessTest, ACancelableWaitBoxCallsItsCancelFunction)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0));
    // Set before the box is first shown. The cancel button takes place 0 in the layer, where the
    // test then looks for it and taps it.
    wait->SetCancelable(Qv::PureString("MBCANCEL"),
                        cGUIWaitMsgBoxProcess::Function::create<Recorder, &Recorder::WaitCancel>(&m_Recorder));
    ASSERT_TRUE(UntilShown(wait->GetInstance()));
    EXPECT_TRUE(m_Layer->GetButtons()[0].IsShown());
    // Invalidate is not called in this test, so the tap is the only request to end the box.
    Tap(ButtonPoint(0));
    ASSERT_TRUE(UntilEnded(*wait));
    EXPECT_EQ(Calls(), std::vector<std::string>{"wait cancel"});
    EXPECT_TRUE(wait->IsCanceled());
}

TEST_F(MsgBoxLayerProcessTest, AProgressBoxRefreshesOnlyForChangesAboveTheStep)
{
    Qv::Ucs2 text;
    // The count is the ten characters of the literal, with %n as two of them.
    text.set("Loading %n", 10);
    PlatformLib::PPtr<cGUIProgressWaitMsgBox> progress(new cGUIProgressWaitMsgBox(text, 0.0f, 100, 0));
    ASSERT_TRUE(UntilShown(progress->GetInstance()));
    progress->SetProgressState(0.5f);
    m_Driver->frame();
    // The revision the layer last put on screen. Matching the instance's own revision shows that
    // the 0.5 state has arrived, so it can serve as the base for the next two steps.
    const Qv::s32 shown = m_Layer->m_ShownRevision;
    EXPECT_EQ(shown, progress->GetInstance()->m_Revision);
    // A change of 0.005 from 0.5 is too small to refresh the box, so the shown revision stays. The
    // move to 0.75 below is large enough and raises it by exactly one.
    progress->SetProgressState(0.505f);
    m_Driver->frame();
    EXPECT_EQ(m_Layer->m_ShownRevision, shown);
    progress->SetProgressState(0.75f);
    m_Driver->frame();
    EXPECT_EQ(m_Layer->m_ShownRevision, shown + 1);
    const Qv::Ucs2 formatted = progress->GetProgressInstance()->FormatText();
    // The state is a fraction and the text shows it as a percentage: 0.75 becomes 75 in place of
    // %n.
    EXPECT_EQ(Ascii(formatted), "Loading 75");
    progress->Invalidate(true);
    ASSERT_TRUE(UntilEnded(*progress));
}

TEST_F(MsgBoxLayerProcessTest, AChangedParameterRefillsTheBoxOnTheNextFrame)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait(
        new cGUIWaitMsgBoxProcess(Qv::PureString("Table %n"), 0.0f, 0, 100, 0));
    wait->AddParam(Qv::FormatParameter_Ucs2(1));
    ASSERT_TRUE(UntilShown(wait->GetInstance()));
    const Qv::s32 shown = m_Layer->m_ShownRevision;
    // Index 0 is the parameter added above, so the number for %n goes from 1 to 2. One change is
    // one new revision, and a single frame is enough for the layer to catch up with it.
    wait->ChangeParam(0, Qv::FormatParameter_Ucs2(2));
    m_Driver->frame();
    EXPECT_EQ(m_Layer->m_ShownRevision, shown + 1);
    EXPECT_EQ(m_Layer->m_ShownRevision, wait->GetInstance()->m_Revision);
    wait->Invalidate(true);
    ASSERT_TRUE(UntilEnded(*wait));
}

TEST_F(MsgBoxLayerProcessTest, AnUnknownKeyShowsItsOwnCharacters)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> process(new cGUIMsgBoxProcess(Qv::PureString("NO_SUCH_KEY_42"), 0, 1, 0));
    // No function is given for the button this time. Confirm still ends the box, so a button
    // without a function is a valid answer.
    process->AddFunction(Qv::PureString("MBOK"), 0);
    ASSERT_TRUE(UntilShown(process->GetInstance()));
    EXPECT_EQ(Ascii(process->GetInstance()->m_Text), "NO_SUCH_KEY_42");
    m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM);
    ASSERT_TRUE(UntilEnded(*process));
}

} // namespace
