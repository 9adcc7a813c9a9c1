// The server over real sockets: the three link types with the test's own
// bytes, TLS choices, the user channel as byte tables, accounts across a
// restart, file modes, limits, bad input and scripted faults.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <openssl/ssl.h>

#include <chrono>
#include <thread>

#include "accountstore.h"
#include "base/config.h"
#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"
#include "wirebytes.h"

using namespace GameServerTool;
using zztest::RawClient;
using zztest::TestGameServer;

namespace {

using gameservertest::bytes;

zztest::RawTlsOptions trusting(const TestGameServer& server)
{
    zztest::RawTlsOptions o;
    o.caFile = server.clientSettings().caFile;
    return o;
}

bool connectTo(RawClient& client, const TestGameServer& server, LinkType type)
{
    return client.connect(server.address(type), type, trusting(server));
}

int modeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return st.st_mode & 0777;
}

// Waits until the condition holds or two seconds have passed.
template <class F>
bool eventually(F condition)
{
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

} // namespace

TEST(GameServerLinks, KeepAliveAnsweredOnPlainAesAndTls)
{
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();

    RawClient plain;
    ASSERT_TRUE(connectTo(plain, server, LinkType::Plain)) << plain.error();
    ASSERT_TRUE(plain.sendWire(bytes({0x00, 0x02, 0x00, 0x55, 0x02})));
    const auto plainReply = plain.receiveWire(5);
    ASSERT_TRUE(plainReply);
    EXPECT_EQ(toHex(*plainReply), "0002004500");

    // The same padded to one block, each block AES-128 under the channel key.
    RawClient aes;
    ASSERT_TRUE(connectTo(aes, server, LinkType::Aes)) << aes.error();
    AesBlockCipher cipher(defaultChannelKey());
    std::string block = bytes({0x00, 0x0D, 0x0B, 0x55, 0x02}) + std::string(11, '\0');
    cipher.encrypt(reinterpret_cast<uint8_t*>(block.data()), block.size());
    ASSERT_TRUE(aes.sendWire(block));
    const auto aesReply = aes.receiveWire(16);
    ASSERT_TRUE(aesReply);
    std::string decrypted;
    AesBlockCipher(defaultChannelKey()).decryptStream(reinterpret_cast<const uint8_t*>(aesReply->data()), 16, decrypted);
    EXPECT_EQ(toHex(decrypted.substr(0, 5)), "000d0b4500");

    RawClient tls;
    ASSERT_TRUE(connectTo(tls, server, LinkType::Tls)) << tls.error();
    ASSERT_TRUE(tls.sendStream(bytes({0x00, 0x02, 0x00, 0x55, 0x02})));
    const auto tlsReply = tls.receiveMessage();
    ASSERT_TRUE(tlsReply);
    EXPECT_EQ(toHex(*tlsReply), "4500");
    EXPECT_EQ(tls.tlsVersion(), "TLSv1.3");
}

TEST(GameServerLinks, TlsChoices)
{
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();

    // A TLS-1.2-only client connects and is served.
    zztest::RawTlsOptions only12 = trusting(server);
    only12.minVersion = only12.maxVersion = TLS1_2_VERSION;
    RawClient client12;
    ASSERT_TRUE(client12.connect(server.address(LinkType::Tls), LinkType::Tls, only12)) << client12.error();
    EXPECT_EQ(client12.tlsVersion(), "TLSv1.2");
    ASSERT_TRUE(client12.sendMessage(bytes({0x55, 0x02})));
    EXPECT_TRUE(client12.receiveMessage());

    // A client that trusts another CA (another server's) fails its handshake.
    TestGameServer other;
    ASSERT_TRUE(other.isRunning());
    zztest::RawTlsOptions wrongCa;
    wrongCa.caFile = other.clientSettings().caFile;
    RawClient stranger;
    EXPECT_FALSE(stranger.connect(server.address(LinkType::Tls), LinkType::Tls, wrongCa));
    // So does one that trusts no CA at all.
    RawClient untrusting;
    EXPECT_FALSE(untrusting.connect(server.address(LinkType::Tls), LinkType::Tls, zztest::RawTlsOptions{}));

    // The server goes on serving after the failed handshakes.
    RawClient again;
    ASSERT_TRUE(connectTo(again, server, LinkType::Tls)) << again.error();
}

