// Bad script text: pathological nesting, odd bytes, runaway scripts, and a fuzz run. The compiler
// and the VM must answer with an error (or a result), never crash, hang or overflow the stack.
#include "deps/script_vm/squirrel.h"
#include "sq_test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using sqtest::HostObject;
using sqtest::ScriptHost;
using sqtest::ScriptValue;

// Returns n copies of s joined together, or an empty string for n = 0. n must not be negative,
// because the conversion to size_t would turn it into a huge reserve request.
std::string Repeat(const std::string& s, int n)
{
    std::string r;
    r.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// Each test gets a fresh host and one object that its scripts run on, so bare names such as n and
// flag resolve to that object's properties. Tests go through Outcome, which adds the stack check
// to every run.
class SqBadInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        self_ = &host_.NewObject();
        // Button refers back to the object itself, so a chain of .Button of any length ends on the
        // same object, and a final .n still reads 5.
        self_->props = {{"n", SQInteger(5)}, {"flag", false}, {"Button", self_}};
    }
    // Compiles and runs; returns "compile", "run" or "ok", and checks the stack is as before.
    std::string Outcome(const std::string& text, std::string* error = nullptr, ScriptValue* value = nullptr)
    {
        const SQInteger top = sq_gettop(host_.vm());
        ScriptValue r;
        std::string e;
        bool compiled = false;
        bool ok = host_.CompileAndRun(text, self_, r, e, compiled);
        EXPECT_EQ(sq_gettop(host_.vm()), top);
        if (error)
            *error = e;
        if (value)
            *value = r;
        // A false ok does not tell which stage failed, so compiled is tested first.
        return !compiled ? "compile" : (ok ? "ok" : "run");
    }
    ScriptHost host_;
    HostObject* self_ = nullptr;
};

// Each text repeats a different nesting construct. Some are never closed and would be rejected
// anyway, so the test also checks the message: the depth limit must stop the compiler before it
// meets the end of the text.
TEST_F(SqBadInput, DeepNestingIsACompileError)
{
    const int kDeep = 100000;
    const std::string deep[] = {
        Repeat("(", kDeep),
        "return " + Repeat("(", kDeep) + "1" + Repeat(")", kDeep),
        Repeat("{", kDeep) + Repeat("}", kDeep),
        "return " + Repeat("- ", kDeep) + "1",
        "return " + Repeat("!", kDeep) + "1",
        "return " + Repeat("typeof ", kDeep) + "1",
        Repeat("if (1) ", kDeep) + "n = 1",
        Repeat("while (0) ", kDeep) + "n = 1",
        Repeat("n = ", kDeep) + "1",
        Repeat("f(", kDeep),
        "return " + Repeat("1 ? ", kDeep) + "1",
        "return " + Repeat("1 + (", kDeep) + "1",
        "if (1) {} " + Repeat("else if (1) {} ", kDeep),
    };
    for (const std::string& text : deep) {
        std::string error;
        // Only the first 40 characters are shown on failure, since the texts run to 100000
        // characters and more.
        EXPECT_EQ(Outcome(text, &error), "compile") << text.substr(0, 40);
        EXPECT_NE(error.find("too deeply nested"), std::string::npos) << error;
    }
}

TEST_F(SqBadInput, LongFlatTextsCompileAndRun)
{
    // Long chains and many statements are loops in the compiler and the VM, not recursion.
    const int kLong = 100000;
    ScriptValue r;
    std::string error;
    ASSERT_EQ(Outcome("return " + Repeat("1 + ", kLong) + "1", &error, &r), "ok") << error;
    EXPECT_EQ(r.i, kLong + 1);
    ASSERT_EQ(Outcome("local a = 0; " + Repeat("a++;", kLong) + "return a", &error, &r), "ok") << error;
    EXPECT_EQ(r.i, kLong);
    // n is 5, so no operand cuts the chain short: all 100000 comparisons run and the final true is
    // the result.
    ASSERT_EQ(Outcome("return " + Repeat("n > 0 && ", kLong) + "true", &error, &r), "ok") << error;
    EXPECT_TRUE(r.b);
    EXPECT_EQ(Outcome("return this" + Repeat(".Button", kLong) + ".n", &error, &r), "ok") << error;
    EXPECT_EQ(r.i, 5);
    // Nesting that real snippets could use stays well inside the limit.
    ASSERT_EQ(Outcome("return " + Repeat("(", 40) + "7" + Repeat(")", 40), &error, &r), "ok") << error;
    EXPECT_EQ(r.i, 7);
    // Each level adds 2 to the inner value, so 30 levels around 1 give 30 * 2 + 1 = 61.
    ASSERT_EQ(Outcome("return " + Repeat("Sum3(1, 1, ", 30) + "1" + Repeat(")", 30), &error, &r), "ok") << error;
    EXPECT_EQ(r.i, 61);
    // A long string literal.
    std::string big(1 << 20, 'z');
    ASSERT_EQ(Outcome("return \"" + big + "\"", &error, &r), "ok") << error;
    EXPECT_EQ(r.s.size(), big.size());
}

