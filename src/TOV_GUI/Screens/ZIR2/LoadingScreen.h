#pragma once
// cLoadingScreen: the screen shown while the application changes from one
// flow object to the next (from the menus to a table, from a table back to
// the menus). It takes the next flow object, hands it to the game flow on
// the first frame the engine is idle and the GUI skin is ready, shows the
// active table's picture, rotates the tips in an order drawn anew on every
// activation, swallows every button and touch, and times the table's load.
//
// The start-game process asks it when the table may leave its loading state
// (OnLoadCompleted, CanFinishLoading); derived loading screens override them.
//
// Keys: "Tips" (list of string keys, the first 64 are used), "Picture" (file
// name in the table's "meta/" folder; empty: "loading.qvt").
//
// Nodes: "Root.Panel", "Root.Panel.Logo" (the plane that shows the picture),
// "Root.Anim", "Root.AnimPanel", "Root.Panel.LoadingBG",
// "Root.Panel.LoadingTextBG", "Root.Panel.InfoBar", "Root.Panel.Tip" (the
// tip text), "Root.Panel.Loading" (a blinking label when there is no title).
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class GameFlowObject;
class cGUIQVTexture;

class cLoadingScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cLoadingScreen)
public:
    static constexpr int MaxTips = 64;
    // Updates a tip stays.
    static constexpr int TipUpdates = 480;
    // Component ids.
    static constexpr int TipComponent = 0;
    static constexpr int LoadingLabelComponent = 3;

    cLoadingScreen();
    // Deletes a flow object it still holds.
    ~cLoadingScreen() override;

    // The flow object to change to, taken before the screen is navigated to.
    // The screen owns it until the game flow takes it; one held already is
    // deleted.
    void SetGFObject(GameFlowObject* object);
    GameFlowObject* GetGFObject() const { return m_FlowObject; }

    // The text of the box that tells the player the chosen table was
    // refused (it does not load): the screen goes back to the main menu.
    static constexpr const char* TableRefusedKey = "TABLE_LOAD_FAILED";

    // The table has loaded: nothing here.
    virtual void OnLoadCompleted();
    // May the table leave its loading state? True here.
    virtual bool CanFinishLoading() const;

    // Screen-handler steps.
    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    // Every button and touch is taken and does nothing.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    // A cZoruzozOnEnterScreenWithTableNameEvent with the screen's name.
    void TriggerActivationEvent() const override;

    // The tips as configured ("Tips"), the order of this activation and the
    // position of the tip shown next.
    const Qv::DynamicArray<Qv::String>& GetTipKeys() const { return m_TipKeys; }
    int GetTipCount() const { return m_TipCount; }
    int GetTipOrder(int position) const { return m_TipOrder[position]; }
    int GetNextTip() const { return m_NextTip; }
    int GetTipCountdown() const { return m_TipCountdown; }
    bool HasLoadedTable() const { return m_LoadedTable; }
    const cGUIQVTexture* GetPicture() const { return m_Picture; }
    const cZoruzozTableLoadedEvent& GetTableLoadedEvent() const { return m_TableLoadedEvent; }
    // The picture's path for the active table; empty when it shows none
    // (no catalogue entry, a limited device, a name that is not plain).
    Qv::String PicturePath() const;

    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_Logo;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_PanelAnim;
    cGUIQVMovieNodeOwner m_LoadingBackground;
    cGUIQVMovieNodeOwner m_LoadingTextBackground;
    cGUIQVMovieNodeOwner m_InfoBar;
    cGUIQVTexture* m_Picture = nullptr;
    Qv::u8 m_TipOrder[MaxTips] = {};
    int m_TipCount = 0;
    int m_NextTip = 0;
    int m_TipCountdown = 0;
    GameFlowObject* m_FlowObject = nullptr;
    bool m_LoadedTable = false;
    // The table handed to the game flow is still loading, and the game
    // flow's refusals counted when it was handed over.
    bool m_AwaitingTable = false;
    Qv::s32 m_RefusalsBefore = 0;
    cZoruzozTableLoadedEvent m_TableLoadedEvent;
    Qv::String m_PictureName;
    Qv::DynamicArray<Qv::String> m_TipKeys;

private:
    // The game flow refused the table: the box, and back to the main menu.
    void OnTableRefused();
    void ShowNextTip();
    void ShowPicture();
    void DropPicture();
    void SetVisibility();
};
