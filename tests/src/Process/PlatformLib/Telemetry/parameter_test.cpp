// Server parameters: what a configuration application fires and in which
// order, the stored form (all versions, short data), the event sub-values and
// the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "support/telemetryevents.h"

namespace parametertest {
namespace {

using namespace PlatformLib;

constexpr int kNoDim = GameServerParameterBase::kNoDim;

std::string Bytes(const WriteBuffer& buffer)
{
    return std::string(buffer.GetData() ? buffer.GetData() : "", static_cast<size_t>(buffer.GetLength()));
}

std::string Text(const Qv::PureString& text)
{
    return std::string(text.chars() ? text.chars() : "", static_cast<size_t>(text.length()));
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char pair[4];
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", c);
        out += pair;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

template<class P>
std::string EventBytes(const P& parameter)
{
    RCOReference<WriteBuffer> out(new WriteBuffer());
    parameter.EventWrite(*out);
    EXPECT_EQ(out->GetLength(), parameter.GetEventDataSize());
    return Bytes(*out);
}

template<class P>
std::string StoredBytes(const P& parameter)
{
    RCOReference<WriteBuffer> out(new WriteBuffer());
    parameter.Write(*out);
    EXPECT_EQ(out->GetLength(), parameter.GetDataSize());
    return Bytes(*out);
}

// The "ParamChanged" events written for sending, each as its decoded
// sub-values ("i4242 b1 b0").
std::vector<std::string> ParamChangedEvents()
{
    std::vector<std::string> events;
    for (const GameServerTelemetry::RecordedEvent& event : GameServerTelemetry::Get()->GetRecordedEvents()) {
        if (event.typeName != Qv::PureString("ParamChanged") || event.typeId != 2 ||
            event.category != Qv::PureString("Parameter"))
            continue;
        std::string values;
        for (const GameServerEventValue& value : event.parameters) {
            if (!values.empty())
                values += ' ';
            switch (value.GetKind()) {
            case GameServerEventValue::KindInt:
                values += "i" + std::to_string(value.GetInt());
                break;
            case GameServerEventValue::KindFloat:
                values += "f" + std::to_string(value.GetFloat());
                break;
            case GameServerEventValue::KindBool:
                values += value.GetBool() ? "b1" : "b0";
                break;
            case GameServerEventValue::KindText:
                values += "t" + Text(value.GetText());
                break;
            }
        }
        events.push_back(values);
    }
    return events;
}

// Records, in order, the typed change events of the parameters it watches
// and the service's parameter-changed event, with how many "ParamChanged"
// events had been sent when the service's event fired.
class ParameterSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        zztest::RecordTelemetryEvents();
        m_Service.Register(
            GameServerTelemetry::Get()->GetParameterChangedEvent(),
            Qv::Delegate<void(const Qv::PureString&, GameServerParameterBase*)>::create<&ParameterSequence::OnService>(
                this));
    }

    void OnService(const Qv::PureString& name, GameServerParameterBase*)
    {
        order.push_back("service " + Text(name) + " after " + std::to_string(ParamChangedEvents().size()));
    }
    void OnBool(const bool& previous, const bool& current)
    {
        order.push_back(std::string("typed ") + (previous ? "1" : "0") + (current ? "1" : "0"));
    }
    void OnInt(const long long& previous, const long long& current)
    {
        order.push_back("typed " + std::to_string(previous) + "," + std::to_string(current));
    }
    void Watch(GameServerBoolParameter& p)
    {
        p.GetChangedEvent().RegisterEventHandler(
            Qv::Delegate<void(const bool&, const bool&)>::create<&ParameterSequence::OnBool>(this));
    }
    void Watch(GameServerIntParameter& p)
    {
        p.GetChangedEvent().RegisterEventHandler(
            Qv::Delegate<void(const long long&, const long long&)>::create<&ParameterSequence::OnInt>(this));
    }

