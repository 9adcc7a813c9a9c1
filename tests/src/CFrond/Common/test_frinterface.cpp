// The host interface, the score text and the profiler bracket.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRProfiler.h"
#include "CFrond/Common/Point2Str.h"
#include "base/bigtime.h"
#include "support/logic/logicengine.h"
#include "support/logic/logicinterface.h"

namespace {

using zztest::TestInterfaceScope;
using zztest::utf8Of;

// A component whose registered name is chosen per object, while the static name is the one the
// templated lookup asks for. It keeps only the pointer, so the text has to outlive it.
class IfaceComponent : public FRComponentInterface {
public:
    explicit IfaceComponent(const char* type) : m_type(type) {}
    FRStr GetComponentInterfaceType() override { return FRStr::Ref(m_type); }
    static const char* StaticComponentInterfaceType() { return "OSBInterface"; }

private:
    const char* m_type;
};

TEST(FRInterfaceTest, IsTheProcessWideInstance)
{
    TestInterfaceScope host;
    EXPECT_EQ(FRInterface::m_Instance, &*host);
    // A second creation keeps the instance.
    FRInterface::CreateInterface<zztest::TestLogicInterface>();
    EXPECT_EQ(FRInterface::m_Instance, &*host);
    EXPECT_FLOAT_EQ(host->GetNominalFrameRate(), 60.0f);
}

TEST(FRInterfaceTest, ClockFollowsSetTimeAndResetTime)
{
    // The host's clock is compared with the uptime further down, so the counter has to be running
    // first.
    Qv::BigTime::initializeUptimeCounter();
    TestInterfaceScope host;
    host->SetTime(5.0f);
    const float t = host->GetTime();
    EXPECT_GE(t, 5.0f);
    // The clock keeps running from the value it was set to, so the checks allow a range; half a
    // second leaves room for a slow machine.
    EXPECT_LT(t, 5.5f);
    host->SetTime(1000.0f);
    EXPECT_GE(host->GetTime(), 1000.0f);
    EXPECT_LT(host->GetTime(), 1000.5f);
    // After this the clock shows the uptime. Reading it between two uptime samples bounds it
    // however long the calls take, and the extra millisecond covers float rounding.
    host->ResetTime();
    Qv::BigTime before;
    before.setToUptime();
    const float uptime = host->GetTime();
    Qv::BigTime after;
    after.setToUptime();
    EXPECT_GE(uptime, before.toFloatSeconds() - 0.001f);
    EXPECT_LE(uptime, after.toFloatSeconds() + 0.001f);
}

TEST(FRInterfaceTest, SwallowsWhatIsWrittenToIt)
{
    TestInterfaceScope host;
    Qv::OutputStream& stream = *host;
    char bytes[100] = {};
    // The full count is reported as written, yet the position stays at 0: the data is accepted and
    // dropped.
    EXPECT_EQ(stream.writeRaw(bytes, 100), 100);
    stream.writeSafe(bytes, 100);
    stream.fill('x', 5000);
    EXPECT_EQ(stream.position(), 0);
    stream.close();
}

TEST(FRInterfaceTest, BaseAnswers)
{
    // The base class's own answers, seen through a host that keeps them.
    struct PlainHost : FRInterface {
        // Overrides just the text lookups, each giving an empty text, so everything else asked
        // below is answered by the base class. The counters show which lookups the base makes by
        // itself.
        FRUcs2 GetString(const Qv::PureString&, const Qv::PureString& key, bool) override
        {
            ++asked;
            lastKey.assign(key.chars(), size_t(key.length()));
            return FRUcs2();
        }
        FRUcs2 GetStringU16(const Qv::PureString&, const Qv::PureUcs2&, bool) override
        {
            ++askedU16;
            return FRUcs2();
        }
        FRUcs2 GetEngString(const Qv::PureString&, const Qv::PureString&) override { return FRUcs2(); }
        FRUcs2 GetEngStringU16(const Qv::PureString&, const Qv::PureUcs2&) override { return FRUcs2(); }
        int asked = 0;
        int askedU16 = 0;
        std::string lastKey;
    } plain;
    EXPECT_EQ(plain.GetControlMethod(), 2);
    EXPECT_TRUE(plain.IsLocalizationEnabled());
    EXPECT_TRUE(plain.IsFreeViewEnabled());
    plain.OnPlayerChange(2);
    // Registering a text means asking for it once and dropping the answer. The 8-bit and the
    // 16-bit forms each go to their own lookup.
    plain.RegisterString("Section", "Key");
    EXPECT_EQ(plain.asked, 1);
    EXPECT_EQ(plain.lastKey, "Key");
    const Qv::u16 key[] = {'K'};
    plain.RegisterStringU16("Section", Qv::PureUcs2(key, 1));
    EXPECT_EQ(plain.askedU16, 1);
    // No text: the separator is ',' and it is asked for once.
    EXPECT_EQ(plain.GetScoreSeparatorChar(), Qv::u16(','));
    EXPECT_EQ(plain.GetScoreSeparatorChar(), Qv::u16(','));
    // One request came from RegisterString and one from the first separator call. The second
    // separator call adds none, even though the answer was empty.
    EXPECT_EQ(plain.asked, 2);
    EXPECT_EQ(plain.lastKey, "Score_Separator_Char");
    // Constructing a host does not make it the process-wide instance.
    EXPECT_NE(FRInterface::m_Instance, &plain);
}

TEST(FRInterfaceTest, ScoreSeparatorFromTheStringTable)
{
    struct Case {
        const char* text; // null: no such key
        Qv::u16 expected;
    };
    // A missing key, an empty text and a pair of quotes all fall back to the comma. The last case
    // is the UTF-8 form of U+00A0 and has to give that one unit, not its first byte.
    const Case cases[] = {{".", '.'}, {nullptr, ','}, {"''", ','}, {"", ','}, {"\xC2\xA0", 0xA0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        // Each case needs a new host, because a host keeps the first separator it finds.
        TestInterfaceScope host;
        if (c.text)
            host->strings.setEnglish("Score_Separator_Char", c.text);
        EXPECT_EQ(host->GetScoreSeparatorChar(), c.expected);
        // Kept for the run, even when the language changes.
        host->strings.setEnglish("Score_Separator_Char", ";");
        EXPECT_EQ(host->GetScoreSeparatorChar(), c.expected);
    }
}

TEST(FRInterfaceTest, ComponentInterfaces)
{
    // The host hands back the very addresses it was given. The components are declared after it
    // and are destroyed first, so an entry left registered would point to a dead object.
    TestInterfaceScope host;
    IfaceComponent osb("OSBInterface");
    IfaceComponent buy("BuyExtraBallInterface");
    IfaceComponent second("OSBInterface");
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("OSBInterface")), nullptr);

