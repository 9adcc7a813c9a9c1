// The pre-game booster selection on the popup layer with the program's own
// movie and binding ("prep_single_popup.cfg", three configured tiles): the
// texts of the chosen table, the tiles' counts, state marks, tooltip and
// focus, and Play and Back answering whatever the tiles show.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKBoosterComponent.h"
#include "TOV_GUI/Screens/MEK/MEKPrepSinglePlayPopupScreen.h"
#include "producttestkit.h"
#include "sfx_manager.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "table_info_holder.h"

namespace mekprepsingletest {

using Popup = cMEKPrepSinglePlayPopupScreen;
using zzgui::asciiOf;

// The program's layer-configuration entry that starts with the key, up to
// the line that closes its braces.
std::string ProgramEntry(const std::string& key)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    std::string line;
    std::string entry;
    int depth = 0;
    while (std::getline(in, line)) {
        // The key must stand at the very start of the line, and the added space keeps a longer key
        // with the same beginning from matching. Once the entry has begun, each following line is
        // taken as it is.
        if (entry.empty() && line.rfind(key + " ", 0) != 0)
            continue;
        entry += line + "\n";
        // Braces count wherever they stand, even inside quoted text. A one-line entry returns to 0
        // at once. The opening brace has to be on the key's own line: with depth still 0 after it,
        // that line alone would be returned.
        for (char c : line)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth == 0)
            return entry;
    }
    // Reached when the key was not found or its braces did not balance before the end of the file.
    // The failure is non-fatal, so the caller goes on with an empty or partial entry.
    ADD_FAILURE() << "no " << key << " in the program's layers.cfg";
    return entry;
}

// Builds the packages on the first call and returns the same object afterwards, so the tests share
// one set and must not change it. A failure while building is reported only in the test that
// happened to call first.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        p->config["prep_single_popup.cfg"] = zzgui::packedConfig(gui, "prep_single_popup.cfg");
        // The popup layer configured below asks for Cam_GUI, so the backdrop model has to carry a
        // camera of that name.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // Two layers written here plus the popup's own entry copied from the program's
        // configuration, so the tests run against the real screen settings.
        p->config["prep_single_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
                                            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
                                            "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n" +
                                            ProgramEntry("PopupScreens.PrepareSinglePlayScreen");
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

Qv::Ucs2 Text(const char* ascii)
{
    Qv::Ucs2 out;
    out.set(ascii, Qv::s32(std::char_traits<char>::length(ascii)));
    return out;
}

// The sounds played, by sample name.
class RecordingSounds : public SfxManager {
public:
    // The recorder is the current manager for exactly its own lifetime, so sounds have to be
    // registered while it exists.
    RecordingSounds() { SfxManager::setCurrent(this); }
    ~RecordingSounds() override
    {
        // The manager is withdrawn while the voices, members of this object, are still alive.
        SfxManager::setCurrent(nullptr);
        for (SfxSourceVoiceNode& v : voices)
            v.voice.m_playing = 0;
    }
    int addWave(const Qv::PureString& name, int, int) override
    {
        // The returned handle is the index of the name, starting at 0, which is how play() finds
        // the name again.
        names.emplace_back(name.chars(), size_t(name.length()));
        return int(names.size()) - 1;
    }
    SfxInstance play(Sfx wave, float, int, bool) override
    {
        // A handle outside the registered range is recorded as "-", so an unexpected play still
        // shows in the list.
        plays.push_back(wave >= 0 && wave < int(names.size()) ? names[size_t(wave)] : "-");
        // The size is taken after the push, so the first play uses voice 1, the fourth voice 0,
        // and the fifth takes voice 1 again.
        SfxSourceVoiceNode& v = voices[plays.size() % 4];
        v.voice.m_playing = 1;
        return SfxInstance(&v);
    }
    std::vector<std::string> names;
    std::vector<std::string> plays;
    SfxSourceVoiceNode voices[4];
};

// Collects component events in order of arrival, as pairs of event number and component id; it
// stands in for the popup as the group's listener.
struct Events {
    std::vector<std::pair<int, int>> seen;
    void On(int event, int id) { seen.emplace_back(event, id); }
};

// Each test gets a fresh driver and popup layer over the shared packages, and a table catalogue
// reduced to one known entry. The global catalogue is set aside in SetUp and put back in TearDown.
class MEKPrepSingleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        m_Saved = gTableInfoHolder.entries;
        gTableInfoHolder.entries.removeAll();
        // Id 2 is also the default of Open(), so a plain Open() finds these texts.
        Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(2));
        entry->hasLocalData = true;
        entry->local.name = Text("Kor Table");
        entry->local.description = Text("Dragons and gold");
        gTableInfoHolder.entries.add(entry);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, "prep_single_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        // The message-box channels start working.
        m_Driver->frames(2);
    }
    void TearDown() override
    {
        // Open boxes are ended while the driver still exists, and the catalogue is restored only
        // once the driver is gone.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        gTableInfoHolder.entries = m_Saved;
    }
    // Opens the popup through the message-box handler with a new instance, so no result is left
    // over from an earlier opening. True only if the popup appeared, its handler has the expected
    // type and it carries the requested table id. End the previous box before calling again.
    bool Open(int table = 2)
    {
        m_Instance = new cMEKPrepareSinglePlayMBoxInstance(table);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer) && Screen() && Screen()->GetTableId() == table;
    }
    Popup* Screen() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("PrepareSinglePlayScreen"));
        return screen ? dynamic_cast<Popup*>(screen->GetHandler()) : nullptr;
    }
    // Valid only after a successful Open(), because Screen() is not checked here. Tiles are
    // numbered from 0, and a component of another type gives null.
    cMEKBoosterComponent* Tile(int n) const
    {
        return dynamic_cast<cMEKBoosterComponent*>(
            Screen()->GetComponentGroup()->GetComponent(Popup::FirstBoosterId + n));
    }
    static cGUIQVTexture* TypeIconTexture(const cMEKBoosterComponent& tile)
    {
        cGUIQVPlaneNode* plane = tile.m_TypeIcon.AsPlane();
        return plane ? plane->GetCurrentTexture() : nullptr;
    }
    // Sends event 0 straight to the component group, without a simulated touch; a tile gaining
    // focus sends event 1 instead.
    void Press(int id) { Screen()->GetComponentGroup()->OnComponentEvent(0, id); }

    zzgui::TestStrings m_Strings{"[SELECT_BOOSTERS]{Pick}\n[BOOSTER_BUYIN_DESC]{Extra %n}\n"};
    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Saved;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
    PlatformLib::PPtr<cMEKPrepareSinglePlayMBoxInstance> m_Instance;
};

