// The question, wait and progress box processes over the fake message-box
// layer: the function of the chosen button, a tap outside, the back result
// and a button without a function; Invalidate and Cancel; keys the string
// table knows and keys it does not; the wait box's minimum time, also while
// pre-empted; a cancelable wait box; parameters changed while shown; the
// progress box's percentage; the limits of keys and buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/simplememoryfilesystem.h"
#include "support/msgbox/msgboxfake.h"
#include "string_table.h"
#include "tovguitext.h"

namespace {

using State = PlatformLib::eProcessState;

using tovguitest::Ascii;

class MsgBoxProcessTest : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // The table is reached through a global pointer, so the old one is kept and put back in
        // TearDown, before m_Table goes with the fixture.
        m_SavedTable = StringTable::sInstance;
        m_List = "<UTF-8>\n[MBOK] {OK}\n[MBCANCEL] {Cancel}\n[PLEASEWAIT] {Please wait}\n"
                 "[LOADING_OF] {Loading %n of %n}\n";
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("boxes_eng.lst"), m_List.data(), Qv::s32(m_List.size()));
        // The table is asked for "boxes" and reads "boxes_eng.lst": the language suffix and the
        // extension are added on the way.
        m_Table.addFile(files, Qv::PureString("boxes"), true, false);
        StringTable::sInstance = &m_Table;
    }
    void TearDown() override
    {
        StringTable::sInstance = m_SavedTable;
        MsgBoxFixture::TearDown();
    }

    // The question box the program asks most: "MBOK" (type 0) and
    // "MBCANCEL" (type 1), priority 1.
    cGUIMsgBoxProcess* Question(const char* key = "MBOK")
    {
        auto* process = new cGUIMsgBoxProcess(Qv::PureString(key), 0, 1, 0);
        // The order of the AddFunction calls counts: a function's place is the result that picks
        // it, here 0 for OnOk and 1 for OnCancel.
        process->AddFunction(Qv::PureString("MBOK"), 0,
                             cGUIMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnOk>(this));
        process->AddFunction(
            Qv::PureString("MBCANCEL"), 1,
            cGUIMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnCancel>(this));
        return process;
    }
public:
    // The handlers tell whether they were given the expected process: another one leaves "ok?" in
    // the list and fails the comparison, so m_Current has to be set before the answer. They are
    // public because test bodies live in derived classes, where &MsgBoxProcessTest::OnOk would not
    // compile for a protected member.
    void OnOk(cGUIMsgBoxProcess* process) { m_Called.push_back(process == m_Current ? "ok" : "ok?"); }
    void OnCancel(cGUIMsgBoxProcess* process) { m_Called.push_back(process == m_Current ? "cancel" : "cancel?"); }
    void OnWaitCancel(cGUIWaitMsgBoxProcess*) { m_Called.push_back("wait cancel"); }

protected:

    StringTable m_Table;
    StringTable* m_SavedTable = nullptr;
    std::string m_List;
    std::vector<std::string> m_Called;
    cGUIMsgBoxProcess* m_Current = nullptr;
};

// answer is the result the layer reports: the place of a button, 6 for closed without a choice, 8
// for back.
struct AnswerCase {
    const char* name;
    int answer;
    std::vector<std::string> called;
    bool error;
};

