// The qvpack command line (the library part, so tests can run it in-process).
#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "qvpackwriter.h"

namespace QvpTool {

namespace {

// The ranges and defaults quoted here are held again in run(), addList() and the members of Cli,
// so change them together.
const char kUsage[] =
    "Usage: qvpack [options] -o PACKAGE (--dir FOLDER | --list FILE | FILE...)\n"
    "\n"
    "Builds an engine package file (.qvp, format version 1, 2 or 3) whose members\n"
    "are stored plain or compressed.\n"
    "\n"
    "  -o, --output PACKAGE   the package to write (created or replaced)\n"
    "  -d, --dir FOLDER       pack every regular file below FOLDER; member names are\n"
    "                         the paths relative to FOLDER, '/' between folders\n"
    "  -l, --list FILE        pack the members named in FILE (see List files)\n"
    "  FILE...                pack single files, named as given (an absolute path\n"
    "                         by its last component)\n"
    "  -f, --format N         package format version 1, 2 or 3 (default 3)\n"
    "  -m, --mode N           compression of members: 0 stored (default), 1 to 4\n"
    "  -r, --rule GLOB=MODE   compression mode for members whose name matches GLOB\n"
    "                         (for example '*.cfg=1' or 'models/*=4'); the first\n"
    "                         matching rule wins, --mode applies otherwise\n"
    "  -c, --checked          compressed blocks carry checks and CRC-32s\n"
    "  -L, --level N          compression effort, 0 (fastest) to 3 (smallest); default 2\n"
    "      --comment TEXT     format 3: text kept in the entry table's preamble\n"
    "      --keep-order       keep members in the order found or listed (default:\n"
    "                         sorted by name)\n"
    "  -q, --quiet            print nothing on success\n"
    "  -h, --help             print this text\n"
    "\n"
    "List files: one member per line; blank lines and lines starting with '#' are\n"
    "skipped. A line is\n"
    "    SOURCE\n"
    "    MEMBER = SOURCE\n"
    "optionally followed by ';' and options separated by blanks: mode=N, checked,\n"
    "level=N, delta=REFERENCE (a delta member copies ranges of REFERENCE, the older\n"
    "version of the file; it needs a mode of 1 to 4). SOURCE and REFERENCE are\n"
    "relative to the list file's folder; without MEMBER the member name is SOURCE.\n"
    "\n"
    "Exit status: 0 on success, 1 when the input cannot be packed, 2 for bad usage.\n";

// Rules stay in command-line order because modeFor() takes the first match. The glob is not empty
// and the mode is 0 to 4, as run() checks both before adding one.
struct Rule {
    std::string glob;
    s32 mode;
};

// Accepts a whole decimal number from low to high, both included. The result is written on success
// only, so a default held in value survives a failed parse. strtol clamps numbers too large for a
// long, and the range test then turns them down.
bool parseInt(const std::string& text, s32 low, s32 high, s32& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Leftover text leaves end short of the terminator: "3x" stops at the x and fails, and "abc"
    // leaves end at its start and fails too.
    if (*end != '\0' || v < low || v > high)
        return false;
    value = static_cast<s32>(v);
    return true;
}

// Carriage returns count as blanks, so list files with CRLF line ends read like the others. Text
// of blanks alone gives an empty string, which addList() uses to skip blank lines.
std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    // For " a b " the first kept character is at 1 and the last at 3, so 3 characters remain: "a
    // b".
    return s.substr(b, e - b + 1);
}

// One run of the command line. run() first reads the options into the members, then collects file
// contents into m_members through addFolder(), addList() and addFile(), and at last builds and
// writes the package. Failures add a message to m_err and end the run. An object serves one run,
// since nothing is reset between calls.
class Cli {
public:
    Cli(std::string& out, std::string& err) : m_out(out), m_err(err) {}

