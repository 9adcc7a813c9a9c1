/*
 * Checks CppTree by its printed output: a source is parsed into a tree, names are resolved as
 * defined or undefined, the tree is simplified, and the text it prints is compared with the
 * expected text. The helper preprocess runs these steps in that fixed order and hands back the
 * parse result, the text and the messages together. Tests that need the nodes themselves or
 * another file name call the tree directly. Line numbers in the expected messages follow the line
 * feeds in the source literals, so editing a literal can move them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "base/qvstring.h"
#include "render/cpptree.h"

namespace {

using Qv::CppTree;

struct Resolution {
    const char* name;
    // With true the #ifdef branch of the name stays and its #ifndef body goes; with false it is
    // the reverse.
    bool defined;
};

struct Preprocessed {
    bool ok;
    std::string text;
    std::string messages;
};

// A failed parse does not end the run: resolving, simplifying and printing still happen, so the
// caller has to look at ok before relying on text. Names are resolved in list order, so {A, true},
// {B, false} first opens up the A block and then deals with a B block that was inside it.
Preprocessed preprocess(const std::string& source, std::vector<Resolution> names = {}, bool keepLines = false,
                        bool simplify = true)
{
    Qv::TextFileMessages messages;
    messages.setFileName("fx");
    CppTree tree;
    const bool ok = tree.parse(Qv::ConstString(source.data(), Qv::s32(source.size())), messages);
    for (const Resolution& r : names)
        tree.resolve_asDefUndef(Qv::ConstString(r.name), r.defined, keepLines);
    if (simplify)
        tree.simplify();
    Qv::String out;
    tree.get(out);
    // A null chars() is replaced by an empty literal, because std::string must not be built from a
    // null pointer. The length is passed separately, so no terminator is needed.
    return {ok, std::string(out.chars() ? out.chars() : "", size_t(out.length())),
            std::string(messages.getText().chars() ? messages.getText().chars() : "",
                        size_t(messages.getText().length()))};
}

int countLines(const std::string& s)
{
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// Texts that nothing resolves print back as they were (directive lines end
// in a bare line feed).
TEST(CppTreeTest, UnresolvedTextPrintsBack)
{
    // The entry with #ifdefX and # ifdef Y has no #endif, so its successful parse shows that
    // neither of these lines opens a block.
    const char* sources[] = {
        "",
        "plain text without line feed",
        "a\n\n  b\t\n",
        "#if defined(QV_GLSL)\nx\n#elif FOO > 2 // why\ny\n#else\nz\n#endif /* end */\n",
        "#ifdef A\n#ifndef B\ninner\n#endif\nouter\n#else\n#define X 1\n#endif\n",
        "#define M(a) ((a) * 2)\n#undef M\n#pragma optimize(on)\n#warning careful\n#error stop here\n",
        "/* block\n   comment */ code(); // line comment\n\"string /* not a comment\" // c\n",
        "#line 12 \"other.fx\"\nvoid f();\n",
        "#ifdefX\n# ifdef Y\n#\n",
        "  #ifdef INDENTED\n  x\n  #endif\n",
    };
    for (const char* s : sources) {
        const Preprocessed p = preprocess(s, {}, false, false);
        EXPECT_TRUE(p.ok) << s << p.messages;
        EXPECT_EQ(p.text, s);
        EXPECT_EQ(preprocess(s).text, s) << "after simplify: " << s;
    }
}

TEST(CppTreeTest, CarriageReturnsStayInTextButNotInDirectiveLines)
{
    const Preprocessed p = preprocess("a\r\n#ifdef X\r\nb\r\n#endif\r\nc\r\n");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.text, "a\r\n#ifdef X\nb\r\n#endif\nc\r\n");
}

struct ResolveCase {
    // Also the source of the test's name, so two cases must still differ once their punctuation is
    // replaced by underscores.
    const char* what;
    const char* source;
    std::vector<Resolution> names;
    const char* expected;
};

class CppTreeResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(CppTreeResolveTest, KeepsTheSelectedBranch)
{
    const ResolveCase& c = GetParam();
    const Preprocessed p = preprocess(c.source, c.names);
    EXPECT_TRUE(p.ok) << p.messages;
    EXPECT_EQ(p.text, c.expected);
}

