#pragma once
// Cross promotions: the banner the menu screens show, either another game
// of the maker (cGameCrossPromotion: opens its store address and reports the
// click to its ping address) or a bundle of this application's tables
// (cIAPBundlePromotion: opens the bundle layer). The remote data package's
// "CrossPromotion.cfg" lists them; the manager (a singleton) holds them and
// chooses the one to show. Main thread only.
//
// The file is outside data: it is read refusing, so that a bad one (an
// unknown class, a missing template) leaves no promotions with one log line,
// and the addresses in it never reach a shell or a format of their own.
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cGUIQVTexture;
namespace Qv {
class FileSystem;
}

class cCrossPromotionBase : public Qv::SharedObject {
    RTI_DECLARE_ABSTRACT_CLASS(cCrossPromotionBase)
public:
    cCrossPromotionBase();
    virtual ~cCrossPromotionBase();
    cCrossPromotionBase(const cCrossPromotionBase&) = delete;
    cCrossPromotionBase& operator=(const cCrossPromotionBase&) = delete;

    // Binds the banner texture of "Texture": the bitmap repository's of
    // that name, else "VOZData.qvp|<name>" in the serializer's file system,
    // else the game-data path's file. Unbound, the promotion is never
    // available.
    virtual void PostSerialize(cConfigSerializer& serializer);
    virtual bool IsAvailable() = 0;
    virtual void OnActivated() = 0;
    virtual void OnClick() = 0;

    // The banner text: the string table's text of "TextKey" (empty without
    // a key).
    Qv::PureUcs2 GetText() const;
    bool IsTextureBound() const;
    // The banner's GUI texture; only a promotion made with the GUI shell's
    // pictures (see sRecordPictures) has one, so only the GUI asks for it.
    cGUIQVTexture& GetTexture() { return *m_Texture; }

    Qv::String m_TextureName;
    Qv::String m_TextKey;
    // Owned; null without the GUI shell's pictures.
    cGUIQVTexture* m_Texture = nullptr;
    Qv::String m_ID;
};

class cGameCrossPromotion : public cCrossPromotionBase {
    RTI_DECLARE_CLASS(cGameCrossPromotion)
public:
    // The longest ping address sent, in bytes.
    static constexpr int MaxPingLength = 512;

    // The banner texture is bound, banners are enabled and may be shown,
    // and the catalogue holds tables 1, 2 and 3, none owned and none with
    // the ads removed.
    bool IsAvailable() override;
    void OnActivated() override;
    // Pings (with internet), opens the store address and fires the click
    // event.
    void OnClick() override;

    Qv::String m_StoreURL;
    Qv::String m_PingURL;
};

class cIAPBundlePromotion : public cCrossPromotionBase {
    RTI_DECLARE_CLASS(cIAPBundlePromotion)
public:
    // The banner texture is bound and the bundle exists, is public and is
    // not known to be bought.
    bool IsAvailable() override;
    // The shown-up event, once per promotion, when there is internet.
    void OnActivated() override;
    // With internet the bundle layer "Bundles" opens on the bundle; without,
    // a message asks the player to go online.
    void OnClick() override;

    // Shows the "go online" message box. The message boxes live in the GUI
    // shell, which builds on the catalogue, so the shell sets this when it
    // loads; unset, the tap without internet only logs.
    static void (*s_GoOnlineBox)();

    Qv::String m_BundleID;
    bool m_ShownUpPending = true;
};

// The class record of the manager: its custom keys build the promotions.
class tCrossPromotionClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cCrossPromotionManager : public PlatformLib::Singleton<cCrossPromotionManager> {
    RTI_DECLARE_CLASS_WITH(cCrossPromotionManager, tCrossPromotionClassRTI)
public:
    cCrossPromotionManager() = default;
    virtual ~cCrossPromotionManager();

    // Replaces the promotions with those of the file. Nothing happens on a
    // limited device or when the file is missing or does not parse; a file
    // the refusing serializer left something out of leaves no promotions.
    void LoadFrom(const Qv::PureString& path, Qv::FileSystem* fileSystem);
    // The available promotion whose id is the online configuration's banner
    // id; else, of the available ones, the last with probability 1/2, the
    // one before with 1/4, and so on; null when none is available.
    Qv::SharedPointer<cCrossPromotionBase> FindActivePromotion() const;

    // "CrossPromotions": classed nodes; "Promotions": game promotions.
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer& serializer);

    const Qv::DynamicArray<Qv::SharedPointer<cCrossPromotionBase>>& GetPromotions() const { return m_Promotions; }
    void Clear() { m_Promotions.removeAll(); }

private:
    void Add(cObjectPtr object, const Qv::PureString& file);

    Qv::DynamicArray<Qv::SharedPointer<cCrossPromotionBase>> m_Promotions;
    // The file being read (for its log lines).
    Qv::String m_File;
};

// The ping address with at most its first two "%n" replaced by the values
// (every other "%" stays as it stands); false when the result would be over
// the longest ping address.
bool formatPingAddress(const Qv::PureString& pattern, const Qv::PureString& first, const Qv::PureString& second,
                       Qv::String& address);
