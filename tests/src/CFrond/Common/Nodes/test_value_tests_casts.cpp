// Test nodes and type casts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Nodes/Casts.h"
#include "CFrond/Common/Nodes/Tests.h"
#include "support/logic/logicinterface.h"
#include "support/logic/logictext.h"

using zztest::call;
using zztest::callFloat;
using zztest::callInt;
using zztest::callText;

namespace {

// A node n of the type with three probes on "under", "over", "equals".
std::vector<std::string> testLines(const std::string& type, const std::string& kind, const std::string& limit)
{
    // The probes carry the same names as the signals, so an entry's node name tells which way the
    // comparison went.
    std::vector<std::string> lines = {"n = " + type + "('N')", "u = LogicProbe('under')", "o = LogicProbe('over')",
                                      "q = LogicProbe('equals')"};
    // An empty string leaves the node's own default limit in place. Other text is pasted into the
    // script as it is, so a string limit has to bring its own quotes, as in "'abd'".
    if (!limit.empty())
        lines.push_back("n.limit = " + limit);
    lines.push_back("n.connect('under', u, '" + kind + "')");
    lines.push_back("n.connect('over', o, '" + kind + "')");
    lines.push_back("n.connect('equals', q, '" + kind + "')");
    return lines;
}

} // namespace

TEST(ValueTests, IntAndFloatComparisons)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(18);
    ASSERT_TRUE(zztest::loadLogic(e, testLines("TestINT", "int", "")));
    // Without a limit the node compares against the unset marker LLONG_MIN, so that value itself
    // is "equals" and 0 is "over".
    callInt(e, "n", "test", LLONG_MIN);
    callInt(e, "n", "test", 0);
    callInt(e, "n", "setLimit", 5);
    callInt(e, "n", "test", 5);
    callInt(e, "n", "test", 2);
    // Reset drops the limit of 5 set through the slot and returns to the unset one, so testing 5
    // now gives "over" instead of "equals".
    e.Reset();
    callInt(e, "n", "test", 5);
    EXPECT_EQ(zztest::nodeSummary(log),
              "equals(-9223372036854775808), over(0), equals(5), under(2), over(5)");

    log.clear();
    zztest::TestLogicEngine f(18);
    ASSERT_TRUE(zztest::loadLogic(f, testLines("TestFLOAT", "float", "")));
    // The unset float limit is the lowest finite float, which leaves only minus infinity below it.
    // NaN is neither smaller nor larger than a limit and therefore ends up as "equals".
    for (float v : {-INFINITY, -3.4028235e38f, NAN, 0.0f})
        callFloat(f, "n", "test", v);
    callFloat(f, "n", "setLimit", 1.0f);
    // 0.99999994f is the nearest float below 1. It is under the limit, although the log's six
    // digits print it as 1.
    for (float v : {0.99999994f, 1.0f, NAN, -0.0f})
        callFloat(f, "n", "test", v);
    EXPECT_EQ(zztest::nodeSummary(log), "under(-inf), equals(-3.40282e+38), equals(nan), over(0), "
                                     "under(1), equals(1), equals(nan), under(-0)");
}

TEST(ValueTests, VoidMemberSignalsWithoutValue)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(18);
    ASSERT_TRUE(zztest::loadLogic(e, testLines("TestINT_VOID", "void", "3")));
    // The input is still an int and is compared with the limit 3; only the output drops the value,
    // which the log shows as empty brackets.
    callInt(e, "n", "test", 2);
    EXPECT_EQ(zztest::nodeSummary(log), "under()");
}

TEST(ValueTests, StringOrderIsOrdinal)
{
    struct Case {
        const char* limit;
        const char* value;
        const char* answer;
    };
    // The null rows use the default limit, which is "?": "!" has a lower character code, "A" a
    // higher one, and "?" itself is equal. The other rows show that a longer string follows its
    // own prefix and that capitals come before small letters, so "Z" is under "a".
    const Case cases[] = {
        {nullptr, "", "under"}, {nullptr, "!", "under"}, {nullptr, "?", "equals"}, {nullptr, "A", "over"},
        {"'abd'", "abc", "under"}, {"'abc'", "abcd", "over"}, {"'abc'", "ABC", "under"}, {"'a'", "Z", "under"},
    };
    for (const Case& c : cases) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(18);
        ASSERT_TRUE(zztest::loadLogic(e, testLines("TestSTR_BASE", "string", c.limit ? c.limit : "")));
        callText(e, "n", "test", c.value);
        ASSERT_EQ(log.size(), 1u);
        // The probe's name is compared instead of the value, because the value is just the input
        // passed on.
        EXPECT_EQ(log.entries()[0].node, c.answer) << c.value;
    }
}

