/*
 * Lets snippets work on C++ objects through one script class. The constructor registers that class
 * with `_get`, `_set` and a closure per method, and NewObject ties an instance to each HostObject
 * through its user pointer. When a snippet touches a property or calls a method, the native
 * function recovers the HostObject from stack position 1 and then reads or changes its map or log.
 * Compile and Run keep the stack level, and results are copied out before their stack slots are
 * popped.
 */
#include "sq_test_host.h"

#include <cstring>

namespace sqtest {

int ScriptHost::typeTag = 0;

namespace {

// Turns stack position 1, the `this` of a native call, back into its HostObject. The tag check has
// to come before the cast. Callers must test for null, which also covers an instance a script made
// itself with `cHostObject()`.
HostObject* Self(HSQUIRRELVM v)
{
    SQUserPointer up = nullptr;
    if (sq_gettype(v, 1) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, 1, &up, &ScriptHost::typeTag)))
        return nullptr;
    return static_cast<HostObject*>(up);
}

// The last branch pushes the existing script instance of the object, so reading a property twice
// gives equal objects. A stored HostObject pointer must not be null.
void PushValue(HSQUIRRELVM v, const HostValue& x)
{
    if (auto* i = std::get_if<SQInteger>(&x))
        sq_pushinteger(v, *i);
    else if (auto* f = std::get_if<SQFloat>(&x))
        sq_pushfloat(v, *f);
    else if (auto* b = std::get_if<bool>(&x))
        sq_pushbool(v, *b ? SQTrue : SQFalse);
    else if (auto* s = std::get_if<std::string>(&x))
        sq_pushstring(v, s->data(), static_cast<SQInteger>(s->size()));
    else
        sq_pushobject(v, std::get<HostObject*>(x)->self);
}

// Floats come out with six decimals, 0.5 as "0.500000", unlike the text a script's own `+` makes.
std::string Text(HSQUIRRELVM v, SQInteger idx)
{
    ScriptValue x = ScriptHost::Read(v, idx);
    switch (x.type) {
    case OT_INTEGER: return std::to_string(x.i);
    case OT_FLOAT: return std::to_string(x.f);
    case OT_BOOL: return x.b ? "true" : "false";
    case OT_STRING: return x.s;
    case OT_INSTANCE: return "<object>";
    default: return "null";
    }
}

// A negative return means the name was not found here; the lookup can then go on to the root
// table, which is how `cHostObject` is reached from a snippet.
SQInteger GetProperty(HSQUIRRELVM v)
{
    HostObject* o = Self(v);
    const SQChar* key = nullptr;
    if (!o || SQ_FAILED(sq_getstring(v, 2, &key)))
        return -1;
    auto it = o->props.find(key);
    if (it == o->props.end())
        return -1;
    PushValue(v, it->second);
    return 1;
}

// Creates the property if it is missing and may change its type. Key and value are addressed from
// the bottom of the stack, because the closure's free variable lies on top of them.
SQInteger SetProperty(HSQUIRRELVM v)
{
    HostObject* o = Self(v);
    const SQChar* key = nullptr;
    if (!o || SQ_FAILED(sq_getstring(v, 2, &key)))
        return -1;
    ScriptValue x = ScriptHost::Read(v, 3);
    switch (x.type) {
    case OT_INTEGER: o->props[key] = x.i; break;
    case OT_FLOAT: o->props[key] = x.f; break;
    case OT_BOOL: o->props[key] = x.b; break;
    case OT_STRING: o->props[key] = x.s; break;
    // Null and objects are refused, and the property keeps what it had.
    default: return -1;
    }
    return 0;
}

// Methods: the closure's free variable is the index into this table; the stack must hold
// exactly the object and the arguments once the index is popped.
struct Method {
    const char* name;
    // Counts the arguments without `this`.
    int argc;
    SQInteger (*fn)(HSQUIRRELVM v, HostObject& o);
};

SQInteger Concat2(HSQUIRRELVM v, HostObject&) // f("a", 3) -> "a3"
{
    std::string s = Text(v, 2) + Text(v, 3);
    sq_pushstring(v, s.c_str(), -1);
    return 1;
}

