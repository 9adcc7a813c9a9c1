// The GUI shell drawn headless through the frame step: a screen of the
// screen layer showing a text in the program's own font (DejaVu Sans from
// the GUI data) against its reference image; the render flags that leave
// the frame buffer and the viewport to the caller.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/ucs2.h"
#include "display_manager.h"
#include "render/graphics.h"
#include "support/gui/guiframedriver.h"

namespace {

// The reference image, the viewport the flag test expects and the swipe's end point all depend on
// this size, so changing it means a new reference image.
constexpr int kScreenLayerWidth = 160;
constexpr int kScreenLayerHeight = 120;

// What the basic layer's handler saw: touches with whether their ray hit
// the panel's area, and gesture kinds.
std::vector<std::string>& Seen()
{
    // One list lives for the whole process, so a test has to clear it before each input whose
    // entries it compares.
    static std::vector<std::string> seen;
    return seen;
}

// Registered with the RTI so that the layer's config can name it in HandlerClass. It finds the
// panel's area again in the layer's own background movie at each touch and writes the outcome to
// Seen().
class cTouchPanelHandler : public cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cTouchPanelHandler)
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override
    {
        cGUIQVMovieNodeOwner area;
        area.Set(GetLayer()->m_BackgroundMovie, Qv::PureString("Root.Area"));
        // The event's ray is tested against the area's rectangle; a result below 1.5 counts as a
        // hit and anything from there up as a miss.
        const bool hit = area.IntersectSegmentMin(
                             Qv::Point3_float{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]},
                             Qv::Vector3_float{event.m_RayDirection[0], event.m_RayDirection[1],
                                               event.m_RayDirection[2]}) < 1.5f;
        // An entry is the raw event type and the outcome, such as "touch0 hit". The tests compare
        // these strings literally, so the wording and the numeric types are part of their
        // expectations.
        Seen().push_back("touch" + std::to_string(event.m_Type) + (hit ? " hit" : " miss"));
        return true;
    }
    void OnGestureEvent(GUI::sGestureData& event) override
    {
        // Moves and holds are left out so that the exact list expected for a tap does not depend
        // on how many of them arrive.
        if (event.m_Type != GUI::GESTURE_MOVE && event.m_Type != GUI::GESTURE_HOLD)
            Seen().push_back("gesture" + std::to_string(event.m_Type));
    }
};
RTI_DEFINE_CLASS(cTouchPanelHandler)
void cTouchPanelHandler::InitClass(cClassRTIBase* rti, cTouchPanelHandler* p)
{
    rti->AddParent<cBasicGUILayerHandler>(p);
}

