/*
 * Shows the hot-seat result: players are collected with their scores, ranked at activation, and
 * each rank gets a card with name, score, medal and colour. The screen chooses a layout from
 * orientation and player count and puts every card on a marker of the panel's model. The cards
 * then run on their own timers, flying in one after another and out in reverse order. AddPlayer
 * has to be called before activation, and the ranking has to be done before the cards are filled,
 * because a card's index is its rank. The buttons, not the cards, decide when the screen's own
 * activation and deactivation checks are met.
 */
#include "TOV_GUI/Screens/ZIR2/HSResultScreen.h"

#include "TOV_GUI/Screens/ZIR2/ResultActivation.h"

#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "score_text.h"

namespace {

using TOVGUIHelpers::NoScoreLimit;
// The time between one card's start and the next: four cards start after 0.05, 0.10, 0.15 and
// 0.20.
constexpr float CardStep = 0.05f;
const char* const kCardPaths[cHSResultScreen::MaxPlayers] = {"Root.Players.Player01", "Root.Players.Player02",
                                                            "Root.Players.Player03", "Root.Players.Player04"};
const char* const kMedals[3] = {"gui_rank_gold.pxt", "gui_rank_silver.pxt", "gui_rank_bronze.pxt"};

using InfoPaneParts::HasNode;
using TOVGUIHelpers::Text;

} // namespace

// ---------------------------------------------------------------------------
// The card

cHSPlayerResultComponent::cHSPlayerResultComponent(GUI::cGUIComponentGroup* group,
                                                   const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                   const Qv::PureString& path, int id, float delay,
                                                   const cGUIQVMovieNodeOwner* clipArea)
    : cBasicGUIComponent(group, movie, path, id), m_Delay(delay), m_ClipArea(clipArea)
{
    // Keeps the group's activation from bringing up the card; SetPlayer activates just the cards
    // that have a player.
    m_Flags &= ~FlagEnabled;
}

cHSPlayerResultComponent::~cHSPlayerResultComponent() { m_Medal.Destroy(); }

void cHSPlayerResultComponent::PostInitialize()
{
    if (m_Owner.GetMovie())
        m_Owner.GetMovie()->PostInitialize();
    SetupNodes();
    m_Phase = PhaseWaiting;
}

void cHSPlayerResultComponent::SetupNodes()
{
    m_Anim.Invalidate();
    m_Panel.Invalidate();
    m_RankIcon.Invalidate();
    m_Name.Invalidate();
    m_Score.Invalidate();
    m_Material.Invalidate();
    if (!m_Owner.IsValid())
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    // A child that is not found leaves its owner invalid, which the users of these nodes test for,
    // so a card may lack parts.
    auto bind = [&](cGUIQVMovieNodeOwner& owner, const char* name) {
        if (cGUIQVMovieNode* node = m_Owner.FindNodeByName(Qv::PureString(name)))
            owner.Set(movie, node);
    };
    bind(m_Anim, "Anim");
    bind(m_Panel, "Panel");
    bind(m_RankIcon, "Panel.RankIcon");
    bind(m_Name, "Panel.Name");
    bind(m_Score, "Panel.Score");
    if (m_Panel.IsValid()) {
        // Searched below the panel rather than below the card, so without a panel there is no
        // material to colour either.
        if (cGUIQVMovieNode* node = m_Panel.FindNodeByName(Qv::PureString("Material")))
            m_Material.Set(movie, node);
    }
    m_Owner.Hide();
    if (cGUIQVMovieNode* node = m_Owner.GetNode())
        node->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

void cHSPlayerResultComponent::SelectClip(const char* name)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(m_Anim);
    if (!player)
        return;
    const int clip = player->m_Animation->findClipIndexByName(Qv::PureString(name));
    if (clip < 0)
        return;
    player->ActivateClip(clip);
    player->m_Loop = false;
    // The clip is selected but stands still; Update starts it once the delay has run out. As it
    // does not loop, the end of playing marks the end of the flight.
    player->m_Playing = false;
}

void cHSPlayerResultComponent::Activate()
{
    if (IsActive())
        return;
    m_Flags |= FlagActive | FlagProcessing;
    m_Owner.Show();
    SelectClip("in");
    m_Phase = PhaseWaiting;
    // Starts with the delay known so far. SetPlayer activates the card first and then overwrites
    // both delay and timer with the layout's values.
    m_Timer = m_Delay;
}

