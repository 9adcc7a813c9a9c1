#pragma once
// The detailed single-game result of the reused screen set, which the GUI
// configuration may bind to "ResultScreen" or "ResultScreenEggs". Besides the
// game's score, its record or disabled message and the friends' board, it
// counts up line by line how the super score is made: the table's best, the
// other tables, their sum and the super score; with the friends' data
// validated also the super score again, the friends' total, the pieces and
// the team ("wizard") score. The trophies the game unlocked follow as flips,
// each taken out of the game object's pending list so that the main menu
// does not flip it again. Restart, the social connect or post and home; a
// good game may ask for a store rating.
//
// The game object hands over the finish-game process through the result
// interface and activates the screen with 128; the lines are queued once the
// process has finished. Main thread only.
#include <memory>

#include "TOV_GUI/Screens/MEK/MEKSingleResultScreen.h"
#include "GUI/GUIQVTexture.h"

class cMEKDetailedSingleResultScreen : public cDelayedActivationScreen, public cSingleResultScreenOwner {
    RTI_DECLARE_CLASS(cMEKDetailedSingleResultScreen)
public:
    static constexpr int NewResult = 128;
    static constexpr int ComponentCount = 26;
    static constexpr int KeyCapacity = 48;
    static constexpr int MaxTrophies = 5;
    enum eComponent {
        Score = 0,
        DisabledMsg = 1,
        TableName = 2,
        TableTopScore = 3,
        DisabledLB = 4,
        SumScore = 5,
        OtherTables = 6,
        OtherTablesScore = 7,
        SuperScore = 8,
        SuperScoreScore = 9,
        SuperScoreBoxText = 10,
        DisabledWizardScore = 11,
        SuperScore2 = 12,
        SuperScore2Score = 13,
        FriendsSuperScore = 14,
        FriendsSuperScoreScore = 15,
        OwnedTables = 16,
        OwnedTablesScore = 17,
        WizardScore = 18,
        WizardScoreScore = 19,
        RestartButton = 20,
        SocialButton = 22,
        HomeButton = 23,
        ListBox = 25
    };

    cMEKDetailedSingleResultScreen();
    ~cMEKDetailedSingleResultScreen() override;

    cSingleResultScreenInterface& GetResultInterface() override { return m_Interface; }
    void OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table);

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;

    void SetupRows();
    void SetupEvents();
    void SetupLB();
    void SetupText();
    void SetSuperScoreText();
    void SetWizardsScoreText();
    void SetButtons();
    void RefreshFacebookButton();
    void SetupRateUs();
    void OnRateOK(cGUIMsgBoxProcess* box);
    void OnRateLater(cGUIMsgBoxProcess* box);
    void OnRestartTable();
    void PublishToFacebook();
    void OnFBSigninStateChanged(int state);
    void OnFBFriendsChanged(int version);
    void SigninCB_Leaderboard(bool signedIn);

    int GetShareKind() const { return m_ShareKind; }
    Qv::s64 GetShareScore() const { return m_ShareScore; }
    Qv::PureString GetShareTitleKey() const { return m_ShareTitle.view(); }
    Qv::PureString GetShareBodyKey() const { return m_ShareBody.view(); }
    int GetSetupPhase() const { return m_SetupPhase; }
    cResultEventHandler& GetEvents() { return m_Events; }
    SingleResultLBDesc* GetDescription() const { return m_Description.get(); }
    int GetTrophyCount() const { return m_TrophyCount; }
    const cRSAchiEvent* GetTrophy(int index) const
    {
        return index >= 0 && index < m_TrophyCount ? m_Trophies[index].get() : nullptr;
    }
    Qv::PureString GetLabelKey(int id) const;
    bool IsLabelSelected(int id) const { return id >= 0 && id < ComponentCount && m_Selected[id]; }
    bool IsListShown() const;
    Qv::PureString GetSocialCaption() const { return m_SocialCaption.view(); }
    bool IsSocialOffered() const { return m_SocialOffered; }
    bool DidOpenRateUs() const { return m_RateUsOpened; }
    const PlatformLib::PPtr<cFacebookPublishProcess>& GetPublishProcess() const { return m_PublishProcess; }
    const PlatformLib::PPtr<cFacebookLoginResult>& GetLoginProcess() const { return m_LoginProcess; }
    cButtonSetButton* GetButton(int id) const { return id >= 0 && id < ComponentCount ? m_Buttons[id] : nullptr; }

    int m_ShowTop = 2;

private:
    void ShowKey(int id, const char* key, bool selected = false);
    void ShowText(int id, const Qv::PureUcs2& text, const char* key, bool selected = false);
    void QueueTrophies();
    void DropTrophies();
    bool IsQueueRunning() const;
    void SkipAll();
    void OpenLeaderboards(bool withSound);
    void ConnectOrShare();
    void PollProcesses();
    void ShowListNode();
    void ReleaseTableIcon();

    Qv::SharedPointer<SingleResultLBDesc> m_Description;
    cGUIListBox* m_ListBox = nullptr;
    int m_ShareKind = MEKResult::ShareNone;
    int m_ShareTable = -1;
    Qv::s64 m_ShareScore = 0;
    int m_SetupPhase = 0;
    cGUIQVMovieNodeOwner m_TableIcon;
    cGUIQVTexture m_TableIconTexture;
    cGUIQVMovieNodeOwner m_PanelAnim;
    cGUIQVMovieNodeOwner m_ButtonsAnim;
    int m_TouchId = -1;
    cButtonLayer::cButtonSet m_OwnButtonSet;
    cResultEventHandler m_Events;
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> m_Process;
    TableInfo* m_Table = nullptr;
    tSingleResultScreenInterface<cMEKDetailedSingleResultScreen> m_Interface{this};
    PlatformLib::PPtr<cFacebookLoginResult> m_LoginProcess;
    PlatformLib::PPtr<cFacebookPublishProcess> m_PublishProcess;
    std::unique_ptr<cRSAchiEvent> m_Trophies[MaxTrophies];
    int m_TrophyCount = 0;

    cSimpleLabelComponent* m_Labels[ComponentCount] = {};
    cButtonSetButton* m_Buttons[ComponentCount] = {};
    cMenuButtonComponent* m_Social = nullptr;
    Qv::EmbeddedString<KeyCapacity> m_Keys[ComponentCount];
    bool m_Selected[ComponentCount] = {};
    Qv::EmbeddedString<KeyCapacity> m_SocialCaption;
    Qv::EmbeddedString<KeyCapacity> m_ShareTitle;
    Qv::EmbeddedString<KeyCapacity> m_ShareBody;
    bool m_SocialOffered = false;
    bool m_ListHidden = false;
    bool m_RateUsOpened = false;
    int m_DeactivationParam = -1;
    PlatformLib::EventHandler<void(int)> m_SignInHandler;
    PlatformLib::EventHandler<void(int)> m_FriendsHandler;
};
