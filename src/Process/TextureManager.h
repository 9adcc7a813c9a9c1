#pragma once
// The avatar textures as the panes, rows and result screens ask for them.
// The scores library installs the real cache behind these calls at start-up
// (pictures downloaded from the social network into a bounded set of
// textures). Without it (programs and tests that do not link the scores
// library) one shared texture object per user is made on first request and
// stays empty until a test delivers its picture with ArriveForTest, after
// which every holder of the user's texture shows it; a picture id alone
// gives an empty texture of its own.
#include "GUI/GUIQVTexture.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/purestring.h"
#include "base/sharedobject.h"

namespace Qv {
class GraphicsContext;
}

class TextureManager : public PlatformLib::Singleton<TextureManager> {
    friend class PlatformLib::Singleton<TextureManager>;

public:
    // What the scores library installs.
    class Implementation {
    public:
        virtual ~Implementation() = default;
        virtual Qv::SharedPointer<TextureObject> GetAvatarIconTexture(const Qv::PureString& pictureID,
                                                                      int sizeClass) = 0;
        virtual Qv::SharedPointer<TextureObject> GetFriendAvatarTexture(const PlatformLib::OnlineID& user,
                                                                        int sizeClass) = 0;
        virtual void CheckEnabled() = 0;
    };
    // Null goes back to the behaviour above.
    static void Install(Implementation* implementation);

    ~TextureManager() override;

    // The user's (the player's own or a friend's) avatar texture of the
    // size class (0 512, 1 256, 2 64 pixels; without the installed cache one size serves all).
    // Never empty; it shows the picture once it has arrived.
    Qv::SharedPointer<TextureObject> GetFriendAvatarTexture(const PlatformLib::OnlineID& user, int size);
    // The texture of a social user's picture by its id.
    Qv::SharedPointer<TextureObject> GetAvatarIconTexture(const Qv::PureString& pictureID, int size);
    // Looks again whether pictures may be downloaded (the avatar setting
    // changed).
    void CheckEnabled();
    // The menu object's graphics-context steps: the textures keep their
    // contents, so nothing happens.
    void OnUpload(Qv::GraphicsContext&) {}
    void OnRemoveFrom(Qv::GraphicsContext&) {}
    int GetRequestCount() const { return m_Requests; }

    // Tests: the user's picture arrives as a small texture of one colour
    // (0xRRGGBB).
    void ArriveForTest(const PlatformLib::OnlineID& user, unsigned int colour);
    // Forgets every texture.
    void ResetForTest();

private:
    TextureManager();
    struct Avatars;
    Avatars* m_Avatars;
    int m_Requests = 0;
};
