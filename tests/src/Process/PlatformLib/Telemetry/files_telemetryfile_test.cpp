// The telemetryfile tool prints each user's stored parameters and states by
// id, and says where a blob ends early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "files_legacywriter.h"
#include "support/testsupport.h"
#include "telemetry_fixture.h"
#include "telemetryfilecli.h"

namespace filestooltest {

using namespace PlatformLib;

TEST(TelemetryFileToolBlobs, PrintsEachUsersStoredValues)
{
    zztest::TempDir dir;
    TelemetryStateSection state;
    TelemetryUserStateSection& user = state.GetUsers()[42];
    user.SetUserID(42);
    // One parameter (id 2201) and one state (id 251), then a user whose
    // blob is cut inside its state entry.
    const std::string blob("\x00\x01\x08\x99\x00\x03\x03\x01\x00\x00\x01\x00\xFB\x00\x02\x03\x01", 17);
    user.SetParameterAndStateData(DataBuffer::Copy(blob.data(), static_cast<int>(blob.size())));
    TelemetryUserStateSection& cut = state.GetUsers()[43];
    cut.SetUserID(43);
    cut.SetParameterAndStateData(DataBuffer::Copy(blob.data(), 15));
    RCOReference<WriteBuffer> stream(new WriteBuffer(state.GetDataSize() + 1));
    stream->WriteUInt8(12);
    state.Write(*stream);
    ASSERT_TRUE(telemetrytest::WriteProtected(
        dir.file("GameStateCache.dat"), std::string(stream->GetData(), static_cast<size_t>(stream->GetLength()))));

    std::string out, err;
    const std::vector<std::string> args = {"print-state", dir.file("GameStateCache.dat")};
    ASSERT_EQ(zztest::runTool(&TelemetryFileTool::telemetryfileMain, "telemetryfile", args, out, err), 0) << err;
    EXPECT_NE(out.find("# user 42: stored values of version 12, 17 bytes\n"
                       "#   parameter 2201 (3 bytes): 030100\n"
                       "#   state 251 (2 bytes): 0301\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("#   state 251: 2 bytes announced, 0 left\n"), std::string::npos) << out;
}

// An older installation's unprotected "Telemetry.dat" prints as the client
// reads it: its events packed into groups, its users and their blobs.
TEST(TelemetryFileToolBlobs, PrintsAnOlderStream)
{
    zztest::TempDir dir;
    zztest::LegacyStream stream;
    stream.version = 6;
    stream.previousEventsStart = 100;
    stream.counters = {{300, 5}};
    const zztest::Bytes event = zztest::LegacyEventWire(300, 1, 0, 0, {});
    stream.events = {{42, event}, {42, event}};
    stream.users.push_back({42, {0, 0, 0, 0}});
    const zztest::Bytes bytes = stream.Write();
    ASSERT_TRUE(zztest::writeFile(dir.file("Telemetry.dat"), std::string(bytes.begin(), bytes.end())));

    std::string out, err;
    const std::vector<std::string> args = {"print-state", dir.file("Telemetry.dat")};
    ASSERT_EQ(zztest::runTool(&TelemetryFileTool::telemetryfileMain, "telemetryfile", args, out, err), 0) << err;
    EXPECT_NE(out.find("StreamVersion = \"6\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("EventNum = \"2\""), std::string::npos) << out;
    EXPECT_NE(out.find("PreviousEvents = \"100\""), std::string::npos) << out;
    EXPECT_NE(out.find("# user 42: stored values of version 6, 4 bytes\n"), std::string::npos) << out;

    // Bytes that are neither a protected file nor an older stream.
    ASSERT_TRUE(zztest::writeFile(dir.file("Other.dat"), std::string("\x20garbage")));
    out.clear();
    err.clear();
    EXPECT_EQ(zztest::runTool(&TelemetryFileTool::telemetryfileMain, "telemetryfile",
                              {"print-state", dir.file("Other.dat")}, out, err),
              1);
    EXPECT_NE(err.find(dir.file("Other.dat")), std::string::npos) << err;
}

} // namespace filestooltest
