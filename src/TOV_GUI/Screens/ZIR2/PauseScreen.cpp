/*
 * Runs the pause menu in two forms: cPauseScreen makes a fixed list of buttons, and
 * cScriptedPauseScreen offers its actions as RTI functions. Both build their shortcuts with a
 * cPauseShortcutRow and share the static actions of cPauseScreen, which work on the screen passed
 * in. OnInitialize makes the components the movie has nodes for, Activate and StartActivation
 * bring them up, and OnComponentEvent turns ids into actions. Each screen keeps m_Leaving, set on
 * the way home; it holds back resume and button input until the next update or activation clears
 * it. Restart and the OP menu ask through a message box first when NeedRestartWarning says so.
 */
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "table_info_holder.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/TableGuideScreen.h"
#include "applet.h"
#include "base/log.h"
#include "game_center.h"
#include "game_config.h"
#include "net.h"
#include "render/effectmaterial.h"
#include "scene/transformablekinds.h"

namespace {

using TOVScreenClips::BindOptional;
using TOVScreenClips::IsPlaying;
using TOVScreenClips::PlayClip;
using TOVScreenClips::Player;

const Qv::PureString kGuideScreen("TableGuide");
constexpr float kMinimumDashboardVersion = 6.0f;
constexpr int kResumeSound = 0;

using InfoPaneParts::HasNode;

// A shortcut to a screen the layer does not hold would lead nowhere: its
// button is not shown.
void HideWithoutScreen(cButtonSetButton* button, GUI::cGUIScreenCollection* collection, const char* screen)
{
    // A null button, for a node the movie lacks, is accepted. With no collection there is no
    // screen to reach either, so the button is disabled then too.
    if (button && (!collection || !collection->GetScreenByName(Qv::PureString(screen))))
        button->ClearFlags(GUI::cGUIComponent::FlagEnabled);
}

// The result 0 also stands for "no game runs", so callers cannot tell that case from a game of
// type 0.
int RunningGameType()
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    return game ? game->GetRunningGameType() : 0;
}

// Does nothing when the screen is not attached to a collection.
void NavForward(cDelayedActivationScreen& screen, const char* name)
{
    if (GUI::cGUIScreenCollection* collection = screen.GetScreen() ? screen.GetScreen()->GetCollection() : nullptr)
        collection->NavForward(Qv::PureString(name), 0, 0);
}

// The sign-in's answer navigates to the screen it was asked for.
struct sSignInNavigation {
    // Lives on the heap from the request until the answer. Both members are plain pointers: the
    // screen has to outlive the request, and the target has to be a string that stays valid, such
    // as the literals the callers pass.
    cDelayedActivationScreen* screen;
    const char* target;
    void OnSignedIn(bool success)
    {
        if (success)
            NavForward(*screen, target);
        // The object frees itself on success and on failure alike, so nothing may touch it after
        // this.
        delete this;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The platform's answers

sPauseMenuPlatform& sPauseMenuPlatform::Get()
{
    // One shared object, made at the first call. Its hooks and version are read by both this
    // menu's buttons and its actions, so a change to it is seen by every later caller.
    static sPauseMenuPlatform platform;
    return platform;
}

bool sPauseMenuPlatform::CanSendMail() const
{
    // A hook that is set decides alone; without one, mail counts as possible when the
    // configuration names a feedback address.
    return canSendMail ? canSendMail() : !gGameConfig.FeedbackMail.isEmpty();
}

float sPauseMenuPlatform::SystemVersionFrom(const char* setting)
{
    // "7.1" gives 7.1. "7.1b" stops at the b and "1001" is above the limit, so both give 6.0 with
    // a warning. A null or empty setting gives 6.0 without one.
    constexpr float kDefault = 6.0f;
    constexpr float kHighest = 1000.0f;
    if (!setting || !*setting)
        return kDefault;
    char* end = nullptr;
    const float version = std::strtof(setting, &end);
    // Only a whole number text, finite and in range (NaN fails both tests).
    if (end == setting || *end != '\0' || !(version >= 0.0f && version <= kHighest)) {
        GUI::log_gui.log_(Qv::LogWarning, "%n is not a system version; 6.0 is used",
                          Qv::PureString(SystemVersionSetting));
        return kDefault;
    }
    return version;
}

// ---------------------------------------------------------------------------
// The shortcut buttons

bool cPauseShortcutButton::CheckTouch(const GUI::sTouchEventData& event) const
{
    const cGUIQVRectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    // The ordinary button test has to pass first; what follows only narrows it. A button without
    // an area takes no touch.
    if (!area || !cButtonSetButton::CheckTouch(event))
        return false;
    const Qv::Point3_float origin{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]};
    const Qv::Vector3_float direction{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]};
    // The hit point measured across the area from its middle. The touch counts from the left edge
    // to the end of the caption: with a width of 200 and a caption end of 30, x from -100 to 30 is
    // accepted, and the empty part on the right is not.
    const float x = area->GetDistance(origin, direction, area->IntersectSegmentMin(origin, direction)).x;
    return x >= -0.5f * area->GetWidth() && x <= GetCaptionEnd();
}

