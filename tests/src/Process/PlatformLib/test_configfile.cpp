/*
 * Feeds texts through ConfigFile and compares what comes out as plain strings. The helpers return
 * either the list of tokens or the node tree printed on one line, so a single comparison judges a
 * whole parse. Both copy the texts out before their local ConfigFile ends. The tests go from
 * tokens to trees, the roots of the formats, the node limit and a second parse on one object, then
 * to the writer and to loading from disk and from packages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "base/filesystem.h"
#include "section_test_records.h"
#include "qvpackwriter.h"
#include "support/testsupport.h"

using PlatformLib::ConfigFile;
using PlatformLib::ConfigNode;
using PlatformLib::ConfigPosition;
using PlatformLib::DataBuffer;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;

namespace {

// A null text and an empty one both give an empty string here, so a caller that must tell them
// apart asks isNull() first, as cfgDump does.
std::string cfgText(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// The reader holds a copy of the bytes, so the string passed in may be a temporary that ends
// before the parse.
ReadBuffer cfgReader(const std::string& text)
{
    return ReadBuffer(DataBuffer::Copy(text.data(), static_cast<int>(text.size())));
}

void cfgParse(ConfigFile& config, const std::string& text, PlatformLib::eConfigFormat format = PlatformLib::eConfigFormat_Default)
{
    config.Parse(cfgReader(text), format);
}

std::vector<std::string> cfgTokens(const std::string& text, PlatformLib::eConfigFormat format = PlatformLib::eConfigFormat_Default)
{
    ConfigFile config;
    cfgParse(config, text, format);
    // Each token becomes a string of its own, since config ends with this function.
    std::vector<std::string> tokens;
    for (const Qv::PureString& t : config.GetTokens())
        tokens.push_back(cfgText(t));
    return tokens;
}

// The tree below a position: name=value for values (~ for the null value),
// name[...] for arrays and name{...} for structures.
std::string cfgDump(const ConfigPosition& position)
{
    // An invalid position prints as "-". No valid node can give that, because each one prints at
    // least "=", "[" or "{".
    const ConfigNode* node = position.GetNode();
    if (!node)
        return "-";
    std::string out = cfgText(node->m_Name);
    // Members of an array have no name, so a value 1 in an array prints as "=1".
    if (node->m_Type == ConfigNode::Value)
        return out + "=" + (node->m_Value.isNull() ? std::string("~") : cfgText(node->m_Value));
    out += node->m_Type == ConfigNode::Array ? "[" : "{";
    bool first = true;
    // Siblings are printed in their order, each with its whole subtree: a = [ 1 [ 2 ] ] comes out
    // as a[=1 [=2]]. The recursion goes as deep as the brackets of the text are nested.
    for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
        if (!first)
            out += " ";
        first = false;
        out += cfgDump(child);
    }
    out += node->m_Type == ConfigNode::Array ? "]" : "}";
    return out;
}

std::string cfgTree(const std::string& text, PlatformLib::eConfigFormat format = PlatformLib::eConfigFormat_Default)
{
    ConfigFile config;
    cfgParse(config, text, format);
    return cfgDump(config.GetRoot());
}

// Without an output buffer the result is empty text, the same as for a buffer that nothing was
// written to.
std::string cfgOutput(const ConfigFile& config)
{
    const RCOReference<WriteBuffer>& out = config.GetOutput();
    return out ? std::string(out->GetData(), static_cast<size_t>(out->GetLength())) : std::string();
}

} // namespace

// The formats differ in what ends a token. With BlanksInTokens the blanks around the sign stay in,
// so "a = b" gives "a " and " b"; with ColonTokens the colon is a token of its own, while the
// default format keeps "a:b" whole. A byte order mark and comments leave no token. A bare word
// that runs to the end of the text, as in "ab", gives none either.
TEST(PlatformConfigFile, TokensFollowQuotesBlanksAndSeparators)
{
    struct Case {
        const char* text;
        PlatformLib::eConfigFormat format;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a = \"x y\"", PlatformLib::eConfigFormat_Default, {"a", "=", "x y"}},
        {"a=b c", PlatformLib::eConfigFormat_BlanksInTokens, {"a", "=", "b c"}},
        {"a = b", PlatformLib::eConfigFormat_BlanksInTokens, {"a ", "=", " b"}},
        {"a = 1 # note\nb = 2", PlatformLib::eConfigFormat_Default, {"a", "=", "1", "b", "=", "2"}},
        {"\xEF\xBB\xBF" "a = 1", PlatformLib::eConfigFormat_Default, {"a", "=", "1"}},
        {"a=[1,2]{}", PlatformLib::eConfigFormat_Default, {"a", "=", "[", "1", "2", "]", "{", "}"}},
        {"a:b = c", PlatformLib::eConfigFormat_Default, {"a:b", "=", "c"}},
        {"a:b = c", PlatformLib::eConfigFormat_ColonTokens, {"a", ":", "b", "=", "c"}},
        {"a = 1\r\nb = '2'\r\n", PlatformLib::eConfigFormat_Default, {"a", "=", "1", "b", "=", "2"}},
        {"k = `it's \"odd\"`", PlatformLib::eConfigFormat_Default, {"k", "=", "it's \"odd\""}},
        {"x = \"\"", PlatformLib::eConfigFormat_Default, {"x", "=", ""}},
        // A text ending just after an opening quote: a lone quote gives an
        // empty token, never a negative length.
        {"ab \"", PlatformLib::eConfigFormat_Default, {"ab", ""}},
        {"ab", PlatformLib::eConfigFormat_Default, {}},
        {"# only a comment", PlatformLib::eConfigFormat_Default, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cfgTokens(c.text, c.format), c.tokens) << c.text;
}

// A name that repeats directly after itself is gathered into an array of that name: a = 1 a = 2 b
// = 3 gives a[a=1 a=2], and the change to b ends the array. The word NULL gives the null value
// with or without quotes, whereas "" stays an empty value.
TEST(PlatformConfigFile, TreesOfTheEdgeTexts)
{
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"a = \"\" b = NULL c = \"NULL\"", "ROOT{a= b=~ c=~}"},
        {"a = 1 # note", "ROOT{a=1}"},
        {"a = 1, a = 2, a = 3", "ROOT{a[a=1 a=2 a=3]}"},
        {"b = 1 c = 2", "ROOT{b=1 c=2}"},
        {"s = { x = 1 y = 2 } s = v", "ROOT{s[s= s=v]}"},
        {"a = 1 a = 2 b = 3", "ROOT{a[a=1 a=2] b=3}"},
        // A closing bracket ends a repeat first.
        {"s = { x = 1 x = 2 } t = 3", "ROOT{s{x[x=1 x=2]} t=3}"},
        {"L:Logger = { UseLogFile = \"true\" Level = \"Release\" Channels = [ \"a:Full\" \"b:Off\" ] }",
         "ROOT{L:Logger{UseLogFile=true Level=Release Channels[=a:Full =b:Off]}}"},
        {"a = [ 1 [ 2 ] { k = v } ]", "ROOT{a[=1 [=2] {k=v}]}"},
        // A closing bracket without an opening one ends the tree.
        {"a = 1 } b = 2", "ROOT{a=1}"},
        // Missing closers leave the open nodes as they are.
        {"s = { t = [ 1", "ROOT{s{t[=1]}}"},
        {"a =", "ROOT{a=}"},
        {"", "ROOT{}"},
        {"ab", "ROOT{}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cfgTree(c.text), c.tree) << c.text;
}

TEST(PlatformConfigFile, RootsOfTheDialects)
{
    ConfigFile config;
    // An empty text: the top node in formats 0 and 1.
    cfgParse(config, "", PlatformLib::eConfigFormat_Default);
    EXPECT_TRUE(config.GetRoot().IsValid());
    EXPECT_EQ(config.GetRoot().m_Node, 0);
    EXPECT_TRUE(config.GetRoot().IsRoot());
    cfgParse(config, "", PlatformLib::eConfigFormat_BlanksInTokens);
    EXPECT_EQ(config.GetRoot().m_Node, 0);
    // Format 2: the first node after the top node, or none.
    cfgParse(config, "", PlatformLib::eConfigFormat_ColonTokens);
    EXPECT_FALSE(config.GetRoot().IsValid());
    // The outer braces of the text are the root in this format, so the dump begins with a nameless
    // structure and not with ROOT.
    EXPECT_EQ(cfgTree("{ \"a\": 1, \"b\": [ 2, 3 ] }", PlatformLib::eConfigFormat_ColonTokens),
              "{a=1 b[=2 =3]}");
    // Without a parse there are no nodes at all.
    ConfigFile fresh;
    EXPECT_FALSE(fresh.GetRoot().IsValid());
    EXPECT_EQ(fresh.GetRoot().m_File, nullptr);
}

TEST(PlatformConfigFile, TreeStopsAtTheNodeLimit)
{
    // Names without values, each with its own number: equal neighbours would be gathered into
    // arrays, and the flat count below would no longer hold.
    std::string text;
    for (int i = 0; i < 70000; ++i)
        text += "v" + std::to_string(i) + " ";
    ConfigFile config;
    cfgParse(config, text);
    ASSERT_EQ(config.GetNodes().getCount(), ConfigFile::MaxNodes);
    int children = 0;
    for (ConfigPosition child = config.GetRoot().GetFirstChild(); child.IsValid(); child = child.GetNext())
        ++children;
    // The top node takes one of the MaxNodes places, which leaves MaxNodes - 1 for its children.
    EXPECT_EQ(children, ConfigFile::MaxNodes - 1);
    // Every link stays inside the tree.
    for (const ConfigNode& node : config.GetNodes()) {
        EXPECT_TRUE(node.m_Next == PlatformLib::ConfigNodeNone || node.m_Next < ConfigFile::MaxNodes);
        EXPECT_TRUE(node.m_Parent == PlatformLib::ConfigNodeNone || node.m_Parent < ConfigFile::MaxNodes);
    }
}

TEST(PlatformConfigFile, ParseAgainReplacesTheTree)
{
    ConfigFile config;
    cfgParse(config, "a = 1 b = 2");
    cfgParse(config, "c = 3");
    EXPECT_EQ(cfgDump(config.GetRoot()), "ROOT{c=3}");
    // The tokens are "c", "=" and "3"; those of the first text are gone along with its tree.
    EXPECT_EQ(config.GetTokens().getCount(), 3);
    // The reader's position counts: the text starts there.
    ReadBuffer reader = cfgReader("junk d = 4");
    // Position 5 lies just behind "junk ", so the parse begins at "d".
    reader.SetPosition(5);
    config.Parse(reader);
    EXPECT_EQ(cfgDump(config.GetRoot()), "ROOT{d=4}");
}

// The writer picks its form so that the parser gets the same value back: a null value becomes the
// bare word NULL, and a text holding double quotes is put in single ones.
TEST(PlatformConfigFile, WriterLinesAndTheirRoundTrip)
{
    ConfigFile config;
    // Without an output buffer nothing is written (and nothing breaks).
    config.AddValue("lost", "x");
    // From here on the Add and End calls append to this buffer, which cfgOutput later fetches from
    // the config.
    config.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    config.AddStruct("L:Logger");
    config.AddValue("UseLogFile", "true");
    config.AddValue("Nothing", Qv::PureString());
    config.AddValue("Quoted", "say \"hi\"");
    config.AddArray("Channels");
    // A null name writes the value alone, which is the form of an array member.
    config.AddValue(Qv::PureString(), "a:Full");
    // Blocks are closed in the reverse order of their opening, and each closing bracket stands one
    // tab further left than the block's content.
    config.EndArray();
    config.EndStruct();
    const std::string expected = "L:Logger = {\n"
                                 "\tUseLogFile = \"true\"\n"
                                 "\tNothing = NULL\n"
                                 "\tQuoted = 'say \"hi\"'\n"
                                 "\tChannels = [\n"
                                 "\t\t\"a:Full\"\n"
                                 "\t]\n"
                                 "}\n";
    EXPECT_EQ(cfgOutput(config), expected);
    EXPECT_EQ(cfgTree(expected), "ROOT{L:Logger{UseLogFile=true Nothing=~ Quoted=say \"hi\" Channels[=a:Full]}}");
}

TEST(PlatformConfigFile, LoadFromFilesAndPackages)
{
    sectiontest::ReadyFileSystem();
    zztest::TempDir dir;
    const std::string text = "a = 1\nb = [ 2 3 ]\n";
    ASSERT_TRUE(zztest::writeFile(dir.file("plain.cfg"), text));

    ConfigFile config;
    ASSERT_TRUE(config.LoadFromFile(Qv::PureString(dir.file("plain.cfg").c_str())));
    EXPECT_EQ(cfgDump(config.GetRoot()), "ROOT{a=1 b[=2 =3]}");

    // A missing file gives false and no more; the loads below use the same object again.
    EXPECT_FALSE(config.LoadFromFile(Qv::PureString(dir.file("missing.cfg").c_str())));

    // A member of a package, and a package file whose first member is read.
    QvpTool::MemberDesc first;
    first.name = "first.cfg";
    first.data.assign(text.begin(), text.end());
    QvpTool::MemberDesc second;
    second.name = "second.cfg";
    const std::string other = "c = 9";
    second.data.assign(other.begin(), other.end());
    // The second member is packed in mode 1 while the first keeps the default, so the loads below
    // meet both.
    second.mode = 1;
    std::vector<Qv::u8> package;
    std::string error;
    ASSERT_TRUE(QvpTool::buildPackage({first, second}, QvpTool::PackOptions(), package, &error)) << error;
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("pack.qvp"), package, &error)) << error;
    // The same package is stored under two names. One is opened with "|second.cfg" behind its path
    // to pick a member; the other is opened by its path alone, and the loader then takes the first
    // member.
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("pack.cfg"), package, &error)) << error;

    ASSERT_TRUE(config.LoadFromFile(Qv::PureString((dir.file("pack.qvp") + "|second.cfg").c_str())));
    EXPECT_EQ(cfgDump(config.GetRoot()), "ROOT{c=9}");
    ASSERT_TRUE(config.LoadFromFile(Qv::PureString(dir.file("pack.cfg").c_str())));
    EXPECT_EQ(cfgDump(config.GetRoot()), "ROOT{a=1 b[=2 =3]}");

    // A file that claims to be a package but is not one is refused.
    std::string broken(reinterpret_cast<const char*>(package.data()), 24);
    // The 24 bytes are the true start of the package, so it is recognised as one, but the rest of
    // it is cut off.
    ASSERT_TRUE(zztest::writeFile(dir.file("broken.cfg"), broken));
    EXPECT_FALSE(config.LoadFromFile(Qv::PureString(dir.file("broken.cfg").c_str())));
    // Ends the cached files while the folder that holds them still exists, as dir is destroyed
    // after this line.
    Qv::fileSystem->closeCached();
}
