/*
 * Shows a match's penalty rule and its score limit or time left as two labels of a small movie.
 * Initialize loads the movie into m_Scene, and PostInitialize hooks Activate and Deactivate to the
 * in-game GUI events. While active, Process polls the installed cTableQuery, shows or hides the
 * labels and has UpdateMetaGameText rewrite only what changed; Render(int) then draws m_Scene.
 * m_TextSet links these steps: clearing it makes the next text update start afresh.
 */
#include "TOV_GUI/Layers/MetaGameInfoLayer.h"

#include <climits>
#include <cmath>

#include "GUI/Components/LabelComponents.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/delegate.h"
#include "base/format.h"
#include "base/log.h"
#include "render/graphics.h"
#include "score_text.h"

RTI_DEFINE_CLASS_WITH(cMetaGameInfoLayer, GUI::tGUILayerClassRTI)

void cMetaGameInfoLayer::InitClass(cClassRTIBase* rti, cMetaGameInfoLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
    // The flagged renderable is a member, not a base, so it has to be registered here for the
    // interface to be reachable through the class's RTI.
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cMetaGameInfoLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cMetaGameInfoLayer>,
                                         &cMetaGameInfoLayer::m_FlaggedRenderable>(p));
}

cMetaGameInfoLayer::cTableQuery* cMetaGameInfoLayer::cTableQuery::s_Current = nullptr;

// Clears the pointer only if this object is still the installed one, so a query destroyed after
// its successor was set does not uninstall that successor.
cMetaGameInfoLayer::cTableQuery::~cTableQuery()
{
    if (s_Current == this)
        s_Current = nullptr;
}

namespace {

constexpr int TextCapacity = 256;
// Seconds shown while the time text is the empty one: any real second
// differs from it.
constexpr Qv::s32 NoSecondsShown = INT_MAX;

cZoruzozMetaGame* metaGame()
{
    const cMetaGameInfoLayer::cTableQuery* query = cMetaGameInfoLayer::cTableQuery::Get();
    return query ? query->GetMetaGame() : nullptr;
}

// The key's text with the one inserted text.
Qv::EmbeddedUcs2<TextCapacity> keyText(const char* key, const Qv::FormatParameter_Ucs2& inserted)
{
    // Stays empty when there is no param holder. Callers pass the view of the returned temporary
    // straight to SetLine, which copies it before the temporary ends.
    Qv::EmbeddedUcs2<TextCapacity> text;
    if (const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        text.format(holder->GetText(Qv::PureString(key)), inserted);
    return text;
}

} // namespace

cMetaGameInfoLayer::cMetaGameInfoLayer() = default;

cMetaGameInfoLayer::cMetaGameInfoLayer(const Qv::PureString& name, int priority, FRTable* host) : m_Host(host)
{
    SetLayerName(name);
    SetPriority(static_cast<Qv::s16>(priority));
}

// The registered delegates hold this object's address, so both handlers are unregistered before
// the members go.
cMetaGameInfoLayer::~cMetaGameInfoLayer()
{
    m_ActivatedHandler.Unregister();
    m_DeactivatedHandler.Unregister();
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    TOVRemoveRenderCamera(m_Scene, m_RenderCamera);
}

Qv::s32 cMetaGameInfoLayer::RoundSeconds(float seconds)
{
    // NaN would fail both range checks below and reach the integer cast, which is undefined for
    // it.
    if (std::isnan(seconds))
        return 0;
    // Halves go to the even neighbour.
    const double rounded = std::nearbyint(static_cast<double>(seconds));
    if (rounded >= static_cast<double>(NoSecondsShown))
        return NoSecondsShown - 1;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<Qv::s32>(rounded);
}

Qv::EmbeddedString<32> cMetaGameInfoLayer::FormatTime(Qv::s32 seconds)
{
    Qv::EmbeddedString<32> text;
    // Minutes are not carried into hours: 125 gives "02:05" and 3725 gives "62:05".
    // UpdateMetaGameText passes no negative seconds.
    text.format("%n:%n", Qv::fs32(seconds / 60, 2, Qv::FormatPad::zero), Qv::fs32(seconds % 60, 2, Qv::FormatPad::zero));
    return text;
}

void cMetaGameInfoLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString("meta_game_gui.cfg")));
    m_Movie->Initialize(repository, library, &m_Scene);
    m_Labels[LabelPenalty] =
        new cSimpleLabelComponent(&m_Group, m_Movie, Qv::PureString("Root.MultiplayPenalty"), LabelPenalty, true);
    m_Labels[LabelGoal] =
        new cSimpleLabelComponent(&m_Group, m_Movie, Qv::PureString("Root.MultiplayGoal"), LabelGoal, true);
    // The layer activates them itself.
    for (cSimpleLabelComponent* label : m_Labels)
        label->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    m_Group.Initialize();
}

