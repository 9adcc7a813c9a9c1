/*
 * Brings models into a movie's scene and hangs them on named spaces, the position dummies, of the
 * models above them. Show fetches an instance from the library, finds the dummy, places the root
 * there and goes on to the children; Hide undoes this. A change clears m_WorldMatrixValid, and
 * ValidateWorldMatrix then places the node again and passes the change down. Two variants have no
 * file: one stands for a model that its user places, the other links its children to a model node
 * of a host movie.
 */
#include "GUI/Movie/GUIQVModelNode.h"

#include <cstring>

#include "base/syserror.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/space.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/SpaceWorldMatrix.h"
#include "GUI/RTISystem/RTIProperty.h"

namespace {

// A name that resolves without a space of that name in a model; see FindSpaceByName.
const Qv::PureString kParentRoot("ParentRoot");

// A model's root is always a placed node.
using GUIMovie::SetSpaceWorldMatrix;

} // namespace

GUI_MOVIE_NODE_DEFINE(cGUIQVModelNode)

void cGUIQVModelNode::InitClass(cClassRTIBase* rti, cGUIQVModelNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("Abstract", RTI_MEMBER(p, m_Abstract)));
    rti->AddProperty(RTIManualProperty("File", p, &cGUIQVModelNode::SetFileName, &cGUIQVModelNode::GetFileName));
    rti->AddProperty(RTIManualProperty("PosDummy", p, &cGUIQVModelNode::SetPosDummyProperty,
                                       &cGUIQVModelNode::GetPosDummyProperty));
}

cGUIQVModelNode::cGUIQVModelNode()
{
    m_Type = eGUIMovieNode_Model;
    m_Flags = eGUIMovieNodeFlag_Visible | eGUIMovieNodeFlag_Processed;
}

void cGUIQVModelNode::SetFileName(Qv::PureString name)
{
    m_FileIndex = GUI::gGUI.GetGraphicsLib().FindModelNode(name);
}

Qv::PureString cGUIQVModelNode::GetFileName() const
{
    const auto& nodes = GUI::gGUI.GetGraphicsLib().GetModelNodes();
    // An index outside the library's list gives an empty name instead of a read past its end.
    if (m_FileIndex < 0 || m_FileIndex >= nodes.getCount())
        return Qv::PureString();
    return nodes[m_FileIndex].m_FileName.view();
}

void cGUIQVModelNode::SetParent(cGUIQVMovieNode* parent)
{
    // A parent of another type is dropped, so such a node has no position dummy. GetParentModel's
    // cast relies on this test.
    m_ParentModel = parent && parent->GetType() == eGUIMovieNode_Model ? parent : nullptr;
}

cGUIQVModelNode* cGUIQVModelNode::GetParentModel() const
{
    // Every node of the model type derives from this class.
    return static_cast<cGUIQVModelNode*>(m_ParentModel);
}

void cGUIQVModelNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    m_Library = lib;
    SetParent(parent);
    if (m_FileIndex < 0)
        cGUIQVMovie::ConfigError(this, "the model file", Qv::PureString("(none)"));
    InitializeNodes(this, lib);
}

// Copies the settings but neither the model instance, the resolved dummy nor the offset: those
// belong to one showing, and the clone gets its own at Show.
void cGUIQVModelNode::CopyTo(cGUIQVModelNode* clone, const cGUIQVMovieNode* parent) const
{
    clone->m_Name = m_Name;
    clone->SetParent(const_cast<cGUIQVMovieNode*>(parent));
    clone->m_Library = m_Library;
    clone->m_FileIndex = m_FileIndex;
    clone->m_PosDummyName = m_PosDummyName;
    // A clone of a node that only places its children must not add its
    // model to the scene either.
    clone->m_Abstract = m_Abstract;
    CloneNodesTo(clone);
}

cGUIQVMovieNode* cGUIQVModelNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVModelNode;
    CopyTo(clone, parent);
    return clone;
}

// The library's own model for the file, good for checking names before Show. GetModel, by
// contrast, gives the instance this node is showing.
const Qv::Fp::Model* cGUIQVModelNode::GetKnownModel() const
{
    if (!m_Library || m_FileIndex < 0 || m_FileIndex >= m_Library->GetModelNodes().getCount())
        return nullptr;
    const cGraphicsLib::sModelNode& node = m_Library->GetModelNodes()[m_FileIndex];
    return node.m_Loaded ? node.m_Model : nullptr;
}

