#pragma once
// The single-game result: the game object hands over the end-of-game
// process and the table played and shows the screen with activation 128
// while the table stays loaded behind it. Once the process has finished the
// result is revealed as timed events: the table's best, the other tables'
// total, the sum and the super score count up (and the wizard-score block
// when the wizard score is valid), then the friends' list row climbs when
// the player moved up. Restart, leaderboards, a score post, home and a
// cross-promotion button follow; the 10th, 30th, 50th and 70th finished
// game ask for a store rating.
//
// Keys: ShowTop (2: top entries of the friends' list before the divider),
// UseAutoNav (off on the desktop, which is no television). Main thread only.
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"

class cButtonSetButton;
class cCrossPromotionBase;
class cGUIAreaLayoutComponent;
class cGUIListBox;
class cGUIMsgBoxProcess;
class cSimpleLabelComponent;
class cZoruzozFinishSingleGameProcess;
class SingleResultLBDesc;
struct TableInfo;
namespace GUI {
class cGUILayoutLinear;
}

// What the game object tells a result screen.
class cSingleResultScreenInterface {
public:
    cSingleResultScreenInterface() = default;
    virtual ~cSingleResultScreenInterface() = default;
    cSingleResultScreenInterface(const cSingleResultScreenInterface&) = delete;
    cSingleResultScreenInterface& operator=(const cSingleResultScreenInterface&) = delete;

    virtual void OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table) = 0;
};

template<class T>
class tSingleResultScreenInterface : public cSingleResultScreenInterface {
public:
    explicit tSingleResultScreenInterface(T* owner) : m_Owner(owner) {}
    void OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table) override
    {
        m_Owner->OnGameEnd(process, table);
    }

private:
    T* m_Owner;
};

// A screen handler that takes a game's end: the game object finds the
// interface through it, whichever result screen class the configuration
// binds.
class cSingleResultScreenOwner {
public:
    virtual ~cSingleResultScreenOwner() = default;
    virtual cSingleResultScreenInterface& GetResultInterface() = 0;
};

class cSingleResultScreen : public cDelayedActivationScreen, public cSingleResultScreenOwner {
    RTI_DECLARE_CLASS(cSingleResultScreen)
public:
    enum eComponent {
        ScoreLabel = 0,
        DisabledMsg = 1,
        TableName = 2,
        TableTopScore = 3,
        SumScore = 4,
        OtherTables = 5,
        OtherTablesScore = 6,
        SuperScore = 7,
        SuperScoreScore = 8,
        SuperScore2 = 9,
        SuperScore2Score = 10,
        FriendsSuperScore = 11,
        FriendsSuperScoreScore = 12,
        OwnedTables = 13,
        OwnedTablesScore = 14,
        WizardScore = 15,
        WizardScoreScore = 16,
        ListBoxTitle = 17,
        ListBox = 18,
        SuperScoreBoxText = 19,
        DisabledWizardScore = 20,
        DisabledLB = 21,
        RestartButton = 22,
        LeaderboardsButton = 23,
        FacebookButton = 24,
        HomeButton = 25,
        AreaLayout = 28,
        PromotionButton = 29,
        ComponentCount = 30
    };
    enum eStory { StoryNone = -1, StoryBest = 1, StoryFirstOnTable = 2, StoryFirstOnSuperScore = 3, StoryRecord = 4 };
    enum eRatePrompt { RateNone = 0, RateLater = 1, RateNever = 2 };
    static constexpr int NewResult = 128;
    static constexpr int TitleCapacity = 512;

    cSingleResultScreen();
    ~cSingleResultScreen() override;

