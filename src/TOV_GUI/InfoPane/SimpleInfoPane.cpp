/*
 * Draws a fixed page from two configured string-table keys: SetupNodes binds the body label if the
 * movie has one, and Activate writes the text into it, so the nodes must be set up first.
 */
#include "TOV_GUI/InfoPane/SimpleInfoPane.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/RTIProperty.h"

RTI_DEFINE_CLASS(cSimpleInfoPane)

void cSimpleInfoPane::InitClass(cClassRTIBase* rti, cSimpleInfoPane* p)
{
    rti->AddParent<cInfoPane>(p);
    rti->AddProperty(RTIComplexProperty("Header", RTI_MEMBER(p, m_HeaderKey)));
    rti->AddProperty(RTIComplexProperty("Text", RTI_MEMBER(p, m_TextKey)));
}

namespace {

Qv::PureUcs2 PaneText(const Qv::String& key)
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return Qv::PureUcs2();
    return key.isEmpty() ? holder->GetEmptyText() : holder->GetText(key);
}

} // namespace

void cSimpleInfoPane::SetupNodes()
{
    cInfoPane::SetupNodes();
    GUI::cGUIScreen* screen = GetScreen();
    // A movie without this node drops the binding, so Activate skips the body instead of writing
    // to a node of an earlier movie.
    if (screen && screen->GetMovie() && screen->GetMovie()->GetNode(Qv::PureString("Root.Text")))
        m_Text.Set(screen->GetMovie(), Qv::PureString("Root.Text"));
    else
        m_Text.Invalidate();
}

void cSimpleInfoPane::Activate(int flags)
{
    ActivatePane(static_cast<unsigned int>(flags));
    if (m_Text.IsValid() && m_Text.AsTextNode())
        m_Text.SetScaleText(PaneText(m_TextKey), 0.0f, 12.0f);
}

Qv::PureUcs2 cSimpleInfoPane::GetHeaderText() { return PaneText(m_HeaderKey); }
