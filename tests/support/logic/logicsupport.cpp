/*
 * Gives the logic tests their text table, signal formatting, frame clock and hex conversions. Both
 * lookup forms end in the UTF-8 one, which logs the request and then chooses a text, while the
 * SignalLog methods read its entries without changing them. FrameStepper moves its clock only
 * through step(), so stepSeconds() counts frames the same way. The buffer forms of the hex helpers
 * add null and size handling around the plain byte forms.
 */
#include "support/logic/logicsupport.h"

#include <cstring>

namespace zztest {

// The localization switch keeps its value; only texts and recorded requests go.
void LogicStringTable::clear()
{
    m_english.clear();
    m_local.clear();
    m_requests.clear();
}

FRUcs2 LogicStringTable::lookup(const std::string& section, const std::string& key, bool english)
{
    // Recorded before the empty-key test, so requests() also lists empty keys.
    m_requests.emplace_back(section, key);
    FRUcs2 result;
    if (key.empty())
        return result;
    // Points into one of the maps or at key itself and is read before returning, so nothing is
    // copied on the way.
    const std::string* text = nullptr;
    if (!english) {
        auto local = m_local.find(key);
        if (local != m_local.end())
            text = &local->second;
    }
    if (!text) {
        auto eng = m_english.find(key);
        text = eng != m_english.end() ? &eng->second : &key;
    }
    result.Set(text->data(), static_cast<unsigned>(text->size()));
    return result;
}

FRUcs2 LogicStringTable::lookup(const std::string& section, const Qv::PureUcs2& key, bool english)
{
    return lookup(section, utf8Of(key), english);
}

size_t SignalLog::count(const std::string& input) const
{
    size_t n = 0;
    for (const Entry& e : m_entries)
        n += e.input == input ? 1 : 0;
    return n;
}

std::string SignalLog::summary() const
{
    std::string out;
    for (const Entry& e : m_entries) {
        if (!out.empty())
            out += ", ";
        out += e.input + "(" + e.value + ")";
    }
    return out;
}

std::string SignalLog::byNode() const
{
    std::string out;
    for (const Entry& e : m_entries)
        out += (out.empty() ? "" : ", ") + e.node + (e.value.empty() ? "" : "(" + e.value + ")");
    return out;
}

void FrameStepper::step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        // The callback sees frame() and time() as they were before this frame: 0 and 0.0 on the
        // first. Both advance even with no callback set.
        if (m_frame)
            m_frame(m_dt);
        ++m_frameCount;
        m_time += m_dt;
    }
}

void FrameStepper::stepSeconds(double seconds)
{
    // Measured from the current time, so an overshoot stays: with dt 0.25, a call for 0.6 seconds
    // runs three frames and ends at 0.75.
    const double end = m_time + seconds;
    // Frame times are floats: allow for their rounding when the goal is a
    // whole number of frames.
    while (m_time + 1e-9 < end)
        step(1);
}

std::string hexBytes(const unsigned char* bytes, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string hexBytes(const RCOReference<DataBuffer>& buffer, size_t n)
{
    if (!buffer)
        return std::string();
    const size_t size = buffer->GetSize();
    // Clamped to the buffer's size, so a larger n never reads past its end.
    return hexBytes(buffer->GetData(), n < size ? n : size);
}

std::vector<unsigned char> bytesFromHex(const std::string& text)
{
    std::vector<unsigned char> out;
    // The pending first digit of a pair, or -1 for none. Other characters are skipped without
    // ending a pair, so "3 61" gives the one byte 36 and the last digit is dropped.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

RCOReference<DataBuffer> bufferFromHex(const std::string& text)
{
    const std::vector<unsigned char> bytes = bytesFromHex(text);
    RCOReference<DataBuffer> buffer(new DataBuffer(static_cast<unsigned>(bytes.size())));
    // An empty vector's data() may be null, so memcpy is left out for it.
    if (!bytes.empty())
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
}

std::string utf8Of(const Qv::PureUcs2& text)
{
    FRStr utf8;
    utf8.Set(text);
    return std::string(utf8.GetText(), utf8.GetLength());
}

} // namespace zztest
