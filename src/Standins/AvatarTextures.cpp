/*
 * Hands out one shared texture object per user id and later fills that same object with a picture.
 * Because the object is never swapped on arrival, holders that asked early see the picture without
 * asking again.
 */
#include "Standins/AvatarTextures.h"

#include <vector>

#include "GUI/GUI.h"
#include "render/pixelformat.h"
#include "render/texture.h"

namespace {
// The side of a delivered picture in pixels.
constexpr int AvatarSide = 4;
} // namespace

struct TextureManager::Avatars {
    struct Entry {
        long long user;
        Qv::SharedPointer<TextureObject> texture;
    };
    std::vector<Entry> list;

    // Finds the user's entry or adds one with an empty texture. The reference points into the
    // vector, so use it before another user is added or the list is cleared.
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

Qv::SharedPointer<TextureObject> TextureManager::GetFriendAvatarTexture(const PlatformLib::OnlineID& user, int)
{
    ++m_Requests;
    return m_Avatars->Of(user.GetID());
}

void TextureManager::ArriveForTest(const PlatformLib::OnlineID& user, unsigned int colour)
{
    Qv::SharedPointer<TextureObject>& object = m_Avatars->Of(user.GetID());
    object->CreateTexture(AvatarSide, AvatarSide, Qv::RGBA8, 1);
    Qv::u8* pixels = object->AllocatePixels(AvatarSide * AvatarSide * 4);
    for (int i = 0; i < AvatarSide * AvatarSide; ++i) {
        // Unpacks 0xRRGGBB into RGBA bytes: 0xFF8000 becomes 255, 128, 0, with full alpha.
        pixels[i * 4 + 0] = Qv::u8((colour >> 16) & 0xFF);
        pixels[i * 4 + 1] = Qv::u8((colour >> 8) & 0xFF);
        pixels[i * 4 + 2] = Qv::u8(colour & 0xFF);
        pixels[i * 4 + 3] = 0xFF;
    }
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::GraphicsContext* context = holder ? holder->GetGraphicsContext() : nullptr;
    // Without a graphics context the pixels are filled but not uploaded.
    if (object->IsCreated() && context)
        object->GetTexture()->setMipmap(*context, 0, pixels);
}

void TextureManager::ResetForTest()
{
    // Holders keep their old objects, which later arrivals no longer reach.
    m_Avatars->list.clear();
    m_Requests = 0;
}
