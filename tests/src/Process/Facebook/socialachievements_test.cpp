// The social achievements over the desktop's social-network client: the
// achievement number of an object-page address, the two reads (entries of
// other applications, letter case of the application id, a second read
// emptying the list first), the unlock's post and its missing folder
// address, and the register job without an access token, whose value never
// reaches the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/Facebook/FacebookAchievementProcess.h"
#include "_linux/SocialNetworkClient.h"
#include "support/account/accountboxes.h"
#include "support/logcapture.h"

namespace {

using PlatformLib::PPtr;
using SocialNetwork::Value;

// The settings and the two number lists are static members of the process class, so what one test
// leaves in them would reach the next. SetUp therefore saves the settings, writes known ones and
// empties both lists.
class SocialAchievements : public zztest::AccountBoxFixture {
protected:
    void SetUp() override
    {
        AccountBoxFixture::SetUp();
        Client().Reset();
        m_Saved = cFacebookAchievementProcess::Settings();
        cFacebookAchievementProcess::Settings().m_ApplicationID = "APP77";
        // Tests start without a token; the one that needs it sets it itself.
        cFacebookAchievementProcess::Settings().m_AccessToken.clear();
        cFacebookAchievementProcess::Settings().m_PagesAddress = "https://pages.example/ach/";
        cFacebookAchievementProcess::Settings().m_Edition = "ed";
        cFacebookAchievementProcess::sUnlockedAchiIDList.removeAll();
        cFacebookAchievementProcess::sAppAchiIDList.removeAll();
    }
    void TearDown() override
    {
        // A few frames let work still under way run on with the test's settings before the saved
        // ones return and the client is reset.
        Steps(3);
        cFacebookAchievementProcess::Settings() = m_Saved;
        Client().Reset();
        AccountBoxFixture::TearDown();
    }
    static SocialNetwork::Client& Client() { return SocialNetwork::Client::Get(); }

    // A reply entry of "me/achievements".
    static Value PlayerEntry(const std::string& application, const std::string& url)
    {
        // In the player's list the address lies deep in the entry, under data, achievement and
        // url. The application's list has url directly in the entry, so that test builds its
        // entries by hand.
        return Value::Dictionary(
            {{"application", Value::Dictionary({{"id", Value::Text(application)}})},
             {"data", Value::Dictionary({{"achievement", Value::Dictionary({{"url", Value::Text(url)}})}})}});
    }
    static Value Data(std::vector<Value> entries) { return Value::Dictionary({{"data", Value::List(std::move(entries))}}); }

    // Steps at most 20 frames. True needs both a finished process and no error, so a job that
    // hangs also fails the calling ASSERT.
    bool RunToEnd(const PPtr<cFacebookAchievementProcess>& p)
    {
        for (int i = 0; i < 20 && p->GetState() != PlatformLib::eProcessState::Finished; ++i)
            Step();
        return p->GetState() == PlatformLib::eProcessState::Finished && !p->HasError();
    }
    static std::vector<int> List(const Qv::DynamicArray<int>& list)
    {
        return std::vector<int>(list.begin(), list.end());
    }

    cFacebookAchievementProcess::sSettings m_Saved;
};

TEST(SocialAchievementNumber, TheDigitsBetweenTheLastUnderscoreAndTheLastFullStop)
{
    struct Case {
        const char* address;
        bool taken;
        int number;
    };
    // In "achi_ed_12.html" the last underscore stands before 12 and the last full stop after it,
    // which gives 12. In "a_b_7.x.html" the same rule leaves "7.x", which is not a number.
    // 99999999999 is all digits but does not fit a 32-bit int, whose largest value is 2147483647.
    const Case cases[] = {
        {"https://pages.example/ach/achi_ed_12.html", true, 12},
        {"a_b_7.x.html", false, 0},   // the text between holds a full stop
        {"x_0.html", true, 0},
        {"a.b_c", false, 0},          // the full stop comes before the underscore
        {"x_1y.html", false, 0},      // not all digits
        {"nounderscore.html", false, 0},
        {"x_.html", false, 0},        // nothing between them
        {"x_12", false, 0},           // no full stop
        {"", false, 0},               // an entry without an address
        {"x_99999999999.html", false, 0},
    };
    for (const Case& c : cases) {
        int number = -5;
        EXPECT_EQ(cFacebookAchievementProcess::ParseAchievementNumber(c.address, number), c.taken) << c.address;
        // The number is compared only for accepted addresses; what a refused one leaves in it is
        // not laid down here.
        if (c.taken) {
            EXPECT_EQ(number, c.number) << c.address;
        }
    }
}

TEST_F(SocialAchievements, ThePlayersReadTakesOnlyOurApplicationsPagesInAnyLetterCase)
{
    // Two of the seven entries count. One belongs to another application, three have addresses
    // without a valid number, and the last has plain text where the application's dictionary
    // should be and no data at all. These must be passed over without failing the read.
    Client().ScriptGraphReply("me/achievements", "GET", {},
                              Data({PlayerEntry("APP77", "https://pages.example/ach/achi_ed_12.html"),
                                    PlayerEntry("app77", "https://pages.example/ach/achi_ed_30.html"),
                                    PlayerEntry("OTHER", "https://other.example/achi_x_5.html"),
                                    PlayerEntry("APP77", "https://pages.example/a.b_c"),
                                    PlayerEntry("APP77", "https://pages.example/x_1y.html"),
                                    PlayerEntry("APP77", "https://pages.example/nounderscore.html"),
                                    Value::Dictionary({{"application", Value::Text("APP77")}})}));
    // The read jobs are created with -1 in the place where the unlock and register jobs get their
    // achievement number.
    const PPtr<cFacebookAchievementProcess> read =
        cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobReadUnlocked, -1);
    ASSERT_TRUE(RunToEnd(read));
    EXPECT_EQ(List(cFacebookAchievementProcess::sUnlockedAchiIDList), (std::vector<int>{12, 30}));
    EXPECT_EQ(Client().GetRequests(), (std::vector<std::string>{"GET me/achievements"}));
}

