/*
 * Holds the leaderboard entries and fills the list box's rows from them. Initialize or
 * OnMovieChanged binds the row components, a CreateEntries overload or CreateLocalHighscoreEntries
 * fills the entries, and the list box then asks GetDataSize and has SetupRow fill its rows.
 * SetupRow picks an entry, a placeholder or nothing and passes it to the row's SetData, which
 * writes the texts and sets the background. The loading and overlay flags decide how many rows
 * there are and what they hold. Code that changes the entries has to raise the revision with
 * Touch, or the list box keeps its old rows.
 */
#include "TOV_GUI/InfoPane/LBPaneData.h"
#include "TOV_GUI/InfoPane/MovieRows.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/FriendsLBData.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "online_services.h"
#include "score_list.h"
#include "score_text.h"
#include "table_info_holder.h"
#include "user_profile.h"

// --- LBPaneData -------------------------------------------------------------

long long LBPaneData::ShownScore(long long score, int scoreboardId)
{
    // The game-wide super-score board (the shell's isSuperscoreLB, which the
    // GUI shell cannot link: it is built on the shell).
    if (scoreboardId != 1)
        return score;
    // The native value goes in and the public value comes out. SetupRow's super-score flag reaches
    // this method as the board id, so a flag of 1 takes this path and 0 leaves the score as it is.
    cZoruzozSuperScore super;
    super.SetNativeValue(score);
    return super.GetPublicValue();
}

LBPaneData::LBPaneData(cClassRTIBase* rowClass, bool superScore) : m_RowClass(rowClass), m_SuperScore(superScore) {}

LBPaneData::~LBPaneData() = default;

int LBPaneData::GetDataSize()
{
    // The overlay is tested before loading, so its single row stays even while a list is being
    // fetched.
    if (m_Overlay)
        return 1;
    // Placeholders are counted from the bound rows, not from the entries: 12 bound rows give 10
    // placeholders, one row gives 0 instead of -1.
    if (m_Loading) {
        // A list movie with fewer than two rows shows no placeholder.
        const int rows = m_Rows.getCount() - 2;
        return rows > 0 ? rows : 0;
    }
    return m_Entries.getCount();
}

// Binds the rows and resets focus, selection and loading. The entries stay, so a list filled
// earlier is still there after the list box starts again.
int LBPaneData::Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner)
{
    const int count = OnMovieChanged(rows, touch, owner);
    m_FocusedRow = -1;
    m_Selection = -1;
    m_Loading = false;
    return count;
}

// Only the row bindings change here. Entries, selection and the loading flag survive a change of
// movie.
int LBPaneData::OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner* owner)
{
    return zzrows::BindMovieRows(m_Rows, rows, owner, m_RowClass, -1);
}

void LBPaneData::SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool focused)
{
    // The list box may ask for a row that the current movie does not have.
    if (row < 0 || row >= m_Rows.getCount())
        return;
    cLBPaneRowBase* component = m_Rows[row];
    sEntry* entry = nullptr;
    bool loading = false;
    if (m_Overlay) {
        // The overlay's one row: the player's own entry as first.
        if (item == 0 && !m_Loading && m_Selection >= 0 && m_Selection < m_Entries.getCount()) {
            // The entry is copied because its rank is changed to 1; writing to the list itself
            // would spoil the rank shown once the overlay is gone. The copy is a member so that
            // the pointer outlives this block.
            m_OwnRow = m_Entries[m_Selection];
            m_OwnRow.m_Rank = 1;
            entry = &m_OwnRow;
        }
    } else if (!m_Loading && item >= 0 && item < m_Entries.getCount()) {
        entry = &m_Entries[item];
    } else {
        // An item past the end gets here too. With loading off the row receives neither entry nor
        // placeholder and empties itself.
        loading = m_Loading;
    }
    component->SetData(entry, item, m_SuperScore ? 1 : 0, focused, loading);
    if (focused)
        m_FocusedRow = row;
}

void LBPaneData::SetFocused(GUI::cGUIComponentGroup*, int row, int item)
{
    // The old row loses its highlight even when the new item is negative, which is how the focus
    // is taken away without giving it to another row.
    if (m_FocusedRow >= 0 && m_FocusedRow < m_Rows.getCount())
        m_Rows[m_FocusedRow]->SetFocused(false);
    if (item >= 0 && row >= 0 && row < m_Rows.getCount()) {
        m_Rows[row]->SetFocused(true);
        m_FocusedRow = row;
    }
}

