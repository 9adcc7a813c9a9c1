#pragma once
// The rows of the leaderboard screen's lists: one line of rank, player name
// and score with its focus highlight, bound to a "Row01", "Row02", ... node
// of a list movie by the leaderboard data sources.
//
// cBasicLeaderboardDataRow        the abstract row; rows take no touch (they
//                                 register no touch receiver).
// cBasicLeaderboardDataDefaultRow rank "RankPlate.Rank", name
//                                 "NamePlate.Name", score "Score.Number";
//                                 the rank column can be aligned across rows.
// cPSOnlineLBDataRow              a default row of an online board: keeps
//                                 the row's user; only the player's own row
//                                 is highlighted.
// cMEKOnlineLBDataRow             "Rank", "Name", "Score" and an "Avatar"
//                                 plane; names and pictures follow the
//                                 visibility the user granted.
// cMEKLBPaneRow                   the leaderboard pane's row with the same
//                                 social names.
//
// Row state: 0 unset (after binding), 1 empty, 2 loading, 3 data.
#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIQVTexture.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/InfoPane/LBPaneData.h"
#include "base/ucs2.h"

namespace PlatformLib {
class ScoreboardEntry;
}

class cBasicLeaderboardDataRow : public cBasicGUIComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cBasicLeaderboardDataRow)
public:
    enum eState : int { StateUnset = 0, StateEmpty = 1, StateLoading = 2, StateData = 3 };
    // Scores show millions from this score on.
    static constexpr long long ScoreLimit = 1000000000LL;

    cBasicLeaderboardDataRow();

    // Sets the active flag and shows the row node.
    void Activate() override;
    void Deactivate() override { m_Flags &= ~FlagActive; }
    // Clears the active flag and hides a visible row node.
    void Deactivated() override;
    // Binds the row node; with no node every node of the row is let go. The
    // state becomes unset either way.
    void SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node) override;
    using cBasicGUIComponent::SetNode;

    // The scoreboard entry (or none) at the list's data index on the board;
    // the list's focus and whether the board is loading.
    virtual void SetData(const PlatformLib::ScoreboardEntry* entry, int index, int scoreboardId, bool focused,
                         bool loading) = 0;
    // The user-data form: avatar and social names from the user's record
    // (rows without pictures ignore it).
    virtual void SetData(const PlatformLib::OnlineID&, const PlatformLib::RCOReference<PlatformLib::DataBuffer>&) {}
    virtual void SetRowData(int rank, const Qv::PureUcs2& name, long long score) = 0;
    virtual void SetEmpty() = 0;
    virtual void SetFocused(bool focused) = 0;
    virtual void UpdateClipArea(const cGUIQVMovieNodeOwner& clip) = 0;
    // The width of "000." in the rank font.
    virtual float GetMinRankWidth() = 0;
    // The laid-out width of the rank text (0 while the rank is hidden).
    virtual float GetRankWidth() const = 0;
    virtual void SetRankWidth(float width) = 0;
    // The row's user; rows that keep none answer the empty id.
    virtual PlatformLib::OnlineID GetOnlineID() const { return PlatformLib::OnlineID(); }

    int GetState() const { return m_State; }
    Qv::PureUcs2 GetRankText() const { return m_RankText.view(); }
    Qv::PureUcs2 GetNameText() const { return m_NameText.view(); }
    Qv::PureUcs2 GetScoreText() const { return m_ScoreText.view(); }
    bool IsHighlighted() const { return m_Highlighted; }