void cMetaGameInfoLayer::PostInitialize()
{
    // Leaving here also skips the event registration, so the in-game GUI never activates a layer
    // made without a table.
    if (!m_Host || !m_Movie) {
        GUI::log_gui.log_(Qv::LogError, "meta-game layer %n: made without a table, it stays inactive", GetLayerName());
        return;
    }
    m_Movie->PostInitialize();
    if (cTOVGUIParamHolder* holder = cTOVGUIParamHolder::Get()) {
        m_ActivatedHandler.Register(
            holder->GetInGameGUIActivatedEvent(),
            Qv::Delegate<void()>::create<cMetaGameInfoLayer, &cMetaGameInfoLayer::OnInGameGUIActivated>(this));
        m_DeactivatedHandler.Register(
            holder->GetInGameGUIDeactivatedEvent(),
            Qv::Delegate<void()>::create<cMetaGameInfoLayer, &cMetaGameInfoLayer::OnInGameGUIDeactivated>(this));
    }
    m_Group.PostInitialize();
}

void cMetaGameInfoLayer::Destroy()
{
    // Unregistered first, so that no later event can activate the layer again.
    m_ActivatedHandler.Unregister();
    m_DeactivatedHandler.Unregister();
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    m_Active = false;
}

void cMetaGameInfoLayer::UpdateLargeDisplay()
{
    const cTableQuery* query = cTableQuery::Get();
    // Sizes 2 and 3 count as large; without a query the display counts as small and the lines stay
    // hidden.
    m_LargeDisplay = query && query->GetDMSize(m_Host) > 1;
}

void cMetaGameInfoLayer::SetLine(int index, const Qv::PureUcs2& text)
{
    // The copy and the counter only serve GetLineText and GetLineWrites; the label gets its text
    // separately.
    m_LineTexts[index].set(text);
    ++m_LineWrites[index];
    m_Labels[index]->SetText(text);
}

void cMetaGameInfoLayer::ShowLabels(bool show)
{
    for (cSimpleLabelComponent* label : m_Labels) {
        if (!label || !label->GetOwner().IsValid())
            continue;
        if (show)
            label->GetOwner().Show();
        else
            label->GetOwner().Hide();
    }
}

void cMetaGameInfoLayer::Activate()
{
    // Returning here leaves m_Active untouched, and Process does not retry: the layer waits for
    // another Activate.
    if (!m_Movie || !m_Movie->IsLoaded())
        return;
    if (!m_Movie->IsShown())
        m_Movie->Show();
    Qv::Fp::Camera* source = TOVFirstMovieCamera(m_Scene, m_RenderCamera);
    // When the movie offers no camera or the setup gives none, the scene keeps its current one.
    if (Qv::Fp::Camera* camera = source ? m_RenderCamera.Setup(*source, 1, GUI::gGUI.GetCurrentOrientation(),
                                                               cTOVRenderCamera::DisplayAspect())
                                        : nullptr)
        TOVMakeCurrentCamera(m_Scene, camera);
    m_Group.Activate();
    // Forces both lines to be written again, since the match may differ from the one shown at the
    // last activation.
    m_TextSet = false;
    UpdateMetaGameText();
    m_Active = true;

    UpdateLargeDisplay();
    const cTableQuery* query = cTableQuery::Get();
    const bool dotMatrix = query && query->IsDotMatrixVisible(m_Host);
    const bool running = query && query->IsGameRunning(m_Host);
    // The labels start hidden: shown, they are put up here too.
    m_Shown = m_LargeDisplay && (dotMatrix || running);
    ShowLabels(m_Shown);
}

