#pragma once
// The binding of the reflected classes to the embedded script VM.
//
// One script class per reflected class lives in the VM's root table, with the
// metamethods "_get" and "_set" and one native closure per script-callable
// function. A program object reaches scripts as an instance of its class
// whose user pointer is the object's address; the instance does not own the
// object. Script snippets of configuration files are compiled once
// (cSQScript) and run with an object's script reference as `this`.
//
// Native functions report misuse (wrong argument count, a property the class
// lacks, not an instance) by returning -1, which the VM raises as a script
// error. Values that scripts are not given (UCS-2 texts) and accesses the
// binding does not take (writes of 64-bit and UCS-2 properties, arrays,
// object pointers, functions) are script errors too, whose text names the
// property and its class; a snippet never stops the program. The error text
// of a failed run goes to the "rti" log channel.
#include <type_traits>
#include <utility>

#include "base/delegate.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQRef.h"

class cSQVM {
public:
    cSQVM();
    ~cSQVM();
    cSQVM(const cSQVM&) = delete;
    cSQVM& operator=(const cSQVM&) = delete;

    // Opens the VM (1024 stack slots) with print functions that discard their
    // text, pushes the root table and keeps a reference to it (the root table
    // stays on the stack). A second call does nothing.
    void Init();
    bool IsOpen() const { return m_VM != nullptr; }
    SQVM* GetVM() const { return m_VM; }
    const cSQRef& GetRootTable() const { return m_RootTable; }

    static void PrintFunc(SQVM* vm, const char* format, ...);
    static void ErrorFunc(SQVM* vm, const char* format, ...);

    // Compiles the text (the name, at most 255 characters, names the source in
    // error texts); a reference to the closure, or a null reference on error.
    cSQRef CompileBuffer(const Qv::PureString& text, const Qv::PureString& sourceName);
    // Fetches the last error text and writes it to the "rti" log channel.
    void PrintLastError();

    // The script class of a descriptor, stored in the root table under its
    // name; a null reference when the VM cannot make it.
    cSQRef CreateClass(cClassRTIBase* classRTI, int (*get)(SQVM*), int (*set)(SQVM*), int (*call)(SQVM*));
    // Adds a native closure of the given name to the object on top of the
    // stack, with a copy of byteCount bytes of data as its free variable (when
    // data is given) and, unless the mask begins with '*', a parameter check
    // of "t|y|x" followed by the mask.
    cSQRef CreateFunction(int (*function)(SQVM*), const char* name, const char* mask, const void* data,
                          int byteCount);
    // Pushes a new script instance of the object (1), or leaves the stack as
    // it was (0). A null object pushes the script null (1).
    int PushObject(cObjectPtr object);
    // A reference to a new script instance of the object; null when it cannot
    // be pushed.
    cSQRef CreateObjectRef(cObjectPtr object);

    SQVM* m_VM;
    cSQRef m_RootTable;
};

extern cSQVM gSQVM;

// A compiled snippet: the body of a function without parameters, run with an
// object as `this`. A snippet that does not compile is empty and running it
// does nothing.
class cSQScript {
public:
    cSQScript() = default;
    virtual ~cSQScript();

    // Compiles the text under the source name "cSQScript::Create"; false (and
    // an empty script) on a compile error.
    bool Create(const Qv::PureString& text);
    bool IsNull() const { return m_Closure.IsNull(); }
    void Release() { m_Closure.Release(); }

    // Calls the closure with `self` (the root table when the reference is
    // null) as `this`. On success the closure, and with withResult the result
    // above it, stay on the stack; on failure only the closure stays.
    bool RunInternal(const cSQRef& self, bool withResult) const;
    // Runs without a result; true when it ran and succeeded.
    bool Run(const cSQRef& self) const;
    // Runs and stores the result (true only for the script's boolean true);
    // the output is left alone when the run fails or the script is empty.
    template<class R>
    bool Run(const cSQRef& self, R& result) const;

    cSQRef m_Closure;
};

template<>
bool cSQScript::Run<bool>(const cSQRef& self, bool& result) const;

// ---------------------------------------------------------------------------
// Values on the VM stack. The push functions return the number of values
// pushed (1); the pop functions read without removing (the VM restores the
// stack when a native function returns) and give a default for an index above
// the top or a value of another type.

int PushToSQStack(SQVM* vm, bool value);
int PushToSQStack(SQVM* vm, signed char value);
int PushToSQStack(SQVM* vm, unsigned char value);
int PushToSQStack(SQVM* vm, short value);
int PushToSQStack(SQVM* vm, unsigned short value);
int PushToSQStack(SQVM* vm, int value);
int PushToSQStack(SQVM* vm, unsigned int value);
// 64-bit values reach scripts as their low 32 bits.
int PushToSQStack(SQVM* vm, long value);
int PushToSQStack(SQVM* vm, unsigned long value);
int PushToSQStack(SQVM* vm, long long value);
int PushToSQStack(SQVM* vm, unsigned long long value);
int PushToSQStack(SQVM* vm, float value);
int PushToSQStack(SQVM* vm, const Qv::PureString& value);
// UCS-2 texts are not passed to scripts: a script error (-1, nothing pushed).
int PushToSQStack(SQVM* vm, const Qv::PureUcs2& value);
int PushToSQStack(SQVM* vm, cObjectPtr value);

// Pushes a reflected object with the class its GetClass() names (the script
// null for a null pointer).
template<class T>
int PushObjectToSQStack(SQVM* vm, T* object)
{
    if (!object)
        return PushToSQStack(vm, cObjectPtr());
    // The object's own address, whatever part of it the pointer addresses.
    return PushToSQStack(vm, cObjectPtr(dynamic_cast<void*>(object), object->GetClass()));
}