TEST(GameServerLinks, TlsVersionsOfferedAndCertificateNamesAreTestChoices)
{
    zztest::GameServerTestOptions tls13;
    tls13.tlsMinVersion = TLS1_3_VERSION;
    TestGameServer only13(tls13);
    ASSERT_TRUE(only13.isRunning()) << only13.startError();
    zztest::RawTlsOptions only12 = trusting(only13);
    only12.maxVersion = TLS1_2_VERSION;
    RawClient client12;
    EXPECT_FALSE(client12.connect(only13.address(LinkType::Tls), LinkType::Tls, only12));

    zztest::GameServerTestOptions otherName;
    otherName.certificateNames = "DNS:other.example";
    TestGameServer misnamed(otherName);
    ASSERT_TRUE(misnamed.isRunning()) << misnamed.startError();
    RawClient byAddress;
    EXPECT_FALSE(byAddress.connect(misnamed.address(LinkType::Tls), LinkType::Tls, trusting(misnamed)));
    zztest::RawTlsOptions byName = trusting(misnamed);
    byName.expectedHost = "other.example";
    RawClient named;
    EXPECT_TRUE(named.connect(misnamed.address(LinkType::Tls), LinkType::Tls, byName)) << named.error();
}

TEST(GameServerUsers, SetTitleRegisterSignInAndOutAsByteTables)
{
    zztest::GameServerTestOptions options;
    options.settings.locationCountry = "DE";
    options.settings.locationRegion = "Here";
    options.settings.titleValue = 7;
    options.settings.titleText = "hello";
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient client;
    ASSERT_TRUE(connectTo(client, server, LinkType::Tls)) << client.error();

    // Set title: 55 05, s1 title, u8 5, u64 device id, s1 language.
    ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x05, 2, 'Z', 'Z', 5, 0, 0, 0, 0, 0, 0, 0x30, 0x39, 5, 'u', 's', '-',
                                          'e', 'n'})));
    auto reply = client.receiveMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(*reply), "5500" "024445" "0448657265" "00000007" "0568656c6c6f");

    // Register a device account: 55 00 10, s1 name, s1 title, u8 9, s1 id,
    // s1 password, s2 info, u8 5, u8 1.
    const std::string reg = bytes({0x55, 0x00, 0x10, 7, 'G', 'u', 'e', 's', 't', '4', '2', 2, 'Z', 'Z', 9, 2, '4', '2',
                                   6, 'm', 'i', 'v', 'r', 'e', 't', 0, 15}) +
                            "{\"Common\":\"42\"}" + bytes({5, 1});
    ASSERT_TRUE(client.sendMessage(reg));
    reply = client.receiveMessage();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 2u + 8 + 1 + 32);
    EXPECT_EQ(toHex(reply->substr(0, 2)), "5500");
    uint64_t userId = 0;
    ByteReader(reply->substr(2, 8)).u64(userId);
    ASSERT_NE(userId, 0u);
    EXPECT_EQ(uint8_t((*reply)[10]), 32);
    const std::string key = reply->substr(11);
    EXPECT_EQ(key, server.userKey(userId));

    // The same identity again: 64 with the same id and key.
    ASSERT_TRUE(client.sendMessage(reg));
    const auto again = client.receiveMessage();
    ASSERT_TRUE(again);
    EXPECT_EQ(toHex(again->substr(0, 2)), "5540");
    EXPECT_EQ(again->substr(2), reply->substr(2));

    // Sign in: 55 01 10, 0E 05, s1 title, s1 version, u64 id, s1 key, s1 name,
    // s1 auth id, u64 device, u8 5, s1 language, u8 7, u8 1, u8 0.
    ByteWriter w;
    w.raw(bytes({0x55, 0x01, 0x10, 0x0E, 0x05, 2, 'Z', 'Z', 2, '7', '4'}));
    w.u64(userId);
    w.s1(key);
    w.raw(bytes({7, 'G', 'u', 'e', 's', 't', '4', '2', 2, '4', '2', 0, 0, 0, 0, 0, 0, 0x30, 0x39, 5, 2, 'e', 'n', 7, 1,
                 0}));
    const std::string signin = w.take();
    ASSERT_TRUE(client.sendMessage(signin));
    reply = client.receiveMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(*reply), "5500" "0747756573743432" "00");

    // Sign out (55 06) has no reply; the next keep-alive still gets 45 00.
    ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x06})));
    ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x02})));
    reply = client.receiveMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(*reply), "4500");

    // Disconnect (55 03): the server closes the link.
    ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x03})));
    EXPECT_TRUE(client.waitClosed());

    // The server kept every body it received, in order, for the test to check.
    const auto received = server.receivedMessages();
    ASSERT_EQ(received.size(), 7u);
    EXPECT_EQ(received[1].body, reg);
    EXPECT_EQ(received[3].body, signin);
    EXPECT_EQ(toHex(received[6].body), "5503");
    EXPECT_EQ(received[6].linkType, LinkType::Tls);
    EXPECT_EQ(received[6].connection, received[0].connection);
}