    std::vector<std::string> order;

private:
    EventHandler<void(const Qv::PureString&, GameServerParameterBase*)> m_Service;
};

// The sequence the configuration texts "yes", "yes" again and "No" make on a
// bool with default false.
TEST_F(ParameterSequence, FirstApplicationThenAChange)
{
    GameServerBoolParameter flag(Qv::PureString("SeqFlag"), 4242, kNoDim, false);
    Watch(flag);
    const Qv::PureString yes("yes"), no("No");

    flag.InitializeCache(&yes, 0);
    EXPECT_TRUE(flag.Get());
    EXPECT_FALSE(flag.IsChanged());
    EXPECT_EQ(order, (std::vector<std::string>{"typed 11", "service SeqFlag after 0"}));
    EXPECT_TRUE(ParamChangedEvents().empty());

    order.clear();
    flag.UpdateCache(&yes, 1); // the same configuration again, a new version
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(ParamChangedEvents().empty());

    flag.UpdateCache(&no, 2);
    EXPECT_FALSE(flag.Get());
    EXPECT_TRUE(flag.IsChanged());
    EXPECT_EQ(order, (std::vector<std::string>{"typed 10", "service SeqFlag after 0"}));
    EXPECT_EQ(ParamChangedEvents(), (std::vector<std::string>{"i4242 b1 b0"}));
    // id 4242 (tag 0), previous true, current false (tag 3).
    EXPECT_EQ(Hex(EventBytes(flag)), "00 00 00 00 00 00 00 10 92 03 01 03 00");
    EXPECT_EQ(Text(flag.ToString()), "Parameter[Name='SeqFlag', Value=False]");
}

TEST_F(ParameterSequence, ATextOfTheSameValueFiresNothing)
{
    GameServerIntParameter level(Qv::PureString("SeqLevel"), 4243, kNoDim, 0);
    Watch(level);
    const Qv::PureString hex("0x7"), decimal("7");
    level.InitializeCache(&hex, 0);
    EXPECT_EQ(level.Get(), 7);
    order.clear();
    level.UpdateCache(&decimal, 1);
    EXPECT_EQ(level.Get(), 7);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(ParamChangedEvents().empty());
    EXPECT_FALSE(level.IsChanged());
}

// A handler added after a change hears of it at once; one added to a
// parameter that only had its first application does not.
TEST_F(ParameterSequence, LateHandlers)
{
    GameServerIntParameter level(Qv::PureString("LateLevel"), 4244, kNoDim, 1);
    const Qv::PureString two("2"), five("5");
    level.InitializeCache(&two, 0);
    order.clear();
    Watch(level);
    EXPECT_TRUE(order.empty());
    level.UpdateCache(&five, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"typed 2,5", "service LateLevel after 0"}));

    order.clear();
    Watch(level); // a second handler, added after the change: called at once
    EXPECT_EQ(order, (std::vector<std::string>{"typed 2,5"}));
}

// Which configured texts are taken: never the cached version again, never
// the cached text again, never a missing entry; an empty entry is a text.
TEST_F(ParameterSequence, AcceptingConfiguredTexts)
{
    GameServerIntParameter level(Qv::PureString("CacheLevel"), 4245, kNoDim, 9);
    const Qv::PureString three("3"), four("4"), empty("", 0);
    EXPECT_FALSE(level.UpdateConfigCache(nullptr, 0));
    EXPECT_EQ(level.GetCachedText(), nullptr);
    EXPECT_TRUE(level.UpdateConfigCache(&three, 0));
    EXPECT_EQ(level.GetCachedVersion(), 0);
    EXPECT_FALSE(level.UpdateConfigCache(&four, 0));    // same version
    EXPECT_FALSE(level.UpdateConfigCache(&three, 1));   // same text
    EXPECT_FALSE(level.UpdateConfigCache(nullptr, 1));  // no entry: nothing changes
    ASSERT_NE(level.GetCachedText(), nullptr);
    EXPECT_EQ(Text(*level.GetCachedText()), "3");

    level.UpdateCache(&empty, 2);
    ASSERT_NE(level.GetCachedText(), nullptr);
    EXPECT_EQ(level.GetCachedText()->length(), 0);
    EXPECT_EQ(level.Get(), 0);
    level.UpdateCache(nullptr, 3);
    EXPECT_EQ(level.Get(), 0);
}

