// Posts to the social network over the desktop's social-network client:
// the score share with its sign-in, feed dialog and outcome events, and the
// publish screen's message post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/Facebook/FacebookPublishProcess.h"
#include "support/callrecord.h"
#include "game_config.h"
#include "socialfixture.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

using Outcome = SocialNetwork::Client::LoginOutcome;
using Dialog = SocialNetwork::Client::DialogOutcome;

// Sends posts through the publish processes and checks both ends: what reaches the client's
// dialogs, and which outcome events are recorded. A share checks for internet, logs in if nobody
// is signed in, opens the feed dialog and then reports success or failure by its kind; the message
// post goes to a feed or share dialog and reports no share event here. Each test scripts the
// client first, then steps until the process has ended. The recorded calls and dialogs pile up
// within a test, so loops clear them or count from the previous size.
Qv::PureUcs2 U(const std::u16string& text)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text.data()), Qv::s32(text.size()));
}

class SocialPublish : public socialtest::SocialFixture {
protected:
    // The record of calls is shared by the whole program. It is cleared after the base set-up, so
    // calls made there are not taken for the test's own.
    void SetUp() override
    {
        SocialFixture::SetUp();
        zztest::clearRecordedCalls();
    }

    // Gives each share the same texts, so tests differ only in kind and scripted outcome. The
    // values 7, 1000000 and -3 turn up again at the end of the success event for kind 1.
    PlatformLib::PPtr<cFacebookPublishProcess> Share(int kind)
    {
        PlatformLib::PPtr<cFacebookPublishProcess> share = cFacebookPublishProcess::Create(
            cFacebookPublishProcess::eFacebookShare(kind), U(u"Big score"), Qv::PureString("https://game.example/t"),
            U(u"Zoruzoz"), U(u"I scored 1 000 000"), Qv::PureString("https://game.example/icon.png"));
        share->SetParams(7, 1000000, -3);
        return share;
    }

    // The share events recorded since the test started.
    static std::vector<std::string> ShareEvents()
    {
        std::vector<std::string> out;
        for (const Qv::String& recorded : zztest::recordedCalls()) {
            const std::string call = Str(recorded);
            // Matches on part of the name, so success and failure events of both kinds are kept,
            // in the order they were fired.
            if (call.find("Share") != std::string::npos)
                out.push_back(call);
        }
        return out;
    }

    // The part shared by the expected events: the active table's id and a 0, ahead of the values
    // of each event.
    static std::string Prefix() { return " " + std::to_string(gActiveTableID) + " 0"; }
};

TEST_F(SocialPublish, AShareWhileSignedOutLogsInThenPostsWithNameAndCaptionCrossed)
{
    Client().ScriptLogin(Outcome::Accept, Person("1001", "Ada", "Lee", "tok"));
    Client().ScriptDialogs(Dialog::Post, "https://social.example/post/1");
    Session().Start();
    // Waits until the start-up restore is over, so that the login counted below is the share's
    // own.
    ASSERT_TRUE(StepUntil([&] { return Session().GetSessionState() == 1 && !Session().m_LoginProcess; }));
    ASSERT_FALSE(Session().IsLoggedIn());

    PlatformLib::PPtr<cFacebookPublishProcess> share = Share(1);
    ASSERT_TRUE(StepUntil([&] { return Ended(share.Get()); }));
    EXPECT_FALSE(share->HasError()) << share->GetErrorCode();
    EXPECT_TRUE(Session().IsLoggedIn());
    EXPECT_EQ(Client().GetLoginScreens(), 1);
    ASSERT_FALSE(m_ShownBoxes.empty()) << "the login's wait box";
    EXPECT_EQ(m_ShownBoxes.front().text, "Wait");

    ASSERT_EQ(Client().GetFeedDialogs().size(), 1u);
    const SocialNetwork::Parameters& feed = Client().GetFeedDialogs()[0];
    // The texts change places on the way: the share's first text, "Big score", becomes the
    // caption, and its third, "Zoruzoz", the name.
    EXPECT_EQ(feed.at("name"), "Zoruzoz");
    EXPECT_EQ(feed.at("caption"), "Big score");
    EXPECT_EQ(feed.at("description"), "I scored 1 000 000");
    EXPECT_EQ(feed.at("picture"), "https://game.example/icon.png");
    EXPECT_EQ(feed.at("link"), "https://game.example/t");
    EXPECT_EQ(ShareEvents(), std::vector<std::string>{"cFacebookShareEvent::Trigger" + Prefix() + " 7 1000000 -3"});
}

