// The nickname change against the local game server, with a scripted
// keyboard and the account boxes answered as the player would: the checks of
// a typed name, the name-error box's OK and Cancel, the sign-in before the
// name is sent, the server's refusal, the success with the new online name,
// the wait box's cancel while the keyboard is open and an overlong result.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Process/QP/ZoruzozOSKDialogProcess.h"
#include "Process/QanGameServer/QGSChangeNickNameProcess.h"
#include "net.h"
#include "signedinfixture.h"
#include "accounttext.h"

namespace {

using PlatformLib::PPtr;
using Nick = cQGSChangeNickNameProcess;

using accounttest::Text16;
using accounttest::Ucs2;

// A keyboard that answers with the next scripted result (or keeps running
// while there is none).
class ScriptedKeyboard : public cZoruzozOSKDialogProcess {
public:
    // One answer of the player. With cancel set, the text is ignored.
    struct Result {
        std::u16string text;
        bool cancel = false;
    };
    // What one keyboard was opened with. The texts are copies, so they stay readable after the
    // process and its keyboard are gone.
    struct Opened {
        std::u16string title;
        std::u16string defaultText;
        int lines;
        int maxCharacters;
        bool cancelable;
    };
    // The factory is a plain function without an object to hold state, so script, log and last
    // keyboard are function statics. They live across tests, which is why SetUp() empties the
    // script and the log.
    static std::deque<Result>& Script()
    {
        static std::deque<Result> script;
        return script;
    }
    static std::vector<Opened>& Log()
    {
        static std::vector<Opened> log;
        return log;
    }
    // Returns a reference to the pointer, so that the constructor and destructor can assign
    // through it.
    static ScriptedKeyboard*& Last()
    {
        static ScriptedKeyboard* last = nullptr;
        return last;
    }

    // Stands in for the real keyboard through SetKeyboardFactory(). It logs the call before
    // building the keyboard; the caller takes over the new object.
    static cZoruzozOSKDialogProcess* Create(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText, int lines,
                                            int maxCharacters, bool cancelable)
    {
        Log().push_back({Text16(title), Text16(defaultText), lines, maxCharacters, cancelable});
        return new ScriptedKeyboard(defaultText);
    }

    explicit ScriptedKeyboard(const Qv::PureUcs2& text) : cZoruzozOSKDialogProcess(text) { Last() = this; }
    ~ScriptedKeyboard() override
    {
        // A newer keyboard may exist before an older one is destroyed. Without the comparison the
        // old one would wipe the pointer to its successor.
        if (Last() == this)
            Last() = nullptr;
    }
    // False means keep running, true means done. An empty script therefore leaves the keyboard
    // open until a test adds a result or cancels it.
    bool OnWork(double) override
    {
        if (Script().empty())
            return false;
        // A copy, since pop_front() destroys the element that front() refers to.
        const Result result = Script().front();
        Script().pop_front();
        if (result.cancel) {
            // A cancelled keyboard ends as an error; the nickname process is expected to end with
            // this same code.
            SetError(-1);
            return true;
        }
        m_Text = Ucs2(result.text);
        return true;
    }
};

// Adds the scripted keyboard and the process under test to the signed-in fixture. A test starts
// the process, passes the warning, types, and steps until a box shows or the process ends.
class ChangeNickName : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        accounttest::SignedInFixture::SetUp();
        ScriptedKeyboard::Script().clear();
        ScriptedKeyboard::Log().clear();
        // Must be set before Start(), because the process opens its keyboard through this factory.
        Nick::SetKeyboardFactory(&ScriptedKeyboard::Create);
        // The online name sits in the global net object and successful changes overwrite it, so it
        // is kept for TearDown().
        m_SavedName = net.GetUserOnlineName();
    }
    void TearDown() override
    {
        // The process is let go first, before its keyboard factory is taken away and the base
        // fixture is torn down.
        m_Process = nullptr;
        Nick::SetKeyboardFactory(nullptr);
        ScriptedKeyboard::Script().clear();
        net.SetUserOnlineName(m_SavedName);
        accounttest::SignedInFixture::TearDown();
    }

    void Start(const std::u16string& current) { m_Process = new Nick(Ucs2(current)); }
    bool Ended() const { return m_Process->GetState() == PlatformLib::eProcessState::Finished; }
    // Waits for a box with this text while the process still runs. The end of the process also
    // stops the wait, so a box that never comes fails quickly. A box shown after the end does not
    // count; tests of the final boxes use StepUntil() directly.
    bool Shows(const std::string& text)
    {
        return StepUntil([&] { return (IsBoxShown() && Current().text == text) || Ended(); }) && !Ended();
    }
    // Through the warning to the keyboard.
    void PastTheWarning()
    {
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(Shows("Careful"));
        EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
        ASSERT_TRUE(Press("MBOK"));
    }
    // Only queues the answer; the keyboard takes it on its next work step, so this may come before
    // or after the keyboard opens.
    void Type(const std::u16string& text) { ScriptedKeyboard::Script().push_back({text, false}); }

    // The names the server was asked to take, in order: what the name
    // transactions carried.
    std::vector<std::string> SentNames() const
    {
        std::vector<std::string> out;
        // No process, or one that never got as far as creating its transaction, yields an empty
        // list. The list covers the current process only, as Start() replaces the former one.
        for (const cQGSChangeNickNameProcess* p : {m_Process.Get()})
            if (p && p->m_SetUserNameTransaction)
                out.emplace_back(p->m_SetUserNameTransaction->GetUserName().chars(),
                                 size_t(p->m_SetUserNameTransaction->GetUserName().length()));
        return out;
    }

    PPtr<Nick> m_Process;
    Qv::Ucs2 m_SavedName;
};