protected:
    virtual void ReleaseNodes() = 0;
    // "%n." from rank 1 on, else empty.
    static void RankText(int rank, Qv::EmbeddedUcs2<16>& out);
    // The score as the lists show it (millions from the limit on).
    static void ScoreText(long long score, int capacity, Qv::EmbeddedUcs2<48>& out);
    // The width of a text laid out in the node's font and box (2, 4).
    static float MeasureText(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    // The width of "000." in the rank node's font; the rank text's width
    // while the rank node is shown (else 0).
    static float MinRankWidth(const cGUIQVMovieNodeOwner& rank);
    float RankWidth(const cGUIQVMovieNodeOwner& rank) const;
    // Writes a text into a node scaled to fit (nothing for an unbound node).
    static void WriteScaled(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    // Writes a player name fitted into the node (2, 4; node width; 12.0).
    static void WritePlayerName(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);

    int m_State = StateUnset;
    bool m_Highlighted = false;
    Qv::EmbeddedUcs2<16> m_RankText;
    Qv::EmbeddedUcs2<64> m_NameText;
    Qv::EmbeddedUcs2<48> m_ScoreText;
};

class cBasicLeaderboardDataDefaultRow : public cBasicLeaderboardDataRow {
    RTI_DECLARE_CLASS(cBasicLeaderboardDataDefaultRow)
public:
    // A gap between the rank column and the names.
    static constexpr float NameGap = 0.05f;

    cBasicLeaderboardDataDefaultRow() = default;

    void SetupNodes() override;
    // The default row keeps no user and fills from no entry: a list naming it
    // for an online board shows it empty (the data sources refuse that
    // configuration).
    void SetData(const PlatformLib::ScoreboardEntry*, int, int, bool, bool) override { SetEmpty(); }
    void SetRowData(int rank, const Qv::PureUcs2& name, long long score) override;
    void SetEmpty() override;
    void SetFocused(bool focused) override;
    void UpdateClipArea(const cGUIQVMovieNodeOwner& clip) override;
    float GetMinRankWidth() override;
    float GetRankWidth() const override;
    void SetRankWidth(float width) override;

    // The rank's would-be place, "LOADING" and no score.
    void SetLoadingRow(int rank);
    void SetRank(int rank);
    void SetScore(long long score);

    // Where SetRankWidth put the rank and the name (-1 before any).
    float GetRankX() const { return m_RankX; }
    float GetNameX() const { return m_NameX; }
    const cGUIQVMovieNodeOwner& GetRank() const { return m_Rank; }
    const cGUIQVMovieNodeOwner& GetName() const { return m_Name; }
    const cGUIQVMovieNodeOwner& GetScore() const { return m_Score; }
    const cGUIQVMovieNodeOwner& GetBackgroundOn() const { return m_BackgroundOn; }
    const cGUIQVMovieNodeOwner& GetBackgroundOff() const { return m_BackgroundOff; }

protected:
    void ReleaseNodes() override;
    void HideExtras();

    cGUIQVMovieNodeOwner m_BackgroundOn;
    cGUIQVMovieNodeOwner m_BackgroundOff;
    cGUIQVMovieNodeOwner m_Rank;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Score;
    cGUIQVMovieNodeOwner m_Avatar;
    cGUIQVMovieNodeOwner m_MetaTextF;
    cGUIQVMovieNodeOwner m_MetaFlagF;
    cGUIQVMovieNodeOwner m_MetaTextB;
    cGUIQVMovieNodeOwner m_MetaFlagB;
    float m_RankX = -1.0f;
    float m_NameX = -1.0f;
};

class cPSOnlineLBDataRow : public cBasicLeaderboardDataDefaultRow {
    RTI_DECLARE_CLASS(cPSOnlineLBDataRow)
public:
    cPSOnlineLBDataRow();

    // No entry or loading: the would-be rank and "LOADING". Otherwise the
    // entry, highlighted exactly when it is the signed-in player's.
    void SetData(const PlatformLib::ScoreboardEntry* entry, int index, int scoreboardId, bool focused,
                 bool loading) override;
    using cBasicLeaderboardDataDefaultRow::SetData;
    void SetEmpty() override;
    // The entry's user; nobody (id -1) while the row shows no entry.
    PlatformLib::OnlineID GetOnlineID() const override;

private:
    // Without a user the row holds no text of "nobody": rows change their
    // entries every frame while a list slides, and keep no storage for it.
    void ForgetUser();

    PlatformLib::OnlineID m_User;
    bool m_HasUser = false;
};

class cMEKOnlineLBDataRow : public cBasicLeaderboardDataRow {
    RTI_DECLARE_CLASS(cMEKOnlineLBDataRow)
public:
    cMEKOnlineLBDataRow() = default;
    ~cMEKOnlineLBDataRow() override;

    void SetupNodes() override;
    void Update(float) override {}
    void SetData(const PlatformLib::ScoreboardEntry* entry, int index, int scoreboardId, bool focused,
                 bool loading) override;
    void SetData(const PlatformLib::OnlineID& user,
                 const PlatformLib::RCOReference<PlatformLib::DataBuffer>& extraData) override;
    void SetRowData(int rank, const Qv::PureUcs2& name, long long score) override;
    void SetEmpty() override;
    void SetFocused(bool focused) override;
    void UpdateClipArea(const cGUIQVMovieNodeOwner& clip) override;
    float GetMinRankWidth() override;
    float GetRankWidth() const override;
    // Product lists align no rank column.
    void SetRankWidth(float) override {}

    // Whether the level of a user's record grants the user's name or picture
    // to the player: 0 never, 2 always, 1 for the player and social friends.
    static bool CheckFBLevel(int level, const PlatformLib::OnlineID& user);

    // The user whose picture the avatar shows (empty id: none).
    const PlatformLib::OnlineID& GetAvatarUser() const { return m_AvatarUser; }
    bool IsAvatarShown() const { return m_AvatarShown; }
    const cGUIQVMovieNodeOwner& GetAvatar() const { return m_Avatar; }
    const cGUIQVMovieNodeOwner& GetName() const { return m_Name; }

private:
    void ReleaseNodes() override;
    void ShowAvatarOf(const PlatformLib::OnlineID& user);

    cGUIQVMovieNodeOwner m_BackgroundOn;
    cGUIQVMovieNodeOwner m_BackgroundOff;
    cGUIQVMovieNodeOwner m_Rank;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Score;
    cGUIQVMovieNodeOwner m_Avatar;
    cGUIQVTexture m_AvatarTexture;
    PlatformLib::OnlineID m_AvatarUser;
    bool m_AvatarShown = false;
};

class cMEKLBPaneRow : public cLBPaneDefaultRow {
    RTI_DECLARE_CLASS(cMEKLBPaneRow)
public:
    cMEKLBPaneRow() = default;

    // Loading, no entry, the player's own entry (the social name where the
    // player's statistics show it), a friend's or a stranger's entry (the
    // record's name as its visibility allows).
    void SetData(LBPaneData::sEntry* entry, int index, int scoreboardId, bool focused, bool loading) override;
};
