#pragma once
// cKOREggsLoadingScreen: the loading screen "EggsLoadingScreen" of a single
// game while the table-unlock ("egg") progress is on. Besides the loading
// screen's own tips and blinking label it shows the table's three unlock
// conditions (the first with its progress bar), the eggs picture of the
// conditions done, the table's icon and a loading animation that follows the
// load; once the table has loaded a continue button appears (the label then
// names the table) and the game starts only when the player confirms with
// it or by tapping the title.
//
// The start-game process polls OnLoadCompleted and CanFinishLoading while
// the table waits at its loader's hand-shake.
//
// Nodes under "Root.Panel": "EggAnim", "LoadingProgressAnim",
// "EggProgress.Anim", "EggProgress.Text", "EggProgress", "EggText1" to
// "EggText3", "Logo_" (the icon's plane), "TitleTouchArea" and the button
// "ContinueButton".
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"

class cMenuButtonComponent;

class cKOREggsLoadingScreen : public cLoadingScreen {
    RTI_DECLARE_CLASS(cKOREggsLoadingScreen)
public:
    static constexpr int ContinueButtonId = 128;
    static constexpr float ContinueButtonDelay = 0.05f;
    static constexpr float MinimumFontSize = 12.0f;

    // The load's counts: resources registered for the running load and
    // those loaded so far. Tests replace where they come from (null: the
    // game flow's load repository).
    using LoadCounts = void (*)(int& registered, int& loaded);
    static void SetLoadCounts(LoadCounts counts);

    cKOREggsLoadingScreen();
    ~cKOREggsLoadingScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void SetupNodes() override;
    void OnLoadCompleted() override;
    bool CanFinishLoading() const override;

    // Fills the progress display for the active table.
    void Setup();

    // The icon's file for a table's context id and orientation.
    static Qv::PureString IconName(int tableId, bool portrait);
    // The first condition's bar: the share of the target, clamped to 0-1;
    // a target of 0 is full for any progress above 0.
    static float BarFraction(long long progress, long long target);

    bool IsLoaded() const { return m_Loaded; }
    bool IsContinuing() const { return m_Continuing; }
    int GetCompletedConditions() const { return m_Completed; }
    const Qv::String& GetIconName() const { return m_IconName; }
    cMenuButtonComponent* GetContinueButton() const { return m_ContinueButton; }
    const cGUIQVMovieNodeOwner& GetEggAnim() const { return m_EggAnim; }
    const cGUIQVMovieNodeOwner& GetProgressAnim() const { return m_ProgressAnim; }
    const cGUIQVMovieNodeOwner& GetEggProgressAnim() const { return m_EggProgressAnim; }
    const cGUIQVMovieNodeOwner& GetEggProgressText() const { return m_EggProgressText; }
    const cGUIQVMovieNodeOwner& GetEggProgress() const { return m_EggProgress; }
    const cGUIQVMovieNodeOwner& GetEggText(int line) const { return m_EggText[line]; }
    const cGUIQVMovieNodeOwner& GetIconPlane() const { return m_IconPlane; }
    const cGUIQVMovieNodeOwner& GetTitleTouchArea() const { return m_TitleTouchArea; }
    // The key or text last set on each line (tests and diagnostics).
    const Qv::String& GetEggTextKey(int line) const { return m_EggTextKeys[line]; }
    const Qv::Ucs2& GetEggProgressValue() const { return m_EggProgressValue; }
    float GetBarFraction() const { return m_BarFraction; }

private:
    void SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    void SetLine(int line, const Qv::PureString& key, const Qv::PureUcs2& text);
    void ShowIcon(int tableId);
    void Continue();

    cGUIQVMovieNodeOwner m_EggAnim;
    cGUIQVMovieNodeOwner m_ProgressAnim;
    cGUIQVMovieNodeOwner m_EggProgressAnim;
    cGUIQVMovieNodeOwner m_EggProgressText;
    cGUIQVMovieNodeOwner m_EggProgress;
    cGUIQVMovieNodeOwner m_EggText[3];
    cGUIQVMovieNodeOwner m_IconPlane;
    cGUIQVMovieNodeOwner m_TitleTouchArea;
    cMenuButtonComponent* m_ContinueButton = nullptr;
    bool m_Loaded = false;
    bool m_Continuing = false;
    int m_Completed = 0;
    float m_BarFraction = 0.0f;
    Qv::String m_IconName;
    Qv::String m_EggTextKeys[3];
    Qv::Ucs2 m_EggProgressValue;
};
