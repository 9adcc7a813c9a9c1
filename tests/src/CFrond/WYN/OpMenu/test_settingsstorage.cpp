// The value providers of the operator settings' storage: a storage group
// in text and stored forms, and the array of stored values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../frstrtext.h"
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/OpMenu/SettingsStorage.h"
#include "CFrond/WYN/WYN.h"
#include "support/table/hosttable.h"

namespace {
using wyntest::text;
} // namespace

TEST(SettingsProviders, AStorageGroupInTextAndStoredForms)
{
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py", {});
    FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
    PermanentStorageGroup* settings = host.permanentStorage.GetSettings(FRStr::Ref("settings"));
    settings->Grow(1);
    (*settings)[0] = BookingValue::Int(2);
    FRPermanentStorageGroupPVP groups;
    PermanentStorageGroup* const none = nullptr;
    EXPECT_EQ(text(groups.GetDefinition(0)), "PermanentStorageGroup()");
    EXPECT_EQ(text(groups.ToString(&host, settings)), "[settings]{2}");
    EXPECT_EQ(text(groups.ToString(&host, none)), "None");
    EXPECT_EQ(groups.ParseValue(&host, "[settings]{3, 1, 0}"), settings);
    ASSERT_EQ(settings->GetCount(), 3);
    EXPECT_EQ((*settings)[0].type, BookingValue::kString);
    EXPECT_EQ((*settings)[1].AsInt(), 1);
    // A group the storage lacks is made.
    PermanentStorageGroup* other = groups.ParseValue(&host, "[other]{}");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(text(other->name), "other");
    EXPECT_EQ(other->GetCount(), 0);
    // Not a group text: an error, no group, the groups as they were.
    const int count = host.permanentStorage.GetGroupCount();
    for (const char* bad : {"settings", "[settings", "]x[", "x[settings]{1}"}) {
        groups.ClearError();
        EXPECT_EQ(groups.ParseValue(&host, bad), nullptr) << bad;
        EXPECT_TRUE(groups.HasError()) << bad;
        EXPECT_EQ(settings->GetCount(), 3) << bad;
        EXPECT_EQ(host.permanentStorage.GetGroupCount(), count) << bad;
    }
    // Stored: an unset group is one 0 byte and loads as unset; a group its
    // name and records, which load into the storage's group.
    RCOReference<DataBuffer> buffer(new DataBuffer(256));
    DataBufferIOHandler out(buffer);
    groups.SaveValue(out, none, 44);
    EXPECT_EQ(out.GetPosition(), 1u);
    EXPECT_EQ(buffer->GetData()[0], 0);
    groups.SaveValue(out, settings, 44);
    DataBufferIOHandler in(buffer);
    PermanentStorageGroup* loaded = nullptr;
    groups.LoadValue(&host, in, loaded, 44);
    EXPECT_EQ(loaded, nullptr);
    (*settings)[1] = BookingValue::Int(7);
    groups.LoadValue(&host, in, loaded, 44);
    EXPECT_EQ(loaded, settings);
    EXPECT_EQ((*settings)[1].AsInt(), 1);
    EXPECT_EQ(groups.Compare(settings, settings), 0);
    EXPECT_EQ(groups.Compare(none, settings), 1);
    EXPECT_EQ(groups.Compare(other, settings), -1);
}

TEST(SettingsProviders, AnArrayOfValues)
{
    FRBookingValueArrayPVP values;
    EXPECT_EQ(text(values.GetDefinition(0)), "BookingValue[]");
    EXPECT_EQ(text(values.GetSignature()), "[BookingValue]");
    // "{1, 2}" are two texts that still read as 1 and 2.
    const Qv::DynamicArray<BookingValue> two = values.ParseValue(nullptr, "{1, 2}");
    ASSERT_EQ(two.getCount(), 2);
    EXPECT_EQ(two[0].type, BookingValue::kString);
    EXPECT_EQ(two[0].AsInt(), 1);
    EXPECT_EQ(two[1].AsInt(), 2);
    EXPECT_EQ(text(values.ToString(nullptr, Qv::DynamicArray<BookingValue>())), "{}");
    // Stored: a count and the records; a negative count reads no values.
    RCOReference<DataBuffer> buffer(new DataBuffer(64));
    DataBufferIOHandler out(buffer);
    values.SaveValue(out, two, 44);
    DataBufferIOHandler in(buffer);
    Qv::DynamicArray<BookingValue> back;
    values.LoadValue(nullptr, in, back, 44);
    EXPECT_EQ(values.Compare(back, two), 0);
    RCOReference<DataBuffer> negative(new DataBuffer(8));
    negative->GetData()[0] = 0xFF;
    negative->GetData()[1] = 0xFF;
    DataBufferIOHandler count(negative);
    values.LoadValue(nullptr, count, back, 44);
    EXPECT_EQ(back.getCount(), 0);
}
