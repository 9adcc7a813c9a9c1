// The remote data package and its records: preview tables, offer-id sets,
// dates, tournaments, bundles, the title configuration and the handler that
// checks and applies packages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "applet.h"
#include "bundle_definition.h"
#include "game_config.h"
#include "game_flow.h"
#include "platform_glue.h"
#include "preview_table_info.h"
#include "table_info_holder.h"
#include "qvpackwriter.h"
#include "shelltest.h"
#include "voz_download.h"
#include "voz_handler.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "base/config.h"
#include "base/crc32.h"
#include "render/bitmaprepository.h"
#include "render/flowmanager.h"
#include "render/texture.h"
#include "support/logcapture.h"
#include "support/net/testserver.h"
#include "support/testsupport.h"

namespace {

// Feeds configuration texts, packages built in memory and scripted server replies to the
// remote-data code, and checks what it builds, keeps or refuses. Built turns a text into objects,
// which needs the class registry that ensureRti sets up. The fixtures build on each other:
// RemoteRecords sets the title id, RemoteHandler adds a handler and counts its change events, and
// RemoteDownload adds a local HTTPS server and the cached files. Some tests change the globals
// gVOZHandler, gGameConfig and gApplet and put them back at the end, since the tests that follow
// share them.
void ensureRti()
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
}

// Builds the objects of a configuration text (refusing, as outside data).
struct Built {
    Qv::Config config;
    cConfigSerializer serializer;

    explicit Built(const char* text, bool refusing = true)
    {
        Qv::TextFileMessages messages;
        // EXPECT and not ASSERT, because the fatal macros return from the function and cannot be
        // used in a constructor. The parser's messages are printed when the text does not load.
        EXPECT_TRUE(config.load(Qv::PureString(text), messages)) << messages.getText().chars();
        serializer.SetRefusing(refusing);
        serializer.Create(config);
    }
    ~Built()
    {
        // Built owns the root objects and deletes them here. A test that keeps one longer has to
        // take it out of the root list first, as the bundle test does.
        for (cObjectPtr object : serializer.GetRoots())
            object.Delete();
    }
    template<class T>
    T* root(int i) const
    {
        // The index follows the order of the objects in the text. A plain constant such as KIND
        // does not count as a root.
        return serializer.GetRoots()[i].Cast<T>();
    }
};

class RemoteRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureRti();
        // The title id chooses the offer list that is read: with SAMPLE it is the key
        // OfferIDs_SAMPLE, and lists with another ending are passed over.
        gGameConfig.TitleID = Qv::PureString("SAMPLE");
    }
    void TearDown() override { gGameConfig.TitleID = Qv::String(); }
};

TEST_F(RemoteRecords, AGroupTakesItsCategoryInTheTopByteInEitherKeyOrder)
{
    Built built("A = { Class = cPreviewTableInfo IsGroup = 1 GuiCategory = 3 }\n"
                "B = { Class = cPreviewTableInfo GuiCategory = 3 IsGroup = 1 }\n"
                "C = { Class = cPreviewTableInfo GuiCategory = 3 ContextID = 7 }\n");
    ASSERT_EQ(built.serializer.GetRoots().getCount(), 3);
    // 3 << 24 puts the category into the top byte. A has IsGroup before GuiCategory and B after
    // it, so the id cannot be worked out while a single key is being read. C is no group and keeps
    // its own 7.
    EXPECT_EQ(built.root<cPreviewTableInfo>(0)->ContextID, 3 << 24);
    EXPECT_EQ(built.root<cPreviewTableInfo>(1)->ContextID, 3 << 24);
    EXPECT_EQ(built.root<cPreviewTableInfo>(2)->ContextID, 7);
    // GUIIndex -1 becomes the context id.
    EXPECT_EQ(built.root<cPreviewTableInfo>(2)->GUIIndex, 7);
}

TEST_F(RemoteRecords, DefaultsAndColours)
{
    // 16744448 is 0xFF8000 in decimal, so both notations must give the same colour: red 255 / 255,
    // green 128 / 255 and blue 0.
    Built built("A = { Class = cPreviewTableInfo SkinColor1 = 0xFF8000 SkinColor2 = 16744448 CRC = 0x10 }\n"
                "B = { Class = cPreviewTableInfo }\n");
    const cPreviewTableInfo* a = built.root<cPreviewTableInfo>(0);
    for (const float* colour : {a->SkinColor1, a->SkinColor2}) {
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_EQ(colour[1], 128.0f / 255.0f);
        EXPECT_EQ(colour[2], 0.0f);
    }
    EXPECT_EQ(a->CRC, 16u);
    const cPreviewTableInfo* b = built.root<cPreviewTableInfo>(1);
    // From here on the values are those of a record that sets no key at all.
    EXPECT_EQ(b->SkinColor1[1], 140.0f / 255.0f);
    EXPECT_EQ(b->AllTimeLBID, -1);
    EXPECT_EQ(b->WeeklyLBID, -1);
    EXPECT_EQ(b->MultiLBID, -1);
    EXPECT_EQ(b->ExtraLBID, -1);
    EXPECT_EQ(b->CRC, 0u);
    EXPECT_TRUE(b->Announced);
    EXPECT_EQ(b->RequiredAppVersion, 1);
    EXPECT_EQ(b->DownloadSize, 50);
    // Without a date the pointer stays null, and IsNew must answer false instead of reading
    // through it.
    EXPECT_EQ(b->New, nullptr);
    EXPECT_FALSE(b->IsNew());
}

TEST_F(RemoteRecords, NewUntilItsDayAndTournamentsOnBothEnds)
{
    // "New" inline and as a reference to a date defined elsewhere (a copy is
    // kept, so dropping the top-level date leaves nothing dangling).
    Built built("D = { Class = cDate Year = 2026 Month = 3 Day = 10 }\n"
                "A = { Class = cPreviewTableInfo New = { Class = cDate Year = 2026 Month = 3 Day = 10 } }\n"
                "B = { Class = cPreviewTableInfo New = D }\n"
                "T = { Class = cTournamentInfo From = D To = { Class = cDate Year = 2026 Month = 4 Day = 1 } }\n"
                "U = { Class = cTournamentInfo From = D }\n");
    // Root 0 is the date D, so 1 and 2 are the records A and B, with the date inline and by
    // reference.
    for (int i : {1, 2}) {
        const cPreviewTableInfo* p = built.root<cPreviewTableInfo>(i);
        ASSERT_NE(p->New, nullptr);
        EXPECT_TRUE(p->IsNewOn(2026, 3, 10));
        // The last day of 2025 has a later month and day than 10 March but an earlier year, so the
        // year has to be compared first.
        EXPECT_TRUE(p->IsNewOn(2025, 12, 31));
        EXPECT_FALSE(p->IsNewOn(2026, 3, 11));
        // 1 April has a smaller day number than the 10th; comparing the days without the months
        // would wrongly call it new.
        EXPECT_FALSE(p->IsNewOn(2026, 4, 1));
    }
    const cTournamentInfo* t = built.root<cTournamentInfo>(3);
    // Both ends belong to the tournament: 10 March and 1 April are on, the day before and the day
    // after are off.
    EXPECT_TRUE(t->IsOnDay(2026, 3, 10));
    EXPECT_TRUE(t->IsOnDay(2026, 4, 1));
    EXPECT_FALSE(t->IsOnDay(2026, 3, 9));
    EXPECT_FALSE(t->IsOnDay(2026, 4, 2));
    EXPECT_FALSE(built.root<cTournamentInfo>(4)->IsOnDay(2026, 3, 10)) << "without an end it is never on";
}

TEST_F(RemoteRecords, OfferListsOfThisTitleWithConstants)
{
    // The counter runs on for the whole process, so only the difference made by this text is
    // checked.
    const int refusedBefore = offerItemsRefused();
    Built built("KIND = 1\n"
                "S = { Class = cOfferIDSet ContextID = 5\n"
                "      OfferIDs_SAMPLE = [ { Type = KIND ID = \"a.table\" } plain { Type = 2 ID = b.extra } ]\n"
                "      OfferIDs_OTHER = [ { Type = 3 ID = other } ] }\n"
                "M = { Class = cOfferIDSet ContextID = 6 OfferIDs_SAMPLE = [ { Type = 1 } { ID = x } { Type = 4 ID = y } ] }\n");
    const cOfferIDSet* s = built.root<cOfferIDSet>(0);
    // The bare word between the two items is skipped. The later difference of 2 is used up by the
    // two incomplete items of M, so the bare word is not counted as refused.
    ASSERT_EQ(s->OfferIDs.getCount(), 2);
    EXPECT_EQ(s->GetOfferID(1)->ID, "a.table");
    EXPECT_EQ(s->GetOfferID(2)->ID, "b.extra");
    // Type 3 occurs only in the list of the other title, so finding nothing shows that this list
    // was not read.
    EXPECT_EQ(s->GetOfferID(3), nullptr);
    // Items without "Type" or "ID" are left out and counted.
    const cOfferIDSet* m = built.root<cOfferIDSet>(1);
    ASSERT_EQ(m->OfferIDs.getCount(), 1);
    EXPECT_EQ(m->OfferIDs[0].Type, 4);
    EXPECT_EQ(offerItemsRefused() - refusedBefore, 2);
}

