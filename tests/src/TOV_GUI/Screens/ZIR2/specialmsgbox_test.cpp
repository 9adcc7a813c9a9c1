// The special message box on a popup layer of the program's own movie: the
// entries a creator adds (and the ones beyond the rows), the buttons shown
// and laid out for the counts, the place of the first normal button, the
// callbacks that keep the box open by touch and by code, the codes that
// close it and their order, and the back action.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/EULAPopupScreenButton.h"
#include "TOV_GUI/Screens/ZIR2/SpecialMsgBoxPopupScreen.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/legalpopups.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"
#include "GUI/RenderableTextObject.h"
#include "GUI/GUI.h"
#include "string_table.h"
#include <algorithm>

namespace {

using SpecialBox = cSpecialMsgBoxInstance;
using SpecialPopup = cSpecialMsgBoxPopupScreen;

// Callbacks that record the instance they were asked about and answer as
// told.
struct Answer {
    // True lets the box close, false keeps it open. It may be changed between two presses, since
    // it is read at each call.
    bool answer = true;
    std::vector<cSpecialMsgBoxInstance*> asked;
    bool Ask(cSpecialMsgBoxInstance* instance)
    {
        asked.push_back(instance);
        return answer;
    }
    // The callback is bound to this object's address, so the object has to stay where it is for as
    // long as an entry may call it.
    SpecialBox::sButton::Callback Callback() { return SpecialBox::sButton::Callback::create<&Answer::Ask>(this); }
};

// Six captions for the most entries a box can hold, two normal and four in the list; Make() must
// not be given more.
const char* const kKeys[] = {"CHOICE_A", "CHOICE_B", "CHOICE_C", "CHOICE_D", "CHOICE_E", "CHOICE_F"};

class SpecialMsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(zzgui::legalPopupPackages(ZZ_PROGRAM_DATA_DIR "gui/"));
        m_Layer = zzgui::startPopupMenu(*m_Driver, "legal_menu.cfg");
        // A failed assertion leaves SetUp early, but TearDown still runs, which is why it checks
        // the driver first.
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        // A box that a failed test left open is ended while there is still a driver to run its
        // frames.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
    }

    // A box with the text "BOX_TEXT" and the codes of its rows' entries
    // (captions "CHOICE_A" on, in order: normal first).
    PlatformLib::PPtr<SpecialBox> Make(std::vector<int> normal, std::vector<int> list)
    {
        PlatformLib::PPtr<SpecialBox> instance = new SpecialBox();
        instance->m_Text = StringTable::sInstance->getData(Qv::PureString("BOX_TEXT"));
        // One counter runs through both rows: with two normal buttons the first list button gets
        // "CHOICE_C".
        int k = 0;
        for (int code : normal)
            EXPECT_TRUE(instance->AddNormalButton(code, Qv::PureString(kKeys[k++])));
        for (int code : list)
            EXPECT_TRUE(instance->AddListButton(code, Qv::PureString(kKeys[k++])));
        return instance;
    }
    // Opens the instance as its creators do and runs frames until its popup
    // is fully shown.
    bool Open(SpecialBox& instance)
    {
        instance.Open();
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    bool UntilEnded(const SpecialBox& instance) { return zzgui::untilBoxEnded(*m_Driver, instance); }
    SpecialPopup* Popup() const
    {
        // Null when the layer has no such screen or its handler is of another type. Most callers
        // use the result unchecked, so they call this only after Open() succeeded.
        GUI::cGUIScreen* s = m_Layer->GetScreenByName(Qv::PureString("SpecialMsgBoxPopup"));
        return s ? dynamic_cast<SpecialPopup*>(s->GetHandler()) : nullptr;
    }
    bool IsUp() const
    {
        // Being the current screen is not enough: a box that is still opening or already closing
        // does not count as up.
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        return current && current->GetName() == Qv::PureString("SpecialMsgBoxPopup") &&
               current->GetState() == GUI::cGUIScreen::StateActive;
    }
    void Tap(cEULAPopupScreenButton* button)
    {
        // The assertion leaves only this function, not the test that called it. The failure is
        // still recorded.
        ASSERT_NE(button, nullptr);
        zzgui::tapAt(*m_Driver, *m_Layer, *m_Layer->GetCurrentCamera(), zzgui::nodeCentre(button->GetArea()));
        m_Driver->frame();
    }
    // A GUI button code pressed straight at the popup.
    bool Press(Qv::u32 code, Qv::s16 type = GUI::sButtonEventData::Pressed)
    {
        GUI::sButtonEventData event;
        event.m_Type = type;
        event.m_Button = code;
        const bool taken = Popup()->OnButtonEvent(event);
        m_Driver->frame();
        return taken;
    }

    // Declared before the driver, so it exists before SetUp starts the popup menu and outlives the
    // driver.
    zzgui::LegalStrings m_Strings;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // Not owned here; startPopupMenu hands it out in SetUp.
    cGUIPopupScreenLayer* m_Layer = nullptr;
};

} // namespace

