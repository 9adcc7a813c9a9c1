#pragma once
// The rows of the leaderboard pane's list box and the data behind them.
//
// LBPaneData is the list box's row handler: it keeps the entries shown
// (from the friends' leaderboard, from a scoreboard query or from the local
// high scores of the player profile), makes one row component of the
// configured row class per "Row1", "Row2", ... node of the list's movie, and
// fills the rows. While a list is being loaded the rows show "LOADING"
// placeholders; while the social-network connect overlay is shown the list
// has one row, the player's own entry.
//
// cLBPaneRowBase is the abstract row; cLBPaneDefaultRow the row with its
// nodes ("Rank", "NameScore.Name", "NameScore.Score", "BackgroundOn",
// "BackgroundOff") and texts, from which cPSLBPaneOnlineRow (the player's
// own row highlighted) and cPSLBPaneLocalRow (never highlighted) derive.
#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/ucs2.h"

class cLBPaneRowBase;
class FriendsLBData;
struct sFriendsLBEntry;
namespace PlatformLib {
class ScoreboardCache;
}

class LBPaneData : public cGUIListBox::cHandlerInterface {
public:
    // One row's data.
    struct sEntry {
        PlatformLib::OnlineID m_UserID;
        int m_Rank = 0;
        long long m_Score = 0;
        Qv::EmbeddedUcs2<32> m_Name;
        PlatformLib::PPtr<PlatformLib::DataBuffer> m_Data;
    };

    // The score a row shows: boards keep super scores in their native form
    // (a millionth of a point); board 1, the game-wide super-score board,
    // shows their public value.
    static long long ShownScore(long long score, int scoreboardId);

    // Rows of the class (a cLBPaneRowBase class; none: no rows are made);
    // scores of a super-score leaderboard are shown in their public form.
    LBPaneData(cClassRTIBase* rowClass, bool superScore);
    ~LBPaneData() override;

    // --- the list box's row handler
    // One row while the overlay is shown; the rows but two while loading
    // (never below 0); otherwise the entries.
    int GetDataSize() override;
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override;
    // A row component per "Row<n>" node under the list's node (n from 1 up
    // to the first missing one); rows beyond the last node are unbound.
    int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                       cGUIQVMovieNodeOwner* owner) override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused) override;
    void SetFocused(GUI::cGUIComponentGroup* rows, int row, int item) override;

    // --- the entries
    // From the friends' leaderboard (entries with score 0 are left out but
    // keep their rank); the selection becomes the player's own entry among
    // those shown (-1 when it was left out).
    void CreateEntries(const Qv::SharedPointer<FriendsLBData>& data);
    // From a scoreboard query's rows, in their order.
    void CreateEntries(const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& cache);
    // The local high scores of the table in the player profile (only for a
    // table of the catalogue that is no group).
    void CreateLocalHighscoreEntries(int tableId);
    // Appends the friend's entry with the rank unless its score is 0.
    void AddEntry(const sFriendsLBEntry& entry, int rank);
    // No entries; a change of the shown data.
    void ClearEntries();
    // The shown data changed (the list box fills its rows again).
    void Touch() { ++m_DataVersion; }

    void SetLoading(bool loading) { m_Loading = loading; }
    bool IsLoading() const { return m_Loading; }
    // The overlay flag; a change is a change of the shown data.
    void SetOverlay(bool overlay);
    bool IsOverlay() const { return m_Overlay; }

    int GetEntryCount() const { return m_Entries.getCount(); }
    const sEntry& GetEntry(int index) const { return m_Entries[index]; }
    int GetSelection() const { return m_Selection; }
    int GetRevision() const { return m_DataVersion; }
    int GetViewChanges() const { return m_ViewChanges; }
    void CountViewChange() { ++m_ViewChanges; }
    int GetRowCount() const { return m_Rows.getCount(); }
    cLBPaneRowBase* GetRow(int index) const { return m_Rows[index]; }
    int GetFocusedRow() const { return m_FocusedRow; }
    bool IsSuperScore() const { return m_SuperScore; }

private:
    int m_ViewChanges = 0;
    Qv::DynamicArray<cLBPaneRowBase*> m_Rows;
    int m_FocusedRow = -1;
    cClassRTIBase* m_RowClass;
    Qv::DynamicArray<sEntry> m_Entries;
    int m_Selection = -1;
    bool m_SuperScore;
    bool m_Loading = false;
    bool m_Overlay = false;
    int m_LastView = -1;
    // The player's own entry as the overlay's row shows it.
    sEntry m_OwnRow;
};

