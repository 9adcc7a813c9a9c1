/*
 * Runs the in-game display over the table: the launch button, the touch plunger, a notification
 * window and a competition counter. The handler gets launch-button states from the table's engine
 * and messages through the layer, stores them, and applies them in Update once a frame. The
 * operator menu mode decides what may show: notifications need mode 0, the launch button and touch
 * need mode 0 or 3. What is announced (m_NotifyKind) is kept apart from how far the window has
 * moved (m_WindowState), and the window follows the kind. The layer draws the table first and the
 * HUD on top of it.
 */
#include "TOV_GUI/Layers/InGameGUILayer.h"

#include <algorithm>

#include "CFrond/Common/FRInterface.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/InGamePlaneButton.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "render/graphics.h"
#include "table_hud_layout.h"
#include "user_profile.h"

// ---------------------------------------------------------------------------
// The handler

RTI_DEFINE_CLASS(cInGameGUIHandler)

void cInGameGUIHandler::InitClass(cClassRTIBase* rti, cInGameGUIHandler* p)
{
    rti->AddParent<cBasicGUILayerHandler>(p);
}

cInGameGUIHandler::cInGameGUIHandler()
{
    // The interface instance may not exist, and then the handler runs without component states.
    // The destructor makes the same test before it unregisters.
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterComponentInterface(this);
}

cInGameGUIHandler::~cInGameGUIHandler()
{
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->UnregisterComponentInterface(this);
}

void cInGameGUIHandler::CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    m_LaunchButton = new cInGamePlaneButton(&group, movie, Qv::PureString("Root.SelectionButton"), LaunchComponent);
    // Only this handler activates it, from the table's state.
    m_LaunchButton->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    // The touch plunger of the main table.
    m_Plunger = new cSimpleInGamePlunger(&group, 3, 0);
    m_HudLayout = new cTableGUILayoutComponent(&group, movie, Qv::PureString("Root"), 4);
}

void cInGameGUIHandler::PostInitialize()
{
    m_LaunchStateChanged = false;
    m_WindowState = WindowClosed;
    m_NotifyDisabled = false;
    m_NotifyKind = 0;
    m_LargeDisplay = false;
    // This is neither 0 nor 3, so an Update that finds no table keeps the launch button off.
    m_LastMode = -1;
}

void cInGameGUIHandler::SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    m_PlungerHelp.Set(movie, Qv::PureString("Root.PlungerHelp"));
    struct Binding {
        cGUIQVMovieNodeOwner* owner;
        const char* path;
    };
    const Binding bindings[] = {
        {&m_NotifyWindow, "Root.NotifyWindow"},
        {&m_NotifyWindowAnim, "Root.NotifyWindow.Anim"},
        {&m_NotifyWindowText, "Root.NotifyWindow.Text"},
        {&m_MultiText, "Root.MultiText"},
        {&m_TimerAnim, "Root.TimerAnim"},
        {&m_TimerGlow, "Root.TimerGlow"},
        {&m_TimesUp, "Root.TimesUp"},
        {&m_TimesUpAnim, "Root.TimesUp.Anim"},
        {&m_RaceOver, "Root.RaceOver"},
        {&m_RaceOverAnim, "Root.RaceOver.Anim"},
    };
    // Without a movie root the nodes are invalidated, so that none stays bound to a movie set up
    // earlier. The code that uses them copes with invalid nodes.
    for (const Binding& b : bindings) {
        if (movie && movie->GetRoot())
            b.owner->Set(movie, Qv::PureString(b.path));
        else
            b.owner->Invalidate();
    }
}

void cInGameGUIHandler::Destroy() {}

// Called on activation and again in Update, so the times-up and race-over nodes stay hidden here
// even if the movie shows them.
void cInGameGUIHandler::HideTimers()
{
    if (m_TimesUp.IsValid())
        m_TimesUp.Hide();
    if (m_RaceOver.IsValid())
        m_RaceOver.Hide();
}

