/*
 * Keeps the tree of log channels and carries each message from a channel to its sinks. A
 * constructor only notes a channel as waiting; update() links the waiting channels under their
 * parents and then resolves levels and sinks from the roots down, so a channel has no inherited
 * sinks before that call. log_ passes to logv, which tests the level, formats the text and hands
 * it to deliver. setLevel, addSink and removeSink push their change down the linked subtree, and
 * unlink() makes channels wait again. The list heads, links and sink arrays are changed here
 * without a lock.
 */
#include "base/log.h"

#include "base/arrayoutputstream.h"
#include "base/fixedarrays.h"
#include "base/format.h"
#include "base/syserror.h"

namespace Qv {

namespace {

// Constant-initialised, so channels may register from any static initialiser.
constinit Log* s_firstUnresolvedLog = nullptr;
// Roots are chained through their sibling links, as they have no parent whose child list could
// hold them.
constinit Log* s_firstRootLog = nullptr;

} // namespace

// Indexed by the LogLevel value, 0 to 4; LogSilent (5) has no entry and must not be used as an
// index.
const PureStaticString logLevelEqualWidthStrings[5] = {
    PureStaticString("DEBUG"), PureStaticString("NOTICE"), PureStaticString("INFO"),
    PureStaticString("WARNING"), PureStaticString("ERROR"),
};

// Statics of one source are constructed in the order of definition, so the root exists before
// log_qv.
LogRoot log;
Log log_qv(log, PureString("qv"), LogNotice);

// Stores the parent's address but does not touch the parent, which may be a static of another
// source that is not constructed yet. The effective level -1 marks the channel as unresolved.
Log::Log(Log& parent, const PureString& name, LogLevel level)
    : m_nextUnresolved(nullptr), m_previousUnresolved(nullptr), m_unresolved(false), m_inTree(false),
      m_parent(&parent), m_firstChild(nullptr), m_lastChild(nullptr), m_previousSibling(nullptr),
      m_nextSibling(nullptr), m_name(name), m_level(level), m_effectiveLevel(-1), m_sinks{nullptr, nullptr, nullptr},
      m_furtherSinks(nullptr), m_furtherCount(0), m_furtherCapacity(0)
{
    pushUnresolved();
}

// The effective level is valid at once, since resolve(nullptr) leaves the level and sinks of a
// root alone.
Log::Log(const PureString& name, LogLevel level)
    : m_nextUnresolved(nullptr), m_previousUnresolved(nullptr), m_unresolved(false), m_inTree(true),
      m_parent(nullptr), m_firstChild(nullptr), m_lastChild(nullptr), m_previousSibling(nullptr),
      m_nextSibling(nullptr), m_name(name), m_level(level), m_effectiveLevel(level), m_sinks{nullptr, nullptr, nullptr},
      m_furtherSinks(nullptr), m_furtherCount(0), m_furtherCapacity(0)
{
    // Roots are kept in their own list, through the sibling links.
    m_nextSibling = s_firstRootLog;
    if (s_firstRootLog != nullptr) {
        s_firstRootLog->m_previousSibling = this;
    }
    s_firstRootLog = this;
}

// Statics of different sources may be destroyed in either order, so this must work before and
// after the parent's destruction. The channel leaves whichever list holds it: the waiting list,
// the root list or its parent's children.
Log::~Log()
{
    if (m_unresolved) {
        removeUnresolved();
    }
    // Children lose their place in the tree; whichever of a parent and a child
    // goes first cuts the link, so neither touches the other afterwards.
    for (Log* child = m_firstChild; child != nullptr;) {
        // Read before the links are cleared, or the walk would end after the first child.
        Log* next = child->m_nextSibling;
        // With this false the child's own destructor skips takeOutOfTree and does not follow
        // m_parent to the destroyed object.
        child->m_inTree = false;
        child->m_previousSibling = nullptr;
        child->m_nextSibling = nullptr;
        child = next;
    }
    m_firstChild = nullptr;
    m_lastChild = nullptr;
    if (m_parent == nullptr) {
        if (m_previousSibling != nullptr) {
            m_previousSibling->m_nextSibling = m_nextSibling;
        } else if (s_firstRootLog == this) {
            s_firstRootLog = m_nextSibling;
        }
        if (m_nextSibling != nullptr) {
            m_nextSibling->m_previousSibling = m_previousSibling;
        }
    } else if (m_inTree) {
        takeOutOfTree();
    }
    freeFurtherSinks();
}

// Adds at the front, so the list runs from newest to oldest; update relies on that for the order
// of the children.
void Log::pushUnresolved()
{
    m_previousUnresolved = nullptr;
    m_nextUnresolved = s_firstUnresolvedLog;
    if (s_firstUnresolvedLog != nullptr) {
        s_firstUnresolvedLog->m_previousUnresolved = this;
    }
    s_firstUnresolvedLog = this;
    m_unresolved = true;
}

// Call it only for a channel on the list: with both links null it would set the head to null and
// lose the waiting channels.
void Log::removeUnresolved()
{
    if (m_previousUnresolved != nullptr) {
        m_previousUnresolved->m_nextUnresolved = m_nextUnresolved;
    } else {
        s_firstUnresolvedLog = m_nextUnresolved;
    }
    if (m_nextUnresolved != nullptr) {
        m_nextUnresolved->m_previousUnresolved = m_previousUnresolved;
    }
    m_nextUnresolved = nullptr;
    m_previousUnresolved = nullptr;
    m_unresolved = false;
}

// Needs a channel that is linked under a parent; for an unlinked one the null sibling links would
// empty the parent's child list. The channel's own children stay attached to it.
void Log::takeOutOfTree()
{
    if (m_previousSibling != nullptr) {
        m_previousSibling->m_nextSibling = m_nextSibling;
    } else {
        m_parent->m_firstChild = m_nextSibling;
    }
    if (m_nextSibling != nullptr) {
        m_nextSibling->m_previousSibling = m_previousSibling;
    } else {
        m_parent->m_lastChild = m_previousSibling;
    }
    m_previousSibling = nullptr;
    m_nextSibling = nullptr;
    m_inTree = false;
}

// Links first and resolves afterwards, because a channel may come off the list before its parent
// does. Waiting list and child list are both filled at the front, which restores the order of
// creation: A, B, C wait as C, B, A and become the children A, B, C.
void Log::update()
{
    while (s_firstUnresolvedLog != nullptr) {
        Log* channel = s_firstUnresolvedLog;
        channel->removeUnresolved();
        Log* parent = channel->m_parent;
        channel->m_previousSibling = nullptr;
        channel->m_nextSibling = parent->m_firstChild;
        if (parent->m_firstChild != nullptr) {
            parent->m_firstChild->m_previousSibling = channel;
        } else {
            parent->m_lastChild = channel;
        }
        parent->m_firstChild = channel;
        channel->m_inTree = true;
        // Makes resolve take the level and the sinks afresh, also for a channel that was linked
        // before an unlink.
        channel->m_effectiveLevel = -1;
    }
    for (Log* root = s_firstRootLog; root != nullptr; root = root->m_nextSibling) {
        root->resolve(nullptr);
    }
}

// Runs from the top down, so a parent's level and sinks are settled before a child reads them. The
// effective level is the maximum along the path: own level 1 under a parent at 3 gives 3. Channels
// resolved by an earlier update keep their sinks, as only -1 triggers the copy.
void Log::resolve(const Log* parent)
{
    if (parent != nullptr) {
        if (m_effectiveLevel == -1) {
            m_effectiveLevel = m_level;
            copySinksFrom(*parent);
        }
        if (parent->m_effectiveLevel > m_effectiveLevel) {
            m_effectiveLevel = parent->m_effectiveLevel;
        }
    }
    for (Log* a = m_firstChild; a != nullptr; a = a->m_nextSibling) {
        for (Log* b = a->m_nextSibling; b != nullptr; b = b->m_nextSibling) {
            if (a->m_name == b->m_name) {
                fatalStop("two log channels of one parent have the same name");
            }
        }
    }
    for (Log* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->resolve(this);
    }
}

// Walks without recursion: it descends to a leaf, detaches it and goes on at the parent, whose
// next first child is then taken. Sinks and effective levels stay as they are until the next
// update.
void Log::unlink()
{
    for (Log* root = s_firstRootLog; root != nullptr; root = root->m_nextSibling) {
        // Children first: each subtree is emptied before its top leaves.
        Log* channel = root->m_firstChild;
        while (channel != nullptr) {
            if (channel->m_firstChild != nullptr) {
                channel = channel->m_firstChild;
                continue;
            }
            Log* parent = channel->m_parent;
            channel->takeOutOfTree();
            channel->pushUnresolved();
            channel = (parent == root) ? root->m_firstChild : parent;
        }
    }
}

// A level below the parent's is stored but does not take effect: setting 1 under a parent at 3
// leaves the effective level at 3.
void Log::setLevel(LogLevel level)
{
    m_level = level;
    m_effectiveLevel = level;
    if (m_parent != nullptr && m_inTree && m_parent->m_effectiveLevel > m_effectiveLevel) {
        m_effectiveLevel = m_parent->m_effectiveLevel;
    }
    for (Log* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->propagateLevel();
    }
}

// Raises levels and does not lower them, so the effective levels further down stay where they were
// when a channel's level is reduced.
void Log::propagateLevel()
{
    if (m_parent->m_effectiveLevel > m_effectiveLevel) {
        m_effectiveLevel = m_parent->m_effectiveLevel;
    }
    for (Log* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->propagateLevel();
    }
}

bool Log::hasSink(const LogSink* sink) const
{
    for (s32 i = 0; i < SINK_SLOTS; ++i) {
        if (m_sinks[i] == sink) {
            return true;
        }
    }
    for (s32 i = 0; i < m_furtherCount; ++i) {
        if (m_furtherSinks[i] == sink) {
            return true;
        }
    }
    return false;
}

// Fills the embedded slots before the heap array, whose capacity starts at 4 and doubles.
// Duplicates must be ruled out by the caller, as addSink does with hasSink.
void Log::appendSink(LogSink* sink)
{
    for (s32 i = 0; i < SINK_SLOTS; ++i) {
        if (m_sinks[i] == nullptr) {
            m_sinks[i] = sink;
            return;
        }
    }
    if (m_furtherCount == m_furtherCapacity) {
        s32 capacity = m_furtherCapacity == 0 ? 4 : m_furtherCapacity * 2;
        LogSink** grown = new LogSink*[size_t(capacity)];
        for (s32 i = 0; i < m_furtherCount; ++i) {
            grown[i] = m_furtherSinks[i];
        }
        delete[] m_furtherSinks;
        m_furtherSinks = grown;
        m_furtherCapacity = capacity;
    }
    m_furtherSinks[m_furtherCount++] = sink;
}

// Keeps the order of the remaining sinks: with A, B, C in the slots and D, E further, dropping B
// leaves A, C, D and E. A sink that is not attached changes nothing.
void Log::dropSink(LogSink* sink)
{
    // The slots stay packed (an empty slot ends the walk), further sinks
    // move up into a slot that becomes free.
    for (s32 i = 0; i < SINK_SLOTS; ++i) {
        if (m_sinks[i] == sink) {
            for (s32 j = i; j + 1 < SINK_SLOTS; ++j) {
                m_sinks[j] = m_sinks[j + 1];
            }
            m_sinks[SINK_SLOTS - 1] = nullptr;
            if (m_furtherCount > 0) {
                m_sinks[SINK_SLOTS - 1] = m_furtherSinks[0];
                for (s32 j = 1; j < m_furtherCount; ++j) {
                    m_furtherSinks[j - 1] = m_furtherSinks[j];
                }
                --m_furtherCount;
            }
            return;
        }
    }
    for (s32 i = 0; i < m_furtherCount; ++i) {
        if (m_furtherSinks[i] == sink) {
            for (s32 j = i + 1; j < m_furtherCount; ++j) {
                m_furtherSinks[j - 1] = m_furtherSinks[j];
            }
            --m_furtherCount;
            return;
        }
    }
}

void Log::freeFurtherSinks()
{
    delete[] m_furtherSinks;
    m_furtherSinks = nullptr;
    m_furtherCount = 0;
    m_furtherCapacity = 0;
}

// Replaces whatever sinks the channel held. The heap array is a separate copy that fits exactly,
// so each channel can grow or free its own without touching the parent's.
void Log::copySinksFrom(const Log& parent)
{
    for (s32 i = 0; i < SINK_SLOTS; ++i) {
        m_sinks[i] = parent.m_sinks[i];
    }
    freeFurtherSinks();
    if (parent.m_furtherCount > 0) {
        m_furtherSinks = new LogSink*[size_t(parent.m_furtherCount)];
        for (s32 i = 0; i < parent.m_furtherCount; ++i) {
            m_furtherSinks[i] = parent.m_furtherSinks[i];
        }
        m_furtherCount = parent.m_furtherCount;
        m_furtherCapacity = parent.m_furtherCount;
    }
}

// Goes on to the children even if this channel has the sink already, since one below may lack it.
// Waiting channels are not reached; they copy their parent's sinks at update.
void Log::addSink(LogSink* sink)
{
    if (sink == nullptr) {
        return;
    }
    if (!hasSink(sink)) {
        appendSink(sink);
    }
    for (Log* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->addSink(sink);
    }
}

void Log::removeSink(LogSink* sink)
{
    if (sink == nullptr) {
        return;
    }
    dropSink(sink);
    for (Log* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->removeSink(sink);
    }
}

// Further sinks count only when the slots are full, which holds because the slots are kept packed.
s32 Log::getSinkCount() const
{
    s32 n = 0;
    while (n < SINK_SLOTS && m_sinks[n] != nullptr) {
        ++n;
    }
    return n == SINK_SLOTS ? n + m_furtherCount : n;
}

// Sinks are called one after another on the logging thread, and each applies its own level on top
// of the channel's.
void Log::deliver(LogLevel level, const PureString& text) const
{
    for (s32 i = 0; i < SINK_SLOTS; ++i) {
        LogSink* sink = m_sinks[i];
        if (sink == nullptr) {
            return;
        }
        if (level >= sink->m_level) {
            sink->write(*this, level, text);
        }
    }
    for (s32 i = 0; i < m_furtherCount; ++i) {
        LogSink* sink = m_furtherSinks[i];
        if (level >= sink->m_level) {
            sink->write(*this, level, text);
        }
    }
}

// The level is tested before formatting, so a suppressed message costs no text work.
void Log::logv(LogLevel level, const PureString& pattern, s32 count, const FormatParameter* params)
{
    if (!isLogging(level)) {
        return;
    }
    // Up to 1024 characters stay on the stack; a longer text is joined into
    // one buffer that lives until every sink has had it.
    CompoundArray<char, 1024> text;
    ArrayOutputStream<CompoundArray<char, 1024>> stream(text);
    print(stream, pattern, count, params);
    s32 length = text.getCount();
    // An empty dynamic part means that the text lies in one piece in the embedded array and can be
    // passed on without a copy.
    if (text.m_dynamic.getCount() == 0) {
        deliver(level, PureString(text.m_embedded.getItems(), length));
        return;
    }
    char* joined = new char[size_t(length)];
    text.copyTo(joined);
    deliver(level, PureString(joined, length));
    delete[] joined;
}

void Log::log_(LogLevel level, const PureString& pattern)
{
    logv(level, pattern, 0, nullptr);
}

void Log::log_(LogLevel level, const PureString& pattern, const FormatParameter& p1)
{
    const FormatParameter params[] = {p1};
    logv(level, pattern, 1, params);
}

void Log::log_(LogLevel level, const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2)
{
    const FormatParameter params[] = {p1, p2};
    logv(level, pattern, 2, params);
}

} // namespace Qv
