#pragma once
// Asynchronous subroutines of the table logic.
//
// A function node (FunctionCall_<ARG>_<RET>) is the body of a subroutine:
// its signal "Called" starts the logic that does the work, and that logic
// ends the call, frames later if need be, by sending the result to the
// function's slot "Return". Caller nodes (FunctionCaller_<ARG>_<RET>) are the
// call sites: "Call" hands an argument to the function that the caller's
// "Function" property names; the caller fires "calling" when the function
// starts working on that call and "Return" with the result.
//
// One function serves any number of callers, one call at a time. Calls that
// arrive while it is busy wait in its "Queue", served newest first ("STACK")
// or oldest first ("QUEUE"); the next call to run is always the last
// element. Each caller limits its own outstanding calls: a call is refused
// only when "Called" is already above "maxConcurrency", so a caller may have
// maxConcurrency + 1 calls outstanding (tables were authored against this).
//
// Signals run their connected slots synchronously, so the logic behind
// "calling", "Called" and "Return" runs inside the operation that fires
// them and may call, cancel or return again; the order of steps below says
// what such a handler finds.
//
// The running call ("CallInProgress") and the waiting ones ("Queue") are
// ordinary saved properties, so pending calls travel with the table state.
//
// The 5 + 25 function types and 5 + 25 caller types are class templates
// over the argument and return value types (FRVoid, bool, Qv::s64, float,
// FRUcs2); the names of the system (FunctionCall_INT_Base,
// FunctionCaller_STRING_BOOL, FRObjectPVPFunctionCall_VOID_VOID, ...) are
// aliases of them, made at the end of this header.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "CFrond/Common/FREnumPVP.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FunctionCallerBase;

// ---------------------------------------------------------------------------
// Value kinds

// The argument provider of an INT pending call: 0 is its "None".
class FRCallArgInt64PVP : public FRInt64PVP {
public:
    FRCallArgInt64PVP()
    {
        m_DefaultValue = 0;
        m_InvalidValue = 0;
    }
};

template<class T>
struct FRCallKind;
template<>
struct FRCallKind<FRVoid> {
    static const char* Name() { return "VOID"; }
    typedef FRVoidPVP Provider;
};
template<>
struct FRCallKind<bool> {
    static const char* Name() { return "BOOL"; }
    typedef FRBoolPVP Provider;
};
template<>
struct FRCallKind<Qv::s64> {
    static const char* Name() { return "INT"; }
    typedef FRCallArgInt64PVP Provider;
};
template<>
struct FRCallKind<float> {
    static const char* Name() { return "FLOAT"; }
    typedef FRFloatPVP Provider;
};
template<>
struct FRCallKind<FRUcs2> {
    static const char* Name() { return "STRING"; }
    typedef FRUcs2PVP Provider;
};

// prefix + a + "_" + b + suffix into the buffer (at most 95 characters).
const char* FRSubroutineName(char* buffer, const char* prefix, const char* a, const char* b,
                             const char* suffix = "");

// Registered type names: "FunctionCall_INT_Base", "FunctionCall_INT_BOOL",
// "FunctionCaller_INT_Base", "FunctionCaller_INT_BOOL".
template<class A>
const char* FRFunctionBaseName()
{
    static char buffer[96];
    static const char* name = FRSubroutineName(buffer, "FunctionCall_", FRCallKind<A>::Name(), "Base");
    return name;
}
template<class A, class R>
const char* FRFunctionName()
{
    static char buffer[96];
    static const char* name = FRSubroutineName(buffer, "FunctionCall_", FRCallKind<A>::Name(), FRCallKind<R>::Name());
    return name;
}
template<class A>
const char* FRCallerBaseName()
{
    static char buffer[96];
    static const char* name = FRSubroutineName(buffer, "FunctionCaller_", FRCallKind<A>::Name(), "Base");
    return name;
}
template<class A, class R>
const char* FRCallerName()
{
    static char buffer[96];
    static const char* name =
        FRSubroutineName(buffer, "FunctionCaller_", FRCallKind<A>::Name(), FRCallKind<R>::Name());
    return name;
}

