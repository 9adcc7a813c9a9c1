#pragma once
// The product's single-game result ("ResultScreen", and "ResultScreenEggs"
// when the tables' unlock progress is on). The game object hands over the
// finish-game process and the table and activates the screen with 128. The
// screen shows the game's score and why it did not count, and once the
// process has finished (and no token award runs) reveals as timed events:
// the player's best on each of the three base tables, their sum, the super
// score in whole millions (the digit row), and on the egg variant the
// table's unlock progress, the egg cracking and the reward layer last.
// Restart, leaderboards, a social post and home follow; a good game may ask
// for a store rating.
//
// Animation is counted in GUI frames (45 between two events). Main thread
// only.
#include "base/qvtypes.h"
#include "base/random.h"
#include "base/ucs2.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/MEK/KOREggUnlockEvent.h"
#include "TOV_GUI/Screens/MEK/SLFScoreCounter.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"

class cButtonSetButton;
class cMenuButtonComponent;
class cGUIMsgBoxProcess;
class cKOREggUnlockProgressMetaGame;
class cSimpleLabelComponent;
class cZoruzozFBPublishProcess;
class cZoruzozFinishSingleGameProcess;
struct TableInfo;

class cKORSingleResultScreen : public cDelayedActivationScreen, public cSingleResultScreenOwner {
    RTI_DECLARE_CLASS(cKORSingleResultScreen)
public:
    static constexpr int NewResult = 128;
    static constexpr int ComponentCount = 22;
    static constexpr int RowCount = 3;
    static constexpr int EggTextCount = 3;
    static constexpr int KeyCapacity = 48;
    enum eShare { ShareNone = -1, SharePlain = 0, ShareBest = 1, ShareFriendsFirst = 2 };
    enum eComponent {
        Score = 0,
        DisabledMsg = 1,
        OfflineText = 4,
        LeftSum = 5,
        LeftGlobal = 6,
        RightProScore = 7,
        FriendsProScore = 8,
        TablesPlayed = 9,
        TeamScore = 10,
        RestartButton = 16,
        LeaderboardsButton = 17,
        SocialButton = 18,
        HomeButton = 19,
        ButtonArea = 21
    };

    // The context ids of the rows and their icons.
    static const int tableCtxIDList[RowCount];
    static const char* const tableTextureList[RowCount];

    cKORSingleResultScreen();
    ~cKORSingleResultScreen() override;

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
    void SetButtons();
    void RefreshFacebookButton();
    void SetupRateUs();
    void OnRateOK(cGUIMsgBoxProcess* box);
    void OnRateLater(cGUIMsgBoxProcess* box);
    void PublishToFacebook();
    void SigninCB_Leaderboard(bool signedIn);
    void OnFBSigninStateChanged(int state);
    void OnFBFriendsChanged(int) {}
    // Pins the panel's two resolution markers to the screen's corners.
    void OnResolutionChanged() override;

    // Whether the game put the player first among friends on the board.
    static bool CheckNewPosOnLB(int board, Qv::s64 score, Qv::s64 best);
    // The rate-us decision: the percentage of the best and whether the
    // prompt opens.
    struct sRateUs {
        float m_Percent = 0.0f;
        bool m_Open = false;
    };
    static sRateUs RateUsFor(Qv::s64 score, Qv::s64 best, Qv::u64 startedGames, int threshold, float percentThreshold,
                             bool ratedThisVersion, bool fresh);
    // The body variant (1-based) of a share kind drawn from the generator:
    // 1..6 for a new best, 1..3 for first among friends, 1 otherwise.
    static int ShareVariant(int kind, Qv::FastRandom& random);
    // The fraction of the egg progress bar; empty for no progress, full for
    // progress over a target of 0.
    static float EggFraction(Qv::s64 progress, Qv::s64 target);

    // Where the egg variant finds the played table's unlock meta game (the
    // running one unless set; tests set their own).
    using EggGameFinder = cKOREggUnlockProgressMetaGame* (*)();
    static void SetEggGameFinder(EggGameFinder finder) { s_FindEggGame = finder; }
    // Whether the egg blocks run without a movie (tests of the sequence).
    static void SetEggBlocksWithoutMovie(bool on) { s_EggWithoutMovie = on; }

