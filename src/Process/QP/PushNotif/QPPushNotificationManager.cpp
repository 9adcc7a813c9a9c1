/*
 * Turns queued push notifications into message boxes, one at a time, and keeps the picture and
 * text records those boxes need. The records come from a package: the carried and the cached copy
 * at start, later a downloaded one. OnWork drives this as a state machine: download, take the
 * result, wait for the main menu, show the first item, wait until its box closes. A new package is
 * built beside the old records and replaces them only when the whole of it loads. A separate
 * scheduler part plans local notifications for table rotations.
 */
#include "Process/QP/PushNotif/QPPushNotificationManager.h"

#include <climits>
#include <cstdio>

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Time.h"
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "app_events.h"
#include "applet.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/simplememoryfilesystem.h"
#include "base/stringzeroterminator.h"
#include "base/utf8util.h"
#include "base/wholefile.h"
#include "platform_glue.h"
#include "render/bitmaploader.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "shell_log.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "table_path.h"
#include "user_profile.h"
#include "voz_handler.h"

RTI_DEFINE_CLASS_WITH(cQPPushNotificationManager, tPushNotificationManagerClassRTI)

void cQPPushNotificationManager::InitClass(cClassRTIBase*, cQPPushNotificationManager*) {}

// This class info belongs to the manager, so the static cast holds for the object the serializer
// passes. A null object is passed over.
void tPushNotificationManagerClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                                       cConfigSerializer* serializer)
{
    if (object.m_Object)
        static_cast<cQPPushNotificationManager*>(object.m_Object)->SerializeCustom(node, serializer);
}

namespace {

// What follows the bar is a member inside the package. The memory file systems below add their
// bytes under PackageName and are then read through this prefix, so the two must name the same
// package.
const Qv::PureString kPrefix("PushNotifData.qvp|");
constexpr Qv::s32 MaxLineLength = 1024;
constexpr Qv::s32 MaxTextureName = 256;
constexpr Qv::u32 TextureMagic = 0xCD1A5651u;
constexpr Qv::u32 PlaneTextureType = 16;

bool startsWithNoCase(const Qv::PureString& text, const char* prefix)
{
    const Qv::PureString p(prefix);
    if (text.length() < p.length())
        return false;
    for (Qv::s32 i = 0; i < p.length(); ++i) {
        char c = text.chars()[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != p.chars()[i])
            return false;
    }
    return true;
}

// Only web addresses leave the program.
bool isWebLink(const Qv::PureString& address)
{
    return (startsWithNoCase(address, "https://") && address.length() > 8) ||
           (startsWithNoCase(address, "http://") && address.length() > 7);
}

void openThroughBrowser(const Qv::PureString& address)
{
    openURL(address);
}

cQPPushNotificationManager::LinkOpener& linkOpener()
{
    // Returned by reference, so that SetLinkOpener writes the same variable that OnURLDialogClosed
    // calls through.
    static cQPPushNotificationManager::LinkOpener opener = &openThroughBrowser;
    return opener;
}

// Joins without a separator, as the prefix already ends in one: kPrefix and "version.txt" give
// "PushNotifData.qvp|version.txt".
Qv::String member(const Qv::PureString& prefix, const Qv::PureString& name)
{
    Qv::String path;
    path.format("%n%n", prefix, name);
    return path;
}

const Qv::ConfigNode* findKey(const Qv::Config& record, const char* key)
{
    return record.findNode(Qv::PureString(key));
}

// A missing key or a value that is not text leaves the caller's value as it was, so a default set
// beforehand survives, without a log line.
void optionalText(const Qv::Config& record, const char* key, Qv::String& value)
{
    if (const Qv::ConfigNode* node = findKey(record, key); node && node->value.isText())
        value = node->value.getText();
}

// An optional number; a value that is no number keeps the default (one log line).
void optionalNumber(const Qv::Config& record, const char* key, Qv::s32& value)
{
    const Qv::ConfigNode* node = findKey(record, key);
    if (!node)
        return;
    if (node->value.isText() && node->value.getText().isS32()) {
        value = node->value.getText().asS32();
        return;
    }
    log_shell.log_(Qv::LogWarning, "PushNotifData.qvp|Config.cfg: \"%n\" is no number; the default is used",
                   Qv::PureString(key));
}

// Puts four bytes together lowest first, whatever the machine's own order: 51 56 1A CD in the file
// give 0xCD1A5651, the value of TextureMagic. Fewer than four bytes is a failure and leaves value
// untouched.
bool readU32(Qv::InputStream& stream, Qv::u32& value)
{
    Qv::u8 b[4];
    if (stream.read(b, 4) != 4)
        return false;
    value = Qv::u32(b[0]) | (Qv::u32(b[1]) << 8) | (Qv::u32(b[2]) << 16) | (Qv::u32(b[3]) << 24);
    return true;
}

// Pictures of a downloaded package must be plane texture files in a format
// the engine loads: the texture loader stops the program on the formats it
// knows but cannot load, and on other file kinds' damage.
bool isLoadablePlaneTexture(Qv::FileSystem& fileSystem, const Qv::PureString& path)
{
    Qv::InputStream* stream = fileSystem.eopen(path);
    if (!stream)
        return false;
    Qv::u32 magic = 0, type = 0, code = 0;
    // The first twelve bytes decide; the && stops at the first number that is cut short. The
    // stream is closed before the verdict, so that no return below leaves it open.
    const bool read = readU32(*stream, magic) && readU32(*stream, type) && readU32(*stream, code);
    fileSystem.close(*stream);
    if (!read || magic != TextureMagic || type != PlaneTextureType)
        return false;
    // Codes 224, 225 and 240 to 244 are turned down. Another code passes here, and pictureProblem
    // still checks the pixels against the file's length.
    return code != 224 && code != 225 && !(code >= 240 && code <= 244);
}

// The repository name of a package's picture: by data version and member
// name, so that a reload of the same package takes the loaded picture and a
// newer package loads its own.
Qv::String pictureKey(Qv::s32 version, const Qv::PureString& name)
{
    // Version 7 and "a.tex" give "PushNotifData.qvp|v7/a.tex". SetTexture registers a picture
    // under this name and looks for it there, so both uses must build it here.
    Qv::String key;
    key.format("%nv%n/%n", kPrefix, Qv::fs32(version), name);
    return key;
}

// What keeps a record's picture from being used, or null: a name that is no
// plain member name or too long, a member that is missing or no plane
// texture file, or one whose pixels do not fit in its bytes.
bool pictureProblem(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, Qv::s32 version,
                    const Qv::PureString& name, Qv::String& reason)
{
    // The tests build on each other: the name is checked before it becomes part of a path, the
    // header before the whole member is read. True means a problem, unlike in readRecordKeys, and
    // only then is reason filled in.
    if (!isPlainTableFileName(name)) {
        reason.format("PushNotifData.qvp: the picture name %n is not a plain member name", name);
        return true;
    }
    if (pictureKey(version, name).length() > MaxTextureName) {
        reason.format("PushNotifData.qvp: the picture name %n is too long", name);
        return true;
    }
    const Qv::String path = member(prefix, name);
    if (!isLoadablePlaneTexture(fileSystem, path)) {
        reason.format("%n: missing or not a plane texture the program loads", path);
        return true;
    }
    Qv::String bytes;
    if (!Qv::ereadWholeFile(fileSystem, path, bytes)) {
        reason.format("%n: cannot be read", path);
        return true;
    }
    if (const char* problem =
            Qv::BitmapLoader::splaneTextureProblem(reinterpret_cast<const Qv::u8*>(bytes.chars()), bytes.length())) {
        reason.format("%n: the picture does not load (%n)", path, Qv::PureString(problem));
        return true;
    }
    return false;
}

// The required keys of a record: "ID", "BackgroundTexture" (or its
// language's "BackgroundTexture_<code>"), "TrailerTexture" and a numeric
// "DialogType". False with the reason.
bool readRecordKeys(const Qv::Config& fields, Qv::String& id, Qv::String& background, Qv::String& trailer,
                    Qv::s32& dialogType, Qv::String& reason)
{
    // This pass proves that the three keys exist and hold text, which is why the lines after it
    // use findKey without a null test. A key read that way later must be in this list too.
    for (const char* key : {"ID", "BackgroundTexture", "TrailerTexture"}) {
        const Qv::ConfigNode* node = findKey(fields, key);
        if (!node || !node->value.isText()) {
            reason.format("PushNotifData.qvp|Config.cfg: a record has no \"%n\"", Qv::PureString(key));
            return false;
        }
    }
    id = findKey(fields, "ID")->value.getText();
    background = findKey(fields, "BackgroundTexture")->value.getText();
    trailer = findKey(fields, "TrailerTexture")->value.getText();
    const Qv::ConfigNode* typeNode = findKey(fields, "DialogType");
    if (!typeNode || !typeNode->value.isText() || !typeNode->value.getText().isS32()) {
        reason.format("PushNotifData.qvp|Config.cfg: record %n has no numeric \"DialogType\"", id);
        return false;
    }
    dialogType = typeNode->value.getText().asS32();
    // The picture for the program's language wins over the plain one: with the code "de", a text
    // under "BackgroundTexture_de" replaces background. The plain key stays required even then,
    // and the trailer has no such variant.
    Qv::String localised;
    localised.format("BackgroundTexture_%n", gApplet.GetLanguageCode());
    if (const Qv::ConfigNode* node = fields.findNode(localised); node && node->value.isText())
        background = node->value.getText();
    return true;
}

} // namespace

