/*
 * Shows a table's progress towards its three egg conditions while the table loads, and holds the
 * finished load until the player continues. Each activation resets the two flags and fills the
 * texts, bars and icon from the unlock progress. Updates then move the loading bar by the
 * repository's counts. OnLoadCompleted opens the screen to input, Continue records the player's
 * choice, and CanFinishLoading passes it on. The source of the load counts is one pointer shared
 * by all instances.
 */
#include "TOV_GUI/Screens/MEK/KOREggsLoadingScreen.h"

#include <cmath>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "base/format.h"
#include "game_flow.h"
#include "render/bitmaprepository.h"
#include "score_text.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace {

using TOVGUIHelpers::TableText;

constexpr const char* kLineNodes[3] = {"Root.Panel.EggText1", "Root.Panel.EggText2", "Root.Panel.EggText3"};
// One bit per completed condition. Progress 3, for example, means that the first two are complete
// and the third is still open.
constexpr int kBitFirst = 0x01;
constexpr int kBitSecond = 0x02;
constexpr int kBitThird = 0x04;

void GameFlowLoadCounts(int& registered, int& loaded)
{
    Qv::LoadRepository& repository = gameFlow.getLoadRepository();
    registered = repository.getCount();
    loaded = repository.getLoadCount();
}

// Never null: SetLoadCounts puts the game flow's counts back when given null, so OnUpdate calls it
// unchecked.
cKOREggsLoadingScreen::LoadCounts gLoadCounts = &GameFlowLoadCounts;

// The score written in full, with its thousands grouped.
struct ScoreText {
    explicit ScoreText(long long value)
    {
        // The text is written straight into m_Units, and only its length has to be kept
        // afterwards.
        Qv::StaticUcs2 text(m_Units, Capacity);
        getScoreString(value, text, TOVGUIHelpers::NoScoreLimit);
        m_Length = text.length();
    }
    // The view points into this object, so it must not outlive it. A temporary passed to format is
    // fine, as it lives until the full statement ends.
    Qv::PureUcs2 view() const { return Qv::PureUcs2(m_Units, m_Length); }
    static constexpr int Capacity = 64;
    Qv::u16 m_Units[Capacity];
    int m_Length = 0;
};

// The animation's length in seconds, or 0 without a playable animation.
float Length(const cGameGUIQVAnim* player)
{
    // The rate test is written as a negated comparison so that a NaN rate is refused along with
    // zero and negative ones.
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance || !(player->m_Animation->m_rate > 0.0f))
        return 0.0f;
    // The stored length is divided by the rate: a length of 60 at a rate of 30 gives 2 seconds.
    return player->m_Animation->m_length / player->m_Animation->m_rate;
}

// Freezes a clip at a share of its length, which turns it into a progress bar: 0.25 of a 2 second
// clip poses it at 0.5 seconds.
void PoseAt(const cGUIQVMovieNodeOwner& owner, float fraction)
{
    cGameGUIQVAnim* player = owner.IsValid() ? owner.AsAnim() : nullptr;
    const float length = Length(player);
    if (length <= 0.0f || !std::isfinite(fraction))
        return;
    player->m_Iterator.setToAndApply(fraction * length);
    // Stopped, or the clip would run on from the pose by itself.
    player->m_Playing = false;
}

// The share loaded, taken as 0 unless above 0 and at most 1.
float Clamp01(float value)
{
    // The negated comparison also catches NaN, which a plain test for values below 0 would let
    // through.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

} // namespace

RTI_DEFINE_CLASS(cKOREggsLoadingScreen)
void cKOREggsLoadingScreen::InitClass(cClassRTIBase* rti, cKOREggsLoadingScreen* p)
{
    rti->AddParent<cLoadingScreen>(p);
}

void cKOREggsLoadingScreen::SetLoadCounts(LoadCounts counts) { gLoadCounts = counts ? counts : &GameFlowLoadCounts; }

cKOREggsLoadingScreen::cKOREggsLoadingScreen()
{
    // The continue button is the only thing to focus; a configuration may
    // still ask for automatic navigation.
    m_UseAutoNav = false;
}

