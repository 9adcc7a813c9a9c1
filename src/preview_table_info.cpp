/*
 * Turns configuration data about preview tables, offer sets and tournaments into typed records,
 * and answers which of them apply on a given day. Registered properties fill the plain fields,
 * setters convert or derive values, and SerializeCustom collects the offer lists, whose key
 * changes with the title id. A preview table then runs PostSerialize, which needs the finished
 * names and ids to bind textures and complete paths. The title id source has to be set before
 * records are read, because the key is built from it at that moment. Bad names and offer items are
 * logged and left out, and reading goes on.
 */
#include "preview_table_info.h"

#include "applet.h"
#include "GUI/RTISystem/OwnedRTIProperty.h"
#include "table_path.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "base/bigtime.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "render/bitmaploader.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"

Qv::Log log_remote(Qv::log, Qv::PureString("remote"), Qv::LogNotice);

namespace {

// Runs on over all lists read, preview tables and offer sets alike, and is not set back between
// them.
int gOfferItemsRefused = 0;

// The skin colour of a record whose data names none; about 0.549 for each channel.
constexpr float kGrey = 140.0f / 255.0f;

void colorFromInt(int v, float* rgb)
{
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives 1.0, about 0.502 and 0.0. The masks drop
    // the bits above the lower 24, so a negative number works as well.
    rgb[0] = float((v >> 16) & 0xFF) / 255.0f;
    rgb[1] = float((v >> 8) & 0xFF) / 255.0f;
    rgb[2] = float(v & 0xFF) / 255.0f;
}

template<int N>
void setInlineName(Qv::EmbeddedString<N>& target, const Qv::PureString& name, const char* key)
{
    // N is the capacity of the target in bytes. A longer name keeps its first N bytes, and the
    // later texture lookup then searches for that shortened name, which is why the cut is logged.
    if (name.length() > N)
        log_remote.log_(Qv::LogWarning, "%n: the name is longer than %n bytes and is cut", Qv::PureString(key), N);
    target.set(name.length() > N ? name.sub(0, N) : name);
}

} // namespace

void logRefusedObjectReference(const Qv::PureString& property, const Qv::PureString& path)
{
    log_remote.log_(Qv::LogWarning, "%n: the reference %n is left out (only inline objects are taken)", property,
                    path);
}

// The first offer of the kind in list order wins, and null means there is none. The pointer leads
// into the array, so it must not be kept across a change of the list.
const sOfferID* findOfferOfKind(const Qv::DynamicArray<sOfferID>& offers, eOfferIDTypeList kind)
{
    for (const sOfferID& offer : offers)
        if (offer.Type == kind)
            return &offer;
    return nullptr;
}

int offerItemsRefused()
{
    return gOfferItemsRefused;
}

namespace {
Qv::PureString noTitleId()
{
    return Qv::PureString();
}
// Starts with a working function, so that readOfferIDList can call the pointer without testing it.
OfferTitleIdSource s_offerTitleId = &noTitleId;
} // namespace

void setOfferTitleIdSource(OfferTitleIdSource source)
{
    // Null brings the default source back, which keeps the pointer callable.
    s_offerTitleId = source ? source : &noTitleId;
}

