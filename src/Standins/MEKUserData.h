#pragma once
// Stand-in of the meta-game's user-data record: the small record the game
// server keeps with a player's scores and friendships (its extra data). It
// tells whether the player's avatar and social name may be shown (0 hidden,
// 1 friends only, 2 everyone), the player's social name with its flag, and
// the picture id of the avatar.
//
// Stored form (little-endian): u16 version (1), u8 avatar visibility, u8 name
// visibility, u8 name flag, u8 name length c (at most 32), c UCS-2 units,
// u8 picture id length p (at most 64), p bytes. A record too short to read
// keeps the defaults of the fields not read; an out-of-range visibility is
// read as 0 (hidden).
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/ucs2.h"

class cMEKUserData {
public:
    static constexpr int MaxNameLength = 32;
    static constexpr int MaxPictureIDLength = 64;
    static constexpr Qv::u16 Version = 1;

    enum eVisibility : Qv::u8 { Hidden = 0, FriendsOnly = 1, Everyone = 2 };

    // Reads the record; false when it was cut short (the fields read so far
    // are kept, the rest keep their defaults).
    bool Read(const PlatformLib::DataBuffer* data);
    bool Read(const char* bytes, int length);
    // The stored form (tests and whoever writes the record).
    void Write(Qv::DynamicArray<char>& out) const;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> Write() const;

    // The record carries a name to show (its flag set and not empty).
    bool HasName() const { return m_NameFlag != 0 && m_Name.length() > 0; }

    Qv::u8 m_AvatarVisibility = Hidden;
    Qv::u8 m_NameVisibility = Hidden;
    Qv::u8 m_NameFlag = 0;
    Qv::EmbeddedUcs2<MaxNameLength> m_Name;
    Qv::EmbeddedString<MaxPictureIDLength> m_PictureID;
};

// The player's own user-stats record as the statistics handler keeps it.
struct cMEKUserStatsData {
    // The record was read from the server in this run.
    bool m_Loaded = false;
    cMEKUserData m_Record;
    // The player's social display name and its two flags: it is known, and
    // the player lets it be shown.
    Qv::EmbeddedUcs2<32> m_SocialName;
    bool m_HasSocialName = false;
    bool m_ShowSocialName = false;

    // Both flags set and a name there.
    bool CarriesSocialName() const { return m_HasSocialName && m_ShowSocialName && m_SocialName.length() > 0; }
};
