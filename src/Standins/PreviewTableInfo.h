#pragma once
// Stand-ins of the remote table descriptions, until the title configuration
// and the remote data package exist: cPreviewTableInfo (one published table
// as the remote configuration describes it), the title configuration's list
// of them (cGameConfig) and the remote data package's list, its offer-id
// sets and its data-changed event (VOZHandler). The lists own their
// previews; tests and the later download code fill them.
#include "Process/PlatformLib/Event.h"
#include "GUI/GUIQVTexture.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// One store offer of a table: its kind (1 the table itself) and the store's
// product id.
struct cPreviewOffer {
    int Type = 0;
    Qv::String ID;
};

// Looks an offer up by kind in a list; null when none has it.
const cPreviewOffer* findOfferOfKind(const Qv::DynamicArray<cPreviewOffer>& offers, int kind);

class cPreviewTableInfo {
public:
    cPreviewTableInfo();
    cPreviewTableInfo(const cPreviewTableInfo&) = delete;
    cPreviewTableInfo& operator=(const cPreviewTableInfo&) = delete;

    // Today's date is not after the table's new-until date (a setting here).
    bool IsNew() const { return m_New; }
    // The offer of that kind, or null.
    const cPreviewOffer* GetOfferID(int kind) const { return findOfferOfKind(OfferIDs, kind); }
    // The offer at the index, or null outside the list.
    const cPreviewOffer* GetOfferIDAt(int index) const;

    int PLTID = -1;
    int ContextID = -1;
    int GroupID = -1;
    int GUIIndex = -1;
    int GuiCategory = -1;
    cGUIQVTexture IconTexture;
    cGUIQVTexture IconTextureUnlocked;
    Qv::String PackBackgroundTexture;
    Qv::String PackTrailerTexture;
    Qv::String NameKey;
    Qv::String DescriptionKey;
    Qv::String PackageName;
    Qv::String FileName;
    Qv::String PackageDesc;
    Qv::String PackageDescNoToken;
    int UpdatetoVersion = 0;
    int AllTimeLBID = -1;
    int MultiLBID = -1;
    int ExtraLBID = -1;
    Qv::String SkinPath;
    int RequiredAppVersion = 0;
    int DownloadSize = 0;
    Qv::String FeaturesKey;
    Qv::String TrailerURL;
    Qv::String ShortName;
    Qv::String ComingSoonPopupKey;
    bool FreeTable = false;
    bool ComingSoon = false;
    bool CustomSaleScreen = false;
    bool TrailerDisabled = false;
    bool Announced = false;
    bool BaseTable = false;
    bool IsGroup = false;
    bool Hidden = false;
    int SkinOfTable = -1;
    float SkinColor1[3];
    float SkinColor2[3];
    // "OfferIDs_%n": each with "Type" and "ID".
    Qv::DynamicArray<cPreviewOffer> OfferIDs;
    bool m_New = false;
};

// An owning list of previews.
class cPreviewTableInfoList {
public:
    cPreviewTableInfoList() = default;
    ~cPreviewTableInfoList() { Clear(); }
    cPreviewTableInfoList(const cPreviewTableInfoList&) = delete;
    cPreviewTableInfoList& operator=(const cPreviewTableInfoList&) = delete;

    // A new empty preview at the end of the list.
    cPreviewTableInfo& Add();
    void Clear();
    Qv::s32 getCount() const { return m_List.getCount(); }
    cPreviewTableInfo* operator[](Qv::s32 i) const { return m_List[i]; }
    cPreviewTableInfo* const* begin() const { return m_List.begin(); }
    cPreviewTableInfo* const* end() const { return m_List.end(); }

private:
    Qv::DynamicArray<cPreviewTableInfo*> m_List;
};

// The title configuration's table previews.
class cGameConfig {
public:
    static cGameConfig& Get();
    cPreviewTableInfoList m_PreviewTableInfos;
};

// The remote data package: its previews, the offer-id sets of tables that
// have no preview, and the event fired when new data arrived.
class VOZHandler {
public:
    struct OfferIDSet {
        int ContextID = -1;
        Qv::DynamicArray<cPreviewOffer> Offers;
        const cPreviewOffer* GetOfferID(int kind) const { return findOfferOfKind(Offers, kind); }
    };

    static VOZHandler& Get();

    // The index of the table's offer-id set, or -1.
    int FindOfferIDSet(int contextId) const;
    const OfferIDSet& GetOfferIDSet(int index) const { return m_OfferIDSets[index]; }

    cPreviewTableInfoList m_PreviewTableInfos;
    Qv::DynamicArray<OfferIDSet> m_OfferIDSets;
    PlatformLib::Event<void()> m_DataChanged;
};
