/*
 * Loads the remote data package and hands its content to the rest of the game. A package is put as
 * one entry into a memory file system, so the same member reading serves the default, the cached
 * and the downloaded copy. Bytes that are not trusted pass a trial check first, then the version
 * rule decides, and only then is the old content cleared and rebuilt, with the data-changed event
 * as the last step. Update drives the hourly check and applies its result. The profile and the
 * table catalogue read the current content through callbacks registered at static initialisation.
 */
#include "voz_handler.h"

#include <climits>
#include <cstdio>

#include "applet.h"
#include "cross_promotion.h"
#include "game_config.h"
#include "game_flow.h"
#include "platform_glue.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "voz_download.h"
#include "user_profile.h"

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/bigtime.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/inputstream.h"
#include "base/format.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "base/simplememoryfilesystem.h"
#include "base/stringzeroterminator.h"
#include "base/syserror.h"
#include "base/wholefile.h"
#include "render/bitmaploader.h"

// Defined ahead of the two registrations further down: objects of one source file are constructed
// in the order they are written, so the handler exists before anything is registered that refers
// to it.
VOZHandler gVOZHandler;

namespace {

// The name under which package bytes are entered into the memory file system. kPrefix is this name
// plus the "|" that leads to a member, so the two must change together or no member is found.
const Qv::PureString kPackageName("VOZData.qvp");
const Qv::PureString kPrefix("VOZData.qvp|");

// Ends the program over a fault in the shipped package. Callers rely on it not returning:
// CreateFromFS and ReadContentServers have no way to go on after the call in the trusted case.
[[noreturn]] void stopOnDefaultPackage(const Qv::PureString& what)
{
    Qv::String message;
    message.format("VOZData.qvp (game data): %n", what);
    Qv::fatalStop(Qv::StringZeroTerminator<1024>(message).get());
}

// Joins prefix and name without a separator, since the prefix already ends in one: "VOZData.qvp|"
// and "GDPR.cfg" give "VOZData.qvp|GDPR.cfg".
Qv::String member(const Qv::PureString& prefix, const char* name)
{
    Qv::String path;
    path.format("%n%n", prefix, Qv::PureString(name));
    return path;
}

// The version in the first line of "version.txt"; false when the member is
// missing. A line that is no integer gives -1.
bool readVersion(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, int& version)
{
    // The caller's version is written only once the member has been opened. A first line "57"
    // gives 57, while "57b" is no integer and gives -1.
    Qv::InputStream* stream = fileSystem.eopen(member(prefix, "version.txt"));
    if (!stream)
        return false;
    Qv::String line;
    stream->readLine(line, VOZHandler::MaxLineLength);
    fileSystem.close(*stream);
    version = line.isS32() ? line.asS32() : -1;
    return true;
}

// Loads a member configuration; null when it is missing or has parse messages.
Qv::Config* loadMemberConfig(Qv::FileSystem* fileSystem, const Qv::String& name)
{
    // The caller owns the returned configuration and must delete it. A single parse message is
    // enough to reject the file, so a half-parsed configuration is never handed on.
    Qv::Config* config = new Qv::Config();
    Qv::TextFileMessages messages;
    if (!fileSystem->exists(name) || !config->eloadFromFile(name, messages, fileSystem) ||
        !messages.isEmpty()) {
        delete config;
        return nullptr;
    }
    return config;
}

// Null covers both a missing key and a key whose value is not a struct; callers treat the two
// alike, as an absent section.
const Qv::Config* findStruct(const Qv::Config& config, const char* key)
{
    const Qv::ConfigNode* node = config.findNode(Qv::PureString(key));
    return node ? node->value.getStruct() : nullptr;
}

// On failure the target keeps its value. ReadConfigValues depends on this: a key the package
// leaves out must not wipe a default or a value set earlier.
bool readText(const Qv::Config& config, const char* key, Qv::String& value)
{
    const Qv::ConfigNode* node = config.findNode(Qv::PureString(key));
    if (!node || !node->value.isText())
        return false;
    value = node->value.getText();
    return true;
}

// Same contract as readText: a missing key, a struct, or text that is no signed 32-bit integer
// leaves the target alone and returns false.
bool readInt(const Qv::Config& config, const char* key, int& value)
{
    const Qv::ConfigNode* node = config.findNode(Qv::PureString(key));
    if (!node || !node->value.isText() || !node->value.getText().isS32())
        return false;
    value = node->value.getText().asS32();
    return true;
}

// For values that need the full unsigned range: 3000000000 passes here, but readInt would reject
// it as it lies above 2147483647.
bool readConfigU32(const Qv::Config& config, const char* key, Qv::u32& value)
{
    const Qv::ConfigNode* node = config.findNode(Qv::PureString(key));
    if (!node || !node->value.isText() || !node->value.getText().isU32())
        return false;
    value = node->value.getText().asU32();
    return true;
}

// The required members of "StartTip" and "EULA"; the first one missing.
const char* missingRequiredMember(const Qv::Config& config)
{
    // Both sections are optional as a whole; their members are required only once the section is
    // there. The values read here are thrown away, only their presence and type count. The
    // returned names are string literals, so they stay valid after the configuration is deleted.
    if (const Qv::Config* tip = findStruct(config, "StartTip")) {
        int number = 0;
        Qv::String text;
        if (!readInt(*tip, "Stamp", number))
            return "StartTip.Stamp";
        if (!readInt(*tip, "Quanty", number))
            return "StartTip.Quanty";
        if (!readText(*tip, "Key", text))
            return "StartTip.Key";
    }
    if (const Qv::Config* eula = findStruct(config, "EULA")) {
        int number = 0;
        Qv::String text;
        if (!readInt(*eula, "Stamp", number))
            return "EULA.Stamp";
        if (!readInt(*eula, "Quanty", number))
            return "EULA.Quanty";
        if (!readText(*eula, "EulaLink", text))
            return "EULA.EulaLink";
        if (!readText(*eula, "PrivacyPolicyLink", text))
            return "EULA.PrivacyPolicyLink";
        if (!readText(*eula, "CodeOfConductLink", text))
            return "EULA.CodeOfConductLink";
    }
    return nullptr;
}

// "Config.cfg" is read only when "Config2.cfg" is missing or has parse messages. The two are
// alternatives and are never merged. The caller deletes the result.
Qv::Config* loadConfigValuesFile(Qv::FileSystem* fileSystem, const Qv::PureString& prefix)
{
    Qv::Config* config = loadMemberConfig(fileSystem, member(prefix, "Config2.cfg"));
    if (!config)
        config = loadMemberConfig(fileSystem, member(prefix, "Config.cfg"));
    return config;
}

// Builds an object file with a serializer over the file system (refusing
// unless trusted) and hands the built objects to take; a missing file or one
// with parse messages is skipped.
template<class Take>
bool buildObjectFile(Qv::FileSystem* fileSystem, const Qv::PureString& prefix, const char* name, bool trusted,
                     Take take)
{
    // The take callback must see to every root object, by keeping or deleting it, because nothing
    // here deletes them afterwards. It also runs when the serializer has refused something, so a
    // refused build still gets cleaned up by the caller's callback.
    const Qv::String path = member(prefix, name);
    Qv::Config* config = loadMemberConfig(fileSystem, path);
    // A skipped file counts as success: object files are optional, and only a refusal during the
    // build makes the result false.
    if (!config)
        return true;
    cConfigSerializer serializer;
    serializer.SetFileSystem(fileSystem);
    // Has to be set before Create, which does the building. In the trusted case refusing is off.
    serializer.SetRefusing(!trusted);
    serializer.Create(*config);
    take(serializer, path);
    delete config;
    return !serializer.HasRefused();
}

} // namespace

