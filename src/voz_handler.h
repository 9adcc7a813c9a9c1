#pragma once
// The remote data package "VOZData.qvp" (gVOZHandler): preview tables, store
// offers, bundles, named configuration values and the content servers. It
// comes from three places, in this order of preference: a download applied
// while the program runs, the cached copy in the library folder (the last
// download that passed its checks), and the default package of the game
// data. Whatever loads last (and is not older) replaces the content as a
// whole, then the data-changed event fires.
//
// Only the shipped default package is trusted: its faults stop the program
// in an orderly way. Cached and downloaded packages are checked first
// (CheckPackage) and their object files are read with the serializer's
// refusing mode; a package that fails the check is refused and never
// replaces the content.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "remote_data_services.h"
#include "bundle_definition.h"
#include "preview_table_info.h"

namespace Qv {
class Config;
class FileSystem;
} // namespace Qv

class cUpdateVOZDataProcess;

// Moves the top-level objects of a serializer's build that are of class T
// into the list, in creation order; objects of any other class are deleted
// with one log line naming the file.
template<class T>
void takeObjectsOfClass(cConfigSerializer& serializer, Qv::DynamicArray<T*>& list, const Qv::PureString& file);

void logDroppedObject(const Qv::PureString& file, const Qv::PureString& className);

// takeObjectsOfClass for preview tables, keeping only the previews the
// table catalogue accepts (cTableInfoHolder::AcceptsPreview); the others
// are deleted, one log line each.
void takePreviewTables(cConfigSerializer& serializer, Qv::DynamicArray<cPreviewTableInfo*>& list,
                       const Qv::PureString& file);

// The members of a package from outside (a download), each read whole: every
// member must read to its end (none lies outside the package), every member
// a texture loader recognises must be a picture that loads (its header and
// sizes checked against its bytes, so no loader stops on it later), and
// every string list ("*.lst") must hold the string table's marker. False
// with the reason naming the first member that fails. prefix: "package|".
bool checkPackageMembers(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, Qv::String& reason);

template<class T>
void takeObjectsOfClass(cConfigSerializer& serializer, Qv::DynamicArray<T*>& list, const Qv::PureString& file)
{
    for (cObjectPtr object : serializer.GetRoots()) {
        if (object.m_Class == &T::s_ClassRTI) {
            list.add(static_cast<T*>(object.m_Object));
        } else {
            logDroppedObject(file, object.m_Class ? object.m_Class->GetName() : Qv::PureString("?"));
            object.Delete();
        }
    }
}

class VOZHandler {
public:
    static constexpr int MaxLineLength = 1024;
    static constexpr float CheckInterval = 3600.0f;

    // The named configuration values of "Config2.cfg" / "Config.cfg".
    struct sStartTip {
        int Stamp = 0;
        int Quanty = 0;
        Qv::String Key;
        Qv::String TipType;
        int TableID = -1;
        Qv::String ID;
        int ShowToNewUsers = 0;
    };
    struct sEULA {
        int Stamp = 0;
        int Quanty = 0;
        Qv::String EulaLink;
        Qv::String PrivacyPolicyLink;
        Qv::String CodeOfConductLink;
    };
    struct sConfigValues {
        Qv::String GameHTTPLink;
        Qv::String GameHTTPIcon;
        Qv::String FacebookActor;
        sStartTip StartTip;
        sEULA EULA;
        int PPVersion = 1;
        int AppVersion = 1;
        int BuyPopupQuanty = 0;
        int CrossPromotionEnabled = 0;
        Qv::String StrServerIP;
        int ServerPort = 0;
        Qv::String GameServerIP;
        Qv::String RegServerIP;
        Qv::u32 OldGameServerIP = 0;
        Qv::u32 OldGameServerPort = 0;
        int GameVersion = 56;
        Qv::String BuyInSKU;
        Qv::String ManageDataURL;
    };

    VOZHandler();
    ~VOZHandler();
    VOZHandler(const VOZHandler&) = delete;
    VOZHandler& operator=(const VOZHandler&) = delete;

    // The global instance (the same as gVOZHandler).
    static VOZHandler& Get();

    // Defaults (server values from the title configuration), the default
    // package, the cached one; the next Update starts a check.
    void Init();
    void CreateDefault();
    void TryLoadCached();
    // 1 when the content was replaced, else 0. trusted: the shipped default
    // package (its faults stop the program); otherwise the package must pass
    // CheckPackage first.
    int LoadFromFile(const Qv::PureString& path, bool versionRule, bool trusted = false);
    // A downloaded package (checked, under the version rule).
    void CreateFromBuffer(unsigned char* bytes, int size);
    bool CreateFromFS(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, bool versionRule,
                      bool trusted = false);
    void CreateData(Qv::FileSystem* fileSystem, const Qv::PureString& prefix, bool trusted = false);
    // Applies a finished download between flow changes; starts a check at
    // most once an hour.
    void Update(float dt);

    int FindOfferIDSet(int contextId) const;
    const cOfferIDSet& GetOfferIDSet(int index) const { return *m_OfferIDSets[index]; }
    Qv::SharedPointer<cBundleDefinition> FindBundle(const Qv::PureString& id) const;
    cTournamentInfo* GetTournamentOfTable(int contextId) const;

    // Whether a package that did not come with the program may be used: it
    // opens, has "version.txt" with a number and "dlc_servers.txt", its
    // members pass checkPackageMembers (pictures that load, "VOZText" lists
    // with their marker), its "StartTip" / "EULA" have their required
    // members, its object files build without refusals (unknown classes,
    // offers without "Type" or "ID"). False with the reason.
    static bool CheckPackage(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, Qv::String& reason);
    static bool CheckPackageBytes(const unsigned char* bytes, int size, Qv::String& reason);

    // Deletes every record and releases the bundles.
    void Clear();

    int m_Version = -1;
    float m_NextCheckTime = 1e10f;
    Qv::DynamicArray<Qv::String> m_ContentServers;
    Qv::DynamicArray<cPreviewTableInfo*> m_PreviewTableInfos;
    Qv::DynamicArray<cOfferIDSet*> m_OfferIDSets;
    Qv::DynamicArray<cTournamentInfo*> m_Tournaments;
    PlatformLib::PPtr<cUpdateVOZDataProcess> m_UpdateProcess;
    PlatformLib::Event<void()> m_DataChanged;
    sConfigValues m_Config;
    Qv::DynamicArray<Qv::SharedPointer<cBundleDefinition>> m_Bundles;

private:
    void ReadConfigValues(const Qv::Config& config, bool trusted);
    void ReadContentServers(Qv::FileSystem* fileSystem, const Qv::PureString& prefix, bool trusted);
};

extern VOZHandler gVOZHandler;
