/*
 * Reads the trophy groups from the list file, publishes them as records for the screens and tracks
 * an unlocked mark per achievement id. Marks come from SetUnlocked, from the finished social read
 * and from the game centre's checks; OnWork merges the last two. The check walk is a small state
 * machine made of m_CheckDelay, m_CheckIndex and m_CheckProcess, which a change of user rewinds.
 * The published records borrow the groups' pictures, so groups and records have to change
 * together. The handler's change counter goes up as marks and records change, so a reader can
 * compare a number instead of the contents.
 */
#include "Process/ZoruzozAchievementHandler.h"

#include <string>

#include "GUI/GUIQVTexture.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/Facebook/FacebookAchievementProcess.h"
#include "Process/ZoruzozAchievementProcesses.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Game/TOVGame.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "applet.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/qvstring.h"
#include "base/syserror.h"
#include "net.h"
#include "render/bitmaprepository.h"
#include "user_profile.h"

Qv::Log log_achievements(Qv::log, Qv::PureString("achievements"), Qv::LogNotice);

namespace {

// The list being read (the serializer builds it from memory, so it knows
// no file name) and whether a text of it was cut (one log line per file).
Qv::String s_ListFile;
bool s_CutReported = false;

// Picks the name for log lines: the list Init is reading, else the serializer's current file, else
// a fixed text when there is no serializer.
Qv::PureString ListFile(cConfigSerializer* serializer)
{
    if (s_ListFile.length() > 0)
        return s_ListFile;
    return serializer ? serializer->GetCurrentFileName() : Qv::PureString("the trophy list");
}

// A trophy the list gets wrong is left out with one log line naming the file,
// the key and what is wrong; the trophies beside it load.
void ReportTrophyLeftOut(cConfigSerializer* serializer, const char* what, const char* key)
{
    Qv::String fault;
    fault.format("%n \"%n\"", Qv::PureString(what), Qv::PureString(key));
    log_achievements.log_(Qv::LogWarning, "%n: %n; the trophy is left out", ListFile(serializer), fault);
}

// The text of a trophy's key; false (and one log line) when the key is missing.
bool RequiredText(const Qv::Config& trophy, const char* key, cConfigSerializer* serializer, Qv::PureString& text)
{
    // Only an absent key fails here; a key with an empty text passes.
    const Qv::ConfigNode* node = trophy.findNode(Qv::PureString(key));
    if (!node) {
        ReportTrophyLeftOut(serializer, "a trophy has no", key);
        return false;
    }
    text = serializer ? serializer->GetValue(node->value).getText() : node->value.getText();
    return true;
}

// Copies the text into the field, cut on a character boundary when longer.
template<Qv::s32 N>
void SetField(Qv::EmbeddedString<N>& field, const Qv::PureString& text, cConfigSerializer* serializer)
{
    Qv::s32 length = text.length();
    if (length > N) {
        length = N;
        // The byte at length is the first one dropped. While it is a UTF-8 continuation byte
        // (10xxxxxx) the cut would split a character, so it moves back. With N = 32 and a two-byte
        // character at bytes 31 and 32, the field keeps 31 bytes. The index stays inside the text
        // because this runs only when the text is longer than N.
        while (length > 0 && (static_cast<Qv::u8>(text.chars()[length]) & 0xC0) == 0x80)
            --length;
        if (!s_CutReported) {
            s_CutReported = true;
            log_achievements.log_(Qv::LogWarning, "%n: a trophy text is longer than %n bytes and is cut",
                                  ListFile(serializer),
                                  Qv::fs32(N));
        }
    }
    field.set(Qv::PureString(text.chars(), length));
}

// Makes an owned copy, so the published records do not depend on the groups' text fields. A length
// below zero gives an empty string.
std::string RecordText(const Qv::PureString& text)
{
    return std::string(text.chars(), static_cast<size_t>(text.length() > 0 ? text.length() : 0));
}

} // namespace

// ---------------------------------------------------------------------------
// The trophy groups

RTI_DEFINE_CLASS_WITH(cZoruzozSocialTrophyGroup, cZoruzozSocialTrophyGroupRTIClass)

void cZoruzozSocialTrophyGroupRTIClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                                         cConfigSerializer* serializer)
{
    if (cZoruzozSocialTrophyGroup* group = object.Cast<cZoruzozSocialTrophyGroup>())
        group->SerializeCustom(node, serializer);
}

