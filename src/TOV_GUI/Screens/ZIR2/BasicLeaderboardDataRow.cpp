/*
 * Fills leaderboard rows with a rank, player name and score, and chooses their highlight, social
 * names and pictures. A row is bound to a movie node, then SetData turns a scoreboard entry into
 * texts, SetRowData writes them, and SetFocused picks the background and text colours. The row
 * keeps its own copy of these texts, and the column alignment measures the kept rank text, so a
 * rank has to be set before its width is asked for. The state gates the highlight: an empty row
 * ignores SetFocused, so data or loading text must be written first. The pane row at the end
 * applies similar name rules on top of a different base class.
 */
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardDataRow.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontUserName.h"
#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/TextureManager.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "online_services.h"
#include "score_text.h"

namespace {

using eAlign = GUI::cGUITextCreator::eAlign;

long long OwnUserID() { return GetOnlineServices().GetGameServerUserID(); }

bool IsOwnUser(const PlatformLib::OnlineID& user)
{
    // An id of -1 means nobody is signed in. Without that test, an entry whose user id is also -1
    // would count as the player's own.
    const long long own = OwnUserID();
    return own != -1 && user.GetID() == own;
}

using TOVMovieNodes::BindChild;

// The name as a UCS-2 text of at most N characters, from the entry's UTF-8.
template<int N>
void EntryName(const PlatformLib::ScoreboardEntry& entry, const cGUIQVMovieNodeOwner& node, Qv::EmbeddedUcs2<64>& out)
{
    // The conversion gets the font of the node that will show the name, or null when the node is
    // unbound or is no text.
    cGUIQVTextNode* text = node.IsValid() ? node.AsTextNode() : nullptr;
    const GUI::tFontUserNameString<N> name(entry.m_UserName.View(), text ? text->GetFont() : nullptr);
    out.set(name.view());
}

} // namespace

// --- cBasicLeaderboardDataRow ------------------------------------------------

RTI_DEFINE_ABSTRACT_CLASS(cBasicLeaderboardDataRow)
void cBasicLeaderboardDataRow::InitClass(cClassRTIBase* rti, cBasicLeaderboardDataRow* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
}

cBasicLeaderboardDataRow::cBasicLeaderboardDataRow() = default;

void cBasicLeaderboardDataRow::Activate()
{
    m_Flags |= FlagActive;
    m_Owner.Show();
}

void cBasicLeaderboardDataRow::Deactivated()
{
    m_Flags &= ~FlagActive;
    // A node that is unbound or already hidden is left alone, so this may run after SetNode has
    // let the row go.
    if (m_Owner.IsValid() && m_Owner.IsVisible())
        m_Owner.Hide();
}

void cBasicLeaderboardDataRow::SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node)
{
    // Unset differs from empty: SetFocused works on a freshly bound row but is ignored on an empty
    // one. The kept texts are not cleared here, so they still describe the former content until
    // the row is filled again.
    m_State = StateUnset;
    if (node) {
        m_Owner.Set(movie, node);
        return;
    }
    m_Owner.Invalidate();
    // The child nodes belong to the movie being let go, so their handles must go along with the
    // owner's.
    ReleaseNodes();
}

void cBasicLeaderboardDataRow::RankText(int rank, Qv::EmbeddedUcs2<16>& out)
{
    // Cleared first, so a rank of 0 or below leaves an empty text, while rank 7 gives "7.".
    out.setLength(0);
    if (rank >= 1)
        out.format("%n.", Qv::fs32(rank));
}

void cBasicLeaderboardDataRow::ScoreText(long long score, int capacity, Qv::EmbeddedUcs2<48>& out)
{
    Qv::u16 buffer[256];
    // The capacity limits the text being built and is clamped to the stack buffer: the default row
    // asks for 256, cMEKOnlineLBDataRow for 32, and a larger request would still get 256.
    Qv::StaticUcs2 text(buffer, capacity < 256 ? capacity : 256);
    getScoreString(score, text, ScoreLimit);
    out.set(text);
}

