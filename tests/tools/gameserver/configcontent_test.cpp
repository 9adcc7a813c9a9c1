// The title configurations of the content folder over the server's HTTPS
// side: each package under the MD5 of its bytes, nothing else, the newest one
// named in client.cfg, changes of the folder seen at once, and scripted
// bodies for tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <httplib.h>

#include "base/config.h"
#include "configcontent.h"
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
    const std::string older = "older package bytes";
    const std::string newer = "newer package bytes";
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
    ASSERT_TRUE(zztest::writeFile(content + "/latest.qvp", "latest"));
    EXPECT_EQ(Status(ConfigContent::pathFor(md5Hex("latest"))), 200);
    EXPECT_EQ(server->server().gameConfigURL(), https + ConfigContent::pathFor(md5Hex("latest")));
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
