// The device identity of the desktop: the numeric version order, the two
// identifiers kept across restarts in an owner-only file, new after a
// reset, and never in a log line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/CommonMetricEventListener.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/DeviceIdentity.h"
#include "base/log.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace deviceidentitytest {

// Checks how the desktop's device identity compares system versions, keeps its advertising and
// vendor identifiers, and reads its settings. The identifiers are created on demand, stored in a
// file in the chosen folder and replaced by a reset or when the file is damaged. Folder, version
// and tracking choice are process-wide, so each test that changes them sets them back.
TEST(DeviceIdentity, VersionsCompareNumerically)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Missing parts count as 0, so "6" equals "6.0", and letters after a number are ignored, so
    // "6.0b" equals "6.0". An empty version sorts below a real one.
    const Case cases[] = {
        {"5.1.1", "6.0", -1}, {"6.0", "10.0", -1}, {"6", "6.0", 0},     {"6.0.1", "6.0", 1},
        {"", "5.1.1", -1},    {"", "", 0},         {"10.0", "9.9", 1}, {"6.0b", "6.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = DeviceIdentity::CompareVersions(c.a, c.b);
        // Only the sign of the result is compared, not its size.
        EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), c.order);
        // Swapping the arguments must flip the sign, or stay 0 for equal versions.
        const int reverse = DeviceIdentity::CompareVersions(c.b, c.a);
        EXPECT_EQ(reverse < 0 ? -1 : (reverse > 0 ? 1 : 0), -c.order);
    }
}

// Checks the length of 36, the version digit at index 14 and the variant digit at index 19, which
// is 8, 9, A or B in a random UUID. Only capital letters pass.
bool IsUuid4(const std::string& text)
{
    if (text.size() != 36 || text[14] != '4')
        return false;
    const char variant = text[19];
    return variant == '8' || variant == '9' || variant == 'A' || variant == 'B';
}

TEST(DeviceIdentity, IdentifiersAreKeptOwnerOnlyAndRenewedByAReset)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    zztest::TempDir dir;
    DeviceIdentity::SetFolderForTests(dir.path());
    DeviceIdentity::Reset();
    // Starts before the identifiers are first asked for, so lines logged while they are created
    // are searched too.
    zztest::LogCapture capture(Qv::log);

    const std::string advertising = DeviceIdentity::AdvertisingIdUuid();
    const std::string vendor = DeviceIdentity::VendorIdUuid();
    EXPECT_TRUE(IsUuid4(advertising)) << advertising;
    EXPECT_TRUE(IsUuid4(vendor)) << vendor;
    EXPECT_NE(advertising, vendor);
    struct stat info {};
    ASSERT_EQ(::stat(DeviceIdentity::FilePath().c_str(), &info), 0);
    // The mask strips the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A restart reads them back from the file.
    DeviceIdentity::SetFolderForTests(dir.path());
    // Setting the same folder again drops the values held in memory, so this must come from the
    // file.
    EXPECT_EQ(DeviceIdentity::AdvertisingIdUuid(), advertising);
    EXPECT_EQ(DeviceIdentity::VendorIdUuid(), vendor);

    // A damaged file gives new ones instead of its bytes.
    zztest::writeFile(DeviceIdentity::FilePath(), "not an identifier\n");
    DeviceIdentity::SetFolderForTests(dir.path());
    const std::string repaired = DeviceIdentity::AdvertisingIdUuid();
    EXPECT_TRUE(IsUuid4(repaired)) << repaired;

    // A reset makes new ones.
    DeviceIdentity::Reset();
    EXPECT_NE(DeviceIdentity::AdvertisingIdUuid(), repaired);
    // Compared with the vendor identifier from before the damage, as the repaired one was not
    // read.
    EXPECT_NE(DeviceIdentity::VendorIdUuid(), vendor);

    // A banner click with tracking on sends the identifier to the server
    // only.
    DeviceIdentity::SetAdTrackingForTests(1);
    {
        // The inner block ends the listener's subscriptions before the counts are put back.
        cCommonMetricEventListener listener;
        listener.PostSerialize();
        cBannerClickedEvent(Qv::PureString("b"), Qv::PureString("u")).Trigger();
    }
    // The types count from 0 again, as for a fresh start-up.
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Get();
    for (const PlatformLib::GameServerEventType* type : telemetry->m_EventTypes)
        telemetry->m_State.GetEventIDMap()[Qv::u32(type->GetId())] = 0;
    DeviceIdentity::SetAdTrackingForTests(-1);
    // Must run before the final reset, as the identifiers searched for are the ones in force
    // during the click.
    for (const std::string& line : capture.lines) {
        EXPECT_EQ(line.find(DeviceIdentity::AdvertisingIdUuid()), std::string::npos) << line;
        EXPECT_EQ(line.find(DeviceIdentity::VendorIdUuid()), std::string::npos) << line;
    }
    DeviceIdentity::Reset();
    DeviceIdentity::SetFolderForTests("");
}

TEST(DeviceIdentity, SettingsGiveVersionAndTracking)
{
    // Forced values win over the environment, so they are cleared first.
    DeviceIdentity::SetOsVersionForTests("");
    DeviceIdentity::SetAdTrackingForTests(-1);
    ::unsetenv("ZORUZOZ_SYSTEM_VERSION");
    ::unsetenv("ZORUZOZ_AD_TRACKING");
    EXPECT_EQ(DeviceIdentity::OsVersionText(), "6.0");
    EXPECT_FALSE(DeviceIdentity::IsAdTrackingEnabled());
    ::setenv("ZORUZOZ_SYSTEM_VERSION", "5.1.1", 1);
    ::setenv("ZORUZOZ_AD_TRACKING", "1", 1);
    // The change is seen at once: the settings are read at each call and not kept from the first.
    EXPECT_EQ(DeviceIdentity::OsVersionText(), "5.1.1");
    EXPECT_TRUE(DeviceIdentity::IsAdTrackingEnabled());
    ::unsetenv("ZORUZOZ_SYSTEM_VERSION");
    ::unsetenv("ZORUZOZ_AD_TRACKING");
}

} // namespace deviceidentitytest
