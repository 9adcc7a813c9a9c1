// The configuration text format: statements, operators, lookups, messages and
// loading from files and packages.
#include "base/config.h"
#include "qvptesthelpers.h"

using namespace qvptest;

namespace {

// Writes text as a quoted literal in printable ASCII, so that dumps can be compared as plain
// strings and a failed comparison stays readable. A newline becomes \n, and other bytes outside 32
// to 126 become two-digit hex escapes.
std::string cfgQuote(const Qv::PureString& text)
{
    std::string out = "\"";
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        // Going through unsigned char keeps bytes above 127 positive, so the range test and the
        // hex output see 128 to 255.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Declared ahead because the two dump functions call each other: a structure value holds a whole
// Config, whose nodes hold values again. The default indent is given at the definition below, so
// calls before it pass the indent themselves.
std::string cfgDump(const Qv::Config& config, int indent);

std::string cfgDumpValue(const Qv::ConfigValue& v, int indent)
{
    switch (v.getKind()) {
    case Qv::ConfigValue::KindText:
        return cfgQuote(v.getText());
    case Qv::ConfigValue::KindStruct:
        // The body is indented two further, while the closing brace lines up with the node that
        // owns the structure.
        return "{\n" + cfgDump(*v.getStruct(), indent + 2) + std::string(size_t(indent), ' ') + "}";
    case Qv::ConfigValue::KindList: {
        std::string out = "[";
        // Items get the list's own indent, so a structure inside a list is laid out as if it stood
        // directly under the node. A list without items prints as "[ ]", which keeps it apart from
        // "<empty>".
        for (Qv::s32 i = 0; i < v.getCount(); ++i)
            out += " " + cfgDumpValue(v[i], indent);
        return out + " ]";
    }
    default:
        return "<empty>";
    }
}

// Prints one node per entry in stored order, each ending in a newline. The order is part of what
// the tests compare, so a change in where nodes are inserted shows up here.
std::string cfgDump(const Qv::Config& config, int indent = 0)
{
    std::string out;
    for (Qv::s32 i = 0; i < config.getCount(); ++i) {
        const Qv::ConfigNode& node = config.getNode(i);
        out += std::string(size_t(indent), ' ') + std::string(node.name.chars(), node.name.length()) + " = "
               + cfgDumpValue(node.value, indent) + "\n";
    }
    return out;
}

// Loads text under the file name "Config.cfg"; the messages are returned.
std::string cfgLoad(Qv::Config& config, const std::string& text, bool* ok = nullptr)
{
    Qv::TextFileMessages messages;
    messages.setFileName("Config.cfg");
    // The text is passed with its length and loaded on top of what config already holds. Several
    // tests rely on this and call the helper repeatedly on one object to apply further statements.
    const bool result = config.load(Qv::PureString(text.data(), Qv::s32(text.size())), messages);
    if (ok)
        *ok = result;
    return std::string(messages.getText().chars(), messages.getText().length());
}

std::string cfgText(const Qv::Config& config, const char* name)
{
    const Qv::PureString v = config.findValue(name);
    // Lookups that find no text return a null string. It is shown as "<null>" so that it cannot be
    // confused with a text that is present but empty.
    return v.isNull() ? "<null>" : std::string(v.chars(), v.length());
}

// In this raw string a backslash is an ordinary character, so \n here is the two characters
// cfgQuote writes. The text starts right after the parenthesis and ends with a newline, as
// cfgDump's output does. Gaps in a list are spelled out: steps has three empty items ahead of
// "12", which therefore has index 3.
const char kCfgGolden[] = R"(title = "Zoruzoz \"Deluxe\"\nAb\\"
version = "3"
path = "game_cfg.qvp|Config.cfg"
ratio = "-1.5e3"
flags = [ "a" "c" "d" "e" "f" ]
empty = {
  child = "1"
}
screen = {
  width = "1024"
  height = "1536"
  modes = [ {
    name = "small"
    w = "320"
  } {
    name = "big"
    w = "4096"
  } ]
  depth = "32"
}
table = {
  physics = {
    gravity = "9.81"
    steps = [ <empty> <empty> <empty> "12" ]
  }
}
list = [ "first" <empty> "third" ]
keep = {
  replaced = "yes"
}
alias:name = "colon:value"
numbers = [ "1" "2" "4" ]
nested = [ "3" [ "1" "2" ] ]
gone = <empty>
multi = "two\nlines"
)";

} // namespace