void cInGameGUIHandler::Activate()
{
    if (m_Plunger)
        m_Plunger->SetHelperNode(m_PlungerHelp);
    HideTimers();
    const cInGameHudTable* table = cInGameHudTable::Get();
    // A size of 1 counts as small and 2 or more as large. Update reads it again, so a change
    // during play is followed.
    m_LargeDisplay = table && table->GetDMSize() > 1;
}

bool cInGameGUIHandler::CompetitionNotifyWanted()
{
    return userProfile.competitionNotifyEnabled();
}

// Brings window, button and touch into line with the menu mode at the start. Without a table it
// assumes mode 0, whereas Update falls back to the last mode it knew.
void cInGameGUIHandler::StartActivation()
{
    const cInGameHudTable* table = cInGameHudTable::Get();
    const int mode = table ? table->GetOperatorMenuMode() : 0;
    // Storing the mode here keeps the first Update from taking it for a change of mode.
    m_LastMode = mode;
    if (mode == 0 && CompetitionNotifyWanted())
        EnableNotifyWindow();
    else
        DisableNotifyWindow(false);
    // The stored launch state may have arrived while the layer was inactive. It is applied here,
    // and the change flag is cleared so that the next Update does not apply it again.
    if ((mode == 0 || mode == 3) && m_LaunchButton) {
        m_LaunchStateChanged = false;
        if (m_LaunchState.visible) {
            m_LaunchButton->SetFRState(m_LaunchState);
            m_LaunchButton->Activate();
        }
    }
    if (mode == 0 || mode == 3)
        controller.enableTouch();
    else
        controller.touchDisabled = 1;
    controller.resetIgnorList();
}

// Takes down what reaches beyond the HUD: the window is hidden, touch is disabled and a touch
// anywhere no longer launches.
void cInGameGUIHandler::Deactivated()
{
    HideNotifyWindow();
    controller.touchDisabled = 1;
    controller.resetIgnorList();
    controller.touchAnywhereLaunches = 0;
    m_LastMode = -1;
}

void cInGameGUIHandler::OnResolutionChanged()
{
    if (m_Plunger && m_Plunger->IsActive())
        m_Plunger->OnResolutionChanged();
    if (m_HudLayout)
        m_HudLayout->OnResolutionChanged();
}

// Stores the state and leaves the button alone. ProcessLaunchButtonState applies it in the next
// Update, so of several calls within one frame the last one counts.
void cInGameGUIHandler::SetOSBComponentState(FREngine*, int component, const OSBState& state)
{
    if (component != LaunchComponent)
        return;
    m_LaunchState = state;
    launchButtonPos = static_cast<OSBPosition>(state.position);
    m_LaunchStateChanged = true;
}

void cInGameGUIHandler::Update(float dt)
{
    const cInGameHudTable* table = cInGameHudTable::Get();
    // Without a table the last mode is used, so its absence does not look like a change of mode.
    const int mode = table ? table->GetOperatorMenuMode() : m_LastMode;
    const bool gameRunning = table && table->IsGameRunning();
    ProcessNotify(mode, dt);
    // Set after ProcessNotify, which compares the new mode with the old one. Set earlier, it would
    // hide the change.
    m_LastMode = mode;
    ProcessLaunchButtonState(mode, gameRunning);
    HideTimers();
    if (table)
        m_LargeDisplay = table->GetDMSize() > 1;
}

void cInGameGUIHandler::ProcessLaunchButtonState(int mode, bool gameRunning)
{
    const bool keeps = mode == 0 || mode == 3;
    if (m_LaunchButton) {
        // In the other modes the button is switched off but the change flag is left alone, so a
        // state that arrives meanwhile is applied once the mode is 0 or 3 again.
        if (!keeps) {
            m_LaunchButton->Deactivate();
        } else if (m_LaunchStateChanged) {
            m_LaunchStateChanged = false;
            if (m_LaunchState.visible) {
                m_LaunchButton->SetFRState(m_LaunchState);
                m_LaunchButton->Activate();
            } else {
                m_LaunchButton->Deactivate();
            }
        }
    }
    // A touch anywhere launches only when no launch button is wanted, the mode allows play and no
    // game is running: mode 0 with a hidden button gives 1 before the game and 0 during it.
    controller.touchAnywhereLaunches = !m_LaunchState.visible && keeps && !gameRunning ? 1 : 0;
}