// Walks the same chain as FindSpaceByName, but over the library's models, so that wrong names can
// be reported before anything is shown. A model not yet loaded ends the walk with true to avoid a
// false report; ResolvePositionDummy checks again at Show.
bool cGUIQVModelNode::CanResolveSpace(const Qv::PureString& name) const
{
    for (const cGUIQVModelNode* node = this; node; node = node->GetParentModel()) {
        const Qv::Fp::Model* model = node->GetKnownModel();
        if (!model)
            return true; // not loaded (or not handed over) yet: nothing to check against
        if (model->findSpaceByName(name))
            return true;
    }
    return name == kParentRoot;
}

void cGUIQVModelNode::PostInitialize()
{
    // The dummy is looked up in the parent's chain only.
    if (GetParentModel() && !m_PosDummyName.isEmpty() && !GetParentModel()->CanResolveSpace(m_PosDummyName))
        cGUIQVMovie::ConfigError(this, "the position dummy", m_PosDummyName);
    PostInitializeNodes();
}

// Null before Show and after Hide, and also when the library gave no instance.
Qv::Fp::Model* cGUIQVModelNode::GetModel() const
{
    return m_ModelRef.m_Instance ? m_ModelRef.m_Instance->m_Model : nullptr;
}

// Finds the nearest node up the chain, this one included, that uses the file. A matching node that
// is not shown ends the search with null.
Qv::Fp::Model* cGUIQVModelNode::GetModel(int fileIndex) const
{
    if (fileIndex == m_FileIndex)
        return GetModel();
    if (cGUIQVModelNode* parent = GetParentModel())
        return parent->GetModel(fileIndex);
    return nullptr;
}

// Looks in the node's own model, then up through the parents, and tries the reserved name last, so
// a real space called ParentRoot wins over it. As parents are asked first, the reserved name ends
// at the root of the highest model in the chain that has one.
Qv::Fp::Space* cGUIQVModelNode::FindSpaceByName(const Qv::PureString& name) const
{
    Qv::Fp::Model* model = GetModel();
    if (model) {
        if (Qv::Fp::Space* space = model->findSpaceByName(name))
            return space;
    }
    if (cGUIQVModelNode* parent = GetParentModel()) {
        if (Qv::Fp::Space* space = parent->FindSpaceByName(name))
            return space;
    }
    if (model && name == kParentRoot)
        return model->getRoot();
    return nullptr;
}

void cGUIQVModelNode::ResolvePositionDummy()
{
    // Cleared first, so that the early return does not leave a pointer into a model used before.
    m_PosDummy = nullptr;
    cGUIQVModelNode* parent = GetParentModel();
    if (!parent || m_PosDummyName.isEmpty())
        return;
    m_PosDummy = parent->FindSpaceByName(m_PosDummyName);
    if (!m_PosDummy)
        cGUIQVMovie::ConfigError(this, "the position dummy", m_PosDummyName);
}

void cGUIQVModelNode::PlaceAtDummy()
{
    Qv::Fp::Model* model = GetModel();
    // Without a dummy or a model the root stays where it is.
    if (!m_PosDummy || !model)
        return;
    // Read as it stands, so the parent's model must have been placed before its children.
    const Qv::Matrix_float& dummy = m_PosDummy->getWorldMatrix();
    if (!m_HasOffset) {
        SetSpaceWorldMatrix(model->getRoot(), dummy);
        return;
    }
    // The offset acts first, in the dummy's frame.
    Qv::Matrix_float world;
    Qv::multiply(&world, &dummy, &m_OffsetMatrix);
    SetSpaceWorldMatrix(model->getRoot(), world);
}

// The order matters: the instance comes first because placing needs its root, and the children
// come after it because they look for their dummies in this model. The parent has to be shown
// already, since the dummy is searched in its instance.
void cGUIQVModelNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    m_ModelRef = lib ? lib->GetModel(m_FileIndex) : cGraphicsLib::sModelRef{};
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    ResolvePositionDummy();
    Qv::Fp::Model* model = GetModel();
    if (model && model->getRoot() && model->getRoot()->getVisible() != IsVisible())
        model->getRoot()->setVisible(IsVisible());
    // An offset from an earlier showing is dropped; an animation has to set it again after Show.
    m_HasOffset = false;
    PlaceAtDummy();
    m_WorldMatrixValid = true;
    ShowNodes(lib, scene);
    // An abstract node's model is still placed and serves its children's dummies, but it is not
    // drawn through the scene.
    if (model && !m_Abstract)
        scene.add(*model);
}

