/*
 * Loads banner promotions from a config file, picks one to show and handles its display and click.
 * LoadFrom parses the file, and the class record passes its lists to SerializeCustom, which
 * creates the promotions; only when no object was refused does PostSerialize bind their pictures.
 * FindActivePromotion then asks each promotion's IsAvailable, which needs a bound picture, and
 * returns a shared pointer. Game promotions open a store address and may ping a server, while
 * bundle promotions open the bundle offer.
 */
#include "cross_promotion.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/System.h"
#include "cross_promotion_gates.h"
#include "Game/TOVGame.h"
#include "applet.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/random.h"
#include "bundle_definition.h"
#include "net.h"
#include "platform_glue.h"
#include "preview_table_info.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "voz_handler.h"

// The banners' settings are the online configuration's server parameters.
namespace OnlineParameters = PlatformLib::GameServerTelemetryParameters;

namespace {

// The file's configuration; null when it is missing or does not parse.
Qv::Config* loadPromotionFile(const Qv::PureString& path, Qv::FileSystem* fileSystem)
{
    // A null file system falls back to the global one. A missing file returns null silently, while
    // one that does not parse is also logged.
    Qv::FileSystem* source = fileSystem ? fileSystem : Qv::fileSystem;
    if (!source || !source->exists(path))
        return nullptr;
    Qv::Config* config = new Qv::Config();
    Qv::TextFileMessages messages;
    // Any parser message counts as failure, even when the load itself reports success. On success
    // the caller owns the configuration and must delete it.
    if (config->eloadFromFile(path, messages, source) && messages.isEmpty())
        return config;
    log_remote.log_(Qv::LogWarning, "%n: the file does not parse; the promotions stay", path);
    delete config;
    return nullptr;
}

bool tableKeepsBanners(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // An unknown table gives false, just like an owned one or removed ads.
    return entry && !entry->owned && !TableCatalogue::adsRemoved;
}

} // namespace

// ---------------------------------------------------------------------------
// The ping address

bool formatPingAddress(const Qv::PureString& pattern, const Qv::PureString& first, const Qv::PureString& second,
                       Qv::String& address)
{
    // The text is built in a local string, so the caller's address stays unchanged when the result
    // is too long.
    Qv::String out;
    int filled = 0;
    for (Qv::s32 i = 0; i < pattern.length(); ++i) {
        // Only the first two "%n" are filled; a later one is copied as it stands. The pattern is
        // read in one pass, so a "%n" inside an inserted text is not expanded. For example,
        // "u=%n&s=%n" with "12" and "qgs" gives "u=12&s=qgs".
        if (filled < 2 && pattern[i] == '%' && i + 1 < pattern.length() && pattern[i + 1] == 'n') {
            out += filled == 0 ? first : second;
            ++filled;
            ++i;
        } else {
            out += pattern[i];
        }
        // Checked after each append, so a result of exactly MaxPingLength bytes still passes.
        if (out.length() > cGameCrossPromotion::MaxPingLength)
            return false;
    }
    address = out;
    return true;
}

// ---------------------------------------------------------------------------
// cCrossPromotionBase

RTI_DEFINE_ABSTRACT_CLASS(cCrossPromotionBase)

void cCrossPromotionBase::InitClass(cClassRTIBase* rti, cCrossPromotionBase* p)
{
    rti->AddProperty(RTIProperty("Texture", RTI_MEMBER(p, m_TextureName)));
    rti->AddProperty(RTIProperty("TextKey", RTI_MEMBER(p, m_TextKey)));
    rti->AddProperty(RTIProperty("ID", RTI_MEMBER(p, m_ID)));
}

cCrossPromotionBase::cCrossPromotionBase() : m_Texture(sRecordPictures::Make()) {}

cCrossPromotionBase::~cCrossPromotionBase()
{
    sRecordPictures::Release(m_Texture);
}

bool cCrossPromotionBase::IsTextureBound() const
{
    return sRecordPictures::IsBound(m_Texture);
}

void cCrossPromotionBase::PostSerialize(cConfigSerializer& serializer)
{
    Qv::String record;
    record.format("cross promotion %n", m_ID);
    // An empty name is still bound, as an empty path, so a picture set earlier does not depend on
    // the old name.
    if (m_TextureName.isEmpty()) {
        sRecordPictures::Bind(m_Texture, Qv::PureString(), nullptr, record);
        return;
    }
    Qv::FileSystem* fileSystem = serializer.GetFileSystem() ? serializer.GetFileSystem() : Qv::fileSystem;
    Qv::String packaged;
    // The name becomes part of a package path, so it is used this way only if isPlainResourceName
    // accepts it and the file exists. Otherwise the bare name is bound without a file system.
    packaged.format("VOZData.qvp|%n", m_TextureName);
    // The repository's texture of the name first; then the package's file.
    if (Qv::bitmapRepository.findTexture(m_TextureName) < 0 && isPlainResourceName(m_TextureName) &&
        fileSystem->exists(packaged)) {
        sRecordPictures::Bind(m_Texture, packaged, fileSystem, record);
        return;
    }
    sRecordPictures::Bind(m_Texture, m_TextureName, nullptr, record);
}