bool checkPackageMembers(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, Qv::String& reason)
{
    // The member names from the package's own table (folders are only part
    // of the names).
    const Qv::PureString packageName =
        prefix.endsWith(Qv::PureString("|")) ? prefix.sub(0, prefix.length() - 1) : prefix;
    // The names are collected first and the members read in a second pass, after the package slot
    // has been closed again.
    Qv::DynamicArray<Qv::String> names;
    Qv::Qvp* slot = nullptr;
    if (Qv::qvpManager.eopen(packageName, slot, &fileSystem) != 0 || !slot) {
        reason = Qv::PureString("the package cannot be read");
        return false;
    }
    const Qv::QvpHeader& header = *slot->m_header;
    for (const Qv::u8* raw = header.firstEntry(); raw; raw = header.nextEntry(raw)) {
        Qv::QvpHeader::Entry entry;
        Qv::QvpHeader::decode(raw, entry);
        // Copied into a string of its own, because the decoded entry comes from the header of the
        // slot, and that slot is closed before the names are used.
        names.add(Qv::String(entry.getName()));
    }
    Qv::qvpManager.close(*slot);
    for (const Qv::String& name : names) {
        Qv::String path;
        path.format("%n%n", prefix, name);
        Qv::String bytes;
        if (!Qv::ereadWholeFile(fileSystem, path, bytes)) {
            reason.format("%n: cannot be read (cut or outside the package)", name);
            return false;
        }
        const Qv::u8* data = reinterpret_cast<const Qv::u8*>(bytes.chars());
        // The name decides for string lists, the content for pictures: a picture is found by its
        // leading bytes whatever its name is. A member that is neither only has to be readable.
        if (name.endsWith(Qv::PureString(".lst"))) {
            Qv::MemoryInputStream stream(bytes.chars(), bytes.length());
            if (!StringTable::readMarkerLine(stream)) {
                reason.format("%n: no <UTF-8> marker on its first line", name);
                return false;
            }
        } else if (Qv::BitmapLoader::srecognises(data, bytes.length())) {
            // Null means the picture is good; otherwise the text becomes part of the reason.
            if (const char* problem = Qv::BitmapLoader::splaneTextureProblem(data, bytes.length())) {
                reason.format("%n: the picture does not load (%n)", name, Qv::PureString(problem));
                return false;
            }
        }
    }
    return true;
}