    host->RegisterComponentInterface(&buy);
    host->RegisterComponentInterface(&osb);
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("OSBInterface")), &osb);
    EXPECT_EQ(host->GetComponentInterface<IfaceComponent>(), &osb);
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("BuyExtraBallInterface")), &buy);
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("UpgradeProgressInterface")), nullptr);

    // Two under one name: each unregisters its own entry only.
    host->RegisterComponentInterface(&second);
    FRComponentInterface* either = host->GetComponentInterface(FRStr::Ref("OSBInterface"));
    // Either one is accepted, so which of two equal names is found first is not fixed here.
    EXPECT_TRUE(either == &osb || either == &second);
    host->UnregisterComponentInterface(&osb);
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("OSBInterface")), &second);
    host->UnregisterComponentInterface(&osb); // not registered any more: nothing
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("OSBInterface")), &second);
    host->UnregisterComponentInterface(&second);
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("OSBInterface")), nullptr);
    host->UnregisterComponentInterface(&buy);
    EXPECT_EQ(host->GetComponentInterface(FRStr::Ref("BuyExtraBallInterface")), nullptr);
}

// ---------------------------------------------------------------------------
// Point2Str

TEST(FRPoint2Str, ScoreTexts)
{
    struct Case {
        unsigned long long points;
        bool millions;
        const char* separator; // the string table's "Score_Separator_Char"
        const char* expected;
    };
    // The word form is used only for whole millions: 1,500,000 keeps its digits, and so does 0.
    // The count is grouped as well, so 2,000,000,000,000 gives "2,000,000 millions". Exactly one
    // million takes the singular key. The last value is the largest 64-bit number, with 20 digits
    // and 6 separators.
    const Case cases[] = {
        {0, false, ",", "0"},
        {0, true, ",", "0"},
        {999, false, ",", "999"},
        {1000, false, ",", "1,000"},
        {1234567, false, ",", "1,234,567"},
        {1234567, false, ".", "1.234.567"},
        {100000, false, ",", "100,000"},
        {5000000, true, ",", "5 millions"},
        {1000000, true, ",", "1 million"},
        {1500000, true, ",", "1,500,000"},
        {5000000, false, ",", "5,000,000"},
        {2000000000000ull, true, ",", "2,000,000 millions"},
        {18446744073709551615ull, false, ",", "18,446,744,073,709,551,615"},
    };
    zztest::TestLogicEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TestInterfaceScope host;
        host->strings.setEnglish("Score_Separator_Char", c.separator);
        host->strings.setEnglish("Million", "million");
        host->strings.setEnglish("Million_s", "millions");
        EXPECT_EQ(utf8Of(Point2Str(&engine, c.points, c.millions).View()), c.expected);
    }
}

