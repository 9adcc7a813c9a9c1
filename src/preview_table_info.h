#pragma once
// The configurable records of the remote data package and of the title
// configuration: a table's published description (cPreviewTableInfo), the
// store offers of a table (cOfferIDSet, sOfferID), a calendar day (cDate) and
// a tournament (cTournamentInfo). Configuration files create them by class
// name; the serializer fills their properties by the names below.
#include "GUI/RTISystem/ClassRTI.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "table_picture.h"

namespace Qv {
class FileSystem;
class Log;
} // namespace Qv

// The channel of the remote data, the title configuration and their records.
extern Qv::Log log_remote;

// The kind of a store offer; readers ask for an offer by this number (1 is
// the table itself).
using eOfferIDTypeList = int;

// One store offer: its kind and the store's product id.
struct sOfferID {
    int Type = 0;
    Qv::String ID;
};

// The first offer of that kind in the list, or null.
const sOfferID* findOfferOfKind(const Qv::DynamicArray<sOfferID>& offers, eOfferIDTypeList kind);

// The title id whose offer lists the records read; the title configuration
// installs its own. None by default (the list "OfferIDs_").
using OfferTitleIdSource = Qv::PureString (*)();
void setOfferTitleIdSource(OfferTitleIdSource source);

// Reads the list "OfferIDs_<title id>" of a record (the title id of the title
// configuration). Each item that is a structure needs "Type" (a number or a
// constant of the file) and "ID"; an item without them is left out with one
// log line and counted in offerItemsRefused(). Other items are skipped.
// True when the node was that list.
bool readOfferIDList(const Qv::ConfigNode& node, cConfigSerializer* serializer, Qv::DynamicArray<sOfferID>& offers);
// How many offer items were left out since the program started (a package
// check compares it before and after reading).
int offerItemsRefused();

// A calendar day.
class cDate {
    RTI_DECLARE_CLASS(cDate)
public:
    virtual ~cDate() = default;

    short Year = 0;
    signed char Month = 0;
    signed char Day = 0;
};

// Compares a day with a date (year, then month, then day): <0, 0, >0.
int compareDay(int year, int month, int day, const cDate& date);
// Today's UTC date.
void todayUtc(int& year, int& month, int& day);

class cPreviewTableInfo;

// The class record of cPreviewTableInfo: reads the properties through the
// base, then lets the record finish (PostSerialize); custom keys go to the
// record.
class cPreviewTableInfoClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    using tClassRTI::SerializeFrom;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cPreviewTableInfo {
    RTI_DECLARE_CLASS_WITH(cPreviewTableInfo, cPreviewTableInfoClass)
public:
    static constexpr int MaxIconNameLength = 63; // inline names of 64 bytes

    cPreviewTableInfo();
    virtual ~cPreviewTableInfo();
    cPreviewTableInfo(const cPreviewTableInfo&) = delete;
    cPreviewTableInfo& operator=(const cPreviewTableInfo&) = delete;

    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    virtual void PostSerialize(cConfigSerializer* serializer);

    const sOfferID* GetOfferID(eOfferIDTypeList kind) const { return findOfferOfKind(OfferIDs, kind); }
    // The offer at the index, or null outside the list.
    const sOfferID* GetOfferIDAt(int index) const;
    // Today (UTC) is on or before the "New" date; false without one.
    bool IsNew() const;
    bool IsNewOn(int year, int month, int day) const;

    void SetGuiCategory(int category);
    void SetIconTexture(const Qv::String& name);
    void SetIconTextureUnlocked(const Qv::String& name);
    void SetSkinColor1(int color);
    void SetSkinColor2(int color);
    void SetCRC(const Qv::String& text);
    void SetIsGroup(bool group);

    Qv::PureString GetIconTextureName() const { return m_IconTextureName.view(); }
    Qv::PureString GetIconTextureUnlockedName() const { return m_IconTextureUnlockedName.view(); }

