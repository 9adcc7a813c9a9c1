#pragma once
// The operator settings store of a table: named groups ("settings",
// "booking", "perm_booking") of typed values that outlive a run of the
// program inside the player profile.
//
// The stored blob: a u16 version, the 32-byte layout hash, then for each
// group in name order one record per value: a type byte (0 integer, 1 float,
// 2 text), then an s64, a raw little-endian float, or a unit count byte and
// that many UCS-2 units. A blob written for another layout is ignored; a
// version-less blob that starts with the legacy layout hash is accepted.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRTypes.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

// A 64-bit integer, a float or a UCS-2 text.
class BookingValue {
public:
    enum { kInteger = 0, kFloat = 1, kString = 2 };

    BookingValue() : type(kInteger), i(0), f(0.0f) {}
    explicit BookingValue(const FRUcs2& text) : type(kString), i(0), f(0.0f), str(text) {}
    static BookingValue Int(Qv::s64 value);
    static BookingValue Float(float value);
    static BookingValue Str(const char* utf8);

    BookingValue& operator=(const BookingValue& other);
    BookingValue(const BookingValue& other) : BookingValue() { *this = other; }

    // Floats round half up (+0.5, fraction dropped, saturating at the 64-bit
    // range, NaN 0); texts parse as a 32-bit number, 0 when they are not one.
    Qv::s64 AsInt() const;
    // Texts parse as a float, 0 when they are not one.
    float AsFloat() const;
    // Numbers as printed by %n; texts copied.
    FRUcs2 AsStr() const;

    // Two texts compare as texts, two numbers by value, a text and a number
    // by their texts.
    static bool Equal(const BookingValue& a, const BookingValue& b);
    static bool Less(const BookingValue& a, const BookingValue& b);
    // Texts concatenate; numbers add (a float sum when either is a float; an
    // integer sum is held at the 64-bit limits).
    BookingValue operator+(const BookingValue& other) const;
    BookingValue& operator+=(const BookingValue& other) { return *this = *this + other; }
    bool operator==(const BookingValue& other) const { return Equal(*this, other); }

    Qv::s32 type;
    Qv::s64 i;
    float f;
    FRUcs2 str;
};

// An audit's two values: since the last audit reset, then all-time.
struct BookingValuePair {
    BookingValuePair() = default;
    BookingValuePair(const BookingValue& sinceReset, const BookingValue& allTime)
        : sinceReset(sinceReset), allTime(allTime)
    {
    }
    BookingValue sinceReset;
    BookingValue allTime;
};

// Value records of the settings blob.
class FRBookingValuePVP : public FRPropertyValueProvider<BookingValue> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<BookingValue>);
    FRBookingValuePVP();

    FRStr GetSignature() override;
    FRStr GetDefinition(int) override;
    FRStr ToString(FREngine* engine, const BookingValue& value) override;
    FRStr ToStringInternal(FREngine* engine, const BookingValue& value) override;
    BookingValue ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void SaveValue(DataBufferIOHandler& handler, const BookingValue& value, unsigned version) override;
    // A record of an unknown type leaves the value as it was.
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, BookingValue& value, unsigned version) override;
    int Compare(const BookingValue& a, const BookingValue& b) override;

    // One record. A type byte beyond the data reads as 0, missing bytes read
    // as zeros; false (value unchanged, the type byte consumed) for a type
    // outside 0-2.
    static bool LoadRecord(DataBufferIOHandler& handler, BookingValue& value);
    // A value of a type outside 0-2 is a fatal stop.
    static void SaveRecord(DataBufferIOHandler& handler, const BookingValue& value);
};

class PermanentStorageGroup {
public:
    explicit PermanentStorageGroup(const FRStr& name);

    // Appends integer 0 values until the group holds at least n.
    void Grow(int n);
    void Save(DataBufferIOHandler& handler, unsigned version);
    // Reads as many records as the group holds; false when a record of an
    // unknown type ended the load (the rest keep their contents).
    bool Load(DataBufferIOHandler& handler, unsigned version);

    int GetCount() const { return values.getCount(); }
    BookingValue& operator[](int index) { return values[index]; }
    // The value at the index, the group grown to hold it.
    BookingValue& At(int index)
    {
        Grow(index + 1);
        return values[index];
    }

    FRStr name;
    FRHash legacyHash;
    FRHash hash;
    Qv::DynamicArray<BookingValue> values;
};

class PermanentStorage {
public:
    enum { kDefaultBufferSize = 65536, kCurrentHashVersion = 27 };

    PermanentStorage() {}
    ~PermanentStorage();
    PermanentStorage(const PermanentStorage&) = delete;
    PermanentStorage& operator=(const PermanentStorage&) = delete;

    // The group of that name, created empty when missing.
    PermanentStorageGroup* GetSettings(const FRStr& name);
    // The group of that name, or null.
    PermanentStorageGroup* FindSettings(const FRStr& name);
    // The groups' current (legacy) hash digests, in name order.
    FRHash GetHash();
    FRHash GetLegacyHash();

    // Writes the blob at the start of the buffer (a new 65536-byte one when
    // the reference is null), cuts the buffer to the bytes written and marks
    // it filled. False, and the buffer not marked filled, when the blob did
    // not fit, or when the last load found a blob of another layout (see
    // KeepsStoredBlob).
    bool Save(unsigned version, RCOReference<DataBuffer>& buffer);
    // The last load found a blob of another layout (a cut or changed logic
    // file binds other values): that blob is the player's data and is never
    // written over by one of this layout.
    bool KeepsStoredBlob() const { return m_StoredOtherLayout; }
    enum LoadResult { kLoaded, kLoadNone, kLoadOtherLayout, kLoadDamaged };
    // Loads the values when the blob's layout hash matches (current layout
    // from version 27, else or on a mismatch the legacy one) and every record
    // is whole: kLoaded. Otherwise nothing changes: kLoadNone without a
    // buffer, kLoadOtherLayout for another layout, kLoadDamaged for a blob
    // shorter than its header, a record of an unknown type or one cut short.
    LoadResult Load(const RCOReference<DataBuffer>& buffer);

    int GetGroupCount() const { return m_Groups.GetCount(); }

private:
    LoadResult LoadBlob(const RCOReference<DataBuffer>& buffer);

    FRMap<FRStr, PermanentStorageGroup*> m_Groups;
    bool m_StoredOtherLayout = false;
};
