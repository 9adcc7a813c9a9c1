// The embedding calls of the script VM: stack discipline, values, classes and instances,
// native closures, calls, errors and references.
#include "deps/script_vm/squirrel.h"
#include "sq_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using sqtest::ScriptHost;

struct VmGuard {
    VmGuard() : v(sq_open(1024)) {}
    ~VmGuard() { sq_close(v); }
    VmGuard(const VmGuard&) = delete;
    VmGuard& operator=(const VmGuard&) = delete;
    HSQUIRRELVM v;
};

// What the method native saw on its stack.
struct ApiSeen {
    SQInteger top = -1;
    SQObjectType types[4] = {OT_NULL, OT_NULL, OT_NULL, OT_NULL};
    SQUserPointer up = nullptr;
    SQUserPointer tag = nullptr;
    SQInteger arg = 0;
    SQInteger freevar = 0;
    int calls = 0;
};
ApiSeen gApiSeen;
int gApiTag;
int gApiObject;

SQInteger ApiMethod(HSQUIRRELVM v)
{
    ApiSeen& s = gApiSeen;
    ++s.calls;
    s.top = sq_gettop(v);
    for (SQInteger i = 1; i <= 4; ++i)
        s.types[i - 1] = sq_gettype(v, i);
    sq_getinstanceup(v, 1, &s.up, nullptr);
    sq_gettypetag(v, 1, &s.tag);
    sq_getinteger(v, 2, &s.arg);
    sq_getinteger(v, -1, &s.freevar);
    sq_pushinteger(v, s.arg * 100 + s.freevar);
    return 1;
}

SQInteger ApiGet(HSQUIRRELVM v)
{
    const SQChar* key = nullptr;
    if (SQ_FAILED(sq_getstring(v, 2, &key)) || std::strcmp(key, "x") != 0)
        return -1;
    sq_pushinteger(v, 42);
    return 1;
}

SQInteger ApiFailing(HSQUIRRELVM) { return -1; }
SQInteger ApiThrowing(HSQUIRRELVM v) { return sq_throwerror(v, "the thrown text"); }
SQInteger ApiNoResult(HSQUIRRELVM v)
{
    sq_pushinteger(v, 99); // pushed but not returned: the call gives null
    return 0;
}

// Builds class "T" (type tag, native _get with mask "t|y|xs", method "m" with one integer free
// variable, method "bad" returning -1) and leaves an instance of it with a user pointer on the top.
void ApiMakeClassAndInstance(HSQUIRRELVM v, HSQOBJECT& cls)
{
    sq_pushroottable(v);
    sq_pushstring(v, "T", -1);
    ASSERT_EQ(sq_newclass(v, SQFalse), SQ_OK);
    sq_getstackobj(v, -1, &cls);
    sq_addref(v, &cls);
    ASSERT_EQ(sq_settypetag(v, -1, &gApiTag), SQ_OK);
    ASSERT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
    sq_pushobject(v, cls);
    sq_pushstring(v, "_get", -1);
    sq_newclosure(v, ApiGet, 0);
    ASSERT_EQ(sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "t|y|xs"), SQ_OK);
    ASSERT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
    sq_pushstring(v, "m", -1);
    sq_pushinteger(v, 17);
    sq_newclosure(v, ApiMethod, 1);
    ASSERT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
    sq_pushstring(v, "bad", -1);
    sq_newclosure(v, ApiFailing, 0);
    ASSERT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
    sq_pop(v, 2);
    sq_pushobject(v, cls);
    ASSERT_EQ(sq_createinstance(v, -1), SQ_OK);
    sq_remove(v, -2);
    ASSERT_EQ(sq_setinstanceup(v, -1, &gApiObject), SQ_OK);
}

