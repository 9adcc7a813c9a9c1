/*
 * Binds a component to a movie node and lets it follow a change of movie. The stored path is what
 * makes rebinding possible: SetMovie looks it up in the new movie and then runs SetupNodes, even
 * when the lookup fails. A component constructed from a node pointer stores no path, so SetMovie
 * leaves its owner as it was.
 */
#include "GUI/Components/BasicGUIComponent.h"

#include "GUI/GUI.h"
#include "base/format.h"

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cBasicGUIComponent, "cBasicGUIComponent")

void cBasicGUIComponent::InitClass(cClassRTIBase* rti, cBasicGUIComponent* p)
{
    rti->AddParent<GUI::cGUIComponent>(p);
}

cBasicGUIComponent::cBasicGUIComponent() { m_Flags |= FlagAutoMovie; }

cBasicGUIComponent::cBasicGUIComponent(GUI::cGUIComponentGroup* group, int id) : GUI::cGUIComponent(group, id) {}

cBasicGUIComponent::cBasicGUIComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       const Qv::PureString& path, int id)
    : GUI::cGUIComponent(group, id), m_NodePath(path)
{
    m_Flags |= FlagAutoMovie;
    Bind(movie, path);
}

cBasicGUIComponent::cBasicGUIComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       cGUIQVMovieNode* node, int id)
    : GUI::cGUIComponent(group, id)
{
    m_Owner.Set(movie, node);
}

void cBasicGUIComponent::Bind(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path)
{
    m_Owner.Set(movie, path);
    // A failed lookup is logged and not reported to the caller; the movie may be null here, hence
    // the placeholder text.
    if (!m_Owner.IsValid())
        GUI::log_gui.log_(Qv::LogWarning, "GUI component: no movie node \"%n\" in %n, left inert", path,
                          movie ? movie->GetPath() : Qv::PureString("(no movie)"));
}

void cBasicGUIComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    if (!m_NodePath.isEmpty())
        Bind(movie, m_NodePath);
    SetupNodes();
}

void cBasicGUIComponent::SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node)
{
    // m_NodePath stays as it is, so a path stored earlier still decides where a later SetMovie
    // binds.
    m_Owner.Set(movie, node);
}

void cBasicGUIComponent::SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path)
{
    m_NodePath = path;
    Bind(movie, path);
}

Qv::PureUcs2 cBasicGUIComponent::GetTooltip()
{
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        return holder->GetEmptyText();
    return Qv::PureUcs2();
}
