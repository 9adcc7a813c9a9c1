// Server states on their own: the pending queue before initialisation, the
// change events after it, the stored and the event forms, collections.
// The states here have no name or carry a dimension, so they stay out of the
// service's registry; a recording subclass keeps what each event would
// carry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace statetest {

using PlatformLib::GameServerStateBase;
using PlatformLib::ReadBuffer;
using PlatformLib::RCOReference;
using PlatformLib::WriteBuffer;

constexpr int kNoDim = GameServerStateBase::kNoDim;

// Two upper-case digits per byte with no separators, because the tests compare the result
// literally with strings such as "0301".
std::string Hex(const char* data, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < length; ++i) {
        // Plain char may be signed: 0xFE would then be -2, and -2 >> 4 would index before the
        // table. As unsigned it gives 15 and 14, hence "FE".
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

// Also checks that GetDataSize announces exactly the number of bytes Write produces, so each
// caller tests the size along with the content.
std::string StoredHex(const GameServerStateBase& state)
{
    RCOReference<WriteBuffer> buffer(new WriteBuffer(64));
    state.Write(*buffer);
    EXPECT_EQ(buffer->GetLength(), state.GetDataSize());
    return Hex(buffer->GetData(), buffer->GetLength());
}

// The counterpart of StoredHex for the form sent in an event, which holds the id, the dimension if
// there is one, the previous value and the current value. The announced size is checked here too.
std::string EventHex(const GameServerStateBase& state)
{
    RCOReference<WriteBuffer> buffer(new WriteBuffer(64));
    state.EventWrite(*buffer);
    EXPECT_EQ(buffer->GetLength(), state.GetEventDataSize());
    return Hex(buffer->GetData(), buffer->GetLength());
}

// Nothing here keeps the bytes alive, so callers pass a named string that outlives the reader, not
// a temporary.
ReadBuffer Reader(const std::string& bytes)
{
    return ReadBuffer::Attach(bytes.data(), static_cast<int>(bytes.size()));
}

// Takes ints so that rows can mix numbers above 127, such as 0xEA, with characters. Zero bytes are
// kept, where a string built from a plain literal would end at the first one.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Keeps (previous, current) of every change event instead of sending it.
template<class Base>
class Recording : public Base {
public:
    using T = typename Base::ValueType;
    using Base::Base;
    // Takes both values at the moment of the call. That matters because the previous value catches
    // up with the current one once the event is out, so reading them later would give the same
    // value twice.
    void CreateTelemetryEvent() override { sent.emplace_back(this->GetPrevious(), this->GetCurrent()); }
    std::vector<std::pair<T, T>> sent;
};

using BoolState = Recording<PlatformLib::GameServerBoolState>;
using IntState = Recording<PlatformLib::GameServerIntState>;
using StrState = Recording<PlatformLib::GameServerStrState>;

// An unregistered state: no name.
template<class S, class V>
S Unnamed(const V& defaultValue)
{
    // V is separate from S, so a caller names only the state type and the default's type is
    // deduced. The empty name is what keeps the state out of the registry.
    return S(Qv::PureString(""), 5, Qv::PureString("account"), kNoDim, 0, 999999, defaultValue);
}

TEST(StateTest, ValuesWaitUntilInitialisationAndReplayAsChanges)
{
    // The default is false, so each of the three values below differs from the one before it and
    // none is dropped as a repeat.
    BoolState state(Qv::PureString(""), 251, Qv::PureString("account"), kNoDim, 0, 999999, false);
    state.Set(true);
    state.Set(false);
    state.Set(true);
    EXPECT_EQ(state.GetPendingCount(), 3);
    // Get answers with the newest queued value, while GetCurrent stays at the default until
    // initialisation applies the queue.
    EXPECT_TRUE(state.Get());
    EXPECT_FALSE(state.GetCurrent());
    EXPECT_TRUE(state.sent.empty());

    // The replay applies the queue oldest first, each event starting from the value the last one
    // left: false to true, true to false, false to true. Sending only the final value would lose
    // the two changes in between.
    state.OnInitialized();
    const std::vector<std::pair<bool, bool>> expected = {{false, true}, {true, false}, {false, true}};
    EXPECT_EQ(state.sent, expected);
    EXPECT_EQ(state.GetPendingCount(), 0);
    EXPECT_TRUE(state.IsInitialized());
    // Once sent, the previous value follows the current one (a full report
    // carries the value twice).
    EXPECT_TRUE(state.GetPrevious());

    // A second initialisation finds nothing to replay.
    state.OnInitialized();
    EXPECT_EQ(state.sent.size(), 3u);
}

TEST(StateTest, EqualValuesAreNoChange)
{
    StrState text(Qv::PureString(""), 250, Qv::PureString("account"), kNoDim, 0, 999999, Qv::PureString(""));
    text.Set(Qv::String("de"));
    text.Set(Qv::String("de"));
    // A new value is compared with the last one queued, so the second "de" adds nothing.
    EXPECT_EQ(text.GetPendingCount(), 1);
    // With an empty queue every value is queued, the current one included.
    IntState number = Unnamed<IntState>(0LL);
    // Equal to the default, yet queued: before initialisation a Read may still replace the current
    // value, so whether this is a change is only settled at the replay.
    number.Set(0);
    EXPECT_EQ(number.GetPendingCount(), 1);
    number.OnInitialized();
    // The replay compares 0 with the current 0 and drops it without an event.
    EXPECT_TRUE(number.sent.empty());

    // After initialisation: the same value sends nothing, a new one exactly
    // one event, and Get answers it.
    number.Set(0);
    EXPECT_TRUE(number.sent.empty());
    number.Set(12);
    ASSERT_EQ(number.sent.size(), 1u);
    EXPECT_EQ(number.sent[0], std::make_pair(0LL, 12LL));
    EXPECT_EQ(number.Get(), 12);
}

TEST(StateTest, StoredValueMeetsQueuedEqualValue)
{
    IntState state = Unnamed<IntState>(0LL);
    state.Set(7);
    // The stored form of an integer: a tag byte of 0, then the value in eight bytes, highest
    // first, here 7.
    const std::string stored = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 7});
    ReadBuffer reader = Reader(stored);
    ASSERT_TRUE(state.Read(reader, 12));
    EXPECT_EQ(state.GetCurrent(), 7);
    // Read replaces the current value and leaves the queue alone. The queued 7 then meets a
    // current 7 in the replay, so a value that was already stored is not reported as changed.
    EXPECT_EQ(state.GetPendingCount(), 1);
    state.OnInitialized();
    EXPECT_TRUE(state.sent.empty());
}

