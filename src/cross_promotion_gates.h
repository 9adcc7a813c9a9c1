#pragma once
// What the cross promotions ask of the libraries above the table catalogue:
// the played-games check of the banners (the meta-game answers it; without
// it a setting, default on), the catalogue's ads-removed flag (the same on
// every table; a setting, default off) and the GUI shell's bundle layer that
// a bundle banner opens.
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/purestring.h"
#include "base/qvstring.h"

class cGUIQVTexture;
namespace Qv {
class FileSystem;
}

// The pictures of the remote data's records (the banners' textures, the
// bundles' icons): GUI textures, which the GUI shell makes, binds to a name
// taken from outside data and lets go. The GUI shell installs them when its
// library loads; without them (a program without the GUI) a record has no
// picture, and a banner without one is never available.
struct sRecordPictures {
    // A new empty texture.
    cGUIQVTexture* (*make)() = nullptr;
    // Lets a texture of make go.
    void (*destroy)(cGUIQVTexture* texture) = nullptr;
    // Empties the texture, then binds it to the picture of the name as
    // bindNamedTexture does (an empty name leaves it empty); false when
    // nothing was bound.
    bool (*bind)(cGUIQVTexture& texture, const Qv::PureString& name, Qv::FileSystem* fileSystem,
                 const Qv::PureString& record) = nullptr;
    // Whether the texture shows a picture.
    bool (*bound)(const cGUIQVTexture& texture) = nullptr;

    // The installed pictures (none until then).
    static const sRecordPictures& Get();
    static void Install(const sRecordPictures& pictures);

    // A texture for a record (null without the pictures), and its release.
    static cGUIQVTexture* Make();
    static void Release(cGUIQVTexture*& texture);
    // Binds a record's texture (made first when there is none); false when
    // nothing was bound.
    static bool Bind(cGUIQVTexture*& texture, const Qv::PureString& name, Qv::FileSystem* fileSystem,
                     const Qv::PureString& record);
    static bool IsBound(const cGUIQVTexture* texture);
};

// The played-games gate as the lower libraries call it (the cross
// promotion's banners, the game end). The meta-game's played-games process
// installs itself behind it at start-up; until then, and in the lower
// libraries' own tests, it answers from the settings below.
class cKORSyncPlayedGamesProcess {
public:
    // The installed process, else the one with the settings' answers.
    static cKORSyncPlayedGamesProcess* Get();
    // Null: the settings' answers again.
    static void Install(cKORSyncPlayedGamesProcess* process);

    cKORSyncPlayedGamesProcess() = default;
    virtual ~cKORSyncPlayedGamesProcess();
    cKORSyncPlayedGamesProcess(const cKORSyncPlayedGamesProcess&) = delete;
    cKORSyncPlayedGamesProcess& operator=(const cKORSyncPlayedGamesProcess&) = delete;

    // An interstitial or rewarded advertisement may be shown.
    virtual bool CanShowInterstitialAd() const { return m_CanShowInterstitialAd; }
    // The played-games count is above the online configuration's
    // ads-after-games value.
    virtual bool CanShowBanner() const { return m_CanShowBanner; }
    // One more single game was finished.
    virtual void IncrementGamesPlayed() {}

    bool m_CanShowBanner = true;
    bool m_CanShowInterstitialAd = true;
};

namespace TableCatalogue {
// The remove-ads purchase has been made: every catalogue entry's
// ads-removed flag, kept once for all of them. The store sets it from its
// entitlements at start-up and when it delivers or restores the purchase.
inline bool adsRemoved = false;
} // namespace TableCatalogue

// What a bundle banner needs of the bundle offer layer ("Bundles"): opening
// it at a bundle with a source text. The offer layer implements it.
class cBundleOfferOpener {
public:
    virtual ~cBundleOfferOpener() = default;
    virtual void Activate(const Qv::PureString& bundleId, const Qv::PureString& source) = 0;

    // Opens the GUI's bundle offer layer, when it has one, at the bundle. The
    // GUI shell installs it when its library loads; unset, nothing opens.
    using Open = void (*)(const Qv::PureString& bundleId, const Qv::PureString& source);
    static inline Open s_Open = nullptr;
};
