// The message-box layer on the program's own message-box movie, driven
// through the GUI frame driver: boxes opened on channel 1 of the
// message-box handler, answered with GUI button codes, keys, taps on a
// button or outside the window; the button rules (confirm, back, the second
// back code with the "failed" sound, back-gives-8, one button), input while
// the box animates in, a revision refill, a countdown button, and the
// layer's undoing of what it took while a box was up.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "base/loadrepository.h"
#include "string_table.h"
#include "support/gui/guishell.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "scene/model.h"
#include "base/qvstring.h"
#include "platform_glue.h"
#include "scene/camera.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The program's GUI graphics and its message-box movie, and a menu with
// the message-box layer alone.
zzgui::GuiPackages& MsgBoxLayerPackages()
{
    // Built on first use and shared by the tests of this fixture; it is never deleted, so no test
    // may rely on changing it. A failed write is reported but does not stop the run.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        // The two menus differ only in AllowNavigation. The priority of 100 also enters the key
        // handler's numbers checked further down, so it cannot be changed alone.
        p->config["msgbox_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n";
        p->config["msgbox_nav_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 AllowNavigation = 1 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

using Instance = cGUIDefaultMsgBoxInstance;
using MsgBoxLayerState = cGUIMsgBoxLayerBase::eState;

// Starts the GUI with the plain menu for each test; a test that needs navigation calls Start again
// with the other menu.
class MsgBoxLayerTest : public zzgui::MsgBoxLayerTestBase {
protected:
    void SetUp() override { Start("msgbox_menu.cfg"); }
    void TearDown() override
    {
        zzgui::MsgBoxLayerTestBase::TearDown();
        // The handler is set on the class and not on one layer, so it would otherwise carry over
        // into the next test.
        cGUIMsgBoxLayerBase::SetAVCHandler(nullptr);
    }
    // Fills in the packages and view size for the base's Start, which leaves tests to name only
    // the menu file.
    void Start(const char* file) { zzgui::MsgBoxLayerTestBase::Start(MsgBoxLayerPackages(), file, kWidth, kHeight); }

    // A standard box with the buttons (label, type) opened on channel 1.
    PlatformLib::PPtr<Instance> Open(std::initializer_list<std::pair<const char*, int>> buttons,
                                     bool backGives8 = false)
    {
        // The caller gets a counted reference of its own, so it can still read the result after
        // the layer has finished with the box.
        PlatformLib::PPtr<Instance> instance(new Instance);
        // The type is what the box reports as its result when the button is chosen: 0 for the
        // confirming button and 1 for the back button in these tests.
        for (const auto& [label, type] : buttons)
            instance->AddButton(Qv::PureString(label), type, 0);
        instance->m_BackGives8 = backGives8;
        // The second argument is the length, 13 characters, and must follow the text if that is
        // changed.
        instance->m_Text.set("Are you sure?", 13);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(instance.Get(), 1);
        return instance;
    }

};

TEST_F(MsgBoxLayerTest, ButtonCodesChooseByTypeAndTheSecondBackCodeTheLastButton)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, int>> buttons;
        bool backGives8;
        Qv::u32 code;
        int result; // -1: the box stays
    };
    // Confirm and back look for a button of their type, so back finds nothing on a lone confirming
    // button and the box stays. The second back code takes the last button whatever its type: 1
    // with two buttons, 0 with one. The back-gives-8 flag comes before that last-button rule,
    // turning the 0 into 8, but a real back button still wins over it for back.
    const Case cases[] = {
        {"confirm on two buttons", {{"MBOK", 0}, {"MBCANCEL", 1}}, false, GUI::GUI_BUTTON_CONFIRM, 0},
        {"back on two buttons", {{"MBOK", 0}, {"MBCANCEL", 1}}, false, GUI::GUI_BUTTON_BACK, 1},
        {"second back code on two buttons", {{"MBOK", 0}, {"MBCANCEL", 1}}, false, GUI::GUI_BUTTON_12, 1},
        {"back on one confirming button", {{"MBOK", 0}}, false, GUI::GUI_BUTTON_BACK, -1},
        {"second back code on one button", {{"MBOK", 0}}, false, GUI::GUI_BUTTON_12, 0},
        {"a direction", {{"MBOK", 0}, {"MBCANCEL", 1}}, false, GUI::GUI_BUTTON_LEFT, -1},
        {"back-gives-8 with the second back code", {{"MBOK", 0}}, true, GUI::GUI_BUTTON_12, 8},
        {"back-gives-8 with back", {{"MBOK", 0}}, true, GUI::GUI_BUTTON_BACK, 8},
        {"back-gives-8 yields to a back button", {{"MBOK", 0}, {"MBCANCEL", 1}}, true, GUI::GUI_BUTTON_BACK, 1},
        {"no buttons, second back code", {}, false, GUI::GUI_BUTTON_12, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformLib::PPtr<Instance> box = Open(c.buttons, c.backGives8);
        ASSERT_TRUE(UntilShown());
        // The box takes the button even if it has no use for it, so nothing below the box gets to
        // see a direction or an unanswered back.
        EXPECT_TRUE(m_Driver->sendButton(c.code));
        if (c.result < 0) {
            // A few frames give a late answer the chance to show; the box must still be open and
            // fully shown after them.
            m_Driver->frames(3);
            EXPECT_TRUE(box->m_Open);
            EXPECT_EQ(m_Layer->GetState(), MsgBoxLayerState::StateShown);
            // The box would stay up for ever without an answer, so the test closes it to let the
            // next case open its own.
            box->Close();
        } else {
            // The result is there as soon as the button is sent, before the box has animated out.
            // It is checked again after the end, so closing must not overwrite it.
            EXPECT_EQ(box->m_Result, c.result);
        }
        ASSERT_TRUE(UntilEnded(*box));
        // The instance has ended at this point; the layer is given two more frames to reach its
        // hidden state.
        m_Driver->frames(2);
        EXPECT_EQ(m_Layer->GetState(), MsgBoxLayerState::StateHidden);
        if (c.result >= 0) {
            EXPECT_EQ(box->m_Result, c.result);
        } else {
            EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultClosed);
        }
    }
}

TEST_F(MsgBoxLayerTest, InputWhileTheBoxAnimatesInIsSwallowed)
{
    PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
    // One frame starts the animation but does not finish it, which is the state this test needs;
    // the ASSERT guards that.
    m_Driver->frame();
    ASSERT_EQ(m_Layer->GetState(), MsgBoxLayerState::StateShowing);
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM));
    GUI::sButtonEventData key;
    // Key 5 is the confirm key, so it would answer the box if it were let through.
    key.m_Button = 5;
    EXPECT_TRUE(m_Layer->OnKeyEvent(key));
    GUI::sTouchEventData touch;
    touch.m_Type = GUI::sTouchEventData::End;
    EXPECT_TRUE(m_Layer->OnTouchEvent(touch));
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultNone);
    // Swallowed means dropped and not saved for later: once the box is fully shown it is still
    // open and without a result.
    ASSERT_TRUE(UntilShown());
    EXPECT_TRUE(box->m_Open);
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultNone);
    box->Close();
    ASSERT_TRUE(UntilEnded(*box));
}