// The result tells whether the node was this title's offer list, not whether its items were good:
// it is true even when all of them were refused. Accepted items are appended, so what the array
// already holds stays.
bool readOfferIDList(const Qv::ConfigNode& node, cConfigSerializer* serializer, Qv::DynamicArray<sOfferID>& offers)
{
    Qv::String key;
    // For a title id of 12 only a node named "OfferIDs_12" is read. Lists meant for other titles
    // are no error and are left alone.
    key.format("OfferIDs_%n", s_offerTitleId());
    if (node.name != key)
        return false;
    for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
        const Qv::Config* item = node.value[i].getStruct();
        // An entry that is no structure is passed over without a log line and is not counted as
        // refused.
        if (!item)
            continue;
        const Qv::ConfigNode* type = item->findNode(Qv::PureString("Type"));
        const Qv::ConfigNode* id = item->findNode(Qv::PureString("ID"));
        int typeValue = 0;
        bool typeOk = false;
        if (type) {
            // With a serializer, the type's text goes through its GetValue first, and the result
            // must then be a signed 32-bit number. The ID is taken as it is written.
            const Qv::PureString text = serializer ? serializer->GetValue(type->value).getText() : type->value.getText();
            typeOk = text.isS32();
            if (typeOk)
                typeValue = text.asS32();
        }
        // typeOk is also false when "Type" is absent, so this one test covers a missing type, a
        // type that is no number, and a missing or non-text ID. The loop goes on, so one bad item
        // does not cost the others.
        if (!typeOk || !id || !id->value.isText()) {
            ++gOfferItemsRefused;
            log_remote.log_(Qv::LogError, "%n: offer item %n has no valid \"Type\" and \"ID\"; it is left out", key,
                            i);
            continue;
        }
        // The entry is added only after both parts have passed, so the list never holds a
        // half-filled offer.
        sOfferID& offer = offers.add();
        offer.Type = typeValue;
        offer.ID = id->value.getText();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Dates

RTI_DEFINE_CLASS(cDate)

void cDate::InitClass(cClassRTIBase* rti, cDate* p)
{
    rti->AddProperty(RTIProperty("Year", RTI_MEMBER(p, Year)));
    rti->AddProperty(RTIProperty("Month", RTI_MEMBER(p, Month)));
    rti->AddProperty(RTIProperty("Day", RTI_MEMBER(p, Day)));
}

// Gives -1, 0 or 1 for a day before, on or after the date. The year decides first, then the month:
// month 1 of year 2 comes after month 12 of year 1. The parts are compared as plain numbers and
// not checked to form a real day.
int compareDay(int year, int month, int day, const cDate& date)
{
    if (year != date.Year)
        return year < date.Year ? -1 : 1;
    if (month != date.Month)
        return month < date.Month ? -1 : 1;
    if (day != date.Day)
        return day < date.Day ? -1 : 1;
    return 0;
}

void todayUtc(int& year, int& month, int& day)
{
    Qv::BigTime now;
    // UTC makes a record begin and end at the same moment for every player, whatever the local
    // time zone.
    now.setToUtcTime();
    Qv::DateTime date;
    date.set(now);
    year = date.getYear();
    month = date.getMonth();
    day = date.getDay();
}

// ---------------------------------------------------------------------------
// Names and textures from outside data

bool isPlainResourceName(const Qv::PureString& name)
{
    // A name with a bar is split at the last one and both sides must pass: "a|b" is checked as "a"
    // and "b", without the bar itself.
    const Qv::s32 bar = name.lastIndexOf(Qv::PureString("|", 1));
    if (bar < 0)
        return isPlainTableFileName(name);
    return isPlainTableFileName(name.sub(0, bar)) && isPlainTableFileName(name.sub(bar + 1));
}

bool namedTexture(const Qv::PureString& name, Qv::FileSystem* fileSystem, const Qv::PureString& record,
                  Qv::PlaneTexture*& texture)
{
    // Cleared before the first check, so that the refusals below leave null and not the caller's
    // earlier pointer.
    texture = nullptr;
    // A record may simply name no texture, so this gives false without a log line.
    if (name.isEmpty())
        return false;
    if (!isPlainResourceName(name)) {
        log_remote.log_(Qv::LogWarning, "%n: the texture name %n is not a plain file name; no texture", record, name);
        return false;
    }
    // A texture already in the repository is shared, and its file is not opened again.
    const Qv::s32 slot = Qv::bitmapRepository.findTexture(name);
    if (slot >= 0 && Qv::bitmapRepository.texture(slot)) {
        texture = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.texture(slot));
        return true;
    }
    Qv::FileSystem* source = nullptr;
    Qv::String path;
    // The given file system comes first and is asked for the bare name. Only when it has no such
    // file is the name looked for under the game data path in the global file system.
    if (fileSystem && fileSystem->exists(name)) {
        source = fileSystem;
        path = name;
    } else {
        path.format("%n%n", gApplet.GetGameDataPath(), name);
        if (Qv::fileSystem->exists(path))
            source = Qv::fileSystem;
    }
    if (!source) {
        log_remote.log_(Qv::LogNotice, "%n: no texture file %n", record, name);
        return false;
    }
    // Pictures of the data are outside data: read whole and checked against
    // their bytes, a damaged one is refused here, never by the loaders' stop.
    Qv::PlaneTexture* loaded = nullptr;
    // This first text is the reason logged when no stream can be opened; the loader gets the
    // variable for its own reason.
    const char* problem = "cannot be opened";
    if (Qv::InputStream* stream = source->eopen(path)) {
        loaded = Qv::BitmapLoader::sloadOutsidePlaneTexture(*stream, problem);
        // The stream goes back to the file system that opened it before the result is looked at,
        // so a refused picture does not leave it open.
        source->close(*stream);
    }
    if (!loaded) {
        Qv::String message;
        message.format("%n: the picture %n is refused (%n); no texture", record, name, Qv::PureString(problem));
        log_remote.log_(Qv::LogWarning, "%n", message);
        return false;
    }
    // The name has to be set before the texture is added, because the lookup above finds it by
    // that name when the next record asks for it.
    loaded->setName(name);
    Qv::bitmapRepository.add(*loaded, true);
    texture = loaded;
    return true;
}

