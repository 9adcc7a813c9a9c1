#pragma once
// cZoruzozStartOPMenuEvent: the player opened the table's operator menu from
// the pause menu. The code that notices it makes one on the stack (it takes
// the running table's name at once) and calls Trigger; the metric listener
// reads the table's id with GetTableUID.
#include "GUI/RTISystem/EventEmitter.h"
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class cZoruzozStartOPMenuEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozStartOPMenuEvent, tEventEmitterRTIClass)
public:
    static constexpr Qv::s32 NameBytes = 128;

    // Stores the running table's display name as UTF-8, cut after the last
    // whole character that fits NameBytes; empty without a running table.
    cZoruzozStartOPMenuEvent();
    virtual ~cZoruzozStartOPMenuEvent() = default;

    // Looked up when asked: the running table's display name, the GUI's
    // empty text without a running table.
    Qv::Ucs2 GetActiveTableName() const;
    Qv::PureString GetActiveTableNameUTF8() const { return Qv::PureString(m_NameUTF8, m_NameLength); }
    // The catalogue's platform id of the running table (found by its context
    // id), else the table's own "PITid=" value; -1 without a running table.
    Qv::s32 GetTableUID() const;

    // Fires the class's event with this object.
    void Trigger();

    Qv::s32 m_NameLength = 0;
    char m_NameUTF8[NameBytes] = {};
};