TEST(SqApi, MethodCallSeesInstanceArgumentAndFreeVariable)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    HSQOBJECT cls;
    ApiMakeClassAndInstance(v, cls);
    HSQOBJECT inst;
    sq_getstackobj(v, -1, &inst);
    sq_addref(v, &inst);
    sq_poptop(v);
    ASSERT_EQ(sq_gettop(v), 0);

    // Fetch the class's method closure (a snippet is the only reader the embedding calls offer),
    // then call it with sq_call on the instance and one argument.
    ASSERT_EQ(sq_compilebuffer(v, "return m;", -1, "fetch", SQTrue), SQ_OK);
    sq_pushobject(v, inst);
    ASSERT_EQ(sq_call(v, 1, SQTrue, SQTrue), SQ_OK);
    sq_remove(v, -2);
    ASSERT_EQ(sq_gettype(v, -1), OT_NATIVECLOSURE);
    sq_pushobject(v, inst);
    sq_pushinteger(v, 5);
    gApiSeen = ApiSeen();
    ASSERT_EQ(sq_call(v, 2, SQTrue, SQTrue), SQ_OK);
    EXPECT_EQ(gApiSeen.top, 3); // instance, argument, free variable
    EXPECT_EQ(gApiSeen.types[0], OT_INSTANCE);
    EXPECT_EQ(gApiSeen.types[1], OT_INTEGER);
    EXPECT_EQ(gApiSeen.types[2], OT_INTEGER);
    EXPECT_EQ(gApiSeen.types[3], OT_NULL); // beyond the frame
    EXPECT_EQ(gApiSeen.up, &gApiObject);
    EXPECT_EQ(gApiSeen.tag, &gApiTag); // an instance answers its class's tag
    EXPECT_EQ(gApiSeen.arg, 5);
    EXPECT_EQ(gApiSeen.freevar, 17);
    // The closure stays, the result is above it.
    ASSERT_EQ(sq_gettop(v), 2);
    EXPECT_EQ(sq_gettype(v, 1), OT_NATIVECLOSURE);
    SQInteger r = 0;
    ASSERT_EQ(sq_getinteger(v, -1, &r), SQ_OK);
    EXPECT_EQ(r, 517);
    sq_settop(v, 0);

    // The same through a script: the class slot "m" is reached from the instance.
    sq_compilebuffer(v, "return m(6);", -1, "api", SQTrue);
    sq_pushobject(v, inst);
    ASSERT_EQ(sq_call(v, 1, SQTrue, SQTrue), SQ_OK);
    ASSERT_EQ(sq_getinteger(v, -1, &r), SQ_OK);
    EXPECT_EQ(r, 617);
    EXPECT_EQ(gApiSeen.up, &gApiObject);
    sq_settop(v, 0);

    sq_release(v, &inst);
    sq_release(v, &cls);
}

TEST(SqApi, FailingNativeAndTypeMaskMismatchFailTheCall)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    HSQOBJECT cls;
    ApiMakeClassAndInstance(v, cls);
    HSQOBJECT inst;
    sq_getstackobj(v, -1, &inst);
    sq_addref(v, &inst);
    sq_settop(v, 0);

    // A native returning -1: the call fails, the closure stays, the last error is a text.
    sq_newclosure(v, ApiFailing, 0);
    sq_pushobject(v, inst);
    EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(sq_gettype(v, 1), OT_NATIVECLOSURE);
    EXPECT_FALSE(ScriptHost::LastError(v).empty());
    sq_settop(v, 0);

    // A native that sets its own error text: the call fails with that text.
    sq_newclosure(v, ApiThrowing, 0);
    sq_pushobject(v, inst);
    EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_ERROR);
    EXPECT_EQ(ScriptHost::LastError(v), "the thrown text");
    sq_settop(v, 0);
    // The next failing native without a text of its own gets the generic one.
    sq_newclosure(v, ApiFailing, 0);
    sq_pushobject(v, inst);
    EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_ERROR);
    EXPECT_EQ(ScriptHost::LastError(v).find("the thrown text"), std::string::npos);
    sq_settop(v, 0);

    // The _get metamethod's mask "t|y|xs": a string key passes, an integer key or a third
    // parameter does not.
    auto callGet = [&](bool intKey, bool extra) {
        // Fetch _get from the class through a script, to stay with the embedding calls.
        sq_compilebuffer(v, "return _get;", -1, "get", SQFalse);
        sq_pushobject(v, inst);
        EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_OK);
        sq_remove(v, -2);
        sq_pushobject(v, inst);
        if (intKey)
            sq_pushinteger(v, 1);
        else
            sq_pushstring(v, "x", -1);
        if (extra)
            sq_pushinteger(v, 3);
        SQRESULT r = sq_call(v, extra ? 3 : 2, SQTrue, SQFalse);
        SQInteger value = -1;
        if (SQ_SUCCEEDED(r))
            sq_getinteger(v, -1, &value);
        sq_settop(v, 0);
        return SQ_SUCCEEDED(r) ? value : -1;
    };
    EXPECT_EQ(callGet(false, false), 42);
    EXPECT_EQ(callGet(true, false), -1);
    EXPECT_EQ(callGet(false, true), -1);
    EXPECT_NE(ScriptHost::LastError(v).find("wrong number of parameters"), std::string::npos);

    sq_release(v, &inst);
    sq_release(v, &cls);
}

