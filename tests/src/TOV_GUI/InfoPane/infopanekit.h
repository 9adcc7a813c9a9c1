#pragma once
// The info-pane tests' kit: a test pane whose validity, loading mark and
// icon override the test sets, and the packages with a pane box movie
// ("Root.Anim" with "in" and "out" of 0.5 s each, "Root.PaneBox" with the
// dial's area, the side touch areas, the table icon, the header and the
// three dummy spaces 4 units apart) and a plain pane movie.
#include <string>
#include <vector>

#include "TOV_GUI/InfoPane/InfoPane.h"
#include "support/gui/guipackages.h"

class cTestInfoPane : public cInfoPane {
    RTI_DECLARE_CLASS(cTestInfoPane)
public:
    void Activate(int flags) override { ActivatePane(static_cast<unsigned int>(flags)); }
    void Deactivate(int flags) override { DeActivatePane(static_cast<unsigned int>(flags)); }
    void ProcessPane(bool online, int tableId, int tableIndex) override
    {
        ++processed;
        lastOnline = online;
        lastTableId = tableId;
        lastTableIndex = tableIndex;
    }
    Qv::PureUcs2 GetHeaderText() override { return Qv::PureUcs2(); }
    bool HasIconOverride() const override { return iconOverride; }
    void OnFocused() override
    {
        ++focused;
        cInfoPane::OnFocused();
    }
    void OnFocusLost() override { ++focusLost; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        buttons.push_back(static_cast<int>(event.m_Button));
        return true;
    }

    void SetValid(bool valid) { m_DataValid = valid; }
    void SetLoading(bool loading) { m_Loading = loading; }

    int processed = 0;
    bool lastOnline = false;
    int lastTableId = -2;
    int lastTableIndex = -2;
    bool iconOverride = false;
    int focused = 0;
    int focusLost = 0;
    std::vector<int> buttons;
};

namespace infopanekit {

// The packages of the layer tests; extra members may be added before
// write().
void AddContent(zzgui::GuiPackages& packages);
// The kit's content, written once for the program.
zzgui::GuiPackages& Packages();
// The menu of layers: "Screens" (a screen layer without screens), "InfoPane"
// with the panes A to D (and three refused entries), "Single" with one pane,
// "Dials" with three panes on the movie-animation switch (two dummy pages).
extern const char* const kMenu;

} // namespace infopanekit