cKOREggsLoadingScreen::~cKOREggsLoadingScreen() = default;

// Tables 1 and 3 have icons of their own; every other id gets the "kor" pictures, so an unknown
// table still shows an icon.
Qv::PureString cKOREggsLoadingScreen::IconName(int tableId, bool portrait)
{
    if (tableId == 3)
        return Qv::PureString(portrait ? "table_icon_hol_p.qvt" : "table_icon_hol.qvt");
    if (tableId == 1)
        return Qv::PureString(portrait ? "table_icon_cinders_p.qvt" : "table_icon_cinders.qvt");
    return Qv::PureString(portrait ? "table_icon_kor_p.qvt" : "table_icon_kor.qvt");
}

// 250 of 1000 gives 0.25 and 1500 of 1000 is held at 1. With a zero target, any positive progress
// counts as full.
float cKOREggsLoadingScreen::BarFraction(long long progress, long long target)
{
    // An explicit zero target: no NaN or infinity reaches the clip.
    if (target == 0)
        return progress > 0 ? 1.0f : 0.0f;
    return Clamp01(static_cast<float>(progress) / static_cast<float>(target));
}

void cKOREggsLoadingScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cLoadingScreen::OnInitialize(repository);
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    m_ContinueButton = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Panel.ContinueButton"),
                                                ContinueButtonId, ContinueButtonDelay, nullptr, false);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&m_ContinueButton->GetNavNode());
    m_Screen->AutoRegisterTouchableComponents(false);
}

void cKOREggsLoadingScreen::SetupNodes()
{
    cLoadingScreen::SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    const auto bind = [&movie](cGUIQVMovieNodeOwner& owner, const char* path) {
        // Cleared first, so that a node absent from this movie leaves the owner invalid instead of
        // bound to an earlier one. The IsValid tests elsewhere rely on this.
        owner.Invalidate();
        if (movie && movie->GetNode(Qv::PureString(path)))
            owner.Set(movie, Qv::PureString(path));
    };
    bind(m_EggAnim, "Root.Panel.EggAnim");
    bind(m_ProgressAnim, "Root.Panel.LoadingProgressAnim");
    bind(m_EggProgressAnim, "Root.Panel.EggProgress.Anim");
    bind(m_EggProgressText, "Root.Panel.EggProgress.Text");
    bind(m_EggProgress, "Root.Panel.EggProgress");
    // The bar is hidden for a completed first condition whatever the
    // panel's showing does.
    TOVGUIHelpers::KeepOwnVisibility(m_EggProgress);
    for (int line = 0; line < 3; ++line)
        bind(m_EggText[line], kLineNodes[line]);
    bind(m_IconPlane, "Root.Panel.Logo_");
    bind(m_TitleTouchArea, "Root.Panel.TitleTouchArea");
}

void cKOREggsLoadingScreen::SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid())
        node.SetScaleText(text, -1.0f, MinimumFontSize);
}

void cKOREggsLoadingScreen::SetLine(int line, const Qv::PureString& key, const Qv::PureUcs2& text)
{
    // The key is kept beside the shown text, which may have scores filled in and so no longer
    // tells which message was chosen.
    m_EggTextKeys[line] = key;
    SetText(m_EggText[line], text);
}

void cKOREggsLoadingScreen::StartActivation()
{
    // Both flags must be cleared at each activation. A leftover m_Loaded would make
    // OnLoadCompleted return before it enables the button, and a leftover m_Continuing would let
    // the loading finish without the player.
    m_Loaded = false;
    m_Continuing = false;
    Setup();
    cLoadingScreen::StartActivation();
}

