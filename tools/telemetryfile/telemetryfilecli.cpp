// telemetryfile: the telemetry client's protected files.
//   write-config TEXT OUT  a title configuration text into a level-2 file
//                          ("SystemConfig.dat", "SystemConfigCache.dat")
//   print-config FILE      the text of a level-2 configuration file
//   print-state FILE       a level-2 state file ("GameStateCache.dat", or an
//                          older stream of version 0 to 11) as text: the
//                          stream version and the state record, then each
//                          user's stored parameters and states by id
// Level-2 files are protected with the file key: the built-in one unless
// --key gives another (32 hexadecimal digits). The key is never printed.
#include "telemetryfilecli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "_linux/filekey.h"
#include "base/filesystem.h"

namespace TelemetryFileTool {

namespace {

using namespace PlatformLib;

// The group size of the events of an older stream: the client's default.
constexpr int OlderStreamPacketSize = 10240;

// Goes to out for --help and to err after most bad-usage messages. The exit statuses listed in it
// match the values telemetryfileMain returns, so the two have to change together.
const char* const kUsage =
    "Usage: telemetryfile [--key HEX] COMMAND ARGUMENTS\n"
    "Writes and prints the telemetry client's protected (level 2) files.\n"
    "\n"
    "Commands:\n"
    "  write-config TEXT OUT  protects the title configuration text TEXT into OUT\n"
    "                         (as \"SystemConfig.dat\" or \"SystemConfigCache.dat\")\n"
    "  print-config FILE      prints the configuration text of a protected file\n"
    "  print-state FILE       prints a state file (\"GameStateCache.dat\", or an\n"
    "                         older \"Telemetry.dat\" of stream version 0 to 11):\n"
    "                         its stream version and its state record as text,\n"
    "                         then each user's stored parameters and states by id\n"
    "\n"
    "Options:\n"
    "  --key HEX              the file key, 32 hexadecimal digits (default: the\n"
    "                         program's built-in key)\n"
    "  -h, --help             show this help\n"
    "\n"
    "Exit status: 0 done, 1 when a file cannot be read, decoded or written\n"
    "(the message names the file), 2 for bad usage.\n";

// Reads in 64 KiB chunks until fread returns 0, so the size need not be known beforehand. An empty
// file is a success with empty bytes; a failure appends a message naming the file.
bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& err)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        err += "telemetryfile: cannot open " + path + ": " + std::strerror(errno) + "\n";
        return false;
    }
    bytes.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart. It has to be asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        err += "telemetryfile: cannot read " + path + "\n";
        return false;
    }
    return true;
}

// Returns a null reference on failure, with the message already appended to err, so callers only
// test the reference.
RCOReference<DataBuffer> LoadProtected(const std::string& path, std::string& err)
{
    eFileErrorCodes code = FileError_None;
    Qv::String text;
    RCOReference<DataBuffer> data = LoadFileJob::LoadData(Qv::PureString(path.c_str()), FileSecurityLevel_Encrypted,
                                                          false, &code, &text);
    // Data that arrives together with an error code is dropped too, so a caller never sees a
    // partly successful load.
    if (!data || code != FileError_None) {
        err += "telemetryfile: " + path + ": " + std::string(text.chars() ? text.chars() : "", text.length()) + "\n";
        return RCOReference<DataBuffer>();
    }
    return data;
}

// The text is passed on byte for byte without parsing, so a syntax mistake in it is not noticed
// here. The input is read first: if that fails, the output file is not touched.
int WriteConfig(const std::string& input, const std::string& output, std::string& out, std::string& err)
{
    std::vector<char> text;
    if (!ReadWholeFile(input, text, err))
        return 1;
    RCOReference<DataBuffer> payload = DataBuffer::Copy(text.data(), static_cast<int>(text.size()));
    // A null result from Copy is replaced by an empty buffer, so SaveData is given an object in
    // either case.
    if (!payload)
        payload = new DataBuffer();
    eFileErrorCodes code = FileError_None;
    Qv::String message;
    SaveFileJob::SaveData(Qv::PureString(output.c_str()), payload, FileSecurityLevel_Encrypted, &code, &message);
    if (code != FileError_None) {
        err += "telemetryfile: " + output + ": " + std::string(message.chars() ? message.chars() : "", message.length()) +
               "\n";
        return 1;
    }
    // The count is that of the plain text read, not the size of the protected file.
    out += "wrote " + output + " (" + std::to_string(text.size()) + " bytes of configuration)\n";
    return 0;
}

