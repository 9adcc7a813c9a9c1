#pragma once
// cGUIQVPlaneButton: a touch button made of three spaces of a 3D scene: a
// plane that shows a texture, a highlight shown while a finger is over the
// button, and a space whose geometry is the hit area. The owner gives the
// texture to show; one still loading is put on the plane by the next
// activation that finds it loaded, and until then the plane keeps its own.
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchButton.h"
#include "GUI/GUIQVTexture.h"

namespace Qv::Fp {
class Space;
} // namespace Qv::Fp

class cGUIQVPlaneButton : public tBasicTouchComponent<cGUIQVSpaceTouchButton> {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIQVPlaneButton)
public:
    // The space touch button's target: clicks and hovering reach the button.
    class cTouchButtonInterface : public cGUIBasicTouchButton::cGUITouchButtonTarget {
    public:
        explicit cTouchButtonInterface(cGUIQVPlaneButton* button) : m_Button(button) {}
        void OnClick(int buttonId) override;
        bool IsEnabled() const override;
        void OnTouchOver(int buttonId, int touchId) override;
        void OnTouchLeave(int buttonId, int touchId) override;

        cGUIQVPlaneButton* m_Button;
    };

    cGUIQVPlaneButton(GUI::cGUIComponentGroup* group, int id);
    ~cGUIQVPlaneButton() override;

    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override {}
    virtual void OnTouchEnter(int touchId);
    virtual void OnTouchLeave(int touchId);
    // Touches reach the embedded space button, never the component: these
    // stop the program if ever called.
    virtual void OnGesture(GUI::sGestureData& event);
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // Plane, highlight and hit space, in this order; all three are needed.
    void BindToSpace(Qv::Fp::Space* plane, Qv::Fp::Space* highlight, Qv::Fp::Space* hit);
    // The texture to show on the plane.
    void ChangeTexture(cGUIQVTexture& texture);

    bool IsBound() const { return m_Plane && m_Highlight && m_TouchArea.GetNode(); }

    cTouchButtonInterface m_Target;
    Qv::Fp::Space* m_Plane = nullptr;
    Qv::Fp::Space* m_Highlight = nullptr;
    cGUIQVTexture m_OwnTexture;
    cGUIQVTexture m_ShownTexture;

protected:
    // Using the button before binding it stops the program.
};