TEST(SqApi, StackDepthUnchangedAfterManyMixedCalls)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    HSQOBJECT cls;
    ApiMakeClassAndInstance(v, cls);
    HSQOBJECT inst;
    sq_getstackobj(v, -1, &inst);
    sq_addref(v, &inst);
    sq_settop(v, 0);
    sq_pushroottable(v); // something below, as in the game
    HSQOBJECT okScript, failScript;
    ASSERT_EQ(sq_compilebuffer(v, "return m(1) + x;", -1, "ok", SQTrue), SQ_OK);
    sq_getstackobj(v, -1, &okScript);
    sq_addref(v, &okScript);
    sq_poptop(v);
    ASSERT_EQ(sq_compilebuffer(v, "return bad();", -1, "fail", SQTrue), SQ_OK);
    sq_getstackobj(v, -1, &failScript);
    sq_addref(v, &failScript);
    sq_poptop(v);

    const SQInteger top = sq_gettop(v);
    int failures = 0;
    for (int i = 0; i < 1000; ++i) {
        bool fail = i % 3 == 0;
        bool retval = i % 2 == 0;
        sq_pushobject(v, fail ? failScript : okScript);
        sq_pushobject(v, inst);
        SQRESULT r = sq_call(v, 1, retval ? SQTrue : SQFalse, SQTrue);
        if (SQ_FAILED(r)) {
            ++failures;
            sq_poptop(v);
        } else {
            if (retval) {
                SQInteger x = 0;
                sq_getinteger(v, -1, &x);
                EXPECT_EQ(x, 100 + 17 + 42);
            }
            sq_pop(v, retval ? 2 : 1);
        }
    }
    EXPECT_EQ(failures, 334);
    EXPECT_EQ(sq_gettop(v), top);
    sq_release(v, &okScript);
    sq_release(v, &failScript);
    sq_release(v, &inst);
    sq_release(v, &cls);
}

TEST(SqApi, StackIndexesPushesAndReads)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    sq_pushinteger(v, 7);
    sq_pushfloat(v, 2.75f);
    sq_pushbool(v, SQTrue);
    sq_pushstring(v, "hello world", 5);
    sq_pushstring(v, "all", -1);
    sq_pushroottable(v);
    ASSERT_EQ(sq_gettop(v), 6);
    EXPECT_EQ(sq_gettype(v, 1), OT_INTEGER);
    EXPECT_EQ(sq_gettype(v, -6), OT_INTEGER);
    EXPECT_EQ(sq_gettype(v, 2), OT_FLOAT);
    EXPECT_EQ(sq_gettype(v, -4), OT_BOOL);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    // Outside the frame: null type and failing reads.
    EXPECT_EQ(sq_gettype(v, 0), OT_NULL);
    EXPECT_EQ(sq_gettype(v, 7), OT_NULL);
    EXPECT_EQ(sq_gettype(v, -7), OT_NULL);
    SQInteger i = 0;
    EXPECT_EQ(sq_getinteger(v, 7, &i), SQ_ERROR);
    EXPECT_EQ(sq_getinteger(v, 0, &i), SQ_ERROR);

    // Conversions: integers and floats both ways, bools and strings only as themselves.
    SQFloat f = 0;
    SQBool b = SQFalse;
    const SQChar* s = nullptr;
    EXPECT_EQ(sq_getfloat(v, 1, &f), SQ_OK);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(sq_getinteger(v, 2, &i), SQ_OK);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(sq_getbool(v, 3, &b), SQ_OK);
    EXPECT_EQ(b, SQTrue);
    EXPECT_EQ(sq_getbool(v, 1, &b), SQ_ERROR);
    EXPECT_EQ(sq_getinteger(v, 3, &i), SQ_ERROR);
    EXPECT_EQ(sq_getfloat(v, 4, &f), SQ_ERROR);
    ASSERT_EQ(sq_getstring(v, 4, &s), SQ_OK);
    EXPECT_STREQ(s, "hello");
    ASSERT_EQ(sq_getstring(v, -2, &s), SQ_OK);
    EXPECT_STREQ(s, "all");
    EXPECT_EQ(sq_getstring(v, 1, &s), SQ_ERROR);

    // remove, pop, poptop, settop
    sq_remove(v, 2);
    EXPECT_EQ(sq_gettop(v), 5);
    EXPECT_EQ(sq_gettype(v, 2), OT_BOOL);
    sq_remove(v, 9); // ignored
    EXPECT_EQ(sq_gettop(v), 5);
    sq_poptop(v);
    sq_pop(v, 2);
    EXPECT_EQ(sq_gettop(v), 2);
    sq_settop(v, 4);
    EXPECT_EQ(sq_gettop(v), 4);
    EXPECT_EQ(sq_gettype(v, 4), OT_NULL);
    sq_pop(v, 100); // clamped to the frame
    EXPECT_EQ(sq_gettop(v), 0);
    sq_poptop(v);
    sq_settop(v, -3);
    EXPECT_EQ(sq_gettop(v), 0);
    sq_pushstring(v, nullptr, -1);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
}

