// The feedback mail: the question box and its answers, the mail over a fake
// composer (address, subject, the body's seven lines, exactly the text logs
// of the private documents folder), no address and no composer, the body's
// limit, the mailto: link, and the desktop's mail program started with the
// link as its one argument.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "Process/QP/SendFeedbackMailProcess.h"
#include "_linux/datafolder.h"
#include "game_config.h"
#include "platform_glue.h"
#include "src/shell/recordinglauncher.h"
#include "support/msgbox/msgboxfake.h"
#include "support/testsupport.h"
#include "src/TOV_GUI/tovguitext.h"

namespace {

using State = PlatformLib::eProcessState;

using tovguitest::text;

// Splits at newlines. getline drops each newline and yields nothing after a final one, so a mail
// body whose seven lines all end in "\n" gives 7 entries, not 8, and an empty text gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Sends nothing: it keeps a copy of the mail and the delegate, so a test can read the mail after
// Present has returned and decide for itself when composing finishes.
class cFakeComposer : public cMailComposer {
public:
    bool CanSendMail() override { return m_CanSend; }
    void Present(const sFeedbackMail& mail, cMailComposerDelegate* delegate) override
    {
        m_Mails.push_back(mail);
        m_Delegate = delegate;
    }
    bool m_CanSend = true;
    std::vector<sFeedbackMail> m_Mails;
    // Not owned, and null until the first Present.
    cMailComposerDelegate* m_Delegate = nullptr;
};

class FeedbackMail : public MsgBoxFixture {
protected:
    // The order matters: the data folder moves to the temporary directory before getDocumentPath
    // is asked, so the logs are written there and not among real documents. The global settings
    // are saved before they are overwritten, for TearDown to put back.
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        m_SavedData = text(Qv::getDataFolder());
        Qv::setDataFolder(Qv::PureString(m_Dir.path().c_str()));
        const std::string documents = text(getDocumentPath());
        ASSERT_FALSE(documents.empty());
        // Written in the order b, a, c, while the mail is expected to list a, b, c. Attachments in
        // order of creation would fail the test.
        for (const char* name : {"b_log.txt", "a_log.txt", "c.txt"})
            ASSERT_TRUE(zztest::writeFile(documents + "/" + name, std::string("log of ") + name));
        // Three near misses follow: another ending, the ending in capitals, and a directory named
        // like a text file. None of them may be attached.
        ASSERT_TRUE(zztest::writeFile(documents + "/session.log", "not a text log"));
        ASSERT_TRUE(zztest::writeFile(documents + "/notes.TXT", "not ours either"));
        ASSERT_EQ(::mkdir((documents + "/folder.txt").c_str(), 0700), 0);
        m_SavedAddress = gGameConfig.FeedbackMail;
        m_SavedTitle = gGameConfig.TitleName;
        gGameConfig.FeedbackMail = Qv::String("support@zoruzoz.example");
        gGameConfig.SetTitleName(Qv::PureString("Zoruzoz"));
        cSendFeedbackMailInternalProcess::SetComposer(&m_Composer);
    }
    void TearDown() override
    {
        // m_Composer is a member of the fixture and dies with it, so the static pointer to it has
        // to be cleared here.
        cSendFeedbackMailInternalProcess::SetComposer(nullptr);
        gGameConfig.FeedbackMail = m_SavedAddress;
        gGameConfig.TitleName = m_SavedTitle;
        Qv::setDataFolder(Qv::PureString(m_SavedData.c_str()));
        MsgBoxFixture::TearDown();
    }

    // Asks, and answers the box with the result.
    void AskAndAnswer(int answer)
    {
        // No pointer to the process is kept; from here on the test reaches it through the fake box
        // and the composer.
        new cSendFeedbackMailProcess();
        Frames(2);
        ASSERT_TRUE(m_Layer->m_Shown);
        EXPECT_EQ(m_Layer->m_Text, "CONTACT_SUPPORT_AYS");
        // The number after each colon is the result that button answers with, so AskAndAnswer(0)
        // means CONTINUE and AskAndAnswer(1) means cancel.
        EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"CONTINUE:0", "MBCANCEL:1"}));
        m_Layer->Answer(answer);
        Frames(cFakeMsgBoxLayer::HideFrames + 4);
    }

    zztest::TempDir m_Dir;
    std::string m_SavedData;
    Qv::String m_SavedAddress;
    Qv::Ucs2 m_SavedTitle;
    cFakeComposer m_Composer;
};