// --- notifications ---------------------------------------------------------

void cInGameGUIHandler::ProcessNotify(int mode, float dt)
{
    const bool wanted = CompetitionNotifyWanted();
    // The first test is true when the setting and the flag disagree: with m_NotifyDisabled false
    // and wanted false, false differs from true, and the window is disabled.
    if (m_NotifyDisabled != !wanted || m_LastMode != mode) {
        // When the setting is turned off in mode 0, the window is kept so that it can close with
        // its clip. In any other mode it vanishes at once.
        if (mode != 0 || !wanted)
            DisableNotifyWindow(mode == 0);
        else
            EnableNotifyWindow();
    }
    // A disabled window that was kept still has to finish closing, so the steps go on until its
    // state is closed.
    if (!m_NotifyDisabled || m_WindowState != WindowClosed) {
        ProcessNotifyNode(dt);
        ProcessNotifyWindow();
    }
}

// A missing animation counts as not playing, so the window states move on even when the movie has
// no clip for them.
bool cInGameGUIHandler::WindowClipPlaying() const
{
    const cGameGUIQVAnim* anim = m_NotifyWindowAnim.AsAnim();
    return anim && anim->m_Playing;
}

void cInGameGUIHandler::PlayWindowClip(int clip)
{
    cGameGUIQVAnim* anim = m_NotifyWindowAnim.AsAnim();
    // A clip number past the end is ignored and leaves the animation as it is.
    if (!anim || !anim->m_Animation || clip >= anim->m_Animation->m_clips.getCount())
        return;
    anim->ActivateClip(clip);
    // Looping is turned off because the window leaves its opening and closing states when the clip
    // stops playing.
    anim->m_Loop = false;
    anim->m_Playing = true;
}

void cInGameGUIHandler::WindowFirstFrame()
{
    // An animation node that has not been shown yet is bound to nothing.
    cGameGUIQVAnim* anim = m_NotifyWindowAnim.AsAnim();
    if (!anim || !anim->m_Animation)
        return;
    anim->m_Iterator.setToAndApply(0.0f);
    anim->m_Playing = false;
}

void cInGameGUIHandler::SetWindowText(cGUIQVMovieNodeOwner& node)
{
    // A node that is not a text node is left alone.
    if (node.AsText())
        node.SetScaleText(GetNotifyText(), -1.0f, 12.0f);
}

// The matrix is dropped on every frame in which the window is not closed, so that the text's
// position is worked out afresh while the window moves.
void cInGameGUIHandler::FollowTextNode()
{
    if (m_NotifyWindowText.IsValid())
        m_NotifyWindowText.InvalidateWorldMatrix();
}

void cInGameGUIHandler::HideNotifyWindow()
{
    // The text is emptied as well as hidden, so the old message is gone when the node is next
    // shown.
    if (m_NotifyWindowText.AsText())
        m_NotifyWindowText.SetScaleText(Qv::PureUcs2(), -1.0f, 12.0f);
    m_NotifyWindowText.Hide();
    m_NotifyWindow.Hide();
}

// Turns notifications off and drops the pending kind. With keepWindow the window state stays, and
// ProcessNotifyWindow, finding no message any more, closes it; without it the window goes back to
// its first frame and disappears at once.
void cInGameGUIHandler::DisableNotifyWindow(bool keepWindow)
{
    m_NotifyDisabled = true;
    if (!keepWindow) {
        WindowFirstFrame();
        HideNotifyWindow();
        m_WindowState = WindowClosed;
    }
    m_NotifyKind = 0;
    if (cInGameHudTable* table = cInGameHudTable::Get())
        table->ResetCompetition();
    UpdateScoreCounter(true);
}

