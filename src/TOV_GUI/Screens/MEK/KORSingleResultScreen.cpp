/*
 * Shows the result of a finished single game: the score, the friends' totals, the table rows, the
 * egg conditions, and the restart, leaderboard, home and social buttons. OnInitialize binds the
 * movie's nodes and builds the components, and OnGameEnd must hand over the process before an
 * activation with NewResult, or there is nothing to count. StartActivation writes the starting
 * values; OnUpdate then waits for the process to finish, queues the counting animations once
 * through SetupEvents and advances them on the following updates. m_ShareKind ties the result to
 * the social part: SetupEvents sets it, a successful post clears it, and SetButtons derives the
 * button and the right panel from it.
 */
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"

#include "Events/Vocabulary/TableEvents.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "Process/Facebook/Session/FBPublishProcesses.h"
#include "platform_glue.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "applet.h"
#include "render/effectmaterial.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "base/format.h"
#include "game_config.h"
#include "net.h"
#include "score_text.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

using TOVGUIHelpers::NoScoreLimit;
using TOVGUIHelpers::Text;

constexpr float kResultTextScaleLimit = 12.0f;

// Ties a component id to its node path. The id doubles as the index into the screen's label
// arrays, so it has to stay below ComponentCount.
struct sComponent {
    int id;
    const char* path;
};
// OfflineText is not in this table because OnInitialize creates it separately. The LeftSum path is
// used twice: here for a label component, and in SetupNodes for the plain node that the count
// event writes to.
const sComponent kLabels[] = {
    {cKORSingleResultScreen::LeftSum, "Root.ResultPanel.Panel.LeftSum"},
    {cKORSingleResultScreen::LeftGlobal, "Root.ResultPanel.Panel.LeftGlobal"},
    {cKORSingleResultScreen::RightProScore, "Root.ResultPanel.Panel.RightPanelLoggedIn.RightProScore"},
    {cKORSingleResultScreen::FriendsProScore, "Root.ResultPanel.Panel.RightPanelLoggedIn.FriendsProScore"},
    {cKORSingleResultScreen::TablesPlayed, "Root.ResultPanel.Panel.RightPanelLoggedIn.TablesPlayed"},
    {cKORSingleResultScreen::TeamScore, "Root.ResultPanel.Panel.RightPanelLoggedIn.TeamScore"},
    {cKORSingleResultScreen::Score, "Root.ResultPanel.Panel.Score"},
    {cKORSingleResultScreen::DisabledMsg, "Root.ResultPanel.Panel.DisabledMsg"},
};
struct sButton {
    int id;
    const char* path;
    float delay;
};
// The order of the entries is also the order in which OnInitialize adds the buttons to the layout
// row, so moving a line moves the button on screen.
const sButton kButtons[] = {
    {cKORSingleResultScreen::RestartButton, "Root.Buttons.Restart", 0.05f},
    {cKORSingleResultScreen::LeaderboardsButton, "Root.Buttons.Leaderboards", 0.1f},
    {cKORSingleResultScreen::HomeButton, "Root.Buttons.Home", 0.15f},
};
// BindUnder puts this path in front of the relative names it gets, so those names must not repeat
// it.
const char* const kPanelPath = "Root.ResultPanel.Panel";
// A bare "%n" without a terminating zero, which is why its length of 2 is passed along wherever it
// is used.
const Qv::u16 kCountFormat[] = {u'%', u'n'};
const char* const kOfflineText = "Root.ResultPanel.Panel.RightPanelLoggedOut.OfflineText";
const char* const kSocialButton = "Root.ResultPanel.Panel.RightPanelLoggedOut.Facebook";
// The labels that SetButtons switches on and off as a group. TeamScore is not among them; its
// visibility follows its own text and active state.
const int kRightPanelLabels[] = {cKORSingleResultScreen::RightProScore, cKORSingleResultScreen::FriendsProScore,
                                 cKORSingleResultScreen::TablesPlayed};
// Entry i here, in kRowNames, in tableCtxIDList and in tableTextureList belongs to the same table,
// so the four lists have to be reordered together.
const char* const kRightIcons[cKORSingleResultScreen::RowCount] = {"RightTableIcon01", "RightTableIcon02",
                                                                  "RightTableIcon03"};
const char* const kRowNames[cKORSingleResultScreen::RowCount] = {"IAP_01_NAME", "IAP_02_NAME", "IAP_03_NAME"};
const char* const kEggTexts[cKORSingleResultScreen::EggTextCount] = {"EggText1", "EggText2", "EggText3"};

// Turns a slot into the sound id that PlaySFX and the event queue take; PlaySlot takes the slot
// itself.
int Sound(int slot) { return gGUISFX.GetSFX(slot); }

// The grouped score text, never abbreviated.
struct ScoreString {
    // The text is written straight into m_Units, and its length is kept because the view is built
    // from pointer and length.
    explicit ScoreString(Qv::s64 value)
    {
        Qv::StaticUcs2 text(m_Units, Capacity);
        getScoreString(value, text, NoScoreLimit);
        m_Length = text.length();
    }
    // The view points into this object and ends with it. Using it on a temporary works within one
    // call expression, as in ShowLabel(id, ScoreString(v).view(), ""), but the view must not be
    // stored beyond that.
    Qv::PureUcs2 view() const { return Qv::PureUcs2(m_Units, m_Length); }
    static constexpr int Capacity = 64;
    Qv::u16 m_Units[Capacity];
    int m_Length = 0;
};

Qv::s64 StoredBest(int contextId)
{
    return static_cast<Qv::s64>(userProfile.tableNode(contextId).bestScore);
}

bool IsEggUnlockEnabled() { return cQGSOnlineConfigBase::Current().IsEggUnlockEnabled(); }

// Connected to the social network: it knows the player's user id.
bool IsSocialConnected()
{
    // Asks for the handler without creating one; as long as none exists the player counts as not
    // connected.
    const cFacebookHandler* handler = cFacebookHandler::GetIfCreated();
    return handler && handler->GetUserID().length() > 0;
}

// The marker's world x and y moved onto the point; its depth stays, so it
// keeps its place in front of or behind the panel.
void PlaceMarker(Qv::Fp::Model& model, const char* name, const Qv::Point3_float& world)
{
    Qv::Fp::Space* found = model.findSpaceByName(Qv::PureString(name));
    if (!found || !found->isKindOf(Qv::Fp::Transformable::m_stypeInfo))
        return;
    auto* space = static_cast<Qv::Fp::Transformable*>(found);
    Qv::Matrix_float matrix = space->getWorldMatrix();
    // Elements 12 and 13 hold the x and y of the translation; element 14, the depth, is left as
    // read.
    matrix.m[12] = world.x;
    matrix.m[13] = world.y;
    space->setWorldMatrix(matrix);
}

// Jumps to the last pose of a clip without playing it. SetupEggBlock passes the starting progress
// as the clip number, so the eggs already opened show at once; a number outside the clip list
// leaves the pose as it is.
void PoseAtEnd(const cGUIQVMovieNodeOwner& anim, int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(anim);
    if (player && clip >= 0 && clip < player->m_Animation->m_clips.getCount())
        player->m_Iterator.setToAndApply(player->ClipEnd(clip));
}

