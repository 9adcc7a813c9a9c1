/*
 * Answers avatar requests from the installed implementation, or else from a local list with one
 * texture object per user. Both request calls are counted in m_Requests before either path is
 * taken. Test pictures are written into the object the list already holds, which is how they reach
 * textures handed out earlier.
 */
#include "Process/TextureManager.h"

#include <vector>

#include "GUI/HolderContext.h"
#include "render/pixelformat.h"
#include "render/texture.h"

namespace {
// The side of a delivered picture in pixels.
constexpr int AvatarSide = 4;
// Not owned: Install only stores the pointer and nothing here deletes it, so it must stay valid
// until another one or null is installed.
TextureManager::Implementation* s_Implementation = nullptr;
} // namespace

struct TextureManager::Avatars {
    struct Entry {
        long long user;
        Qv::SharedPointer<TextureObject> texture;
    };
    std::vector<Entry> list;

    // Finds the user's texture or adds an empty one. The reference points into the vector, so a
    // later call that adds a user may invalidate it.
    Qv::SharedPointer<TextureObject>& Of(long long user)
    {
        for (Entry& entry : list)
            if (entry.user == user)
                return entry.texture;
        list.push_back(Entry{user, Qv::SharedPointer<TextureObject>(new TextureObject)});
        return list.back().texture;
    }
};

TextureManager::TextureManager() : m_Avatars(new Avatars) {}

TextureManager::~TextureManager() { delete m_Avatars; }

void TextureManager::Install(Implementation* implementation) { s_Implementation = implementation; }

Qv::SharedPointer<TextureObject> TextureManager::GetFriendAvatarTexture(const PlatformLib::OnlineID& user, int size)
{
    ++m_Requests;
    if (s_Implementation)
        return s_Implementation->GetFriendAvatarTexture(user, size);
    // The size plays no part here; requests of different sizes for one user share one object.
    return m_Avatars->Of(user.GetID());
}

Qv::SharedPointer<TextureObject> TextureManager::GetAvatarIconTexture(const Qv::PureString& pictureID, int size)
{
    ++m_Requests;
    if (s_Implementation)
        return s_Implementation->GetAvatarIconTexture(pictureID, size);
    // Not stored, so two requests for the same picture id get separate objects.
    return Qv::SharedPointer<TextureObject>(new TextureObject);
}

void TextureManager::CheckEnabled()
{
    if (s_Implementation)
        s_Implementation->CheckEnabled();
}

void TextureManager::ArriveForTest(const PlatformLib::OnlineID& user, unsigned int colour)
{
    Qv::SharedPointer<TextureObject>& object = m_Avatars->Of(user.GetID());
    object->CreateTexture(AvatarSide, AvatarSide, Qv::RGBA8, 1);
    // 4 * 4 pixels of four bytes each, 64 bytes in all.
    Qv::u8* pixels = object->AllocatePixels(AvatarSide * AvatarSide * 4);
    for (int i = 0; i < AvatarSide * AvatarSide; ++i) {
        // Splits the colour into RGBA byte order: 0x112233 becomes 11 22 33 FF, fully opaque.
        pixels[i * 4 + 0] = Qv::u8((colour >> 16) & 0xFF);
        pixels[i * 4 + 1] = Qv::u8((colour >> 8) & 0xFF);
        pixels[i * 4 + 2] = Qv::u8(colour & 0xFF);
        pixels[i * 4 + 3] = 0xFF;
    }
    Qv::GraphicsContext* context = GUI::HolderContext();
    // Without a graphics context the pixels are filled in but not uploaded by this call.
    if (object->IsCreated() && context)
        object->GetTexture()->setMipmap(*context, 0, pixels);
}

void TextureManager::ResetForTest()
{
    // Objects already handed out are no longer linked to their user; the next request makes a new
    // one.
    m_Avatars->list.clear();
    m_Requests = 0;
}