float cPauseShortcutButton::GetCaptionEnd() const
{
    const cGUIQVRectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    if (!area)
        return 0.0f;
    // The area's right edge, counted from its middle. It is the answer when the caption cannot be
    // measured, and the upper limit when it can.
    const float right = 0.5f * area->GetWidth();
    const cGUIQVTextNode* node = m_Caption.IsValid() ? m_Caption.AsTextNode() : nullptr;
    const cRenderableTextObject* text = node ? node->GetTextObject() : nullptr;
    const Qv::Fp::Transformable_MaxRectangle* box = node ? node->GetRectangle() : nullptr;
    const Qv::Fp::Transformable_MaxRectangle* own = area->GetRectangle();
    if (!text || !box || !own)
        return right;
    // The text's box in the area's frame (both are rectangles of the
    // button's model): it starts at its offset from the caption's middle.
    Qv::Matrix_float inverse;
    // The inverse brings the caption's world position into the area's own frame, where CheckTouch
    // measures x.
    own->getWorldMatrix().getInverse(inverse);
    const Qv::Point3_float centre = box->getWorldMatrix().getTranslation();
    const float left = inverse.transformPoint(centre).x + text->GetBoxOffsetX();
    const float boxWidth = text->GetBoxWidth();
    // Text wider than its box is counted as wide as the box.
    const float width = std::min(text->GetTextInfo().m_Width, boxWidth);
    // The box's far end fits right-aligned text; the other alignments pull it in. With left -40, a
    // box of 100 and text of 60, right-aligned text ends at 60, left-aligned at 20 and centred at
    // -40 + 0.5 * 160 = 40.
    float end = left + boxWidth;
    if (node->m_HAlign == GUI::cGUITextCreator::ALIGN_LEFT)
        end = left + width;
    else if (node->m_HAlign != GUI::cGUITextCreator::ALIGN_RIGHT)
        end = left + 0.5f * (boxWidth + width);
    // A caption may reach past the area, but the touch zone does not: with a right edge of 50, an
    // end of 60 becomes 50.
    return std::min(end, right);
}

// ---------------------------------------------------------------------------
// The shortcut row