// ---------------------------------------------------------------------------
// Preview tables

cPreviewTableInfoClass cPreviewTableInfo::s_ClassRTI(Qv::PureString("cPreviewTableInfo"),
                                                     &RTIInitClassOf<cPreviewTableInfo>,
                                                     &cPreviewTableInfo::CreateObject,
                                                     &cPreviewTableInfo::DestroyObject);
cClassRTIBase* cPreviewTableInfo::GetClass() const { return &s_ClassRTI; }
cObjectPtr cPreviewTableInfo::CreateObject() { return cObjectPtr(new cPreviewTableInfo, &s_ClassRTI); }
void cPreviewTableInfo::DestroyObject(cObjectPtr& object)
{
    // The cast gives delete the real type, so that the destructor runs and frees the owned date.
    // The handle is emptied afterwards, so a second call deletes nothing.
    if (object.m_Object)
        delete static_cast<cPreviewTableInfo*>(object.m_Object);
    object = cObjectPtr();
}

void cPreviewTableInfoClass::SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                                           cConfigSerializer* serializer)
{
    // The base class has to fill the properties first, since PostSerialize works on the finished
    // names, ids and paths. Cast yields null for an object of another class, and the step is then
    // skipped.
    tClassRTI::SerializeFrom(object, value, subObjectPaths, serializer);
    if (cPreviewTableInfo* record = object.Cast<cPreviewTableInfo>())
        record->PostSerialize(serializer);
}

void cPreviewTableInfoClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                             cConfigSerializer* serializer)
{
    if (cPreviewTableInfo* record = object.Cast<cPreviewTableInfo>())
        record->SerializeCustom(node, serializer);
}

