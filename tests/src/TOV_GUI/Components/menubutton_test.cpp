// The menu button on the program's own sample movie ("menubutton.cfg" in the
// built GUI packages): staggered entry, busy buttons, focus during the entry,
// the tooltip's states, the disabled look, captions by key and by text, the
// navigation area, GetTooltip's sources, the display clip, script calls,
// movies lacking required nodes, and the tile variant's exit phases.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Screens/MenuSet/menuset_kit.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/SQVM.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/METROButtonComponent.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "TOV_GUI/GUISFX.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "display_manager.h"
#include "render/effectmaterial.h"
#include "scene/animation.h"
#include "scene/scene.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "support/gui/guishell.h"
#include "tovwidgets.h"

namespace {

using menusetkit::Ascii;
using menusetkit::ErrorLines;
using menusetkit::Str;
using tovwidgets::kDt;

// Widens a plain C string. The length is the count of bytes, so callers pass ASCII, one byte for a
// character.
Qv::Ucs2 Ucs2(const char* text)
{
    Qv::Ucs2 u;
    u.set(text, static_cast<Qv::s32>(std::strlen(text)));
    return u;
}

// A sound manager that records the samples played through the menu sounds.
class RecordingSfx : public SfxManager {
public:
    // The manager must be current before the menu sounds are initialized, because they register
    // their samples through addWave(), which fills the name list.
    RecordingSfx()
    {
        SfxManager::setCurrent(this);
        gGUISFX.Initialize();
    }
    // The reverse order: the menu sounds are reset while this manager is still the current one.
    ~RecordingSfx() override
    {
        gGUISFX.Reset();
        SfxManager::setCurrent(nullptr);
    }
    // The handle returned is the sample's index in names, which lets play() turn it back into a
    // name.
    int addWave(const Qv::PureString& name, int, int) override
    {
        names.push_back(Str(name));
        return static_cast<int>(names.size()) - 1;
    }
    SfxInstance play(Sfx wave, float, int, bool) override
    {
        // A handle outside the list is recorded as "-" instead of reading past the names.
        plays.push_back(wave >= 0 && wave < int(names.size()) ? names[size_t(wave)] : "-");
        SfxSourceVoiceNode& v = m_Nodes[m_Next];
        // The eight voices are used in a ring: after voice 7 comes (7 + 1) % 8 = 0, so a ninth
        // sound takes over the first voice.
        m_Next = (m_Next + 1) % 8;
        // Marked as not playing, so a sound appears finished as soon as it has started.
        v.voice.m_playing = 0;
        v.m_sound = wave;
        return SfxInstance(&v);
    }
    using SfxManager::play;
    // Nothing was allocated for a sample, and its name stays so that the later indices keep their
    // meaning.
    void destroyWave(Sfx) override {}