TEST_F(FeedbackMail, ContinueOpensTheMailWithTheTextLogs)
{
    AskAndAnswer(0);
    ASSERT_EQ(m_Composer.m_Mails.size(), 1u);
    const sFeedbackMail& mail = m_Composer.m_Mails[0];
    ASSERT_EQ(mail.to.size(), 1u);
    EXPECT_EQ(text(mail.to[0]), "support@zoruzoz.example");
    EXPECT_EQ(text(mail.subject), "Feedback");
    const std::vector<std::string> body = lines(text(mail.body));
    ASSERT_EQ(body.size(), 7u);
    EXPECT_EQ(body[0], "GameTitle:Zoruzoz");
    EXPECT_EQ(body[1], "GameVersion:" + std::to_string(gGameConfig.AppVersion));
    // rfind with position 0 can match at the very start alone, so this means "begins with". The
    // values depend on the machine and are left open.
    EXPECT_EQ(body[2].rfind("DeviceType:", 0), 0u);
    EXPECT_EQ(body[3].rfind("OSVersion:", 0), 0u);
    EXPECT_EQ(body[4].rfind("DeviceID:", 0), 0u);
    // 9 is the length of "DeviceID:". npos means that no character other than a decimal digit
    // follows it.
    EXPECT_EQ(body[4].find_first_not_of("0123456789", 9), std::string::npos);
    EXPECT_EQ(body[5], "UserID:0");
    EXPECT_EQ(body[6], "AppID:3589");
    // Exactly the three text logs, by name, with their bytes.
    ASSERT_EQ(mail.attachments.size(), 3u);
    const char* names[] = {"a_log.txt", "b_log.txt", "c.txt"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(text(mail.attachments[i].fileName), names[i]);
        EXPECT_EQ(text(mail.attachments[i].mimeType), "txt/rtf");
        EXPECT_EQ(std::string(mail.attachments[i].data.begin(), mail.attachments[i].data.end()),
                  std::string("log of ") + names[i]);
    }
    // The mail process waits for the composer, then ends a frame later.
    ASSERT_NE(m_Composer.m_Delegate, nullptr);
    // The delegate handed to the composer is the mail process itself, which gives the test a way
    // to reach it.
    auto* process = dynamic_cast<cSendFeedbackMailDesktopProcess*>(m_Composer.m_Delegate);
    ASSERT_NE(process, nullptr);
    // The state is read after the process has ended, so the test holds a pointer of its own to it.
    PlatformLib::PPtr<cSendFeedbackMailDesktopProcess> held = process;
    Frames(3);
    EXPECT_EQ(process->GetStep(), 1);
    // Even a failed result ends the process normally. The call itself doesn't end it; the frames
    // after it do.
    m_Composer.m_Delegate->MailComposeDidFinish(cMailComposerDelegate::ResultFailed);
    EXPECT_FALSE(process->IsEnded());
    Frames(2);
    EXPECT_EQ(process->GetState(), State::Finished);
}

TEST_F(FeedbackMail, EveryOtherAnswerOpensNothing)
{
    struct Case {
        const char* name;
        int answer;
    };
    // Of the answers tried in this file, 0 alone opens the mail. The handler must be idle after
    // each case, since the next one asks again.
    for (const Case& c : {Case{"MBCANCEL", 1}, Case{"a tap outside", 6}, Case{"the back button", 8}}) {
        SCOPED_TRACE(c.name);
        AskAndAnswer(c.answer);
        EXPECT_TRUE(m_Composer.m_Mails.empty());
        EXPECT_FALSE(m_Handler->IsActive());
    }
}

// The box is asked in both cases, as AskAndAnswer checks; the missing address or account shows its
// effect after CONTINUE.
TEST_F(FeedbackMail, NoAddressOrNoMailAccountOpensNothing)
{
    gGameConfig.FeedbackMail = Qv::String();
    AskAndAnswer(0);
    EXPECT_TRUE(m_Composer.m_Mails.empty());
    gGameConfig.FeedbackMail = Qv::String("support@zoruzoz.example");
    m_Composer.m_CanSend = false;
    AskAndAnswer(0);
    EXPECT_TRUE(m_Composer.m_Mails.empty());
}