void takePreviewTables(cConfigSerializer& serializer, Qv::DynamicArray<cPreviewTableInfo*>& list,
                       const Qv::PureString& file)
{
    // Takes the previews into a list of their own first, so that each one ends up either in the
    // caller's list or deleted. The caller's list may already hold previews from an earlier file;
    // they are not tested again.
    Qv::DynamicArray<cPreviewTableInfo*> taken;
    takeObjectsOfClass(serializer, taken, file);
    for (cPreviewTableInfo* preview : taken) {
        if (cTableInfoHolder::AcceptsPreview(*preview, file))
            list.add(preview);
        else
            delete preview;
    }
}

void logDroppedObject(const Qv::PureString& file, const Qv::PureString& className)
{
    log_remote.log_(Qv::LogWarning, "%n: an object of class %n does not belong here; it is dropped", file,
                    className);
}

VOZHandler::VOZHandler() = default;

VOZHandler::~VOZHandler()
{
    // The preview and offer lists hold plain pointers, which the arrays' own destructors would not
    // delete.
    Clear();
}

namespace {

// The profile stores the current privacy-policy version when the player
// accepts the policy.
int CurrentPPVersion()
{
    // Read at each call, so a package applied later changes the answer without a new registration.
    return gVOZHandler.m_Config.PPVersion;
}
// The comma expression serves to run the registration during static initialisation; the constant
// itself is always true.
const bool s_PPVersionSourceRegistered = (setCurrentPPVersionSource(&CurrentPPVersion), true);

// The table catalogue merges the title configuration's previews, then the
// package's; a table without a preview takes the package's offer-id set.
class cRemoteTables final : public cRemoteTableSource {
public:
    Qv::s32 GetPreviewCount() const override
    {
        // The title's previews take the first indices and the package's follow. GetPreview must
        // use the same order and counts.
        return cGameConfig::Get().m_PreviewTableInfos.getCount() + gVOZHandler.m_PreviewTableInfos.getCount();
    }
    const cPreviewTableInfo* GetPreview(Qv::s32 index) const override
    {
        const Qv::DynamicArray<cPreviewTableInfo*>& local = cGameConfig::Get().m_PreviewTableInfos;
        if (index < 0)
            return nullptr;
        if (index < local.getCount())
            return local[index];
        // Shifts the index into the package's list. With 3 title previews and 2 of the package,
        // index 4 becomes 1, the package's second, and index 5 becomes 2, which is past the end
        // and gives null.
        index -= local.getCount();
        return index < gVOZHandler.m_PreviewTableInfos.getCount() ? gVOZHandler.m_PreviewTableInfos[index] : nullptr;
    }
    const sOfferID* FindOffer(Qv::s32 contextId, int kind) const override
    {
        // The set's index is used at once and not kept, because a newly applied package rebuilds
        // the list.
        const int set = gVOZHandler.FindOfferIDSet(contextId);
        return set >= 0 ? gVOZHandler.GetOfferIDSet(set).GetOfferID(kind) : nullptr;
    }
    PlatformLib::Event<void()>* DataChanged() override { return &gVOZHandler.m_DataChanged; }
};

cRemoteTables s_RemoteTables;
// From the program's start, as the global handler itself.
const bool s_RemoteTablesInstalled = (cTableInfoHolder::SetRemoteSource(&s_RemoteTables), true);

} // namespace