void cHSPlayerResultComponent::Update(float dt)
{
    if (m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown())
        m_Owner.GetMovie()->Process(dt);
    cGameGUIQVAnim* player = TOVScreenClips::Player(m_Anim);
    // Serves both directions: Activate and Deactivate each select a clip and return to the waiting
    // phase, and the same steps then play it.
    switch (m_Phase) {
    case PhaseWaiting:
        m_Timer -= dt;
        // The timer must fall below zero, so a card with a delay of 0 starts at the first update
        // with a positive time step.
        if (m_Timer < 0.0f) {
            if (player)
                player->m_Playing = true;
            m_Phase = PhaseAnimating;
        }
        break;
    case PhaseAnimating:
        // Set again on each update of the flight, before the check for its end, so the border is
        // also applied on the last one.
        if (m_ClipArea && m_ClipArea->IsValid() && m_Panel.IsValid())
            m_Panel.SetWorldBorder(*m_ClipArea, 0);
        // Without an animation the flight counts as finished at once, so the card cannot stay in
        // this phase for ever.
        if (!player || !player->m_Playing) {
            m_Phase = PhaseDone;
            m_Flags &= ~FlagProcessing;
        }
        break;
    case PhaseDone:
        break;
    default:
        Qv::fatalStop("hot-seat result card in an unknown phase");
    }
}

void cHSPlayerResultComponent::Deactivate()
{
    if (!IsActive())
        return;
    m_Flags &= ~FlagActive;
    SelectClip("out");
    m_Phase = PhaseWaiting;
    // Needed although the card is no longer active: it still has its fly-out to play, and the end
    // of that clears the flag again.
    m_Flags |= FlagProcessing;
    // Reverses the order of the fly-in. With three players the base is 0.15, so the cards with
    // delays 0.05, 0.10 and 0.15 wait 0.10, 0.05 and 0: the last place leaves first.
    m_Timer = m_FlyOutBase - m_Delay;
}

void cHSPlayerResultComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    if (m_Owner.GetMovie() && m_Owner.GetMovie()->IsLoaded()) {
        // The plane goes back to its default texture before the medal is destroyed below, since
        // SetData gave it a pointer to m_Medal.
        if (cGUIQVPlaneNode* plane = m_RankIcon.IsValid() ? m_RankIcon.AsPlane() : nullptr)
            plane->SetDefaultTexture(false);
        m_Owner.Hide();
    }
    m_Medal.Destroy();
    m_MedalShown = false;
}

const char* cHSPlayerResultComponent::MedalFile(int place)
{
    // Places start at 1. Any other place, such as 4, gives an empty name, which SetData takes as
    // no medal.
    return place >= 1 && place <= 3 ? kMedals[place - 1] : "";
}

void cHSPlayerResultComponent::ColourOf(int colour, float rgb[3])
{
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 1.0, about
    // 0.502 and 0.
    rgb[0] = static_cast<float>((colour >> 16) & 255) / 255.0f;
    rgb[1] = static_cast<float>((colour >> 8) & 255) / 255.0f;
    rgb[2] = static_cast<float>(colour & 255) / 255.0f;
}