    std::vector<std::string> names;
    std::vector<std::string> plays;

private:
    SfxSourceVoiceNode m_Nodes[8];
    int m_Next = 0;
};

// Fixture for the menu button. SetUp prepares the GUI shell and the string table only; a test then
// calls Load() for its movie and makes the buttons, which need both the movie and the group that
// Load() creates.
class MenuButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The limit is only ever raised here, so a larger one set elsewhere stays.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::TypeInfo::update();
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        // Three keys serve the tests: a caption, a tooltip set by key, and the tooltip that the
        // movie's data node refers to.
        const std::string list = "<UTF-8>\n[MENUBUTTON_PLAY]{Play}\n[MENUBUTTON_TIP]{Own tip}\n"
                                 "[MENUBUTTON_DATA_TIP]{Data tip}\n";
        Qv::MemoryInputStream stream(list.data(), static_cast<Qv::s32>(list.size()));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The button code reads its texts through this global instance. The old one is kept,
        // because m_Strings goes away with the fixture.
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
    }
    void TearDown() override
    {
        // The components go first, since they hold nodes of the movie; the movie is then hidden
        // and dropped while the shell it was built in still exists.
        m_Group.reset();
        if (m_Movie) {
            m_Movie->Hide();
            m_Movie = Qv::SharedPointer<cGUIQVMovie>();
        }
        StringTable::sInstance = m_SavedStrings;
        m_Shell.reset();
    }

    void Load(const char* file)
    {
        m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString(file)));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        // The order matters: the movie is initialized with the library, the library is initialized
        // and uploaded, and only then does PostInitialize() finish the movie.
        m_Movie->Initialize(m_Repository, &lib, &m_Scene);
        lib.Initialize(false);
        lib.Upload();
        m_Movie->PostInitialize();
        m_Movie->Show();
        // A fresh group, so its event list starts empty. For button 0 it reads "0,0" after a
        // selection and "1,0" after the focus arrives.
        m_Group = std::make_unique<tovwidgets::EventLines>();
    }
    // The index picks the movie node and is passed on as the button's id: Button(2, 0.1f) binds
    // "Root.Button2" with a delay of 0.1 s. A negative delay means no delay, which differs from 0.
    cMenuButtonComponent* Button(int index, float delay)
    {
        const std::string path = "Root.Button" + std::to_string(index);
        auto* button = new cMenuButtonComponent(m_Group.get(), m_Movie, Qv::PureString(path.c_str()), index, delay,
                                                nullptr, true);
        return button;
    }
    void Frames(int count, float dt = kDt)
    {
        for (int i = 0; i < count; ++i) {
            // Components are updated before the movie, so a clip that a button starts in this
            // frame is already processed in the same frame.
            m_Group->Update(dt);
            m_Movie->Process(dt);
        }
    }
    // Frames until the button's entry is done (at most two seconds).
    void Settle(const cMenuButtonComponent* button)
    {
        // Both conditions are needed, as a button may reach PhaseDone and still have something to
        // process. After the cap the loop gives up, and the caller's checks show the failure.
        for (int i = 0; i < 120 && (button->GetPhase() != cMenuButtonComponent::PhaseDone || button->IsProcessing()); ++i)
            Frames(1);
    }
    // The tooltip's bubble (its group node passes visibility on).
    static bool BubbleVisible(const cMenuButtonComponent* button)
    {
        // Looks at the bubble itself, because the visibility of the tooltip's group node would not
        // tell whether it is shown.
        const cGUIQVMovieNode* bubble = button->m_Tooltip.FindNodeByName(Qv::PureString("Bubble"));
        return bubble && bubble->IsVisible();
    }
    static bool RootVisible(cMenuButtonComponent* button)
    {
        return button->GetOwner().GetNode() && button->GetOwner().GetNode()->IsVisible();
    }
    // AsAnim() is asked only of a valid owner; an unbound one gives null.
    static cGameGUIQVAnim* Player(const cGUIQVMovieNodeOwner& anim) { return anim.IsValid() ? anim.AsAnim() : nullptr; }
    // The index of a clip by name, or -2 without a player or an animation, a value that matches no
    // real clip.
    static int Clip(const cGUIQVMovieNodeOwner& anim, const char* name)
    {
        cGameGUIQVAnim* player = Player(anim);
        return player && player->m_Animation ? player->m_Animation->findClipIndexByName(Qv::PureString(name)) : -2;
    }
    // Reads the first float of a named material parameter. A missing parameter or another kind of
    // material gives -1, outside the 0 to 1 that the tests expect, so it cannot pass for a real
    // value.
    static float MaterialValue(Qv::Material* material, const char* name)
    {
        auto* effect = dynamic_cast<Qv::EffectMaterial*>(material);
        if (!effect)
            return -1.0f;
        const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString(name));
        return index < 0 ? -1.0f : effect->m_parameters[index].floatAt(0);
    }
    static float CaptionAlpha(const cMenuButtonComponent* button)
    {
        cRenderableTextObject* text = button->m_Caption.AsText();
        return text ? MaterialValue(text->GetMaterial(), "alpha") : -1.0f;
    }
    static float Saturation(const cMenuButtonComponent* button)
    {
        return MaterialValue(button->m_Saturation.AsMaterial(0), "saturation");
    }
    // A button event with code 0, the one that selects. Tests change the code or the type to get
    // events that must not select.
    static GUI::sButtonEventData Confirm(Qv::u32 button = 0)
    {
        GUI::sButtonEventData event;
        event.m_Button = button;
        return event;
    }
    // A tap with touch id -1, which as an unsigned number has all its bits set and so matches none
    // of the finger ids used here.
    static GUI::sGestureData Tap()
    {
        GUI::sGestureData event;
        event.m_Type = GUI::GESTURE_TAP;
        event.m_TouchId = static_cast<Qv::u32>(-1);
        return event;
    }

    // Declared first, so plain member destruction would also remove it after the movie and the
    // group, the same order that TearDown uses.
    std::unique_ptr<zzgui::GuiShell> m_Shell;
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    std::unique_ptr<tovwidgets::EventLines> m_Group;
};