// Turns notifications on and brings the window to a settled state for where it stood. It decides
// from the state and from whether a message, kind 1 or 2, is still pending.
void cInGameGUIHandler::EnableNotifyWindow()
{
    m_NotifyDisabled = false;
    const bool message = m_NotifyKind == 1 || m_NotifyKind == 2;
    switch (m_WindowState) {
    // A half-finished closing is not resumed: the window is removed at once and the pending kind
    // dropped.
    case WindowClosing:
        WindowFirstFrame();
        HideNotifyWindow();
        m_WindowState = WindowClosed;
        m_NotifyKind = 0;
        break;
    case WindowOpen:
        if (!message) {
            WindowFirstFrame();
            m_WindowState = WindowClosed;
            HideNotifyWindow();
        } else {
            if (cGameGUIQVAnim* anim = m_NotifyWindowAnim.AsAnim(); anim && anim->m_Animation &&
                                                                     anim->m_Animation->m_clips.getCount() > 0) {
                // Clip 0 is the opening. Jumping to its end puts the window in its open position
                // without playing the movement again.
                anim->m_Iterator.setToAndApply(anim->ClipEnd(0));
                anim->m_Playing = false;
            }
            SetWindowText(m_NotifyWindowText);
            FollowTextNode();
            m_NotifyWindowText.Show();
            m_NotifyWindow.Show();
        }
        break;
    case WindowOpening:
        if (!message) {
            m_WindowState = WindowClosed;
            HideNotifyWindow();
        } else {
            // The opening starts again from its beginning.
            PlayWindowClip(0);
            m_NotifyWindowText.Show();
            m_NotifyWindow.Show();
            SetWindowText(m_NotifyWindowText);
        }
        break;
    default:
        WindowFirstFrame();
        HideNotifyWindow();
        break;
    }
    UpdateScoreCounter(true);
}

void cInGameGUIHandler::SetNotify(const Qv::PureUcs2& text, int kind)
{
    // Messages that arrive while notifications are off are dropped, not kept for later.
    if (m_NotifyDisabled)
        return;
    if (m_NotifyKind == 1 || m_NotifyKind == 2) {
        // The window closes before the new message opens.
        if (cGameGUIQVAnim* anim = m_NotifyWindowAnim.AsAnim(); anim && anim->m_Animation &&
                                                                 anim->m_Animation->m_clips.getCount() > 1)
            anim->InvertClip(0, 1);
        m_WindowState = WindowClosing;
    }
    // Kind 1 is kept and any other number becomes 2, so a caller cannot set 0 (nothing) or 3 (the
    // counter).
    m_NotifyKind = static_cast<Qv::u8>(kind == 1 ? 1 : 2);
    // A longer text is cut at MaxNotifyLength. The text node is not touched here: a window that is
    // closing keeps showing the old message, and the new one is put in when it opens again.
    m_NotifyLength = std::clamp<Qv::s32>(text.length(), 0, MaxNotifyLength);
    if (m_NotifyLength > 0)
        std::copy_n(text.begin(), m_NotifyLength, m_NotifyText);
    // The time runs from here, so the time the old window takes to close counts against the new
    // message.
    m_MessageTime = MessageTime;
    if (cInGameHudTable* table = cInGameHudTable::Get())
        table->ResetCompetition();
    // Has to follow ResetCompetition: message and counter share one text buffer. With no active
    // competition this call hides the counter and returns, but with an active one it would write
    // the counter's text over the message.
    UpdateScoreCounter(true);
}

// Withdraws the message. A window that is still opening is turned round here, while one already
// open is closed by ProcessNotifyWindow when it finds no message.
void cInGameGUIHandler::ResetNotify()
{
    m_NotifyKind = 0;
    if (m_WindowState == WindowOpening && m_NotifyWindowAnim.IsValid() && m_NotifyWindowAnim.GetNode()->IsVisible()) {
        if (cGameGUIQVAnim* anim = m_NotifyWindowAnim.AsAnim(); anim && anim->m_Animation &&
                                                                 anim->m_Animation->m_clips.getCount() > 1) {
            anim->InvertClip(0, 1);
            anim->m_Playing = true;
        }
        m_WindowState = WindowClosing;
    }
    UpdateScoreCounter(true);
}

