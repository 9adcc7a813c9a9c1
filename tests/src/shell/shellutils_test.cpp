// Trailers, links, the leaderboard and screen kinds, placing an object under
// a screen point, and the default viewport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview_table_info.h"
#include "support/callrecord.h"
#include "app_events.h"
#include "platform_glue.h"
#include "recordinglauncher.h"
#include "scene/camera.h"
#include "shell_log.h"
#include "shell_utils.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "viewport_definition.h"

namespace {

// Tests the shell's helpers for trailers, links, screen points and the viewport. A trailer request
// can show in three places: the table id in the event this listener records, the address the
// recording launcher receives, and the message box on the fake layer. The fixture hooks up
// listener and launcher in SetUp and undoes both in TearDown, since they are attached to global
// state. The plain tests at the end work on a camera and on displayManager directly.
struct TrailerListener {
    std::vector<int> ids;
    void OnEvent(cObjectPtr object) { ids.push_back(object.Cast<cZoruzozWatchTrailerEvent>()->m_TableID); }
};

// A launcher that writes its arguments, one a line.
class ShellUtilsLauncher : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // A failed ASSERT in SetUp skips the test body, though TearDown still runs.
        ASSERT_TRUE(m_launcher.written());
        setUrlLauncher(Qv::PureString(m_launcher.path().c_str()));
        // The delegate holds the address of m_trailers, so it has to be unregistered before the
        // fixture is destroyed.
        cZoruzozWatchTrailerEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&TrailerListener::OnEvent>(&m_trailers));
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        cZoruzozWatchTrailerEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_trailers);
        setUrlLauncher(Qv::PureString());
        // watchTrailer(-1) falls back on this global, so a table set by one test must not reach
        // the next.
        gActiveTableID = -1;
        MsgBoxFixture::TearDown();
    }

    // The text and buttons of the box shown now (empty for none); the box
    // is then confirmed and gone.
    std::vector<std::string> box()
    {
        // The box appears only after frames have run, so looking at the layer straight away would
        // miss it.
        Frames(2);
        if (!m_Layer->m_Shown)
            return {};
        std::vector<std::string> out{m_Layer->m_Text};
        out.insert(out.end(), m_Layer->m_Buttons.begin(), m_Layer->m_Buttons.end());
        m_Layer->Answer(0);
        // Runs until the hiding is over; a handler still active here would disturb the next box
        // the test asks for.
        Frames(cFakeMsgBoxLayer::HideFrames + 2);
        EXPECT_FALSE(m_Handler->IsActive());
        return out;
    }

    std::string received() { return m_launcher.received(); }
    zztest::TempDir m_dir;
    // Must be declared after m_dir, whose path its initializer uses; members are built in order of
    // declaration.
    zztest::RecordingLauncher m_launcher{m_dir.path(), "launcher"};
    TrailerListener m_trailers;
};

TEST_F(ShellUtilsLauncher, NoActiveTableShowsTheComingSoonBox)
{
    gActiveTableID = -1;
    // The argument -1 stands for the active table. That is -1 as well here, so the event carries
    // -1 and the general message is shown.
    watchTrailer(-1);
    EXPECT_EQ(m_trailers.ids, std::vector<int>{-1});
    EXPECT_EQ(box(), (std::vector<std::string>{"COMING_SOON_MESSAGE", "MBOK:0"}));
}

// Without the GUI shell's box (a program of the shell alone) the message is
// one log line; the shell's box comes back after.
TEST_F(ShellUtilsLauncher, WithoutTheGUIShellsBoxTheComingSoonMessageIsLogged)
{
    // The setter returns the box it replaces, which is how the test can put it back and later
    // confirm that nullptr was in place.
    const ComingSoonBox shellBox = setComingSoonBox(nullptr);
    ASSERT_NE(shellBox, nullptr);
    {
        zztest::LogCapture log(log_shell);
        watchTrailer(-1);
        EXPECT_EQ(log.countContaining("COMING_SOON_MESSAGE"), 1);
    }
    EXPECT_TRUE(box().empty());
    EXPECT_EQ(setComingSoonBox(shellBox), nullptr);
    watchTrailer(-1);
    EXPECT_EQ(box(), (std::vector<std::string>{"COMING_SOON_MESSAGE", "MBOK:0"}));
}