void cMetaGameInfoLayer::Deactivate()
{
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    m_Active = false;
}

void cMetaGameInfoLayer::Process(float dt)
{
    if (!m_Active)
        return;
    m_Group.Update(dt);
    UpdateLargeDisplay();
    const cTableQuery* query = cTableQuery::Get();
    // Polled each frame because the table's state can change without an in-game GUI event.
    const bool wanted = m_LargeDisplay && query && (query->IsDotMatrixVisible(m_Host) || query->IsGameRunning(m_Host));
    if (wanted != m_Shown) {
        m_Shown = wanted;
        // Texts are not updated while hidden, so they are marked stale before the lines come back.
        if (wanted)
            m_TextSet = false;
        ShowLabels(wanted);
    }
    if (m_Shown) {
        UpdateMetaGameText();
        m_Movie->Process(dt);
    }
}

void cMetaGameInfoLayer::UpdateMetaGameText()
{
    const cZoruzozMetaGame* game = metaGame();
    if (!game || !game->IsMultiplayLike()) {
        // Here m_TextSet records that the labels were already deactivated, which keeps this from
        // running every frame.
        if (!m_TextSet) {
            m_TextSet = true;
            for (cSimpleLabelComponent* label : m_Labels)
                label->Deactivated();
        }
        return;
    }
    // The sign selects the kind of match: zero or more is a score limit, negative is a timed match
    // whose low 32 bits still carry a score limit. For example, 0x80000000000003E8 is negative and
    // yields the limit 1000.
    const Qv::s64 goal = game->m_MatchSettings.goal;
    // The low 32 bits of a score goal are the score limit.
    const int scoreLimit = static_cast<int>(static_cast<Qv::u32>(static_cast<Qv::u64>(goal) & 0xFFFFFFFFu));
    if (!m_TextSet) {
        m_Labels[LabelPenalty]->Activate();
        SetLine(LabelPenalty, keyText("INGAME_PENALTY", Qv::fucs2(getPenaltyString(game->m_MatchSettings.penalty))).view());
        m_Labels[LabelGoal]->Activate();
        if (goal >= 0) {
            SetLine(LabelGoal, keyText("INGAME_SCORELIMIT", Qv::fucs2(getScoreLimitString(scoreLimit))).view());
        } else {
            // The marker differs from any rounded time, so the code below replaces this empty time
            // text within the same call.
            m_SecondsShown = NoSecondsShown;
            SetLine(LabelGoal, keyText("INGAME_TIMELIMIT", Qv::fucs2(Qv::PureUcs2())).view());
        }
        m_TextSet = true;
    }
    if (goal >= 0)
        return;
    // Comparing whole seconds limits rewriting the label to when the displayed value changes, not
    // every frame.
    const Qv::s32 seconds = RoundSeconds(game->GetTimeLeft());
    if (seconds == m_SecondsShown)
        return;
    // Once the time has run out the line turns into the score limit. A time left of -0.4 still
    // rounds to 0 and shows "00:00"; -0.6 rounds to -1 and switches the line.
    if (seconds < 0) {
        SetLine(LabelGoal, keyText("INGAME_SCORELIMIT", Qv::fucs2(getScoreLimitString(scoreLimit))).view());
    } else {
        const Qv::EmbeddedString<32> time = FormatTime(seconds);
        SetLine(LabelGoal, keyText("INGAME_TIMELIMIT", Qv::fstring(time.view())).view());
    }
    m_SecondsShown = seconds;
}

// Drawing needs the pass flags, so it is all done in the overload below.
void cMetaGameInfoLayer::Render() {}

void cMetaGameInfoLayer::Render(int flags)
{
    const Qv::u32 pass = static_cast<Qv::u32>(flags);
    // Both bits must be set; a pass with only one of them draws nothing.
    if (!m_Active || !(pass & TOVGUIRender::PassPrimary) || !(pass & TOVGUIRender::AfterPostEffect))
        return;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (!graphics)
        return;
    graphics->clear(2);
    m_Scene.render(*graphics, Qv::RenderFlags());
}
