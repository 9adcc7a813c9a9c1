/*
 * Turns the user-data record into bytes and back, and holds the one statistics record the handler
 * gives out. Reading stores each field as it goes, so a false result can leave an object partly
 * updated. Writing cuts both lengths to the limits that reading enforces, so a written record
 * passes the length checks.
 */
#include "Standins/MEKUserData.h"

#include "Standins/Account/MEKStatHandler.h"
#include "base/format.h"
#include "base/log.h"

namespace {

// Reads little-endian fields and stops at the first one not all there.
class cRecordReader {
public:
    // A null pointer or a negative length counts as length 0, so Has(1) fails before a byte is
    // touched.
    cRecordReader(const char* bytes, int length) : m_Bytes(bytes), m_Length(bytes && length > 0 ? length : 0) {}
    // Compares with the bytes left instead of adding count to the position, which could overflow.
    bool Has(int count) const { return count >= 0 && m_Length - m_Pos >= count; }
    // U8, U16 and Take do not check the bounds themselves; call Has for the same number of bytes
    // first.
    Qv::u8 U8() { return Qv::u8(m_Bytes[m_Pos++]); }
    Qv::u16 U16()
    {
        // The casts to u8 keep a negative char from spreading its sign into the other byte: 0x80
        // 0x01 gives 0x0180.
        const Qv::u16 value = Qv::u16(Qv::u8(m_Bytes[m_Pos]) | (Qv::u8(m_Bytes[m_Pos + 1]) << 8));
        m_Pos += 2;
        return value;
    }
    const char* Take(int count)
    {
        const char* at = m_Bytes + m_Pos;
        m_Pos += count;
        return at;
    }

private:
    const char* m_Bytes;
    int m_Length;
    int m_Pos = 0;
};

Qv::u8 Visibility(Qv::u8 value, const char* what)
{
    if (value <= cMEKUserData::Everyone)
        return value;
    Qv::log.log_(Qv::LogWarning, Qv::PureString("user data: %n visibility %n out of range, read as hidden"),
                 Qv::PureString(what), Qv::fs32(value));
    return cMEKUserData::Hidden;
}

void PutU8(Qv::DynamicArray<char>& out, int value) { out.add(char(Qv::u8(value))); }

} // namespace

bool cMEKUserData::Read(const PlatformLib::DataBuffer* data)
{
    if (!data)
        return false;
    return Read(data->GetData(), data->GetLength());
}

bool cMEKUserData::Read(const char* bytes, int length)
{
    cRecordReader in(bytes, length);
    // The version is not needed to read the fields of this form.
    if (!in.Has(2))
        return false;
    // Called only to step over the two version bytes.
    in.U16();
    if (!in.Has(3))
        return false;
    m_AvatarVisibility = Visibility(in.U8(), "avatar");
    m_NameVisibility = Visibility(in.U8(), "name");
    m_NameFlag = in.U8();
    if (!in.Has(1))
        return false;
    const int nameLength = in.U8();
    // The limit matters as much as the bytes left, because the loop below writes straight into the
    // name's buffer: a length of 33 fails even when 66 bytes follow. The visibilities and the flag
    // are already replaced by then.
    if (nameLength > MaxNameLength || !in.Has(2 * nameLength))
        return false;
    const char* name = in.Take(2 * nameLength);
    Qv::u16* units = m_Name.buffer();
    for (int i = 0; i < nameLength; ++i)
        units[i] = Qv::u16(Qv::u8(name[2 * i]) | (Qv::u8(name[2 * i + 1]) << 8));
    // The units went in through the raw buffer, so the length has to be set separately.
    m_Name.setLength(nameLength);
    if (!in.Has(1))
        return false;
    const int pictureLength = in.U8();
    if (pictureLength > MaxPictureIDLength || !in.Has(pictureLength))
        return false;
    // Bytes after the picture id are ignored, and the result is still true.
    m_PictureID.set(Qv::PureString(in.Take(pictureLength), pictureLength));
    return true;
}

void cMEKUserData::Write(Qv::DynamicArray<char>& out) const
{
    out.removeAll();
    PutU8(out, Version & 0xff);
    PutU8(out, Version >> 8);
    PutU8(out, m_AvatarVisibility);
    PutU8(out, m_NameVisibility);
    PutU8(out, m_NameFlag);
    // The length counts units, not bytes: a name of 3 units is stored as a 3 followed by 6 bytes.
    const int nameLength = m_Name.length() < MaxNameLength ? m_Name.length() : MaxNameLength;
    PutU8(out, nameLength);
    for (int i = 0; i < nameLength; ++i) {
        PutU8(out, m_Name[i] & 0xff);
        PutU8(out, m_Name[i] >> 8);
    }
    const int pictureLength = m_PictureID.length() < MaxPictureIDLength ? m_PictureID.length() : MaxPictureIDLength;
    PutU8(out, pictureLength);
    for (int i = 0; i < pictureLength; ++i)
        out.add(m_PictureID.chars()[i]);
}

PlatformLib::RCOReference<PlatformLib::DataBuffer> cMEKUserData::Write() const
{
    Qv::DynamicArray<char> bytes;
    Write(bytes);
    return PlatformLib::DataBuffer::Copy(bytes.getCount() > 0 ? &bytes[0] : nullptr, bytes.getCount());
}

// --- the statistics handler's record (the handler's other calls are built
// with the account services)

namespace {
cMEKUserStatsData& StatsData()
{
    // Allocated once and never deleted, so references to it stay valid even while other statics
    // are destroyed at exit.
    static cMEKUserStatsData* data = new cMEKUserStatsData();
    return *data;
}
} // namespace

cMEKUserStatsData& cMEKStatHandler::GetUserStatsData()
{
    return StatsData();
}

void cMEKStatHandler::ResetUserStatsForTest()
{
    // Assigns in place, so references handed out earlier see the defaults too.
    StatsData() = cMEKUserStatsData();
}