TEST_F(RemoteRecords, NamesFromOutsideAreCheckedAndAMissingIconTakesTheOffers)
{
    // Longer than an icon name may be, so the stored name must be cut to MaxIconNameLength.
    const std::string longName(70, 'n');
    const std::string text = "A = { Class = cPreviewTableInfo IconTexture = nothere.tga SkinPath = skins/a.cfg\n"
                             "      OfferIDs_SAMPLE = [ { Type = 1 ID = a } ] }\n"
                             "B = { Class = cPreviewTableInfo IconTexture = ../etc/passwd SkinPath = ../up.cfg }\n"
                             "C = { Class = cPreviewTableInfo IconTexture = \"pkg|../x.tga\" IconTextureUnlocked = " +
                             longName + " }\n";
    zztest::LogCapture log(log_remote);
    Built built(text.c_str());
    const cPreviewTableInfo* a = built.root<cPreviewTableInfo>(0);
    EXPECT_EQ(a->IconTexture.GetTexture(), nullptr);
    EXPECT_EQ(a->OfferIDs.getCount(), 0) << "no icon, no offers";
    // A plain relative name is kept and gets the game data path in front of it.
    EXPECT_EQ(std::string(a->SkinPath.chars(), size_t(a->SkinPath.length())),
              std::string(gApplet.GetGameDataPath().chars(), size_t(gApplet.GetGameDataPath().length())) +
                  "skins/a.cfg");
    const cPreviewTableInfo* b = built.root<cPreviewTableInfo>(1);
    EXPECT_TRUE(b->SkinPath.isEmpty());
    // Three names break the rule: the icon and the skin path of B, and the icon of C, whose part
    // after the bar climbs out of its folder.
    EXPECT_GE(log.countContaining("is not a plain file name"), 3);
    EXPECT_EQ(built.root<cPreviewTableInfo>(2)->GetIconTextureUnlockedName().length(),
              cPreviewTableInfo::MaxIconNameLength);
    // One bar may separate a package from the file inside it. A second bar or a leading slash
    // makes the name unacceptable.
    EXPECT_TRUE(isPlainResourceName(Qv::PureString("pkg.qvp|icons/a.tga")));
    EXPECT_FALSE(isPlainResourceName(Qv::PureString("pkg.qvp|a|b")));
    EXPECT_FALSE(isPlainResourceName(Qv::PureString("/abs.tga")));
}

// ---------------------------------------------------------------------------
// Bundles

TEST_F(RemoteRecords, BundlesOwnTheTablesOfTheirPurchaseMask)
{
    Built built("SKU0 = { Class = cBundleSKUDefinition SKU = by.reference }\n"
                "Big = { Class = cBundleDefinition Tables = [10 20 30] Public = \"\"\n"
                "        SKUs = [ { Class = cBundleSKUDefinition SKU = first } SKU0 ] Name = B1 }\n");
    cBundleDefinition* bundle = built.root<cBundleDefinition>(1);
    ASSERT_NE(bundle, nullptr);
    // The test takes a reference of its own, which lets the bundle outlive its place among the
    // serializer's roots.
    bundle->addReference();
    // The ID is the object's key in the text and not its Name value.
    EXPECT_EQ(bundle->ID, "Big");
    ASSERT_EQ(bundle->SKUs.getCount(), 2);
    EXPECT_EQ(bundle->GetDiscountSKU(0), "first");
    EXPECT_EQ(bundle->GetDiscountSKU(1), "by.reference");
    // An index past the end and a negative one both give an empty SKU, so callers need no range
    // check before asking.
    EXPECT_TRUE(bundle->GetDiscountSKU(2).isEmpty());
    EXPECT_TRUE(bundle->GetDiscountSKU(-1).isEmpty());
    EXPECT_TRUE(bundle->GetPurchasedSKU().isEmpty());
    EXPECT_TRUE(bundle->OfferTable(20));

    int fired = 0;
    cBundleDefinition* seen = nullptr;
    // The delegate binds to a method, so the results go through pointers into the test's local
    // variables.
    struct Listener {
        int* fired;
        cBundleDefinition** seen;
        void on(cObjectPtr event)
        {
            ++*fired;
            *seen = event.Cast<cBundlePurchasedEvent>()->Bundle;
        }
    } listener{&fired, &seen};
    PlatformLib::EventHandler<void(cObjectPtr)> handler(
        cBundlePurchasedEvent::s_ClassRTI.GetEvent(),
        Qv::Delegate<void(cObjectPtr)>::create<&Listener::on>(&listener));
    // The first argument is the index of the bought SKU and the second a mask over Tables. 5 is
    // binary 101, so tables 0 and 2 of the list, 10 and 30, become owned and 20 does not.
    bundle->OnPurchased(1, 5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(seen, bundle);
    ASSERT_EQ(bundle->OwnedTables.getCount(), 2);
    EXPECT_TRUE(bundle->OwnTable(10));
    EXPECT_FALSE(bundle->OwnTable(20));
    EXPECT_TRUE(bundle->OwnTable(30));
    EXPECT_EQ(bundle->GetPurchasedSKU(), "by.reference");
    // The handler's reference keeps it beyond the file's deletion.
    built.serializer.m_Roots.chop(1);
    // True tells that this was the last reference. The bundle left the root list above, so Built
    // will not delete it and the test has to.
    EXPECT_EQ(bundle->dropReference(), true);
    delete bundle;
}

TEST_F(RemoteRecords, AnEmptyPublicIsNeverPublic)
{
    PlatformLib::GameServerBoolParameter on(Qv::PureString("BundleOn"), 900,
                                            PlatformLib::GameServerParameterBase::kNoDim, true);
    PlatformLib::GameServerBoolParameter empty(Qv::PureString(""), 901, PlatformLib::GameServerParameterBase::kNoDim,
                                               true);
    cBundleDefinition bundle;
    EXPECT_FALSE(bundle.IsPublic());
    bundle.Public = Qv::PureString("BundleOn");
    EXPECT_TRUE(bundle.IsPublic());
    // A name without a registered parameter counts as not public.
    bundle.Public = Qv::PureString("NoSuchParameter");
    EXPECT_FALSE(bundle.IsPublic());
}

// ---------------------------------------------------------------------------
// The title configuration

TEST_F(RemoteRecords, TitleConfigurationKeysAndLimits)
{
    // One character more than the 128 that TitleName keeps.
    const std::string title(129, 'T');
    const std::string text = "Config = { TitleName = " + title +
                             " TitleID = SAMPLE CompanyID = TEAM BOSSCode = 0123456789012345678901234"
                             " AccessKey = ABCDEFGHIJKL ServerPort = 3589 MinDisplayWidth = 800"
                             " OldGameServerIP = 4294967295 PreviewTables = [ { ContextID = 4 Class = cPreviewTableInfo } ] }\n";
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qv::PureString(text.c_str()), messages));
    cGameConfig game;
    cConfigSerializer serializer;
    // Fills the existing object on the stack instead of creating one; the pointer carries the
    // class record that names the keys.
    serializer.SerializeRoot(config, cObjectPtr(&game, &cGameConfig::s_ClassRTI));
    EXPECT_EQ(game.TitleName.length(), 128);
    EXPECT_EQ(game.FacebookAppID, ~Qv::u64(0)) << "missing: all bits set";
    EXPECT_EQ(game.TitleID, "SAMPLE");
    // 25 digits go in and the first 19 stay. The access key is cut in the same way, from 12
    // characters to 8.
    EXPECT_EQ(game.GetBOSSCode(), "0123456789012345678");
    EXPECT_EQ(game.GetAccessKey().length(), 8);
    EXPECT_EQ(game.ServerPort, 3589);
    EXPECT_EQ(game.MinDisplayWidth, 800);
    // The text gives no height, so the default stays beside the width that was read.
    EXPECT_EQ(game.MinDisplayHeight, 768);
    // The largest unsigned 32-bit number; it would not fit if it were read as a signed one.
    EXPECT_EQ(game.OldGameServerIP, 4294967295u);
    ASSERT_EQ(game.m_PreviewTableInfos.getCount(), 1);
    // In the text, ContextID comes before Class, so the class must be found before the other keys
    // are applied.
    EXPECT_EQ(game.m_PreviewTableInfos[0]->ContextID, 4);
}

