// The snippet language, run the way the game runs configuration snippets: compiled under the
// source name "cSQScript::Create" and called with a reflected object as `this`, whose properties
// are reached through native `_get`/`_set` metamethods and whose methods are native closures.
#include "deps/script_vm/squirrel.h"
#include "sq_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using sqtest::HostObject;
using sqtest::ScriptHost;
using sqtest::ScriptValue;

// Outcome a case expects. The first five name the type of the returned value, and the last two
// separate text that does not compile from text that compiles but fails while running, which the
// test tells apart by the `compiled` flag.
enum class Want { Bool, Int, Float, String, Null, CompileError, RunError };

// One row of the table below. Rows are filled by position and leave out trailing fields, so a new
// field belongs at the end, with a default, or the existing rows change their meaning.
struct SnippetCase {
    const char* text;
    Want want;
    // A double holds every 32-bit integer exactly, so one field serves all three kinds, including
    // the wrapped result -2147483648.
    double num = 0;           // Bool (0/1), Int, Float
    // Compared whole for String, but only searched for inside the message for errors, so an error
    // row may quote just the telling fragment.
    const char* str = "";     // String; for errors, a part of the message
    // Rows that count on n == 5 without naming it depend on this default: `return --n + n--` steps
    // n to 4, adds 4 + 4 and gives 8.
    SQInteger n = 5;          // the object's properties "n" and "flag" before the run
    bool flag = false;
};

