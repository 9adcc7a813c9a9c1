// The progress popup on the popup layer with the program's own movie
// ("progress_popup.cfg"): the percentage text, the bar posed at the
// fraction of its animation, settings given before and while it shows, the
// cancel button coming and going with the cancel key, and cancelling with
// and without a callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/ProgressWaitPopupScreen.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "base/qvstring.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"

namespace {

// Builds the packages on the first call and hands the same object to every later one. The pointer
// is never deleted, so the returned reference stays valid for each test's driver until the process
// ends.
zzgui::GuiPackages& ProgressPopupPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        zzgui::addProgramGui(*p, gui);
        Qv::String bytes;
        // The movie is read out of the program's own pack, the part after the bar naming the
        // entry, so the tests run against the nodes and animation that the program ships.
        Qv::ereadWholeFile(*Qv::fileSystem,
                           Qv::PureString((std::string(ZZ_PROGRAM_DATA_DIR) + "gui_cfg.qvp|progress_popup.cfg").c_str()),
                           bytes);
        // An EXPECT lets the setup go on, so an unread movie shows up here first and then as
        // failing tests later.
        EXPECT_GT(bytes.length(), 0);
        p->config["progress_popup.cfg"] = std::string(bytes.chars(), size_t(bytes.length()));
        // The screen's name has to equal the m_ScreenName that the instance sets itself, and
        // Popup() looks it up by the same text. Movie and MovieP both name the one configuration
        // written above.
        p->config["progress_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
            "  ProgressPopupScreen = { Handler = cProgressWaitPopupScreen Movie = progress_popup.cfg "
            "MovieP = progress_popup.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

using Instance = cProgressWaitMBoxInstance;

// Each test gets a fresh driver and menu over the shared packages. A fatal failure in SetUp skips
// the test body but still runs TearDown.
class ProgressWaitPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(ProgressPopupPackages());
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("progress_menu.cfg")));
        ASSERT_TRUE(m_Driver->start(menu));
        // The layer is looked up by name once the driver has started with the menu. The cast also
        // checks that the configuration produced the real popup layer class.
        m_Layer = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        // Open boxes are ended while the driver still exists, because ending them needs it; only
        // then is it dropped.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
    }

    // Opens the instance and runs frames until its popup is fully shown.
    bool Open(Instance& instance)
    {
        // The handler gets a plain pointer, while the calling test keeps its own PPtr and can
        // still read the instance after the box has ended.
        cGUIMsgBoxHandler::Get()->OpenMsgBox(&instance, 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    bool UntilEnded(const Instance& instance) { return zzgui::untilBoxEnded(*m_Driver, instance); }
    cProgressWaitPopupScreen* Popup() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("ProgressPopupScreen"));
        return screen ? dynamic_cast<cProgressWaitPopupScreen*>(screen->GetHandler()) : nullptr;
    }
    // Gives -1 when the node has no animation player, a value that no expected bar position comes
    // near. The popup screen must exist, as its pointer is not checked.
    float BarTime() const
    {
        cGameGUIQVAnim* bar = Popup()->GetProgressAnimNode().AsAnim();
        return bar ? bar->GetTime() : -1.0f;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
};

} // namespace

