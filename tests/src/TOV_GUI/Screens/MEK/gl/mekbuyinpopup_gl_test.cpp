// The continue offer with challenges and the pre-game booster selection as
// the program binds them (its layer configuration and built content, its
// string table), drawn headless against reference images: the offer on a
// running game with three challenges to list - the beaten own record and
// the two greatest open ones - and the countdown at 30; the selection of a
// table with its three tiles in the three states, one with a count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKBoosterComponent.h"
#include "TOV_GUI/Screens/MEK/MEKBuyInPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKPrepSinglePlayPopupScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/logcapture.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenlayout.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace zzmekbuyingl {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// Gives the file's bytes exactly as stored, or an empty string if it can't be opened.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's layer-configuration entry that starts with the key, up to
// the line that closes its braces.
std::string ProgramEntry(const std::string& key)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    std::string line;
    std::string entry;
    int depth = 0;
    while (std::getline(in, line)) {
        // Lines are skipped until one begins with the key; searching backwards from position 0 can
        // match at the start of the line and nowhere else. The added space stops a longer name
        // from matching. Once the entry has begun, every line is taken.
        if (entry.empty() && line.rfind(key + " ", 0) != 0)
            continue;
        entry += line + "\n";
        // Counts open braces across lines. "X = { A = 1" leaves a depth of 1, and "  B = { C = 2 }
        // }" then goes 2, 1, 0, which ends the entry. An entry that fits on one line returns at
        // once. Braces inside quoted text are counted as well.
        for (char c : line)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth == 0)
            return entry;
    }
    // Reached at the end of the file, when the key wasn't found or its braces didn't close. The
    // test fails, but the text gathered so far is still returned so that the caller can go on.
    ADD_FAILURE() << "no " << key << " in the program's layers.cfg";
    return entry;
}

// Put together once, on the first call, and shared by both tests. One menu holds both popup
// bindings, so each test chooses its screen by the message box it opens.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        // These two movies are stored after the built content, so the source versions replace
        // entries of the same name.
        for (const char* movie : {"mek_buyin_popup.cfg", "prep_single_popup.cfg"})
            p->config[movie] = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "configs/" + movie);
        // The camera's name has to equal the Camera setting of the popup layer below.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // The popup layer over a plain backdrop with the program's binding.
        p->config["mek_buyin_gl_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg }\n" +
            ProgramEntry("PopupScreens.MEKBuyInPopupScreen") + ProgramEntry("PopupScreens.PrepareSinglePlayScreen");
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// An empty list gives an empty string, so a test can compare with "" and have every unexpected
// line printed, one per row, when it fails.
std::string Listed(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return all;
}

// A single game with a competition record.
class ChallengeGame : public cRunningTableGame {
public:
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    // Lower than each open challenge the test enters, the smallest being 150,000, so none of them
    // is already beaten by the running score.
    long long GetRunningGameScore() const override { return 120000; }
    // Hands out the address of the member, so entries added later are seen through the same
    // pointer, which is good for as long as the game object lives.
    const cCompetitionStat* GetRunningCompetitionStat() const override { return &stat; }
    // Fills one slot and leaves the others alone; the index isn't checked against the size of the
    // array. The name's length is counted in bytes without the closing zero. A beaten entry gets
    // list 1, an open one 0, and present marks the slot as used.
    void Entry(int index, const char* name, Qv::s64 value, bool beaten)
    {
        cCompetitionStat::sEntry& e = stat.m_Entries[index];
        e.name.setAsUtf8(name, Qv::s32(std::char_traits<char>::length(name)));
        e.value = value;
        e.list = beaten ? 1 : 0;
        e.present = 1;
    }
    cCompetitionStat stat;
};

// Start brings up the menu and Show opens one box in it; TearDown closes that box and undoes the
// global state. The running game is registered for both tests.
class MEKBuyInDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two literals are joined at compile time, so the macro must be a string literal that
        // ends in a slash.
        gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
        StringTable::createInstance();
        userProfile.setDefaultValues();
        // The global holds a plain pointer to a member of the fixture, which is why TearDown sets
        // it back to null before the fixture is destroyed.
        cRunningTableGame::Set(&m_Game);
    }
    void TearDown() override
    {
        // The test's own box is closed first, then endAllBoxes runs the rest out while the driver
        // can still draw frames. m_Instance is null if the test was skipped before Show.
        if (m_Instance)
            cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Instance.Get());
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        // Cleared after the driver is gone, so popups that ask for the running game while closing
        // still find it.
        cRunningTableGame::Set(nullptr);
        Qv::bitmapRepository.cleanup();
        StringTable::destroyInstance();
        userProfile.setDefaultValues();
    }

    // The menu started; the popup layer, or null.
    cGUIPopupScreenLayer* Start()
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 640, 480, false, true);
        // Null can also come from the cast at the end of this method. The tests tell the two apart
        // by asking the driver: not ok means skip, ok with a null layer means failure.
        if (!m_Driver->ok())
            return nullptr;
        auto* menu = new zzgui::TestMenuObject;
        EXPECT_TRUE(menu->CreateFrom(Qv::PureString("mek_buyin_gl_menu.cfg")));
        EXPECT_TRUE(m_Driver->start(menu));
        m_Driver->frames(2);
        return dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
    }
    // The instance opened and shown, its window's clip ended; the screen.
    GUI::cGUIScreen* Show(cGUIPopupScreenLayer& layer, cGUIMsgBoxInstance* instance)
    {
        // The callers pass a freshly created instance, and this reference keeps it alive, so a raw
        // pointer to it stays usable for the whole test and TearDown can close it.
        m_Instance = instance;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(instance, 0);
        // The layer has no current screen until the box has opened, hence the null test before the
        // state is asked for. After 120 frames the loop gives up, and the caller checks what is
        // returned.
        for (int i = 0; i < 120 && !(layer.GetCurrentScreen() &&
                                     layer.GetCurrentScreen()->GetState() == GUI::cGUIScreen::StateActive);
             ++i)
            m_Driver->frame();
        m_Driver->frames(40);
        return layer.GetCurrentScreen();
    }

    // Declared first and so destroyed last, after the driver and the instance that may refer to
    // it.
    ChallengeGame m_Game;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Instance;
};

