#pragma once
// The program's log: where the engine log's channels end up on Linux.
//
// Every message at or above the chosen level goes to standard error and to
// the log file "zoruzoz.log" in the program's data folder, one line each:
// the level, the channel's path and the text. The file is the last run's
// only: it is replaced when the log starts, is private to the user (mode
// 0600), and stops growing at its size limit with one closing line (the
// lines go on to standard error).
//
// The level comes from the setting ZORUZOZ_LOG_LEVEL or the program's
// --log-level option: a name (debug, notice, info, warning, error, silent)
// or its number 0 to 5. The default, warning, shows every report of table
// data that the program refused or replaced by a default.
//
// Log lines carry texts, file names and numbers, never a secret, a key or
// the device identifier: the code that holds those never hands them to a
// channel.
#include <cstdio>
#include <mutex>
#include <string>

#include "base/log.h"
#include "base/qvstring.h"

namespace Qv {

// A sink that writes each message as one line to a stream, up to a byte
// limit (negative: none); the stream is the caller's.
class LogLineSink : public LogSink {
public:
    LogLineSink(std::FILE* stream, s64 limit);

    void write(const Log& channel, LogLevel level, const PureString& text) override;

    // The bytes written so far (the closing line included).
    s64 written() const;
    // The limit was reached: nothing more goes to the stream.
    bool full() const;

    // The line of a message: "<level> <channel path>: <text>\n", the path
    // the channel's names from the root joined by '.'.
    static std::string line(const Log& channel, LogLevel level, const PureString& text);

private:
    mutable std::mutex m_mutex;
    std::FILE* m_stream;
    s64 m_limit;
    s64 m_written = 0;
    bool m_full = false;
};

class ProgramLog {
public:
    // The log file's name in the data folder, its size limit in bytes, and
    // the setting's name.
    static const char* const fileName;
    static constexpr s64 fileLimit = 1 << 20;
    static const char* const settingName;
    static constexpr LogLevel defaultLevel = LogWarning;

    ProgramLog() = default;
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // A level's name (any case) or number; false for anything else.
    static bool parseLevel(const char* text, LogLevel& level);

    // Every channel at the level, the sinks on the root: the error stream
    // (standard error unless told) and the file in the folder (none for an
    // empty folder, or when it cannot be made, which the error stream is
    // told). Starting again first stops.
    void start(LogLevel level, const PureString& folder, std::FILE* errors = stderr);
    // Takes the sinks off and closes the file.
    void stop();

    // The file's path ("" when there is none).
    const String& filePath() const { return m_path; }
    const LogLineSink* fileSink() const { return m_file; }

private:
    LogLineSink* m_errors = nullptr;
    LogLineSink* m_file = nullptr;
    std::FILE* m_stream = nullptr;
    String m_path;
};

// Every channel of the tree below and including the channel at the level.
void setLogLevelEverywhere(Log& channel, LogLevel level);

} // namespace Qv
