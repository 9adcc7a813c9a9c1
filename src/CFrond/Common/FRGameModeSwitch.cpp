/*
 * Sends an input value on through one or more output signals, chosen by asking a resource owner
 * for its state at the moment the input arrives; no result is kept between inputs. The single
 * switches pick exactly one signal and emit it through frFire. The multi-switch does its selection
 * in a base class that is not a template, passing the value as an untyped pointer to overrides
 * that cast it back to the payload type. The registration blocks bind slots, properties and
 * signals under type names built from a prefix and the payload kind.
 */
#include "CFrond/Common/FRGameModeSwitch.h"

#include "CFrond/Common/FRDeclare.h"

// ---------------------------------------------------------------------------
// The payload kinds

namespace {

// Declared without a definition, so using a payload type that has no specialisation below fails at
// compile time instead of producing a wrong name.
template<class T>
struct FRSwitchKind;
template<>
struct FRSwitchKind<FRVoid> {
    static const char* Suffix() { return "VOID"; }
};
template<>
struct FRSwitchKind<bool> {
    static const char* Suffix() { return "BOOL"; }
};
template<>
struct FRSwitchKind<Qv::s64> {
    static const char* Suffix() { return "INT"; }
};
template<>
struct FRSwitchKind<float> {
    static const char* Suffix() { return "FLOAT"; }
};
template<>
struct FRSwitchKind<FRUcs2> {
    static const char* Suffix() { return "STRING"; }
};

// The type name: the prefix and the kind, in static storage.
template<class T>
const char* frSwitchTypeName(const char* prefix, char (&storage)[64])
{
    // The longest name built here, "GameModeMultiSwitch" with "STRING", takes 25 characters and
    // the terminator; snprintf would cut a name that outgrew the 64 bytes.
    std::snprintf(storage, sizeof storage, "%s%s", prefix, FRSwitchKind<T>::Suffix());
    return storage;
}

template<class T>
const char* frPlainSwitchName()
{
    // Each payload type gets its own buffer, so the returned pointer stays valid and one kind
    // never overwrites the name of another.
    static char s_Name[64];
    return frSwitchTypeName<T>("GameModeSwitch", s_Name);
}
template<class T>
const char* frNGSwitchName()
{
    static char s_Name[64];
    return frSwitchTypeName<T>("GameModeSwitchNG_", s_Name);
}
template<class T>
const char* frMultiSwitchName()
{
    static char s_Name[64];
    return frSwitchTypeName<T>("GameModeMultiSwitch", s_Name);
}

// The saved flag of "resource_owner": only the valued kinds keep it.
template<class T>
constexpr int frOwnerFlags()
{
    return std::is_same_v<T, FRVoid> ? 0 : 2;
}

template<class Node, class T>
void frFire(Node* node, int signal, const T& value)
{
    // The branch has to be resolved at compile time: the void kind emits without a payload, and
    // the unused call is not instantiated.
    if constexpr (std::is_same_v<T, FRVoid>)
        node->EmitSignal(signal);
    else
        node->EmitSignal(signal, value);
}

} // namespace

// ---------------------------------------------------------------------------
// Switches

template<class T>
void GameModeSwitch<T>::Oninput(const T& value)
{
    const bool running = resource_owner && resource_owner->IsRunning();
    frFire(this, running ? s_running : s_notRunning, value);
}

template<class T>
void GameModeSwitchNG<T>::Oninput(const T& value)
{
    // Pausing is looked at only once the owner is activated, so an owner that is paused but not
    // activated still goes to notRunning.
    int signal = s_notRunning;
    if (resource_owner && resource_owner->IsActivated())
        signal = resource_owner->IsPaused() ? s_paused : s_running;
    frFire(this, signal, value);
}

FR_NODE_TEMPLATE_BEGIN((class T), GameModeSwitchNG, (T), frNGSwitchName<T>())
    FR_PROP(resource_owner, FRResourceOwnerPVP, nullptr, frOwnerFlags<T>());
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_running, "running", FRTypeText<T>::Get());
    FR_SIGNAL(s_paused, "paused", FRTypeText<T>::Get());
    FR_SIGNAL(s_notRunning, "notRunning", FRTypeText<T>::Get());
FR_NODE_END()
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitchNG, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitchNG, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitchNG, (float))
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitchNG, (FRUcs2))