TEST_F(MEKPrepSingleTest, TheTableAndTheConfiguredTilesShow)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(asciiOf(Screen()->GetTitleText()), "Kor Table");
    EXPECT_EQ(asciiOf(Screen()->GetDescText()), "Dragons and gold");
    EXPECT_EQ(asciiOf(Screen()->GetLabelText()), "Pick");
    EXPECT_EQ(Screen()->GetBoosterArea()->GetLayout()->GetObjectCount(), 3) << "one row of the three tiles";
    for (int n = 0; n < 3; ++n) {
        cMEKBoosterComponent* tile = Tile(n);
        ASSERT_NE(tile, nullptr) << n;
        EXPECT_TRUE(tile->IsActive()) << n;
        // Nobody set their boosters: plain, no count, no tooltip.
        EXPECT_EQ(tile->GetState(), cMEKBoosterComponent::StatePlain) << n;
        EXPECT_EQ(tile->GetBoosterType(), -1) << n;
        EXPECT_FALSE(tile->m_NumberValue.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible)) << n;
        EXPECT_FALSE(tile->m_TypeIcon.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible)) << n;
        EXPECT_EQ(tile->GetTooltipText().length(), 0) << n;
    }
}

TEST_F(MEKPrepSingleTest, ATileShowsItsCountAndTheMarkOfItsState)
{
    ASSERT_TRUE(Open());
    cMEKBoosterComponent& tile = *Tile(0);
    tile.SetupBooster(cMEKBoosterComponent::TypeBuyIn, 0);
    EXPECT_FALSE(tile.m_NumberValue.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible)) << "count 0";
    tile.SetupBooster(cMEKBoosterComponent::TypeBuyIn, 3);
    EXPECT_TRUE(tile.m_NumberValue.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible));
    // Only the start is compared, because the text behind "Extra " comes from the %n placeholder.
    EXPECT_EQ(asciiOf(tile.GetTooltipText()).rfind("Extra ", 0), 0u) << "the buy-in token's description";

    // The marks are compared by texture pointer, so the tile must show the very preloaded object.
    cGUIQVTexture* add = InfoPaneParts::PreloadedPicture(Qv::PureString("gui_booster_add.qvt"));
    cGUIQVTexture* chosen = InfoPaneParts::PreloadedPicture(Qv::PureString("gui_booster_ok.qvt"));
    ASSERT_NE(add, nullptr) << "the program preloads the marks";
    ASSERT_NE(chosen, nullptr);
    const struct {
        Qv::s8 state;
        bool shown;
        cGUIQVTexture* texture;
    } cases[] = {{cMEKBoosterComponent::StateAdd, true, add},
                 {cMEKBoosterComponent::StatePlain, false, nullptr},
                 {cMEKBoosterComponent::StateChosen, true, chosen}};
    // Plain stands between the two marked states, so the icon is shown, hidden and shown again.
    for (const auto& c : cases) {
        tile.SetState(c.state);
        EXPECT_EQ(tile.m_TypeIcon.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible), c.shown) << int(c.state);
        if (c.shown) {
            EXPECT_EQ(TypeIconTexture(tile), c.texture) << int(c.state);
        }
    }
    // Kept across a new opening.
    tile.SetState(cMEKBoosterComponent::StateAdd);
    Press(Popup::IdBack);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *m_Instance));
    // The tile is looked up anew after reopening, and its count of 3 and its add mark must still
    // be there.
    ASSERT_TRUE(Open());
    EXPECT_EQ(Tile(0)->GetCount(), 3);
    EXPECT_TRUE(Tile(0)->m_NumberValue.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible));
    EXPECT_EQ(TypeIconTexture(*Tile(0)), add);
}