// Keys with a plain property go straight into their member. Setter properties are used where the
// value needs work: a group's id is derived, a name is fitted to its buffer, a colour is unpacked,
// a checksum is parsed.
void cPreviewTableInfo::InitClass(cClassRTIBase* rti, cPreviewTableInfo* p)
{
    rti->AddProperty(RTIProperty("PLTID", RTI_MEMBER(p, PLTID)));
    rti->AddProperty(RTIProperty("ContextID", RTI_MEMBER(p, ContextID)));
    rti->AddProperty(RTIProperty("GroupID", RTI_MEMBER(p, GroupID)));
    rti->AddProperty(RTIProperty("GUIIndex", RTI_MEMBER(p, GUIIndex)));
    rti->AddProperty(RTISetterProperty("GuiCategory", p, &cPreviewTableInfo::SetGuiCategory));
    rti->AddProperty(RTISetterProperty("IconTexture", p, &cPreviewTableInfo::SetIconTexture));
    rti->AddProperty(RTISetterProperty("IconTextureUnlocked", p, &cPreviewTableInfo::SetIconTextureUnlocked));
    rti->AddProperty(RTIProperty("PackBackgroundTexture", RTI_MEMBER(p, PackBackgroundTexture)));
    rti->AddProperty(RTIProperty("PackTrailerTexture", RTI_MEMBER(p, PackTrailerTexture)));
    rti->AddProperty(RTIProperty("NameKey", RTI_MEMBER(p, NameKey)));
    rti->AddProperty(RTIProperty("DescriptionKey", RTI_MEMBER(p, DescriptionKey)));
    rti->AddProperty(RTIProperty("PackageName", RTI_MEMBER(p, PackageName)));
    rti->AddProperty(RTIProperty("PackageID", RTI_MEMBER(p, PackageName)));
    rti->AddProperty(RTIProperty("FileName", RTI_MEMBER(p, FileName)));
    rti->AddProperty(RTIProperty("PackageKey", RTI_MEMBER(p, PackageKey)));
    rti->AddProperty(RTIProperty("PackageDesc", RTI_MEMBER(p, PackageDesc)));
    rti->AddProperty(RTIProperty("PackageDescNoToken", RTI_MEMBER(p, PackageDescNoToken)));
    rti->AddProperty(RTIProperty("BuyPopupKey", RTI_MEMBER(p, BuyPopupKey)));
    rti->AddProperty(RTIProperty("UpdatetoVersion", RTI_MEMBER(p, UpdatetoVersion)));
    rti->AddProperty(RTIProperty("AllTimeLBID", RTI_MEMBER(p, AllTimeLBID)));
    rti->AddProperty(RTIProperty("WeeklyLBID", RTI_MEMBER(p, WeeklyLBID)));
    rti->AddProperty(RTIProperty("MultiLBID", RTI_MEMBER(p, MultiLBID)));
    rti->AddProperty(RTIProperty("ExtraLBID", RTI_MEMBER(p, ExtraLBID)));
    rti->AddProperty(RTIProperty("FreeTable", RTI_MEMBER(p, FreeTable)));
    rti->AddProperty(RTIProperty("Hidden", RTI_MEMBER(p, Hidden)));
    rti->AddProperty(RTIProperty("ComingSoon", RTI_MEMBER(p, ComingSoon)));
    rti->AddProperty(RTIProperty("CustomSaleScreen", RTI_MEMBER(p, CustomSaleScreen)));
    rti->AddProperty(RTIProperty("TrailerDisabled", RTI_MEMBER(p, TrailerDisabled)));
    rti->AddProperty(RTIProperty("Announced", RTI_MEMBER(p, Announced)));
    rti->AddProperty(RTISetterProperty("SkinColor1", p, &cPreviewTableInfo::SetSkinColor1));
    rti->AddProperty(RTISetterProperty("SkinColor2", p, &cPreviewTableInfo::SetSkinColor2));
    rti->AddProperty(RTIProperty("SkinPath", RTI_MEMBER(p, SkinPath)));
    // The date object belongs to the record, whose destructor deletes it; it stays null when the
    // data gives none.
    rti->AddProperty(RTIOwnedObjPtrProperty("New", RTI_MEMBER(p, New)));
    rti->AddProperty(RTIProperty("RequiredAppVersion", RTI_MEMBER(p, RequiredAppVersion)));
    rti->AddProperty(RTIProperty("DownloadDisabledKey", RTI_MEMBER(p, DownloadDisabledKey)));
    rti->AddProperty(RTIProperty("DownloadSize", RTI_MEMBER(p, DownloadSize)));
    rti->AddProperty(RTISetterProperty("CRC", p, &cPreviewTableInfo::SetCRC));
    rti->AddProperty(RTIProperty("FeaturesKey", RTI_MEMBER(p, FeaturesKey)));
    rti->AddProperty(RTIProperty("TrailerURL", RTI_MEMBER(p, TrailerURL)));
    rti->AddProperty(RTIProperty("DLCServer", RTI_MEMBER(p, DLCServer)));
    rti->AddProperty(RTIProperty("SHA256", RTI_MEMBER(p, SHA256)));
    rti->AddProperty(RTIProperty("ShortName", RTI_MEMBER(p, ShortName)));
    rti->AddProperty(RTIProperty("ComingSoonPopupKey", RTI_MEMBER(p, ComingSoonPopupKey)));
    rti->AddProperty(RTIProperty("BaseTable", RTI_MEMBER(p, BaseTable)));
    rti->AddProperty(RTISetterProperty("IsGroup", p, &cPreviewTableInfo::SetIsGroup));
    rti->AddProperty(RTIProperty("SkinOfTable", RTI_MEMBER(p, SkinOfTable)));
}

