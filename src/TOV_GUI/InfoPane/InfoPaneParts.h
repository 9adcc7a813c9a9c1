#pragma once
// Helpers the info-pane layer and its panes share: the component classes
// their configuration names, and building such a component on a movie node.
#include "base/fixedarrays.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/sharedobject.h"

#include "GUI/Movie/GUIQVMovie.h"

class cBasicGUIComponent;
class cClassRTIBase;
class cGUIQVMovieNodeOwner;
class cGUIQVTexture;
class cTOVAutoNavInterfaceBase;
namespace GUI {
class cGUIComponentGroup;
}

namespace InfoPaneParts {

// The creatable class of the name that derives from the base; null (one log
// line naming the key) for an empty name, an unknown class, an abstract one
// or one of another kind.
cClassRTIBase* FindComponentClass(const Qv::PureString& name, const cClassRTIBase& base, const char* key);
// A component of the class on the movie node at the path, added to the
// group with the id; null when the node is missing (one log line naming
// what it was for when required) or the class makes no GUI component.
cBasicGUIComponent* CreateComponent(cClassRTIBase* componentClass, GUI::cGUIComponentGroup& group,
                                    const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path, int id);
// Whether the movie has the node.
bool HasNode(const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path);
// Binds each owner to the node of its name below the root node (the path
// in the movie); owners whose node is missing (or all, without the root)
// stay unbound.
void BindBelow(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& root,
               cGUIQVMovieNodeOwner* const* owners, const char* const* names, int count);
// Appends the component's automatic navigation while it is active (nothing
// for null, an inactive one or a full list).
void AddActiveNavNode(cBasicGUIComponent* component, Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list);
// The preloaded GUI picture of the name below the GUI graphics path, or
// null when it is not preloaded.
cGUIQVTexture* PreloadedPicture(const Qv::PureString& name);
// Tints colour material j with the GUI colour list's entry (index + j)
// modulo the smaller of the list's length and the option count (its
// "color" parameter's red, green and blue); nothing when that is 0.
void TintColorMaterials(const Qv::DynamicArray<cGUIQVMovieNodeOwner>& materials, int optionCount, int index);

} // namespace InfoPaneParts
