// The remote data package and its records: preview tables, offer-id sets,
// dates, tournaments, bundles, the title configuration and the handler that
// checks and applies packages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "applet.h"
#include "bundle_definition.h"
#include "game_config.h"
#include "platform_glue.h"
#include "preview_table_info.h"
#include "qvpackwriter.h"
#include "voz_handler.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"
#include "Standins/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "base/config.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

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
        EXPECT_TRUE(config.load(Qv::PureString(text), messages)) << messages.getText().chars();
        serializer.SetRefusing(refusing);
        serializer.Create(config);
    }
    ~Built()
    {
        for (cObjectPtr object : serializer.GetRoots())
            object.Delete();
    }
    template<class T>
    T* root(int i) const
    {
        return serializer.GetRoots()[i].Cast<T>();
    }
};

class RemoteRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureRti();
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
    EXPECT_EQ(built.root<cPreviewTableInfo>(0)->ContextID, 3 << 24);
    EXPECT_EQ(built.root<cPreviewTableInfo>(1)->ContextID, 3 << 24);
    EXPECT_EQ(built.root<cPreviewTableInfo>(2)->ContextID, 7);
    // GUIIndex -1 becomes the context id.
    EXPECT_EQ(built.root<cPreviewTableInfo>(2)->GUIIndex, 7);
}

TEST_F(RemoteRecords, DefaultsAndColours)
{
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
    EXPECT_EQ(b->SkinColor1[1], 140.0f / 255.0f);
    EXPECT_EQ(b->AllTimeLBID, -1);
    EXPECT_EQ(b->WeeklyLBID, -1);
    EXPECT_EQ(b->MultiLBID, -1);
    EXPECT_EQ(b->ExtraLBID, -1);
    EXPECT_EQ(b->CRC, 0u);
    EXPECT_TRUE(b->Announced);
    EXPECT_EQ(b->RequiredAppVersion, 1);
    EXPECT_EQ(b->DownloadSize, 50);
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
    for (int i : {1, 2}) {
        const cPreviewTableInfo* p = built.root<cPreviewTableInfo>(i);
        ASSERT_NE(p->New, nullptr);
        EXPECT_TRUE(p->IsNewOn(2026, 3, 10));
        EXPECT_TRUE(p->IsNewOn(2025, 12, 31));
        EXPECT_FALSE(p->IsNewOn(2026, 3, 11));
        EXPECT_FALSE(p->IsNewOn(2026, 4, 1));
    }
    const cTournamentInfo* t = built.root<cTournamentInfo>(3);
    EXPECT_TRUE(t->IsOnDay(2026, 3, 10));
    EXPECT_TRUE(t->IsOnDay(2026, 4, 1));
    EXPECT_FALSE(t->IsOnDay(2026, 3, 9));
    EXPECT_FALSE(t->IsOnDay(2026, 4, 2));
    EXPECT_FALSE(built.root<cTournamentInfo>(4)->IsOnDay(2026, 3, 10)) << "without an end it is never on";
}

TEST_F(RemoteRecords, OfferListsOfThisTitleWithConstants)
{
    const int refusedBefore = offerItemsRefused();
    Built built("KIND = 1\n"
                "S = { Class = cOfferIDSet ContextID = 5\n"
                "      OfferIDs_SAMPLE = [ { Type = KIND ID = \"a.table\" } plain { Type = 2 ID = b.extra } ]\n"
                "      OfferIDs_OTHER = [ { Type = 3 ID = other } ] }\n"
                "M = { Class = cOfferIDSet ContextID = 6 OfferIDs_SAMPLE = [ { Type = 1 } { ID = x } { Type = 4 ID = y } ] }\n");
    const cOfferIDSet* s = built.root<cOfferIDSet>(0);
    ASSERT_EQ(s->OfferIDs.getCount(), 2);
    EXPECT_EQ(s->GetOfferID(1)->ID, "a.table");
    EXPECT_EQ(s->GetOfferID(2)->ID, "b.extra");
    EXPECT_EQ(s->GetOfferID(3), nullptr);
    // Items without "Type" or "ID" are left out and counted.
    const cOfferIDSet* m = built.root<cOfferIDSet>(1);
    ASSERT_EQ(m->OfferIDs.getCount(), 1);
    EXPECT_EQ(m->OfferIDs[0].Type, 4);
    EXPECT_EQ(offerItemsRefused() - refusedBefore, 2);
}