cPauseShortcutRow::~cPauseShortcutRow()
{
    // The row owns the layout and releases it here. The area component was handed to the group and
    // is not deleted by the row.
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

cButtonSetButton* cPauseShortcutRow::CreateButton(GUI::cGUIComponentGroup* group,
                                                  const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path, int id)
{
    // A missing node returns before the delay moves on, so the entry stagger has no gap. If the
    // third of four shortcuts is missing, the fourth comes in at three times Stagger instead of
    // four.
    if (!HasNode(movie, path))
        return nullptr;
    auto* button = new cPauseShortcutButton(group, movie, Qv::PureString(path), id, m_Delay);
    m_Delay += Stagger;
    return button;
}

void cPauseShortcutRow::MakeLayout(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                   int areaId, int excludedId, Qv::s8 hAlign, Qv::s8 padding)
{
    // Releases the layout of an earlier call before the pointer is overwritten.
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
    m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(hAlign, padding);
    m_Area = new cGUIAreaLayoutComponent(group, movie, Qv::PureString("Root.Shortcuts.Area"), areaId, m_Layout);
    // The area starts out disabled; the row's own Activate brings it up when the orientation calls
    // for it.
    m_Area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    // Takes in the shortcut buttons the group holds at this moment, in group order. Shortcuts
    // therefore have to be made before this call, and a button that must stay out is either made
    // later or named by excludedId. An excludedId of -1 is used where none is to be left out.
    for (int i = 0; i < group->GetComponentCount(); ++i) {
        auto* button = dynamic_cast<cButtonSetButton*>(group->GetComponentByIndex(i));
        if (button && button->GetId() != excludedId)
            m_Layout->AddObject(&button->GetLayoutObject());
    }
}

void cPauseShortcutRow::Activate(int orientation, bool portraitToo)
{
    // Landscape (0 and 2) shows the row whenever it has an area; portrait does so only with
    // portraitToo. Orientation 1 without portraitToo leaves m_Shown false.
    m_Shown = m_Area && (orientation == 0 || orientation == 2 || portraitToo);
    if (m_Shown)
        m_Area->Activate();
}

// ---------------------------------------------------------------------------
// The fixed pause screen

RTI_DEFINE_CLASS(cPauseScreen)
void cPauseScreen::InitClass(cClassRTIBase* rti, cPauseScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // GameType selects the button list and the layout properties shape the row in OnInitialize, so
    // values set after that no longer change what was built.
    rti->AddProperty(RTIProperty("GameType", RTI_MEMBER(p, m_GameType)));
    rti->AddProperty(RTIProperty("UseLayout", RTI_MEMBER(p, m_UseLayout)));
    rti->AddProperty(RTIProperty("UsePortraitLayout", RTI_MEMBER(p, m_UsePortraitLayout)));
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
}

cPauseScreen::~cPauseScreen() = default;

cButtonSetButton* cPauseScreen::CreateButton(const char* path, int id)
{
    return m_Row.CreateButton(m_ComponentGroup, m_Screen->GetMovie(), path, id);
}

// A path the movie lacks makes no button, so the same calls serve movies with different sets of
// buttons.
void cPauseScreen::CreateMenuButton(const char* path, int id, float delay)
{
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    if (!HasNode(movie, path))
        return;
    new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString(path), id, delay, &m_ClipArea, true);
}

void cPauseScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // Without a screen the movie is null and is still passed on, as the bindings are optional.
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    BindOptional(m_Anim, movie, "Root.Anim");
    BindOptional(m_AnimPanel, movie, "Root.AnimPanel");
    BindOptional(m_ClipArea, movie, "Root.Buttons.ClipArea");
}

void cPauseScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // Sets the delay of the first shortcut; CreateButton raises it with each button it makes.
    m_Row.m_Delay = cPauseShortcutRow::Stagger;
    CreateButton("Root.Shortcuts.Home", HomeShortcutId);
    CreateButton("Root.Shortcuts.Options", OptionsId);
    CreateButton("Root.Shortcuts.Trophy", TrophyId);
    CreateButton("Root.Shortcuts.Leaderboards", LeaderboardsId);
    HideWithoutScreen(CreateButton("Root.Shortcuts.Help", HelpId), m_Collection, "HelpScreen");
    cButtonSetButton* dashboard = CreateButton("Root.Shortcuts.DashBoard", DashBoardId);
    cButtonSetButton* feedback = CreateButton("Root.Buttons.FeedbackButton", FeedbackId);
    // Feedback needs a way to send mail and is turned off on TV devices even when mail would work.
    if (feedback && (!sPauseMenuPlatform::Get().CanSendMail() || gApplet.IsTVDevice()))
        feedback->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    // A version of 5.1 turns the dashboard button off; the default of 6.0 keeps it.
    if (dashboard && sPauseMenuPlatform::Get().systemVersion < kMinimumDashboardVersion)
        dashboard->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    // The position matters: the shortcuts above are in the group by now, while the store button
    // made below stays out of the row. Feedback was made above as well and is kept out by its id.
    if (m_UseLayout)
        m_Row.MakeLayout(m_ComponentGroup, movie, ShortcutAreaId, FeedbackId, m_HAlign, m_Padding);
    if (HasNode(movie, "Root.Store"))
        CreateButton("Root.Store", StoreId);

    // Type 1 gets no restart, type -1 gets restart but no rule sheet, and any other type gets the
    // full list. The last argument is the entry delay, so the order on entry follows these numbers
    // and not the order of the calls: Statistics at 0.2 comes in before OpMenu and AvatarChooser
    // at 0.25.
    if (m_GameType == 1) {
        CreateMenuButton("Root.Buttons.Resume", ResumeId, 0.05f);
        CreateMenuButton("Root.Buttons.Statistics", StatisticsId, 0.1f);
    } else if (m_GameType == -1) {
        CreateMenuButton("Root.Buttons.Resume", ResumeId, 0.05f);
        CreateMenuButton("Root.Buttons.Restart", RestartId, 0.1f);
        CreateMenuButton("Root.Buttons.Statistics", StatisticsId, 0.15f);
    } else {
        CreateMenuButton("Root.Buttons.RuleSheet", RuleSheetId, 0.05f);
        CreateMenuButton("Root.Buttons.Resume", ResumeId, 0.1f);
        CreateMenuButton("Root.Buttons.Restart", RestartId, 0.15f);
        CreateMenuButton("Root.Buttons.OpMenu", OpMenuId, 0.25f);
        CreateMenuButton("Root.Buttons.AvatarChooser", AvatarId, 0.25f);
        CreateMenuButton("Root.Buttons.Statistics", StatisticsId, 0.2f);
    }
    m_Screen->AutoRegisterTouchableComponents(false);
}

void cPauseScreen::OnPostInitialize()
{
    cDelayedActivationScreen::OnPostInitialize();
    // Resume has the first focus (after the automatic navigation's choice).
    auto* resume = m_ComponentGroup ? dynamic_cast<cMenuButtonComponent*>(m_ComponentGroup->GetComponent(ResumeId))
                                    : nullptr;
    // Resume may be missing from the movie, and the screen may have no navigation layout; the
    // focus is then left as it was.
    if (resume && m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&resume->GetNavNode());
}

// The two button kinds keep their delay behind different getters. An id that belongs to neither
// kind gives -1, which no real delay made here can be.
float cPauseScreen::GetEntryDelay(int id) const
{
    GUI::cGUIComponent* component = m_ComponentGroup ? m_ComponentGroup->GetComponent(id) : nullptr;
    if (auto* button = dynamic_cast<cButtonSetButton*>(component))
        return button->GetActivationDelay();
    if (auto* menu = dynamic_cast<cMenuButtonComponent*>(component))
        return menu->GetEntryDelay();
    return -1.0f;
}

void cPauseScreen::Activate(int param)
{
    Qv::EffectMaterial::siOS8HackEnabled = false;
    // Cleared before the base activates, so a screen that was left for home takes input again when
    // it comes back.
    m_Leaving = false;
    cDelayedActivationScreen::Activate(param);
    // The info pane stands beside the main menu's carousel, where the pause
    // list stands: a pause screen that locks the pane's spot keeps it hidden.
    if (!m_LockInfoPaneSpot)
        ActivateInfoPane();
}