// The trial read of a downloaded package's records before the package is
// kept: the checks of a load (keys, pictures), nothing built or bound.
class tPushNotifDataCheckClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// Stands in the manager's place when CheckPackageBytes serializes a package: it runs the same key
// and picture checks on the "Data" node and keeps only the verdict. The creator sets the file
// system and the version first; without a file system it does nothing.
class cPushNotifDataCheck {
    RTI_DECLARE_CLASS_WITH(cPushNotifDataCheck, tPushNotifDataCheckClassRTI)
public:
    virtual ~cPushNotifDataCheck() = default;
    void SerializeCustom(const Qv::ConfigNode& node);

    // Borrowed: the creator keeps it alive while the serializer runs.
    Qv::FileSystem* m_FileSystem = nullptr;
    // Needed because the version is part of the repository name whose length pictureProblem
    // limits.
    Qv::s32 m_Version = 0;
    bool m_Failed = false;
    // The first problem found by the record checks; it has a meaning only when m_Failed is set.
    Qv::String m_Reason;
};

RTI_DEFINE_CLASS_WITH(cPushNotifDataCheck, tPushNotifDataCheckClassRTI)

void cPushNotifDataCheck::InitClass(cClassRTIBase*, cPushNotifDataCheck*) {}

void tPushNotifDataCheckClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer*)
{
    if (object.m_Object)
        static_cast<cPushNotifDataCheck*>(object.m_Object)->SerializeCustom(node);
}

void cPushNotifDataCheck::SerializeCustom(const Qv::ConfigNode& node)
{
    // After a failure further nodes are ignored, so the first reason is not overwritten.
    if (node.name != Qv::PureString("Data") || !m_FileSystem || m_Failed)
        return;
    if (!node.value.isList() && !node.value.isStruct()) {
        m_Reason = Qv::PureString("PushNotifData.qvp|Config.cfg: \"Data\" is no list of records");
        m_Failed = true;
        return;
    }
    for (Qv::s32 i = 0; i < node.value.getCount() && !m_Failed; ++i) {
        const Qv::Config* fields = node.value[i].getStruct();
        if (!fields)
            continue;
        Qv::String id, background, trailer;
        Qv::s32 dialogType = 0;
        // The || stops at the first problem, so m_Reason belongs to the check that failed, and the
        // loop condition then ends the pass.
        m_Failed = !readRecordKeys(*fields, id, background, trailer, dialogType, m_Reason) ||
                   pictureProblem(*m_FileSystem, kPrefix, m_Version, background, m_Reason) ||
                   pictureProblem(*m_FileSystem, kPrefix, m_Version, trailer, m_Reason);
    }
}