// ---------------------------------------------------------------------------
// The handler

using shelltest::Members;
using shelltest::package;

Members samplePackage(int version)
{
    // Tests replace members by position, so the order matters: 1 is the server list, 2 and 3 are
    // the preview files, and the last one is Config.cfg. The offer sets are for tables 1 and 3,
    // while the previews are 1 and 2, so each side has one entry without a partner.
    return {{"version.txt", std::to_string(version) + "\n"},
            {"dlc_servers.txt", "https://127.0.0.1:8443/dlc/\nhttps://mirror.invalid/\n"},
            {"PreviewTables.cfg", "T1 = { Class = cPreviewTableInfo ContextID = 1 NameKey = TABLE1 }\n"},
            {"PreviewTables2.cfg", "T2 = { Class = cPreviewTableInfo ContextID = 2 }\n"},
            {"OfferIDs.cfg", "S1 = { Class = cOfferIDSet ContextID = 1 OfferIDs_SAMPLE = [ { Type = 1 ID = t1 } ] }\n"
                             "S3 = { Class = cOfferIDSet ContextID = 3 OfferIDs_SAMPLE = [ { Type = 1 ID = t3 } ] }\n"},
            {"Bundles.cfg", "B1 = { Class = cBundleDefinition Tables = [1 2] SKUs = [ { Class = cBundleSKUDefinition SKU = s } ] }\n"},
            {"Config.cfg", "PPVersion = 3 GameVersion = 57 ManageDataURL = https://example.invalid/data\n"
                           "StartTip = { Stamp = 2 Quanty = 1 Key = TIP1 }\n"}};
}

std::string le16(int value)
{
    // Low byte first, so 256 becomes the bytes 00 01.
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)};
}

std::string le32Text(Qv::u32 value)
{
    return le16(int(value & 0xFFFF)) + le16(int(value >> 16));
}

// A 32-bit TGA picture (top-left origin) with that many bytes of pixels.
std::string tgaPicture(int width, int height, size_t pixelBytes)
{
    std::string header(18, '\0');
    // Type 2 is an uncompressed true-colour picture. Width and height follow at bytes 12 and 14,
    // and byte 16 holds the 32 bits per pixel.
    header[2] = 2;
    header.replace(12, 2, le16(width));
    header.replace(14, 2, le16(height));
    header[16] = 32;
    header[17] = 0x20;
    // The pixel count is not matched to the size on purpose, so a caller can make a cut picture:
    // 256 by 256 promises 262144 bytes, and the tests pass 10.
    return header + std::string(pixelBytes, '\x40');
}

// A DXT1 DDS picture with that many bytes of blocks.
std::string ddsPicture(int width, int height, size_t blockBytes)
{
    // In a DDS header the height comes before the width. The 56 zero bytes cover the fields up to
    // the pixel format, whose FourCC names the compression.
    std::string header = "DDS " + le32Text(124) + le32Text(0x1007) + le32Text(Qv::u32(height)) +
                         le32Text(Qv::u32(width)) + std::string(56, '\0') + le32Text(32) + le32Text(4) + "DXT1";
    // The fields so far take 88 bytes. The rest is padded with zeros to 128, the file mark and the
    // header together, after which the blocks begin.
    header += std::string(128 - header.size(), '\0');
    return header + std::string(blockBytes, '\x11');
}

// An engine plane texture file (RGBA8, one level) with that many pixel bytes.
std::string qvtPicture(int width, int height, size_t pixelBytes)
{
    // Six 32-bit words come first, so the pixels start at byte 24. The width and height are the
    // fourth and fifth word.
    return le32Text(0xCD1A5651u) + le32Text(16) + le32Text(22) + le32Text(Qv::u32(width)) +
           le32Text(Qv::u32(height)) + le32Text(1) + std::string(pixelBytes, '\x22');
}

class RemoteHandler : public RemoteRecords {
protected:
    void SetUp() override
    {
        RemoteRecords::SetUp();
        // Registered on the fixture's own handler, so changes of the global gVOZHandler are not
        // counted in m_changed.
        m_changes.Register(m_handler.m_DataChanged, Qv::Delegate<void()>::create<&RemoteHandler::Changed>(this));
    }
    void Changed() { ++m_changed; }
    bool apply(const Members& members)
    {
        std::vector<Qv::u8> bytes = package(members);
        const int before = m_handler.m_Version;
        const int changes = m_changed;
        m_handler.CreateFromBuffer(bytes.data(), int(bytes.size()));
        // Either sign is enough. A package of the same version replaces the content without
        // changing m_Version, and then only the event shows it.
        return m_changed != changes || m_handler.m_Version != before;
    }

    VOZHandler m_handler;
    // Declared after m_handler, so the registration is destroyed before the event it is registered
    // with.
    PlatformLib::EventHandler<void()> m_changes;
    int m_changed = 0;
};

// Servers that could never be asked are left out as the list is read, one
// line each; the scheme may have any case, and a path is on our game
// server's web side.
TEST_F(RemoteHandler, MalformedContentServersAreLeftOutAsTheListIsRead)
{
    Members servers = samplePackage(2);
    // Three entries stay: the first, the bare path and the one with the IPv6 host. Port 0, the
    // lack of a host, plain http and the space in a host are left out with one line each, while
    // the blank line at the end is passed over without a message.
    servers[1].second = "HTTPS://Mirror.example:8443/dlc/\nhttps://bad.example:0/\nhttps:///dlc/\n"
                        "http://plain.example/\n/dlc/\nhttps://two words/\nhttps://[::1]:47443/dlc/\n\n";
    zztest::LogCapture log(log_remote);
    // Bad entries do not refuse the package; only the entries themselves are dropped.
    ASSERT_TRUE(apply(servers));
    ASSERT_EQ(m_handler.m_ContentServers.getCount(), 3);
    EXPECT_EQ(m_handler.m_ContentServers[0], "HTTPS://Mirror.example:8443/dlc/");
    EXPECT_EQ(m_handler.m_ContentServers[1], "/dlc/");
    EXPECT_EQ(m_handler.m_ContentServers[2], "https://[::1]:47443/dlc/");
    EXPECT_EQ(log.countContaining("is no https address or server path"), 4);
}

TEST_F(RemoteHandler, APackageReplacesTheContent)
{
    EXPECT_FALSE(m_handler.m_UpdateProcess);
    m_handler.Update(0.0f);
    EXPECT_FALSE(m_handler.m_UpdateProcess) << "no check before Init";
    ASSERT_TRUE(apply(samplePackage(2)));
    EXPECT_EQ(m_changed, 1);
    EXPECT_EQ(m_handler.m_Version, 2);
    // The previews of both files form one list in the order of the files, so index 1 is table 2
    // from PreviewTables2.cfg.
    ASSERT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
    EXPECT_EQ(m_handler.m_PreviewTableInfos[1]->ContextID, 2);
    // The result is a position in the list and not an id: the set for table 3 is the second one.
    // No match gives -1.
    EXPECT_EQ(m_handler.FindOfferIDSet(3), 1);
    EXPECT_EQ(m_handler.FindOfferIDSet(4), -1);
    ASSERT_EQ(m_handler.m_ContentServers.getCount(), 2);
    EXPECT_EQ(m_handler.m_ContentServers[1], "https://mirror.invalid/");
    EXPECT_TRUE(m_handler.FindBundle(Qv::PureString("B1")).get());
    EXPECT_FALSE(m_handler.FindBundle(Qv::PureString("B2")).get());
    EXPECT_EQ(m_handler.m_Config.PPVersion, 3);
    // The tip in the package names no ID and no ShowToNewUsers, so both show their defaults.
    EXPECT_EQ(m_handler.m_Config.StartTip.ID, "NONE");
    EXPECT_EQ(m_handler.m_Config.StartTip.ShowToNewUsers, 1);
    EXPECT_EQ(m_handler.m_Config.ManageDataURL, "https://example.invalid/data");
    EXPECT_EQ(m_handler.GetTournamentOfTable(1), nullptr);

    // An older package is ignored; the same version replaces again.
    EXPECT_FALSE(apply(samplePackage(1)));
    // Without "ManageDataURL" the address empties; without any config file
    // the values stay while the lists are replaced.
    Members next = samplePackage(2);
    next.back().second = "PPVersion = 4\n";
    ASSERT_TRUE(apply(next));
    EXPECT_TRUE(m_handler.m_Config.ManageDataURL.isEmpty());
    // GameVersion is not in the new file either, but it keeps its earlier value. Only the address
    // is emptied when its key is gone.
    EXPECT_EQ(m_handler.m_Config.GameVersion, 57);
    // Removes Config.cfg, the last member, so PPVersion must stay at 4 although the preview list
    // changes.
    next.pop_back();
    next[2].second = "T9 = { Class = cPreviewTableInfo ContextID = 9 }\n";
    ASSERT_TRUE(apply(next));
    EXPECT_EQ(m_handler.m_Config.PPVersion, 4);
    EXPECT_EQ(m_handler.m_PreviewTableInfos[0]->ContextID, 9);
}