TEST_F(MenuButtonTest, StaggeredDelaysAppearInTurnAndNoDelayShowsTheFinalPoseAtOnce)
{
    Load("menubutton.cfg");
    // Three delays and one button without any. The delay of 0 still passes through PhaseDelay and
    // starts hidden; only the negative one skips the entry.
    std::vector<cMenuButtonComponent*> buttons = {Button(0, 0.0f), Button(1, 0.05f), Button(2, 0.1f), Button(3, -1.0f)};
    for (auto* button : buttons)
        ASSERT_FALSE(button->IsInert());
    m_Group->Activate();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->GetPhase(), cMenuButtonComponent::PhaseDelay) << i;
        EXPECT_FALSE(RootVisible(buttons[i])) << i;
        EXPECT_TRUE(buttons[i]->IsProcessing()) << i;
    }
    // No delay: shown at the end of "in", not playing it.
    EXPECT_EQ(buttons[3]->GetPhase(), cMenuButtonComponent::PhaseClip);
    EXPECT_TRUE(RootVisible(buttons[3]));
    cGameGUIQVAnim* still = Player(buttons[3]->m_Anim);
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(still->m_Playing);
    // The player is stopped but stands at the clip's last moment, which is the final pose.
    EXPECT_FLOAT_EQ(still->GetTime(), still->ClipEnd(Clip(buttons[3]->m_Anim, "in")));

    // The frame in which each delayed button shows, playing "in".
    std::vector<int> shownAt(3, -1);
    for (int frame = 1; frame <= 20; ++frame) {
        Frames(1);
        for (int i = 0; i < 3; ++i) {
            if (shownAt[i] < 0 && RootVisible(buttons[i])) {
                shownAt[i] = frame;
                cGameGUIQVAnim* player = Player(buttons[i]->m_Anim);
                ASSERT_NE(player, nullptr);
                EXPECT_TRUE(player->m_Playing) << i;
                EXPECT_EQ(player->m_Clip, Clip(buttons[i]->m_Anim, "in")) << i;
            }
        }
    }
    // A delay of 0 runs out in the first update. At 60 frames a second, 0.1 s takes 6 frames,
    // hence the lower bound for the third button below.
    EXPECT_EQ(shownAt[0], 1);
    EXPECT_LT(shownAt[0], shownAt[1]);
    EXPECT_LT(shownAt[1], shownAt[2]);
    EXPECT_GE(shownAt[2], 6);
    // One more second, enough for the "in" clips to end and for the buttons to stop processing.
    Frames(60);
    for (auto* button : buttons) {
        EXPECT_EQ(button->GetPhase(), cMenuButtonComponent::PhaseDone);
        EXPECT_FALSE(button->IsProcessing());
    }
}

TEST_F(MenuButtonTest, ABusyButtonIgnoresTheConfirmButton)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, 0.1f);
    m_Group->Activate();
    GUI::sButtonEventData confirm = Confirm();
    // Refused while the delay runs. The result false also tells the sender that the event was not
    // taken.
    EXPECT_FALSE(button->OnButtonEvent(confirm));
    // Eight frames are about 0.13 s, just past the delay of 0.1 s, so the button is now in the
    // middle of its "in" clip.
    Frames(8);
    ASSERT_EQ(button->GetPhase(), cMenuButtonComponent::PhaseClip);
    EXPECT_FALSE(button->OnButtonEvent(confirm));
    EXPECT_TRUE(m_Group->events.empty());
    Settle(button);
    EXPECT_TRUE(button->OnButtonEvent(confirm));
    GUI::sButtonEventData held = Confirm();
    held.m_Type = GUI::sButtonEventData::Held;
    // A held confirm button is taken but does not select again: the list at the end has a single
    // entry.
    EXPECT_TRUE(button->OnButtonEvent(held));
    GUI::sButtonEventData right = Confirm(5);
    // A code other than confirm is left to others.
    EXPECT_FALSE(button->OnButtonEvent(right));
    EXPECT_EQ(m_Group->events, std::vector<std::string>({"0,0"}));
}

TEST_F(MenuButtonTest, FocusDuringTheEntryPlaysSelectWhenItEnds)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, 0.1f);
    m_Group->Activate();
    // The focus arrives during the delay. The group hears of it at once; only the "select" clip
    // has to wait.
    button->OnFocused();
    EXPECT_TRUE(button->IsFocused());
    EXPECT_EQ(m_Group->events, std::vector<std::string>({"1,0"}));
    const int select = Clip(button->m_Anim, "select");
    bool selectPlayedEarly = false;
    while (button->GetPhase() != cMenuButtonComponent::PhaseDone) {
        Frames(1);
        cGameGUIQVAnim* player = Player(button->m_Anim);
        // The phase is tested again after the step, since the frame that ends the entry is the one
        // that may start "select".
        if (button->GetPhase() != cMenuButtonComponent::PhaseDone && player && player->m_Clip == select)
            selectPlayedEarly = true;
    }
    EXPECT_FALSE(selectPlayedEarly);
    cGameGUIQVAnim* player = Player(button->m_Anim);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_Clip, select);
    EXPECT_TRUE(player->m_Playing);
    // Losing the focus plays "default".
    button->OnFocusLost();
    // The same player is read again: losing the focus switches its clip directly, without a frame
    // in between.
    EXPECT_EQ(player->m_Clip, Clip(button->m_Anim, "default"));
}