void cZoruzozSocialTrophyGroup::InitClass(cClassRTIBase* rti, cZoruzozSocialTrophyGroup* p)
{
    // "ID" is written straight into the member, while "TextureName" goes through the setter
    // because setting it also loads the picture.
    rti->AddProperty(RTIProperty("ID", RTI_MEMBER(p, m_ID)));
    rti->AddProperty(RTISetterProperty("TextureName", p, &cZoruzozSocialTrophyGroup::SetTextureName));
}

cZoruzozSocialTrophyGroup::~cZoruzozSocialTrophyGroup()
{
    // The group owns its picture; the handler's records only borrow the pointer, which is why
    // DeleteTrophyGroups clears it there first.
    delete m_Texture;
}

void cZoruzozSocialTrophyGroup::SetTextureName(const Qv::String& name)
{
    // A second name replaces the first picture.
    delete m_Texture;
    m_Texture = new cGUIQVTexture();
    m_Texture->Create(name, true);
}

void cZoruzozSocialTrophyGroup::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (node.name != Qv::PureString("Trophies"))
        return;
    const Qv::ConfigValue& value = serializer ? serializer->GetValue(node.value) : node.value;
    if (!value.isList())
        return;
    for (Qv::s32 i = 0; i < value.getCount(); ++i) {
        const Qv::Config* trophy = value[i].getStruct();
        if (!trophy)
            continue;
        Qv::PureString systemId, name, description, texture;
        // The chain stops at the first missing key, so a trophy lacking several of them still
        // gives a single log line.
        if (!RequiredText(*trophy, "SystemID", serializer, systemId) ||
            !RequiredText(*trophy, "Name", serializer, name) || !RequiredText(*trophy, "Desc", serializer, description) ||
            !RequiredText(*trophy, "Texture", serializer, texture))
            continue;
        if (!systemId.isS32()) {
            ReportTrophyLeftOut(serializer, "a trophy's value is no 32-bit number:", "SystemID");
            continue;
        }
        // Added only after every check has passed, so a rejected trophy leaves no half-filled
        // entry and the later ones move up by one index.
        sTrophyEntry& entry = m_Trophies.add();
        entry.m_SystemID = systemId.asS32();
        SetField(entry.m_Name, name, serializer);
        SetField(entry.m_Description, description, serializer);
        SetField(entry.m_Texture, texture, serializer);
        const Qv::ConfigNode* unlocked = trophy->findNode(Qv::PureString("UnlockedDesc"));
        // Without "UnlockedDesc" the trophy shows the same text before and after the unlock.
        const Qv::PureString unlockedText =
            !unlocked ? description : (serializer ? serializer->GetValue(unlocked->value).getText() : unlocked->value.getText());
        SetField(entry.m_UnlockedDescription, unlockedText, serializer);
    }
}

// ---------------------------------------------------------------------------
// The service

cZoruzozAchievementService::cZoruzozAchievementService()
    : PlatformLib::Service(Qv::PureString("ZoruzozAchievementHandler"), true)
{
    m_UserHandler.Register(net.eUserEvents,
                           Qv::Delegate<void(int)>::create<&cZoruzozAchievementService::OnUserEvent>(this));
    m_ConnectionHandler.Register(
        cFacebookHandler::Get()->m_ConnectionEvent,
        Qv::Delegate<void(bool)>::create<&cZoruzozAchievementService::OnFacebookConnectionStateChanged>(this));
}

cZoruzozAchievementService::~cZoruzozAchievementService()
{
    // The handler lets go of this object before its parts are taken down. The comparison keeps a
    // different installed service in place.
    if (cZoruzozAchievementHandler::GetService() == this)
        cZoruzozAchievementHandler::Install(nullptr);
    m_UserHandler.Unregister();
    m_ConnectionHandler.Unregister();
    DeleteTrophyGroups();
}

void cZoruzozAchievementService::Start()
{
    cZoruzozAchievementService* service = Get();
    cZoruzozAchievementHandler::Install(service);
    service->Init();
    service->InitFullGame(true);
}

void cZoruzozAchievementService::Uninstall()
{
    // Looks for an existing service instead of calling Get, and leaves the handler alone when some
    // other service is installed.
    if (cZoruzozAchievementService* service = GetIfCreated(); service && cZoruzozAchievementHandler::GetService() == service)
        cZoruzozAchievementHandler::Install(nullptr);
}

void cZoruzozAchievementService::Init()
{
    Qv::String fileName;
    fileName.format("%n%n", gApplet.GetGameDataPath(), Qv::PureString(TrophyListName));
    Init(fileName);
}