// The configuration fixture, packed compressed, loads through the global
// file system and its tree matches the golden dump.
TEST(ConfigFormat, LoadsPackedConfigurationMatchingGolden)
{
    // Declared first and so destroyed last, after the program directory and the temporary
    // directory that the loads depend on.
    GlobalFiles files;
    zztest::TempDir dir;
    ProgramDirectory programDirectory(dir.path());
    const std::string text = zztest::readFile(dataFile("base3/Config.cfg"));
    ASSERT_FALSE(text.empty());
    writeBytes(dir.file("cfg.qvp"), pack({member("Config.cfg", text, 1, true)}));

    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.loadFromFile("cfg.qvp|Config.cfg", messages)) << messages.getText().chars();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(cfgDump(config), kCfgGolden);

    // The second loading function must build an equal tree from the same member. The two differ in
    // how they treat failure, as the FileErrors test shows.
    Qv::Config again;
    ASSERT_TRUE(again.eloadFromFile("cfg.qvp|Config.cfg", messages));
    EXPECT_TRUE(again == config);
    // Neither load may leave the package counted as in use.
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

// Broken texts give exactly these messages, with the file name and line.
TEST(ConfigFormat, BrokenTextMessages)
{
    struct Case {
        std::string text;
        std::string messages;
    };
    const std::string pad11(11, '\n');
    const Case cases[] = {
        {"a = [ x y", "Config.cfg:1: ']' expected\n"},
        {"\n\na =", "Config.cfg:3: value expected\n"},
        {"a = 1\n}", "Config.cfg:2: syntax error\n"},
        {"a = {\n  b = 1\n\n", "Config.cfg:2: '}' expected\n"},
        {"a = { b = 1 } }", "Config.cfg:1: syntax error\n"},
        {"a = \"x\\q\"", "Config.cfg:1: unknown escape sequence\n"},
        {"a = \"x\\", "Config.cfg:1: character expected after '\\'\n"},
        {"a = \"\\x4g\"", "Config.cfg:1: bad hex escape sequence\n"},
        {"a = \"abc", "Config.cfg:1: \" expected\n"},
        {"a = 1\na.b = 2", "Config.cfg:2: a is not a struct\n"},
        {"a[x] = 1", "Config.cfg:1: syntax error\n"},
        {"a[1 = 1", "Config.cfg:1: syntax error\n"},
        {"a[99999999999] = 1", "Config.cfg:1: syntax error\n"},
        {"a[1048577] = 1", "Config.cfg:1: syntax error\n"},
        {"a = ,", "Config.cfg:1: value expected\n"},
        {"a = [ 1 , 2 ]", "Config.cfg:1: value expected\n"},
        {"a = \"x\ny\"\n\n;", "Config.cfg:4: syntax error\n"},
        {pad11 + "a == 1", "Config.cfg:12: value expected\n"},
        {"a = " + std::string(300, '['), "Config.cfg:1: nesting too deep\n"},
        {"a = 1\n" + std::string(300, '{'), "Config.cfg:2: syntax error\n"},
        // No white space or comment between a name and its index or dot, nor
        // after the dot.
        {"a [0] = 1", "Config.cfg:1: '=' or ':=' or '+=' or '-=' expected\nConfig.cfg:1: syntax error\n"},
        {"a. b = 1", "Config.cfg:1: syntax error\n"},
        {"a.\nb = 1", "Config.cfg:1: syntax error\n"},
        {"a.#c\nb = 1", "Config.cfg:1: syntax error\n"},
        {"a = { b. c = 1 }", "Config.cfg:1: '}' expected\n"},
        {"a[0] .b = 1", "Config.cfg:1: '=' or ':=' or '+=' or '-=' expected\nConfig.cfg:1: syntax error\n"},
        {"a.", "Config.cfg:1: syntax error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Qv::Config config;
        // An entry from before the load shows that a failure discards earlier content as well as
        // what the broken text added.
        config["kept"].setText("before");
        // Starts as the opposite of the expected result, so the check also proves that the helper
        // stored the outcome.
        bool ok = true;
        EXPECT_EQ(cfgLoad(config, c.text, &ok), c.messages);
        EXPECT_FALSE(ok);
        EXPECT_EQ(config.getCount(), 0); // emptied on failure
    }
}

// A statement without an operator is reported but does not fail the load.
TEST(ConfigFormat, MissingOperatorIsOnlyReported)
{
    Qv::Config config;
    bool ok = false;
    EXPECT_EQ(cfgLoad(config, "a b = 1\nc", &ok),
              "Config.cfg:1: '=' or ':=' or '+=' or '-=' expected\n"
              "Config.cfg:2: '=' or ':=' or '+=' or '-=' expected\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(cfgDump(config), "b = \"1\"\n");
}

TEST(ConfigFormat, OperatorsOnListsAndValues)
{
    Qv::Config config;
    // Adding to a text turns it into a list with the old value as first item.
    EXPECT_EQ(cfgLoad(config, "a = 1\na += 2"), "");
    EXPECT_EQ(cfgDump(config), "a = [ \"1\" \"2\" ]\n");
    // Removing an item leaves a list, even with one item or none left. It does not fall back to a
    // single value.
    cfgLoad(config, "a -= 1");
    EXPECT_EQ(cfgDump(config), "a = [ \"2\" ]\n");
    cfgLoad(config, "a -= 2");
    EXPECT_EQ(cfgDump(config), "a = [ ]\n"); // an empty list, not an empty value
    EXPECT_TRUE(config["a"].isList());

    Qv::Config c2;
    cfgLoad(c2, "a[2] = x");
    EXPECT_EQ(cfgDump(c2), "a = [ <empty> <empty> \"x\" ]\n");
    // Subtracting an equal structure, or a list holding just the same text, empties a single
    // value. The list [ 5 6 ] leaves u alone although it contains 5. Adding to the missing name v
    // stores a plain text and no list, and := simply keeps the last value.
    cfgLoad(c2, "s = { x = 1 }\ns -= { x = 1 }\nt = 5\nt -= [ 5 ]\nu = 5\nu -= [ 5 6 ]\nv += 7\nw := 1\nw := 2");
    EXPECT_EQ(cfgDump(c2), "a = [ <empty> <empty> \"x\" ]\ns = <empty>\nt = <empty>\nu = \"5\"\nv = \"7\"\nw = \"2\"\n");

    // "=" merges structures; other kinds are replaced.
    Qv::Config c3;
    // For a, the second statement adds x beside y and the third overwrites x in place, so y stays
    // first. Merging {} into c adds nothing and keeps q, whereas {} assigned over the text d
    // leaves an empty value.
    cfgLoad(c3, "a = { y = 2 }\na = { x = 1 }\na = { x = 3 }\nb = 1\nb = { z = 1 }\nc = { q = 1 }\nc = {}\nd = x\nd = {}");
    EXPECT_EQ(cfgDump(c3), "a = {\n  y = \"2\"\n  x = \"3\"\n}\nb = {\n  z = \"1\"\n}\nc = {\n  q = \"1\"\n}\nd = <empty>\n");

    // A text or structure value grows into a list with +=.
    Qv::Config c4;
    // The structure s becomes the first item of the new list. The value from {} contributes no
    // item, so e ends up with two items and not three.
    cfgLoad(c4, "s = { k = v }\ns += [ x ]\ne = {}\ne += [ 1 2 ]");
    EXPECT_EQ(cfgDump(c4), "s = [ {\n  k = \"v\"\n} \"x\" ]\ne = [ \"1\" \"2\" ]\n");
}

TEST(ConfigFormat, NamesWordsAndEscapes)
{
    Qv::Config config;
    // A colon may be part of a name, so "x:=5" without a space assigns to the name "x:", unlike "w
    // := 1" in the test above. In an unquoted word a backslash is an ordinary character, while in
    // quotes \x41 and \x7a become "A" and "z".
    EXPECT_EQ(cfgLoad(config, "x:=5\nq = \"line1\\nline2\"\nh = \"\\x41\\x7a\"\np = a-b+c_d.e:f/g\\h|i%j*k@l\n"), "");
    EXPECT_EQ(cfgText(config, "x:"), "5");
    EXPECT_EQ(cfgText(config, "q"), "line1\nline2");
    // Five characters, one real newline and five more make 11, so the escape was stored as a
    // single character.
    EXPECT_EQ(config.findValue("q").length(), 11);
    EXPECT_EQ(cfgText(config, "h"), "Az");
    EXPECT_EQ(cfgText(config, "p"), "a-b+c_d.e:f/g\\h|i%j*k@l");
    Qv::Config empty;
    EXPECT_EQ(cfgLoad(empty, "e = \"\""), "");
    // A quoted empty text counts as present: it is not null and has length zero, which lets
    // callers tell it from a missing name.
    EXPECT_FALSE(empty.findValue("e").isNull());
    EXPECT_EQ(empty.findValue("e").length(), 0);
}

TEST(ConfigFormat, Lookups)
{
    Qv::Config config;
    // Dotted names create the structures on the way, so b.c.d makes b and c without either being
    // written out.
    cfgLoad(config, "b.c.d = 5\nn = 42\nf = 2.5\nt = text\ne = {}\na.b = 1\nl = [ 1 ]");
    const std::string before = cfgDump(config);
    EXPECT_EQ(cfgText(config, "b.c.d"), "5");
    EXPECT_EQ(cfgText(config, "b.x"), "<null>");
    EXPECT_EQ(cfgText(config, "b.c"), "<null>"); // not text
    EXPECT_EQ(cfgText(config, "n.x"), "<null>"); // n is no structure
    // A path with an empty first part matches nothing and does not fall back to n.
    EXPECT_EQ(config.findConfigValue(".n"), nullptr);
    EXPECT_EQ(cfgText(config, "a.b"), "1");
    EXPECT_EQ(before, cfgDump(config)); // lookups change nothing

    int i = -1;
    float f = -1;
    config.getl("n", i);
    config.getl("f", f);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f, 2.5f);
    // A missing name leaves the variable as it was, so a caller can set a default before the call.
    config.getl("missing", i);
    EXPECT_EQ(i, 42);
    // A value that is present but unusable ends the program instead of keeping the default: first
    // a text that is no number, then a structure. The empty pattern accepts any output.
    EXPECT_DEATH(config.getl("t", i), "");
    EXPECT_DEATH(config.getl("b", i), "not text");

    EXPECT_EQ(config.subConfig("b")->findValue("c.d"), Qv::PureString("5"));
    // An unknown name is added as a structure without nodes, so the returned pointer can be filled
    // at once. An existing value of another kind is fatal, as the check on n shows.
    Qv::Config* added = config.subConfig("fresh");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getCount(), 0);
    EXPECT_TRUE(config["fresh"].isStruct());
    EXPECT_DEATH(config.subConfig("n"), "not a structure");

    const Qv::Config& constant = config;
    EXPECT_EQ(constant["b.c.d"].getText(), Qv::PureString("5"));
    // The constant operator cannot add a node, so a missing name is fatal. The non-constant one
    // below appends an empty value at the end, which means that merely reading through it can
    // change the configuration.
    EXPECT_DEATH(constant["nothing"], "missing");
    config["appended"];
    EXPECT_TRUE(config["appended"].isEmpty());
    EXPECT_EQ(config.getNode(config.getCount() - 1).name, Qv::PureString("appended"));

    // Items of lists and of single values.
    EXPECT_EQ(config["l"][0].getText(), Qv::PureString("1"));
    EXPECT_EQ(config["n"].getCount(), 1);
    // A single value acts as a list of one: its count is 1 and index 0 returns the value itself,
    // not a copy. Code that loops over items can thus treat both forms alike.
    EXPECT_EQ(&config["n"][0], &config["n"]);
    EXPECT_EQ(config["e"].getCount(), 0);
    EXPECT_DEATH(config["l"][1], "out of range");
}

