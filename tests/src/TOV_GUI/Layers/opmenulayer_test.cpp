// The operator menu's touch overlay over a test's in-game layer whose HUD
// movie (one per orientation) has the four icons with their selection and
// touch spaces: it waits for the in-game layer, binds in the first frame
// both are up, turns taps into the controller's newly pressed buttons of
// the frame, takes every key and the table's touch input while up, lets a
// touch through while the HUD is hidden, and binds again after a rotation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/GUIQVPlaneButton.h"
#include "TOV_GUI/InGameUIInterface.h"
#include "TOV_GUI/Layers/OpMenuModeLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "CFrond/WYN/Input/controller.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/space.h"
#include "../tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"

// The in-game layer as the overlay sees it: a HUD movie per orientation
// (landscape 0 and 2, portrait 1 and 3), shown while the layer is active and
// its HUD not hidden.
class cOpTestHudLayer : public GUI::cGUILayer {
    // Goes with the RTI definition below the class. The layer is named by its class in
    // op_layers.cfg, not constructed by the test.
    RTI_DECLARE_CLASS_WITH(cOpTestHudLayer, GUI::tGUILayerClassRTI)
public:
    // Both movies are loaded here, each into a scene of its own, so a rotation only changes which
    // one is shown and loads nothing.
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override
    {
        const char* names[2] = {"op_hud.cfg", "op_hud_p.cfg"};
        for (int i = 0; i < 2; ++i) {
            m_Movies[i] = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString(names[i])));
            m_Movies[i]->Initialize(repository, library, &m_Scenes[i]);
        }
    }
    void PostInitialize() override
    {
        for (auto& movie : m_Movies)
            movie->PostInitialize();
    }
    // Also works if Initialize never ran, because HideMovies skips empty pointers.
    void Destroy() override { HideMovies(); }
    void Upload(Qv::UploadRepository&) override {}
    void Process(float) override {}
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    // The orientation is stored before Show, since Current() picks the movie by it. While the
    // layer is inactive only the number changes, and the next Activate shows the right movie.
    void ChangeOrientation(int orientation) override
    {
        m_Orientation = orientation;
        if (m_Active)
            Show();
    }
    void OnResolutionChanged() override {}

    // The interface's operations.
    void Activate(int)
    {
        m_Active = true;
        Show();
    }
    void Deactivate(int)
    {
        m_Active = false;
        HideMovies();
    }
    // Hides both movies first, so after a rotation the HUD of the old orientation doesn't stay up
    // beside the new one.
    void Show()
    {
        HideMovies();
        Current()->Show();
    }
    // Leaves m_Active set, so the layer counts as active with no HUD on screen. The hidden-HUD
    // test depends on that state.
    void Hide() { HideMovies(); }
    bool IsNotifyWindowRdy() const { return true; }
    bool IsNotifyCounterActive() const { return false; }
    void SetNotify(const Qv::PureUcs2&) {}
    void ResetNotify() {}
    void OnResetTable() {}
    bool UseDefaultTableRender() const { return true; }
    // The owner stays unset while the current movie is hidden, so a caller gets a root only for a
    // HUD that is on screen.
    cGUIQVMovieNodeOwner GetMovieRoot() const
    {
        cGUIQVMovieNodeOwner owner;
        if (Current()->IsShown())
            owner.Set(Current(), Current()->GetRoot());
        return owner;
    }

    // Orientations 0 and 2 give movie 0 and 1 and 3 give movie 1. Camera() uses the same index, so
    // movie and camera belong together.
    const Qv::SharedPointer<cGUIQVMovie>& Current() const { return m_Movies[m_Orientation % 2]; }
    Qv::Fp::Camera& Camera() { return *m_Scenes[m_Orientation % 2].getCameras()[0].camera; }
    // The cast is unchecked and relies on both HUD configs giving their Root the class
    // cGUIQVModelNode.
    Qv::Fp::Space* Space(const char* name) const
    {
        return static_cast<cGUIQVModelNode*>(Current()->GetRoot())->FindSpaceByName(Qv::PureString(name));
    }

    Qv::Fp::Scene m_Scenes[2];
    Qv::SharedPointer<cGUIQVMovie> m_Movies[2];
    int m_Orientation = 0;
    bool m_Active = false;
    // Adapter that offers this layer's operations as the in-game interface. InitClass registers it
    // through a pointer to this member, so renaming or moving it means changing the registration
    // too.
    tInGameUIInterface<cOpTestHudLayer> m_InGame{this};