    // Keeps the process and the table; the events start over.
    void OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table);
    cSingleResultScreenInterface& GetResultInterface() override { return m_Interface; }
    // The result interface of a screen handler (null for other screens).
    static cSingleResultScreenInterface* InterfaceOf(GUI::cGUIScreenHandler* handler);

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void OnPostInitialize() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnComponentEvent(int event, int id) override;
    void OnGestureEvent(GUI::sGestureData& event) override;

    // The steps, callable on their own.
    void SetupEvents();
    void SetupLB();
    void SetLBText();
    void SetHighscoreText();
    void SetWizardsScoreText();
    void SetSuperScoreText();
    void SetFacebookStoryboard();
    void SetButtons();
    void UpdatePromotionButton();
    void OnRestartTable();
    void OnRateOK(cGUIMsgBoxProcess* box);
    void OnRateLater(cGUIMsgBoxProcess* box);
    void OnRateNever(cGUIMsgBoxProcess* box);
    void SigninCB_Leaderboard(bool signedIn);
    void SigninCB_Facebook(bool signedIn);
    void OnFBPublishFinished();

    // Whether the game made the player first among friends on the board.
    static bool CheckNewPosOnLB(int board, Qv::s64 newValue, Qv::s64 oldValue);
    // The prompt after the finished-game counter went from oldCount to
    // newCount.
    static int RatePromptFor(Qv::s64 oldCount, Qv::s64 newCount);

    int GetStoryKind() const { return m_StoryKind; }
    int GetStoryTable() const { return m_StoryTable; }
    Qv::s64 GetStoryValue() const { return m_StoryValue; }
    bool IsSetupDone() const { return m_SetupDone != 0; }
    cResultEventHandler& GetEvents() { return m_Events; }
    SingleResultLBDesc* GetDescription() const { return m_Description.get(); }
    // The string-table key a label shows last ("" for a text of its own or
    // none); the label's last text.
    Qv::PureString GetShownKey(int id) const;
    Qv::PureUcs2 GetShownText(int id) const;
    // Whether a label shows in its selection colour.
    bool IsShownSelected(int id) const { return id >= 0 && id < ComponentCount && m_Selected[id]; }
    int GetTouchId() const { return m_TouchId; }
    // The promotion the button shows (null when none).
    cCrossPromotionBase* GetPromotion() const { return m_Promotion.get(); }
    cButtonSetButton* GetButton(int id) const { return id >= 0 && id < ComponentCount ? m_Buttons[id] : nullptr; }
    cGUIAreaLayoutComponent* GetAreaLayout() const { return m_AreaLayout; }

    // Where the button looks for a promotion: the cross-promotion manager's
    // active one unless set (tests set their own).
    using PromotionFinder = Qv::SharedPointer<cCrossPromotionBase> (*)();
    static void SetPromotionFinder(PromotionFinder finder) { s_FindPromotion = finder; }

    int m_ShowTop = 2;

private:
    void ShowKey(int id, const char* key, bool selected = false);
    void ShowText(int id, const Qv::PureUcs2& text, bool selected = false);
    void Clear(int id) { ShowText(id, Qv::PureUcs2()); }
    bool IsLegal() const;
    bool IsOnline() const;
    void SkipAllEvents();
    void OpenLeaderboards(bool withSound);
    void OpenComposer();
    void NavForward(const char* screen, unsigned int activation);
    void MakeAreaLayout(const Qv::SharedPointer<cGUIQVMovie>& movie);
    // The row holds the offered buttons only, so that one put away leaves
    // no gap.
    bool IsButtonOffered(int id) const;
    void LayOutButtons();
    void OnRemoteDataChanged() { UpdatePromotionButton(); }
    void OnBundleOwnershipChanged(cObjectPtr) { UpdatePromotionButton(); }
    void DropPromotion();

    tSingleResultScreenInterface<cSingleResultScreen> m_Interface{this};
    int m_StoryKind = StoryNone;
    int m_StoryTable = -1;
    Qv::s64 m_StoryValue = 0;
    int m_SetupDone = 0;
    Qv::SharedPointer<SingleResultLBDesc> m_Description;
    cGUIListBox* m_ListBox = nullptr;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVTexture m_TableIcon;
    cGUIQVTexture m_PromotionIcon;
    int m_TouchId = -1;
    cButtonLayer::cButtonSet m_SecondButtonSet;
    cResultEventHandler m_Events;
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> m_Process;
    TableInfo* m_Table = nullptr;
    cSimpleLabelComponent* m_Labels[ComponentCount] = {};
    cButtonSetButton* m_Buttons[ComponentCount] = {};
    Qv::EmbeddedString<64> m_Keys[ComponentCount];
    Qv::Ucs2 m_Texts[ComponentCount];
    bool m_Selected[ComponentCount] = {};
    Qv::SharedPointer<cCrossPromotionBase> m_Promotion;
    cGUIAreaLayoutComponent* m_AreaLayout = nullptr;
    GUI::cGUILayoutLinear* m_Layout = nullptr;
    PlatformLib::EventHandler<void()> m_RemoteDataHandler;
    PlatformLib::EventHandler<void(cObjectPtr)> m_BundleHandler;
    static inline PromotionFinder s_FindPromotion = nullptr;
};
