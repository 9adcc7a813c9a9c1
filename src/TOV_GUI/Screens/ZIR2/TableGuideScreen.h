#pragma once
// cTableGuideScreen: the book of a table's rules over the running game.
//
// While the book is open the table itself shows the rule of the current
// page inside the book's window: on opening the game's whole state is saved
// into memory (the "SaveTable" job) and the player's table input is blocked;
// the table logic then plays its guide page by page, drawn into the window
// area of the movie ("Root.Window.Area"); on closing the guide mode ends and
// the saved state is put back (the "LoadTable" job), so the game goes on
// exactly where it stopped. A game that could not be saved, or whose state
// the table refuses, starts again instead. Covering the book with another
// screen (parameter 255) keeps the table as it is: nothing is saved again
// and the input stays blocked.
//
// Activating it with the parameter 1981 fills the book for the running
// table first: the chapters "HTP_<SHORT NAME>_cc_..." with the title
// "RULESHEET".
//
// Movie nodes: "Root.WindowAnim" (clip 0 opens the window, clip 1 closes
// it), "Root.Window.Area" (rectangle area), "Root.Window.ViewPanel".
#include "TOV_GUI/Screens/TableStateJobs.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"

class cTableGuideScreen : public cBookScreen {
    RTI_DECLARE_CLASS(cTableGuideScreen)
public:
    // The activation parameter that fills the book for the running table.
    static constexpr int RunningTableParam = 1981;
    static constexpr int WindowOpenClip = 0;
    static constexpr int WindowCloseClip = 1;

    cTableGuideScreen();
    ~cTableGuideScreen() override;

    // Fills a book with the running table's rules ("HTP_<SHORT NAME>",
    // upper-cased, cut at the key capacity; title "RULESHEET", alignments 2
    // and 2). False, with one log line, without a running table: the book
    // is left empty.
    static bool FillForRunningTable(cBookScreen& book);

    // The table's viewport for a window rectangle whose corners land on the
    // given pixels (columns and rows, any order): one pixel of margin
    // around, clamped to the display's top left; an empty rectangle gives
    // the one-pixel viewport off the screen (-2, -2, 1, 1).
    struct sViewport {
        int x;
        int y;
        int width;
        int height;
        bool operator==(const sViewport&) const = default;
    };
    static sViewport ViewportFromCorners(int column0, int row0, int column1, int row1);
    // The pixel of a point in normalised device coordinates on a display of
    // that size (truncated).
    static void PixelOf(float x, float y, int displayWidth, int displayHeight, int& column, int& row);

    // --- screen handler
    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnSetActivePage(int page) override;
    void OnPreRender() override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnResolutionChanged() override;
    void OnDefaultBack() override;
    void TriggerActivationEvent() const override;

    // Sets the table's viewport from the window area as the movie shows it
    // now; false (nothing set) without the area node or a GUI camera.
    bool UpdateTableViewport();

    // --- state
    bool IsRunning() const { return m_Running; }
    bool IsStarted() const { return m_Started; }
    int GetGuidePage() const { return m_CurrentPage; }
    int GetRequestedPage() const { return m_RequestedPage; }
    bool HasSaveJob() const { return m_SaveJob.Get() != nullptr; }
    bool HasLoadJob() const { return m_LoadJob.Get() != nullptr; }
    // How many times the game's state was saved and put back since the
    // screen was made.
    int GetSaveCount() const { return m_SaveCount; }
    int GetRestoreCount() const { return m_RestoreCount; }
    const cGUIQVMovieNodeOwner& GetWindowArea() const { return m_WindowArea; }
    const cGUIQVMovieNodeOwner& GetViewPanel() const { return m_ViewPanel; }

private:
    void BlockTableInput();
    void ReleaseTableInput();
    void PlayWindowClip(int clip);
    bool IsWindowPlaying() const;
    void FinishLoad();

    RCOReference<SaveTableJob> m_SaveJob;
    RCOReference<LoadTableJob> m_LoadJob;
    cGUIQVMovieNodeOwner m_WindowAnim;
    cGUIQVMovieNodeOwner m_WindowArea;
    cGUIQVMovieNodeOwner m_ViewPanel;
    bool m_Running = false;
    bool m_Started = false;
    bool m_InputBlocked = false;
    int m_CurrentPage = -1;
    int m_RequestedPage = -1;
    // The parameter of the last deactivation (-1: none yet).
    int m_LastDeactivation = -1;
    int m_SaveCount = 0;
    int m_RestoreCount = 0;
};