// Length divided by rate gives the full play time, and the fraction picks a point in it: length
// 60, rate 30 and fraction 0.5 give 60 / 30 * 0.5 = 1. A rate of 0 goes to the start instead of
// dividing by zero.
void PoseAtFraction(const cGUIQVMovieNodeOwner& anim, float fraction)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(anim);
    if (!player)
        return;
    const float rate = player->m_Animation->m_rate;
    player->m_Iterator.setToAndApply(rate > 0.0f ? player->m_Animation->m_length / rate * fraction : 0.0f);
}

// Plays by index where TOVScreenClips::PlayClip goes by name. The panel uses clip 0 on the way in
// and clip 1 on the way out. Looping is switched off so that the clip ends; OnActivate and
// OnDeactivate wait for exactly that.
void PlayClipNumber(const cGUIQVMovieNodeOwner& anim, int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(anim);
    if (!player || clip < 0 || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    player->m_Loop = false;
    player->m_Playing = true;
}

void SetSaturation(const cGUIQVMovieNodeOwner& icon, float value)
{
    if (!icon.IsValid() || !icon.GetMovie() || !icon.GetMovie()->IsShown())
        return;
    Qv::Material* material = icon.AsMaterial(0);
    // The type check must come before the static_cast below, since the material may be of another
    // kind without named parameters.
    if (!material || !material->isKindOf(Qv::EffectMaterial::m_stypeInfo))
        return;
    auto* effect = static_cast<Qv::EffectMaterial*>(material);
    const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString("textureSaturation"));
    if (index < 0)
        return;
    Qv::EffectMaterial::Parameter& parameter = effect->m_parameters[index];
    // Writes only on a real change, because each write has to mark the instance hash as stale.
    // Changing the parameter without setting the flag would leave the hash describing the old
    // value.
    if (parameter.floatAt(0) != value) {
        parameter.setFloatAt(0, value);
        material->m_flags |= Qv::Material::flagInstanceHashStale;
    }
}

// The post text: "%1%" the player, "%2%" the score, "%3%" the table, as
// the string table's post texts place them; cut at the capacity.
template<int N>
void FormatPost(const Qv::PureUcs2& pattern, const Qv::PureUcs2& name, const Qv::PureUcs2& table,
                const Qv::PureUcs2& score, Qv::EmbeddedUcs2<N>& out)
{
    // Copies the pattern and replaces the marks in a single pass: "%1% got %2%" with the name Ann
    // and the score 500 becomes "Ann got 500". Inserted text is not scanned again, so a player
    // name that contains "%2%" appears as it is.
    int length = 0;
    Qv::u16* buffer = out.buffer();
    auto put = [&](const Qv::PureUcs2& text) {
        for (int i = 0; i < text.length() && length < N; ++i)
            buffer[length++] = text.units()[i];
    };
    for (int i = 0; i < pattern.length(); ++i) {
        const Qv::u16 c = pattern.units()[i];
        // The bound on i + 2 keeps the look-ahead inside the pattern, so a percent sign near the
        // end, as in "100%", is copied like any other character.
        if (c == u'%' && i + 2 < pattern.length() && pattern.units()[i + 2] == u'%' && pattern.units()[i + 1] >= u'1' &&
            pattern.units()[i + 1] <= u'3') {
            const Qv::u16 n = pattern.units()[i + 1];
            put(n == u'1' ? name : (n == u'2' ? score : table));
            // Skips the digit and the closing percent sign; the loop's own step moves past the
            // opening one.
            i += 2;
        } else if (length < N) {
            buffer[length++] = c;
        }
    }
    out.setLength(length);
}

} // namespace

// Context ids of the tables shown in the rows. StoredBest looks up the player's best score with
// them.
const int cKORSingleResultScreen::tableCtxIDList[RowCount] = {1, 2, 3};
const char* const cKORSingleResultScreen::tableTextureList[RowCount] = {"icon_cnd.qvt", "icon_kor.qvt",
                                                                       "icon_hol.qvt"};

RTI_DEFINE_CLASS(cKORSingleResultScreen)
void cKORSingleResultScreen::InitClass(cClassRTIBase* rti, cKORSingleResultScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIProperty("ShowTop", RTI_MEMBER(p, m_ShowTop)));
}

cKORSingleResultScreen::cKORSingleResultScreen() { m_UseAutoNav = false; }

// The planes point at textures that are members of this object, so they have to be detached before
// the members are destroyed.
cKORSingleResultScreen::~cKORSingleResultScreen()
{
    ReleaseIcons();
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

// The table pointer is kept without ownership and is read later, in SetupEvents, so the table has
// to stay alive until the counting has been set up.
void cKORSingleResultScreen::OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table)
{
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>(process);
    m_Table = table;
    m_Events.ResetEvents(true);
}

void cKORSingleResultScreen::OnPostInitialize()
{
    m_Table = nullptr;
    cDelayedActivationScreen::OnPostInitialize();
}

// Resolves a path relative to the panel: "Table1.Icon" becomes
// "Root.ResultPanel.Panel.Table1.Icon". The owner is cleared first, so a missing node or panel
// leaves it invalid rather than bound to an earlier movie. Code that uses such an owner has to
// allow for it being invalid.
void cKORSingleResultScreen::BindUnder(cGUIQVMovieNodeOwner& owner, const Qv::PureString& path)
{
    owner.Invalidate();
    if (!m_Panel.IsValid())
        return;
    Qv::EmbeddedString<128> full;
    full.format("%n.%n", Qv::PureString(kPanelPath), path);
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Panel.GetMovie();
    if (movie && movie->GetNode(full.view()))
        owner.Set(movie, full.view());
}

void cKORSingleResultScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    // For full paths outside BindUnder. Without a movie the owner is still cleared, so no old
    // binding survives.
    auto bind = [&](cGUIQVMovieNodeOwner& owner, const char* path) {
        owner.Invalidate();
        if (movie)
            TOVScreenClips::BindOptional(owner, movie, path);
    };
    // Has to come before the first BindUnder call, which gives up while m_Panel is invalid and
    // would leave all the nodes below it unbound.
    bind(m_Panel, kPanelPath);
    BindUnder(m_LoggedIn, Qv::PureString("RightPanelLoggedIn"));
    BindUnder(m_LoggedOut, Qv::PureString("RightPanelLoggedOut"));
    BindUnder(m_RightCaptions, Qv::PureString("RightPanelLoggedIn.Captions"));
    BindUnder(m_TeamCaption, Qv::PureString("RightPanelLoggedIn.TeamScoreCaption"));
    // The movie numbers its rows from 1 and the array from 0: n = 1 binds "Table1.Icon",
    // "Table1.Name" and "Table1.Score" into m_Rows[0].
    for (int n = 1; n <= RowCount; ++n) {
        Qv::EmbeddedString<16> row;
        row.format("Table%n", Qv::fs32(n));
        Qv::EmbeddedString<32> path;
        path.format("%n.Icon", row.view());
        BindUnder(m_Rows[n - 1].m_Icon, path.view());
        path.format("%n.Name", row.view());
        BindUnder(m_Rows[n - 1].m_Name, path.view());
        path.format("%n.Score", row.view());
        BindUnder(m_Rows[n - 1].m_Score, path.view());
    }
    bind(m_PanelAnim, "Root.ResultPanel.Anim");
    bind(m_ButtonsAnim, "Root.Buttons.Anim");
    BindUnder(m_TableAnim, Qv::PureString("RightPanelLoggedIn.TableAnim"));
    BindUnder(m_EggAnim, Qv::PureString("EggAnim"));
    BindUnder(m_EggProgressAnim, Qv::PureString("EggProgress.Anim"));
    BindUnder(m_EggProgressText, Qv::PureString("EggProgress.Text"));
    BindUnder(m_EggProgress, Qv::PureString("EggProgress"));
    for (int i = 0; i < EggTextCount; ++i)
        BindUnder(m_EggTexts[i], Qv::PureString(kEggTexts[i]));
    bind(m_ClubBasePos, "Root.ResultPanel.Panel.ClubContributionBasePos");
    bind(m_LeftSum, "Root.ResultPanel.Panel.LeftSum");
    for (int i = 0; i < RowCount; ++i)
        BindUnder(m_RightIcons[i].m_Node, Qv::PureString(kRightIcons[i]));
    cGUIQVMovieNodeOwner club;
    bind(club, "Root.ResultPanel.Panel.ClubContributionValue");
    m_SuperScoreEvent.Init(club);
}

void cKORSingleResultScreen::OnInitialize(Qv::LoadRepository&)
{
    m_Events.SetComponentGroup(m_ComponentGroup);
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    SetupNodes();
    using InfoPaneParts::HasNode;
    // Components are made only for nodes the movie really has. The entries of m_Labels and
    // m_Buttons can therefore be null, and code that uses them has to check.
    for (const sComponent& c : kLabels)
        if (HasNode(movie, c.path))
            m_Labels[c.id] = new cSimpleLabelComponent(m_ComponentGroup, movie, Qv::PureString(c.path), c.id, true);
    for (const sButton& b : kButtons)
        if (HasNode(movie, b.path))
            m_Buttons[b.id] =
                new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(b.path), b.id, b.delay);
    if (HasNode(movie, kOfflineText))
        m_Labels[OfflineText] =
            new cSimpleLabelComponent(m_ComponentGroup, movie, Qv::PureString(kOfflineText), OfflineText, true);
    if (HasNode(movie, kSocialButton)) {
        Qv::SharedPointer<cGUIQVMovie> own = movie;
        m_SocialButton =
            new cMenuButtonComponent(m_ComponentGroup, own, Qv::PureString(kSocialButton), SocialButton, -1.0f, nullptr,
                                     true);
    }
    if (m_UseAutoNav && m_NavigationLayout && m_Buttons[RestartButton])
        m_NavigationLayout->SetDefaultNode(&m_Buttons[RestartButton]->GetNavNode());
    m_Screen->AutoRegisterTouchableComponents(false);
    if (HasNode(movie, "Root.Buttons.Area")) {
        // Drops the row of an earlier initialization before a new one is made, so that a repeated
        // call does not leave the old row behind.
        GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
        m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 0);
        auto* area = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Area"),
                                                 ButtonArea, m_Layout);
        area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        // Goes through kButtons again to fill the row from left to right in table order, leaving
        // out buttons that were not created. The area can be laid out only after this loop, when
        // the row knows its objects.
        for (const sButton& b : kButtons)
            if (m_Buttons[b.id])
                m_Layout->AddObject(&m_Buttons[b.id]->GetLayoutObject());
        area->UpdateLayout();
    }
    m_Events.SetComponentGroup(m_ComponentGroup);
}

// ---------------------------------------------------------------------------
// Texts

void cKORSingleResultScreen::ShowLabel(int id, const Qv::PureUcs2& text, const char* key)
{
    // Stores the key and the text even when the movie has no such label, so GetLabelKey and
    // GetLabelText report the result independently of the layout. An empty text hides the label.
    if (id < 0 || id >= ComponentCount)
        return;
    m_LabelKeys[id].set(Qv::PureString(key ? key : ""));
    m_LabelTexts[id] = text;
    if (cSimpleLabelComponent* label = m_Labels[id])
        label->SetText(text);
    ApplyLabelVisibility(id);
}

void cKORSingleResultScreen::ApplyLabelVisibility(int id)
{
    // Has to run after each change of a label's text or of its active state, because neither
    // change shows or hides the node. ShowLabel does this for texts and SetButtons for activation.
    cSimpleLabelComponent* label = id >= 0 && id < ComponentCount ? m_Labels[id] : nullptr;
    if (!label || !label->GetOwner().IsValid())
        return;
    // A simple label leaves its node alone when (de)activated: the screen
    // shows it.
    const bool shown = label->IsActive() && m_LabelTexts[id].length() > 0;
    label->GetOwner().SetShown(shown);
    // The team total stands with its caption.
    if (id == TeamScore)
        m_TeamCaption.SetShown(shown);
}

// This getter and the two after it answer an index out of range with an empty string instead of
// reading past the arrays.
Qv::PureString cKORSingleResultScreen::GetLabelKey(int id) const
{
    return id >= 0 && id < ComponentCount ? m_LabelKeys[id].view() : Qv::PureString();
}

Qv::PureUcs2 cKORSingleResultScreen::GetLabelText(int id) const
{
    return id >= 0 && id < ComponentCount ? Qv::PureUcs2(m_LabelTexts[id]) : Qv::PureUcs2();
}

Qv::PureString cKORSingleResultScreen::GetEggTextKey(int index) const
{
    return index >= 0 && index < EggTextCount ? m_EggKeys[index].view() : Qv::PureString();
}

void cKORSingleResultScreen::SetNodeText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    // Nodes missing from the movie are skipped here, so the callers can write to optional nodes
    // without a check of their own.
    if (node.IsValid())
        node.SetScaleText(text, -1.0f, kResultTextScaleLimit);
}

void cKORSingleResultScreen::SetEggText(int index, const char* key, const Qv::PureUcs2& text)
{
    // The index is used unchecked and must lie between 0 and EggTextCount - 1. The key is recorded
    // even if the node does not exist.
    m_EggKeys[index].set(Qv::PureString(key));
    SetNodeText(m_EggTexts[index], text);
}

// ---------------------------------------------------------------------------
// The result

