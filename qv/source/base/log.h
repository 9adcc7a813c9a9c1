#pragma once
// The engine log: a tree of named channels under one root. A message goes out
// when its level is at or above the channel's effective level, to the sinks
// the channel inherits from its parent. Channels are static objects that link
// themselves into the tree at start-up (Log::update).
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace Qv {

class FormatParameter;
class Log;

// Message levels; a channel level of 5 or more silences the channel.
enum LogLevel : s32 {
    LogDebug = 0,
    LogNotice = 1,
    LogInfo = 2,
    LogWarning = 3,
    LogError = 4,
    LogSilent = 5,
};

// The names of levels 0 to 4.
extern const PureStaticString logLevelEqualWidthStrings[5];

// Where log text goes (console, file, platform log). A sink receives the
// messages whose level is at or above its own; it must allow calls from
// several threads at once when several threads log.
class LogSink {
public:
    explicit LogSink(LogLevel level = LogDebug) : m_level(level) {}
    virtual ~LogSink() = default;

    // text is the whole message, valid only during the call.
    virtual void write(const Log& channel, LogLevel level, const PureString& text) = 0;

    LogLevel m_level;
};

class Log {
public:
    // Puts the channel on the list of channels to link at the next update.
    Log(Log& parent, const PureString& name, LogLevel level);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Links every waiting channel into the tree and resolves effective levels
    // and sinks from the root down. Two children of one parent with the same
    // name are fatal.
    static void update();
    // Takes every channel out of the tree again, children first (shutdown).
    static void unlink();

    // Sets the own and the effective level; the effective level of every
    // channel below becomes at least its parent's.
    void setLevel(LogLevel level);
    LogLevel getLevel() const { return m_level; }
    // -1 while the channel waits for update.
    s32 getEffectiveLevel() const { return m_effectiveLevel; }
    // The call-site test: true when a message of this level goes out.
    bool isLogging(LogLevel level) const { return s32(level) >= m_effectiveLevel; }

    // Attaches a sink to this channel and every channel below it (once each).
    void addSink(LogSink* sink);
    // Detaches a sink from this channel and every channel below it.
    void removeSink(LogSink* sink);
    s32 getSinkCount() const;

    // Formats the pattern with the %n language and hands the message to the
    // sinks (nothing when the level is below the effective level).
    void log_(LogLevel level, const PureString& pattern);
    void log_(LogLevel level, const PureString& pattern, const FormatParameter& p1);
    void log_(LogLevel level, const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2);

    const PureString& getName() const { return m_name; }
    Log* getParent() const { return m_parent; }
    Log* getFirstChild() const { return m_firstChild; }
    Log* getNextSibling() const { return m_nextSibling; }

protected:
    // The root: no parent, linked from the start.
    Log(const PureString& name, LogLevel level);

private:
    static constexpr s32 SINK_SLOTS = 3;

    void logv(LogLevel level, const PureString& pattern, s32 count, const FormatParameter* params);
    void deliver(LogLevel level, const PureString& text) const;
    void resolve(const Log* parent);
    void propagateLevel();
    void copySinksFrom(const Log& parent);
    bool hasSink(const LogSink* sink) const;
    void appendSink(LogSink* sink);
    void dropSink(LogSink* sink);
    void freeFurtherSinks();
    void takeOutOfTree();
    void pushUnresolved();
    void removeUnresolved();

    // The list of channels not yet in the tree.
    Log* m_nextUnresolved;
    Log* m_previousUnresolved;
    bool m_unresolved;
    bool m_inTree;

    Log* m_parent;
    Log* m_firstChild;
    Log* m_lastChild;
    Log* m_previousSibling;
    Log* m_nextSibling;

    PureString m_name;
    LogLevel m_level;
    s32 m_effectiveLevel;

    LogSink* m_sinks[SINK_SLOTS];
    LogSink** m_furtherSinks;
    s32 m_furtherCount;
    s32 m_furtherCapacity;
};

// The root channel (empty name, level 1).
class LogRoot : public Log {
public:
    LogRoot() : Log(PureString("", 0), LogNotice) {}
};

extern LogRoot log;
// The engine's channel "qv".
extern Log log_qv;

} // namespace Qv
