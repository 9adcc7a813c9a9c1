/*
 * Turns sign-in events and save calls into one pending request, which the next work step carries
 * out by reading or writing the user's file. A load resets the sections, takes the file's lock,
 * checks the header and then lets the sections parse the payload. A save builds the whole image in
 * memory and compares it with the bytes last seen on disk before it writes. A save does nothing
 * until a load has set m_Loaded; m_RewriteNeeded and m_SaveBlocked carry the outcome of loads and
 * failed writes to later saves.
 */
#include "Process/UserProfileHandler.h"

#include <string.h>

#include "Process/ProfileFileIO.h"
#include "base/crc32.h"
#include "base/format.h"
#include "base/log.h"
#include "online_services.h"
#include "shell_log.h"

namespace {

// The sign-in state in which the facade has a user.
constexpr int kSignedIn = 4;

} // namespace

cUserProfileHandler::cUserProfileHandler() : PlatformLib::Service(Qv::PureString("UserProfileHandler"), true)
{
    // This order is the order of the records in the file.
    UserProfileSection* const sections[] = {&m_TablesSection, &m_ArcadeFXSection, &m_SFXSection, &m_TableHUDSection,
                                            &m_ControlSection};
    for (UserProfileSection* section : sections)
        m_Sections[m_SectionCount++] = section;
    // Walks m_Sections, so the list has to be filled first.
    ResetAll();
    AttachToGameServer();
}

cUserProfileHandler::~cUserProfileHandler()
{
    m_LoginHandler.Unregister();
    m_TablesSection.DestroyNodes();
}

void cUserProfileHandler::AttachToGameServer()
{
    m_LoginHandler.Unregister();
    m_LoginHandler.Register(GetOnlineServices().GetGameServerStateEvent(),
                            Qv::Delegate<void(int)>::create<&cUserProfileHandler::OnGameServerLoginChanged>(this));
}

void cUserProfileHandler::DetachFromGameServer()
{
    m_LoginHandler.Unregister();
}

void cUserProfileHandler::Save()
{
    ++m_SaveRequests;
    // The new user's file is read first; the save after it has nothing to
    // write for that user before then.
    if (m_Request == kLoadRequest)
        return;
    m_Request = kSaveRequest;
}

void cUserProfileHandler::OnGameServerLoginChanged(int state)
{
    if (state != kSignedIn)
        return;
    const Qv::u64 user = Qv::u64(GetOnlineServices().GetGameServerUserID());
    // The same user signing in again keeps the settings in memory, with no second load.
    if (user == m_UserID)
        return;
    // The previous user's asked-for save is written under that user's name
    // before the settings change hands.
    if (m_Request == kSaveRequest)
        SaveUserProfile();
    // Changes only after the save above, because GetProfileName builds the path from it.
    m_UserID = user;
    m_Loaded = false;
    m_RewriteNeeded = false;
    m_Request = kLoadRequest;
}

bool cUserProfileHandler::OnWork(double)
{
    const int request = m_Request;
    // Cleared before the work runs, so a save asked for by a listener of m_LoadedEvent stays
    // pending for the next step.
    m_Request = kNoRequest;
    if (request == kSaveRequest)
        SaveUserProfile();
    else if (request == kLoadRequest)
        LoadUserProfile();
    return false;
}

Qv::String cUserProfileHandler::GetProfileName() const
{
    Qv::String name;
    const Qv::String folder = getProfileFolder();
    // Without a profile folder the name stays empty. User 42 gets "profile_42.dat" inside the
    // folder.
    if (folder.length() > 0)
        name.format("%n/profile_%n.dat", folder, Qv::fu64(m_UserID));
    return name;
}

void cUserProfileHandler::ResetAll()
{
    for (int i = 0; i < m_SectionCount; ++i)
        m_Sections[i]->ResetToDefault();
    m_TablesSection.SetDefaultLocalHighscores();
}

void cUserProfileHandler::Forget()
{
    m_UserID = kNoUser;
    m_Request = kNoRequest;
    m_Loaded = false;
    m_RewriteNeeded = false;
    m_SaveBlocked = false;
    m_Lock.Release();
    m_SaveNotice = ProfileFiles::SaveNotice();
    m_OnDisk = RCOReference<DataBuffer>();
    ResetAll();
}