void cKOREggsLoadingScreen::Setup()
{
    const int id = gActiveTableID;
    const cKOREggUnlockProgressHandler& eggs = *cKOREggUnlockProgressHandler::Get();
    const int bits = eggs.GetTableEggUnlockProgress(id);
    PoseAt(m_ProgressAnim, 0.0f);

    int completed = 0;
    // A completed first condition needs no bar, so the whole progress group is hidden and its text
    // emptied.
    if (bits & kBitFirst) {
        TOVGUIHelpers::Show(m_EggProgress, false);
        m_EggProgressValue = Qv::Ucs2();
        SetText(m_EggProgressText, TOVGUIHelpers::EmptyText());
        SetLine(0, Qv::PureString("EGG_CONDITION_COMPLETE"), TableText(Qv::PureString("EGG_CONDITION_COMPLETE")));
        completed = 1;
    } else {
        const long long target = eggs.GetRequiredComulativeScore(id);
        const long long progress = eggs.GetComulativEggProgress(id);
        SetLine(0, Qv::PureString("EGG_RESULT_SCORE"), TableText(Qv::PureString("EGG_RESULT_SCORE")));
        Qv::EmbeddedUcs2<160> value;
        value.format(Qv::PureString("%n/%n"), ScoreText(progress).view(), ScoreText(target).view());
        m_EggProgressValue = Qv::Ucs2(value.view());
        SetText(m_EggProgressText, value.view());
        // A progress of 1000 towards 5000 shows both scores in the text and poses the bar at 0.2.
        m_BarFraction = BarFraction(progress, target);
        PoseAt(m_EggProgressAnim, m_BarFraction);
        TOVGUIHelpers::Show(m_EggProgress, true);
    }

    // An open condition shows its goal only once the one before it is complete; until then the
    // line says that the earlier egg comes first. The third condition below follows the same
    // pattern.
    if (bits & kBitSecond) {
        SetLine(1, Qv::PureString("EGG_CONDITION_COMPLETE"), TableText(Qv::PureString("EGG_CONDITION_COMPLETE")));
        ++completed;
    } else if (bits & kBitFirst) {
        Qv::EmbeddedUcs2<256> text;
        text.format(TableText(Qv::PureString("EGG_RESULT_1_SESSION")),
                    ScoreText(eggs.GetRequiredOneGameScore(id)).view());
        SetLine(1, Qv::PureString("EGG_RESULT_1_SESSION"), text.view());
    } else {
        SetLine(1, Qv::PureString("EGG_UNLOCK_1ST_EGG_FIRST"), TableText(Qv::PureString("EGG_UNLOCK_1ST_EGG_FIRST")));
    }

    if (bits & kBitThird) {
        SetLine(2, Qv::PureString("EGG_CONDITION_COMPLETE"), TableText(Qv::PureString("EGG_CONDITION_COMPLETE")));
        ++completed;
    } else if (bits & kBitSecond) {
        Qv::EmbeddedUcs2<256> text;
        // The arguments must keep the order the message expects: the 1 first, then the score.
        text.format(TableText(Qv::PureString("EGG_RESULT_BALL")), Qv::fs32(1),
                    ScoreText(eggs.GetRequiredOneBallScore(id)).view());
        SetLine(2, Qv::PureString("EGG_RESULT_BALL"), text.view());
    } else {
        SetLine(2, Qv::PureString("EGG_UNLOCK_2ND_EGG_FIRST"), TableText(Qv::PureString("EGG_UNLOCK_2ND_EGG_FIRST")));
    }

    // Counts the completed conditions, whichever they are, so it runs from 0 to 3: bits 1 and 4
    // alone give 2. The egg animation is chosen by this count, not by the bits.
    m_Completed = completed;
    TOVGUIHelpers::JumpToEnd(m_EggAnim, completed);
    ShowIcon(id);
}

void cKOREggsLoadingScreen::ShowIcon(int tableId)
{
    // The lowest bit of the orientation tells portrait from landscape.
    const bool portrait = (GetOrientation() & 1) != 0;
    m_IconName = IconName(tableId, portrait);
    // The texture object is made once and reused. Destroy drops the previous picture before Create
    // loads the one for this table and orientation.
    if (!m_Picture)
        m_Picture = new cGUIQVTexture;
    m_Picture->Destroy();
    m_Picture->Create(m_IconName, true);
    Qv::bitmapRepository.updateBitmapManagers();
    m_Picture->Upload();
    if (cGUIQVPlaneNode* plane = m_IconPlane.IsValid() ? m_IconPlane.AsPlane() : nullptr)
        plane->SetTexture(m_Picture);
}