TEST(ValueTests, LocalisedLimitFromLogicVersion18)
{
    zztest::TestInterfaceScope host;
    host->strings.setEnglish("KEY_A", "mango");
    host->strings.setEnglish("KEY_B", "zebra");
    for (int version : {17, 18}) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(version);
        ASSERT_TRUE(zztest::loadLogic(e, testLines("TestSTR", "string", "'KEY_A'")));
        callText(e, "n", "test", "mango");
        // KEY_B stands for "zebra", which would put "mango" under the limit. The version 18 result
        // is still "equals", so setLimit does not change the localised text being compared.
        callText(e, "n", "setLimit", "KEY_B");
        callText(e, "n", "test", "mango");
        // Version 17 compares with the raw key. "mango" is over both KEY_A and KEY_B, since a
        // small "m" has a higher code than a capital "K".
        if (version == 17)
            EXPECT_EQ(zztest::nodeSummary(log), "over(mango), over(mango)");
        else
            EXPECT_EQ(zztest::nodeSummary(log), "equals(mango), equals(mango)");
    }
}

TEST(ValueTests, LocalisedLimitWithoutHostUsesRawLimit)
{
    FRInterface* saved = FRInterface::m_Instance;
    // With no host there is no string table to look the key up in. Although version 18 normally
    // localises the limit, the raw text KEY_A is then used, and the same text as input gives
    // "equals".
    FRInterface::m_Instance = nullptr;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(18);
    ASSERT_TRUE(zztest::loadLogic(e, testLines("TestSTR_VOID", "void", "'KEY_A'")));
    callText(e, "n", "test", "KEY_A");
    FRInterface::m_Instance = saved;
    EXPECT_EQ(zztest::nodeSummary(log), "equals()");
}

// ---------------------------------------------------------------------------

TEST(ValueCasts, TriggersAndNumberConversions)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(
        e, {"a = VOID2BOOL('A')", "b = BOOL2VOID('B')", "c = FLOAT2INT('C')", "d = Cast_FLOAT_INT('D')",
            "g = Cast_INT_FLOAT('G')", "h = Cast_STRING_VOID('H')", "p = LogicProbe('p')",
            "t = LogicProbe('t')", "r = LogicProbe('r')", "a.connect('out', p, 'bool')",
            "b.connect('true', t, 'void')", "b.connect('false', p, 'void')", "c.connect('trunc', t, 'int')",
            "c.connect('round', r, 'int')", "d.connect('signal', p, 'int')", "g.connect('signal', p, 'float')",
            "h.connect('signal', t, 'void')"}));
    call(e, "a", "true");
    call(e, "a", "false");
    const bool no = false;
    call(e, "b", "boolean", no);
    EXPECT_EQ(zztest::nodeSummary(log), "p(true), p(false), p()");
    log.clear();
    // trunc cuts toward zero. round adds 0.5 and then cuts, so 2.5 gives 3 but -2.7 gives -2,
    // because -2.2 is cut to -2. Inputs beyond the 32-bit range stop at its ends, and NaN gives 0
    // on both outputs.
    for (float x : {2.5f, -2.5f, -2.7f, -0.7f, 3.0e9f, -3.0e9f, NAN})
        callFloat(e, "c", "input", x);
    EXPECT_EQ(zztest::nodeSummary(log), "t(2), r(3), t(-2), r(-2), t(-2), r(-2), t(0), r(0), "
                                     "t(2147483647), r(2147483647), t(-2147483648), r(-2147483648), t(0), r(0)");
    log.clear();
    // This cast rounds to the nearest integer with halves going away from zero, so -2.5 gives -3
    // here and not the -2 of FLOAT2INT. Its limit is the 64-bit range, as 1.0e30f shows.
    for (float x : {2.5f, -2.5f, -0.4f, 1.0e30f})
        callFloat(e, "d", "cast", x);
    // 16777217 is 2 to the power 24 plus 1, the first positive integer a float can't hold exactly.
    // The log prints only six digits of the result.
    callInt(e, "g", "cast", 16777217);
    callText(e, "h", "cast", "x");
    EXPECT_EQ(zztest::nodeSummary(log), "p(3), p(-3), p(0), p(9223372036854775807), p(1.67772e+07), t()");
}