TEST_F(RemoteHandler, PackagesThatFailTheCheckAreRefused)
{
    ASSERT_TRUE(apply(samplePackage(2)));
    struct Case {
        const char* what;
        const char* member; // replaced (or removed when the data is null)
        const char* data;
    };
    const Case cases[] = {
        {"no version.txt", "version.txt", nullptr},
        {"no dlc_servers.txt", "dlc_servers.txt", nullptr},
        {"a tip without its key", "Config.cfg", "StartTip = { Stamp = 1 Quanty = 1 }\n"},
        {"a legal node without a link", "Config.cfg",
         "EULA = { Stamp = 1 Quanty = 1 EulaLink = a PrivacyPolicyLink = b }\n"},
        {"an object of an unknown class", "PreviewTables.cfg", "X = { Class = cNoSuchClass }\n"},
        {"an offer without an id", "OfferIDs.cfg", "S = { Class = cOfferIDSet OfferIDs_SAMPLE = [ { Type = 1 } ] }\n"},
        {"texts without their marker", "VOZText_eng.lst", "[A]{a}\n"},
    };
    for (const Case& c : cases) {
        // Version 5 is above the 2 in use, so a refusal can only come from the broken member and
        // not from the age of the package.
        Members members = samplePackage(5);
        bool replaced = false;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->first == c.member) {
                replaced = true;
                if (c.data)
                    it->second = c.data;
                else
                    members.erase(it);
                // The loop has to end here, because erase has made the iterator invalid.
                break;
            }
        }
        // The text list is not part of the sample, so it is added instead of replaced. Cases
        // without data name members the sample has and do not get here.
        if (!replaced)
            members.emplace_back(c.member, c.data);
        zztest::LogCapture log(log_remote);
        EXPECT_FALSE(apply(members)) << c.what;
        EXPECT_EQ(log.countContaining("refused"), 1) << c.what;
        // A refused package must leave nothing behind: the version and the two previews are still
        // those of the package applied first.
        EXPECT_EQ(m_handler.m_Version, 2) << c.what;
        EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2) << c.what;
    }
    // Bytes that are no package at all.
    std::vector<Qv::u8> junk(100, 0x5A);
    m_handler.CreateFromBuffer(junk.data(), int(junk.size()));
    EXPECT_EQ(m_handler.m_Version, 2);
    // An object of another known class is dropped with one log line.
    Members other = samplePackage(6);
    // cDate is a known class, so the package passes the check, but it is no preview. One record of
    // this file and the one of PreviewTables2.cfg make up the two that are left.
    other[2].second = "T1 = { Class = cPreviewTableInfo ContextID = 1 }\nD = { Class = cDate Year = 1 }\n";
    zztest::LogCapture log(log_remote);
    ASSERT_TRUE(apply(other));
    EXPECT_EQ(log.countContaining("does not belong here"), 1);
    EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
}

// A picture of a downloaded or cached package is outside data: one that is
// cut (its header promises more pixels than it holds) refuses the package
// with one log line naming it, before any record binds it; the loaders,
// which stop the program on such files, never see it. A sound picture
// binds.
TEST_F(RemoteHandler, ACutPictureRefusesThePackageNamingIt)
{
    ASSERT_TRUE(apply(samplePackage(2)));
    struct Case {
        const char* what;
        const char* picture;
        std::string bytes;
        const char* member; // the object file that names it
        const char* text;
    };
    // Each picture promises far more than its 10 bytes: the TGA 262144, the DDS 16 by 16 blocks of
    // 8 bytes, or 2048, and the engine texture 16384. The last two cases are named by no record,
    // so each picture of a package has to be checked and not only those in use.
    const Case cases[] = {
        {"a preview's icon, TGA", "CutIcon.tga", tgaPicture(256, 256, 10), "PreviewTables.cfg",
         "T1 = { Class = cPreviewTableInfo ContextID = 1 IconTexture = \"VOZData.qvp|CutIcon.tga\" }\n"},
        {"a bundle's icon, DDS", "CutBundle.dds", ddsPicture(64, 64, 10), "Bundles.cfg",
         "B1 = { Class = cBundleDefinition Icon = \"VOZData.qvp|CutBundle.dds\" Tables = [1] }\n"},
        {"a promotion's banner, engine texture", "CutBanner.qvt", qvtPicture(64, 64, 10), "CrossPromotion.cfg",
         "CrossPromotion = { CrossPromotions = [ { Class = cGameCrossPromotion ID = g Texture = CutBanner.qvt } ] }\n"},
        {"a picture nothing names", "Spare.tga", tgaPicture(16, 16, 3), nullptr, nullptr},
        {"a header alone", "Header.tga", tgaPicture(8, 8, 0).substr(0, 12), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Members members = samplePackage(5);
        members.emplace_back(c.picture, c.bytes);
        if (c.member) {
            bool replaced = false;
            for (auto& [name, data] : members)
                if (name == c.member) {
                    data = c.text;
                    replaced = true;
                }
            // The sample has no CrossPromotion.cfg, so that case adds its object file.
            if (!replaced)
                members.emplace_back(c.member, c.text);
        }
        zztest::LogCapture log(log_remote);
        EXPECT_FALSE(apply(members));
        EXPECT_EQ(m_handler.m_Version, 2);
        EXPECT_EQ(log.countContaining("refused"), 1);
        // The file is both a member and named by a record, yet only one line may mention it.
        EXPECT_EQ(log.countContaining(c.picture), 1) << "one line names the picture";
    }
    // The same pictures whole: the package is applied and the preview shows
    // its icon.
    Members sound = samplePackage(6);
    // 4 by 4 pixels of 4 bytes are 64, exactly what the header promises.
    sound.emplace_back("Icon.tga", tgaPicture(4, 4, 4 * 4 * 4));
    sound.emplace_back("Banner.qvt", qvtPicture(4, 4, 4 * 4 * 4));
    sound[2].second = "T1 = { Class = cPreviewTableInfo ContextID = 1 IconTexture = \"VOZData.qvp|Icon.tga\" }\n";
    ASSERT_TRUE(apply(sound));
    EXPECT_EQ(m_handler.m_Version, 6);
    ASSERT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
    // The part of the name before the bar stands for the package being applied, so the icon is
    // found among its own members.
    EXPECT_TRUE(m_handler.m_PreviewTableInfos[0]->IconTexture.GetTexture());
    m_handler.Clear();
}

// The cached package with a cut picture (an interrupted write, a damaged
// disk) costs no start: it is set aside, one line names the picture, and
// the content stays.
TEST_F(RemoteHandler, ACachedPackageWithACutPictureIsSetAside)
{
    const Qv::String remote = getRemoteDataPath();
    const std::string cached = std::string(remote.chars(), size_t(remote.length())) + "/VOZData.qvp";
    Members members = samplePackage(9);
    members.emplace_back("CutIcon.tga", tgaPicture(256, 256, 10));
    members[2].second = "T1 = { Class = cPreviewTableInfo ContextID = 1 IconTexture = \"VOZData.qvp|CutIcon.tga\" }\n";
    // The cached version 9 is newer than the applied version 2, so nothing but the picture keeps
    // it from being used.
    ASSERT_TRUE(QvpTool::writeWholeFile(cached, package(members)));
    ASSERT_TRUE(apply(samplePackage(2)));
    zztest::LogCapture log(log_remote);
    m_handler.TryLoadCached();
    EXPECT_EQ(m_handler.m_Version, 2);
    EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(cached));
    // The bad file is renamed and not deleted. With its old name gone, the next start does not
    // read it again.
    EXPECT_TRUE(std::filesystem::exists(cached + ".bad"));
    EXPECT_EQ(log.countContaining("CutIcon.tga"), 1);
    std::filesystem::remove(cached + ".bad");
}