int PrintConfig(const std::string& path, std::string& out, std::string& err)
{
    RCOReference<DataBuffer> data = LoadProtected(path, err);
    if (!data)
        return 1;
    out.append(data->GetData() ? data->GetData() : "", static_cast<size_t>(data->GetLength()));
    return 0;
}

// One part of a user's blob (a 16-bit count, then entries of a 16-bit id, a
// 16-bit size and the stored bytes), one line per entry. False when the blob
// ends inside the part.
bool PrintBlobPart(ReadBuffer& blob, const char* kind, std::string& out)
{
    // Too short for even the count: returns without a line of output, and the caller then leaves
    // out the part that would follow.
    if (blob.GetRemaining() < 2)
        return false;
    // The count alone decides where a part ends; there is no end mark. Two entries of 1 and 4
    // stored bytes take 2 + (4 + 1) + (4 + 4) = 15 bytes, and the next part starts right behind
    // them.
    const int count = blob.ReadUInt16();
    for (int i = 0; i < count; ++i) {
        if (blob.GetRemaining() < 4) {
            out += "#   (cut inside the " + std::string(kind) + " entries)\n";
            return false;
        }
        const int id = blob.ReadUInt16();
        const int size = blob.ReadUInt16();
        // The announced size comes from the file, so it is compared with what is left before the
        // bytes are reached through a raw pointer. With 300 announced and 12 left, the line says
        // so and the part ends.
        if (blob.GetRemaining() < size) {
            out += "#   " + std::string(kind) + " " + std::to_string(id) + ": " + std::to_string(size) +
                   " bytes announced, " + std::to_string(blob.GetRemaining()) + " left\n";
            return false;
        }
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        const char* bytes = blob.GetData() + blob.GetPosition();
        for (int b = 0; b < size; ++b) {
            // The cast matters where char is signed: byte A7 would be negative and index before
            // the table. As unsigned it is 167, giving digit 10 (A) from the high half and 7 from
            // the low half.
            hex += digits[static_cast<unsigned char>(bytes[b]) >> 4];
            hex += digits[static_cast<unsigned char>(bytes[b]) & 15];
        }
        // Reading through the pointer does not move the reader, so the value is stepped over here.
        // Otherwise the next id would be taken from the value's own bytes.
        blob.SetPosition(blob.GetPosition() + size);
        out += "#   " + std::string(kind) + " " + std::to_string(id) + " (" + std::to_string(size) + " bytes): " + hex +
               "\n";
    }
    return true;
}

// Each user's "ParameterAndStateData", entry by entry.
void PrintUserBlobs(const TelemetryStateSection& state, std::string& out)
{
    for (TelemetryUsers::ConstIterator it(state.GetUsers()); it.Next();) {
        const TelemetryUserStateSection& user = it.GetValue();
        const RCOReference<DataBuffer>& data = user.GetParameterAndStateData();
        out += "# user " + std::to_string(user.GetUserID()) + ": stored values of version " +
               std::to_string(user.GetParameterAndStateDataVersion());
        if (!data) {
            out += ", none\n";
            continue;
        }
        out += ", " + std::to_string(data->GetLength()) + " bytes\n";
        ReadBuffer blob(data);
        // Both parts share one reader, and the states begin where the parameters stopped. After a
        // cut parameter part that position means nothing, so the states are then skipped.
        if (PrintBlobPart(blob, "parameter", out))
            PrintBlobPart(blob, "state", out);
    }
}

// A state file's stream: a protected file, or the unprotected
// "Telemetry.dat" of older installations, whose bytes are an older stream.
RCOReference<DataBuffer> LoadState(const std::string& path, std::string& err)
{
    // The first failure is held back, because a file that is not protected may still be an older
    // stream. It reaches err only when the second attempt fails as well.
    std::string protectedError;
    RCOReference<DataBuffer> data = LoadProtected(path, protectedError);
    if (data)
        return data;
    std::vector<char> bytes;
    // The first byte is the stream version. The empty test has to precede the access to it, and
    // the cast keeps a byte such as C8 (200) from turning negative and passing as a low version.
    if (ReadWholeFile(path, bytes, protectedError) && !bytes.empty() &&
        static_cast<unsigned char>(bytes[0]) < GameServerTelemetry::StreamVersion)
        return DataBuffer::Copy(bytes.data(), static_cast<int>(bytes.size()));
    err += protectedError;
    return RCOReference<DataBuffer>();
}