void cKORSingleResultScreen::SetupRows()
{
    // Null when the screen is shown without a finished game. The score then reads 0 and the
    // friends' figures further down are not written.
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    {
        const ScoreString score(c ? c->m_Score : 0);
        Qv::EmbeddedUcs2<256> text;
        text.format(Text("SR_SCORE"), score.view());
        ShowLabel(Score, text.view(), "SR_SCORE");
    }
    static const Qv::u16 zeroUnit[] = {u'0'};
    const Qv::PureUcs2 zero(zeroUnit, 1);
    for (int i = 0; i < RowCount; ++i) {
        const int ctx = tableCtxIDList[i];
        sTableRow& row = m_Rows[i];
        SetNodeText(row.m_Name, Text(kRowNames[i]));
        // The row score starts at 0 because SetupEvents queues a count from 0 up to the stored
        // best. Writing the best here would show the end of the animation before it starts.
        SetNodeText(row.m_Score, zero);
        cGUIQVTexture* picture = InfoPaneParts::PreloadedPicture(Qv::PureString(tableTextureList[i]));
        if (cGUIQVPlaneNode* plane = row.m_Icon.IsValid() ? row.m_Icon.AsPlane() : nullptr) {
            // The row keeps a texture object of its own, filled from the preloaded picture. The
            // plane is given a pointer to that object, so ReleaseIcons must detach it before the
            // texture is destroyed.
            if (picture)
                row.m_Texture.Create(*picture);
            plane->SetTexture(&row.m_Texture);
            SetSaturation(row.m_Icon, 1.0f);
        }
        sRightIcon& right = m_RightIcons[i];
        if (right.m_Node.IsValid()) {
            // A stored best of 0 hides the table's small icon on the right side; the row itself
            // stays visible either way.
            if (StoredBest(ctx) == 0) {
                right.m_Node.Hide();
            } else {
                if (cGUIQVPlaneNode* plane = right.m_Node.AsPlane()) {
                    if (picture)
                        right.m_Texture.Create(*picture);
                    plane->SetTexture(&right.m_Texture);
                }
                right.m_Node.Show();
            }
        }
    }
    // Puts the event back to its unarmed state, since SetupEvents arms it anew once the game's
    // total is known.
    m_SuperScoreEvent.Reset();
    // The movie's own texts (the caption) and the sum that the count fills.
    for (int id : {LeftSum, LeftGlobal})
        if (m_Labels[id])
            m_Labels[id]->GetOwner().Show();
    if (c) {
        ShowLabel(RightProScore, ScoreString(c->m_TotalPublic).view(), "");
        Qv::EmbeddedUcs2<256> text;
        text.format(Text("SCORE_FORMAT_PLUS"), ScoreString(c->m_FriendsSum).view());
        ShowLabel(FriendsProScore, text.view(), "SCORE_FORMAT_PLUS");
        text.format(Text("PIECE_MULTIPLIER"), Qv::fs32(c->m_MultiplierSum));
        ShowLabel(TablesPlayed, text.view(), "PIECE_MULTIPLIER");
        ShowLabel(TeamScore, ScoreString(c->m_FriendsResult).view(), "");
    }
    // State 0 is a result that counts and gets a message only for record kind 1. States 1 and 2
    // each name a reason, and any other value leaves the key null and so shows no message.
    const int reason = m_Process ? m_Process->GetLegalState() : 0;
    const char* key = nullptr;
    if (reason == 0)
        key = m_Process && m_Process->m_RecordKind == 1 ? "GAMEOVER_ALLTIMERECORD" : nullptr;
    else if (reason == 1)
        key = "GAMEOVER_SLOW_KEY";
    else if (reason == 2)
        key = "GAMEOVER_NOT_DEFAULT";
    // A null key goes together with an empty text, which makes ShowLabel hide the message and also
    // clears one left over from the previous result.
    ShowLabel(DisabledMsg, key ? Text(key) : Qv::PureUcs2(), key);
    SetupEggBlock();
}

// The static switch lets the egg logic run without the movie node. That works because the texts
// and poses check their nodes separately.
bool cKORSingleResultScreen::HasEggNode() const { return m_EggAnim.IsValid() || s_EggWithoutMovie; }

// A replacement function, if one is set, takes precedence over the running meta game.
cKOREggUnlockProgressMetaGame* cKORSingleResultScreen::FindEggGame() const
{
    return s_FindEggGame ? s_FindEggGame() : cKOREggUnlockProgressMetaGame::Current();
}

float cKORSingleResultScreen::EggFraction(Qv::s64 progress, Qv::s64 target)
{
    // A target of 0 has been reached by any progress at all.
    if (target <= 0)
        return progress > 0 ? 1.0f : 0.0f;
    return cResultEventHandler::ProgressFraction(progress, target);
}

// Writes the egg block as it stood before this game, using the starting progress. QueueEggEvents
// later animates from this state to the result, so both must treat the progress values in the same
// way.
void cKORSingleResultScreen::SetupEggBlock()
{
    cKOREggUnlockProgressMetaGame* game = HasEggNode() ? FindEggGame() : nullptr;
    // Cleared before the early return, so that a result without an egg game does not report the
    // keys of the one before.
    for (auto& key : m_EggKeys)
        key.setLength(0);
    if (!game)
        return;
    const int s = game->GetStartingProgress();
    const int ctx = game->GetTableId();
    cKOREggUnlockProgressHandler& handler = EggUnlockProgressHandler();
    PoseAtEnd(m_EggAnim, s);
    // No condition is met yet: the first line carries the cumulative score with its bar, and the
    // other two say that the earlier egg has to come first. The text starts as "0/target" and the
    // queued count replaces it.
    if (s == 0) {
        SetEggText(0, "EGG_RESULT_SCORE", Text("EGG_RESULT_SCORE"));
        const Qv::s64 target = handler.GetRequiredComulativeScore(ctx);
        Qv::EmbeddedUcs2<160> text;
        text.format(Qv::PureString("%n/%n"), ScoreString(0).view(), ScoreString(target).view());
        SetNodeText(m_EggProgressText, text.view());
        PoseAtFraction(m_EggProgressAnim,
                                       EggFraction(handler.GetComulativEggProgress(ctx), target));
        if (m_EggProgress.IsValid())
            m_EggProgress.Show();
        SetEggText(1, "EGG_UNLOCK_1ST_EGG_FIRST", Text("EGG_UNLOCK_1ST_EGG_FIRST"));
        SetEggText(2, "EGG_UNLOCK_2ND_EGG_FIRST", Text("EGG_UNLOCK_2ND_EGG_FIRST"));
        return;
    }
    // From progress 1 on, the cumulative condition is done, so its bar and its figure are removed
    // and the first line reads complete.
    if (m_EggProgress.IsValid())
        m_EggProgress.Hide();
    SetNodeText(m_EggProgressText, Qv::PureUcs2());
    SetEggText(0, "EGG_CONDITION_COMPLETE", Text("EGG_CONDITION_COMPLETE"));
    Qv::EmbeddedUcs2<256> text;
    // Progress 1 shows the score needed in one game on the second line. Progress 2 marks that line
    // complete and shows the score needed with one ball on the third. Any other value marks all
    // three lines complete.
    if (s == 1) {
        text.format(Text("EGG_RESULT_1_SESSION"), ScoreString(handler.GetRequiredOneGameScore(ctx)).view());
        SetEggText(1, "EGG_RESULT_1_SESSION", text.view());
        SetEggText(2, "EGG_UNLOCK_2ND_EGG_FIRST", Text("EGG_UNLOCK_2ND_EGG_FIRST"));
    } else if (s == 2) {
        SetEggText(1, "EGG_CONDITION_COMPLETE", Text("EGG_CONDITION_COMPLETE"));
        text.format(Text("EGG_RESULT_BALL"), Qv::fs32(1), ScoreString(handler.GetRequiredOneBallScore(ctx)).view());
        SetEggText(2, "EGG_RESULT_BALL", text.view());
    } else {
        SetEggText(1, "EGG_CONDITION_COMPLETE", Text("EGG_CONDITION_COMPLETE"));
        SetEggText(2, "EGG_CONDITION_COMPLETE", Text("EGG_CONDITION_COMPLETE"));
    }
}