TEST(GameServerUsers, SignInOutcomes)
{
    zztest::GameServerTestOptions options;
    options.settings.maxSignedInLinksPerUser = 2;
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient first;
    ASSERT_TRUE(connectTo(first, server, LinkType::Plain));
    const zztest::SignedInUser user = zztest::registerAndSignIn(first, "1001");
    ASSERT_EQ(user.registerResult, 0);
    ASSERT_EQ(user.signinResult, 0);

    struct Case {
        const char* what;
        uint64_t userId;
        std::string key;
        uint8_t oneShot;
        int expected;
    };
    const Case cases[] = {
        {"wrong key", user.userId, std::string(32, '0'), 0, 67},
        {"key cut short", user.userId, user.key.substr(0, 31), 0, 67},
        {"unknown id", user.userId + 1000, user.key, 0, 66},
        {"id 0", 0, user.key, 0, 66},
        {"id beyond the database's range", ~uint64_t(0), user.key, 0, 66},
        {"right key", user.userId, user.key, 0, 0},
    };
    for (const Case& c : cases) {
        RawClient client;
        ASSERT_TRUE(connectTo(client, server, LinkType::Aes)) << c.what;
        ASSERT_TRUE(client.sendMessage(zztest::signinMessage(c.userId, c.key, "Guest1001", "1001", c.oneShot)));
        const auto reply = client.receiveMessage();
        ASSERT_TRUE(reply) << c.what;
        ASSERT_GE(reply->size(), 2u) << c.what;
        EXPECT_EQ(uint8_t((*reply)[1]), c.expected) << c.what;
    }

    // With at most two signed-in links per user, first and second are in, a
    // third gets 69; after a sign-out it gets in.
    ASSERT_TRUE(eventually([&] { return server.linkCount() == 1; }));
    RawClient second, third;
    ASSERT_TRUE(connectTo(second, server, LinkType::Plain));
    ASSERT_TRUE(second.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "1001")));
    ASSERT_EQ(toHex(second.receiveMessage().value_or("").substr(0, 2)), "5500");
    ASSERT_TRUE(connectTo(third, server, LinkType::Plain));
    ASSERT_TRUE(third.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "1001")));
    EXPECT_EQ(toHex(third.receiveMessage().value_or("")), "5545");
    ASSERT_TRUE(second.sendMessage(bytes({0x55, 0x06})));
    ASSERT_TRUE(third.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "1001")));
    EXPECT_EQ(toHex(third.receiveMessage().value_or("").substr(0, 2)), "5500");

    // Disabled: 70, until a sign-in with the one-shot flag 1 clears it.
    ASSERT_TRUE(server.setAccountDisabled(user.userId, true));
    second.sendMessage(bytes({0x55, 0x06}));
    third.sendMessage(bytes({0x55, 0x06}));
    first.close();
    RawClient fourth;
    ASSERT_TRUE(connectTo(fourth, server, LinkType::Tls));
    ASSERT_TRUE(fourth.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "1001", 0)));
    EXPECT_EQ(toHex(fourth.receiveMessage().value_or("")), "5546");
    ASSERT_TRUE(fourth.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "1001", 1)));
    EXPECT_EQ(toHex(fourth.receiveMessage().value_or("").substr(0, 2)), "5500");
    ASSERT_TRUE(fourth.sendMessage(bytes({0x55, 0x06})));
    ASSERT_TRUE(fourth.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "1001", 0)));
    EXPECT_EQ(toHex(fourth.receiveMessage().value_or("").substr(0, 2)), "5500");
}

