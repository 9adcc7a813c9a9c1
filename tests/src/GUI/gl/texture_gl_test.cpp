// GUI textures on a headless context: uploads, copies, the missing texture,
// run-time textures, and the upload again after the context is rebuilt.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "guitest.h"
#include "render/bitmaprepository.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "support/gl/headlessgl.h"

namespace {

using guitest::twoPixelTga;

// Runs GUI texture handles on a 32 by 32 headless context and checks the context's use counts, the
// resource list and the texture objects after each step. The fixture starts the GUI root with that
// context, so handles made by a test register with the root's resource list. Losing the context is
// imitated by taking the listed resources off it, and rebuilding by uploading the list again; the
// headless context itself stays the same. A second fixture differs only in letting pixels leave
// main memory after an upload.
class GuiTextureGl : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(32, 32);
        // The skip returns from SetUp, so Start and the test body do not run, but GoogleTest still
        // calls TearDown.
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* holder = new guitest::TestParamHolder;
        holder->path = Qv::PureString(guitest::tempFolder().c_str());
        holder->context = &m_Gl->context();
        holder->freeTextures = m_FreeTextures;
        Start(holder);
    }
    void TearDown() override
    {
        // The root goes first, because it was started with the address of the context that the
        // next line destroys.
        GUI::gGUI.Shutdown();
        m_Gl.reset();
    }

    Qv::GraphicsContext& Context() { return m_Gl->context(); }
    cGUIManagedGraphicsResourceHandler& Resources() { return GUI::gGUI.GetGraphicsLib().GetResources(); }
    int UseCount(const Qv::Texture* texture)
    {
        return Context().m_bitmapManager->record(texture->m_slot).m_useCount;
    }
    // What the list does when the context goes away: every resource off it.
    void LoseContext()
    {
        // nextOf is asked after RemoveFrom, so a resource must stay linked in the list while it
        // comes off the context. Resources().Upload relies on the same thing to find it again.
        for (cGUIManagedGraphicsResource* r = Resources().getFirst(); r; r = Resources().nextOf(r))
            r->RemoveFrom(Context());
    }

    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
    bool m_FreeTextures = false;
};

// The program's way: a picture's pixels leave main memory once uploaded.
class GuiTextureFreedGl : public GuiTextureGl {
protected:
    // Set in the constructor, since SetUp runs later and copies the flag to the holder before the
    // root starts.
    GuiTextureFreedGl() { m_FreeTextures = true; }
};

} // namespace

TEST_F(GuiTextureGl, HandlesAndTheirCopiesUploadOnTheirOwnAndAgainOnARebuiltContext)
{
    guitest::writeTempFile("gui_gl_picture.tga", twoPixelTga());
    cGUIQVTexture handle;
    ASSERT_TRUE(handle.Create(Qv::PureString("gui_gl_picture.tga"), true));
    handle.Upload();
    ASSERT_TRUE(handle.IsUploaded());
    Qv::PlaneTexture* texture = handle.GetTexture();
    EXPECT_NE(texture->getTextureObject(Context()), 0u);
    EXPECT_EQ(UseCount(texture), 1);

    // The copy registers a resource of its own and counts as a second upload of the same texture,
    // so the count goes from 1 to 2 without a call to Upload.
    auto* copy = new cGUIQVTexture(handle);
    EXPECT_TRUE(copy->IsUploaded());
    EXPECT_TRUE(copy->IsRegistered());
    EXPECT_TRUE(Resources().Contains(&copy->GetResourceInterface()));
    EXPECT_TRUE(Resources().Contains(&handle.GetResourceInterface()));
    EXPECT_EQ(UseCount(texture), 2);

    LoseContext();
    EXPECT_FALSE(handle.IsUploaded());
    EXPECT_FALSE(copy->IsUploaded());
    EXPECT_EQ(UseCount(texture), 0);
    EXPECT_EQ(texture->getTextureObject(Context()), 0u);

    // One call on the list brings back both handles, so the count returns from 0 to 2.
    Resources().Upload(Context());
    EXPECT_TRUE(handle.IsUploaded());
    EXPECT_TRUE(copy->IsUploaded());
    EXPECT_EQ(UseCount(texture), 2);
    EXPECT_NE(texture->getTextureObject(Context()), 0u);

    delete copy;
    EXPECT_EQ(UseCount(texture), 1);
    EXPECT_TRUE(Qv::bitmapRepository.hasTexture(texture->m_slot)) << "the first handle still shows it";
}