// Tells whether this score puts the player ahead of the friends' first place. It needs a real
// improvement over the previous best and a board with at least two entries, as there is nobody to
// overtake otherwise.
bool cKORSingleResultScreen::CheckNewPosOnLB(int board, Qv::s64 score, Qv::s64 best)
{
    if (best >= score)
        return false;
    const Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(board, -1.0f);
    const FriendsLBData* data = node ? node->m_Data.get() : nullptr;
    if (!data || data->m_Count < 2)
        return false;
    // An own index outside the list means that the player has no entry yet, so the score is
    // compared with the first entry directly.
    const int p = data->m_OwnIndex;
    if (p < 0 || p >= data->m_Count)
        return data->m_Entries[0].m_Score < score;
    // The player already leads the list. If the entry still equals the old best, the lead is not
    // new. Otherwise the entry has changed, and the lead counts as new only if the old best was
    // below the second entry: best 500, second 700 gives true, best 800 gives false.
    if (p == 0) {
        if (data->m_Entries[0].m_Score == best)
            return false;
        return best < data->m_Entries[1].m_Score;
    }
    // Below first place, an entry that already equals the score is in its final position.
    // Otherwise the score must beat the top: 900 against a first entry of 800 gives true.
    if (data->m_Entries[p].m_Score == score)
        return false;
    return data->m_Entries[0].m_Score < score;
}

void cKORSingleResultScreen::SetupEvents()
{
    if (!m_Process)
        return;
    const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
    const Qv::s64 score = c.m_Score;
    const Qv::s64 best = c.m_PreviousBest;
    // Table and score are copied into members because PublishToFacebook posts from them and does
    // not ask the process again.
    m_ShareTable = m_Process->GetContextId();
    m_ShareKind = ShareNone;
    m_ShareScore = 0;
    // A result that does not count leaves the share kind at ShareNone and queues nothing, so the
    // rows keep their zeros.
    if (m_Process->GetLegalState() != 0)
        return;
    // The kinds rise in rank and a later match replaces an earlier one: a new best that also takes
    // first place among friends is shared as ShareFriendsFirst.
    m_ShareKind = SharePlain;
    if (best < score)
        m_ShareKind = ShareBest;
    if (CheckNewPosOnLB(m_Table ? m_Table->leaderboardIdAllTime : -1, score, best))
        m_ShareKind = ShareFriendsFirst;
    m_ShareScore = score;

    // The order of the Add calls is the order in the queue: the three rows, the sum on the left,
    // the super score and then the eggs.
    const int clap2 = Sound(cGUISFX::SRClap2);
    for (int i = 0; i < RowCount; ++i)
        m_Events.AddCurrentScoreCountEvent(m_Rows[i].m_Score, Qv::PureUcs2(kCountFormat, 2),
                                           StoredBest(tableCtxIDList[i]), clap2, 0, nullptr, 0);
    m_Events.AddCurrentScoreCountEvent(m_LeftSum, Text("SCORE_FORMAT_EQUALS"), c.m_Total, clap2, 0, nullptr, 0);
    // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest whole number:
    // 12.6 becomes 13 and 12.4 becomes 12. A total of 0 arms the event with false.
    const Qv::s64 target = static_cast<Qv::s64>(static_cast<double>(c.m_Total) + 0.5);
    m_SuperScoreEvent.Arm(target, target > 0);
    m_Events.AddCustomEvent(m_SuperScoreEvent);
    QueueEggEvents();
}

void cKORSingleResultScreen::QueueEggEvents()
{
    // Besides the node and the game, the online configuration has to allow the unlock here;
    // SetupEggBlock does not ask for that.
    cKOREggUnlockProgressMetaGame* game = HasEggNode() && IsEggUnlockEnabled() ? FindEggGame() : nullptr;
    if (!game || !m_Process)
        return;
    cKOREggUnlockProgressHandler& handler = EggUnlockProgressHandler();
    const int s = game->GetStartingProgress();
    const int r = game->GetResultProgress();
    const int ctx = game->GetTableId();
    const Qv::s64 score = m_Process->GetScoreCounter().m_Score;
    const Qv::s64 P = handler.GetComulativEggProgress(ctx);
    const Qv::s64 T = handler.GetRequiredComulativeScore(ctx);
    const int R = handler.GetAvailableReward(ctx);
    const int clap2 = Sound(cGUISFX::SRClap2);
    if (s == 0) {
        Qv::EmbeddedUcs2<160> format;
        // The doubled percent sign survives the first formatting, so with a target of 1000 the
        // result still holds a "%n" in front of the slash for the running count.
        format.format(Qv::PureString("%%n/%n"), ScoreString(T).view());
        // The progress P already includes this game's score, so the count starts at P - score, not
        // below 0, and stops at the target. With P = 1200, score = 500 and T = 1000 it runs from
        // 700 to 1000.
        const Qv::s64 from = P - score > 0 ? P - score : 0;
        const Qv::s64 to = P < T ? P : T;
        // A zero target has no share to count: the bar keeps the pose the
        // rows gave it (full with progress, empty without).
        m_Events.AddCurrentScoreCountEvent(m_EggProgressText, format.view(), to, clap2, from,
                                           T > 0 ? &m_EggProgressAnim : nullptr, T);
    }
    if (r != s) {
        Qv::EmbeddedString<24> name;
        // Masking with 3 gives 0 to 3, and adding 1 picks one of the sounds sfx_egg_open_1 to
        // sfx_egg_open_4.
        name.format("sfx_egg_open_%n", Qv::fs32(static_cast<int>(Qv::fastRandom.getU32() & 3u) + 1));
        // The clip number is the progress reached, matching PoseAtEnd in SetupEggBlock, which
        // posed the end of the starting clip.
        m_Events.AddAnimationEvent(m_EggAnim, r, gGUISFX.FindSFX(name.view()));
        // The line of the condition that was open when the game started: 0, 1 or 2. Going from 1
        // to 2, for example, completes the second line and then opens the third with its one-ball
        // target.
        const int index = s == 0 ? 0 : (s == 1 ? 1 : 2);
        m_Events.AddSimpleTextEvent(m_EggTexts[index], Text("EGG_CONDITION_COMPLETE"), clap2);
        // The key changes at once while the visible text waits for its event, so GetEggTextKey may
        // be ahead of the screen during the animation.
        m_EggKeys[index].set(Qv::PureString("EGG_CONDITION_COMPLETE"));
        Qv::EmbeddedUcs2<256> text;
        if (r == 2) {
            text.format(Text("EGG_RESULT_BALL"), Qv::fs32(1), ScoreString(handler.GetRequiredOneBallScore(ctx)).view());
            m_Events.AddSimpleTextEvent(m_EggTexts[2], text.view(), clap2);
            m_EggKeys[2].set(Qv::PureString("EGG_RESULT_BALL"));
        } else if (r == 1) {
            text.format(Text("EGG_RESULT_1_SESSION"), ScoreString(handler.GetRequiredOneGameScore(ctx)).view());
            m_Events.AddSimpleTextEvent(m_EggTexts[1], text.view(), clap2);
            m_EggKeys[1].set(Qv::PureString("EGG_RESULT_1_SESSION"));
        }
    }
    // Queued last, so the reward comes after the egg has opened and the texts have changed.
    if (R != 0) {
        m_EggEvent.Arm(R);
        m_Events.AddCustomEvent(m_EggEvent);
    }
}

