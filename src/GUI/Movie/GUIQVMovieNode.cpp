/*
 * Builds trees of movie nodes out of configuration structs and carries the steps of their life
 * down through the children. While a file is read, the class record sets a node's name and hands
 * entries to the node, which asks the serializer for a child object and keeps it in file order.
 * Later steps (initialise, show, process, hide) are walks over that list, started by the movie at
 * the root. A node deletes its children, except the root of a linked movie, which is only a guest
 * in the list and may join or leave it during a walk.
 */
#include "GUI/Movie/GUIQVMovieNode.h"

#include "base/config.h"

#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ConfigSerializer.h"

namespace {

const Qv::ConfigNode* FindMember(const Qv::ConfigValue& value, const char* key)
{
    const Qv::Config* structure = value.getStruct();
    return structure ? structure->findNode(Qv::PureString(key)) : nullptr;
}

// The class a child struct names by "Class" or "Type" (after a template: the
// template's), or null when it names none; the serializer reports those.
cClassRTIBase* NamedClass(const Qv::ConfigNode& node, cConfigSerializer* serializer, Qv::PureString& className)
{
    const Qv::ConfigValue* value = &node.value;
    if (const Qv::ConfigNode* templateNode = FindMember(node.value, "Template");
        templateNode && templateNode->value.isText()) {
        for (const cConfigSerializer::sTemplateEntry& entry : serializer->m_Templates) {
            if (entry.m_Name.view() == templateNode->value.getText() && entry.m_Value) {
                value = entry.m_Value;
                break;
            }
        }
    }
    // "Class" wins over "Type" and is taken literally, while "Type" is first resolved through the
    // serializer. A "Class" that is not text counts as absent.
    if (const Qv::ConfigNode* classNode = FindMember(*value, "Class"); classNode && classNode->value.isText())
        className = classNode->value.getText();
    else if (const Qv::ConfigNode* typeNode = FindMember(*value, "Type"); typeNode && typeNode->value.isText())
        className = serializer->GetValue(typeNode->value).getText();
    if (className.isEmpty())
        return nullptr;
    return cClassRTIRegistry::GetInstance()->GetClass(className);
}

} // namespace

RTI_DEFINE_ABSTRACT_CLASS(cGUIQVMovieNode)

void cGUIQVMovieNode::InitClass(cClassRTIBase*, cGUIQVMovieNode*) {}

cGUIQVMovieNode::~cGUIQVMovieNode()
{
    // A linked movie's root hanging in here belongs to its own movie: it is
    // let go, not deleted.
    for (Qv::s32 i = m_Children.getCount() - 1; i >= 0; --i) {
        // HostNodeDestroyed may shorten this list, so the index is tested again before use.
        if (i >= m_Children.getCount())
            continue;
        auto* linked = dynamic_cast<cGUIQVLinkedGroupNode*>(m_Children[i]);
        if (linked && linked->GetHostNode() == this)
            linked->HostNodeDestroyed();
    }
    // Must come after the loop above: a linked root still in the list would be deleted here
    // although its own movie deletes it too.
    for (cGUIQVMovieNode* child : m_Children)
        delete child;
}

void cGUIQVMovieNode::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (!node.value.isStruct() || !serializer)
        return;
    // A struct of a class that exists but makes no node would be built and
    // then lost: it is a configuration error of the movie instead.
    Qv::PureString className;
    cClassRTIBase* classRTI = NamedClass(node, serializer, className);
    // A null class is let through to CreateObject; only a known class that is no movie node is
    // turned away here.
    if (classRTI && !classRTI->IsInstanceOf(&cGUIQVMovieNode::s_ClassRTI)) {
        cGUIQVMovie::ConfigError(this, "a child of a class that is no movie node", className);
        return;
    }
    cObjectPtr object = serializer->CreateObject(node);
    if (object.IsNull())
        return; // left out by a refusing serializer, which said so
    cGUIQVMovieNode* child = object.Cast<cGUIQVMovieNode>();
    if (!child) {
        object.Delete();
        return;
    }
    // The parent is not recorded yet; Initialize does that once the tree has been read.
    m_Children.add(child);
}

cGUIQVMovieNode* cGUIQVMovieNode::GetNode(const Qv::PureString& path)
{
    const Qv::s32 nameLength = m_Name.length();
    if (path.length() < nameLength)
        return nullptr;
    for (Qv::s32 i = 0; i < nameLength; ++i) {
        if (path[i] != m_Name[i])
            return nullptr;
    }
    if (path.length() == nameLength)
        return this;
    // At least one character must follow the dot. For a node "Root" the path "Root." has 5
    // characters, fewer than the 6 needed, and "Rootx.A" fails at the dot test.
    if (path.length() < nameLength + 2 || path[nameLength] != '.')
        return nullptr;
    const Qv::PureString rest = path.sub(nameLength + 1);
    for (cGUIQVMovieNode* child : m_Children) {
        // A failed branch does not end the search: with two siblings of the same name, the second
        // is tried when the first has no match for the rest.
        if (cGUIQVMovieNode* found = child->GetNode(rest))
            return found;
    }
    return nullptr;
}