// The order runs from the button layer through the two animations to the shortcut row.
void cPauseScreen::StartActivation()
{
    ActivateButtonLayer();
    if (cGameGUIQVAnim* player = Player(m_Anim)) {
        const int clip = player->m_Animation->findClipIndexByName(Qv::PureString("in"));
        if (clip >= 0) {
            player->ActivateClip(clip);
            // The "in" clip of this node is selected but not set running; the movement on entry
            // comes from the panel below.
            player->m_Playing = false;
        }
    }
    // OnActivate waits for this clip, so its length sets how long the entry takes.
    PlayClip(m_AnimPanel, "in");
    // The root's world matrix is marked stale after the clips were switched, so that positions
    // below it are worked out anew.
    if (m_Screen && m_Screen->GetMovie()) {
        cGUIQVMovieNodeOwner root;
        BindOptional(root, m_Screen->GetMovie(), "Root");
        root.InvalidateWorldMatrix();
    }
    // Without a collection the orientation counts as 0, which is landscape.
    if (m_UseLayout)
        m_Row.Activate(m_Collection ? m_Collection->GetOrientation() : 0, m_UsePortraitLayout);
}

// Entry is finished when the panel's clip has run out, or at once in a movie that has no panel.
bool cPauseScreen::OnActivate(float) { return !m_AnimPanel.IsValid() || !IsPlaying(m_AnimPanel); }

// The leaving guard reaches no further than the next update, so a trip home that did not take the
// screen away does not block the menu for good.
void cPauseScreen::OnUpdate(float) { m_Leaving = false; }

void cPauseScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    // Started here and awaited in OnDeactivate, which keeps the screen up until the panel has
    // gone.
    PlayClip(m_AnimPanel, "out");
}

bool cPauseScreen::OnDeactivate(float)
{
    // Both the panel's clip and the components must be done; a missing group counts as done.
    return !IsPlaying(m_AnimPanel) && !(m_ComponentGroup && m_ComponentGroup->IsProcessing());
}

// ---------------------------------------------------------------------------
// Actions

void cPauseScreen::Resume(cDelayedActivationScreen& screen, bool leaving)
{
    // On the way home a resume is ignored without a sound, so one press cannot both leave and
    // continue the game.
    if (leaving)
        return;
    gGUISFX.PlaySlot(kResumeSound);
    // The pause menu of the running game; a menu shown without one (its
    // own tests) closes all the same.
    if (cRunningTableGame::Get())
        screen.DeactivatePauseMenu();
    else if (cGUIPauseMenuObject* menu = cGUIPauseMenuObject::GetCurrentMenu())
        menu->OnDeactivatePauseMenu();
    // Triggered last, after the menu was told to close, and also when there was no menu to tell.
    cZoruzozResumeGameEvent::Trigger();
}

bool cPauseScreen::ButtonAction(cDelayedActivationScreen& screen, bool leaving, GUI::sButtonEventData& event)
{
    // While leaving, input is reported as handled, which keeps it from reaching anything else.
    if (leaving)
        return true;
    // Releases are not handled.
    if ((event.m_Type & 2) != 0)
        return false;
    // Codes 1 and 12 both mean back here and 3 means home. The calls are virtual, so the screen's
    // own override does the work. Any other code returns false and is left to the caller.
    if (event.m_Button == 1 || event.m_Button == 12) {
        screen.OnDefaultBack();
        return true;
    }
    if (event.m_Button == 3) {
        screen.OnDefaultHome();
        return true;
    }
    return false;
}

// Shared by both pause screens, which must each offer NeedRestartWarning, RestartTable_ and
// OnRestartTable. With inPlace the table restarts directly when no warning is due; otherwise the
// screen's OnRestartTable does it. Once the player has confirmed a warning, OnRestartTable is used
// whatever inPlace says.
template<class T>
void cPauseScreen::RestartAction(T& screen, bool inPlace)
{
    // Filled in by NeedRestartWarning; it selects the text that also mentions the booster.
    bool booster = false;
    if (!screen.NeedRestartWarning(booster)) {
        if (inPlace)
            screen.RestartTable_(true);
        else
            screen.OnRestartTable();
        return;
    }
    auto* box = new cGUIMsgBoxProcess(
        Qv::PureString(booster ? "RESTARTGAME_REALLY_W_BOOSTER" : "RESTARTGAME_REALLY"), 1, 1, 0);
    // YES calls back into the screen, so the screen must still exist when the answer comes. The No
    // answer has no function and leaves the game as it is.
    box->AddFunction(Qv::PureString("YES"), 0, cGUIMsgBoxProcess::Function::create<&T::OnRestartTable>(&screen));
    box->AddFunction(Qv::PureString("GUI_NO"), 1);
}
// The template's body is in this source file, so these instantiations give other source files
// something to link to.
template void cPauseScreen::RestartAction(cPauseScreen&, bool);
template void cPauseScreen::RestartAction(cScriptedPauseScreen&, bool);