// The stored form of each type written and read back at the current version
// (12), and read from older versions.
TEST_F(ParameterSequence, StoredFormRoundTripsAndOlderVersions)
{
    const Qv::PureString seventeen("17"), half("0.5"), text("hello"), yes("Yes");
    GameServerIntParameter level(Qv::PureString("StoredLevel"), 1, kNoDim, 0);
    GameServerFloatParameter factor(Qv::PureString("StoredFactor"), 2, kNoDim, 0.0f);
    GameServerStrParameter name(Qv::PureString("StoredName"), 3, kNoDim, Qv::String());
    GameServerBoolParameter flag(Qv::PureString("StoredFlag"), 4, kNoDim, false);
    level.UpdateCache(&seventeen, 0);
    factor.UpdateCache(&half, 0);
    name.UpdateCache(&text, 0);
    flag.UpdateCache(&yes, 0);
    EXPECT_EQ(Hex(StoredBytes(level)), "00 00 00 00 00 00 00 00 11 00 02 31 37");
    EXPECT_EQ(Hex(StoredBytes(factor)), "01 00 00 00 3F 00 03 30 2E 35");
    EXPECT_EQ(Hex(StoredBytes(name)), "04 00 05 68 65 6C 6C 6F 00 05 68 65 6C 6C 6F");
    EXPECT_EQ(Hex(StoredBytes(flag)), "03 01 00 03 59 65 73");

    GameServerIntParameter loaded(Qv::PureString("LoadedLevel"), 5, kNoDim, 0);
    Watch(loaded);
    const std::string stored = StoredBytes(level);
    ReadBuffer in = ReadBuffer::Attach(stored.data(), static_cast<int>(stored.size()));
    order.clear();
    GameServerTelemetry::Get()->ClearRecordedEvents();
    ASSERT_TRUE(loaded.Read(in, 12));
    EXPECT_EQ(in.GetRemaining(), 0);
    EXPECT_EQ(loaded.Get(), 17);
    EXPECT_EQ(loaded.GetPrevious(), 17);
    EXPECT_EQ(Text(*loaded.GetCachedText()), "17");
    EXPECT_EQ(loaded.GetCachedVersion(), -1);
    EXPECT_EQ(order, (std::vector<std::string>{"typed 17,17", "service LoadedLevel after 0"}));
    EXPECT_TRUE(ParamChangedEvents().empty());
    // The loaded text is in force: the same configured text is not evaluated.
    loaded.UpdateCache(&seventeen, 4);
    EXPECT_EQ(loaded.GetCachedVersion(), -1);

    // Version 9 and below kept no text: the value's text stands for it.
    const std::string v9Int("\x00\x00\x00\x00\x00\x00\x00\x00\x11", 9), v9Bool("\x03\x01", 2);
    ReadBuffer oldInt = ReadBuffer::Attach(v9Int.data(), static_cast<int>(v9Int.size()));
    ASSERT_TRUE(loaded.Read(oldInt, 9));
    EXPECT_EQ(Text(*loaded.GetCachedText()), "17");
    GameServerBoolParameter oldFlag(Qv::PureString("OldFlag"), 6, kNoDim, false);
    ReadBuffer oldBool = ReadBuffer::Attach(v9Bool.data(), static_cast<int>(v9Bool.size()));
    ASSERT_TRUE(oldFlag.Read(oldBool, 9));
    EXPECT_TRUE(oldFlag.Get());
    EXPECT_EQ(Text(*oldFlag.GetCachedText()), "True");
    // Version 10: a one-byte text length; any non-zero byte is true.
    const std::string v10("\x03\x07\x02on", 5);
    ReadBuffer tenth = ReadBuffer::Attach(v10.data(), static_cast<int>(v10.size()));
    GameServerBoolParameter tenthFlag(Qv::PureString("TenthFlag"), 7, kNoDim, false);
    ASSERT_TRUE(tenthFlag.Read(tenth, 10));
    EXPECT_TRUE(tenthFlag.Get());
    EXPECT_EQ(Text(*tenthFlag.GetCachedText()), "on");
}

// Stored data that ends early (or announces more text than it holds) is not
// read: false, nothing changed, the reader where it was.
TEST_F(ParameterSequence, ShortStoredDataChangesNothing)
{
    const std::string whole("\x04\x00\x03" "abc" "\x00\x02" "xy", 10);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        GameServerStrParameter name(Qv::PureString("ShortName"), 8, kNoDim, Qv::String("dflt"));
        const std::string part = whole.substr(0, cut);
        ReadBuffer in = ReadBuffer::Attach(part.data(), static_cast<int>(part.size()));
        EXPECT_FALSE(name.Read(in, 12)) << cut;
        EXPECT_EQ(in.GetPosition(), 0) << cut;
        EXPECT_EQ(Text(name.Get()), "dflt") << cut;
        EXPECT_EQ(name.GetCachedText(), nullptr) << cut;
    }
    const struct {
        std::string bytes;
        int version;
    } lying[] = {{std::string("\x04\xFF\xFF" "abc", 6), 12},
                 {std::string("\x04\x00\x01" "a" "\x00\x09" "xy", 8), 12},
                 {std::string("\x04\x00\x01" "a" "\x09" "xy", 7), 10}};
    for (const auto& c : lying) {
        GameServerStrParameter name(Qv::PureString("LyingName"), 9, kNoDim, Qv::String("dflt"));
        ReadBuffer in = ReadBuffer::Attach(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_FALSE(name.Read(in, c.version)) << Hex(c.bytes);
        EXPECT_EQ(Text(name.Get()), "dflt");
    }
}