// A picture the records name from the program's own game data is read the
// same way: cut, it is no texture (one line), never a stop.
TEST_F(RemoteRecords, ACutPictureBindsNoTexture)
{
    zztest::TempDir data;
    ASSERT_TRUE(zztest::writeFile(data.file("CutIcon.tga"), tgaPicture(256, 256, 10)));
    const Qv::String dataPath = gApplet.GetGameDataPath();
    // The path needs its slash at the end, because names are joined to it directly.
    gApplet.SetGameDataPath(Qv::PureString((data.path() + "/").c_str()));
    {
        zztest::LogCapture log(log_remote);
        Built built("T = { Class = cPreviewTableInfo ContextID = 4 IconTexture = CutIcon.tga }\n");
        // The record itself is still created; only its texture stays unset.
        ASSERT_EQ(built.serializer.GetRoots().getCount(), 1);
        EXPECT_FALSE(built.root<cPreviewTableInfo>(0)->IconTexture.GetTexture());
        EXPECT_EQ(log.countContaining("CutIcon.tga"), 1);
    }
    // The block above has ended, so the objects built under the temporary path are gone before the
    // real path returns.
    gApplet.SetGameDataPath(dataPath);
}

// The check takes the string lists by the string table's rule (the first
// line holds the marker): the program's own default package passes it, so
// a newer package of the same make is applied.
TEST_F(RemoteHandler, TheProgramsOwnPackagePassesTheCheck)
{
    const std::string path = std::string(ZZ_PROGRAM_DATA_DIR) + "/VOZData.qvp";
    const std::string bytes = zztest::readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    Qv::String reason;
    // Runs the check alone, without applying anything. The reason it fills in becomes the failure
    // message.
    EXPECT_TRUE(VOZHandler::CheckPackageBytes(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                              reason))
        << reason.chars();
    Members marked = samplePackage(7);
    // The marker may be followed by more text on its line, and in the next list a UTF-8 byte order
    // mark may stand before it.
    marked.emplace_back("VOZText_eng.lst", "<UTF-8> the texts of the remote data\n[K]{k}\n");
    marked.emplace_back("VOZText_ger.lst", "\xEF\xBB\xBF<UTF-8>\n[K]{k}\n");
    EXPECT_TRUE(apply(marked));
    EXPECT_EQ(m_handler.m_Version, 7);
    // Version 8 is newer than the 7 just applied, so only the list without its marker can be the
    // cause of the refusal.
    Members unmarked = samplePackage(8);
    unmarked.emplace_back("VOZText_ger.lst", "[K]{k}\n");
    EXPECT_FALSE(apply(unmarked)) << "every list is checked, not only the English one";
}

// A preview's menu order (its GUIIndex, or the context id it defaults to)
// near 2^31 would overflow the catalogue's order of tables not installed:
// the entry is left out with one log line, the rest of the list is used.
TEST_F(RemoteHandler, APreviewWhoseMenuOrderWouldOverflowIsLeftOut)
{
    struct Case {
        const char* what;
        const char* preview;
        bool kept;
    };
    // The limit 2147481599 lies 2048 below the largest signed 32-bit number. 2147482000 is above
    // it and is dropped, and so is the first case, whose order falls back to its context id.
    const Case cases[] = {
        {"a context id near 2^31", "T = { Class = cPreviewTableInfo ContextID = 2147483000 }\n", false},
        {"a menu order near 2^31", "T = { Class = cPreviewTableInfo ContextID = 5 GUIIndex = 2147482000 }\n", false},
        {"the highest menu order that fits",
         "T = { Class = cPreviewTableInfo ContextID = 5 GUIIndex = 2147481599 }\n", true},
    };
    int version = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The version rises with each case, so a package is never ignored as older than the one
        // before it.
        Members members = samplePackage(version++);
        members[2].second = std::string("T1 = { Class = cPreviewTableInfo ContextID = 1 }\n") + c.preview;
        zztest::LogCapture log(log_remote);
        ASSERT_TRUE(apply(members));
        // Table 1 and the table of PreviewTables2.cfg are there in each case; the entry under test
        // makes the third when it is kept.
        EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), c.kept ? 3 : 2);
        EXPECT_EQ(m_handler.m_PreviewTableInfos[0]->ContextID, 1);
        EXPECT_EQ(log.countContaining("menu order"), c.kept ? 0 : 1);
    }
    // The catalogue sorts what it is given without overflowing.
    cTableInfoBase entry(9);
    // The entry is not installed, so its order is its menu order moved up. At the maximum the
    // result just reaches 0x7FFFFFFF, and one above it must give the same number instead of
    // wrapping to a negative one.
    entry.guiIndex = cTableInfoBase::MaxGUIIndex + 1;
    EXPECT_EQ(entry.GetGUIIndex(), 0x7FFFFFFF);
    entry.guiIndex = cTableInfoBase::MaxGUIIndex;
    EXPECT_EQ(entry.GetGUIIndex(), 0x7FFFFFFF);
}

TEST_F(RemoteHandler, TheTitleConfigurationFollowsTheOfferSets)
{
    cGameConfig& game = gGameConfig;
    game.m_PreviewTableInfos.add(new cPreviewTableInfo());
    game.m_PreviewTableInfos.last()->ContextID = 1;
    game.m_PreviewTableInfos.add(new cPreviewTableInfo());
    game.m_PreviewTableInfos.last()->ContextID = 7;
    // Table 7 has no offer set in the package, so this entry must be gone after the refresh and
    // not merely stay untouched.
    game.m_PreviewTableInfos.last()->OfferIDs.add().ID = Qv::PureString("stale");
    ASSERT_TRUE(apply(samplePackage(2)));
    // The global handler is the one the title configuration reads.
    std::vector<Qv::u8> bytes = package(samplePackage(2));
    gVOZHandler.CreateFromBuffer(bytes.data(), int(bytes.size()));
    game.OnVOZDataChanged();
    // Table 1 takes its offer from the set with the same context id.
    ASSERT_EQ(game.m_PreviewTableInfos[0]->OfferIDs.getCount(), 1);
    EXPECT_EQ(game.m_PreviewTableInfos[0]->OfferIDs[0].ID, "t1");
    EXPECT_EQ(game.m_PreviewTableInfos[1]->OfferIDs.getCount(), 0);
    gVOZHandler.Clear();
    // Clear is followed by a reset of the version, so that a later test can apply a package with a
    // low number such as 1.
    gVOZHandler.m_Version = -1;
    game.OnVOZDataChanged();
    // With the sets gone from the handler, the offers taken from them have to go too.
    EXPECT_EQ(game.m_PreviewTableInfos[0]->OfferIDs.getCount(), 0);
    // Deletes the objects first and then empties the list, so the global configuration keeps no
    // pointers to deleted records.
    game.m_PreviewTableInfos.deleteAll();
    game.m_PreviewTableInfos.removeAll();
}

TEST_F(RemoteHandler, WithoutItsFilesTheTitleConfigurationKeepsItsDefaultsAndFollowsChanges)
{
    // Game data without the title configuration's files.
    const Qv::String dataPath = gApplet.GetGameDataPath();
    zztest::TempDir empty;
    // An empty folder makes Init find none of its files. The real path is put back right after
    // Init, before anything else can read it.
    gApplet.SetGameDataPath(Qv::PureString((empty.path() + "/").c_str()));
    cGameConfig game;
    game.Init();
    gApplet.SetGameDataPath(dataPath);
    EXPECT_EQ(game.AppVersion, cGameConfig::InitAppVersion);
    EXPECT_EQ(game.FacebookAppID, ~Qv::u64(0));
    EXPECT_EQ(game.MinDisplayWidth, 1024);
    EXPECT_EQ(game.m_PreviewTableInfos.getCount(), 0);
    game.m_PreviewTableInfos.add(new cPreviewTableInfo());
    // Table 3 has an offer set in the sample package, so a refresh has something to show.
    game.m_PreviewTableInfos.last()->ContextID = 3;
    std::vector<Qv::u8> bytes = package(samplePackage(2));
    // Unlike the test before, nothing calls OnVOZDataChanged here: Init must have registered the
    // configuration for the handler's event.
    gVOZHandler.CreateFromBuffer(bytes.data(), int(bytes.size()));
    ASSERT_EQ(game.m_PreviewTableInfos[0]->OfferIDs.getCount(), 1) << "the data-changed event refreshed the offers";
    EXPECT_EQ(game.m_PreviewTableInfos[0]->OfferIDs[0].ID, "t3");
    gVOZHandler.Clear();
    gVOZHandler.m_Version = -1;
}