TEST_F(SqBadInput, LimitsAndOddBytes)
{
    std::string error;
    std::string locals;
    // Every local gets its own name, so the count is the only thing wrong with the text.
    for (int i = 0; i < 300; ++i)
        locals += "local v" + std::to_string(i) + " = " + std::to_string(i) + ";";
    EXPECT_EQ(Outcome(locals, &error), "compile");
    EXPECT_NE(error.find("too many locals"), std::string::npos) << error;
    EXPECT_EQ(Outcome("Enable(" + Repeat("1, ", 40) + "1)", &error), "compile");
    EXPECT_NE(error.find("too many arguments"), std::string::npos) << error;
    // Strings a script builds are bounded; the error stops the runaway.
    EXPECT_EQ(Outcome("local s = \"x\"; while (true) s = s + s;", &error), "run");
    // s doubles on each pass (1, 2, 4, 8 characters), so the bound is reached after few passes
    // although the loop has no exit.
    EXPECT_NE(error.find("string too long"), std::string::npos) << error;
    // NUL and other bytes outside the language.
    EXPECT_EQ(Outcome(std::string("return 1;\0junk", 14), &error), "compile");
    // The explicit length 14 keeps the NUL and "junk" in the text. If the NUL ended the script,
    // "return 1;" would remain and the outcome would be "ok".
    EXPECT_NE(error.find("unexpected character 0"), std::string::npos) << error;
    EXPECT_EQ(Outcome("return \xff\xfe", &error), "compile");
    EXPECT_EQ(Outcome("return 99999999999999999999999", &error), "ok"); // wraps like the arithmetic
    // Inside a string literal a NUL is accepted, unlike between tokens. The 12 characters include
    // both quotes.
    EXPECT_EQ(Outcome(std::string("return \"a\0b\"", 12), &error), "ok");
}

TEST_F(SqBadInput, FuzzedTextsNeverBreakTheVm)
{
    const char* seeds[] = {
        "return true;",
        "if (n > 2 && !flag) return f(\"a\", 3); return false;",
        "x = 5; return x + 1;",
        "Button.SetCaption(\"KEY\")",
        "local a = 2, b = a * 3; { local a = 10; b += a; } return a + b;",
        "local s = 0; for (local i = 1; i <= 10; i++) s += i; return s;",
        "local i = 0; while (i < 7) { i++; if (i == 3) continue; } return i;",
        "return n > 2 ? \"big\" : typeof Button + 0x1F + 'c' + 1.5e3;",
        "// c\nreturn Interface.Sum3(1, -2, n) /* x */ # y\n",
        "return \"a\\tb\\x41\" + (n % 3) * 2 - --n / 1.0 != null || 0;",
    };
    const char* tokens[] = {"(", ")", "{", "}", "[", "]", ";", ",", ".", "=", "+=", "++", "--", "<-", "::", "?",
                            ":", "&&", "||", "!", "-", "/", "%", "\"", "'", "\\", "/*", "*/", "//", "#", "\n",
                            "if", "else", "while", "for", "break", "continue", "return", "local", "this", "typeof",
                            "null", "true", "0x", "1e", "1.", "n", "Button", "Fail()", "function", "\0"};
    // The fixed seed makes every run produce the same texts, so a failure can be repeated. Taking
    // the remainder in pick keeps this true across standard libraries, whose distributions may
    // differ.
    std::mt19937 rng(20240611u);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    int compiled = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        std::string text;
        // One text in ten, 2000 in all, is raw bytes of length 0 to 63; the others are seeds with
        // one to four edits.
        if (iter % 10 == 0) {
            // random bytes
            std::size_t len = pick(64);
            for (std::size_t i = 0; i < len; ++i)
                text += static_cast<char>(rng() & 0xff);
        } else {
            text = seeds[pick(sizeof seeds / sizeof seeds[0])];
            int edits = 1 + static_cast<int>(pick(4));
            for (int e = 0; e < edits; ++e) {
                // at may equal text.size(), which means appending. insert, erase and substr accept
                // that position but throw beyond it.
                std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
                switch (pick(5)) {
                case 0: // replace a byte
                    // An empty text has no byte to replace, and size() - 1 would wrap around.
                    // Otherwise the end position is clamped to the last byte.
                    if (!text.empty())
                        text[std::min(at, text.size() - 1)] = static_cast<char>(rng() & 0xff);
                    break;
                case 1: { // insert a token
                    const char* t = tokens[pick(sizeof tokens / sizeof tokens[0])];
                    // The last token is a lone NUL, whose measured length is 0; the minimum of 1
                    // makes it insert that byte instead of nothing.
                    text.insert(at, t, std::max<std::size_t>(1, std::char_traits<char>::length(t)));
                    break;
                }
                case 2: // delete a range
                    text.erase(at, pick(8));
                    break;
                case 3: { // duplicate a range, sometimes many times (deep nesting)
                    std::size_t len = pick(6) + 1;
                    std::string chunk = text.substr(at, len);
                    int times = pick(4) == 0 ? 500 : 2;
                    // The copies are added to the original, so a "(" picked with times = 500
                    // becomes 501 in a row. At the end of the text the chunk is empty and nothing
                    // changes.
                    text.insert(at, Repeat(chunk, times));
                    break;
                }
                default: // splice another seed
                    text.insert(at, seeds[pick(sizeof seeds / sizeof seeds[0])]);
                    break;
                }
            }
        }
        std::string outcome = Outcome(text);
        // A run-time error counts too, since such a text got past the compiler.
        if (outcome != "compile")
            ++compiled;
        // Scripts can change the properties, as "--n" in a seed does, so they are restored to give
        // each text the same starting state. The log is emptied so that it does not grow over the
        // 20000 runs.
        self_->props = {{"n", SQInteger(5)}, {"flag", false}, {"Button", self_}};
        self_->log.clear();
    }
    // The mutations keep a fair share of texts valid, so the VM side is exercised too.
    EXPECT_GT(compiled, 1000);
}

} // namespace
