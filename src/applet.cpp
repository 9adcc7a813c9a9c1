/*
 * Fills the global application object at start and answers language and presence questions from
 * it. Init has to run before SetPresence has an effect, because the presence handler is created
 * there. Text direction comes from the separate global DevConfig, so changing the language code
 * does not change it.
 */
#include "applet.h"

#include "Process/ZoruzozPresenceHandler.h"
#include "Game/TOVGame.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/qvstring.h"
#include "base/format.h"
#include "device_query.h"

cApplet gApplet;
SDevConfig DevConfig;

cApplet::cApplet() : m_LanguageCode("eng"), m_FallbackLanguageCode("eng") {}

cApplet::~cApplet()
{
    m_DeviceUID = Qv::String();
    m_PresenceHandler = nullptr;
}

void cApplet::Init()
{
    m_LanguageCode = "eng";
    m_FallbackLanguageCode = "eng";
    m_DeviceUID = getDeviceUID();
    m_CursorCount = 0;
    // A second Init keeps the handler it already has, while the language codes and the cursor
    // count start over.
    if (!m_PresenceHandler)
        m_PresenceHandler = cZoruzozPresenceHandler::Create();
    m_LimitedDevice = IsLimitedMemory(GetTotalMemory());
    m_Game = &cTOVGame::Get();
}

bool cApplet::IsEFIGS() const
{
    static const char* const codes[] = {"eng", "us_en", "fr", "us_fr", "ita", "ger", "spa", "us_spa"};
    for (const char* code : codes)
        if (m_LanguageCode == Qv::PureString(code))
            return true;
    return false;
}

bool cApplet::IsTextFromLeftToRight() const
{
    return !DevConfig.rightToLeftText;
}

void cApplet::SetPresence(const Qv::PureString& text)
{
    if (!m_PresenceHandler)
        return;
    m_PresenceHandler->SetPresence(text);
    // The presence handed on is recorded: the platform's presence service
    // shows nothing on the desktop.
    Qv::String call;
    call.format("cApplet::SetPresence %n", text);
    PlatformLib::ReportCall(call);
}
