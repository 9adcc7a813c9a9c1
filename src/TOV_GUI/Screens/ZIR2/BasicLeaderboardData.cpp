/*
 * Fills a list box's rows from a scoreboard viewer and keeps the two in step. A new table or
 * filter goes to the viewer at once while the category is enabled; otherwise it is only stored and
 * Enable hands it over. Update compares the viewer's version with the last one seen, raises the
 * data version when they differ and looks for the player's own row once loading is over. SetupRow
 * copies viewer entries into row components, and PostUpdate settles the empty text. While its
 * overlay is up, the derived class at the end replaces the whole list with a single row.
 */
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardData.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/InfoPane/MovieRows.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardDataRow.h"
#include "TOV_GUI/Screens/ZIR2/LBScreen.h"
#include "applet.h"
#include "base/format.h"
#include "base/log.h"
#include "online_services.h"
#include "table_info_holder.h"

namespace {

bool SignedIn() { return GetOnlineServices().GetGameServerState() > 3; }

} // namespace

// --- cBasicLeaderboardData ------------------------------------------------------

RTI_DEFINE_ABSTRACT_CLASS(cBasicLeaderboardData)
void cBasicLeaderboardData::InitClass(cClassRTIBase*, cBasicLeaderboardData*) {}

cBasicLeaderboardData::cBasicLeaderboardData() = default;
cBasicLeaderboardData::~cBasicLeaderboardData() = default;

void cBasicLeaderboardData::SetDataRow(const Qv::String& name)
{
    m_RowClassName = name;
    // Cleared first, so a name that is not accepted leaves no class from an earlier call behind,
    // and IsUsable turns false.
    m_RowClass = nullptr;
    cClassRTIBase* found = cClassRTIRegistry::GetInstance()->GetClass(name);
    // The default row fills from no entry: only rows that do are taken.
    if (found && found->IsInstanceOf(&cBasicLeaderboardDataRow::s_ClassRTI) &&
        found != &cBasicLeaderboardDataRow::s_ClassRTI && found != &cBasicLeaderboardDataDefaultRow::s_ClassRTI)
        m_RowClass = found;
}

int cBasicLeaderboardData::Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                                      cGUIQVMovieNodeOwner* owner)
{
    // Binding to the movie keeps the focus where it can, so the focus is reset only after this
    // call.
    const int count = OnMovieChanged(rows, touch, owner);
    m_FocusedRow = NoFocus;
    m_RankWidth = -1.0f;
    return count;
}

int cBasicLeaderboardData::OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler*,
                                          cGUIQVMovieNodeOwner* owner)
{
    // A negative width means not measured yet; PostUpdate then asks the first row of the new
    // movie. The node owners are invalidated as well, so none keeps pointing into the former movie
    // when the new one lacks the node.
    m_RankWidth = -1.0f;
    m_ClipArea.Invalidate();
    m_EmptyText.Invalidate();
    if (owner && owner->GetMovie()) {
        const Qv::SharedPointer<cGUIQVMovie>& movie = owner->GetMovie();
        if (cGUIQVMovieNode* clip = movie->GetNode(Qv::PureString("Root.Leaderboards.ClipArea")))
            m_ClipArea.Set(movie, clip);
    }

    zzrows::BindMovieRows(m_Rows, rows, owner, m_RowClass, 2);
    // The new movie may have fewer rows. Focus on row 9 with 6 rows moves to row 5, and with no
    // rows at all it becomes -1, which is NoFocus.
    if (m_FocusedRow >= m_Rows.getCount())
        m_FocusedRow = m_Rows.getCount() - 1;
    if (owner && owner->IsValid())
        if (cGUIQVMovieNode* text = owner->FindNodeByName(Qv::PureString("EmptyText")))
            m_EmptyText.Set(owner->GetMovie(), text);
    return m_Rows.getCount();
}

void cBasicLeaderboardData::SetFocused(GUI::cGUIComponentGroup*, int row, int item)
{
    if (m_FocusedRow >= 0 && m_FocusedRow < m_Rows.getCount())
        m_Rows[m_FocusedRow]->SetFocused(false);
    // The row is remembered even when no item stands behind it; it is just not highlighted then.
    m_FocusedRow = row;
    if (row >= 0 && row < m_Rows.getCount() && item >= 0 && item < GetDataSize())
        m_Rows[row]->SetFocused(true);
}

