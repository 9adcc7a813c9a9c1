/*
 * Reports the outcome of social actions, each as a recorded text followed by an app event. For
 * shares, cFacebookEventBase::Trigger picks the event from the kind and the success flag, builds
 * it as a temporary and triggers it at once. Recording comes before TriggerAppEvent, so an event's
 * own line precedes whatever its listeners record.
 */
#include "Standins/SocialEvents.h"

#include "Standins/FacebookHandler.h"
#include "Standins/StandinCalls.h"
#include "base/format.h"

namespace {

// Shared by both failure events. Table 7, 12 friends, code 5 and "denied" give
// "cFacebookShareFailedEvent::Trigger 7 12 5 denied" under that name.
void RecordFailure(const char* name, const cFacebookEventBase& event, int code, const Qv::String& message)
{
    Qv::String text;
    text.format(Qv::PureString("%n::Trigger %n %n %n %n"), Qv::FormatParameter(Qv::PureString(name)),
                Qv::FormatParameter(event.m_TableID), Qv::FormatParameter(event.m_FriendCount),
                Qv::FormatParameter(code), Qv::FormatParameter(message));
    Standins::recordCall(text);
}

} // namespace

// The friend count is read once, at construction, so the event reports the number at that moment.
cFacebookEventBase::cFacebookEventBase(int tableID)
    : m_TableID(tableID), m_FriendCount(cFacebookFriendsHandler::Get().GetFriendCount())
{
}

void cFacebookEventBase::Trigger(int kind, bool success, int code, const Qv::PureString& text, Qv::s64 value0,
                                 Qv::s64 value1, Qv::s64 value2)
{
    // Arguments that do not fit the outcome are dropped: a success ignores code and text, a
    // failure ignores the three values, and a level-up share that succeeds uses none of them.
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

void cFacebookConnectEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookConnectEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_Screen));
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

void cFacebookShareEvent::Trigger()
{
    Qv::String text;
    // The three values follow the table and the friend count in the order in which they were
    // passed.
    text.format(Qv::PureString("cFacebookShareEvent::Trigger %n %n %n %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_FriendCount), Qv::FormatParameter(m_Values[0]),
                Qv::FormatParameter(m_Values[1]), Qv::FormatParameter(m_Values[2]));
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

void cFacebookLevelUpShareEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookLevelUpShareEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_FriendCount));
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

void cFacebookShareFailedEvent::Trigger()
{
    // The class name is passed as text because the helper sees the event only through its base
    // type.
    RecordFailure("cFacebookShareFailedEvent", *this, m_Code, m_Text);
    TriggerAppEvent(this, GetClass());
}

void cFacebookLevelUpShareFailedEvent::Trigger()
{
    RecordFailure("cFacebookLevelUpShareFailedEvent", *this, m_Code, m_Text);
    TriggerAppEvent(this, GetClass());
}
