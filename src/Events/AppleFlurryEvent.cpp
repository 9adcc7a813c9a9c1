#include "AppleFlurryEvent.h"

#include "Events/MetricsLog.h"
#include "_linux/AnalyticsClient.h"

namespace {

template<int N>
void setWhole(Qv::EmbeddedString<N>& out, const Qv::PureString& text)
{
    out.set(text.sub(0, Utf8PrefixLength(text, N)));
}

// The client's ASCII: every byte outside ASCII becomes "?".
template<int N>
void toAscii(Qv::EmbeddedString<N>& text)
{
    for (Qv::s32 i = 0; i < text.length(); ++i)
        if (static_cast<unsigned char>(text.buffer()[i]) >= 0x80)
            text.buffer()[i] = '?';
}

} // namespace

Qv::s32 Utf8PrefixLength(const Qv::PureString& text, Qv::s32 limit)
{
    const Qv::s32 length = text.length();
    if (length <= limit)
        return length < 0 ? 0 : length;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that the limit cuts.
    Qv::s32 end = limit;
    while (end > 0 && (static_cast<unsigned char>(text.chars()[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

AppleFlurryEvent::AppleFlurryEvent(const Qv::PureString& name, bool)
{
    setWhole(m_Name, name);
}

void AppleFlurryEvent::AddParam(const Qv::PureString& name, const Qv::FormatParameter& value)
{
    if (m_ParamCount >= MaxParams) {
        log_metrics.log_(Qv::LogWarning, "analytics event %n: parameter %n dropped, six at most", m_Name.view(),
                               name);
        return;
    }
    setWhole(m_ParamNames[m_ParamCount], name);
    // Printed into a few bytes more than the room, so that a cut is made at a
    // whole character.
    Qv::EmbeddedString<ValueSize + 4> printed;
    printed.format("%n", value);
    setWhole(m_ParamValues[m_ParamCount], printed.view());
    ++m_ParamCount;
}

void AppleFlurryEvent::Send()
{
    toAscii(m_Name);
    if (m_ParamCount == 0) {
        AnalyticsClient::Get().LogEvent(m_Name.view());
        return;
    }
    AnalyticsClient::sParam params[MaxParams];
    for (int i = 0; i < m_ParamCount; ++i) {
        toAscii(m_ParamNames[i]);
        toAscii(m_ParamValues[i]);
        params[i].key = m_ParamNames[i].view();
        params[i].value = m_ParamValues[i].view();
    }
    AnalyticsClient::Get().LogEvent(m_Name.view(), params, m_ParamCount);
}