void cKOREggsLoadingScreen::OnUpdate(float dt)
{
    cLoadingScreen::OnUpdate(dt);
    if (m_Loaded) {
        // Once loading is reported complete the bar stays full, whatever the counts say.
        PoseAt(m_ProgressAnim, 1.0f);
    } else {
        int registered = 0;
        int loaded = 0;
        gLoadCounts(registered, loaded);
        // With nothing registered yet the bar keeps its pose, which also avoids a division by
        // zero. 30 of 120 loaded gives 0.25.
        if (registered > 0)
            PoseAt(m_ProgressAnim, Clamp01(static_cast<float>(loaded) / static_cast<float>(registered)));
    }
    // Continue only calls Deactivate on the button. This adds Deactivated and repeats both at each
    // update while the screen remains.
    if (m_Continuing && m_ContinueButton) {
        m_ContinueButton->Deactivate();
        m_ContinueButton->Deactivated();
    }
}

void cKOREggsLoadingScreen::Deactivate(int param) { cLoadingScreen::Deactivate(param); }

void cKOREggsLoadingScreen::Deactivated()
{
    // The plane goes back to its default texture, so the movie does not keep showing this screen's
    // picture after it closes.
    if (cGUIQVPlaneNode* plane = m_IconPlane.IsValid() ? m_IconPlane.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
    cLoadingScreen::Deactivated();
}

void cKOREggsLoadingScreen::OnLoadCompleted()
{
    // A repeated report is ignored, or it would activate the button and take the focus again, even
    // after the player has continued.
    if (m_Loaded)
        return;
    m_Loaded = true;
    if (m_ContinueButton) {
        m_ContinueButton->Activate();
        if (m_NavigationLayout)
            m_NavigationLayout->SetFocused(&m_ContinueButton->GetNavNode());
    }
    auto* label = m_ComponentGroup ? dynamic_cast<cBlinkingLabelComponent*>(
                                         m_ComponentGroup->GetComponent(LoadingLabelComponent))
                                   : nullptr;
    if (!label)
        return;
    // The loading label takes the table's name as a sign that loading is over. Without an entry
    // for the table it keeps its text.
    const Qv::SharedPointer<cTableInfoBase> entry = TOVGUIHelpers::EntryOf(gActiveTableID);
    if (entry)
        label->SetText(entry->GetName());
}

// Depends on the player alone. The input handlers below hold back presses and touches until
// loading is complete.
bool cKOREggsLoadingScreen::CanFinishLoading() const { return m_Continuing; }

void cKOREggsLoadingScreen::Continue()
{
    // Set before the button is touched; from here on further input is swallowed and the loading
    // may finish.
    m_Continuing = true;
    if (m_ContinueButton)
        m_ContinueButton->Deactivate();
}

void cKOREggsLoadingScreen::OnComponentEvent(int event, int id)
{
    if (event == 0 && id == ContinueButtonId)
        Continue();
}

// True reports the event as handled, which keeps it from the rest of the screen before loading is
// complete and again after the player has continued.
bool cKOREggsLoadingScreen::OnButtonEvent(GUI::sButtonEventData&) { return !m_Loaded || m_Continuing; }

bool cKOREggsLoadingScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    if (!m_Loaded || m_Continuing)
        return true;
    // Touching the title does the same as the continue button. Only the start of a touch counts,
    // so a finger already down when loading completes does not continue by itself.
    if (event.m_Type == GUI::sTouchEventData::Begin && m_TitleTouchArea.IsValid()) {
        const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
        const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
        // A result below HitLimit means that the touch ray meets the title area.
        if (m_TitleTouchArea.IntersectSegmentMin(start, vector) < TOVGUIHelpers::HitLimit) {
            Continue();
            return true;
        }
    }
    return false;
}