// Replaces the list with the friends' entries. Null data still empties the list, clears the
// selection and raises the revision.
void LBPaneData::CreateEntries(const Qv::SharedPointer<FriendsLBData>& data)
{
    Touch();
    m_Loading = false;
    m_Entries.removeAll();
    m_Selection = -1;
    if (!data)
        return;
    // Counts how often a different view was delivered; a refresh of the same view does not count.
    if (data->m_ViewID != m_LastView) {
        ++m_ViewChanges;
        m_LastView = data->m_ViewID;
    }
    const int count = data->m_Count < FriendsLBData::MaxEntries ? data->m_Count : FriendsLBData::MaxEntries;
    // The rank is the place in the friends' data, so a left-out entry leaves a gap. With scores
    // 500, 0 and 300 the list holds ranks 1 and 3; an own index of 2 looks for rank 3 and selects
    // list index 1. An own index of -1 looks for rank 0, which no entry has.
    for (int i = 0; i < count; ++i)
        AddEntry(data->m_Entries[i], i + 1);
    // The player's own entry among those shown: entries with score 0 are
    // left out, so its place in the friends' data may differ from its place
    // in the list (none when it was left out).
    for (int i = 0; i < m_Entries.getCount(); ++i)
        if (m_Entries[i].m_Rank == data->m_OwnIndex + 1)
            m_Selection = i;
}

// Unlike the friends' overload, an empty reference keeps the old entries and selection; loading
// still ends and the revision still rises.
void LBPaneData::CreateEntries(const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& cache)
{
    Touch();
    m_Loading = false;
    if (!cache)
        return;
    m_Selection = -1;
    m_Entries.removeAll();
    for (int i = 0; i < cache->GetEntryCount(); ++i) {
        const PlatformLib::ScoreboardEntry* row = cache->GetEntry(i);
        sEntry& entry = m_Entries.add();
        entry.m_UserID = row->m_User;
        entry.m_Rank = int(row->m_Rank);
        entry.m_Score = row->m_Score;
        const Qv::PureString name = row->m_UserName.View();
        // The cache keeps names as UTF-8, while the rows write UCS-2.
        entry.m_Name.setAsUtf8(name.chars(), name.length());
        entry.m_Data = row->m_ScoreData;
    }
}

// The table is looked up before anything is cleared, so an unknown id or a group leaves the old
// list, the revision and the loading flag untouched.
void LBPaneData::CreateLocalHighscoreEntries(int tableId)
{
    const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    if (!info || info->IsGroup())
        return;
    m_Entries.removeAll();
    Touch();
    if (tableId != -1) {
        const sTableNodeBase& node = userProfile.tableNode(tableId);
        // The stored count is capped at the array's size, so a larger count in the profile cannot
        // read past highScores.
        const int count = node.highScoreCount < sTableNodeBase::kMaxHighScores ? node.highScoreCount
                                                                                 : int(sTableNodeBase::kMaxHighScores);
        for (int i = 0; i < count; ++i) {
            sEntry& entry = m_Entries.add();
            entry.m_Name.format("%n", node.highScores[i].name.view());
            entry.m_Score = node.highScores[i].score;
            // The profile stores no rank; the order of its array gives it, starting at 1.
            entry.m_Rank = i + 1;
        }
    }
    m_Loading = false;
}

// The caller supplies the rank because the list's own count would close the gaps left by entries
// with score 0.
void LBPaneData::AddEntry(const sFriendsLBEntry& friendEntry, int rank)
{
    if (friendEntry.m_Score == 0)
        return;
    sEntry& entry = m_Entries.add();
    entry.m_UserID = friendEntry.m_UserID;
    entry.m_Rank = rank;
    entry.m_Score = friendEntry.m_Score;
    friendEntry.GetName(entry.m_Name);
}

// The selection is not reset, which is why SetupRow checks it against the entry count before using
// it.
void LBPaneData::ClearEntries()
{
    m_Entries.removeAll();
    Touch();
}

void LBPaneData::SetOverlay(bool overlay)
{
    // Setting the same value again must not raise the revision, or the list box would refill its
    // rows for nothing.
    if (overlay == m_Overlay)
        return;
    m_Overlay = overlay;
    Touch();
}