void cZoruzozAchievementService::Init(const Qv::PureString& fileName)
{
    cGUIDefaultConfigLoader defaultLoader;
    // The program's own loader is used when one is set; the local default serves otherwise and has
    // to outlive the ReleaseConfig call below.
    cGUIConfigLoader* loader = gGUIConfigLoader ? gGUIConfigLoader : &defaultLoader;
    Qv::Config* config = nullptr;
    const int result = loader->TryLoadConfig(fileName, config, Qv::fileSystem);
    if (result == 0 && config) {
        // Both statics are set before Create, since that call builds the groups and can report
        // faults through ListFile and SetField.
        s_CutReported = false;
        s_ListFile = fileName;
        cConfigSerializer serializer;
        serializer.Create(*config);
        // Cleared at once, so that a later message from another serializer does not name this
        // list.
        s_ListFile = Qv::String();
        const Qv::DynamicArray<cObjectPtr>& roots = serializer.GetRoots();
        for (Qv::s32 i = 0; i < roots.getCount(); ++i) {
            cObjectPtr root = roots[i];
            if (cZoruzozSocialTrophyGroup* group = root.Cast<cZoruzozSocialTrophyGroup>()) {
                // From here the service owns the group and deletes it in DeleteTrophyGroups.
                // Calling Init again appends to the groups already held.
                m_TrophyGroups.add(group);
            } else {
                log_achievements.log_(Qv::LogWarning, "%n: an object that is no trophy group is left out", fileName);
                // No list takes this object, so it is deleted here.
                root.Delete();
            }
        }
        // Comes after the roots have been walked; the groups hold their texts in fields of their
        // own by then.
        loader->ReleaseConfig(*config);
    } else {
        // A failed read is no stop: the steps below still run and publish whatever groups the
        // service holds.
        log_achievements.log_(Qv::LogWarning, "%n %n; no social trophies", fileName,
                              Qv::PureString(result == 2 ? "does not parse" : "cannot be read"));
    }
    Qv::bitmapRepository.updateBitmapManagers();
    for (cZoruzozSocialTrophyGroup* group : m_TrophyGroups)
        if (group->GetTexture())
            group->GetTexture()->Upload();
    PublishTrophyGroups();
    // With no delay left, the check walk can begin in the next work step that finds a valid user.
    m_CheckDelay = 0.0f;
}

void cZoruzozAchievementService::PublishTrophyGroups()
{
    std::vector<cZoruzozAchievementHandler::sSocialTrophyGroup>& records =
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups;
    // The records are rebuilt from nothing, so publishing twice does not double them.
    records.clear();
    for (const cZoruzozSocialTrophyGroup* group : m_TrophyGroups) {
        cZoruzozAchievementHandler::sSocialTrophyGroup& record = records.emplace_back();
        record.m_Id = group->GetID();
        record.m_Picture = group->GetTexture();
        for (const cZoruzozSocialTrophyGroup::sTrophyEntry& entry : group->GetTrophies()) {
            cZoruzozAchievementHandler::sSocialTrophy& trophy = record.m_Trophies.emplace_back();
            trophy.m_AchievementId = entry.m_SystemID;
            trophy.m_NameKey = RecordText(entry.m_Name.view());
            trophy.m_DescriptionKey = RecordText(entry.m_Description.view());
            trophy.m_DoneKey = RecordText(entry.m_UnlockedDescription.view());
            trophy.m_TexturePath = RecordText(entry.m_Texture.view());
            // Added once per trophy, so an icon path and its trophy share the same index.
            record.m_IconPaths.push_back(trophy.m_TexturePath);
        }
    }
    RaiseChangeCounter();
}

void cZoruzozAchievementService::DeleteTrophyGroups()
{
    // The handler's records must not keep the pictures that go.
    for (cZoruzozAchievementHandler::sSocialTrophyGroup& record : cZoruzozAchievementHandler::Get().m_SocialTrophyGroups)
        for (const cZoruzozSocialTrophyGroup* group : m_TrophyGroups)
            if (record.m_Picture && record.m_Picture == group->GetTexture())
                record.m_Picture = nullptr;
    // The groups go after the loop above, which still reads their picture pointers.
    for (cZoruzozSocialTrophyGroup* group : m_TrophyGroups)
        delete group;
    m_TrophyGroups.removeAll();
}

bool cZoruzozAchievementService::InitFullGame(bool)
{
    OnFullGameInitialized();
    return false;
}