TEST_F(RemoteHandler, ABadCachedPackageIsSetAsideAndTheProgramRunsOn)
{
    const Qv::String remote = getRemoteDataPath();
    const std::string folder(remote.chars(), size_t(remote.length()));
    std::filesystem::create_directories(folder);
    const std::string cached = folder + "/VOZData.qvp";
    Members bad = samplePackage(9);
    // Version 9 would win over version 2, so only the lack of the server list makes this package
    // unusable.
    bad.erase(bad.begin() + 1); // no dlc_servers.txt
    ASSERT_TRUE(QvpTool::writeWholeFile(cached, package(bad)));
    ASSERT_TRUE(apply(samplePackage(2)));
    zztest::LogCapture log(log_remote);
    m_handler.TryLoadCached();
    EXPECT_EQ(m_handler.m_Version, 2);
    EXPECT_FALSE(std::filesystem::exists(cached));
    EXPECT_TRUE(std::filesystem::exists(cached + ".bad"));
    // A good cached package of the same version wins.
    Members same = samplePackage(2);
    same[2].second = "T5 = { Class = cPreviewTableInfo ContextID = 5 }\n";
    ASSERT_TRUE(QvpTool::writeWholeFile(cached, package(same)));
    m_handler.TryLoadCached();
    // Equal versions are accepted here as well: the cached copy replaces the content that is
    // already loaded.
    EXPECT_EQ(m_handler.m_PreviewTableInfos[0]->ContextID, 5);
    std::filesystem::remove(cached);
    std::filesystem::remove(cached + ".bad");
}

// The start-up's remote data: the default package of the program's data
// folder (version 1, its content server), and without an address no check
// leaves.
TEST_F(RemoteHandler, TheStartUpLoadsTheProgramsDefaultPackage)
{
    const Qv::String dataPath = gApplet.GetGameDataPath();
    gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR "/"));
    SetVOZDataAddress(Qv::PureString());
    gVOZHandler.Init();
    EXPECT_EQ(gVOZHandler.m_Version, 1);
    ASSERT_EQ(gVOZHandler.m_ContentServers.getCount(), 1);
    // A path on the web side of the server the client settings name.
    EXPECT_EQ(gVOZHandler.m_ContentServers[0], "/dlc/");
    // Zero makes the first check due at once, so the Update below really reaches the point where
    // the address is needed.
    EXPECT_EQ(gVOZHandler.m_NextCheckTime, 0.0f);
    gVOZHandler.Update(0.0f);
    EXPECT_FALSE(gVOZHandler.m_UpdateProcess) << "no address, no check";
    // The next check is put off even though none was started, so Update does not try again in each
    // frame.
    EXPECT_GT(gVOZHandler.m_NextCheckTime, 0.0f);
    gApplet.SetGameDataPath(dataPath);
    gVOZHandler.Clear();
    gVOZHandler.m_Version = -1;
    // Puts the next check of the global handler far away, so no other test starts one by accident.
    gVOZHandler.m_NextCheckTime = 1e10f;
}

// The endpoint's address and the CA file are settings of the environment;
// a setting that is not there changes nothing.
TEST(RemoteSettings, TheAddressAndTheCaFileComeFromTheEnvironment)
{
    const Qv::String caFile = PlatformLib::GetCAFile();
    // The run itself may have these variables set, so they are removed before the case without
    // settings.
    unsetenv("ZORUZOZ_REMOTE_DATA_URL");
    unsetenv("ZORUZOZ_CA_FILE");
    SetVOZDataAddress(Qv::PureString("https://127.0.0.1:1/"));
    takeRemoteDataSettings();
    EXPECT_EQ(GetVOZDataAddress(), "https://127.0.0.1:1/");
    EXPECT_EQ(PlatformLib::GetCAFile(), caFile);
    setenv("ZORUZOZ_REMOTE_DATA_URL", "https://127.0.0.1:8443", 1);
    setenv("ZORUZOZ_CA_FILE", "/tmp/test-ca.pem", 1);
    takeRemoteDataSettings();
    EXPECT_EQ(GetVOZDataAddress(), "https://127.0.0.1:8443");
    EXPECT_EQ(PlatformLib::GetCAFile(), "/tmp/test-ca.pem");
    // Set empty: no address, no request.
    setenv("ZORUZOZ_REMOTE_DATA_URL", "", 1);
    takeRemoteDataSettings();
    EXPECT_TRUE(GetVOZDataAddress().isEmpty());
    // Without an address no process is created at all, so the caller gets a null pointer and not a
    // failed check.
    EXPECT_FALSE(cUpdateVOZDataProcess::Create(1));
    unsetenv("ZORUZOZ_REMOTE_DATA_URL");
    unsetenv("ZORUZOZ_CA_FILE");
    // The file name is shared with the other network tests, so the earlier one is restored.
    PlatformLib::SetCAFile(caFile);
}

// ---------------------------------------------------------------------------
// The download

std::string le32(Qv::u32 value)
{
    std::string bytes;
    // Low byte first, whatever the byte order of the machine: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string asText(const std::vector<Qv::u8>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string replyHeader(const char* status, const std::vector<Qv::u8>& package, int version, Qv::u32 crcChange = 0)
{
    // The size and the checksum describe the whole package, even when the body carries only its
    // rest. A crcChange other than 0 makes a header whose checksum does not match.
    return std::string("status = ") + status + "\nsize = " + std::to_string(package.size()) +
           "\ncrc = " + std::to_string(Qv::crc32(package.data(), Qv::s32(package.size())) + crcChange) +
           "\nversion = " + std::to_string(version) + "\n";
}

std::string replyBody(const std::string& header, const std::string& packageBytes, Qv::u32 magic = VOZDownloader::Magic)
{
    // The layout of a reply is the magic number, the length of the header, the header text and
    // then the package bytes. The package therefore starts at 8 + header.size().
    return le32(magic) + le32(Qv::u32(header.size())) + header + packageBytes;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that is not there gives an empty string, so compare it with a known text and not with
    // an empty one.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands on the flow while a change is under way.
class StillObject : public GameFlowObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void removeFrom() override {}
    void destroy() override {}
    void process(float) override {}
    void render(Qv::Graphics&) override {}
};

// The address handed to the program is only the server's origin. The process adds this path
// itself, and the recorded request is compared with it.
constexpr const char* kEndpoint = "/iOS_tov_kor2/VOZData/";

class RemoteDownload : public RemoteHandler {
protected:
    void SetUp() override
    {
        RemoteHandler::SetUp();
        const Qv::String remote = getRemoteDataPath();
        m_cached = std::string(remote.chars(), size_t(remote.length())) + "/VOZData.qvp";
        m_partial = m_cached + ".tmp";
        // A partial file from an earlier test would be continued and would change the offset of
        // the first request.
        removeFiles();
        m_server = std::make_unique<zztest::TestServer>(true);
        ASSERT_TRUE(m_server->isRunning());
        SetVOZDataAddress(Qv::PureString(m_server->origin().c_str()));
        // The server's certificate is made known to the driver, so the connection passes the same
        // check as a real one.
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server->caFile().c_str()));
    }
    void TearDown() override
    {
        SetVOZDataAddress(Qv::PureString());
        // The address is cleared first, so no new request can follow the ones cancelled here.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        // The flow manager is a local variable of a test. When an assertion ends that test early,
        // this keeps the global from pointing to a destroyed object.
        gameFlow.setFlowManager(nullptr);
        removeFiles();
        gVOZHandler.Clear();
        RemoteHandler::TearDown();
    }
    void removeFiles()
    {
        std::filesystem::remove(m_cached);
        std::filesystem::remove(m_partial);
        std::filesystem::remove(m_cached + ".bad");
    }
    void serve(const std::string& body, long cutAfter = -1, bool bytewise = false)
    {
        zztest::ScriptedReply reply;
        // The same path is scripted again for each reply, so the latest call decides what the next
        // request gets. A negative cutAfter sends the body whole.
        reply.headers.emplace_back("Content-Type", "application/octet-stream");
        reply.body = body;
        reply.cutAfter = cutAfter;
        reply.bytewise = bytewise;
        m_server->script(kEndpoint, reply);
    }
    // Steps the processes (as each frame does) until the check has ended.
    static bool settle(cUpdateVOZDataProcess& process)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            // Only the processes are stepped and not the handler. A finished download therefore
            // waits until the test calls Update, which lets it look at the state in between.
            PlatformLib::gProcessManager.Update();
            if (process.GetState() == PlatformLib::eProcessState::Finished)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    PlatformLib::PPtr<cUpdateVOZDataProcess> check(int version)
    {
        PlatformLib::PPtr<cUpdateVOZDataProcess> process = cUpdateVOZDataProcess::Create(version);
        // EXPECT and not ASSERT, because the fatal macros need a function that returns void. The
        // test for null below takes over the guarding.
        EXPECT_TRUE(process);
        if (process) {
            EXPECT_TRUE(settle(*process));
        }
        return process;
    }

    std::unique_ptr<zztest::TestServer> m_server;
    std::string m_cached;
    std::string m_partial;
};