Qv::PureUcs2 cCrossPromotionBase::GetText() const
{
    if (!StringTable::sInstance)
        return Qv::PureUcs2();
    // With no key the lookup goes by index -1 instead of by an empty name.
    if (m_TextKey.isEmpty())
        return StringTable::sInstance->getData(-1);
    return StringTable::sInstance->getData(m_TextKey);
}

// ---------------------------------------------------------------------------
// cGameCrossPromotion

RTI_DEFINE_CLASS(cGameCrossPromotion)

void cGameCrossPromotion::InitClass(cClassRTIBase* rti, cGameCrossPromotion* p)
{
    rti->AddParent<cCrossPromotionBase>(p);
    rti->AddProperty(RTIProperty("StoreURL", RTI_MEMBER(p, m_StoreURL)));
    rti->AddProperty(RTIProperty("PingURL", RTI_MEMBER(p, m_PingURL)));
}

bool cGameCrossPromotion::IsAvailable()
{
    if (!IsTextureBound())
        return false;
    if (!OnlineParameters::ParameterBannerEnabled().Get())
        return false;
    if (!cKORSyncPlayedGamesProcess::Get()->CanShowBanner())
        return false;
    // All three tables must be present and unowned, so owning a single one of them hides the
    // banner.
    return tableKeepsBanners(1) && tableKeepsBanners(2) && tableKeepsBanners(3);
}

void cGameCrossPromotion::OnActivated()
{
    cBannerShowedUpEvent(m_ID).Trigger();
}

void cGameCrossPromotion::OnClick()
{
    if (net.IsInternet() && !m_PingURL.isEmpty()) {
        cOnlineServices& services = GetOnlineServices();
        const bool signedIn = services.GetGameServerState() == 4;
        // The id and the word sent with it must agree: the game server user id goes with "qgs",
        // the device id with "device". Both follow from the same state test.
        const Qv::u64 who =
            signedIn ? Qv::u64(services.GetGameServerUserID()) : PlatformLib::System::Get()->GetDeviceID();
        Qv::String id;
        id.format("%n", Qv::fu64(who));
        Qv::String address;
        if (formatPingAddress(m_PingURL, id, Qv::PureString(signedIn ? "qgs" : "device"), address))
            PingURL(address);
        else
            log_remote.log_(Qv::LogWarning, "cross promotion %n: the ping address is over %n bytes; no ping", m_ID,
                            Qv::fs32(MaxPingLength));
    }
    // The store opens whether or not a ping was sent, and the click event fires even when there is
    // no store address.
    if (!m_StoreURL.isEmpty())
        openURL(m_StoreURL);
    cBannerClickedEvent(m_ID, m_StoreURL).Trigger();
}

// ---------------------------------------------------------------------------
// cIAPBundlePromotion

RTI_DEFINE_CLASS(cIAPBundlePromotion)

void cIAPBundlePromotion::InitClass(cClassRTIBase* rti, cIAPBundlePromotion* p)
{
    rti->AddParent<cCrossPromotionBase>(p);
    rti->AddProperty(RTIProperty("BundleID", RTI_MEMBER(p, m_BundleID)));
}

bool cIAPBundlePromotion::IsAvailable()
{
    if (!IsTextureBound())
        return false;
    const Qv::SharedPointer<cBundleDefinition> bundle = gVOZHandler.FindBundle(m_BundleID);
    // A bundle counts as bought only when Known and Purchased are both set, so one whose state is
    // not yet known can still be offered.
    return bundle && bundle->IsPublic() && !(bundle->Known && bundle->Purchased);
}

void cIAPBundlePromotion::OnActivated()
{
    // Without internet the flag stays set, so a later activation can still report the banner. Once
    // reported, further activations are silent while the flag stays clear.
    if (!m_ShownUpPending || !net.IsInternet())
        return;
    m_ShownUpPending = false;
    cBannerShowedUpEvent(m_ID).Trigger();
}

void (*cIAPBundlePromotion::s_GoOnlineBox)() = nullptr;

void cIAPBundlePromotion::OnClick()
{
    // The connection is tested first, so an offline click ends in the message box hook, or in a
    // log line when no hook is installed, and never reaches the offer.
    if (!net.IsInternet()) {
        if (s_GoOnlineBox)
            s_GoOnlineBox();
        else
            log_remote.log_(Qv::LogNotice, "bundle promotion %n: no internet, and no message box to say so",
                               m_BundleID);
        return;
    }
    // The bundle is looked up again at click time; without it or without an installed opener the
    // click does nothing.
    if (!gVOZHandler.FindBundle(m_BundleID) || !cBundleOfferOpener::s_Open)
        return;
    Qv::EmbeddedString<128> source;
    source.format("Banner - %n", m_BundleID);
    cBundleOfferOpener::s_Open(m_BundleID, source.view());
}