void cBasicLeaderboardData::UpdateClipArea()
{
    if (!m_ClipArea.IsValid())
        return;
    for (int i = 0; i < m_Rows.getCount(); ++i)
        m_Rows[i]->UpdateClipArea(m_ClipArea);
    if (m_EmptyText.IsValid())
        m_EmptyText.SetWorldBorder(m_ClipArea, 0);
}

void cBasicLeaderboardData::SetFBOverlay(cGUIQVMovieNodeOwner& overlay, cMenuButtonComponent* button)
{
    if (overlay.IsValid())
        overlay.Hide();
    if (button)
        button->Deactivated();
}

void cBasicLeaderboardData::ShowEmptyText(const Qv::PureUcs2& text, bool scaled)
{
    // Text and flag are kept even when the movie has no such node, so the getters do not depend on
    // the movie.
    m_ShownEmptyText.set(text);
    m_EmptyTextShown = true;
    if (!m_EmptyText.IsValid())
        return;
    m_EmptyText.Show();
    m_EmptyText.SetScaleText(text, -1.0f, scaled ? 12.0f : 1.0f);
}

void cBasicLeaderboardData::HideEmptyText()
{
    m_ShownEmptyText.setLength(0);
    m_EmptyTextShown = false;
    if (m_EmptyText.IsValid())
        m_EmptyText.Hide();
}

void cBasicLeaderboardData::PostUpdate()
{
    if (m_Rows.getCount() > 0) {
        // The column is as wide as the widest rank, but never narrower than the first row's
        // minimum. With a minimum of 40 and ranks of 35, 52 and 48 wide, each row is set to 52.
        // m_RankWidth itself stays at 40, so a wide rank that is gone does not hold the column
        // open.
        if (m_RankWidth < 0.0f)
            m_RankWidth = m_Rows[0]->GetMinRankWidth();
        float width = m_RankWidth;
        for (int i = 0; i < m_Rows.getCount(); ++i) {
            const float rank = m_Rows[i]->GetRankWidth();
            if (rank > width)
                width = rank;
        }
        for (int i = 0; i < m_Rows.getCount(); ++i)
            m_Rows[i]->SetRankWidth(width);
    }
    if (GetDataSize() != 0)
        HideEmptyText();
    else
        ShowEmptyText(GetEmptyText(), false);
}

// --- cOnlineHighscoreData -------------------------------------------------------

RTI_DEFINE_CLASS(cOnlineHighscoreData)
void cOnlineHighscoreData::InitClass(cClassRTIBase* rti, cOnlineHighscoreData* p)
{
    rti->AddParent<cBasicLeaderboardData>(p);
    rti->AddProperty(RTISetterProperty("DataRow", p, &cOnlineHighscoreData::SetDataRow));
    rti->AddProperty(RTIProperty("NameKey", RTI_MEMBER(p, m_NameKeyText)));
    rti->AddProperty(RTIProperty("Type", RTI_MEMBER(p, m_Type)));
    rti->AddProperty(RTIProperty("LBID", RTI_MEMBER(p, m_LeaderboardID)));
    // These two go through setters because one flag has to write both the type and the board.
    rti->AddProperty(RTISetterProperty("Superscore", p, &cOnlineHighscoreData::SetSuperscore));
    rti->AddProperty(RTISetterProperty("Wizardscore", p, &cOnlineHighscoreData::SetWizardscore));
}

cOnlineHighscoreData::cOnlineHighscoreData() : m_Viewer(cZoruzozScoreboardViewerBase::Create(ViewerRows)) {}

cOnlineHighscoreData::~cOnlineHighscoreData()
{
    // A viewer the process manager steps is let go there too.
    if (m_Viewer && m_Viewer->GetState() != PlatformLib::eProcessState::None && !m_Viewer->IsEnded())
        m_Viewer->Cancel();
}

void cOnlineHighscoreData::SetSuperscore(bool on)
{
    // A false value leaves type and board alone, so it cannot undo what "Type" and "LBID" have
    // set.
    if (!on)
        return;
    m_Type = 4;
    m_LeaderboardID = 1;
}