bool PopBoolFromSQStack(SQVM* vm, int index);
int PopIntFromSQStack(SQVM* vm, int index);
float PopFloatFromSQStack(SQVM* vm, int index);
// A view of the VM's string (valid while the value is on the stack).
Qv::PureString PopStringFromSQStack(SQVM* vm, int index);
cObjectPtr PopObjectFromSQStack(SQVM* vm, int index);

// ---------------------------------------------------------------------------
// Arguments of script-callable functions: each parameter type is read from
// its stack index into a holder that lives for the call. Texts are copied, so
// the callee never sees the VM's storage.

template<class A, class Enable = void>
struct PopFromSQStackHelper;

template<class A>
struct PopFromSQStackHelper<A, std::enable_if_t<std::is_same_v<std::remove_cvref_t<A>, bool>>> {
    PopFromSQStackHelper(SQVM* vm, int index) : m_Value(PopBoolFromSQStack(vm, index)) {}
    bool Get() const { return m_Value; }
    bool m_Value;
};

template<class A>
struct PopFromSQStackHelper<A, std::enable_if_t<std::is_integral_v<std::remove_cvref_t<A>> &&
                                                !std::is_same_v<std::remove_cvref_t<A>, bool>>> {
    using Value = std::remove_cvref_t<A>;
    PopFromSQStackHelper(SQVM* vm, int index) : m_Value(static_cast<Value>(PopIntFromSQStack(vm, index))) {}
    Value Get() const { return m_Value; }
    Value m_Value;
};

template<class A>
struct PopFromSQStackHelper<A, std::enable_if_t<std::is_floating_point_v<std::remove_cvref_t<A>>>> {
    using Value = std::remove_cvref_t<A>;
    PopFromSQStackHelper(SQVM* vm, int index) : m_Value(static_cast<Value>(PopFloatFromSQStack(vm, index))) {}
    Value Get() const { return m_Value; }
    Value m_Value;
};

template<class A>
struct PopFromSQStackHelper<A, std::enable_if_t<std::is_same_v<std::remove_cvref_t<A>, Qv::String> ||
                                                std::is_same_v<std::remove_cvref_t<A>, Qv::PureString>>> {
    PopFromSQStackHelper(SQVM* vm, int index) : m_Value(PopStringFromSQStack(vm, index)) {}
    const Qv::String& Get() const { return m_Value; }
    Qv::String m_Value;
};

template<class A>
struct PopFromSQStackHelper<A, std::enable_if_t<std::is_same_v<std::remove_cvref_t<A>, cObjectPtr>>> {
    PopFromSQStackHelper(SQVM* vm, int index) : m_Value(PopObjectFromSQStack(vm, index)) {}
    cObjectPtr Get() const { return m_Value; }
    cObjectPtr m_Value;
};

// A pointer to a reflected class: the instance's object viewed as that class
// (null when it is none).
template<class A>
struct PopFromSQStackHelper<A, std::enable_if_t<std::is_pointer_v<A>>> {
    using Target = std::remove_cv_t<std::remove_pointer_t<A>>;
    PopFromSQStackHelper(SQVM* vm, int index) : m_Value(PopObjectFromSQStack(vm, index).template Cast<Target>()) {}
    A Get() const { return m_Value; }
    Target* m_Value;
};

// ---------------------------------------------------------------------------
// Script-callable delegates: a member-function delegate called with its
// arguments taken from the stack. The stack must hold exactly the object and
// the arguments (top = argument count + 1), else the call fails with -1.
// Functions without a result return 0, others push their result and return 1.

template<class Sig>
class SQDelegate;

template<class R, class... A>
class SQDelegate<R(A...)> {
public:
    using DelegateType = Qv::Delegate<R(A...)>;

    SQDelegate() = default;
    explicit SQDelegate(const DelegateType& delegate) : m_Delegate(delegate) {}

    int CallFromSQStack(SQVM* vm) const
    {
        if (sq_gettop(vm) != static_cast<int>(sizeof...(A)) + 1)
            return -1;
        return CallWith(vm, std::index_sequence_for<A...>());
    }

    DelegateType m_Delegate;

private:
    template<std::size_t... I>
    int CallWith(SQVM* vm, std::index_sequence<I...>) const
    {
        return Invoke(vm, PopFromSQStackHelper<A>(vm, static_cast<int>(I) + 2)...);
    }

    int Invoke(SQVM* vm, const PopFromSQStackHelper<A>&... args) const
    {
        if constexpr (std::is_void_v<R>) {
            if (m_Delegate.isBound())
                m_Delegate(args.Get()...);
            return 0;
        } else {
            const R result = m_Delegate(args.Get()...);
            if constexpr (std::is_pointer_v<R>)
                return PushObjectToSQStack(vm, result);
            else
                return PushToSQStack(vm, result);
        }
    }
};

template<class A1>
using SQDelegateVoidBase1 = SQDelegate<void(A1)>;
template<class A1, class A2>
using SQDelegateVoidBase2 = SQDelegate<void(A1, A2)>;
template<class R>
using SQDelegateBase0 = SQDelegate<R()>;
template<class R, class A1>
using SQDelegateBase1 = SQDelegate<R(A1)>;
template<class R, class A1, class A2>
using SQDelegateBase2 = SQDelegate<R(A1, A2)>;
template<class R, class A1, class A2, class A3>
using SQDelegateBase3 = SQDelegate<R(A1, A2, A3)>;