void cPauseScreen::RuleSheetAction(cDelayedActivationScreen& screen)
{
    // A missing collection, a missing guide screen or one whose handler is no cBookScreen ends the
    // action quietly.
    GUI::cGUIScreenCollection* collection = screen.GetScreen() ? screen.GetScreen()->GetCollection() : nullptr;
    GUI::cGUIScreen* guide = collection ? collection->GetScreenByName(kGuideScreen) : nullptr;
    auto* book = guide ? dynamic_cast<cBookScreen*>(guide->GetHandler()) : nullptr;
    if (!book)
        return;
    // The book is filled before the navigation, so that an empty one is noticed here and the
    // player is not led to a guide without pages.
    cTableGuideScreen::FillForRunningTable(*book);
    if (book->GetPageCount() > 0)
        collection->NavForward(kGuideScreen, 0, 0);
}

void cPauseScreen::StatisticsAction(cDelayedActivationScreen& screen)
{
    NavForward(screen, "StatisticsScreen");
}

// Built like RestartAction: straight on when no warning is due, otherwise through a box whose
// Continue calls the screen's OnStartOpMenuYes. Here booster is just the required output argument
// and does not change the text.
template<class T>
void cPauseScreen::OpMenuAction(T& screen)
{
    bool booster = false;
    if (!screen.NeedRestartWarning(booster)) {
        screen.StartOpMenu();
        return;
    }
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("OP_MENU_WARNING"), 1, 1, 0);
    box->AddFunction(Qv::PureString("CONTINUE"), 0, cGUIMsgBoxProcess::Function::create<&T::OnStartOpMenuYes>(&screen));
    box->AddFunction(Qv::PureString("MBCANCEL"), 1);
}
template void cPauseScreen::OpMenuAction(cPauseScreen&);
template void cPauseScreen::OpMenuAction(cScriptedPauseScreen&);

void cPauseScreen::SignedInNavigation(cDelayedActivationScreen& screen, const char* target)
{
    // On the heap because the answer may come after this method has returned. When
    // ForceSignInIfNeeded returns false, OnSignedIn navigates and deletes the object; when it
    // returns true, that is done right here.
    auto* pending = new sSignInNavigation{&screen, target};
    if (net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<&sSignInNavigation::OnSignedIn>(pending))) {
        // Signed in: at once; the call-back never comes.
        delete pending;
        NavForward(screen, target);
    }
}

void cPauseScreen::OpenDashboard()
{
    gRankingSystem.OpenDashboard();
    // The hook is optional and is told after the dashboard was asked for.
    if (sPauseMenuPlatform::Get().dashboardOpened)
        sPauseMenuPlatform::Get().dashboardOpened();
}

// Called by the box's YES or directly by RestartAction; the box is not used. The event and the
// statistics flush come before RestartTable, which replaces the current run.
void cPauseScreen::OnRestartTable(cGUIMsgBoxProcess*)
{
    cZoruzozRestartTableEvent event;
    event.Trigger();
    cMetricStat::Get().OnFlush();
    RestartTable(true);
}

void cPauseScreen::OnStartOpMenuYes(cGUIMsgBoxProcess*) { StartOpMenu(); }

