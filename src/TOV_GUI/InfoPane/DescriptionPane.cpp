/*
 * Shows the text of one table, remembered in m_TableId, in either a plain or a scrollable text
 * component. ProcessPane notices a new table and UpdateInfo reads its texts, storing the header at
 * all times but writing to the movie only while the pane is active. Activation therefore runs
 * UpdateInfo again to bring the movie up to date. OnInitialize creates the component that
 * SetupNodes later connects to its movie nodes.
 */
#include "TOV_GUI/InfoPane/DescriptionPane.h"

#include "GUI/Components/LabelComponents.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cDescriptionPane)
void cDescriptionPane::InitClass(cClassRTIBase* rti, cDescriptionPane* p)
{
    rti->AddParent<cInfoPane>(p);
    rti->AddProperty(RTIProperty("Scrollable", RTI_MEMBER(p, m_Scrollable)));
}

cDescriptionPane::cDescriptionPane() = default;
cDescriptionPane::~cDescriptionPane() = default;

// With a content root "Panel", "Description" becomes "Panel.Description"; with an empty root it
// becomes "Root.Description".
Qv::String cDescriptionPane::NodePath(const char* path) const
{
    Qv::EmbeddedString<256> text;
    text.format("%n.%n", m_ContentRoot.isEmpty() ? Qv::PureString("Root") : Qv::PureString(m_ContentRoot),
                Qv::PureString(path));
    return Qv::String(text.view());
}

void cDescriptionPane::OnInitialize(Qv::LoadRepository& repository)
{
    cInfoPane::OnInitialize(repository);
    GUI::cGUIScreen* screen = GetScreen();
    if (!screen)
        return;
    const Qv::String path = NodePath("Description");
    // Just one of the two components is created, and the other pointer stays null. SetDescription
    // relies on this to choose where the text goes.
    if (m_Scrollable) {
        cScrollableTextComponent::sDescriptor descriptor;
        descriptor.m_ScrollDownButton = 4;
        descriptor.m_ScrollUpButton = 7;
        descriptor.m_ScrollSpeed = 2.0f;
        descriptor.m_ExternalNodes = true;
        m_ScrollableText =
            new cScrollableTextComponent(&screen->GetComponentGroup(), screen->GetMovie(), path, descriptor, 0);
        screen->GetNavigationLayout().SetDefaultNode(&m_ScrollableText->GetNavNode());
    } else {
        m_PlainText = new cDynamicTextComponent(&screen->GetComponentGroup(), screen->GetMovie(), path, 0);
    }
    screen->AutoRegisterTouchableComponents(false);
}

void cDescriptionPane::OnPostInitialize()
{
    // Forgets the table, so the next valid one given to ProcessPane counts as new and has its
    // texts read.
    m_TableId = -1;
    m_Phase = PhaseNone;
    SetupNodes();
}

void cDescriptionPane::SetupNodes()
{
    GUI::cGUIScreen* screen = GetScreen();
    if (screen) {
        const Qv::SharedPointer<cGUIQVMovie>& movie = screen->GetMovie();
        // A path missing from the movie invalidates the owner instead of leaving an old node in
        // it, which is what the IsValid tests in OnPreRender depend on.
        const auto bind = [&](cGUIQVMovieNodeOwner& owner, const char* path) {
            const Qv::String full = NodePath(path);
            if (movie && movie->GetNode(full))
                owner.Set(movie, Qv::PureString(full));
            else
                owner.Invalidate();
        };
        if (m_Scrollable) {
            bind(m_ScrollArea, "Description.ScrollArea");
            // Both areas must be bound before Init, which receives them together.
            m_ClipArea = GetContentClipArea();
            if (m_ScrollableText)
                m_ScrollableText->Init(m_ClipArea, m_ScrollArea);
            bind(m_TextNode, "Description.Text");
        } else {
            bind(m_TextNode, "Description");
        }
    }
    cInfoPane::SetupNodes();
}

void cDescriptionPane::Activate(int flags)
{
    ActivatePane(static_cast<unsigned int>(flags));
    // The header is only read into m_Header here; Activated puts it on the screen.
    UpdateInfo(false);
}

void cDescriptionPane::Activated()
{
    cInfoPane::Activated();
    if (m_Scrollable && m_ScrollableText)
        SetScrollbarTarget(m_ScrollableText->GetScrollBarTarget());
    SetHeaderText(m_Header.view());
}

void cDescriptionPane::Deactivate(int flags) { DeActivatePane(static_cast<unsigned int>(flags)); }

void cDescriptionPane::OnPreRender()
{
    const cGUIQVMovieNodeOwner& clip = GetContentClipArea();
    if (m_TextNode.IsValid() && clip.IsValid())
        m_TextNode.SetWorldBorder(clip, 0);
}

void cDescriptionPane::ProcessPane(bool, int tableId, int tableIndex)
{
    if (tableIndex == -1 || tableId == m_TableId)
        return;
    // Returns before m_TableId changes, so a table whose entry is not available yet is tried again
    // on the next call.
    if (tableIndex < 0 || tableIndex >= gTableInfoHolder.entries.getCount() || !gTableInfoHolder.GetTableInfo(tableIndex))
        return;
    // Set before UpdateInfo, which finds the table through this id.
    m_TableId = tableId;
    UpdateInfo(m_Active);
}

void cDescriptionPane::SetDescription(const Qv::PureUcs2& text)
{
    if (m_PlainText) {
        m_PlainText->SetText(text);
    } else if (m_ScrollableText && m_ScrollableText->IsActive()) {
        m_ScrollableText->SetText(text, 0, 0);
    } else {
        // An inactive scrollable text drops it; the next activation sets
        // it again.
        return;
    }
    // Reached only when a component took the text, so m_Shown and m_Writes do not count dropped
    // ones.
    m_Shown = text;
    ++m_Writes;
}

void cDescriptionPane::UpdateInfo(bool setHeader)
{
    const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    if (!info)
        return;
    // A table not yet startable that is sold with others is described by
    // its package.
    Qv::Ucs2 description;
    // A group of -1 means the table is not sold with others. A table in group 3 that is not
    // startable gets the package text, whose key is looked up first, while a startable one in the
    // same group keeps its own description.
    if (info->IsStartable() || info->purchaseGroup == -1)
        description = info->GetDescription();
    else
        description = InfoPaneTexts::Of(info->GetPackageDescription());
    m_Header.set(InfoPaneTexts::Of(Qv::PureString(GetCindersTableNameLocKey(gActiveTableID))));
    if (m_Active) {
        SetTableIcon(m_TableId);
        SetDescription(description);
        m_PanelNameText.set(InfoPaneTexts::Of(Qv::PureString("INFOPANEL_DESCRIPTION")));
        SetPanelNameText(m_PanelNameText.view());
    }
    if (setHeader)
        SetHeaderText(m_Header.view());
}
