#pragma once
// cInGameStickComponent: an on-screen analog stick over a running table. Its
// value drives the table controller's left analog axes (x as it is, y
// negated and only while the stick points up), it keeps a dead area in the
// controller around itself (recomputed every frame, so it follows the stick)
// and locks its touch so that the table does not also take it.
//
// Nodes below the stick's node: "Area" (the touch area; half its width is
// the stick's reach), "Size" (half its width is the knob's radius) and
// "Stick" (the knob that moves).
#include "GUI/Components/OnScreenStickBaseComponent.h"

class cInGameStickComponent : public cOnScreenStickBaseComponent {
    RTI_DECLARE_CLASS(cInGameStickComponent)
public:
    cInGameStickComponent();
    cInGameStickComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id);

    void Activate() override;
    void Update(float dt) override;
    void Deactivated() override;
    void SetupNodes() override;
    void StartEmulation() override;
    void Emulate(const Qv::Point2_float& position) override;
    void FinishEmulation() override;
    void OnStickPositionChanged() override;
    void MoveStickToPosition() override;
    virtual void SetupBlankArea();

    int GetHeldTouch() const { return m_HeldTouch; }

    cGUIQVMovieNodeOwner m_Size;
    cGUIQVMovieNodeOwner m_Stick;
    // Another stick this one would drive; nothing sets it.
    cOnScreenStickBaseComponent* m_DrivenStick = nullptr;

private:
    void ReleaseHeldTouch();

    int m_HeldTouch = -1;
};
