/*
 * Fills the global title configuration and keeps its preview tables in step with the remote
 * offers. InitClass ties property names to members or setters, and Init has a serializer write the
 * main file through them. Init then reads the preview list into the same object and subscribes to
 * gVOZHandler, whose change event runs OnVOZDataChanged. The setters stand where a text has to be
 * converted, checked or cut to a fixed buffer.
 */
#include "game_config.h"

#include "applet.h"
#include "GUI/RTISystem/OwnedRTIProperty.h"
#include "preview_table_info.h"
#include "voz_handler.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"

cGameConfig gGameConfig;

namespace {
// Installed during static initialisation, before Init has read any file. A function is handed over
// instead of a value so that each call sees the TitleID of that moment.
Qv::PureString offerTitleId()
{
    return gGameConfig.TitleID;
}
// The records read the offer lists of this title from the program's start.
const bool s_OfferTitleIdInstalled = (setOfferTitleIdSource(&offerTitleId), true);
} // namespace

RTI_DEFINE_CLASS(cGameConfig)

void cGameConfig::InitClass(cClassRTIBase* rti, cGameConfig* p)
{
    rti->AddProperty(RTISetterProperty("TitleName", p, &cGameConfig::SetTitleName));
    rti->AddProperty(RTISetterProperty("FacebookAppID", p, &cGameConfig::SetFacebookAppID));
    rti->AddProperty(RTIProperty("CompanyID", RTI_MEMBER(p, CompanyID)));
    rti->AddProperty(RTIProperty("TitleID", RTI_MEMBER(p, TitleID)));
    rti->AddProperty(RTIProperty("AgeRating", RTI_MEMBER(p, AgeRating)));
    rti->AddProperty(RTIProperty("USVersion", RTI_MEMBER(p, USVersion)));
    // Fills the same owned array that Init passes to takePreviewTables and the destructor frees.
    rti->AddProperty(RTIOwnedPtrArrayProperty("PreviewTables", RTI_MEMBER(p, m_PreviewTableInfos)));
    rti->AddProperty(RTISetterProperty("BOSSCode", p, &cGameConfig::SetBOSSCode));
    rti->AddProperty(RTIProperty("BOSSMaxFileSize", RTI_MEMBER(p, BOSSMaxFileSize)));
    rti->AddProperty(RTIProperty("GameID", RTI_MEMBER(p, GameID)));
    rti->AddProperty(RTISetterProperty("AccessKey", p, &cGameConfig::SetAccessKey));
    rti->AddProperty(RTIProperty("StrServerIP", RTI_MEMBER(p, StrServerIP)));
    rti->AddProperty(RTIProperty("ServerPort", RTI_MEMBER(p, ServerPort)));
    rti->AddProperty(RTIProperty("MinDisplayWidth", RTI_MEMBER(p, MinDisplayWidth)));
    rti->AddProperty(RTIProperty("MinDisplayHeight", RTI_MEMBER(p, MinDisplayHeight)));
    rti->AddProperty(RTIProperty("CrossPromotionEnabled", RTI_MEMBER(p, CrossPromotionEnabled)));
    rti->AddProperty(RTIProperty("GameServerIP", RTI_MEMBER(p, GameServerIP)));
    rti->AddProperty(RTIProperty("RegServerIP", RTI_MEMBER(p, RegServerIP)));
    rti->AddProperty(RTIProperty("OldGameServerIP", RTI_MEMBER(p, OldGameServerIP)));
    rti->AddProperty(RTIProperty("OldGameServerPort", RTI_MEMBER(p, OldGameServerPort)));
    rti->AddProperty(RTIProperty("FeedbackMail", RTI_MEMBER(p, FeedbackMail)));
}

cGameConfig::cGameConfig() = default;

cGameConfig::~cGameConfig()
{
    m_PreviewTableInfos.deleteAll();
    m_PreviewTableInfos.removeAll();
}

cGameConfig& cGameConfig::Get()
{
    return gGameConfig;
}

