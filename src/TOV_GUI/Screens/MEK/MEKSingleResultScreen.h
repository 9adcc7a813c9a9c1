#pragma once
// The lean single-game result of the reused screen set, which the GUI
// configuration may bind to "ResultScreen" or "ResultScreenEggs" in place of
// the product's own result screen. It shows the game's score and its record
// or disabled message and, for a player connected to the social network,
// the friends' board of the table (or of the super score when the game did
// not move the player on the table's board) with the player's row climbing
// to its new place. Restart, leaderboards, the social connect or post and
// home; a good game may ask for a store rating (never on a television).
//
// The game object hands over the finish-game process through the result
// interface and activates the screen with 128; the climb is queued once the
// process has finished. Main thread only.
#include "base/qvtypes.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIListBox.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"

class cButtonSetButton;
class cFacebookLoginResult;
class cFacebookPublishProcess;
class cGUIListBox;
class cGUIMsgBoxProcess;
class cMenuButtonComponent;
class cSimpleLabelComponent;
class cZoruzozFinishSingleGameProcess;
class SingleResultLBDesc;
struct TableInfo;
namespace GUI {
class cGUILayoutLinear;
}

// What the two reused result screens share: the record message, the list
// box's settings, the friends' boards, the share and the rating.
namespace MEKResult {

// Share kinds (as the product's result screen has them).
enum eShare { ShareNone = -1, SharePlain = 0, ShareBest = 1, ShareFriendsFirst = 2 };

// The record or disabled message's key by disabled reason and record kind
// (null: nothing to say).
const char* RecordKey(int reason, int recordKind);

// The list box's settings: confirm 0, previous 7, next 4, no wrap, not
// animated, the cursor only when focused, thresholds 2 and -1.
cGUIListBox::sDescriptor ListDescriptor();

// The share of a finished game: nothing for a disabled score, else the plain
// score, a new best, or first among the friends on the table's board; the
// score shared is the game's.
void ShareOf(const cZoruzozFinishSingleGameProcess& process, const TableInfo* table, int& kind, Qv::s64& score);

// The friends' list for a finished game: a legal game on a sound profile
// checks the table's board and, when the player does not climb there, the
// super-score board; anything else only shows the table's board. True when
// the player's row climbs.
bool CheckBoards(SingleResultLBDesc& description, const cZoruzozFinishSingleGameProcess* process,
                 const TableInfo* table);

// Whether the player is connected to the social network (has a user id).
bool IsSocialConnected();

// The rate prompt's decision for an activation (a fresh one counts the
// result screens and writes the profile); fires the prompt's event when it
// opens. Never on a television when tvMatters.
bool RateUsOpens(const cZoruzozFinishSingleGameProcess* process, bool fresh, bool tvMatters);
// Opening the store page and remembering the version rated; the later
// answer's event.
void RateOK(const cZoruzozFinishSingleGameProcess* process);
void RateLater(const cZoruzozFinishSingleGameProcess* process);

// Starts the post of the share kind (an unknown kind posts as plain) and
// names its title and body keys.
PlatformLib::PPtr<cFacebookPublishProcess> Publish(int& kind, int table, Qv::s64 score,
                                                   Qv::EmbeddedString<48>& titleKey,
                                                   Qv::EmbeddedString<48>& bodyKey);

} // namespace MEKResult

class cMEKSingleResultScreen : public cDelayedActivationScreen, public cSingleResultScreenOwner {
    RTI_DECLARE_CLASS(cMEKSingleResultScreen)
public:
    static constexpr int NewResult = 128;
    static constexpr int ComponentCount = 20;
    static constexpr int KeyCapacity = 48;
    enum eComponent {
        Score = 0,
        DisabledMsg = 1,
        DisabledLB = 4,
        SuperScoreBoxText = 10,
        RestartButton = 11,
        LeaderboardsButton = 12,
        SocialButton = 13,
        HomeButton = 14,
        SignInButton = 16,
        ListBox = 17,
        ButtonArea = 18
    };

    cMEKSingleResultScreen();
    ~cMEKSingleResultScreen() override;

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
    cGUIListBox* GetListBox() const { return m_ListBox; }
    // The string-table key a label shows last ("" for none or a text of its
    // own) and whether it shows in its selection colour.
    Qv::PureString GetLabelKey(int id) const;
    bool IsLabelSelected(int id) const { return id >= 0 && id < ComponentCount && m_Selected[id]; }
    // Whether the friends' list is shown: it has rows and is not held back
    // for the social connection.
    bool IsListShown() const;
    // The social button's caption key ("" while it is not offered).
    Qv::PureString GetSocialCaption() const { return m_SocialCaption.view(); }
    bool IsSocialOffered() const { return m_SocialOffered; }
    bool DidOpenRateUs() const { return m_RateUsOpened; }
    cButtonSetButton* GetButton(int id) const { return id >= 0 && id < ComponentCount ? m_Buttons[id] : nullptr; }
    const PlatformLib::PPtr<cFacebookPublishProcess>& GetPublishProcess() const { return m_PublishProcess; }
    const PlatformLib::PPtr<cFacebookLoginResult>& GetLoginProcess() const { return m_LoginProcess; }

    int m_ShowTop = 2;

private:
    void ShowKey(int id, const char* key, bool selected = false);
    void ShowText(int id, const Qv::PureUcs2& text, const char* key, bool selected = false);
    bool IsQueueRunning() const;
    void SkipAll();
    void OpenLeaderboards(bool withSound);
    void ConnectOrShare();
    void PollProcesses();
    void ShowListNode();

    cButtonSetButton* m_SignIn = nullptr;
    Qv::SharedPointer<SingleResultLBDesc> m_Description;
    cGUIListBox* m_ListBox = nullptr;
    int m_ShareKind = MEKResult::ShareNone;
    int m_ShareTable = -1;
    Qv::s64 m_ShareScore = 0;
    int m_SetupPhase = 0;
    cGUIQVMovieNodeOwner m_PanelAnim;
    cGUIQVMovieNodeOwner m_ButtonsAnim;
    int m_TouchId = -1;
    cButtonLayer::cButtonSet m_OwnButtonSet;
    cResultEventHandler m_Events;
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> m_Process;
    TableInfo* m_Table = nullptr;
    tSingleResultScreenInterface<cMEKSingleResultScreen> m_Interface{this};
    PlatformLib::PPtr<cFacebookLoginResult> m_LoginProcess;
    PlatformLib::PPtr<cFacebookPublishProcess> m_PublishProcess;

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
    GUI::cGUILayoutLinear* m_Layout = nullptr;
    PlatformLib::EventHandler<void(int)> m_SignInHandler;
    PlatformLib::EventHandler<void(int)> m_FriendsHandler;
};