TEST_F(SocialPublish, AShareWithoutInternetOnlyShowsGoOnline)
{
    m_Online.SetInternet(false);
    PlatformLib::PPtr<cFacebookPublishProcess> share = Share(1);
    ASSERT_TRUE(StepUntil([&] { return Ended(share.Get()); }));
    Steps(3);
    EXPECT_EQ(share->GetErrorCode(), cFacebookPublishProcess::ErrorNoInternet);
    // The share notices the missing internet before it asks for a login. That is why there is one
    // box with its own text, not the login's wait and error boxes, and no connect request.
    ASSERT_EQ(m_ShownBoxes.size(), 1u);
    EXPECT_EQ(m_ShownBoxes[0].text, "Go online");
    EXPECT_EQ(m_ShownBoxes[0].buttons, std::vector<std::string>{"MBOK"});
    EXPECT_TRUE(Press("MBOK"));
    EXPECT_EQ(Session().GetConnectRequests(), 0);
    EXPECT_EQ(Client().GetLoginScreens(), 0);
    EXPECT_TRUE(Client().GetFeedDialogs().empty());
    EXPECT_TRUE(ShareEvents().empty());
}

TEST_F(SocialPublish, AFailedLoginEndsTheShareWithoutDialogOrEvent)
{
    Client().ScriptLogin(Outcome::Refuse);
    Session().Start();
    ASSERT_TRUE(StepUntil([&] { return Session().GetSessionState() == 1 && !Session().m_LoginProcess; }));
    PlatformLib::PPtr<cFacebookPublishProcess> share = Share(1);
    ASSERT_TRUE(StepUntil([&] { return Ended(share.Get()); }));
    // A refused login gives the share an error but fires no failure event; those are for a dialog
    // that was opened and did not lead to a post.
    EXPECT_EQ(share->GetErrorCode(), cFacebookPublishProcess::ErrorFailed);
    EXPECT_EQ(Client().GetLoginScreens(), 1);
    EXPECT_TRUE(Client().GetFeedDialogs().empty());
    EXPECT_TRUE(ShareEvents().empty());
}

