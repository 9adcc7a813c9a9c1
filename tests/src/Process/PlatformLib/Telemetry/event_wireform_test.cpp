// Telemetry events: their parameters, their wire form byte for byte, their
// numbers and time stamps, and what the service's recording hook reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "support/telemetryevents.h"

using PlatformLib::GameServerEvent;
using PlatformLib::GameServerEventRecord;
using PlatformLib::GameServerEventType;
using PlatformLib::GameServerEventValue;
using PlatformLib::GameServerTelemetry;
using PlatformLib::GSEParam;
using PlatformLib::GSEParamText;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;

// Helpers named apart from the other telemetry tests (one unity build).
namespace eventtest {

// The id has more than 16 bits on purpose: the wire form carries only 0x2345 of 0x12345, while a
// recorded event is expected to keep the whole id. Being a local static, the type is made on first
// use and then shared by the tests here, so its event numbers run on from one test to the next.
const GameServerEventType& PlainType()
{
    static const GameServerEventType type(0x12345, Qv::PureString("EV_Plain"), Qv::PureString("Test"));
    return type;
}

// A second type beside PlainType, so that a test can tell a count per type from one count over all
// events.
const GameServerEventType& OtherType()
{
    static const GameServerEventType type(77, Qv::PureString("EV_Other"), Qv::PureString("Test"));
    return type;
}

std::string Bytes(const WriteBuffer& b)
{
    // The length is passed because wire bytes contain zeros; building from the pointer alone would
    // stop at the first one.
    return std::string(b.GetData(), size_t(b.GetLength()));
}

// The wire form of one parameter alone.
std::string WireOf(const GSEParam& p)
{
    WriteBuffer out;
    p.Write(out);
    return Bytes(out);
}

// The events the hook kept since the last Record().
Qv::DynamicArray<GameServerTelemetry::RecordedEvent> Recorded()
{
    return GameServerTelemetry::Get()->GetRecordedEvents();
}

// Recording starts before each test and the kept events are dropped after it, so the indexes into
// Recorded() start at 0 in each test. The plain TEST cases that build events make the same two
// calls themselves.
class TelemetryEvents : public ::testing::Test {
protected:
    void SetUp() override { zztest::RecordTelemetryEvents(); }
    void TearDown() override { GameServerTelemetry::Get()->ClearRecordedEvents(); }
};


// The values are named locals because a GSEParam points at its value instead of copying it; a
// temporary would be gone before the loop reads the table.
TEST(TelemetryEventParam, HandlersGiveTypeSizeSubValuesAndWireBytes)
{
    const long long big = 0x0102030405060708LL;
    // A 32-bit integer goes out in the same eight bytes as a 64-bit one, sign extended: -2 becomes
    // seven FF bytes and FE.
    const int small = -2;
    const float half = 2.5f;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double wide = 0.5;
    const bool yes = true;
    const bool no = false;
    const Qv::String text("ab");
    const Qv::PureString empty;
    const char literal[] = "No data !";
    const char* pointer = "xyz";
    // A null pointer counts as a present, empty text (type byte and a zero length, 3 bytes). Only
    // a default-made GSEParam is absent.
    const char* none = nullptr;
    struct Case {
        const char* name;
        GSEParam param;
        int type;
        int size;
        std::string wire;
    };
    // Sizes include the leading type byte: 1 + 8 for integers, 1 + 4 for floats, 1 + 1 for bools,
    // 1 + 2 + length for texts. Integers and text lengths go out high byte first, floats low byte
    // first: 2.5f is 0x40200000 and is written 00 00 20 40. Texts report type 2 but write the byte
    // 4. The literals are split before "ab" because a hex escape takes in every hex digit that
    // follows, and the explicit lengths keep the zero bytes.
    const Case cases[] = {
        {"int64", GSEParam(big), 0, 9, std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9)},
        {"int", GSEParam(small), 0, 9, std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 9)},
        {"float", GSEParam(half), 1, 5, std::string("\x01\x00\x00\x20\x40", 5)},
        {"infinity", GSEParam(inf), 1, 5, std::string("\x01\x00\x00\x00\x00", 5)},
        {"nan", GSEParam(nan), 1, 5, std::string("\x01\x00\x00\x00\x00", 5)},
        {"double", GSEParam(wide), 1, 5, std::string("\x01\x00\x00\x00\x3F", 5)},
        {"true", GSEParam(yes), 3, 2, std::string("\x03\x01", 2)},
        {"false", GSEParam(no), 3, 2, std::string("\x03\x00", 2)},
        {"string", GSEParam(text), 2, 5, std::string("\x04\x00\x02" "ab", 5)},
        {"empty", GSEParam(empty), 2, 3, std::string("\x04\x00\x00", 3)},
        {"literal", GSEParam(literal), 2, 12, std::string("\x04\x00\x09" "No data !", 12)},
        {"pointer", GSEParam(pointer), 2, 6, std::string("\x04\x00\x03" "xyz", 6)},
        {"null pointer", GSEParam(none), 2, 3, std::string("\x04\x00\x00", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.param.IsPresent());
        EXPECT_EQ(c.param.GetType(), c.type);
        EXPECT_EQ(c.param.GetSize(), c.size);
        EXPECT_EQ(c.param.GetEventParamNum(), 1);
        EXPECT_EQ(WireOf(c.param), c.wire);
    }
    // An absent parameter adds nothing to the size, the sub-value count or the bytes, so leaving
    // one out of an event needs no marker on the wire.
    const GSEParam absent;
    EXPECT_FALSE(absent.IsPresent());
    EXPECT_EQ(absent.GetSize(), 0);
    EXPECT_EQ(absent.GetEventParamNum(), 0);
    EXPECT_EQ(WireOf(absent), "");
}