void cGUIQVMovieNode::RemoveNode(cGUIQVMovieNode* node)
{
    for (Qv::s32 i = 0; i < m_Children.getCount(); ++i) {
        if (m_Children[i] == node) {
            m_Children.removeAt(i);
            return;
        }
    }
}

void cGUIQVMovieNode::CloneNodesTo(cGUIQVMovieNode* target) const
{
    for (const cGUIQVMovieNode* child : m_Children)
        target->m_Children.add(child->Clone(target));
}

void cGUIQVMovieNode::SetNodesVisibility(bool visible)
{
    for (cGUIQVMovieNode* child : m_Children) {
        // Skipping a child also spares its subtree, since the change travels only through
        // SetVisibility.
        if (!child->HasFlag(eGUIMovieNodeFlag_OwnVisibility))
            child->SetVisibility(visible);
    }
}

void cGUIQVMovieNode::ProcessNodes(float dt)
{
    for (cGUIQVMovieNode* child : m_Children) {
        if (child->HasFlag(eGUIMovieNodeFlag_Processed))
            child->Process(dt);
    }
}

void cGUIQVMovieNode::InitializeNodes(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    // The parent handed on is the caller's choice and need not be this node: a group passes its
    // own parent.
    for (cGUIQVMovieNode* child : m_Children)
        child->Initialize(parent, lib);
}

void cGUIQVMovieNode::PostInitializeNodes()
{
    for (cGUIQVMovieNode* child : m_Children)
        child->PostInitialize();
}

void cGUIQVMovieNode::ShowNodes(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // A linked movie's root appends itself to a host node while that node
    // shows its children: count again each round.
    for (Qv::s32 i = 0; i < m_Children.getCount(); ++i)
        m_Children[i]->Show(lib, scene);
}

void cGUIQVMovieNode::HideNodes(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // A linked root takes itself out of this list when hidden: walk from the
    // back so that no child is skipped.
    for (Qv::s32 i = m_Children.getCount() - 1; i >= 0; --i) {
        // The test covers a Hide that takes more than one entry out of the list.
        if (i < m_Children.getCount())
            m_Children[i]->Hide(lib, scene);
    }
}

void cGUIQVMovieNode::ValidateNodes()
{
    for (cGUIQVMovieNode* child : m_Children)
        child->ValidateWorldMatrix();
}

// ---------------------------------------------------------------------------

void tGUIMovieNodeClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                                          cConfigSerializer* serializer)
{
    // The name is set before the entries are read, so that a configuration error found among them
    // can name this node.
    if (cGUIQVMovieNode* movieNode = object.Cast<cGUIQVMovieNode>())
        movieNode->SetName(node.name);
    tClassRTI::SerializeFrom(object, node.value, subObjectPaths, serializer);
}

void tGUIMovieNodeClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                            cConfigSerializer* serializer)
{
    if (cGUIQVMovieNode* movieNode = object.Cast<cGUIQVMovieNode>())
        movieNode->SerializeCustom(node, serializer);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVGroupNode)

void cGUIQVGroupNode::InitClass(cClassRTIBase* rti, cGUIQVGroupNode* p) { rti->AddParent<cGUIQVMovieNode>(p); }

cGUIQVGroupNode::cGUIQVGroupNode()
{
    m_Type = eGUIMovieNode_Group;
    // Without the processed bit the parent's ProcessNodes would pass the group by and its children
    // would get no frame step.
    m_Flags = eGUIMovieNodeFlag_Visible | eGUIMovieNodeFlag_Processed;
}

void cGUIQVGroupNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    m_Parent = parent;
    InitializeNodes(parent, lib);
}

cGUIQVMovieNode* cGUIQVGroupNode::Clone(const cGUIQVMovieNode* parent) const
{
    // Flags are not copied: the clone keeps the constructor's, so it starts out not shown even
    // when this group is.
    auto* clone = new cGUIQVGroupNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    // Transparent: the children's parent is the group's parent.
    for (const cGUIQVMovieNode* child : m_Children)
        clone->m_Children.add(child->Clone(parent));
    return clone;
}

void cGUIQVGroupNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // The shown bit is set before the children's Show and cleared after their Hide, so the group
    // counts as shown during both walks.
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    ShowNodes(lib, scene);
}

void cGUIQVGroupNode::Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    HideNodes(lib, scene);
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}