TEST(ValueCasts, UnsetDataBecomesZeroUpToLogicVersion6)
{
    // Neither node is given any data. Version 6 sends 0 for both, while version 8 passes on the
    // unset markers themselves, LLONG_MIN and the lowest finite float.
    for (int version : {6, 8}) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(version);
        ASSERT_TRUE(zztest::loadLogic(e, {"i = Cast_VOID_INT('I')", "f = Cast_VOID_FLOAT('F')", "p = LogicProbe('p')",
                                      "i.connect('signal', p, 'int')", "f.connect('signal', p, 'float')"}));
        call(e, "i", "cast");
        call(e, "f", "cast");
        if (version == 6)
            EXPECT_EQ(zztest::nodeSummary(log), "p(0), p(0)");
        else
            EXPECT_EQ(zztest::nodeSummary(log), "p(-9223372036854775808), p(-3.40282e+38)");
    }
}

TEST(ValueCasts, IntFormatTable)
{
    struct Case {
        int version;
        const char* format;
        long long value;
        const char* text;
    };
    // Without a format the number is padded to three places. Zeros are filled in ahead of the
    // minus sign, so -42 with %05d gives 00-42. The letter after the width does not matter, and it
    // may even be missing at the end of the text, but a lone % is kept as it is. Version 7
    // replaces only the first placeholder, version 8 every one.
    const Case cases[] = {
        {8, nullptr, 5, "  5"},
        {8, nullptr, 1234, "1234"},
        {8, nullptr, -7, " -7"},
        {8, "Score: %05d", -42, "Score: 00-42"},
        {8, "%-4d|", 7, "7   |"},
        {8, "100%%", 1, "100%"},
        {8, "%", 1, "%"},
        {8, "abc", 1, "abc"},
        {8, "%3x|%3q", 9, "  9|  9"},
        {8, "%d/%d", 3, "3/3"},
        {7, "%d/%d", 3, "3/%d"},
        {8, "end %4", 12, "end   12"},
        {8, "%99999d", 1, nullptr}, // capped at the composed text's size
    };
    for (const Case& c : cases) {
        zztest::TestInterfaceScope host;
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(c.version);
        std::vector<std::string> lines = {"n = Cast_INT_STRING('N')", "p = LogicProbe('p')",
                                          "n.connect('signal', p, 'string')"};
        if (c.format)
            lines.push_back(std::string("n.formating = \"") + c.format + "\"");
        ASSERT_TRUE(zztest::loadLogic(e, lines));
        callInt(e, "n", "cast", c.value);
        ASSERT_EQ(log.size(), 1u);
        // The row without an expected text asks for a width of 99999. Only the length is checked
        // there: the result stops at 1024 characters.
        if (c.text)
            EXPECT_EQ(log.entries()[0].value, c.text) << c.format;
        else
            EXPECT_EQ(log.entries()[0].value.size(), 1024u);
    }
}

TEST(ValueCasts, FloatFormatsThroughTheStringTable)
{
    struct Case {
        int version;
        const char* format;  // the property's label
        const char* display; // its localised text (none: no entry)
        float value;
        const char* text;
    };
    // The label is the key and its localised text is the format that gets applied, so "%0.0f
    // points" turns 7.6 into "8 points". Up to version 7 only the first placeholder is filled.
    // Conversions that do not print a float, such as %s, %n or %*d, stay in the text unchanged, as
    // does an unfinished %0.2. A label outside the list gives empty text.
    const Case cases[] = {
        {8, nullptr, nullptr, 3.14159f, "3.14"},
        {8, nullptr, nullptr, 2.5f, "2.50"},
        {8, "%0.1f", nullptr, 12.34f, "12.3"},
        {8, "%0.0f", "%0.0f points", 7.6f, "8 points"},
        {8, "%0.1f", "%0.1f / %0.2f", 1.5f, "1.5 / 1.50"},
        {7, "%0.1f", "%0.1f / %0.2f", 1.5f, "1.5 / %0.2f"},
        {6, "%0.1f", "%0.1f / %0.2f", 1.5f, "1.5 / %0.2f"},
        {8, "%0.1f", "%s%nf", 1.5f, "%s%nf"},
        {8, "%0.1f", "x %*d %0.2", 1.5f, "x %*d %0.2"},
        {8, "%0.1f", "%+08.3lf|%e", 1.5f, "+001.500|1.500000e+00"},
        {8, "bad", nullptr, 1.5f, ""},
    };
    for (const Case& c : cases) {
        zztest::TestInterfaceScope host;
        // When no entry is added, the label itself serves as the format, so "%0.1f" still prints
        // 12.34 as 12.3.
        if (c.display)
            host->strings.setLocal(c.format, c.display);
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(c.version);
        std::vector<std::string> lines = {"n = Cast_FLOAT_STRING('N')", "p = LogicProbe('p')",
                                          "n.connect('signal', p, 'string')"};
        if (c.format)
            lines.push_back(std::string("n.formating = \"") + c.format + "\"");
        // The script with the label "bad" must load as well; the unknown label shows only later,
        // as empty output from the cast.
        ASSERT_TRUE(zztest::loadLogic(e, lines));
        callFloat(e, "n", "cast", c.value);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.entries()[0].value, c.text) << c.version << " " << (c.display ? c.display : "");
    }
}