TEST_F(SpecialMsgBoxTest, TheInstanceQueuesWithTheStandardBoxesAndKeepsItsEntries)
{
    Answer answer;
    PlatformLib::PPtr<SpecialBox> instance = new SpecialBox();
    EXPECT_EQ(instance->m_ScreenName, Qv::PureString("SpecialMsgBoxPopup"));
    EXPECT_EQ(instance->m_ActivationValue, 0);
    EXPECT_EQ(instance->m_Channel, 1);
    EXPECT_EQ(instance->m_Tag, 4u);
    EXPECT_EQ(instance->GetNormalButtonCount(), 0);
    EXPECT_EQ(instance->GetListButtonCount(), 0);

    // Without arguments the entry is added bare, with no callback and no icon, and the caller
    // fills it through Setup.
    SpecialBox::sButton* button = instance->AddListButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(instance->GetListButtonCount(), 1);
    EXPECT_FALSE(button->m_Callback);
    EXPECT_FALSE(button->m_Icon.IsLoaded());
    button->Setup(3, Qv::PureString("CHOICE_B"), answer.Callback());
    EXPECT_EQ(button->m_Code, 3);
    EXPECT_EQ(zzgui::asciiOf(button->m_Caption.view()), "Choice B");
    EXPECT_TRUE(button->m_Callback);
}

TEST_F(SpecialMsgBoxTest, EntriesBeyondTheRowsAreIgnoredWithOneLine)
{
    PlatformLib::PPtr<SpecialBox> instance = new SpecialBox();
    zztest::LogCapture log(GUI::log_gui);
    // The row takes two normal buttons, with indices 0 and 1; the third is refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(instance->AddNormalButton(i, Qv::PureString("CHOICE_A")), i < 2) << i;
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(instance->AddListButton(10 + j, Qv::PureString("CHOICE_B")), j < 4) << j;
    EXPECT_EQ(instance->AddListButton(), nullptr);
    EXPECT_EQ(instance->GetNormalButtonCount(), 2);
    EXPECT_EQ(instance->GetListButtonCount(), 4);
    // One line for each refusal: the third normal button, the fifth list button and the bare list
    // entry.
    EXPECT_EQ(log.countContaining("special message box"), 3);
    // The seventh entry changed nothing.
    EXPECT_EQ(instance->m_ListButtons[3].m_Code, 13);
}