// ---------------------------------------------------------------------------
// Rating

cKORSingleResultScreen::sRateUs cKORSingleResultScreen::RateUsFor(Qv::s64 score, Qv::s64 best,
                                                                  Qv::u64 startedGames, int threshold,
                                                                  float percentThreshold, bool ratedThisVersion,
                                                                  bool fresh)
{
    // Decides from its arguments alone, without touching the profile or the screen. All four
    // conditions have to hold together.
    sRateUs out;
    // Lets the question through only at multiples of the threshold: with 3, the ninth started game
    // leaves 0 and passes, while the tenth leaves 1 and does not. A threshold below 1 turns this
    // condition off and avoids a division by zero.
    const Qv::u64 m = threshold >= 1 ? startedGames % static_cast<Qv::u64>(threshold) : 0;
    // Whole multiples of the best only: 90 % of it is 0.
    out.m_Percent = best < 1 ? 100.0f : static_cast<float>(score / best) * 100.0f;
    // With a previous best of 1000, a score of 2500 gives 200 percent and a score of 1000 gives
    // 100. Without a previous best the value is 100.
    out.m_Open = out.m_Percent >= percentThreshold && !ratedThisVersion && m == 0 && fresh;
    return out;
}

void cKORSingleResultScreen::SetupRateUs()
{
    // Coming back from another screen is not a new result, so it neither adds to the profile's
    // counter nor opens the question again.
    const bool fresh = GetActivationParam() == NewResult;
    m_RateUsOpened = false;
    if (fresh)
        userProfile.countRateUsResultScreen();
    if (!m_Process)
        return;
    const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
    cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    // Without an online configuration the question is tied to every third started game and to 80
    // percent of the best.
    const int threshold = config ? config->GetRateUsTreshold() : 3;
    const float percent = config ? config->GetRateUsScorePercentTreshold() : 80.0f;
    const sRateUs decision = RateUsFor(c.m_Score, c.m_PreviousBest, userProfile.m_AdSystem.gamesStarted, threshold,
                                       percent, userProfile.hasRatedAppVersion(gGameConfig.AppVersion), fresh);
    if (!decision.m_Open)
        return;
    m_RateUsOpened = true;
    cRateUsPopupEvent(c.m_Score, c.m_PreviousBest).Trigger();
    // Both answers call back into this screen through a plain this pointer, so the screen has to
    // exist for as long as the box can be answered.
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("RATEUS"), 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0,
                     cGUIMsgBoxProcess::Function::create<cKORSingleResultScreen, &cKORSingleResultScreen::OnRateOK>(
                         this));
    box->AddFunction(
        Qv::PureString("LATER"), 1,
        cGUIMsgBoxProcess::Function::create<cKORSingleResultScreen, &cKORSingleResultScreen::OnRateLater>(this));
}

void cKORSingleResultScreen::OnRateOK(cGUIMsgBoxProcess*)
{
    rate();
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    cRateUsCompletedEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
    // Recording the version keeps RateUsFor from asking again for the same one. OnRateLater
    // records nothing, so the question may return.
    userProfile.setRatedAppVersion(gGameConfig.AppVersion);
}

void cKORSingleResultScreen::OnRateLater(cGUIMsgBoxProcess*)
{
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    cRateUsLaterEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
}

// ---------------------------------------------------------------------------
// Sharing

int cKORSingleResultScreen::ShareVariant(int kind, Qv::FastRandom& random)
{
    // Picks the number of a post text, 1 to 6 for a new best and 1 to 3 for first place among
    // friends. Kinds with a single text get 1.
    if (kind == ShareBest) {
        Qv::u32 v = 0;
        // Draws again until the value is at most 5120. The division then maps 0 to 1023 onto 1,
        // 1024 to 2047 onto 2, and so on up to 5120 itself, which gives 6.
        do
            v = random.getU32() % 8192u;
        while (v > 5120u);
        const int n = static_cast<int>((v + 1024u) / 1024u);
        return n < 1 ? 1 : (n > 6 ? 6 : n);
    }
    if (kind == ShareFriendsFirst) {
        Qv::u32 v = 0;
        // The same scheme with a smaller range: 0 to 1023 gives 1, 1024 to 2047 gives 2, and 2048
        // gives 3.
        do
            v = random.getU32() % 4096u;
        while (v > 2048u);
        const int n = static_cast<int>((v + 1024u) / 1024u);
        return n < 1 ? 1 : (n > 3 ? 3 : n);
    }
    return 1;
}

void cKORSingleResultScreen::PublishToFacebook()
{
    // ShareNone means that the result does not count, is not known yet or has already been posted.
    if (m_ShareKind == ShareNone)
        return;
    if (m_ShareKind != SharePlain && m_ShareKind != ShareBest && m_ShareKind != ShareFriendsFirst)
        m_ShareKind = SharePlain;
    const ScoreString score(m_ShareScore);
    Qv::Ucs2 tableNameText;
    // A table id of -1 stands for no table. The name then stays empty, as it does when the table
    // info cannot be found.
    if (m_ShareTable != -1) {
        const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(m_ShareTable);
        if (info)
            tableNameText = info->GetName();
    }
    // Only a view of the string above, which therefore has to be declared at function level and
    // outlive the formatting.
    const Qv::PureUcs2 tableName(tableNameText);
    const Qv::PureUcs2 player(net.GetUserOnlineName());
    const char* title = "GENERAL_SCORE_POST_TITLE";
    if (m_ShareKind == ShareBest) {
        title = "FB_POST_BEST_SCORE_TITLE";
        // The variant completes the text key, for example "BEST_SCORE_POST03", so the string table
        // needs an entry for each number ShareVariant can return.
        m_ShareBody.format("BEST_SCORE_POST0%n", Qv::fs32(ShareVariant(ShareBest, Qv::fastRandom)));
    } else if (m_ShareKind == ShareFriendsFirst) {
        title = "FB_POST_FRIENDS_TITLE";
        m_ShareBody.format("FRIENDS_FIRST_POST0%n", Qv::fs32(ShareVariant(ShareFriendsFirst, Qv::fastRandom)));
    } else {
        m_ShareBody.set(Qv::PureString("GENERAL_SCORE_POST01"));
    }
    m_ShareTitle.set(Qv::PureString(title));
    Qv::EmbeddedUcs2<1024> body;
    FormatPost(TOVGUIHelpers::Holder() ? TOVGUIHelpers::Holder()->GetText(m_ShareBody.view()) : Qv::PureUcs2(), player,
               tableName, score.view(), body);
    // Held in a member so that PollSocialProcesses can see how the post ended; the share kind
    // stays unchanged until then.
    m_PublishProcess = PlatformLib::PPtr<cZoruzozFBPublishProcess>(
        cZoruzozFBPublishProcess::Create(Text(title), body.view(), m_ShareTable, m_ShareScore));
}