VOZHandler& VOZHandler::Get()
{
    return gVOZHandler;
}

void VOZHandler::Clear()
{
    // Objects are deleted first, then the pointers to them are removed. Pointers to previews or
    // offer sets taken earlier are dead after this. Bundles are shared, so one that somebody still
    // holds lives on. Version, configuration values and content servers are not touched here.
    m_PreviewTableInfos.deleteAll();
    m_PreviewTableInfos.removeAll();
    m_OfferIDSets.deleteAll();
    m_OfferIDSets.removeAll();
    m_Bundles.removeAll();
}

void VOZHandler::Init()
{
    // The values are reset and filled from the title configuration before any package loads,
    // because a package overwrites just the keys it contains. Done afterwards, this would undo the
    // package's values.
    m_Config = sConfigValues();
    m_Config.CrossPromotionEnabled = gGameConfig.CrossPromotionEnabled;
    m_Config.StrServerIP = gGameConfig.StrServerIP;
    m_Config.ServerPort = gGameConfig.ServerPort;
    m_Config.GameServerIP = gGameConfig.GameServerIP;
    m_Config.RegServerIP = gGameConfig.RegServerIP;
    m_Config.OldGameServerIP = gGameConfig.OldGameServerIP;
    m_Config.OldGameServerPort = gGameConfig.OldGameServerPort;
    CreateDefault();
    // Before this the time is 1e10 seconds, far beyond any real uptime, so an Update that runs
    // before Init starts no check.
    m_NextCheckTime = 0.0f;
}

void VOZHandler::CreateDefault()
{
    // The default package is one of the program's own, in its game data.
    Qv::String path;
    path.format("%n%n", gApplet.GetGameDataPath(), kPackageName);
    // No version rule for the default package: it is the base against which the cached copy is
    // then measured. The order matters, since the cached load compares its version with the one
    // set here.
    LoadFromFile(path, false, true);
    TryLoadCached();
}

void VOZHandler::TryLoadCached()
{
    Qv::qvpManager.closeCached(INT_MAX);
    moveDownloadOutOfLibrary("VOZData.qvp");
    const Qv::String folder = getRemoteDataPath();
    // Without a remote data folder there is no cached copy, and the default content simply stays.
    if (folder.isEmpty())
        return;
    Qv::String path;
    path.format("%n/VOZData.qvp", folder);
    if (!Qv::fileSystem->exists(path))
        return;
    // The result is also 0 when the package is sound but older than the content. With a default of
    // version 57, a cached 56 is set aside too; a cached 57 is loaded, as the rule turns away only
    // lower numbers.
    if (LoadFromFile(path, true) == 0 && Qv::fileSystem->exists(path)) {
        // Set aside a cached package that does not pass (one rename, over an
        // older copy set aside), so that the next start does not try it
        // again; the default content stays.
        Qv::String aside;
        aside.format("%n.bad", path);
        std::rename(Qv::StringZeroTerminator<1024>(path).get(), Qv::StringZeroTerminator<1024>(aside).get());
    }
}