// Rows do not depend on one another, because the properties they use are set again before each
// run. Some expected values need tracing. With n = 5, `n *= 3; n -= 1; n /= 2; n %= 4` goes 15,
// 14, 7, 3. `Button.count` is 3, then 6, and `count++ + count` reads 6 and then 7, giving 13. In
// `for (n = 0; n < 3; n++) i += n` the sum i ends at 0 + 1 + 2 = 3 and n at 3, so `i * 10 + n` is
// 33.
const SnippetCase kSnippetCases[] = {
    // results keep their types: the integer 1 is not the bool true
    {"return true;", Want::Bool, 1},
    {"return 1;", Want::Int, 1},
    {"return false", Want::Bool, 0},
    {"", Want::Null},
    {"return;", Want::Null},
    {"return\n5", Want::Null},
    {"n = 3", Want::Null},
    // the branching example, both ways
    {"if (n > 2 && !flag) return f(\"a\", 3); return false;", Want::String, 0, "a3", 5, false},
    {"if (n > 2 && !flag) return f(\"a\", 3); return false;", Want::Bool, 0, "", 1, false},
    {"if (n > 2 && !flag) return f(\"a\", 3); return false;", Want::Bool, 0, "", 5, true},
    {"if (n > 9) return 1; else if (n > 4) return 2; else return 3;", Want::Int, 2},
    {"if (n > 9) return 1 else if (flag) return 2 else return 3", Want::Int, 3},
    {"if (n > 9)\n  return 1\nelse\n  return 4\n", Want::Int, 4},
    // properties through _set and _get
    {"x = 5; return x + 1;", Want::Int, 6},
    {"this.n = 9; return n;", Want::Int, 9},
    {"return this.n;", Want::Int, 5},
    {"n += 2; return n", Want::Int, 7},
    {"n *= 3; n -= 1; n /= 2; n %= 4; return n", Want::Int, 3},
    {"n++; return n", Want::Int, 6},
    {"return n++;", Want::Int, 5},
    {"return ++n;", Want::Int, 6},
    {"return --n + n--;", Want::Int, 8},
    {"Button.count = 3; Button.count *= 2; return Button.count++ + Button.count", Want::Int, 13},
    {"name = \"abc\"; return name + \"!\"", Want::String, 0, "abc!"},
    {"ratio = 0.25; return ratio * 2", Want::Float, 0.5},
    {"on = true; return on", Want::Bool, 1},
    {"x = Button", Want::RunError, 0, "cannot set the index 'x'"},
    {"x = null", Want::RunError, 0, "cannot set the index 'x'"},
    {"return nosuch.y;", Want::RunError, 0, "the index 'nosuch' does not exist"},
    {"return Button.nosuch", Want::RunError, 0, "the index 'nosuch' does not exist"},
    // methods with 0 to 3 arguments, on `this` and on objects held in properties
    {"Enable()", Want::Null},
    {"return Sum3(1, 2, 3);", Want::Int, 6},
    {"return Interface.Sum3(n, n * 2, -1)", Want::Int, 14},
    {"return IsSame(this)", Want::Bool, 1},
    {"return IsSame(Button)", Want::Bool, 0},
    {"return Interface.IsSame(Interface)", Want::Bool, 1},
    {"return GetFloat() * 2", Want::Float, 1.0},
    {"return this.GetFloat() + 1", Want::Float, 1.5},
    {"return Sum3(1, 2)", Want::RunError, 0, "the call of 'Sum3' failed"},
    {"return f(\"a\")", Want::RunError, 0, "the call of 'f' failed"},
    {"return Fail()", Want::RunError, 0, "the call of 'Fail' failed"},
    {"return n()", Want::RunError, 0, "attempt to call a integer"},
    {"print(\"x\")", Want::RunError, 0, "the index 'print' does not exist"}, // no standard library
    {"return cHostObject().n", Want::RunError, 0, "the index 'n' does not exist"}, // no user pointer
    // arithmetic: 32-bit wrap, truncating division, float promotion
    {"return 7 / 2;", Want::Int, 3},
    {"return -7 / 2;", Want::Int, -3},
    {"return 7 % -3", Want::Int, 1},
    {"return 2 + 3 * 4 - 10 / 5", Want::Int, 12},
    {"return (2 + 3) * 4", Want::Int, 20},
    {"return 2147483647 + 1;", Want::Int, -2147483648.0},
    {"return -2147483648 / -1", Want::Int, -2147483648.0},
    {"return -2147483648 % -1", Want::Int, 0},
    {"return 65536 * 65536", Want::Int, 0},
    {"return -(-2147483648)", Want::Int, -2147483648.0},
    {"return 7.0 / 2;", Want::Float, 3.5},
    {"return 1 + 0.5", Want::Float, 1.5},
    {"return 7.5 % 2", Want::Float, 1.5},
    {"return 1 / 0", Want::RunError, 0, "division by zero"},
    {"return 1 % 0", Want::RunError, 0, "modulo by zero"},
    {"return 1.0 / 0 > 1000000", Want::Bool, 1},
    {"return -true", Want::RunError, 0, "cannot negate a bool"},
    {"return true + 1", Want::RunError, 0, "cannot apply '+'"},
    {"return null * 2", Want::RunError},
    // strings
    {"return \"a\" + 1;", Want::String, 0, "a1"},
    {"return 1 + \"a\"", Want::String, 0, "1a"},
    {"return \"v\" + 0.5 + \"|\" + 1e10", Want::String, 0, "v0.5|1e+10"},
    {"return \"b\" + true + null", Want::String, 0, "btruenull"},
    {"return \"a\\tb\\x41\\n\\\"\\\\\"", Want::String, 0, "a\tbA\n\"\\"},
    {"return \"a\" - 1", Want::RunError},
    // comparisons
    {"return \"abc\" < \"abd\"", Want::Bool, 1},
    {"return \"a\" == \"a\"", Want::Bool, 1},
    {"return 1 == 1.0", Want::Bool, 1},
    {"return 1 == true", Want::Bool, 0},
    {"return 0 == null", Want::Bool, 0},
    {"return null == null", Want::Bool, 1},
    {"return 2 < 1.5", Want::Bool, 0},
    {"return 3 >= 3 && 3 <= 3 && 4 > 3 && 3 != 4", Want::Bool, 1},
    {"return Button == Button", Want::Bool, 1},
    {"return Button != Interface", Want::Bool, 1},
    {"return 1 < \"a\"", Want::RunError, 0, "cannot compare"},
    // truthiness and short circuits (the operators give one of their operands)
    {"return 0 || \"x\"", Want::String, 0, "x"},
    {"return 0 && nosuch", Want::Int, 0},
    {"return 1 || nosuch", Want::Int, 1},
    {"return !0", Want::Bool, 1},
    {"return !\"\"", Want::Bool, 0},
    {"return !0.0", Want::Bool, 1},
    {"return !null", Want::Bool, 1},
    {"return !Button", Want::Bool, 0},
    {"if (\"\") return 1; return 2", Want::Int, 1},
    {"return n > 2 ? \"big\" : \"small\"", Want::String, 0, "big"},
    {"return n > 9 ? 1 : n > 4 ? 2 : 3", Want::Int, 2},
    // typeof, and root-table names seen from a snippet
    {"return typeof 1", Want::String, 0, "integer"},
    {"return typeof 1.0", Want::String, 0, "float"},
    {"return typeof true", Want::String, 0, "bool"},
    {"return typeof \"\"", Want::String, 0, "string"},
    {"return typeof null", Want::String, 0, "null"},
    {"return typeof this", Want::String, 0, "instance"},
    {"return typeof SetCaption", Want::String, 0, "function"},
    {"return typeof cHostObject", Want::String, 0, "class"},
    {"return typeof typeof 1 + 1", Want::String, 0, "string1"},
    // locals, blocks, loops
    {"local a = 2, b = a * 3; { local a = 10; b += a; } return a + b;", Want::Int, 18},
    {"local a; return a;", Want::Null},
    {"local n = 1; return n + this.n", Want::Int, 6},
    {"local a = 1\nlocal b = 2\nreturn a + b", Want::Int, 3},
    {"local s = 0; for (local i = 1; i <= 10; i++) s += i; return s;", Want::Int, 55},
    {"local i = 0; while (true) { i++; if (i == 7) break; } return i;", Want::Int, 7},
    {"local s = 0; for (local i = 0; i < 10; ++i) { if (i % 2) continue; s += i; } return s;", Want::Int, 20},
    {"local i = 0; while (i < 5) { i += 1; continue; } return i", Want::Int, 5},
    {"for (;;) break; return 1", Want::Int, 1},
    {"local i = 0; for (n = 0; n < 3; n++) i += n; return i * 10 + n", Want::Int, 33},
    {"while (true) {}", Want::RunError, 0, "the loop ran too long"},
    // literals and comments
    {"// c\nreturn 1 # x\n/* y\n */", Want::Int, 1},
    {"return 0x10 + 0XfF", Want::Int, 271},
    {"return 0xFFFFFFFF", Want::Int, -1},
    {"return 'A'", Want::Int, 65},
    {"return '\\n'", Want::Int, 10},
    {"return 1e3", Want::Float, 1000},
    {"return 2.5e-1", Want::Float, 0.25},
    {"return 1.", Want::Float, 1},
    {"return 1e999 > 1e38", Want::Bool, 1},
    {"return 1e-999", Want::Float, 0},
    {";;{};{ }", Want::Null},
    // the root table and classes are read-only, and new slots are refused
    {"cHostObject.n = 1", Want::RunError, 0, "read-only"},
    {"x <- 1", Want::CompileError, 0, "'<-' is not allowed"},
    {"return ::cHostObject", Want::CompileError},
    // what snippets may not use
    {"function f() {}", Want::CompileError, 0, "'function' is not supported"},
    {"class A {}", Want::CompileError},
    {"return [1]", Want::CompileError, 0, "array literals"},
    {"return {}", Want::CompileError, 0, "table literals"},
    {"return a[1]", Want::CompileError, 0, "indexing"},
    {"return 1 & 2", Want::CompileError, 0, "unexpected character '&'"},
    // malformed snippets
    {"return (;", Want::CompileError, 0, "cSQScript::Create:1:9: expression expected"},
    {"return 1 +", Want::CompileError, 0, "unexpected end of script"},
    {"if (1) else 2", Want::CompileError},
    {"else return 1", Want::CompileError, 0, "'else' without 'if'"},
    {"return \"abc", Want::CompileError, 0, "unfinished string"},
    {"return \"a\nb\"", Want::CompileError, 0, "newline in a constant"},
    {"return \"\\q\"", Want::CompileError, 0, "escape"},
    {"/* open", Want::CompileError, 0, "missing '*/'"},
    {"break;", Want::CompileError, 0, "'break' has to be in a loop"},
    {"continue", Want::CompileError},
    {"1 = 2", Want::CompileError, 0, "cannot assign"},
    {"this = 1", Want::CompileError, 0, "cannot assign"},
    {"++1", Want::CompileError},
    {"1++", Want::CompileError, 0, "end of statement expected"},
    {"local a = 1 local b = 2", Want::CompileError, 0, "end of statement expected"},
    {"return 12abc", Want::CompileError, 0, "invalid number"},
    {"return 0x", Want::CompileError},
    {"return 1e+", Want::CompileError},
    {"return ''", Want::CompileError},
    {"return a.", Want::CompileError},
    {"local", Want::CompileError},
    {"f(1,)", Want::CompileError},
    {"}", Want::CompileError},
    {"{", Want::CompileError},
    {"@", Want::CompileError, 0, "unexpected character '@'"},
    {"return \"a\" + 1 ? : 2", Want::CompileError},
};