TEST_F(MEKPrepSingleTest, ATouchFocusesATileWhichFiresEventOneAndThePopupIgnoresIt)
{
    ASSERT_TRUE(Open());
    RecordingSounds sounds;
    // Runs after the recorder is installed, so that the sample names reach it. From here to
    // Reset() use only non-fatal checks: an early return would skip the reset and leave the
    // group's delegate bound to a local object.
    gGUISFX.Initialize();
    GUI::cGUIComponentGroup& group = *Screen()->GetComponentGroup();
    const GUI::cGUIComponentGroup::EventDelegate popup = group.GetEventDelegate();
    Events events;
    group.SetEventDelegate(GUI::cGUIComponentGroup::EventDelegate::create<&Events::On>(&events));
    cMEKBoosterComponent& tile = *Tile(1);
    tile.OnTouchEnter(1);
    EXPECT_TRUE(tile.IsFocused());
    EXPECT_EQ(sounds.plays, std::vector<std::string>{"gomb_navigalas"});
    tile.OnTouchEnter(1);
    // Two touches entered the tile but one pair was recorded: event 1 with the id of tile 1.
    EXPECT_EQ(events.seen, (std::vector<std::pair<int, int>>{{1, Popup::FirstBoosterId + 1}})) << "once per focus";
    tile.OnTouchLeave(1);
    EXPECT_FALSE(tile.IsFocused());
    // The popup's own delegate returns before the next touch, so this time the popup receives the
    // event.
    group.SetEventDelegate(popup);
    // The popup hears the event and does nothing with it.
    tile.OnTouchEnter(1);
    m_Driver->frames(10);
    EXPECT_TRUE(m_Instance->m_Open);
    EXPECT_EQ(m_Instance->m_Result, cGUIMsgBoxInstance::ResultNone);
    gGUISFX.Reset();
}

TEST_F(MEKPrepSingleTest, PlayAnswersZeroAndBackSixWhateverTheTilesShow)
{
    // Both rounds set the same tile states, so the differing results, 0 and 6, come from the
    // pressed button alone.
    for (const auto& [id, result] : {std::pair{Popup::IdPlay, 0}, std::pair{Popup::IdBack, 6}}) {
        ASSERT_TRUE(Open()) << id;
        Tile(0)->SetState(cMEKBoosterComponent::StateChosen);
        Tile(2)->SetupBooster(cMEKBoosterComponent::TypeBuyIn, 5);
        Press(id);
        ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *m_Instance)) << id;
        EXPECT_EQ(m_Instance->m_Result, result) << id;
    }
    // A table outside the catalogue: empty texts, the popup still answers.
    ASSERT_TRUE(Open(7));
    // The catalogue holds only id 2, so table 7 has no entry, yet Open() still requires the screen
    // to report id 7.
    EXPECT_EQ(Screen()->GetTitleText().length(), 0);
    Press(Popup::IdPlay);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *m_Instance));
    EXPECT_EQ(m_Instance->m_Result, 0);
}

} // namespace mekprepsingletest
