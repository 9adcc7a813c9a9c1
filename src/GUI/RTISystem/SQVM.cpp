/*
 * Binds the reflected C++ classes to the embedded Squirrel VM, from opening it to serving the
 * property reads, writes and calls that scripts make. Init on the global gSQVM has to come first:
 * until then compiling and class creation give null references, and object pushes return 0.
 * CreateClass tags a script class with its descriptor and PushObject stores an object's address in
 * an instance; PopObjectFromSQStack joins the two again, which is how the static hooks at the end
 * find their object and property. Values travel over the VM stack, so each step must account for
 * what it pushed.
 */
#include "GUI/RTISystem/SQVM.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/format.h"
#include "base/log.h"

#include "GUI/RTISystem/RTIProperty.h"

cSQVM gSQVM;

// ---------------------------------------------------------------------------
// cSQRef

cSQRef::cSQRef() : m_VM(nullptr) { sq_resetobject(&m_Object); }

// The handle is copied as it is, so the copy needs a count of its own: both destructors will call
// sq_release on the same object.
cSQRef::cSQRef(const cSQRef& other) : m_Object(other.m_Object), m_VM(other.m_VM)
{
    if (m_VM)
        sq_addref(m_VM, &m_Object);
}

cSQRef& cSQRef::operator=(const cSQRef& other)
{
    if (this == &other)
        return *this;
    // The new object gains its count before the old one loses its own.
    HSQOBJECT object = other.m_Object;
    SQVM* vm = other.m_VM;
    if (vm)
        sq_addref(vm, &object);
    // Release works on the old m_VM and m_Object, so it has to run before either member is
    // overwritten.
    Release();
    m_Object = object;
    m_VM = vm;
    if (!vm)
        sq_resetobject(&m_Object);
    return *this;
}

cSQRef::~cSQRef() { Release(); }

void cSQRef::Set(SQVM* vm, int index)
{
    HSQOBJECT object;
    sq_resetobject(&object);
    if (vm) {
        sq_getstackobj(vm, index, &object);
        sq_addref(vm, &object);
    }
    // The new object already has its count here, so setting the reference to the object it already
    // holds cannot drop that object's last count in between.
    Release();
    m_Object = object;
    m_VM = vm;
}

void cSQRef::Release()
{
    if (m_VM)
        sq_release(m_VM, &m_Object);
    // With the object back at the script null, a second Release, such as the one from the
    // destructor, has no count left to give back.
    sq_resetobject(&m_Object);
}

bool cSQRef::IsNull() const { return !m_VM || m_Object._type == OT_NULL; }

void cSQRef::Push() const
{
    if (m_VM)
        sq_pushobject(m_VM, m_Object);
}

// ---------------------------------------------------------------------------
// cSQVM

cSQVM::cSQVM() : m_VM(nullptr) {}

cSQVM::~cSQVM()
{
    // The VM stays open for the whole run; only the root table reference goes.
    m_RootTable.Release();
}

void cSQVM::Init()
{
    if (m_VM)
        return;
    m_VM = sq_open(1024);
    sq_setprintfunc(m_VM, &PrintFunc, &ErrorFunc);
    sq_pushroottable(m_VM);
    m_RootTable.Set(m_VM, -1);
}