// ---------------------------------------------------------------------------
// sUpsellData

sUpsellData::sUpsellData() : BackgroundTexture(new cGUIQVTexture()), TrailerTexture(new cGUIQVTexture()) {}

sUpsellData::~sUpsellData()
{
    // The constructor created both textures and the record owns them; each is destroyed before its
    // object is deleted.
    BackgroundTexture->Destroy();
    TrailerTexture->Destroy();
    delete BackgroundTexture;
    delete TrailerTexture;
}

// ---------------------------------------------------------------------------
// cQPPushNotificationManager

cQPPushNotificationManager::cQPPushNotificationManager()
    : PlatformLib::Process(Qv::PureString("cQPPushNotificationManager"), true)
{
}

cQPPushNotificationManager::~cQPPushNotificationManager()
{
    // After End the array is already empty and this does nothing; it matters when the manager goes
    // without End having run.
    DestroyData();
}

void cQPPushNotificationManager::End()
{
    // GetIfCreated keeps End from creating a manager merely to end it.
    cQPPushNotificationManager* manager = GetIfCreated();
    if (!manager)
        return;
    // Held until the end of this call: leaving the process manager may
    // drop the last other reference.
    PlatformLib::PPtr<cQPPushNotificationManager> keep(manager);
    // The dialogs and the running update are let go before the records are deleted, and the queue
    // is emptied before the shutdown, so no item is left to be shown.
    manager->ReleaseDialogs();
    manager->CancelWait(true);
    PlatformLib::CancelProcess(manager->m_UpdateProcess);
    manager->DestroyData();
    manager->m_Queue.removeAll();
    manager->m_Pending = false;
    manager->Shutdown();
    PlatformLib::gProcessManager.Unregister(manager);
}

// --- queueing: each operation sets pending, sends the manager back to its
// download state (the data are refreshed before anything is shown) and
// appends one item.

cQPPushNotificationManager::sNotificationData& cQPPushNotificationManager::Enqueue(const Qv::String& id, int kind)
{
    m_Pending = true;
    // An item may arrive in any state, even while a box is open. OnWork then goes through the
    // download again, and its test for an active box keeps the new item waiting.
    m_State = StateDownload;
    // The reference points into m_Queue, so a caller must fill in the fields before the queue
    // changes again.
    sNotificationData& item = m_Queue.add();
    item.id = id;
    item.kind = kind;
    return item;
}

void cQPPushNotificationManager::TableReleased(const Qv::String& id, int table, int type, const Qv::String& key,
                                               const Qv::String& upsellId)
{
    sNotificationData& item = Enqueue(id, KindTableReleased);
    item.table = table;
    item.type = type;
    item.key = key;
    item.upsellId = upsellId;
}

// The link itself is not passed in: ShowNotification takes it from the record named by upsellId,
// after the refresh, so the package in use at that time decides where the notification leads.
void cQPPushNotificationManager::OpenURL(const Qv::String& id, const Qv::String& headerKey, const Qv::String& upsellId)
{
    sNotificationData& item = Enqueue(id, KindOpenURL);
    item.key = headerKey;
    item.upsellId = upsellId;
}

void cQPPushNotificationManager::Inform(const Qv::String& id, const Qv::String& key)
{
    Enqueue(id, KindInform).key = key;
}

void cQPPushNotificationManager::MultiTableReleased(const Qv::String& id, const Qv::String& headerKey,
                                                    const Qv::EmbeddedArray<Qv::String, 4>& tables)
{
    sNotificationData& item = Enqueue(id, KindMultiTableReleased);
    item.key = headerKey;
    for (int i = 0; i < 4; ++i)
        item.tables[i] = tables[i];
}

void cQPPushNotificationManager::ShowBundle(const Qv::String& id, const Qv::String& bundleName)
{
    // For this kind the key field carries the bundle's name and not a text key.
    Enqueue(id, KindShowBundle).key = bundleName;
}

void cQPPushNotificationManager::StartSkillzGame(const Qv::String& id)
{
    Enqueue(id, KindStartSkillzGame);
}

void cQPPushNotificationManager::TexturedInform(const Qv::String& id, const Qv::String& upsellId, int type)
{
    sNotificationData& item = Enqueue(id, KindTexturedInform);
    item.upsellId = upsellId;
    item.type = type;
}

void cQPPushNotificationManager::SetStartWithNotification(bool start)
{
    m_StartedFromNotification = start;
}

// Null brings the browser back, so the opener can be called without a null test.
void cQPPushNotificationManager::SetLinkOpener(LinkOpener opener)
{
    linkOpener() = opener ? opener : &openThroughBrowser;
}

// Pointers handed out by the lookups below end here, so callers must not keep them over a reload.
// Emptying the array makes a second call harmless.
void cQPPushNotificationManager::DestroyData()
{
    for (sUpsellData* record : m_UpsellData)
        delete record;
    m_UpsellData.removeAll();
}

// Both id and dialog type must match, since records can share an id: with records A/1 and A/2,
// asking for A and 2 gives index 1. No match gives -1.
Qv::s32 cQPPushNotificationManager::FindRecord(const Qv::String& id, int type) const
{
    for (Qv::s32 i = 0; i < m_UpsellData.getCount(); ++i) {
        if (m_UpsellData[i]->ID == id && m_UpsellData[i]->DialogType == type)
            return i;
    }
    return -1;
}

// Ignores the dialog type and takes the first record with the id: of A/1 and A/2 it gives A/1. The
// record stays the manager's own.
const sUpsellData* cQPPushNotificationManager::GetUpsellDataByUniqueID(const Qv::String& id) const
{
    for (const sUpsellData* record : m_UpsellData) {
        if (record->ID == id)
            return record;
    }
    return nullptr;
}

// Null means that no record matches. A matching record has its texture object from its constructor
// on, and the manager keeps owning it.
cGUIQVTexture* cQPPushNotificationManager::GetTextureForNotification(const Qv::String& id, int type) const
{
    const Qv::s32 at = FindRecord(id, type);
    return at >= 0 ? m_UpsellData[at]->BackgroundTexture : nullptr;
}

