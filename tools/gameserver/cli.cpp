// The command line of zoruzoz-gameserver and its settings file.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/config.h"
#include "server.h"

namespace GameServerTool {

namespace {

// Printed as it stands by --help. The option parser in gameserverCommand does not read it, so a
// new option or a changed default has to be entered in both places.
const char kUsage[] =
    "Usage: zoruzoz-gameserver --data FOLDER [options]\n"
    "\n"
    "A local game server for development and tests: the plain, AES and TLS links\n"
    "of the game, the user channel (set title, register, sign in, keep-alive,\n"
    "disconnect, sign out), the transaction channel (start, upload, request by\n"
    "service letter, the complex service, finish), the inventory service 'R'\n"
    "the telemetry channel 'M' (the title configuration of telemetry_config.txt in\n"
    "the data folder, event groups checked and stored in telemetry.db) and\n"
    "accounts in SQLite. One thread serves every link.\n"
    "\n"
    "  --data FOLDER        its folder (made with mode 0700 when missing): the\n"
    "                       server secret, the account database, its own CA and\n"
    "                       TLS certificate (made on first start), the optional\n"
    "                       settings file gameserver.cfg, and client.cfg, the\n"
    "                       client settings written at each start\n"
    "  --host ADDRESS       numeric address to listen on (default 127.0.0.1)\n"
    "  --tls-port N         TLS port, TLS 1.2 and 1.3 (default 47100)\n"
    "  --plain-port N       plain port (default 47101)\n"
    "  --aes-port N         AES port (default 47102)\n"
    "  --https-port N       HTTPS port of the error-report form and the title\n"
    "                       configurations (default 47443)\n"
    "                       a port of 0 asks the system for a free one\n"
    "  --content DIR        folder of packages (*.qvp), each served as\n"
    "                       /config/config_<md5>.qvp and by the download mirrors;\n"
    "                       the newest title configuration (a package holding\n"
    "                       mek_booster_config.cfg) is GameConfigURL in client.cfg\n"
    "                       (default: \"content\" in the data folder)\n"
    "  --run-for SECONDS    stop after this long (default: until SIGTERM or SIGINT)\n"
    "  --dump-telemetry     print the telemetry events stored in the data folder\n"
    "                       (telemetry.db), one JSON object a line, oldest first,\n"
    "                       and exit (the server does not start)\n"
    "  -h, --help           print this text\n"
    "\n"
    "Once it listens it prints one line: \"zoruzoz-gameserver ready: tls ADDRESS\n"
    "plain ADDRESS aes ADDRESS ca FILE\". Log lines go to standard error.\n"
    "\n"
    "Exit status: 0 when stopped, 1 when the data folder or a port cannot be used\n"
    "(or, with --dump-telemetry, when the telemetry database cannot be read),\n"
    "2 for bad usage.\n";

// Takes one to five decimal digits and nothing else, so signs, spaces and "0x" are refused and
// strtol sees at most 99999, which cannot overflow. "65535" passes; "65536" gets through the first
// test and fails the second. On failure port keeps its value.
bool parsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > 65535)
        return false;
    port = static_cast<int>(v);
    return true;
}

bool parseSeconds(const std::string& text, double& seconds)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "1.5" passes and "1.5s" stops at the "s" and is refused.
    // Writing !(v > 0) instead of v <= 0 also refuses "nan", which compares false with everything,
    // and the upper bound refuses "inf".
    if (*end != '\0' || !(v > 0) || v > 1e9)
        return false;
    seconds = v;
    return true;
}

