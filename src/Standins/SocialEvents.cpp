#include "Standins/SocialEvents.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"

void cFacebookConnectEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookConnectEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_Screen));
    Standins::recordCall(text);
}