// A device id is no secret: a device account is found again only with the
// password it was made with (each device draws its own), never with the
// shared setting or a guess; nor does a board's user id sign in without the
// key. Accounts made before the per-device passwords keep the shared one.
TEST(GameServerUsers, DeviceAccountsNeedTheirOwnPassword)
{
    zztest::TempDir folder;
    zztest::GameServerTestOptions options;
    options.dataFolder = folder.file("data");
    uint64_t legacyId = 0;
    {
        TestGameServer server(options);
        ASSERT_TRUE(server.isRunning()) << server.startError();
    }
    {
        // An account of the schema before: its identity keeps no proof.
        GameServerTool::AccountStore store;
        std::string error;
        ASSERT_TRUE(store.open(options.dataFolder + "/accounts.db", error)) << error;
        ASSERT_EQ(store.registerIdentity(9, "1234", "Old", legacyId), GameServerTool::AccountStore::Outcome::Done);
    }
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient victim;
    ASSERT_TRUE(connectTo(victim, server, LinkType::Plain));
    ASSERT_TRUE(victim.sendMessage(zztest::registerMessage("Player7", "T", 9, "77", "drawn-secret", "{}")));
    const auto made = victim.receiveMessage();
    ASSERT_TRUE(made);
    ASSERT_EQ(toHex(made->substr(0, 2)), "5500");
    GameServerTool::ByteReader r(std::string_view(*made).substr(2));
    uint64_t victimId = 0;
    std::string victimKey;
    ASSERT_TRUE(r.u64(victimId) && r.s1(victimKey));

    // The take-over: the id (or a name holding it) read from a board.
    RawClient thief;
    ASSERT_TRUE(connectTo(thief, server, LinkType::Plain));
    for (const char* password : {"mivret", "guess", "", "drawn-secret "}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(thief.sendMessage(zztest::registerMessage("Thief", "T", 9, "77", password, "{}")));
        EXPECT_EQ(toHex(thief.receiveMessage().value_or("")), "5543");
    }
    ASSERT_TRUE(thief.sendMessage(zztest::signinMessage(victimId, std::string(32, '0'), "Thief", "77")));
    EXPECT_EQ(toHex(thief.receiveMessage().value_or("").substr(0, 2)), "5543");
    // The owner's own password finds the account again.
    ASSERT_TRUE(victim.sendMessage(zztest::registerMessage("Player7", "T", 9, "77", "drawn-secret", "{}")));
    const auto again = victim.receiveMessage();
    ASSERT_TRUE(again);
    EXPECT_EQ(toHex(again->substr(0, 2)), "5540");
    EXPECT_EQ(again->substr(again->size() - 32), victimKey);
    // The account of before: the shared setting, nothing else.
    ASSERT_TRUE(thief.sendMessage(zztest::registerMessage("G", "T", 9, "1234", "guess", "{}")));
    EXPECT_EQ(toHex(thief.receiveMessage().value_or("")), "5543");
    ASSERT_TRUE(victim.sendMessage(zztest::registerMessage("G", "T", 9, "1234", "mivret", "{}")));
    EXPECT_EQ(toHex(victim.receiveMessage().value_or("").substr(0, 2)), "5540");
    for (const std::string& line : server.logLines())
        EXPECT_EQ(line.find("drawn-secret"), std::string::npos) << line;

    RawClient client;
    ASSERT_TRUE(connectTo(client, server, LinkType::Plain));
    // Other account types carry no device password.
    ASSERT_TRUE(client.sendMessage(zztest::registerMessage("G", "T", 11, "77|iOS", "token", "[]")));
    EXPECT_EQ(toHex(client.receiveMessage().value_or("").substr(0, 2)), "5500");
    // The same id under another type is another identity.
    ASSERT_TRUE(client.sendMessage(zztest::registerMessage("G", "T", 9, "77|iOS", "mivret", "{}")));
    EXPECT_EQ(toHex(client.receiveMessage().value_or("").substr(0, 2)), "5500");
}