void cInGameGUIHandler::OnResetTable()
{
    if (m_LaunchButton)
        m_LaunchButton->Deactivate();
    // The button has just been switched off, so no change is left pending. It stays off until the
    // engine sends a new state.
    m_LaunchState.visible = false;
    m_LaunchStateChanged = false;
    if (m_HudLayout)
        m_HudLayout->OnReset();
}

// Decides what is announced. A timed message goes before the counter, which can start only from
// kind 0 and so waits until the message has run out.
void cInGameGUIHandler::ProcessNotifyNode(float dt)
{
    const cInGameHudTable* table = cInGameHudTable::Get();
    const bool counterActive = table && table->IsCompetitionActive();
    switch (m_NotifyKind) {
    case 1:
    case 2:
        m_MessageTime -= dt;
        // With 0.010 s left and a step of 0.016 s the time reaches -0.006 and the message ends.
        // ProcessNotifyWindow runs next and sees this in the same frame, while the counter can
        // take over one frame later.
        if (m_MessageTime <= 0.0f)
            m_NotifyKind = 0;
        break;
    case 0:
        if (counterActive) {
            m_NotifyKind = 3;
            UpdateScoreCounter(true);
        }
        break;
    default:
        // While the competition runs, the counter is refreshed when its text has changed. When it
        // ends, the forced call hides it.
        if (counterActive) {
            UpdateScoreCounter(false);
        } else {
            m_NotifyKind = 0;
            UpdateScoreCounter(true);
        }
        break;
    }
}

// Moves the window from closed through opening and open to closing and back. A message starts the
// cycle, its absence ends it, and kind 3 does not open the window because the counter has its own
// node.
void cInGameGUIHandler::ProcessNotifyWindow()
{
    const bool message = m_NotifyKind == 1 || m_NotifyKind == 2;
    switch (m_WindowState) {
    case WindowClosed:
        if (message) {
            // The nodes are shown before the clip starts, because an animation node that was not
            // shown yet has no animation to play.
            m_NotifyWindowText.Show();
            m_NotifyWindow.Show();
            PlayWindowClip(0);
            SetWindowText(m_NotifyWindowText);
            m_WindowState = WindowOpening;
        }
        break;
    case WindowOpening:
        FollowTextNode();
        if (!WindowClipPlaying())
            m_WindowState = WindowOpen;
        break;
    case WindowOpen:
        FollowTextNode();
        if (!message) {
            PlayWindowClip(1);
            m_WindowState = WindowClosing;
        }
        break;
    default:
        FollowTextNode();
        // Once closed, the window can open for a waiting message on the next frame. This is how a
        // new message replaces an old one.
        if (!WindowClipPlaying()) {
            m_WindowState = WindowClosed;
            HideNotifyWindow();
        }
        break;
    }
}

// Writes the competition text into the counter node. A forced call also applies the hide rules and
// rewrites the text regardless of the update count; an unforced one rewrites it only when the
// table has counted a new update.
void cInGameGUIHandler::UpdateScoreCounter(bool force)
{
    if (!m_MultiText.IsValid())
        return;
    const cInGameHudTable* table = cInGameHudTable::Get();
    const bool active = table && table->IsCompetitionActive();
    if (force) {
        if (!active || m_NotifyDisabled) {
            m_MultiText.Hide();
            return;
        }
    } else if (!active || table->GetCompetitionUpdateCount() == m_CounterUpdatesShown) {
        // The text is still current, but the display size may have changed, so showing or hiding
        // is repeated.
        if (active)
            (m_LargeDisplay ? m_MultiText.Show() : m_MultiText.Hide());
        return;
    }
    // Past the tests above the competition is active, which implies a table, so the pointer needs
    // no further check here.
    m_CounterUpdatesShown = table->GetCompetitionUpdateCount();
    const Qv::PureUcs2 text = table->GetCompetitionText();
    m_NotifyLength = std::clamp<Qv::s32>(text.length(), 0, MaxNotifyLength);
    if (m_NotifyLength > 0)
        std::copy_n(text.begin(), m_NotifyLength, m_NotifyText);
    SetWindowText(m_MultiText);
    // The counter node belongs to the large display. On a small one its text is kept up to date
    // but stays hidden.
    if (m_LargeDisplay)
        m_MultiText.Show();
    else
        m_MultiText.Hide();
}

