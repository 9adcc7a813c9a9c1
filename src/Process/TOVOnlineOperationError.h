#pragma once
// The error list of an online operation: a bounded list of (source, code,
// text) entries that chooses the one message shown to the player, takes over
// the errors of a finished sub-operation and writes itself as a small JSON
// document for diagnostics.
#include "base/fixedarrays.h"
#include "buffered_string.h"

namespace ETLXErrorSource {
// Where an entry's code comes from; other values (sub-steps of other
// operations) are treated alike.
enum Type : int {
    Operation = 0,  // the operation's own codes, all negative
    Download = 1,   // table download steps; never chosen as the message
    GameServer = 2, // PlatformLib::eGameServerErrorCode values
};
} // namespace ETLXErrorSource

struct sTLXErrorObject {
    struct sErrorEntry {
        Qv::s16 Source = 0;
        bool IsMessage = false;
        bool Cleared = false;
        Qv::s32 Code = 0;
        BufferedUcs2 Text;
    };

    static constexpr Qv::s32 Capacity = 32;
    // The operation's own codes (source 0).
    static constexpr int CodeUnexpectedState = -2;
    static constexpr int CodeCanceled = -3;
    static constexpr int CodeNotConnected = -4;
    static constexpr int CodeNoAuthInfo = -7;
    static constexpr int CodeTakeoverMarker = -10;
    static constexpr int CodeMissing = -11;
    static constexpr int CodeSignInFailedOnline = -21;
    static constexpr int CodeSignInOffline = -22;

    // Appends an entry, dropping the oldest when full; a non-null text that
    // is a message becomes the current message.
    void AddError(int source, int code, const BufferedUcs2& text, bool isMessage);
    // Takes over another list's entries, then adds the marker entry carrying
    // the other list's message.
    void AddErrors(const sTLXErrorObject& other);
    // Drops the current message; marks every entry cleared (true) or removes
    // them all (false).
    void Clear(bool markOnly);

    bool FindError(int source, int code) const;
    // Index of the newest uncleared entry of the source; -1 when none.
    int FindLastErrorFrom(int source) const;

    // The message to show the player.
    BufferedUcs2 GetErrorMsg() const;
    // The message for one error; with emptyIfUnmatched, null for errors that
    // have no message of their own.
    static BufferedUcs2 GetErrorMsgFor(int source, int code, bool emptyIfUnmatched);

    // The diagnostic JSON form: units above 127 as "*"; quotes, backslashes
    // and control characters escaped so that the document stays valid.
    BufferedString ToJSON() const;

    Qv::EmbeddedFenceArray<sErrorEntry, Capacity> m_Entries;
    BufferedUcs2 m_Message;
};

// The string table's text of a key as a buffered string (empty without a
// table).
BufferedUcs2 TLXStringTableText(const char* key);