TEST_F(RemoteDownload, ANewerPackageResumesAfterACutAndIsAppliedBetweenFlowChanges)
{
    ASSERT_TRUE(apply(samplePackage(1)));
    const int changesBefore = m_changed;
    const std::vector<Qv::u8> next = package(samplePackage(2));
    const std::string header = replyHeader("newVersion", next, 2);
    const std::string whole = replyBody(header, asText(next));
    // Eight bytes for the magic and the length, then the header and 100 bytes of the package: the
    // connection breaks inside the package and not inside the header.
    const long cut = long(8 + header.size() + 100);
    serve(whole, cut);

    // Makes a check due now; otherwise Update would wait for its time.
    m_handler.m_NextCheckTime = 0.0f;
    m_handler.Update(0.0f);
    ASSERT_TRUE(m_handler.m_UpdateProcess);
    ASSERT_TRUE(settle(*m_handler.m_UpdateProcess));
    EXPECT_TRUE(m_handler.m_UpdateProcess->HasError()) << "a cut reply is a failed check";
    m_handler.Update(0.0f);
    // The handler lets go of the failed process and keeps its version 1, and no change event is
    // fired.
    EXPECT_FALSE(m_handler.m_UpdateProcess);
    EXPECT_EQ(m_handler.m_Version, 1);
    EXPECT_EQ(m_changed, changesBefore);
    // Only package bytes are stored, without the reply's header, so the length of this file is the
    // offset to ask for next.
    EXPECT_EQ(fileText(m_partial), asText(next).substr(0, 100)) << "the bytes received stay for the next check";

    // The next check asks for the rest; the reply arrives during a flow
    // change and is applied only once the change is over.
    serve(replyBody(header, asText(next).substr(100)));
    Qv::FlowManager flow;
    gameFlow.setFlowManager(&flow);
    // Starts a change to an object that does nothing, just to keep the flow in its changing state
    // until it is processed.
    flow.change(*new StillObject());
    ASSERT_TRUE(gameFlow.isChanging());
    m_handler.m_NextCheckTime = 0.0f;
    m_handler.Update(0.0f);
    ASSERT_TRUE(m_handler.m_UpdateProcess);
    ASSERT_TRUE(settle(*m_handler.m_UpdateProcess));
    m_handler.Update(0.0f);
    EXPECT_TRUE(m_handler.m_UpdateProcess) << "held while the flow changes";
    EXPECT_EQ(m_handler.m_Version, 1);
    EXPECT_EQ(m_changed, changesBefore);
    Qv::s32 result = Qv::FlowManager::Result_Changing;
    // Runs the flow until the change is over; only after that may the handler apply what it holds.
    while (result == Qv::FlowManager::Result_Changing)
        result = flow.process();
    m_handler.Update(0.0f);
    EXPECT_FALSE(m_handler.m_UpdateProcess);
    EXPECT_EQ(m_handler.m_Version, 2);
    // Two events belong to one package: one when it is parsed and one when it is applied.
    EXPECT_EQ(m_changed, changesBefore + 2);
    EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
    flow.endCurrent();
    gameFlow.setFlowManager(nullptr);

    // The 100 bytes of the first check and the rest from the second must join without a gap, and
    // the partial file has become the cached one.
    EXPECT_EQ(fileText(m_cached), asText(next));
    EXPECT_FALSE(std::filesystem::exists(m_partial));
    const auto requests = m_server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kEndpoint);
    EXPECT_EQ(requests[0].headers.at("Content-Type"), "application/octet-stream");
    // The first request states the version in use and offset 0. The second repeats the version,
    // since nothing was applied, and asks from byte 100.
    EXPECT_EQ(requests[0].body, "{\n\"version\": 1,\n\"offset\": 0\n}\n");
    EXPECT_EQ(requests[1].body, "{\n\"version\": 1,\n\"offset\": 100\n}\n");
}

// A check that finds no newer package (the server says so, or offers the
// version the device has) ends without an error, keeps the local version as
// the found one, carries no data, and the handler keeps its package.
TEST_F(RemoteDownload, NoNewerPackageLeavesTheHandlersPackageAsItWas)
{
    ASSERT_TRUE(apply(samplePackage(1)));
    const int changesBefore = m_changed;
    const std::vector<Qv::u8> same = package(samplePackage(1));
    // The second reply claims a new version but carries the one in use, so the process has to
    // compare the numbers and not rely on the status word.
    for (const std::string& body :
         {replyBody("status = noNewVersion\n", ""), replyBody(replyHeader("newVersion", same, 1), asText(same))}) {
        serve(body);
        m_handler.m_NextCheckTime = 0.0f;
        m_handler.Update(0.0f);
        ASSERT_TRUE(m_handler.m_UpdateProcess);
        const Qv::String& name = m_handler.m_UpdateProcess->GetName();
        EXPECT_EQ(std::string(name.chars(), size_t(name.length())), "UpdateVOZDataProcess");
        ASSERT_TRUE(settle(*m_handler.m_UpdateProcess));
        EXPECT_FALSE(m_handler.m_UpdateProcess->HasError());
        // The found version stays the local one, so comparing it with the version in use shows
        // that there is nothing to apply.
        EXPECT_EQ(m_handler.m_UpdateProcess->GetNewVersion(), 1);
        EXPECT_FALSE(m_handler.m_UpdateProcess->GetData());
        m_handler.Update(0.0f);
        EXPECT_FALSE(m_handler.m_UpdateProcess);
        EXPECT_EQ(m_handler.m_Version, 1);
        EXPECT_EQ(m_changed, changesBefore);
    }
}