cGUIQVTexture* cQPPushNotificationManager::GetTrailerTextureForNotification(const Qv::String& id, int type) const
{
    const Qv::s32 at = FindRecord(id, type);
    return at >= 0 ? m_UpsellData[at]->TrailerTexture : nullptr;
}

Qv::String cQPPushNotificationManager::GetTextKeyForNotification(const Qv::String& id, int type) const
{
    const Qv::s32 at = FindRecord(id, type);
    return at >= 0 ? m_UpsellData[at]->TextKey : Qv::String();
}

// Remembers a tip's key for StartTipMemory, counted down in OnWork. Until it runs out,
// ShowNotification drops plain messages with the same key, so the player is not told the same
// thing twice in a short time.
void cQPPushNotificationManager::SetLastStartTipInfo(const Qv::String& key)
{
    m_RecentStartTipKey = key;
    m_StartTipKeyTimer = StartTipMemory;
}

// Looks at the key noted when a plain table-released or inform box was opened; the picture popups
// do not change it.
bool cQPPushNotificationManager::LastMessageKeyIsStartTipKey() const
{
    return m_LastMessageKey == gVOZHandler.m_Config.StartTip.Key;
}

// --- data loading

bool cQPPushNotificationManager::LoadFromFile(const Qv::PureString& path, bool onlyIfNewer)
{
    // Cleared first, so that a file that cannot be opened or read in full does not count as a
    // refused package: TryLoadCached deletes the cached copy only when this flag is set.
    m_LastLoadRefused = false;
    Qv::InputStream* stream = Qv::fileSystem->eopen(path);
    if (!stream)
        return false;
    Qv::s64 size = 0;
    // The buffer takes an int length, so a larger file is turned away before the cast. An empty
    // file holds no package.
    if (!stream->getSize(size) || size <= 0 || size > INT_MAX) {
        Qv::fileSystem->close(*stream);
        return false;
    }
    // Declared before the memory file system, so the bytes outlive the entry made from them.
    PlatformLib::PPtr<PlatformLib::DataBuffer> buffer(new PlatformLib::DataBuffer(int(size)));
    const Qv::s32 read = stream->read(buffer->GetData(), int(size));
    Qv::fileSystem->close(*stream);
    if (read != size)
        return false;
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(Qv::PureString(PackageName), buffer->GetData(), int(size));
    const bool loaded = CreateFromFS(memory, kPrefix, onlyIfNewer);
    // Cached archives are closed before the file system they may have been opened from is
    // destroyed. CheckPackageBytes and TakeDownload keep the same order.
    Qv::qvpManager.closeCached(INT_MAX);
    memory.destroy();
    return loaded;
}

bool cQPPushNotificationManager::TryLoadCached()
{
    Qv::qvpManager.closeCached(INT_MAX);
    moveDownloadOutOfLibrary(PackageName);
    const Qv::String folder = getRemoteDataPath();
    if (folder.isEmpty())
        return false;
    Qv::String path;
    path.format("%n/PushNotifData.qvp", folder);
    if (!Qv::fileSystem->exists(path))
        return false;
    // A cached package older than the loaded data is declined without the refused flag and stays
    // on disk; one whose records do not load sets the flag and is deleted.
    const bool loaded = LoadFromFile(path, true);
    if (m_LastLoadRefused)
        DeleteCachedCopy();
    return loaded;
}

void cQPPushNotificationManager::DeleteCachedCopy()
{
    const Qv::String folder = getRemoteDataPath();
    if (folder.isEmpty())
        return;
    Qv::qvpManager.closeCached(INT_MAX);
    Qv::String path;
    path.format("%n/PushNotifData.qvp", folder);
    // The log line appears only when a file was really removed; a missing one passes quietly.
    if (std::remove(Qv::StringZeroTerminator<1024>(path).get()) == 0)
        log_shell.log_(Qv::LogWarning, "the cached PushNotifData.qvp was refused and is deleted");
}

// Tries a package in memory without touching the manager's records or version. The checks go from
// the outside in: version number, members, config, then the records through cPushNotifDataCheck.
// On false, reason says what stopped it.
bool cQPPushNotificationManager::CheckPackageBytes(const unsigned char* bytes, int size, Qv::String& reason)
{
    if (!bytes || size <= 0) {
        reason = Qv::PureString("empty");
        return false;
    }
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(Qv::PureString(PackageName), bytes, size);
    bool good = false;
    Qv::String line;
    // Stays -1 when version.txt is missing or holds no number; a negative number in it is refused
    // by the same test below.
    Qv::s32 version = -1;
    if (Qv::InputStream* stream = memory.eopen(member(kPrefix, Qv::PureString("version.txt")))) {
        stream->readLine(line, MaxLineLength);
        memory.close(*stream);
        version = line.isS32() ? line.asS32() : -1;
    }
    const Qv::String path = member(kPrefix, Qv::PureString("Config.cfg"));
    Qv::Config config;
    Qv::TextFileMessages messages;
    // A config that loads but leaves messages from the reader is refused too, so messages must be
    // empty as well.
    if (version < 0) {
        reason = Qv::PureString("no version number in version.txt");
    } else if (!checkPackageMembers(memory, kPrefix, reason)) {
        // The reason names the member.
    } else if (!memory.exists(path) || !config.eloadFromFile(path, messages, &memory) || !messages.isEmpty()) {
        reason = Qv::PureString("Config.cfg is missing or not readable");
    } else {
        cPushNotifDataCheck check;
        check.m_FileSystem = &memory;
        check.m_Version = version;
        cConfigSerializer serializer;
        serializer.SetFileSystem(&memory);
        serializer.SetRefusing(true);
        serializer.SerializeRoot(config, cObjectPtr(&check, &cPushNotifDataCheck::s_ClassRTI));
        // Asked before the check's own verdict: if the serializer left an object out, the check
        // may not have seen every record, and its silence proves nothing.
        if (serializer.HasRefused())
            reason = Qv::PureString("Config.cfg: an object was left out");
        else if (check.m_Failed)
            reason = check.m_Reason;
        else
            good = true;
    }
    Qv::qvpManager.closeCached(INT_MAX);
    memory.destroy();
    return good;
}