TEST(ConfigFormat, MessagesFormat)
{
    Qv::TextFileMessages messages;
    messages.setFileName("table.cfg");
    messages.setLine(12);
    messages.add("syntax error");
    messages.setLine(0);
    messages.add("cannot open file");
    EXPECT_EQ(std::string(messages.getText().chars(), messages.getText().length()),
              "table.cfg:12: syntax error\ntable.cfg: cannot open file\n");
    messages.destroy();
    EXPECT_TRUE(messages.isEmpty());
}

TEST(ConfigFormat, CopiesAreDeep)
{
    Qv::Config config;
    cfgLoad(config, "a = { b = [ 1 { c = 2 } ] }");
    Qv::Config copy = config;
    EXPECT_TRUE(copy == config);
    // The path goes through a list index into a structure within it, so a copy that shared any
    // level would change the original too.
    cfgLoad(copy, "a.b[1].c = 3");
    EXPECT_FALSE(copy == config);
    // Null here because a.b is a list and not a text. The dump below is what proves the original
    // is unchanged.
    EXPECT_EQ(cfgText(config, "a.b"), "<null>");
    EXPECT_EQ(cfgDump(config), "a = {\n  b = [ \"1\" {\n    c = \"2\"\n  } ]\n}\n");
    Qv::ConfigValue value = config["a"];
    // The source is owned by the very value being overwritten, so its content must be taken over
    // before the old structure is released.
    value = value.getStruct()->findNode("b")->value; // assigned from inside itself
    EXPECT_EQ(value.getCount(), 2);
}