TEST_F(MsgBoxProcessTest, QuestionBoxCallsTheChosenButtonsFunction)
{
    const std::vector<AnswerCase> cases = {
        {"confirm picks the first button", 0, {"ok"}, false},
        {"cancel picks the second", 1, {"cancel"}, false},
        {"a tap outside calls nothing", 6, {}, false},
        {"the back result is an error", 8, {}, true},
        {"a button without a function is an error", 2, {}, true},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Called.clear();
        PlatformLib::PPtr<cGUIMsgBoxProcess> process = Question();
        m_Current = process;
        Frames(2);
        ASSERT_TRUE(m_Layer->m_Shown);
        // The text has gone through the string table, from MBOK to OK, while the buttons are
        // listed by key and type.
        EXPECT_EQ(m_Layer->m_Text, "OK");
        EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBOK:0", "MBCANCEL:1"}));
        EXPECT_EQ(process->GetInstance()->m_Channel, 1);
        EXPECT_EQ(process->GetInstance()->m_Priority, 1);
        m_Layer->Answer(c.answer);
        // Nothing happens while the box is still hiding.
        Frame();
        EXPECT_TRUE(m_Called.empty());
        EXPECT_FALSE(process->IsEnded());
        Frames(4);
        EXPECT_EQ(m_Called, c.called);
        EXPECT_EQ(process->GetState(), State::Finished);
        // A close without a choice is a normal end, but a result with no function behind it is an
        // error with code -1. Either way the process counts as finished and its close event as
        // valid.
        EXPECT_EQ(process->HasError(), c.error);
        if (c.error) {
            EXPECT_EQ(process->GetErrorCode(), -1);
        }
        EXPECT_EQ(process->IsCloseEventValid(), true);
        EXPECT_FALSE(m_Handler->IsActive());
    }
}

TEST_F(MsgBoxProcessTest, InvalidatedQuestionCallsNothingAndEndsWithAnError)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> process = Question();
    m_Current = process;
    Frames(2);
    // Without this call answer 0 would run OnOk. An invalidated process still waits for its box to
    // go, then ends with an error instead of a call.
    process->Invalidate(false);
    m_Layer->Answer(0);
    Frames(5);
    EXPECT_TRUE(m_Called.empty());
    EXPECT_TRUE(process->HasError());
    EXPECT_EQ(process->GetState(), State::Finished);
}

TEST_F(MsgBoxProcessTest, CancelClosesTheBoxWithoutAChoice)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> process = Question();
    Frames(2);
    process->Cancel();
    // The result is set within Cancel, without a frame, and the trace shows the hide order already
    // given; the frames further down let the hiding finish before the process is checked for its
    // end.
    EXPECT_EQ(process->GetInstance()->m_Result, 6);
    EXPECT_EQ(msgboxtest::TakeTrace(), (std::vector<std::string>{"show box", "hide box 6"}));
    Frames(5);
    EXPECT_TRUE(process->IsEnded());
    EXPECT_TRUE(m_Called.empty());
    EXPECT_FALSE(m_Handler->IsActive());
}

TEST_F(MsgBoxProcessTest, KeysTheTableDoesNotKnowShowTheirOwnCharacters)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> unknown = new cGUIMsgBoxProcess(Qv::PureString("NO_SUCH_KEY"), 0, 1, 0);
    Frames(2);
    EXPECT_EQ(m_Layer->m_Text, "NO_SUCH_KEY");
    // The first box has to be gone before the second can be read off the layer, hence the cancel
    // and the frames that let it hide.
    unknown->Cancel();
    Frames(4);
    // A key past 64 bytes is cut there.
    const std::string longKey(80, 'K');
    PlatformLib::PPtr<cGUIMsgBoxProcess> cut = new cGUIMsgBoxProcess(Qv::PureString(longKey.c_str()), 0, 1, 0);
    Frames(2);
    EXPECT_EQ(m_Layer->m_Text, std::string(64, 'K'));
    cut->Cancel();
    Frames(4);
}

