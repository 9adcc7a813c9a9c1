#pragma once
// cGUIQVMovieNodeOwner: the handle through which code reaches one node of a
// UI movie. It keeps the movie alive and remembers the node; every operation
// reads the node's type code and acts on the class behind it. Screens derive
// from it; components and layers keep one per node they drive.
//
// The typed results are the engine objects the node holds while shown, so
// callers use them between the movie's Show and Hide. An operation that
// switches on the type and meets a type it does not serve (AsSpace,
// AsMaterial, SetWorldMatrix, IntersectSegmentMin, SetWorldBorder,
// SetBorder) or typed access to a node of another type leaves the node as it
// is and logs one line naming the node and the type: a screen configuration
// pointing at the wrong node makes its component inert, never stops a
// program that is already running.
#include "base/matrix.h"
#include "base/point2_float.h"
#include "base/purestring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"
#include "base/vector.h"

#include "GUI/Movie/GUIQVMovie.h"

namespace Qv {
class Config;
class EffectMaterial;
class Material;
namespace Fp {
class Model;
class Space;
class Transformable;
} // namespace Fp
} // namespace Qv

class cGameGUIQVAnim;
class cGUIQVPlaneNode;
class cGUIQVRectangleAreaNode;
class cGUIQVTextNode;
class cRenderableTextObject;

class cGUIQVMovieNodeOwner {
public:
    // Texts of SetScaleText are upper-cased into a buffer of this many
    // characters (longer ones are cut).
    static constexpr int ScaleTextCapacity = 2048;

    cGUIQVMovieNodeOwner() = default;
    virtual ~cGUIQVMovieNodeOwner();
    cGUIQVMovieNodeOwner(const cGUIQVMovieNodeOwner&) = default;
    cGUIQVMovieNodeOwner& operator=(const cGUIQVMovieNodeOwner&) = default;

    // --- binding
    // The node of the dotted path from the movie root's name; the owner is
    // invalid when the path does not resolve.
    void Set(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path);
    void Set(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node);
    bool IsValid() const { return m_Node != nullptr; }
    void Invalidate();
    // The first match of the path among the children of the owned node (the
    // path starts with a child's name); null when none.
    cGUIQVMovieNode* FindNodeByName(const Qv::PureString& path) const;
    cGUIQVMovieNode* GetNodeByName(const Qv::PureString& path) const { return FindNodeByName(path); }
    cGUIQVMovieNode* GetNode() const { return m_Node; }
    const Qv::SharedPointer<cGUIQVMovie>& GetMovie() const { return m_Movie; }

    // --- typed access (null when the owned node is of another type)
    // Type 1: the model instance the node shows (null while hidden).
    Qv::Fp::Model* AsModel() const;
    // Type 2: the clip player of the animation node.
    cGameGUIQVAnim* AsAnim() const;
    // The engine space the node is bound to: a space owner's space, a
    // plane's space, a rectangle area's rectangle; other types null.
    Qv::Fp::Space* AsSpace() const;
    // Type 5: the plane node; type 9: the rectangle area node.
    cGUIQVPlaneNode* AsPlane() const;
    cGUIQVRectangleAreaNode* AsArea() const;
    cRenderableTextObject* AsText() const;
    cGUIQVTextNode* AsTextNode() const;
    Qv::Config* AsData() const;
    // Type 3: the space's material of the index; type 4: the material
    // node's; type 5: the plane's of that surface; type 6: the text
    // object's; other types null.
    Qv::Material* AsMaterial(int index = 0) const;

    // --- visibility
    void Show();
    void Hide();
    // Show or Hide by the flag.
    void SetShown(bool shown);
    // The movie is shown and the node is shown (bound); the visible bit is
    // not consulted.
    bool IsVisible() const;

    // --- placement and hit tests
    // Model types: their model's root space, then their mark cleared;
    // planes: their space; rectangle areas: their rectangle; groups: each
    // child by these rules; other types are passed over.
    void SetWorldMatrix(const Qv::Matrix_float& matrix);
    void InvalidateWorldMatrix();
    // The segment parameter of the nearest hit (2.0 for none, callers test
    // against 1.5).
    float IntersectSegmentMin(const Qv::Point3_float& start, const Qv::Vector3_float& vector) const;

    // --- render priority: every bound material of the node and its
    // descendants gets the offset plus its node's own priority.
    void SetRenderPriority(int offset);
    void RestoreRenderPriority() { SetRenderPriority(0); }

    // --- text
    // The text fitted into the owned text node's box; a size of 0 or less is
    // the node's "FontSize".
    void SetScaleText(const Qv::PureUcs2& text, float fontSize, float minimumSize);
    void SetDefaultTextColor(bool withAlpha);
    void SetSelectionTextColor(bool withAlpha);
    // The colour (and alpha) t of the way from the default to the selection.
    void AnimateSelectionColor(float t, bool withAlpha);

    // --- fading borders (the materials declare "fadeHorizontal" and
    // "fadeVertical"; a material without them is left as it is)
    // The clip area of the other owner gives the four world points.
    void SetWorldBorder(const cGUIQVMovieNodeOwner& clipArea, int surface);
    void SetWorldBorder(cGUIQVMovieNode* node, const Qv::Point3_float& topLeftFrom, const Qv::Point3_float& topLeftTo,
                        const Qv::Point3_float& bottomRightFrom, const Qv::Point3_float& bottomRightTo, int surface);
    void SetBorder(cGUIQVMovieNode* node, const Qv::Point2_float& topLeftFrom, const Qv::Point2_float& topLeftTo,
                   const Qv::Point2_float& bottomRightFrom, const Qv::Point2_float& bottomRightTo, int surface);
    static void SetBorder(Qv::EffectMaterial& material, const Qv::Point2_float& topLeftFrom,
                          const Qv::Point2_float& topLeftTo, const Qv::Point2_float& bottomRightFrom,
                          const Qv::Point2_float& bottomRightTo);

protected:
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    cGUIQVMovieNode* m_Node = nullptr;

private:
    // An operation that does not serve the node's type leaves it alone and
    // logs one line per node; typed access then answers null (no hit for the
    // segment test), so a screen pointing at the wrong node stays inert.
    static void Unserved(const char* operation, const cGUIQVMovieNode* node);
    static void SetRenderPriority(cGUIQVMovieNode* node, int offset);
    static void InvalidateWorldMatrix(cGUIQVMovieNode* node);
    static void SetWorldMatrix(cGUIQVMovieNode* node, const Qv::Matrix_float& matrix);
    cGUIQVTextNode* TextNode(const char* operation) const;
};