TEST(ParameterForms, TextFormAndDimension)
{
    GameServerStrParameter longText(Qv::PureString("LongText"), 10, 0, Qv::String(std::string(2000, 'v').c_str()));
    const std::string shown = Text(longText.ToString());
    EXPECT_EQ(shown, "Parameter[Name='LongText', Dim=0, Value=" + std::string(900, 'v') + "]");

    GameServerIntParameter dimensioned(Qv::PureString("DimParam"), 0x01020304, 3, 5);
    EXPECT_EQ(Text(dimensioned.ToString()), "Parameter[Name='DimParam', Dim=3, Value=5]");
    EXPECT_EQ(Hex(EventBytes(dimensioned)), "00 00 00 00 00 01 02 03 04 "
                                            "00 00 00 00 00 00 00 00 03 "
                                            "00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 05");
    GameServerIntParameter negative(Qv::PureString("Negative"), -2, kNoDim, 1);
    EXPECT_EQ(Hex(EventBytes(negative)).substr(0, 26), "00 FF FF FF FF FF FF FF FE");

    GameServerBoolParameter flag(Qv::PureString("PlainFlag"), 11, kNoDim, true);
    EXPECT_EQ(Text(flag.ToString()), "Parameter[Name='PlainFlag', Value=True]");
    GameServerStrParameter secret(Qv::PureString("SecretToken"), 12, kNoDim, Qv::String("abc123"));
    secret.SetMasked(true);
    EXPECT_EQ(Text(secret.ToString()), "Parameter[Name='SecretToken', Value=<masked>]");
    EXPECT_EQ(Hex(EventBytes(secret)).substr(27), "04 00 06 61 62 63 31 32 33 04 00 06 61 62 63 31 32 33");

    // A name too long for the text buffer is cut, never written past it.
    GameServerIntParameter longName(Qv::PureString(std::string(400, 'n').c_str()), 13, 0,
                                    0); // the value text is short; the name is not
    GameServerStrParameter both(Qv::PureString(std::string(300, 'n').c_str()), 14, 0,
                                Qv::String(std::string(1000, 'v').c_str()));
    EXPECT_EQ(both.ToString().length(), GameServerParameterBase::kTextBufferSize - 1);
    EXPECT_LT(longName.ToString().length(), GameServerParameterBase::kTextBufferSize);
}

// A float that is not finite is written as 0 where it leaves the program; the
// parameter keeps it. A text longer than a 16-bit length is cut to 65,535.
TEST(ParameterForms, ValuesThatDoNotFitTheWire)
{
    GameServerFloatParameter factor(Qv::PureString("HugeFactor"), 15, kNoDim, 0.0f);
    const Qv::PureString huge("1e39");
    factor.UpdateCache(&huge, 0);
    EXPECT_TRUE(std::isinf(factor.Get()));
    EXPECT_EQ(Hex(StoredBytes(factor)), "01 00 00 00 00 00 04 31 65 33 39");
    EXPECT_EQ(Hex(EventBytes(factor)).substr(27), "01 00 00 00 00 01 00 00 00 00");

    const std::string big(70000, 'b');
    GameServerStrParameter text(Qv::PureString("HugeText"), 16, kNoDim, Qv::String());
    const Qv::PureString bigText(big.data(), static_cast<Qv::s32>(big.size()));
    text.UpdateCache(&bigText, 0);
    EXPECT_EQ(text.Get().length(), 70000);
    EXPECT_EQ(StoredBytes(text).size(), 3u + 65535u + 2u + 65535u);
    EXPECT_EQ(EventBytes(text).size(), 9u + 3u + 3u + 65535u);
}

} // namespace
} // namespace parametertest
