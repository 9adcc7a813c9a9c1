// GUI textures without a graphics context: where a name is looked for, the
// missing texture, sharing through the bitmap repository, late loading and
// run-time textures.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "guitest.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "support/logcapture.h"

namespace {

using guitest::twoPixelTga;

// Copies by the stored length and does not count on a terminating zero.
std::string nameOf(const Qv::Texture* texture)
{
    const Qv::PureString name = texture->getName();
    return std::string(name.chars(), static_cast<size_t>(name.length()));
}

class GuiTexture : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        StartInTempFolder();
        // A handle whose file does not load shows this texture instead, so the tests need it to
        // exist beforehand.
        ASSERT_NE(Qv::bitmapRepository.m_missingTexture, nullptr);
    }
    // The resource list knows a handle by the address of its resource interface, so this asks
    // about this very handle and not about its texture.
    bool IsManaged(cGUIQVTexture& handle)
    {
        return GUI::gGUI.GetGraphicsLib().GetResources().Contains(&handle.GetResourceInterface());
    }
};

} // namespace

TEST_F(GuiTexture, ABareNameIsLookedForInTheGraphicsPathOthersAsTheyStand)
{
    const std::string file = guitest::writeTempFile("gui_picture.tga", twoPixelTga());
    struct Case {
        std::string name;
        bool loads;
        std::string expectedName;
    };
    // The temporary folder serves as the graphics path, so the bare name and the full path end at
    // the same file and the same texture name. A failed Create returns false and still leaves a
    // usable texture in the handle.
    const Case cases[] = {
        {"gui_picture.tga", true, file},
        {file, true, file},
        // A package member is never put under the graphics path.
        {"nowhere.qvp|gui_picture.tga", false, "MissingTexture"},
        {"gui_nothing.tga", false, "MissingTexture"},
    };
    for (const Case& c : cases) {
        zztest::LogCapture log(GUI::log_gui);
        // Lives for one round, so each case lets go of its texture before the next begins, the
        // shared missing texture included.
        cGUIQVTexture handle;
        EXPECT_EQ(handle.Create(Qv::PureString(c.name.c_str()), true), c.loads) << c.name;
        ASSERT_NE(handle.GetTexture(), nullptr) << c.name;
        EXPECT_EQ(nameOf(handle.GetTexture()), c.expectedName) << c.name;
        EXPECT_EQ(handle.GetSlot(), handle.GetTexture()->m_slot) << c.name;
        EXPECT_FALSE(handle.IsUploaded()) << "no context";
        EXPECT_EQ(log.countContaining("does not load"), c.loads ? 0 : 1) << c.name;
        if (c.name.find('|') != std::string::npos) {
            EXPECT_EQ(log.countContaining(c.name), 1) << "named unchanged";
            EXPECT_EQ(log.countContaining(guitest::tempFolder() + c.name), 0);
        }
    }
    // The missing texture stays the engine's after its handles let go.
    EXPECT_TRUE(Qv::bitmapRepository.hasTexture(0));
    EXPECT_EQ(Qv::bitmapRepository.texture(0), Qv::bitmapRepository.m_missingTexture);
}

TEST_F(GuiTexture, TwoHandlesOfOneNameShareATextureThatLeavesTheRepositoryWithTheSecond)
{
    guitest::writeTempFile("gui_shared.tga", twoPixelTga());
    // Allocated by hand so that the test decides when each handle goes.
    auto* first = new cGUIQVTexture;
    auto* second = new cGUIQVTexture;
    ASSERT_TRUE(first->Create(Qv::PureString("gui_shared.tga"), true));
    ASSERT_TRUE(second->Create(Qv::PureString("gui_shared.tga"), true));
    ASSERT_EQ(first->GetTexture(), second->GetTexture());
    // Remembered now, because the handle answers -1 once it is destroyed.
    const int slot = first->GetSlot();
    const std::string file = guitest::tempFolder() + "gui_shared.tga";
    const Qv::PureString path(file.c_str());
    EXPECT_EQ(Qv::bitmapRepository.findTexture(path), slot);
    EXPECT_EQ(first->GetTexture()->getReferenceCount(), 3) << "the repository's and the two handles'";

    delete first;
    EXPECT_EQ(Qv::bitmapRepository.findTexture(path), slot);
    EXPECT_TRUE(Qv::bitmapRepository.hasTexture(slot));
    EXPECT_EQ(second->GetTexture()->getReferenceCount(), 2);

    // With the last handle gone the count falls to the repository's own reference, and the
    // repository then gives up the texture, its name and its slot. Destroy empties the handle but
    // leaves the object, which can still be asked.
    second->Destroy();
    EXPECT_EQ(Qv::bitmapRepository.findTexture(path), -1);
    EXPECT_FALSE(Qv::bitmapRepository.hasTexture(slot));
    EXPECT_EQ(second->GetTexture(), nullptr);
    EXPECT_EQ(second->GetSlot(), -1);
    delete second;
}

