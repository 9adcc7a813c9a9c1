// The logicconvert command line (the library part, so tests can run it
// in-process).
#include <string>
#include <vector>

#include "CFrond/Common/FRLoadReport.h"
#include "base/utf8util.h"
#include "logicconvert.h"

namespace LogicConvert {

namespace {

// Has to be kept in step with the options and exit codes of logicconvertMain by hand.
const char kUsage[] =
    "Usage: logicconvert [options] INPUT OUTPUT\n"
    "\n"
    "Converts a table-logic file from its text form (\"skeleton_00.py\") into the\n"
    "binary form (\"skeleton.bfr\") that loads into the same graph of nodes.\n"
    "\n"
    "  --allow-errors   write OUTPUT even when lines of INPUT had to be left out\n"
    "                   (unknown nodes, properties, signals or slots); the binary\n"
    "                   file then leaves out the same things as the text loader\n"
    "  -q, --quiet      print nothing but problems\n"
    "  -h, --help       print this text\n"
    "\n"
    "Node types are those of the node libraries linked into logicconvert.\n"
    "Problems are printed as FILE:LINE: MESSAGE. A node that cannot be created\n"
    "(an unknown type or type index) or a text longer than the binary form holds\n"
    "(254 bytes) always stops the conversion.\n"
    "\n"
    "A file without any node line, or that is not text (a zero byte or a broken\n"
    "UTF-8 sequence), is not a table-logic file and is not converted.\n"
    "\n"
    "Exit status: 0 when OUTPUT was written, 1 when INPUT cannot be read or\n"
    "converted, 2 for bad usage.\n";

// The line (from 1) of the first byte that no text file holds: a zero byte,
// a broken UTF-8 sequence or an encoded surrogate; 0 when the whole file is
// text.
int firstLineThatIsNoText(const std::vector<u8>& bytes)
{
    // An empty file never enters the loop and counts as text; logicconvertMain turns it away later
    // for having no nodes.
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* const end = p + bytes.size();
    int line = 1;
    while (p < end) {
        const Qv::s32 c = Qv::Utf8Util::getAndAdvance(p, end);
        // Surrogates stand only in UTF-16; their three-byte forms are no UTF-8.
        if (c <= 0 || (c >= 0xD800 && c <= 0xDFFF))
            return line;
        // Counted after the test, so a bad byte is reported on the line it stands in: for a,
        // newline, zero byte the result is 2.
        if (c == '\n')
            ++line;
    }
    return 0;
}

// The number of the file's last line (an empty file has line 1).
int lastLine(const std::vector<u8>& bytes)
{
    int line = 1;
    // A newline at the very end starts no further line: "a\nb\n" has two lines, not three.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && i + 1 < bytes.size())
            ++line;
    return line;
}

} // namespace

// Goes through arguments, reading, text check, conversion and writing, and returns at the first
// step that fails. OUTPUT is opened only after the other checks, so a refused conversion leaves an
// existing file as it was. Messages are appended to out and err, which are not cleared.
int logicconvertMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    bool allowErrors = false;
    bool quiet = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // Acts as soon as it is reached, whatever follows; an unknown option before it still ends
        // the run with 2.
        if (arg == "-h" || arg == "--help") {
            out += kUsage;
            return 0;
        }
        if (arg == "--allow-errors") {
            allowErrors = true;
        } else if (arg == "-q" || arg == "--quiet") {
            quiet = true;
        } else if (arg == "--") {
            // Advances the outer loop's own index, so everything after the two dashes is taken as
            // a file name and the outer loop ends as well.
            for (++i; i < argc; ++i)
                files.push_back(argv[i] ? argv[i] : "");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone dash or an empty argument does not get here and counts as a file name.
            err += "logicconvert: unknown option '" + arg + "' (see --help)\n";
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        err += "logicconvert: expected INPUT and OUTPUT (see --help)\n";
        return 2;
    }

    std::vector<u8> text;
    std::string error;
    if (!readWholeFile(files[0], text, &error)) {
        err += "logicconvert: " + error + "\n";
        return 1;
    }
    if (const int line = firstLineThatIsNoText(text)) {
        err += files[0] + ":" + std::to_string(line) + ": not text (a zero byte or a broken UTF-8 sequence)\n";
        return 1;
    }
    FRLoadReport report;
    // Set before the conversion so that the report knows the file name while messages are being
    // added.
    report.SetSource(Qv::PureString(files[0].data(), static_cast<Qv::s32>(files[0].size())));
    std::vector<u8> binary;
    Summary summary;
    const bool converted = convertTextToBinary(text, binary, report, &summary);
    // Copied before the result is looked at, so warnings also show after a success, and --quiet
    // does not hide them.
    err.append(report.GetMessages().chars(), static_cast<size_t>(report.GetMessages().length()));
    if (!converted) {
        err += "logicconvert: " + files[0] + " cannot be converted\n";
        return 1;
    }
    // Comes before the test of --allow-errors, so that option cannot force out a file without
    // nodes.
    if (summary.nodes == 0) {
        err += files[0] + ":" + std::to_string(lastLine(text)) +
               ": no node line (X = f(typeIndex, 'Name')): not a table-logic file\n";
        return 1;
    }
    // Reached when the conversion itself worked but statements were left out. A conversion that
    // failed has returned above, so --allow-errors has no effect on it.
    if (report.GetErrorCount() > 0 && !allowErrors) {
        err += "logicconvert: " + files[0] + " has " + std::to_string(report.GetErrorCount()) +
               " errors; nothing written (--allow-errors writes anyway)\n";
        return 1;
    }
    if (!writeWholeFile(files[1], binary, &error)) {
        err += "logicconvert: " + error + "\n";
        return 1;
    }
    if (!quiet) {
        // The counts are those of the written file, so statements that were left out are not in
        // them.
        out += files[1] + ": " + std::to_string(summary.nodes) + " nodes, " + std::to_string(summary.properties) +
               " values, " + std::to_string(summary.connections) + " connections, " +
               std::to_string(binary.size()) + " bytes\n";
    }
    return 0;
}

} // namespace LogicConvert
