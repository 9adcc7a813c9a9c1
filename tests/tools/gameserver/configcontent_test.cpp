// The title configurations of the content folder over the server's HTTPS
// side: each package under the MD5 of its bytes, nothing else, the newest
// title configuration named in client.cfg (never a newer table package of the
// same folder), changes of the folder seen at once, and scripted bodies for
// tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <httplib.h>

#include "base/config.h"
#include "configcontent.h"
#include "qvpackwriter.h"
#include "support/gameserver/testgameserver.h"
#include "support/testsupport.h"

using namespace GameServerTool;

namespace {

std::string ClientSetting(const std::string& file, const char* key)
{
    const std::string text = zztest::readFile(file);
    Qv::Config config;
    Qv::TextFileMessages messages;
    if (!config.load(Qv::PureString(text.c_str()), messages))
        return "(does not parse)";
    const Qv::ConfigValue* v = config.findConfigValue(key);
    if (!v)
        return "(missing)";
    const Qv::PureString t = v->getText();
    return std::string(t.chars() ? t.chars() : "", static_cast<size_t>(t.length()));
}

// A package of the members (name, text).
std::string Package(const std::vector<std::pair<std::string, std::string>>& members, Qv::u32 version = 3)
{
    std::vector<QvpTool::MemberDesc> list;
    for (const auto& [name, text] : members) {
        QvpTool::MemberDesc member;
        member.name = name;
        member.data.assign(text.begin(), text.end());
        list.push_back(std::move(member));
    }
    QvpTool::PackOptions options;
    options.version = version;
    std::vector<Qv::u8> out;
    EXPECT_TRUE(QvpTool::buildPackage(list, options, out));
    return std::string(out.begin(), out.end());
}

// A title configuration: the booster file the program reads, and its SKUs.
std::string TitleConfiguration(const std::string& boosters)
{
    return Package({{"mek_booster_config.cfg", boosters}, {"mek_booster_sku_config.cfg", "Boosters = [ ]\n"}});
}

// A store table's package: configuration files of its own, none of the
// title configuration's.
std::string TablePackage(const std::string& name)
{
    return Package({{"table.cfg", "Name = " + name + "\n"}, {"pictures/table.qvt", "not a picture"}});
}

// Sets a file's modification time to now plus the offset.
void Touch(const std::string& path, int secondsFromNow)
{
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
}

class ConfigContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zztest::writeFile(content + "/older.qvp", older));
        ASSERT_TRUE(zztest::writeFile(content + "/newer.qvp", newer));
        ASSERT_TRUE(zztest::writeFile(content + "/notes.txt", notes));
        Touch(content + "/older.qvp", -100);
        Touch(content + "/newer.qvp", -10);
        zztest::GameServerTestOptions options;
        options.settings.contentFolder = content;
        server = std::make_unique<zztest::TestGameServer>(options);
        ASSERT_TRUE(server->isRunning()) << server->startError();
    }

    httplib::Result Get(const std::string& path)
    {
        httplib::SSLClient client("127.0.0.1", server->server().httpsPort());
        client.set_ca_cert_path(server->clientSettings().caFile.c_str());
        client.enable_server_certificate_verification(true);
        return client.Get(path.c_str());
    }
    int Status(const std::string& path)
    {
        httplib::Result r = Get(path);
        return r ? r->status : -1;
    }

    zztest::TempDir temp;
    const std::string content = temp.path();
    const std::string older = TitleConfiguration("Boosters = [ { Code = older } ]\n");
    const std::string newer = TitleConfiguration("Boosters = [ { Code = newer } ]\n");
    const std::string notes = "not a package";
    std::unique_ptr<zztest::TestGameServer> server;
};

} // namespace

TEST(GameServerConfigContentDigest, KnownValues)
{
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ConfigContent::pathFor("0123"), "/config/config_0123.qvp");
}