RCOReference<DataBuffer> cUserProfileHandler::LoadUserProfile()
{
    // Defaults come first, so an early return below never leaves the previous user's values in
    // place.
    ResetAll();
    m_OnDisk = RCOReference<DataBuffer>();
    // Set even when no file can be read; otherwise a user without a file could never get a first
    // one.
    m_Loaded = true;
    m_SaveBlocked = false;
    const Qv::String name = GetProfileName();
    // Comes before the read because KeepDamagedFile needs to know whether another instance holds
    // the file.
    TakeLock(name);
    RCOReference<DataBuffer> data;
    const ProfileFiles::ReadResult result = ProfileFiles::ReadWholeFile(name, data);
    if (result == ProfileFiles::ReadResult::Unreadable) {
        log_shell.log_(Qv::LogWarning, "user settings %n: not a readable file; the defaults are used", name);
        KeepDamagedFile(name);
        return RCOReference<DataBuffer>();
    }
    if (result != ProfileFiles::ReadResult::Read) {
        // An empty file holds nothing to keep: the next save replaces it.
        m_RewriteNeeded = result == ProfileFiles::ReadResult::Empty;
        return RCOReference<DataBuffer>();
    }

    const unsigned size = data->GetSize();
    const char* damage = nullptr;
    DataBufferIOHandler io(data);
    Qv::s32 length = -1;
    Qv::u32 crc = 0;
    if (size >= 8) {
        length = io.se_read<Qv::s32>();
        crc = io.se_read<Qv::u32>();
    }
    // This test comes first because size - 8 is unsigned and would wrap for a shorter file. With
    // 108 bytes on disk, a length of up to 100 passes the next test.
    if (size < 8)
        damage = "shorter than its header";
    else if (length < 0 || Qv::u32(length) > size - 8)
        damage = "its length is beyond its end";
    else if (Qv::crc32(data->GetData() + 8, length) != crc)
        damage = "its checksum does not match";
    else if (!readUserProfileRecords(io, 8 + Qv::u32(length), m_Sections, m_SectionCount, &damage))
        ResetAll();
    if (damage) {
        log_shell.log_(Qv::LogWarning, "user settings %n: %n; the defaults are used", name, Qv::PureString(damage));
        KeepDamagedFile(name);
        return RCOReference<DataBuffer>();
    }
    m_OnDisk = data;
    m_LoadedEvent.Trigger();
    return data;
}

void cUserProfileHandler::TakeLock(const Qv::PureString& name)
{
    if (!ProfileFiles::LockForSaving(m_Lock, name, "user settings"))
        m_SaveBlocked = true;
}

void cUserProfileHandler::KeepDamagedFile(const Qv::PureString& name)
{
    // The file of another instance (which holds the lock) stays as it is.
    if (m_SaveBlocked)
        return;
    if (ProfileFiles::KeepAside(name, "user settings")) {
        m_RewriteNeeded = true;
        return;
    }
    m_SaveBlocked = true;
    log_shell.log_(Qv::LogWarning, "user settings %n: it stays as it is; this run does not save it", name);
}

RCOReference<DataBuffer> cUserProfileHandler::SaveUserProfile()
{
    if (!IsValid() || !m_Loaded || m_SaveBlocked || m_SectionCount == 0)
        return RCOReference<DataBuffer>();
    Qv::u64 sum = 0;
    bool changed = m_RewriteNeeded;
    for (int i = 0; i < m_SectionCount; ++i) {
        // The 6 bytes are the record's s16 id and s32 size: a section with 10 bytes of data takes
        // 16.
        sum += Qv::u64(m_Sections[i]->GetDataSize()) + 6;
        changed = changed || m_Sections[i]->IsChanged();
    }
    if (!changed)
        return RCOReference<DataBuffer>();
    const RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(sum + 8)));
    DataBufferIOHandler io(buffer);
    // The payload goes in first, after a gap of 8 bytes, since the checksum in the header can only
    // be computed over the finished payload.
    io.SetPosition(8);
    for (int i = 0; i < m_SectionCount; ++i)
        m_Sections[i]->Save(io);
    const Qv::u32 crc = Qv::crc32(buffer->GetData() + 8, Qv::s32(sum));
    io.SetPosition(0);
    io.se_write<Qv::s32>(Qv::s32(sum));
    io.se_write<Qv::u32>(crc);
    // The comparison is skipped when a rewrite is due, as the file may then not hold what m_OnDisk
    // says.
    if (!m_RewriteNeeded && m_OnDisk && m_OnDisk->GetSize() == buffer->GetSize() &&
        memcmp(m_OnDisk->GetData(), buffer->GetData(), buffer->GetSize()) == 0)
        return RCOReference<DataBuffer>();
    const Qv::String name = GetProfileName();
    Qv::String error;
    if (!ProfileFiles::WriteWholeFile(name, buffer->GetData(), buffer->GetSize(), error)) {
        // The sections count as saved now; the next save writes them anyway.
        m_RewriteNeeded = true;
        m_SaveNotice.Failed("user settings", name, error);
        return RCOReference<DataBuffer>();
    }
    m_SaveNotice.Saved("user settings", name);
    m_RewriteNeeded = false;
    m_OnDisk = buffer;
    return buffer;
}