// Lays the text out without drawing it and returns the resulting width. An unbound node, a node
// that is no text and a text without a font all measure 0. The creator below is shared between
// calls, so rows should be measured from one thread.
float cBasicLeaderboardDataRow::MeasureText(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    cGUIQVTextNode* textNode = node.IsValid() ? node.AsTextNode() : nullptr;
    GUI::cGUIBasicFont* font = textNode ? textNode->GetFont() : nullptr;
    if (!font)
        return 0.0f;
    // The text on one line however long: a rank wider than its box widens
    // the column rather than wrapping.
    const float boxWidth = 1000.0f;
    // This height stands in until the text object has a box with a positive height of its own.
    float boxHeight = 1000.0f;
    if (cRenderableTextObject* object = textNode->GetTextObject(); object && object->GetBoxHeight() > 0.0f)
        boxHeight = object->GetBoxHeight();
    // One creator for every row: measuring allocates nothing once its line
    // array has grown.
    static GUI::cGUITextCreator creator;
    GUI::cGUITextCreator::sTextInfo info;
    // The scaled size is cut to a whole number, so 22.5 is measured as 22.
    const int size = int(GUI::cGUITextCreator::FontScale() * textNode->GetShownFontSize(font));
    creator.GetTextInfo(info, text, font, size, boxWidth, boxHeight, eAlign(2), eAlign(4), 1.0f, false, 0.0f, true);
    return info.m_Width;
}

float cBasicLeaderboardDataRow::MinRankWidth(const cGUIQVMovieNodeOwner& rank)
{
    // The array has no terminator, so its length of 4 is passed along. A rank of four digits, such
    // as "1000.", is not covered by this minimum; its real width comes from RankWidth.
    static const Qv::u16 widest[] = {'0', '0', '0', '.'};
    return MeasureText(rank, Qv::PureUcs2(widest, 4));
}

// Measures the kept m_RankText rather than reading the node, so the result follows the last rank
// set. A hidden rank answers 0 even if its text is still kept.
float cBasicLeaderboardDataRow::RankWidth(const cGUIQVMovieNodeOwner& rank) const
{
    if (!rank.IsValid() || !rank.IsVisible())
        return 0.0f;
    return MeasureText(rank, m_RankText.view());
}

void cBasicLeaderboardDataRow::WriteScaled(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid())
        node.SetScaleText(text, -1.0f, 12.0f);
}

void cBasicLeaderboardDataRow::WritePlayerName(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    cGUIQVTextNode* textNode = node.IsValid() ? node.AsTextNode() : nullptr;
    cRenderableTextObject* object = textNode ? textNode->GetTextObject() : nullptr;
    // Without a text object there is nothing to fit the name into, so the plain scaled write takes
    // over, and that does nothing for an unbound node.
    if (!object) {
        WriteScaled(node, text);
        return;
    }
    // A name keeps to one line of its box: shrunk down to the smallest
    // size, then cut with the ellipsis (a long nickname never wraps over
    // the rows below it).
    object->SetPlayerName(text, eAlign(2), eAlign(4), textNode->GetShownFontSize(textNode->GetFont()), 12.0f, true,
                          false, 1.0f, true, 0.0f);
}

// --- cBasicLeaderboardDataDefaultRow -------------------------------------------

RTI_DEFINE_CLASS(cBasicLeaderboardDataDefaultRow)
void cBasicLeaderboardDataDefaultRow::InitClass(cClassRTIBase* rti, cBasicLeaderboardDataDefaultRow* p)
{
    rti->AddParent<cBasicLeaderboardDataRow>(p);
}

void cBasicLeaderboardDataDefaultRow::SetupNodes()
{
    BindChild(m_Owner, m_BackgroundOn, "BackgroundOn");
    BindChild(m_Owner, m_BackgroundOff, "BackgroundOff");
    BindChild(m_Owner, m_Rank, "RankPlate.Rank");
    BindChild(m_Owner, m_Name, "NamePlate.Name");
    BindChild(m_Owner, m_Score, "Score.Number");
    BindChild(m_Owner, m_Avatar, "Avatar");
    BindChild(m_Owner, m_MetaTextF, "MetaTextF");
    // The four meta nodes come together: they count when "MetaTextF" does.
    if (m_MetaTextF.IsValid()) {
        BindChild(m_Owner, m_MetaFlagF, "MetaFlagF");
        BindChild(m_Owner, m_MetaTextB, "MetaTextB");
        BindChild(m_Owner, m_MetaFlagB, "MetaFlagB");
    } else {
        // A row can be bound again to a movie without these nodes. Left alone, the three handles
        // would still point at nodes of the former movie.
        m_MetaFlagF.Invalidate();
        m_MetaTextB.Invalidate();
        m_MetaFlagB.Invalidate();
    }
}