// Reads the whole file into memory before looking into it, so that the check and the build work on
// the same bytes even if the file changes on disk in between. Each failure before CreateData
// leaves the present content as it was.
int VOZHandler::LoadFromFile(const Qv::PureString& path, bool versionRule, bool trusted)
{
    Qv::InputStream* stream = Qv::fileSystem->eopen(path);
    if (!stream)
        return 0;
    Qv::s64 size = 0;
    // The size is narrowed to int below, for the buffer and the memory file system, so anything
    // above INT_MAX has to be turned away here, as does an empty file.
    if (!stream->getSize(size) || size <= 0 || size > INT_MAX) {
        Qv::fileSystem->close(*stream);
        return 0;
    }
    PlatformLib::PPtr<PlatformLib::DataBuffer> buffer(new PlatformLib::DataBuffer(int(size)));
    const Qv::s32 read = stream->read(buffer->GetData(), int(size));
    Qv::fileSystem->close(*stream);
    // A short read would leave the end of the buffer without file content, so it counts as a
    // failure.
    if (read != size)
        return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer->GetData());
    if (!trusted) {
        Qv::String reason;
        if (!CheckPackageBytes(bytes, int(size), reason)) {
            log_remote.log_(Qv::LogError, "%n: the package is refused (%n)", path, reason);
            return 0;
        }
    }
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(kPackageName, bytes, int(size));
    // False here means a missing "version.txt" or a version older than the content.
    const bool replaced = CreateFromFS(memory, kPrefix, versionRule, trusted);
    // The package manager may still hold the package it opened through this memory file system, so
    // its cached packages are closed before the file system goes away. The buffer outlives both,
    // as it is released only on return.
    Qv::qvpManager.closeCached(INT_MAX);
    memory.destroy();
    return replaced ? 1 : 0;
}

// The bytes stay the caller's and must remain valid until the call returns. A refused package is
// logged and changes nothing; the caller gets no result.
void VOZHandler::CreateFromBuffer(unsigned char* bytes, int size)
{
    if (!bytes || size <= 0)
        return;
    Qv::String reason;
    // Comes before the build because CreateData clears the old content first and has no way back
    // to it.
    if (!CheckPackageBytes(bytes, size, reason)) {
        log_remote.log_(Qv::LogError, "downloaded VOZData.qvp: the package is refused (%n)", reason);
        return;
    }
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(kPackageName, bytes, size);
    CreateFromFS(memory, kPrefix, true, false);
    Qv::qvpManager.closeCached(INT_MAX);
    memory.destroy();
}

bool VOZHandler::CreateFromFS(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, bool versionRule,
                              bool trusted)
{
    int version = -1;
    if (!readVersion(fileSystem, prefix, version)) {
        if (trusted)
            stopOnDefaultPackage(Qv::PureString("no version.txt"));
        log_remote.log_(Qv::LogError, "%nversion.txt: missing; the package is not used", prefix);
        return false;
    }
    // An equal version is let through: with content of version 57, a package 56 is turned away,
    // while 57 and 58 replace it.
    if (versionRule && version < m_Version)
        return false;
    // Set before the build, so that listeners of the data-changed event, which fires at its end,
    // already see the new number.
    m_Version = version;
    CreateData(&fileSystem, prefix, trusted);
    return true;
}