TEST(FRPoint2Str, SuffixLanguageFollowsBothSwitches)
{
    zztest::TestLogicEngine engine;
    TestInterfaceScope host;
    host->strings.setEnglish("Million_s", "millions");
    host->strings.setLocal("Million_s", "Millionen");
    EXPECT_EQ(utf8Of(Point2Str(&engine, 3000000, true).View()), "3 Millionen");
    // The local text needs both the engine's switch and the host's. With either one off, the
    // English text is used.
    engine.SetLocalizedText(false);
    EXPECT_EQ(utf8Of(Point2Str(&engine, 3000000, true).View()), "3 millions");
    engine.SetLocalizedText(true);
    host->strings.setLocalizationEnabled(false);
    EXPECT_EQ(utf8Of(Point2Str(&engine, 3000000, true).View()), "3 millions");
    EXPECT_EQ(host->strings.requests().back().first, "Point2Str");

    // An empty suffix adds nothing; an overlong one is cut to the buffer.
    host->strings.setEnglish("Million", "");
    EXPECT_EQ(utf8Of(Point2Str(&engine, 1000000, true).View()), "1");
    host->strings.setEnglish("Million", std::string(300, 'm'));
    const FRUcs2 longText = Point2Str(&engine, 1000000, true);
    // The text stops at 127 units: "1 " takes two and 125 of the 300 letters follow.
    EXPECT_EQ(longText.GetLength(), 127u);
    EXPECT_EQ(utf8Of(longText.View()), "1 " + std::string(125, 'm'));
}

// ---------------------------------------------------------------------------
// The profiler bracket

TEST(FRProfilerTest, NotesTheHostTimeAndLabel)
{
    TestInterfaceScope host;
    host->SetTime(42.0f);
    FRProfiler::Start("Loading", false);
    EXPECT_TRUE(FRProfiler::IsRunning());
    EXPECT_STREQ(FRProfiler::GetLabel(), "Loading");
    // The start time is read from the host's running clock, so it may be slightly above the 42
    // that was set.
    EXPECT_GE(FRProfiler::GetStartTime(), 42.0f);
    EXPECT_LT(FRProfiler::GetStartTime(), 43.0f);
    FRProfiler::Stop("Loaded", 7);
    EXPECT_FALSE(FRProfiler::IsRunning());
    {
        // The object starts the profiler when it is built and stops it when the block ends.
        FRProfileScope scope("Scoped");
        EXPECT_TRUE(FRProfiler::IsRunning());
    }
    EXPECT_FALSE(FRProfiler::IsRunning());
}

} // namespace

namespace {

TEST(FRPoint2Str, WithoutAHostUsesCommaAndNoSuffix)
{
    zztest::TestLogicEngine engine;
    // The instance is put back before the results are checked, since later code in the process
    // depends on it. That is why the answers are first collected in locals.
    FRInterface* host = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    const std::string plain = utf8Of(Point2Str(&engine, 1234567, false).View());
    const std::string millions = utf8Of(Point2Str(&engine, 7000000, true).View());
    FRProfiler::Start("No host");
    const float start = FRProfiler::GetStartTime();
    FRProfiler::Stop();
    FRInterface::m_Instance = host;
    EXPECT_EQ(plain, "1,234,567");
    // The number is still divided by a million; only the word is missing, as no host can supply
    // it.
    EXPECT_EQ(millions, "7");
    // With no host clock to read, the start time is 0.
    EXPECT_EQ(start, 0.0f);
}

} // namespace