void cGUIQVModelNode::Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    if (Qv::Fp::Model* model = GetModel(); model && !m_Abstract) {
        // The scene keeps its current camera as an index: a camera of this
        // model that goes moves the cameras after it, so the index follows
        // the current camera, or becomes "none" when it was this model's.
        const auto& cameras = scene.getCameras();
        const int index = scene.getCurrentCamera();
        // Taken as a pointer before the removal, because the index may name another camera
        // afterwards. With index 3 current and cameras 0 and 1 belonging to this model, the search
        // below finds it again at 1.
        const Qv::Fp::Camera* current = index >= 0 && index < cameras.getCount() ? cameras[index].camera : nullptr;
        scene.remove(*model);
        if (current) {
            int now = -1;
            for (int i = 0; i < cameras.getCount() && now < 0; ++i)
                if (cameras[i].camera == current)
                    now = i;
            scene.setCurrentCamera(now);
        }
    }
    // The reference is handed back before it is cleared below; without a library it is merely
    // dropped.
    if (lib)
        lib->ReleaseModel(m_ModelRef);
    m_PosDummy = nullptr;
    m_ModelRef = cGraphicsLib::sModelRef{};
    HideNodes(lib, scene);
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

void cGUIQVModelNode::Process(float dt)
{
    ProcessNodes(dt);
    if (Qv::Fp::Model* model = GetModel()) {
        for (Qv::Fp::Processable* element : model->getProcessables())
            element->process(dt);
    }
}

void cGUIQVModelNode::ValidateWorldMatrix()
{
    // An outdated parent makes this node outdated too, since its dummy has moved along with the
    // parent's model.
    if (cGUIQVModelNode* parent = GetParentModel(); parent && !parent->m_WorldMatrixValid)
        m_WorldMatrixValid = false;
    if (m_PosDummy && !m_WorldMatrixValid)
        PlaceAtDummy();
    // Has to run before the flag is set: the children read it, and would otherwise take this node
    // for unchanged and keep their old places.
    ValidateNodes();
    m_WorldMatrixValid = true;
}

void cGUIQVModelNode::SetVisibility(bool visible)
{
    // The flag is stored even while the node is hidden, and Show applies it to the model's root.
    SetFlag(eGUIMovieNodeFlag_Visible, visible);
    if (IsShown()) {
        if (Qv::Fp::Model* model = GetModel(); model && model->getRoot())
            model->getRoot()->setVisible(visible);
    }
    SetNodesVisibility(visible);
}

void cGUIQVModelNode::SetPositionDummyName(const Qv::PureString& name)
{
    // Menus move their buttons between dummies of names of one length: the
    // name is copied over the old one then, without a new buffer.
    if (name.length() > 0 && name.length() == m_PosDummyName.length())
        std::memmove(m_PosDummyName.data(), name.chars(), static_cast<std::size_t>(name.length()));
    else
        m_PosDummyName = name;
    // A node that is not shown just keeps the name; Show resolves it.
    if (!IsShown() || !GetParentModel())
        return;
    ResolvePositionDummy();
    // The new dummy has nothing to do with the old matrix, so the node is marked outdated and
    // placed at once, children included.
    InvalidateWorldMatrix();
    ValidateWorldMatrix();
}

// Stores the offset and marks the node; the model moves at the next ValidateWorldMatrix. An
// animation's Update makes that call itself, its Seek does not.
void cGUIQVModelNode::SetOffsetMatrix(const Qv::Matrix_float& offset)
{
    m_OffsetMatrix = offset;
    m_HasOffset = true;
    InvalidateWorldMatrix();
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIModelInterfaceNode)

void cGUIModelInterfaceNode::InitClass(cClassRTIBase* rti, cGUIModelInterfaceNode* p)
{
    // No properties: the node has no file and places nothing by itself.
    rti->AddParent<cGUIQVMovieNode>(p);
}

// Leaves out the base class's file check, since having no file is normal here.
void cGUIModelInterfaceNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    m_Library = lib;
    SetParent(parent);
    InitializeNodes(this, lib);
}

cGUIQVMovieNode* cGUIModelInterfaceNode::Clone(const cGUIQVMovieNode* parent) const
{
    // A clone stands for the same model: its user set that model and keeps it.
    auto* clone = new cGUIModelInterfaceNode;
    CopyTo(clone, parent);
    clone->m_Model = m_Model;
    return clone;
}

Qv::Fp::Model* cGUIModelInterfaceNode::GetModel(int fileIndex) const
{
    // No file of its own: a file's model can only be further up.
    if (cGUIQVModelNode* parent = GetParentModel())
        return parent->GetModel(fileIndex);
    return nullptr;
}

// Fetches no model from the library and adds none to the scene: that is up to the user who set it.
void cGUIModelInterfaceNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    ResolvePositionDummy();
    m_HasOffset = false;
    m_WorldMatrixValid = true;
    ShowNodes(lib, scene);
}