// The pointer a signal of the kind carries: VOID signals carry the engine's
// zeroed payload, so a slot of another kind never reads past a value.
template<class T>
inline void* FRCallSignalValue(void* value)
{
    if constexpr (std::is_same_v<T, FRVoid>)
        return FRTarget::VoidPayload();
    else
        return value;
}

// A waiting call keeps its argument as its own: a text the sender only lends
// (a borrowed FRUcs2) is copied into storage of the entry's own.
template<class T>
inline void FRCallKeepArgument(T& stored, const T& value)
{
    stored = value;
}
template<>
inline void FRCallKeepArgument<FRUcs2>(FRUcs2& stored, const FRUcs2& value)
{
    stored.Set(value.GetText(), value.GetLength());
}

// ---------------------------------------------------------------------------
// One pending call: the caller (none = no call) and the argument. Two
// entries are equal when they name the same caller.

template<class T>
struct FCStackEntry {
    FCStackEntry() : caller(nullptr), value() {}
    FCStackEntry(FunctionCallerBase* c, const T& v) : caller(c), value(v) {}

    bool operator==(const FCStackEntry& other) const { return caller == other.caller; }
    bool operator!=(const FCStackEntry& other) const { return caller != other.caller; }

    FunctionCallerBase* caller;
    T value;
};

// ---------------------------------------------------------------------------
// The roots

class FunctionCallerBase : public FRTarget {
    FR_NODE(FunctionCallerBase, FRTarget);

    // Calls that passed the start test and were neither returned nor
    // withdrawn (a call dropped at a full list stays counted).
    Qv::s64 Called = 0;
    // Saved, but the hot-seat rule reads the function's flag, not this one.
    bool SkipHotseat = false;
    Qv::s64 maxConcurrency = 1;
    static inline int s_maxConcurrencyReached = -1;

    // Whether this caller stays out of hot-seat saves (its function's flag).
    virtual bool GetCallSkipHotSeat() { return false; }
    // Fire "calling" / "Return" with the value.
    virtual void CallCalling(void*) {}
    virtual void CallReturn(void*) {}

    // The start test: refused (0, "maxConcurrencyReached") when Called is
    // above maxConcurrency; otherwise Called goes up by one (1).
    int StartCall();
    void LowerCalled() { Called = static_cast<Qv::s64>(static_cast<Qv::u64>(Called) - 1u); }

    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    void Reset() override;
};

class FunctionCallBase : public FRTarget {
    FR_NODE(FunctionCallBase, FRTarget);

    // The stored count of a list is signed 16-bit: longer lists could not
    // be saved, so calls beyond this are dropped as at a full list.
    enum { kMaxQueueSize = 32767 };
    enum { kStack = 0, kQueue = 1 };

    bool SkipHotseat = false;
    Qv::s64 queueSize = 42;
    // 0 "STACK", 1 "QUEUE"; any other value is served as "QUEUE".
    int queueType = kQueue;
    static inline int s_return_without_call = -1;

    // Fires "Called" with the value.
    virtual void CallCalled(void*) {}

    // Hands a call that passed its caller's start test to this function:
    // starts it at once when idle ("calling", then "Called" unless a handler
    // of "calling" abandoned it), else puts it in the list, or drops it when
    // the list is full.
    template<class T>
    void Call(FCStackEntry<T>& inProgress, Qv::DynamicArray<FCStackEntry<T>>& queue, FunctionCallerBase* caller,
              const T& value);
    // Ends the running call with the value (its caller fires "Return"), or
    // fires "return_without_call" when none runs; then takes up the last
    // waiting call, unless a handler has started a call meanwhile.
    template<class T>
    void Return(FCStackEntry<T>& inProgress, Qv::DynamicArray<FCStackEntry<T>>& queue, void* value);
    // Withdraws the first waiting entry (from index 0) of the caller.
    template<class T>
    static void CancelIfNotStarted(Qv::DynamicArray<FCStackEntry<T>>& queue, FunctionCallerBase* caller);

    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;

private:
    // Starts the call now in the running entry: "calling" with the value,
    // then "Called" when the entry still names that caller.
    template<class T>
    void StartRunning(FCStackEntry<T>& inProgress, void* value)
    {
        FunctionCallerBase* caller = inProgress.caller;
        caller->CallCalling(value);
        if (inProgress.caller == caller)
            CallCalled(value);
    }
};