TEST_F(MenuButtonTest, TooltipOpensAfterHalfASecondAndBlocksTaps)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    m_Group->Activate();
    Settle(button);
    using T = cMenuButtonComponent;
    ASSERT_TRUE(button->m_Tooltip.IsValid());

    // Lifted before half a second: nothing shows.
    button->OnTouchEnter(1);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipWaiting);
    // 24 frames are 0.4 s, still short of the half second.
    Frames(24);
    button->OnTouchLeave(1);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipHidden);
    // Had the wait gone on after the finger left, it would now stand at 54 frames, or 0.9 s, and
    // the tooltip would be open.
    Frames(30);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipHidden);
    EXPECT_FALSE(BubbleVisible(button));

    // Resting: waiting, appearing with the bubble, shown.
    button->OnTouchEnter(1);
    // 27 frames are 0.45 s; the five that follow bring the wait to 32 frames, about 0.53 s, and so
    // past the limit.
    Frames(27);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipWaiting);
    Frames(5);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipAppearing);
    EXPECT_TRUE(BubbleVisible(button));
    Frames(30);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipShown);
    // Emptied so that the check sees only what the tap adds. While the tooltip is shown, a tap
    // must not select.
    m_Group->events.clear();
    GUI::sGestureData tap = Tap();
    button->OnGesture(tap);
    EXPECT_TRUE(m_Group->events.empty());

    // Leaving: disappearing, then hidden.
    button->OnTouchLeave(1);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipDisappearing);
    Frames(30);
    EXPECT_EQ(button->GetTooltipState(), T::TooltipHidden);
    EXPECT_FALSE(BubbleVisible(button));

    // Now a tap selects; one another receiver took does not, nor a move.
    GUI::sGestureData again = Tap();
    button->OnGesture(again);
    EXPECT_EQ(m_Group->events, std::vector<std::string>({"0,0"}));
    GUI::sGestureData claimed = Tap();
    claimed.m_Flags = GUI::sGestureData::FlagClaimed;
    button->OnGesture(claimed);
    GUI::sGestureData move = Tap();
    move.m_Type = GUI::GESTURE_MOVE;
    button->OnGesture(move);
    // Still the one entry from the accepted tap.
    EXPECT_EQ(m_Group->events.size(), 1u);
}

TEST_F(MenuButtonTest, DisabledLooksDimmedAndDesaturatedAndStillSelects)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    m_Group->Activate();
    Settle(button);
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 1.0f);
    EXPECT_FLOAT_EQ(Saturation(button), 1.0f);
    button->Disable();
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 0.4f);
    EXPECT_FLOAT_EQ(Saturation(button), 0.0f);
    GUI::sButtonEventData confirm = Confirm();
    // Disabling changes the look but does not stop the confirm button from selecting.
    EXPECT_TRUE(button->OnButtonEvent(confirm));
    EXPECT_EQ(m_Group->events, std::vector<std::string>({"0,0"}));
    button->Enable();
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 1.0f);
    EXPECT_FLOAT_EQ(Saturation(button), 1.0f);

    // Disabled before the activation: the activation gives the dim look.
    button->Deactivated();
    button->Disable();
    button->Activate();
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 0.4f);
    EXPECT_FLOAT_EQ(Saturation(button), 0.0f);
}

TEST_F(MenuButtonTest, CaptionsByKeyShowAtActivationUpperCased)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    // A second button serves as a ruler: the test compares text widths instead of reading the text
    // back.
    cMenuButtonComponent* reference = Button(1, -1.0f);
    button->SetCaption(Qv::PureString("MENUBUTTON_PLAY"));
    EXPECT_EQ(Str(button->GetCaptionKey()), "MENUBUTTON_PLAY");
    cRenderableTextObject* text = button->m_Caption.AsText();
    ASSERT_NE(text, nullptr);
    // Measured after SetCaption() but before the activation. That the width changes later shows
    // that the key is turned into text only then.
    const float before = text->GetTextInfo().m_Width;
    m_Group->Activate();
    const float shown = text->GetTextInfo().m_Width;
    EXPECT_NE(shown, before);

    // The same box with the upper-cased text set as it is, and unchanged.
    auto* node = dynamic_cast<cGUIQVTextNode*>(reference->m_Caption.GetNode());
    ASSERT_NE(node, nullptr);
    // Without this the reference would be upper-cased as well, and "PLAY" and "Play" would measure
    // the same.
    node->m_ToUpperCase = false;
    reference->SetCaption(Ucs2("PLAY"), true);
    const float upper = reference->m_Caption.AsText()->GetTextInfo().m_Width;
    reference->SetCaption(Ucs2("Play"), true);
    const float mixed = reference->m_Caption.AsText()->GetTextInfo().m_Width;
    EXPECT_FLOAT_EQ(shown, upper);
    // Proves that the font gives the two spellings different widths, without which the equality
    // above would say nothing.
    EXPECT_NE(shown, mixed);

    // By text, forgetting the key.
    button->SetCaption(Ucs2("Other"), true);
    EXPECT_EQ(Str(button->GetCaptionKey()), "");
}

TEST_F(MenuButtonTest, KeysOverSixtyFourBytesAreCutWithOneLine)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    ErrorLines errors;
    // 80 bytes, 16 more than a key may have. The first 64 remain, and each of the two calls below
    // writes one error line.
    const std::string longKey(80, 'K');
    button->SetCaption(Qv::PureString(longKey.c_str()));
    button->SetTooltip(Qv::PureString(longKey.c_str()));
    EXPECT_EQ(Str(button->GetCaptionKey()), std::string(64, 'K'));
    EXPECT_EQ(Str(button->GetTooltipKey()), std::string(64, 'K'));
    EXPECT_EQ(errors.lines.size(), 2u);
}

