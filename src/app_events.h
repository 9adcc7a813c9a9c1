#pragma once
// The application events of the shell and its services (see
// GUI/RTISystem/EventEmitter.h for how an event class fires). The session
// family (session begin and end, the sign-in, push notifications) is in
// Events/Vocabulary/SessionEvents.h; the table downloads and the game-centre request
// in Events/Vocabulary/TableContentEvents.h.
#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// The player asked for a table's trailer (table context id), a store event
// with the active table's name.
class cZoruzozWatchTrailerEvent : public cZoruzozPlayStoreEventsEventBase {
    RTI_DECLARE_CLASS_WITH(cZoruzozWatchTrailerEvent, tEventEmitterRTIClass)
public:
    cZoruzozWatchTrailerEvent() = default;
    explicit cZoruzozWatchTrailerEvent(int tableId) : cZoruzozPlayStoreEventsEventBase(tableId), m_TableID(tableId) {}
    virtual void Trigger();

    int m_TableID = -1;
};