TEST(TelemetryEventParam, ALongTextGoesOutWithItsFirst65535Bytes)
{
    // The length field has 16 bits, so 65535 (FF FF) is the longest text it can describe. Of the
    // 70000 characters 65535 go out, and with the three leading bytes that makes 65538. GetSize()
    // has to give the cut size as well, or it would disagree with what Write() produces.
    const std::string long_(70000, 'q');
    const Qv::PureString text(long_.data(), Qv::s32(long_.size()));
    const GSEParam p(text);
    EXPECT_EQ(p.GetSize(), 65535 + 3);
    const std::string wire = WireOf(p);
    ASSERT_EQ(wire.size(), 65538u);
    EXPECT_EQ(wire.substr(0, 3), std::string("\x04\xFF\xFF", 3));

    // Its text for logs stops at 1024 characters.
    GSEParamText shown;
    p.ToString(shown);
    EXPECT_EQ(shown.length(), 1024);
}

TEST(TelemetryEventParam, TextsForLogs)
{
    const long long n = -42;
    const bool yes = true;
    const bool no = false;
    const char literal[] = "hello";
    struct Case {
        GSEParam param;
        const char* text;
    };
    const Case cases[] = {{GSEParam(n), "-42"}, {GSEParam(yes), "True"}, {GSEParam(no), "False"},
                          {GSEParam(literal), "hello"}, {GSEParam(), ""}};
    for (const Case& c : cases) {
        GSEParamText shown;
        c.param.ToString(shown);
        EXPECT_EQ(shown, c.text);
    }
}

TEST(TelemetryEventParam, ACharacterArrayStopsAtItsFirstZeroOrItsEnd)
{
    const char padded[8] = {'a', 'b', 0, 'x', 'x', 'x', 'x', 'x'};
    const char full[3] = {'a', 'b', 'c'}; // no terminator: never read past the array
    // Two characters before the first zero plus three leading bytes give 5; the x characters
    // behind the zero are not counted.
    EXPECT_EQ(GSEParam(padded).GetSize(), 5);
    EXPECT_EQ(WireOf(GSEParam(full)), std::string("\x04\x00\x03" "abc", 6));
}

TEST(TelemetryEventWire, HeadSubValueCountAndParametersByteForByte)
{
    zztest::RecordTelemetryEvents();
    const long long id = 5;
    const char text[] = "hi";
    // (int, absent, text): two parameters, the text right after the integer.
    GameServerEvent event(PlainType(), id, GSEParam(), text);
    // The absent middle argument takes no slot: the count is 2, not 3.
    ASSERT_EQ(event.GetCount(), 2);
    // The head is 15 bytes: 2 for the type id, 4 for the number, 8 for the stamp and 1 for the
    // sub-value count. The integer adds 9 and the text "hi" adds 5.
    EXPECT_EQ(event.GetDataSize(), 15 + 9 + 5);

    WriteBuffer out;
    // Number and stamp are given by hand here, so the bytes depend on neither the type's counter
    // nor the clock. The negative stamp goes out in two's complement, high byte first, and so ends
    // in 78, not 88.
    event.Write(0x01020304u, -0x1122334455667788LL, out);
    const std::string expected = std::string("\x23\x45"             // low 16 bits of the type id
                                             "\x01\x02\x03\x04"     // number
                                             "\xEE\xDD\xCC\xBB\xAA\x99\x88\x78" // stamp
                                             "\x02"                 // sub-values
                                             "\x00\x00\x00\x00\x00\x00\x00\x00\x05"
                                             "\x04\x00\x02" "hi",
                                             15 + 9 + 5);
    EXPECT_EQ(Bytes(out), expected);

    // No parameters: the head alone with count 0.
    const GameServerEvent bare{OtherType()};
    EXPECT_EQ(bare.GetDataSize(), 15);
    WriteBuffer head;
    bare.Write(0, 0, head);
    ASSERT_EQ(head.GetLength(), 15);
    // Offset 14 is the last byte of the head, the sub-value count.
    EXPECT_EQ(head.GetData()[14], 0);
    GameServerTelemetry::Get()->ClearRecordedEvents();
}

