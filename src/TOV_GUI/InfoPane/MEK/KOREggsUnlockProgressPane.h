#pragma once
// cKOREggsUnlockProgressPane: the info pane with the unlock progress of the
// active table: three steps (eggs) the player completes by score targets,
// step 1 a cumulative score over all games on the table, step 2 a score in
// one game, step 3 a score with one ball; a step is reachable once the step
// before it is complete. Each step shows an open or closed look, a state
// text and, for the step in reach, a progress bar with "value/target".
//
// Movie nodes below the content root ("ContentRoot", "Root" when empty):
// "Egg1" to "Egg3", each with "Open", "Close", "Desc", "DescProgress",
// "Progress", "Progress.Text" and "Progress.Anim" (the animation whose pose
// is the bar's fill: time 0 empty, its end full). Missing nodes are
// skipped.
//
// The pane draws when activated and when the active table changes while
// its movie is shown; it is a page of the layer only while unlock progress
// is enabled in the online configuration. A single game that runs adds its
// live scores (a hot-seat or split game counts as not running).
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "base/ucs2.h"

class cKOREggsUnlockProgressPane : public cInfoPane {
    RTI_DECLARE_CLASS(cKOREggsUnlockProgressPane)
public:
    static constexpr int EggCount = 3;
    static constexpr float MinimumFontSize = 12.0f;

    struct sEggInfo {
        cGUIQVMovieNodeOwner m_Egg;
        cGUIQVMovieNodeOwner m_Open;
        cGUIQVMovieNodeOwner m_Close;
        cGUIQVMovieNodeOwner m_Desc;
        cGUIQVMovieNodeOwner m_DescProgress;
        cGUIQVMovieNodeOwner m_Progress;
        cGUIQVMovieNodeOwner m_ProgressText;
        cGUIQVMovieNodeOwner m_ProgressAnim;

        // What was written last (for tests): the texts, the bar's fill
        // (0 to 1) and whether the bar and the open look are shown.
        Qv::EmbeddedUcs2<128> m_DescShown;
        Qv::EmbeddedUcs2<128> m_DescProgressShown;
        Qv::EmbeddedUcs2<128> m_ProgressTextShown;
        float m_Fill = 0.0f;
        bool m_BarShown = false;
        bool m_OpenShown = false;
    };

    cKOREggsUnlockProgressPane();
    ~cKOREggsUnlockProgressPane() override;

    void OnPostInitialize() override;
    void Activate(int flags) override;
    void Deactivate(int flags) override;
    void OnPreRender() override;
    void SetupNodes() override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    bool IsDataValid() override;
    void Activated() override;
    Qv::PureUcs2 GetHeaderText() override;

    // Draws the three steps for the pane's table.
    void UpdateEggs();

    int GetTableID() const { return m_TableID; }
    const sEggInfo& GetEgg(int index) const { return m_Eggs[index]; }
    const cGUIQVMovieNodeOwner& GetContentRootNode() const { return m_Root; }

private:
    Qv::String ContentRoot() const;
    bool MovieShown() const;
    // The bar of a step from the current value and the target.
    void ShowBar(sEggInfo& egg, long long current, long long target);
    // A step without a bar: its state text, no target text, no bar.
    void ShowState(sEggInfo& egg, const Qv::PureUcs2& description);
    // A step with a running bar: its target text beside the bar.
    void ShowProgress(sEggInfo& egg, const Qv::PureUcs2& target, long long current, long long goal);
    void WriteText(cGUIQVMovieNodeOwner& owner, const Qv::PureUcs2& text, Qv::EmbeddedUcs2<128>& shown);
    // The name of the pane's table, or the empty text.
    void HeaderName(Qv::Ucs2& out) const;

    int m_TableID = -1;
    cGUIQVMovieNodeOwner m_Root;
    sEggInfo m_Eggs[EggCount];
    Qv::Ucs2 m_Header;
};