    // Returns the exit status: 0, 1 for input or output that failed, 2 for bad usage. Inputs are
    // not opened until the whole command line has been read, so a rule or mode given after a file
    // name still applies to that file.
    int run(int argc, const char* const* argv)
    {
        std::vector<std::string> files;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // Takes the next argument as the option's value and moves i past it, so the loop does
            // not see it again. The value is taken even if it starts with '-'. On failure the
            // message is already written and the caller just returns 2.
            auto value = [&](std::string& into) {
                if (i + 1 >= argc) {
                    usageError("option " + a + " needs a value");
                    return false;
                }
                into = argv[++i];
                return true;
            };
            std::string v;
            // Help ends the run at once, even with no output or input named, but a bad option
            // before it is reported first.
            if (a == "-h" || a == "--help") {
                m_out += kUsage;
                return 0;
            } else if (a == "-o" || a == "--output") {
                if (!value(m_output))
                    return 2;
            } else if (a == "-d" || a == "--dir") {
                if (!value(v))
                    return 2;
                m_dirs.push_back(v);
            } else if (a == "-l" || a == "--list") {
                if (!value(v))
                    return 2;
                m_lists.push_back(v);
            } else if (a == "-f" || a == "--format") {
                s32 n;
                if (!value(v))
                    return 2;
                if (!parseInt(v, 1, 3, n))
                    return usageError("format version must be 1, 2 or 3: " + v);
                m_options.version = static_cast<u32>(n);
            } else if (a == "-m" || a == "--mode") {
                if (!value(v))
                    return 2;
                if (!parseInt(v, 0, 4, m_mode))
                    return usageError("mode must be 0 to 4: " + v);
            } else if (a == "-r" || a == "--rule") {
                if (!value(v))
                    return 2;
                // Splitting at the last '=' lets the glob contain one itself: "a=b*=2" gives the
                // glob "a=b*" and mode 2.
                const size_t eq = v.rfind('=');
                s32 mode;
                if (eq == std::string::npos || eq == 0 || !parseInt(v.substr(eq + 1), 0, 4, mode))
                    return usageError("rule must be GLOB=MODE with a mode of 0 to 4: " + v);
                m_rules.push_back({v.substr(0, eq), mode});
            } else if (a == "-c" || a == "--checked") {
                m_checked = true;
            } else if (a == "-L" || a == "--level") {
                if (!value(v))
                    return 2;
                if (!parseInt(v, 0, 3, m_level))
                    return usageError("level must be 0 to 3: " + v);
            } else if (a == "--comment") {
                if (!value(m_options.comment))
                    return 2;
            } else if (a == "--keep-order") {
                m_keepOrder = true;
            } else if (a == "-q" || a == "--quiet") {
                m_quiet = true;
            } else if (a.size() > 1 && a[0] == '-') {
                // A lone "-" is too short to be an option and is taken as a file name below.
                return usageError("unknown option " + a);
            } else {
                files.push_back(a);
            }
        }
        if (m_output.empty())
            return usageError("no output package given (-o)");
        if (m_dirs.empty() && m_lists.empty() && files.empty())
            return usageError("nothing to pack: give --dir, --list or files");

        // Folders come first, then lists, then single files, whatever their order on the command
        // line. This is the package order when --keep-order is set.
        for (const std::string& d : m_dirs)
            if (!addFolder(d))
                return 1;
        for (const std::string& l : m_lists)
            if (!addList(l))
                return 1;
        for (const std::string& f : files) {
            std::filesystem::path p(f);
            // An absolute path keeps its last component, so /data/a.cfg becomes a.cfg. Two such
            // files with the same last component clash, and buildPackage() refuses the second
            // name.
            std::string name = p.is_absolute() ? p.filename().string() : f;
            // Leading "./" pairs are dropped before modeFor() sees the name, so "././a.cfg" is
            // matched and stored as a.cfg. The length test keeps a bare "./" from becoming an
            // empty name.
            while (name.size() > 2 && name.compare(0, 2, "./") == 0)
                name.erase(0, 2);
            if (!addFile(name, f, modeFor(name), m_checked, m_level, std::string()))
                return 1;
        }