TEST_F(ShellUtilsLauncher, AKnownTableWithATrailerOpensIt)
{
    // The table holder keeps plain pointers to these two locals, so they must be taken out again
    // before the test returns.
    cPreviewTableInfo withTrailer, without;
    withTrailer.ContextID = 77;
    withTrailer.TrailerURL = "https://video.example/trailer?t=1;x";
    without.ContextID = 78;
    without.ComingSoonPopupKey = "SOON_78";
    gTableInfoHolder.GetCreateTableInfo(77)->preview = &withTrailer;
    gTableInfoHolder.GetCreateTableInfo(78)->preview = &without;
    gActiveTableID = 77;

    watchTrailer(-1);
    // The launcher writes one argument a line, so a single line shows that the address arrived
    // whole, with its "?" and ";" intact.
    EXPECT_EQ(received(), "https://video.example/trailer?t=1;x\n");
    EXPECT_TRUE(box().empty());
    // An explicit id wins over the active table 77. Table 78 has no trailer address, so its own
    // popup key replaces the general message.
    watchTrailer(78);
    EXPECT_EQ(box(), (std::vector<std::string>{"SOON_78", "MBOK:0"}));
    EXPECT_EQ(m_trailers.ids, (std::vector<int>{77, 78}));

    for (int id : {77, 78})
        gTableInfoHolder.GetCreateTableInfo(id)->preview = nullptr;
    gTableInfoHolder.entries.removeAll();
    gTableInfoHolder.tableCount = 0;
}

TEST_F(ShellUtilsLauncher, LinksOpenOnlyWebAddresses)
{
    openLink(Qv::PureString("javascript:alert(1)"));
    openLink(Qv::PureString("https://example.invalid/page"));
    // Only the https address arrives, so the first call started nothing.
    EXPECT_EQ(received(), "https://example.invalid/page\n");
}

TEST(ShellUtils, SmallAnswers)
{
    EXPECT_TRUE(isSuperscoreLB(1));
    for (int id : {0, 2, -1, 978836})
        EXPECT_FALSE(isSuperscoreLB(id)) << id;
    EXPECT_FALSE(iphoneXMode());
}

TEST(ShellUtils, UnprojectMovesTheObjectUnderTheScreenPoint)
{
    Qv::Fp::OrthoCamera camera;
    // The view is 20 wide and 10 high around the camera, the spans used in the sum further down.
    camera.set(Qv::Fp::OrthoFrustum(-10.0f, 10.0f, -5.0f, 5.0f, 1.0f, 100.0f));
    Qv::Matrix_float at = Qv::Matrix_float::identity;
    // Elements 12 to 14 of the matrix hold the position; 0, 5 and 10 hold the scale when there is
    // no rotation.
    at.m[12] = 3.0f;
    at.m[13] = 4.0f;
    at.m[14] = 50.0f;
    camera.setWorldMatrix(at);

    Qv::Fp::Transformable object;
    Qv::Matrix_float placed = Qv::Matrix_float::identity;
    // A scale other than 1 shows that only x and y of the position change and the rest of the
    // matrix survives.
    placed.m[0] = 2.0f;
    placed.m[5] = 2.0f;
    placed.m[12] = 1.0f;
    placed.m[13] = 2.0f;
    placed.m[14] = 7.0f;
    object.setWorldMatrix(placed);

    // (0.5, -0.5) is x = -10 + 20 * 0.75 = 5 and y = -5 + 10 * 0.25 = -2.5
    // in the camera, (8, 1.5) in the world; z stays 7.
    Unproject(camera, Qv::Point3_float(0.5f, -0.5f, 0.0f), object);
    const Qv::Matrix_float& m = object.getWorldMatrix();
    EXPECT_FLOAT_EQ(m.m[12], 8.0f);
    EXPECT_FLOAT_EQ(m.m[13], 1.5f);
    EXPECT_FLOAT_EQ(m.m[14], 7.0f);
    EXPECT_FLOAT_EQ(m.m[0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[5], 2.0f);
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
}

TEST(ShellUtils, TheDefaultViewportIsTheDisplay)
{
    // displayManager is global, so its size is kept here and restored at the end.
    const int width = displayManager.m_Width, height = displayManager.m_Height;
    displayManager.m_Width = 1024;
    displayManager.m_Height = 768;
    sViewportDefinition viewport;
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, 1024);
    EXPECT_EQ(viewport.height, 768);
    EXPECT_FLOAT_EQ(viewport.aspectRatio, 1024.0f / 768.0f);
    EXPECT_EQ(viewport.custom, 0);
    // With no height the ratio would divide by zero; the viewport uses 1 instead.
    displayManager.m_Height = 0;
    EXPECT_FLOAT_EQ(sViewportDefinition().aspectRatio, 1.0f);
    displayManager.m_Width = width;
    displayManager.m_Height = height;
}

} // namespace
