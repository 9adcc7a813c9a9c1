/*
 * Turns engine log messages into single text lines and sends them to an error stream and, when a
 * folder is given, to a size-limited file. ProgramLog::start sets the level on the channel tree,
 * then attaches one LogLineSink per stream to the root channel. Each sink formats its line before
 * taking its own mutex, which guards the byte count and the full flag. ProgramLog owns both sinks
 * and the file stream; stop takes them down in the reverse sense: sinks first, stream last.
 */
#include "_linux/programlog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qv {

const char* const ProgramLog::fileName = "zoruzoz.log";
const char* const ProgramLog::settingName = "ZORUZOZ_LOG_LEVEL";

namespace {

// Indexed by LogLevel, so the order must match the enum. Lower case is required, as
// sameIgnoringCase folds only its first argument.
const char* const levelNames[] = {"debug", "notice", "info", "warning", "error", "silent"};

// Recurses to the root first, so names come out from the top down. The root adds nothing: a
// channel "b" under "a" under the root gives "a.b", and the root itself an empty path.
void appendPath(std::string& out, const Log& channel)
{
    if (const Log* parent = channel.getParent()) {
        appendPath(out, *parent);
        const PureString& name = channel.getName();
        if (!out.empty())
            out += '.';
        out.append(name.chars() ? name.chars() : "", size_t(name.length()));
    }
}

bool sameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        if (x != *b)
            return false;
    }
    return *a == *b;
}

} // namespace

LogLineSink::LogLineSink(std::FILE* stream, s64 limit) : LogSink(LogDebug), m_stream(stream), m_limit(limit) {}

std::string LogLineSink::line(const Log& channel, LogLevel level, const PureString& text)
{
    std::string out = level >= LogDebug && level <= LogError ? levelNames[level] : "log";
    std::string path;
    appendPath(path, channel);
    out += ' ';
    out += path.empty() ? "engine" : path;
    out += ": ";
    out.append(text.chars() ? text.chars() : "", size_t(text.length()));
    // One message, one line.
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    out += '\n';
    return out;
}

void LogLineSink::write(const Log& channel, LogLevel level, const PureString& text)
{
    const std::string out = line(channel, level, text);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_full || !m_stream)
        return;
    // A line that ends exactly on the limit still fits: with limit 100 and 90 written, 10 bytes go
    // in and 11 do not. The line that does not fit is dropped for the closing one, which may
    // itself pass the limit.
    if (m_limit >= 0 && m_written + s64(out.size()) > m_limit) {
        static const char closing[] = "log file limit reached; further lines go to standard error only\n";
        std::fputs(closing, m_stream);
        m_written += s64(sizeof closing - 1);
        m_full = true;
    } else {
        std::fwrite(out.data(), 1, out.size(), m_stream);
        m_written += s64(out.size());
    }
    std::fflush(m_stream);
}

s64 LogLineSink::written() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

bool LogLineSink::full() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_full;
}

// Walks the tree as it stands now; a channel added later is not reached by this call.
void setLogLevelEverywhere(Log& channel, LogLevel level)
{
    channel.setLevel(level);
    for (Log* child = channel.getFirstChild(); child; child = child->getNextSibling())
        setLogLevelEverywhere(*child, level);
}

bool ProgramLog::parseLevel(const char* text, LogLevel& level)
{
    if (!text)
        return false;
    // Accepts "Warning" or "3" alike; level is left untouched when nothing matches.
    for (s32 i = 0; i <= s32(LogSilent); ++i) {
        const char digit[2] = {char('0' + i), '\0'};
        if (sameIgnoringCase(text, levelNames[i]) || std::strcmp(text, digit) == 0) {
            level = LogLevel(i);
            return true;
        }
    }
    return false;
}

ProgramLog::~ProgramLog()
{
    stop();
}

void ProgramLog::start(LogLevel level, const PureString& folder, std::FILE* errors)
{
    stop();
    Log::update();
    setLogLevelEverywhere(log, level);
    m_errors = new LogLineSink(errors, -1);
    log.addSink(m_errors);
    if (folder.length() <= 0)
        return;
    // (The engine's texts need not end in a zero.)
    const std::string path = std::string(folder.chars(), size_t(folder.length())) + "/" + fileName;
    m_path = String(path.c_str());
    // The last run's file is replaced; a link in its place is not followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A file of an earlier run may have been readable by others.
    m_stream = fd >= 0 && ::fchmod(fd, 0600) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!m_stream) {
        // Saved before close, which may change errno. This branch serves a failed open, fchmod or
        // fdopen.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        std::fprintf(errors, "log file %s: %s; the log goes to standard error only\n", path.c_str(),
                     std::strerror(error));
        m_path.clear();
        return;
    }
    m_file = new LogLineSink(m_stream, fileLimit);
    log.addSink(m_file);
}

void ProgramLog::stop()
{
    // A sink leaves the log before it is deleted, so the log holds no dangling pointer. Nulling
    // the pointers makes a second stop harmless, as when the destructor follows an explicit one.
    for (LogLineSink** sink : {&m_errors, &m_file}) {
        if (*sink) {
            log.removeSink(*sink);
            delete *sink;
            *sink = nullptr;
        }
    }
    // Closed only after the file sink is gone, since that sink writes to this stream. The error
    // stream belongs to the caller and stays open.
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

} // namespace Qv
