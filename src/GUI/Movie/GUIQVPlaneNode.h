#pragma once
// Movie nodes on spaces of their parent model:
// - the plane node takes over a textured plane and lets code swap the
//   picture on it (a GUI texture, the default picture named in the movie, or
//   the model's own picture);
// - the rectangle area node names a rectangle that touch handling and game
//   code hit-test and measure;
// - the clip area node names a rectangle and derives from it four
//   world-space border points that node owners turn into fading borders.
//
// The parent is a model-type node; the spaces are resolved at Show and let
// go at Hide. A name that resolves nowhere leaves the node inert (one log
// line).
#include "base/qvstring.h"
#include "base/vector.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNode.h"

namespace Qv {
class EffectMaterial;
class Material;
namespace Fp {
class Space;
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qv

class cGUIQVPlaneNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVPlaneNode)
public:
    // Which picture the plane's material shows.
    enum eTextureState { eTexture_Model = 0, eTexture_Default = 1, eTexture_Current = 2 };

    cGUIQVPlaneNode();
    ~cGUIQVPlaneNode() override;

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    // Binds a current texture that was waiting for its load.
    void Process(float dt) override;
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    void SetParent(cGUIQVMovieNode* parent) override { m_Parent = parent; }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    // The material of surface n of the plane; null while hidden.
    Qv::Material* GetMaterial(int surface) const;
    bool HasSurface(int surface) const;
    // Shows the texture (not owned; its owner keeps it alive while it is
    // set). A texture that is not loaded yet shows the default (or the
    // model's own) picture until it is; null shows the default picture.
    void SetTexture(cGUIQVTexture* texture);
    // The model's own picture; unless force, nothing when it is bound already.
    void SetOriginalTexture(bool force);
    // The default picture (the model's own without one); unless force,
    // nothing when it is bound already.
    void SetDefaultTexture(bool force);
    // The default picture, or the model's own when there is none.
    cGUIQVTexture* GetDefaultTexture() const;

    // "DefaultTextureName": loaded at once from the GUI graphics path.
    void SetDefaultTextureName(Qv::PureString name);
    Qv::PureString GetDefaultTextureName() const;

    Qv::Fp::Space* GetSpace() const { return m_Space; }
    cGUIQVTexture* GetCurrentTexture() const { return m_CurrentTexture; }
    int GetTextureState() const { return m_TextureState; }
    const cGUIQVTexture& GetModelTexture() const { return m_ModelTexture; }

    int m_RenderPriority = -1;
    bool m_Hidden = false;
    Qv::String m_PlaneName;
    Qv::Fp::Space* m_Space = nullptr;
    cGUIQVMovieNode* m_Parent = nullptr;
    cGUIQVTexture m_ModelTexture;
    cGUIQVTexture* m_DefaultTexture = nullptr;
    cGUIQVTexture* m_CurrentTexture = nullptr;
    int m_TextureState = eTexture_Model;

private:
    void Bind(const cGUIQVTexture& texture) const;
    Qv::Material* SurfaceMaterial() const;
    Qv::String m_DefaultTextureName;
};

class cGUIQVRectangleAreaNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVRectangleAreaNode)
public:
    cGUIQVRectangleAreaNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks the rectangle's name against the loaded models.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    void SetParent(cGUIQVMovieNode* parent) override { m_Parent = parent; }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    // The rectangle's size in its own units; 0 while hidden.
    float GetWidth() const;
    float GetHeight() const;
    // The segment parameter of the nearest hit (above 1.5: none, or hidden).
    float IntersectSegmentMin(const Qv::Point3_float& start, const Qv::Vector3_float& vector) const;
    // start + vector t in the rectangle's own frame.
    Qv::Vector3_float GetDistance(const Qv::Point3_float& start, const Qv::Vector3_float& vector, float t) const;

    Qv::Fp::Transformable_MaxRectangle* GetRectangle() const { return m_Rectangle; }

    Qv::String m_RectangleName;
    Qv::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    cGUIQVMovieNode* m_Parent = nullptr;
};

class cGUIQVClipAreaNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVClipAreaNode)
public:
    // The border points in the order the node owner reads them.
    enum { eTopLeftFrom = 0, eTopLeftTo = 1, eBottomRightFrom = 2, eBottomRightTo = 3, ePointCount = 4 };

    cGUIQVClipAreaNode();

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks the rectangle's name against the loaded models.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float) override {}
    // Recomputes the points while the parent model's matrices are stale.
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    void SetParent(cGUIQVMovieNode* parent) override { m_Parent = parent; }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    // The border points from the rectangle's current world matrix.
    void OnWorldMatrixChanged();

    const Qv::Point3_float& GetWorldBorderPoint(int i) const { return m_WorldPoints[i]; }
    const Qv::Point3_float& GetLocalBorderPoint(int i) const { return m_LocalPoints[i]; }
    Qv::Fp::Transformable_MaxRectangle* GetRectangle() const { return m_Rectangle; }

    void SetTopLeftFromX(float v) { m_Fractions[0] = v; }
    void SetTopLeftFromY(float v) { m_Fractions[1] = v; }
    void SetTopLeftToX(float v) { m_Fractions[2] = v; }
    void SetTopLeftToY(float v) { m_Fractions[3] = v; }
    void SetBottomRightFromX(float v) { m_Fractions[4] = v; }
    void SetBottomRightFromY(float v) { m_Fractions[5] = v; }
    void SetBottomRightToX(float v) { m_Fractions[6] = v; }
    void SetBottomRightToY(float v) { m_Fractions[7] = v; }
    float GetTopLeftFromX() const { return m_Fractions[0]; }
    float GetTopLeftFromY() const { return m_Fractions[1]; }
    float GetTopLeftToX() const { return m_Fractions[2]; }
    float GetTopLeftToY() const { return m_Fractions[3]; }
    float GetBottomRightFromX() const { return m_Fractions[4]; }
    float GetBottomRightFromY() const { return m_Fractions[5]; }
    float GetBottomRightToX() const { return m_Fractions[6]; }
    float GetBottomRightToY() const { return m_Fractions[7]; }

    Qv::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    cGUIQVMovieNode* m_Parent = nullptr;
    Qv::String m_RectangleName;
    // (x, y) of top-left from, top-left to, bottom-right from, bottom-right
    // to: 0 the left (top) edge, 1 the right (bottom) edge.
    float m_Fractions[8] = {-0.05f, -0.05f, 0.0f, 0.0f, 1.0f, 1.0f, 1.05f, 1.05f};
    Qv::Point3_float m_LocalPoints[ePointCount];
    Qv::Point3_float m_WorldPoints[ePointCount];
};