TEST(ConfigFormat, FileErrors)
{
    GlobalFiles files;
    zztest::TempDir dir;
    ProgramDirectory programDirectory(dir.path());
    // 0x80000000 is one more than the largest signed 32-bit number, and the load must stop at
    // opening.
    QvpTool::MemberDesc huge = member("huge.cfg", "a = 1");
    huge.verbatim = true;
    huge.verbatimSize = 0x80000000u;
    huge.verbatimFlags = 1;
    // 64 filler bytes claim to unpack to 5000. Size and opening succeed, so the fault shows at
    // reading, the third of the three stages that have their own message.
    QvpTool::MemberDesc broken = member("broken.cfg", std::string(64, '\xee'));
    broken.verbatim = true;
    broken.verbatimSize = 5000;
    broken.verbatimFlags = 1; // mode 1, but the bytes are no blocks
    writeBytes(dir.file("cfg.qvp"), pack({member("ok.cfg", "a = 1"), huge, broken}));

    struct Case {
        const char* name;
        const char* messages;
    };
    const Case cases[] = {
        {"cfg.qvp|missing.cfg", "cfg.qvp|missing.cfg: cannot get size of file\n"},
        {"missing.cfg", "missing.cfg: cannot get size of file\n"},
        {"cfg.qvp|huge.cfg", "cfg.qvp|huge.cfg: cannot open file\n"},
        {"cfg.qvp|broken.cfg", "cfg.qvp|broken.cfg: cannot read file\n"},
    };
    for (const Case& c : cases) {
        Qv::Config config;
        Qv::TextFileMessages messages;
        EXPECT_FALSE(config.eloadFromFile(c.name, messages));
        EXPECT_EQ(std::string(messages.getText().chars(), messages.getText().length()), c.messages);
    }
    // The failed opens and reads must also have given the package back.
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);

    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.loadFromFile("cfg.qvp|ok.cfg", messages));
    EXPECT_EQ(cfgText(config, "a"), "1");
    // loadFromFile ends the program where eloadFromFile returns false. Death checks run their
    // statement in a child process, so this one continues with its state unchanged.
    EXPECT_DEATH(config.loadFromFile("cfg.qvp|missing.cfg", messages), "");
    EXPECT_DEATH(config.loadFromFile("cfg.qvp|broken.cfg", messages), "");
}