cPreviewTableInfo::cPreviewTableInfo()
{
    for (int i = 0; i < 3; ++i)
        SkinColor1[i] = SkinColor2[i] = kGrey;
}

cPreviewTableInfo::~cPreviewTableInfo()
{
    delete New;
}

const sOfferID* cPreviewTableInfo::GetOfferIDAt(int index) const
{
    // An index outside the list gives null, so a caller can count upwards until nothing comes
    // back. The pointer is good only while the list is unchanged.
    return index >= 0 && index < OfferIDs.getCount() ? &OfferIDs[index] : nullptr;
}

bool cPreviewTableInfo::IsNew() const
{
    int year = 0, month = 0, day = 0;
    todayUtc(year, month, day);
    // Reading the clock is kept apart from the decision, so that IsNewOn can answer for any given
    // day.
    return IsNewOn(year, month, day);
}

bool cPreviewTableInfo::IsNewOn(int year, int month, int day) const
{
    // The stored date is the last day that still counts: with day 10, day 10 gives 0 and is new,
    // while day 11 gives 1 and is not. A record without a date is never new.
    return New && compareDay(year, month, day, *New) <= 0;
}

void cPreviewTableInfo::SetGuiCategory(int category)
{
    GuiCategory = category;
    // A group's context id is its category in the top byte: category 3 gives 0x03000000.
    // SetIsGroup does the same, so the id comes out right whichever of the two keys is read first.
    // The shift is done unsigned, because a category of 128 or more reaches the sign bit.
    if (IsGroup)
        ContextID = int(Qv::u32(category) << 24);
}

void cPreviewTableInfo::SetIsGroup(bool group)
{
    IsGroup = group;
    // A category of -1 means none is set yet; SetGuiCategory then derives the id when the category
    // arrives. Clearing the flag leaves ContextID as it is.
    if (group && GuiCategory != -1)
        ContextID = int(Qv::u32(GuiCategory) << 24);
}

void cPreviewTableInfo::SetIconTexture(const Qv::String& name)
{
    // Only the name is kept here. The texture is bound in PostSerialize, where the serializer's
    // file system is at hand and the context id is known for the log.
    setInlineName(m_IconTextureName, name, "IconTexture");
}

void cPreviewTableInfo::SetIconTextureUnlocked(const Qv::String& name)
{
    setInlineName(m_IconTextureUnlockedName, name, "IconTextureUnlocked");
}

void cPreviewTableInfo::SetSkinColor1(int color)
{
    colorFromInt(color, SkinColor1);
}

void cPreviewTableInfo::SetSkinColor2(int color)
{
    colorFromInt(color, SkinColor2);
}

void cPreviewTableInfo::SetCRC(const Qv::String& text)
{
    // Signed and unsigned 32-bit notations are both taken. Other text leaves the earlier checksum
    // in place.
    if (text.isU32() || text.isS32())
        CRC = text.asU32();
    else
        log_remote.log_(Qv::LogWarning, "CRC: %n is no number; the value stays", text);
}

void cPreviewTableInfo::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    // The result is not needed: a node with another key adds nothing to the list.
    readOfferIDList(node, serializer, OfferIDs);
}

