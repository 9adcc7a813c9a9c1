#pragma once
// Binding a component's sub-nodes by name, and naming its movie in log
// lines: shared by the menu's components that look their nodes up under
// their own root.
#include "base/purestring.h"

#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

namespace TOVMovieNodes {

// The movie's path, or "(no movie)".
inline Qv::PureString MovieName(const cGUIQVMovieNodeOwner& owner)
{
    if (owner.GetMovie())
        return owner.GetMovie()->GetPath();
    return Qv::PureString("(no movie)");
}

// Binds a sub-node by name; an empty owner when the component has no node or
// the name finds none.
inline void BindChild(const cGUIQVMovieNodeOwner& root, cGUIQVMovieNodeOwner& child, const char* name)
{
    child.Invalidate();
    if (!root.IsValid())
        return;
    if (cGUIQVMovieNode* node = root.FindNodeByName(Qv::PureString(name)))
        child.Set(root.GetMovie(), node);
}

} // namespace TOVMovieNodes