TEST(SqApi, FloatToIntegerSaturatesAndNanIsZero)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    const struct {
        SQFloat in;
        SQInteger out;
    } cases[] = {
        {-2.9f, -2},
        {3e9f, 2147483647},
        {-3e9f, -2147483647 - 1},
        {std::numeric_limits<SQFloat>::infinity(), 2147483647},
        {std::numeric_limits<SQFloat>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        sq_pushfloat(v, c.in);
        SQInteger i = 12345;
        EXPECT_EQ(sq_getinteger(v, -1, &i), SQ_OK);
        EXPECT_EQ(i, c.out) << c.in;
        sq_poptop(v);
    }
}

SQInteger ApiFrameProbe(HSQUIRRELVM v)
{
    // The native sees only its own frame: this and two arguments.
    if (sq_gettop(v) != 3 || sq_gettype(v, -4) != OT_NULL || sq_gettype(v, 1) != OT_TABLE)
        return -1;
    sq_pop(v, 10); // cannot reach below the frame
    if (sq_gettop(v) != 0)
        return -1;
    sq_pushstring(v, "junk", -1);
    sq_pushinteger(v, 3);
    return 1; // the top value is the result; the junk is dropped
}

TEST(SqApi, NativeFrameIsIsolatedAndReturnProtocolHolds)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    sq_pushstring(v, "below", -1);
    sq_newclosure(v, ApiFrameProbe, 0);
    sq_pushroottable(v);
    sq_pushinteger(v, 1);
    sq_pushinteger(v, 2);
    ASSERT_EQ(sq_call(v, 3, SQTrue, SQFalse), SQ_OK);
    ASSERT_EQ(sq_gettop(v), 3);
    SQInteger i = 0;
    EXPECT_EQ(sq_getinteger(v, -1, &i), SQ_OK);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(sq_gettype(v, 1), OT_STRING);
    sq_settop(v, 0);

    // Return 0: no value, so a wanted result is null.
    sq_newclosure(v, ApiNoResult, 0);
    sq_pushroottable(v);
    ASSERT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_OK);
    EXPECT_EQ(sq_gettop(v), 2);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_settop(v, 0);

    // Bad calls leave the stack alone: too few values, and a callee that cannot be called.
    sq_pushinteger(v, 1);
    EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(sq_call(v, 0, SQTrue, SQFalse), SQ_ERROR);
    sq_pushroottable(v);
    EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1); // the non-callable stays like any callee
    EXPECT_NE(ScriptHost::LastError(v).find("attempt to call"), std::string::npos);
}

SQInteger ApiCountArgs(HSQUIRRELVM v)
{
    sq_pushinteger(v, sq_gettop(v));
    return 1;
}

