#pragma once
// The movie nodes that drive a part of their parent's model: the animation
// node plays an animation of it, the space owner takes over one space (its
// visibility and the render priority of its material), the material node
// one material (render priority, colour, saturation), and the dummy link
// binds one space for code to read. Each binds at Show, after its parent
// model (the depth-first order shows the parent first), and lets go at Hide.
#include "base/qvstring.h"

#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/Movie/GUIQVModelNode.h"

namespace Qv {
class EffectMaterial;
class Material;
} // namespace Qv

// The parent as a model-type node, or null.
cGUIQVModelNode* GUIMovieParentModel(cGUIQVMovieNode* parent);

class cGUIQVAnimNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVAnimNode)
public:
    cGUIQVAnimNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks the target model and the clip against the loaded files.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    // While the player plays: advances it by the corrected frame time and
    // has the parent recompute its placement.
    void Process(float dt) override;
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    cGameGUIQVAnim& GetPlayer() { return m_Player; }

    // "File" and "Target": names registered with the GUI's graphics library.
    void SetFileName(Qv::PureString name);
    Qv::PureString GetFileName() const;
    void SetTargetName(Qv::PureString name);
    Qv::PureString GetTargetName() const;

    float m_TimeCorrection = 1.0f;
    bool m_AutoLoop = false;
    signed char m_ClipIndex = -1;
    int m_AnimationIndex = -1;
    int m_TargetModelIndex = -1;
    cGameGUIQVAnim m_Player;
    cGUIQVMovieNode* m_Parent = nullptr;

private:
    cGraphicsLib* m_Library = nullptr;
};

class cGUIQVSpaceOwnerNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVSpaceOwnerNode)
public:
    cGUIQVSpaceOwnerNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // "Hidden": invisible, and deaf to its parent's visibility changes.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    // The material of the bound space's shape: an effect element's only
    // material, or a mesh's material of surface n; null otherwise.
    Qv::Material* GetMaterial(int n) const;
    Qv::Fp::Space* GetSpace() const { return m_Space; }

    int m_RenderPriority = -1;
    bool m_Hidden = false;
    cGUIQVMovieNode* m_Parent = nullptr;
    Qv::String m_SpaceName;
    Qv::Fp::Space* m_Space = nullptr;
};

class cGUIQVMaterialNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVMaterialNode)
public:
    cGUIQVMaterialNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks the material's name against the parent's loaded model.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetFlag(eGUIMovieNodeFlag_Visible, visible); }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    Qv::Material* GetMaterial() const { return m_Material; }

    int m_RenderPriority = -1;
    cGUIQVMovieNode* m_Parent = nullptr;
    Qv::String m_MaterialName;
    Qv::Material* m_Material = nullptr;
    int m_Color = -1;
    float m_Saturation = -1.0f;
};

class cGUIDummyLinkNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIDummyLinkNode)
public:
    cGUIDummyLinkNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    Qv::Fp::Space* GetDummy() const { return m_Dummy; }

    Qv::String m_DummyName;
    Qv::Fp::Space* m_Dummy = nullptr;
    cGUIQVMovieNode* m_Parent = nullptr;
};
