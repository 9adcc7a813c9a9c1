#pragma once
// cLBPane: the info pane with a short leaderboard of the active table as a
// scrolling list of rows (rank, name, score).
//
// "Type" 0 (online): the friends' leaderboard of the table's leaderboard
// from the friends' leaderboard cache; with too few friends' entries the
// global top ten from the game server (unless "UseOnlyFriendsScore"). A
// message line ("OfflineText") tells why nothing is shown, and an overlay
// ("FacebookOverlay", with "ConnectBtn") offers the social-network login.
// Processing states:
//   0 nothing requested, 1 waiting for the friends' node, 2 top ten to ask,
//   3 waiting for the top ten, 254 just built, 255 shown, 128 offline,
//   512 the table's leaderboard is not there yet (coming soon).
// "Type" 1 (local): the table's local high scores of the player profile,
// rebuilt on table change, activation, profile change and every game end.
//
// A "Type" other than 0 and 1, a "SubType" other than 0 to 2, or a list
// movie with rows but no known "DataRow" class leaves the pane without
// pages (never valid), with one log line.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/LBPaneData.h"
#include "base/sharedobject.h"

class cGUIListBox;
class cGetHighScoresProcess;
class cMenuButtonComponent;
class FriendsLBNode;
class cObjectPtr;

class cLBPane : public cInfoPane {
    RTI_DECLARE_CLASS(cLBPane)
public:
    enum eType : int { TypeOnline = 0, TypeLocal = 1 };
    enum eState : int {
        StateRequest = 0,
        StateWaitFriends = 1,
        StateAskServer = 2,
        StateWaitServer = 3,
        StateOffline = 128,
        StateJustShown = 254,
        StateShown = 255,
        StateComingSoon = 512,
    };
    enum eComponent : int { ComponentList = 0, ComponentConnect = 1 };
    static constexpr int HeaderCapacity = 128;
    // The top ten asked for when the friends are too few.
    static constexpr int TopCount = 10;

    cLBPane();
    ~cLBPane() override;

    // --- screen handler and pane
    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void Deactivate(int flags) override;
    void Activated() override;
    void OnPreRender() override;
    void OnComponentEvent(int event, int id) override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qv::PureUcs2 GetHeaderText() override { return m_Header.view(); }
    bool HasIconOverride() const override { return !m_Icon.isEmpty() || m_FixedTable != -1; }
    void GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list) override;
    bool IsDataValid() override { return m_ConfigValid && cInfoPane::IsDataValid(); }

    // --- the pane's own steps
    // The list box selects the player's own entry (or the first with force).
    void SetSelection(bool force);
    // The message line for the state (and the connect overlay).
    void SetInfoText();
    // The local list's message line: "LBNOTRANKEDYET" for an empty list.
    void SetLocalHSInfoText();
    // The header: the "Header" text, with " (<friends>)" while friends are
    // shown on an online pane.
    void SetHeaderText();
    // Back to state 0 with no list.
    void Reset();
    // A new table: reset, then its leaderboard id by "SubType".
    void SetViewID(int tableId, int tableIndex);
    // Local panes: the entries again for the current table (or any table
    // with force).
    void Refresh(int tableId, bool force);
    void ActivateConnectFacebookOverlay();
    void DeactivateConnectFacebookOverlay();

    // --- events
    void OnFBSigninStateChanged(int state);
    void OnFBFriendsChanged(int);
    void OnFLBNodeChanged(int node);
    void OnNetEvent(int);
    void OnQGSStateChanged(int);
    void OnUserProfileChanged();
    void OnSingleGameEnd(cObjectPtr event);
    void OnHotSeatGameEnd(cObjectPtr event);

    // --- configuration setters
    void SetSuperscore(bool on);
    void SetWizardscore(bool on);
    void SetDataRow(const Qv::String& name);

    // --- state, for the layer's neighbours and tests
    int GetState() const { return m_State; }
    int GetType() const { return m_Type; }
    int GetLeaderboard() const { return m_Leaderboard; }
    int GetCurrentTable() const { return m_CurrentTable; }
    bool IsFriendsShown() const { return m_FriendsShown; }
    bool IsConfigValid() const { return m_ConfigValid; }
    LBPaneData* GetData() const { return m_Data.get(); }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    cMenuButtonComponent* GetConnectButton() const { return m_ConnectButton; }
    const cGUIQVMovieNodeOwner& GetOfflineText() const { return m_OfflineText; }
    const cGUIQVMovieNodeOwner& GetOverlay() const { return m_FacebookOverlay; }
    // The key the message line shows (empty for none).
    Qv::PureString GetInfoKey() const { return m_InfoKey; }
    const PlatformLib::PPtr<cGetHighScoresProcess>& GetQuery() const { return m_Query; }

private:
    bool ScreenActive() const;
    Qv::String ContentRoot() const;
    void CheckConfiguration();
    void ShowLoadingRows();
    void RequestNode();
    void WaitForFriends();
    void LocalSteps(int tableId, int tableIndex);
    void OnlineSteps(bool online, int tableId, int tableIndex);
    void SetLineText(const Qv::PureString& key);

    Qv::SharedPointer<LBPaneData> m_Data;
    Qv::EmbeddedUcs2<HeaderCapacity> m_Header;
    Qv::String m_HeaderKey;
    PlatformLib::PPtr<cGetHighScoresProcess> m_Query;
    Qv::SharedPointer<FriendsLBNode> m_Node;
    float m_DataStamp = 0.0f;
    float m_DataTimeOut = 300.0f;
    int m_State = StateRequest;
    cGUIQVMovieNodeOwner m_OfflineText;
    cGUIQVMovieNodeOwner m_FacebookOverlay;
    cGUIListBox* m_ListBox = nullptr;
    cMenuButtonComponent* m_ConnectButton = nullptr;
    cClassRTIBase* m_RowClass = nullptr;
    Qv::String m_RowClassName;
    int m_Leaderboard = -1;
    int m_CurrentTable = -1;
    int m_Type = TypeOnline;
    Qv::s8 m_SubType = 0;
    bool m_FixedLeaderboard = false;
    bool m_FriendsShown = false;
    bool m_Scrollable = true;
    bool m_UseOnlyFriendsScore = false;
    bool m_Optimized = false;
    Qv::String m_Icon;
    int m_FixedTable = -1;
    Qv::String m_SignInKey;
    Qv::String m_OfflineKey;
    bool m_InfoRefresh = true;
    bool m_ConfigValid = true;
    Qv::String m_InfoKey;

    PlatformLib::EventHandler<void(int)> m_FBStateHandler;
    PlatformLib::EventHandler<void(int)> m_FBFriendsHandler;
    PlatformLib::EventHandler<void(int)> m_NodeHandler;
    PlatformLib::EventHandler<void(int)> m_NetUserHandler;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
    PlatformLib::EventHandler<void(int)> m_QGSHandler;
    PlatformLib::EventHandler<void()> m_ProfileHandler;
    PlatformLib::EventHandler<void(cObjectPtr)> m_SingleEndHandler;
    PlatformLib::EventHandler<void(cObjectPtr)> m_HotSeatEndHandler;
};