void cBasicLeaderboardDataDefaultRow::ReleaseNodes()
{
    for (cGUIQVMovieNodeOwner* node : {&m_BackgroundOn, &m_BackgroundOff, &m_Rank, &m_Name, &m_Score, &m_Avatar,
                                       &m_MetaTextF, &m_MetaFlagF, &m_MetaTextB, &m_MetaFlagB})
        node->Invalidate();
}

// Runs on unbound nodes too, since the meta nodes are missing from movies without "MetaTextF";
// SetShown is called without a validity test here.
void cBasicLeaderboardDataDefaultRow::HideExtras()
{
    for (cGUIQVMovieNodeOwner* node : {&m_Avatar, &m_MetaTextF, &m_MetaFlagF, &m_MetaTextB, &m_MetaFlagB})
        node->SetShown(false);
}

void cBasicLeaderboardDataDefaultRow::SetRank(int rank)
{
    // The text is kept before the node is touched, because GetRankWidth and SetRankWidth measure
    // the kept copy.
    RankText(rank, m_RankText);
    m_Rank.SetShown(true);
    if (m_Rank.IsValid())
        m_Rank.SetScaleText(m_RankText.view(), -1.0f, 1.0f);
}

void cBasicLeaderboardDataDefaultRow::SetScore(long long score)
{
    ScoreText(score, 256, m_ScoreText);
    m_Score.SetShown(true);
    WriteScaled(m_Score, m_ScoreText.view());
}

// Writes the texts and marks the row as holding data, but touches neither background. After
// SetEmpty has hidden both, they come back through SetFocused, so callers follow up with it once
// the state is set.
void cBasicLeaderboardDataDefaultRow::SetRowData(int rank, const Qv::PureUcs2& name, long long score)
{
    SetRank(rank);
    m_NameText.set(name);
    m_Name.SetShown(true);
    WritePlayerName(m_Name, m_NameText.view());
    SetScore(score);
    HideExtras();
    m_State = StateData;
}

void cBasicLeaderboardDataDefaultRow::SetLoadingRow(int rank)
{
    SetRank(rank);
    m_NameText.set(InfoPaneTexts::Of(Qv::PureString("LOADING")));
    m_Name.SetShown(true);
    WriteScaled(m_Name, m_NameText.view());
    // The kept score is cleared with the shown one, so GetScoreText does not answer the score of
    // the entry shown before.
    m_ScoreText.setLength(0);
    WriteScaled(m_Score, InfoPaneTexts::Empty());
    HideExtras();
    m_State = StateLoading;
}

// The text nodes stay shown and are merely blanked, while both backgrounds are hidden, a
// combination SetFocused does not produce.
void cBasicLeaderboardDataDefaultRow::SetEmpty()
{
    m_RankText.setLength(0);
    m_NameText.setLength(0);
    m_ScoreText.setLength(0);
    WriteScaled(m_Rank, InfoPaneTexts::Empty());
    WriteScaled(m_Name, InfoPaneTexts::Empty());
    WriteScaled(m_Score, InfoPaneTexts::Empty());
    m_BackgroundOn.SetShown(false);
    m_BackgroundOff.SetShown(false);
    HideExtras();
    // Cleared directly, because SetFocused(false) returns early once the state is empty.
    m_Highlighted = false;
    m_State = StateEmpty;
}

void cBasicLeaderboardDataDefaultRow::SetFocused(bool focused)
{
    // An empty row has both backgrounds hidden; going on would show one of them behind blank
    // texts.
    if (m_State == StateEmpty)
        return;
    m_Highlighted = focused;
    for (cGUIQVMovieNodeOwner* node : {&m_Rank, &m_Name, &m_Score, &m_MetaTextF, &m_MetaTextB}) {
        if (!node->IsValid())
            continue;
        if (focused)
            node->SetSelectionTextColor(true);
        else
            node->SetDefaultTextColor(true);
    }
    m_BackgroundOn.SetShown(focused);
    m_BackgroundOff.SetShown(!focused);
}