        m_options.sortByName = !m_keepOrder;
        std::vector<u8> bytes;
        std::string message;
        // The package is finished in memory before the output is opened, so a member that cannot
        // be packed leaves an existing package as it was.
        if (!buildPackage(m_members, m_options, bytes, &message))
            return error(message);
        if (!writeWholeFile(m_output, bytes, &message))
            return error(message);
        if (!m_quiet)
            m_out += "qvpack: wrote " + m_output + ": " + std::to_string(m_members.size()) + " members, "
                     + std::to_string(bytes.size()) + " bytes, format " + std::to_string(m_options.version) + "\n";
        return 0;
    }

private:
    // Returns the exit status for bad usage, so that run() can report and leave in one statement.
    int usageError(const std::string& message)
    {
        m_err += "qvpack: " + message + "\nTry 'qvpack --help'.\n";
        return 2;
    }

    // Returns the exit status for failed input. The bool methods below ignore that value and
    // return false, which run() turns into 1.
    int error(const std::string& message)
    {
        m_err += "qvpack: " + message + "\n";
        return 1;
    }

    s32 modeFor(const std::string& name) const
    {
        for (const Rule& r : m_rules)
            if (fnmatch(r.glob.c_str(), name.c_str(), 0) == 0)
                return r.mode;
        return m_mode;
    }

    // Reads the source, and the reference if one is named, fully into a new member. The member is
    // added once both reads have worked, so a failure leaves m_members unchanged. Names are not
    // checked here; buildPackage() does that.
    bool addFile(const std::string& name, const std::string& source, s32 mode, bool checked, s32 level,
                 const std::string& reference)
    {
        MemberDesc m;
        m.name = name;
        m.mode = mode;
        m.checked = checked;
        m.level = level;
        std::string message;
        if (!readWholeFile(source, m.data, &message)) {
            error(message);
            return false;
        }
        // An empty reference path means an ordinary member. A reference file that is itself empty
        // still makes a delta member.
        if (!reference.empty()) {
            m.delta = true;
            if (!readWholeFile(reference, m.reference, &message)) {
                error(message);
                return false;
            }
        }
        m_members.push_back(std::move(m));
        return true;
    }