    int GetShareKind() const { return m_ShareKind; }
    Qv::s64 GetShareScore() const { return m_ShareScore; }
    int GetSetupPhase() const { return m_SetupPhase; }
    cResultEventHandler& GetEvents() { return m_Events; }
    cSLFSupScoreCountEvent& GetSuperScoreEvent() { return m_SuperScoreEvent; }
    cKOREggUnlockEvent& GetEggEvent() { return m_EggEvent; }
    // The string-table key a label or an egg text shows last ("" for none).
    Qv::PureString GetLabelKey(int id) const;
    Qv::PureString GetEggTextKey(int index) const;
    Qv::PureUcs2 GetLabelText(int id) const;
    // The title and body keys of the last share.
    Qv::PureString GetShareTitleKey() const { return m_ShareTitle.view(); }
    Qv::PureString GetShareBodyKey() const { return m_ShareBody.view(); }
    // Whether the last activation opened the rate prompt.
    bool DidOpenRateUs() const { return m_RateUsOpened; }
    cButtonSetButton* GetButton(int id) const { return id >= 0 && id < ComponentCount ? m_Buttons[id] : nullptr; }
    cMenuButtonComponent* GetSocialButton() const { return m_SocialButton; }
    cSimpleLabelComponent* GetLabel(int id) const { return id >= 0 && id < ComponentCount ? m_Labels[id] : nullptr; }
    // Whether a social login started here is still awaited.
    bool IsAwaitingLogin() const { return m_LoginProcess.Get() != nullptr; }

    int m_ShowTop = 2;

private:
    struct sTableRow {
        cGUIQVMovieNodeOwner m_Icon;
        cGUIQVMovieNodeOwner m_Name;
        cGUIQVMovieNodeOwner m_Score;
        cGUIQVTexture m_Texture;
    };
    struct sRightIcon {
        cGUIQVMovieNodeOwner m_Node;
        cGUIQVTexture m_Texture;
    };

    void ShowLabel(int id, const Qv::PureUcs2& text, const char* key);
    // A label's node is shown while the label is active and has a text.
    void ApplyLabelVisibility(int id);
    void ShowSocialResult();
    void StartSocialLogin();
    void PollSocialProcesses();
    void SetNodeText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    void SetEggText(int index, const char* key, const Qv::PureUcs2& text);
    void SetupEggBlock();
    void QueueEggEvents();
    cKOREggUnlockProgressMetaGame* FindEggGame() const;
    bool HasEggNode() const;
    bool IsQueueRunning() const;
    void SkipAll();
    void Restart();
    void OpenLeaderboards(bool withSound);
    void BindUnder(cGUIQVMovieNodeOwner& owner, const Qv::PureString& path);
    void ReleaseIcons();

    int m_ShareKind = ShareNone;
    int m_ShareTable = -1;
    Qv::s64 m_ShareScore = 0;
    int m_SetupPhase = 0;
    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_LoggedIn;
    cGUIQVMovieNodeOwner m_LoggedOut;
    // "RightPanelLoggedIn.Captions": what each of the right panel's figures
    // that come and go with the sign-in is.
    cGUIQVMovieNodeOwner m_RightCaptions;
    // "RightPanelLoggedIn.TeamScoreCaption", shown with the team total.
    cGUIQVMovieNodeOwner m_TeamCaption;
    sTableRow m_Rows[RowCount];
    cGUIQVMovieNodeOwner m_PanelAnim;
    cGUIQVMovieNodeOwner m_ButtonsAnim;
    cGUIQVMovieNodeOwner m_TableAnim;
    cGUIQVMovieNodeOwner m_EggAnim;
    cGUIQVMovieNodeOwner m_EggProgressAnim;
    cGUIQVMovieNodeOwner m_EggProgressText;
    cGUIQVMovieNodeOwner m_EggProgress;
    cGUIQVMovieNodeOwner m_EggTexts[EggTextCount];
    int m_TouchId = -1;
    cKOREggUnlockEvent m_EggEvent;
    cResultEventHandler m_Events;
    cGUIQVMovieNodeOwner m_ClubBasePos;
    cSLFSupScoreCountEvent m_SuperScoreEvent;
    cGUIQVMovieNodeOwner m_LeftSum;
    sRightIcon m_RightIcons[RowCount];
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> m_Process;
    TableInfo* m_Table = nullptr;
    tSingleResultScreenInterface<cKORSingleResultScreen> m_Interface{this};
    PlatformLib::PPtr<cFacebookLoginResult> m_LoginProcess;
    PlatformLib::PPtr<cZoruzozFBPublishProcess> m_PublishProcess;
    PlatformLib::EventHandler<void(int)> m_SigninHandler;
    PlatformLib::EventHandler<void(int)> m_FriendsHandler;
    cMenuButtonComponent* m_SocialButton = nullptr;

    cSimpleLabelComponent* m_Labels[ComponentCount] = {};
    cButtonSetButton* m_Buttons[ComponentCount] = {};
    Qv::EmbeddedString<KeyCapacity> m_LabelKeys[ComponentCount];
    Qv::Ucs2 m_LabelTexts[ComponentCount];
    Qv::EmbeddedString<KeyCapacity> m_EggKeys[EggTextCount];
    Qv::EmbeddedString<KeyCapacity> m_ShareTitle;
    Qv::EmbeddedString<KeyCapacity> m_ShareBody;
    bool m_RateUsOpened = false;
    int m_DeactivationParam = -1;
    GUI::cGUILayoutLinear* m_Layout = nullptr;

    static inline EggGameFinder s_FindEggGame = nullptr;
    static inline bool s_EggWithoutMovie = false;
};
