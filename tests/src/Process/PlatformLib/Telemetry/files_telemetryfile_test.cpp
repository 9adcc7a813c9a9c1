// The telemetryfile tool prints each user's stored parameters and states by
// id, and says where a blob ends early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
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

} // namespace filestooltest