TEST(TelemetryEventWire, TheArrayFormSkipsAbsentEntriesAndTakesAtMostTwenty)
{
    zztest::RecordTelemetryEvents();
    long long values[25];
    GSEParam list[25];
    for (int i = 0; i < 25; ++i) {
        values[i] = i;
        // Entries 1, 6, 11, 16 and 21 are absent, the other twenty are present.
        list[i] = (i % 5 == 1) ? GSEParam() : GSEParam(values[i]);
    }
    GameServerEvent few(PlainType(), 4, list);
    // Of entries 0 to 3 only number 1 is absent, so three remain and close up: parameter 1 is then
    // entry 2. Comparing addresses shows that the event refers to the caller's values, which must
    // outlive it.
    EXPECT_EQ(few.GetCount(), 3);
    EXPECT_EQ(few.GetParameter(1).GetValue(), &values[2]);
    GameServerEvent many(PlainType(), 25, list);
    // The limit counts present parameters, not entries looked at: stopping after the first twenty
    // entries would give 16.
    EXPECT_EQ(many.GetCount(), 20);
    // A negative count is taken as no parameters, and the null list is not read.
    GameServerEvent none(PlainType(), -3, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
    GameServerTelemetry::Get()->ClearRecordedEvents();
}

TEST_F(TelemetryEvents, NumbersCountPerTypeFromRegistration)
{
    // An unnamed event is enough to get it recorded. Its argument is a temporary that lives to the
    // end of the statement, as long as the event itself.
    GameServerEvent(PlainType(), 1);
    GameServerEvent(PlainType(), 2);
    GameServerEvent(OtherType(), 3);
    const auto events = Recorded();
    ASSERT_EQ(events.getCount(), 3);
    // Earlier tests may have sent events of these types; the count goes on by one.
    EXPECT_EQ(events[1].number, events[0].number + 1);
    EXPECT_EQ(events[0].typeId, 0x12345);
    EXPECT_EQ(events[2].typeId, 77);
    EXPECT_EQ(Qv::String(events[2].category), Qv::PureString("Test"));

    // A type registered now starts at 0, and counts its own events only.
    static const GameServerEventType fresh(4711, Qv::PureString("EV_Fresh"), Qv::PureString("Test"));
    // The braces matter: with parentheses this statement would declare a variable named fresh
    // instead of creating an event.
    GameServerEvent{fresh};
    GameServerEvent{PlainType()};
    GameServerEvent{fresh};
    const auto later = Recorded();
    // Reading the recorded events does not remove them, so the three from above are still in
    // front. The new ones are at 3, 4 and 5, and the plain event at 4 must not raise the number of
    // the fresh one at 5.
    ASSERT_EQ(later.getCount(), 6);
    EXPECT_EQ(later[3].number, 0u);
    EXPECT_EQ(later[5].number, 1u);
}

TEST_F(TelemetryEvents, ValuesReadBackAsSentAndStampsAreNegativeBeforeSynchronisation)
{
    // Another test's sign-in may have synchronised the clock.
    if (PlatformLib::GameServerTime* time = PlatformLib::GameServerTime::GetIfCreated())
        time->Reset();
    const float f = 1.25f;
    const bool b = true;
    const Qv::String s("text");
    GameServerEvent(PlainType(), -7LL, f, b, s);
    const auto events = Recorded();
    ASSERT_EQ(events.getCount(), 1);
    // This refers into the events list, which therefore has to stay alive while the values are
    // checked.
    const auto& values = events[0].parameters;
    ASSERT_EQ(values.getCount(), 4);
    EXPECT_EQ(values[0].GetKind(), GameServerEventValue::KindInt);
    EXPECT_EQ(values[0].GetInt(), -7);
    EXPECT_EQ(values[1].GetKind(), GameServerEventValue::KindFloat);
    // 1.25 has an exact float form, so an exact comparison is right.
    EXPECT_EQ(values[1].GetFloat(), 1.25f);
    EXPECT_EQ(values[2].GetKind(), GameServerEventValue::KindBool);
    EXPECT_TRUE(values[2].GetBool());
    EXPECT_EQ(values[3].GetKind(), GameServerEventValue::KindText);
    EXPECT_EQ(values[3].GetText(), Qv::PureString("text"));
    // The game server's clock is not synchronised.
    EXPECT_LT(events[0].timeStamp, 0);
    EXPECT_LT(GameServerEvent::GetTimeStamp(), 0);
}

TEST_F(TelemetryEvents, EventsByTypeNameNeedARegisteredType)
{
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    // The unknown name must leave no record and must not disturb the next call: only the second
    // event is counted below.
    telemetry->CreateEvent(Qv::PureString("NoSuchType"), 1);
    telemetry->CreateEvent(Qv::PureString("GameServerConnect"), 7LL, "hash", Qv::PureString("OK"));
    const auto events = Recorded();
    ASSERT_EQ(events.getCount(), 1);
    EXPECT_EQ(events[0].typeName, Qv::PureString("GameServerConnect"));
    ASSERT_EQ(events[0].parameters.getCount(), 3);
    EXPECT_EQ(events[0].parameters[0].GetInt(), 7);
    EXPECT_EQ(events[0].parameters[1].GetText(), Qv::PureString("hash"));
    EXPECT_EQ(events[0].parameters[2].GetText(), Qv::PureString("OK"));
}

TEST_F(TelemetryEvents, TheHookKeepsTheLatestEventsOnly)
{
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    // Sending three times the limit makes the hook drop old events again and again. Each event
    // carries its index, so the first and last kept show which ones stayed: with a limit of 100,
    // 300 would be sent and 200 to 299 kept.
    const int sent = 3 * GameServerTelemetry::kMaxRecordedEvents;
    for (int i = 0; i < sent; ++i)
        GameServerEvent(PlainType(), i);
    const auto events = telemetry->GetRecordedEvents();
    ASSERT_EQ(events.getCount(), GameServerTelemetry::kMaxRecordedEvents);
    EXPECT_EQ(events[0].parameters[0].GetInt(), sent - GameServerTelemetry::kMaxRecordedEvents);
    EXPECT_EQ(events[events.getCount() - 1].parameters[0].GetInt(), sent - 1);
}

TEST(TelemetryEventRead, CutOrDamagedEventsAreRefusedWithoutReadingPastTheEnd)
{
    zztest::RecordTelemetryEvents();
    const char text[] = "payload";
    const float f = 3.0f;
    const bool b = false;
    const long long nine = 9; // the event refers to its values: they outlive it here
    GameServerEvent event(PlainType(), nine, f, b, text);
    WriteBuffer whole;
    event.Write(3, 123, whole);
    const std::string bytes = Bytes(whole);

    // Every cut short of the whole is refused and leaves the position alone.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // The copy has exactly the cut length, so a read beyond it leaves the allocation and can
        // be noticed by ASan; reading from the whole string would hide it.
        std::vector<char> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        ReadBuffer in = ReadBuffer::Attach(copy.data(), int(copy.size()));
        GameServerEventRecord record;
        // From a cut of 15 on the head is complete and announces four sub-values that are not all
        // there, so Read() must also refuse after a good start and put the position back to 0.
        EXPECT_FALSE(record.Read(in)) << cut;
        EXPECT_EQ(in.GetPosition(), 0);
    }
    ReadBuffer in = ReadBuffer::Attach(bytes.data(), int(bytes.size()));
    GameServerEventRecord record;
    ASSERT_TRUE(record.Read(in));
    EXPECT_EQ(in.GetRemaining(), 0);
    EXPECT_EQ(record.number, 3u);
    EXPECT_EQ(record.timeStamp, 123);
    ASSERT_EQ(record.parameters.getCount(), 4);
    EXPECT_EQ(record.parameters[3].GetText(), Qv::PureString("payload"));

    // Random damage: each read stays inside its bytes (ASan watches).
    std::mt19937 random(182);
    for (int round = 0; round < 20000; ++round) {
        std::vector<char> copy(bytes.begin(), bytes.end());
        // The remainder is taken of size + 1, so lengths run from 0 to the whole event, and some
        // rounds have damaged bytes without a cut.
        copy.resize(size_t(random() % (bytes.size() + 1)));
        for (int k = 0; k < 3 && !copy.empty(); ++k)
            copy[random() % copy.size()] = char(random());
        ReadBuffer damaged = ReadBuffer::Attach(copy.data(), int(copy.size()));
        GameServerEventRecord r;
        // Damage may still leave a well-formed event, for example when only a digit of the stamp
        // changed. Acceptance is therefore no failure; only the final position is checked.
        if (r.Read(damaged)) {
            EXPECT_LE(damaged.GetPosition(), int(copy.size()));
        }
    }
    GameServerTelemetry::Get()->ClearRecordedEvents();
}

} // namespace eventtest