// Applies the border to the child nodes one by one, whereas cMEKOnlineLBDataRow sets it once on
// the row's owner node. A child added to this row has to be added to this list as well to be
// clipped.
void cBasicLeaderboardDataDefaultRow::UpdateClipArea(const cGUIQVMovieNodeOwner& clip)
{
    if (!clip.IsValid())
        return;
    for (cGUIQVMovieNodeOwner* node : {&m_BackgroundOn, &m_BackgroundOff, &m_Rank, &m_Name, &m_Score, &m_MetaTextF,
                                       &m_MetaFlagF, &m_MetaTextB, &m_MetaFlagB, &m_Avatar})
        if (node->IsValid())
            node->SetWorldBorder(clip, 0);
}

float cBasicLeaderboardDataDefaultRow::GetMinRankWidth() { return MinRankWidth(m_Rank); }

float cBasicLeaderboardDataDefaultRow::GetRankWidth() const { return RankWidth(m_Rank); }

// Aligns the rank to the right edge of a column shared by the rows and moves the name behind it.
// The caller passes the same width to the rows that should line up, after their ranks are set.
// With a hidden or unbound rank nothing moves, and m_RankX and m_NameX keep their former values.
void cBasicLeaderboardDataDefaultRow::SetRankWidth(float width)
{
    if (!m_Rank.IsValid() || !m_Rank.IsVisible())
        return;
    cGUIQVTextNode* rankNode = m_Rank.AsTextNode();
    cRenderableTextObject* rank = rankNode ? rankNode->GetTextObject() : nullptr;
    // Half the box width is taken off both positions. With width 5, box width 2 and a rank text 3
    // wide, the rank goes to 5 - 3 - 1 = 1 and the name to 5 - 1 + 0.05 = 4.05. A rank 2 wide goes
    // to 2, so both ranks end at 4, just before the name.
    const float half = rank ? rank->GetBoxWidth() * 0.5f : 0.0f;
    // Every rank ends at the same x; the names start just after the column.
    m_RankX = width - GetRankWidth() - half;
    m_NameX = width - half + NameGap;
    if (rank)
        rank->SetBoxOffsetX(m_RankX);
    cGUIQVTextNode* nameNode = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    if (cRenderableTextObject* name = nameNode ? nameNode->GetTextObject() : nullptr)
        name->SetBoxOffsetX(m_NameX);
    // The offsets have just changed, so world matrices worked out earlier no longer fit and must
    // be computed anew.
    m_Rank.InvalidateWorldMatrix();
    if (m_Name.IsValid())
        m_Name.InvalidateWorldMatrix();
}

// --- cPSOnlineLBDataRow -------------------------------------------------------

RTI_DEFINE_CLASS(cPSOnlineLBDataRow)
void cPSOnlineLBDataRow::InitClass(cClassRTIBase* rti, cPSOnlineLBDataRow* p)
{
    rti->AddParent<cBasicLeaderboardDataDefaultRow>(p);
}

cPSOnlineLBDataRow::cPSOnlineLBDataRow() = default;

void cPSOnlineLBDataRow::ForgetUser()
{
    m_User.Clear();
    m_HasUser = false;
}

// The invalid id is built on request instead of being stored, which is why m_HasUser and not
// m_User tells whether the row has a user.
PlatformLib::OnlineID cPSOnlineLBDataRow::GetOnlineID() const
{
    if (m_HasUser)
        return m_User;
    PlatformLib::OnlineID nobody;
    nobody.SetInvalid();
    return nobody;
}

void cPSOnlineLBDataRow::SetData(const PlatformLib::ScoreboardEntry* entry, int index, int scoreboardId, bool,
                                 bool loading)
{
    // Loading wins even when an entry is passed. The row then shows the rank its place would have,
    // so index 0 gives "1.", and it is never highlighted.
    if (!entry || loading) {
        SetLoadingRow(index + 1);
        ForgetUser();
        SetFocused(false);
        return;
    }
    EntryName<32>(*entry, m_Name, m_NameText);
    // SetRowData writes its name argument into m_NameText, so it gets a copy; a view of m_NameText
    // itself would be both source and target of that write.
    const Qv::EmbeddedUcs2<64> name = m_NameText;
    m_User = entry->m_User;
    m_HasUser = true;
    SetRowData(int(entry->m_Rank), name.view(), LBPaneData::ShownScore(entry->m_Score, scoreboardId));
    // Only the player's own row is highlighted, whatever has the list's focus.
    SetFocused(IsOwnUser(entry->m_User));
}