void cGUIModelInterfaceNode::ValidateWorldMatrix()
{
    // The model is placed by its user: the children recompute every time.
    m_WorldMatrixValid = false;
    // The children find the flag cleared and so place themselves again, even if nothing has
    // changed here.
    ValidateNodes();
    m_WorldMatrixValid = true;
}

void cGUIModelInterfaceNode::Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // The model is neither removed from the scene nor released, matching Show.
    m_PosDummy = nullptr;
    HideNodes(lib, scene);
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVLinkedGroupNode)

void cGUIQVLinkedGroupNode::InitClass(cClassRTIBase* rti, cGUIQVLinkedGroupNode* p)
{
    rti->AddParent<cGUIQVModelNode>(p);
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("ParentNode", RTI_MEMBER(p, m_ParentNode)));
}

cGUIQVLinkedGroupNode::~cGUIQVLinkedGroupNode() { m_HostMovie.release(); }

void cGUIQVLinkedGroupNode::SetHostMovie(cGUIQVMovie* host) { m_HostMovie = host; }

cGUIQVMovie* cGUIQVLinkedGroupNode::GetHostMovie() const { return m_HostMovie.get(); }

void cGUIQVLinkedGroupNode::Initialize(cGUIQVMovieNode*, cGraphicsLib* lib)
{
    // The parent model is the host node, found at Show.
    m_Library = lib;
    InitializeNodes(this, lib);
}

// The host movie and the node's name are copied, the link itself is not: the clone finds its host
// at its own Show.
cGUIQVMovieNode* cGUIQVLinkedGroupNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVLinkedGroupNode;
    clone->m_Name = m_Name;
    clone->SetParent(const_cast<cGUIQVMovieNode*>(parent));
    clone->m_Library = m_Library;
    clone->m_HostMovie = m_HostMovie;
    clone->m_ParentNode = m_ParentNode;
    CloneNodesTo(clone);
    return clone;
}

void cGUIQVLinkedGroupNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    m_HostNode = nullptr;
    cGUIQVMovieNode* host = m_HostMovie ? m_HostMovie->GetNode(m_ParentNode) : nullptr;
    if (!host || host->GetType() != eGUIMovieNode_Model) {
        // Without its host the linked movie shows nothing.
        cGUIQVMovie::ConfigError(this, m_HostMovie ? "the host node" : "a host movie for the node", m_ParentNode);
        // m_HostNode stays null, which tells Hide that the children were not shown and there is
        // nothing to undo.
        m_ParentModel = nullptr;
        return;
    }
    m_HostNode = static_cast<cGUIQVModelNode*>(host);
    m_ParentModel = host;
    // Kept for HostNodeDestroyed, which gets no scene passed in.
    m_Scene = &scene;
    // Joins the host's children, so this node is reached through the host as well as through its
    // own movie. Hide has to take it out again.
    host->AddChild(this);
    m_HasOffset = false;
    m_WorldMatrixValid = true;
    ShowNodes(lib, scene);
}

void cGUIQVLinkedGroupNode::Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // Undoes the link only if Show made one, so a call after HostNodeDestroyed or a failed Show
    // just clears the state.
    if (m_HostNode) {
        m_HostNode->RemoveNode(this);
        HideNodes(lib, scene);
    }
    m_HostNode = nullptr;
    m_ParentModel = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

// Does the work of Hide with the library and scene remembered earlier, while the host can still be
// called. Clearing m_HostNode afterwards keeps later calls from reaching a node that is gone.
void cGUIQVLinkedGroupNode::HostNodeDestroyed()
{
    if (m_HostNode && m_Scene) {
        m_HostNode->RemoveNode(this);
        HideNodes(m_Library, *m_Scene);
    }
    m_HostNode = nullptr;
    m_ParentModel = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

void cGUIQVLinkedGroupNode::ValidateWorldMatrix()
{
    // Places nothing itself: it takes over the host's outdated state so that the children, which
    // compare with this node, follow the host's model.
    if (m_HostNode && !m_HostNode->IsWorldMatrixValid())
        m_WorldMatrixValid = false;
    ValidateNodes();
    m_WorldMatrixValid = true;
}

// Answers with the host's model, as the node has none of its own; null while not linked.
Qv::Fp::Model* cGUIQVLinkedGroupNode::GetModel() const { return m_HostNode ? m_HostNode->GetModel() : nullptr; }

Qv::Fp::Model* cGUIQVLinkedGroupNode::GetModel(int fileIndex) const
{
    // The search by file starts at the host, as this node has no file to compare.
    return m_HostNode ? m_HostNode->GetModel(fileIndex) : nullptr;
}