TEST_F(SocialPublish, EachKindReportsItsOutcomeAndOtherKindsNone)
{
    LogInAs(Person("1001", "Ada", "Lee", "tok"));
    struct Case {
        int kind;
        Dialog dialog;
        int code;
        const char* text;
        int error;
        std::string event; // empty: none
    };
    const std::string p = Prefix();
    // The client's code and text go into the event, while the process itself ends with -1 for each
    // failure. A closed dialog brings neither, so its event says -1 UNKNOWN. Kind 2 opens the
    // dialog like the others but has no event for either outcome.
    const std::vector<Case> cases = {
        {0, Dialog::Post, 0, "", 0, "cFacebookLevelUpShareEvent::Trigger" + p},
        {0, Dialog::Fail, 190, "Session expired", -1, "cFacebookLevelUpShareFailedEvent::Trigger" + p + " 190 Session expired"},
        {1, Dialog::Close, 0, "", -1, "cFacebookShareFailedEvent::Trigger" + p + " -1 UNKNOWN"},
        {1, Dialog::Fail, 4, "Rate limited", -1, "cFacebookShareFailedEvent::Trigger" + p + " 4 Rate limited"},
        {2, Dialog::Post, 0, "", 0, ""},
        {2, Dialog::Fail, 4, "x", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        zztest::clearRecordedCalls();
        Client().ScriptDialogs(c.dialog, c.dialog == Dialog::Post ? "https://social.example/post/9" : "", c.code,
                               c.text);
        // The client's list of dialogs keeps growing through the loop, so each row checks for one
        // more than before.
        const size_t dialogs = Client().GetFeedDialogs().size();
        PlatformLib::PPtr<cFacebookPublishProcess> share = Share(c.kind);
        ASSERT_TRUE(StepUntil([&] { return Ended(share.Get()); }));
        EXPECT_EQ(Client().GetFeedDialogs().size(), dialogs + 1);
        EXPECT_EQ(share->GetErrorCode(), c.error);
        EXPECT_EQ(ShareEvents(), c.event.empty() ? std::vector<std::string>() : std::vector<std::string>{c.event});
    }
    // By default the dialog is not available.
    Client().Reset();
    zztest::clearRecordedCalls();
    PlatformLib::PPtr<cFacebookPublishProcess> share = Share(1);
    ASSERT_TRUE(StepUntil([&] { return Ended(share.Get()); }));
    EXPECT_EQ(ShareEvents(), std::vector<std::string>{"cFacebookShareFailedEvent::Trigger" + p + " 1 not available"});
}

TEST_F(SocialPublish, TheMessagePostShowsTheFeedDialogOrTheShareDialogAndFinishesAtOnce)
{
    gGameConfig.TitleName = Qv::Ucs2(U(u"Zoruzoz Tables"));
    VOZHandler::Get().m_Config.GameHTTPLink = Qv::String("https://game.example/");
    // An empty message still opens the dialog.
    PlatformLib::PPtr<cZoruzozFBPublishProcess> post(
        cZoruzozFBPublishProcess::Create(U(u""), U(u"post text"), 3, 1234));
    ASSERT_NE(dynamic_cast<cAppleFBPostMessageProcess*>(post.Get()), nullptr);
    ASSERT_TRUE(StepUntil([&] { return Ended(post.Get()); }));
    EXPECT_FALSE(post->HasError());
    ASSERT_EQ(Client().GetFeedDialogs().size(), 1u);
    // The title serves as name and caption, and the game's link as picture and link. Of the
    // arguments to Create only the empty message appears, as the description.
    const SocialNetwork::Parameters expected = {{"name", "Zoruzoz Tables"},
                                                {"caption", "Zoruzoz Tables"},
                                                {"description", ""},
                                                {"picture", "https://game.example/"},
                                                {"link", "https://game.example/"}};
    EXPECT_EQ(Client().GetFeedDialogs()[0], expected);
    EXPECT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 1) << "the record of posts stays";

    // A 3001-byte message arrives cut after the last whole character within
    // the client's 1024-byte buffer.
    std::u16string text = u"a";
    for (int i = 0; i < 1000; ++i)
        text += u"\u20ac";
    // When the client offers a share dialog the post goes there, and the count of feed dialogs
    // stays at the one from before.
    Client().SetShareDialogAvailable(true);
    post = cZoruzozFBPublishProcess::Create(U(text), U(u""), 3, 1234);
    ASSERT_TRUE(StepUntil([&] { return Ended(post.Get()); }));
    ASSERT_EQ(Client().GetShareDialogs().size(), 1u);
    EXPECT_EQ(Client().GetFeedDialogs().size(), 1u);
    const std::string& description = Client().GetShareDialogs()[0].description;
    EXPECT_EQ(description.size(), 1u + 340u * 3u);
    std::string euro = "a";
    for (int i = 0; i < 340; ++i)
        euro += "\xe2\x82\xac";
    EXPECT_EQ(description, euro);
    EXPECT_EQ(Client().GetShareDialogs()[0].name, "Zoruzoz Tables");

    // Characters outside the basic plane stay whole: 1020 bytes and an
    // emoji of four do not fit, and a lone surrogate is no character.
    EXPECT_EQ(FacebookPublish::ClientText(U(std::u16string(1020, u'x') + u"\U0001F600")), std::string(1020, 'x'));
    // One x fewer and the emoji fits exactly: 1019 + 4 = 1023 bytes.
    EXPECT_EQ(FacebookPublish::ClientText(U(std::u16string(1019, u'x') + u"\U0001F600")).size(), 1023u);
    // The two UTF-16 halves become one sequence of four bytes. The expected literal is split
    // before the b, because \x80b would be read as a single escape.
    EXPECT_EQ(FacebookPublish::ClientText(U(u"a\U0001F600b")), "a\xf0\x9f\x98\x80" "b");
    const std::u16string lone = {u'a', char16_t(0xD83D), u'b'};
    // The half without its partner becomes the replacement character U+FFFD, three bytes in UTF-8,
    // and the b after it is kept.
    EXPECT_EQ(FacebookPublish::ClientText(U(lone)), "a\xef\xbf\xbd" "b");
    // The count of posts is static, so it is reset here to keep these two posts out of later
    // tests.
    cZoruzozFBPublishProcess::ResetRecordForTest();
}

} // namespace