TEST(ValueCasts, FloatFormatProvider)
{
    FRFloatFormatPVP provider;
    EXPECT_EQ(provider.GetSignature(), "ucs2");
    EXPECT_EQ(provider.GetDefinition(0), "StringListProvider([\"%0.2f\", \"%0.1f\", \"%0.0f\"])");
    EXPECT_EQ(provider.ToString(nullptr, FloatFormatList::GetValue(2)), "\"%0.0f\"");
    EXPECT_EQ(provider.ToString(nullptr, FRUcs2()), "None");
    // Three decimals are not among the listed formats. Parsing then returns an empty string and
    // leaves the provider's error flag set.
    const FRUcs2 bad = provider.ParseValue(nullptr, Qv::PureString("%0.3f"));
    EXPECT_TRUE(bad.IsEmpty());
    EXPECT_TRUE(provider.HasError());

    // A format is stored as one byte, its position in the list. "%0.1f" is written as 01, and an
    // empty value as FF.
    RCOReference<DataBuffer> buffer = zztest::bufferFromHex("00 00 00");
    DataBufferIOHandler writer(buffer);
    provider.SaveValue(writer, FloatFormatList::GetValue(1), 0);
    provider.SaveValue(writer, FRUcs2(), 0);
    EXPECT_EQ(zztest::hexBytes(buffer, 2), "01 FF");
    // 02 loads the third entry. FF must clear the value left over from that load, and 07, which
    // lies beyond the three entries, must load as empty too.
    RCOReference<DataBuffer> stored = zztest::bufferFromHex("02 ff 07");
    DataBufferIOHandler reader(stored);
    FRUcs2 value;
    provider.LoadValue(nullptr, reader, value, 0);
    EXPECT_TRUE(value == FloatFormatList::GetValue(2));
    provider.LoadValue(nullptr, reader, value, 0);
    EXPECT_TRUE(value.IsEmpty());
    provider.LoadValue(nullptr, reader, value, 0);
    EXPECT_TRUE(value.IsEmpty());
}

TEST(ValueCasts, VoidStringIsLocalised)
{
    zztest::TestInterfaceScope host;
    host->strings.setEnglish("HELLO", "Hello");
    host->strings.setLocal("HELLO", "Hallo");
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"n = Cast_VOID_STRING('N')", "p = LogicProbe('p')",
                                  "n.connect('signal', p, 'string')", "n.data = \"HELLO\""}));
    call(e, "n", "cast");
    // The same node gives "Hallo" before this call and "Hello" after it, so the key is looked up
    // at each cast and not once at loading.
    e.SetLocalizedText(false);
    call(e, "n", "cast");
    EXPECT_EQ(zztest::nodeSummary(log), "p(Hallo), p(Hello)");
}

TEST(ValueCasts, PointText)
{
    zztest::TestInterfaceScope host;
    host->strings.setEnglish("Million", "Million");
    host->strings.setEnglish("Million_s", "millions");
    host->strings.setLocal("Million_s", "миллионов");
    struct Case {
        long long value;
        bool upper;
        bool local;
        const char* text;
    };
    // Whole millions use the word from the string table, "Million" for one and the "Million_s"
    // entry for 3. 2500000 is not a whole multiple and is printed with commas instead. The value
    // is read as unsigned, so -1 becomes 18,446,744,073,709,551,615. upperCase affects the English
    // word, but the Cyrillic one is expected to stay as it is.
    const Case cases[] = {
        {0, false, false, "0"},
        {1000000, false, false, "1 Million"},
        {3000000, false, false, "3 millions"},
        {2500000, false, false, "2,500,000"},
        {999, false, false, "999"},
        {1000, false, false, "1,000"},
        {-1, false, false, "18,446,744,073,709,551,615"},
        {3000000, true, false, "3 MILLIONS"},
        {3000000, true, true, "3 миллионов"},
    };
    for (const Case& c : cases) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(8);
        ASSERT_TRUE(zztest::loadLogic(e, {"n = Point2Str('N')", "p = LogicProbe('p')", "n.connect('str', p, 'string')",
                                      std::string("n.upperCase = ") + (c.upper ? "True" : "False")}));
        // The text language is an engine setting, separate from the node's upperCase property, and
        // has to be chosen before the call that builds the text.
        e.SetLocalizedText(c.local);
        callInt(e, "n", "point", c.value);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.entries()[0].value, c.text) << c.value;
    }
}