TEST(ProgressWaitPercent, TheProgressIsShownInWholePercentRoundedToTheNearest)
{
    // Halves go up: 0.425 is 42.5 percent and gives 43, 0.995 gives 100, while 0.004 is 0.4
    // percent and gives 0. Values outside 0 to 1 are not clamped, hence 150% and -20%. 1e30 is
    // beyond any integer type and is expected as 0%.
    const struct {
        float progress;
        const char* text;
    } cases[] = {{0.0f, "0%"},      {1.0f, "100%"},     {0.425f, "43%"},   {0.004f, "0%"},
                 {0.995f, "100%"},  {1.5f, "150%"},     {-0.2f, "-20%"},   {1e30f, "0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(zzgui::asciiOf(cProgressWaitPopupScreen::PercentText(c.progress)), c.text) << c.progress;
}

TEST(ProgressWaitInstance, ItIsAPopupOfItsScreenAndCutsLongKeys)
{
    // Title and cancel keys are both cut at 64 characters; 70 is well over the limit and the 65
    // used below is just one over.
    PlatformLib::PPtr<Instance> instance(new Instance(Qv::PureString(std::string(70, 'T').c_str())));
    EXPECT_EQ(instance->m_ScreenName, Qv::PureString("ProgressPopupScreen"));
    EXPECT_EQ(instance->m_ActivationValue, 128);
    EXPECT_EQ(instance->m_Priority, 100);
    EXPECT_EQ(instance->m_Progress, 0.0f);
    EXPECT_EQ(instance->m_TitleKey.length(), 64);
    instance->SetCancelable(Qv::PureString(std::string(65, 'C').c_str()), Instance::CancelCallback());
    EXPECT_EQ(instance->m_CancelKey.length(), 64);
    EXPECT_EQ(instance->m_Screen, nullptr);
}

TEST_F(ProgressWaitPopupTest, SettingsMadeBeforeItShowsAreAppliedAndLaterOnesAtOnce)
{
    PlatformLib::PPtr<Instance> instance(new Instance(Qv::PureString("PROGRESS_SAMPLE_TITLE")));
    // No screen is attached yet, so the instance has to keep the value and pass it on when the
    // popup comes up.
    instance->UpdateProgress(0.425f);
    ASSERT_TRUE(Open(*instance));
    cProgressWaitPopupScreen* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetInstance(), instance.Get());
    EXPECT_EQ(instance->m_Screen, popup);
    EXPECT_TRUE(popup->GetTitleNode().IsValid());
    EXPECT_TRUE(popup->GetProgressTextNode().IsValid());
    EXPECT_NEAR(BarTime(), 0.425f, 1e-4f) << "the bar at the fraction of its one-second animation";
    ASSERT_NE(popup->GetCancelButton(), nullptr);
    EXPECT_FALSE(popup->GetCancelButton()->IsActive()) << "not cancelable";

    // No frame runs between the setting and the check, so the attached screen must be updated
    // within the call itself. The same holds for the cancel button below.
    instance->UpdateProgress(1.0f);
    EXPECT_NEAR(BarTime(), 1.0f, 1e-4f);
    instance->SetCancelable(Qv::PureString("MBCANCEL"), Instance::CancelCallback());
    EXPECT_TRUE(popup->GetCancelButton()->IsActive());
    EXPECT_EQ(popup->GetCancelButton()->GetCaptionKey(), Qv::PureString("MBCANCEL"));
    // An empty key takes the button away at once.
    instance->SetCancelable(Qv::PureString(""), Instance::CancelCallback());
    EXPECT_FALSE(popup->GetCancelButton()->IsActive());
}

namespace {
// Remembers which instance the callback was given; it stays null if the callback is never called.
struct CancelRecord {
    void OnCancel(cGUIMsgBoxInstance* instance) { cancelled = instance; }
    cGUIMsgBoxInstance* cancelled = nullptr;
};
} // namespace

TEST_F(ProgressWaitPopupTest, CancelCallsTheCallbackWhenThereIsOneAndClosesWithZero)
{
    for (bool withCallback : {false, true}) {
        // Declared before the instance, so it is destroyed after it and the pointer bound into the
        // callback stays valid for the instance's owner here.
        CancelRecord record;
        PlatformLib::PPtr<Instance> instance(new Instance(Qv::PureString("PROGRESS_SAMPLE_TITLE")));
        instance->SetCancelable(Qv::PureString("MBCANCEL"),
                                withCallback ? Instance::CancelCallback::create<&CancelRecord::OnCancel>(&record)
                                             : Instance::CancelCallback());
        ASSERT_TRUE(Open(*instance)) << withCallback;
        cProgressWaitPopupScreen* popup = Popup();
        EXPECT_TRUE(popup->GetCancelButton()->IsActive()) << withCallback;
        // Another component's press, or a focus, does nothing.
        popup->GetComponentGroup()->OnComponentEvent(1, cProgressWaitPopupScreen::CancelId);
        // Event 0 with the cancel id is what cancels, as used below. The two calls here each
        // change one half of that pair, and the box must stay open after both.
        popup->GetComponentGroup()->OnComponentEvent(0, 5);
        EXPECT_TRUE(instance->m_Open) << withCallback;
        popup->GetComponentGroup()->OnComponentEvent(0, cProgressWaitPopupScreen::CancelId);
        // Checked before another frame runs, so the callback has to be called during the event.
        // Without one the record must still be null.
        EXPECT_EQ(record.cancelled, withCallback ? instance.Get() : nullptr);
        // Closing takes frames, and the next round opens a new instance on the same screen, so
        // this one must have ended first.
        ASSERT_TRUE(UntilEnded(*instance)) << withCallback;
        EXPECT_EQ(instance->m_Result, 0) << withCallback;
        EXPECT_EQ(instance->m_Screen, nullptr) << "the screen let go";
    }
}