// Takes everything above `this` as an argument, so the method index must already be popped or it
// would be logged too. Returning 0 gives the script null.
SQInteger LogCall(HSQUIRRELVM v, HostObject& o, const char* name)
{
    std::string s = std::string(name) + "(";
    for (SQInteger i = 2; i <= sq_gettop(v); ++i)
        s += (i > 2 ? "," : "") + Text(v, i);
    o.log.push_back(s + ")");
    return 0;
}

// The constructor walks this table and CallMethod indexes it, so rows can be added or moved
// without renumbering.
const Method kMethods[] = {
    {"f", 2, Concat2},
    {"SetCaption", 1, [](HSQUIRRELVM v, HostObject& o) { return LogCall(v, o, "SetCaption"); }},
    {"Enable", 0, [](HSQUIRRELVM v, HostObject& o) { return LogCall(v, o, "Enable"); }},
    {"NavToScreen", 2, [](HSQUIRRELVM v, HostObject& o) { return LogCall(v, o, "NavToScreen"); }},
    {"Sum3", 3,
     [](HSQUIRRELVM v, HostObject&) -> SQInteger {
         SQInteger a = 0, b = 0, c = 0;
         if (SQ_FAILED(sq_getinteger(v, 2, &a)) || SQ_FAILED(sq_getinteger(v, 3, &b)) ||
             SQ_FAILED(sq_getinteger(v, 4, &c)))
             return -1;
         sq_pushinteger(v, a + b + c);
         return 1;
     }},
    {"IsSame", 1,
     [](HSQUIRRELVM v, HostObject& o) -> SQInteger {
         SQUserPointer up = nullptr;
         // Compares user pointers, so two objects with equal properties still count as different.
         bool same = sq_gettype(v, 2) == OT_INSTANCE && SQ_SUCCEEDED(sq_getinstanceup(v, 2, &up, nullptr)) &&
                     up == &o;
         sq_pushbool(v, same ? SQTrue : SQFalse);
         return 1;
     }},
    {"GetFloat", 0,
     [](HSQUIRRELVM v, HostObject&) -> SQInteger {
         sq_pushfloat(v, 0.5f);
         return 1;
     }},
    {"Fail", 0, [](HSQUIRRELVM, HostObject&) -> SQInteger { return -1; }},
};

// Shared entry point of all methods; the number on top of the stack selects the row.
SQInteger CallMethod(HSQUIRRELVM v)
{
    HostObject* o = Self(v);
    SQInteger index = -1;
    if (!o || SQ_FAILED(sq_getinteger(v, -1, &index)) || index < 0 ||
        index >= static_cast<SQInteger>(sizeof kMethods / sizeof kMethods[0]))
        return -1;
    sq_poptop(v);
    const Method& m = kMethods[index];
    // `Sum3(1, 2)` leaves three values where four are needed and fails here, before the method
    // reads a missing argument.
    if (sq_gettop(v) != m.argc + 1)
        return -1;
    return m.fn(v, *o);
}

// As the binding's CreateFunction: name, optional user-data free variable, closure, mask, slot.
void AddNative(HSQUIRRELVM v, SQFUNCTION fn, const char* name, const char* mask)
{
    sq_pushstring(v, name, -1);
    int marker = 7;
    void* data = sq_newuserdata(v, sizeof marker);
    std::memcpy(data, &marker, sizeof marker);
    sq_newclosure(v, fn, 1);
    // The prefix lets `this` be a table, class or instance. With "sn|b|s" the key must be a string
    // and the value a number, bool or string.
    if (mask[0] != '*')
        sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, (std::string("t|y|x") + mask).c_str());
    sq_newslot(v, -3, SQFalse);
}

} // namespace

ScriptHost::ScriptHost() : v_(sq_open(1024))
{
    sq_pushroottable(v_); // as the game: the root table stays on the stack
    // The class, made as the binding does it.
    SQInteger top = sq_gettop(v_);
    sq_pushroottable(v_);
    sq_pushstring(v_, "cHostObject", -1);
    sq_newclass(v_, SQFalse);
    sq_getstackobj(v_, -1, &class_);
    // The reference keeps the handle valid after the next slot call pops the class.
    sq_addref(v_, &class_);
    sq_settypetag(v_, -1, &typeTag);
    sq_newslot(v_, -3, SQFalse);
    sq_pushobject(v_, class_);
    AddNative(v_, SetProperty, "_set", "sn|b|s");
    AddNative(v_, GetProperty, "_get", "s");
    for (std::size_t i = 0; i < sizeof kMethods / sizeof kMethods[0]; ++i) {
        sq_pushstring(v_, kMethods[i].name, -1);
        // Becomes the closure's free variable, which CallMethod reads back.
        sq_pushinteger(v_, static_cast<SQInteger>(i));
        sq_newclosure(v_, CallMethod, 1);
        sq_newslot(v_, -3, SQFalse);
    }
    sq_pop(v_, 2);
    sq_settop(v_, top);
}