// ---------------------------------------------------------------------------
// The layer

RTI_DEFINE_CLASS_WITH(cInGameGUILayer2, GUI::tGUILayerClassRTI)

void cInGameGUILayer2::InitClass(cClassRTIBase* rti, cInGameGUILayer2* p)
{
    rti->AddParent<cBasicGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cInGameUIInterface, cInGameGUILayer2, tInGameUIInterface<cInGameGUILayer2>,
                                         &cInGameGUILayer2::m_Interface>(p));
}

cInGameGUIHandler* cInGameGUILayer2::GetInGameHandler() const
{
    // Gives null for a missing handler and for one of another class. The callers test for that, so
    // the layer works without an in-game handler.
    return dynamic_cast<cInGameGUIHandler*>(m_Handler);
}

void cInGameGUILayer2::PreRender()
{
    if (cInGameHudTable* table = cInGameHudTable::Get())
        table->PreRenderTable();
    // The layout is updated before the base layer prepares its nodes, so that the new positions
    // count in the same frame.
    if (cInGameGUIHandler* handler = GetInGameHandler(); handler && handler->GetHudLayout())
        handler->GetHudLayout()->UpdateLayout();
    cBasicGUILayer::PreRender();
}

void cInGameGUILayer2::Render()
{
    if (cInGameHudTable* table = cInGameHudTable::Get())
        table->RenderTable();
    // The HUD only while its movie shows. A movie that hid took its camera
    // out of the scene, which keeps the index of its current camera as it
    // was: an index past the scene's cameras is taken again from the movie.
    if (!m_ShowHUD || !m_BackgroundMovie || !m_BackgroundMovie->IsShown())
        return;
    // With one camera in the scene, index 0 is used as it is and index 1 is taken again. With no
    // cameras even index 0 is past the end.
    if (m_Scene.getCurrentCamera() >= m_Scene.getCameras().getCount())
        TOVMakeCurrentCamera(m_Scene, TOVFirstMovieCamera(m_Scene, m_RenderCamera));
    cBasicGUILayer::Render();
}

void cInGameGUILayer2::Render(int flags)
{
    // The table and its HUD once a frame, in the main pass. The pass after
    // the post effect is the message boxes' and popups': a table drawn there
    // again would start a new frame of the display's glow under them, and
    // they would never reach the screen.
    if ((flags & TOVGUIRender::PassPrimary) && !(flags & TOVGUIRender::AfterPostEffect))
        Render();
}

void cInGameGUILayer2::SetRenderCamera(int)
{
    // The HUD movie's own camera, as it is: the HUD layout fits it to the
    // display.
    m_CurrentCamera = TOVFirstMovieCamera(m_Scene, m_RenderCamera);
    TOVMakeCurrentCamera(m_Scene, m_CurrentCamera);
    // The camera is made current first, because the handler passes this call on to the HUD layout.
    if (m_Handler)
        m_Handler->OnResolutionChanged();
}

bool cInGameGUILayer2::IsNotifyWindowRdy() const
{
    const cInGameGUIHandler* handler = GetInGameHandler();
    // Without an in-game handler the answer is true, so that nobody waits for a window that cannot
    // close.
    return !handler || handler->GetWindowState() == cInGameGUIHandler::WindowClosed;
}

bool cInGameGUILayer2::IsNotifyCounterActive() const
{
    const cInGameGUIHandler* handler = GetInGameHandler();
    return handler && handler->GetNotifyKind() == 3;
}

void cInGameGUILayer2::SetNotify(const Qv::PureUcs2& text)
{
    // Messages from outside are of kind 2.
    if (cInGameGUIHandler* handler = GetInGameHandler())
        handler->SetNotify(text, 2);
}

void cInGameGUILayer2::ResetNotify()
{
    if (cInGameGUIHandler* handler = GetInGameHandler())
        handler->ResetNotify();
}

void cInGameGUILayer2::OnResetTable()
{
    if (cInGameGUIHandler* handler = GetInGameHandler())
        handler->OnResetTable();
}
