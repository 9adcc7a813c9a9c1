// Avatar textures on a headless OpenGL ES context: a decoded picture padded
// into its square texture and read back, and the context's largest texture
// bounding the pictures that are taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "../avatarpictures.h"
#include "Process/Facebook/AvatarTextures.h"
#include "guitest.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "support/gl/headlessgl.h"
#include "support/gl/texturedraw.h"

namespace {

// Opaque blue with a green top-left pixel at a quarter alpha.
std::string Picture(int width, int height)
{
    return avatartest::Png(width, height, {0, 0, 180, 255}, {0, 200, 0, 64});
}

class AvatarTexturesGl : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(32, 32);
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* holder = new guitest::TestParamHolder;
        holder->path = Qv::PureString(guitest::tempFolder().c_str());
        holder->context = &m_Gl->context();
        Start(holder);
    }
    void TearDown() override
    {
        Qv::PlaneTexture::m_maxTextureSizeForTests = 0;
        GUI::gGUI.Shutdown();
        m_Gl.reset();
    }

    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
};

} // namespace

TEST_F(AvatarTexturesGl, APictureIsPaddedIntoItsSquareTextureAsItIsDrawn)
{
    const std::string png = Picture(200, 100);
    PlatformLib::DecodedPNG picture;
    std::string reason;
    ASSERT_TRUE(cFacebookGetAvatarProcess::Decode(png.data(), png.size(), 2048, picture, reason)) << reason;
    TextureObject texture;
    AvatarTextureProcess::BuildTexture(texture, picture, Qv::PureString("1001"));
    ASSERT_TRUE(texture.IsCreated());
    Qv::PlaneTexture* plane = texture.GetTexture();
    ASSERT_EQ(plane->m_width, 200);
    ASSERT_EQ(plane->m_height, 200);

    const zztest::gl::Image image =
        zztest::gl::readTexture(plane->getTextureObject(m_Gl->context()), plane->m_width, plane->m_height);
    ASSERT_EQ(image.width, 200);
    // The read-back comes top row first as the framebuffer shows it; the
    // texture's first row is the framebuffer's bottom one.
    auto texel = [&](int x, int row) { return image.at(x, 199 - row); };
    for (int row = 0; row < 200; ++row) {
        const bool inside = row >= 50 && row < 150;
        ASSERT_EQ(texel(100, row)[3], inside ? 255 : 0) << "row " << row;
        ASSERT_EQ(texel(0, row)[2], inside && row != 50 ? 180 : 0) << "row " << row;
    }
    // Premultiplied: green at a quarter alpha.
    EXPECT_EQ(image.pixelText(0, 199 - 50), "(0, 50, 0, 64)");
    EXPECT_EQ(image.pixelText(199, 199 - 149), "(0, 0, 180, 255)");
}

TEST_F(AvatarTexturesGl, APictureLargerThanTheContextsLargestTextureFails)
{
    Qv::PlaneTexture::m_maxTextureSizeForTests = 128;
    struct Case {
        int width;
        int height;
        bool taken;
    };
    for (const Case& c : {Case{128, 64, true}, Case{200, 100, false}, Case{100, 129, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PlatformLib::PPtr<FacebookiOSGetAvatarProcess> download(new FacebookiOSGetAvatarProcess(
            Qv::PureString("1001"), 256, 256));
        download->OnReply(Picture(c.width, c.height));
        EXPECT_EQ(download->HasError(), !c.taken);
        EXPECT_EQ(download->GetData().width, c.taken ? c.width : 0);
        EXPECT_EQ(download->m_Step, 3);
    }
}