FR_NODE_TEMPLATE_BEGIN((class T), GameModeSwitch, (T), frPlainSwitchName<T>())
    FR_PROP(resource_owner, FRResourceOwnerPVP, nullptr, frOwnerFlags<T>());
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_running, "running", FRTypeText<T>::Get());
    FR_SIGNAL(s_notRunning, "notRunning", FRTypeText<T>::Get());
FR_NODE_END()
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitch, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitch, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitch, (float))
FR_NODE_TEMPLATE_INSTANCE(GameModeSwitch, (FRUcs2))

// ---------------------------------------------------------------------------
// Multi-switches

FRStr GameModeMultiSwitchModeList::GetLabel(unsigned int value)
{
    // The order is tied to GetControlRun: half the value picks the condition and an odd value
    // means stop. Value 5, for example, is "PAUSED_stop", since 5 / 2 is 2, the paused case, and 5
    // is odd.
    static const char* const kLabels[kCount] = {
        "RUN_next",        "RUN_stop",        "NOT_run_next",  "NOT_run_stop",
        "PAUSED_next",     "PAUSED_stop",     "NOT_PAUSED_next", "NOT_PAUSED_stop",
        "ACTIVAED_next",   "ACTIVAED_stop",   "NOT_ACTIVATED_next", "NOT_ACTIVATED_stop",
    };
    return value < static_cast<unsigned>(kCount) ? FRStr::Ref(kLabels[value]) : FRStr();
}

bool GameModeMultiSwitchModeList::GetControlRun(unsigned int mode, FRResourceOwnerBase* owner)
{
    // The owner is used without a null test, so callers check it first, as ProcessInput does.
    // Paused here means IsPausedAndActivated, not the IsPaused that GameModeSwitchNG asks.
    const bool running = owner->IsRunning();
    const bool paused = owner->IsPausedAndActivated();
    const bool activated = owner->IsActivated();
    switch (mode / 2) {
    case 0: return running;
    case 1: return !running;
    case 2: return paused;
    case 3: return !paused;
    case 4: return activated;
    case 5: return !activated;
    default: return false;
    }
}

// Walks the members in index order. With one running owner throughout and modes 0, 2, 1, 0, member
// 0 fires, member 1 fails its condition, member 2 fires and stops the walk, and member 3 is not
// looked at.
void GameModeMultiSwitchBase::ProcessInput(void* value)
{
    bool fired = false;
    for (int i = 0; i < GetMemberCount() && i < kMaxMembers; ++i) {
        FRResourceOwnerBase* owner = resourceOwner_[i];
        const int mode = mode_[i];
        // A member without an owner is skipped even when its condition is a negated one, so it
        // does not count as "not running". The range test comes before the cast, which would turn
        // a negative mode into a large unsigned number.
        if (!owner || mode < 0 || mode >= GameModeMultiSwitchModeList::kCount ||
            !GameModeMultiSwitchModeList::GetControlRun(static_cast<unsigned>(mode), owner))
            continue;
        CallSignal(static_cast<unsigned>(i), value);
        // Leaving here also bypasses "Else", which is right because this member has just fired.
        if (mode & 1)
            return;
        fired = true;
    }
    if (!fired)
        CallElse(value);
}

FR_NODE_BEGIN(GameModeMultiSwitchBase, "GameModeMultiSwitchBase")
    FR_PROP_FAMILY("resourceOwner_", resourceOwner_, FRResourceOwnerPVP, nullptr, 0);
    FR_PROP_FAMILY("mode_", mode_, FRGameModeEnumPVP, 0, 0);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), GameModeMultiSwitch, (T), frMultiSwitchName<T>())
    FR_SLOT("input", Oninput);
    // CallSignal adds the member index to s_Signal, so the ids of the family must be consecutive,
    // and the size of 32 has to stay equal to kMaxMembers.
    FR_SIGNAL_FAMILY(s_Signal, "Signal", 32, FRTypeText<T>::Get());
    FR_SIGNAL(s_Else, "Else", FRTypeText<T>::Get());
FR_NODE_END()
FR_NODE_TEMPLATE_INSTANCE(GameModeMultiSwitch, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(GameModeMultiSwitch, (bool))
FR_NODE_TEMPLATE_INSTANCE(GameModeMultiSwitch, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(GameModeMultiSwitch, (float))
FR_NODE_TEMPLATE_INSTANCE(GameModeMultiSwitch, (FRUcs2))