TEST_F(GuiTexture, ALateNameIsNotLoadedUntilSomethingUploadsTheHandle)
{
    guitest::writeTempFile("gui_late.tga", twoPixelTga());
    cGUIQVTexture handle;
    // The false puts off the loading: the name gets a slot at once, but no texture is read.
    handle.Create(Qv::PureString("gui_late.tga"), false);
    EXPECT_GE(handle.GetSlot(), 0);
    EXPECT_FALSE(handle.IsLoaded());
    // Fills the slot without telling the handle, which looks at the repository again only in
    // Upload.
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    ASSERT_TRUE(Qv::bitmapRepository.hasTexture(handle.GetSlot()));
    EXPECT_FALSE(handle.IsLoaded()) << "nothing has read the slot yet";

    handle.Upload();
    EXPECT_TRUE(handle.IsLoaded());
    EXPECT_EQ(handle.GetTexture(), Qv::bitmapRepository.texture(handle.GetSlot()));
    EXPECT_FALSE(handle.IsUploaded()) << "no context";
    // Upload registers the handle even though there is no context to upload to. Destroy has to
    // undo this, because the resource list holds the handle's address.
    EXPECT_TRUE(handle.IsRegistered());
    EXPECT_TRUE(IsManaged(handle));

    handle.Destroy();
    EXPECT_FALSE(handle.IsRegistered());
    EXPECT_FALSE(IsManaged(handle));
}

TEST_F(GuiTexture, AHandleOfATextureObjectIsLoadedOnceTheObjectHasItsTexture)
{
    Qv::SharedPointer<TextureObject> object(new TextureObject);
    cGUIQVTexture handle;
    // The handle shares the object itself, so a texture created later is found through it without
    // another Set.
    handle.Set(object);
    EXPECT_EQ(object->getReferenceCount(), 2);
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_EQ(handle.GetTexture(), nullptr);

    object->CreateTexture(8, 4, Qv::RGBA8, 1);
    ASSERT_NE(object->GetTexture(), nullptr);
    EXPECT_FALSE(object->IsCreated()) << "no context to create it on";
    EXPECT_GE(object->GetTexture()->m_slot, 0);
    EXPECT_TRUE(handle.IsLoaded());
    EXPECT_EQ(handle.GetTexture(), object->GetTexture());

    // The object goes with its last pointer; the handle's texture stays
    // alive while the handle shows it.
    Qv::PlaneTexture* texture = object->GetTexture();
    // Texture and slot are noted before DestroyTexture, after which they can no longer be had from
    // the object.
    const int slot = texture->m_slot;
    object->DestroyTexture();
    EXPECT_FALSE(Qv::bitmapRepository.hasTexture(slot));
    // The reference left is the handle's. Its Destroy gives that up too, so the texture pointer
    // must not be used after it.
    EXPECT_EQ(texture->getReferenceCount(), 1);
    handle.Destroy();
    EXPECT_EQ(object->getReferenceCount(), 1);
}

TEST_F(GuiTexture, CopiesReferToTheSameTextureEachOnItsOwn)
{
    guitest::writeTempFile("gui_copy.tga", twoPixelTga());
    cGUIQVTexture source;
    ASSERT_TRUE(source.Create(Qv::PureString("gui_copy.tga"), true));
    source.Upload();
    ASSERT_TRUE(source.IsRegistered());
    // Registration is not copied as such: it depends on whether the source really uploaded. The
    // copy takes its own reference, which makes three with the repository and the source.
    cGUIQVTexture copy(source);
    EXPECT_EQ(copy.GetTexture(), source.GetTexture());
    EXPECT_EQ(copy.GetSlot(), source.GetSlot());
    EXPECT_FALSE(copy.IsRegistered()) << "the source did not upload (no context)";
    EXPECT_EQ(source.GetTexture()->getReferenceCount(), 3);

    cGUIQVTexture other;
    other.Create(copy);
    EXPECT_EQ(other.GetTexture(), source.GetTexture());
    EXPECT_EQ(source.GetTexture()->getReferenceCount(), 4);
    // The cast gives the null a type, so the overload for a texture is chosen. A null reference
    // empties this handle and leaves the others alone.
    other.CreateRef(static_cast<Qv::PlaneTexture*>(nullptr));
    EXPECT_EQ(other.GetTexture(), nullptr);
    EXPECT_EQ(source.GetTexture()->getReferenceCount(), 3);
}