TEST_F(RemoteRecords, NamesFromOutsideAreCheckedAndAMissingIconTakesTheOffers)
{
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
    EXPECT_EQ(std::string(a->SkinPath.chars(), size_t(a->SkinPath.length())),
              std::string(gApplet.GetGameDataPath().chars(), size_t(gApplet.GetGameDataPath().length())) +
                  "skins/a.cfg");
    const cPreviewTableInfo* b = built.root<cPreviewTableInfo>(1);
    EXPECT_TRUE(b->SkinPath.isEmpty());
    EXPECT_GE(log.countContaining("is not a plain file name"), 3);
    EXPECT_EQ(built.root<cPreviewTableInfo>(2)->GetIconTextureUnlockedName().length(),
              cPreviewTableInfo::MaxIconNameLength);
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
    bundle->addReference();
    EXPECT_EQ(bundle->ID, "Big");
    ASSERT_EQ(bundle->SKUs.getCount(), 2);
    EXPECT_EQ(bundle->GetDiscountSKU(0), "first");
    EXPECT_EQ(bundle->GetDiscountSKU(1), "by.reference");
    EXPECT_TRUE(bundle->GetDiscountSKU(2).isEmpty());
    EXPECT_TRUE(bundle->GetDiscountSKU(-1).isEmpty());
    EXPECT_TRUE(bundle->GetPurchasedSKU().isEmpty());
    EXPECT_TRUE(bundle->OfferTable(20));

    int fired = 0;
    cBundleDefinition* seen = nullptr;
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
    EXPECT_EQ(bundle->dropReference(), true);
    delete bundle;
}

TEST_F(RemoteRecords, AnEmptyPublicIsNeverPublic)
{
    PlatformLib::GameServerBoolParameter on(Qv::PureString("BundleOn"), 900, 0, true);
    PlatformLib::GameServerBoolParameter empty(Qv::PureString(""), 901, 0, true);
    cBundleDefinition bundle;
    EXPECT_FALSE(bundle.IsPublic());
    bundle.Public = Qv::PureString("BundleOn");
    EXPECT_TRUE(bundle.IsPublic());
    bundle.Public = Qv::PureString("NoSuchParameter");
    EXPECT_FALSE(bundle.IsPublic());
}

// ---------------------------------------------------------------------------
// The title configuration

TEST_F(RemoteRecords, TitleConfigurationKeysAndLimits)
{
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
    serializer.SerializeRoot(config, cObjectPtr(&game, &cGameConfig::s_ClassRTI));
    EXPECT_EQ(game.TitleName.length(), 128);
    EXPECT_EQ(game.FacebookAppID, ~Qv::u64(0)) << "missing: all bits set";
    EXPECT_EQ(game.TitleID, "SAMPLE");
    EXPECT_EQ(game.GetBOSSCode(), "0123456789012345678");
    EXPECT_EQ(game.GetAccessKey().length(), 8);
    EXPECT_EQ(game.ServerPort, 3589);
    EXPECT_EQ(game.MinDisplayWidth, 800);
    EXPECT_EQ(game.MinDisplayHeight, 768);
    EXPECT_EQ(game.OldGameServerIP, 4294967295u);
    ASSERT_EQ(game.m_PreviewTableInfos.getCount(), 1);
    EXPECT_EQ(game.m_PreviewTableInfos[0]->ContextID, 4);
}

// ---------------------------------------------------------------------------
// The handler

using Members = std::vector<std::pair<std::string, std::string>>;

std::vector<Qv::u8> package(const Members& members)
{
    std::vector<QvpTool::MemberDesc> descs;
    for (const auto& [name, data] : members) {
        QvpTool::MemberDesc& desc = descs.emplace_back();
        desc.name = name;
        desc.data.assign(data.begin(), data.end());
    }
    std::vector<Qv::u8> bytes;
    EXPECT_TRUE(QvpTool::buildPackage(descs, QvpTool::PackOptions(), bytes));
    return bytes;
}