// The build itself: clears, reads the members and announces the result. It does not test the
// package, so bytes from outside must have passed CheckPackageBytes first, as both loading paths
// ensure.
void VOZHandler::CreateData(Qv::FileSystem* fileSystem, const Qv::PureString& prefix, bool trusted)
{
    Clear();
    // The texts are added only if the string table exists by now; the rest of the package loads
    // either way.
    if (StringTable::sInstance)
        StringTable::sInstance->addFile(*fileSystem, member(prefix, "VOZText"), true, false);

    // The count of refused offer items keeps running across builds, so only its change during this
    // build says anything about this package.
    const int offersBefore = offerItemsRefused();
    auto takePreviews = [this](cConfigSerializer& serializer, const Qv::PureString& file) {
        takePreviewTables(serializer, m_PreviewTableInfos, file);
    };
    // The three files feed one list, and their order here is the order of the previews in the
    // catalogue. The results are not looked at: packages from outside had their refusals caught by
    // the trial build.
    buildObjectFile(fileSystem, prefix, "PreviewTables.cfg", trusted, takePreviews);
    buildObjectFile(fileSystem, prefix, "PreviewTables2.cfg", trusted, takePreviews);
    buildObjectFile(fileSystem, prefix, "ExtraTables.cfg", trusted, takePreviews);
    buildObjectFile(fileSystem, prefix, "OfferIDs.cfg", trusted,
                    [this](cConfigSerializer& serializer, const Qv::PureString& file) {
                        takeObjectsOfClass(serializer, m_OfferIDSets, file);
                    });
    buildObjectFile(fileSystem, prefix, "Bundles.cfg", trusted,
                    [this](cConfigSerializer& serializer, const Qv::PureString& file) {
                        // The bundles arrive as plain pointers and are wrapped one by one, which
                        // passes their ownership to the shared pointers.
                        Qv::DynamicArray<cBundleDefinition*> bundles;
                        takeObjectsOfClass(serializer, bundles, file);
                        for (cBundleDefinition* bundle : bundles)
                            m_Bundles.add(Qv::SharedPointer<cBundleDefinition>(bundle));
                    });
    if (trusted && offerItemsRefused() != offersBefore)
        stopOnDefaultPackage(Qv::PureString("an offer item lacks \"Type\" or \"ID\""));

    cCrossPromotionManager::Get()->LoadFrom(member(prefix, "CrossPromotion.cfg"), fileSystem);
    cAdSystemManager::Get().LoadFrom(member(prefix, "AdSystem.cfg"), fileSystem);
    PlatformLib::Singleton<cVuZevidarGDPRHandler>::Get()->LoadFrom(member(prefix, "GDPR.cfg"), fileSystem);

    // No usable configuration file is no error: the values from Init or from an earlier package
    // stay in force.
    if (Qv::Config* config = loadConfigValuesFile(fileSystem, prefix)) {
        ReadConfigValues(*config, trusted);
        delete config;
    }
    ReadContentServers(fileSystem, prefix, trusted);
    // Must stay last, so that listeners find the tables, offers, values and content servers of the
    // same package.
    m_DataChanged.Trigger();
}

void VOZHandler::ReadConfigValues(const Qv::Config& config, bool trusted)
{
    // Tested before the first assignment, so a configuration with a gap is dropped whole and never
    // applied in part.
    if (const char* missing = missingRequiredMember(config)) {
        // Checked packages never get here with a missing member.
        if (trusted) {
            Qv::String what;
            what.format("Config: the required member %n is missing", Qv::PureString(missing));
            stopOnDefaultPackage(what);
        }
        log_remote.log_(Qv::LogError, "Config: the required member %n is missing; the values stay",
                        Qv::PureString(missing));
        return;
    }
    // The values are written over the present ones without a reset. A key or section that is
    // absent keeps what the title configuration or an earlier package set, apart from the members
    // cleared explicitly below.
    sConfigValues& v = m_Config;
    readText(config, "GameHTTPLink", v.GameHTTPLink);
    readText(config, "GameHTTPIcon", v.GameHTTPIcon);
    readText(config, "FacebookActor", v.FacebookActor);
    if (const Qv::Config* tip = findStruct(config, "StartTip")) {
        readInt(*tip, "Stamp", v.StartTip.Stamp);
        readInt(*tip, "Quanty", v.StartTip.Quanty);
        readText(*tip, "Key", v.StartTip.Key);
        // The optional members of the tip go back to their defaults before each read. Otherwise a
        // new tip without "TableID" would keep the table of the tip before it.
        v.StartTip.TipType = Qv::String();
        readText(*tip, "TipType", v.StartTip.TipType);
        v.StartTip.TableID = -1;
        readInt(*tip, "TableID", v.StartTip.TableID);
        v.StartTip.ID = Qv::PureString("NONE");
        readText(*tip, "ID", v.StartTip.ID);
        // A tip that is present is shown to new users unless it says otherwise, unlike the
        // struct's own default of 0, which holds as long as no package brings a tip.
        v.StartTip.ShowToNewUsers = 1;
        readInt(*tip, "ShowToNewUsers", v.StartTip.ShowToNewUsers);
    }
    if (const Qv::Config* eula = findStruct(config, "EULA")) {
        readInt(*eula, "Stamp", v.EULA.Stamp);
        readInt(*eula, "Quanty", v.EULA.Quanty);
        readText(*eula, "EulaLink", v.EULA.EulaLink);
        readText(*eula, "PrivacyPolicyLink", v.EULA.PrivacyPolicyLink);
        readText(*eula, "CodeOfConductLink", v.EULA.CodeOfConductLink);
    }
    readInt(config, "PPVersion", v.PPVersion);
    readInt(config, "AppVersion", v.AppVersion);
    readInt(config, "BuyPopupQuanty", v.BuyPopupQuanty);
    readInt(config, "CrossPromotionEnabled", v.CrossPromotionEnabled);
    readText(config, "StrServerIP", v.StrServerIP);
    readInt(config, "ServerPort", v.ServerPort);
    readText(config, "GameServerIP", v.GameServerIP);
    readText(config, "RegServerIP", v.RegServerIP);
    readConfigU32(config, "OldGameServerIP", v.OldGameServerIP);
    readConfigU32(config, "OldGameServerPort", v.OldGameServerPort);
    readInt(config, "GameVersion", v.GameVersion);
    readText(config, "BuyInSKU", v.BuyInSKU);
    // Emptied first, so a package without this key switches the address off instead of keeping the
    // one from an earlier package.
    v.ManageDataURL = Qv::String();
    readText(config, "ManageDataURL", v.ManageDataURL);
}