TEST_F(MEKBuyInDrawing, ThreeChallengeRowsUnderTheQuestionWithTheCountdown)
{
    // Created before Start, so that warnings from loading the menu are caught as well as those
    // from showing the popup.
    zztest::LogCapture log(GUI::log_gui);
    cGUIPopupScreenLayer* layer = Start();
    if (!m_Driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(layer, nullptr);
    // One beaten and four open entries, in scattered slots and not sorted by value. Three rows are
    // expected: the beaten best, then the two greatest open ones, 480,000 and 300,000. The entries
    // of 150,000 and 200,000 stay out. They are entered before the popup opens.
    m_Game.Entry(2, "Your all-time best", 900000, true);
    m_Game.Entry(0, "Beat Ada: 150,000", 150000, false);
    m_Game.Entry(4, "Beat Bela: 480,000", 480000, false);
    m_Game.Entry(7, "Beat Cili: 300,000", 300000, false);
    m_Game.Entry(9, "Beat Dora: 200,000", 200000, false);
    auto* offer = new cMEKBuyInMBoxInstance(2);
    // The timer is switched on before the box is shown, so it runs down during the frames that
    // Show needs. That is why the time is set a second time below.
    offer->m_TimerEnabled = 1;
    offer->m_RemainingTime = 30.0f;
    GUI::cGUIScreen* screen = Show(*layer, offer);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetName(), Qv::PureString("MEKBuyInPopupScreen"));
    auto* popup = dynamic_cast<cMEKBuyInPopupScreen*>(screen->GetHandler());
    ASSERT_NE(popup, nullptr);
    // The countdown set back to a full 30.
    offer->m_RemainingTime = 30.0f;
    // The frames pass with a time step of zero: the counter is drawn afresh but doesn't tick, so
    // the picture shows 30 on any machine.
    m_Driver->frames(2, 0.0f);
    // "30" has two characters; an empty counter or one with a fraction would be caught here,
    // before the picture is compared.
    EXPECT_EQ(popup->GetCounterText().length(), 2);
    EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*screen->GetMovie())), "");
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "mek_buyin_popup_rows"));
    EXPECT_EQ(Listed(log.linesAtLeast(Qv::LogWarning)), "") << "our own content";
}

TEST_F(MEKBuyInDrawing, TheSelectionShowsTheTableAndItsTilesInEachState)
{
    // The table list is global, so it is copied here and put back both on the skip path and at the
    // end.
    const Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> saved = gTableInfoHolder.entries;
    gTableInfoHolder.entries.removeAll();
    // The number 2 is the one the message box is created with below, which ties the popup to this
    // entry. The list is emptied first, so no other table can be picked.
    Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(2));
    entry->hasLocalData = true;
    // The second argument is the length of the text: 16 characters here and 46 for the
    // description. Both have to follow any change to the wording.
    entry->local.name.set("Kingdom of Rings", 16);
    entry->local.description.set("Three rings, one dragon and a castle to storm.", 46);
    gTableInfoHolder.entries.add(entry);
    zztest::LogCapture log(GUI::log_gui);
    cGUIPopupScreenLayer* layer = Start();
    if (!m_Driver->ok()) {
        // The skip leaves the test at once, so the list has to be restored before it.
        gTableInfoHolder.entries = saved;
        GTEST_SKIP() << "no OpenGL ES context";
    }
    ASSERT_NE(layer, nullptr);
    GUI::cGUIScreen* screen = Show(*layer, new cMEKPrepareSinglePlayMBoxInstance(2));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetName(), Qv::PureString("PrepareSinglePlayScreen"));
    GUI::cGUIComponentGroup& group = screen->GetComponentGroup();
    // The tiles have consecutive ids counted from FirstBoosterId. The cast gives null if there is
    // no component under the id or it is of another class.
    const auto tile = [&group](int n) {
        const int id = cMEKPrepSinglePlayPopupScreen::FirstBoosterId + n;
        return dynamic_cast<cMEKBoosterComponent*>(group.GetComponent(id));
    };
    // Checks the last of the three tiles, which is then left as the popup set it up, so the
    // picture has its initial state beside the two set below.
    ASSERT_NE(tile(2), nullptr);
    tile(0)->SetState(cMEKBoosterComponent::StateAdd);
    // Type and count are given before the state, so the chosen state is the last thing set on this
    // tile. The 3 is the one count in the picture.
    tile(1)->SetupBooster(cMEKBoosterComponent::TypeBuyIn, 3);
    tile(1)->SetState(cMEKBoosterComponent::StateChosen);
    // The tiles were changed after the popup had settled, so two more frames are needed for the
    // changes to reach the screenshot.
    m_Driver->frames(2);
    EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*screen->GetMovie())), "");
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "prep_single_popup_tiles"));
    EXPECT_EQ(Listed(log.linesAtLeast(Qv::LogWarning)), "") << "our own content";
    gTableInfoHolder.entries = saved;
}

} // namespace zzmekbuyingl
