// Avatar textures on a headless OpenGL ES context: a picture from a local
// HTTPS graph host padded into its square texture and read back, and the
// context's largest texture bounding the pictures that are taken.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "../avatarpictures.h"
#include "Process/Facebook/AvatarTextures.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "_linux/systeminfo.h"
#include "guitest.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "support/gl/headlessgl.h"
#include "support/gl/texturedraw.h"
#include "support/net/testserver.h"
#include "support/process_test_clock.h"

namespace {

// Opaque blue with a green top-left pixel at a quarter alpha.
std::string Picture(int width, int height)
{
    // The colours go in unscaled. The corner's green 200 at alpha 64 must read back as 200 * 64 /
    // 255, about 50, which tells premultiplied pixels from plain ones.
    return avatartest::Png(width, height, {0, 0, 180, 255}, {0, 200, 0, 64});
}

class AvatarTexturesGl : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(32, 32);
        // The skip returns from SetUp, so the test body does not run, though TearDown still does.
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* holder = new guitest::TestParamHolder;
        holder->path = Qv::PureString(guitest::tempFolder().c_str());
        holder->context = &m_Gl->context();
        Start(holder);
    }
    void TearDown() override
    {
        // This limit is a static member; left at 128 it would also bound the textures of later
        // tests.
        Qv::PlaneTexture::m_maxTextureSizeForTests = 0;
        // The GUI was given this context in SetUp, so it shuts down before the context is
        // destroyed.
        GUI::gGUI.Shutdown();
        m_Gl.reset();
    }

    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
};

} // namespace

TEST_F(AvatarTexturesGl, ADownloadedPictureIsPaddedIntoItsSquareTextureAsItIsDrawn)
{
    zztest::TestServer server(true);
    ASSERT_TRUE(server.isRunning());
    zztest::ScriptedReply reply;
    reply.body = Picture(200, 100);
    server.script("/1001/picture", reply);
    cUrlDriver::Get().SetCaFile(Qv::PureString(server.caFile().c_str()));
    ASSERT_TRUE(cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString(server.origin().c_str())));
    const int savedType = Qv::getForcedNetworkType();
    ASSERT_TRUE(Qv::setForcedNetworkType(2));
    process_test_clock::Install();
    PlatformLib::Online::Get()->UpdateNetworkType();
    cAvatarTextureManager& manager = *cAvatarTextureManager::Get();
    manager.CheckEnabled();
    ASSERT_TRUE(manager.IsEnabled());

    Qv::SharedPointer<TextureObject> avatar = manager.GetAvatarIconTexture(Qv::PureString("1001"), 1);
    // The download takes real time while the processes advance by a simulated sixtieth of a
    // second, so the wait is bounded by the steady clock and not by a number of steps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!avatar->IsCreated() && std::chrono::steady_clock::now() < deadline)
        process_test_clock::Step(1.0 / 60.0);
    // Global state is put back before the result is checked, because a failed ASSERT leaves the
    // function at once. The avatar pointer keeps the texture alive after the manager is cleared.
    manager.Clear();
    cUrlDriver::Get().CancelAll();
    cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString(""));
    cUrlDriver::Get().SetCaFile(Qv::PureString(""));
    Qv::setForcedNetworkType(savedType);
    PlatformLib::Online::Get()->UpdateNetworkType();
    process_test_clock::Remove();
    ASSERT_TRUE(avatar->IsCreated());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].query, "type=square&width=256&height=256");
    const TextureObject& texture = *avatar;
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
        // Row 50 is the exception because its first pixel is the green corner, which has no blue.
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
    // The first picture meets the limit of 128 exactly; the others exceed it in width and, by a
    // single pixel, in height.
    for (const Case& c : {Case{128, 64, true}, Case{200, 100, false}, Case{100, 129, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PlatformLib::PPtr<FacebookiOSGetAvatarProcess> download(new FacebookiOSGetAvatarProcess(
            Qv::PureString("1001"), 256, 256));
        // The reply is handed in directly, so no server is needed, and the outcome can be checked
        // as soon as the call returns.
        download->OnReply(Picture(c.width, c.height));
        EXPECT_EQ(download->HasError(), !c.taken);
        EXPECT_EQ(download->GetData().width, c.taken ? c.width : 0);
        // The step is 3 for taken and refused pictures alike, so it says that the reply was dealt
        // with, not that it succeeded.
        EXPECT_EQ(download->m_Step, 3);
    }
}