TEST(SqApi, ParameterChecksByCountAndMask)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    // i integer, f float, b bool, s string, o null, t table, c closure
    auto push = [&](char k) {
        switch (k) {
        case 'i': sq_pushinteger(v, 1); break;
        case 'f': sq_pushfloat(v, 1.5f); break;
        case 'b': sq_pushbool(v, SQTrue); break;
        case 's': sq_pushstring(v, "s", -1); break;
        case 'o': sq_pushstring(v, nullptr, 0); break;
        case 't': sq_pushroottable(v); break;
        default: sq_newclosure(v, ApiCountArgs, 0); break;
        }
    };
    const struct {
        SQInteger n;
        const char* mask;
        const char* args; // `this` first
        bool ok;
    } cases[] = {
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tsi", true},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tsf", true},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tsb", true},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tss", true},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tst", false},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tso", false},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "ts", false},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xsn|b|s", "tsii", false},
        {SQ_MATCHTYPEMASKSTRING, "t|y|xs", "is", false},
        {2, nullptr, "ti", true},
        {2, nullptr, "t", false},
        {-2, "t", "tiii", true},
        {-2, "t", "t", false},
        {SQ_MATCHTYPEMASKSTRING, ". o c", "tos", false},
        {SQ_MATCHTYPEMASKSTRING, ". o c", "toc", true},
        {0, "t", "tii", true}, // count 0: any count, the mask still types the given parameters
        {0, "x", "t", false},
    };
    for (const auto& c : cases) {
        sq_newclosure(v, ApiCountArgs, 0);
        ASSERT_EQ(sq_setparamscheck(v, c.n, c.mask), SQ_OK) << c.mask;
        for (const char* a = c.args; *a; ++a)
            push(*a);
        SQRESULT r = sq_call(v, static_cast<SQInteger>(std::strlen(c.args)), SQFalse, SQFalse);
        EXPECT_EQ(SQ_SUCCEEDED(r), c.ok) << (c.mask ? c.mask : "") << " with " << c.args;
        sq_settop(v, 0);
    }
    // Invalid masks and a non-closure top are refused.
    sq_newclosure(v, ApiCountArgs, 0);
    EXPECT_EQ(sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "tq"), SQ_ERROR);
    EXPECT_EQ(sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "t||s"), SQ_ERROR);
    EXPECT_EQ(sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "t|"), SQ_ERROR);
    sq_pushinteger(v, 1);
    EXPECT_EQ(sq_setparamscheck(v, 1, "t"), SQ_ERROR);
}

