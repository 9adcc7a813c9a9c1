#pragma once
// cBasicGUIComponent: a component bound to a node of a UI movie. It keeps
// the node path it was bound with, so that a screen switching to another
// movie (an orientation change) can bind it again by the same path
// (SetMovie), after which it finds its sub-nodes anew (SetupNodes).
//
// A path that names no node leaves the component unbound (one log line):
// the component's own SetupNodes then finds nothing and stays inert.
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class cBasicGUIComponent : public GUI::cGUIComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cBasicGUIComponent)
public:
    // Unbound, empty path, follows movie changes.
    cBasicGUIComponent();
    // Unbound, empty path.
    cBasicGUIComponent(GUI::cGUIComponentGroup* group, int id);
    // Bound to the node at the path; keeps the path; follows movie changes.
    cBasicGUIComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id);
    // Bound to the node; empty path.
    cBasicGUIComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       cGUIQVMovieNode* node, int id);

    // Finds the sub-nodes.
    void PostInitialize() override { SetupNodes(); }

    virtual bool AutoHandleMovieChange() const { return (m_Flags & FlagAutoMovie) != 0; }
    // With a stored path: binds again to that path in the new movie; then
    // SetupNodes in any case.
    virtual void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie);
    virtual void SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node);
    // Stores the path and binds to it.
    virtual void SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path);
    virtual void SetupNodes() = 0;
    // The holder's empty text.
    virtual Qv::PureUcs2 GetTooltip();
    // The dot-matrix clip to show with the component: none.
    virtual Qv::PureString GetDMDClip() const { return Qv::PureString(); }

    cGUIQVMovieNodeOwner& GetOwner() { return m_Owner; }
    const cGUIQVMovieNodeOwner& GetOwner() const { return m_Owner; }
    Qv::PureString GetNodePath() const { return m_NodePath; }

protected:
    // Binds the owner to the path; one log line when it names no node.
    void Bind(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path);

    cGUIQVMovieNodeOwner m_Owner;
    Qv::String m_NodePath;
};
