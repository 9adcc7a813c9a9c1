// The program's call reports: they reach the observer installed (in the
// test programs, the call record), nothing without one; and the record
// keeps the latest calls within its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/CallObserver.h"
#include "support/callrecord.h"

namespace {

std::vector<std::string> calls()
{
    std::vector<std::string> out;
    for (const Qv::String& call : zztest::recordedCalls())
        out.emplace_back(call.chars(), static_cast<size_t>(call.length()));
    return out;
}

class CallRecordTest : public ::testing::Test {
protected:
    void SetUp() override { zztest::clearRecordedCalls(); }
    void TearDown() override { zztest::installCallRecorder(); }
};

class Collector : public PlatformLib::CallObserver {
public:
    void OnCall(const Qv::PureString& text) override { texts.emplace_back(text.chars(), size_t(text.length())); }
    std::vector<std::string> texts;
};

TEST_F(CallRecordTest, ReportsReachTheInstalledObserverOnly)
{
    PlatformLib::ReportCall("first");
    EXPECT_EQ(calls(), std::vector<std::string>{"first"});

    Collector collector;
    PlatformLib::SetCallObserver(&collector);
    EXPECT_EQ(PlatformLib::GetCallObserver(), &collector);
    PlatformLib::ReportCall("second");
    PlatformLib::SetCallObserver(nullptr);
    PlatformLib::ReportCall("unheard");
    EXPECT_EQ(collector.texts, std::vector<std::string>{"second"});
    EXPECT_EQ(calls(), std::vector<std::string>{"first"});

    zztest::installCallRecorder();
    PlatformLib::ReportCall("third");
    EXPECT_EQ(calls(), (std::vector<std::string>{"first", "third"}));
}

TEST_F(CallRecordTest, CallRecordKeepsTheLatestCalls)
{
    const int total = zztest::kMaxRecordedCalls + 100;
    for (int i = 0; i < total; ++i) {
        const std::string text = "call " + std::to_string(i);
        zztest::recordCall(Qv::PureString(text.c_str(), Qv::s32(text.size())));
    }
    const std::vector<std::string> kept = calls();
    ASSERT_EQ(kept.size(), size_t(zztest::kMaxRecordedCalls));
    EXPECT_EQ(kept.front(), "call 100");
    EXPECT_EQ(kept.back(), "call " + std::to_string(total - 1));
    zztest::clearRecordedCalls();
    EXPECT_TRUE(calls().empty());
}

TEST_F(CallRecordTest, CallRecordKeepsLongTextsWholeAndDropsTheOldestForRoom)
{
    // Fifteen texts of 100,000 bytes, each of its own letter: the record's
    // 1 MiB of texts holds the latest ten, some of them across the end of
    // its storage; a text longer than all of it keeps its start alone.
    const size_t size = 100000;
    for (int i = 0; i < 15; ++i) {
        const std::string text(size, char('a' + i));
        zztest::recordCall(Qv::PureString(text.c_str(), Qv::s32(text.size())));
    }
    std::vector<std::string> kept = calls();
    ASSERT_EQ(kept.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kept[size_t(i)], std::string(size, char('f' + i))) << "call " << i;
    zztest::recordCall(Qv::PureString("short", 5));
    EXPECT_EQ(calls().back(), "short");

    const std::string huge = std::string(1u << 20, 'x') + "tail";
    zztest::recordCall(Qv::PureString(huge.c_str(), Qv::s32(huge.size())));
    kept = calls();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], huge.substr(0, 1u << 20));
    zztest::recordCall(Qv::PureString("after", 5));
    kept = calls();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], "after");
}

} // namespace
