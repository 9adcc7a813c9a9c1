#pragma once
// The leaderboard screen's categories: each fills the rows of one list box
// with one leaderboard of the selected table (its top scores, the scores
// around the player or the friends' scores).
//
// cBasicLeaderboardData   the list box's row handler: one row component of
//                         the configured row class per "Row01", "Row02", ...
//                         node of the list movie, the rank column's width,
//                         the empty text.
// cOnlineHighscoreData    the rows of a scoreboard viewer; which board the
//                         selected table gives ("Type", "LBID",
//                         "Superscore", "Wizardscore"); selects the
//                         player's own row once it is loaded.
// cMEKOnlineHighscoreData an overlay that invites the player to connect a
//                         social-network account while the friends filter
//                         has no social login to show friends from.
//
// The data version (m_DataVersion) makes the list box redraw; the reset
// counter (m_DataIdentity) sends it back to the first row.
#include "GUI/Components/GUIListBox.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/ucs2.h"

class cBasicLeaderboardDataRow;
class cLBScreen;
class cMenuButtonComponent;
class cZoruzozScoreboardViewerBase;

class cBasicLeaderboardData : public cGUIListBox::cHandlerInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cBasicLeaderboardData)
public:
    static constexpr int NoFocus = -1;

    cBasicLeaderboardData();
    ~cBasicLeaderboardData() override;

    // --- the list box's row handler
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                       cGUIQVMovieNodeOwner* owner) override;
    void PostUpdate() override;
    void SetFocused(GUI::cGUIComponentGroup* rows, int row, int item) override;

    // --- the screen's side
    virtual void OnPostSerialize() {}
    virtual void Activate(int) {}
    // Once per frame; the loading countdown.
    virtual int Update() { return 0; }
    virtual void Enable() {}
    virtual void Disable() {}
    virtual void Refresh() {}
    virtual void OnTableChanged(int tableId, int tableIndex) = 0;
    virtual bool IsVisible() const { return true; }
    virtual Qv::PureUcs2 GetName() const = 0;
    virtual Qv::PureUcs2 GetEmptyText() const = 0;
    virtual bool HasFilters() const { return true; }
    virtual void SetFilter(int) {}
    virtual void UpdateClipArea();
    // The slot's connect overlay and its button (the base hides both).
    virtual void SetFBOverlay(cGUIQVMovieNodeOwner& overlay, cMenuButtonComponent* button);
    // False when the configuration cannot fill rows (the screen leaves the
    // category out).
    virtual bool IsUsable() const { return m_RowClass != nullptr; }

    void SetOwner(cLBScreen* owner) { m_Owner = owner; }
    cLBScreen* GetOwner() const { return m_Owner; }
    void SetListBox(cGUIListBox* listBox) { m_ListBox = listBox; }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    // The row class named by "DataRow" (null when it names none that fills
    // from entries).
    cClassRTIBase* GetRowClass() const { return m_RowClass; }
    int GetRowCount() const { return m_Rows.getCount(); }
    cBasicLeaderboardDataRow* GetRow(int index) const { return m_Rows[index]; }
    int GetFocusedRow() const { return m_FocusedRow; }
    float GetRankWidth() const { return m_RankWidth; }
    const cGUIQVMovieNodeOwner& GetEmptyTextNode() const { return m_EmptyText; }
    // The text the empty-text node was given last (empty while hidden).
    Qv::PureUcs2 GetShownEmptyText() const { return m_ShownEmptyText.view(); }
    bool IsEmptyTextShown() const { return m_EmptyTextShown; }

protected:
    void ShowEmptyText(const Qv::PureUcs2& text, bool scaled);
    void HideEmptyText();
    void SetDataRow(const Qv::String& name);

    Qv::DynamicArray<cBasicLeaderboardDataRow*> m_Rows;
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_EmptyText;
    int m_FocusedRow = NoFocus;
    cGUIListBox* m_ListBox = nullptr;
    cClassRTIBase* m_RowClass = nullptr;
    Qv::String m_RowClassName;
    float m_RankWidth = -1.0f;
    cLBScreen* m_Owner = nullptr;
    Qv::EmbeddedUcs2<128> m_ShownEmptyText;
    bool m_EmptyTextShown = false;
};