private:
    void HideMovies()
    {
        for (auto& movie : m_Movies)
            if (movie && movie->IsShown())
                movie->Hide();
    }
};
RTI_DEFINE_CLASS_WITH(cOpTestHudLayer, GUI::tGUILayerClassRTI)
void cOpTestHudLayer::InitClass(cClassRTIBase* rti, cOpTestHudLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    // Publishes m_InGame as the layer's cInGameUIInterface, so that code holding only a layer can
    // reach the HUD without knowing this test class.
    rti->AddInterface(TOVMemberInterface<cInGameUIInterface, cOpTestHudLayer, tInGameUIInterface<cOpTestHudLayer>,
                                         &cOpTestHudLayer::m_InGame>(p));
}

namespace {

// Icon centres, in the order of the overlay's buttons (left, right, ok,
// cancel): in a row in landscape, in a column in portrait.
const float kLandscape[4][2] = {{-3, 0}, {-1, 0}, {1, 0}, {3, 0}};
// Neighbouring centres are one unit apart here and two in landscape. The tests tap exactly on a
// centre, so each tap belongs to one icon.
const float kPortrait[4][2] = {{0, 1.5f}, {0, 0.5f}, {0, -0.5f}, {0, -1.5f}};
// The index ties everything together: positions, space names, the overlay's buttons and the bits
// expected in the tests. For index 2 that is "ok", the space icon_ok and bit 0x01.
const char* const kIcons[4] = {"left", "right", "ok", "cancel"};

// Returns the text description of a HUD, which zzgui::modelBytes turns into a model. Taking the
// array by reference keeps its size in the type, so a table with another number of icons doesn't
// compile.
std::string HudModel(const float (&at)[4][2])
{
    // A material of its own for each icon: the overlay puts its pictures
    // on two of them.
    std::string d = "camera Cam 90 1.333 0.1 100 at 0 0 4\n";
    for (int i = 0; i < 4; ++i) {
        d += std::string("material pic_") + kIcons[i] + " gui_picture.fx\n" +
             "param diffuseColor float4 1 1 1 1\nparam alpha float 1\nparam textureSampler texture panel.qvt\n";
    }
    // Three spaces for each icon at the same x and y: icon_ok, icon_ok_select and
    // rectangle_icon_ok, for example. Depths of 0, 0.01 and 0.02 keep them from lying in one
    // plane, the rectangle nearest to the camera at z 4.
    for (int i = 0; i < 4; ++i) {
        const std::string pos = std::to_string(at[i][0]) + " " + std::to_string(at[i][1]);
        const std::string icon = std::string("icon_") + kIcons[i];
        d += "quad " + icon + " pic_" + kIcons[i] + " 1 1 rotate 90 0 0 at " + pos + " 0\n";
        d += "quad " + icon + "_select pic_" + kIcons[i] + " 1 1 rotate 90 0 0 at " + pos + " 0.01\n";
        d += "rectangle rectangle_" + icon + " 1 1 at " + pos + " 0.02\n";
    }
    return d;
}

// Written once, on the first call, and kept until the program ends, so the folder is read and the
// models are built for the first test only.
zzgui::GuiPackages& OPMenuPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // The program's GUI data: fonts, effects, textures (the icons).
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_PROGRAM_DATA_DIR) + "gui")) {
            if (!entry.is_regular_file()) {
                continue;
            }
            // Binary mode, so that textures and effects are copied byte for byte on platforms that
            // translate line ends in text mode.
            std::ifstream in(entry.path(), std::ios::binary);
            p->graphics[entry.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        // Added after the folder has been copied, so these models would replace files of the same
        // name.
        p->graphics["op_hud.qvm"] = zzgui::modelBytes(HudModel(kLandscape));
        p->graphics["op_hud_p.qvm"] = zzgui::modelBytes(HudModel(kPortrait));
        p->config["op_hud.cfg"] = "Root = { Class = cGUIQVModelNode File = op_hud.qvm }\n";
        p->config["op_hud_p.cfg"] = "Root = { Class = cGUIQVModelNode File = op_hud_p.qvm }\n";
        // The layer names are what SetUp looks up: InGameGUI directly, and OpMenuLayer through
        // cOpMenuModeLayer::LayerName, which has to be the same string.
        p->config["op_layers.cfg"] = "InGameGUI = { Class = cOpTestHudLayer Priority = 5 }\n"
                                     "OpMenuLayer = { Class = cOpMenuModeLayer Priority = 6 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The texture the space's material shows.
const void* ShownTexture(Qv::Fp::Space* space)
{
    // The probe is gone when the function returns, so the result is good for comparing with
    // another texture pointer, not for reading through.
    cGUIQVTexture probe;
    probe.CreateRef(space, 0);
    return probe.GetTexture();
}

class OpMenuLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(OPMenuPackages());
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("op_layers.cfg")));
        ASSERT_TRUE(m_Driver->start(menu));
        // The cast gives null both for a layer that wasn't created and for one of another class.
        // The assertions below then stop the test before its body runs.
        m_Hud = dynamic_cast<cOpTestHudLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
        m_Overlay = dynamic_cast<cOpMenuModeLayer*>(
            GUI::gGUI.GetGUILayerByName(Qv::PureString(cOpMenuModeLayer::LayerName)).get());
        ASSERT_NE(m_Hud, nullptr);
        ASSERT_NE(m_Overlay, nullptr);
        // The controller is a global that outlives the test, so the counter is zeroed here and in
        // TearDown. A test can then expect an exact 1 while the overlay is up.
        controller.touchDisabled = 0;
        // The cursor count belongs to the whole applet and need not be zero, so tests compare it
        // with this starting value.
        m_Cursor = gApplet.GetCursorCount();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at an assertion, hence the null check.
        // Deactivating comes before the driver is reset because it still needs the layer, and it
        // undoes what Activate changed outside the layer.
        if (m_Overlay) {
            m_Overlay->Deactivate(0);
        }
        m_Driver.reset();
        controller.touchDisabled = 0;
    }

    // Both layers up and the buttons bound.
    void Bring()
    {
        m_Hud->Activate(0);
        m_Overlay->Activate(0);
        // The root processes a layer from the frame after it came up.
        m_Driver->frames(2);
        // A fatal assertion in a helper leaves only the helper. The test body carries on after a
        // failed Bring.
        ASSERT_TRUE(m_Overlay->IsBound());
    }
    // Calls the overlay directly, not through the GUI root, so the result is the overlay's own
    // answer on whether it took the touch.
    bool Touch(Qv::u32 type, int x, int y)
    {
        GUI::sTouchEventData event;
        event.m_TouchId = 1;
        event.m_Type = type;
        event.m_X = x;
        event.m_Y = y;
        return m_Overlay->OnTouchEvent(event);
    }
    // No coordinates are set here. TapAt sends a touch with the pixel before each gesture.
    void Gesture(Qv::u32 kind)
    {
        GUI::sGestureData event;
        event.m_TouchId = 1;
        event.m_Type = kind;
        event.m_Flags = GUI::sGestureData::FlagRayValid;
        m_Overlay->OnGestureEvent(event);
    }
    // The pixel of icon i's centre on the HUD now shown.
    std::pair<int, int> IconPixel(int i)
    {
        // Uses the same parity of the orientation as the HUD's Camera(), so the centre is always
        // projected through the camera of the HUD it belongs to.
        const float(&at)[4][2] = m_Hud->m_Orientation % 2 ? kPortrait : kLandscape;
        int x = 0;
        int y = 0;
        m_Driver->pixelOf(m_Hud->Camera(), Qv::Point3_float(at[i][0], at[i][1], 0.0f), x, y);
        return {x, y};
    }
    // A tap on icon i of the HUD now shown; whether the touch was taken.
    bool TapIcon(int i) { return TapAt(IconPixel(i)); }
    // The order is that of a real tap: begin, down, move, tap, end. Only the answer to the first
    // touch is returned, as that decides whether the overlay took it.
    bool TapAt(std::pair<int, int> pixel)
    {
        const auto [x, y] = pixel;
        const bool taken = Touch(GUI::sTouchEventData::Begin, x, y);
        Gesture(GUI::GESTURE_DOWN);
        Touch(GUI::sTouchEventData::Move, x, y);
        Gesture(GUI::GESTURE_TAP);
        Touch(GUI::sTouchEventData::End, x, y);
        return taken;
    }
    // Rotates the display as the GUI root tells its layers.
    void Rotate(int orientation)
    {
        // The overlay is told to prepare while the old HUD is still the current one. The HUD turns
        // before the overlay does, so the overlay's own change already meets the new movie.
        m_Overlay->PrepareForOrientationChange();
        m_Hud->ChangeOrientation(orientation);
        m_Overlay->ChangeOrientation(orientation);
    }
    Qv::u32 Pressed() const { return controller.nodes[0].buttonsPressed; }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cOpTestHudLayer* m_Hud = nullptr;
    cOpMenuModeLayer* m_Overlay = nullptr;
    Qv::s32 m_Cursor = 0;
};

