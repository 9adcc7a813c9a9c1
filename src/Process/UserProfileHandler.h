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
// save; both run in the next work step. The rules of "profile.dat" hold: a
// damaged file (length, CRC or a record that does not fit) or one that is
// there but cannot be read leaves the defaults and is set aside (see
// ProfileFiles::KeepAside) before the next save writes a new one; when it
// cannot be set aside nothing saves over it. Writes go through the synced
// temporary file and the rename, under the file's lock (taken by the load,
// held while the user is): another instance of the program that holds it
// keeps the file as it is.
//
// Across a change of user a save still pending for the previous user is
// written first, and nothing is saved for the new user before that user's
// file has been read. Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/ProfileFileIO.h"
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
    // True when the current user's file is not saved in this run: another
    // instance holds it, or it is damaged and could not be set aside.
    bool IsSaveBlocked() const { return m_SaveBlocked; }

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
    // The lock on the user's file; another instance's lock blocks the saves.
    void TakeLock(const Qv::PureString& name);
    // A damaged or unreadable file is set aside for the next save to write a
    // new one; one that cannot be set aside blocks the saves.
    void KeepDamagedFile(const Qv::PureString& name);

    PlatformLib::EventHandler<void(int)> m_LoginHandler;
    // The file on disk is damaged or the last write failed: the next save
    // writes even without a change.
    bool m_RewriteNeeded = false;
    // The file's bytes as last read or written: a save that would write the
    // same bytes again writes nothing (the tables report changes until the
    // profile's own save).
    RCOReference<DataBuffer> m_OnDisk;
    int m_SaveRequests = 0;
    ProfileFiles::FileLock m_Lock;
    bool m_SaveBlocked = false;
    ProfileFiles::SaveNotice m_SaveNotice;
};
