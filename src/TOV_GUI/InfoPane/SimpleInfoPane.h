#pragma once
// cSimpleInfoPane: the plainest info pane, a page that always shows: its
// header and its body text are string-table keys of its configuration
// ("Header", "Text"; the body goes on the movie's "Root.Text" text node
// when the movie has one). The sample info-pane boxes use it until the
// real panes stand beside it.
#include "base/qvstring.h"

#include "TOV_GUI/InfoPane/InfoPane.h"

class cSimpleInfoPane : public cInfoPane {
    RTI_DECLARE_CLASS(cSimpleInfoPane)
public:
    cSimpleInfoPane() = default;

    void Activate(int flags) override;
    void Deactivate(int flags) override { DeActivatePane(static_cast<unsigned int>(flags)); }
    void SetupNodes() override;
    void ProcessPane(bool, int, int) override {}
    // The header key's text (the string table's empty text without a key).
    Qv::PureUcs2 GetHeaderText() override;

    Qv::String m_HeaderKey;
    Qv::String m_TextKey;
    cGUIQVMovieNodeOwner m_Text;
};