TEST_F(SpecialMsgBoxTest, TheCountsDecideTheButtonsShownLaidOutAndWhereTheFirstNormalOneStands)
{
    // A single normal button stands in the middle, at 02; otherwise the first one is placed at 01
    // on the left. This holds for no normal button too, where the place is set although the button
    // is hidden.
    const struct {
        int normal;
        int list;
        const char* firstPlace;
    } cases[] = {{1, 0, "dummy_button02"}, {2, 2, "dummy_button01"}, {0, 4, "dummy_button01"}, {1, 3, "dummy_button02"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.normal) + " normal, " + std::to_string(c.list) + " list");
        // The codes repeat within a row, which does no harm because the box is closed by the back
        // action and not by a code.
        PlatformLib::PPtr<SpecialBox> instance =
            Make(std::vector<int>(size_t(c.normal), 20), std::vector<int>(size_t(c.list), 21));
        ASSERT_TRUE(Open(*instance));
        SpecialPopup* popup = Popup();
        EXPECT_EQ(popup->GetInstance(), instance.Get());
        EXPECT_TRUE(popup->GetMsgNode().AsText()->HasText());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(popup->GetNormalButton(i)->IsActive(), i < c.normal) << i;
            EXPECT_EQ(popup->GetNormalButton(i)->GetOwner().GetNode()->IsVisible(), i < c.normal) << i;
        }
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(popup->GetListButton(j)->IsActive(), j < c.list) << j;
        GUI::cGUILayoutLinear* layout = popup->GetButtonLayout();
        // The layout must hold just the shown list buttons, in entry order; a hidden one left in
        // it would take up room.
        ASSERT_EQ(layout->m_Objects.getCount(), c.list);
        for (int j = 0; j < c.list; ++j)
            EXPECT_EQ(layout->m_Objects[j], &popup->GetListButton(j)->GetLayoutObject()) << j;
        EXPECT_EQ(layout->m_Padding, 5);
        auto* root = dynamic_cast<cGUIQVModelNode*>(popup->GetNormalButton(0)->GetOwner().GetNode());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetPositionDummyName(), Qv::PureString(c.firstPlace));
        EXPECT_NE(root->GetPositionDummy(), nullptr);
        // The window's places: 01 at the left, 02 in the middle.
        m_Driver->frame();
        const float x = zzgui::nodeCentre(popup->GetNormalButton(0)->GetArea()).x;
        EXPECT_NEAR(x, std::string(c.firstPlace) == "dummy_button02" ? 0.0f : -0.7f, 1e-3f);
        // The shown buttons have their captions.
        if (c.normal > 0) {
            EXPECT_TRUE(popup->GetNormalButton(0)->GetCaption().AsText()->HasText());
        }
        // The back action ends the box for every combination, including the one without normal
        // buttons.
        popup->OnDefaultBack();
        ASSERT_TRUE(UntilEnded(*instance));
        EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultBack);
    }
}

TEST_F(SpecialMsgBoxTest, TwoListButtonsAreStackedInTheAreaOneAboveTheOther)
{
    PlatformLib::PPtr<SpecialBox> instance = Make({20, 21}, {22, 23});
    ASSERT_TRUE(Open(*instance));
    SpecialPopup* popup = Popup();
    const Qv::Point3_float first = zzgui::nodeCentre(popup->GetListButton(0)->GetArea());
    const Qv::Point3_float second = zzgui::nodeCentre(popup->GetListButton(1)->GetArea());
    EXPECT_NEAR(first.x, second.x, 1e-3f);
    // 0.36 high, 0.05 apart, the first on top.
    EXPECT_NEAR(first.y - second.y, 0.41f, 0.02f);
}

TEST_F(SpecialMsgBoxTest, AButtonClosesWithItsCodeUnlessItsCallbackSaysNo)
{
    // By touch and by code, on each row: a callback answering false keeps
    // the box up (asked with the box), true or none closes it with the
    // entry's code.
    const struct {
        bool list;
        bool byCode;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list ? "list" : "normal") + (c.byCode ? " by code" : " by touch"));
        Answer answer;
        answer.answer = false;
        // Four different codes, so a press by code can only mean the second entry of the row under
        // test: 1 in the normal row, 30 in the list.
        PlatformLib::PPtr<SpecialBox> instance = Make({0, 1}, {3, 30});
        SpecialBox::sButton& entry = c.list ? instance->m_ListButtons[1] : instance->m_NormalButtons[1];
        entry.m_Callback = answer.Callback();
        ASSERT_TRUE(Open(*instance));
        cEULAPopupScreenButton* button = c.list ? Popup()->GetListButton(1) : Popup()->GetNormalButton(1);
        // Captures by reference and is used twice, so both choices are made in exactly the same
        // way.
        auto choose = [&] {
            if (c.byCode) {
                EXPECT_TRUE(Press(static_cast<Qv::u32>(entry.m_Code)));
            } else {
                Tap(button);
            }
        };
        choose();
        // Twenty frames give a box that wrongly started to close the time to show it.
        m_Driver->frames(20);
        ASSERT_EQ(answer.asked.size(), 1u);
        EXPECT_EQ(answer.asked[0], instance.Get());
        EXPECT_TRUE(IsUp());
        EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultNone);
        answer.answer = true;
        choose();
        ASSERT_TRUE(UntilEnded(*instance));
        // The callback is asked again at each choice; an earlier no is not remembered.
        EXPECT_EQ(answer.asked.size(), 2u);
        EXPECT_EQ(instance->m_Result, entry.m_Code);
    }
}