// Also drops the user, so an emptied row does not keep answering the id of the entry it showed
// before.
void cPSOnlineLBDataRow::SetEmpty()
{
    cBasicLeaderboardDataDefaultRow::SetEmpty();
    ForgetUser();
}

// --- cMEKOnlineLBDataRow --------------------------------------------------------

RTI_DEFINE_CLASS(cMEKOnlineLBDataRow)
void cMEKOnlineLBDataRow::InitClass(cClassRTIBase* rti, cMEKOnlineLBDataRow* p)
{
    rti->AddParent<cBasicLeaderboardDataRow>(p);
}

cMEKOnlineLBDataRow::~cMEKOnlineLBDataRow() { m_AvatarTexture.Set(Qv::SharedPointer<TextureObject>()); }

void cMEKOnlineLBDataRow::SetupNodes()
{
    BindChild(m_Owner, m_BackgroundOn, "BackgroundOn");
    BindChild(m_Owner, m_BackgroundOff, "BackgroundOff");
    BindChild(m_Owner, m_Rank, "Rank");
    BindChild(m_Owner, m_Name, "Name");
    BindChild(m_Owner, m_Score, "Score");
    // A movie whose rows also serve the plain rows keeps the score text in
    // "Score.Number": it serves when "Score" is no text itself.
    // The type is asked of the node itself: a typed accessor would log the
    // probe as an error on every row.
    if (m_Score.IsValid() && m_Score.GetNode()->GetType() != eGUIMovieNode_Text)
        BindChild(m_Owner, m_Score, "Score.Number");
    BindChild(m_Owner, m_Avatar, "Avatar");
}

void cMEKOnlineLBDataRow::ReleaseNodes()
{
    for (cGUIQVMovieNodeOwner* node : {&m_BackgroundOn, &m_BackgroundOff, &m_Rank, &m_Name, &m_Score, &m_Avatar})
        node->Invalidate();
}

// Fills the row in three steps whose order matters: the board's name and score first, then the
// user's record, which may replace that name, then the highlight, which needs the state set by the
// first step. Unlike cPSOnlineLBDataRow, a loading row is shown empty and without a rank.
void cMEKOnlineLBDataRow::SetData(const PlatformLib::ScoreboardEntry* entry, int, int scoreboardId, bool focused,
                                  bool loading)
{
    if (!entry || loading) {
        SetEmpty();
        return;
    }
    EntryName<64>(*entry, m_Name, m_NameText);
    // Copied because SetRowData writes into m_NameText, the very text the name was built in.
    const Qv::EmbeddedUcs2<64> name = m_NameText;
    SetRowData(int(entry->m_Rank), name.view(), LBPaneData::ShownScore(entry->m_Score, scoreboardId));
    SetData(entry->m_User, entry->m_ExtraData);
    // The player's own row stays highlighted even when the list's focus is elsewhere; other rows
    // follow the focus.
    SetFocused(IsOwnUser(entry->m_User) ? true : focused);
}

// Leaves the avatar and the backgrounds as they are: the user-data form of SetData sets the
// avatar, and SetFocused sets the backgrounds.
void cMEKOnlineLBDataRow::SetRowData(int rank, const Qv::PureUcs2& name, long long score)
{
    RankText(rank, m_RankText);
    m_Rank.SetShown(true);
    WriteScaled(m_Rank, m_RankText.view());
    m_NameText.set(name);
    m_Name.SetShown(true);
    WritePlayerName(m_Name, m_NameText.view());
    ScoreText(score, 32, m_ScoreText);
    m_Score.SetShown(true);
    WriteScaled(m_Score, m_ScoreText.view());
    m_State = StateData;
}

void cMEKOnlineLBDataRow::ShowAvatarOf(const PlatformLib::OnlineID& user)
{
    // The user is noted even when there is no avatar plane to show the picture, so GetAvatarUser
    // tells whose picture was chosen, not that it is visible.
    m_AvatarUser = user;
    m_AvatarTexture.Set(TextureManager::Get()->GetFriendAvatarTexture(user, 1));
    if (cGUIQVPlaneNode* plane = m_Avatar.IsValid() ? m_Avatar.AsPlane() : nullptr)
        plane->SetTexture(&m_AvatarTexture);
}