TEST_F(MsgBoxLayerTest, KeysBecomeButtonCodes)
{
    // Keys 5 and 6 are confirm and back; 4 is dropped.
    const std::pair<Qv::u32, int> keys[] = {{5, 0}, {6, 1}, {4, -1}};
    // Key 4 is reported as taken like the other two but leaves the result at -1, so -1 must be the
    // value of a box without an answer.
    for (const auto& [key, result] : keys) {
        SCOPED_TRACE(key);
        PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
        ASSERT_TRUE(UntilShown());
        GUI::sButtonEventData event;
        event.m_Button = key;
        EXPECT_TRUE(m_Layer->OnKeyEvent(event));
        EXPECT_EQ(box->m_Result, result);
        if (result < 0)
            box->Close();
        ASSERT_TRUE(UntilEnded(*box));
    }
}

TEST_F(MsgBoxLayerTest, TapsOnAButtonChooseItAndOutsideTheWindowClose)
{
    {
        PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
        ASSERT_TRUE(UntilShown());
        // ButtonPoint gives the place of the button in the shown box, so it can be asked only once
        // the box has finished animating in. The second button is tapped first, so a tap that
        // always chose the first would fail at once.
        Tap(ButtonPoint(1));
        EXPECT_EQ(box->m_Result, 1);
        ASSERT_TRUE(UntilEnded(*box));
    }
    {
        PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
        ASSERT_TRUE(UntilShown());
        Tap(ButtonPoint(0));
        EXPECT_EQ(box->m_Result, 0);
        ASSERT_TRUE(UntilEnded(*box));
    }
    {
        PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
        ASSERT_TRUE(UntilShown());
        // Near the top left corner of the view: the shade, not the window.
        Tap(Qv::Point3_float{-1.9f, 1.4f, 0.0f});
        // A tap on the shade gives the same result as Close and none of the button types, so a
        // caller can tell it from cancel, which gives 1. The value must last until the box has
        // ended.
        EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultClosed);
        ASSERT_TRUE(UntilEnded(*box));
        EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultClosed);
    }
}