TEST(SqApi, ClassesTagsInstancesAndSlots)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    int baseTag = 0, derivedTag = 0, object = 0;
    ASSERT_EQ(sq_newclass(v, SQFalse), SQ_OK);
    ASSERT_EQ(sq_settypetag(v, -1, &baseTag), SQ_OK);
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 1);
    ASSERT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
    ASSERT_EQ(sq_newclass(v, SQTrue), SQ_OK); // derives from the class on the top, which it pops
    ASSERT_EQ(sq_gettop(v), 1);
    ASSERT_EQ(sq_settypetag(v, -1, &derivedTag), SQ_OK);
    SQUserPointer tag = nullptr;
    ASSERT_EQ(sq_gettypetag(v, -1, &tag), SQ_OK);
    EXPECT_EQ(tag, &derivedTag);

    ASSERT_EQ(sq_createinstance(v, -1), SQ_OK);
    SQUserPointer up = &tag;
    ASSERT_EQ(sq_getinstanceup(v, -1, &up, nullptr), SQ_OK);
    EXPECT_EQ(up, nullptr); // no constructor ran, no user pointer yet
    ASSERT_EQ(sq_setinstanceup(v, -1, &object), SQ_OK);
    EXPECT_EQ(sq_getinstanceup(v, -1, &up, &derivedTag), SQ_OK);
    EXPECT_EQ(up, &object);
    EXPECT_EQ(sq_getinstanceup(v, -1, &up, &baseTag), SQ_OK); // a base's tag matches too
    int otherTag = 0;
    EXPECT_EQ(sq_getinstanceup(v, -1, &up, &otherTag), SQ_ERROR);
    ASSERT_EQ(sq_gettypetag(v, -1, &tag), SQ_OK);
    EXPECT_EQ(tag, &derivedTag);

    // The inherited member is visible to scripts through the instance.
    HSQOBJECT instObj;
    sq_getstackobj(v, -1, &instObj);
    sq_compilebuffer(v, "return k;", -1, "k", SQFalse);
    sq_pushobject(v, instObj);
    ASSERT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_OK);
    SQInteger k = 0;
    EXPECT_EQ(sq_getinteger(v, -1, &k), SQ_OK);
    EXPECT_EQ(k, 1);
    sq_pop(v, 2);

    // Once instantiated, a class keeps its members but takes no new ones.
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 2);
    EXPECT_EQ(sq_newslot(v, 1, SQFalse), SQ_OK);
    sq_pushstring(v, "new", -1);
    sq_pushinteger(v, 2);
    EXPECT_EQ(sq_newslot(v, 1, SQFalse), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 2); // key and value are taken either way

    // Wrong targets.
    EXPECT_EQ(sq_setinstanceup(v, 1, &object), SQ_ERROR);
    EXPECT_EQ(sq_createinstance(v, 2), SQ_ERROR);
    EXPECT_EQ(sq_settypetag(v, 2, &otherTag), SQ_ERROR);
    sq_pushinteger(v, 5);
    EXPECT_EQ(sq_newclass(v, SQTrue), SQ_ERROR);
    sq_pushstring(v, "k", -1);
    sq_pushinteger(v, 1);
    EXPECT_EQ(sq_newslot(v, -3, SQFalse), SQ_ERROR); // an integer is no table
    sq_settop(v, 0);
    sq_pushroottable(v);
    sq_pushstring(v, nullptr, 0);
    sq_pushinteger(v, 1);
    EXPECT_EQ(sq_newslot(v, -3, SQFalse), SQ_ERROR); // null key
    EXPECT_EQ(sq_gettop(v), 1);
}

TEST(SqApi, ReferencesKeepObjectsAliveUntilReleased)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    sq_pushstring(v, "kept", -1);
    HSQOBJECT o;
    ASSERT_EQ(sq_getstackobj(v, -1, &o), SQ_OK);
    EXPECT_EQ(o._type, OT_STRING);
    sq_addref(v, &o);
    sq_addref(v, &o);
    sq_poptop(v);
    EXPECT_EQ(sq_release(v, &o), SQFalse); // one reference left
    sq_pushobject(v, o);
    const SQChar* s = nullptr;
    ASSERT_EQ(sq_getstring(v, -1, &s), SQ_OK);
    EXPECT_STREQ(s, "kept");
    sq_poptop(v);
    EXPECT_EQ(sq_release(v, &o), SQTrue);
    EXPECT_EQ(sq_release(v, &o), SQFalse); // nothing left to drop; no double free

    // A handle that never got a reference: releasing it does not free the live object.
    sq_pushstring(v, "live", -1);
    HSQOBJECT weak;
    sq_getstackobj(v, -1, &weak);
    EXPECT_EQ(sq_release(v, &weak), SQFalse);
    ASSERT_EQ(sq_getstring(v, -1, &s), SQ_OK);
    EXPECT_STREQ(s, "live");

    // Values without an object need no reference.
    sq_pushinteger(v, 3);
    HSQOBJECT n;
    sq_getstackobj(v, -1, &n);
    sq_addref(v, &n);
    EXPECT_EQ(sq_release(v, &n), SQTrue);
    sq_resetobject(&n);
    EXPECT_EQ(n._type, OT_NULL);
    EXPECT_EQ(sq_getstackobj(v, 10, &n), SQ_ERROR);
    EXPECT_EQ(n._type, OT_NULL);

    // User data: n bytes of zeroed, aligned memory.
    auto* p = static_cast<unsigned char*>(sq_newuserdata(v, 24));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(p[23], 0);
    EXPECT_EQ(sq_gettype(v, -1), OT_USERDATA);
    EXPECT_NE(sq_newuserdata(v, 0), nullptr);
}

std::vector<std::string> gApiErrors;
std::vector<std::string> gApiPrints;
void ApiErrorFunc(HSQUIRRELVM, const SQChar* fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    gApiErrors.push_back(buf);
}
void ApiPrintFunc(HSQUIRRELVM, const SQChar*, ...) { gApiPrints.push_back("print"); }

