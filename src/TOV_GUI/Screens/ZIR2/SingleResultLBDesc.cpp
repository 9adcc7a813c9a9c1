/*
 * Picks up to 20 entries of a friends' board, formats them into list rows and carries the player's
 * climb from the old row to the new one. SetScoreboard fills m_Entries straight from the cached
 * data; CheckLB sorts copies of it with the new and the old score and lays the rows out in the old
 * order. MoveRow then shifts rows, and FinishPlaceChange reorders the entries and puts the rows
 * back at rest. Reset has to come before the next game, because CheckLB keeps a list that is
 * already there. m_RowNodes holds three text nodes for each item of m_Rows.
 */
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"

#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "net.h"
#include "online_services.h"
#include "scene/transformablekinds.h"
#include "score_list.h"
#include "score_text.h"

namespace {

using sItem = SingleResultLBDesc::sItem;

// Higher score first; equal scores by ascending place. Insertion sort: stable,
// so items equal in both keep their order; no memory is taken.
void SortByScore(sItem* items, int count)
{
    for (int i = 1; i < count; ++i) {
        // Copied out first, because the shift below overwrites this slot.
        const sItem item = items[i];
        int j = i;
        // j > 0 is tested before items[j - 1] is read. Both comparisons are strict, so an item
        // stops behind its equals: 70 at place 2 stays behind 70 at place 1.
        while (j > 0 && (item.m_Score > items[j - 1].m_Score ||
                         (item.m_Score == items[j - 1].m_Score && item.m_Place < items[j - 1].m_Place))) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// Finds the player after a sort by m_Source, the entry's index in the board data, which sorting
// leaves alone. A source of -1 looks for the appended player, so that value is a valid argument as
// well as the result for "not found".
int IndexOfPlayer(const sItem* items, int count, int source)
{
    for (int i = 0; i < count; ++i)
        if (items[i].m_Source == source)
            return i;
    return -1;
}

// The entries a board's data hold (0 to 101).
int HeldCount(const FriendsLBData& data)
{
    if (data.m_Count < 0)
        return 0;
    // The upper bound keeps loops over m_Entries inside the array even when the count claims more.
    return data.m_Count > FriendsLBData::MaxEntries ? FriendsLBData::MaxEntries : data.m_Count;
}

// The player's index in the data, -1 when absent or out of the held entries.
int OwnIndex(const FriendsLBData& data)
{
    return data.m_OwnIndex >= 0 && data.m_OwnIndex < HeldCount(data) ? data.m_OwnIndex : -1;
}

enum eRowText { RankText = 0, NameText = 1, ScoreText = 2 };

// The text's box at rest (half its line height above its placement) plus
// the shift in rows of RowPitch line heights, upward.
void PlaceText(const cGUIQVMovieNodeOwner& owner, float shift)
{
    if (!owner.IsValid() || owner.GetNode()->GetType() != eGUIMovieNode_Text)
        return;
    cGUIQVTextNode* node = owner.AsTextNode();
    cRenderableTextObject* object = node->GetTextObject();
    const Qv::Fp::Transformable_MaxRectangle* rectangle = node->GetRectangle();
    if (!object || !rectangle)
        return;
    const float line = rectangle->m_extentY;
    // With a line height of 20 and a shift of 1 the offset is 10 + 1.15 * 20 = 33; at shift 0 it
    // is 10.
    object->SetBoxOffsetY(line * 0.5f + shift * SingleResultLBDesc::RowPitch * line);
    object->SetWorldMatrix(rectangle->getWorldMatrix());
}

void WriteText(cGUIQVMovieNodeOwner& owner, const Qv::PureUcs2& text)
{
    if (owner.IsValid() && owner.GetNode()->GetType() == eGUIMovieNode_Text)
        owner.SetScaleText(text, -1.0f, 12.0f);
}

void Colour(cGUIQVMovieNodeOwner& owner, bool selected)
{
    if (!owner.IsValid() || owner.GetNode()->GetType() != eGUIMovieNode_Text)
        return;
    if (selected)
        owner.SetSelectionTextColor(true);
    else
        owner.SetDefaultTextColor(true);
}

} // namespace

SingleResultLBDesc::SingleResultLBDesc()
{
    // No entry can be taken for the player's until SetScoreboard or CheckLB asks for the real ID.
    m_PlayerID.SetInvalid();
}

SingleResultLBDesc::~SingleResultLBDesc() = default;

const SingleResultLBDesc::sEntry* SingleResultLBDesc::GetEntry(int index) const
{
    return index >= 0 && index < m_EntryCount ? &m_Entries[index] : nullptr;
}

// Only the count goes back to zero; the old entries stay in the array, so m_EntryCount has to be
// checked before one is read. The divider flag and the climb's two rows are left to the callers.
void SingleResultLBDesc::ClearEntries()
{
    m_EntryCount = 0;
    m_PlayerRow = -1;
}

// Needed between games: with entries still held, CheckLB returns early when there is no climb and
// the previous game's list would stay. The divider flag is not touched here; CheckLB clears it
// once it sees an empty list.
void SingleResultLBDesc::Reset()
{
    ClearEntries();
    m_Board = -1;
    m_PlaceChangePending = false;
    m_RowsMoved = false;
    ++m_DataVersion;
}

void SingleResultLBDesc::AddEntry(const sEntry& entry, int place)
{
    if (m_EntryCount >= MaxEntries)
        return;
    sEntry& held = m_Entries[m_EntryCount];
    held = entry;
    // The caller's place replaces the copied one, since during a climb the shown place differs
    // from the stored one.
    held.m_Place = place;
    // An ID of -1 means that no player is known, and must not match entries that carry -1 too. The
    // row is the count before it is raised, the index of the entry just copied.
    if (m_PlayerID.GetID() != -1 && entry.m_UserID.GetID() == m_PlayerID.GetID())
        m_PlayerRow = m_EntryCount;
    ++m_EntryCount;
}

void SingleResultLBDesc::AddItem(const FriendsLBData& data, const sItem* items, int count, int index, int place)
{
    if (index < 0 || index >= count || m_EntryCount >= MaxEntries)
        return;
    const sItem& item = items[index];
    // A source of -1 stands for m_Appended, which CheckLB has to fill before it adds items.
    const sEntry* source = item.m_Source >= 0 ? &data.m_Entries[item.m_Source] : &m_Appended;
    AddEntry(*source, place);
    // The list's score wins over the board's, as CheckLB puts the old or new score into the
    // player's item. The room check above guarantees that AddEntry has added an entry.
    m_Entries[m_EntryCount - 1].m_Score = item.m_Score;
}

void SingleResultLBDesc::SetScoreboard(int board)
{
    ClearEntries();
    m_PlayerID = PlatformLib::OnlineID(GetOnlineServices().GetGameServerUserID());
    // The shared pointer is held to the end of the method, so the data reference taken from it
    // stays valid. Without data the list stays empty and m_Board keeps its value.
    const Qv::SharedPointer<FriendsLBNode> node = FriendsLB::GetLBData(board, -1.0f);
    if (!node || !node->m_Data)
        return;
    const FriendsLBData& data = *node->m_Data;
    m_Board = board;
    m_PlaceChangePending = false;
    const int count = HeldCount(data);
    const int own = OwnIndex(data);
    const int rows = GetVisibleRows();
    const auto addFrom = [&](int first, int limit) {
        // A negative start is moved to 0. The first score of zero or less ends the run, and places
        // are counted from the index, not read from the entry.
        for (int i = first < 0 ? 0 : first; i < limit && i < count && m_EntryCount < MaxEntries; ++i) {
            if (data.m_Entries[i].m_Score <= 0)
                break;
            AddEntry(data.m_Entries[i], i + 1);
        }
    };
    // An absent player has own = -1, which is below rows, so the entry is not read with a negative
    // index. A player with score 0 gets the list from the top.
    if (own < rows || data.m_Entries[own].m_Score == 0) {
        addFrom(0, count);
    } else {
        // The top, then the rows around the player.
        addFrom(0, m_ShowTop);
        // With 10 rows, 3 top rows and the player at index 40 this starts at 40 - (10 - 3 - 1) / 2
        // = 37. Entries 37 to 39 fill rows 3 to 5 and the player lands in row 6.
        addFrom(own - (rows - m_ShowTop - 1) / 2, count);
    }
    ++m_DataVersion;
}

bool SingleResultLBDesc::CheckLB(int board, Qv::s64 oldScore, Qv::s64 newScore)
{
    m_PlayerID = PlatformLib::OnlineID(GetOnlineServices().GetGameServerUserID());
    // With entries held, the flag still belongs to the list that may be kept below.
    if (m_EntryCount == 0)
        m_DividerOn = false;
    const Qv::SharedPointer<FriendsLBNode> node = FriendsLB::GetLBData(board, -1.0f);
    if (!node || !node->m_Data)
        return false;
    const FriendsLBData& data = *node->m_Data;
    const int count = HeldCount(data);
    const int own = OwnIndex(data);

    // A: the board with the player's new score; B: with the old one. A player
    // not on the board is appended (to B at the end, unsorted).
    sItem listA[MaxItems];
    sItem listB[MaxItems];
    // m_Source remembers the index in the board data, so an item can be traced back to its entry
    // after sorting. MaxItems is one more than the board holds, which leaves room for the appended
    // player.
    for (int i = 0; i < count; ++i) {
        listA[i] = sItem{i, data.m_Entries[i].m_Score, data.m_Entries[i].m_Place};
        listB[i] = listA[i];
    }
    int countA = count;
    int countB = count;
    int a = 0;
    int b = 0;
    // Others at 90, 80 and 70 and a player going from 50 to 85 give a = 1 and b = 3: two entries
    // are passed.
    if (own >= 0) {
        listA[own].m_Score = newScore;
        listB[own].m_Score = oldScore;
        SortByScore(listA, countA);
        SortByScore(listB, countB);
        a = IndexOfPlayer(listA, countA, own);
        b = IndexOfPlayer(listB, countB, own);
    } else {
        m_Appended = sEntry();
        // The ID lets AddEntry recognise this entry as the player's row.
        m_Appended.m_UserID = m_PlayerID;
        m_Appended.m_Score = newScore;
        m_Appended.m_Place = AppendedPlace;
        const Qv::PureUcs2& name = net.GetUserOnlineName();
        m_Appended.m_Name.set(Qv::PureUcs2(name.units(), name.length() < MaxPlayerNameLength ? name.length()
                                                                                             : MaxPlayerNameLength));
        listA[countA++] = sItem{-1, newScore, AppendedPlace};
        listB[countB++] = sItem{-1, oldScore, AppendedPlace};
        SortByScore(listA, countA);
        a = IndexOfPlayer(listA, countA, -1);
        // The player starts behind the whole board whatever the old score was, so a player new to
        // the board climbs as soon as the new score outranks one entry.
        b = count;
    }

    // A lower index is a better place, and an equal one is no climb even if the score rose.
    const bool climb = a < b;
    if (climb) {
        m_PlaceChangePending = true;
    } else if (m_EntryCount > 0) {
        // SetupLB relies on this: when it asks for the super-score board second and there is no
        // climb, the table's list from the first call stays as it is.
        return true;
    }

    // Rebuild.
    m_DividerOn = false;
    ClearEntries();
    m_Board = board;
    const int rows = GetVisibleRows();
    const int showTop = m_ShowTop;
    // The rows left for the player's surroundings: 10 rows with 3 on top give span = 6 and half =
    // 3.
    const int span = rows - showTop - 1;
    const int half = span / 2;
    const auto last = [&] { return m_EntryCount - 1; };

    if (!climb && b < rows) {
        // The player's old row is on screen, so the board is listed from the top without a
        // divider.
        for (int i = 0; i < countB && m_EntryCount < MaxEntries; ++i)
            AddItem(data, listB, countB, i, i + 1);
        if (m_EntryCount < MaxEntries && b >= m_EntryCount)
            AddItem(data, listA, countA, a, a + 1);
        else if (newScore > oldScore && b < m_EntryCount)
            m_Entries[b].m_Score = newScore;
    } else if (!climb) {
        m_DividerOn = true;
        for (int i = 0; i < showTop && i < countB && m_EntryCount < MaxEntries; ++i)
            AddItem(data, listA, countA, i, i + 1);
        // Starting half entries above the player puts the player in row showTop + half: with b =
        // 40 and half = 3 the run begins at 37, and the player is in row 6.
        for (int i = b - half < 0 ? 0 : b - half; i < countB && m_EntryCount < MaxEntries; ++i)
            AddItem(data, listB, countB, i, i + 1);
        // List B carries the old score, so a better one that did not change the place is written
        // in afterwards.
        if (newScore > oldScore && m_EntryCount > showTop + half && showTop + half >= 0)
            m_Entries[showTop + half].m_Score = newScore;
    } else if (a < rows && b < rows) {
        for (int i = 0; i < countB && m_EntryCount < MaxEntries; ++i) {
            // Rows stand in the old order but already show the new places. With a = 1 and b = 3
            // the first three rows get places 1, 3 and 4; the player's row 3 gets a + 1 = 2 below.
            // Entries behind b keep their place.
            const int place = i + 1;
            // The entries the player passes go one place down.
            AddItem(data, listB, countB, i, place > a && place <= b ? place + 1 : place);
        }
        if (b < m_EntryCount) {
            m_Entries[b].m_Place = a + 1;
            if (newScore > oldScore)
                m_Entries[b].m_Score = newScore;
            m_PlayerRow = b;
            m_OldRow = b;
        } else {
            AddItem(data, listA, countA, a, a + 1);
            m_OldRow = last();
        }
        m_NewRow = a;
    } else if (a < rows) {
        if (rows >= 2 && m_EntryCount <= MaxEntries - 2) {
            // The old row is below the screen, so the player enters at the last visible row. With
            // 10 rows and a = 4, rows 0 to 8 show places 1 to 4 and 6 to 10, and row 9 holds the
            // player with place 5.
            for (int i = 0; i < countB && i <= rows - 2 && m_EntryCount < MaxEntries - 1; ++i) {
                const int place = i + 1;
                AddItem(data, listB, countB, i, place > a ? place + 1 : place);
            }
        }
        AddItem(data, listA, countA, a, a + 1);
        m_OldRow = rows - 1;
        m_NewRow = a;
    } else {
        m_DividerOn = true;
        for (int i = 0; i < showTop && m_EntryCount < MaxEntries; ++i)
            AddItem(data, listA, countA, i, i + 1);
        if (span >= 2) {
            // The half entries just above the new place. Stopping at rows - 1 keeps a visible row
            // free for the player.
            for (int i = a - half, n = 0; n < half && m_EntryCount < rows - 1; ++i, ++n)
                AddItem(data, listA, countA, i, i + 1);
        }
        if (b > a + half) {
            // The old place lies beyond the window, so the player starts in the last row. With 10
            // rows, a = 20 and b = 50, rows 3 to 5 hold entries 17 to 19, rows 6 to 8 hold 21 to
            // 23, and the player climbs from row 9 to row 6.
            for (int i = a + 1; i < countA && m_EntryCount < rows - 1; ++i)
                AddItem(data, listA, countA, i, i + 1);
            AddItem(data, listA, countA, a, a + 1);
            m_OldRow = last();
        } else {
            // The old place is inside the window: with a = 20 and b = 22 the passed entries 21 and
            // 22 fill rows 6 and 7 and the player starts in row 8. Behind b both lists have the
            // same order, so the rest can come from B.
            for (int i = a + 1; i <= b && i < countA && m_EntryCount < rows - 1; ++i)
                AddItem(data, listA, countA, i, i + 1);
            AddItem(data, listA, countA, a, a + 1);
            m_OldRow = last();
            for (int i = b + 1; i < countB && m_EntryCount < MaxEntries; ++i)
                AddItem(data, listB, countB, i, i + 1);
        }
        m_NewRow = showTop + half;
    }
    ++m_DataVersion;
    return true;
}

void SingleResultLBDesc::MoveRow(int row, float fraction)
{
    // Set even for a row outside the list, so FinishPlaceChange will bring the rows back to rest.
    m_RowsMoved = true;
    if (row < 0 || row >= GetVisibleRows())
        return;
    // Steps add up: four calls with 0.25 move the row by one pitch.
    m_Rows[row].m_Shift += fraction;
    PlaceRow(row);
}

void SingleResultLBDesc::PlaceRow(int row)
{
    const float shift = m_Rows[row].m_Shift;
    for (int which = RankText; which <= ScoreText; ++which)
        PlaceText(m_RowNodes[3 * row + which], shift);
}

void SingleResultLBDesc::FinishPlaceChange()
{
    if (!m_PlaceChangePending)
        return;
    // Cleared at once, so a second call does nothing until CheckLB finds another climb.
    m_PlaceChangePending = false;
    if (m_NewRow >= 0 && m_NewRow <= m_OldRow && m_OldRow < m_EntryCount) {
        const sEntry taken = m_Entries[m_OldRow];
        // Runs from the bottom up so that no entry is overwritten before it is copied. From row 3
        // to row 1, rows 1 and 2 move down one, and places 1, 3, 4, 2 become 1, 2, 3, 4.
        for (int i = m_OldRow; i > m_NewRow; --i)
            m_Entries[i] = m_Entries[i - 1];
        m_Entries[m_NewRow] = taken;
    }
    if (m_RowsMoved) {
        for (int row = 0; row < GetVisibleRows(); ++row) {
            // The entries now stand in their final order, so a shift left over would show them
            // displaced.
            m_Rows[row].m_Shift = 0.0f;
            PlaceRow(row);
        }
        m_RowsMoved = false;
    }
    m_PlayerRow = m_NewRow;
    ++m_DataVersion;
}

void SingleResultLBDesc::Hide()
{
    for (int i = 0; i < m_RowNodes.getCount(); ++i)
        if (m_RowNodes[i].IsValid())
            m_RowNodes[i].Hide();
}

void SingleResultLBDesc::Show()
{
    for (int i = 0; i < m_RowNodes.getCount(); ++i)
        if (m_RowNodes[i].IsValid())
            m_RowNodes[i].Show();
}

int SingleResultLBDesc::GetDataSize()
{
    return m_EntryCount;
}

int SingleResultLBDesc::Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                                   cGUIQVMovieNodeOwner* owner)
{
    const int count = OnMovieChanged(rows, touch, owner);
    m_PlayerRow = -1;
    return count;
}

int SingleResultLBDesc::OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner* owner)
{
    // The old nodes belong to the movie before, so the arrays are built anew; the entries are
    // kept.
    m_RowNodes.removeAll();
    m_Rows.removeAll();
    m_Divider.Invalidate();
    if (!owner || !owner->IsValid())
        return 0;
    const Qv::SharedPointer<cGUIQVMovie>& movie = owner->GetMovie();
    for (int n = 1;; ++n) {
        Qv::EmbeddedString<16> name;
        name.format("Row%n", Qv::fs32(n, 2, 2));
        cGUIQVMovieNode* row = owner->FindNodeByName(name.view());
        // The first missing number ends the rows, so a gap in the movie's numbering hides what
        // follows.
        if (!row)
            break;
        cGUIQVMovieNodeOwner rowOwner;
        rowOwner.Set(movie, row);
        static const char* const texts[3] = {"Rank", "Name", "Score"};
        for (const char* text : texts) {
            // Added even when the text is not found, because nodes are addressed as 3 * row +
            // which and a missing one would shift all later rows.
            cGUIQVMovieNodeOwner& node = m_RowNodes.add();
            if (cGUIQVMovieNode* found = rowOwner.FindNodeByName(Qv::PureString(text)))
                node.Set(movie, found);
        }
        m_Rows.add();
    }
    if (cGUIQVMovieNode* divider = owner->FindNodeByName(Qv::PureString("Divider"))) {
        m_Divider.Set(movie, divider);
        m_Divider.Hide();
    }
    return GetVisibleRows();
}