// Googletest builds a new fixture for each test, so each one gets its own VM and its own three
// objects. The raw pointers are borrowed: `host_` owns the objects and deletes them in its
// destructor.
class SqSnippet : public ::testing::Test {
protected:
    // Makes the three objects once per test. `self_` serves as `this`, and the other two become
    // reachable from scripts only when Reset stores them as properties of `self_`.
    void SetUp() override
    {
        self_ = &host_.NewObject();
        button_ = &host_.NewObject();
        iface_ = &host_.NewObject();
    }
    // Puts the starting state back between runs. `iface_` is not touched, so its log counts calls
    // since the fixture was set up.
    void Reset(SQInteger n, bool flag)
    {
        // Replacing the whole map also drops properties that an earlier snippet created, such as
        // `x` or `name`. The two object pointers are stored as HostObject*, which scripts see as
        // the instances of those objects.
        self_->props = {{"n", n}, {"flag", flag}, {"Button", button_}, {"Interface", iface_}};
        self_->log.clear();
        button_->props.clear();
        button_->log.clear();
    }
    ScriptHost host_;
    HostObject* self_ = nullptr;
    HostObject* button_ = nullptr;
    HostObject* iface_ = nullptr;
};

// Runs each row with fresh properties and checks it in two stages: the first switch deals with
// expected errors and moves on to the next row, the second compares type and value of a successful
// result.
TEST_F(SqSnippet, TableOfCases)
{
    for (const SnippetCase& c : kSnippetCases) {
        // Adds the snippet's text to any failure reported in this pass of the loop; without it the
        // message would not show which row failed.
        SCOPED_TRACE(c.text);
        Reset(c.n, c.flag);
        // Taken before compiling, so the comparison after the run covers both steps.
        const SQInteger top = sq_gettop(host_.vm());
        ScriptValue r;
        std::string error;
        bool compiled = false;
        bool ok = host_.CompileAndRun(c.text, self_, r, error, compiled);
        // Checked ahead of the switch so that failed compiles and failed runs are also held to
        // leaving the stack at its old depth.
        EXPECT_EQ(sq_gettop(host_.vm()), top);
        // `continue` here acts on the enclosing loop, so an expected error never reaches the value
        // checks below.
        switch (c.want) {
        case Want::CompileError:
            EXPECT_FALSE(compiled);
            // Only the source name is required here, since compile errors carry line and column
            // after it while run errors carry the line alone.
            EXPECT_NE(error.find("cSQScript::Create:"), std::string::npos) << error;
            EXPECT_NE(error.find(c.str), std::string::npos) << error;
            continue;
        case Want::RunError:
            EXPECT_TRUE(compiled) << error;
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("cSQScript::Create:"), std::string::npos) << error;
            EXPECT_NE(error.find(c.str), std::string::npos) << error;
            continue;
        default: break;
        }
        // An ASSERT leaves the test function, so a row that should have succeeded but failed ends
        // the table there. The EXPECT checks for error rows let the loop go on.
        ASSERT_TRUE(ok) << error;
        switch (c.want) {
        case Want::Bool:
            // The type comes first because the value fields of ScriptValue have defaults: a
            // returned integer 0 would leave `b` false and pass for the bool false if only the
            // value were compared.
            ASSERT_EQ(r.type, OT_BOOL);
            EXPECT_EQ(r.b, c.num != 0);
            break;
        case Want::Int:
            ASSERT_EQ(r.type, OT_INTEGER);
            EXPECT_EQ(r.i, static_cast<SQInteger>(c.num));
            break;
        case Want::Float:
            ASSERT_EQ(r.type, OT_FLOAT);
            // Compares with a tolerance of a few units in the last place rather than bit for bit.
            EXPECT_FLOAT_EQ(r.f, static_cast<SQFloat>(c.num));
            break;
        case Want::String:
            ASSERT_EQ(r.type, OT_STRING);
            EXPECT_EQ(r.s, c.str);
            break;
        // Want::Null ends up here, covering snippets that return nothing as well as `return;`.
        default: EXPECT_EQ(r.type, OT_NULL); break;
        }
    }
}