TEST_F(MenuButtonTest, NavigationAreaFollowsTheCaptionForIcon)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* plain = Button(0, -1.0f);
    // Button 3 is the one in the sample movie with a caption for use beside an icon; when there is
    // one, its rectangle replaces that of the plain caption.
    cMenuButtonComponent* withIcon = Button(3, -1.0f);
    m_Group->Activate();
    const auto* plainText = plain->m_Caption.AsTextNode();
    const auto* iconText = withIcon->m_CaptionForIcon.AsTextNode();
    ASSERT_NE(plainText, nullptr);
    ASSERT_NE(iconText, nullptr);
    EXPECT_EQ(plain->GetAutoNavArea(), plainText->GetRectangle());
    EXPECT_EQ(withIcon->GetAutoNavArea(), iconText->GetRectangle());
    // The class answers the interface, which reads the area's place.
    auto* nav = withIcon->GetInterface<cTOVAutoNavInterfaceBase>();
    // The interface is a member of the button, so the answer must be the address of this very
    // object.
    ASSERT_EQ(nav, &withIcon->m_AutoNav);
    EXPECT_EQ(nav->GetNavNode(), &withIcon->m_NavNode);
    EXPECT_FLOAT_EQ(nav->GetSize().x, 1.6f);
    // The icon shows and hides with SetIcon.
    withIcon->SetIcon(true);
    EXPECT_TRUE(withIcon->m_Icon.GetNode()->IsVisible());
    withIcon->SetIcon(false);
    EXPECT_FALSE(withIcon->m_Icon.GetNode()->IsVisible());
}

TEST_F(MenuButtonTest, TooltipTextComesFromTheKeyThenTheDataNodeThenTheMissingMarker)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    // No key is set yet, so the text comes from the key in the movie's data node.
    EXPECT_EQ(Ascii(button->GetTooltip()), "Data tip");
    button->SetTooltip(Qv::PureString("MENUBUTTON_TIP"));
    EXPECT_EQ(Ascii(button->GetTooltip()), "Own tip");
    cMenuButtonComponent unbound;
    // An unbound button has neither a key nor a data node. The expected text is whatever the table
    // returns for an unknown key, so the test does not depend on how that marker is spelled.
    EXPECT_EQ(Ascii(unbound.GetTooltip()), Ascii(m_Strings.getData(Qv::PureString("NO_SUCH_KEY"))));
    EXPECT_EQ(Str(button->GetDMDClip()), "menubutton_dmd");
    EXPECT_EQ(Str(unbound.GetDMDClip()), "");
}

TEST_F(MenuButtonTest, ScriptsCallTheSixFunctionsWithExactArgumentCounts)
{
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    m_Group->Activate();
    // Wraps the button and its class for the script machine; the scripts below see it as "this".
    cSQRef self = gSQVM.CreateObjectRef(cObjectPtr(button, button->GetClass()));
    ASSERT_FALSE(self.IsNull());
    cSQScript script;
    ASSERT_TRUE(script.Create(Qv::PureString("this.SetCaption(\"MENUBUTTON_PLAY\"); this.Disable();"
                                             "this.SetTooltip(\"MENUBUTTON_TIP\"); this.SetAnimDelay(0.25);")));
    EXPECT_TRUE(script.Run(self));
    EXPECT_EQ(Str(button->GetCaptionKey()), "MENUBUTTON_PLAY");
    EXPECT_EQ(Str(button->GetTooltipKey()), "MENUBUTTON_TIP");
    EXPECT_FLOAT_EQ(button->GetEntryDelay(), 0.25f);
    // Disable() takes the button out of the navigation by clearing this flag, and Enable() sets it
    // again.
    EXPECT_FALSE(button->HasFlags(GUI::cGUIComponent::FlagNavigable));
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 0.4f);
    cSQScript enable;
    ASSERT_TRUE(enable.Create(Qv::PureString("this.Enable(); this.SetIcon(false);")));
    EXPECT_TRUE(enable.Run(self));
    EXPECT_TRUE(button->HasFlags(GUI::cGUIComponent::FlagNavigable));
    // Wrong argument counts still compile, so Create() succeeds and the call fails only in Run().
    for (const char* wrong : {"this.Disable(1);", "this.SetCaption();", "this.SetCaption(\"A\", \"B\");"}) {
        cSQScript bad;
        ASSERT_TRUE(bad.Create(Qv::PureString(wrong))) << wrong;
        EXPECT_FALSE(bad.Run(self)) << wrong;
    }
    // The refused Disable(1) must not have taken effect before it failed.
    EXPECT_TRUE(button->HasFlags(GUI::cGUIComponent::FlagNavigable));
    // Let go here, while the button still exists, as TearDown destroys it with the group.
    self.Release();
}