// Loads the version and the records from a file system that holds the package. False has two
// meanings: an older package is merely declined, while one without a version file or with records
// that do not build sets m_LastLoadRefused, on which the callers delete the cached copy.
bool cQPPushNotificationManager::CreateFromFS(Qv::FileSystem& fileSystem, const Qv::PureString& prefix,
                                              bool onlyIfNewer)
{
    m_LastLoadRefused = false;
    Qv::InputStream* stream = fileSystem.eopen(member(prefix, Qv::PureString("version.txt")));
    if (!stream) {
        log_shell.log_(Qv::LogError, "%nversion.txt: missing; the notification data are not used", prefix);
        m_LastLoadRefused = true;
        return false;
    }
    Qv::String line;
    stream->readLine(line, MaxLineLength);
    fileSystem.close(*stream);
    const Qv::s32 version = line.isS32() ? line.asS32() : -1;
    // An equal version is loaded again: with version 5 in use, a package of 4 is declined here,
    // while 5 and 6 go on. Text that is no number counts as -1.
    if (onlyIfNewer && m_DataVersion > version)
        return false;
    // Set before the build because SetTexture names the pictures by it. m_DataVersion follows only
    // after success, so a failed build leaves the version in use unchanged.
    m_BuildVersion = version;
    if (!CreateData(fileSystem, prefix)) {
        m_LastLoadRefused = true;
        return false;
    }
    m_DataVersion = version;
    PlatformLib::GameServerTelemetryStates::StatePushNotificationDataVersion().Set(static_cast<long long>(version));
    log_shell.log_(Qv::LogInfo, "notification data version %n loaded (%n records)", Qv::fs32(version),
                   Qv::fs32(m_UpsellData.getCount()));
    return true;
}

bool cQPPushNotificationManager::CreateData(Qv::FileSystem& fileSystem, const Qv::PureString& prefix)
{
    const Qv::String path = member(prefix, Qv::PureString("Config.cfg"));
    Qv::Config config;
    Qv::TextFileMessages messages;
    if (!fileSystem.exists(path) || !config.eloadFromFile(path, messages, &fileSystem) || !messages.isEmpty()) {
        log_shell.log_(Qv::LogError, "%n: missing or not readable; the notification data stay as they were", path);
        return false;
    }
    // New records gather in a local array while the old ones stay in use. SerializeCustom reaches
    // the array through m_Building, which points to a local and so must be cleared before this
    // method returns.
    Qv::DynamicArray<sUpsellData*> records;
    m_Building = &records;
    m_BuildFileSystem = &fileSystem;
    m_BuildPrefix = prefix;
    m_BuildFailed = false;
    bool refused = false;
    {
        cConfigSerializer serializer;
        serializer.SetFileSystem(&fileSystem);
        serializer.SetRefusing(true);
        serializer.SerializeRoot(config, cObjectPtr(this, &s_ClassRTI));
        refused = serializer.HasRefused();
    }
    m_Building = nullptr;
    m_BuildFileSystem = nullptr;
    // One refused object or failed record drops the whole package. The records built so far still
    // belong to this method and are deleted here.
    if (refused || m_BuildFailed) {
        for (sUpsellData* record : records)
            delete record;
        log_shell.log_(Qv::LogError, "%n: refused; the notification data stay as they were", path);
        return false;
    }
    // The old records go only now, when the new ones already hold their pictures, so a picture
    // shared by both has a user throughout. The move then hands the new records over to the
    // manager.
    DestroyData();
    m_UpsellData = static_cast<Qv::DynamicArray<sUpsellData*>&&>(records);
    return true;
}

void cQPPushNotificationManager::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer*)
{
    // Without m_Building no load is running, and there is nowhere to put records.
    if (node.name != Qv::PureString("Data") || !m_Building)
        return;
    if (!node.value.isList() && !node.value.isStruct()) {
        log_shell.log_(Qv::LogError, "PushNotifData.qvp|Config.cfg: \"Data\" is no list of records");
        m_BuildFailed = true;
        return;
    }
    // The first bad record ends the load: with a valid one followed by one without an "ID", the
    // first is in m_Building already and CreateData deletes it. Entries that are no struct are
    // passed over.
    for (Qv::s32 i = 0; i < node.value.getCount() && !m_BuildFailed; ++i) {
        const Qv::Config* fields = node.value[i].getStruct();
        if (!fields)
            continue;
        sUpsellData* record = BuildRecord(*fields);
        if (record)
            m_Building->add(record);
        else
            m_BuildFailed = true;
    }
}

sUpsellData* cQPPushNotificationManager::BuildRecord(const Qv::Config& fields)
{
    Qv::String id, background, trailer, reason;
    Qv::s32 dialogType = 0;
    // The required keys are read before the record is allocated, so this return has nothing to
    // delete.
    if (!readRecordKeys(fields, id, background, trailer, dialogType, reason)) {
        log_shell.log_(Qv::LogError, "%n", reason);
        return nullptr;
    }
    sUpsellData* record = new sUpsellData();
    // Stored as it stands; whether it is a web address is tested when the notification is shown.
    optionalText(fields, "URL", record->URL);
    optionalNumber(fields, "TableID", record->TableID);
    optionalText(fields, "TextKey", record->TextKey);
    optionalText(fields, "HeaderKey", record->HeaderKey);
    optionalNumber(fields, "Stamp", record->Stamp);
    // A limited device keeps no pictures: its records are never found.
    if (gApplet.IsLimitedDevice())
        return record;
    record->ID = id;
    record->DialogType = dialogType;
    // Deleting the record on failure also gives back a background picture that was already set.
    if (!SetTexture(background, *record->BackgroundTexture, *m_BuildFileSystem) ||
        !SetTexture(trailer, *record->TrailerTexture, *m_BuildFileSystem)) {
        delete record;
        return nullptr;
    }
    return record;
}

