#include "Standins/SocialEvents.h"

#include "Standins/FacebookHandler.h"
#include "Standins/StandinCalls.h"
#include "base/format.h"

void cFacebookConnectEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookConnectEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_Screen));
    Standins::recordCall(text);
}

namespace {

int FriendCount()
{
    return cFacebookFriendsHandler::Get().GetFriendCount();
}

} // namespace

cFacebookShareEvent::cFacebookShareEvent(int tableID, Qv::s64 value0, Qv::s64 value1, Qv::s64 value2)
    : m_TableID(tableID), m_FriendCount(FriendCount()), m_Values{value0, value1, value2}
{
}

void cFacebookShareEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookShareEvent::Trigger %n %n %n %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_FriendCount), Qv::FormatParameter(m_Values[0]),
                Qv::FormatParameter(m_Values[1]), Qv::FormatParameter(m_Values[2]));
    Standins::recordCall(text);
}

cFacebookLevelUpShareEvent::cFacebookLevelUpShareEvent(int tableID) : m_TableID(tableID), m_FriendCount(FriendCount())
{
}

void cFacebookLevelUpShareEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookLevelUpShareEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_FriendCount));
    Standins::recordCall(text);
}

cFacebookShareFailedEvent::cFacebookShareFailedEvent(int tableID, int code, const Qv::PureString& text)
    : m_TableID(tableID), m_FriendCount(FriendCount()), m_Code(code), m_Text(text)
{
}

void cFacebookShareFailedEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("%n::Trigger %n %n %n %n"), Qv::FormatParameter(Qv::PureString(m_Name)),
                Qv::FormatParameter(m_TableID), Qv::FormatParameter(m_FriendCount), Qv::FormatParameter(m_Code),
                Qv::FormatParameter(m_Text));
    Standins::recordCall(text);
}

cFacebookLevelUpShareFailedEvent::cFacebookLevelUpShareFailedEvent(int tableID, int code, const Qv::PureString& text)
    : cFacebookShareFailedEvent(tableID, code, text)
{
    m_Name = "cFacebookLevelUpShareFailedEvent";
}

void cFacebookEventBase::Trigger(int kind, bool success, int code, const Qv::PureString& text, Qv::s64 value0,
                                 Qv::s64 value1, Qv::s64 value2)
{
    if (kind == 0) {
        if (success)
            cFacebookLevelUpShareEvent(m_TableID).Trigger();
        else
            cFacebookLevelUpShareFailedEvent(m_TableID, code, text).Trigger();
    } else if (kind == 1) {
        if (success)
            cFacebookShareEvent(m_TableID, value0, value1, value2).Trigger();
        else
            cFacebookShareFailedEvent(m_TableID, code, text).Trigger();
    }
}
