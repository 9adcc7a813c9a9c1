#pragma once
// Profile pictures of the player and the social friends as textures.
//
// cAvatarTextureManager is the texture manager the panes and rows reach
// through TextureManager: it hands out a texture at once, fills it when the
// picture has been downloaded and decoded, and keeps at most 15 of them,
// evicting the least recently used one nobody shows (cleaning starts above
// 10). Each cache entry is an AvatarTextureProcess; it runs only while the
// avatar setting and the network type allow downloads.
//
// cFacebookGetAvatarProcess downloads one picture from the social network's
// graph host (https only, certificates and host names checked) and decodes it
// into premultiplied RGBA. Pictures come only from a configured graph host,
// for decimal picture ids; a reply over 4 MiB, a picture whose larger side
// exceeds 2048 pixels (or the context's largest texture), and anything that
// is not a PNG or JPEG picture libpng or libjpeg-turbo decodes whole fail
// without a texture.
//
// Main thread only.
#include <memory>
#include <string>

#include "GUI/GUIQVTexture.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/TextureManager.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"

namespace PlatformLib {
// A decoded picture: width x height pixels of bitsPerPixel / 8 bytes each.
struct DecodedPNG {
    RCOReference<DataBuffer> buffer;
    int width = 0;
    int height = 0;
    Qv::u8 bitsPerPixel = 0;
};
} // namespace PlatformLib

class cFacebookGetAvatarProcess : public PlatformLib::Process {
public:
    // A failed request (asked for again at the next request of the
    // picture); a reply that is no usable picture (not asked for again in
    // this run: the same reply would come back).
    enum { ErrorFailed = -1, ErrorBadPicture = -2 };
    // A reply larger than this fails.
    static constexpr long long MaxReplyBytes = 4LL << 20;
    // A picture whose larger side exceeds this fails.
    static constexpr int MaxPictureSide = 2048;
    // The time limit of one download, in seconds.
    static constexpr double TimeLimit = 2.0;

    // This platform's download (FacebookiOSGetAvatarProcess), started.
    static PlatformLib::PPtr<cFacebookGetAvatarProcess> Create(const Qv::PureString& pictureID, int width,
                                                               int height);

    // The decoded picture (empty until the download has succeeded).
    PlatformLib::DecodedPNG GetData() const;

    // The graph host's origin ("https://host" or "https://host:port"); empty
    // (the default) downloads nothing. Other text is refused (false) and the
    // setting stays as it was.
    static bool SetGraphHost(const Qv::PureString& origin);
    static const Qv::String& GetGraphHost();
    // The request's address for the picture, or empty when there is no graph
    // host or the id is not decimal digits.
    static std::string PictureAddress(const Qv::PureString& pictureID, int width, int height);

    // Decodes a reply into premultiplied RGBA (32 bits per pixel); false with
    // the reason when it is no picture or its larger side exceeds maxSide.
    static bool Decode(const char* data, size_t size, int maxSide, PlatformLib::DecodedPNG& picture,
                       std::string& reason);

protected:
    cFacebookGetAvatarProcess();

    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Pixels;
    int m_Width = 0;
    int m_Height = 0;
    Qv::u8 m_BitsPerPixel = 0;
};

class FacebookiOSGetAvatarProcess;

// One request of the picture over the program's HTTP driver; the reply is
// handed to the download when it is complete.
class ciOSFacebookAvatarDownloader {
public:
    explicit ciOSFacebookAvatarDownloader(FacebookiOSGetAvatarProcess* owner);
    // Ends a transfer still running (nothing more is reported).
    ~ciOSFacebookAvatarDownloader();
    ciOSFacebookAvatarDownloader(const ciOSFacebookAvatarDownloader&) = delete;
    ciOSFacebookAvatarDownloader& operator=(const ciOSFacebookAvatarDownloader&) = delete;

    // False when the request cannot be started.
    bool Start(const std::string& address);

private:
    FacebookiOSGetAvatarProcess* m_Owner;
    unsigned m_Transfer = 0;
};

class FacebookiOSGetAvatarProcess : public cFacebookGetAvatarProcess {
public:
    FacebookiOSGetAvatarProcess(const Qv::PureString& pictureID, int width, int height);
    ~FacebookiOSGetAvatarProcess() override;

    bool OnWork(double dt) override;
    // A running download cannot be cancelled: it ends by itself.
    void Cancel() override {}

    // The downloader's ends: the whole reply, or a failed request.
    void OnReply(const std::string& data);
    void OnFailed(const char* why, int error);

    // 0 to start, 1 downloading, 3 done.
    int m_Step = 0;
    std::unique_ptr<ciOSFacebookAvatarDownloader> m_Downloader;
    Qv::String m_PictureID;
    int m_RequestWidth;
    int m_RequestHeight;
};

// One cache entry: the texture handed out, filled by its download.
class AvatarTextureProcess : public PlatformLib::Process {
public:
    AvatarTextureProcess(const Qv::PureString& pictureID, int sizeClass,
                         const Qv::SharedPointer<TextureObject>& texture);
    ~AvatarTextureProcess() override;

    // The pixel side of a size class (0 512, 1 256, 2 64; others 256).
    static int SideOf(int sizeClass);

    bool OnStart(double dt) override;
    // Ends once the cache lets the entry go.
    bool OnWork(double dt) override;

    // Fills the texture object: a square of the picture's larger side, the
    // picture centred in it, transparent around it.
    static void BuildTexture(TextureObject& texture, const PlatformLib::DecodedPNG& picture,
                             const Qv::PureString& pictureID);

    Qv::SharedPointer<TextureObject> m_Texture;
    float m_LastUsed = 0.0f;
    bool m_Release = false;
    bool m_Registered = false;
    // The download failed on the picture itself: the entry stays failed.
    bool m_BadPicture = false;
    Qv::u8 m_Step = 0;
    int m_SizeClass;
    Qv::String m_PictureID;
    int m_Width;
    int m_Height;
    PlatformLib::PPtr<cFacebookGetAvatarProcess> m_Download;
};

class cAvatarTextureManager : public PlatformLib::Service,
                              public PlatformLib::Singleton<cAvatarTextureManager>,
                              public TextureManager::Implementation {
    friend class PlatformLib::Singleton<cAvatarTextureManager>;

public:
    enum { SoftLimit = 10, HardLimit = 15 };

    ~cAvatarTextureManager() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    Qv::SharedPointer<TextureObject> GetAvatarIconTexture(const Qv::PureString& pictureID, int sizeClass) override;
    Qv::SharedPointer<TextureObject> GetFriendAvatarTexture(const PlatformLib::OnlineID& user,
                                                            int sizeClass) override;
    void CheckEnabled() override;
    void Enable();

    bool IsEnabled() const { return m_Enabled; }
    int GetEntryCount() const { return m_Entries.getCount(); }
    AvatarTextureProcess* GetEntry(int index) const { return m_Entries[index].Get(); }
    // Lets every entry go (as at a stop).
    void Clear();

private:
    cAvatarTextureManager();
    void OnNetworkTypeChanged(PlatformLib::NetworkType previous, PlatformLib::NetworkType current);
    // False when no room is left.
    bool Clean();
    void Release(int index);
    void Start(AvatarTextureProcess& entry);

    Qv::s16 m_SoftLimit = SoftLimit;
    Qv::s16 m_HardLimit = HardLimit;
    bool m_Enabled = false;
    Qv::DynamicArray<PlatformLib::RCOReference<AvatarTextureProcess>> m_Entries;
    PlatformLib::EventHandler<void(PlatformLib::NetworkType, PlatformLib::NetworkType)> m_NetworkHandler;
};