TEST_F(SpecialMsgBoxTest, EqualCodesGoToTheNormalRowFirstAndTheLowerIndex)
{
    // The normal row is searched before the list, and each from index 0. In the last case the
    // entries are 9, 4, 5, 5, so number 2, the second of the list, is the first with code 5.
    const struct {
        std::vector<int> normal;
        std::vector<int> list;
        int asked; // the entry whose callback answers, numbered across the rows
    } cases[] = {{{5, 5}, {5}, 0}, {{9, 5}, {5, 5}, 1}, {{9}, {4, 5, 5}, 2}};
    for (const auto& c : cases) {
        PlatformLib::PPtr<SpecialBox> instance = Make(c.normal, c.list);
        // Created at full size at once: the callbacks keep the addresses of the elements, and a
        // vector that grew later would move them.
        std::vector<Answer> answers(c.normal.size() + c.list.size());
        for (size_t i = 0; i < answers.size(); ++i) {
            answers[i].answer = false;
            SpecialBox::sButton& entry = i < c.normal.size() ? instance->m_NormalButtons[i]
                                                             : instance->m_ListButtons[i - c.normal.size()];
            entry.m_Callback = answers[i].Callback();
        }
        ASSERT_TRUE(Open(*instance));
        EXPECT_TRUE(Press(5));
        // All the callbacks answer no, so the box stays open and shows that the search ends at the
        // first match, even a refusing one, and does not go on to the next entry with that code.
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i].asked.size(), i == size_t(c.asked) ? 1u : 0u) << i;
        EXPECT_TRUE(IsUp());
        Popup()->OnDefaultBack();
        ASSERT_TRUE(UntilEnded(*instance));
    }
}

TEST_F(SpecialMsgBoxTest, CodeTwelveClosesWithEightOnlyWithANormalButtonButBackAlwaysDoes)
{
    zzgui::RecordingMenuSounds sounds;
    // Both boxes have list buttons, so the normal row alone decides whether the code closes the
    // box.
    const struct {
        std::vector<int> normal;
        bool closes;
    } cases[] = {{{}, false}, {{20}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normal.size());
        PlatformLib::PPtr<SpecialBox> instance = Make(c.normal, {21, 22});
        ASSERT_TRUE(Open(*instance));
        // Cleared after opening, so only sounds from the presses below are compared.
        sounds.plays.clear();
        // Held and repeated presses and codes nobody has do nothing.
        EXPECT_TRUE(Press(GUI::GUI_BUTTON_12, GUI::sButtonEventData::Held));
        EXPECT_TRUE(Press(GUI::GUI_BUTTON_12, GUI::sButtonEventData::Repeat));
        // The popup reports presses it does nothing with as taken too, so the true result alone
        // does not mean that something happened.
        EXPECT_TRUE(Press(GUI::GUI_BUTTON_DOWN));
        EXPECT_TRUE(IsUp());
        EXPECT_TRUE(Press(GUI::GUI_BUTTON_12));
        m_Driver->frames(5);
        // After five frames the box may have ended or may still be on its way out; either counts
        // as closing.
        EXPECT_EQ(!instance->m_Open || !IsUp(), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(sounds.plays.empty());
            // The back action of the layer closes it all the same.
            EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
        }
        ASSERT_TRUE(UntilEnded(*instance));
        EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultBack);
        // Exactly one sound for the whole run, whichever of the two ways closed the box.
        EXPECT_EQ(sounds.plays, (std::vector<std::string>{"failed"}));
    }
}

