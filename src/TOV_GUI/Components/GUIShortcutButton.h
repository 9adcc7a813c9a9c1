#pragma once
// cGUIShortcutButton: one entry of the context button bar: an optional icon
// and a caption from the texts, side by side. The bar creates the buttons
// in code, gives each its icon, caption key and icon space (Setup) and lays
// them out in a row through the layout operations, which answer the
// extent the button measured when it was last shown (nothing while hidden).
// Only the stretch of the area that the caption covers, from the area's
// left edge, takes touches.
//
// Below its root it needs "Icon" (a plane), "Caption" (a text node) and
// "Area" (a rectangle area); without one of them it stays inert, with one
// log line. The bar activates each button itself: the group does not.
#include "base/embeddedstring.h"
#include "base/qvtypes.h"

#include "GUI/GUIQVTexture.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"

class cGUIShortcutButton : public cGUIButtonComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIShortcutButton)
public:
    // The longest caption key and caption text.
    static constexpr int CaptionCapacity = 64;
    // With an icon the caption box moves right by this much, the width
    // grows by it beside the icon space, and the button sits this much
    // further left.
    static constexpr float IconGap = 0.05f;
    static constexpr float IconShift = -0.16f;

    cGUIShortcutButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id);
    ~cGUIShortcutButton() override;

    // The icon (null for none; a copy is kept), the caption key (a longer
    // one is cut, with one log line), the room of the icon and whether the
    // bar lets the button take touches. An active button shows the new
    // content at once.
    void Setup(cGUIQVTexture* texture, const Qv::PureString& captionKey, float iconSpace, bool touchable);

    // The nodes; nothing measured, not touchable.
    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void Update(float) override {}
    // The area, and only over the caption's stretch from its left edge.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // --- the layout operations
    float GetWidth() const override { return m_Width; }
    float GetHeight() const override { return m_Height; }
    bool NeedPivotCorrection() const override { return false; }
    // The root hangs under the space at the matrix; with an icon it sits
    // IconShift further left, on the row's line (y 0).
    void SetLayoutPosition(Qv::Fp::Space* space, const Qv::Matrix_float& matrix) override;

    bool HasIcon() const { return m_HasIcon; }
    const cGUIQVTexture& GetTexture() const { return m_Texture; }
    Qv::PureString GetCaptionKey() const { return m_CaptionKey.view(); }
    float GetIconSpace() const { return m_IconSpace; }
    bool IsTouchable() const { return m_Touchable; }
    const cGUIQVMovieNodeOwner& GetIcon() const { return m_Icon; }
    const cGUIQVMovieNodeOwner& GetCaption() const { return m_Caption; }
    // The caption text's laid-out width (0 without a text).
    float GetCaptionWidth() const;

    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVTexture m_Texture;
    Qv::EmbeddedString<CaptionCapacity> m_CaptionKey;
    float m_Width = 0.0f;
    float m_Height = 0.0f;
    float m_IconSpace = 0.0f;
    bool m_Touchable = false;
    bool m_HasIcon = false;

private:
    void Show();
    void Hide();
};