TEST(GameServerUsers, AccountsSurviveARestartAndFilesArePrivate)
{
    zztest::TempDir folder;
    zztest::GameServerTestOptions options;
    options.dataFolder = folder.file("data");
    zztest::SignedInUser user;
    std::string caBefore;
    {
        TestGameServer server(options);
        ASSERT_TRUE(server.isRunning()) << server.startError();
        RawClient client;
        ASSERT_TRUE(connectTo(client, server, LinkType::Tls));
        user = zztest::registerAndSignIn(client, "555");
        ASSERT_EQ(user.signinResult, 0);
        caBefore = zztest::readFile(server.clientSettings().caFile);
    }
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient client;
    ASSERT_TRUE(connectTo(client, server, LinkType::Tls)) << client.error();
    ASSERT_TRUE(client.sendMessage(zztest::signinMessage(user.userId, user.key, "G", "555")));
    EXPECT_EQ(toHex(client.receiveMessage().value_or("").substr(0, 2)), "5500");
    ASSERT_TRUE(client.sendMessage(zztest::registerMessage("G", "T", 9, "555", "mivret", "{}")));
    const auto reply = client.receiveMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(reply->substr(0, 2)), "5540");
    EXPECT_EQ(reply->substr(reply->size() - 32), user.key);
    // The CA is made once and kept.
    EXPECT_EQ(zztest::readFile(server.clientSettings().caFile), caBefore);

    EXPECT_EQ(modeOf(options.dataFolder), 0700);
    for (const char* name : {"accounts.db", "server.secret", "ca-key.pem", "ca.pem", "server-key.pem", "server.pem",
                             "client.cfg"})
        EXPECT_EQ(modeOf(options.dataFolder + "/" + name), 0600) << name;
}

TEST(GameServerUsers, ClientSettingsFileNamesTheServer)
{
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    const auto client = server.clientSettings();
    const std::string text = zztest::readFile(client.clientSettingsFile);
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qv::PureString(text.c_str()), messages));
    auto value = [&](const char* key) {
        const Qv::PureString t = config.findValue(key);
        return std::string(t.chars() ? t.chars() : "", static_cast<size_t>(t.length()));
    };
    EXPECT_EQ(value("GameServer"), client.tlsAddress);
    EXPECT_EQ(value("ProbeAddress"), client.plainAddress);
    EXPECT_EQ(value("CAFile"), "ca.pem");
    EXPECT_EQ(server.dataFolder() + "/" + value("CAFile"), client.caFile);
    EXPECT_EQ(client.addressForConnectionType(3), client.tlsAddress);
    EXPECT_EQ(client.addressForConnectionType(1), client.aesAddress);
    // The error-report form listens where the file says, and the client is
    // told the network type that lets it reconnect without a default route.
    EXPECT_EQ(value("ErrorReportHost"), "https://127.0.0.1:" + std::to_string(server.server().httpsPort()));
    EXPECT_GT(server.server().httpsPort(), 0);
    EXPECT_EQ(value("NetworkType"), "2");
}

TEST(GameServerRobustness, BadInputClosesOnlyThatLink)
{
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient bystander;
    ASSERT_TRUE(connectTo(bystander, server, LinkType::Plain));

    struct Case {
        const char* what;
        LinkType type;
        std::string stream;
        const char* logged;
    };
    const Case cases[] = {
        {"pad count 16", LinkType::Plain, bytes({0x00, 0x20, 0x10}), "invalid frame header"},
        {"length 0", LinkType::Plain, bytes({0x00, 0x00, 0x00}), "invalid frame header"},
        {"user message without command", LinkType::Plain, encodeFrame("U", false), "without a command"},
        {"unknown user command", LinkType::Aes, encodeFrame("U\x09", true), "unknown user command 9"},
        {"register cut short", LinkType::Tls, encodeFrame(bytes({0x55, 0x00, 0x10, 5, 'a'}), false),
         "register that does not parse"},
        {"sign-in cut short", LinkType::Plain, encodeFrame(bytes({0x55, 0x01, 0x10, 0x0E}), false),
         "sign-in that does not parse"},
        {"set title cut short", LinkType::Plain, encodeFrame(bytes({0x55, 0x05, 9, 'a'}), false),
         "set title that does not parse"},
    };
    for (const Case& c : cases) {
        RawClient client;
        ASSERT_TRUE(connectTo(client, server, c.type)) << c.what;
        ASSERT_TRUE(client.sendStream(c.stream)) << c.what;
        EXPECT_TRUE(client.waitClosed()) << c.what;
        EXPECT_TRUE(eventually([&] {
            for (const std::string& line : server.logLines())
                if (line.find(c.logged) != std::string::npos)
                    return true;
            return false;
        })) << c.what;
    }
    // Garbage on the TLS port before any handshake.
    RawClient raw;
    ASSERT_TRUE(raw.connect(server.address(LinkType::Tls), LinkType::Plain));
    ASSERT_TRUE(raw.sendWire(std::string(64, '\x17')));
    EXPECT_TRUE(raw.waitClosed());

    // Messages of channels it does not serve yet are dropped without a close.
    ASSERT_TRUE(bystander.sendMessage("D\x00"));
    ASSERT_TRUE(bystander.sendMessage(bytes({0x55, 0x02})));
    EXPECT_EQ(toHex(bystander.receiveMessage().value_or("")), "4500");
}

