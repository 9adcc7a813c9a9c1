#pragma once
// The text nodes of a UI movie. A text node draws nothing itself: while
// shown it borrows a renderable text object from the graphics library, puts
// it on a rectangle space of its parent model with a font and a text
// material, and keeps its colour, alpha, render priority, visibility and
// placement in step with the node.
//
// Static texts show a localised text named in the movie file; dynamic texts
// start empty and get their text from code through a node owner; a text
// group gives its sub texts one box, font and material, each sub text
// taking a part of the box.
//
// Texts and colours set by code last until the next Show, which sets the
// node's own again.
#include "base/colorrgb3f.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/Movie/GUIQVMovieNode.h"

namespace Qv {
class Material;
namespace Fp {
class Space;
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qv

namespace GUI {
class cGUIBasicFont;
}

class cRenderableTextObject;

// A packed colour (red in bits 16 to 23, green 8 to 15, blue 0 to 7; the top
// byte is not used) as three components of 0..1.
Qv::ColorRgb3f GUIUnpackColor(int packed);

class cGUIQVTextNode : public cGUIQVMovieNode {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIQVTextNode)
public:
    // Upper-cased texts of the file are cut at this many characters.
    static constexpr int UpperCaseCapacity = 256;

    cGUIQVTextNode();
    // A text object still held goes back to the library.
    ~cGUIQVTextNode() override;

    virtual GUI::cGUIBasicFont* GetFont() const = 0;

    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    void PostInitialize() override {}
    void Process(float) override {}
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    void SetParent(cGUIQVMovieNode* parent) override { m_Parent = parent; }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    void SetColor(int color) { m_Color = color; }
    int GetColor() const { return m_Color; }
    void SetSelectionColor(int color) { m_SelectionColor = color; }
    int GetSelectionColor() const { return m_SelectionColor; }

    cRenderableTextObject* GetTextObject() const { return m_TextObject; }
    Qv::Fp::Transformable_MaxRectangle* GetRectangle() const { return m_Rectangle; }
    // The size a text takes: "FontSize" when above 0, else the font's own.
    float GetShownFontSize(const GUI::cGUIBasicFont* font) const;

    // The name, the parent and the properties every text class copies into
    // its clone.
    void CopyTextPropertiesTo(cGUIQVTextNode& clone, const cGUIQVMovieNode* parent) const;

    float m_FontSize = -1.0f;
    short m_VAlign = 2;
    short m_HAlign = 4;
    short m_RenderPriority = -1;
    float m_Alpha = 0.5f;
    float m_SelectionAlpha = -1.0f;
    bool m_ToUpperCase = false;
    bool m_Large = false;
    bool m_CorrectPixels = true;
    signed char m_MaterialIndex = 0;
    signed char m_LineSpacing = 0;
    int m_Color = -1;
    int m_SelectionColor = -1;
    cRenderableTextObject* m_TextObject = nullptr;
    Qv::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    cGUIQVMovieNode* m_Parent = nullptr;

protected:
    // The first steps of Show of a text on a rectangle of its parent model:
    // shown bit, box, font, a text object of the node's kind initialised on
    // them. The size the text takes.
    float ShowOnRectangle(cGraphicsLib* lib, const Qv::String& rectangleName);
    // Takes a text object of the node's kind from the library.
    void TakeTextObject(cGraphicsLib* lib, signed char materialIndex);
    // Alpha, colour, render priority, into the scene, visible as bit 2.
    void ShowTextObject(Qv::Fp::Scene& scene);
    // Hands the rectangle's world matrix to the text object.
    void PlaceTextObject();
    // The box: a rectangle space of the parent model; a name that names none
    // leaves the text without a box (one log line).
    Qv::Fp::Transformable_MaxRectangle* FindRectangle(const Qv::String& name) const;
};

// A text whose content code sets (through a node owner); starts empty.
class cGUIQVDynamicTextNode : public cGUIQVTextNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVDynamicTextNode)
public:
    GUI::cGUIBasicFont* GetFont() const override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks "Rectangle" against the parent's loaded model.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;

    void SetFontName(Qv::PureString name);

    Qv::String m_RectangleName;
    int m_FontIndex = 0;
};

// A localised text named in the movie file ("Text", a string-table key),
// fitted into its box down to "MinFontSize".
class cGUIQVStaticTextNode : public cGUIQVTextNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVStaticTextNode)
public:
    GUI::cGUIBasicFont* GetFont() const override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks "Rectangle" against the parent's loaded model.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;

    void SetFontName(Qv::PureString name);

    Qv::String m_RectangleName;
    Qv::String m_Text;
    short m_FontIndex = 0;
    short m_MinFontSize = 12;
};

class cGUIQVTextGroupNode;

// A text in a part of its group's box: at an offset and of a size, both
// fractions of the box measured from its top-left corner.
class cGUIQVSubTextNode : public cGUIQVTextNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVSubTextNode)
public:
    GUI::cGUIBasicFont* GetFont() const override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;

    // The group, when the parent is one.
    cGUIQVTextGroupNode* GetGroup() const;

    float m_OffsetX = 0.0f;
    float m_OffsetY = 0.0f;
    float m_SizeX = 0.0f;
    float m_SizeY = 0.0f;
};

// One box, font and text material shared by its sub texts.
class cGUIQVTextGroupNode : public cGUIQVMovieNode {
    GUI_MOVIE_NODE_DECLARE(cGUIQVTextGroupNode)
public:
    cGUIQVTextGroupNode();

    GUI::cGUIBasicFont* GetFont() const;
    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    // Checks "Rectangle" against the parent's loaded model.
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override;
    // The sub texts only.
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }
    void InvalidateWorldMatrix() override { m_WorldMatrixValid = false; }
    void SetParent(cGUIQVMovieNode* parent) override { m_Parent = parent; }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    void SetFontName(Qv::PureString name);
    bool IsWorldMatrixValid() const { return m_WorldMatrixValid; }

    signed char m_MaterialIndex = 0;
    signed char m_LineSpacing = 0;
    cGUIQVMovieNode* m_Parent = nullptr;
    Qv::String m_RectangleName;
    int m_FontIndex = 0;
    Qv::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    Qv::Material* m_Material = nullptr;
    bool m_WorldMatrixValid = true;
};