    // Adds the regular files below the folder. Folders get no member of their own, so empty ones
    // leave no trace in the package. Names are collected first and the contents read afterwards,
    // in sorted order.
    bool addFolder(const std::string& folder)
    {
        namespace fs = std::filesystem;
        // The error_code forms report file system trouble here instead of throwing, since nothing
        // in this class catches exceptions.
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            error("not a folder: " + folder);
            return false;
        }
        std::vector<std::string> names;
        fs::recursive_directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            // generic_string() puts '/' between folders on every platform, which keeps member
            // names and rule globs uniform.
            if (it->is_regular_file(ec))
                names.push_back(fs::relative(it->path(), folder, ec).generic_string());
        }
        if (ec) {
            error("cannot list " + folder + ": " + ec.message());
            return false;
        }
        // Directory iteration has no defined order. Sorting makes the same folder give the same
        // member order even with --keep-order.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            if (!addFile(n, (fs::path(folder) / n).string(), modeFor(n), m_checked, m_level, std::string()))
                return false;
        return true;
    }

    // Reads a list file line by line and adds one member for each line that is neither blank nor a
    // comment. The first bad line ends the run, with the list's path and line number in the
    // message.
    bool addList(const std::string& listPath)
    {
        namespace fs = std::filesystem;
        std::vector<u8> bytes;
        std::string message;
        if (!readWholeFile(listPath, bytes, &message)) {
            error(message);
            return false;
        }
        // Sources and references are joined to the list's own folder, not the working directory.
        // Joining an absolute path replaces the base, so absolute entries work too.
        const fs::path base = fs::path(listPath).parent_path();
        const std::string text(bytes.begin(), bytes.end());
        size_t pos = 0;
        int lineNumber = 0;
        // A final line without a newline ends at text.size(), which puts pos one past it and stops
        // the loop. If the text ends in a newline, one more empty line is seen and skipped.
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos)
                nl = text.size();
            const std::string line = trim(text.substr(pos, nl - pos));
            pos = nl + 1;
            ++lineNumber;
            if (line.empty() || line[0] == '#')
                continue;
            const std::string where = listPath + ":" + std::to_string(lineNumber) + ": ";

            // The options are cut off first, so the '=' in "mode=1" is not mistaken for the one
            // after the member name. "a.cfg = old/a.cfg ; mode=1 checked" gives the head "a.cfg =
            // old/a.cfg" and the tail " mode=1 checked".
            std::string head = line, tail;
            const size_t semi = line.find(';');
            if (semi != std::string::npos) {
                head = trim(line.substr(0, semi));
                tail = line.substr(semi + 1);
            }
            std::string member, source;
            // The first '=' separates the two names, so a source containing '=' needs the MEMBER
            // form: "x = a=b" packs the file a=b as x.
            const size_t eq = head.find('=');
            if (eq != std::string::npos) {
                member = trim(head.substr(0, eq));
                source = trim(head.substr(eq + 1));
            } else {
                source = head;
                member = head;
            }
            if (member.empty() || source.empty()) {
                error(where + "expected SOURCE or MEMBER = SOURCE");
                return false;
            }
            // Each line starts from the command line's settings and the rules for its member name;
            // its own options then override them. A line can turn checks on but not off.
            s32 mode = modeFor(member), level = m_level;
            bool checked = m_checked;
            std::string reference;
            size_t at = 0;
            // Walks over the blank-separated words, with b and e marking the start and end of one.
            // Paths given to delta= therefore cannot contain blanks.
            while (at < tail.size()) {
                const size_t b = tail.find_first_not_of(" \t\r", at);
                if (b == std::string::npos)
                    break;
                size_t e = tail.find_first_of(" \t\r", b);
                if (e == std::string::npos)
                    e = tail.size();
                const std::string opt = tail.substr(b, e - b);
                at = e;
                if (opt == "checked")
                    checked = true;
                else if (opt.compare(0, 5, "mode=") == 0) {
                    if (!parseInt(opt.substr(5), 0, 4, mode)) {
                        error(where + "mode must be 0 to 4: " + opt);
                        return false;
                    }
                } else if (opt.compare(0, 6, "level=") == 0) {
                    if (!parseInt(opt.substr(6), 0, 3, level)) {
                        error(where + "level must be 0 to 3: " + opt);
                        return false;
                    }
                } else if (opt.compare(0, 6, "delta=") == 0 && opt.size() > 6) {
                    reference = (base / opt.substr(6)).string();
                } else {
                    error(where + "unknown option " + opt);
                    return false;
                }
            }
            // Tested after all the words are read, as mode= may stand after delta=. The mode may
            // also come from a rule or --mode, and the default of 0 is refused. prepare() has the
            // same rule, but only here can the message name the line.
            if (!reference.empty() && mode == 0) {
                error(where + "a delta member needs a mode of 1 to 4");
                return false;
            }
            if (!addFile(member, (base / source).string(), mode, checked, level, reference))
                return false;
        }
        return true;
    }

    // Owned by the caller, and must outlive this object. Text is appended to both.
    std::string& m_out;
    std::string& m_err;
    std::string m_output;
    std::vector<std::string> m_dirs, m_lists;
    std::vector<Rule> m_rules;
    // Holds the full contents of every input until the package is built, so memory use grows with
    // their total size.
    std::vector<MemberDesc> m_members;
    PackOptions m_options;
    s32 m_mode = 0;
    s32 m_level = 2;
    bool m_checked = false;
    bool m_keepOrder = false;
    bool m_quiet = false;
};

} // namespace

// Text is appended to out and err and nothing is printed, so a caller that reuses the strings must
// clear them itself.
int qvpackMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    Cli cli(out, err);
    return cli.run(argc, argv);
}

} // namespace QvpTool