TEST_F(SpecialMsgBoxTest, APressPlaysThePressSoundAndAnEntryWithoutCodeClosesWithItsPlace)
{
    zzgui::RecordingMenuSounds sounds;
    // The identity picker's entries: cancel with code 1, the list's without
    // a code (-1); a list entry j without a code closes with j + 2.
    PlatformLib::PPtr<SpecialBox> instance = Make({1}, {-1, -1});
    ASSERT_TRUE(Open(*instance));
    sounds.plays.clear();
    Tap(Popup()->GetListButton(1));
    ASSERT_TRUE(UntilEnded(*instance));
    // The second list entry has j = 1, and 1 + 2 = 3. The offset of two keeps the list's results
    // behind the two places of the normal row.
    EXPECT_EQ(instance->m_Result, 3);
    // Counted and not compared as a whole, so other sounds may play as well, but the press sound
    // must play once.
    EXPECT_EQ(std::count(sounds.plays.begin(), sounds.plays.end(), std::string("gomb_megnyomas")), 1);
}

TEST_F(SpecialMsgBoxTest, AnEntryWithALoadedIconShowsItAndTheOthersHideTheirs)
{
    PlatformLib::PPtr<SpecialBox> instance = Make({20}, {21, 22});
    // The picture is loaded into the entry before opening, because the popup takes its icons from
    // the instance it shows.
    ASSERT_TRUE(instance->m_ListButtons[0].m_Icon.Create(Qv::PureString("shortcut_icon_accept.qvt"), true));
    ASSERT_TRUE(instance->m_ListButtons[0].m_Icon.IsLoaded());
    ASSERT_TRUE(Open(*instance));
    SpecialPopup* popup = Popup();
    const cGUIQVMovieNodeOwner& shown = popup->GetListButton(0)->GetIcon();
    ASSERT_NE(shown.AsPlane(), nullptr);
    EXPECT_TRUE(shown.GetNode()->IsVisible());
    // The addresses are compared: the plane shows the entry's own texture object and not a copy,
    // so the instance has to live as long as the plane uses it.
    EXPECT_EQ(shown.AsPlane()->GetCurrentTexture(), &instance->m_ListButtons[0].m_Icon);
    for (cEULAPopupScreenButton* other : {popup->GetListButton(1), popup->GetNormalButton(0)})
        EXPECT_FALSE(other->GetIcon().GetNode()->IsVisible());
    // Closed, the buttons let go of the entry's picture before the instance
    // may go.
    popup->OnDefaultBack();
    ASSERT_TRUE(UntilEnded(*instance));
    // The plane belongs to the popup, which remains after the box ends, while the texture goes
    // with the instance. A plane still pointing at it would be left with a dangling pointer.
    EXPECT_NE(shown.AsPlane()->GetCurrentTexture(), &instance->m_ListButtons[0].m_Icon);
    EXPECT_EQ(popup->GetInstance(), nullptr);
}

TEST_F(SpecialMsgBoxTest, ATurnOfTheDisplayShowsTheSameBoxAgain)
{
    Answer answer;
    PlatformLib::PPtr<SpecialBox> instance = Make({20}, {21, 22});
    instance->m_ListButtons[1].m_Callback = answer.Callback();
    ASSERT_TRUE(Open(*instance));
    // The turn shows the popup anew, so the instance, its buttons and its layout all have to be
    // set up a second time.
    m_Driver->setOrientation(1);
    m_Driver->frames(5);
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    EXPECT_EQ(m_Layer->GetLayerOrientation(), 1);
    EXPECT_EQ(m_Layer->GetActivationValue(), 255u);
    SpecialPopup* popup = Popup();
    EXPECT_EQ(popup->GetInstance(), instance.Get());
    // The turn must not count as closing: the instance stays open and has no result yet.
    EXPECT_TRUE(instance->m_Open);
    EXPECT_TRUE(popup->GetNormalButton(0)->IsActive());
    EXPECT_FALSE(popup->GetNormalButton(1)->IsActive());
    // Two and not four: showing the box again must not add the list buttons to the layout a second
    // time.
    EXPECT_EQ(popup->GetButtonLayout()->m_Objects.getCount(), 2);
    // The code still finds the second list entry after the turn, and its callback, asked once,
    // allows the box to close with 22.
    EXPECT_TRUE(Press(22));
    ASSERT_TRUE(UntilEnded(*instance));
    EXPECT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(instance->m_Result, 22);
    m_Driver->setOrientation(0);
    m_Driver->frames(5);
}
