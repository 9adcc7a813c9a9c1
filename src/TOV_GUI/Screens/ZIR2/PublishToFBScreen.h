#pragma once
// cPublishToFBScreen: the composer of a post about a finished game.
//
// The screen that opens it (the single-game result screen) gives it the
// story first: its kind (0 a plain score, 1 a new personal best, 2 first
// among friends on the table's board, 3 first among friends on the super
// score's board, 4 an all-time record), the table's context id (-1 none) and
// the value (the score, or the super score's public value), and the callback
// to run once the post went out. The composer picks a post text of the
// string table for the kind (a variant drawn at random), fills in the
// player's name, the score text and the table's name, and previews it with
// the player's own message, which the keyboard edits (controller button 3).
// "Publish" hands both to the post process; when that succeeds the callback
// runs and the screen goes back, when it fails the player may try again.
//
// States: 0 idle, 1 preparing (the name the post shows), 2 ready, 3 editing
// (the keyboard runs), 4 publishing. The buttons do nothing outside state 2.
//
// Nodes: "Root.Panel.MsgText" (the message, label 0), "Root.Panel.StoryText"
// (the story, label 1), the buttons "Root.Panel.Button00" to "Button02" and
// the animation "Root.Anim" (clip 0 in, clip 1 out); a missing node leaves
// its part inert.
#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/Components/GUITouchButton.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Facebook/Session/FBPublishProcesses.h"
#include "TOV_GUI/Layers/GUIMsgBoxButton.h"
#include "TOV_GUI/OSKDialogProcess.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class cSimpleLabelComponent;

class cPublishToFBScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cPublishToFBScreen)
public:
    enum eStoryKind {
        StoryGeneral = 0,
        StoryBestScore = 1,
        StoryFriendsFirst = 2,
        StorySuperScoreFirst = 3,
        StoryAllTime = 4,
    };
    enum eState { StateIdle = 0, StatePreparing = 1, StateReady = 2, StateEditing = 3, StatePublishing = 4 };
    // Button codes (also the controller's GUI button codes).
    enum eButton { ButtonPublish = 0, ButtonCancel = 1, ButtonEdit = 3 };
    enum eLabel { LabelMessage = 0, LabelStory = 1 };
    static constexpr int ButtonCount = 3;
    static constexpr int PlayerNameCapacity = 256;
    static constexpr int TextCapacity = 1024;

    // The keyboard dialog's maker. The GUI shell sits below the platform
    // dialogs, which install theirs at start-up; without one the edit ends
    // at once and keeps the message.
    using KeyboardFactory = cZoruzozOSKDialogProcess* (*)(const Qv::PureUcs2& text);
    static void SetKeyboardFactory(KeyboardFactory factory);
    static KeyboardFactory GetKeyboardFactory();

    cPublishToFBScreen();
    ~cPublishToFBScreen() override;

    // --- what the opening screen sets before it navigates here
    void SetStory(int kind, int table, Qv::s64 value)
    {
        m_StoryKind = kind;
        m_StoryTable = table;
        m_StoryValue = value;
    }
    void SetStoryKind(int kind) { m_StoryKind = kind; }
    void SetStoryTable(int table) { m_StoryTable = table; }
    void SetStoryValue(Qv::s64 value) { m_StoryValue = value; }
    // Runs once when a post went out; cleared when the screen leaves (unless
    // it was only covered).
    void SetCompletionCallback(const Qv::Delegate<void()>& callback) { m_CompletionCallback = callback; }
    int GetStoryKind() const { return m_StoryKind; }
    int GetStoryTable() const { return m_StoryTable; }
    Qv::s64 GetStoryValue() const { return m_StoryValue; }
    const Qv::Delegate<void()>& GetCompletionCallback() const { return m_CompletionCallback; }

    // --- the screen handler's steps
    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override {}
    // A press of the code of one of the three buttons (0, 3, 1) clicks it.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;

    // A button's action, only while ready: 3 edit, 1 cancel, 0 publish.
    void OnClicked(int code);
    // The story text and the post text from the story input.
    void CreateStoryText();
    // The message (or the edit hint when empty) and the story on the labels.
    void SetupPreview();

    // The variant of a post key from a draw r in 0..count*1024: 1 + r/1024,
    // at most count.
    static int VariantOfDraw(int draw, int count);
    // The string-table key of a kind with its variant (drawn from the shared
    // fast random generator); a kind outside 0-4 becomes 0.
    static Qv::EmbeddedString<64> PostKey(int& kind);

    int GetState() const { return m_State; }
    bool IsPrepared() const { return m_Prepared; }
    const Qv::Ucs2& GetMessage() const { return m_Message; }
    const Qv::Ucs2& GetStoryText() const { return m_StoryText; }
    const Qv::Ucs2& GetPostText() const { return m_PostText; }
    const Qv::Ucs2& GetPlayerName() const { return m_PlayerName; }
    const Qv::Ucs2& GetPreviewMessage() const { return m_PreviewMessage; }
    cGUIMsgBoxButton& GetButton(int position) { return m_Buttons[position]; }
    cSimpleLabelComponent* GetLabel(int id) const { return id == LabelMessage ? m_MessageLabel : m_StoryLabel; }
    const PlatformLib::PPtr<cZoruzozPrepareFBPublishProcess>& GetPrepareProcess() const { return m_PrepareProcess; }
    const PlatformLib::PPtr<cZoruzozOSKDialogProcess>& GetKeyboardProcess() const { return m_KeyboardProcess; }
    const PlatformLib::PPtr<cZoruzozFBPublishProcess>& GetPublishProcess() const { return m_PublishProcess; }

private:
    // The player's name from the online name, cut at the capacity.
    void SetPlayerName(const Qv::PureUcs2& name);
    void UseOnlineNameIfEmpty();
    void PlayPressSound() const;
    void PlayAnimClip(int clip);
    void ReadyAfterPrepare();

    // Story input.
    int m_StoryKind = StoryGeneral;
    int m_StoryTable = -1;
    Qv::s64 m_StoryValue = 0;
    Qv::Delegate<void()> m_CompletionCallback;

    Qv::Ucs2 m_Message;
    Qv::Ucs2 m_StoryText;
    Qv::Ucs2 m_PostText;
    Qv::Ucs2 m_PlayerName;
    // What label 0 shows.
    Qv::Ucs2 m_PreviewMessage;
    bool m_Prepared = false;
    int m_State = StateIdle;

    cGUIMsgBoxButton m_Buttons[ButtonCount];
    tSimpleGUITouchButtonTarget<cPublishToFBScreen> m_ButtonTarget;
    bool m_ButtonsRegistered = false;
    PlatformLib::PPtr<cZoruzozPrepareFBPublishProcess> m_PrepareProcess;
    PlatformLib::PPtr<cZoruzozOSKDialogProcess> m_KeyboardProcess;
    PlatformLib::PPtr<cZoruzozFBPublishProcess> m_PublishProcess;
    cGUIQVMovieNodeOwner m_Anim;
    // Owned by the component group.
    cSimpleLabelComponent* m_MessageLabel = nullptr;
    cSimpleLabelComponent* m_StoryLabel = nullptr;
};