void SingleResultLBDesc::SetRowCountForTest(int rows)
{
    m_RowNodes.removeAll();
    m_Rows.removeAll();
    for (int i = 0; i < rows; ++i) {
        m_RowNodes.add();
        m_RowNodes.add();
        m_RowNodes.add();
        m_Rows.add();
    }
}

void SingleResultLBDesc::WriteRow(int row, const Qv::PureUcs2& rank, const Qv::PureUcs2& name,
                                  const Qv::PureUcs2& score, bool selected)
{
    // The row is not checked here; SetupRow does that before it calls.
    sRowState& state = m_Rows[row];
    state.m_Rank.set(rank);
    state.m_Name.set(name);
    state.m_Score.set(score);
    state.m_Selected = selected;
    cGUIQVMovieNodeOwner* nodes = &m_RowNodes[3 * row];
    WriteText(nodes[RankText], rank);
    WriteText(nodes[NameText], name);
    WriteText(nodes[ScoreText], score);
    for (int which = RankText; which <= ScoreText; ++which)
        Colour(nodes[which], selected);
}

void SingleResultLBDesc::SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool)
{
    if (row < 0 || row >= GetVisibleRows())
        return;
    if (item < 0 || item >= m_EntryCount) {
        // Blank texts and the default colour wipe what an earlier, longer list left in the row.
        WriteRow(row, Qv::PureUcs2(), Qv::PureUcs2(), Qv::PureUcs2(), false);
        return;
    }
    const sEntry& entry = m_Entries[item];
    Qv::EmbeddedUcs2<16> rank;
    rank.format("%n.", Qv::fs32(entry.m_Place));

    const long long own = GetOnlineServices().GetGameServerUserID();
    const bool player = own != -1 && entry.m_UserID.GetID() == own;
    Qv::EmbeddedUcs2<MaxNameLength> name;
    const cMEKUserStatsData& stats = cMEKUserStatsData::Own();
    // The social name replaces the board's name only in the player's own row, and only while
    // logged in with such a name stored.
    if (player && cFacebookHandler::Get()->IsLoggedIn() && stats.CarriesSocialName())
        name.set(stats.SocialName());
    else
        entry.GetName(name);

    Qv::u16 buffer[48];
    Qv::StaticUcs2 score(buffer, 48);
    // Super-score entries are stored in another form than they are shown in; table scores are
    // shown as they are.
    const long long value = m_Board == SuperScoreBoard ? cZoruzozSuperScore(entry.m_Score).GetPublicValue()
                                                       : entry.m_Score;
    getScoreString(value, score, ScoreLimit);
    WriteRow(row, rank.view(), name.view(), Qv::PureUcs2(buffer, score.length()), player);
}