// The nested case runs in two steps: A true leaves the inner #ifdef B block, then B false leaves
// its #else line a. A name has to match as a whole, so QV_GLSL does not touch QV_GLSL2, and an #if
// expression stays even if it mentions the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CppTreeResolveTest,
    ::testing::Values(
        ResolveCase{"ifdef defined", "a\n#ifdef QV_GLSL\nb\n#else\nc\n#endif\nd\n", {{"QV_GLSL", true}}, "a\nb\nd\n"},
        ResolveCase{"ifdef undefined", "a\n#ifdef QV_PS3\nb\n#else\nc\n#endif\nd\n", {{"QV_PS3", false}}, "a\nc\nd\n"},
        ResolveCase{"condition with a line comment", "#ifdef QV_GLSL // the GL path\nx\n#endif\n",
                    {{"QV_GLSL", true}}, "x\n"},
        ResolveCase{"condition with a block comment", "#ifdef /* c */ QV_GLSL\nx\n#else\ny\n#endif\n",
                    {{"QV_GLSL", false}}, "y\n"},
        ResolveCase{"ifndef without else, defined", "a\n#ifndef QV_GLSL\nb\n#endif\nc\n", {{"QV_GLSL", true}},
                    "a\nc\n"},
        ResolveCase{"ifndef, undefined", "#ifndef QV_WIIU\nkeep\n#endif\n", {{"QV_WIIU", false}}, "keep\n"},
        ResolveCase{"other names stay", "#ifdef OTHER\nx\n#endif\n", {{"QV_GLSL", true}}, "#ifdef OTHER\nx\n#endif\n"},
        ResolveCase{"#if is never resolved", "#if defined(QV_GLSL)\nx\n#endif\n", {{"QV_GLSL", true}},
                    "#if defined(QV_GLSL)\nx\n#endif\n"},
        ResolveCase{"name prefix is no match", "#ifdef QV_GLSL2\nx\n#endif\n", {{"QV_GLSL", true}},
                    "#ifdef QV_GLSL2\nx\n#endif\n"},
        ResolveCase{"nested, outer first", "#ifdef A\n#ifdef B\nab\n#else\na\n#endif\n#else\nnone\n#endif\n",
                    {{"A", true}, {"B", false}}, "a\n"},
        ResolveCase{"inner of an unresolved block", "#if X\n#ifdef B\nb\n#endif\n#endif\n", {{"B", true}},
                    "#if X\nb\n#endif\n"},
        ResolveCase{"elif of an unmatched block stays", "#ifdef Q\nq\n#elif R\nr\n#endif\n", {{"OTHER", true}},
                    "#ifdef Q\nq\n#elif R\nr\n#endif\n"},
        ResolveCase{"else body ends at endif with a comment", "#ifdef A\na\n#else // not A\nb\n#endif // A\n",
                    {{"A", false}}, "b\n"}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) {
        // gtest wants names of letters, digits and underscores, so "ifdef defined" becomes
        // ifdef_defined. The cast keeps std::isalnum from getting a negative value, for which its
        // behaviour is undefined.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        return name;
    });

// With keep-lines every removed line leaves its line feed, so the line
// numbers of the kept text do not move.
TEST(CppTreeTest, KeepLinesKeepsLineNumbers)
{
    const std::string source =
        "l1\n#ifdef A\nl3\n#else\nl5 /* two\nlines */\n#endif\nl8\n#ifndef A\nl10\n#endif\nl12\n";
    const Preprocessed p = preprocess(source, {{"A", true}}, true);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(countLines(p.text), countLines(source));
    EXPECT_EQ(p.text, "l1\n\nl3\n\n\n\n\nl8\n\n\n\nl12\n");
}

struct FailureCase {
    const char* source;
    const char* message;
};

class CppTreeFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CppTreeFailureTest, ReportsAndFails)
{
    const Preprocessed p = preprocess(GetParam().source, {}, false, false);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.messages.find(GetParam().message), std::string::npos) << p.messages;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CppTreeFailureTest,
    ::testing::Values(FailureCase{"#ifdef\nx\n#endif\n", "fx:1: parameter expected"},
                      FailureCase{"a\n#ifndef   \nx\n#endif\n", "fx:2: parameter expected"},
                      FailureCase{"#if\n", "parameter expected"},
                      FailureCase{"#ifdef A\n#elif\n#endif\n", "fx:2: parameter expected"},
                      FailureCase{"#define\n", "parameter expected"},
                      FailureCase{"#pragma\tok\n#undef\n", "fx:2: parameter expected"},
                      FailureCase{"a\n#endif\n", "fx:2: error"},
                      FailureCase{"#else\n", "fx:1: error"},
                      FailureCase{"#elif X\n", "fx:1: error"},
                      FailureCase{"#ifdef A\nx\n", "fx:2: error"},
                      FailureCase{"#ifdef A\n#else\n#else\n#endif\n", "fx:3: error"},
                      FailureCase{"#ifdef A\n#else\n#elif B\n#endif\n", "fx:3: error"}));

