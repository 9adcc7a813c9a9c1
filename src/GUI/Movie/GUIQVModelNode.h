#pragma once
// The model-type movie nodes: a model node shows one instance of a GUI model
// of the graphics library, and the interface node stands where a model node
// would without a model file of its own (its user hands it a model).
//
// A model node records its nearest model-type parent (groups are
// transparent). Children that need a model (animations, space owners,
// materials, texts) ask it: GetModel, FindSpaceByName. The node takes an
// instance from the library at Show and gives it back at Hide.
//
// Placement: a node with "PosDummy" follows that space of its parent model's
// chain; an offset matrix (set by code or a model animation) acts in the
// dummy's frame. World matrices are recomputed only while the node's mark is
// clear (InvalidateWorldMatrix clears it; a parent model's clear mark clears
// it too).
#include "base/matrix.h"

#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"

namespace Qv {
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qv

class cGUIQVModelNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVModelNode)
public:
    cGUIQVModelNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks the position dummy against the loaded models (a name that
    // resolves nowhere is a configuration error of the movie).
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float dt) override;
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    void InvalidateWorldMatrix() override { m_WorldMatrixValid = false; }
    // Recorded as parent model only when it is a model-type node.
    void SetParent(cGUIQVMovieNode* parent) override;
    cGUIQVMovieNode* GetParent() const override { return m_ParentModel; }

    // The shown instance's model; null while hidden.
    virtual Qv::Fp::Model* GetModel() const;
    // The model of the node of that file index: this one, else up the chain
    // of parent models; null when none matches.
    virtual Qv::Fp::Model* GetModel(int fileIndex) const;

    // The space of that name in this node's model, else in the chain of
    // parent models; "ParentRoot" names the outermost model's root space.
    // Only while shown; null when nothing matches.
    Qv::Fp::Space* FindSpaceByName(const Qv::PureString& name) const;
    // A new position dummy; while shown it is resolved and applied at once.
    void SetPositionDummyName(const Qv::PureString& name);
    // The offset from the position dummy, applied at the next validation.
    // An offset set before Show is dropped by Show.
    void SetOffsetMatrix(const Qv::Matrix_float& offset);

    bool IsAbstract() const { return m_Abstract; }
    int GetFileIndex() const { return m_FileIndex; }
    bool IsWorldMatrixValid() const { return m_WorldMatrixValid; }
    bool HasOffset() const { return m_HasOffset; }
    const Qv::Matrix_float& GetOffsetMatrix() const { return m_OffsetMatrix; }
    Qv::Fp::Space* GetPositionDummy() const { return m_PosDummy; }
    const Qv::String& GetPositionDummyName() const { return m_PosDummyName; }
    cGUIQVModelNode* GetParentModel() const;

    // "File": the model's name, registered with the GUI's graphics library.
    void SetFileName(Qv::PureString name);
    Qv::PureString GetFileName() const;
    // "PosDummy".
    void SetPosDummyProperty(Qv::String name) { m_PosDummyName = name; }
    Qv::String GetPosDummyProperty() const { return m_PosDummyName; }

    bool m_Abstract = false;
    int m_FileIndex = -1;
    cGraphicsLib::sModelRef m_ModelRef;
    cGUIQVMovieNode* m_ParentModel = nullptr;
    Qv::String m_PosDummyName;
    Qv::Fp::Space* m_PosDummy = nullptr;
    Qv::Matrix_float m_OffsetMatrix = Qv::Matrix_float::identity;
    bool m_HasOffset = false;
    bool m_WorldMatrixValid = false;

    // Whether the name would resolve in the models of the chain as the
    // library holds them (true when a model of the chain is not known yet:
    // nothing to check against).
    bool CanResolveSpace(const Qv::PureString& name) const;
    // The library's source model of this node, or the model it was handed;
    // what the names are checked against before the first Show (null when
    // not known yet).
    virtual const Qv::Fp::Model* GetKnownModel() const;

protected:
    // The position dummy from the parent model (null without one, or when
    // the name is empty or resolves nowhere).
    void ResolvePositionDummy();
    // Gives the root space of the model the dummy's world matrix (times the
    // offset when there is one).
    void PlaceAtDummy();
    void CopyTo(cGUIQVModelNode* clone, const cGUIQVMovieNode* parent) const;

    cGraphicsLib* m_Library = nullptr;
};

// A model-type node without a model file: its user sets the model.
class cGUIModelInterfaceNode : public cGUIQVModelNode {
    GUI_MOVIE_NODE_DECLARE(cGUIModelInterfaceNode)
public:
    cGUIModelInterfaceNode() = default;

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    // Cannot be cloned: stops.
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void PostInitialize() override { PostInitializeNodes(); }
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float dt) override { ProcessNodes(dt); }
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }

    Qv::Fp::Model* GetModel() const override { return m_Model; }
    // Has no file index: stops.
    Qv::Fp::Model* GetModel(int fileIndex) const override;

    // The model its children see (not owned; the caller keeps it alive
    // while the node is shown).
    void SetModel(Qv::Fp::Model* model) { m_Model = model; }

    Qv::Fp::Model* m_Model = nullptr;

    const Qv::Fp::Model* GetKnownModel() const override { return m_Model; }
};

// The root of a linked movie: shown, it hangs itself (with its subtree)
// into a model-type node of the host movie, which from then on processes,
// validates and shows it; hidden, it takes itself out again. Its children
// see the host node's model.
class cGUIQVLinkedGroupNode : public cGUIQVModelNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVLinkedGroupNode)
public:
    cGUIQVLinkedGroupNode() = default;
    ~cGUIQVLinkedGroupNode() override;

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void PostInitialize() override { PostInitializeNodes(); }
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float dt) override { ProcessNodes(dt); }
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }

    // The host node's models.
    Qv::Fp::Model* GetModel() const override;
    Qv::Fp::Model* GetModel(int fileIndex) const override;

    void SetHostMovie(cGUIQVMovie* host);
    cGUIQVMovie* GetHostMovie() const;
    // The node it hangs in while shown; null otherwise.
    cGUIQVModelNode* GetHostNode() const { return m_HostNode; }
    // The host node goes away while this hangs in it (its tree is deleted):
    // hidden as by Hide, without being deleted with the host's children.
    void HostNodeDestroyed();

    Qv::SharedPointer<cGUIQVMovie> m_HostMovie;
    Qv::String m_ParentNode;
    cGUIQVModelNode* m_HostNode = nullptr;
    // The scene of the last Show (for a hide forced by the host).
    Qv::Fp::Scene* m_Scene = nullptr;

protected:
    const Qv::Fp::Model* GetKnownModel() const override { return nullptr; }
};
