#pragma once
// Stand-in of the social network's metric event until the metric events
// land: a refresh of the social friends that succeeded, with the active
// table and the current screen's name. Its trigger is recorded
// ("cFacebookConnectEvent::Trigger <table> <screen>").
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cFacebookConnectEvent {
public:
    cFacebookConnectEvent(int tableID, const Qv::PureString& screen) : m_TableID(tableID), m_Screen(screen) {}
    void Trigger();

    int m_TableID;
    Qv::String m_Screen;
};

// Stand-ins of the share outcome events until the metric events land. Each
// carries the active table and the number of social friends; its trigger is
// recorded ("<class>::Trigger <table> <friends> ..." with the three values
// of a share, or the code and the text of a failure).
class cFacebookShareEvent {
public:
    cFacebookShareEvent(int tableID, Qv::s64 value0, Qv::s64 value1, Qv::s64 value2);
    void Trigger();

    int m_TableID;
    int m_FriendCount;
    Qv::s64 m_Values[3];
};

class cFacebookLevelUpShareEvent {
public:
    explicit cFacebookLevelUpShareEvent(int tableID);
    void Trigger();

    int m_TableID;
    int m_FriendCount;
};

// The failures of both kinds: the client's error code and description.
class cFacebookShareFailedEvent {
public:
    cFacebookShareFailedEvent(int tableID, int code, const Qv::PureString& text);
    void Trigger();

    int m_TableID;
    int m_FriendCount;
    int m_Code;
    Qv::String m_Text;

protected:
    const char* m_Name = "cFacebookShareFailedEvent";
};

class cFacebookLevelUpShareFailedEvent : public cFacebookShareFailedEvent {
public:
    cFacebookLevelUpShareFailedEvent(int tableID, int code, const Qv::PureString& text);
};

// The outcome of a share by kind: 0 level-up share, 1 share; other kinds
// fire nothing.
class cFacebookEventBase {
public:
    explicit cFacebookEventBase(int tableID) : m_TableID(tableID) {}
    void Trigger(int kind, bool success, int code, const Qv::PureString& text, Qv::s64 value0, Qv::s64 value1,
                 Qv::s64 value2);

    int m_TableID;
};
