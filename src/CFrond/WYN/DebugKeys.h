#pragma once
// Developer aids a table's logic file may hold: keys that fire signals or
// call a host function ("DebugKeys", DebugKeyCallFunction), and the table
// debug interface ("TableDebugInterface": pause, god mode, time scale, the
// operator menu and an in-memory snapshot of the table state).
//
// A key is registered with the host under its name; the host presses the key
// whose index the table scene selects (nothing on this platform selects one,
// so keys fire only when a caller sets the scene's index).
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRStr.h"

class FRTable;

// Everything the host can press as a debug key.
class DebugKeysBase {
public:
    virtual ~DebugKeysBase();
    virtual void Press() = 0;
};

// A key that calls a plain function of the host.
class DebugKeyCallFunction : public DebugKeysBase {
public:
    typedef void (*Function)(FRTable* host);
    DebugKeyCallFunction(FRTable* argument, Function function) : argument(argument), function(function) {}
    // Calls the function with the host when both are set.
    void Press() override;

    FRTable* argument;
    Function function;
};

// A key of the logic: "pressed" (then "released" when something listens to
// it) while its processing is enabled.
class DebugKeys : public FRProcessableTarget<1>, public DebugKeysBase {
    FR_NODE(DebugKeys, FRProcessableTarget<1>);

    // Registers the processable, upper-cases the letters of Key, registers
    // the sequence and, when Key starts with a blank or a digit, Key.
    void Initialize() override;
    void Reset() override { ResetProcess(); }
    void Press() override;
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    FRStr Key;
    FRStr sequence;

    static inline int s_pressed = -1;
    static inline int s_released = -1;
};

class TableDebugInterface : public FRTarget {
    FR_NODE(TableDebugInterface, FRTarget);

    // The snapshot's size.
    enum { kSnapshotBytes = 1048576 };

    void Initialize() override;
    void Ondump() {}
    void Onom();
    void OnsetPause(bool on);
    void OnsetGodMode(bool on);
    void OnpauseToggle();
    void OntoggleGodMode();
    void OnsetSpeed(float speed);
    // A new 1 MiB snapshot of the table state (with the schema hash); a
    // state that does not fit keeps the previous snapshot (one log line).
    void OndebugSave();
    // The last snapshot back; nothing without one.
    void OndebugLoad();
    void OnOMG(const Qv::s64&) {}
    void OnreloadFR() {}
    void OnreloadFR_and_LoadLastSave() {}

    RCOReference<DataBuffer> snapshot;
    FRTable* host = nullptr;

    static inline int s_GOD_SaveTheBall = -1;
    static inline int s_GOD_NotSaveTheBall = -1;
};