// Looks at the host side of a run: which C++ object received a property or a method call, and what
// remains after a failure halfway.
TEST_F(SqSnippet, AssignmentGoesThroughSetAndMethodsReachTheObject)
{
    Reset(5, false);
    ScriptValue r;
    std::string error;
    // Needs no initial value, because CompileAndRun assigns it before it can return.
    bool compiled;
    ASSERT_TRUE(host_.CompileAndRun("x = 5; return x + 1;", self_, r, error, compiled)) << error;
    // Checks the stored type as well as the number: `at` throws if the property is missing, and
    // `std::get` throws if it holds another alternative than SQInteger.
    EXPECT_EQ(std::get<SQInteger>(self_->props.at("x")), 5);
    // The newline ends the first statement without a semicolon. The argument `n` is read through
    // `_get` before the call, so the log below shows its value, 5.
    ASSERT_TRUE(host_.CompileAndRun("Button.SetCaption(\"KEY\")\nInterface.NavToScreen(\"Shop\", n)", self_, r,
                                    error, compiled))
        << error;
    ASSERT_EQ(button_->log.size(), 1u);
    EXPECT_EQ(button_->log[0], "SetCaption(KEY)");
    ASSERT_EQ(iface_->log.size(), 1u);
    EXPECT_EQ(iface_->log[0], "NavToScreen(Shop,5)");
    // Both calls went to the object before the dot, so nothing may be logged on `this`.
    EXPECT_TRUE(self_->log.empty());
    // A failing statement stops the snippet: what came before stays done, nothing after runs.
    button_->log.clear();
    EXPECT_FALSE(host_.CompileAndRun("Button.SetCaption(\"A\"); Fail(); Button.SetCaption(\"B\")", self_, r,
                                     error, compiled));
    // One entry proves both halves: caption A was logged before `Fail()` raised its error, and
    // caption B was not reached.
    ASSERT_EQ(button_->log.size(), 1u);
    EXPECT_EQ(button_->log[0], "SetCaption(A)");
}