bool parseCount(const std::string& text, long low, long high, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text without a number leaves end at its first character, so it fails here as well. A number
    // too large for long comes back from strtol as the largest long, which the range refuses as
    // long as high lies below it.
    if (*end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

} // namespace

// Returns false only when the file does not parse. A file that cannot be read counts as absent,
// and a bad single value is logged and skipped while the keys after it are still applied.
bool loadSettingsFile(const std::string& path, ServerSettings& settings,
                      const std::function<void(const std::string&)>& log)
{
    std::string text;
    if (!readWholeFile(path, text))
        return true; // optional
    Qv::Config config;
    Qv::TextFileMessages messages;
    messages.setFileName(Qv::PureString(path.c_str()));
    if (!config.load(Qv::PureString(text.data(), static_cast<Qv::s32>(text.size())), messages)) {
        log(path + ": does not parse, every setting keeps its default");
        return false;
    }
    // False both for an absent key and for one that is not a text, but only the second is logged.
    // In both cases out is left as it was.
    auto value = [&](const char* key, std::string& out) {
        const Qv::ConfigValue* v = config.findConfigValue(key);
        if (!v)
            return false;
        if (!v->isText()) {
            log(path + ": " + key + " is not a text, the default stays");
            return false;
        }
        const Qv::PureString t = v->getText();
        out.assign(t.chars(), static_cast<size_t>(t.length()));
        return true;
    };
    // Numbers are written as texts in the file, so this goes through value() first and then checks
    // the range. IdleSeconds "0" is below its minimum of 1: it is logged and the default stays.
    auto number = [&](const char* key, long low, long high, long& out) {
        std::string t;
        if (!value(key, t))
            return false;
        if (!parseCount(t, low, high, out)) {
            log(path + ": " + key + " is not a number from " + std::to_string(low) + " to " + std::to_string(high) +
                ", the default stays");
            return false;
        }
        return true;
    };
    std::string t;
    // The order of the two conditions matters: an absent key ends the test before the parse, so
    // only a key that is present can be reported as malformed.
    if (value("ChannelKey", t) && !parseKeyHex(t, settings.channelKey))
        log(path + ": ChannelKey is not 32 hexadecimal digits, the default stays");
    if (value("DevicePassword", t))
        settings.devicePassword = t;
    // Shared by the numeric keys below. Each of them reads n only after number() returned true, so
    // a value left over from an earlier key is not taken for a later one.
    long n = 0;
    if (number("MaxLinks", 1, 100000, n))
        settings.maxLinks = static_cast<int>(n);
    if (number("IdleSeconds", 1, 86400, n))
        settings.idleSeconds = static_cast<double>(n);
    if (number("MaxSignedInLinksPerUser", 1, 10000, n))
        settings.maxSignedInLinksPerUser = static_cast<int>(n);
    // The upper bound is 1073741824 bytes, one GiB.
    if (number("MaxUploadBytes", 1, 1L << 30, n))
        settings.maxUploadBytes = static_cast<size_t>(n);
    if (number("MaxOpenTransactionsPerLink", 1, 10000, n))
        settings.maxOpenTransactionsPerLink = static_cast<int>(n);
    if (value("LocationCountry", t)) {
        // The limit counts bytes, not characters, so a letter that takes two bytes in UTF-8 uses
        // up two of the four. An empty text passes and replaces the default.
        if (t.size() <= 4)
            settings.locationCountry = t;
        else
            log(path + ": LocationCountry is longer than 4 bytes, the default stays");
    }
    if (value("LocationRegion", t)) {
        if (t.size() <= 64)
            settings.locationRegion = t;
        else
            log(path + ": LocationRegion is longer than 64 bytes, the default stays");
    }
    // The bounds of this key and of TelemetryVersion are those of the target types, so the casts
    // lose nothing: a TelemetryVersion of 65536 is refused instead of wrapping to 0.
    if (number("TitleValue", 0, 0xFFFFFFFFL, n))
        settings.titleValue = static_cast<uint32_t>(n);
    if (number("TelemetryVersion", 0, 0xFFFF, n))
        settings.telemetryVersion = static_cast<uint16_t>(n);
    if (value("TitleText", t)) {
        if (t.size() <= 128)
            settings.titleText = t;
        else
            log(path + ": TitleText is longer than 128 bytes, the default stays");
    }
    // The time channel's skew and the timer table.
    loadTimeSettings(config, path, settings.time, log);
    // Like the time settings, these come from the same parsed file and report through the same
    // log; neither call changes the result of this function.
    loadMirrorSettings(config, path, settings.mirrors, log);
    return true;
}

// Parses the options, then either dumps the stored telemetry or loads the settings, starts the
// server and runs it. With printLine set, output lines are handed over as they arise and log lines
// go to stderr; without it both are collected in out and err. Usage errors and start failures go
// to err in either mode.
int gameserverCommand(int argc, const char* const* argv, std::string& out, std::string& err,
                      const std::function<void(const std::string&)>& printLine, const std::atomic<bool>* stopFlag)
{
    ServerSettings settings;
    double runFor = 0;
    bool dumpTelemetry = false;
    // Skips the program name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    auto usageError = [&](const std::string& why) {
        err += "zoruzoz-gameserver: " + why + "\nTry \"zoruzoz-gameserver --help\".\n";
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        // A copy, because the "=value" part is cut off below while the message for an unknown
        // option quotes the argument as it was typed.
        std::string option = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = option.find('=');
        // Splits at the first "=", so "--content=a=b" gives the value "a=b". hasValue is kept
        // apart from the value because "--data=" carries an empty one, which must be refused and
        // not filled from the next argument.
        if (option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
            hasValue = true;
        }
        // Takes effect where it stands: "--help --bogus" prints the help and returns 0, while
        // "--bogus --help" fails at the first argument with 2.
        if (option == "-h" || option == "--help") {
            out += kUsage;
            return 0;
        }
        if (option == "--dump-telemetry") {
            if (hasValue)
                return usageError("--dump-telemetry takes no value");
            dumpTelemetry = true;
            continue;
        }
        const bool takesValue = option == "--data" || option == "--host" || option == "--tls-port" ||
                                option == "--plain-port" || option == "--aes-port" || option == "--run-for" ||
                                option == "--https-port" || option == "--content";
        if (!takesValue)
            return usageError("unknown option \"" + args[i] + "\"");
        if (!hasValue) {
            if (i + 1 >= args.size())
                return usageError(option + " needs a value");
            // Steps over the value so that the loop does not read it as an option. It is taken
            // whatever it looks like, even when it starts with "--".
            value = args[++i];
        }
        if (option == "--data") {
            if (value.empty())
                return usageError("--data needs a folder");
            settings.dataFolder = value;
        } else if (option == "--host") {
            if (value.empty())
                return usageError("--host needs an address");
            settings.host = value;
        } else if (option == "--content") {
            if (value.empty())
                return usageError("--content needs a folder");
            settings.contentFolder = value;
        } else if (option == "--run-for") {
            // parseSeconds refuses 0, so a runFor of 0 can only mean that the option was not
            // given.
            if (!parseSeconds(value, runFor))
                return usageError("--run-for needs a number of seconds above 0, not \"" + value + "\"");
        } else {
            // Whatever takesValue lists and no branch above handles is parsed as a port, and a
            // name not matched below sets aesPort. A new option with a value therefore needs its
            // own branch before this one.
            int port = 0;
            if (!parsePort(value, port))
                return usageError(option + " needs a port from 0 to 65535, not \"" + value + "\"");
            if (option == "--https-port")
                settings.httpsPort = port;
            else
                (option == "--tls-port" ? settings.tlsPort : option == "--plain-port" ? settings.plainPort
                                                                                      : settings.aesPort) = port;
        }
    }
    // Checked after the loop so that options may come in any order and --help works without a
    // folder. The telemetry dump needs the folder too.
    if (settings.dataFolder.empty())
        return usageError("--data FOLDER is required");
    // Leaves before the settings file is read and before a server object exists. The events are
    // all in memory before the first is printed, so a failed read prints none.
    if (dumpTelemetry) {
        std::vector<TelemetryEventRecord> events;
        std::string error;
        if (!readTelemetryEvents(settings.dataFolder + "/" + kTelemetryDatabaseFile, events, error)) {
            err += "zoruzoz-gameserver: " + error + "\n";
            return 1;
        }
        for (const TelemetryEventRecord& e : events) {
            const std::string line = e.json();
            if (printLine)
                printLine(line);
            else
                out += line + "\n";
        }
        return 0;
    }

    // Holds references to err and printLine, so it may be called only while this function runs.
    // The server is declared after it and is therefore destroyed first.
    auto log = [&](const std::string& line) {
        if (printLine)
            std::fprintf(stderr, "zoruzoz-gameserver: %s\n", line.c_str());
        else
            err += "zoruzoz-gameserver: " + line + "\n";
    };
    // The result is ignored on purpose of the flow: a file that does not parse has been logged,
    // and the server starts with the defaults. This must come before the server is built, which
    // receives the settings.
    loadSettingsFile(settings.dataFolder + "/gameserver.cfg", settings, log);
    GameServer server(settings, log);
    std::string error;
    if (!server.start(error)) {
        err += "zoruzoz-gameserver: " + error + "\n";
        return 1;
    }
    // Reached only after start() succeeded. Without printLine the ready line waits in out, and the
    // caller sees it only once run() has returned.
    if (printLine)
        printLine(server.readyLine());
    else
        out += server.readyLine() + "\n";
    server.run(runFor, stopFlag);
    return 0;
}

// The collecting form: no line callback and no stop flag, so all text is in out and err when it
// returns.
int gameserverMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    return gameserverCommand(argc, argv, out, err, nullptr, nullptr);
}

} // namespace GameServerTool
