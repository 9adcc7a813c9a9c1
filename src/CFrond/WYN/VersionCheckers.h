#pragma once
// The version checkers: logic objects through which a table's rules branch
// on the platform they run on. "getPlatform" emits only the signal named
// after the running platform (the host's platform name), chosen once when
// the logic initialises; the graph wires the tags it cares about. The typed
// members pass the value that arrived at "getPlatform" on unchanged. The
// companion VersionChceker_OnlyForVuzIrazizi answers with its own platform
// names and adds "getVersion".
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class FRDescBuilder;

// Appends the platform tags as signals of argType: in the plain checker's
// order, or with "osx_qp2" first as the members with a value have them.
void AddPlatformTagSignals(FRDescBuilder& b, const char* argType, bool osxFirst);

class VersionCheckerBase : public FRTarget {
    FR_NODE(VersionCheckerBase, FRTarget);

    // Selects the signal whose name is the host's platform name (-1 for
    // none, or when the engine is not a table host).
    void Initialize() override;
    // Emits the selected signal with the value.
    void HandleInput(void* value) { TriggerSignal(m_SelectedSignal, value); }
    // Emits the signal with that index; the base does nothing.
    virtual void TriggerSignal(int signalIndex, void* value);

    Qv::s32 m_SelectedSignal = -1;
};

// "getPlatform" without a value; the selected tag carries nothing.
class VersionCheckerNG : public VersionCheckerBase {
    FR_NODE(VersionCheckerNG, VersionCheckerBase);

    void TriggerSignal(int signalIndex, void* value) override;
    void SlotHandlergetPlatform() { TriggerSignal(m_SelectedSignal, nullptr); }
};

// The members with a value: bool, Qv::s64, float and FRUcs2
// (VersionCheckerNG_BOOL, _INT, _FLOAT, _STRING).
template<class T>
class VersionCheckerNGTyped : public VersionCheckerBase {
    FR_NODE(VersionCheckerNGTyped, VersionCheckerBase);

    void TriggerSignal(int signalIndex, void* value) override;
    void OngetPlatform(const T& value) { HandleInput(const_cast<T*>(&value)); }
};

typedef VersionCheckerNGTyped<bool> VersionCheckerNG_BOOL;
typedef VersionCheckerNGTyped<Qv::s64> VersionCheckerNG_INT;
typedef VersionCheckerNGTyped<float> VersionCheckerNG_FLOAT;
typedef VersionCheckerNGTyped<FRUcs2> VersionCheckerNG_STRING;

class VersionChceker_OnlyForVuzIrazizi : public FRTarget {
    FR_NODE(VersionChceker_OnlyForVuzIrazizi, FRTarget);

    enum { kSignalCount = 20 };

    // The phone's or the tablet's platform signal, and "version_velor".
    void Initialize() override;
    void SlotHandlergetPlatform();
    void SlotHandlergetVersion();

    Qv::s32 m_PlatformSignal = -1;
    Qv::s32 m_VersionSignal = -1;

    static inline int SignalPlatform_IPadIndex = -1;
    static inline int SignalPlatform_IphoneIndex = -1;
    static inline int SignalVersion_velorIndex = -1;
};