void cOnlineHighscoreData::SetWizardscore(bool on)
{
    if (!on)
        return;
    m_Type = 4;
    m_LeaderboardID = 2;
}

void cOnlineHighscoreData::OnPostSerialize()
{
    // The name key holds at most 64 characters.
    m_NameKey.set(Qv::PureString(m_NameKeyText));
    // A type no board is chosen by leaves the category invisible. The weekly
    // boards (type 1) do not exist: no table has one.
    m_TypeValid = m_Type == 0 || m_Type == 2 || m_Type == 3 || m_Type == 4;
    // The check may run more than once for the same category; m_TypeLogged limits it to one
    // warning.
    if (!m_TypeValid && !m_TypeLogged) {
        m_TypeLogged = true;
        if (GUI::log_gui.isLogging(Qv::LogWarning))
            GUI::log_gui.log_(Qv::LogWarning, "leaderboard screen: category \"%n\": \"Type\" %n gives no board; it is not shown",
                              m_NameKey.view(), Qv::fs32(m_Type));
    }
}

bool cOnlineHighscoreData::IsUsable() const { return cBasicLeaderboardData::IsUsable(); }

bool cOnlineHighscoreData::TypeAllowed(int tableId) const
{
    // Ids from -2 down are looked up among the screen's extra entries, from which only an all-time
    // board is read. So type 0 and the fixed boards of type 4 are the ones that work there.
    if (tableId <= -2)
        return m_Type == 0 || m_Type == 4;
    return m_TypeValid;
}

int cOnlineHighscoreData::GetDataSize()
{
    const int size = m_Viewer ? m_Viewer->GetScoreboardSize() : 0;
    if (m_Viewer && m_Viewer->IsLoading() && m_ListBox) {
        // A page of loading rows until the size is known.
        const int visible = m_ListBox->GetVisibleRows();
        // With 8 visible rows and a size of 0 the list shows 8 loading rows; with a size of 40 it
        // keeps 40.
        return visible > size ? visible : size;
    }
    return size;
}

void cOnlineHighscoreData::SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool focused)
{
    if (row < 0 || row >= m_Rows.getCount())
        return;
    cBasicLeaderboardDataRow* component = m_Rows[row];
    // Items count from 0 and viewer entries from 1, so item 0 reads entry 1. Without a viewer
    // GetDataSize is 0 and each item takes the empty branch, which is why m_Viewer needs no check
    // of its own below.
    if (item < 0 || item >= GetDataSize())
        component->SetEmpty();
    else
        component->SetData(m_Viewer->GetEntry(item + 1), item, m_ScoreboardID, focused, m_Viewer->IsLoading());
    if (focused)
        m_FocusedRow = row;
}

bool cOnlineHighscoreData::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Button != 2 || event.m_Type != GUI::sButtonEventData::Pressed)
        return false;
    if (m_FocusedRow < 0 || m_FocusedRow >= m_Rows.getCount())
        return false;
    // Only the ID is kept here; GetAskedOnlineID hands it out.
    m_AskedOnlineID = m_Rows[m_FocusedRow]->GetOnlineID();
    return true;
}

void cOnlineHighscoreData::Rewind()
{
    if (m_ListBox)
        m_ListBox->SetSelection(0);
}

void cOnlineHighscoreData::Activate(int param)
{
    if (param == 255)
        return;
    // Set again so that Update looks for the player's row once more after the reset.
    m_OwnRowPending = true;
    Rewind();
    if (m_Viewer)
        m_Viewer->Reset();
}

void cOnlineHighscoreData::Enable()
{
    if (m_Enabled)
        return;
    m_Enabled = true;
    // Board and filter must both be known before the viewer is given anything; -1 stands for not
    // set.
    if (m_ScoreboardID == -1 || m_Filter == -1 || !m_Viewer)
        return;
    // The viewer already holds this list, so coming back to the category keeps the player's place
    // in it.
    if (m_Viewer->GetScoreboardID() == m_ScoreboardID && m_Viewer->GetFilter() == m_Filter)
        return;
    m_Viewer->SetScoreboardID(m_ScoreboardID);
    m_Viewer->SetFilter(m_Filter);
    m_Viewer->SetMyCountry(m_MyCountry);
    m_OwnRowPending = true;
    ++m_DataIdentity;
    Rewind();
}