TEST(SqApi, ErrorHandlerAndLastError)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    gApiErrors.clear();
    gApiPrints.clear();
    sq_setprintfunc(v, ApiPrintFunc, ApiErrorFunc);

    sq_getlasterror(v);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL); // no error yet
    sq_poptop(v);

    // Compile errors: nothing pushed, handler called when raising, last error names the source.
    EXPECT_EQ(sq_compilebuffer(v, "return (;", -1, "src.nut", SQTrue), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 0);
    ASSERT_EQ(gApiErrors.size(), 1u);
    EXPECT_NE(gApiErrors[0].find("src.nut:1:9"), std::string::npos) << gApiErrors[0];
    EXPECT_NE(ScriptHost::LastError(v).find("src.nut"), std::string::npos);
    EXPECT_EQ(sq_compilebuffer(v, "return %", -1, "quiet", SQFalse), SQ_ERROR);
    EXPECT_EQ(gApiErrors.size(), 1u);
    EXPECT_EQ(ScriptHost::LastError(v), "quiet:1:8: expression expected");
    // The message reaches the handler as an argument, never as its format.
    EXPECT_EQ(sq_compilebuffer(v, "(", -1, "%s%n%s", SQTrue), SQ_ERROR);
    ASSERT_EQ(gApiErrors.size(), 2u);
    EXPECT_EQ(gApiErrors[1], "%s%n%s:1:2: unexpected end of script\n");
    gApiErrors.erase(gApiErrors.begin() + 1);

    // Run-time errors: the same, with the line.
    ASSERT_EQ(sq_compilebuffer(v, "local a = 1\n\nreturn a.b", -1, "run.nut", SQTrue), SQ_OK);
    sq_pushroottable(v);
    EXPECT_EQ(sq_call(v, 1, SQFalse, SQTrue), SQ_ERROR);
    ASSERT_EQ(gApiErrors.size(), 2u);
    EXPECT_NE(gApiErrors[1].find("run.nut:3: the index 'b' does not exist"), std::string::npos) << gApiErrors[1];
    sq_pushroottable(v);
    EXPECT_EQ(sq_call(v, 1, SQFalse, SQFalse), SQ_ERROR);
    EXPECT_EQ(gApiErrors.size(), 2u);
    EXPECT_EQ(ScriptHost::LastError(v), "run.nut:3: the index 'b' does not exist");
    EXPECT_TRUE(gApiPrints.empty()); // scripts cannot print

    // A long source name is cut to 255 characters in the text.
    std::string longName(300, 'n');
    EXPECT_EQ(sq_compilebuffer(v, "?", -1, longName.c_str(), SQFalse), SQ_ERROR);
    std::string err = ScriptHost::LastError(v);
    EXPECT_EQ(err.find(std::string(256, 'n')), std::string::npos);
    EXPECT_EQ(err.rfind(std::string(255, 'n') + ":1:1:", 0), 0u) << err;
}

SQInteger ApiRecurse(HSQUIRRELVM v)
{
    // Calls itself through the VM until the VM refuses.
    sq_newclosure(v, ApiRecurse, 0);
    sq_pushroottable(v);
    SQRESULT r = sq_call(v, 1, SQTrue, SQFalse);
    return SQ_SUCCEEDED(r) ? 1 : -1;
}

SQInteger ApiRunScriptInside(HSQUIRRELVM v)
{
    // A native that runs a snippet of its own: the nested call is a complete call of its own.
    if (SQ_FAILED(sq_compilebuffer(v, "return 20 + 1;", -1, "inner", SQFalse)))
        return -1;
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse)))
        return -1;
    return 1;
}

TEST(SqApi, NestedCallsAreBounded)
{
    VmGuard g;
    HSQUIRRELVM v = g.v;
    sq_newclosure(v, ApiRecurse, 0);
    sq_pushroottable(v);
    EXPECT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1);
    sq_settop(v, 0);

    sq_newclosure(v, ApiRunScriptInside, 0);
    sq_pushroottable(v);
    ASSERT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_OK);
    SQInteger i = 0;
    EXPECT_EQ(sq_getinteger(v, -1, &i), SQ_OK);
    EXPECT_EQ(i, 21);
}

} // namespace
