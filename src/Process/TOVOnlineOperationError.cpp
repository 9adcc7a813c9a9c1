/*
 * Keeps a bounded error history and derives from it both the player's message and a JSON dump.
 * AddError and AddErrors fill m_Entries in age order, oldest at index 0, and update m_Message,
 * which GetErrorMsg prefers over the entries. Without a current message, it searches the entries
 * from newest to oldest and falls back to texts built from the code. Those texts come from the
 * string table by key, and some carry the code in hexadecimal.
 */
#include "Process/TOVOnlineOperationError.h"

#include "string_table.h"

#include <string>

namespace {

using U16Text = std::u16string;

U16Text Units(const BufferedUcs2& text)
{
    return U16Text(reinterpret_cast<const char16_t*>(text.units()), static_cast<size_t>(text.length()));
}

BufferedUcs2 Make(const U16Text& text)
{
    BufferedUcs2 out;
    out.set(reinterpret_cast<const Qv::u16*>(text.data()), static_cast<Qv::s32>(text.size()));
    return out;
}

void AppendAscii(U16Text& out, const std::string& text)
{
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes unit 0x00E9, not
    // 0xFFE9.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

std::string Hex8(int code)
{
    static const char digits[] = "0123456789abcdef";
    // The unsigned value makes the shift well defined for negative codes: -21 gives "ffffffeb".
    const auto value = static_cast<Qv::u32>(code);
    std::string out(8, '0');
    // Fills from the right, lowest four bits first, so leading zeros remain: 208 gives "000000d0".
    for (int i = 0; i < 8; ++i)
        out[static_cast<size_t>(7 - i)] = digits[(value >> (4 * i)) & 0xF];
    return out;
}

// "<text>\n\n(0x<code>)"
BufferedUcs2 WithHexCode(const char* key, int code)
{
    U16Text out = Units(TLXStringTableText(key));
    AppendAscii(out, "\n\n(0x" + Hex8(code) + ")");
    return Make(out);
}

} // namespace

BufferedUcs2 TLXStringTableText(const char* key)
{
    BufferedUcs2 out;
    if (!StringTable::sInstance)
        return out;
    const Qv::Ucs2& text = StringTable::sInstance->getData(Qv::PureString(key));
    out.set(text.units(), text.length());
    return out;
}

void sTLXErrorObject::AddError(int source, int code, const BufferedUcs2& text, bool isMessage)
{
    // Entries leave from the front, which keeps the list in age order for the backward searches.
    if (m_Entries.isFull())
        m_Entries.removeAt(0);
    sErrorEntry& entry = m_Entries.add();
    entry.Source = static_cast<Qv::s16>(source);
    entry.Code = code;
    entry.Text = text;
    entry.IsMessage = isMessage;
    entry.Cleared = false;
    // An entry without text, or one that is not a message, leaves the earlier current message in
    // place.
    if (!text.isNull() && isMessage)
        m_Message = text;
}

void sTLXErrorObject::AddErrors(const sTLXErrorObject& other)
{
    const Qv::s32 held = m_Entries.getCount();
    const Qv::s32 taken = other.m_Entries.getCount();
    // One slot is kept free for the marker. With 20 held and 15 taken, 35 - 31 = 4 old entries go,
    // leaving 16 + 15 = 31, and the marker becomes the 32nd.
    if (held + taken >= Capacity) {
        const Qv::s32 drop = held + taken - (Capacity - 1);
        if (drop < held)
            m_Entries.removeArrayAt(0, drop);
        else
            m_Entries.removeAll();
    }
    // Room for all of them (at most 32 when the other list is full).
    const Qv::s32 room = Capacity - m_Entries.getCount();
    const Qv::s32 first = taken > room ? taken - room : 0;
    for (Qv::s32 i = first; i < taken; ++i)
        m_Entries.add(other.m_Entries[i]);
    // With a full list of 32 taken over, no slot is left and this call drops the oldest copied
    // entry. As the marker is a message, its text, if not null, replaces the current one here.
    AddError(ETLXErrorSource::Operation, CodeTakeoverMarker, other.GetErrorMsg(), true);
}

void sTLXErrorObject::Clear(bool markOnly)
{
    // Dropped in both modes; otherwise GetErrorMsg would still return the message of a cleared
    // error.
    m_Message.setNull();
    if (markOnly) {
        for (sErrorEntry& entry : m_Entries)
            entry.Cleared = true;
    } else {
        m_Entries.removeAll();
    }
}

bool sTLXErrorObject::FindError(int source, int code) const
{
    for (const sErrorEntry& entry : m_Entries)
        if (!entry.Cleared && entry.Source == source && entry.Code == code)
            return true;
    return false;
}

// Searches backwards, so the first match is the newest. The index is valid only until entries are
// removed from the list.
int sTLXErrorObject::FindLastErrorFrom(int source) const
{
    for (Qv::s32 i = m_Entries.getCount() - 1; i >= 0; --i)
        if (!m_Entries[i].Cleared && m_Entries[i].Source == source)
            return i;
    return -1;
}

BufferedUcs2 sTLXErrorObject::GetErrorMsg() const
{
    // The current message wins even if newer entries without a message were added after it.
    if (!m_Message.isNull())
        return m_Message;
    if (m_Entries.isEmpty())
        return TLXStringTableText("UNEXPECTED_ERROR");

    // Looks for the newest entry that is neither cleared nor a download step.
    for (Qv::s32 i = m_Entries.getCount() - 1; i >= 0; --i) {
        const sErrorEntry& entry = m_Entries[i];
        if (entry.Cleared || entry.Source == ETLXErrorSource::Download)
            continue;
        if (!entry.Text.isNull() && entry.IsMessage)
            return entry.Text;
        // Only that one entry is considered; an older message is not shown in place of a newer
        // error that has none.
        break;
    }

    BufferedUcs2 candidate;
    // Next come the operation's own errors, whose newest entry may be older than the one just
    // examined.
    const int own = FindLastErrorFrom(ETLXErrorSource::Operation);
    if (own >= 0) {
        const sErrorEntry& entry = m_Entries[own];
        if (!entry.Text.isNull() && entry.IsMessage)
            return entry.Text;
        // Null unless the code has a text of its own, so that the more detailed fallback below can
        // be used.
        candidate = GetErrorMsgFor(ETLXErrorSource::Operation, entry.Code, true);
    }
    if (!candidate.isNull())
        return candidate;

    // The last resort takes the newest entry of any kind, cleared and download entries included.
    // Source 1 with code 5 appends "(1 - 0x00000005)" after a blank line. The list cannot be empty
    // here, since that case returned above.
    const sErrorEntry& newest = m_Entries[m_Entries.getCount() - 1];
    U16Text out = Units(TLXStringTableText("UNEXPECTED_ERROR"));
    AppendAscii(out, "\n\n(" + std::to_string(newest.Source) + " - 0x" + Hex8(newest.Code) + ")");
    return Make(out);
}

BufferedUcs2 sTLXErrorObject::GetErrorMsgFor(int source, int code, bool emptyIfUnmatched)
{
    if (source == ETLXErrorSource::GameServer && (code == 2 || code == 13 || code == 208))
        return WithHexCode("QGS_SIGNIN_ERROR", code);
    if (source == ETLXErrorSource::GameServer && code == 31)
        return TLXStringTableText("NEED_INTERNET");
    if (source == ETLXErrorSource::Operation && code == CodeSignInFailedOnline)
        return WithHexCode("QGS_SIGNIN_ERROR", code);
    // Placed after the specific matches and before the generic texts, so the flag suppresses only
    // the generic ones.
    if (emptyIfUnmatched)
        return BufferedUcs2();
    if (source == ETLXErrorSource::GameServer)
        return WithHexCode("QGS_SIGNIN_ERROR", code);
    return WithHexCode("UNEXPECTED_ERROR", code);
}

BufferedString sTLXErrorObject::ToJSON() const
{
    std::string out = "{ \"Events\": [ ";
    bool first = true;
    for (const sErrorEntry& entry : m_Entries) {
        // The comma goes before each entry but the first, so none trails at the end of the array.
        out += first ? " { " : ", { ";
        first = false;
        out += " \"Source\": \"" + std::to_string(entry.Source) + "\", \"Code\": \"" + std::to_string(entry.Code) +
               "\", \"Cleared\": \"" + (entry.Cleared ? "True" : "False") + "\" ";
        if (!entry.Text.isNull()) {
            out += ", \"Desc\": \"";
            for (Qv::s32 i = 0; i < entry.Text.length(); ++i) {
                const Qv::u16 unit = entry.Text.units()[i];
                // Tested first, so the casts to char below only see units up to 127.
                if (unit >= 128) {
                    out += '*';
                } else if (unit == '"' || unit == '\\') {
                    out += '\\';
                    out += static_cast<char>(unit);
                } else if (unit < 0x20) {
                    static const char digits[] = "0123456789abcdef";
                    out += "\\u00";
                    out += digits[unit >> 4];
                    out += digits[unit & 0xF];
                } else {
                    out += static_cast<char>(unit);
                }
            }
            out += "\" ";
        }
        out += " } ";
    }
    out += " ] }";
    BufferedString result;
    result.set(out.data(), static_cast<Qv::s32>(out.size()));
    return result;
}