TEST(GameServerRobustness, SecretsNeverReachTheLog)
{
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient client;
    ASSERT_TRUE(connectTo(client, server, LinkType::Plain));
    const zztest::SignedInUser user = zztest::registerAndSignIn(client, "987654321");
    ASSERT_EQ(user.signinResult, 0);
    ASSERT_TRUE(client.sendMessage(zztest::signinMessage(user.userId, "wrong-key-text", "G", "987654321")));
    client.receiveMessage();
    ASSERT_TRUE(client.sendMessage(zztest::registerMessage("G", "T", 9, "987654321", "not-the-password", "{}")));
    client.receiveMessage();
    const auto lines = server.logLines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        for (const std::string& secret :
             {user.key, std::string("wrong-key-text"), std::string("987654321"), std::string("mivret"),
              std::string("not-the-password")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST(GameServerRobustness, LimitsOfLinksAndIdleTime)
{
    zztest::GameServerTestOptions options;
    options.settings.maxLinks = 2;
    options.settings.idleSeconds = 1;
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient a, b, c;
    ASSERT_TRUE(connectTo(a, server, LinkType::Plain));
    ASSERT_TRUE(connectTo(b, server, LinkType::Aes));
    ASSERT_TRUE(eventually([&] { return server.linkCount() == 2; }));
    ASSERT_TRUE(c.connect(server.address(LinkType::Plain), LinkType::Plain));
    EXPECT_TRUE(c.waitClosed(2000));
    // Silent links are closed once idle; a link that keeps talking is not.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(a.sendMessage(bytes({0x55, 0x02})));
        ASSERT_TRUE(a.receiveMessage());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(b.waitClosed(3000));
    ASSERT_TRUE(a.sendMessage(bytes({0x55, 0x02})));
    EXPECT_TRUE(a.receiveMessage());
}

TEST(GameServerRobustness, AClientThatStopsReadingIsDropped)
{
    zztest::GameServerTestOptions options;
    options.settings.maxPendingOutput = 64 * 1024;
    options.settings.locationRegion = std::string(64, 'r');
    options.settings.titleText = std::string(128, 't');
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    RawClient reader, stalled;
    ASSERT_TRUE(connectTo(reader, server, LinkType::Plain));
    stalled.setReceiveBuffer(4096);
    ASSERT_TRUE(connectTo(stalled, server, LinkType::Plain));
    // Set titles in bulk (each answer some 200 bytes, more than the system's
    // buffers hold in all), never reading the answers: once what waits for
    // the client passes the limit the link is closed.
    const std::string one = encodeFrame(zztest::setTitleMessage("T", 1, "en"), false);
    std::string burst;
    for (int i = 0; i < 5000; ++i)
        burst += one;
    for (int round = 0; round < 10 && stalled.sendWire(burst); ++round) {
    }
    EXPECT_TRUE(eventually([&] {
        for (const std::string& line : server.logLines())
            if (line.find("does not read its replies") != std::string::npos)
                return true;
        return false;
    }));
    // A client that reads its answers is not affected.
    ASSERT_TRUE(reader.sendMessage(bytes({0x55, 0x02})));
    EXPECT_EQ(toHex(reader.receiveMessage().value_or("")), "4500");
}

TEST(GameServerFaults, ScriptedPerConnectionAndPerCommand)
{
    using Kind = FaultAction::Kind;
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();

    // Per command: the keep-alive of every link answers with code 9.
    zztest::GameServerFaultRule code;
    code.command = CmdKeepAlive;
    code.action.kind = Kind::ResultCode;
    code.action.code = 9;
    code.uses = 1;
    server.addFault(code);
    RawClient client;
    ASSERT_TRUE(connectTo(client, server, LinkType::Plain));
    ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x02})));
    EXPECT_EQ(toHex(client.receiveMessage().value_or("")), "4509");
    // Used up: the next is answered as usual.
    ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x02})));
    EXPECT_EQ(toHex(client.receiveMessage().value_or("")), "4500");

    // A sign-in answered with a result code of the test's choice.
    zztest::GameServerFaultRule refuse;
    refuse.command = CmdSignin;
    refuse.action.kind = Kind::ResultCode;
    refuse.action.code = ResultTooManyConnections;
    refuse.uses = 1;
    server.addFault(refuse);
    const zztest::SignedInUser user = zztest::registerAndSignIn(client, "31");
    EXPECT_EQ(user.registerResult, 0);
    EXPECT_EQ(user.signinResult, 69);

    struct Case {
        const char* what;
        Kind kind;
        size_t bytes;
        LinkType type;
    };
    const Case cases[] = {
        {"silence", Kind::Silence, 0, LinkType::Tls},
        {"close", Kind::Close, 0, LinkType::Plain},
        {"garbage", Kind::Garbage, 7, LinkType::Plain},
        {"cut reply", Kind::CutReply, 4, LinkType::Aes},
    };
    for (const Case& c : cases) {
        server.clearFaults();
        RawClient probe;
        ASSERT_TRUE(connectTo(probe, server, c.type)) << c.what;
        // The rule names this very connection: the link count tells its number.
        zztest::GameServerFaultRule rule;
        rule.linkType = static_cast<int>(c.type);
        rule.channel = 'U';
        rule.command = CmdSetTitle;
        rule.action.kind = c.kind;
        rule.action.bytes = c.bytes;
        server.addFault(rule);
        ASSERT_TRUE(probe.sendMessage(zztest::setTitleMessage("T", 1, "en"))) << c.what;
        switch (c.kind) {
        case Kind::Silence:
            EXPECT_FALSE(probe.receiveMessage(300)) << c.what;
            break;
        case Kind::Close:
            EXPECT_TRUE(probe.waitClosed()) << c.what;
            break;
        case Kind::Garbage: {
            const auto wire = probe.receiveWire(7);
            ASSERT_TRUE(wire) << c.what;
            break;
        }
        case Kind::CutReply: {
            // One whole block of the reply's frame and nothing more.
            const auto wire = probe.receiveWire(16);
            ASSERT_TRUE(wire) << c.what;
            EXPECT_FALSE(probe.receiveWire(1, 300)) << c.what;
            break;
        }
        default:
            break;
        }
    }

    // Per connection, from its accept: silent (not even a TLS handshake), or closed.
    server.clearFaults();
    zztest::GameServerFaultRule mute;
    mute.channel = 0;
    mute.action.kind = Kind::Silence;
    mute.uses = 1;
    server.addFault(mute);
    RawClient silent;
    ASSERT_TRUE(silent.connect(server.address(LinkType::Plain), LinkType::Plain));
    ASSERT_TRUE(silent.sendMessage(bytes({0x55, 0x02})));
    EXPECT_FALSE(silent.receiveMessage(300));
    zztest::GameServerFaultRule shut;
    shut.channel = 0;
    shut.action.kind = Kind::Close;
    shut.uses = 1;
    server.addFault(shut);
    RawClient closed;
    ASSERT_TRUE(closed.connect(server.address(LinkType::Plain), LinkType::Plain));
    EXPECT_TRUE(closed.waitClosed());
}