TEST_F(MenuButtonTest, AMovieWithoutRequiredNodesLeavesTheButtonInertWithOneLine)
{
    Load("menubutton.cfg");
    ErrorLines errors;
    // The screen's root has neither "Caption" nor "Anim".
    auto* button = new cMenuButtonComponent(m_Group.get(), m_Movie, Qv::PureString("Root"), 7, -1.0f, nullptr, true);
    EXPECT_TRUE(button->IsInert());
    // One line for each missing node, "Caption" before "Anim"; the first is also checked for the
    // movie's file name.
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_NE(errors.lines[0].find("menubutton.cfg"), std::string::npos) << errors.lines[0];
    EXPECT_NE(errors.lines[0].find("Caption"), std::string::npos) << errors.lines[0];
    EXPECT_NE(errors.lines[1].find("Anim"), std::string::npos) << errors.lines[1];
    // An inert button must survive activation and frames without its nodes, and it stays inactive.
    m_Group->Activate();
    Frames(3);
    GUI::sButtonEventData confirm = Confirm();
    EXPECT_FALSE(button->OnButtonEvent(confirm));
    EXPECT_FALSE(button->IsActive());
}

TEST_F(MenuButtonTest, ButtonsDeclareTheNavigationInterface)
{
    // No movie is loaded here: default-built buttons must already answer the interface query, each
    // with its own m_AutoNav member.
    cButtonSetButton setButton;
    cGUIMultiScreenButton multi;
    cPressableGUIButton pressable;
    cMETROButtonComponent metro;
    cSimpleGUIButtonComponent simple;
    cMETROMenuButtonComponent tile;
    EXPECT_EQ(setButton.GetInterface<cTOVAutoNavInterfaceBase>(), &setButton.m_AutoNav);
    EXPECT_EQ(multi.GetInterface<cTOVAutoNavInterfaceBase>(), &multi.m_AutoNav);
    EXPECT_EQ(pressable.GetInterface<cTOVAutoNavInterfaceBase>(), &pressable.m_AutoNav);
    EXPECT_EQ(metro.GetInterface<cTOVAutoNavInterfaceBase>(), &metro.m_AutoNav);
    EXPECT_EQ(simple.GetInterface<cTOVAutoNavInterfaceBase>(), &simple.m_AutoNav);
    EXPECT_EQ(tile.GetInterface<cTOVAutoNavInterfaceBase>(), &tile.m_AutoNav);
    EXPECT_EQ(setButton.m_AutoNav.GetNavNode(), &setButton.m_NavNode);
    EXPECT_FALSE(setButton.m_AutoNav.IsGroup());
    // Unbound: no area, an empty size.
    EXPECT_FLOAT_EQ(setButton.m_AutoNav.GetSize().x, 0.0f);
}

// --- the tile variant

class TileButtonTest : public MenuButtonTest {
protected:
    // The tile is bound step by step instead of through a constructor: the node first, since
    // PostInitialize() works on it, then the group. The id is set by hand and follows the index.
    cMETROMenuButtonComponent* Tile(int index)
    {
        auto* tile = new cMETROMenuButtonComponent;
        const std::string path = "Root.Tile" + std::to_string(index);
        tile->SetNode(m_Movie, Qv::PureString(path.c_str()));
        tile->PostInitialize();
        m_Group->AddComponent(tile);
        tile->m_Id = index;
        return tile;
    }
};

TEST_F(TileButtonTest, StartsDoneWithoutADelay)
{
    cMETROMenuButtonComponent tile;
    // -1 means no delay here too, and a tile that was not activated counts as done.
    EXPECT_FLOAT_EQ(tile.GetEntryDelay(), -1.0f);
    EXPECT_FLOAT_EQ(tile.GetCountdown(), -1.0f);
    EXPECT_EQ(tile.GetPhase(), cMETROMenuButtonComponent::PhaseDone);
}

TEST_F(TileButtonTest, ExitPlaysOutOrLetsThePendingDelayRunOut)
{
    Load("tilebutton.cfg");
    cMETROMenuButtonComponent* tile = Tile(0);
    ASSERT_FALSE(tile->IsInert());
    m_Group->Activate();
    // Up to one second for the entry to finish, so that Deactivate() starts from a tile at rest.
    for (int i = 0; i < 60 && tile->IsProcessing(); ++i)
        Frames(1);
    EXPECT_EQ(tile->GetPhase(), cMETROMenuButtonComponent::PhaseDone);
    EXPECT_FLOAT_EQ(tile->GetCountdown(), -1.0f);
    tile->Deactivate();
    EXPECT_EQ(tile->GetPhase(), cMETROMenuButtonComponent::PhaseOut);
    EXPECT_TRUE(tile->IsProcessing());
    for (int i = 0; i < 60 && tile->GetPhase() == cMETROMenuButtonComponent::PhaseOut; ++i) {
        // The tile is updated directly, without the group, followed by the movie so that the "out"
        // clip moves on.
        tile->Update(kDt);
        m_Movie->Process(kDt);
    }
    EXPECT_EQ(tile->GetPhase(), cMETROMenuButtonComponent::PhaseOutDone);
    EXPECT_FALSE(tile->GetOwner().GetNode()->IsVisible());

    // Deactivated while its entry delay is still pending.
    tile->Deactivated();
    // Set between Deactivated() and Activate(), so the second entry starts with a delay of 0.2 s.
    tile->SetAnimDelay(0.2f);
    tile->Activate();
    // Two frames use up about 0.03 s of the 0.2 s, so the tile is still hidden and waiting.
    Frames(2);
    ASSERT_EQ(tile->GetPhase(), cMETROMenuButtonComponent::PhaseDelay);
    tile->Deactivate();
    EXPECT_EQ(tile->GetPhase(), cMETROMenuButtonComponent::PhasePendingOut);
    // No clip plays here, so the movie needs no processing; the tile's own updates count down the
    // rest of the delay, about ten frames.
    for (int i = 0; i < 60 && tile->GetPhase() == cMETROMenuButtonComponent::PhasePendingOut; ++i)
        tile->Update(kDt);
    EXPECT_EQ(tile->GetPhase(), cMETROMenuButtonComponent::PhasePendingOutDone);
    EXPECT_FALSE(tile->GetOwner().GetNode()->IsVisible());
}