void cHSPlayerResultComponent::SetData(int player, int place, Qv::s64 score, int colour)
{
    m_Place = place;
    Qv::EmbeddedUcs2<64> name;
    name.format(Text("HOT_SEAT_PLAYER"), Qv::fs32(player));
    if (m_Name.IsValid() && m_Name.AsTextNode())
        m_Name.SetScaleText(name.view(), 32.0f, 12.0f);
    // The score text is written into this local buffer, so it is valid only until the function
    // returns.
    Qv::u16 units[64];
    Qv::StaticUcs2 scoreText(units, 64);
    getScoreString(score, scoreText, NoScoreLimit);
    if (m_Score.IsValid() && m_Score.AsTextNode())
        m_Score.SetScaleText(Qv::PureUcs2(scoreText), 32.0f, 12.0f);

    const char* medal = MedalFile(place);
    m_MedalShown = medal[0] != 0;
    if (m_MedalShown) {
        // The card may still hold the picture of an earlier result, which is released before the
        // new one is loaded into the same object.
        m_Medal.Destroy();
        // The medals are pictures of our own GUI package: a missing one stops
        // orderly at its load.
        if (m_Medal.Create(Qv::PureString(medal), true))
            m_Medal.Upload();
        if (cGUIQVPlaneNode* plane = m_RankIcon.IsValid() ? m_RankIcon.AsPlane() : nullptr)
            plane->SetTexture(&m_Medal);
        m_RankIcon.Show();
    } else {
        m_RankIcon.Hide();
    }

    // A colour of 0 means leave the material as it is, so pure black cannot be asked for.
    // SetPlayer passes 0 for a player number outside 1 to 4.
    if (colour != 0 && m_Material.IsValid()) {
        if (auto* material = dynamic_cast<Qv::EffectMaterial*>(m_Material.AsMaterial(0))) {
            const Qv::s32 parameter = material->findParameterIndexByName(Qv::PureString("color"));
            // The material need not have a parameter of this name; a negative index leaves it
            // unchanged.
            if (parameter >= 0) {
                float rgb[3];
                ColourOf(colour, rgb);
                for (int i = 0; i < 3; ++i)
                    material->m_parameters[parameter].setFloatAt(i, rgb[i]);
                // The parameter was changed in place, so a hash made from the old values no longer
                // fits; without the flag the material would go on being taken for its old state.
                material->m_flags |= Qv::Material::flagInstanceHashStale;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The screen

RTI_DEFINE_CLASS(cHSResultScreen)
void cHSResultScreen::InitClass(cClassRTIBase* rti, cHSResultScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // The colours come in as properties and go with the player number, Color1 with player 1, not
    // with the place reached.
    rti->AddProperty(RTIProperty("Color1", RTI_MEMBER(p, m_Colours[0])));
    rti->AddProperty(RTIProperty("Color2", RTI_MEMBER(p, m_Colours[1])));
    rti->AddProperty(RTIProperty("Color3", RTI_MEMBER(p, m_Colours[2])));
    rti->AddProperty(RTIProperty("Color4", RTI_MEMBER(p, m_Colours[3])));
}

cHSResultScreen::cHSResultScreen()
{
    m_UseAutoNav = false;
    // Makes this screen the place where the hot-seat results are delivered, from its construction
    // on.
    cHotSeatResultTarget::SetCurrent(this);
}

cHSResultScreen::~cHSResultScreen()
{
    // Another screen may have taken over as the target since; only the screen's own registration
    // is withdrawn.
    if (cHotSeatResultTarget::GetCurrent() == this)
        cHotSeatResultTarget::SetCurrent(nullptr);
    for (cGUIQVTexture& texture : m_MedalTextures)
        texture.Destroy();
}

void cHSResultScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // Invalidated before the check for a movie, so no binding to an older one outlives a failed
    // setup.
    m_ClipArea.Invalidate();
    m_Panel.Invalidate();
    m_Anim.Invalidate();
    m_ButtonsAnim.Invalidate();
    if (!m_Screen || !m_Screen->GetMovie())
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    TOVScreenClips::BindOptional(m_ClipArea, movie, "Root.Panel.ContentClipArea");
    TOVScreenClips::BindOptional(m_Panel, movie, "Root.Panel");
    TOVScreenClips::BindOptional(m_Anim, movie, "Root.Anim");
    TOVScreenClips::BindOptional(m_ButtonsAnim, movie, "Root.Buttons.Anim");
}

void cHSResultScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    SetupNodes();
    m_Restart = new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Restart"), RestartButton,
                                     -1.0f);
    m_Home = new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Home"), HomeButton, -1.0f);
    for (int i = 0; i < MaxPlayers; ++i) {
        // Card i shows rank i, whichever player that is, and its id FirstCard + i is what
        // SetPlayer activates. The delay given here is only a starting value that SetPlayer
        // replaces. A missing node leaves the pointer null.
        if (HasNode(movie, kCardPaths[i]))
            m_Cards[i] = new cHSPlayerResultComponent(m_ComponentGroup, movie, Qv::PureString(kCardPaths[i]),
                                                      FirstCard + i, CardStep * static_cast<float>(i + 1),
                                                      &m_ClipArea);
    }
    for (int i = 0; i < 3; ++i)
        m_MedalTextures[i].Create(Qv::PureString(kMedals[i]), true);
    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_UseAutoNav && m_NavigationLayout && m_Restart)
        m_NavigationLayout->SetDefaultNode(&m_Restart->GetNavNode());
}