// --- rows -------------------------------------------------------------------

RTI_DEFINE_ABSTRACT_CLASS(cLBPaneRowBase)
void cLBPaneRowBase::InitClass(cClassRTIBase* rti, cLBPaneRowBase* p) { rti->AddParent<cBasicGUIComponent>(p); }

void cLBPaneRowBase::Activate()
{
    m_Flags |= FlagActive;
    m_Owner.Show();
}

void cLBPaneRowBase::Deactivated()
{
    m_Flags &= ~FlagActive;
    if (m_Owner.IsValid() && m_Owner.IsVisible())
        m_Owner.Hide();
}

RTI_DEFINE_CLASS(cLBPaneDefaultRow)
void cLBPaneDefaultRow::InitClass(cClassRTIBase* rti, cLBPaneDefaultRow* p) { rti->AddParent<cLBPaneRowBase>(p); }

// A new node binds the row only; its children follow in SetupNodes, which therefore has to run
// afterwards. Without a node the children are unbound here, since SetupNodes returns early for an
// unbound row.
void cLBPaneDefaultRow::SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node)
{
    if (node) {
        m_Owner.Set(movie, node);
        return;
    }
    m_Owner.Invalidate();
    m_Rank.Invalidate();
    m_Name.Invalidate();
    m_Score.Invalidate();
    m_BackgroundOn.Invalidate();
    m_BackgroundOff.Invalidate();
}

void cLBPaneDefaultRow::SetupNodes()
{
    if (!m_Owner.IsValid())
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    const auto bind = [&](cGUIQVMovieNodeOwner& owner, const char* path) {
        // A child missing from the movie is unbound, so no node of an earlier movie stays in use.
        if (cGUIQVMovieNode* node = m_Owner.FindNodeByName(Qv::PureString(path)))
            owner.Set(movie, node);
        else
            owner.Invalidate();
    };
    bind(m_Rank, "Rank");
    bind(m_Name, "NameScore.Name");
    bind(m_Score, "NameScore.Score");
    bind(m_BackgroundOn, "BackgroundOn");
    bind(m_BackgroundOff, "BackgroundOff");
}

// Keeps the text even when the node is missing, and shows the node again because SetEmpty may have
// hidden it. WriteName and WriteScore do the same.
void cLBPaneDefaultRow::WriteRank(const Qv::PureUcs2& text)
{
    m_ShownEmpty = false;
    m_RankText.set(text);
    m_Rank.Show();
    if (m_Rank.IsValid())
        m_Rank.SetScaleText(text, -1.0f, 12.0f);
}

void cLBPaneDefaultRow::WriteName(const Qv::PureUcs2& text, bool playerName)
{
    m_ShownEmpty = false;
    m_NameText.set(text);
    m_Name.Show();
    if (!m_Name.IsValid())
        return;
    // Fixed texts such as the loading placeholder are scaled to fit; player names take the path
    // below, which can also shorten them.
    if (!playerName) {
        m_Name.SetScaleText(text, -1.0f, 12.0f);
        return;
    }
    cGUIQVTextNode* node = m_Name.AsTextNode();
    cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    if (!object)
        return;
    // One line in its box, cut with the ellipsis when even the smallest
    // size does not fit.
    using eAlign = GUI::cGUITextCreator::eAlign;
    object->SetPlayerName(text, static_cast<eAlign>(node->m_VAlign), static_cast<eAlign>(node->m_HAlign),
                          node->GetShownFontSize(node->GetFont()), 12.0f, true, false, 1.0f, true, 0.0f);
}

void cLBPaneDefaultRow::WriteScore(const Qv::PureUcs2& text)
{
    m_ShownEmpty = false;
    m_ScoreText.set(text);
    m_Score.Show();
    if (m_Score.IsValid())
        m_Score.SetScaleText(text, -1.0f, 12.0f);
}

// Writes all three texts but leaves the backgrounds alone. After SetEmpty the caller has to bring
// one back, through SetFocused or directly.
void cLBPaneDefaultRow::SetRowData(int rank, const Qv::PureUcs2& name, long long score)
{
    Qv::EmbeddedUcs2<16> rankText;
    if (rank >= 1)
        rankText.format("%n.", Qv::fs32(rank));
    WriteRank(rank >= 1 ? rankText.view() : InfoPaneTexts::Empty());
    WriteName(name, true);
    // Scores at or below 0 are written as 0; millions from the limit on.
    Qv::u16 buffer[48];
    Qv::StaticUcs2 text(buffer, 48);
    if (score <= 0) {
        // The digit is put straight into the buffer that the text wraps, and setLength makes it
        // visible. A score of -5 is thus shown as 0.
        buffer[0] = '0';
        text.setLength(1);
    } else {
        getScoreString(score, text, ScoreLimit);
    }
    WriteScore(text);
}

