#pragma once
// cDescriptionPane: the info pane that describes the active table. Its
// header is the table's name, its panel name "INFOPANEL_DESCRIPTION" and its
// body the table's description (for a table that cannot be started yet and
// is sold in a purchase group, the package's description), as a plain text
// or, with "Scrollable", as a touch-scrollable text block.
//
// Movie nodes below the content root ("ContentRoot", else "Root"):
// "Description" (the text; with "Scrollable" its "ScrollArea" and "Text").
#include "TOV_GUI/InfoPane/InfoPane.h"

class cDynamicTextComponent;
class cScrollableTextComponent;

class cDescriptionPane : public cInfoPane {
    RTI_DECLARE_CLASS(cDescriptionPane)
public:
    // The table name shown as header is cut to this many characters.
    static constexpr int HeaderCapacity = 64;

    cDescriptionPane();
    ~cDescriptionPane() override;

    // The base's parts, then the description component (id 0).
    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    // The pane comes in and shows the described table again.
    void Activate(int flags) override;
    void Activated() override;
    void Deactivate(int flags) override;
    void OnPreRender() override;
    // A table of the catalogue that is not the one described is described.
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qv::PureUcs2 GetHeaderText() override { return m_Header.view(); }

    // The text goes to the description component (the scrollable one takes
    // it only while active).
    void SetDescription(const Qv::PureUcs2& text);
    // Reads the described table's texts; shows them while the pane is
    // active, and the header too when asked.
    void UpdateInfo(bool setHeader);

    int GetTableId() const { return m_TableId; }
    bool IsScrollable() const { return m_Scrollable; }
    cScrollableTextComponent* GetScrollableText() const { return m_ScrollableText; }
    cDynamicTextComponent* GetPlainText() const { return m_PlainText; }
    const cGUIQVMovieNodeOwner& GetTextNode() const { return m_TextNode; }
    // The text last handed to the description component.
    const Qv::Ucs2& GetShownDescription() const { return m_Shown; }
    // How many times a description was handed to the component.
    int GetDescriptionWrites() const { return m_Writes; }

private:
    // "<content root>.<path>".
    Qv::String NodePath(const char* path) const;

    cGUIQVMovieNodeOwner m_ScrollArea;
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_TextNode;
    int m_TableId = -1;
    Qv::EmbeddedUcs2<HeaderCapacity> m_Header;
    bool m_Scrollable = false;
    cScrollableTextComponent* m_ScrollableText = nullptr;
    cDynamicTextComponent* m_PlainText = nullptr;
    Qv::Ucs2 m_Shown;
    int m_Writes = 0;
};