void VOZHandler::ReadContentServers(Qv::FileSystem* fileSystem, const Qv::PureString& prefix, bool trusted)
{
    // Cleared before the file is opened: if it is missing, the list ends up empty and does not
    // keep the servers of the package before.
    m_ContentServers.removeAll();
    Qv::InputStream* stream = fileSystem->eopen(member(prefix, "dlc_servers.txt"));
    if (!stream) {
        if (trusted)
            stopOnDefaultPackage(Qv::PureString("no dlc_servers.txt"));
        log_remote.log_(Qv::LogError, "%ndlc_servers.txt: missing; no content servers", prefix);
        return;
    }
    Qv::String line;
    while (stream->readLine(line, MaxLineLength)) {
        if (line.isEmpty())
            continue;
        // An https address (any case of the scheme) or a path on our game
        // server's web side; anything else could never be asked.
        if (!PlatformLib::IsServerAddressEntry(line)) {
            log_remote.log_(Qv::LogWarning, "%ndlc_servers.txt: \"%n\" is no https address or server path; left out",
                            prefix, line);
            continue;
        }
        // Entries keep the order of the file. Duplicates are not filtered out.
        m_ContentServers.add(line);
    }
    fileSystem->close(*stream);
}

// Static, and works in a memory file system of its own, so a check leaves the handler's content
// alone. The reason is filled whenever the result is false. The bytes are only read and stay the
// caller's.
bool VOZHandler::CheckPackageBytes(const unsigned char* bytes, int size, Qv::String& reason)
{
    if (!bytes || size <= 0) {
        reason = Qv::PureString("empty");
        return false;
    }
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(kPackageName, bytes, size);
    const bool good = CheckPackage(memory, kPrefix, reason);
    Qv::qvpManager.closeCached(INT_MAX);
    memory.destroy();
    return good;
}

bool VOZHandler::CheckPackage(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, Qv::String& reason)
{
    int version = -1;
    if (!readVersion(fileSystem, prefix, version)) {
        reason = Qv::PureString("no version.txt");
        return false;
    }
    // Looks for the one other member whose absence stops the program in the trusted case. These
    // quick tests come before the full read of the members and the trial build.
    if (!fileSystem.exists(member(prefix, "dlc_servers.txt"))) {
        reason = Qv::PureString("no dlc_servers.txt");
        return false;
    }
    // Every member read once: the pictures are checked before anything
    // binds them, the string lists by the string table's own test.
    if (!checkPackageMembers(fileSystem, prefix, reason))
        return false;
    // A package without a usable configuration file passes; only a configuration that is there can
    // have a required member missing.
    if (Qv::Config* config = loadConfigValuesFile(&fileSystem, prefix)) {
        const char* missing = missingRequiredMember(*config);
        delete config;
        if (missing) {
            reason.format("%n missing", Qv::PureString(missing));
            return false;
        }
    }
    // A trial build of the object files: nothing of it is kept.
    const int offersBefore = offerItemsRefused();
    bool built = true;
    // Deletes the root objects the serializer built. Without this each trial build would leak
    // them, as buildObjectFile leaves them to the callback.
    auto drop = [](cConfigSerializer& serializer, const Qv::PureString&) {
        for (cObjectPtr object : serializer.GetRoots())
            object.Delete();
    };
    // The same five files that CreateData builds. A new object file there has to be added here
    // too, or its refusals would go unnoticed until the real build.
    for (const char* name : {"PreviewTables.cfg", "PreviewTables2.cfg", "ExtraTables.cfg", "OfferIDs.cfg",
                             "Bundles.cfg"}) {
        if (!buildObjectFile(&fileSystem, prefix, name, false, drop)) {
            reason.format("%n: objects refused", Qv::PureString(name));
            built = false;
            break;
        }
    }
    // Catches offer items the refusing mode did not report: if the count was 4 before the trial
    // build and is 5 after it, the package is turned away.
    if (built && offerItemsRefused() != offersBefore) {
        reason = Qv::PureString("an offer item lacks \"Type\" or \"ID\"");
        built = false;
    }
    return built;
}