// The layout depends on the number of buttons: a lone one sits at x = 0, and a pair moves to
// either side. The same two button objects serve both boxes, so the second must be hidden for the
// first box and filled again for the next.
TEST_F(MsgBoxLayerTest, OneButtonStandsInTheMiddleAndTwoOnEitherSide)
{
    PlatformLib::PPtr<Instance> one = Open({{"MBOK", 0}});
    ASSERT_TRUE(UntilShown());
    const Qv::Point3_float middle = ButtonPoint(0);
    EXPECT_NEAR(middle.x, 0.0f, 0.01f);
    EXPECT_TRUE(m_Layer->GetButtons()[0].IsShown());
    EXPECT_FALSE(m_Layer->GetButtons()[1].IsShown());
    one->Close();
    ASSERT_TRUE(UntilEnded(*one));

    PlatformLib::PPtr<Instance> two = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
    ASSERT_TRUE(UntilShown());
    EXPECT_LT(ButtonPoint(0).x, -0.5f);
    EXPECT_GT(ButtonPoint(1).x, 0.5f);
    EXPECT_TRUE(m_Layer->GetButtons()[1].IsShown());
    EXPECT_EQ(m_Layer->GetButtons()[1].GetLabelKey(), Qv::PureString("MBCANCEL"));
    two->Close();
    ASSERT_TRUE(UntilEnded(*two));
}

TEST_F(MsgBoxLayerTest, ARevisionRefillsTheShownBox)
{
    PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}});
    ASSERT_TRUE(UntilShown());
    EXPECT_FALSE(m_Layer->GetButtons()[1].IsShown());
    // Changes the instance only. The layer compares the revision and does not look at the buttons,
    // so two frames pass without any effect.
    box->AddButton(Qv::PureString("MBCANCEL"), 1, 0);
    m_Driver->frames(2);
    // Not refilled until the revision changes.
    EXPECT_FALSE(m_Layer->GetButtons()[1].IsShown());
    // Whoever changes an open box has to raise the revision by hand, after the change; the next
    // frame then fills the buttons again.
    ++box->m_Revision;
    m_Driver->frame();
    EXPECT_TRUE(m_Layer->GetButtons()[1].IsShown());
    // The new button also answers and is not merely drawn: back finds its type 1, which the box
    // had no button for when it opened.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
    EXPECT_EQ(box->m_Result, 1);
    ASSERT_TRUE(UntilEnded(*box));
}

TEST_F(MsgBoxLayerTest, ACountdownButtonCannotBeTappedUntilItsTimeHasRunOut)
{
    PlatformLib::PPtr<Instance> box(new Instance);
    box->AddButton(Qv::PureString("MBOK"), 0, cGUIMsgBoxButton::StyleCountdown);
    // Half a second must outlast the box's opening, as the test still needs time left for the
    // first tap; the check of GetCountdown below makes sure of it.
    box->m_Buttons[0].countdown = 0.5f;
    box->m_Buttons[0].countdownKey.set(Qv::PureString("MBOK"));
    cGUIMsgBoxHandler::Get()->OpenMsgBox(box.Get(), 1);
    ASSERT_TRUE(UntilShown());
    const cGUIMsgBoxButton& button = m_Layer->GetButtons()[0];
    EXPECT_GT(button.GetCountdown(), 0.0f);
    // The tap lands on the button but is ignored while time is left, and it does not close the box
    // as a tap on the shade would.
    Tap(ButtonPoint(0));
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultNone);
    m_Driver->frames(40);
    // Compared with exactly zero: the countdown stops there and does not run on below it.
    EXPECT_EQ(button.GetCountdown(), 0.0f);
    Tap(ButtonPoint(0));
    EXPECT_EQ(box->m_Result, 0);
    ASSERT_TRUE(UntilEnded(*box));
}