// Out-of-range levels fall to the nearest end: -1 refuses like 0, and 3 grants like 2. The friends
// list is searched just for level 1, and then only if the user is not the player.
bool cMEKOnlineLBDataRow::CheckFBLevel(int level, const PlatformLib::OnlineID& user)
{
    if (level <= 0)
        return false;
    if (level >= 2)
        return true;
    return IsOwnUser(user) || cFacebookFriendsHandler::Get().FindFriend(user) != nullptr;
}

// Starts from the default picture and the board name already in place, then replaces each one the
// user's record allows. The two are decided separately, so a row can show a social name with the
// default picture or the reverse.
void cMEKOnlineLBDataRow::SetData(const PlatformLib::OnlineID& user,
                                  const PlatformLib::RCOReference<PlatformLib::DataBuffer>& extraData)
{
    if (cGUIQVPlaneNode* plane = m_Avatar.IsValid() ? m_Avatar.AsPlane() : nullptr) {
        // Rows are reused for other entries, so the former user's picture is taken off before any
        // of the early returns below can leave it standing.
        plane->SetDefaultTexture(true);
        m_Avatar.Show();
    }
    m_AvatarShown = m_Avatar.IsValid();
    m_AvatarUser = PlatformLib::OnlineID();
    m_AvatarTexture.Set(Qv::SharedPointer<TextureObject>());
    // Without a record no visibility is known, so the row keeps the default picture and its board
    // name.
    if (!extraData)
        return;
    cMEKUserData record;
    record.Read(extraData.Get());
    cGUIQVTextNode* nameNode = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    const GUI::cGUIBasicFont* font = nameNode ? nameNode->GetFont() : nullptr;
    cFacebookHandler* social = cFacebookHandler::Get();
    if (IsOwnUser(user)) {
        // Without a social login the player's row keeps its board name.
        if (!social->IsLoggedIn())
            return;
        // The player's own row shows the social account's picture and name.
        if (record.AvatarVisibility() != cMEKUserData::Hidden)
            ShowAvatarOf(user);
        if (record.NameVisibility() != cMEKUserData::Hidden) {
            const GUI::tFontUserNameString<32> name(Qv::PureString(social->GetUserName()), font);
            m_NameText.set(name.view());
            WritePlayerName(m_Name, m_NameText.view());
        }
        return;
    }
    // The picture id serves merely as a sign that the user has a picture; the texture itself is
    // looked up by user.
    if (record.PictureID().length() > 0 && CheckFBLevel(record.AvatarVisibility(), user))
        ShowAvatarOf(user);
    // The record must hold a name even when the friends list then supplies the one shown. For a
    // stranger, level 1 leaves the board name from SetRowData, while level 2 shows the record's
    // name.
    if (record.m_Name.length() > 0 && CheckFBLevel(record.NameVisibility(), user)) {
        if (const sFacebookFriend* friendEntry = cFacebookFriendsHandler::Get().FindFriend(user)) {
            const GUI::tFontUserNameString<32> name(Qv::PureString(friendEntry->m_Name), font);
            m_NameText.set(name.view());
        } else {
            m_NameText.set(record.m_Name.view());
        }
        // Written again because SetRowData has already put the board name into the node; both
        // branches above have changed only the kept copy.
        WritePlayerName(m_Name, m_NameText.view());
    }
}

void cMEKOnlineLBDataRow::SetEmpty()
{
    m_RankText.setLength(0);
    m_NameText.setLength(0);
    m_ScoreText.setLength(0);
    WriteScaled(m_Rank, InfoPaneTexts::Empty());
    WriteScaled(m_Name, InfoPaneTexts::Empty());
    WriteScaled(m_Score, InfoPaneTexts::Empty());
    m_BackgroundOn.SetShown(false);
    m_BackgroundOff.SetShown(false);
    // The avatar is hidden here and comes back with the user-data form of SetData, which shows it
    // again when it is a plane.
    m_Avatar.SetShown(false);
    m_AvatarShown = false;
    m_Highlighted = false;
    m_State = StateEmpty;
}

