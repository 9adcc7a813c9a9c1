#pragma once
// cKORTableLayer ("KORTableLayer"): the three-dimensional stage behind the
// main menu's root screen. The product's three tables stand as large icon
// buttons on a turntable that turns by itself to the table that is free
// today; a tap on an icon makes that table the active one and then downloads
// it, opens its table screen, opens its store item or tells the player to go
// online. While online it also schedules a local notification for the next
// free table.
//
// The layer runs the movie, the camera and the life cycle (states 0 inactive,
// 1 activation pending, 2 activating, 3 active, 4 deactivating, 5
// orientation change requested, 6 ready for the orientation change); the
// icons' logic lives in the embedded cKORTableLayerHandler.
//
// The turntable is a time on the clip "Root.Tables.AnimRotate": table 3 at
// 1.0, table 1 at 2.0, table 2 at 0.0 and at the clip's end (3.0), which show
// the same picture. It eases by a fixed share of the remaining distance each
// frame, whatever the frame time.
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "base/sharedobject.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cKORTableIconButton;
class cTableInfoBase;
class cKORTableLayer;

// What the carousel reads of the game server and the online configuration.
// The defaults ask the facade, the server clock and the product's online
// configuration; tests put their own answers here.
struct sKORTableLayerServices {
    // The facade is connected and the server clock synchronised.
    bool (*isOnline)() = nullptr;
    // The product table list.
    cKOROnlineConfig::sKORTables (*tables)() = nullptr;
    // The synchronised UTC time now.
    PlatformLib::DateTime (*serverNow)() = nullptr;
    // Free-table rotation switched off by the server.
    bool (*rotationDisabled)() = nullptr;
    // Forward to a screen of the screen layer "Screens".
    void (*navigate)(const char* screen) = nullptr;

    static sKORTableLayerServices& Get();
    // The defaults again.
    static void Reset();
};

class cKORTableLayerHandler {
public:
    static constexpr int IconCount = 3;
    static constexpr int FirstIconId = 256;
    // The turntable's share of the remaining way per frame.
    static constexpr float Easing = 0.08f;
    static constexpr unsigned int OwnedColor = 0xFFFFFF;
    static constexpr unsigned int LockedColor = 0xB3B3B3;

    explicit cKORTableLayerHandler(cKORTableLayer* layer);
    virtual ~cKORTableLayerHandler();
    cKORTableLayerHandler(const cKORTableLayerHandler&) = delete;
    cKORTableLayerHandler& operator=(const cKORTableLayerHandler&) = delete;

    // The three icons on the movie, in the layer's group.
    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie);
    void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie);
    // The screen-entry event, once per activation of the root screen.
    void Activate(const Qv::PureString& name);
    void StartActivation();
    void Update(float dt);
    void OnComponentEvent(int event, int id);

    void SelectTable(int contextId);
    void UpdateButtons();
    void SetupButtonWhenOffline(cKORTableIconButton* icon, int contextId);
    void UpdateTableIcon(cKORTableIconButton* icon, int contextId, int nextFreeTable,
                         const cKOROnlineConfig::sKORTables& tables);

    // A table the player has: its package was bought or downloaded, or the
    // program carries it (a bundled copy counts as owned).
    static bool IsOwnedTable(const cTableInfoBase* table);
    // The countdown's text: days, then hours, minutes and seconds in two
    // digits each, through "REMAINING_TIME_FMT".
    static Qv::Ucs2 CountdownText(const PlatformLib::DateTimeSpan& timeLeft);
    // The string table's text of the key (empty without a table).
    static Qv::Ucs2 KeyText(const char* key);

    // The text an icon's line (0 top, 1 middle, 2 bottom) was last given.
    Qv::PureUcs2 GetLineText(int index, int line) const { return m_Lines[index][line].view(); }

    cKORTableIconButton* GetIcon(int index) const { return (index >= 0 && index < IconCount) ? m_Icons[index] : nullptr; }
    bool IsEntered() const { return m_Entered; }
    void ClearEntered() { m_Entered = false; }
    int GetPrevTargetTable() const { return m_PrevTargetTable; }
    int GetNewTargetTable() const { return m_NewTargetTable; }
    void SetTargetTables(int table)
    {
        m_PrevTargetTable = table;
        m_NewTargetTable = table;
    }
    const PlatformLib::PPtr<PlatformLib::Process>& GetDownload() const { return m_Download; }

    cKORTableLayer* m_Layer;
    cGUIQVMovieNodeOwner m_Root;

