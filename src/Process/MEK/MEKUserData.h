#pragma once
// The user's extra data: the small record the game server keeps for every
// user besides the profile values. It holds the two stored options of the
// communications settings screen and the player's social-network identity
// (the social user id and display name). The player's own copy lives in the
// user stats data that cMEKStatHandler loads and writes; the friends' rows
// read a friend's record into a fresh cMEKUserData.
//
// Stored form, little-endian:
//   0      u16  format version (3; the reader skips it)
//   2      u8   communication option
//   3      u8   show-social-name option
//   4      u8   identifier length n (0..128)
//   5      n    identifier, scrambled with RndXor and the seed
//   5+n    u32  seed (only when n > 0)
//   next   u8   name length c (0..32)
//   next   2c   name (UCS-2)
//   rest        zero filler up to n + 2c + 23 bytes
//
// The screens see the record through one mapping (AvatarVisibility,
// NameVisibility, PictureID): a set option shows to everyone (2), a clear one
// hides (0); the stored record has no "friends only" value.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class cMEKUserData {
public:
    static constexpr int MaxNameLength = 32;
    static constexpr int MaxIdentifierLength = 128;
    static constexpr Qv::u16 Version = 3;
    // Bytes of the stored form besides the identifier and the name.
    static constexpr int FixedLength = 23;

    enum eVisibility : Qv::u8 { Hidden = 0, FriendsOnly = 1, Everyone = 2 };

    // Reads the stored form. Without a buffer or with fewer than 2 bytes the
    // record stays as it is. Every field is checked against the bytes left:
    // a cut or impossible field (an identifier over 128 bytes, a missing
    // seed, a name past the end) stops the read; the fields are read into
    // temporaries and those read whole before it are taken at the end, the
    // rest keep their values; after the identifier the name is emptied and
    // taken only whole. A stored name over 32
    // characters keeps its first 32. The local option is never touched.
    void Read(const PlatformLib::DataBuffer* data);
    void Read(const char* bytes, int length);
    // Refreshes the identity from the social-network session (when there is
    // one) and returns a new buffer with the stored form, the identifier
    // scrambled with a fresh seed.
    PlatformLib::RCOReference<PlatformLib::DataBuffer> Write();
    // The stored form of the record as it is, scrambled with this seed (no
    // identity refresh).
    PlatformLib::RCOReference<PlatformLib::DataBuffer> Serialize(Qv::u32 seed) const;

    // The social-network session's identity differs from the record's (false
    // without a session).
    bool IdentityDiffers() const;
    // Takes over the session's identity (an id over 128 bytes is not taken);
    // nothing without a session.
    void TakeIdentity();

    // --- the screens' view of the record
    Qv::u8 AvatarVisibility() const { return m_Communication != 0 ? Everyone : Hidden; }
    Qv::u8 NameVisibility() const { return m_ShowSocialName != 0 ? Everyone : Hidden; }
    // The avatar's picture id: the social user id.
    Qv::PureString PictureID() const { return Qv::PureString(m_Identifier, m_IdentifierLength); }
    void SetPictureID(const Qv::PureString& id);
    // The record carries a name to show (the option set and a name there).
    bool HasName() const { return m_ShowSocialName != 0 && m_Name.length() > 0; }

    Qv::u8 m_Communication = 1;
    Qv::u8 m_ShowSocialName = 1;
    // Kept for the settings screen; never stored.
    bool m_LocalOption = false;
    // The display name (its length is the name length).
    Qv::EmbeddedUcs2<MaxNameLength> m_Name;
    int m_IdentifierLength = 0;
    char m_Identifier[MaxIdentifierLength] = {};
};

// The player's own record with its state, shared by the handler and the
// screens.
class cMEKUserStatsData : public PlatformLib::ReferenceCountedObject {
public:
    cMEKUserData m_Record;
    // The record differs from the server's and must be written.
    bool m_Dirty = false;
    // The server's record was read in this run.
    bool m_Loaded = false;
    // The handler's state (0 waiting, 1 loading, 2 writing, 3 idle).
    Qv::s8 m_State = 0;
    // Uptime seconds when the handler last chose its state or loaded.
    float m_Stamp = 0.0f;
    // The game-server user whose record is read or being read (0: none):
    // another signed-in user has the record read afresh.
    Qv::u64 m_User = 0;

    // The social display name and its two flags: known (the record was
    // loaded) and shown (the show-social-name option).
    Qv::PureUcs2 SocialName() const { return m_Record.m_Name.view(); }
    bool HasSocialName() const { return m_Loaded; }
    bool ShowSocialName() const { return m_Record.m_ShowSocialName != 0; }
    // Both flags set and a name there.
    bool CarriesSocialName() const { return HasSocialName() && ShowSocialName() && m_Record.m_Name.length() > 0; }

    // The player's own record: one for the whole run, there before (and
    // without) the stat handler, which shares it.
    static cMEKUserStatsData& Own();
    static PlatformLib::RCOReference<cMEKUserStatsData> SharedOwn();
    // Tests: the player's own record back to its values at start.
    static void ResetOwnForTest();
};