bool cQPPushNotificationManager::SetTexture(const Qv::PureString& name, cGUIQVTexture& texture,
                                            Qv::FileSystem& fileSystem)
{
    // Shared by data version and member name: a reload of the same package
    // takes the loaded picture, a newer package loads its own.
    const Qv::String key = pictureKey(m_BuildVersion, name);
    // These are the limits of pictureProblem, asked before the lookup. A name that breaks them is
    // not reported here but by the call below.
    if (isPlainTableFileName(name) && key.length() <= MaxTextureName) {
        const Qv::s32 slot = Qv::bitmapRepository.findTexture(key);
        if (slot >= 0 && Qv::bitmapRepository.hasTexture(slot)) {
            // The slot may hold another kind of texture; the picture is then loaded from the
            // package.
            if (auto* shared = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.texture(slot))) {
                texture.CreateRef(shared);
                return true;
            }
        }
    }
    const Qv::PureString prefix = m_BuildPrefix.isEmpty() ? kPrefix : Qv::PureString(m_BuildPrefix);
    Qv::String reason;
    if (pictureProblem(fileSystem, prefix, m_BuildVersion, name, reason)) {
        log_shell.log_(Qv::LogError, "%n", reason);
        return false;
    }
    const Qv::String path = member(prefix, name);
    Qv::InputStream* stream = fileSystem.eopen(path);
    if (!stream)
        return false;
    const char* problem = nullptr;
    Qv::PlaneTexture* plane = Qv::BitmapLoader::sloadOutsidePlaneTexture(*stream, problem);
    fileSystem.close(*stream);
    if (!plane) {
        log_shell.log_(Qv::LogError, "%n: the picture does not load (%n)", path, Qv::PureString(problem));
        return false;
    }
    // The name is given before the texture enters the repository, so that the lookup above finds
    // it under the same key at the next load.
    plane->setName(key);
    Qv::bitmapRepository.add(*plane, true);
    texture.CreateRef(plane);
    return true;
}

// --- the process

bool cQPPushNotificationManager::OnStart(double)
{
    if (!m_PopupsEnabled)
        return false;
    Qv::String carried;
    carried.format("%n%n", gApplet.GetGameDataPath(), Qv::PureString(PackageName));
    // The carried package is loaded whatever its version, then the cached one replaces it unless
    // it is older: carried 5 with cached 4 leaves 5, while cached 6 wins.
    LoadFromFile(carried, false);
    TryLoadCached();
    return true;
}