TEST_F(TileButtonTest, TouchFocusesThroughTheLayout)
{
    Load("tilebutton.cfg");
    cMETROMenuButtonComponent* tile = Tile(0);
    cMETROMenuButtonComponent* other = Tile(1);
    m_Group->Activate();
    Frames(30);
    GUI::cGUINavigationLayout layout;
    // Linking the two nodes makes both part of the layout, and the focus starts on the other tile
    // so that a change can be seen.
    layout.SetHLink(&tile->m_NavNode, &other->m_NavNode);
    layout.SetFocused(&other->m_NavNode);
    tile->OnTouchEnter(-2);
    EXPECT_EQ(layout.GetFocusedNode(), &tile->m_NavNode);
    // Selection by tap stores no source; by the confirm button its device.
    m_Group->events.clear();
    GUI::sGestureData tap = Tap();
    tile->OnGesture(tap);
    // -1 stands for no source device.
    EXPECT_EQ(tile->GetLastSource(), -1);
    EXPECT_EQ(m_Group->events, std::vector<std::string>({"0,0"}));
}

} // namespace

// --- direction keys on a screen of button-set buttons and menu buttons

namespace {

// What a screen does when a direction key reaches its layout: it gathers
// the navigable components' interfaces and steps from the focused one.
struct NavScreen {
    // Collects the active navigation areas anew for each key press, so the step works with their
    // present places. Returns null when the focused node is not among them.
    GUI::cGUINavigationNode* Navigate(GUI::cGUINavigationNode* focused, const Qv::Point2_float& direction)
    {
        tTOVAutoNavList list;
        cTOVAutoNavInterfaceBase* source = nullptr;
        for (GUI::cGUIComponent* component : components) {
            auto* nav = component->GetInterface<cTOVAutoNavInterfaceBase>();
            if (!nav || !nav->GetNavNode() || !nav->GetNavNode()->IsNavigationActive())
                continue;
            nav->AddTo(list);
            if (nav->GetNavNode() == focused)
                source = nav;
        }
        return source ? source->DoNavigation(list, direction) : nullptr;
    }
    // The components belong to the group; this list only points to them.
    std::vector<GUI::cGUIComponent*> components;
};

} // namespace