// References to caller nodes (the caller of a pending call).
FR_OBJECT_PVP(FRObjectPVPFunctionCallerBase, FunctionCallerBase, "FunctionCallerBase");

template<class T>
void FunctionCallBase::Call(FCStackEntry<T>& inProgress, Qv::DynamicArray<FCStackEntry<T>>& queue,
                            FunctionCallerBase* caller, const T& value)
{
    if (!inProgress.caller) {
        inProgress.caller = caller;
        StartRunning(inProgress, FRCallSignalValue<T>(const_cast<T*>(&value)));
        return;
    }
    const Qv::s64 limit = queueSize < kMaxQueueSize ? queueSize : Qv::s64(kMaxQueueSize);
    if (!(static_cast<Qv::s64>(queue.getCount()) < limit))
        return; // dropped
    FCStackEntry<T> entry;
    entry.caller = caller;
    FRCallKeepArgument(entry.value, value);
    if (queueType == kStack)
        queue.add(entry);
    else
        queue.addAt(0, entry);
}

template<class T>
void FunctionCallBase::Return(FCStackEntry<T>& inProgress, Qv::DynamicArray<FCStackEntry<T>>& queue, void* value)
{
    if (inProgress.caller) {
        FunctionCallerBase* caller = inProgress.caller;
        inProgress.caller = nullptr;
        caller->LowerCalled();
        caller->CallReturn(value);
    } else {
        EmitSignal(s_return_without_call);
    }
    // A handler that called this function again has started its call at
    // once; that call keeps running and the waiting ones keep waiting.
    while (!inProgress.caller && queue.getCount() > 0) {
        const Qv::s32 last = queue.getCount() - 1;
        inProgress = static_cast<FCStackEntry<T>&&>(queue[last]);
        queue.removeAt(last);
        // An entry without a caller (a reference a load could not resolve)
        // is no call: skip it.
        if (!inProgress.caller)
            continue;
        StartRunning(inProgress, FRCallSignalValue<T>(&inProgress.value));
        break;
    }
}