// Gives the same name to things at different levels and uses the type or value that comes back to
// tell which one was found.
TEST_F(SqSnippet, NameLookupOrder)
{
    // Locals, then the class slots of `this`, then `_get`, then the root table.
    Reset(5, false);
    self_->props["Sum3"] = SQInteger(1);         // hidden by the class slot of that name
    self_->props["cHostObject"] = SQInteger(2);  // hides the root table's class
    ScriptValue r;
    std::string error;
    bool compiled;
    // `typeof` binds tighter than `+`, so this joins two type names. "function" shows that the
    // method won over the property 1, and "integer" that the property 2 won over the class.
    ASSERT_TRUE(host_.CompileAndRun("return typeof Sum3 + typeof cHostObject", self_, r, error, compiled));
    EXPECT_EQ(r.s, "functioninteger");
    // The local is found ahead of both the method and the property of that name, so the result is
    // 4 and neither a function nor 1.
    ASSERT_TRUE(host_.CompileAndRun("local Sum3 = 4; return Sum3", self_, r, error, compiled));
    EXPECT_EQ(r.i, 4);
}

// Passing nullptr as the object makes Run push the root table. Names then resolve there directly,
// and no `_get` or `_set` of the host class takes part.
TEST_F(SqSnippet, RootTableAsThis)
{
    // An object without a script reference runs its snippets with the root table as `this`.
    ScriptValue r;
    std::string error;
    bool compiled;
    ASSERT_TRUE(host_.CompileAndRun("return typeof this + typeof cHostObject", nullptr, r, error, compiled));
    EXPECT_EQ(r.s, "tableclass");
    // Creating a new name is refused with the same message as replacing an existing one, which the
    // next call tries.
    EXPECT_FALSE(host_.CompileAndRun("x = 1", nullptr, r, error, compiled));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_FALSE(host_.CompileAndRun("cHostObject = 1", nullptr, r, error, compiled));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    // Reads the class again to show that the refused assignment left it in place.
    ASSERT_TRUE(host_.CompileAndRun("return typeof cHostObject", nullptr, r, error, compiled));
    EXPECT_EQ(r.s, "class");
    EXPECT_FALSE(host_.CompileAndRun("return x", nullptr, r, error, compiled));
    EXPECT_NE(error.find("the index 'x' does not exist"), std::string::npos) << error;
}

