// The telemetryfile tool, run in-process: its usage, a configuration written
// and read back, a state file printed as text, and the files it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "support/testsupport.h"
#include "telemetry_fixture.h"
#include "telemetryfilecli.h"

namespace telemetryfiletest {

using namespace PlatformLib;

// Returns the tool's exit code: 0 for success, 1 for a file it cannot use, 2 for wrong usage. Both
// texts are emptied first, so a search in them sees this run only.
int RunTool(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    out.clear();
    err.clear();
    return zztest::runTool(&TelemetryFileTool::telemetryfileMain, "telemetryfile", args, out, err);
}

TEST(TelemetryFileTool, Usage)
{
    std::string out, err;
    EXPECT_EQ(RunTool({"--help"}, out, err), 0);
    EXPECT_NE(out.find("write-config"), std::string::npos);
    // In order: no command, an unknown one, a missing second path, a missing file, a key option
    // without its value, a key that is not hex, and an unknown option. The "xyz" case must give 2
    // and not 1, which shows that the key is refused before the file "f" matters.
    const std::vector<std::vector<std::string>> bad = {
        {}, {"frobnicate"}, {"write-config", "only-one"}, {"print-state"}, {"--key"}, {"--key", "xyz", "print-state", "f"},
        {"--what"}};
    for (const auto& args : bad)
        EXPECT_EQ(RunTool(args, out, err), 2) << (args.empty() ? "(none)" : args[0]);
}

TEST(TelemetryFileTool, ConfigurationRoundTripAndStatePrint)
{
    zztest::TempDir dir;
    const std::string text = "TelemetryClient:TelemetryClient = {\n GameParameters = [\n A = \"1\"\n ]\n}\n";
    ASSERT_TRUE(zztest::writeFile(dir.file("config.txt"), text));
    std::string out, err;
    ASSERT_EQ(RunTool({"write-config", dir.file("config.txt"), dir.file("SystemConfig.dat")}, out, err), 0) << err;
    ASSERT_EQ(RunTool({"print-config", dir.file("SystemConfig.dat")}, out, err), 0) << err;
    // The one-space indentation comes back too, so the configuration is kept as text and not
    // parsed and laid out anew.
    EXPECT_EQ(out, text);
    // Another key does not open it, and says which file.
    EXPECT_EQ(RunTool({"--key", "00112233445566778899aabbccddeeff", "print-config", dir.file("SystemConfig.dat")}, out, err),
              1);
    EXPECT_NE(err.find("SystemConfig.dat"), std::string::npos);

    TelemetryStateSection state;
    state.SetNextEventID(9);
    // The map key and the record's own user id are separate values, so both are set.
    state.GetUsers()[42].SetUserID(42);
    // One byte more than the state needs, for the stream version that precedes it.
    RCOReference<WriteBuffer> stream(new WriteBuffer(state.GetDataSize() + 1));
    stream->WriteUInt8(12);
    state.Write(*stream);
    ASSERT_TRUE(telemetrytest::WriteProtected(
        dir.file("GameStateCache.dat"), std::string(stream->GetData(), static_cast<size_t>(stream->GetLength()))));
    ASSERT_EQ(RunTool({"print-state", dir.file("GameStateCache.dat")}, out, err), 0) << err;
    EXPECT_NE(out.find("StreamVersion = \"12\""), std::string::npos);
    EXPECT_NE(out.find("State:TelemetryState"), std::string::npos);
    EXPECT_NE(out.find("NextEventID = \"9\""), std::string::npos);
    EXPECT_NE(out.find("Key = \"42\""), std::string::npos);

    // Stream version 12 again, but the state after it starts with version byte 7, which the record
    // does not accept.
    ASSERT_TRUE(telemetrytest::WriteProtected(dir.file("bad.dat"), std::string("\x0c\x07", 2)));
    EXPECT_EQ(RunTool({"print-state", dir.file("bad.dat")}, out, err), 1);
    EXPECT_NE(err.find("bad.dat"), std::string::npos);
    EXPECT_EQ(RunTool({"print-state", dir.file("missing.dat")}, out, err), 1);
}

} // namespace telemetryfiletest
