// The factory warning on the sample table: with an adjustment away from its
// factory choice the table shows the warning once as it starts, with "MBOK"
// and "OPERATOR_MENU"; the program's own player confirms the shown box after
// a second and then plays its one-player game without a second warning;
// "OPERATOR_MENU" opens the table's operator menu. The boxes are shown by a
// fake message-box layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/WYN.h"
#include "base/system.h"
#include "headless_game.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "support/msgbox/msgboxfake.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"

namespace {

class SampleFactoryWarning : public MsgBoxFixture {
public:
    using MsgBoxFixture::Frame;
};

// Runs the sample table with one adjustment away from its factory choice
// until the warning shows; then answers it with the button and plays on
// for five seconds.
void RunWarning(SampleFactoryWarning& boxes, cFakeMsgBoxLayer& layer, int button, bool& gameStarted, int& menuMode,
                int& confirmed, std::vector<std::string>& shownBox, std::vector<std::string>& later)
{
    zztest::gl::HeadlessContext gl{64, 32};
    ASSERT_TRUE(gl.ok());
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &gl.context());
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        ASSERT_NE(host.operatorMenu, nullptr);
        auto settings = host.GetTypeManager().GetIterator("Setting");
        FRTarget* node = nullptr;
        Setting* changed = nullptr;
        while (!changed && settings.GetNext(node))
            if (!node->IsInstanceOf("FreeSetting"))
                changed = static_cast<Setting*>(node);
        ASSERT_NE(changed, nullptr);
        const int factory = static_cast<int>(changed->PresetOf(Setting::kNormalFactory));
        changed->Set(factory == 0 ? 1 : 0);
        // The choice is stored for the table's next runs: the factory one
        // goes back before the table goes, also when a check stops the run.
        struct FactoryAgain {
            Setting& setting;
            int choice;
            ~FactoryAgain() { setting.Set(choice); }
        } factoryAgain{*changed, factory};
        ASSERT_FALSE(host.operatorMenu->IsFactorySettings());

        zztest::ScriptedInput input;
        HeadlessGame game(kHeadlessGameStartFrame, report, input.desktop());
        const float dt = 1.0f / 60.0f;
        int frame = 0;
        auto runTo = [&](int last) {
            while (frame < last) {
                ++frame;
                input.step(dt);
                flow.process(dt);
                game.step(host, frame, float(frame) * dt);
                boxes.Frame(dt);
            }
        };
        while (!layer.m_Shown && frame < 600)
            runTo(frame + 1);
        ASSERT_TRUE(layer.m_Shown);
        shownBox.push_back(layer.m_Text);
        shownBox.insert(shownBox.end(), layer.m_Buttons.begin(), layer.m_Buttons.end());
        msgboxtest::TakeTrace();
        // The player reads it for a second, then presses Enter; the layer
        // takes the button.
        runTo(frame + 62);
        confirmed = game.boxesConfirmed();
        layer.Answer(button);
        runTo(frame + 300);
        later = msgboxtest::TakeTrace();
        gameStarted = host.GetPlayTable()->gameStarted;
        menuMode = host.GetPlayTable()->m_operatorMenuMode;
    }
    std::fclose(report);
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
}

TEST_F(SampleFactoryWarning, ConfirmedOnceThePlayersGameStarts)
{
    bool started = false;
    int mode = -1, confirmed = 0;
    std::vector<std::string> shown, later;
    RunWarning(*this, *m_Layer, 0, started, mode, confirmed, shown, later);
    EXPECT_EQ(shown, (std::vector<std::string>{"NOT_FACTORY_SETTINGS_POPUP", "MBOK:0", "OPERATOR_MENU:1"}));
    EXPECT_EQ(confirmed, 1);
    // Hidden, and not shown again when the one-player game starts.
    EXPECT_EQ(later, (std::vector<std::string>{"hide box 0"}));
    EXPECT_TRUE(started);
    EXPECT_EQ(mode, 0);
}

TEST_F(SampleFactoryWarning, TheOperatorMenuButtonOpensTheMenu)
{
    bool started = false;
    int mode = -1, confirmed = 0;
    std::vector<std::string> shown, later;
    RunWarning(*this, *m_Layer, 1, started, mode, confirmed, shown, later);
    EXPECT_EQ(later, (std::vector<std::string>{"hide box 1"}));
    EXPECT_EQ(mode, 1);
}

} // namespace