TEST_F(SocialAchievements, ASecondReadEmptiesTheListBeforeItsReplyAndAFailedOneLeavesItEmpty)
{
    Client().ScriptGraphReply("me/achievements", "GET", {}, Data({PlayerEntry("APP77", "p/achi_ed_4.html")}));
    ASSERT_TRUE(RunToEnd(cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobReadUnlocked, -1)));
    EXPECT_EQ(List(cFacebookAchievementProcess::sUnlockedAchiIDList), (std::vector<int>{4}));

    // This drops the first scripted reply but leaves the static list alone: it still holds 4 when
    // the second read is created.
    Client().Reset();
    Client().ScriptGraphError("me/achievements", "GET", {});
    const PPtr<cFacebookAchievementProcess> second =
        cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobReadUnlocked, -1);
    // A single frame is enough to start the job and empty the list, while the reply is still to
    // come. Code that reads the list in between sees it empty, not the old numbers.
    Step();
    EXPECT_EQ(second->GetState(), PlatformLib::eProcessState::Work) << "the reply comes in a later frame";
    EXPECT_EQ(cFacebookAchievementProcess::sUnlockedAchiIDList.getCount(), 0);
    // The network's error does not become an error of the process: the read still finishes
    // cleanly, so the empty list is the visible sign here that nothing was read.
    ASSERT_TRUE(RunToEnd(second));
    EXPECT_EQ(cFacebookAchievementProcess::sUnlockedAchiIDList.getCount(), 0);
}

TEST_F(SocialAchievements, TheApplicationsReadTakesTheEntriesOwnAddresses)
{
    Client().ScriptGraphReply(
        "APP77/achievements", "GET", {},
        Data({Value::Dictionary({{"application", Value::Dictionary({{"id", Value::Text("App77")}})},
                                 {"url", Value::Text("p/achi_ed_21.html")}}),
              Value::Dictionary({{"application", Value::Dictionary({{"id", Value::Text("B")}})},
                                 {"url", Value::Text("p/achi_ed_22.html")}})}));
    ASSERT_TRUE(RunToEnd(cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobReadApplication, -1)));
    // "App77" matches the configured "APP77" in spite of the letter case, while the entry of "B"
    // is dropped. The numbers go to a list of their own, so the player's stays empty.
    EXPECT_EQ(List(cFacebookAchievementProcess::sAppAchiIDList), (std::vector<int>{21}));
    EXPECT_EQ(cFacebookAchievementProcess::sUnlockedAchiIDList.getCount(), 0);
}

TEST_F(SocialAchievements, AnUnlockPostsTheObjectPageAndNeedsTheFolderAddress)
{
    ASSERT_TRUE(RunToEnd(cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobUnlock, 9001)));
    // The address is put together from the settings and the number: the folder, "achi_", the
    // edition "ed", an underscore, 9001 and ".html". The number parser takes this same form apart
    // again.
    EXPECT_EQ(Client().GetRequests(),
              (std::vector<std::string>{"POST me/achievements?achievement=https://pages.example/ach/achi_ed_9001.html"}));

    Client().Reset();
    cFacebookAchievementProcess::Settings().m_PagesAddress.clear();
    // The capture starts after the first unlock, so the count below belongs to the second. Without
    // a folder address that job sends nothing, writes one log line and still finishes without
    // error.
    zztest::LogCapture log(Qv::log);
    ASSERT_TRUE(RunToEnd(cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobUnlock, 9001)));
    EXPECT_TRUE(Client().GetRequests().empty());
    EXPECT_EQ(log.countContaining("no object-page address"), 1);
}

TEST_F(SocialAchievements, RegisteringNeedsTheTokenWhichNeverReachesTheLog)
{
    zztest::LogCapture log(Qv::log);
    ASSERT_TRUE(RunToEnd(cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobRegister, 5)));
    EXPECT_TRUE(Client().GetRequests().empty()) << "nothing is sent without a token";
    EXPECT_EQ(log.countContaining("no application access token"), 1);

    const std::string token = "APP77|s3cretS3cretS3cretS3cret_x";
    cFacebookAchievementProcess::Settings().m_AccessToken = token;
    // The scripted answer is an error, so the log is checked for a post that fails, where a
    // message might quote the request with its parameters.
    Client().ScriptGraphError("APP77/achievements", "POST",
                              {{"achievement", "https://pages.example/ach/achi_ed_5.html"}, {"access_token", token}});
    ASSERT_TRUE(RunToEnd(cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobRegister, 5)));
    ASSERT_EQ(Client().GetRequests().size(), 1u);
    // The recorded request carries its parameters, so only its beginning is compared.
    EXPECT_EQ(Client().GetRequests()[0].rfind("POST APP77/achievements?", 0), 0u) << Client().GetRequests()[0];
    // Searching for a short piece of the token also finds one that was logged in shortened form.
    EXPECT_EQ(log.countContaining("s3cret"), 0);
}

} // namespace