void VOZHandler::Update(float)
{
    // While a process exists no second one is started. A finished one also waits here until no
    // flow change is running, since applying it deletes previews and offer sets that may be in
    // use.
    if (m_UpdateProcess) {
        if (m_UpdateProcess->GetState() != PlatformLib::eProcessState::Finished || gameFlow.isChanging())
            return;
        // The process starts with its new version equal to the current one, so this holds only if
        // the check really found a newer package. A failed check is just dropped.
        if (!m_UpdateProcess->HasError() && m_UpdateProcess->GetNewVersion() > m_Version) {
            PlatformLib::PPtr<PlatformLib::DataBuffer> data = m_UpdateProcess->GetData();
            if (data && data->GetLength() > 0) {
                CreateFromBuffer(reinterpret_cast<unsigned char*>(data->GetData()), data->GetLength());
                m_DataChanged.Trigger();
            }
        }
        // Releases the process and with it this handler's hold on the downloaded bytes. Starting
        // another check is left to a later call.
        m_UpdateProcess = nullptr;
        return;
    }
    // Uptime and not the time of day, so setting the device's clock neither brings a check forward
    // nor holds it back.
    Qv::BigTime now;
    now.setToUptime();
    const float seconds = now.toFloatSeconds();
    if (m_NextCheckTime < seconds) {
        m_UpdateProcess = cUpdateVOZDataProcess::Create(m_Version);
        // Moved on even when Create returns null for lack of an address, so the attempt is not
        // repeated each frame. A check started at 10 seconds allows the next one after 3610.
        m_NextCheckTime = seconds + CheckInterval;
    }
}

int VOZHandler::FindOfferIDSet(int contextId) const
{
    // The first set for the table wins; a later one with the same ContextID is never reached. The
    // index holds only until the next package is applied.
    for (Qv::s32 i = 0; i < m_OfferIDSets.getCount(); ++i)
        if (m_OfferIDSets[i]->ContextID == contextId)
            return i;
    return -1;
}

Qv::SharedPointer<cBundleDefinition> VOZHandler::FindBundle(const Qv::PureString& id) const
{
    // The match is exact. The shared pointer returned keeps the bundle alive for the caller even
    // after another package has replaced the list; an unknown id gives an empty pointer.
    for (const Qv::SharedPointer<cBundleDefinition>& bundle : m_Bundles)
        if (bundle.get() && bundle->ID == id)
            return bundle;
    return Qv::SharedPointer<cBundleDefinition>();
}

cTournamentInfo* VOZHandler::GetTournamentOfTable(int contextId) const
{
    if (m_Tournaments.isEmpty())
        return nullptr;
    // Tournaments are matched by the context id in the table's local data when there is one,
    // otherwise by the id passed in. If several match, the first that is on is returned, and it
    // still belongs to the list.
    int key = contextId;
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    if (entry.get() && entry->hasLocalData)
            key = entry->local.contextId;
    for (cTournamentInfo* tournament : m_Tournaments)
        if (tournament->TableContextID == key && tournament->IsOn())
            return tournament;
    return nullptr;
}
