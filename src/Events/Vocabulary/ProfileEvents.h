#pragma once
// The profile, catalogue and start-up events: the player profile loaded or
// saved, the table catalogue changed, start-up finished; and two events no
// flow of the game fires (an avatar unlocked, the account chooser). Each
// follows the pattern of Events/Vocabulary/EventClass.h.
//
// The first two carry the code that copies the player's settings and the
// catalogue's download state into telemetry states (the metric library's;
// the common listener calls it).
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/TableEvents.h"
#include "base/qvstring.h"

// The profile's load or save process finished.
class cProfileChangedLiteEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cProfileChangedLiteEvent)
public:
    virtual ~cProfileChangedLiteEvent() = default;
    // Writes the eleven settings states from the profile.
    static void SyncProfile2MetricStates();
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cProfileChangedLiteEvent)
inline void cProfileChangedLiteEvent::Trigger()
{
    TableEvents::Record(Qv::PureString("cProfileChangedLiteEvent"));
    TriggerAppEvent(this, GetClass());
}

// The table catalogue's set of tables changed.
class cTablesChangedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cTablesChangedEvent)
public:
    virtual ~cTablesChangedEvent() = default;
    // Writes every table's download state and the count of downloaded
    // tables.
    static void SyncTables2MetricStates();
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cTablesChangedEvent)
inline void cTablesChangedEvent::Trigger()
{
    TableEvents::Record(Qv::PureString("cTablesChangedEvent"));
    TriggerAppEvent(this, GetClass());
}

// The game's start-up finished (the main menu was reached).
class cStartupFinishedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cStartupFinishedEvent)
public:
    virtual ~cStartupFinishedEvent() = default;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cStartupFinishedEvent)
inline void cStartupFinishedEvent::Trigger()
{
    TableEvents::Record(Qv::PureString("cStartupFinishedEvent"));
    TriggerAppEvent(this, GetClass());
}

// An avatar unlocked (no flow of the game fires it).
class cAvatarUnlockedEvent {
    ZZ_EVENT_CLASS(cAvatarUnlockedEvent)
public:
    virtual ~cAvatarUnlockedEvent() = default;
    int m_ID = -1;
};
inline void cAvatarUnlockedEvent::InitClass(cClassRTIBase* rti, cAvatarUnlockedEvent* p)
{
    rti->AddProperty(RTIProperty("ID", RTI_MEMBER(p, m_ID)));
}

// The account chooser (no flow of the game fires it).
class cGoogleAccountChooserEvent {
    ZZ_EVENT_CLASS(cGoogleAccountChooserEvent)
public:
    virtual ~cGoogleAccountChooserEvent() = default;
    float m_Value = 0.0f;
    Qv::String m_First;
    Qv::String m_Second;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cGoogleAccountChooserEvent)