TEST_F(OpMenuLayerTest, ClickOfAComponentPressesItsBit)
{
    // The bit is 1 shifted by the component's id: 5 gives 0x20 and 6 gives 0x40. Ids outside the
    // word, such as -1 and 40, give 0 and so press nothing.
    const struct {
        int id;
        Qv::u32 bit;
    } cases[] = {{0, 0x01}, {2, 0x02}, {5, 0x20}, {6, 0x40}, {3, 0x08}, {-1, 0}, {40, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(cOpMenuModeLayer::ButtonBit(c.id), c.bit) << c.id;
    }
    // A bit set beforehand shows that a click adds to the word and doesn't replace it: 0x100 with
    // 0x20 gives 0x120.
    controller.nodes[0].buttonsPressed = 0x100;
    m_Overlay->OnComponentEvent(1, 0); // a focus event presses nothing
    EXPECT_EQ(Pressed(), 0x100u);
    m_Overlay->OnComponentEvent(0, 5);
    EXPECT_EQ(Pressed(), 0x120u);
}

TEST_F(OpMenuLayerTest, UpItTakesEveryKeyTheTableTouchAndShowsTheCursor)
{
    GUI::cGUIKeyboardEventDispatcher* keys = m_Driver->holder().GetKeyEventHandlersRoot();
    ASSERT_NE(keys, nullptr);
    // Taken before Activate, because other handlers may be registered already. Only the difference
    // of one is the overlay's.
    const Qv::s32 handlers = keys->GetCount();
    EXPECT_FALSE(m_Overlay->IsActive());
    m_Overlay->Activate(0);
    // If a second call counted again, the handler, the touch lock and the cursor would each be up
    // by two, and one Deactivate would not release them.
    m_Overlay->Activate(0); // once only
    EXPECT_TRUE(m_Overlay->IsActive());
    EXPECT_EQ(keys->GetCount(), handlers + 1);
    EXPECT_EQ(controller.touchDisabled, 1);
    EXPECT_EQ(gApplet.GetCursorCount(), m_Cursor + 1);
    // A spread of codes, used to show that the handler takes a key whatever its code, so none gets
    // past it.
    for (Qv::u32 code : {0u, 1u, 2u, 8u, 15u, 200u}) {
        GUI::sButtonEventData event;
        event.m_Button = code;
        EXPECT_TRUE(m_Overlay->GetKeyHandler().OnKeyEvent(event)) << code;
    }
    EXPECT_EQ(m_Overlay->GetKeyHandler().GetId(), cOpMenuModeLayer::KeyHandlerId);
    m_Overlay->Deactivate(0);
    // The repeated call must change nothing, or the touch lock and the cursor count would drop
    // below their starting values.
    m_Overlay->Deactivate(0);
    EXPECT_FALSE(m_Overlay->IsActive());
    EXPECT_EQ(keys->GetCount(), handlers);
    EXPECT_EQ(controller.touchDisabled, 0);
    EXPECT_EQ(gApplet.GetCursorCount(), m_Cursor);
}

TEST_F(OpMenuLayerTest, WaitsForTheInGameLayerAndBindsInTheFirstFrameBothAreUp)
{
    m_Overlay->Activate(0);
    m_Driver->frames(3);
    EXPECT_FALSE(m_Overlay->IsBound()) << "the in-game layer is not up";
    EXPECT_FALSE(Touch(GUI::sTouchEventData::Begin, 160, 120)) << "no buttons: the touch is not taken";
    m_Hud->Activate(0);
    // One frame is enough here because the overlay has already been up for three. Bring raises
    // both layers together and therefore runs two.
    m_Driver->frame();
    ASSERT_TRUE(m_Overlay->IsBound());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kIcons[i]);
        const std::string icon = std::string("icon_") + kIcons[i];
        EXPECT_TRUE(m_Hud->Space(icon.c_str())->getVisible());
        // After binding, the plain icon is visible and its selection picture is not.
        EXPECT_FALSE(m_Hud->Space((icon + "_select").c_str())->getVisible());
        EXPECT_TRUE(m_Overlay->GetButton(i)->IsActive());
    }
    // Only ok and cancel get the overlay's own pictures. The left icon is checked as a contrast
    // and keeps the texture of its model.
    EXPECT_EQ(ShownTexture(m_Hud->Space("icon_ok")), m_Overlay->GetOkIcon().GetTexture());
    EXPECT_EQ(ShownTexture(m_Hud->Space("icon_cancel")), m_Overlay->GetCancelIcon().GetTexture());
    EXPECT_NE(ShownTexture(m_Hud->Space("icon_left")), m_Overlay->GetOkIcon().GetTexture());
}