void cHSResultScreen::OnPostInitialize()
{
    cDelayedActivationScreen::OnPostInitialize();
    for (cGUIQVTexture& texture : m_MedalTextures)
        if (texture.GetTexture())
            texture.Upload();
}

void cHSResultScreen::AddPlayer(int player, Qv::s64 score)
{
    // A fifth player is dropped without notice; the array holds MaxPlayers entries.
    if (m_PlayerCount >= MaxPlayers)
        return;
    m_Players[m_PlayerCount].m_Player = player;
    m_Players[m_PlayerCount].m_Score = score;
    ++m_PlayerCount;
}

void cHSResultScreen::Show()
{
    if (!m_Screen)
        return;
    // Once the table's initials entry is closed.
    ResultActivation::Request("HSResultScreen", 0);
}

void cHSResultScreen::RankPlayers(sPlayer* players, int count)
{
    // A selection sort from the highest score down. The strict comparison never swaps two equal
    // scores with each other, but moving a higher one forward can reverse them: players 1, 2 and 3
    // with 5, 5 and 9 end as 3, 2, 1.
    for (int i = 0; i < count; ++i) {
        int best = i;
        for (int j = i + 1; j < count; ++j)
            if (players[j].m_Score > players[best].m_Score)
                best = j;
        if (best != i) {
            const sPlayer swap = players[i];
            players[i] = players[best];
            players[best] = swap;
        }
    }
}

bool cHSResultScreen::CardPlace(int orientation, int count, int rank, int& position, float& delay)
{
    if (orientation == 0 || orientation == 2) {
        // Every second marker, centred on 4: two players get 3 and 5, three get 2, 4 and 6, four
        // get 1, 3, 5 and 7.
        position = (5 - count) + 2 * rank;
        delay = static_cast<float>(rank + 1) * CardStep;
        // Position and delay are written before the count is checked, so they mean something only
        // when the result is true.
        return count >= 1 && count <= MaxPlayers;
    }
    // In the other orientations the markers are not evenly spaced, hence the tables, indexed by
    // rank. There is none for one player, so a single player fails here.
    static const int two[] = {3, 5};
    static const int three[] = {1, 2, 6};
    static const int four[] = {1, 2, 6, 7};
    const int* positions = count == 2 ? two : count == 3 ? three : count == 4 ? four : nullptr;
    if (!positions || rank < 0 || rank >= count)
        return false;
    position = positions[rank];
    delay = static_cast<float>(rank + 1) * CardStep;
    return true;
}

void cHSResultScreen::SetPlayer(int rank, int position, float delay)
{
    if (rank < 0 || rank >= MaxPlayers)
        return;
    cHSPlayerResultComponent* card = GetCard(rank);
    // Must come before the card's data is set: Activate loads the timer from the old delay, and
    // the lines below then correct it.
    if (m_ComponentGroup)
        m_ComponentGroup->ActivateComponent(FirstCard + rank);
    m_Positions[rank] = position;
    if (!card)
        return;
    const sPlayer& player = m_Players[rank];
    // Looked up by player number, not by rank: player 3 in first place gets m_Colours[2]. The
    // range check protects the index.
    const int colour = player.m_Player >= 1 && player.m_Player <= MaxPlayers ? m_Colours[player.m_Player - 1] : 0;
    card->SetData(player.m_Player, rank + 1, player.m_Score, colour);
    card->m_Delay = delay;
    card->m_Timer = delay;
    // One step per player, which makes the last card's fly-out wait zero.
    card->m_FlyOutBase = static_cast<float>(m_PlayerCount) * CardStep;
    // The card stands on its marker of the panel's model; a missing marker
    // leaves it where it is.
    Qv::Fp::Model* model = m_Panel.IsValid() ? m_Panel.AsModel() : nullptr;
    Qv::EmbeddedString<32> marker;
    // Position 5 gives "dummy_pos05"; the positions from CardPlace run from 1 to 7, so one digit
    // is enough.
    marker.format("dummy_pos0%n", Qv::fs32(position));
    Qv::Fp::Space* space = model ? model->findSpaceByName(marker.view()) : nullptr;
    auto* cardNode = dynamic_cast<cGUIQVModelNode*>(card->GetOwner().GetNode());
    if (space && cardNode) {
        // The card keeps following its own dummy; the offset puts it on the
        // marker.
        Qv::Matrix_float offset = space->getWorldMatrix();
        if (Qv::Fp::Space* dummy = cardNode->GetPositionDummy()) {
            Qv::Matrix_float inverse;
            dummy->getWorldMatrix().getInverse(inverse);
            // The inverse cancels the dummy's own place in the world, so that dummy and offset
            // together come out at the marker. Without a dummy the marker's world matrix is used
            // as it is.
            Qv::multiply(&offset, &inverse, &space->getWorldMatrix());
        }
        cardNode->SetOffsetMatrix(offset);
    }
}

void cHSResultScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    ActivateButtonLayer();
    if (cGameGUIQVAnim* player = TOVScreenClips::Player(m_Anim)) {
        // Jumps to the end of the first clip instead of playing it, and does so before the cards
        // are placed, since SetPlayer reads the markers' world matrices. ClipEnd(0) needs at least
        // one clip.
        if (player->m_Animation->m_clips.getCount() > 0)
            player->m_Iterator.setToAndApply(player->ClipEnd(0));
    }
    TOVScreenClips::PlayClip(m_ButtonsAnim, "in");
    // Sorts m_Players in place, because SetPlayer uses the rank as its index. Sorting again on a
    // reactivation leaves the order as it is.
    RankPlayers(m_Players, m_PlayerCount);
    const int orientation = GUI::gGUI.GetCurrentOrientation();
    int position = 0;
    float delay = 0.0f;
    if (m_PlayerCount >= 2 && m_PlayerCount <= MaxPlayers) {
        for (int rank = 0; rank < m_PlayerCount; ++rank)
            if (CardPlace(orientation, m_PlayerCount, rank, position, delay))
                SetPlayer(rank, position, delay);
    } else {
        // A count the table never hands over: no card, the buttons stay.
        GUI::log_gui.log_(Qv::LogWarning, "HSResultScreen: %n players cannot be shown", Qv::fs32(m_PlayerCount));
    }
    gGUISFX.PlaySlot(cGUISFX::Page02);
}

// Waits for the buttons' clip alone; the cards may still be flying in when this returns true.
bool cHSResultScreen::OnActivate(float) { return !TOVScreenClips::IsPlaying(m_ButtonsAnim); }

void cHSResultScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    // Started here so that OnDeactivate has a playing clip to wait for.
    TOVScreenClips::PlayClip(m_ButtonsAnim, "out");
}

bool cHSResultScreen::OnDeactivate(float) { return !TOVScreenClips::IsPlaying(m_ButtonsAnim); }

void cHSResultScreen::Deactivated()
{
    // A reactivation shows the same result again and so keeps its players. Otherwise the count
    // returns to zero, and the next AddPlayer writes to the first entry.
    if (m_ActivationParam != ReactivationParam)
        m_PlayerCount = 0;
    for (int& position : m_Positions)
        position = 0;
    cDelayedActivationScreen::Deactivated();
}

void cHSResultScreen::RestartByGameType() const
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return;
    const int type = game->GetRunningGameType();
    // Lets through types 0, 2, 3 and 4; type 1, negative types and those from 5 up are logged and
    // nothing is restarted.
    if (type != 0 && (type < 2 || type > 4)) {
        GUI::log_gui.log_(Qv::LogWarning, "HSResultScreen: no restart for game type %n", Qv::fs32(type));
        return;
    }
    RestartTable(true);
}

bool cHSResultScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != 0)
        return false;
    if (event.m_Button == 1) {
        ChangeToMainMenu();
        return true;
    }
    if (event.m_Button == 0) {
        // The button counts as handled even when OnResumeGame refuses and no restart follows. This
        // path restarts without looking at the game type, unlike the on-screen button.
        if (OnResumeGame())
            RestartTable(true);
        return true;
    }
    return false;
}

void cHSResultScreen::OnComponentEvent(int event, int id)
{
    // Reacts to the click only; event 1, which a button may raise on taking the focus, must not
    // leave the screen.
    if (event != 0)
        return;
    if (id == HomeButton)
        ChangeToMainMenu();
    else if (id == RestartButton && OnResumeGame())
        RestartByGameType();
}