// A row of the list; rows take no touch.
class cLBPaneRowBase : public cBasicGUIComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cLBPaneRowBase)
public:
    cLBPaneRowBase() = default;

    // Sets the active flag and shows the row node.
    void Activate() override;
    void Deactivate() override { m_Flags &= ~FlagActive; }
    // Clears the active flag and hides the row node.
    void Deactivated() override;

    // The entry (or none) at the data index; the super-score flag, focused,
    // and whether the list is loading.
    virtual void SetData(LBPaneData::sEntry* entry, int index, int superScore, bool focused, bool loading) = 0;
    virtual void SetEmpty() = 0;
    virtual void SetFocused(bool focused) = 0;
    // The row's nodes are clipped at the area.
    virtual void UpdateClipArea(const cGUIQVMovieNodeOwner& area) = 0;
};

class cLBPaneDefaultRow : public cLBPaneRowBase {
    RTI_DECLARE_CLASS(cLBPaneDefaultRow)
public:
    // The score text shows millions from this score on.
    static constexpr long long ScoreLimit = 1000000000LL;

    cLBPaneDefaultRow() = default;

    // A row without data shows nothing (derived rows supply the data).
    void SetData(LBPaneData::sEntry*, int, int, bool, bool) override { SetEmpty(); }
    // "Rank" ("<rank>." from rank 1 on, else empty), the name and the score
    // ("0" for 0 and below).
    void SetRowData(int rank, const Qv::PureUcs2& name, long long score);
    // Highlight or normal colours and alpha; "BackgroundOn" or
    // "BackgroundOff".
    void SetFocused(bool focused) override;
    // The five nodes hidden.
    void SetEmpty() override;
    void UpdateClipArea(const cGUIQVMovieNodeOwner& area) override;
    // Binds the row node, or with no node unbinds it and its children.
    void SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node) override;
    using cLBPaneRowBase::SetNode;
    void SetupNodes() override;

    const cGUIQVMovieNodeOwner& GetRank() const { return m_Rank; }
    const cGUIQVMovieNodeOwner& GetName() const { return m_Name; }
    const cGUIQVMovieNodeOwner& GetScore() const { return m_Score; }
    const cGUIQVMovieNodeOwner& GetBackgroundOn() const { return m_BackgroundOn; }
    const cGUIQVMovieNodeOwner& GetBackgroundOff() const { return m_BackgroundOff; }
    // The texts last written (kept whether or not the nodes exist).
    Qv::PureUcs2 GetRankText() const { return m_RankText.view(); }
    Qv::PureUcs2 GetNameText() const { return m_NameText.view(); }
    Qv::PureUcs2 GetScoreText() const { return m_ScoreText.view(); }
    // The row shows its highlight (BackgroundOn and the highlight colours).
    bool IsHighlighted() const { return m_Highlighted; }
    // SetEmpty hid the row's nodes and nothing was written since.
    bool IsShownEmpty() const { return m_ShownEmpty; }

protected:
    void WriteRank(const Qv::PureUcs2& text);
    void WriteName(const Qv::PureUcs2& text, bool playerName);
    void WriteScore(const Qv::PureUcs2& text);

    // The three texts take their normal colour and alpha.
    void SetNormalColours();

    cGUIQVMovieNodeOwner m_Rank;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Score;
    cGUIQVMovieNodeOwner m_BackgroundOn;
    cGUIQVMovieNodeOwner m_BackgroundOff;
    Qv::EmbeddedUcs2<16> m_RankText;
    Qv::EmbeddedUcs2<64> m_NameText;
    Qv::EmbeddedUcs2<48> m_ScoreText;
    bool m_Highlighted = false;
    bool m_ShownEmpty = false;
};

class cPSLBPaneOnlineRow : public cLBPaneDefaultRow {
    RTI_DECLARE_CLASS(cPSLBPaneOnlineRow)
public:
    // Loading: a "LOADING" placeholder with the rank of the data index.
    // With an entry: its rank, name and score, focused exactly when it is
    // the signed-in player's entry.
    void SetData(LBPaneData::sEntry* entry, int index, int superScore, bool focused, bool loading) override;
};

class cPSLBPaneLocalRow : public cLBPaneDefaultRow {
    RTI_DECLARE_CLASS(cPSLBPaneLocalRow)
public:
    void SetData(LBPaneData::sEntry* entry, int index, int superScore, bool focused, bool loading) override;
    // Local rows are never highlighted.
    void SetFocused(bool) override {}
};