TEST_F(MsgBoxProcessTest, TwoButtonsAtMostFourFunctions)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> process = Question();
    m_Current = process;
    // 70 characters, past the label limit of 64. Question() has already filled places 0 and 1, so
    // this label goes with place 2, "FOURTH" with 3, and "FIFTH" finds no place left.
    const std::string longLabel(70, 'L');
    // The third and fourth keep their functions; a fifth is ignored.
    process->AddFunction(Qv::PureString(longLabel.c_str()), 0,
                         cGUIMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnOk>(this));
    process->AddFunction(Qv::PureString("FOURTH"), 0,
                         cGUIMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnCancel>(this));
    process->AddFunction(Qv::PureString("FIFTH"), 0,
                         cGUIMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnOk>(this));
    EXPECT_EQ(process->GetFunctionCount(), 4);
    EXPECT_EQ(process->GetInstance()->m_ButtonCount, 2);
    Frames(2);
    EXPECT_EQ(m_Layer->m_Buttons.size(), 2u);
    // Result 3 reaches the fourth function.
    m_Layer->Answer(3);
    Frames(4);
    // Place 3 is "FOURTH", bound to OnCancel. "FIFTH" is bound to OnOk, so if it had overwritten
    // the last place the list would read "ok".
    EXPECT_EQ(m_Called, (std::vector<std::string>{"cancel"}));
    EXPECT_FALSE(process->HasError());

    cGUIDefaultMsgBoxInstance record;
    // The cut is checked on a separate record, because the process above keeps only two buttons
    // and drops the long label.
    record.AddButton(Qv::PureString(longLabel.c_str()), 1, 0);
    EXPECT_EQ(record.m_Buttons[0].label.length(), 64);
}

TEST_F(MsgBoxProcessTest, WaitBoxReleasedAfterOneFrameStaysItsMinimumTime)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait =
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    Frames(2);
    EXPECT_EQ(m_Layer->m_Text, "Please wait");
    wait->Invalidate(false);
    // 0.9 s after the release it is still up.
    Frames(9, 0.1);
    EXPECT_TRUE(wait->GetInstance()->m_Open);
    EXPECT_FALSE(wait->IsEnded());
    // 0.9 + 0.3 = 1.2 s is clearly past the minimum of 1.0, so rounding of the 0.1 steps cannot
    // tip the result. m_Open drops when the box is closed, and the further frames let it hide
    // before the process is checked.
    Frames(3, 0.1);
    EXPECT_FALSE(wait->GetInstance()->m_Open);
    Frames(3);
    EXPECT_EQ(wait->GetState(), State::Finished);
    EXPECT_FALSE(wait->HasError());
    EXPECT_FALSE(m_Handler->IsActive());

    // Released after 3 s: it closes on the next frame.
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> late =
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    Frames(30, 0.1);
    // Passing the minimum alone does not close the box: after 30 * 0.1 = 3 s it still waits for
    // its release.
    EXPECT_TRUE(late->GetInstance()->m_Open);
    late->Invalidate(false);
    Frame();
    EXPECT_FALSE(late->GetInstance()->m_Open);
}

TEST_F(MsgBoxProcessTest, PreemptedWaitBoxTimeDoesNotRun)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait =
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    Frames(2);
    wait->Invalidate(false);
    PlatformLib::PPtr<cGUIMsgBoxProcess> question = Question();
    m_Current = question;
    Frame();
    EXPECT_EQ(wait->GetInstance()->m_Result, 7);
    // Two seconds pass with the question on screen.
    Frames(20, 0.1);
    // 2 s is twice the minimum; had that time counted, the released box would have closed here.
    EXPECT_TRUE(wait->GetInstance()->m_Open);
    EXPECT_EQ(m_Layer->m_Text, "OK");
    m_Layer->Answer(0);
    Frames(4);
    EXPECT_EQ(m_Called, (std::vector<std::string>{"ok"}));
    // Back on screen its full second still runs.
    EXPECT_EQ(m_Layer->m_Text, "Please wait");
    Frames(8, 0.1);
    EXPECT_TRUE(wait->GetInstance()->m_Open);
    Frames(4, 0.1);
    EXPECT_FALSE(wait->GetInstance()->m_Open);
}

TEST_F(MsgBoxProcessTest, CancelableWaitBoxCallsItsCancelFunction)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait =
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    wait->SetCancelable(
        Qv::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnWaitCancel>(this));
    Frames(2);
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBCANCEL:1"}));
    // Taken away and given back while shown: the layer refills.
    wait->DisableCancel();
    Frame();
    EXPECT_TRUE(m_Layer->m_Buttons.empty());
    wait->SetCancelable(
        Qv::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Function::create<MsgBoxProcessTest, &MsgBoxProcessTest::OnWaitCancel>(this));
    Frame();
    EXPECT_EQ(m_Layer->m_Buttons.size(), 1u);
    // 0 is the place of the only button; its type, 1, plays no part in the answer.
    m_Layer->Answer(0);
    Frames(6);
    EXPECT_EQ(m_Called, (std::vector<std::string>{"wait cancel"}));
    // The box's own button sets this; a Close() on the instance, as in the next test, ends the
    // process without it.
    EXPECT_TRUE(wait->IsCanceled());
    EXPECT_TRUE(wait->IsEnded());
}

