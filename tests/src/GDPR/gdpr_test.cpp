// The privacy handlers through the remote-data road: a package of our own
// with "GDPR.cfg", mounted and built as the remote-data handler does, then
// the personal-data address as the dashboard hands it to the registry. The
// identifiers and their order, tracking off, the version gate, addresses
// that are not https, files that empty the list, and files that are refused
// whole (the previous handlers stay); no log line holds an identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GDPR/GDPRHandler.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"
#include "_linux/DeviceIdentity.h"
#include "remote_data_services.h"
#include "base/qvp.h"
#include "base/simplememoryfilesystem.h"
#include "buffered_string.h"
#include "qvpackwriter.h"
#include "support/engineenvironment.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "voz_handler.h"

namespace gdprtest {

::testing::Environment* const privacyEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

constexpr const char* kDashboard = "https://dashboard.test/manage?lang=eng&token=t0k";

struct Privacy : ::testing::Test {
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        DeviceIdentity::SetFolderForTests(m_Dir.path());
        DeviceIdentity::Reset();
        DeviceIdentity::SetOsVersionForTests("6.0");
        DeviceIdentity::SetAdTrackingForTests(1);
        m_Registry = cVuZevidarGDPRHandlerImpl::Install();
        Mount("");
        u1 = DeviceIdentity::AdvertisingIdUuid();
        u2 = DeviceIdentity::VendorIdUuid();
    }
    void TearDown() override
    {
        Mount("");
        DeviceIdentity::SetOsVersionForTests("");
        DeviceIdentity::SetAdTrackingForTests(-1);
        DeviceIdentity::Reset();
        DeviceIdentity::SetFolderForTests("");
    }
    // A remote data package with these members, built by the remote-data
    // handler from a memory file system.
    void Mount(const std::string& gdpr, const std::vector<std::pair<std::string, std::string>>& more = {})
    {
        std::vector<QvpTool::MemberDesc> members;
        auto add = [&](const std::string& name, const std::string& text) {
            QvpTool::MemberDesc member;
            member.name = name;
            member.data.assign(text.begin(), text.end());
            members.push_back(member);
        };
        add("GDPR.cfg", gdpr);
        for (const auto& m : more)
            add(m.first, m.second);
        std::vector<Qv::u8> bytes;
        std::string error;
        ASSERT_TRUE(QvpTool::buildPackage(members, QvpTool::PackOptions(), bytes, &error)) << error;
        Qv::SimpleMemoryFileSystem memory;
        memory.setNMaxOpenedFiles(8);
        memory.addEntry(Qv::PureString("VOZData.qvp"), bytes.data(), Qv::s32(bytes.size()));
        VOZHandler::Get().CreateData(&memory, Qv::PureString("VOZData.qvp|"));
        Qv::qvpManager.closeCached(INT_MAX);
        memory.destroy();
    }
    // The dashboard's address after the registry has added to it.
    static std::string Address(const char* base = kDashboard)
    {
        BufferedString address;
        address += Qv::PureString(base);
        cVuZevidarGDPRHandler::Get()->ProvideInfoForURL(address);
        return std::string(address.view().chars(), size_t(address.view().length()));
    }
    std::string Idfa() const { return "&IDFA=" + u1; }
    std::string Idfv() const { return "&IDFV=" + u2; }
    static constexpr const char* kBoth = "F = { Class = cGDPRFlurryHandler }\nA = { Class = cGDPRAppsFlyerHandler }\n";

    zztest::TempDir m_Dir;
    cVuZevidarGDPRHandlerImpl* m_Registry = nullptr;
    std::string u1, u2;
};

TEST_F(Privacy, BothHandlersAddTheIdentifiersInTheFilesOrderAndNoLogHoldsThem)
{
    zztest::LogCapture log(Qv::log);
    Mount(kBoth);
    ASSERT_EQ(m_Registry->GetHandlers().getCount(), 2);
    EXPECT_EQ(m_Registry->GetHandlers()[0]->GetClass(), &cGDPRFlurryHandler::s_ClassRTI);
    ASSERT_EQ(u1.size(), 36u);
    ASSERT_EQ(u2.size(), 36u);
    EXPECT_EQ(Address(), kDashboard + Idfa() + Idfv() + Idfa() + Idfv());
    // Tracking off: only the vendor's identifier.
    DeviceIdentity::SetAdTrackingForTests(0);
    EXPECT_EQ(Address(), kDashboard + Idfv() + Idfv());
    // Not https: nothing, with one warning that names neither the address
    // nor an identifier.
    EXPECT_EQ(Address("http://dashboard.test/manage"), "http://dashboard.test/manage");
    EXPECT_EQ(log.count("privacy: the personal-data address is not https"), 1);
    for (const std::string& line : log.lines) {
        EXPECT_EQ(line.find(u1), std::string::npos) << line;
        EXPECT_EQ(line.find(u2), std::string::npos) << line;
        EXPECT_EQ(line.find("dashboard.test"), std::string::npos) << line;
    }
}