void cSQVM::PrintFunc(SQVM*, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

void cSQVM::ErrorFunc(SQVM*, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

cSQRef cSQVM::CompileBuffer(const Qv::PureString& text, const Qv::PureString& sourceName)
{
    cSQRef closure;
    if (!m_VM)
        return closure;
    char name[256];
    // The last of the 256 bytes is kept for the terminator: a 300-character name is cut to 255 and
    // name[255] becomes '\0'. A negative length is raised to 0.
    Qv::s32 n = sourceName.length() < 255 ? sourceName.length() : 255;
    if (n < 0)
        n = 0;
    if (n > 0)
        std::memcpy(name, sourceName.chars(), static_cast<std::size_t>(n));
    name[n] = '\0';
    const char* chars = text.chars() ? text.chars() : "";
    const Qv::s32 length = text.length() > 0 ? text.length() : 0;
    if (SQ_FAILED(sq_compilebuffer(m_VM, chars, length, name, SQTrue))) {
        PrintLastError();
        return closure;
    }
    // The reference takes its count while the closure is still on the stack, so the closure
    // outlives the pop.
    closure.Set(m_VM, -1);
    sq_poptop(m_VM);
    return closure;
}

void cSQVM::PrintLastError()
{
    if (!m_VM)
        return;
    sq_getlasterror(m_VM);
    const SQChar* text = nullptr;
    // Only string errors are logged: a script that throws an integer leaves text null and writes
    // nothing. The pop below runs either way, because sq_getlasterror has pushed a value.
    if (sq_gettype(m_VM, -1) == OT_STRING)
        sq_getstring(m_VM, -1, &text);
    if (text && log_rti.getEffectiveLevel() <= Qv::LogWarning)
        log_rti.log_(Qv::LogWarning, "script: %n", Qv::PureString(text, static_cast<Qv::s32>(std::strlen(text))));
    sq_poptop(m_VM);
}

// The stack first holds [root table, name, class]; sq_newslot at -3 stores the class and pops it
// with its name. The class is then pushed again, giving [root table, class], so that functions can
// be added to it. The height on return equals the height on entry, also when sq_newclass fails.
cSQRef cSQVM::CreateClass(cClassRTIBase* classRTI, int (*get)(SQVM*), int (*set)(SQVM*), int (*call)(SQVM*))
{
    cSQRef scriptClass;
    if (!m_VM || !classRTI)
        return scriptClass;
    const SQInteger top = sq_gettop(m_VM);
    sq_pushroottable(m_VM);
    const Qv::PureString& name = classRTI->GetName();
    sq_pushstring(m_VM, name.chars(), name.length());
    if (SQ_FAILED(sq_newclass(m_VM, SQFalse))) {
        sq_settop(m_VM, top);
        return scriptClass;
    }
    scriptClass.Set(m_VM, -1);
    // PopObjectFromSQStack casts this tag back to cClassRTIBase*, so it must be set from exactly
    // that pointer type.
    sq_settypetag(m_VM, -1, classRTI);
    sq_newslot(m_VM, -3, SQFalse);

    scriptClass.Push();
    // With the prefix added by CreateFunction the mask becomes "t|y|xsn|b|s", three parameters: a
    // table, class or instance as `this`, a string key, and a number, boolean or string as the
    // value.
    CreateFunction(set, "_set", "sn|b|s", nullptr, 0);
    CreateFunction(get, "_get", "s", nullptr, 0);
    for (Qv::s32 i = 0; i < classRTI->GetPropertyCount(); ++i) {
        cRTIProperty* property = classRTI->GetPropertyAt(i);
        if (!property->IsFunction())
            continue;
        sq_pushstring(m_VM, property->m_Name.chars(), property->m_Name.length());
        // The property index becomes the closure's free variable, so one native function can serve
        // all function properties. For property 4, SQCallFunction finds 4 on top of the stack,
        // above the arguments.
        sq_pushinteger(m_VM, i);
        sq_newclosure(m_VM, call, 1);
        static_cast<cRTIFunctionProperty*>(property)->m_Closure.Set(m_VM, -1);
        sq_newslot(m_VM, -3, SQFalse);
    }
    sq_pop(m_VM, 2);
    return scriptClass;
}

cSQRef cSQVM::CreateFunction(int (*function)(SQVM*), const char* name, const char* mask, const void* data,
                             int byteCount)
{
    cSQRef closure;
    if (!m_VM)
        return closure;
    sq_pushstring(m_VM, name, -1);
    unsigned freeVariables = 0;
    if (data && byteCount >= 1) {
        void* copy = sq_newuserdata(m_VM, static_cast<SQUnsignedInteger>(byteCount));
        std::memcpy(copy, data, static_cast<std::size_t>(byteCount));
        freeVariables = 1;
    }
    // The closure takes its free variable off the stack, so with or without data the stack is now
    // [target, name, closure] and -3 below addresses the target.
    sq_newclosure(m_VM, function, freeVariables);
    closure.Set(m_VM, -1);
    if (mask && mask[0] != '*') {
        char typeMask[128];
        std::snprintf(typeMask, sizeof typeMask, "t|y|x%s", mask);
        sq_setparamscheck(m_VM, SQ_MATCHTYPEMASKSTRING, typeMask);
    }
    sq_newslot(m_VM, -3, SQFalse);
    return closure;
}

int cSQVM::PushObject(cObjectPtr object)
{
    if (!m_VM)
        return 0;
    if (!object.m_Object) {
        sq_pushobject(m_VM, cSQRef().GetObject());
        return 1;
    }
    if (!object.m_Class)
        return 0;
    const SQInteger top = sq_gettop(m_VM);
    sq_pushroottable(m_VM);
    sq_pushobject(m_VM, object.m_Class->GetScriptClass().GetObject());
    // The instance is made without running a script constructor. This fails when the descriptor
    // holds no script class, and sq_settop then drops both values pushed above.
    if (SQ_FAILED(sq_createinstance(m_VM, -1))) {
        sq_settop(m_VM, top);
        return 0;
    }
    // From [root table, class, instance] the first removal takes the class and the second the root
    // table, leaving the instance alone on top.
    sq_remove(m_VM, -2);
    sq_remove(m_VM, -2);
    if (SQ_FAILED(sq_setinstanceup(m_VM, -1, object.m_Object))) {
        sq_settop(m_VM, top);
        return 0;
    }
    return 1;
}

cSQRef cSQVM::CreateObjectRef(cObjectPtr object)
{
    cSQRef reference;
    if (PushObject(object) == 1) {
        reference.Set(m_VM, -1);
        sq_poptop(m_VM);
    }
    return reference;
}

// ---------------------------------------------------------------------------
// cSQScript

cSQScript::~cSQScript() = default;

// The old closure is replaced in any case, so a failed compile leaves the script empty instead of
// keeping the previous snippet.
bool cSQScript::Create(const Qv::PureString& text)
{
    m_Closure = gSQVM.CompileBuffer(text, Qv::PureString("cSQScript::Create"));
    return !m_Closure.IsNull();
}

// Callers must rule out a null closure first, since nothing here checks for it. sq_call removes
// the `this` argument but leaves the closure, so callers have to pop it after success and failure
// alike.
bool cSQScript::RunInternal(const cSQRef& self, bool withResult) const
{
    SQVM* vm = m_Closure.GetVM();
    m_Closure.Push();
    if (self.IsNull())
        sq_pushroottable(vm);
    else
        self.Push();
    if (SQ_FAILED(sq_call(vm, 1, withResult ? SQTrue : SQFalse, SQTrue))) {
        gSQVM.PrintLastError();
        return false;
    }
    return true;
}

bool cSQScript::Run(const cSQRef& self) const
{
    if (m_Closure.IsNull())
        return false;
    const bool ok = RunInternal(self, false);
    sq_poptop(m_Closure.GetVM());
    return ok;
}

// A snippet that returns 1 instead of true sets result to false, yet the call still returns true
// because the run itself succeeded. Two values are popped on success, the result and the closure,
// but only the closure on failure.
template<>
bool cSQScript::Run<bool>(const cSQRef& self, bool& result) const
{
    if (m_Closure.IsNull())
        return false;
    SQVM* vm = m_Closure.GetVM();
    if (!RunInternal(self, true)) {
        sq_poptop(vm);
        return false;
    }
    result = PopBoolFromSQStack(vm, -1);
    sq_pop(vm, 2);
    return true;
}

// ---------------------------------------------------------------------------
// Stack values

int PushToSQStack(SQVM* vm, bool value)
{
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

// The cast selects the int overload; without it each of these small-type functions would call
// itself.
int PushToSQStack(SQVM* vm, signed char value) { return PushToSQStack(vm, static_cast<int>(value)); }
int PushToSQStack(SQVM* vm, unsigned char value) { return PushToSQStack(vm, static_cast<int>(value)); }
int PushToSQStack(SQVM* vm, short value) { return PushToSQStack(vm, static_cast<int>(value)); }
int PushToSQStack(SQVM* vm, unsigned short value) { return PushToSQStack(vm, static_cast<int>(value)); }

int PushToSQStack(SQVM* vm, int value)
{
    sq_pushinteger(vm, value);
    return 1;
}

int PushToSQStack(SQVM* vm, unsigned int value)
{
    sq_pushinteger(vm, static_cast<SQInteger>(value));
    return 1;
}

int PushToSQStack(SQVM* vm, long value) { return PushToSQStack(vm, static_cast<unsigned long long>(value)); }
int PushToSQStack(SQVM* vm, unsigned long value) { return PushToSQStack(vm, static_cast<unsigned long long>(value)); }
int PushToSQStack(SQVM* vm, long long value) { return PushToSQStack(vm, static_cast<unsigned long long>(value)); }

// The other 64-bit overloads end here. 0x100000005 is masked to its low half and reaches the
// script as 5.
int PushToSQStack(SQVM* vm, unsigned long long value)
{
    sq_pushinteger(vm, static_cast<SQInteger>(static_cast<Qv::u32>(value & 0xFFFFFFFFull)));
    return 1;
}

int PushToSQStack(SQVM* vm, float value)
{
    sq_pushfloat(vm, value);
    return 1;
}

int PushToSQStack(SQVM* vm, const Qv::PureString& value)
{
    sq_pushstring(vm, value.chars() ? value.chars() : "", value.length() > 0 ? value.length() : 0);
    return 1;
}

int PushToSQStack(SQVM* vm, const Qv::PureUcs2&)
{
    // sq_throwerror records the text and returns the error code, which must be handed back
    // unchanged as the native function's result for the VM to raise it.
    return sq_throwerror(vm, "script binding: UCS-2 texts are not passed to scripts");
}

int PushToSQStack(SQVM*, cObjectPtr value) { return gSQVM.PushObject(value); }

bool PopBoolFromSQStack(SQVM* vm, int index)
{
    SQBool value = SQFalse;
    if (sq_gettype(vm, index) != OT_BOOL || SQ_FAILED(sq_getbool(vm, index, &value)))
        return false;
    return value != SQFalse;
}

int PopIntFromSQStack(SQVM* vm, int index)
{
    const SQObjectType type = sq_gettype(vm, index);
    SQInteger value = 0;
    // The type test turns booleans into the default 0 although sq_getinteger would convert them.
    // Floats are accepted and lose their fraction: 3.7 gives 3.
    if ((type != OT_INTEGER && type != OT_FLOAT) || SQ_FAILED(sq_getinteger(vm, index, &value)))
        return 0;
    return value;
}

float PopFloatFromSQStack(SQVM* vm, int index)
{
    const SQObjectType type = sq_gettype(vm, index);
    SQFloat value = 0.0f;
    if ((type != OT_INTEGER && type != OT_FLOAT) || SQ_FAILED(sq_getfloat(vm, index, &value)))
        return 0.0f;
    return value;
}

Qv::PureString PopStringFromSQStack(SQVM* vm, int index)
{
    const SQChar* text = nullptr;
    if (sq_gettype(vm, index) != OT_STRING || SQ_FAILED(sq_getstring(vm, index, &text)) || !text)
        return Qv::PureString("", 0);
    return Qv::PureString(text, static_cast<Qv::s32>(std::strlen(text)));
}

cObjectPtr PopObjectFromSQStack(SQVM* vm, int index)
{
    if (sq_gettype(vm, index) != OT_INSTANCE)
        return cObjectPtr();
    SQUserPointer object = nullptr;
    SQUserPointer tag = nullptr;
    // The address comes from the instance and the descriptor from its class. An instance that a
    // script creates by calling the class has no user pointer, so it ends up as a null object
    // here.
    if (SQ_FAILED(sq_getinstanceup(vm, index, &object, nullptr)) || SQ_FAILED(sq_gettypetag(vm, index, &tag)) ||
        !object || !tag)
        return cObjectPtr();
    return cObjectPtr(object, static_cast<cClassRTIBase*>(tag));
}

// ---------------------------------------------------------------------------
// The script hooks of the reflected classes

void cClassRTIBase::InitSquirrelClass()
{
    m_ScriptClass = gSQVM.CreateClass(this, &SQGetProperty, &SQSetProperty, &SQCallFunction);
}

// Called as "_get" with the instance at index 1 and the key at index 2. Squirrel turns to this
// metamethod only after the normal member lookup fails, so functions stored in the class are found
// without it.
int cClassRTIBase::SQGetProperty(SQVM* vm)
{
    const cObjectPtr object = PopObjectFromSQStack(vm, 1);
    if (object.IsNull() || sq_gettype(vm, 2) != OT_STRING)
        return -1;
    cRTIProperty* property = object.GetProperty(PopStringFromSQStack(vm, 2));
    if (!property || property->IsFunction())
        return -1;
    return property->PushToSQStack(vm, object);
}

int cClassRTIBase::SQSetProperty(SQVM* vm)
{
    const cObjectPtr object = PopObjectFromSQStack(vm, 1);
    if (object.IsNull() || sq_gettype(vm, 2) != OT_STRING)
        return -1;
    cRTIProperty* property = object.GetProperty(PopStringFromSQStack(vm, 2));
    if (!property)
        return -1;
    // Function properties are not filtered out here as they are in SQGetProperty; the property's
    // own PopFromSQStack decides the result.
    return property->PopFromSQStack(vm, object);
}

int cClassRTIBase::SQCallFunction(SQVM* vm)
{
    const cObjectPtr object = PopObjectFromSQStack(vm, 1);
    if (object.IsNull() || sq_gettype(vm, -1) != OT_INTEGER)
        return -1;
    const int index = PopIntFromSQStack(vm, -1);
    // A script can call the closure with another instance as `this`, so the index is checked
    // against the class of the object actually received, and the property found there must be a
    // function.
    if (index < 0 || index >= object.m_Class->GetPropertyCount())
        return -1;
    cRTIProperty* property = object.m_Class->GetPropertyAt(index);
    if (!property->IsFunction())
        return -1;
    // The index must go before the call: for one argument the stack shrinks from [object,
    // argument, index] to [object, argument], height 2, which is the argument count + 1 that
    // SQDelegate requires.
    sq_poptop(vm);
    return static_cast<cRTIFunctionProperty*>(property)->CallFromSQStack(vm, object);
}