void cPauseScreen::OnComponentEvent(int event, int id)
{
    // Only event 0 triggers an action, and ids outside 0 to StoreId are dropped before the switch.
    if (event != 0 || id < 0 || id > StoreId)
        return;
    switch (id) {
    // Goes by way of OnDefaultBack, so the button obeys the same leaving guard as the back key.
    case ResumeId: OnDefaultBack(); break;
    case HomeId:
    case HomeShortcutId: OnDefaultHome(); break;
    case RestartId: RestartAction(*this, false); break;
    case RuleSheetId: RuleSheetAction(*this); break;
    case StatisticsId: StatisticsAction(*this); break;
    case OpMenuId: OpMenuAction(*this); break;
    case AvatarId: NavForward(*this, "AvatarScreen"); break;
    case OptionsId: NavForward(*this, "OptionsScreen"); break;
    case HelpId: NavForward(*this, "HelpScreen"); break;
    case StoreId: NavForward(*this, "KORStoreScreen"); break;
    // Trophies and leaderboards wait for a sign-in; the screens above open at once.
    case TrophyId: SignedInNavigation(*this, "TrophyScreen"); break;
    case LeaderboardsId: SignedInNavigation(*this, "LBScreen"); break;
    case DashBoardId: OpenDashboard(); break;
    case FeedbackId:
        // The mail action is a hook that may be unset; the press then does nothing.
        if (cMenuScreen::Actions().startFeedbackMail)
            cMenuScreen::Actions().startFeedbackMail();
        break;
    default: break;
    }
}

bool cPauseScreen::OnButtonEvent(GUI::sButtonEventData& event) { return ButtonAction(*this, m_Leaving, event); }

void cPauseScreen::OnDefaultBack() { Resume(*this, m_Leaving); }

void cPauseScreen::OnDefaultHome()
{
    gGroupSelected = false;
    // Set before the base acts, so that input arriving during the way home already meets the
    // guard.
    m_Leaving = true;
    cDelayedActivationScreen::OnDefaultHome();
}

// ---------------------------------------------------------------------------
// The scripted pause screen

GUI_MENU_INTERFACE_DEFINE(cScriptedPauseScreen)

RTI_DEFINE_CLASS(cPauseMenuScreenInterface)
void cPauseMenuScreenInterface::InitClass(cClassRTIBase* rti, cPauseMenuScreenInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cScriptedPauseScreen>>(p);
}

