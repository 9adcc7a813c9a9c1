#pragma once
// The social network's analytics events: a friend list obtained (connect),
// an invitation, and the outcomes of a share and of a level-up share. Each
// sits on cFacebookEventBase: the table context id it was given and the
// number of friends in the social friends handler's list when it was made
// (0 for one made through its class object, which has no table either).
// They follow the pattern of Events/Vocabulary/EventClass.h; no social class declares
// a property. Each Trigger records "<class>::Trigger <table> <friends> ..."
// (PlatformLib::ReportCall; the connect event "<table> <screen>") and fires
// the class's event, which the product's metric listener reports.
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cFacebookEventBase {
    ZZ_EVENT_CLASS(cFacebookEventBase)
public:
    cFacebookEventBase() = default;
    explicit cFacebookEventBase(int tableID)
        : m_TableID(tableID), m_FriendCount(cFacebookFriendsHandler::Get().GetFriendCount())
    {
    }
    virtual ~cFacebookEventBase() = default;

    // The platform table id of the context id: -1 for -1 or a table the
    // catalogue does not hold.
    int GetTableUID() const { return m_TableID == -1 ? -1 : TableEvents::PLTIDOf(m_TableID); }

    // The outcome of a share by kind, fired as one derived event with this
    // event's table and the friend count read anew: kind 0 a level-up share
    // (success or failure with the code and the text), kind 1 a share (the
    // three values, or the failure); other kinds fire nothing.
    void Trigger(int kind, bool success, int code, const Qv::PureString& text, Qv::s64 value0, Qv::s64 value1,
                 Qv::s64 value2);

    int m_TableID = -1;
    Qv::s64 m_FriendCount = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cFacebookEventBase)

// The social friend list has been obtained and processed: the active table
// and the name of the current screen ("NULL" without one).
class cFacebookConnectEvent : public cFacebookEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cFacebookConnectEvent)
public:
    cFacebookConnectEvent() = default;
    cFacebookConnectEvent(int tableID, const Qv::PureString& screen) : cFacebookEventBase(tableID), m_Screen(screen) {}

    Qv::String m_Screen;
};
inline void cFacebookConnectEvent::InitClass(cClassRTIBase* rti, cFacebookConnectEvent* p)
{
    rti->AddParent<cFacebookEventBase>(p);
}

// An invitation of friends; no flow of the desktop sends one.
class cFacebookInviteEvent : public cFacebookEventBase {
    ZZ_EVENT_CLASS(cFacebookInviteEvent)
public:
    cFacebookInviteEvent() = default;
    explicit cFacebookInviteEvent(int tableID) : cFacebookEventBase(tableID) {}
};
inline void cFacebookInviteEvent::InitClass(cClassRTIBase* rti, cFacebookInviteEvent* p)
{
    rti->AddParent<cFacebookEventBase>(p);
}

// A share posted, with the three values the publishing result screen set.
class cFacebookShareEvent : public cFacebookEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cFacebookShareEvent)
public:
    cFacebookShareEvent() = default;
    cFacebookShareEvent(int tableID, Qv::s64 value0, Qv::s64 value1, Qv::s64 value2)
        : cFacebookEventBase(tableID), m_Values{value0, value1, value2}
    {
    }

    Qv::s64 m_Values[3] = {};
};
inline void cFacebookShareEvent::InitClass(cClassRTIBase* rti, cFacebookShareEvent* p)
{
    rti->AddParent<cFacebookEventBase>(p);
}

class cFacebookLevelUpShareEvent : public cFacebookEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cFacebookLevelUpShareEvent)
public:
    cFacebookLevelUpShareEvent() = default;
    explicit cFacebookLevelUpShareEvent(int tableID) : cFacebookEventBase(tableID) {}
};
inline void cFacebookLevelUpShareEvent::InitClass(cClassRTIBase* rti, cFacebookLevelUpShareEvent* p)
{
    rti->AddParent<cFacebookEventBase>(p);
}

// The failures of both kinds: the client's error code and description.
class cFacebookShareFailedEvent : public cFacebookEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cFacebookShareFailedEvent)
public:
    cFacebookShareFailedEvent() = default;
    cFacebookShareFailedEvent(int tableID, int code, const Qv::PureString& text)
        : cFacebookEventBase(tableID), m_Code(code), m_Text(text)
    {
    }

    int m_Code = 0;
    Qv::String m_Text;
};
inline void cFacebookShareFailedEvent::InitClass(cClassRTIBase* rti, cFacebookShareFailedEvent* p)
{
    rti->AddParent<cFacebookEventBase>(p);
}

class cFacebookLevelUpShareFailedEvent : public cFacebookEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cFacebookLevelUpShareFailedEvent)
public:
    cFacebookLevelUpShareFailedEvent() = default;
    cFacebookLevelUpShareFailedEvent(int tableID, int code, const Qv::PureString& text)
        : cFacebookEventBase(tableID), m_Code(code), m_Text(text)
    {
    }

    int m_Code = 0;
    Qv::String m_Text;
};
inline void cFacebookLevelUpShareFailedEvent::InitClass(cClassRTIBase* rti, cFacebookLevelUpShareFailedEvent* p)
{
    rti->AddParent<cFacebookEventBase>(p);
}

inline void cFacebookEventBase::Trigger(int kind, bool success, int code, const Qv::PureString& text, Qv::s64 value0,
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

namespace SocialEvents {
// Records "<class>::Trigger <table> <friends> <code> <message>".
inline void RecordFailure(const char* name, const cFacebookEventBase& event, int code, const Qv::String& message)
{
    Qv::String text;
    text.format(Qv::PureString("%n::Trigger %n %n %n %n"), Qv::FormatParameter(Qv::PureString(name)),
                Qv::FormatParameter(event.m_TableID), Qv::FormatParameter(event.m_FriendCount),
                Qv::FormatParameter(code), Qv::FormatParameter(message));
    PlatformLib::ReportCall(text);
}
} // namespace SocialEvents

inline void cFacebookConnectEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookConnectEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_Screen));
    PlatformLib::ReportCall(text);
    TriggerAppEvent(this, GetClass());
}

inline void cFacebookShareEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookShareEvent::Trigger %n %n %n %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_FriendCount), Qv::FormatParameter(m_Values[0]),
                Qv::FormatParameter(m_Values[1]), Qv::FormatParameter(m_Values[2]));
    PlatformLib::ReportCall(text);
    TriggerAppEvent(this, GetClass());
}

inline void cFacebookLevelUpShareEvent::Trigger()
{
    Qv::String text;
    text.format(Qv::PureString("cFacebookLevelUpShareEvent::Trigger %n %n"), Qv::FormatParameter(m_TableID),
                Qv::FormatParameter(m_FriendCount));
    PlatformLib::ReportCall(text);
    TriggerAppEvent(this, GetClass());
}

inline void cFacebookShareFailedEvent::Trigger()
{
    SocialEvents::RecordFailure("cFacebookShareFailedEvent", *this, m_Code, m_Text);
    TriggerAppEvent(this, GetClass());
}

inline void cFacebookLevelUpShareFailedEvent::Trigger()
{
    SocialEvents::RecordFailure("cFacebookLevelUpShareFailedEvent", *this, m_Code, m_Text);
    TriggerAppEvent(this, GetClass());
}