TEST_F(MenuButtonTest, DirectionKeysMoveTheFocusByGeometry)
{
    const int savedWidth = displayManager.m_Width;
    const int savedHeight = displayManager.m_Height;
    displayManager.m_Width = 1024;
    displayManager.m_Height = 768;
    Load("menubutton.cfg");
    // The sample button row (three button-set buttons at y 0) under the menu
    // buttons' two rows (y 0.6 and -0.6).
    Qv::SharedPointer<cGUIQVMovie> row(new cGUIQVMovie(Qv::PureString("button_row.cfg")));
    // The steps of Load() are repeated by hand, because Load() would replace m_Movie and m_Group.
    // The row shares the fixture's repository and scene.
    row->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib(), &m_Scene);
    GUI::gGUI.GetGraphicsLib().Initialize(false);
    GUI::gGUI.GetGraphicsLib().Upload();
    row->PostInitialize();
    row->Show();

    NavScreen screen;
    std::map<const GUI::cGUINavigationNode*, std::string> names;
    std::vector<cMenuButtonComponent*> menu;
    for (int i = 0; i < 4; ++i) {
        menu.push_back(Button(i, -1.0f));
        screen.components.push_back(menu.back());
        names[&menu.back()->m_NavNode] = "M" + std::to_string(i);
    }
    std::vector<cButtonSetButton*> set;
    for (int i = 1; i <= 3; ++i) {
        const std::string path = "Root.Button" + std::to_string(i);
        // The ids 11 to 13 keep clear of the menu buttons' 0 to 3.
        set.push_back(new cButtonSetButton(m_Group.get(), row, Qv::PureString(path.c_str()), 10 + i, 0.0f));
        set.back()->PostInitialize();
        screen.components.push_back(set.back());
        names[&set.back()->m_NavNode] = "S" + std::to_string(i);
    }
    m_Group->Activate();
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // Frames() processes only m_Movie, so the second movie needs its own step.
        row->Process(kDt);
    }

    GUI::cGUINavigationLayout layout;
    // The function keeps a pointer to screen, which therefore has to outlive the layout; it does,
    // being declared first.
    layout.SetNavigationFunction(GUI::cGUINavigationLayout::NavigationFunction::create<&NavScreen::Navigate>(&screen));
    for (GUI::cGUIComponent* component : screen.components)
        component->GetInterface<cTOVAutoNavInterfaceBase>()->SetNavigationLayout(&layout);
    layout.m_FocusShown = true;
    layout.SetFocused(&menu[0]->m_NavNode);
    // Sends one key press and names the node that has the focus afterwards. An unknown node gives
    // an empty name, which fails the comparison.
    auto press = [&](Qv::u32 code) {
        GUI::sButtonEventData event;
        event.m_Button = code;
        layout.OnButtonEvent(event);
        return names[layout.GetFocusedNode()];
    };
    const Qv::u32 right = GUI::cGUINavigationLayout::eButton_Right;
    const Qv::u32 left = GUI::cGUINavigationLayout::eButton_Left;
    const Qv::u32 down = GUI::cGUINavigationLayout::eButton_Down;
    EXPECT_EQ(press(right), "M1");
    EXPECT_EQ(press(left), "M0");
    // M0 and M1 form the top row, S1 to S3 the middle one, M2 and M3 the bottom one, so going down
    // from M0 passes S1 and M2 before it wraps.
    EXPECT_EQ(press(down), "S1");
    EXPECT_EQ(press(down), "M2");
    EXPECT_EQ(press(down), "M0"); // round to the top
    EXPECT_EQ(press(down), "S1");
    EXPECT_EQ(press(left), "S3"); // round to the far end of the row
    EXPECT_EQ(press(left), "S2");
    EXPECT_EQ(press(down), "M2");

    // M2 slid out by its "out" clip no longer lies below S2: the step finds
    // it where it is now and goes round to the top row instead.
    layout.SetFocused(&set[1]->m_NavNode);
    cGameGUIQVAnim* player = Player(menu[2]->m_Anim);
    ASSERT_NE(player, nullptr);
    const int out = Clip(menu[2]->m_Anim, "out");
    player->ActivateClip(out);
    // Jumps to the end of "out" and applies that pose without playing the clip; the movie step of
    // 0 s below then carries it over to the nodes.
    player->m_Iterator.setToAndApply(player->ClipEnd(out));
    m_Movie->Process(0.0f);
    EXPECT_EQ(press(down), "M1");

    // Hidden before the local pointer goes, since the row was shown in the fixture's scene.
    row->Hide();
    displayManager.m_Width = savedWidth;
    displayManager.m_Height = savedHeight;
}

TEST_F(MenuButtonTest, SelectionPlaysThePressSoundAndTheTooltipThePopUp)
{
    // Made before the button, so the sounds are registered when it selects, and destroyed at the
    // end of the test, before TearDown.
    RecordingSfx sfx;
    Load("menubutton.cfg");
    cMenuButtonComponent* button = Button(0, -1.0f);
    m_Group->Activate();
    Settle(button);
    GUI::sButtonEventData confirm = Confirm();
    button->OnButtonEvent(confirm);
    EXPECT_EQ(sfx.plays, std::vector<std::string>({"gomb_megnyomas"}));
    button->OnTouchEnter(1);
    // 40 frames are about 0.67 s, past the half second of waiting, so the pop-up sound has been
    // played exactly once.
    Frames(40);
    EXPECT_EQ(sfx.plays, std::vector<std::string>({"gomb_megnyomas", "popup"}));
    button->OnTouchLeave(1);
    // Lets the tooltip close while the recording manager is still the current one.
    Frames(40);
}

TEST_F(TileButtonTest, ATouchEnteringUnfocusedWithMinusTwoPlaysTheStepSound)
{
    RecordingSfx sfx;
    Load("tilebutton.cfg");
    cMETROMenuButtonComponent* tile = Tile(0);
    m_Group->Activate();
    Frames(30);
    GUI::cGUINavigationLayout layout;
    layout.m_FocusShown = true;
    // The layout has no focused node yet, so the touch below finds the tile unfocused.
    tile->m_AutoNav.SetNavigationLayout(&layout);
    tile->OnTouchEnter(-2);
    EXPECT_EQ(sfx.plays, std::vector<std::string>({"gomb_navigalas"}));
    EXPECT_EQ(layout.GetFocusedNode(), &tile->m_NavNode);
    // Already focused, or another touch: no sound.
    tile->OnTouchEnter(-2);
    tile->OnTouchEnter(3);
    // Still the one sound from the first touch: neither a repeated -2 nor finger 3 adds another.
    EXPECT_EQ(sfx.plays.size(), 1u);
}