template<class T>
void FunctionCallBase::CancelIfNotStarted(Qv::DynamicArray<FCStackEntry<T>>& queue, FunctionCallerBase* caller)
{
    for (Qv::s32 i = 0; i < queue.getCount(); ++i) {
        if (queue[i].caller == caller) {
            queue.removeAt(i);
            caller->LowerCalled();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Providers of pending calls and of the queue type

// "<caller> calls(<argument>)" in the engine's memory, cut at 2047
// characters.
FRStr FRPendingCallText(FREngine* engine, FunctionCallerBase* caller, const FRStr& argument);
// A pending call has no text form: a logic file that gives one gets the
// provider's error (a load error of the file) and no entry.
void FRPendingCallParseError(FRPropertyValueProviderBase& provider);

template<class T, class P>
class FRFCStackEntryPVP : public FRPropertyValueProvider<FCStackEntry<T>> {
    typedef FRPropertyValueProvider<FCStackEntry<T>> Base;

public:
    typedef FCStackEntry<T> Entry;
    FR_PVP_OVERLOADS(Base);

    FRStr GetDefinition(int) override { return FRStr::Ref("FCStackEntry"); }
    FRStr GetSignature() override { return FRStr::Ref("FCStackEntry"); }
    FRStr ToString(FREngine* engine, const Entry& value) override
    {
        return FRPendingCallText(engine, value.caller, m_Argument.ToString(engine, value.value));
    }
    // The word None gives the entry without a call; any other text is an
    // error and gives it too.
    Entry ParseValue(FREngine*, const Qv::PureString& text) override
    {
        if (!text.isNull())
            FRPendingCallParseError(*this);
        return Entry();
    }
    // Caller index (16 bits, 0xFFFF for none), then the argument's stored form.
    void SaveValue(DataBufferIOHandler& handler, const Entry& value, unsigned version) override
    {
        m_Caller.SaveValue(handler, value.caller, version);
        m_Argument.SaveValue(handler, value.value, version);
    }
    // A caller index that names no caller node gives no caller.
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Entry& value, unsigned version) override
    {
        m_Caller.LoadValue(engine, handler, value.caller, version);
        m_Argument.LoadValue(engine, handler, value.value, version);
    }
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override
    {
        return m_Caller.CheckValue(engine, handler, version) && m_Argument.CheckValue(engine, handler, version);
    }
    int Compare(const Entry& a, const Entry& b) override { return a.caller == b.caller ? 0 : 1; }

    P& GetArgumentProvider() { return m_Argument; }

private:
    FRObjectPVPFunctionCallerBase m_Caller;
    P m_Argument;
};

// Lists of pending calls: a text's entries are reported and left out, so a
// text gives the empty list.
template<class T, class P>
class FRFCStackQueuePVP : public FRArrayPVP<FCStackEntry<T>, FRFCStackEntryPVP<T, P>> {
    typedef FRArrayPVP<FCStackEntry<T>, FRFCStackEntryPVP<T, P>> Base;

public:
    FR_PVP_OVERLOADS(Base);

    typename Base::Array ParseValue(FREngine*, const Qv::PureString& text) override
    {
        FRTokenizer tokens(text);
        for (Qv::s32 i = 0; i < tokens.GetCount(); ++i) {
            if (!FRIsListPunctuation(tokens[i])) {
                FRPendingCallParseError(*this);
                break;
            }
        }
        return typename Base::Array();
    }
};

struct FRQueueTypeList {
    static constexpr unsigned kCount = 2;
    static FRStr GetLabel(unsigned i) { return FRStr::Ref(i == 0 ? "STACK" : "QUEUE"); }
};
typedef FREnumPVP<FRQueueTypeList, int> FRQueueTypePVP;

// ---------------------------------------------------------------------------
// Function nodes

// FunctionCall_<ARG>_Base: the running and the waiting calls, "Called".
template<class A>
class FunctionCallArg : public FunctionCallBase {
    FR_NODE(FunctionCallArg, FunctionCallBase);

    typedef FCStackEntry<A> Entry;
    typedef Qv::DynamicArray<Entry> EntryArray;
    typedef FRFCStackEntryPVP<A, typename FRCallKind<A>::Provider> EntryPVP;
    typedef FRFCStackQueuePVP<A, typename FRCallKind<A>::Provider> QueuePVP;

    // The running call (none: idle). Its argument is written only when a
    // waiting call is taken up; a call that starts at once leaves it.
    Entry CallInProgress;
    // The waiting calls; the last runs next.
    EntryArray Queue;
    static inline int s_Called = -1;

    void CallCalled(void* value) override { GetConnection(static_cast<unsigned>(s_Called))._Call(value); }
    // Idle with an empty list (storage kept); no signal, no caller's count
    // changes (the callers reset themselves in the same engine reset).
    void Reset() override
    {
        Queue.removeAll();
        CallInProgress.caller = nullptr;
    }
    bool IsBusy() const { return CallInProgress.caller != nullptr; }
};

// FunctionCall_<ARG>_<RET>: the slot "Return".
template<class A, class R>
class FunctionCallTyped : public FunctionCallArg<A> {
    FR_NODE(FunctionCallTyped, FunctionCallArg<A>);

    void OnReturn(const R& value)
    {
        this->template Return<A>(this->CallInProgress, this->Queue,
                                 FRCallSignalValue<R>(const_cast<R*>(&value)));
    }
};

// References to function nodes of one type.
template<class A, class R>
class FRObjectPVPFunctionCall : public FRObjectPVP<FunctionCallTyped<A, R>*> {
public:
    FRStr GetDefinition(int) override
    {
        static char buffer[96];
        static const char* text = FRSubroutineName(buffer, "ObjectSelector(FunctionCall_", FRCallKind<A>::Name(),
                                                   FRCallKind<R>::Name(), ",True)");
        return FRStr::Ref(text);
    }
    FRStr GetSignature() override { return FRStr::Ref(FRFunctionName<A, R>()); }
};

// ---------------------------------------------------------------------------
// Caller nodes

// FunctionCaller_<ARG>_Base: "Call", "cancel", "cancelIfNotStarted",
// "calling". A caller without a function ignores its slots.
template<class A>
class FunctionCallerArg : public FunctionCallerBase {
    FR_NODE(FunctionCallerArg, FunctionCallerBase);

    static inline int s_calling = -1;

    // The function this caller calls; none in the bare base.
    virtual FunctionCallArg<A>* GetCallFunction() { return nullptr; }
    void CallCalling(void* value) override { GetConnection(static_cast<unsigned>(s_calling))._Call(value); }

    void OnCall(const A& value)
    {
        FunctionCallArg<A>* function = GetCallFunction();
        if (!function)
            return;
        if (!StartCall())
            return;
        function->template Call<A>(function->CallInProgress, function->Queue, this, value);
    }
    // Abandons this caller's running call (the function is not told and
    // counts as idle), then withdraws one waiting call.
    void Oncancel()
    {
        FunctionCallArg<A>* function = GetCallFunction();
        if (!function)
            return;
        if (function->CallInProgress.caller == this) {
            LowerCalled();
            function->CallInProgress.caller = nullptr;
        }
        FunctionCallBase::CancelIfNotStarted<A>(function->Queue, this);
    }
    void SlotHandlercancelIfNotStarted()
    {
        FunctionCallArg<A>* function = GetCallFunction();
        if (function)
            FunctionCallBase::CancelIfNotStarted<A>(function->Queue, this);
    }
};

// FunctionCaller_<ARG>_<RET>: "Function" and "Return".
template<class A, class R>
class FunctionCallerTyped : public FunctionCallerArg<A> {
    FR_NODE(FunctionCallerTyped, FunctionCallerArg<A>);

    typedef FunctionCallTyped<A, R> Function_t;
    typedef FRObjectPVPFunctionCall<A, R> FunctionPVP;

    Function_t* Function = nullptr;
    static inline int s_Return = -1;

    void SetFunction(Function_t* const& function) { Function = function; }
    Function_t** GetFunction() { return &Function; }

    FunctionCallArg<A>* GetCallFunction() override { return Function; }
    bool GetCallSkipHotSeat() override { return Function && Function->SkipHotseat; }
    void CallReturn(void* value) override { this->GetConnection(static_cast<unsigned>(s_Return))._Call(value); }
    void Initialize() override {}
};

// ---------------------------------------------------------------------------
// The system's names of the family.

#define FR_CALL_ARG_KINDS_(X) X(VOID, FRVoid) X(BOOL, bool) X(INT, Qv::s64) X(FLOAT, float) X(STRING, FRUcs2)
#define FR_CALL_RET_KINDS_(X, AN, A)                                                                                   \
    X(AN, A, VOID, FRVoid) X(AN, A, BOOL, bool) X(AN, A, INT, Qv::s64) X(AN, A, FLOAT, float) X(AN, A, STRING, FRUcs2)

#define FR_CALL_PAIR_NAMES_(AN, A, RN, R)                                                                              \
    typedef FunctionCallTyped<A, R> FunctionCall_##AN##_##RN;                                                          \
    typedef FunctionCallerTyped<A, R> FunctionCaller_##AN##_##RN;                                                      \
    typedef FRObjectPVPFunctionCall<A, R> FRObjectPVPFunctionCall_##AN##_##RN;
#define FR_CALL_ARG_NAMES_(AN, A)                                                                                      \
    typedef FunctionCallArg<A> FunctionCall_##AN##_Base;                                                               \
    typedef FunctionCallerArg<A> FunctionCaller_##AN##_Base;                                                           \
    FR_CALL_RET_KINDS_(FR_CALL_PAIR_NAMES_, AN, A)

FR_CALL_ARG_KINDS_(FR_CALL_ARG_NAMES_)