// ---------------------------------------------------------------------------
// Buttons and flow

void cKORSingleResultScreen::RefreshFacebookButton()
{
    // The button has two jobs. Without a connection it offers to connect, whether or not there is
    // something to share. With one it offers to publish, and it disappears when nothing is left to
    // share.
    if (!m_ComponentGroup)
        return;
    if (!IsSocialConnected()) {
        m_ComponentGroup->ActivateComponent(SocialButton);
        if (m_SocialButton && m_SocialButton->IsActive())
            m_SocialButton->SetCaption(Qv::PureString("FACEBOOK_CONNECT"));
    } else if (m_ShareKind == ShareNone) {
        m_ComponentGroup->DeactivateComponent(SocialButton, true);
    } else {
        m_ComponentGroup->ActivateComponent(SocialButton);
        if (m_SocialButton)
            m_SocialButton->SetCaption(Qv::PureString("PUBLISH"));
    }
}

void cKORSingleResultScreen::SetButtons()
{
    // TV devices get no social button at all, so the connection state is not looked at there.
    if (m_ComponentGroup && m_ComponentGroup->GetComponent(SocialButton)) {
        if (gApplet.IsTVDevice())
            m_ComponentGroup->DeactivateComponent(SocialButton, true);
        else
            RefreshFacebookButton();
    }
    const bool signedIn = net.IsUserOnline();
    // The figures need an online user. If the player is also connected to the social network, they
    // stay away until SetupEvents has set a share kind, and go again once the result has been
    // posted.
    const bool figures = signedIn && (!IsSocialConnected() || m_ShareKind != ShareNone);
    // The right panel's captions stand with its figures.
    m_RightCaptions.SetShown(figures);
    if (figures) {
        if (m_ComponentGroup)
            for (int id : kRightPanelLabels)
                m_ComponentGroup->ActivateComponent(id);
    } else {
        ActivateButtonLayer();
        if (m_ComponentGroup)
            for (int id : kRightPanelLabels)
                m_ComponentGroup->DeactivateComponent(id, true);
    }
    // Activating or deactivating a simple label does not change its node, so the visibility has to
    // be applied afterwards for the group.
    for (int id : kRightPanelLabels)
        ApplyLabelVisibility(id);
    // Signed out, the right panel's place says why the friends' totals are
    // missing.
    if (cSimpleLabelComponent* offline = m_Labels[OfflineText])
        offline->GetOwner().SetShown(!signedIn);
}

// Connecting or disconnecting changes both the button's caption and the condition for the right
// panel, so everything is derived again.
void cKORSingleResultScreen::OnFBSigninStateChanged(int) { SetButtons(); }

void cKORSingleResultScreen::StartSocialLogin()
{
    // The process is kept in a member until PollSocialProcesses has seen it finish.
    m_LoginProcess = cFacebookHandler::Get()->Connect(false);
}

void cKORSingleResultScreen::PollSocialProcesses()
{
    if (m_LoginProcess && m_LoginProcess->GetState() == PlatformLib::eProcessState::Finished) {
        // Succeeded but the name is not known yet: the session takes the
        // identity over a little later.
        if (m_LoginProcess->GetErrorCode() != 0 || !m_LoginProcess->m_Connected ||
            cFacebookHandler::Get()->GetUserName().length() > 0)
            m_LoginProcess = PlatformLib::PPtr<cFacebookLoginResult>();
    }
    // Success sets ShareNone, which removes the publish button and prevents a second post of the
    // same result. After a failure the kind stays, so the player can try again. The finished
    // process is let go in both cases.
    if (m_PublishProcess && m_PublishProcess->GetState() == PlatformLib::eProcessState::Finished) {
        if (m_PublishProcess->GetErrorCode() == 0) {
            m_ShareKind = ShareNone;
            SetButtons();
        }
        m_PublishProcess = PlatformLib::PPtr<cZoruzozFBPublishProcess>();
    }
}

void cKORSingleResultScreen::OnResolutionChanged()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    // The markers are moved only while the movie is shown and has the egg node.
    if (!movie || !movie->IsShown() || !m_EggAnim.IsValid())
        return;
    Qv::Fp::Model* model = m_Panel.IsValid() ? m_Panel.AsModel() : nullptr;
    Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(movie->GetScene());
    if (!model || !camera)
        return;
    const auto* oriented = dynamic_cast<const cOrientedScreen*>(m_Screen);
    const bool portrait = oriented && oriented->IsPortraitCurrent();
    PlaceMarker(*model, "dummy_resolution_top", camera->unproject(Qv::Point3_float(-1.0f, 1.0f, -1.0f)));
    // Screen corners run from -1 to 1. Portrait uses the upper right corner for this marker.
    // Landscape takes the lower right one and mirrors its world x below, so x = 5 becomes -5.
    Qv::Point3_float bottom = camera->unproject(Qv::Point3_float(1.0f, portrait ? 1.0f : -1.0f, -1.0f));
    if (!portrait)
        bottom.x = -bottom.x;
    PlaceMarker(*model, "dummy_resolution_bottom", bottom);
}

void cKORSingleResultScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    // Both registrations bind this screen and are taken back in Deactivated; the two places have
    // to be kept in step.
    m_SigninHandler.Register(
        cFacebookHandler::Get()->m_SignInStateEvent,
        Qv::Delegate<void(int)>::create<cKORSingleResultScreen, &cKORSingleResultScreen::OnFBSigninStateChanged>(this));
    m_FriendsHandler.Register(
        cFacebookFriendsHandler::Get().m_FriendsChangedEvent,
        Qv::Delegate<void(int)>::create<cKORSingleResultScreen, &cKORSingleResultScreen::OnFBFriendsChanged>(this));
    // No touch has been seen yet. A finger still down from the previous screen therefore does not
    // match in OnGestureEvent and cannot skip the count.
    m_TouchId = -1;
    // Has to run before the branch below: it sets the scores back to zero and would otherwise
    // overwrite what RestoreEvents brings back.
    SetupRows();
    if (GetActivationParam() == NewResult) {
        // Phase 0 makes OnUpdate wait for the process and set up the events. On a return to the
        // screen the phase and the share kind are left alone, so the result is not counted twice.
        m_ShareKind = ShareNone;
        m_SetupPhase = 0;
        m_Events.ResetEvents(false);
        if (!m_Process)
            GUI::log_gui.log_(Qv::LogWarning, "ResultScreen: shown without a finished game, nothing to count");
    } else {
        m_Events.RestoreEvents();
    }
    SetButtons();
    if (m_PanelAnim.IsValid())
        PlayClipNumber(m_PanelAnim, 0);
    TOVScreenClips::PlayClip(m_ButtonsAnim, "in");
    TOVScreenClips::PlayClip(m_TableAnim, "in");
    SetupRateUs();
    OnResolutionChanged();
}