// Makes a screen of every screen node ("Movie" names its movie).
class cTextScreenHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cTextScreenHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        // The struct is null when the node holds a plain value rather than a block, and such a
        // node makes no screen, nor does a block without a text under Movie.
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        // The screen takes the config node's name, so the node "Text" becomes the screen that the
        // drawing test activates by that name.
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cTextScreenHandler)
void cTextScreenHandler::InitClass(cClassRTIBase* rti, cTextScreenHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// The program's GUI data (sample movie, fonts, text material) in both
// packages, and the test's screen: a camera behind a caption box.
zzgui::GuiPackages& ScreenLayerPackages()
{
    // Built and written once, by whichever test asks first, then shared. The object is
    // deliberately kept until the process ends, as nothing deletes it.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // Every data file goes into both packages under its bare file name, so the configs below
        // can refer to fonts and models without a path.
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        p->graphics["text_screen_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->graphics["text_screen.qvm"] = zzgui::modelBytes("rectangle CaptionRect 3.0 1.0 at 0 0 0.02\n");
        p->config["text_screen_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = text_screen_bg.qvm }\n";
        p->config["text_screen.cfg"] =
            "Root = { Class = cGUIQVModelNode File = text_screen.qvm\n"
            "  Caption = { Class = cGUIQVDynamicTextNode Rectangle = CaptionRect Font = gui_sans.fnt HAlign = 2 } }\n";
        // The layer's name "Screens" is what Start looks up. The nested Text block is the node
        // from which cTextScreenHandler makes a screen.
        p->config["text_menu.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cTextScreenHandler }\n"
                                     "  RenderToPrimary = 1 BackgroundMovie = text_screen_bg.cfg\n"
                                     "  Text = { Movie = text_screen.cfg } }\n";
        // A 2 x 2 panel area at the origin seen from 2 units away.
        p->graphics["touch_panel.qvm"] = zzgui::modelBytes("camera Cam 90 1.333 0.1 100 at 0 0 2\n"
                                                            "rectangle Box 2 2\n");
        p->config["touch_panel.cfg"] = "Root = { Class = cGUIQVModelNode File = touch_panel.qvm\n"
                                       "  Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box } }\n";
        // Both orientations use the same movie, so the area and its camera are there whichever one
        // the layer picks.
        p->config["touch_menu.cfg"] = "Panel = { Class = cBasicGUILayer HandlerClass = cTouchPanelHandler\n"
                                      "  LandscapeMovie = touch_panel.cfg PortraitMovie = touch_panel.cfg }\n";
        // EXPECT is used because ASSERT returns without a value, which a lambda returning a
        // pointer does not allow.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Each test gets a new driver and menu. SetUp starts the text menu, and a test that needs another
// menu calls Start again, which replaces everything the first call made.
class ScreenLayerDrawing : public ::testing::Test {
protected:
    void SetUp() override { Start("text_menu.cfg"); }
    void Start(const char* file)
    {
        // The old driver must be gone before the next is built; assignment alone would construct
        // the new one while the old one still existed.
        m_Driver.reset();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(ScreenLayerPackages(),
                                                           kScreenLayerWidth, kScreenLayerHeight, false, true);
        // The skip and the ASSERTs below return from Start alone. When that happens inside SetUp,
        // gtest leaves out the test's body as well.
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        m_Menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(m_Menu->CreateFrom(Qv::PureString(file)));
        ASSERT_TRUE(m_Driver->start(m_Menu));
        // The cast gives null if the layer is of another class, and the touch menu has no layer of
        // this name, so a test checks the pointer before using it.
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    }
    void TearDown() override { m_Driver.reset(); }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // The menu is handed to the driver and the fixture does not delete it; both plain pointers are
    // set again by the next Start.
    zzgui::TestMenuObject* m_Menu = nullptr;
    cTOVScreenLayer* m_Screens = nullptr;
};

TEST_F(ScreenLayerDrawing, AScreenWithATextInTheProgramsFont)
{
    ASSERT_NE(m_Screens, nullptr);
    m_Screens->Activate(Qv::PureString("Text"), 0);
    m_Driver->frame();
    GUI::cGUIScreen* screen = m_Screens->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    auto* caption = dynamic_cast<cGUIQVTextNode*>(screen->GetMovie()->GetNode(Qv::PureString("Root.Caption")));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(caption->GetTextObject(), nullptr);
    Qv::Ucs2 text;
    // The second argument is the text's length: seven letters, a space and two digits make 10. It
    // has to change along with the text.
    text.set("Zoruzoz 42", 10);
    caption->GetTextObject()->SetText(text, GUI::cGUITextCreator::ALIGN_CENTER, GUI::cGUITextCreator::ALIGN_CENTER,
                                      0.0f, true, 0.0f);
    m_Driver->frames(3);
    // The state is checked before the picture is taken, so a screen that is still opening fails
    // here and not as a puzzling image difference.
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    const zztest::gl::Image image = m_Driver->screenshot();
    EXPECT_TRUE(zztest::gl::matchesReference(image, "gui_screen_layer_text"));
}

TEST_F(ScreenLayerDrawing, FlagsThatLeaveTheFrameBufferToTheCaller)
{
    Qv::Graphics& graphics = *displayManager.getGraphics();
    // The raw GL calls and the menu's render steps all run between this lock and the unlock at the
    // end.
    graphics.lock();
    GLuint own = 0;
    // The frame buffer gets no attachments, since nothing is drawn into it; the test looks at the
    // binding and the viewport alone.
    glGenFramebuffers(1, &own);
    glBindFramebuffer(GL_FRAMEBUFFER, own);
    // Four different numbers, none of them matching the full window, make any change to the
    // viewport visible.
    graphics.setViewport(1, 2, 30, 40);
    // Reads the state back from GL as one string, the binding first and then the viewport, in the
    // form "id x,y,width,height". One comparison then covers both.
    auto state = [] {
        GLint viewport[4] = {};
        GLint bound = 0;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return std::to_string(bound) + " " + std::to_string(viewport[0]) + "," + std::to_string(viewport[1]) + "," +
               std::to_string(viewport[2]) + "," + std::to_string(viewport[3]);
    };
    const std::string callers = state();
    // The part before the space is the binding. Were it not the test's own buffer, the comparisons
    // that follow would prove nothing about leaving it alone.
    ASSERT_EQ(callers.substr(0, callers.find(' ')), std::to_string(own));
    m_Menu->PreparePrimaryRender(TOVGUIRender::CurrentFrameBuffer | TOVGUIRender::ClearDepth);
    EXPECT_EQ(state(), callers);
    m_Menu->FinishPrimaryRender(TOVGUIRender::CurrentFrameBuffer);
    EXPECT_EQ(state(), callers);
    // Without the flag the menu draws into the main frame buffer, whole.
    m_Menu->PreparePrimaryRender(0);
    EXPECT_NE(state(), callers);
    // The binding's number is cut off, as only the viewport is known beforehand: "0,0,160,120" for
    // this window.
    EXPECT_EQ(state().substr(state().find(' ') + 1),
              "0,0," + std::to_string(kScreenLayerWidth) + "," + std::to_string(kScreenLayerHeight));
    glDeleteFramebuffers(1, &own);
    graphics.unlock();
}

TEST_F(ScreenLayerDrawing, TouchesAndGesturesReachTheActiveBasicLayerThroughItsCamera)
{
    // SetUp has already started the text menu; this replaces it with the touch menu.
    Start("touch_menu.cfg");
    auto* panel = dynamic_cast<cBasicGUILayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Panel")).get());
    ASSERT_NE(panel, nullptr);
    panel->Activate();
    m_Driver->frames(3);
    ASSERT_EQ(panel->GetState(), cBasicGUILayer::StateActive);
    ASSERT_NE(panel->GetCurrentCamera(), nullptr);
    cGUIQVMovieNodeOwner area;
    area.Set(panel->m_BackgroundMovie, Qv::PureString("Root.Area"));
    ASSERT_TRUE(area.IsValid());

    Seen().clear();
    m_Driver->tapNode(*panel->GetCurrentCamera(), area);
    // The touch begins, then its gesture; the tap's end comes before the
    // finger's lifting.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"touch0 hit", "gesture0", "gesture1", "touch1 hit"}));

    // A swipe from the corner (outside the area) across it.
    Seen().clear();
    // Starts two pixels in from the corner and ends at the window's centre, 80,60, where the
    // camera looks at the panel.
    m_Driver->swipe(2, 2, kScreenLayerWidth / 2, kScreenLayerHeight / 2, 4);
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ(Seen().front(), "touch0 miss");
    // How many moves and gestures lie between is left open, so the test checks the first entry,
    // the last, and that some move hit the area.
    EXPECT_NE(std::find(Seen().begin(), Seen().end(), "touch2 hit"), Seen().end());
    EXPECT_EQ(Seen().back(), "touch1 hit");

    // Deactivating: the same tap is taken without reaching the handler.
    panel->Deactivate();
    // Cleared after Deactivate, so that the list holds nothing but what the following tap causes.
    Seen().clear();
    m_Driver->tapNode(*panel->GetCurrentCamera(), area);
    EXPECT_TRUE(Seen().empty());
}

} // namespace