Members samplePackage(int version)
{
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

class RemoteHandler : public RemoteRecords {
protected:
    void SetUp() override
    {
        RemoteRecords::SetUp();
        m_changes.Register(m_handler.m_DataChanged, Qv::Delegate<void()>::create<&RemoteHandler::Changed>(this));
    }
    void Changed() { ++m_changed; }
    bool apply(const Members& members)
    {
        std::vector<Qv::u8> bytes = package(members);
        const int before = m_handler.m_Version;
        const int changes = m_changed;
        m_handler.CreateFromBuffer(bytes.data(), int(bytes.size()));
        return m_changed != changes || m_handler.m_Version != before;
    }

    VOZHandler m_handler;
    PlatformLib::EventHandler<void()> m_changes;
    int m_changed = 0;
};

TEST_F(RemoteHandler, APackageReplacesTheContent)
{
    EXPECT_FALSE(m_handler.m_UpdateProcess);
    m_handler.Update(0.0f);
    EXPECT_FALSE(m_handler.m_UpdateProcess) << "no check before Init";
    ASSERT_TRUE(apply(samplePackage(2)));
    EXPECT_EQ(m_changed, 1);
    EXPECT_EQ(m_handler.m_Version, 2);
    ASSERT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
    EXPECT_EQ(m_handler.m_PreviewTableInfos[1]->ContextID, 2);
    EXPECT_EQ(m_handler.FindOfferIDSet(3), 1);
    EXPECT_EQ(m_handler.FindOfferIDSet(4), -1);
    ASSERT_EQ(m_handler.m_ContentServers.getCount(), 2);
    EXPECT_EQ(m_handler.m_ContentServers[1], "https://mirror.invalid/");
    EXPECT_TRUE(m_handler.FindBundle(Qv::PureString("B1")).get());
    EXPECT_FALSE(m_handler.FindBundle(Qv::PureString("B2")).get());
    EXPECT_EQ(m_handler.m_Config.PPVersion, 3);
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
    EXPECT_EQ(m_handler.m_Config.GameVersion, 57);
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
        Members members = samplePackage(5);
        bool replaced = false;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->first == c.member) {
                replaced = true;
                if (c.data)
                    it->second = c.data;
                else
                    members.erase(it);
                break;
            }
        }
        if (!replaced)
            members.emplace_back(c.member, c.data);
        zztest::LogCapture log(log_remote);
        EXPECT_FALSE(apply(members)) << c.what;
        EXPECT_EQ(log.countContaining("refused"), 1) << c.what;
        EXPECT_EQ(m_handler.m_Version, 2) << c.what;
        EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2) << c.what;
    }
    // Bytes that are no package at all.
    std::vector<Qv::u8> junk(100, 0x5A);
    m_handler.CreateFromBuffer(junk.data(), int(junk.size()));
    EXPECT_EQ(m_handler.m_Version, 2);
    // An object of another known class is dropped with one log line.
    Members other = samplePackage(6);
    other[2].second = "T1 = { Class = cPreviewTableInfo ContextID = 1 }\nD = { Class = cDate Year = 1 }\n";
    zztest::LogCapture log(log_remote);
    ASSERT_TRUE(apply(other));
    EXPECT_EQ(log.countContaining("does not belong here"), 1);
    EXPECT_EQ(m_handler.m_PreviewTableInfos.getCount(), 2);
}

TEST_F(RemoteHandler, TheTitleConfigurationFollowsTheOfferSets)
{
    cGameConfig& game = gGameConfig;
    game.m_PreviewTableInfos.add(new cPreviewTableInfo());
    game.m_PreviewTableInfos.last()->ContextID = 1;
    game.m_PreviewTableInfos.add(new cPreviewTableInfo());
    game.m_PreviewTableInfos.last()->ContextID = 7;
    game.m_PreviewTableInfos.last()->OfferIDs.add().ID = Qv::PureString("stale");
    ASSERT_TRUE(apply(samplePackage(2)));
    // The global handler is the one the title configuration reads.
    std::vector<Qv::u8> bytes = package(samplePackage(2));
    gVOZHandler.CreateFromBuffer(bytes.data(), int(bytes.size()));
    game.OnVOZDataChanged();
    ASSERT_EQ(game.m_PreviewTableInfos[0]->OfferIDs.getCount(), 1);
    EXPECT_EQ(game.m_PreviewTableInfos[0]->OfferIDs[0].ID, "t1");
    EXPECT_EQ(game.m_PreviewTableInfos[1]->OfferIDs.getCount(), 0);
    gVOZHandler.Clear();
    gVOZHandler.m_Version = -1;
    game.OnVOZDataChanged();
    EXPECT_EQ(game.m_PreviewTableInfos[0]->OfferIDs.getCount(), 0);
    game.m_PreviewTableInfos.deleteAll();
    game.m_PreviewTableInfos.removeAll();
}

TEST_F(RemoteHandler, WithoutItsFilesTheTitleConfigurationKeepsItsDefaultsAndFollowsChanges)
{
    cGameConfig game;
    game.Init();
    EXPECT_EQ(game.AppVersion, cGameConfig::InitAppVersion);
    EXPECT_EQ(game.FacebookAppID, ~Qv::u64(0));
    EXPECT_EQ(game.MinDisplayWidth, 1024);
    EXPECT_EQ(game.m_PreviewTableInfos.getCount(), 0);
    game.m_PreviewTableInfos.add(new cPreviewTableInfo());
    game.m_PreviewTableInfos.last()->ContextID = 3;
    std::vector<Qv::u8> bytes = package(samplePackage(2));
    gVOZHandler.CreateFromBuffer(bytes.data(), int(bytes.size()));
    ASSERT_EQ(game.m_PreviewTableInfos[0]->OfferIDs.getCount(), 1) << "the data-changed event refreshed the offers";
    EXPECT_EQ(game.m_PreviewTableInfos[0]->OfferIDs[0].ID, "t3");
    gVOZHandler.Clear();
    gVOZHandler.m_Version = -1;
}

TEST_F(RemoteHandler, ABadCachedPackageIsSetAsideAndTheProgramRunsOn)
{
    const Qv::String library = getLibraryPath();
    const std::string folder(library.chars(), size_t(library.length()));
    std::filesystem::create_directories(folder);
    const std::string cached = folder + "/VOZData.qvp";
    Members bad = samplePackage(9);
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
    EXPECT_EQ(m_handler.m_PreviewTableInfos[0]->ContextID, 5);
    std::filesystem::remove(cached);
    std::filesystem::remove(cached + ".bad");
}

} // namespace
