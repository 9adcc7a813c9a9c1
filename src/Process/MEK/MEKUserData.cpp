/*
 * Converts the user's extra data between its stored bytes and cMEKUserData, and holds the player's
 * one shared copy. Read collects fields into temporaries and then takes over those that arrived
 * whole, while Serialize lays the same fields out again. Write first pulls the identity from the
 * social session into the record, so it changes the record before storing it. IdentityDiffers
 * makes the matching comparison without changing anything.
 */
#include "Process/MEK/MEKUserData.h"

#include <cstring>

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontUserName.h"
#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "Process/PlatformLib/Utils.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/format.h"
#include "base/log.h"
#include "base/random.h"

namespace {

// Reads little-endian fields; every read says whether its bytes were there.
class cRecordReader {
public:
    // Null bytes or a length below one become an empty input, so that Has refuses every read of a
    // byte or more.
    cRecordReader(const char* bytes, int length) : m_Bytes(bytes), m_Length(bytes && length > 0 ? length : 0) {}
    // Subtracting the position keeps a large count from overflowing the sum. U8, U32 and Take do
    // not check for themselves: call Has for the bytes first.
    bool Has(int count) const { return count >= 0 && m_Length - m_Pos >= count; }
    Qv::u8 U8() { return Qv::u8(m_Bytes[m_Pos++]); }
    Qv::u32 U32()
    {
        Qv::u32 value = 0;
        // Each byte goes through u8 before it is widened, since a signed char such as 0xFF would
        // otherwise fill the upper bits. The bytes 78 56 34 12 give 0x12345678.
        for (int i = 0; i < 4; ++i)
            value |= Qv::u32(Qv::u8(m_Bytes[m_Pos + i])) << (8 * i);
        m_Pos += 4;
        return value;
    }
    // The result points into the caller's buffer and lasts no longer than that buffer.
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

void Warn(const char* what)
{
    Qv::log.log_(Qv::LogWarning, Qv::PureString("user extra data: %n; the rest of the record is not read"),
                 Qv::PureString(what));
}

// The session's display name as the record keeps it.
GUI::tFontUserNameString<cMEKUserData::MaxNameLength> SessionName(const cFacebookHandler& session)
{
    const GUI::cGUIBasicFont* font = GUI::gGUI.GetGraphicsLib().GetFonts().ClaimFont(0);
    return GUI::tFontUserNameString<cMEKUserData::MaxNameLength>(Qv::PureString(session.GetUserName()), font);
}

} // namespace

void cMEKUserData::Read(const PlatformLib::DataBuffer* data)
{
    if (data)
        Read(data->GetData(), data->GetLength());
}

void cMEKUserData::Read(const char* bytes, int length)
{
    cRecordReader in(bytes, length);
    if (!in.Has(2))
        return;
    // Every version so far keeps its fields where this one reads them.
    in.Take(2);
    // The fields read whole so far, taken into the record at the end.
    int whole = 0;
    Qv::u8 communication = 0, showSocialName = 0;
    char identifier[MaxIdentifierLength];
    int identifierLength = 0;
    Qv::EmbeddedUcs2<MaxNameLength> name;
    const char* problem = nullptr;
    if (!in.Has(2)) {
        problem = "cut before the options";
    } else {
        communication = in.U8();
        showSocialName = in.U8();
        whole = 1;
        if (!in.Has(1))
            problem = "cut before the identifier";
    }
    if (!problem) {
        identifierLength = in.U8();
        // The length byte can say up to 255 while the local array holds 128, so this test has to
        // come before the copy. The 4 added in the next test is the seed that follows the
        // identifier.
        if (identifierLength > MaxIdentifierLength)
            problem = "identifier longer than 128 bytes";
        else if (identifierLength > 0 && !in.Has(identifierLength + 4))
            problem = "cut in the identifier or its seed";
        else if (identifierLength > 0) {
            // The copy is unscrambled, not the input. The identifier must be taken before U32
            // runs, because the seed lies right behind it.
            std::memcpy(identifier, in.Take(identifierLength), size_t(identifierLength));
            PlatformLib::RndXor(identifier, identifierLength, in.U32());
        }
        // A length of zero also counts as whole; no seed is stored then, and the next byte is
        // already the name length.
        if (!problem)
            whole = 2;
    }
    if (!problem) {
        if (!in.Has(1)) {
            problem = "cut before the name";
        } else {
            int nameLength = in.U8();
            // A length of 40 is cut to 32, so 64 bytes are needed instead of 80. The name is the
            // last field read, so the units left over disturb nothing.
            if (nameLength > MaxNameLength)
                nameLength = MaxNameLength;
            if (!in.Has(2 * nameLength)) {
                problem = "cut in the name";
            } else {
                Qv::u16* units = name.buffer();
                for (int i = 0; i < nameLength; ++i) {
                    const char* unit = in.Take(2);
                    units[i] = Qv::u16(Qv::u8(unit[0]) | (Qv::u8(unit[1]) << 8));
                }
                name.setLength(nameLength);
                whole = 3;
            }
        }
    }
    if (whole >= 1) {
        m_Communication = communication;
        m_ShowSocialName = showSocialName;
    }
    // An empty identifier leaves the stored one, as the record says nothing
    // of it.
    if (whole >= 2 && identifierLength > 0) {
        // Bytes of a longer earlier identifier stay behind the new one; m_IdentifierLength decides
        // how many count.
        std::memcpy(m_Identifier, identifier, size_t(identifierLength));
        m_IdentifierLength = identifierLength;
    }
    // The name is read anew once the identifier was: empty unless it is
    // there whole.
    if (whole >= 2)
        m_Name.setLength(0);
    // A record cut inside its name ends with whole at 2: options and identifier are the new ones
    // and the name is empty.
    if (whole >= 3)
        m_Name = name;
    if (problem)
        Warn(problem);
}

// The buffer is larger than the fields need. With a 10-byte identifier and a 5-character name it
// has 10 + 10 + 23 = 43 bytes, of which 30 are written and 13 remain as filler.
PlatformLib::RCOReference<PlatformLib::DataBuffer> cMEKUserData::Serialize(Qv::u32 seed) const
{
    const int n = m_IdentifierLength < 0 ? 0 : (m_IdentifierLength > MaxIdentifierLength ? MaxIdentifierLength
                                                                                       : m_IdentifierLength);
    const int c = m_Name.length() > MaxNameLength ? MaxNameLength : m_Name.length();
    PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer(new PlatformLib::DataBuffer(n + 2 * c + FixedLength, true));
    char* out = buffer->GetData();
    int at = 0;
    out[at++] = char(Version & 0xff);
    out[at++] = char(Version >> 8);
    out[at++] = char(m_Communication);
    out[at++] = char(m_ShowSocialName);
    out[at++] = char(n);
    if (n > 0) {
        // The record keeps its identifier plain; a copy is scrambled.
        std::memcpy(out + at, m_Identifier, size_t(n));
        // Read undoes this by the same call with the same seed, which is why the seed is stored
        // next to the identifier.
        PlatformLib::RndXor(out + at, n, seed);
        at += n;
        for (int i = 0; i < 4; ++i)
            out[at++] = char((seed >> (8 * i)) & 0xff);
    }
    out[at++] = char(c);
    for (int i = 0; i < c; ++i) {
        out[at++] = char(m_Name[i] & 0xff);
        out[at++] = char(m_Name[i] >> 8);
    }
    return buffer;
}

bool cMEKUserData::IdentityDiffers() const
{
    const cFacebookHandler& session = *cFacebookHandler::Get();
    const Qv::String& id = session.GetUserID();
    // An empty user id stands for no session, so there is nothing to compare with.
    if (id.length() < 1)
        return false;
    if (m_IdentifierLength != id.length() || std::memcmp(m_Identifier, id.chars(), size_t(id.length())) != 0)
        return true;
    // Both sides are in the form SessionName produces, the one TakeIdentity stores. Comparing with
    // the raw session name could report a difference after every write.
    return !(m_Name.view() == SessionName(session).view());
}

void cMEKUserData::TakeIdentity()
{
    const cFacebookHandler& session = *cFacebookHandler::Get();
    const Qv::String& id = session.GetUserID();
    if (id.length() < 1)
        return;
    const bool idDiffers = m_IdentifierLength == 0 || m_IdentifierLength != id.length() ||
                           std::memcmp(m_Identifier, id.chars(), size_t(id.length())) != 0;
    if (idDiffers) {
        if (id.length() <= MaxIdentifierLength) {
            std::memcpy(m_Identifier, id.chars(), size_t(id.length()));
            m_IdentifierLength = id.length();
        } else {
            Qv::log.log_(Qv::LogWarning,
                         Qv::PureString("user extra data: the social user id has %n bytes (at most 128 are kept); "
                                        "the stored identifier stays"),
                         Qv::fs32(id.length()));
        }
    }
    const GUI::tFontUserNameString<MaxNameLength> name = SessionName(session);
    if (m_Name.length() == 0 || !(m_Name.view() == name.view()))
        m_Name.set(name.view());
}

PlatformLib::RCOReference<PlatformLib::DataBuffer> cMEKUserData::Write()
{
    // The identity is refreshed before the bytes are laid out, so the buffer carries the session's
    // current name and id.
    TakeIdentity();
    return Serialize(Qv::goodRandom.getU32());
}

void cMEKUserData::SetPictureID(const Qv::PureString& id)
{
    // An id that is too long is shortened here, whereas TakeIdentity leaves the stored one in
    // place. An empty id just sets the length to zero.
    const int n = id.length() > MaxIdentifierLength ? MaxIdentifierLength : id.length();
    if (n > 0)
        std::memcpy(m_Identifier, id.chars(), size_t(n));
    m_IdentifierLength = n;
}

// --- the player's own record, which exists before (and without) the handler

cMEKUserStatsData& cMEKUserStatsData::Own()
{
    return *SharedOwn();
}

PlatformLib::RCOReference<cMEKUserStatsData> cMEKUserStatsData::SharedOwn()
{
    // Created on first use and not deleted, so the record is still there while other static
    // objects are being destroyed at exit.
    static PlatformLib::RCOReference<cMEKUserStatsData>* data =
        new PlatformLib::RCOReference<cMEKUserStatsData>(new cMEKUserStatsData());
    return *data;
}

void cMEKUserStatsData::ResetOwnForTest()
{
    // The fields are reset in place; replacing the object would leave holders of the shared
    // reference with the old one.
    cMEKUserStatsData& data = Own();
    data.m_Record = cMEKUserData();
    data.m_Dirty = false;
    data.m_Loaded = false;
    data.m_State = 0;
    data.m_Stamp = 0.0f;
}