bool cQPPushNotificationManager::OnWork(double dt)
{
    // Counts the start tip's key down and forgets it at zero, after which a message with that key
    // may be shown again.
    if (m_StartTipKeyTimer > 0.0f) {
        m_StartTipKeyTimer -= float(dt);
        if (m_StartTipKeyTimer <= 0.0f) {
            m_StartTipKeyTimer = 0.0f;
            m_RecentStartTipKey = Qv::String();
        }
    }
    switch (m_State) {
    case StateDownload:
        m_UpdateProcess = cUpdatePushNotifDataProcess::Create(m_DataVersion);
        // The state moves on before the wait begins, so the work that follows the update process
        // lands in StateWaitDownload.
        m_State = StateWaitDownload;
        WaitForProcess(PlatformLib::ProcessReference(m_UpdateProcess.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eProcessState::Finished);
        break;
    case StateWaitDownload:
        // With or without new data the machine goes on, so a failed download does not hold the
        // notifications back.
        TakeDownload();
        m_State = StateWaitMainMenu;
        break;
    case StateWaitMainMenu:
        if (gApplet.IsMainMenuReached())
            m_State = StateReady;
        break;
    case StateReady:
        // An idle manager refreshes its data once the clock passes m_NextDataRefresh. The next
        // time is counted from the start of the refresh and not from its end.
        if (m_Queue.isEmpty()) {
            const double now = PlatformLib::Time::GetTime();
            if (m_NextDataRefresh < now) {
                m_State = StateDownload;
                m_NextDataRefresh = now + RefreshInterval;
            }
            break;
        }
        // While a box is active the delay stands still, so the pause before the next notification
        // counts only time with a free screen.
        if (cGUIMsgBoxHandler::IsAnyActive())
            break;
        m_ShowDelay -= float(dt);
        if (m_ShowDelay > 0.0f)
            break;
        m_ShowDelay = m_ShowDelayReset;
        if (m_PopupsEnabled)
            ShowNotification();
        break;
    case StateShowing:
        // The url field is filled in only when a link box opens, so the test for it spares a link
        // item that is at the front but was not shown yet.
        if (IsDialogClosed()) {
            // A link box closed without "CONTINUE" (its handler drops the
            // item): the link is not shown again and again.
            if (m_MessageBox && !m_Queue.isEmpty() && m_Queue[0].kind == KindOpenURL && !m_Queue[0].url.isEmpty())
                DropFirst();
            m_State = StateReady;
            m_Pending = false;
        }
        break;
    default:
        m_State = StateReady;
        break;
    }
    return false;
}

void cQPPushNotificationManager::TakeDownload()
{
    cUpdatePushNotifDataProcess* update = m_UpdateProcess.Get();
    if (!update)
        return;
    // An error ends this attempt only: it is cleared, and the manager keeps working with the
    // records it has.
    if (update->HasError() || HasError()) {
        ClearError();
        return;
    }
    // With version 5 in use and 5 offered the records stay, unlike in the cached load, which takes
    // an equal version.
    if (update->GetNewVersion() <= m_DataVersion)
        return;
    // This reference is held past memory.destroy, so the package bytes stay valid while the entry
    // uses them.
    PlatformLib::PPtr<PlatformLib::DataBuffer> data = update->GetData();
    if (!data)
        return;
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(Qv::PureString(PackageName), data->GetData(), data->GetLength());
    CreateFromFS(memory, kPrefix, true);
    Qv::qvpManager.closeCached(INT_MAX);
    memory.destroy();
    // The cached copy the download left is that package: a refused one goes.
    if (m_LastLoadRefused)
        DeleteCachedCopy();
}

// One closed dialog is enough: ShowNotification releases the old references before it opens a box,
// so at most one is set. A popup counts as closed when it is neither open nor held, the message
// box when its process is past the Work state or its like.
bool cQPPushNotificationManager::IsDialogClosed() const
{
    auto released = [](const cGUIMsgBoxInstance* instance) { return !instance->m_Open && !instance->m_Held; };
    if (m_UpsellPopup && released(m_UpsellPopup.Get()))
        return true;
    if (m_MessageBox) {
        const PlatformLib::eProcessState state = m_MessageBox->GetState();
        if (state != PlatformLib::eProcessState::None && state != PlatformLib::eProcessState::StartPending &&
            state != PlatformLib::eProcessState::Start && state != PlatformLib::eProcessState::Work)
            return true;
    }
    if (m_MultiTablePopup && released(m_MultiTablePopup.Get()))
        return true;
    if (m_TexturedPopup && released(m_TexturedPopup.Get()))
        return true;
    return false;
}

void cQPPushNotificationManager::ReleaseDialogs()
{
    m_UpsellPopup = nullptr;
    m_MultiTablePopup = nullptr;
    m_MessageBox = nullptr;
    m_TexturedPopup = nullptr;
}

void cQPPushNotificationManager::DropFirst()
{
    if (!m_Queue.isEmpty())
        m_Queue.removeAt(0);
}

// The callback's method is a template argument and must be known at compile time, so the handler
// passed in is compared with the two known ones. Null, or another method, gives a "CONTINUE"
// button without a callback; a new handler needs its own branch.
cGUIMsgBoxProcess* cQPPushNotificationManager::OpenPlainBox(const Qv::String& key,
                                                           void (cQPPushNotificationManager::*handler)(cGUIMsgBoxProcess*))
{
    cGUIMsgBoxProcess* box = new cGUIMsgBoxProcess(key, 2, 1, 0);
    m_MessageBox = box;
    if (handler == &cQPPushNotificationManager::OnURLDialogClosed)
        box->AddFunction(Qv::PureString("CONTINUE"), 0,
                         cGUIMsgBoxProcess::Function::create<&cQPPushNotificationManager::OnURLDialogClosed>(this));
    else if (handler == &cQPPushNotificationManager::OnInformDialogClosed)
        box->AddFunction(Qv::PureString("CONTINUE"), 0,
                         cGUIMsgBoxProcess::Function::create<&cQPPushNotificationManager::OnInformDialogClosed>(this));
    else
        box->AddFunction(Qv::PureString("CONTINUE"), 0);
    return box;
}

// Opens at most one box for the first item. The item is dropped in each case, at once or, for a
// link, when its box closes, so one that cannot be shown does not block the queue. OnWork calls
// this in StateReady, and a branch that opens nothing leaves that state in place.
void cQPPushNotificationManager::ShowNotification()
{
    if (m_Queue.isEmpty())
        return;
    ReleaseDialogs();
    // A copy, because DropFirst removes the queue's entry while the fields are still needed below.
    const sNotificationData item = m_Queue[0];
    // Reported even for an item that is dropped below without a box. The started-from-notification
    // mark is cleared afterwards, so it counts for one item.
    cPushNotificationReceivedEvent(item.id, m_StartedFromNotification).Trigger();
    m_StartedFromNotification = false;
    cGUIMsgBoxHandler& handler = *cGUIMsgBoxHandler::Get();

    switch (item.kind) {
    case KindTableReleased: {
        const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(item.table);
        if (!table) {
            DropFirst();
            break;
        }
        // Used only as a yes or no: the popup gets the record's id and type and not this pointer.
        cGUIQVTexture* picture = GetTextureForNotification(item.upsellId, item.type);
        // A table that can be started already, or a base table, is not announced.
        if (table->IsStartable() || table->IsBaseTable()) {
            DropFirst();
            break;
        }
        if (picture) {
            m_UpsellPopup = new cPushNotifUpsellMsgBoxInstance(item.table, item.upsellId, item.type, false);
            handler.OpenMsgBox(m_UpsellPopup.Get(), 0);
            m_State = StateShowing;
            DropFirst();
            break;
        }
        if (item.key == m_RecentStartTipKey) {
            DropFirst();
            break;
        }
        m_LastMessageKey = item.key;
        OpenPlainBox(item.key, nullptr);
        m_State = StateShowing;
        DropFirst();
        break;
    }
    case KindOpenURL: {
        m_State = StateReady;
        const sUpsellData* record = GetUpsellDataByUniqueID(item.upsellId);
        if (!record || record->URL.isEmpty()) {
            DropFirst();
            break;
        }
        if (!isWebLink(record->URL)) {
            log_shell.log_(Qv::LogWarning, "a notification's link is not an http or https address; it is dropped");
            DropFirst();
            break;
        }
        // Written to the queue's entry and not to the copy, as OnURLDialogClosed reads it there.
        // For the same reason the item is not dropped yet.
        m_Queue[0].url = record->URL;
        OpenPlainBox(item.key, &cQPPushNotificationManager::OnURLDialogClosed);
        m_State = StateShowing;
        break;
    }
    case KindInform: {
        m_State = StateReady;
        bool emptyText = false;
        if (StringTable* table = StringTable::sInstance) {
            // A known key with an empty text is dropped. A negative index does not count as empty,
            // so the box still opens with that key.
            const Qv::s32 index = table->getIndex(item.key);
            emptyText = index >= 0 && table->getData(index).length() == 0;
        }
        if (emptyText || item.key.isEmpty() || item.key == m_RecentStartTipKey) {
            DropFirst();
            break;
        }
        m_LastMessageKey = item.key;
        OpenPlainBox(item.key, &cQPPushNotificationManager::OnInformDialogClosed);
        DropFirst();
        m_State = StateShowing;
        break;
    }
    case KindMultiTableReleased: {
        bool any = false;
        // One table that is known and not startable is enough to open the popup, which gets all
        // four ids. If only the third is such a table, the loop ends after i = 2.
        for (int i = 0; i < 4 && !any; ++i) {
            const sUpsellData* record = GetUpsellDataByUniqueID(item.tables[i]);
            if (!record)
                continue;
            const Qv::SharedPointer<cTableInfoBase> table =
                gTableInfoHolder.FindTableInfoPtrByContextID(record->TableID);
            any = table && !table->IsStartable();
        }
        if (any) {
            m_MultiTablePopup = new cMultiPushNotifUpsellMsgBoxInstance(item.tables);
            handler.OpenMsgBox(m_MultiTablePopup.Get(), 0);
            m_State = StateShowing;
        }
        DropFirst();
        break;
    }
    case KindShowBundle: {
        m_State = StateReady;
        const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Bundles"));
        // A missing layer, or one of another type, gives null from the cast, and the item is
        // dropped without effect.
        if (cBundleLayer* bundles = dynamic_cast<cBundleLayer*>(layer.get()))
            bundles->Activate(item.key);
        DropFirst();
        break;
    }
    case KindTexturedInform: {
        cGUIQVTexture* picture = GetTextureForNotification(item.upsellId, item.type);
        const Qv::String textKey = GetTextKeyForNotification(item.upsellId, item.type);
        // A picture leads to the popup and a text alone to the plain box; with neither there is
        // nothing to show.
        if (!picture && textKey.isEmpty()) {
            DropFirst();
            break;
        }
        if (picture) {
            m_TexturedPopup = new cTexturedInformMsgBoxInstance(item.upsellId, item.type, textKey);
            handler.OpenMsgBox(m_TexturedPopup.Get(), 0);
            m_State = StateShowing;
            DropFirst();
            break;
        }
        if (textKey == m_RecentStartTipKey) {
            DropFirst();
            break;
        }
        OpenPlainBox(textKey, nullptr);
        m_State = StateShowing;
        DropFirst();
        break;
    }
    // Reported above, but nothing is opened. An unknown kind ends here too, so the queue moves on.
    case KindStartSkillzGame:
    default:
        m_State = StateReady;
        DropFirst();
        break;
    }
}

void cQPPushNotificationManager::OnURLDialogClosed(cGUIMsgBoxProcess*)
{
    m_State = StateReady;
    if (m_Queue.isEmpty())
        return;
    // Copied before DropFirst takes the entry away. The item is gone before the opener runs, and
    // the address is tested once more at the point where it leaves the program.
    const Qv::String url = m_Queue[0].url;
    DropFirst();
    if (isWebLink(url))
        linkOpener()(url);
}

void cQPPushNotificationManager::OnInformDialogClosed(cGUIMsgBoxProcess*)
{
    // The item was dropped when the box opened, so only the state is left to set.
    m_State = StateReady;
}

// ---------------------------------------------------------------------------
// cQPLocalPushNotificationManager

namespace {

// Serves as the scheduler as long as SetScheduler has given no other.
class cDesktopScheduler : public cQPLocalPushNotificationManager::cScheduler {
public:
    void SetIconBadgeNumber(int) override {}
    // The cast cuts the time to whole hours for the log: 5400 seconds print as 1.
    void Schedule(const cQPLocalPushNotificationManager::sLocalNotification& notification) override
    {
        // No notification centre here: the notification is only logged.
        log_shell.log_(Qv::LogInfo, "local notification in %n hours: %n",
                       Qv::fs32(Qv::s32(notification.fireInSeconds / 3600.0)), notification.body);
    }
};

cQPLocalPushNotificationManager::cScheduler*& schedulerSlot()
{
    static cQPLocalPushNotificationManager::cScheduler* scheduler = nullptr;
    return scheduler;
}

} // namespace

// The pointer is only stored and not deleted here, so the caller keeps the scheduler alive while
// it is set. Null returns to the desktop one.
void cQPLocalPushNotificationManager::SetScheduler(cScheduler* scheduler)
{
    schedulerSlot() = scheduler;
}

cQPLocalPushNotificationManager::cScheduler& cQPLocalPushNotificationManager::GetScheduler()
{
    static cDesktopScheduler desktop;
    return schedulerSlot() ? *schedulerSlot() : desktop;
}

// Schedules the notice for a rotation table, but not twice in a row for the same one. Rotation
// switched off, local notifications not enabled or an unknown table ends the call before the
// profile is changed.
void cQPLocalPushNotificationManager::CreateLocalPushNotification(int table, int, int, int, int, int)
{
    cQGSOnlineConfigBase& config = cQGSOnlineConfigBase::Current();
    if (config.IsDisabledFreeTableRotation() || !config.IsLocalPushNotificationEnabled())
        return;
    if (userProfile.m_VIP.GetLastPushNotifTable() == table)
        return;
    if (!gTableInfoHolder.FindTableInfoPtrByContextID(table))
        return;
    const char* key = nullptr;
    // Only tables 1 to 3 have a text. The choice comes before the profile is changed, so another
    // table leaves no trace in it.
    switch (table) {
    case 1:
        key = "PUSH_NOTIFICATION_ROTATION_1";
        break;
    case 2:
        key = "PUSH_NOTIFICATION_ROTATION_2";
        break;
    case 3:
        key = "PUSH_NOTIFICATION_ROTATION_3";
        break;
    default:
        return;
    }
    // Remembered before the scheduling, so that a repeated call with the same table stops at the
    // test above.
    userProfile.m_VIP.SetLastPushNotifTable(table);
    userProfile.forceWrite(true);
    sLocalNotification notification;
    if (StringTable* strings = StringTable::sInstance) {
        const Qv::Ucs2& text = strings->getData(Qv::PureString(key));
        char utf8[2048];
        // The returned byte count sets the body's length, so no terminator is needed.
        const Qv::s32 bytes = Qv::Utf8Util::encode(text.units(), text.length(), utf8, Qv::s32(sizeof utf8));
        notification.body = Qv::PureString(utf8, bytes);
    } else {
        // Without a string table the key itself becomes the text.
        notification.body = Qv::PureString(key);
    }
    // The time is counted in whole hours: 48 gives 172800 seconds.
    const Qv::s32 hours = Qv::s32(config.GetFreeTableRotationHours());
    notification.fireInSeconds = double(hours) * 3600.0;
    cScheduler& scheduler = GetScheduler();
    scheduler.SetIconBadgeNumber(0);
    scheduler.Schedule(notification);
}