void cOnlineHighscoreData::Refresh()
{
    if (m_Viewer)
        m_Viewer->Refresh();
}

void cOnlineHighscoreData::SetScoreboardID(int id)
{
    const bool changed = id != m_ScoreboardID;
    // Stored even while disabled, because Enable compares it with the viewer's board and passes it
    // on.
    m_ScoreboardID = id;
    if (!m_Enabled || !m_Viewer)
        return;
    // The same board again (a return to the screen applies its table anew)
    // keeps the list where it stands.
    if (!changed && m_Viewer->GetScoreboardID() == id)
        return;
    m_Viewer->SetScoreboardID(id);
    m_OwnRowPending = true;
    ++m_DataIdentity;
    Rewind();
}

void cOnlineHighscoreData::SetFilter(int filter)
{
    m_Filter = filter;
    if (!m_Enabled || !m_Viewer)
        return;
    // Unlike SetScoreboardID there is no test for an unchanged value: setting the same filter
    // again also sends the list back to its first row.
    m_Viewer->SetFilter(filter);
    ++m_DataIdentity;
    Rewind();
    m_OwnRowPending = true;
}

void cOnlineHighscoreData::SetMyCountry(bool mine)
{
    m_MyCountry = mine;
    ++m_DataIdentity;
    if (m_Viewer)
        m_Viewer->SetMyCountry(mine);
}

void cOnlineHighscoreData::OnTableChanged(int tableId, int tableIndex)
{
    // Starts from the current board, and the branches below replace it. An id of -1 enters neither
    // of the last two, so the board stays as it is.
    int board = m_LeaderboardID;
    if (!TypeAllowed(tableId)) {
        // No board for this table.
        board = -1;
    } else if (tableId <= -2) {
        const cLBScreenExtraTableListEntry* entry = m_Owner ? m_Owner->FindExtraEntry(tableId) : nullptr;
        if (!entry)
            board = -1;
        else if (m_Type == 0)
            board = entry->m_AllTimeLBID;
    } else if (tableId >= 0 && m_Type != 4) {
        // An index outside the table list, or a table without info, returns early and leaves the
        // previous board in place.
        if (tableIndex < 0 || tableIndex >= gTableInfoHolder.tableCount)
            return;
        const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.GetTableInfo(tableIndex);
        if (!info)
            return;
        // Type 2 takes the table's multi board; types 0 and 3 both take the all-time one.
        board = m_Type == 2 ? info->leaderboardIdMulti : info->leaderboardIdAllTime;
    }
    // For type 4 the member holds the configured board and must survive each table change. For the
    // other types it only mirrors the board chosen last.
    if (m_Type != 4)
        m_LeaderboardID = board;
    SetScoreboardID(m_Type == 4 ? m_LeaderboardID : board);
}

int cOnlineHighscoreData::Update()
{
    if (!m_ListBox || !m_Viewer)
        return m_LoadingCountdown;
    const int version = m_Viewer->GetVersion();
    if (version != m_ViewerVersion) {
        // The list's redraw counter only grows: the overlay and the social
        // events count on it too.
        m_ViewerVersion = version;
        ++m_DataVersion;
        const bool loading = m_Viewer->IsLoading();
        // Filter 2 gets one try: the pending flag falls at the first loaded version, whether or
        // not a row was selected. Filter 1 below keeps waiting while the list is shorter than the
        // rank. With rank 57 and 40 rows, filter 2 gives up, while filter 1 selects index 56 once
        // a later version has 57 rows.
        if (m_Viewer->GetFilter() == 2 && !loading && m_OwnRowPending) {
            m_OwnRowPending = false;
            const int rank = m_Viewer->GetUserRank();
            if (rank > 0 && !m_NoOwnRowSelection && GetDataSize() >= rank)
                m_ListBox->SetSelection(rank - 1);
        } else if (m_Viewer->GetFilter() == 1 && !loading && m_OwnRowPending) {
            const int rank = m_Viewer->GetUserRank();
            // No place yet (-1) or no row (0): nothing to select.
            if (rank <= 0) {
                m_OwnRowPending = false;
            } else if (GetDataSize() >= rank) {
                m_ListBox->SetSelection(rank - 1);
                m_OwnRowPending = false;
            }
        }
    }
    // The countdown is held at LoadingFrames while the viewer loads, then returns 1 and 0 on the
    // next two calls, so the end of loading is reported slightly late.
    if (m_Viewer->IsLoading())
        m_LoadingCountdown = LoadingFrames;
    else if (m_LoadingCountdown > 0)
        --m_LoadingCountdown;
    return m_LoadingCountdown;
}

