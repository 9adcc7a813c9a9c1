#pragma once
// cGUIButtonComponent: the base of the application's buttons. A button is a
// navigable, touchable component bound to a node of a UI movie; its "Area"
// rectangle node gives its size and hit area. A click (the accept button,
// or the end of a tap or scroll of the touch the button holds) reaches the
// screen as component event 0.
//
// Every button embeds cLayoutButton, its face towards the layout
// containers: measured from the area's size (in hundredths of a unit) and
// placed by moving (and, when squeezed, scaling) the button's root node.
#include "base/matrix.h"
#include "base/qvtypes.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Layout/GUILayout.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

namespace Qv::Fp {
class Space;
} // namespace Qv::Fp

class cGUIButtonComponent;

class cLayoutButton : public GUI::cGUILayoutObjectInterface {
public:
    cLayoutButton() = default;

    void OnMeasure(const GUI::sGUILayoutMeasureParam& param) override;
    void OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize& size) override;
    GUI::cGUILayoutParam* GetParams() const override { return &m_Params; }

    // The placement matrix for a reference position (x, y in layout units),
    // as OnLayout hands it to the button.
    Qv::Matrix_float MakeLayoutMatrix(Qv::s32 x, Qv::s32 y) const;
    // A translation component rounded to hundredths, half away from zero;
    // magnitudes up to 0.0001 become 0.
    static float RoundTranslation(float value);

    void SetOwner(cGUIButtonComponent* owner) { m_Owner = owner; }
    cGUIButtonComponent* GetOwner() const { return m_Owner; }
    bool IsScaled() const { return m_Scaled; }
    float GetScale() const { return m_Scale; }

    cGUIButtonComponent* m_Owner = nullptr;
    mutable GUI::cGUILayoutParam m_Params;
    bool m_Scaled = false;
    float m_Scale = 1.0f;
};

class cGUIButtonComponent : public cBasicNavComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIButtonComponent)
public:
    // Flag bits of the buttons, above the framework's.
    enum : Qv::u32 {
        FlagPressSound = 1u << 8,   // a click plays the press sound
        FlagClickPending = 1u << 9, // a click waits for the press sound to end
    };

    cGUIButtonComponent();
    cGUIButtonComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                        const Qv::PureString& path, int id);
    ~cGUIButtonComponent() override;

    void Activate() override = 0;
    void Deactivate() override = 0;
    void Deactivated() override = 0;
    void SetupNodes() override = 0;

    // A press of the accept button clicks (event 0) and is taken.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    // The end of a tap or scroll of the held touch, not yet taken by
    // another receiver: taken, and a click.
    void OnGesture(GUI::sGestureData& event) override;
    // On the area node.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // The area's size in GUI units (0 without an area).
    virtual float GetWidth() const;
    virtual float GetHeight() const;
    // Puts the button's root node under the space at the matrix.
    virtual void SetLayoutPosition(Qv::Fp::Space* space, const Qv::Matrix_float& matrix);
    // Whether layout positions name the button's corner rather than its
    // centre.
    virtual bool NeedPivotCorrection() const { return true; }

    cLayoutButton& GetLayoutObject() { return m_LayoutObject; }
    const cGUIQVMovieNodeOwner& GetArea() const { return m_Area; }

    // Whether the nodes the button cannot do without were found.
    bool IsUsable() const { return m_Usable; }

    cGUIQVMovieNodeOwner m_Area;
    cLayoutButton m_LayoutObject;
    bool m_Usable = false;

protected:
    // Whether the gesture ends a touch this button holds and nobody took.
    bool IsClickGesture(const GUI::sGestureData& event) const;
    // Whether the button's navigation node belongs to a layout, and whether
    // that layout shows the focus itself.
    GUI::cGUINavigationLayout* GetNavLayout() const;
    bool LayoutShowsFocus() const;
    // The root node's visibility flag that makes a parent's show and hide
    // pass the node over.
    void HideRootAndKeepOwnVisibility();
    // A caption node's text at its own transparency, or at disabledAlpha;
    // nothing without a bound text node.
    static void ShowCaptionAlpha(const cGUIQVMovieNodeOwner& caption, bool enabled, float disabledAlpha);
    // Fits the text into a caption node that is bound and shown with the
    // button (from the node's own size down to 12) and places the text at
    // the node's rectangle; nothing otherwise.
    void FitCaption(cGUIQVMovieNodeOwner& caption, const Qv::PureUcs2& text);
    // Binds the owner to the child of the root node of that (dotted) name,
    // or leaves it unbound.
    void BindChild(cGUIQVMovieNodeOwner& owner, const char* name);
    // Whether a node the button cannot do without is bound; one log line
    // naming the movie and the node when it is not.
    bool RequireNode(const cGUIQVMovieNodeOwner& owner, const char* name) const;
    // The node's material 0 "color" from 0xRRGGBB (the top byte ignored),
    // marked changed; false when the material has no such parameter.
    static bool SetMaterialColor(const cGUIQVMovieNodeOwner& node, unsigned int color);
    // Focus by touch through a navigation node: made the focused node of its
    // layout, and focused here unless that layout shows the focus itself;
    // without node or layout, focused here.
    void FocusByTouch(GUI::cGUINavigationNode* node);
};

// The abstract base of the menu-set components; it declares the button
// chain for those that derive from it.
class cMenuSetBasicComponent : public cGUIButtonComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cMenuSetBasicComponent)
public:
    using cGUIButtonComponent::cGUIButtonComponent;
};
