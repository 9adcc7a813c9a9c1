#pragma once
// Game-mode switches: route each input value to one output chosen by the
// state of a game mode at that moment.
//
//   - "GameModeSwitchNG_<kind>": "running", "paused" (activated and paused,
//     or waiting for a delayed start) or "notRunning";
//   - "GameModeSwitch<kind>": "running" or "notRunning";
//   - "GameModeMultiSwitch<kind>N": members 1..N, each a game mode and a
//     condition on its state; every member whose condition holds fires its
//     output in member order until a stopping member fires; "Else" when none
//     fired.
// kind is VOID, INT (Qv::s64), FLOAT or STRING (FRUcs2); multi-switches also
// have BOOL. A switch without a game mode routes to "notRunning".
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/FRTarget.h"

// The twelve conditions of multi-switch members. Odd values stop the input
// after their member fired.
class GameModeMultiSwitchModeList {
public:
    enum { kCount = 12 };
    static FRStr GetLabel(unsigned int value);
    // Whether the condition holds for the owner; values outside the list
    // never hold.
    static bool GetControlRun(unsigned int mode, FRResourceOwnerBase* owner);
};

typedef FREnumPVP<GameModeMultiSwitchModeList, int> FRGameModeEnumPVP;

// Plain form: IsRunning decides.
template<class T>
class GameModeSwitch : public FRTarget {
    FR_NODE(GameModeSwitch, FRTarget);
    static inline int s_running = -1;
    static inline int s_notRunning = -1;

    void Initialize() override {}
    void Oninput(const T& value);

    FRResourceOwnerBase* resource_owner = nullptr;
};

// Newer form: activated modes are told apart by IsPaused.
template<class T>
class GameModeSwitchNG : public FRTarget {
    FR_NODE(GameModeSwitchNG, FRTarget);
    static inline int s_running = -1;
    static inline int s_paused = -1;
    static inline int s_notRunning = -1;

    void Initialize() override {}
    void Oninput(const T& value);

    FRResourceOwnerBase* resource_owner = nullptr;
};

typedef GameModeSwitch<FRVoid> GameModeSwitchVOID;
typedef GameModeSwitch<Qv::s64> GameModeSwitchINT;
typedef GameModeSwitch<float> GameModeSwitchFLOAT;
typedef GameModeSwitch<FRUcs2> GameModeSwitchSTRING;
typedef GameModeSwitchNG<FRVoid> GameModeSwitchNG_VOID;
typedef GameModeSwitchNG<Qv::s64> GameModeSwitchNG_INT;
typedef GameModeSwitchNG<float> GameModeSwitchNG_FLOAT;
typedef GameModeSwitchNG<FRUcs2> GameModeSwitchNG_STRING;

class GameModeMultiSwitchBase : public FRTarget {
    FR_NODE(GameModeMultiSwitchBase, FRTarget);
    enum { kMaxMembers = 32 };

    // Fire output i + 1, or "Else", with the value; nothing in the base.
    virtual void CallSignal(unsigned int index, void* value) {}
    virtual void CallElse(void* value) {}
    void ProcessInput(void* value);

    FRResourceOwnerBase* resourceOwner_[kMaxMembers] = {};
    int mode_[kMaxMembers] = {};
};

template<class T>
class GameModeMultiSwitch : public GameModeMultiSwitchBase {
    FR_NODE(GameModeMultiSwitch, GameModeMultiSwitchBase);
    static inline int s_Signal = -1;
    static inline int s_Else = -1;

    void Oninput(const T& value) { ProcessInput(const_cast<T*>(&value)); }
    void CallSignal(unsigned int index, void* value) override { Fire(s_Signal + static_cast<int>(index), value); }
    void CallElse(void* value) override { Fire(s_Else, value); }

private:
    void Fire(int signal, void* value)
    {
        if constexpr (std::is_same_v<T, FRVoid>)
            EmitSignal(signal);
        else
            EmitSignal(signal, *static_cast<const T*>(value));
    }
};

typedef GameModeMultiSwitch<FRVoid> GameModeMultiSwitchVOID;
typedef GameModeMultiSwitch<bool> GameModeMultiSwitchBOOL;
typedef GameModeMultiSwitch<Qv::s64> GameModeMultiSwitchINT;
typedef GameModeMultiSwitch<float> GameModeMultiSwitchFLOAT;
typedef GameModeMultiSwitch<FRUcs2> GameModeMultiSwitchSTRING;