TEST_F(MsgBoxLayerTest, TheLayerGivesBackWhatItTookWhileABoxWasUp)
{
    cZoruzozAVCHandler avc;
    cGUIMsgBoxLayerBase::SetAVCHandler(&avc);
    GUI::cGUIKeyboardEventDispatcher* keys = m_Driver->holder().GetKeyEventHandlersRoot();
    ASSERT_NE(keys, nullptr);
    // Counted before the box opens, so the test depends only on the one handler the layer adds and
    // not on how many the menu has.
    const int handlers = keys->GetCount();
    PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}});
    m_Driver->frame();
    EXPECT_TRUE(m_Layer->IsActive());
    // A count and not a flag, so what the layer takes when a box comes up it must give back
    // exactly once when the box goes.
    EXPECT_EQ(avc.GetDisableCount(), 1);
    EXPECT_EQ(keys->GetCount(), handlers + 1);
    // Priority 232 and id 234 less the layer's priority of 100.
    EXPECT_EQ(m_Layer->GetKeyHandler().GetPriority(), Qv::s8(132));
    // Both numbers are kept in signed eight bits: 234 - 100 = 134 is stored as -122, and the
    // priority's 132 as -124. The cast on the expected value makes it wrap in the same way.
    EXPECT_EQ(m_Layer->GetKeyHandler().GetId(), Qv::s8(134));
    EXPECT_TRUE(cGUIMsgBoxHandler::Get()->IsActive());
    box->Close();
    ASSERT_TRUE(UntilEnded(*box));
    // With the last box gone everything has been undone: the layer is inactive, the disable count
    // is 0, the key handler is removed and the message-box handler is idle.
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_EQ(avc.GetDisableCount(), 0);
    EXPECT_EQ(keys->GetCount(), handlers);
    EXPECT_FALSE(cGUIMsgBoxHandler::Get()->IsActive());
}

TEST_F(MsgBoxLayerTest, WithNavigationTheFirstButtonHasTheFocusAndArrowsMoveIt)
{
    // SetUp has already started the plain menu; this starts the one with AllowNavigation set, and
    // it must come before the first box is opened.
    Start("msgbox_nav_menu.cfg");
    PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}, {"MBCANCEL", 1}});
    ASSERT_TRUE(UntilShown());
    // The focus is on the first button and shown before any key: the
    // confirm key answers the focused button.
    EXPECT_EQ(m_Layer->m_NavigationLayout.GetFocusedNode(), &m_Layer->GetButtons()[0].GetNavNode());
    EXPECT_TRUE(m_Layer->m_NavigationLayout.IsFocusShown());
    EXPECT_TRUE(m_Layer->GetButtons()[0].IsFocused());
    // Without navigation a direction does nothing to a box; here it moves the focus, which leaves
    // the first button as it enters the second.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_RIGHT));
    EXPECT_TRUE(m_Layer->GetButtons()[1].IsFocused());
    EXPECT_FALSE(m_Layer->GetButtons()[0].IsFocused());
    // Confirm now answers the focused button and gives 1. In the plain menu the same code looks
    // for type 0 and would give 0.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM));
    EXPECT_EQ(box->m_Result, 1);
    ASSERT_TRUE(UntilEnded(*box));
}

TEST_F(MsgBoxLayerTest, AnOrientationChangeKeepsTheOneMovieAndItsBox)
{
    PlatformLib::PPtr<Instance> box = Open({{"MBOK", 0}});
    ASSERT_TRUE(UntilShown());
    // Remembered to compare the pointer after the turn: an equal pointer means that the movie was
    // kept and not swapped for another.
    cGUIQVMovie* movie = m_Layer->GetCurrentMovie();
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(m_Layer->GetCurrentCamera(), nullptr);
    EXPECT_EQ(m_Layer->GetCurrentCamera(), &m_Layer->m_RenderCamera.GetPerspectiveCamera());
    m_Driver->setOrientation(1);
    // Several frames, so that a swap of movie or camera that is delayed or animated would also be
    // seen.
    m_Driver->frames(10);
    EXPECT_EQ(m_Layer->GetCurrentMovie(), movie);
    EXPECT_TRUE(movie->IsShown());
    EXPECT_EQ(m_Layer->GetCurrentCamera(), &m_Layer->m_RenderCamera.GetPerspectiveCamera());
    EXPECT_EQ(m_Layer->GetState(), MsgBoxLayerState::StateShown);
    // The box must still work after the turn and not just look shown, so it is answered in the
    // usual way.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM));
    EXPECT_EQ(box->m_Result, 0);
    ASSERT_TRUE(UntilEnded(*box));
}