TEST_F(OpMenuLayerTest, ATapOnAnIconPressesItsButtonInTheSameFrame)
{
    Bring();
    const Qv::u32 bits[4] = {0x40, 0x20, 0x01, 0x02};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kIcons[i]);
        // Each round needs a fresh frame to clear the previous icon's bit, otherwise the exact
        // comparison below would see two bits.
        m_Driver->frame(); // the controller's new word
        EXPECT_EQ(Pressed(), 0u);
        EXPECT_TRUE(TapIcon(i));
        EXPECT_EQ(Pressed(), bits[i]);
    }
    m_Driver->frame();
    EXPECT_EQ(Pressed(), 0u) << "the next frame's word is the devices' again";
}

TEST_F(OpMenuLayerTest, TwoTapsOnOkInOneFrameAreOnePress)
{
    Bring();
    m_Driver->frame();
    // The bit is set, not added: a second 0x01 leaves 0x01, where a sum would give 0x02, the bit
    // of cancel.
    EXPECT_TRUE(TapIcon(2));
    EXPECT_TRUE(TapIcon(2));
    EXPECT_EQ(Pressed(), 0x01u);
}

TEST_F(OpMenuLayerTest, ATouchWhileTheHudIsHiddenIsNotTakenAndTheButtonsComeBackWithIt)
{
    Bring();
    m_Driver->frame();
    const std::pair<int, int> ok = IconPixel(2);
    // No frame runs between hiding the HUD and the tap, so the overlay can't rely on its last
    // frame's binding and has to notice at the touch itself that the HUD is gone. The unbinding
    // shows after the next frame.
    m_Hud->Hide();
    EXPECT_FALSE(TapAt(ok));
    EXPECT_EQ(Pressed(), 0u);
    m_Driver->frame();
    EXPECT_FALSE(m_Overlay->IsBound()) << "the HUD went";
    m_Hud->Show();
    m_Driver->frame();
    ASSERT_TRUE(m_Overlay->IsBound()) << "bound again to the HUD that came back";
    EXPECT_TRUE(m_Hud->Space("icon_ok")->getVisible());
    EXPECT_TRUE(TapIcon(2));
    EXPECT_EQ(Pressed(), 0x01u);
}