// Differs from the default row in that the focused texts run a selection colour animation instead
// of taking a fixed colour. The empty state blocks it for the same reason: both backgrounds must
// stay hidden.
void cMEKOnlineLBDataRow::SetFocused(bool focused)
{
    if (m_State == StateEmpty)
        return;
    m_Highlighted = focused;
    for (cGUIQVMovieNodeOwner* node : {&m_Rank, &m_Name, &m_Score}) {
        if (!node->IsValid())
            continue;
        if (focused)
            node->AnimateSelectionColor(1.0f, true);
        else
            node->SetDefaultTextColor(true);
    }
    m_BackgroundOn.SetShown(focused);
    m_BackgroundOff.SetShown(!focused);
}

void cMEKOnlineLBDataRow::UpdateClipArea(const cGUIQVMovieNodeOwner& clip)
{
    if (clip.IsValid() && m_Owner.IsValid())
        m_Owner.SetWorldBorder(clip, 0);
}

float cMEKOnlineLBDataRow::GetMinRankWidth() { return MinRankWidth(m_Rank); }

float cMEKOnlineLBDataRow::GetRankWidth() const { return RankWidth(m_Rank); }

// --- cMEKLBPaneRow ------------------------------------------------------------

RTI_DEFINE_CLASS(cMEKLBPaneRow)
void cMEKLBPaneRow::InitClass(cClassRTIBase* rti, cMEKLBPaneRow* p) { rti->AddParent<cLBPaneDefaultRow>(p); }

// Handles loading before looking at the entry, so the entry may be null while loading. The list's
// focus counts just during loading; a row with data is highlighted when it is the player's own.
void cMEKLBPaneRow::SetData(LBPaneData::sEntry* entry, int index, int scoreboardId, bool focused, bool loading)
{
    if (loading) {
        // Without a social login the loading row stays blank. With one it shows "LOADING" and the
        // rank of its place, so index 4 gives "5.".
        if (!cFacebookHandler::Get()->IsLoggedIn()) {
            WriteName(InfoPaneTexts::Empty(), false);
            WriteRank(InfoPaneTexts::Empty());
        } else {
            WriteName(InfoPaneTexts::Of(Qv::PureString("LOADING")), false);
            Qv::EmbeddedUcs2<16> rank;
            rank.format("%n.", Qv::fs32(index + 1));
            WriteRank(rank.view());
        }
        WriteScore(InfoPaneTexts::Empty());
        cLBPaneDefaultRow::SetFocused(focused);
        return;
    }
    if (!entry) {
        SetEmpty();
        return;
    }
    const long long score = LBPaneData::ShownScore(entry->m_Score, scoreboardId);
    const bool own = IsOwnUser(entry->m_UserID);
    cFacebookHandler* social = cFacebookHandler::Get();
    // The board's name is the fallback; the branches below replace it only when their conditions
    // hold.
    Qv::EmbeddedUcs2<64> name(entry->m_Name.view());
    if (own) {
        const cMEKUserStatsData& stats = cMEKUserStatsData::Own();
        // The visibility is read from the player's own statistics, not from the entry, so it
        // counts only once these have loaded. Until then the board name stays.
        if (social->IsLoggedIn() && stats.m_Loaded && stats.m_Record.NameVisibility() != cMEKUserData::Hidden) {
            const GUI::cGUIBasicFont* font = GUI::gGUI.GetGraphicsLib().GetFonts().ClaimFont(0);
            const GUI::tFontUserNameString<64> social64(Qv::PureString(social->GetUserName()), font);
            name.set(social64.view());
        }
    } else {
        cMEKUserData record;
        const sFacebookFriend* friendEntry = cFacebookFriendsHandler::Get().FindFriend(entry->m_UserID);
        // A friend's record comes with the friend; the social friends list
        // keeps none, so the entry's own data stands for it.
        record.Read(entry->m_Data.Get());
        // A friend's name needs any visibility other than Hidden, a stranger's needs Everyone. In
        // both cases the name comes from the record, and an empty one leaves the board name.
        if (friendEntry) {
            if (record.NameVisibility() != cMEKUserData::Hidden && record.m_Name.length() > 0)
                name.set(record.m_Name.view());
        } else if (record.m_Name.length() > 0 && record.NameVisibility() == cMEKUserData::Everyone) {
            name.set(record.m_Name.view());
        }
    }
    SetRowData(entry->m_Rank, name.view(), score);
    // Comes after SetRowData, as in the other rows, so that the highlight is applied to a row that
    // already has its data.
    cLBPaneDefaultRow::SetFocused(own);
}