TEST_F(GuiTextureGl, ANameThatDoesNotLoadShowsTheMissingTexture)
{
    cGUIQVTexture handle;
    // A failed Create returns false yet leaves the handle with a texture to draw, so the upload
    // below works as it does for a loaded picture.
    EXPECT_FALSE(handle.Create(Qv::PureString("gui_gl_nothing.tga"), true));
    ASSERT_EQ(handle.GetTexture(), Qv::bitmapRepository.m_missingTexture);
    handle.Upload();
    EXPECT_TRUE(handle.IsUploaded());
    EXPECT_NE(handle.GetTexture()->getTextureObject(Context()), 0u);
    handle.Destroy();
    // The missing texture is shared and sits in slot 0, so destroying one handle must leave both
    // the slot and its pixels in place.
    EXPECT_EQ(Qv::bitmapRepository.texture(0), Qv::bitmapRepository.m_missingTexture);
    EXPECT_NE(Qv::bitmapRepository.m_missingTexture->getPixels(), nullptr) << "kept for the next context";
}

TEST_F(GuiTextureGl, ATextureObjectShowsOnceCreatedAndIsTakenFromItAgainAfterARebuild)
{
    Qv::SharedPointer<TextureObject> object(new TextureObject);
    cGUIQVTexture handle;
    handle.Set(object);
    EXPECT_FALSE(handle.IsLoaded());

    object->CreateTexture(4, 4, Qv::RGBA8, 1);
    ASSERT_TRUE(object->IsCreated());
    Qv::PlaneTexture* texture = object->GetTexture();
    // CreateTexture has uploaded by itself, before the handle is asked for anything.
    EXPECT_NE(texture->getTextureObject(Context()), 0u);
    // The order matters: this call makes the handle's own upload, which the next two checks see.
    // The count of 2 is one use by the object and one by the handle.
    EXPECT_TRUE(handle.IsLoaded());
    EXPECT_TRUE(handle.IsUploaded()) << "IsLoaded uploads a created texture";
    EXPECT_EQ(UseCount(texture), 2);

    // Pixels written through the texture's level operation.
    Qv::u8* pixels = object->AllocatePixels(4 * 4 * 4);
    // 4 by 4 pixels of 4 bytes give 64 bytes, filled with 0 to 63.
    for (int i = 0; i < 64; ++i)
        pixels[i] = static_cast<Qv::u8>(i);
    texture->setMipmap(Context(), 0, pixels);

    LoseContext();
    EXPECT_FALSE(handle.IsUploaded());
    EXPECT_EQ(handle.GetTexture(), nullptr) << "let go, taken from the object again";
    Resources().Upload(Context());
    EXPECT_EQ(handle.GetTexture(), texture);
    EXPECT_TRUE(handle.IsUploaded());

    handle.Destroy();
    object->DestroyTexture();
    EXPECT_FALSE(object->IsCreated());
    EXPECT_EQ(object->GetTexture(), nullptr);
}

// A screen's medal goes with its screen while something else still holds
// the picture (its pixels went with the first upload); the next screen's
// handle of the same name gets a picture it can upload, not the empty one.
TEST_F(GuiTextureFreedGl, APictureWhoseLastUploadWentWithItsPixelsIsLoadedAgainByTheNextHandle)
{
    guitest::writeTempFile("gui_gl_medal.tga", twoPixelTga());
    auto first = std::make_unique<cGUIQVTexture>();
    ASSERT_TRUE(first->Create(Qv::PureString("gui_gl_medal.tga"), true));
    first->Upload();
    ASSERT_TRUE(first->IsUploaded());
    Qv::PlaneTexture* old = first->GetTexture();
    const Qv::s32 slot = old->m_slot;
    ASSERT_EQ(old->getPixels(), nullptr) << "the pixels left main memory with the upload";
    // Another holder that never uploads it (as a material showing it).
    cGUIQVTexture holder;
    holder.Create(*first);
    // The first handle made the only upload, so the count drops from 1 to 0 while the holder keeps
    // the texture itself alive. What remains under that name has neither pixels nor an upload.
    first.reset();
    EXPECT_EQ(Context().m_bitmapManager->record(slot).m_useCount, 0);

    cGUIQVTexture next;
    ASSERT_TRUE(next.Create(Qv::PureString("gui_gl_medal.tga"), true));
    ASSERT_NE(next.GetTexture(), nullptr);
    // Sharing the old texture by name would give null here and leave Upload with nothing to send.
    EXPECT_NE(next.GetTexture()->getPixels(), nullptr) << "the next handle got the picture without its pixels";
    next.Upload();
    EXPECT_TRUE(next.IsUploaded());
    EXPECT_NE(next.GetTexture()->getTextureObject(Context()), 0u);
    EXPECT_EQ(holder.GetTexture(), old) << "the other holder keeps its picture";
}