void cLBPaneDefaultRow::SetFocused(bool focused)
{
    m_Highlighted = focused;
    if (focused) {
        m_Rank.SetSelectionTextColor(true);
        m_Name.SetSelectionTextColor(true);
        m_Score.SetSelectionTextColor(true);
        m_BackgroundOn.Show();
        m_BackgroundOff.Hide();
    } else {
        SetNormalColours();
        m_BackgroundOn.Hide();
        m_BackgroundOff.Show();
    }
}

void cLBPaneDefaultRow::SetNormalColours()
{
    m_Rank.SetDefaultTextColor(true);
    m_Name.SetDefaultTextColor(true);
    m_Score.SetDefaultTextColor(true);
}

void cLBPaneDefaultRow::SetEmpty()
{
    // Only the nodes are hidden. The kept texts stay as they were, so the flag is what tells an
    // empty row from a written one.
    m_ShownEmpty = true;
    m_Highlighted = false;
    m_Rank.Hide();
    m_Name.Hide();
    m_Score.Hide();
    m_BackgroundOn.Hide();
    m_BackgroundOff.Hide();
}

void cLBPaneDefaultRow::UpdateClipArea(const cGUIQVMovieNodeOwner& area)
{
    if (!m_Owner.IsValid() || !area.IsValid())
        return;
    m_Rank.SetWorldBorder(area, 0);
    m_Name.SetWorldBorder(area, 0);
    m_Score.SetWorldBorder(area, 0);
    m_BackgroundOn.SetWorldBorder(area, 0);
    m_BackgroundOff.SetWorldBorder(area, 0);
}

RTI_DEFINE_CLASS(cPSLBPaneOnlineRow)
void cPSLBPaneOnlineRow::InitClass(cClassRTIBase* rti, cPSLBPaneOnlineRow* p)
{
    rti->AddParent<cLBPaneDefaultRow>(p);
}

void cPSLBPaneOnlineRow::SetData(LBPaneData::sEntry* entry, int index, int superScore, bool focused, bool loading)
{
    // Loading comes first because there is no entry then. The item index stands in for the rank,
    // so item 0 reads "1.".
    if (loading) {
        Qv::EmbeddedUcs2<16> rank;
        rank.format("%n.", Qv::fs32(index + 1));
        WriteRank(rank.view());
        WriteName(InfoPaneTexts::Of("LOADING"), false);
        WriteScore(InfoPaneTexts::Empty());
        SetFocused(focused);
        return;
    }
    if (!entry) {
        SetEmpty();
        return;
    }
    SetRowData(entry->m_Rank, entry->m_Name.view(), LBPaneData::ShownScore(entry->m_Score, superScore));
    // The highlight marks the player's own entry, so the list's focus argument is not used here.
    // Without a user id (-1) no row is marked.
    const long long own = GetOnlineServices().GetGameServerUserID();
    SetFocused(own != -1 && entry->m_UserID.GetID() == own);
}

RTI_DEFINE_CLASS(cPSLBPaneLocalRow)
void cPSLBPaneLocalRow::InitClass(cClassRTIBase* rti, cPSLBPaneLocalRow* p) { rti->AddParent<cLBPaneDefaultRow>(p); }

// Scores are shown as stored, whatever the super-score flag says. While loading there is no entry,
// so the row is empty and shows no placeholder.
void cPSLBPaneLocalRow::SetData(LBPaneData::sEntry* entry, int, int, bool, bool)
{
    if (!entry) {
        SetEmpty();
        return;
    }
    // Local rows are never highlighted.
    SetNormalColours();
    m_Highlighted = false;
    // SetFocused does nothing in this class, so the background that SetEmpty hid has to be shown
    // again here.
    m_BackgroundOn.Hide();
    m_BackgroundOff.Show();
    SetRowData(entry->m_Rank, entry->m_Name.view(), entry->m_Score);
}
