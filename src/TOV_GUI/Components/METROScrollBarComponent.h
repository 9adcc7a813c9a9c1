#pragma once
// cMETROScrollBarComponent: a thumb-only scroll bar. The thumb ("Indicator")
// is as long as the view's share of the content (the area's height divided
// by the target's range size, at most 5.0, drawn at least 0.5 long through
// its "SizeAnim", whose frame at 30 a second is the length times 100) and
// stands at the target's scroll position along "Area", which is also where
// the player drags. Content that fits (range size 1 or less) shows no thumb.
// The bar's own "Anim" shows it (clip 0) on activation.
#include "GUI/Components/GUIScrollBar.h"

class cMETROScrollBarComponent : public cGUIScrollBar {
    RTI_DECLARE_CLASS(cMETROScrollBarComponent)
public:
    // Changes of the scroll position up to this size leave the thumb.
    static constexpr float PositionEpsilon = 0.001f;
    static constexpr float LongestThumb = 5.0f;
    static constexpr float ShortestDrawnThumb = 0.5f;

    cMETROScrollBarComponent() = default;
    cMETROScrollBarComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id)
        : cGUIScrollBar(group, movie, path, id)
    {
    }
    ~cMETROScrollBarComponent() override = default;

    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    // "Area", "Indicator" and the thumb's "Anim" and "SizeAnim"; the base's
    // track and touch track are the area.
    void SetupNodes() override;
    void SetTarget(cScrollableInterface* target) override;
    void Enable(bool immediate) override;
    void Disable(bool immediate) override;
    void SetScrollPos(float pos) override;
    float GetTouchPosFromArea() override;
    // The thumb at the position out of the range (0 the top).
    virtual void SetPosition(float position, float range);

    float GetThumbLength() const { return m_ThumbLength; }
    float GetLastScrollPos() const { return m_LastScrollPos; }

    cGUIQVMovieNodeOwner m_BarAnim;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Indicator;
    cGUIQVMovieNodeOwner m_SizeAnim;
    float m_LastScrollPos = 0.0f;
    float m_ThumbLength = 0.0f;

private:
    float AreaHeight() const;
};