// ---------------------------------------------------------------------------
// cCrossPromotionManager

RTI_DEFINE_CLASS_WITH(cCrossPromotionManager, tCrossPromotionClassRTI)

void cCrossPromotionManager::InitClass(cClassRTIBase*, cCrossPromotionManager*) {}

void tCrossPromotionClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                              cConfigSerializer* serializer)
{
    cCrossPromotionManager* manager = object.Cast<cCrossPromotionManager>();
    if (manager && serializer)
        manager->SerializeCustom(node, *serializer);
}

cCrossPromotionManager::~cCrossPromotionManager() = default;

// Takes over the object: a promotion passes to a shared pointer in the list, and an object of any
// other class is logged and deleted here.
void cCrossPromotionManager::Add(cObjectPtr object, const Qv::PureString& file)
{
    if (object.IsNull())
        return;
    cCrossPromotionBase* promotion = object.Cast<cCrossPromotionBase>();
    if (!promotion) {
        logDroppedObject(file, object.m_Class ? object.m_Class->GetName() : Qv::PureString("?"));
        object.Delete();
        return;
    }
    m_Promotions.add(Qv::SharedPointer<cCrossPromotionBase>(promotion));
}

void cCrossPromotionManager::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer& serializer)
{
    if (!node.value.isList())
        return;
    // The two list names differ in how items are made. "CrossPromotions" lets the serializer
    // create each object, so the items may be of different classes, while "Promotions" always
    // makes cGameCrossPromotion.
    const bool classed = node.name == "CrossPromotions";
    if (!classed && node.name != "Promotions")
        return;
    for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
        const Qv::ConfigValue& item = node.value[i];
        if (!item.isStruct())
            continue;
        if (classed) {
            cConfigSerializer::NameString name;
            // The number is the item's position in the list, counting skipped items: a struct, a
            // number and a struct give CrossPromotion_0 and CrossPromotion_2.
            name.format("CrossPromotion_%n", Qv::fs32(i));
            Add(serializer.CreateObject(name.view(), item), m_File);
        } else {
            cGameCrossPromotion* promotion = new cGameCrossPromotion();
            const cObjectPtr object(promotion, &cGameCrossPromotion::s_ClassRTI);
            // The values are applied through the object's class record before the shared pointer
            // takes the promotion over.
            serializer.ApplyValue(object, item, false);
            m_Promotions.add(Qv::SharedPointer<cCrossPromotionBase>(promotion));
        }
    }
}

void cCrossPromotionManager::LoadFrom(const Qv::PureString& path, Qv::FileSystem* fileSystem)
{
    if (gApplet.IsLimitedDevice())
        return;
    Qv::Config* config = loadPromotionFile(path, fileSystem);
    if (!config)
        return;
    // Cleared only after the new file has parsed, so a missing or broken file leaves the current
    // promotions in place.
    m_Promotions.removeAll();
    m_File = path;
    cConfigSerializer serializer;
    serializer.SetFileSystem(fileSystem);
    // Must be set before SerializeRoot, since HasRefused is read afterwards to decide whether the
    // whole list is dropped.
    serializer.SetRefusing(true);
    serializer.SerializeRoot(*config, cObjectPtr(this, &s_ClassRTI));
    delete config;
    // One refused object discards the entire list, including the promotions that were read
    // correctly.
    if (serializer.HasRefused()) {
        log_remote.log_(Qv::LogWarning, "%n: an object was left out; no promotions are shown", path);
        m_Promotions.removeAll();
        return;
    }
    // Pictures are bound only for an accepted list, and while the serializer still exists, because
    // PostSerialize takes its file system from it.
    for (const Qv::SharedPointer<cCrossPromotionBase>& promotion : m_Promotions)
        promotion->PostSerialize(serializer);
}

Qv::SharedPointer<cCrossPromotionBase> cCrossPromotionManager::FindActivePromotion() const
{
    const Qv::String bannerId = OnlineParameters::ParameterBannerID().Get();
    Qv::SharedPointer<cCrossPromotionBase> candidate;
    for (const Qv::SharedPointer<cCrossPromotionBase>& promotion : m_Promotions) {
        if (!promotion->IsAvailable())
            continue;
        // The banner named by the server parameter wins at once, but only if it is available.
        if (promotion->m_ID == bannerId)
            return promotion;
        // The first available promotion becomes the candidate, and each later one replaces it when
        // the top random bit is set. With three available and even bits, the chances are 1/4, 1/4
        // and 1/2 in list order. The result is null when none is available.
        if (!candidate || (Qv::random.getU32() >> 31) != 0)
            candidate = promotion;
    }
    return candidate;
}