    int PLTID = -1;
    int ContextID = -1;
    int GroupID = -1;
    int GUIIndex = -1;
    int GuiCategory = -1;
    cTablePicture IconTexture;
    cTablePicture IconTextureUnlocked;
    Qv::String PackBackgroundTexture;
    Qv::String PackTrailerTexture;
    Qv::String NameKey;
    Qv::String DescriptionKey;
    Qv::String PackageName; // also "PackageID"
    Qv::String FileName;
    Qv::String PackageKey;
    Qv::String PackageDesc;
    Qv::String PackageDescNoToken;
    Qv::String BuyPopupKey;
    int UpdatetoVersion = 0;
    int AllTimeLBID = -1;
    int WeeklyLBID = -1;
    int MultiLBID = -1;
    int ExtraLBID = -1;
    bool FreeTable = false;
    bool Hidden = false;
    bool ComingSoon = false;
    bool CustomSaleScreen = false;
    bool TrailerDisabled = false;
    bool Announced = true;
    float SkinColor1[3];
    float SkinColor2[3];
    Qv::String SkinPath;
    cDate* New = nullptr;
    int RequiredAppVersion = 1;
    Qv::String DownloadDisabledKey;
    int DownloadSize = 50;
    Qv::u32 CRC = 0;
    // The package file's SHA-256 as 64 hexadecimal digits; a download is
    // refused without it and installed only when the file matches it.
    Qv::String SHA256;
    Qv::String FeaturesKey;
    Qv::String TrailerURL;
    Qv::String DLCServer;
    Qv::String ShortName;
    Qv::String ComingSoonPopupKey;
    bool BaseTable = false;
    bool IsGroup = false;
    signed char SkinOfTable = -1;
    Qv::DynamicArray<sOfferID> OfferIDs;

private:
    Qv::EmbeddedString<MaxIconNameLength> m_IconTextureName;
    Qv::EmbeddedString<MaxIconNameLength> m_IconTextureUnlockedName;
};

// The class record of cOfferIDSet: custom keys go to the set.
class cOfferIDSetClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// The store offers of one table context id.
class cOfferIDSet {
    RTI_DECLARE_CLASS_WITH(cOfferIDSet, cOfferIDSetClass)
public:
    virtual ~cOfferIDSet() = default;
    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);

    const sOfferID* GetOfferID(eOfferIDTypeList kind) const { return findOfferOfKind(OfferIDs, kind); }

    int ContextID = -1;
    Qv::DynamicArray<sOfferID> OfferIDs;
};

// A table's tournament leaderboards and its period.
class cTournamentInfo {
    RTI_DECLARE_CLASS(cTournamentInfo)
public:
    cTournamentInfo() = default;
    virtual ~cTournamentInfo();
    cTournamentInfo(const cTournamentInfo&) = delete;
    cTournamentInfo& operator=(const cTournamentInfo&) = delete;

    // Today (UTC) lies from "From" to "To", both days included; a record
    // without both dates is never on.
    bool IsOn() const;
    bool IsOnDay(int year, int month, int day) const;

    int TableContextID = -1;
    int AllTimeLBID = -1;
    int LargeLBID = -1;
    cDate* From = nullptr;
    cDate* To = nullptr;
};

// The texture of a name taken from outside data: the bitmap repository's
// texture of that name, else the file of that name in the given file system
// (may be null), else the applet's game-data path followed by the name in
// the engine file system. A loaded texture is named after the name and added
// to the repository. A name that is not a plain file name, or a
// "package|member" name whose sides are not, counts as missing (one log line
// naming the record). The file is read whole and checked against its bytes:
// a picture that is cut or that a loader would stop on is refused (one log
// line), never loaded. False when there is none.
bool namedTexture(const Qv::PureString& name, Qv::FileSystem* fileSystem, const Qv::PureString& record,
                  Qv::PlaneTexture*& texture);
// Binds a picture (a catalogue picture or a GUI texture handle) to the
// texture of that name; false when nothing was bound.
template<class Picture>
bool bindNamedTexture(Picture& texture, const Qv::PureString& name, Qv::FileSystem* fileSystem,
                      const Qv::PureString& record)
{
    texture.Destroy();
    Qv::PlaneTexture* bound = nullptr;
    if (!namedTexture(name, fileSystem, record, bound))
        return false;
    texture.CreateRef(bound);
    return true;
}
// Whether a name from outside data may name a file: plain, or "package|member"
// with both sides plain.
bool isPlainResourceName(const Qv::PureString& name);
