/*
 * Holds the application-wide settings as globals with fixed starting values. The setters only
 * store, and apart from the presence text nothing here is recorded.
 */
#include "Standins/Applet.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"

cApplet gApplet;
int applePlatform = 0;
int gActiveTableID = -1;

namespace {

float s_mainScreenScale = 1.0f;

} // namespace

cApplet::cApplet() : m_LimitedDevice(false), m_LanguageCode("eng"), m_FallbackLanguageCode("eng") {}

void cApplet::Init()
{
    // Overwrites a language chosen earlier, so SetLanguageCode has to come after Init.
    m_LanguageCode = "eng";
    m_FallbackLanguageCode = "eng";
}

void cApplet::SetPresence(const Qv::PureString& text)
{
    Qv::String call;
    call.format("cApplet::SetPresence %n", text);
    Standins::recordCall(call);
}

bool cApplet::IsEFIGS() const
{
    // Whole codes are compared: "us_en" matches, "en" does not.
    static const char* const codes[] = {"eng", "us_en", "fr", "us_fr", "ita", "ger", "spa", "us_spa"};
    for (const char* code : codes)
        if (m_LanguageCode == Qv::PureString(code))
            return true;
    return false;
}

float getMainScreenScale()
{
    return s_mainScreenScale;
}

void setMainScreenScale(float scale)
{
    s_mainScreenScale = scale;
}