TEST(CppTreeTest, NestingIsBounded)
{
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "#ifdef N" + std::to_string(i) + "\n";
        s += "x\n";
        for (int i = 0; i < depth; ++i)
            s += "#endif\n";
        return s;
    };
    const std::string ok = nested(CppTree::maxNesting);
    EXPECT_TRUE(preprocess(ok).ok);
    EXPECT_EQ(preprocess(ok).text, ok);
    // preprocess still simplifies and prints the refused tree, so those steps must cope with a
    // parse that was cut short.
    const Preprocessed tooDeep = preprocess(nested(CppTree::maxNesting + 1));
    EXPECT_FALSE(tooDeep.ok);
    EXPECT_NE(tooDeep.messages.find("error"), std::string::npos);
}

TEST(CppTreeTest, LineDirectiveSetsFileAndLine)
{
    Qv::TextFileMessages messages;
    messages.setFileName("start");
    CppTree tree;
    // The line after "#line 10" counts as 11; the stray #endif reports there.
    const std::string source = "a\n#line 10 \"other.fx\"\n#endif\n";
    EXPECT_FALSE(tree.parse(Qv::ConstString(source.data(), Qv::s32(source.size())), messages));
    EXPECT_EQ(std::string(messages.getText().chars(), size_t(messages.getText().length())), "other.fx:11: error\n");

    // A #line without a file name drops the old name: the message begins with a bare colon, not
    // with "start".
    Qv::TextFileMessages numberOnly;
    numberOnly.setFileName("start");
    CppTree tree2;
    const std::string source2 = "#line 10\n#else\n";
    EXPECT_FALSE(tree2.parse(Qv::ConstString(source2.data(), Qv::s32(source2.size())), numberOnly));
    EXPECT_EQ(std::string(numberOnly.getText().chars(), size_t(numberOnly.getText().length())), ":11: error\n");
}

TEST(CppTreeTest, StringsAndCommentsHideDirectivesAndDelimiters)
{
    // A string with "//" or "/*" starts no comment, so the #ifdef on the next
    // line is a directive; one inside a block comment is not.
    const Preprocessed p = preprocess("s = \"// /*\";\n#ifdef A\nx\n#endif\n/*\n#ifdef A\n*/\n", {{"A", false}});
    EXPECT_TRUE(p.ok) << p.messages;
    EXPECT_EQ(p.text, "s = \"// /*\";\n/*\n#ifdef A\n*/\n");

    // A block comment opened in a directive's parameter runs on into the next lines.
    const Preprocessed q = preprocess("#define X 1 /* open\n#endif\nstill comment */ y\n");
    // A stray #endif fails the parse, so success here means the second line was read as part of
    // the comment.
    EXPECT_TRUE(q.ok) << q.messages;
    EXPECT_EQ(q.text, "#define X 1 /* open\n#endif\nstill comment */ y\n");
}

TEST(CppTreeTest, TreeShapeAfterParseAndSimplify)
{
    Qv::TextFileMessages messages;
    CppTree tree;
    const std::string source = "a\nb\n#ifdef X // c\nbody\n#else\nother\n#endif\ntail\n";
    ASSERT_TRUE(tree.parse(Qv::ConstString(source.data(), Qv::s32(source.size())), messages));
    // The child count and the joined text of a and b are checked on the simplified tree; its shape
    // straight after parse is left open.
    tree.simplify();
    ASSERT_EQ(tree.getType(), CppTree::TypeList);
    ASSERT_EQ(tree.getChildCount(), 3);
    const CppTree* text = tree.getFirstChild();
    EXPECT_EQ(text->getType(), CppTree::TypeText);
    EXPECT_EQ(text->getText(), "a\nb\n");
    const CppTree* conditional = text->getNext();
    ASSERT_EQ(conditional->getType(), CppTree::TypeIfdef);
    // condition, body, #else, its rest, body, #endif, its rest
    EXPECT_EQ(conditional->getChildCount(), 7);
    const CppTree* marker = conditional->getFirstChild()->getNext()->getNext();
    EXPECT_EQ(marker->getType(), CppTree::TypeElse);
    EXPECT_EQ(conditional->getLastChild()->getPrevious()->getType(), CppTree::TypeEndif);

    CppTree copy;
    copy = tree;
    Qv::String a, b;
    tree.get(a);
    copy.get(b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a.chars(), size_t(a.length())), source);
}

TEST(CppTreeDeathTest, MatchedBlockEndingAtElifStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stop comes from resolving QV_GLSL, not from parse: in the resolve table a block of the
    // same shape whose name is not resolved keeps its #elif and prints back unchanged.
    EXPECT_DEATH(preprocess("#ifdef QV_GLSL\na\n#elif B\nb\n#endif\n", {{"QV_GLSL", true}}), "fatal stop");
}

} // namespace