TEST_F(Privacy, TheAdvertisingIdentifierNeedsVersionSixOrLater)
{
    Mount("F = { Class = cGDPRFlurryHandler }\n");
    const struct {
        const char* version;
        bool idfa;
    } versions[] = {{"5.1.1", false}, {"6.0", true}, {"10.0", true}, {"", false}};
    for (const auto& v : versions) {
        DeviceIdentity::SetOsVersionForTests(v.version);
        // An empty override is the environment's: say "no version" plainly.
        if (!*v.version)
            DeviceIdentity::SetOsVersionForTests(" ");
        EXPECT_EQ(Address(), kDashboard + (v.idfa ? Idfa() : std::string()) + Idfv()) << v.version;
    }
}

TEST_F(Privacy, AFileThatLoadsEmptyEmptiesTheListAndARefusedOneKeepsIt)
{
    Mount(kBoth);
    ASSERT_EQ(m_Registry->GetHandlers().getCount(), 2);
    const struct {
        const char* what;
        std::string gdpr;
        std::vector<std::pair<std::string, std::string>> more;
    } refused[] = {
        {"a syntax error", "F = { Class = cGDPRFlurryHandler \n", {}},
        {"a structure that is no handler", "F = { Class = cGDPRFlurryHandler }\nX = { Class = cAdProviderBase }\n", {}},
        {"an unknown class", "X = { Class = cGDPRNoSuchHandler }\n", {}},
        {"a missing template", "X = { Template = Missing }\n", {}},
        {"an include of another package",
         "Includes = { a = \"Other.qvp|More.cfg\" }\nF = { Class = cGDPRFlurryHandler }\n",
         {}},
        {"an include that leaves the folder", "Includes = { a = \"../More.cfg\" }\n", {}},
    };
    for (const auto& r : refused) {
        zztest::LogCapture log(log_privacy);
        zztest::LogCapture serializerLog(log_rti);
        Mount(r.gdpr, r.more);
        EXPECT_EQ(m_Registry->GetHandlers().getCount(), 2) << r.what;
        // One line says why.
        EXPECT_EQ(log.linesAtLeast(Qv::LogWarning).size() + serializerLog.linesAtLeast(Qv::LogWarning).size(), 1u)
            << r.what;
    }
    EXPECT_EQ(Address(), kDashboard + Idfa() + Idfv() + Idfa() + Idfv());
    // An include of the same package is read.
    Mount("Includes = { a = \"More.cfg\" }\n", {{"More.cfg", "A = { Class = cGDPRAppsFlyerHandler }\n"}});
    ASSERT_EQ(m_Registry->GetHandlers().getCount(), 1);
    EXPECT_EQ(m_Registry->GetHandlers()[0]->GetClass(), &cGDPRAppsFlyerHandler::s_ClassRTI);
    // A file that loads cleanly without structures empties the list.
    Mount("Name = value\n");
    EXPECT_EQ(m_Registry->GetHandlers().getCount(), 0);
    EXPECT_EQ(Address(), kDashboard);
}

TEST_F(Privacy, TheRegistryStandsBehindTheFrontAndItsClassMakesASeparateOne)
{
    EXPECT_EQ(cVuZevidarGDPRHandler::Get()->GetBackend(), m_Registry);
    EXPECT_EQ(cVuZevidarGDPRHandler::Get()->m_LastFile, Qv::PureString("VOZData.qvp|GDPR.cfg"));
    cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cVuZevidarGDPRHandler"));
    ASSERT_NE(rti, nullptr);
    cObjectPtr other = rti->CreateObject();
    ASSERT_NE(other.m_Object, nullptr);
    EXPECT_NE(other.m_Object, static_cast<void*>(m_Registry));
    EXPECT_EQ(static_cast<cVuZevidarGDPRHandlerImpl*>(other.m_Object)->GetHandlers().getCount(), 0);
    other.Delete();
    EXPECT_EQ(cVuZevidarGDPRHandler::Get()->GetBackend(), m_Registry);
    // The base appends nothing.
    Mount("B = { Class = cGDPRHandlerBase Unknown = 1 }\n");
    ASSERT_EQ(m_Registry->GetHandlers().getCount(), 1);
    EXPECT_EQ(Address(), kDashboard);
}

} // namespace gdprtest
