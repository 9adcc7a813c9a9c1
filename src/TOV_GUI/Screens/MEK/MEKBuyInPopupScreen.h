#pragma once
// The continue offer with challenges ("MEKBuyInPopupScreen" on the popup
// layer): it asks the player to spend a buy-in token and play on, counts
// the offer down, and lists the running game's challenges - the scores
// still to beat and the own record already beaten.
//
// Answers, through a cMEKBuyInMBoxInstance (the continue offer's answer
// record plus a follow-up box):
//   0 (accepted) a token is to be spent; 6 Back or the countdown ran out;
//   any other code of the follow-up box (accepted), forwarded as it came.
// Without a token the token button opens a purchase as the follow-up box:
// the booster purchase popup, or the multi-offer popup when the token has at
// least two offers. Both are more urgent on channel 0, so they pre-empt this
// popup; when it is shown again it reads their answer.
//
// The countdown lives in the instance (the opener sees the time left) and
// pauses while any booster purchase runs.
//
// Movie nodes: "Root.Window.Msg", "Root.Window.Counter", the token button
// "Root.Window.BuyIn", "Root.Window.Back", the token tile
// "Root.Window.Token", the rows "Root.Window.Challenge1", "...2", ... (as
// many as the movie has) and their area "Root.Window.ChallengeArea".
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/dynamicarray.h"
#include "base/ucs2.h"

class cCompetitionStat;
class cGUIAreaLayoutComponent;
class cGUIMsgBoxProcess;
class cMEKBoosterComponent;
class cMEKPopupScreenButton;
namespace GUI {
class cGUILayoutLinear;
}

class cMEKBuyInMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "MEKBuyInPopupScreen";
    static constexpr int ActivationValue = 0;
    // Less urgent than its follow-up boxes (10), which pre-empt it.
    static constexpr Qv::s8 BoxPriority = 20;

    explicit cMEKBuyInMBoxInstance(int tableId);

    // The continue offer's answer record, in this order.
    Qv::u8 m_Accepted = 0;
    Qv::u8 m_TimerEnabled = 0;
    Qv::s32 m_TableId;
    float m_RemainingTime = 0.0f;
    // The purchase box the popup opened, whose answer it forwards.
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_FollowUp;
};

// One line of the challenge list: a text and, where the movie has "Icon",
// whether the challenge is beaten ("gui_challenge_ok.qvt") or open
// ("gui_challenge_no.qvt"). The popup shows and places the rows it needs.
class cMEKBuyInCompetitionRow : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cMEKBuyInCompetitionRow)
public:
    static constexpr const char* AchievedIcon = "gui_challenge_ok.qvt";
    static constexpr const char* OpenIcon = "gui_challenge_no.qvt";

    cMEKBuyInCompetitionRow() = default;
    cMEKBuyInCompetitionRow(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id);

    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;

    void Refresh(const Qv::PureUcs2& text, bool achieved);

    const Qv::Ucs2& GetText() const { return m_Shown; }
    // The icon picture last shown (null: hidden or none).
    const char* GetIconName() const { return m_IconName; }

    cGUIQVMovieNodeOwner m_Text;
    cGUIQVMovieNodeOwner m_Icon;

private:
    Qv::Ucs2 m_Shown;
    const char* m_IconName = nullptr;
};

class cMEKBuyInPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKBuyInPopupScreen)
public:
    enum eId { IdBuyIn = 0, IdBack = 1, IdToken = 2, IdChallengeArea = 3, FirstRowId = 128 };
    // The entries of the competition record.
    static constexpr int StatEntries = 12;
    // The one entry that may be listed once beaten: the own all-time record.
    static constexpr int OwnRecordEntry = 2;
    static constexpr float MinimumFontSize = 12.0f;

    // A listed challenge.
    struct cCompInfo {
        Qv::s64 score = 0;
        Qv::Ucs2 text;
        Qv::u8 achieved = 0;
    };

    // What the popup asks of the rest of the program; tests replace it.
    struct sServices {
        int (*TokenCount)();
        bool (*IsInternet)();
        bool (*IsSignedIn)();
        void (*OfferList)(const Qv::PureString& code, cKOROnlineConfig::sOfferList& list);
        int (*BuyInPopupTimer)();
    };
    // Null: the real ones again.
    static void SetServices(const sServices* services);

    cMEKBuyInPopupScreen();
    ~cMEKBuyInPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;

    void UpdateTimer(float dt);
    void SetupCompetitions();
    void OnBuyIn();
    void OnBoostersChanged();
    // The error box's button: the countdown goes on.
    void OnSignInError(cGUIMsgBoxProcess* box);

    // The challenges to show on rows rows, from the record's entries (null:
    // none) with the running game's score and the table's best.
    static Qv::DynamicArray<cCompInfo> ChooseCompetitions(const cCompetitionStat* stat, int rows,
                                                          Qv::s64 current, Qv::s64 best);

    cMEKBuyInMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    cGUIMsgBoxProcess* GetMessageBox() const { return m_MessageBox.Get(); }
    cMEKBoosterComponent* GetTokenTile() const { return m_TokenTile; }
    const Qv::DynamicArray<cMEKBuyInCompetitionRow*>& GetRows() const { return m_Rows; }
    cGUIAreaLayoutComponent* GetChallengeArea() const { return m_ChallengeArea; }
    bool IsTimerActive() const { return m_TimerActive; }
    // The texts last shown.
    const Qv::Ucs2& GetCounterText() const { return m_CounterText; }
    const Qv::Ucs2& GetMsgText() const { return m_MsgText; }

private:
    void SetCounter(const Qv::PureUcs2& text);

    PlatformLib::PPtr<cMEKBuyInMBoxInstance> m_Instance;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MessageBox;
    int m_TableId = -1;
    int m_ShownSeconds = 0;
    bool m_TimerActive = false;
    cGUIQVMovieNodeOwner m_Msg;
    cGUIQVMovieNodeOwner m_Counter;
    Qv::DynamicArray<cMEKBuyInCompetitionRow*> m_Rows;
    cMEKPopupScreenButton* m_BuyIn = nullptr;
    cMEKBoosterComponent* m_TokenTile = nullptr;
    cGUIAreaLayoutComponent* m_ChallengeArea = nullptr;
    GUI::cGUILayoutLinear* m_Layout = nullptr;
    Qv::Ucs2 m_CounterText;
    Qv::Ucs2 m_MsgText;
    PlatformLib::EventHandler<void()> m_BoostersHandler;
};