TEST(StateTest, QueueGrowsPastSixteenInOrder)
{
    IntState state = Unnamed<IntState>(0LL);
    // Starts at 1 because the default is 0, so every Set is a change. The expected pairs form a
    // chain from (0, 1) to (39, 40); a value lost or moved when the queue grows would break it.
    for (int i = 1; i <= 40; ++i)
        state.Set(i);
    EXPECT_EQ(state.Get(), 40);
    state.OnInitialized();
    ASSERT_EQ(state.sent.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(state.sent[size_t(i)], std::make_pair(static_cast<long long>(i), static_cast<long long>(i + 1)));
}

TEST(StateTest, StoredAndEventForms)
{
    PlatformLib::GameServerIntState number(Qv::PureString(""), 267, Qv::PureString("account"), kNoDim, 0, 999999, -2);
    PlatformLib::GameServerFloatState real(Qv::PureString(""), 266, Qv::PureString("account"), kNoDim, 0, 999999,
                                           std::numeric_limits<float>::infinity());
    PlatformLib::GameServerBoolState flag(Qv::PureString(""), 251, Qv::PureString("account"), 3, 0, 999999, true);
    PlatformLib::GameServerStrState text(Qv::PureString(""), 250, Qv::PureString("account"), kNoDim, 0, 999999,
                                         Qv::PureString("eng"));
    PlatformLib::GameServerEnumState<PlatformLib::eGSConnectionType> type(
        Qv::PureString(""), 1, Qv::PureString("Global"), kNoDim, 1, 999999, static_cast<PlatformLib::eGSConnectionType>(4));

    // The type code is not the tag byte that opens the stored form: text has type 2 but tag 04,
    // while the other kinds here use the same number for both.
    struct Case {
        const GameServerStateBase& state;
        int typeCode;
        const char* stored;
        const char* event;
    };
    // An event holds the id as a tagged 64-bit integer, then the previous and the current value in
    // their stored form. For the first row, 00 and 000000000000010B are id 267, followed by -2
    // twice in two's complement. Text puts a two-byte length after its tag: 04, 0003, then "eng"
    // as 656E67. Both values are the default, as nothing was set.
    const Case cases[] = {
        {number, 0, "00FFFFFFFFFFFFFFFE", "00000000000000010B00FFFFFFFFFFFFFFFE00FFFFFFFFFFFFFFFE"},
        // A value that is not finite goes out as 0.0; the state keeps it.
        {real, 1, "0100000000", "00000000000000010A01000000000100000000"},
        // With a dimension the event has four sub-values, the second the
        // dimension.
        {flag, 3, "0301", "0000000000000000FB00000000000000000303010301"},
        {text, 2, "040003656E67", "0000000000000000FA040003656E67040003656E67"},
        // Enumerations travel as zero-extended 64-bit integers.
        {type, 0, "000000000000000004", "000000000000000001000000000000000004000000000000000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(c.state.GetType(), c.typeCode);
        EXPECT_EQ(StoredHex(c.state), c.stored);
        EXPECT_EQ(EventHex(c.state), c.event);
    }
    // Writing the 0.0 above must not alter the state itself, so this check comes after both forms
    // were made.
    EXPECT_TRUE(std::isinf(real.Get()));
    EXPECT_EQ(flag.GetEventParamNum(), 4);
    EXPECT_EQ(text.GetEventParamNum(), 3);
}

TEST(StateTest, ReadTakesThePayloadOrNothing)
{
    // Each row: the stored bytes, whether they fit, the value text after.
    struct Case {
        std::string bytes;
        bool fits;
        const char* value;
    };
    // The first row is a tag, the length 0x0002 and two characters. In the second the length is 3,
    // so the trailing 'x' is not taken. The fourth announces 0xEA60, which is 60000 bytes, with
    // only two left.
    const Case cases[] = {
        {Bytes({4, 0, 2, 'd', 'e'}), true, "de"},
        // The tag is skipped, whatever it says.
        {Bytes({9, 0, 3, 'e', 'n', 'g', 'x'}), true, "eng"},
        {Bytes({4, 0, 0}), true, ""},
        // A length larger than the bytes left changes nothing.
        {Bytes({4, 0xEA, 0x60, 'a', 'b'}), false, "old"},
        {Bytes({4, 0}), false, "old"},
        {Bytes({}), false, "old"},
    };
    for (const Case& c : cases) {
        // A fresh state for each row: "old" can then only mean that the failed Read left the
        // default in place, not that an earlier row's value survived.
        PlatformLib::GameServerStrState text(Qv::PureString(""), 250, Qv::PureString("account"), kNoDim, 0, 999999,
                                             Qv::PureString("old"));
        ReadBuffer reader = Reader(c.bytes);
        EXPECT_EQ(text.Read(reader, 12), c.fits);
        EXPECT_EQ(text.ValueToString(), Qv::PureString(c.value));
    }

    PlatformLib::GameServerBoolState flag(Qv::PureString(""), 1, Qv::PureString("account"), kNoDim, 0, 999999, false);
    // The value byte is 7, not 1, to show that it still reads as true.
    const std::string two = Bytes({3, 7});
    ReadBuffer reader = Reader(two);
    EXPECT_TRUE(flag.Read(reader, 12));
    EXPECT_TRUE(flag.Get());
    // Read sets the current value only; the previous one remains the default. A full report sent
    // after loading can therefore carry two different values.
    EXPECT_EQ(flag.GetPrevious(), false);

    PlatformLib::GameServerEnumState<PlatformLib::eGSConnectionType> type(
        Qv::PureString(""), 1, Qv::PureString("Global"), kNoDim, 1, 999999, static_cast<PlatformLib::eGSConnectionType>(0));
    // A stored value outside the enumeration stays as read (low 32 bits).
    const std::string wide = Bytes({0, 0, 0, 0, 1, 0, 0, 0, 9});
    // The eight bytes make 0x0000000100000009; the 1 lies in the upper half and is dropped, which
    // leaves 9, a number without a name in the connection types.
    ReadBuffer wideReader = Reader(wide);
    EXPECT_TRUE(type.Read(wideReader, 12));
    EXPECT_EQ(static_cast<int>(type.Get()), 9);
}

TEST(StateTest, TextFormShowsDimensionAndCutsTheValue)
{
    PlatformLib::GameServerBoolState element(Qv::PureString("TableOwned"), 278, Qv::PureString("account"), 5, 0,
                                             999999, false);
    EXPECT_EQ(element.ToString(), Qv::PureString("State[Name='TableOwned', Dim=5, Value=False]"));

    PlatformLib::GameServerStrState text(Qv::PureString(""), 343, Qv::PureString("account"), kNoDim, 0, 999999,
                                         Qv::PureString(std::string(5000, 'x').c_str()));
    const Qv::String shown = text.ToString();
    // The value is cut to 900 characters and the frame around it stays whole, closing bracket
    // included: 22 + 900 = 922. Without a dimension the text has no "Dim=" part.
    EXPECT_EQ(shown.length(), int(std::string("State[Name='', Value=]").size()) + 900);
    text.SetMasked(true);
    EXPECT_EQ(text.ToString(), Qv::PureString("State[Name='', Value=<masked>]"));

    // A name too long for the text is cut; nothing is written past it.
    const std::string longName(3000, 'n');
    PlatformLib::GameServerIntState named(Qv::PureString(longName.c_str()), 1, Qv::PureString("account"), 1, 0,
                                          999999, 0);
    EXPECT_LE(named.ToString().length(), 1024);
}

TEST(StateTest, ConnectionTypeNames)
{
    using PlatformLib::EnumConnectionType;
    const PlatformLib::EnumDescriptor& names = EnumConnectionType::GetDescriptorStatic();
    EXPECT_EQ(names.GetName(4), Qv::PureString("Wifi"));
    // Starts at a value Parse should not produce, so the 4 below proves that it was written.
    int value = -1;
    EXPECT_TRUE(names.Parse(Qv::PureString("Wifi"), value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(names.Parse(Qv::PureString("wifi"), value));
    EXPECT_EQ(names.GetName(9), Qv::PureString(""));
}

// A collection whose elements record their events; the collection itself
// carries no name so it stays unregistered.
using BoolCollection = PlatformLib::GameServerStateCollection<BoolState>;

BoolCollection MakeCollection()
{
    return BoolCollection(Qv::PureString(""), 276, Qv::PureString("account"), kNoDim, 0, 999999);
}

TEST(StateTest, CollectionCreatesElementsOnFirstUse)
{
    BoolCollection tables = MakeCollection();
    EXPECT_TRUE(tables.IsCollection());
    EXPECT_EQ(tables.GetType(), 3);
    EXPECT_EQ(tables.ValueToString(), Qv::PureString("..."));
    // Initialised before any element exists, so that the elements made below can send at once
    // instead of queueing.
    tables.OnInitialized();

    BoolState* element = tables.GetState(5);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(tables.GetState(5), element);
    EXPECT_EQ(element->GetDim(), 5);
    EXPECT_EQ(element->GetId(), 276);
    EXPECT_EQ(element->GetSecondSetting(), 999999);
    EXPECT_FALSE(element->Get());
    // Created after the collection was initialised: initialised at once.
    EXPECT_TRUE(element->IsInitialized());
    element->Set(true);
    ASSERT_EQ(element->sent.size(), 1u);
    EXPECT_EQ(element->GetEventParamNum(), 4);
    // Id 276 is 0x114 and the dimension is 5. Both values are true because the event for the
    // change has already gone out, so the previous value has caught up.
    EXPECT_EQ(EventHex(*element), "00000000000000011400000000000000000503010301");

    // The full report goes element by element.
    tables.GetState(2);
    // Element 5 has its change plus this report, two events. Element 2 was never set, so the
    // report is its only one.
    tables.CreateTelemetryEvent();
    EXPECT_EQ(element->sent.size(), 2u);
    EXPECT_EQ(tables.GetState(2)->sent.size(), 1u);
}

TEST(StateTest, CollectionStoredFormReadsBack)
{
    BoolCollection written = MakeCollection();
    written.GetState(2)->Set(true);
    written.GetState(9)->Set(false);
    written.OnInitialized();
    RCOReference<WriteBuffer> buffer(new WriteBuffer(64));
    written.Write(*buffer);
    ASSERT_EQ(buffer->GetLength(), written.GetDataSize());
    // A two-byte element count, then for each element a four-byte index and the two-byte boolean,
    // 14 bytes in all.
    ASSERT_EQ(buffer->GetLength(), 2 + 2 * (4 + 2));

    // Not initialised: the elements read are not either.
    BoolCollection read = MakeCollection();
    // Element 4 is not among the stored ones. Read replaces the whole set instead of merging into
    // it, so this element must be gone afterwards.
    read.GetState(4);
    ReadBuffer reader(buffer);
    ASSERT_TRUE(read.Read(reader, 12));
    EXPECT_EQ(read.GetElementCount(), 2);
    // FindState answers null for a missing element, where GetState would create it and hide the
    // result being tested.
    EXPECT_EQ(read.FindState(4), nullptr);
    ASSERT_NE(read.FindState(2), nullptr);
    ASSERT_NE(read.FindState(9), nullptr);
    EXPECT_TRUE(read.FindState(2)->Get());
    EXPECT_FALSE(read.FindState(9)->Get());
    EXPECT_FALSE(read.FindState(2)->IsInitialized());
    EXPECT_EQ(read.FindState(9)->GetDim(), 9);

    // Initialised: every element read is initialised at once, so a later
    // change is sent.
    BoolCollection live = MakeCollection();
    live.OnInitialized();
    ReadBuffer again(buffer);
    ASSERT_TRUE(live.Read(again, 12));
    ASSERT_NE(live.FindState(9), nullptr);
    EXPECT_TRUE(live.FindState(9)->IsInitialized());
    // Loading a value is not a change, so no event is recorded until the Set below.
    EXPECT_TRUE(live.FindState(9)->sent.empty());
    live.GetState(9)->Set(true);
    EXPECT_EQ(live.FindState(9)->sent.size(), 1u);
}

TEST(StateTest, CollectionReadThatDoesNotFitChangesNothing)
{
    BoolCollection tables = MakeCollection();
    tables.GetState(1)->Set(true);
    // The first row is half of the two-byte count. In the second, element 3 is complete before the
    // bytes run out, and it must not be left behind either: the collection takes all the elements
    // or none.
    const std::string cases[] = {
        Bytes({0}),
        // Two elements announced, one there.
        Bytes({0, 2, 0, 0, 0, 3, 3, 1}),
        // An element cut inside its value.
        Bytes({0, 1, 0, 0, 0, 3, 3}),
    };
    for (const std::string& bytes : cases) {
        ReadBuffer reader = Reader(bytes);
        EXPECT_FALSE(tables.Read(reader, 12));
        EXPECT_EQ(tables.GetElementCount(), 1);
        ASSERT_NE(tables.FindState(1), nullptr);
        EXPECT_TRUE(tables.FindState(1)->Get());
    }
}

TEST(StateTest, ChangeGoesOutAsStateChangedEvent)
{
    PlatformLib::GameServerTelemetry* service = PlatformLib::GameServerTelemetry::Get();
    // Unlike the collections above, this one has a name and no dimension, so it enters the
    // service's registry. Its elements are not the recording kind, so their events reach the
    // service.
    PlatformLib::GameServerBoolCollectionState tables(Qv::PureString("StateTestTables"), 0x7D01,
                                                      Qv::PureString("account"), kNoDim, 0, 999999);
    EXPECT_EQ(service->GetState(Qv::PureString("StateTestTables")), &tables);
    // Must come before the Set below, which would otherwise only be queued and leave no event to
    // record.
    tables.OnInitialized();
    service->SetEventRecording(true);
    service->ClearRecordedEvents();
    tables.GetState(5)->Set(true);
    const auto events = service->GetRecordedEvents();
    service->SetEventRecording(false);
    // Stops the test here on a mismatch, since the lines below index into the list.
    ASSERT_EQ(events.getCount(), 1);
    EXPECT_EQ(events[0].typeId, 1);
    EXPECT_EQ(events[0].typeName, Qv::PureString("StateChanged"));
    EXPECT_EQ(events[0].category, Qv::PureString("State"));
    ASSERT_EQ(events[0].parameters.getCount(), 4);
    // The order is id, dimension, previous value, current value; a state without a dimension would
    // have its previous value at index 1.
    EXPECT_EQ(events[0].parameters[0].GetInt(), 0x7D01);
    EXPECT_EQ(events[0].parameters[1].GetInt(), 5);
    EXPECT_FALSE(events[0].parameters[2].GetBool());
    EXPECT_TRUE(events[0].parameters[3].GetBool());
}

// The suite name ends in DeathTest, which makes googletest run it ahead of the ordinary suites.
// Each EXPECT_DEATH runs its statement in a child process, so the collection here is unharmed by
// the first and can serve the second.
TEST(StateDeathTest, CollectionHasNoValueOfItsOwn)
{
    BoolCollection tables = MakeCollection();
    EXPECT_DEATH(tables.Set(true), "Set called on the state collection");
    EXPECT_DEATH(tables.Get(), "Get called on the state collection");
}

} // namespace statetest
