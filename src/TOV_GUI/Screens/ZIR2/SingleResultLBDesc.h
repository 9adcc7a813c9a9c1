#pragma once
// The friends' list of a result screen: the row source of its list box.
//
// It picks which entries of the cached friends' board of the table just
// played (or of the super-score board, 1) are shown: the top entries, then a
// divider and the entries around the player when the player is far down. It
// formats the rows ("Row01", "Row02", ... of the list's movie, each with the
// texts "Rank", "Name" and "Score"; "Divider" between the top and the rest)
// and, when the game moved the player up, works out the climb: the player's
// row starts at the old row with its new place, the rows it passes show
// their places one lower, and MoveRow slides the rows until
// FinishPlaceChange puts the entries in their new order.
//
// At most 20 entries are held. Every index into the entries and the rows is
// checked: a movie with fewer rows shows what fits and nothing else.
// Main thread only.
#include "GUI/Components/GUIListBox.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/FriendsLBData.h"
#include "Process/PlatformLib/OnlineID.h"
#include "achievement_handler.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class SingleResultLBDesc : public cGUIListBox::cHandlerInterface {
public:
    using sEntry = sFriendsLBEntry;

    static constexpr int MaxEntries = 20;
    // Longest shown name, and the player's own name when added from the
    // online name.
    static constexpr int MaxNameLength = 32;
    static constexpr int MaxPlayerNameLength = 24;
    // The place of the player appended to a board that lacks the player.
    static constexpr int AppendedPlace = 101;
    // The row pitch as a multiple of the text's line height.
    static constexpr float RowPitch = 1.15f;
    // Scores from this on are shown in millions.
    static constexpr long long ScoreLimit = 100000000LL;
    // The super-score board.
    static constexpr int SuperScoreBoard = 1;

    SingleResultLBDesc();
    ~SingleResultLBDesc() override;

    // Shows the board without a climb.
    void SetScoreboard(int board);
    // Lays out the board for a game whose score went from oldScore to
    // newScore and decides whether the player climbs; false when the board
    // has no data (nothing changes).
    bool CheckLB(int board, Qv::s64 oldScore, Qv::s64 newScore);
    // The climb's end: the entries in their new order, the rows at rest.
    void FinishPlaceChange();
    // The climb's step: the row's texts move by fraction of a row.
    void MoveRow(int row, float fraction);
    // Every row's texts hidden or shown.
    void Hide();
    void Show();
    // Appends a copy with the place (nothing past MaxEntries); the player's
    // own entry becomes the player row.
    void AddEntry(const sEntry& entry, int place);
    // Before each game: no entries, no board, no climb pending.
    void Reset();

    // --- the list box's row source
    int GetDataSize() override;
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                       cGUIQVMovieNodeOwner* owner) override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused) override;
    void PostUpdate() override;
    void SetFocused(GUI::cGUIComponentGroup*, int, int) override {}

    // --- state
    int GetEntryCount() const { return m_EntryCount; }
    // The entry at the index (null outside the held ones).
    const sEntry* GetEntry(int index) const;
    int GetChangeCounter() const { return m_DataVersion; }
    bool IsPlaceChangePending() const { return m_PlaceChangePending; }
    bool AreRowsMoved() const { return m_RowsMoved; }
    bool IsDividerOn() const { return m_DividerOn; }
    int GetOldRow() const { return m_OldRow; }
    int GetNewRow() const { return m_NewRow; }
    int GetBoard() const { return m_Board; }
    int GetPlayerRow() const { return m_PlayerRow; }
    int GetShowTop() const { return m_ShowTop; }
    void SetShowTop(int showTop) { m_ShowTop = showTop; }
    // The list rows shown (row nodes / 3).
    int GetVisibleRows() const { return m_Rows.getCount(); }
    const PlatformLib::OnlineID& GetPlayerID() const { return m_PlayerID; }
    // The row's rank (0), name (1) and score (2) text nodes (null outside
    // the rows).
    const cGUIQVMovieNodeOwner* GetRowNode(int row, int which) const;
    const cGUIQVMovieNodeOwner& GetDivider() const { return m_Divider; }
    // The texts last written into the row's rank (0), name (1) and score (2)
    // (kept whether or not the nodes exist); empty outside the rows.
    Qv::PureUcs2 GetRowText(int row, int which) const;
    // The row is drawn in the selection colour (the player's row).
    bool IsRowSelected(int row) const;
    // How far the row's texts stand from rest, in rows (upward positive).
    float GetRowShift(int row) const;
    // Tests: the rows of a movie without nodes (texts are kept, nothing is
    // drawn).
    void SetRowCountForTest(int rows);

    // One item of the lists the climb is worked out on: the board's entry (or
    // -1: the player appended), its score and place.
    struct sItem {
        int m_Source;
        Qv::s64 m_Score;
        int m_Place;
    };
    static constexpr int MaxItems = FriendsLBData::MaxEntries + 1;

private:
    struct sRowState {
        Qv::EmbeddedUcs2<16> m_Rank;
        Qv::EmbeddedUcs2<MaxNameLength> m_Name;
        Qv::EmbeddedUcs2<48> m_Score;
        bool m_Selected = false;
        float m_Shift = 0.0f;
    };

    void ClearEntries();
    // Adds the list's item at the index (nothing outside the list).
    void AddItem(const FriendsLBData& data, const sItem* items, int count, int index, int place);
    void WriteRow(int row, const Qv::PureUcs2& rank, const Qv::PureUcs2& name, const Qv::PureUcs2& score,
                  bool selected);
    // The row's texts placed at their shift.
    void PlaceRow(int row);

    // The player appended to a board that lacks the player.
    sEntry m_Appended;

    sEntry m_Entries[MaxEntries];
    int m_EntryCount = 0;
    bool m_PlaceChangePending = false;
    bool m_RowsMoved = false;
    bool m_DividerOn = false;
    int m_OldRow = 0;
    int m_NewRow = 0;
    int m_Board = -1;
    int m_PlayerRow = -1;
    int m_ShowTop = 3;
    PlatformLib::OnlineID m_PlayerID;
    cGUIQVMovieNodeOwner m_Divider;
    // Three per row: rank, name, score.
    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_RowNodes;
    Qv::DynamicArray<sRowState> m_Rows;
};