void cPreviewTableInfo::PostSerialize(cConfigSerializer* serializer)
{
    Qv::FileSystem* fileSystem = serializer ? serializer->GetFileSystem() : nullptr;
    Qv::String record;
    // Labels the log lines below, so that a refused texture or path can be traced to its table.
    record.format("cPreviewTableInfo %n", ContextID);
    // A table whose icon cannot be bound loses its offers: GetOfferIDAt then gives null for every
    // index, while the rest of the record stays usable.
    if (!bindNamedTexture(IconTexture, m_IconTextureName, fileSystem, record))
        OfferIDs.removeAll();
    // -1 stands for an index the data did not set. The fallback waits until now because a group's
    // ContextID may be derived while the properties are read.
    if (GUIIndex == -1)
        GUIIndex = ContextID;
    if (!SkinPath.isEmpty()) {
        // The check has to see the bare name, before the data path is put in front of it. A
        // refused name becomes empty, which means no skin.
        if (isPlainResourceName(SkinPath)) {
            Qv::String path;
            path.format("%n%n", gApplet.GetGameDataPath(), SkinPath);
            SkinPath = path;
        } else {
            log_remote.log_(Qv::LogWarning, "%n: the skin path %n is not a plain file name; no skin", record,
                            SkinPath);
            SkinPath = Qv::String();
        }
    }
    // Unlike the main icon, a missing unlocked icon has no further effect, so the offers stay.
    bindNamedTexture(IconTextureUnlocked, m_IconTextureUnlockedName, fileSystem, record);
}

// ---------------------------------------------------------------------------
// Offer-id sets

cOfferIDSetClass cOfferIDSet::s_ClassRTI(Qv::PureString("cOfferIDSet"), &RTIInitClassOf<cOfferIDSet>,
                                         &cOfferIDSet::CreateObject, &cOfferIDSet::DestroyObject);
cClassRTIBase* cOfferIDSet::GetClass() const { return &s_ClassRTI; }
cObjectPtr cOfferIDSet::CreateObject() { return cObjectPtr(new cOfferIDSet, &s_ClassRTI); }
void cOfferIDSet::DestroyObject(cObjectPtr& object)
{
    // The same pattern as for preview tables: delete through the real type, then empty the handle.
    if (object.m_Object)
        delete static_cast<cOfferIDSet*>(object.m_Object);
    object = cObjectPtr();
}

void cOfferIDSetClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (cOfferIDSet* set = object.Cast<cOfferIDSet>())
        set->SerializeCustom(node, serializer);
}

void cOfferIDSet::InitClass(cClassRTIBase* rti, cOfferIDSet* p)
{
    // The offers cannot be registered beside this, because their key contains the title id and is
    // known only at run time; SerializeCustom picks them up.
    rti->AddProperty(RTIProperty("ContextID", RTI_MEMBER(p, ContextID)));
}

void cOfferIDSet::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    readOfferIDList(node, serializer, OfferIDs);
}

// ---------------------------------------------------------------------------
// Tournaments

RTI_DEFINE_CLASS(cTournamentInfo)

void cTournamentInfo::InitClass(cClassRTIBase* rti, cTournamentInfo* p)
{
    rti->AddProperty(RTIProperty("TableContextID", RTI_MEMBER(p, TableContextID)));
    rti->AddProperty(RTIProperty("LargeLBID", RTI_MEMBER(p, LargeLBID)));
    rti->AddProperty(RTIProperty("AllTimeLBID", RTI_MEMBER(p, AllTimeLBID)));
    // Both dates are owned by the record and deleted in its destructor; either may stay null.
    rti->AddProperty(RTIOwnedObjPtrProperty("From", RTI_MEMBER(p, From)));
    rti->AddProperty(RTIOwnedObjPtrProperty("To", RTI_MEMBER(p, To)));
}

cTournamentInfo::~cTournamentInfo()
{
    delete From;
    delete To;
}

bool cTournamentInfo::IsOn() const
{
    int year = 0, month = 0, day = 0;
    todayUtc(year, month, day);
    return IsOnDay(year, month, day);
}

bool cTournamentInfo::IsOnDay(int year, int month, int day) const
{
    // Both end days belong to the tournament: from day 3 to day 5 it is on for days 3, 4 and 5. If
    // either date is missing it is never on, and the null tests come first so that no missing date
    // is read.
    return From && To && compareDay(year, month, day, *From) >= 0 && compareDay(year, month, day, *To) <= 0;
}
