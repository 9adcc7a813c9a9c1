#pragma once
// The nodes of a UI movie: the abstract node every node class derives from,
// and the class records through which node classes are created from a movie
// file.
//
// A node has a type code (callers switch on it), state flags, the name it
// has in the file, and its children in file order (owned). Nodes bind their
// engine objects at Show and give them back at Hide, so a hidden movie holds
// no engine objects.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

#include "GUI/RTISystem/ClassRTI.h"

namespace Qv {
namespace Fp {
class Scene;
} // namespace Fp
} // namespace Qv

class cGraphicsLib;

// The type codes of the node classes.
enum eGUIMovieNodeType : short {
    eGUIMovieNode_DummyLink = 0,
    eGUIMovieNode_Model = 1,
    eGUIMovieNode_Anim = 2,
    eGUIMovieNode_SpaceOwner = 3,
    eGUIMovieNode_Material = 4,
    eGUIMovieNode_Plane = 5,
    eGUIMovieNode_Text = 6,
    eGUIMovieNode_TextGroup = 7,
    eGUIMovieNode_Group = 8,
    eGUIMovieNode_RectangleArea = 9,
    eGUIMovieNode_ClipArea = 10,
    eGUIMovieNode_Data = 11,
};

// The state bits of a node.
enum eGUIMovieNodeFlag : unsigned short {
    // The parent's child processing calls this node's Process each frame.
    eGUIMovieNodeFlag_Processed = 1,
    // Between Show and Hide: the node's engine objects are bound.
    eGUIMovieNodeFlag_Shown = 2,
    // The node's renderables are drawn while shown.
    eGUIMovieNodeFlag_Visible = 4,
    // A parent's visibility change skips this node.
    eGUIMovieNodeFlag_OwnVisibility = 8,
};

class cGUIQVMovieNode {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIQVMovieNode)
public:
    cGUIQVMovieNode() = default;
    virtual ~cGUIQVMovieNode();
    cGUIQVMovieNode(const cGUIQVMovieNode&) = delete;
    cGUIQVMovieNode& operator=(const cGUIQVMovieNode&) = delete;

    // An entry of the node's struct that is no property of its class: a
    // struct becomes a child node (appended in file order), anything else is
    // ignored.
    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    // Records what the node needs of its parent, then initialises the
    // children.
    virtual void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) = 0;
    // A node of the same class and name with the given parent, the class's
    // properties and clones of the children; nothing bound.
    virtual cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const = 0;
    virtual void PostInitialize() = 0;
    virtual void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) = 0;
    virtual void Process(float dt) = 0;
    virtual void ValidateWorldMatrix() = 0;
    virtual void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual void InvalidateWorldMatrix() {}
    virtual void SetParent(cGUIQVMovieNode*) {}
    virtual cGUIQVMovieNode* GetParent() const { return nullptr; }

    // This node or a descendant addressed by a dotted path that starts with
    // this node's name ("Root.Panel.Title"); the first match in file order
    // wins; null when nothing matches.
    cGUIQVMovieNode* GetNode(const Qv::PureString& path);
    // Takes the first occurrence of the node out of the children (not
    // deleted); nothing when it is no child.
    void RemoveNode(cGUIQVMovieNode* node);
    // Appends to the target's children a clone of each child, each with the
    // target as its parent.
    void CloneNodesTo(cGUIQVMovieNode* target) const;
    // SetVisibility on each child that does not keep its own visibility.
    void SetNodesVisibility(bool visible);
    // Process on each child that is processed.
    void ProcessNodes(float dt);

    short GetType() const { return m_Type; }
    unsigned short GetFlags() const { return m_Flags; }
    bool HasFlag(unsigned short flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(unsigned short flag, bool on)
    {
        m_Flags = static_cast<unsigned short>(on ? (m_Flags | flag) : (m_Flags & ~flag));
    }
    bool IsShown() const { return HasFlag(eGUIMovieNodeFlag_Shown); }
    bool IsVisible() const { return HasFlag(eGUIMovieNodeFlag_Visible); }
    const Qv::String& GetName() const { return m_Name; }
    void SetName(const Qv::PureString& name) { m_Name = name; }
    Qv::s32 GetChildCount() const { return m_Children.getCount(); }
    cGUIQVMovieNode* GetChild(Qv::s32 index) const { return m_Children[index]; }
    // Appends a child; the node owns it from then on.
    void AddChild(cGUIQVMovieNode* child) { m_Children.add(child); }

    // Children's steps shared by the classes.
    void InitializeNodes(cGUIQVMovieNode* parent, cGraphicsLib* lib);
    void PostInitializeNodes();
    void ShowNodes(cGraphicsLib* lib, Qv::Fp::Scene& scene);
    void HideNodes(cGraphicsLib* lib, Qv::Fp::Scene& scene);
    void ValidateNodes();

    short m_Type = eGUIMovieNode_DummyLink;
    unsigned short m_Flags = eGUIMovieNodeFlag_Visible;
    Qv::String m_Name;
    Qv::DynamicArray<cGUIQVMovieNode*> m_Children;
    // Set once an owner's operation met this node's type and left it alone,
    // so a screen asking every frame logs the mismatch only once.
    mutable bool m_UnservedReported = false;
};

// The record of a concrete node class: the entry's name becomes the node's
// name, and the entries that are no property reach the node's
// SerializeCustom.
class tGUIMovieNodeClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    using tClassRTI::SerializeFrom;

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// What a node class declares and defines.
#define GUI_MOVIE_NODE_DECLARE(Class) RTI_DECLARE_CLASS_WITH(Class, tGUIMovieNodeClassRTI)
#define GUI_MOVIE_NODE_DEFINE(Class) RTI_DEFINE_CLASS_WITH(Class, tGUIMovieNodeClassRTI)

// A movie node that only gathers children: transparent to the model chain
// (its children see the group's parent), no matrix and no properties.
class cGUIQVGroupNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVGroupNode)
public:
    cGUIQVGroupNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void PostInitialize() override { PostInitializeNodes(); }
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float dt) override { ProcessNodes(dt); }
    void ValidateWorldMatrix() override { ValidateNodes(); }
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    // The children only: the group's own visible bit is left as it is.
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }
    void SetParent(cGUIQVMovieNode* parent) override { m_Parent = parent; }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    cGUIQVMovieNode* m_Parent = nullptr;
};