// Compares whole messages, so both the position and the format count: compile errors give line and
// column, run errors only the line.
TEST_F(SqSnippet, ErrorsNameSourceAndLine)
{
    Reset(5, false);
    ScriptValue r;
    std::string error;
    bool compiled;
    EXPECT_FALSE(host_.CompileAndRun("local a = 1\n\n  return a +* 2", self_, r, error, compiled));
    EXPECT_FALSE(compiled);
    // Lines and columns count from 1. On the third line two spaces, `return`, `a` and `+` come
    // before the `*`, which stands in column 13.
    EXPECT_EQ(error, "cSQScript::Create:3:13: expression expected");
    EXPECT_FALSE(host_.CompileAndRun("Enable()\nEnable()\nreturn Button.Fail()", self_, r, error, compiled));
    EXPECT_TRUE(compiled);
    EXPECT_EQ(error, "cSQScript::Create:3: the call of 'Fail' failed");
}

// Compiles once and runs many times, mixing successes with failures, so that even one stack slot
// left behind per run would add up to a visible difference.
TEST_F(SqSnippet, StackUnchangedAfterManyRuns)
{
    Reset(5, false);
    // Each successful Compile hands over a reference, which the loop at the end gives back while
    // the VM is still open.
    HSQOBJECT scripts[3];
    std::string error;
    ASSERT_TRUE(host_.Compile("if (n > 2 && !flag) return f(\"a\", 3); return false;", scripts[0], error));
    ASSERT_TRUE(host_.Compile("Button.SetCaption(\"KEY\"); x = n + 1; return Interface.Sum3(x, 1, 2) > 0", scripts[1],
                              error));
    ASSERT_TRUE(host_.Compile("return nosuch.y;", scripts[2], error));
    // Measured after compiling, so the final comparison concerns the runs alone.
    const SQInteger top = sq_gettop(host_.vm());
    int failures = 0;
    for (int i = 0; i < 10000; ++i) {
        ScriptValue r;
        if (!host_.Run(scripts[i % 3], self_, r, error))
            ++failures;
        // Every third run adds a caption to this log; emptying it now and then keeps it to a few
        // hundred entries.
        if (i % 1000 == 0)
            button_->log.clear();
    }
    // Only the third script fails, on the missing name. It runs whenever i % 3 is 2, that is for i
    // = 2, 5, ... 9998, which makes 3333 times.
    EXPECT_EQ(failures, 3333);
    EXPECT_EQ(sq_gettop(host_.vm()), top);
    for (HSQOBJECT& s : scripts)
        sq_release(host_.vm(), &s);
}

} // namespace
