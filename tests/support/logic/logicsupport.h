#pragma once
// Shared helpers of the table-logic test programs (the engine core and the
// node libraries built on it).
//
// What exists so far:
//   - LogicStringTable: the in-memory string table behind the fake host
//     interface, with the host's look-up and fallback rules;
//   - SignalLog: the record that probe nodes write every received signal to;
//   - FrameStepper: steps a frame callback with a fixed frame time;
//   - hex helpers for golden bytes of saved states.
// The test engine and the probe node class are in logicengine.h; the fake
// host interface joins them once the host interface exists.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRStr.h"

namespace zztest {

// Texts by key, in English and in the current language. Keys are UTF-8.
class LogicStringTable {
public:
    void setEnglish(const std::string& key, const std::string& utf8) { m_english[key] = utf8; }
    void setLocal(const std::string& key, const std::string& utf8) { m_local[key] = utf8; }
    void clear();

    // Whether the current language has texts of its own (the host's
    // IsLocalizationEnabled).
    bool localizationEnabled() const { return m_localizationEnabled; }
    void setLocalizationEnabled(bool enabled) { m_localizationEnabled = enabled; }

    // The display text of a key: with english, the English text or the key
    // itself when there is none; otherwise the current language's text,
    // falling back the same way. An empty key gives the empty text. The
    // section names the asking node; it is recorded, not used.
    FRUcs2 lookup(const std::string& section, const std::string& key, bool english);
    // The same for a UCS-2 key (converted to UTF-8).
    FRUcs2 lookup(const std::string& section, const Qv::PureUcs2& key, bool english);

    const std::vector<std::pair<std::string, std::string>>& requests() const { return m_requests; }

private:
    std::map<std::string, std::string> m_english;
    std::map<std::string, std::string> m_local;
    bool m_localizationEnabled = true;
    std::vector<std::pair<std::string, std::string>> m_requests; // section, key
};

// Every signal a probe received, in order.
class SignalLog {
public:
    struct Entry {
        std::string node;  // the receiving node's name
        std::string input; // the slot that received the signal
        std::string value; // the argument as text ("" for void)
        long long frame;   // the frame it arrived in (-1 outside stepping)
    };

    void record(const std::string& node, const std::string& input, const std::string& value, long long frame = -1)
    {
        m_entries.push_back(Entry{node, input, value, frame});
    }
    void clear() { m_entries.clear(); }

    const std::vector<Entry>& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    // How many signals arrived at the named input.
    size_t count(const std::string& input) const;
    // "input(value)" per entry, joined with ", ": easy to compare whole.
    std::string summary() const;
    // "node(value)" per entry ("node" alone for no value), joined with ", ":
    // for probes named after what they listen to.
    std::string byNode() const;

private:
    std::vector<Entry> m_entries;
};

// Runs a frame callback with a fixed frame time and keeps the time.
class FrameStepper {
public:
    using Frame = std::function<void(float dt)>;

    explicit FrameStepper(float dt = 1.0f / 60.0f) : m_dt(dt) {}
    void setFrame(Frame frame) { m_frame = std::move(frame); }

    // Runs n frames.
    void step(int frames = 1);
    // Runs frames until at least the given time has passed.
    void stepSeconds(double seconds);

    float dt() const { return m_dt; }
    long long frame() const { return m_frameCount; }
    double time() const { return m_time; }

private:
    Frame m_frame;
    float m_dt;
    long long m_frameCount = 0;
    double m_time = 0.0;
};

// "03 61 62 63" for the bytes given.
std::string hexBytes(const unsigned char* bytes, size_t n);
// The first n bytes of a buffer (all usable bytes when n is larger).
std::string hexBytes(const RCOReference<DataBuffer>& buffer, size_t n);
// The bytes of "03 61 62 63" (blanks optional).
std::vector<unsigned char> bytesFromHex(const std::string& text);
// A buffer holding exactly the given bytes.
RCOReference<DataBuffer> bufferFromHex(const std::string& text);

// The UTF-8 form of a UCS-2 text, for comparisons in tests.
std::string utf8Of(const Qv::PureUcs2& text);

} // namespace zztest
