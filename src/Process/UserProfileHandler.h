#pragma once
// The settings that belong to the person rather than to the device: the table
// list with its local high scores, the arcade effects, the sound volumes, the
// table HUD layout and the controls. The handler keeps a copy of these five
// profile sections for the signed-in game-server user, in a file of that
// user's own, "<documents>/profile_<user id>.dat". While it holds a user the
// player profile reads and writes these settings here instead of in its own
// sections. The file keeps no key or other credential.
//
// File (little-endian): s32 payload length L, u32 CRC-32 of the L payload
// bytes, then the payload: one record per section in list order (s16 id,
// s32 size S, S bytes of version and data). It is exactly 8 + L bytes.
//
// A sign-in of a different user asks for a load, the profile's save asks for a
// save; both run in the next work step. A damaged file (length, CRC or a
// record that does not fit) leaves the defaults, and the next save replaces it.
//
// Across a change of user a save still pending for the previous user is
// written first, and nothing is saved for the new user before that user's
// file has been read. Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/qvstring.h"
#include "user_profile.h"

class cUserProfileHandler : public PlatformLib::Service, public PlatformLib::Singleton<cUserProfileHandler> {
public:
    enum { kNoRequest = 0, kLoadRequest = 1, kSaveRequest = 2 };
    enum { kMaxSections = 20 };
    static constexpr Qv::u64 kNoUser = ~Qv::u64(0);

    cUserProfileHandler();
    ~cUserProfileHandler() override;

    // Follows the sign-in state of the shell's current online services (the
    // constructor does it; the account services call it again once they are
    // installed). Detach before the followed services go.
    void AttachToGameServer();
    void DetachFromGameServer();

    bool IsValid() const { return m_UserID != kNoUser; }
    Qv::u64 GetUserID() const { return m_UserID; }
    // Asks for a save in the next work step (ignored while the current user's
    // load is still to run).
    void Save();
    // How many saves were asked for so far.
    int GetSaveRequestCount() const { return m_SaveRequests; }
    void OnGameServerLoginChanged(int state);
    bool OnWork(double dt) override;

    // Reads the current user's file into the sections; the buffer read, or
    // null when the defaults stay.
    RCOReference<DataBuffer> LoadUserProfile();
    // Writes the sections when one changed; the buffer written, or null.
    RCOReference<DataBuffer> SaveUserProfile();
    // "<profile folder>/profile_<user id>.dat".
    Qv::String GetProfileName() const;
    // Every section to its defaults, the tables with the default local high
    // scores.
    void ResetAll();
    // Forgets the user and any request and resets the settings (a fresh
    // start; tests).
    void Forget();

    // Fired after a user's file was read.
    PlatformLib::Event<void()> m_LoadedEvent;

    Qv::u64 m_UserID = kNoUser;
    int m_Request = kNoRequest;
    UserProfileSection* m_Sections[kMaxSections] = {};
    int m_SectionCount = 0;
    UserProfileTablesSection m_TablesSection{0, 3};
    UserProfileArcadeFXSection m_ArcadeFXSection{3, 1};
    UserProfileSFXSection m_SFXSection{4, 1};
    UserProfileTableHUDSection m_TableHUDSection{7, 1};
    UserProfileControlSection m_ControlSection{8, 5};
    bool m_Loaded = false;

private:
    PlatformLib::EventHandler<void(int)> m_LoginHandler;
    // The file on disk is damaged or the last write failed: the next save
    // writes even without a change.
    bool m_RewriteNeeded = false;
    // The file's bytes as last read or written: a save that would write the
    // same bytes again writes nothing (the tables report changes until the
    // profile's own save).
    RCOReference<DataBuffer> m_OnDisk;
    int m_SaveRequests = 0;
};