TEST_F(ConfigContentTest, ServesEachPackageUnderItsDigestAndNothingElse)
{
    httplib::Result r = Get(ConfigContent::pathFor(md5Hex(older)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, older);
    r = Get(ConfigContent::pathFor(md5Hex(newer)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, newer);

    std::string upper = md5Hex(older);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string cases[] = {
        ConfigContent::pathFor(md5Hex(notes)),          // not a "*.qvp" file
        ConfigContent::pathFor(md5Hex("nothing")),       // no such package
        ConfigContent::pathFor(upper),                   // names are lower case
        "/config/older.qvp",                             // file names are not served
        "/config/config_" + md5Hex(older) + ".qvpx",
        "/config/config_" + md5Hex(older).substr(1) + ".qvp",
        "/config/",
    };
    for (const std::string& path : cases)
        EXPECT_EQ(Status(path), 404) << path;
}

TEST_F(ConfigContentTest, ClientSettingsNameTheNewestAndTheFolderIsReadAtEachRequest)
{
    const std::string https = "https://127.0.0.1:" + std::to_string(server->server().httpsPort());
    EXPECT_EQ(server->server().contentFolder(), content);
    EXPECT_EQ(ClientSetting(server->clientSettings().clientSettingsFile, "GameConfigURL"),
              https + ConfigContent::pathFor(md5Hex(newer)));
    EXPECT_EQ(server->server().gameConfigURL(), https + ConfigContent::pathFor(md5Hex(newer)));

    // A package added while the server runs is served and becomes the
    // newest; one replaced in place is served only under its new digest.
    const std::string latest = TitleConfiguration("Boosters = [ { Code = latest } ]\n");
    ASSERT_TRUE(zztest::writeFile(content + "/latest.qvp", latest));
    EXPECT_EQ(Status(ConfigContent::pathFor(md5Hex(latest))), 200);
    EXPECT_EQ(server->server().gameConfigURL(), https + ConfigContent::pathFor(md5Hex(latest)));
    ASSERT_TRUE(zztest::writeFile(content + "/older.qvp", "older, changed"));
    EXPECT_EQ(Status(ConfigContent::pathFor(md5Hex(older))), 404);
    EXPECT_EQ(Status(ConfigContent::pathFor(md5Hex("older, changed"))), 200);

    // A scripted body replaces what the folder would serve.
    const std::string scripted = ConfigContent::pathFor(md5Hex("anything"));
    server->server().setConfigOverride([scripted](const std::string& path, std::string& body) {
        if (path != scripted)
            return false;
        body = "foreign";
        return true;
    });
    httplib::Result r = Get(scripted);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "foreign");
    EXPECT_EQ(Status(ConfigContent::pathFor(md5Hex(newer))), 200);
}

TEST(GameServerConfigContentDefaults, ContentFolderInTheDataFolderAndNoURLWithoutPackages)
{
    zztest::TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    EXPECT_EQ(server.server().contentFolder(), server.dataFolder() + "/content");
    EXPECT_EQ(ClientSetting(server.clientSettings().clientSettingsFile, "GameConfigURL"), "");
    EXPECT_EQ(server.server().gameConfigURL(), "");
}

TEST_F(ConfigContentTest, ANewerTablePackageIsServedButNotPublished)
{
    // The build's content folder: the title configuration beside store
    // tables made after it.
    const std::string table = TablePackage("StoreTable1");
    ASSERT_TRUE(zztest::writeFile(content + "/StoreTable1.qvp", table));
    const std::string https = "https://127.0.0.1:" + std::to_string(server->server().httpsPort());
    EXPECT_EQ(server->server().gameConfigURL(), https + ConfigContent::pathFor(md5Hex(newer)));
    // The table stays reachable under its digest and from the mirrors.
    EXPECT_EQ(Status(ConfigContent::pathFor(md5Hex(table))), 200);
    httplib::Result r = Get("/mirror-files/m1/StoreTable1.qvp");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, table);
}

TEST(GameServerConfigContentFolder, OnlyTitleConfigurationsArePublished)
{
    zztest::TempDir temp;
    const ConfigContent content(temp.path());
    ASSERT_TRUE(zztest::writeFile(temp.file("StoreTable1.qvp"), TablePackage("StoreTable1")));
    ASSERT_TRUE(zztest::writeFile(temp.file("broken.qvp"), "Boosters = [ ]\n"));
    EXPECT_EQ(content.newestPath(), "");
    EXPECT_EQ(content.packages().size(), 2u);

    // The title configuration published, though both others are newer.
    const std::string config = TitleConfiguration("Boosters = [ ]\n");
    ASSERT_TRUE(zztest::writeFile(temp.file("OnlineConfig.qvp"), config));
    Touch(temp.file("OnlineConfig.qvp"), -100);
    EXPECT_EQ(content.newestPath(), ConfigContent::pathFor(md5Hex(config)));
}

TEST(GameServerConfigContentFolder, WhatCountsAsATitleConfiguration)
{
    const std::string good = TitleConfiguration("Boosters = [ ]\n");
    ASSERT_TRUE(isTitleConfiguration(good));

    // One byte of the member's text changed: the fingerprint no longer agrees.
    std::string altered = good;
    const size_t at = altered.find("Boosters");
    ASSERT_NE(at, std::string::npos);
    altered[at] = 'b';
    std::string longer = good;
    longer += '\0';
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"no bytes", ""},
        {"not a package", "Boosters = [ ]\n"},
        {"a table package", TablePackage("StoreTable1")},
        {"only the other booster file", Package({{"mek_booster_sku_config.cfg", "Boosters = [ ]\n"}})},
        {"the booster file in a folder", Package({{"config/mek_booster_config.cfg", "Boosters = [ ]\n"}})},
        {"a version 2 package (no fingerprint)", Package({{"mek_booster_config.cfg", "Boosters = [ ]\n"}}, 2)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte more than it states", longer},
        {"a changed byte", altered},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(isTitleConfiguration(c.bytes)) << c.what;
}
