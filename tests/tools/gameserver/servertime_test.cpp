// The server's clock: time replies for given instants, the timer table's
// countdowns, timer request bodies, the settings file's time keys, and the
// time channel with its skew over a plain link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/config.h"
#include "servertime.h"
#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"

using namespace GameServerTool;

namespace {

// Takes ints so that characters and values above 0x7F can stand in one list; each is cut to one
// byte. Zero bytes stay in the string, where a C string literal would end.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

TEST(GameServerTime, TimeRepliesCarryTheUtcFieldsOfTheInstant)
{
    struct Case {
        double unixSeconds;
        std::string reply;
    };
    // The ten bytes are 'D', the year high byte first (0x07B2 is 1970), month, day, hour, minute,
    // second and the milliseconds high byte first. Fractions of a millisecond are dropped, not
    // rounded: .7895 gives 0x0315, which is 789, and .9995 stays at 999 instead of carrying into
    // March.
    const Case cases[] = {
        {0.0, Bytes({'D', 0x07, 0xB2, 1, 1, 0, 0, 0, 0, 0})},
        // 2026-12-15 12:34:56.789
        {1797338096.7895, Bytes({'D', 0x07, 0xEA, 12, 15, 12, 34, 56, 0x03, 0x15})},
        // Leap day, the last millisecond of it.
        {1709251199.9995, Bytes({'D', 0x07, 0xE8, 2, 29, 23, 59, 59, 0x03, 0xE7})},
        // Before 1970: rounded down to the millisecond.
        {-0.0005, Bytes({'D', 0x07, 0xB1, 12, 31, 23, 59, 59, 0x03, 0xE7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unixSeconds);
        EXPECT_EQ(encodeTimeReply(c.unixSeconds), c.reply);
    }
}

TEST(GameServerTime, TimersCountDownFromTheStartAndRepeatWithAPeriod)
{
    struct Case {
        ServerTimer timer;
        double elapsed;
        double remaining;
    };
    // The numbers of a timer are its first run and its period, 0 for none. Without a period the
    // countdown stays at 0 once it has run out. With 10 and 5 it ends at 10, 15, 20 and so on, so
    // 12 leaves 3; at exactly 10 the next period has begun, which gives 5 and not 0.
    const Case cases[] = {
        {{"a", 10, 0}, 0, 10},   {{"a", 10, 0}, 4, 6},    {{"a", 10, 0}, 10, 0},  {{"a", 10, 0}, 99, 0},
        {{"z", 0, 0}, 0, 0},     {{"p", 10, 5}, 12, 3},   {{"p", 10, 5}, 10, 5},  {{"p", 10, 5}, 24.5, 0.5},
        {{"p", 0, 60}, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer.name + " at " + std::to_string(c.elapsed));
        EXPECT_DOUBLE_EQ(timerRemaining(c.timer, c.elapsed), c.remaining);
    }
}

TEST(GameServerTime, TimerRequestsAreDecodedAgainstTheirBytes)
{
    struct Case {
        std::string body;
        bool ok;
        uint8_t command;
        std::string name;
        size_t used;
    };
    // Command 1 is complete after two bytes, and bytes behind it are left alone: four given, two
    // used. Command 3 needs a name with its length in front, so 1, 3, 4 and four letters use 7
    // bytes, while a length of 5 over the same letters is refused.
    const Case cases[] = {
        {Bytes({1, 1}), true, 1, "", 2},
        {Bytes({1, 1, 9, 9}), true, 1, "", 2},
        {Bytes({1, 3, 4, 'S', 'o', 'o', 'n'}), true, 3, "Soon", 7},
        {Bytes({1, 3, 5, 'S', 'o', 'o', 'n'}), false, 0, "", 0},
        {Bytes({1, 3}), false, 0, "", 0},
        {Bytes({1, 2}), false, 0, "", 0},
        {Bytes({2, 1}), false, 0, "", 0},
        {Bytes({1}), false, 0, "", 0},
        {std::string(), false, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.size());
        uint8_t command = 0;
        std::string name;
        size_t used = 0;
        ASSERT_EQ(decodeTimerRequest(c.body, command, name, &used), c.ok);
        if (c.ok) {
            EXPECT_EQ(command, c.command);
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(used, c.used);
        }
    }
}

TEST(GameServerTime, TheSettingsFileGivesTheSkewAndTheTimerTable)
{
    struct Case {
        const char* text;
        double skew;
        size_t timers;
        int logLines;
    };
    const Case cases[] = {
        {"TimeSkewSeconds = \"2.5\"\nTimers = [ \"Daily:60:86400\" \"Once:5\" ]\n", 2.5, 2, 0},
        {"TimeSkewSeconds = \"-30\"\n", -30, 1, 0},
        {"TimeSkewSeconds = \"soon\"\n", 7, 1, 1},
        {"TimeSkewSeconds = \"2e9\"\n", 7, 1, 1},
        {"Timers = [ \"Daily:60:86400\" \":5\" ]\n", 7, 1, 1},
        {"Timers = [ \"NoSeconds\" ]\n", 7, 1, 1},
        {"Timers = [ \"Negative:-1\" ]\n", 7, 1, 1},
        {"Timers = [ ]\n", 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Qv::Config config;
        Qv::TextFileMessages messages;
        ASSERT_TRUE(config.load(Qv::PureString(c.text), messages));
        TimeSettings settings;
        // No row sets a skew of 7, so a refused value shows as a skew still at 7. An empty timer
        // list is no error: it clears the table without a log line.
        settings.skewSeconds = 7;
        settings.timers = {{"Kept", 1, 0}};
        int lines = 0;
        loadTimeSettings(config, "gameserver.cfg", settings, [&](const std::string& line) {
            ++lines;
            EXPECT_EQ(line.rfind("gameserver.cfg: ", 0), 0u);
        });
        EXPECT_EQ(settings.skewSeconds, c.skew);
        EXPECT_EQ(settings.timers.size(), c.timers);
        EXPECT_EQ(lines, c.logLines);
    }
}

TEST(GameServerTime, TheTimeChannelAnswersWithTheSkewedTimeWithoutSignIn)
{
    zztest::GameServerTestOptions options;
    // An hour is far more than the test takes, so a reply without the skew would fall outside the
    // window checked below.
    options.settings.time.skewSeconds = 3600;
    zztest::TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    zztest::RawClient client;
    ASSERT_TRUE(client.connect(server.address(LinkType::Plain), LinkType::Plain)) << client.error();
    const double before = unixNow();
    ASSERT_TRUE(client.sendMessage(Bytes({'D', 0})));
    const auto reply = client.receiveMessage();
    const double after = unixNow();
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->size(), 10u);
    // The reply lies between the replies for the instants around the request.
    EXPECT_GE(*reply, encodeTimeReply(before + 3600).substr(0, 10));
    // Comparing the strings compares the times: the fields have fixed widths, run from year to
    // millisecond with high bytes first, and std::string orders chars as unsigned.
    EXPECT_LE(*reply, encodeTimeReply(after + 3600).substr(0, 10));
    // Other messages on the channel get no answer; the link goes on.
    ASSERT_TRUE(client.sendMessage(Bytes({'D', 7})));
    // Sent without waiting in between, so no timeout is needed to see that the link still answers.
    ASSERT_TRUE(client.sendMessage(Bytes({'D', 0})));
    const auto second = client.receiveMessage();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->size(), 10u);
}

} // namespace