int PrintState(const std::string& path, std::string& out, std::string& err)
{
    RCOReference<DataBuffer> data = LoadState(path, err);
    if (!data)
        return 1;
    ReadBuffer reader(data);
    if (reader.GetRemaining() < 1) {
        err += "telemetryfile: " + path + ": no data\n";
        return 1;
    }
    // Reading the version moves the reader to byte 1, where both branches below continue. The
    // version line is already in out if the record then fails to parse.
    const int version = reader.ReadUInt8();
    out += "StreamVersion = \"" + std::to_string(version) + "\"\n";
    TelemetryStateSection state;
    if (version < GameServerTelemetry::StreamVersion) {
        // An older layout, read as the client reads it at start: groups
        // packed from its events carry no user's connection values.
        UnlockedDynamicRingBuffer<GameServerTelemetry::EventPageSize> buffers;
        const OlderTelemetryStream target{state, buffers, version, OlderStreamPacketSize,
                                          0, eGSConnectionType_None, 0};
        // A stream that ends early is only noted: whatever reached state is still printed and the
        // exit code stays 0. A current record that does not parse ends with 1 instead. What lands
        // in buffers is not printed.
        if (!ReadOlderTelemetryStream(reader, target))
            out += "# the older stream announces more bytes than it holds: read up to there\n";
    } else if (!state.Read(reader)) {
        err += "telemetryfile: " + path + ": the state record does not parse (at byte " +
               std::to_string(reader.GetPosition()) + " of " + std::to_string(reader.GetLength()) + ")\n";
        return 1;
    }
    ConfigFile text;
    RCOReference<WriteBuffer> buffer(new WriteBuffer(4096));
    // The output has to be set before SaveToConfig, since the text is collected in this buffer and
    // taken from it below.
    text.SetOutput(buffer);
    state.SaveToConfig(text, Qv::PureString("State"));
    out.append(buffer->GetData() ? buffer->GetData() : "", static_cast<size_t>(buffer->GetLength()));
    if (reader.GetRemaining() > 0)
        out += "# " + std::to_string(reader.GetRemaining()) + " bytes after the record\n";
    PrintUserBlobs(state, out);
    return 0;
}

} // namespace

// Options may stand before, between or after the other arguments. Everything about usage is
// checked before a file is opened, and the key set for the command is undone at the end.
int telemetryfileMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    std::vector<std::string> arguments;
    std::string key;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            out += kUsage;
            return 0;
        }
        if (a == "--key") {
            if (i + 1 >= argc) {
                err += "telemetryfile: --key needs 32 hexadecimal digits\n";
                return 2;
            }
            // The increment steps over the value so that it is not taken for an argument. With
            // several --key options the last one counts; the digits are checked only when the key
            // is set.
            key = argv[++i];
            continue;
        }
        // A lone "-" passes as an ordinary argument and is treated as a file name, not as standard
        // input.
        if (a.size() > 1 && a[0] == '-') {
            err += "telemetryfile: unknown option " + a + "\n" + kUsage;
            return 2;
        }
        arguments.push_back(a);
    }
    if (arguments.empty()) {
        err += std::string("telemetryfile: no command\n") + kUsage;
        return 2;
    }
    const std::string& command = arguments[0];
    // The counts include the command word itself, so write-config with two files needs 3, and the
    // message below subtracts 1. Zero marks an unknown command.
    const size_t wanted = command == "write-config" ? 3 : (command == "print-config" || command == "print-state") ? 2 : 0;
    if (wanted == 0) {
        err += "telemetryfile: unknown command " + command + "\n" + kUsage;
        return 2;
    }
    if (arguments.size() != wanted) {
        err += "telemetryfile: " + command + " takes " + std::to_string(wanted - 1) + " file name(s)\n" + kUsage;
        return 2;
    }
    // Only a limit of zero is replaced, so a limit already set by a program calling this function
    // stays.
    if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
        Qv::fileSystem_default.setNMaxOpenedFiles(16);
    if (!key.empty() && !Qv::setFileKeyFromText(Qv::PureString(key.c_str()))) {
        err += "telemetryfile: --key needs 32 hexadecimal digits\n";
        return 2;
    }
    int code = 0;
    if (command == "write-config")
        code = WriteConfig(arguments[1], arguments[2], out, err);
    else if (command == "print-config")
        code = PrintConfig(arguments[1], out, err);
    else
        code = PrintState(arguments[1], out, err);
    // The key outlives the command, so it is reset after success and failure alike; a later call
    // in the same process without --key then does not use it.
    if (!key.empty())
        Qv::resetFileKey();
    return code;
}

} // namespace TelemetryFileTool