void cGameConfig::SetTitleName(const Qv::PureString& text)
{
    Qv::EmbeddedUcs2<MaxTitleNameLength> title;
    title.setAsUtf8(text.chars(), text.length());
    // The text's length is in UTF-8 bytes and the title's in 16-bit units, so a long text alone
    // does not prove a cut: 100 two-byte letters are 200 bytes but only 100 units. The buffer must
    // be full as well.
    if (title.length() == MaxTitleNameLength && text.length() > MaxTitleNameLength)
        log_remote.log_(Qv::LogNotice, "TitleName: the title is cut to %n characters", MaxTitleNameLength);
    TitleName = Qv::PureUcs2(title.units(), title.length());
}

void cGameConfig::SetFacebookAppID(const Qv::PureString& text)
{
    // Text that is no number keeps the earlier id, which is all ones until one has been set.
    if (text.isU64())
        FacebookAppID = text.asU64();
    else
        log_remote.log_(Qv::LogWarning, "FacebookAppID: %n is no number; the id stays", text);
}

// One of the 20 bytes is reserved for the terminating zero. A 25-byte code is cut to 19 with the
// zero at index 19 and a stored length of 20; "abc" stores length 4, and GetBOSSCode takes the one
// off again.
void cGameConfig::SetBOSSCode(const Qv::PureString& text)
{
    Qv::s32 n = text.length();
    if (n > BOSSCodeSize - 1) {
        log_remote.log_(Qv::LogNotice, "BOSSCode: the code is cut to %n bytes", BOSSCodeSize - 1);
        n = BOSSCodeSize - 1;
    }
    for (Qv::s32 i = 0; i < n; ++i)
        m_BOSSCode[i] = text.chars()[i];
    m_BOSSCode[n] = 0;
    m_BOSSCodeLength = n + 1;
}

void cGameConfig::SetAccessKey(const Qv::PureString& text)
{
    // One unit smaller than m_AccessKey, so at most 8 units are kept and the zero written below
    // always fits. That zero is not part of length(), unlike the one counted in m_BOSSCodeLength.
    Qv::EmbeddedUcs2<AccessKeyUnits - 1> key;
    key.setAsUtf8(text.chars(), text.length());
    m_AccessKey.set(key);
    if (m_AccessKey.length() < AccessKeyUnits)
        m_AccessKey.buffer()[m_AccessKey.length()] = 0;
}

void cGameConfig::Init()
{
    // AppVersion is not among the registered properties, so the file does not replace this value.
    AppVersion = InitAppVersion;

    // Both files are the program's own, in its game data.
    const Qv::PureString dataPath = gApplet.GetGameDataPath();
    Qv::String configFile, previewFile;
    configFile.format("%ngame_cfg.qvp|Config.cfg", dataPath);
    previewFile.format("%npreview/Tables.qvp|PreviewTables.cfg", dataPath);
    cGUIDefaultConfigLoader loader;
    Qv::Config* config = nullptr;
    // Zero means success. Otherwise the block is skipped and the members keep the values they had.
    if (loader.TryLoadConfig(configFile, config, nullptr) == 0 && config) {
        cConfigSerializer serializer;
        serializer.SerializeRoot(*config, cObjectPtr(this, &s_ClassRTI));
        loader.ReleaseConfig(*config);
    }

    // ReleaseConfig takes the object by reference and cannot clear this pointer, which would
    // otherwise still point at the released configuration.
    config = nullptr;
    if (loader.TryLoadConfig(previewFile, config, nullptr) == 0 && config) {
        cConfigSerializer serializer;
        serializer.Create(*config);
        takePreviewTables(serializer, m_PreviewTableInfos, previewFile);
        loader.ReleaseConfig(*config);
    }

    // Subscribing comes after both reads because the handler walks the preview tables. The direct
    // call that follows picks up remote data that was there before the subscription.
    m_VOZDataChanged.Register(gVOZHandler.m_DataChanged,
                              Qv::Delegate<void()>::create<&cGameConfig::OnVOZDataChanged>(this));
    OnVOZDataChanged();
}

void cGameConfig::OnVOZDataChanged()
{
    for (cPreviewTableInfo* preview : m_PreviewTableInfos) {
        // Cleared before the lookup, so a table whose context has no remote set ends up empty
        // instead of keeping outdated offers.
        preview->OfferIDs.removeAll();
        const int set = gVOZHandler.FindOfferIDSet(preview->ContextID);
        if (set < 0)
            continue;
        for (const sOfferID& offer : gVOZHandler.GetOfferIDSet(set).OfferIDs)
            preview->OfferIDs.add(offer);
    }
}