TEST(GameServerFaults, EchoRuleSendsMessagesBackOnTheirChannelOnly)
{
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    server.echoChannel('T');
    for (LinkType type : {LinkType::Plain, LinkType::Aes, LinkType::Tls}) {
        SCOPED_TRACE(linkTypeName(type));
        RawClient client;
        ASSERT_TRUE(connectTo(client, server, type)) << client.error();
        // The shortest body, one that needs the most padding on AES links, and
        // a large one spread over many reads and TLS records.
        std::string large(60000, '\0');
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>(i * 7 + 1);
        large[0] = 'T';
        const std::string bodies[] = {"T", "T" + std::string(17, 'x'), large};
        for (const std::string& body : bodies)
            ASSERT_TRUE(client.sendMessage(body));
        for (const std::string& body : bodies) {
            const auto echoed = client.receiveMessage();
            ASSERT_TRUE(echoed);
            EXPECT_TRUE(*echoed == body) << echoed->size() << " bytes back for " << body.size();
        }
        // Other channels stay unserved, the user channel is served as before.
        ASSERT_TRUE(client.sendMessage("X1"));
        ASSERT_TRUE(client.sendMessage(bytes({0x55, 0x02})));
        EXPECT_EQ(toHex(client.receiveMessage().value_or("")), "4500");
    }
    // Without the rule nothing comes back on the channel.
    server.clearFaults();
    RawClient client;
    ASSERT_TRUE(connectTo(client, server, LinkType::Plain));
    ASSERT_TRUE(client.sendMessage("T1"));
    EXPECT_FALSE(client.receiveMessage(300));
}