void SingleResultLBDesc::PostUpdate()
{
    // The row texts are centred on their rows by their own alignment; only
    // the divider follows the layout.
    if (m_DividerOn)
        m_Divider.Show();
    else if (m_Divider.IsValid())
        m_Divider.Hide();
}

const cGUIQVMovieNodeOwner* SingleResultLBDesc::GetRowNode(int row, int which) const
{
    if (row < 0 || row >= GetVisibleRows() || which < RankText || which > ScoreText)
        return nullptr;
    // Points into m_RowNodes, so it must not be kept across OnMovieChanged, which refills that
    // array.
    return &m_RowNodes[3 * row + which];
}

Qv::PureUcs2 SingleResultLBDesc::GetRowText(int row, int which) const
{
    if (row < 0 || row >= GetVisibleRows())
        return Qv::PureUcs2();
    const sRowState& state = m_Rows[row];
    switch (which) {
    case RankText:
        return state.m_Rank.view();
    case NameText:
        return state.m_Name.view();
    case ScoreText:
        return state.m_Score.view();
    default:
        return Qv::PureUcs2();
    }
}

bool SingleResultLBDesc::IsRowSelected(int row) const
{
    return row >= 0 && row < GetVisibleRows() && m_Rows[row].m_Selected;
}

float SingleResultLBDesc::GetRowShift(int row) const
{
    return row >= 0 && row < GetVisibleRows() ? m_Rows[row].m_Shift : 0.0f;
}
