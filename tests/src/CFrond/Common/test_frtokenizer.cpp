// The tokenizer and line reader of text logic files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRTokenizer.h"
#include "base/memoryinputstream.h"

namespace {

// Tokens as "text" or "'text'" for quoted ones, joined with "|".
std::string tkJoined(const std::string& line)
{
    FRTokenizer tokens(Qv::PureString(line.data(), static_cast<Qv::s32>(line.size())));
    std::string out;
    for (Qv::s32 i = 0; i < tokens.GetCount(); ++i) {
        if (i > 0)
            out += "|";
        const std::string text(tokens[i].m_Text, static_cast<size_t>(tokens[i].m_Length));
        out += tokens[i].m_Quoted ? "'" + text + "'" : text;
    }
    return out;
}

std::vector<std::string> tkLines(const std::string& bytes)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    FRTextInputStream lines(stream);
    std::vector<std::string> out;
    Qv::ConstString line;
    while (lines.ReadLine(line))
        out.emplace_back(line.chars(), static_cast<size_t>(line.length()));
    return out;
}

} // namespace

TEST(FRTokenizerTest, SplitsLinesIntoTokens)
{
    struct Case {
        const char* line;
        const char* tokens;
    };
    const Case cases[] = {
        // Blanks to the end leave one empty token there.
        {"  X.a = 1   ", "X|.|a|=|1|"},
        {"", ""},
        {" \t ", ""},
        {"\"a b\",'c'", "'a b'|,|'c'"},
        // A quote runs to the same quote or the end; another kind inside is text.
        {"'it\"s' x", "'it\"s'|x"},
        {"'open to the end", "'open to the end'"},
        {"don't", "don't"},
        {"X = f(3, 'Lamp1')", "X|=|f|(|3|,|'Lamp1'|)"},
        {"X.connect('a', Y, 'b')", "X|.|connect|(|'a'|,|Y|,|'b'|)"},
        {"# note", "#|note"},
        {"[x]", "[|x|]"},
        // Braces are punctuation, so printed lists read back.
        {"{a,b}", "{|a|,|b|}"},
        {"{ a , b }", "{|a|,|b|}"},
        {"{a:1, b:2}", "{|a:1|,|b:2|}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tkJoined(c.line), c.tokens) << c.line;
}

TEST(FRTokenizerTest, JoinsNumbersThatTheDotSplit)
{
    struct Case {
        const char* line;
        const char* tokens;
    };
    const Case cases[] = {
        {"X.speed = -1.25", "X|.|speed|=|-1.25"},
        {".5", ".5"},
        {"-2.", "-2."},
        {"1.5.2", "1.5|.2"},
        {"a.5", "a|.5"},
        {"10.x", "10.|x"},
        // Only pieces that touch the dot join.
        {"1 . 5", "1|.|5"},
        {"'1'.5", "'1'|.5"},
        {"-.", "-."},
        // The piece after the dot may carry an exponent; one before it may not.
        {"X.limit = -1.7014117e38", "X|.|limit|=|-1.7014117e38"},
        {"2.5e3 2.5E-3 2.5e+3", "2.5e3|2.5E-3|2.5e+3"},
        {"2.5e", "2.|5e"},
        {"2.5e+", "2.|5e+"},
        {"2e3.5", "2e3|.5"},
        {"1.x5e3", "1.|x5e3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tkJoined(c.line), c.tokens) << c.line;
}

TEST(FRTokenizerTest, NumericTokens)
{
    auto numeric = [](const char* text) {
        FRToken token{text, static_cast<Qv::s32>(std::char_traits<char>::length(text)), false};
        return FRTokenizer::IsNumeric(token);
    };
    EXPECT_TRUE(numeric("0"));
    EXPECT_TRUE(numeric("-12"));
    EXPECT_TRUE(numeric("-"));
    EXPECT_FALSE(numeric(""));
    EXPECT_FALSE(numeric("1a"));
    EXPECT_FALSE(numeric("+1"));
}

TEST(FRTokenizerTest, ParseReplacesTheTokens)
{
    const std::string first = "a b c d";
    const std::string second = "x";
    FRTokenizer tokens(Qv::PureString(first.data(), static_cast<Qv::s32>(first.size())));
    EXPECT_EQ(tokens.GetCount(), 4);
    tokens.Parse(Qv::PureString(second.data(), static_cast<Qv::s32>(second.size())));
    ASSERT_EQ(tokens.GetCount(), 1);
    EXPECT_TRUE(tokens.Is(0, "x"));
    EXPECT_FALSE(tokens.Is(1, "x"));
    EXPECT_TRUE(tokens.Text(5).isNull());
    // A null text is an empty line.
    tokens.Parse(Qv::PureString());
    ASSERT_EQ(tokens.GetCount(), 1);
    EXPECT_EQ(tokens[0].m_Length, 0);
}

TEST(FRTextInputStreamTest, ReadsLinesWithoutTheirEnds)
{
    EXPECT_EQ(tkLines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
    // CR LF reads like LF; a last line without LF still counts.
    EXPECT_EQ(tkLines("a\r\nb\r\nlast"), (std::vector<std::string>{"a", "b", "last"}));
    EXPECT_EQ(tkLines("\n\nx"), (std::vector<std::string>{"", "", "x"}));
    EXPECT_EQ(tkLines("a\rb\n"), (std::vector<std::string>{"ab"}));
    EXPECT_TRUE(tkLines("").empty());
}

TEST(FRTextInputStreamTest, LinesHaveNoLengthLimit)
{
    const std::string longLine(300000, 'x');
    const std::vector<std::string> lines = tkLines("first\n" + longLine + "\nlast");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "last");
}

TEST(FRTextInputStreamTest, CountsLines)
{
    const std::string bytes = "a\n\nb";
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    FRTextInputStream lines(stream);
    Qv::ConstString line;
    ASSERT_TRUE(lines.ReadLine(line));
    ASSERT_TRUE(lines.ReadLine(line));
    ASSERT_TRUE(lines.ReadLine(line));
    EXPECT_EQ(lines.GetLineNumber(), 3);
    EXPECT_FALSE(lines.ReadLine(line));
}
