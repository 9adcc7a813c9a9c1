// Script VM: compile time of a typical snippet, and runs per second of a snippet with three
// native calls, set up as the game's binding does (class with `_get`, method closures carrying
// their index as a free variable, an instance with a user pointer).
#include "deps/script_vm/squirrel.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Sets up a class with native methods and one instance, then times compiling one snippet and
// calling another with that instance as its environment. Names the class lacks, such as Button or
// n, go through BenchGet, while the methods share BenchCall and are told apart by a bound index.
// BenchVm must outlive the closures and objects taken from its machine. The tag below serves only
// by its address.
int gBenchTag;
struct BenchObject {
    SQInteger n = 5;
    int calls = 0;
    HSQOBJECT self{};
};

// Position 1 of a native call is the environment object. The tag check rejects instances of other
// classes, giving null, which both callers turn into a script error.
BenchObject* BenchSelf(HSQUIRRELVM v)
{
    SQUserPointer up = nullptr;
    return SQ_SUCCEEDED(sq_getinstanceup(v, 1, &up, &gBenchTag)) ? static_cast<BenchObject*>(up) : nullptr;
}

SQInteger BenchGet(HSQUIRRELVM v)
{
    BenchObject* o = BenchSelf(v);
    const SQChar* key = nullptr;
    if (!o || SQ_FAILED(sq_getstring(v, 2, &key)))
        return -1;
    if (std::strcmp(key, "n") == 0) {
        sq_pushinteger(v, o->n);
        return 1;
    }
    // Both names yield the same instance, so Button.SetCaption and Interface.NavToScreen find
    // their methods on the one class.
    if (std::strcmp(key, "Button") == 0 || std::strcmp(key, "Interface") == 0) {
        sq_pushobject(v, o->self);
        return 1;
    }
    return -1;
}

SQInteger BenchCall(HSQUIRRELVM v)
{
    BenchObject* o = BenchSelf(v);
    SQInteger index = -1;
    if (!o || SQ_FAILED(sq_getinteger(v, -1, &index)))
        return -1;
    // The free variable sits on top, above the arguments; 2 is the position of IsReady in the
    // methods array.
    sq_poptop(v);
    ++o->calls;
    if (index == 2) { // IsReady()
        sq_pushbool(v, SQTrue);
        return 1;
    }
    return 0;
}

struct BenchVm {
    BenchVm() : v(sq_open(1024))
    {
        sq_pushroottable(v);
        sq_pushstring(v, "cBench", -1);
        sq_newclass(v, SQFalse);
        sq_getstackobj(v, -1, &cls);
        // A handle from sq_getstackobj holds no reference of its own, so one is added before the
        // stack entry goes.
        sq_addref(v, &cls);
        sq_settypetag(v, -1, &gBenchTag);
        sq_newslot(v, -3, SQFalse);
        sq_pushobject(v, cls);
        sq_pushstring(v, "_get", -1);
        sq_newclosure(v, BenchGet, 0);
        sq_setparamscheck(v, SQ_MATCHTYPEMASKSTRING, "t|y|xs");
        sq_newslot(v, -3, SQFalse);
        const char* methods[] = {"SetCaption", "NavToScreen", "IsReady"};
        for (SQInteger i = 0; i < 3; ++i) {
            sq_pushstring(v, methods[i], -1);
            sq_pushinteger(v, i);
            sq_newclosure(v, BenchCall, 1);
            sq_newslot(v, -3, SQFalse);
        }
        sq_pop(v, 2);
        sq_pushobject(v, cls);
        sq_createinstance(v, -1);
        // The script instance keeps a raw pointer to this member, so a BenchVm must not be copied
        // or moved.
        sq_setinstanceup(v, -1, &object);
        sq_getstackobj(v, -1, &object.self);
        sq_addref(v, &object.self);
        sq_pop(v, 2);
    }
    // References are released while the machine still exists; closing it comes last.
    ~BenchVm()
    {
        sq_release(v, &object.self);
        sq_release(v, &cls);
        sq_close(v);
    }
    HSQUIRRELVM v;
    HSQOBJECT cls{};
    BenchObject object;
};

void BM_CompileTypicalSnippet(benchmark::State& state)
{
    BenchVm vm;
    // This text is only compiled, so it does not matter that the class has no flag or StartGame.
    const char* text = "if (n > 2 && !flag) return Interface.StartGame(\"table\", 3); return false;";
    for (auto _ : state) {
        SQRESULT r = sq_compilebuffer(vm.v, text, -1, "cSQScript::Create", SQTrue);
        benchmark::DoNotOptimize(r);
        sq_poptop(vm.v);
    }
}
BENCHMARK(BM_CompileTypicalSnippet);

void BM_RunThreeCallSnippet(benchmark::State& state)
{
    BenchVm vm;
    const char* text = "Button.SetCaption(\"KEY\"); Interface.NavToScreen(\"Shop\", n); return IsReady();";
    sq_compilebuffer(vm.v, text, -1, "cSQScript::Create", SQTrue);
    HSQOBJECT closure;
    sq_getstackobj(vm.v, -1, &closure);
    sq_addref(vm.v, &closure);
    sq_poptop(vm.v);
    const SQInteger top = sq_gettop(vm.v);
    for (auto _ : state) {
        sq_pushobject(vm.v, closure);
        sq_pushobject(vm.v, vm.object.self);
        if (SQ_FAILED(sq_call(vm.v, 1, SQTrue, SQTrue))) {
            state.SkipWithError("snippet failed");
            break;
        }
        // The call consumes its one parameter, the environment, and leaves the closure and the
        // result; popping both keeps the stack level for the check after the loop.
        sq_pop(vm.v, 2);
    }
    if (sq_gettop(vm.v) != top)
        state.SkipWithError("stack changed");
    state.SetItemsProcessed(state.iterations()); // runs per second
    sq_release(vm.v, &closure);
}
BENCHMARK(BM_RunThreeCallSnippet);

} // namespace