// The screen counts as active once the panel and the buttons have come in. The table animation is
// not waited for here, but OnDeactivate does wait for it.
bool cKORSingleResultScreen::OnActivate(float)
{
    return !TOVScreenClips::IsPlaying(m_PanelAnim) && !TOVScreenClips::IsPlaying(m_ButtonsAnim);
}

void cKORSingleResultScreen::OnUpdate(float)
{
    // Until both conditions are met, neither the queue nor the social processes are advanced. The
    // process must be finished because SetupEvents reads its final scores.
    if (m_SetupPhase == 0) {
        if (!m_Process || m_Process->GetState() != PlatformLib::eProcessState::Finished)
            return;
        // An award still running holds the count back as well; the check is repeated on each
        // update.
        if (cMEKAwardBuyInTokenProcess::m_Running > 0)
            return;
        // Set before the setup, so that SetupEvents runs once for each new result.
        m_SetupPhase = 1;
        SetupEvents();
        // SetupEvents has just decided the share kind, so the publish button and the right panel
        // can only now take their proper state.
        SetButtons();
        m_Events.StartProcessing();
    }
    m_Events.ProcessEvents();
    PollSocialProcesses();
}

void cKORSingleResultScreen::Deactivate(int param)
{
    // Kept for Deactivated, which gets no parameter of its own and needs it to decide about saving
    // the profile.
    m_DeactivationParam = param;
    cDelayedActivationScreen::Deactivate(param);
    if (m_PanelAnim.IsValid())
        PlayClipNumber(m_PanelAnim, 1);
    TOVScreenClips::PlayClip(m_ButtonsAnim, "out");
    TOVScreenClips::PlayClip(m_TableAnim, "out");
}

bool cKORSingleResultScreen::OnDeactivate(float)
{
    return !TOVScreenClips::IsPlaying(m_PanelAnim) && !TOVScreenClips::IsPlaying(m_ButtonsAnim) &&
           !TOVScreenClips::IsPlaying(m_TableAnim);
}

// Each plane is detached before its texture is destroyed, as it would otherwise keep a pointer to
// a destroyed texture. Icons without a valid node still have their texture destroyed.
void cKORSingleResultScreen::ReleaseIcons()
{
    for (sTableRow& row : m_Rows) {
        if (cGUIQVPlaneNode* plane = row.m_Icon.IsValid() ? row.m_Icon.AsPlane() : nullptr)
            plane->SetTexture(nullptr);
        row.m_Texture.Destroy();
    }
    for (sRightIcon& icon : m_RightIcons) {
        if (cGUIQVPlaneNode* plane = icon.m_Node.IsValid() ? icon.m_Node.AsPlane() : nullptr)
            plane->SetTexture(nullptr);
        icon.m_Texture.Destroy();
    }
}

void cKORSingleResultScreen::Deactivated()
{
    m_SigninHandler.Unregister();
    m_FriendsHandler.Unregister();
    ReleaseIcons();
    // The profile is written out only when the screen was left with parameter 0.
    if (m_DeactivationParam == 0)
        userProfile.forceWrite(true);
    m_SuperScoreEvent.Reset();
    cDelayedActivationScreen::Deactivated();
}

bool cKORSingleResultScreen::IsQueueRunning() const
{
    // The queue is running while its index points at an event. A negative index and one equal to
    // the count both mean that there is nothing to skip.
    return m_Events.GetCurrentIndex() >= 0 && m_Events.GetCurrentIndex() < m_Events.GetEventCount();
}

void cKORSingleResultScreen::SkipAll()
{
    gGUISFX.PlaySFX(Sound(cGUISFX::SRClap1));
    m_Events.SkipEvents();
}

void cKORSingleResultScreen::Restart()
{
    // The restart happens only if OnResumeGame agrees.
    if (OnResumeGame())
        RestartTable(true);
}

void cKORSingleResultScreen::OpenLeaderboards(bool withSound)
{
    // If the call returns true, the leaderboard opens right away. Otherwise SigninCB_Leaderboard
    // opens it later, provided the sign-in succeeded.
    if (net.ForceSignInIfNeeded(
            Qv::Delegate<void(bool)>::create<cKORSingleResultScreen, &cKORSingleResultScreen::SigninCB_Leaderboard>(
                this))) {
        if (m_Collection)
            m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 1);
        if (withSound)
            gGUISFX.PlaySlot(cGUISFX::Press);
    }
}

void cKORSingleResultScreen::SigninCB_Leaderboard(bool signedIn)
{
    if (signedIn && m_Collection)
        m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 1);
}

void cKORSingleResultScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    switch (id) {
    case RestartButton:
        Restart();
        break;
    case LeaderboardsButton:
        OpenLeaderboards(false);
        break;
    case SocialButton:
        // The same split as in RefreshFacebookButton, so that a press does what the caption says.
        if (IsSocialConnected())
            PublishToFacebook();
        else
            StartSocialLogin();
        break;
    case HomeButton:
        ChangeToMainMenu();
        break;
    default:
        break;
    }
}

bool cKORSingleResultScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != 0)
        return false;
    switch (event.m_Button) {
    case 0:
        // Confirm has three meanings in a fixed order: it skips a running count, then goes to the
        // focused button, and restarts the table only if neither applies. The first press during
        // the count thus does not start a new game by accident.
        if (IsQueueRunning()) {
            SkipAll();
        } else if (m_NavigationLayout && m_NavigationLayout->OnButtonEvent(event)) {
            // The focused button takes its own confirm.
        } else {
            gGUISFX.PlaySlot(cGUISFX::Press);
            Restart();
        }
        return true;
    case 1:
    case 12:
        gGUISFX.PlaySlot(cGUISFX::Press);
        ChangeToMainMenu();
        return true;
    case 2:
        OpenLeaderboards(true);
        return true;
    case 3:
        // With nothing to share the press is consumed without effect, even if the player is not
        // connected.
        if (m_ShareKind == ShareNone)
            return true;
        if (!IsSocialConnected()) {
            StartSocialLogin();
            return true;
        }
        PublishToFacebook();
        return false;
    default:
        return false;
    }
}

void cKORSingleResultScreen::OnGestureEvent(GUI::sGestureData& event)
{
    // Remembers which touch began on this screen. The later events skip the count only if they
    // carry the same id and the queue is still running.
    if (event.m_Type == 0) {
        m_TouchId = static_cast<int>(event.m_TouchId);
        return;
    }
    if ((event.m_Type == 1 || event.m_TouchId == 9) && IsQueueRunning() &&
        static_cast<int>(event.m_TouchId) == m_TouchId)
        SkipAll();
}