TEST_F(OpMenuLayerTest, AfterARotationTheButtonsWorkOnTheOtherHudFromTheNextFrame)
{
    Bring();
    // From landscape to portrait: the icons move from a row to a column in another movie, so
    // buttons still tied to the old spaces would miss the taps below.
    Rotate(1);
    EXPECT_FALSE(m_Overlay->IsBound());
    m_Driver->frame();
    ASSERT_TRUE(m_Overlay->IsBound());
    EXPECT_TRUE(m_Hud->Space("icon_left")->getVisible()) << "the portrait HUD's icons are up";
    m_Driver->frame();
    // The same bits as in landscape. An icon's meaning follows its index and name, not its place
    // on the screen.
    const Qv::u32 bits[4] = {0x40, 0x20, 0x01, 0x02};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kIcons[i]);
        m_Driver->frame();
        EXPECT_TRUE(TapIcon(i));
        EXPECT_EQ(Pressed(), bits[i]);
    }
}

TEST_F(OpMenuLayerTest, GoingDownHidesTheIconsAndUnbinds)
{
    Bring();
    m_Overlay->Deactivate(0);
    EXPECT_FALSE(m_Overlay->IsBound());
    // The HUD itself stays up here, so the icons disappear because the overlay hides them, not
    // because their movie went away.
    for (int i = 0; i < 4; ++i) {
        const std::string icon = std::string("icon_") + kIcons[i];
        EXPECT_FALSE(m_Hud->Space(icon.c_str())->getVisible()) << icon;
        EXPECT_FALSE(m_Overlay->GetButton(i)->IsActive()) << icon;
    }
    // Going down also has to give the material its own texture back, since the HUD's model lives
    // on without the overlay.
    EXPECT_NE(ShownTexture(m_Hud->Space("icon_ok")), m_Overlay->GetOkIcon().GetTexture()) << "the model's own again";
    // Up again: bound again in the next frame.
    m_Overlay->Activate(0);
    m_Driver->frame();
    EXPECT_TRUE(m_Overlay->IsBound());
}

} // namespace