Qv::PureUcs2 cOnlineHighscoreData::GetName() const
{
    if (m_NameKey.isEmpty())
        return InfoPaneTexts::Empty();
    return InfoPaneTexts::Of(m_NameKey.view());
}

Qv::PureUcs2 cOnlineHighscoreData::GetEmptyText() const
{
    switch (m_Filter) {
    case 0:
    case 1:
        return InfoPaneTexts::Of("LBNOTRANKEDYET");
    case 2:
        return InfoPaneTexts::Of("SBNOFRIENDS");
    default:
        return InfoPaneTexts::Empty();
    }
}

// --- cMEKOnlineHighscoreData ------------------------------------------------------

RTI_DEFINE_CLASS(cMEKOnlineHighscoreData)
void cMEKOnlineHighscoreData::InitClass(cClassRTIBase* rti, cMEKOnlineHighscoreData* p)
{
    rti->AddParent<cOnlineHighscoreData>(p);
}

cMEKOnlineHighscoreData::cMEKOnlineHighscoreData()
{
    // Both delegates are bound to this object for its whole life, so the two handlers check
    // m_Enabled themselves and ignore events while the category is off.
    m_SignInHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                             Qv::Delegate<void(int)>::create<&cMEKOnlineHighscoreData::OnSignInStateChanged>(this));
    m_FriendsHandler.Register(cFacebookFriendsHandler::Get().m_FriendsChangedEvent,
                              Qv::Delegate<void(int)>::create<&cMEKOnlineHighscoreData::OnFriendsChanged>(this));
}

cMEKOnlineHighscoreData::~cMEKOnlineHighscoreData() = default;

void cMEKOnlineHighscoreData::CheckFBOverlay()
{
    // Evaluated on each PreUpdate as well as on Enable and on a filter change, so both branches
    // must be harmless when repeated.
    const bool show = m_Filter == 2 && !cFacebookHandler::Get()->IsLoggedIn() && SignedIn() && !gApplet.IsTVDevice();
    if (show)
        ActivateOverlay();
    else
        DeactivateOverlay();
}

void cMEKOnlineHighscoreData::ActivateOverlay()
{
    if (m_ConnectButton)
        m_ConnectButton->Activate();
    if (m_Overlay.IsValid())
        m_Overlay.Show();
    // The version rises only when the state flips; raising it on each call would make the list
    // redraw all the time.
    if (!m_OverlayActive)
        ++m_DataVersion;
    m_OverlayActive = true;
    // Keeps Update from moving the selection to the player's rank while the list is cut down to
    // one row.
    m_NoOwnRowSelection = true;
}

void cMEKOnlineHighscoreData::DeactivateOverlay()
{
    if (m_ConnectButton)
        m_ConnectButton->Deactivated();
    if (m_Overlay.IsValid())
        m_Overlay.Hide();
    if (m_OverlayActive)
        ++m_DataVersion;
    m_OverlayActive = false;
    m_NoOwnRowSelection = false;
}

void cMEKOnlineHighscoreData::Enable()
{
    if (m_Enabled)
        return;
    // m_Enabled is not set here: the base Enable returns early when it finds the flag set, and the
    // viewer would then miss the stored board and filter.
    CheckFBOverlay();
    cOnlineHighscoreData::Enable();
}

void cMEKOnlineHighscoreData::Disable()
{
    // Node and button are given up, not hidden. SetFBOverlay has to supply them again before the
    // overlay can be seen.
    m_Overlay.Invalidate();
    m_Enabled = false;
    m_ConnectButton = nullptr;
}