void cZoruzozAchievementService::OnFullGameInitialized()
{
    // Makes repeated calls harmless: the social read below is started at most once from here.
    if (m_FullGame)
        return;
    m_FullGame = true;
    // When the network is not connected yet, OnFacebookConnectionStateChanged starts this read
    // later.
    if (cFacebookHandler::Get()->IsConnected())
        m_SocialReadProcess = cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobReadUnlocked, -1);
}

bool cZoruzozAchievementService::AchievementsEnabled() const
{
    return m_FullGame && cTOVGame::Get().IsPlatformPlayerSignedIn();
}

// The result points into m_Achievements, so use it before anything is added to the array.
cZoruzozAchievementService::sAchiInfo* cZoruzozAchievementService::Find(int id)
{
    for (sAchiInfo& info : m_Achievements)
        if (info.m_ID == id)
            return &info;
    return nullptr;
}

// The return value tells a new mark from an old one. Id 7 gives true the first time, whether it
// was unknown or locked, and false after that; callers use this to announce an unlock once.
bool cZoruzozAchievementService::Mark(int id)
{
    sAchiInfo* info = Find(id);
    if (!info) {
        m_Achievements.add(sAchiInfo{id, true});
        return true;
    }
    if (info->m_Unlocked)
        return false;
    info->m_Unlocked = true;
    return true;
}

bool cZoruzozAchievementService::IsAchivementUnlocked(int id)
{
    if (!m_FullGame)
        return false;
    if (const sAchiInfo* info = Find(id))
        return info->m_Unlocked;
    // Asking has a side effect: the unknown id joins the list as locked, and this is how the check
    // walk in OnWork learns that it should ask the game centre about it.
    m_Achievements.add(sAchiInfo{id, false});
    return false;
}

void cZoruzozAchievementService::SetUnlocked(int id)
{
    RaiseChangeCounter();
    cZoruzozUnlockAchievement::Create(id);
    // The process above starts on each call, but the events below are for a new mark only. The
    // mark is set before they fire, so a listener that asks about the id in the full game gets
    // true.
    if (!Mark(id))
        return;
    m_UnlockedEvent.Trigger(id);
    cZoruzozAchievementEventBase::Trigger(static_cast<Qv::s64>(id));
}

void cZoruzozAchievementService::SetUnlockedIfNot(int id)
{
    // Before the full game this answer is false even for a marked id, so SetUnlocked then runs
    // each time.
    if (!IsAchivementUnlocked(id))
        SetUnlocked(id);
}

// Gives a position in m_TrophyGroups, whereas FindSocialTrophy gives the group's ID; the two
// numbers are not interchangeable.
int cZoruzozAchievementService::FindSocialTrophyGrp(int id) const
{
    for (Qv::s32 i = 0; i < m_TrophyGroups.getCount(); ++i)
        if (m_TrophyGroups[i]->GetID() == id)
            return i;
    return -1;
}

// On false both outputs keep the values the caller gave them. The index counts within the group,
// not across the whole list.
bool cZoruzozAchievementService::FindSocialTrophy(int id, int& groupId, int& index) const
{
    for (const cZoruzozSocialTrophyGroup* group : m_TrophyGroups) {
        const Qv::DynamicArray<cZoruzozSocialTrophyGroup::sTrophyEntry>& trophies = group->GetTrophies();
        for (Qv::s32 i = 0; i < trophies.getCount(); ++i) {
            if (trophies[i].m_SystemID == id) {
                groupId = group->GetID();
                index = i;
                return true;
            }
        }
    }
    return false;
}

void cZoruzozAchievementService::Reset()
{
    m_CheckIndex = 0;
    if (m_CheckProcess) {
        // Dropping the process as well as cancelling it keeps OnWork from applying its answer,
        // which was meant for the old position, to the first achievement.
        m_CheckProcess->Cancel();
        m_CheckProcess = nullptr;
    }
    for (sAchiInfo& info : m_Achievements)
        info.m_Unlocked = false;
    RaiseChangeCounter();
}

void cZoruzozAchievementService::OnUserEvent(int kind)
{
    switch (kind) {
    case Net::UserSignedIn:
    case 3: {
        const PlatformLib::OnlineID& user = net.GetGameServerUser();
        // A repeated event for the same user returns here, so it does not restart the delay.
        if (user.GetID() == m_CurrentUser.GetID())
            return;
        m_CurrentUser = user;
        m_CheckDelay = CheckDelay;
        // Compares with the user of the last reset, not with the one just replaced. If A signs out
        // and in again, the marks and the walk's position stay; if B signs in after A, everything
        // is reset.
        if (!(m_LastResetUser == m_CurrentUser)) {
            m_LastResetUser = m_CurrentUser;
            Reset();
        }
        return;
    }
    case Net::UserSignedOut:
        // The marks and m_LastResetUser are left alone, which lets the same user return without a
        // reset.
        m_CurrentUser = PlatformLib::OnlineID(Qv::PureString(""), -1);
        return;
    default:
        log_achievements.log_(Qv::LogWarning, "a game-server user event of an unknown kind %n is ignored", Qv::fs32(kind));
        return;
    }
}