private:
    // Sets an icon's line and keeps what it shows.
    void SetLine(cKORTableIconButton* icon, int line, const Qv::Ucs2& text);

    bool m_Entered = false;
    Qv::EmbeddedUcs2<64> m_Lines[IconCount][3];
    cKORTableIconButton* m_Icons[IconCount] = {};
    GUI::cGUITouchHandler m_TouchHandler;
    int m_PrevTargetTable = 2;
    int m_NewTargetTable = 2;
    PlatformLib::PPtr<PlatformLib::Process> m_Download;
};

class cKORTableLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cKORTableLayer, GUI::tGUILayerClassRTI)
public:
    enum eState : Qv::u8 {
        StateInactive = 0,
        StateActivationPending = 1,
        StateActivating = 2,
        StateActive = 3,
        StateDeactivating = 4,
        StateOrientationRequested = 5,
        StateOrientationReady = 6,
    };

    // The longest the outro waits for its clip (seconds).
    static constexpr float MaxOutroTime = 2.0f;

    cKORTableLayer();
    ~cKORTableLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_State != StateInactive; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    // Draws only in the main pass of the primary scene.
    virtual void Render(int flags);

    void Activate(const Qv::PureString& name);
    void Deactivate();
    void Deactivated(bool full);
    // The icons' navigation interfaces while active.
    void GetActiveExternalNavNodes(tTOVAutoNavList& list) const;
    GUI::cGUINavigationNode* GetDefaultFocusedNavNode() const;

    // Properties.
    void SetLandscapeMovie(const Qv::String& name);
    void SetPortraitMovie(const Qv::String& name);
    void SetBackgroundMovie(const Qv::String& name);

    // The turntable: the clip's length, where it stands and where it heads.
    float GetRotateClipLength() const;
    void SetRotatePosition(float position);
    float GetCurrentSeek() const { return m_CurrentSeek; }
    float GetTargetSeek() const { return m_TargetSeek; }
    // One frame of turning (see the class comment).
    void TurnTable();

    eState GetState() const { return m_State; }
    cKORTableLayerHandler& GetHandler() { return m_Handler; }
    GUI::cGUIComponentGroup& GetComponents() { return m_Components; }
    int GetOrientation() const { return m_Orientation; }
    // The camera the carousel is drawn and touched through, or null.
    Qv::Fp::Camera* GetCamera() const { return m_CurrentCamera; }

    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::SharedPointer<cGUIQVMovie> m_BackgroundMovie;
    bool m_SupportOrientationChange = true;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_AnimTrans;
    cGUIQVMovieNodeOwner m_AnimRotate;
    cGUIQVMovieNodeOwner m_Area;
    tTOVGUIFlaggedRenderableLayerInterface<cKORTableLayer> m_FlaggedRenderable{this};

private:
    bool ChooseBackgroundMovie();
    void ChangeBackgroundOrientation();
    void SetRenderCamera(int orientation);
    void BindNodes();
    void HideBackground();
    void InvalidateIconMatrices();
    void StartActive();
    // The icon (0 to 2) whose touch receiver holds the touch, or -1.
    int IconHolding(int touchId);

    GUI::cGUIComponentGroup m_Components;
    GUI::cGUITouchHandler m_TouchHandler;
    Qv::Fp::Scene m_Scene;
    cTOVRenderCamera m_RenderCamera;
    Qv::Fp::Camera* m_CurrentCamera = nullptr;
    int m_Orientation = 0;
    eState m_State = StateInactive;
    cKORTableLayerHandler m_Handler{this};
    float m_CurrentSeek = 0.0f;
    float m_TargetSeek = 0.0f;
    float m_OutroTime = 0.0f;
    // The touch that went down last and the icon it went down on (-1 none):
    // only a touch that ends on the icon it began on chooses that table, a
    // drag across the carousel chooses none.
    int m_PressTouch = -1;
    int m_PressIcon = -1;
};
