#pragma once
// Stand-in of the avatar textures until the social network exists: one
// shared texture object per user, made on first request and empty until
// its picture arrives. Nothing is downloaded; a test (or whoever has a
// picture) delivers one with ArriveForTest, after which every holder of the
// user's texture shows it.
#include "GUI/GUIQVTexture.h"
#include "Process/PlatformLib/Net/OnlineID.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/sharedobject.h"

class TextureManager : public PlatformLib::Singleton<TextureManager> {
    friend class PlatformLib::Singleton<TextureManager>;

public:
    ~TextureManager() override;

    // The user's (the player's own or a friend's) avatar texture at the size
    // kind asked for (the stand-in keeps one size).
    Qv::SharedPointer<TextureObject> GetFriendAvatarTexture(const PlatformLib::OnlineID& user, int size);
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