void cZoruzozAchievementService::OnFacebookConnectionStateChanged(bool connected)
{
    if (connected)
        m_SocialReadProcess = cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobReadUnlocked, -1);
}

bool cZoruzozAchievementService::OnStart(double)
{
    // Catches up with a user who signed in before the service was listening; the event for that
    // sign-in will not come again.
    if (net.GetGameServerUser().GetID() != m_CurrentUser.GetID())
        OnUserEvent(Net::UserSignedIn);
    return true;
}

bool cZoruzozAchievementService::OnWork(double dt)
{
    // The player's social achievements, once their read has finished.
    if (m_SocialReadProcess && m_SocialReadProcess->GetState() == PlatformLib::eProcessState::Finished) {
        for (const int id : cFacebookAchievementProcess::sUnlockedAchiIDList)
            if (Mark(id))
                RaiseChangeCounter();
        userProfile.write();
        // Let go after the merge, so the same result is not merged and written again in the next
        // step.
        m_SocialReadProcess = nullptr;
    }
    // The social merge above does not need a game-server user; the checks below do.
    if (!m_CurrentUser.IsValid())
        return false;
    // The step that uses up the delay still returns. With dt = 0.25 a delay of 1.0 takes four
    // steps, and the first check starts in the fifth.
    if (m_CheckDelay > 0.0f) {
        m_CheckDelay -= static_cast<float>(dt);
        return false;
    }
    // A running check always belongs to the entry at m_CheckIndex: the index stays put until the
    // answer is in, and Reset drops the process when it rewinds the index.
    if (m_CheckProcess) {
        if (m_CheckProcess->GetState() != PlatformLib::eProcessState::Finished)
            return false;
        // A check never clears a mark; one that failed changes nothing.
        if (!m_CheckProcess->HasError() && m_CheckProcess->IsUnlocked() && m_CheckIndex < m_Achievements.getCount())
            m_Achievements[m_CheckIndex].m_Unlocked = true;
        m_CheckProcess = nullptr;
        // Moves on after a failed check too, so one failing id does not hold up the rest; it is
        // asked about again only after a reset.
        ++m_CheckIndex;
        RaiseChangeCounter();
        return false;
    }
    // One entry per step. With ids 5, 6 and 7, of which 6 is marked, the walk asks about 5, passes
    // over 6 in a step of its own and then asks about 7. At the end it idles, and an id appended
    // later is picked up because the count is read afresh.
    if (m_CheckIndex < m_Achievements.getCount()) {
        const sAchiInfo& info = m_Achievements[m_CheckIndex];
        if (info.m_Unlocked)
            ++m_CheckIndex;
        else
            m_CheckProcess = cZoruzozCheckAchiProcess::Create(info.m_ID);
    }
    return false;
}

void cZoruzozAchievementService::Cancel()
{
    PlatformLib::Process::Cancel();
}

int cZoruzozAchievementService::GetChangeCounter() const
{
    // The number lives in the handler, so it survives a change of the installed service.
    return cZoruzozAchievementHandler::Get().m_ChangeCounter;
}

void cZoruzozAchievementService::RaiseChangeCounter()
{
    ++cZoruzozAchievementHandler::Get().m_ChangeCounter;
}

void cZoruzozAchievementService::ResetForTest()
{
    if (m_CheckProcess)
        m_CheckProcess->Cancel();
    m_CheckProcess = nullptr;
    m_SocialReadProcess = nullptr;
    m_Achievements.removeAll();
    m_CheckIndex = 0;
    m_CheckDelay = 0.0f;
    // The same values as the member initialisers, so the next user to sign in counts as new and
    // causes a reset.
    m_CurrentUser = PlatformLib::OnlineID(Qv::PureString("-1"), -1);
    m_LastResetUser = m_CurrentUser;
    m_FullGame = false;
    DeleteTrophyGroups();
    // The records are emptied only while this service is the installed one.
    if (cZoruzozAchievementHandler::GetService() == this)
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
}