RTI_DEFINE_CLASS(cScriptedPauseScreen)
void cScriptedPauseScreen::InitClass(cClassRTIBase* rti, cScriptedPauseScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
    rti->AddProperty(RTIProperty("UseLayout", RTI_MEMBER(p, m_UseLayout)));
    rti->AddProperty(RTIProperty("UsePortraitLayout", RTI_MEMBER(p, m_UsePortraitLayout)));
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
    // The actions are reached by these quoted names, so a method can be renamed in the code only
    // if its string stays as it is.
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::IsMultiplayLike>("IsMultiplayLike", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::IsOnlineMultiplay>("IsOnlineMultiplay", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::OnResume>("OnResume", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::OnRestart>("OnRestart", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::OnRuleSheet>("OnRuleSheet", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::OnStatistics>("OnStatistics", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::OnStartOpMenu>("OnStartOpMenu", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedPauseScreen::OnExitToMainMenu>("OnExitToMainMenu", p));
}

cScriptedPauseScreen::~cScriptedPauseScreen() = default;

cGUIMenuInterface* cScriptedPauseScreen::CreateMenuInterface()
{
    return new tGUIMenuInterface<cScriptedPauseScreen>(this);
}

cButtonSetButton* cScriptedPauseScreen::CreateButton(const char* path, int id)
{
    return m_Row.CreateButton(m_ComponentGroup, m_Screen->GetMovie(), path, id);
}

void cScriptedPauseScreen::OnInitialize(Qv::LoadRepository& repository)
{
    if (m_Screen && m_ComponentGroup) {
        m_Row.m_Delay = cPauseShortcutRow::Stagger;
        CreateButton("Root.Shortcuts.Options", OptionsId);
        CreateButton("Root.Shortcuts.Trophy", TrophyId);
        CreateButton("Root.Shortcuts.Leaderboards", LeaderboardsId);
        HideWithoutScreen(CreateButton("Root.Shortcuts.Help", HelpId), m_Collection, "HelpScreen");
        CreateButton("Root.Shortcuts.DashBoard", DashBoardId);
        if (m_UseLayout)
            m_Row.MakeLayout(m_ComponentGroup, m_Screen->GetMovie(), ShortcutAreaId, -1, m_HAlign, m_Padding);
    }
    // The base comes after MakeLayout, which takes in the buttons present at that time; any the
    // base adds are therefore not drawn into the shortcut row.
    cMenuScreen::OnInitialize(repository);
}

void cScriptedPauseScreen::Activate(int param)
{
    // As in cPauseScreen, the guard is cleared before the base activates.
    m_Leaving = false;
    cMenuScreen::Activate(param);
    if (!m_LockInfoPaneSpot)
        ActivateInfoPane();
}

void cScriptedPauseScreen::StartActivation()
{
    if (m_UseLayout)
        m_Row.Activate(m_Collection ? m_Collection->GetOrientation() : 0, m_UsePortraitLayout);
    cMenuScreen::StartActivation();
}

void cScriptedPauseScreen::OnUpdate(float dt)
{
    m_Leaving = false;
    cMenuScreen::OnUpdate(dt);
}

void cScriptedPauseScreen::OnComponentEvent(int event, int id)
{
    // The shortcuts handled here are taken as one range of ids, so OptionsId has to stay the
    // lowest and HelpId the highest of them. Everything else, other events included, goes to
    // cMenuScreen.
    if (event != 0 || id < OptionsId || id > HelpId) {
        cMenuScreen::OnComponentEvent(event, id);
        return;
    }
    switch (id) {
    case OptionsId: NavForward(*this, "OptionsScreen"); break;
    case TrophyId: NavForward(*this, "TrophyScreen"); break;
    // On this screen the leaderboards ask for a sign-in, while the trophies open without one.
    case LeaderboardsId: cPauseScreen::SignedInNavigation(*this, "LBScreen"); break;
    case HelpId: NavForward(*this, "HelpScreen"); break;
    case DashBoardId:
        if (!net.IsInternet()) {
            auto* box = new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 1, 1, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0);
        }
        cPauseScreen::OpenDashboard();
        break;
    default: break;
    }
}

bool cScriptedPauseScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    return cPauseScreen::ButtonAction(*this, m_Leaving, event);
}

void cScriptedPauseScreen::OnDefaultBack() { cPauseScreen::Resume(*this, m_Leaving); }

void cScriptedPauseScreen::OnDefaultHome()
{
    m_Leaving = true;
    cDelayedActivationScreen::OnDefaultHome();
}

// Restarts the table without the restart event and the statistics flush that cPauseScreen's method
// adds.
void cScriptedPauseScreen::OnRestartTable(cGUIMsgBoxProcess*)
{
    RestartTable(true);
}

// Types -1 and 1 both count, whereas IsOnlineMultiplay accepts 1 alone: for type -1 this is true
// and that one false. With no running game both are false.
bool cScriptedPauseScreen::IsMultiplayLike()
{
    const int type = RunningGameType();
    return type == -1 || type == 1;
}

bool cScriptedPauseScreen::IsOnlineMultiplay() { return RunningGameType() == 1; }

// The argument is not used; like the back key, this is ignored while the screen is leaving.
void cScriptedPauseScreen::OnResume(int) { OnDefaultBack(); }

// Passes true, so a restart that needs no warning goes straight to RestartTable_.
void cScriptedPauseScreen::OnRestart() { cPauseScreen::RestartAction(*this, true); }

void cScriptedPauseScreen::OnStartOpMenuYes(cGUIMsgBoxProcess*) { StartOpMenu(); }

void cScriptedPauseScreen::OnRuleSheet() { cPauseScreen::RuleSheetAction(*this); }

void cScriptedPauseScreen::OnStatistics(int) { cPauseScreen::StatisticsAction(*this); }

void cScriptedPauseScreen::OnStartOpMenu() { cPauseScreen::OpMenuAction(*this); }

// Takes the same way as the home button, so the leaving guard is set here as well.
void cScriptedPauseScreen::OnExitToMainMenu() { OnDefaultHome(); }