TEST_F(MsgBoxLayerTest, AListInstanceShowsItsTextAsAList)
{
    PlatformLib::PPtr<cGUIMsgBoxListInstance> list(new cGUIMsgBoxListInstance);
    // Three words with two line breaks, 4 + 4 + 5 = 13 units, which is the length given to set and
    // the reason for the three lines expected below.
    static const Qv::u16 lines[] = {'O', 'n', 'e', '\n', 'T', 'w', 'o', '\n', 'T', 'h', 'r', 'e', 'e'};
    list->m_Text.set(lines, 13);
    list->AddButton(Qv::PureString("MBOK"), 0, 0);
    cGUIMsgBoxHandler::Get()->OpenMsgBox(list.Get(), 1);
    ASSERT_TRUE(UntilShown());
    // AsText gives null if the node holds no text, so it is checked before the text is used.
    cRenderableTextObject* text = m_Layer->GetMsg().AsText();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->HasText());
    EXPECT_EQ(text->GetTextInfo().m_LineCount, 3);
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM));
    EXPECT_EQ(list->m_Result, 0);
    ASSERT_TRUE(UntilEnded(*list));
}

// The texts of the standard buttons, the wait box and the table's two
// warnings are in the program's string table.
TEST(MsgBoxTexts, TheProgramsStringTableKnowsTheBoxesKeys)
{
    // The data path is set before the string table is created, so the table is made with the
    // program's own data in place; it is emptied again at the end for the tests that follow.
    gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
    StringTable::createInstance();
    for (const char* key : {"MBOK", "MBCANCEL", "PLEASEWAIT", "NOT_FACTORY_SETTINGS_POPUP", "OPERATOR_MENU",
                            "ACHIEVEMENT_NOT_ACCESSIBLE_GAMECENTER"})
        EXPECT_NE(StringTable::sInstance->getIndex(Qv::PureString(key)), -1) << key;
    // The table is a single shared instance, so it is destroyed here and later tests can create
    // their own.
    StringTable::destroyInstance();
    gApplet.SetGameDataPath(Qv::PureString());
}

// The program's own "layers.cfg" holds both layers, built from its own
// packages; the message-box layer shows its one movie.
TEST(MsgBoxDefaultLayers, TheProgramsDefaultLayersHoldTheMessageBoxAndPopupLayers)
{
    // The shell comes first and outlives the holder's layers, which are destroyed explicitly at
    // the end of the test.
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cTOVDefaultLayersHolder& holder = shell.holder().GetDefaultLayersHolder();
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    holder.addTo(load);
    holder.initialize(upload);
    holder.postInitialize();
    // Found by class and not by name, so this also proves that the configuration names the
    // message-box class itself.
    Qv::SharedPointer<cGUIMsgBoxLayer> box = holder.FindLayer<cGUIMsgBoxLayer>();
    ASSERT_NE(box.get(), nullptr);
    ASSERT_NE(box->GetCurrentMovie(), nullptr);
    EXPECT_TRUE(box->GetCurrentMovie()->IsLoaded());
    const Qv::PureString path = box->GetCurrentMovie()->GetPath();
    // Searches within the path, so the directory in front of the file name does not matter.
    EXPECT_NE(std::string(path.chars(), size_t(path.length())).find("msgbox_screen.cfg"), std::string::npos);
    EXPECT_TRUE(box->GetMsg().IsValid());
    EXPECT_TRUE(box->GetWindowArea().IsValid());
    EXPECT_TRUE(box->m_AllowNavigation) << "the arrows move the focus between the buttons";
    EXPECT_NE(holder.FindLayer<cGUIPopupScreenLayer>().get(), nullptr);
    // A later place in the GUI's layer list means further up, so the message boxes need the
    // greater index.
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qv::PureString("MsgBox")) > GUI::gGUI.FindGUILayer(Qv::PureString("PopupScreens")), true)
        << "the boxes above the popups";
    holder.destroy();
}

} // namespace