// Handles are released while the VM is open, and each object only after its handle has been used.
ScriptHost::~ScriptHost()
{
    for (HostObject* o : objects_) {
        sq_release(v_, &o->self);
        delete o;
    }
    sq_release(v_, &class_);
    sq_close(v_);
}

// The reference stays valid until the host is destroyed.
HostObject& ScriptHost::NewObject()
{
    auto* o = new HostObject;
    objects_.push_back(o);
    // As the binding's PushObject: root, class, instance, remove both, set the user pointer.
    sq_pushroottable(v_);
    sq_pushobject(v_, class_);
    sq_createinstance(v_, -1);
    // The first removal takes out the class, the second the root table, leaving the instance on
    // top.
    sq_remove(v_, -2);
    sq_remove(v_, -2);
    sq_setinstanceup(v_, -1, o);
    sq_getstackobj(v_, -1, &o->self);
    sq_addref(v_, &o->self);
    sq_poptop(v_);
    return *o;
}

// `closure` is written only on success, and the caller must then release it.
bool ScriptHost::Compile(const std::string& text, HSQOBJECT& closure, std::string& error)
{
    if (SQ_FAILED(sq_compilebuffer(v_, text.data(), static_cast<SQInteger>(text.size()), "cSQScript::Create",
                                   SQTrue))) {
        error = LastError(v_);
        return false;
    }
    sq_getstackobj(v_, -1, &closure);
    sq_addref(v_, &closure);
    sq_poptop(v_);
    return true;
}

bool ScriptHost::Run(const HSQOBJECT& closure, HostObject* self, ScriptValue& result, std::string& error)
{
    // As the binding's RunInternal: closure, `this`, call with one parameter, result wanted.
    sq_pushobject(v_, closure);
    if (self)
        sq_pushobject(v_, self->self);
    else
        sq_pushroottable(v_);
    if (SQ_FAILED(sq_call(v_, 1, SQTrue, SQTrue))) {
        error = LastError(v_);
        // A failed call leaves just the closure to pop; a successful one leaves the result above
        // it, so two go.
        sq_poptop(v_);
        return false;
    }
    result = Read(v_, -1);
    sq_pop(v_, 2);
    return true;
}

bool ScriptHost::CompileAndRun(const std::string& text, HostObject* self, ScriptValue& result, std::string& error,
                               bool& compiled)
{
    HSQOBJECT closure;
    compiled = Compile(text, closure, error);
    if (!compiled)
        return false;
    bool ok = Run(closure, self, result, error);
    // Released whether or not the run succeeded.
    sq_release(v_, &closure);
    return ok;
}

// Pops the error again after copying it; an error that is not a string gives empty text.
std::string ScriptHost::LastError(HSQUIRRELVM v)
{
    sq_getlasterror(v);
    const SQChar* s = nullptr;
    std::string r = SQ_SUCCEEDED(sq_getstring(v, -1, &s)) ? s : "";
    sq_poptop(v);
    return r;
}

ScriptValue ScriptHost::Read(HSQUIRRELVM v, SQInteger idx)
{
    ScriptValue x;
    x.type = sq_gettype(v, idx);
    switch (x.type) {
    case OT_INTEGER: sq_getinteger(v, idx, &x.i); break;
    case OT_FLOAT: sq_getfloat(v, idx, &x.f); break;
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, idx, &b);
        x.b = b != SQFalse;
        break;
    }
    case OT_STRING: {
        const SQChar* s = nullptr;
        sq_getstring(v, idx, &s);
        // Copies the characters, since the pointer belongs to the VM's string.
        x.s = s;
        break;
    }
    default: break;
    }
    return x;
}

} // namespace sqtest