// A name needs at least three units and something other than spaces. Length is tested first for
// short input: the empty name is "Too short", not "Only spaces". Tabs do not count as spaces, and
// accepted names are sent untrimmed.
TEST_F(ChangeNickName, ANameIsCheckedBeforeItIsSent)
{
    struct Case {
        const char* name;
        std::u16string typed;
        const char* errorBox; // null: accepted and sent as typed
    } cases[] = {
        {"two units", u"ab", "Too short"},
        {"nothing", u"", "Too short"},
        {"three spaces", u"   ", "Only spaces"},
        {"three tabs are no blanks here", u"\t\t\t", nullptr},
        {"exactly three units", u"abc", nullptr},
        {"spaces around a letter are kept", u" a ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(u"Old");
        PastTheWarning();
        Type(c.typed);
        if (c.errorBox) {
            ASSERT_TRUE(Shows(c.errorBox));
            EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBOK", "MBCANCEL"}));
            // Cancel on a name-error box ends the change.
            ASSERT_TRUE(Press("MBCANCEL"));
            ASSERT_TRUE(StepUntil([&] { return Ended(); }));
            // Leaving the error box gives the same code as cancelling the keyboard, and no
            // transaction exists, so nothing was sent.
            EXPECT_EQ(m_Process->GetErrorCode(), -1);
            EXPECT_FALSE(m_Process->m_SetUserNameTransaction);
        } else {
            ASSERT_TRUE(StepUntil([&] { return Ended(); }));
            EXPECT_FALSE(m_Process->HasError()) << m_Process->GetErrorCode();
            const std::u16string& sent = c.typed;
            // Copying unit by unit into bytes works because the accepted names in the table are
            // plain ASCII.
            EXPECT_EQ(SentNames(), std::vector<std::string>{std::string(sent.begin(), sent.end())});
            EXPECT_EQ(Text16(net.GetUserOnlineName()), c.typed);
        }
        // Clears the success box before the next case. While that box is up, Press() succeeds, the
        // condition stays false and stepping goes on; it turns true once the box is gone, another
        // one shows, or the press fails.
        StepUntil([&] { return !IsBoxShown() || Current().text != "Name changed" || !Press("MBOK"); });
        Steps(5);
    }
}

TEST_F(ChangeNickName, OkOnANameErrorReopensTheKeyboardWithTheRejectedName)
{
    Start(u"Old");
    PastTheWarning();
    Type(u"ab");
    ASSERT_TRUE(Shows("Too short"));
    ASSERT_TRUE(Press("MBOK"));
    // The log counts openings, so size 2 means the second keyboard is there. The script is empty
    // by now, which keeps it open.
    ASSERT_TRUE(StepUntil([&] { return ScriptedKeyboard::Log().size() == 2; }));
    const std::vector<ScriptedKeyboard::Opened>& log = ScriptedKeyboard::Log();
    EXPECT_EQ(log[0].defaultText, u"Old");
    // The second keyboard offers the rejected input, not the name the process was started with.
    EXPECT_EQ(log[1].defaultText, u"ab");
    for (const ScriptedKeyboard::Opened& opened : log) {
        EXPECT_EQ(opened.title, u"Nickname");
        EXPECT_EQ(opened.lines, 1);
        EXPECT_EQ(opened.maxCharacters, 30);
        EXPECT_TRUE(opened.cancelable);
    }
    Type(u"abc");
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_FALSE(m_Process->HasError());
}

TEST_F(ChangeNickName, SignedInAlreadyTheSignInStillRunsOnceAndTheNewNameReachesTheServer)
{
    ASSERT_TRUE(SignIn());
    Start(u"Old");
    PastTheWarning();
    // The "ë" is one UTF-16 unit but two bytes in UTF-8, so these 13 units travel as 14 bytes. A
    // plain ASCII name would not reveal a missing conversion.
    Type(u"Zoë the Great");
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_FALSE(m_Process->HasError()) << m_Process->GetErrorCode();
    // The sign-in before sending ran and ended at once, without a new link.
    ASSERT_TRUE(m_Process->m_ConnectProcess);
    EXPECT_EQ(m_Process->m_ConnectProcess->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_FALSE(m_Process->m_ConnectProcess->HasError());
    EXPECT_EQ(m_TestServer->linkCount(), 1);
    // The name went as UTF-8; the online name and the connection's user name follow.
    EXPECT_EQ(SentNames(), std::vector<std::string>{"Zo\xC3\xAB the Great"});
    EXPECT_EQ(Text16(net.GetUserOnlineName()), u"Zoë the Great");
    EXPECT_EQ(std::string(Connection().GetUserName().chars(), size_t(Connection().GetUserName().length())),
              "Zo\xC3\xAB the Great");
    // The success box outlives the process.
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().text == "Name changed"; }));
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
    ASSERT_TRUE(Press("MBOK"));

    // The server keeps it: signed in anew, the account answers with the new name.
    Connection().Disconnect(false);
    // Disconnecting finishes over later steps; signing in waits until the connection is idle.
    ASSERT_TRUE(StepUntil(
        [&] { return Connection().GetInternalState() == PlatformLib::eGameServerInternalState_Idle; }));
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(std::string(Connection().GetUserName().chars(), size_t(Connection().GetUserName().length())),
              "Zo\xC3\xAB the Great");
}