TEST(FeedbackMailBody, TheBodyHasItsSevenLinesWithinItsLimit)
{
    // 0xEB is one UCS-2 unit but two bytes in UTF-8, C3 AB. The device number below is 2^64 - 1,
    // which a signed conversion would print as -1.
    const Qv::u16 title[] = {'Z', 'o', 0xEB};
    const Qv::String body = cSendFeedbackMailInternalProcess::Body(
        Qv::PureUcs2(title, 3), 74, Qv::PureString("x86_64"), Qv::PureString("Linux 6.1"), 18446744073709551615ull, 42);
    EXPECT_EQ(text(body), "GameTitle:Zo\xC3\xAB\nGameVersion:74\nDeviceType:x86_64\nOSVersion:Linux 6.1\n"
                         "DeviceID:18446744073709551615\nUserID:42\nAppID:3589\n");
    // A title too long is cut at 1024 bytes, never inside a character.
    std::vector<Qv::u16> longTitle(600, 0xEB);
    const Qv::String cut = cSendFeedbackMailInternalProcess::Body(
        Qv::PureUcs2(longTitle.data(), Qv::s32(longTitle.size())), 1, Qv::PureString("d"), Qv::PureString("o"), 1, 2);
    EXPECT_LE(cut.length(), 1024);
    EXPECT_GE(cut.length(), 1023);
    // 0xC3 is the first byte of the two-byte character, so a body ending in it would have been cut
    // through the middle of one.
    EXPECT_NE(static_cast<unsigned char>(cut[cut.length() - 1]), 0xC3);
}

TEST(FeedbackMailBody, TheMailtoLinkCarriesTheAddressSubjectAndBody)
{
    sFeedbackMail mail;
    mail.to.push_back(Qv::String("support+zz@zoruzoz.example"));
    mail.subject = Qv::String("Feedback");
    // In the body each newline becomes %0D%0A, each UTF-8 byte outside ASCII is escaped by itself,
    // and "&" becomes %26, since a bare one would begin a new field of the link.
    mail.body = Qv::String("GameTitle:Zo\xC3\xAB & co\nAppID:3589\n");
    EXPECT_EQ(text(cMailtoComposer::MailtoAddress(mail)),
              "mailto:support+zz@zoruzoz.example?subject=Feedback&body=GameTitle%3AZo%C3%AB%20%26%20co%0D%0A"
              "AppID%3A3589%0D%0A");
    // An address needs one "@" with text on both sides. Spaces, line breaks, bytes outside ASCII,
    // and "?" or "&", which would add fields to the link, are refused with an empty result.
    for (const char* address : {"", "support", "@zoruzoz.example", "support@", "a@b@c", "a b@c.d", "a@b.c?cc=x@y",
                                "a@b.c&body=x", "a@b.c\n", "\xC3\xAB@b.c"}) {
        SCOPED_TRACE(address);
        mail.to[0] = Qv::String(address);
        EXPECT_EQ(text(cMailtoComposer::MailtoAddress(mail)), "");
    }
    mail.to.clear();
    EXPECT_EQ(text(cMailtoComposer::MailtoAddress(mail)), "");
}

class DesktopFeedbackMail : public FeedbackMail {
protected:
    void SetUp() override
    {
        FeedbackMail::SetUp();
        // Takes away the fake that the base SetUp has just installed, so the mail goes to the
        // desktop's composer.
        cSendFeedbackMailInternalProcess::SetComposer(nullptr);
        ASSERT_TRUE(m_Launcher.written());
        setUrlLauncher(Qv::PureString(m_Launcher.path().c_str()));
    }
    void TearDown() override
    {
        setUrlLauncher(Qv::PureString());
        FeedbackMail::TearDown();
    }
    // Declared before m_Launcher, because members are initialised in order of declaration and the
    // launcher's initialiser uses this path.
    zztest::TempDir m_LauncherDir;
    zztest::RecordingLauncher m_Launcher{m_LauncherDir.path(), "launcher"};
};

TEST_F(DesktopFeedbackMail, TheMailProgramGetsOneMailtoArgument)
{
    AskAndAnswer(0);
    const std::string received = m_Launcher.received();
    // The body's line breaks are escaped in the link, so one argument gives one line here.
    const std::vector<std::string> arguments = lines(received);
    ASSERT_EQ(arguments.size(), 1u) << received;
    EXPECT_EQ(arguments[0].rfind("mailto:support@zoruzoz.example?subject=Feedback&body=GameTitle%3AZoruzoz%0D%0A"
                                 "GameVersion%3A",
                                 0),
              0u)
        << arguments[0];
    EXPECT_NE(arguments[0].find("%0D%0AUserID%3A0%0D%0AAppID%3A3589%0D%0A"), std::string::npos);
}

} // namespace