TEST_F(RemoteDownload, ReplyModes)
{
    const std::vector<Qv::u8> good = package(samplePackage(2));
    Members unchecked = samplePackage(2);
    // The reply for this package is sound in size and checksum, so only the check of the content
    // can refuse it. The same holds for the unknown class and the cut picture below.
    unchecked.erase(unchecked.begin() + 1); // no dlc_servers.txt
    const std::vector<Qv::u8> invalid = package(unchecked);
    Members unknown = samplePackage(2);
    unknown[2].second = "X = { Class = cNoSuchClass }\n";
    const std::vector<Qv::u8> unknownClass = package(unknown);
    Members cut = samplePackage(2);
    cut.emplace_back("CutIcon.tga", tgaPicture(256, 256, 10));
    cut[2].second = "T1 = { Class = cPreviewTableInfo ContextID = 1 IconTexture = \"VOZData.qvp|CutIcon.tga\" }\n";
    const std::vector<Qv::u8> cutPicture = package(cut);
    const std::vector<Qv::u8> same = package(samplePackage(1));
    // The start of the package, as an earlier cut check left it.
    const std::string leftover = asText(good).substr(0, 10);

    struct Case {
        const char* what;
        std::string body;
        bool bytewise;
        bool leftover;     // a partial file from an earlier check
        bool failed;       // the process ends with an error
        int partialAfter;  // the partial file's size afterwards, -1 gone
        bool cached;       // the package moved into place (and is the data)
    };
    // The partial file tells the cases apart. Wrong magic leaves the earlier bytes alone, while a
    // bad header, an unknown status, a wrong checksum or a failed check removes them, so the next
    // check starts from the beginning. A reply that ends normally but is shorter than its size is
    // removed too, unlike a connection that was cut.
    const Case cases[] = {
        {"a newer package", replyBody(replyHeader("newVersion", good, 2), asText(good)), false, false, false, -1, true},
        {"the header in 1-byte pieces", replyBody(replyHeader("newVersion", good, 2), asText(good)), true, false, false,
         -1, true},
        {"noNewVersion", replyBody("status = noNewVersion\n", ""), false, true, false, -1, false},
        {"a package that is not newer", replyBody(replyHeader("newVersion", same, 1), asText(same)), false, false, false,
         -1, false},
        {"wrong magic", replyBody(replyHeader("newVersion", good, 2), asText(good), 0x12345678u), false, true, true,
         int(leftover.size()), false},
        {"bad CRC", replyBody(replyHeader("newVersion", good, 2, 1), asText(good)), false, false, true, -1, false},
        {"shorter than its size", replyBody(replyHeader("newVersion", good, 2), asText(good).substr(0, 50)), false, false,
         true, -1, false},
        {"header length 0", replyBody("", asText(good)), false, false, true, -1, false},
        {"a header over 64 KiB",
         replyBody(replyHeader("newVersion", good, 2) + std::string(64 * 1024, ' '), asText(good).substr(10)), false,
         true, true,
         -1, false},
        {"an unknown status", replyBody("status = maybe\n", ""), false, true, true, -1, false},
        {"a package failing validation", replyBody(replyHeader("newVersion", invalid, 2), asText(invalid)), false,
         false, true, -1, false},
        {"an object of an unknown class",
         replyBody(replyHeader("newVersion", unknownClass, 2), asText(unknownClass)), false, false, true, -1, false},
        {"a cut picture", replyBody(replyHeader("newVersion", cutPicture, 2), asText(cutPicture)), false, false, true,
         -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the files of the case before, so a leftover exists only where
        // the case asks for one.
        removeFiles();
        if (c.leftover) {
            ASSERT_TRUE(QvpTool::writeWholeFile(m_partial, std::vector<Qv::u8>(leftover.begin(), leftover.end())));
        }
        serve(c.body, -1, c.bytewise);
        PlatformLib::PPtr<cUpdateVOZDataProcess> process = check(1);
        ASSERT_TRUE(process);
        EXPECT_EQ(process->HasError(), c.failed);
        if (c.partialAfter < 0)
            EXPECT_FALSE(std::filesystem::exists(m_partial));
        else
            EXPECT_EQ(fileText(m_partial), leftover.substr(0, size_t(c.partialAfter)));
        EXPECT_EQ(std::filesystem::exists(m_cached), c.cached);
        EXPECT_EQ(bool(process->GetData()), c.cached);
        // The found version becomes 2 only when the package was accepted; in the other cases it
        // stays at the version passed to check.
        EXPECT_EQ(process->GetNewVersion(), c.cached ? 2 : 1);
        if (c.cached) {
            EXPECT_EQ(fileText(m_cached), asText(good));
            // The process hands over the whole package in memory, so the handler can apply it
            // without reading the cached file.
            EXPECT_EQ(process->GetData()->GetLength(), int(good.size()));
        }
    }
}

// The catalogue follows a downloaded package: a table it lists for the
// first time shows in its preview state (in the store: announced, with an
// icon and an offer), and a table it no longer lists is no longer offered.
TEST_F(RemoteDownload, TheCataloguesPreviewsFollowANewPackage)
{
    // The new table's icon, as the texture repository holds it.
    auto* icon = new Qv::PlaneTexture();
    // A reference held by the test keeps the texture alive after it has left the repository; the
    // end of the test gives it back.
    icon->addReference();
    icon->setName(Qv::PureString("NewTableIcon"));
    // The record of the new table names this texture. The name is found in the repository, so no
    // picture file is needed.
    Qv::bitmapRepository.add(*icon, false);

    std::vector<Qv::u8> first = package(samplePackage(1));
    // The catalogue takes its previews from the global handler and not from the fixture's, so this
    // test works on gVOZHandler.
    gVOZHandler.CreateFromBuffer(first.data(), int(first.size()));
    cTableInfoHolder holder;
    holder.Init();
    ASSERT_TRUE(holder.FindTableInfoPtrByContextID(2));
    EXPECT_FALSE(holder.FindTableInfoPtrByContextID(3));
    // Taken after Init, so only the changes made by the download are counted.
    const int changes = holder.changeCount;

    Members members = samplePackage(2);
    members[2].second = "T1 = { Class = cPreviewTableInfo ContextID = 1 NameKey = TABLE1 }\n"
                        "T3 = { Class = cPreviewTableInfo ContextID = 3 IconTexture = NewTableIcon\n"
                        "       OfferIDs_SAMPLE = [ { Type = 1 ID = t3 } ] }\n";
    // The position is that of the second preview file in samplePackage, and removing it drops
    // table 2 from the new package.
    members.erase(members.begin() + 3); // no PreviewTables2.cfg: table 2 goes
    const std::vector<Qv::u8> next = package(members);
    serve(replyBody(replyHeader("newVersion", next, 2), asText(next)));
    gVOZHandler.m_NextCheckTime = 0.0f;
    gVOZHandler.Update(0.0f);
    ASSERT_TRUE(gVOZHandler.m_UpdateProcess);
    ASSERT_TRUE(settle(*gVOZHandler.m_UpdateProcess));
    gVOZHandler.Update(0.0f);
    EXPECT_FALSE(gVOZHandler.m_UpdateProcess);
    EXPECT_EQ(gVOZHandler.m_Version, 2);
    EXPECT_EQ(holder.changeCount, changes + 2) << "once when parsed, once more when applied";

    const Qv::SharedPointer<cTableInfoBase> added = holder.FindTableInfoPtrByContextID(3);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->state, cTableInfoBase::kInStore);
    EXPECT_EQ(added->GetIconTexture(), icon);
    ASSERT_TRUE(added->GetOfferID(1));
    EXPECT_EQ(added->GetOfferID(1)->ID, "t3");
    const Qv::SharedPointer<cTableInfoBase> dropped = holder.FindTableInfoPtrByContextID(2);
    ASSERT_TRUE(dropped);
    // The entry stays in the catalogue after its preview is gone. Only its state changes and its
    // offer disappears, so code that holds it still has a valid object.
    EXPECT_EQ(dropped->state, cTableInfoBase::kUnavailable);
    EXPECT_FALSE(dropped->GetOfferID(1));

    // The entries and the handler's records refer to the icon, so they go before the texture is
    // taken out of the repository and destroyed.
    holder.entries.removeAll();
    gVOZHandler.Clear();
    gVOZHandler.m_Version = -1;
    gVOZHandler.m_NextCheckTime = 1e10f;
    Qv::bitmapRepository.remove(*icon);
    // Destroyed only when the reference dropped here was the last one.
    if (icon->dropReference())
        Qv::Texture::destroy(icon, nullptr);
}

// No request leaves without an https address whose certificate checks out.
TEST_F(RemoteDownload, WithoutATrustedHttpsAddressNothingIsSent)
{
    const std::vector<Qv::u8> good = package(samplePackage(2));
    // A good reply is ready, so it is only the address or the certificate that can stop the
    // download.
    serve(replyBody(replyHeader("newVersion", good, 2), asText(good)));

    SetVOZDataAddress(Qv::PureString());
    EXPECT_FALSE(cUpdateVOZDataProcess::Create(1)) << "no address";

    zztest::TestServer plain(false);
    ASSERT_TRUE(plain.isRunning());
    zztest::ScriptedReply reply;
    reply.body = replyBody(replyHeader("newVersion", good, 2), asText(good));
    // The plain server would answer with a good package as well, so a request sent to it would be
    // seen in its list.
    plain.script(kEndpoint, reply);
    SetVOZDataAddress(Qv::PureString(plain.origin().c_str()));
    {
        zztest::LogCapture log(log_remote);
        EXPECT_FALSE(cUpdateVOZDataProcess::Create(1)) << "a plain http address";
        EXPECT_EQ(log.countContaining("https"), 1);
    }
    EXPECT_TRUE(plain.requests().empty());

    SetVOZDataAddress(Qv::PureString(m_server->origin().c_str()));
    // The address is right again, but the driver no longer knows the server's certificate. The
    // process is created and fails later, unlike the two cases above where Create gives none.
    cUrlDriver::Get().SetCaFile(Qv::PureString());
    PlatformLib::PPtr<cUpdateVOZDataProcess> process = check(1);
    ASSERT_TRUE(process);
    EXPECT_TRUE(process->HasError()) << "an untrusted certificate";
    EXPECT_FALSE(process->GetData());
    // The connection ends while it is being set up, so the server has not seen even the request
    // with the local version.
    EXPECT_TRUE(m_server->requests().empty());
    EXPECT_FALSE(std::filesystem::exists(m_cached));
}

} // namespace