TEST(GameServerSettings, SettingsFileOverDefaults)
{
    zztest::TempDir folder;
    const std::string path = folder.file("gameserver.cfg");
    std::vector<std::string> log;
    auto sink = [&](const std::string& line) { log.push_back(line); };

    ASSERT_TRUE(zztest::writeFile(path, "ChannelKey = \"000102030405060708090a0b0c0d0e0f\"\n"
                                        "MaxLinks = 16\nIdleSeconds = 5\nLocationCountry = \"FI\"\n"
                                        "MaxUploadBytes = 1000\nMaxOpenTransactionsPerLink = 3\n"));
    ServerSettings settings;
    EXPECT_TRUE(loadSettingsFile(path, settings, sink));
    EXPECT_EQ(settings.channelKey[15], 0x0f);
    EXPECT_EQ(settings.maxLinks, 16);
    EXPECT_EQ(settings.maxUploadBytes, 1000u);
    EXPECT_EQ(settings.maxOpenTransactionsPerLink, 3);
    EXPECT_EQ(settings.idleSeconds, 5.0);
    EXPECT_EQ(settings.locationCountry, "FI");
    EXPECT_TRUE(log.empty());

    // Invalid values keep their defaults, one line each naming the file and
    // the key but not the value.
    ASSERT_TRUE(zztest::writeFile(path, "ChannelKey = \"secretbutshort\"\nMaxLinks = lots\nLocationCountry = "
                                        "\"TOOLONG\"\nDevicePassword = \"pw2\"\nMaxUploadBytes = 0\n"));
    ServerSettings defaults, loaded;
    log.clear();
    EXPECT_TRUE(loadSettingsFile(path, loaded, sink));
    EXPECT_EQ(loaded.channelKey, defaults.channelKey);
    EXPECT_EQ(loaded.maxLinks, defaults.maxLinks);
    EXPECT_EQ(loaded.locationCountry, defaults.locationCountry);
    EXPECT_EQ(loaded.devicePassword, "pw2");
    EXPECT_EQ(loaded.maxUploadBytes, defaults.maxUploadBytes);
    ASSERT_EQ(log.size(), 4u);
    for (const std::string& line : log) {
        EXPECT_NE(line.find(path), std::string::npos) << line;
        EXPECT_EQ(line.find("secretbutshort"), std::string::npos) << line;
    }

    // A file that does not parse: one line, every default stays; none: fine.
    ASSERT_TRUE(zztest::writeFile(path, "MaxLinks = [ 1 2\n"));
    ServerSettings broken;
    log.clear();
    EXPECT_FALSE(loadSettingsFile(path, broken, sink));
    EXPECT_EQ(broken.maxLinks, defaults.maxLinks);
    EXPECT_EQ(log.size(), 1u);
    log.clear();
    EXPECT_TRUE(loadSettingsFile(folder.file("missing.cfg"), broken, sink));
    EXPECT_TRUE(log.empty());
}

TEST(GameServerSettings, TheChannelKeyIsASetting)
{
    zztest::GameServerTestOptions options;
    ASSERT_TRUE(parseKeyHex("00112233445566778899aabbccddeeff", options.settings.channelKey));
    TestGameServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.startError();
    EXPECT_EQ(server.clientSettings().channelKeyHex, "00112233445566778899aabbccddeeff");
    RawClient right;
    ASSERT_TRUE(right.connect(server.address(LinkType::Aes), LinkType::Aes, {}, options.settings.channelKey));
    ASSERT_TRUE(right.sendMessage(bytes({0x55, 0x02})));
    EXPECT_EQ(toHex(right.receiveMessage().value_or("")), "4500");
    // The built-in key gives garbage headers: the link is closed.
    RawClient wrong;
    ASSERT_TRUE(wrong.connect(server.address(LinkType::Aes), LinkType::Aes));
    ASSERT_TRUE(wrong.sendMessage(bytes({0x55, 0x02})));
    EXPECT_TRUE(wrong.waitClosed());
}