class cOnlineHighscoreData : public cBasicLeaderboardData {
    RTI_DECLARE_CLASS(cOnlineHighscoreData)
public:
    static constexpr int ViewerRows = 100;
    static constexpr int LoadingFrames = 2;

    cOnlineHighscoreData();
    ~cOnlineHighscoreData() override;

    int GetDataSize() override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;

    void OnPostSerialize() override;
    void Activate(int param) override;
    int Update() override;
    void Enable() override;
    void Disable() override { m_Enabled = false; }
    void Refresh() override;
    void OnTableChanged(int tableId, int tableIndex) override;
    bool IsVisible() const override { return m_TypeValid; }
    Qv::PureUcs2 GetName() const override;
    Qv::PureUcs2 GetEmptyText() const override;
    void SetFilter(int filter) override;
    virtual void SetScoreboardID(int id);
    virtual void SetMyCountry(bool mine);
    bool IsUsable() const override;

    // --- configuration setters
    void SetSuperscore(bool on);
    void SetWizardscore(bool on);

    // --- state
    cZoruzozScoreboardViewerBase* GetViewer() const { return m_Viewer.Get(); }
    int GetFilter() const { return m_Filter; }
    int GetScoreboardID() const { return m_ScoreboardID; }
    int GetLeaderboardID() const { return m_LeaderboardID; }
    int GetType() const { return m_Type; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsOwnRowPending() const { return m_OwnRowPending; }
    int GetLoadingCountdown() const { return m_LoadingCountdown; }
    Qv::PureString GetNameKey() const { return m_NameKey.view(); }
    // The focused row's user asked for by the last confirm (none before).
    const PlatformLib::OnlineID& GetAskedOnlineID() const { return m_AskedOnlineID; }

protected:
    // The list box, when there is one, goes to its first row.
    void Rewind();
    // The configured type is one a board can be chosen by.
    bool TypeAllowed(int tableId) const;

    PlatformLib::PPtr<cZoruzozScoreboardViewerBase> m_Viewer;
    int m_Filter = -1;
    int m_ScoreboardID = -1;
    bool m_MyCountry = false;
    bool m_Enabled = false;
    // The viewer's version the rows were last drawn for.
    int m_ViewerVersion = -1;
    Qv::u8 m_LoadingCountdown = 0;
    bool m_OwnRowPending = false;
    bool m_NoOwnRowSelection = false;
    bool m_TypeValid = true;
    bool m_TypeLogged = false;
    Qv::s8 m_Type = -1;
    int m_LeaderboardID = -1;
    Qv::String m_NameKeyText;
    Qv::EmbeddedString<64> m_NameKey;
    PlatformLib::OnlineID m_AskedOnlineID;
};

class cMEKOnlineHighscoreData : public cOnlineHighscoreData {
    RTI_DECLARE_CLASS(cMEKOnlineHighscoreData)
public:
    cMEKOnlineHighscoreData();
    ~cMEKOnlineHighscoreData() override;

    int GetDataSize() override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused) override;
    void PreUpdate() override { CheckFBOverlay(); }
    void PostUpdate() override;

    void Enable() override;
    void Disable() override;
    void SetFilter(int filter) override;
    void UpdateClipArea() override;
    void SetFBOverlay(cGUIQVMovieNodeOwner& overlay, cMenuButtonComponent* button) override;

    // The overlay shows exactly with the friends filter, no social login, a
    // signed-in player and a device that is no TV.
    void CheckFBOverlay();
    bool IsOverlayActive() const { return m_OverlayActive; }
    const cGUIQVMovieNodeOwner& GetOverlay() const { return m_Overlay; }

    void OnFriendsChanged(int);
    void OnSignInStateChanged(int);

private:
    void ActivateOverlay();
    void DeactivateOverlay();

    bool m_OverlayActive = false;
    cMenuButtonComponent* m_ConnectButton = nullptr;
    cGUIQVMovieNodeOwner m_Overlay;
    PlatformLib::EventHandler<void(int)> m_SignInHandler;
    PlatformLib::EventHandler<void(int)> m_FriendsHandler;
};