void cMEKOnlineHighscoreData::SetFilter(int filter)
{
    // The base call stores m_Filter, which CheckFBOverlay reads, so it has to come first. While
    // disabled the check is left to Enable.
    cOnlineHighscoreData::SetFilter(filter);
    if (m_Enabled)
        CheckFBOverlay();
}

void cMEKOnlineHighscoreData::SetFBOverlay(cGUIQVMovieNodeOwner& overlay, cMenuButtonComponent* button)
{
    m_ConnectButton = button;
    if (overlay.IsValid())
        m_Overlay.Set(overlay.GetMovie(), overlay.GetNode());
    else
        m_Overlay.Invalidate();
}

int cMEKOnlineHighscoreData::GetDataSize()
{
    // The single row is the player's own, which SetupRow fills.
    if (m_OverlayActive)
        return 1;
    return cOnlineHighscoreData::GetDataSize();
}

void cMEKOnlineHighscoreData::SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused)
{
    if (!m_OverlayActive) {
        cOnlineHighscoreData::SetupRow(rows, row, item, focused);
        return;
    }
    if (row < 0 || row >= m_Rows.getCount())
        return;
    cBasicLeaderboardDataRow* component = m_Rows[row];
    // Only item 0 has content under the overlay; the remaining visible rows are blanked.
    if (item != 0 || !m_Viewer) {
        component->SetEmpty();
    } else if (m_Viewer->IsLoading()) {
        component->SetData(m_Viewer->GetEntry(1), 0, m_ScoreboardID, true, true);
    } else {
        const int rank = m_Viewer->GetUserRank();
        // A rank of -1 means the player has no place, so no entry is asked for and the row stays
        // empty.
        const PlatformLib::ScoreboardEntry* own = rank != -1 ? m_Viewer->GetEntry(rank) : nullptr;
        if (own) {
            // The entry keeps the name as UTF-8 while the row takes UCS-2. The byte limit is large
            // enough for the converted text, since UTF-8 spends at least one byte on each
            // character.
            Qv::EmbeddedUcs2<PlatformLib::ScoreboardEntry::MaxUserNameBytes> name;
            const Qv::PureString utf8 = own->m_UserName.View();
            name.setAsUtf8(utf8.chars(), utf8.length());
            // The player is shown as the first.
            component->SetRowData(1, name.view(), own->m_Score);
            component->SetData(own->m_User, own->m_ExtraData);
            component->SetFocused(true);
        } else {
            component->SetEmpty();
        }
    }
    if (focused)
        m_FocusedRow = row;
}

void cMEKOnlineHighscoreData::PostUpdate()
{
    // Replaces the base version without calling it, so the rank column is not evened out here.
    // Loading rows make the size non-zero, which is why the loading text is handled in this branch
    // and not below.
    if (GetDataSize() != 0) {
        if (m_Viewer && m_Viewer->IsLoading() && !m_OverlayActive)
            ShowEmptyText(InfoPaneTexts::Of("LOADING"), true);
        else
            HideEmptyText();
        return;
    }
    // An empty list has two causes: a signed-in player gets the filter's own text, anyone else is
    // told that a connection is needed.
    if (SignedIn())
        ShowEmptyText(GetEmptyText(), true);
    else
        ShowEmptyText(InfoPaneTexts::Of("NEED_INTERNET"), true);
}

void cMEKOnlineHighscoreData::UpdateClipArea()
{
    // The overlay is a node of its own outside the rows, so it needs the clip border set
    // separately.
    if (m_Overlay.IsValid() && m_ClipArea.IsValid())
        m_Overlay.SetWorldBorder(m_ClipArea, 0);
    cOnlineHighscoreData::UpdateClipArea();
}

void cMEKOnlineHighscoreData::OnFriendsChanged(int)
{
    if (!m_Enabled)
        return;
    // Only the friends filter lists scores that depend on who the friends are, so only there is
    // the viewer reloaded; with other filters a redraw is enough.
    if (m_Filter == 2) {
        if (m_Viewer)
            m_Viewer->Refresh();
    } else {
        ++m_DataVersion;
    }
}

void cMEKOnlineHighscoreData::OnSignInStateChanged(int)
{
    // Only a redraw is asked for; the next PreUpdate decides whether the overlay comes or goes.
    if (m_Enabled)
        ++m_DataVersion;
}