TEST_F(MsgBoxProcessTest, WaitBoxClosedFromOutsideEndsQuietly)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait =
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    Frames(2);
    wait->GetInstance()->Close();
    Frames(4);
    EXPECT_EQ(wait->GetState(), State::Finished);
    EXPECT_FALSE(wait->HasError());
    EXPECT_FALSE(wait->IsCanceled());
}

TEST_F(MsgBoxProcessTest, ChangedParameterShowsOnTheNextFrame)
{
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait =
        new cGUIWaitMsgBoxProcess(Qv::PureString("LOADING_OF"), 0.0f, 0, 100, 0);
    // Parameters fill the %n marks in the order they are added, and ChangeParam counts them from
    // 0: index 0 turns "1 of 3" into "2 of 3".
    wait->AddParam(Qv::fs32(1));
    wait->AddParam(Qv::fs32(3));
    Frames(2);
    EXPECT_EQ(m_Layer->m_Text, "Loading 1 of 3");
    wait->ChangeParam(0, Qv::fs32(2));
    Frame();
    EXPECT_EQ(m_Layer->m_Text, "Loading 2 of 3");
    wait->Invalidate(true);
    Frames(4);
    EXPECT_TRUE(wait->IsEnded());
}

TEST_F(MsgBoxProcessTest, ProgressRefreshesOnlyOnRealChanges)
{
    Qv::Ucs2 text;
    const char pattern[] = "Done %n percent";
    // sizeof counts the terminating zero, which must not become part of the text.
    text.set(pattern, static_cast<Qv::s32>(sizeof(pattern) - 1));
    PlatformLib::PPtr<cGUIProgressWaitMsgBox> progress = new cGUIProgressWaitMsgBox(text, 0.0f, 100, 0);
    cGUIProgressWaitMsgBox::cProgressMsgBoxInstance* instance = progress->GetProgressInstance();
    Frames(2);
    progress->SetProgressState(0.500f);
    // Read after the first change, so that only the later calls are measured. The step from 0.500
    // to 0.505 is too small: m_Progress keeps 0.5 and the revision stands. The step to 0.75 raises
    // it by exactly one.
    const Qv::s32 revision = instance->m_Revision;
    progress->SetProgressState(0.505f);
    EXPECT_EQ(instance->m_Revision, revision);
    EXPECT_FLOAT_EQ(instance->m_Progress, 0.5f);
    EXPECT_EQ(Ascii(instance->FormatText()), "Done 50 percent");
    progress->SetProgressState(0.75f);
    EXPECT_EQ(instance->m_Revision, revision + 1);
    EXPECT_EQ(Ascii(instance->FormatText()), "Done 75 percent");
    progress->Invalidate(true);
    Frames(4);
}

TEST_F(MsgBoxProcessTest, BoxThatCannotOpenEndsAtOnce)
{
    // No layer shows standard boxes: the channel closes the box with 6.
    GUI::gGUI.RemoveGUILayer(m_Layer);
    m_Layer = nullptr;
    PlatformLib::PPtr<cGUIMsgBoxProcess> question = Question();
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> wait =
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    Frames(3);
    // The refusal counts like a close without a choice: both processes finish without an error and
    // without calling a function.
    EXPECT_EQ(question->GetState(), State::Finished);
    EXPECT_FALSE(question->HasError());
    EXPECT_EQ(wait->GetState(), State::Finished);
    EXPECT_FALSE(wait->HasError());
    EXPECT_TRUE(m_Called.empty());
}

} // namespace