TEST_F(ChangeNickName, ANameTheServerRefusesEndsWithItsCodeAndTheFailureBox)
{
    ASSERT_TRUE(SignIn());
    // A known name, so that the check after the refusal can tell that it was left alone.
    net.SetUserOnlineName(Ucs2(u"Before"));
    // Makes the server answer one name request with final result 20. With uses at 1 the rule is
    // spent after that request.
    zztest::GameServerFaultRule rule;
    rule.channel = 'T';
    rule.command = GameServerTool::TxRequest;
    rule.action.kind = GameServerTool::FaultAction::Kind::FinalResult;
    rule.action.code = 20;
    rule.uses = 1;
    m_TestServer->addFault(rule);
    Start(u"Before");
    PastTheWarning();
    Type(u"Refused");
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    // The server's code reaches the caller unchanged.
    EXPECT_EQ(m_Process->GetErrorCode(), 20);
    EXPECT_EQ(Text16(net.GetUserOnlineName()), u"Before");
    // The box is awaited after the process has ended, so Shows() would not do here.
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().text == "Name not changed"; }));
}

// Nothing is typed, so the keyboard stays open behind the wait box. Cancelling that box has to
// reach both the process and its keyboard.
TEST_F(ChangeNickName, CancellingTheWaitBoxWhileTheKeyboardIsOpenCancelsTheKeyboard)
{
    Start(u"Old");
    PastTheWarning();
    ASSERT_TRUE(StepUntil([&] { return ScriptedKeyboard::Last() != nullptr; }));
    // Holds its own reference: the process drops its keyboard on cancel, and the object must still
    // exist for the IsCanceled() check.
    PPtr<PlatformLib::Process> keyboard(ScriptedKeyboard::Last());
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().text == "Wait"; }));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_TRUE(m_Process->IsCanceled());
    EXPECT_TRUE(keyboard->IsCanceled());
    EXPECT_FALSE(m_Process->m_KeyboardProcess);
}

TEST_F(ChangeNickName, CancellingTheKeyboardEndsSilentlyWithItsError)
{
    Start(u"Old");
    PastTheWarning();
    // The player closes the keyboard, in contrast to the test above, where the wait box is
    // cancelled.
    ScriptedKeyboard::Script().push_back({u"", true});
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_EQ(m_Process->GetErrorCode(), -1);
    EXPECT_FALSE(m_Process->m_SetUserNameTransaction);
}

TEST_F(ChangeNickName, AnOverlongKeyboardResultIsCutTo256Units)
{
    Start(u"Old");
    PastTheWarning();
    // The scripted keyboard ignores the limit of 30 it is given, so the process has to cut the
    // text itself: 300 units typed, 256 kept, 255 bytes sent.
    Type(std::u16string(300, u'x'));
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    // The name keeps the first 256 units; the request carries the 255 bytes
    // its one-byte length allows, and the connection records the same.
    EXPECT_EQ(m_Process->m_NickName.length(), 256);
    EXPECT_EQ(SentNames(), std::vector<std::string>{std::string(255, 'x')});
    EXPECT_EQ(std::string(Connection().GetUserName().chars(), size_t(Connection().GetUserName().length())),
              std::string(255, 'x'));
}

} // namespace
