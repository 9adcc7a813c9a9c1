#pragma once
// The in-game GUI as its users see it: the pause menu object and the
// operator-menu layer look up the GUI layer "InGameGUI" and ask it for this
// interface through the run-time class information, without knowing the
// layer's class. A layer offers it by declaring an embedded
// tInGameUIInterface<Layer> among its interfaces (TOVMemberInterface); the
// template forwards every operation to the layer. No layer "InGameGUI", or a
// layer without the interface, means no in-game GUI.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "base/ucs2.h"

namespace GUI {
class cGUILayer;
} // namespace GUI

class cInGameUIInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cInGameUIInterface)
public:
    cInGameUIInterface() = default;
    virtual ~cInGameUIInterface() = default;
    cInGameUIInterface(const cInGameUIInterface&) = delete;
    cInGameUIInterface& operator=(const cInGameUIInterface&) = delete;

    // The in-game layer activated with a parameter, and deactivated.
    virtual void Activate(int param) = 0;
    virtual void Deactivate(int param) = 0;
    virtual bool IsActive() const = 0;
    // Draw the HUD movie again / stop drawing it (the table is still drawn).
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The notice window is closed.
    virtual bool IsNotifyWindowRdy() const = 0;
    // The competition text is the notice shown.
    virtual bool IsNotifyCounterActive() const = 0;
    // A timed notice.
    virtual void SetNotify(const Qv::PureUcs2& text) = 0;
    // Drops the notice shown.
    virtual void ResetNotify() = 0;
    virtual void OnResetTable() = 0;
    // The root of the HUD movie.
    virtual cGUIQVMovieNodeOwner GetMovieRoot() const = 0;
    // The table's flow object draws the table itself.
    virtual bool UseDefaultTableRender() const = 0;

    // The interface of the layer, or null for no layer or a layer without it.
    static cInGameUIInterface* Of(GUI::cGUILayer* layer);
    // The interface of the GUI root's layer "InGameGUI", or null.
    static cInGameUIInterface* Find();
    static constexpr const char* LayerName = "InGameGUI";
};

// The interface object a layer class L embeds; every operation is the
// layer's own of the same name and signature.
template<class L>
class tInGameUIInterface : public cInGameUIInterface {
public:
    explicit tInGameUIInterface(L* layer) : m_Layer(layer) {}

    void Activate(int param) override { m_Layer->Activate(param); }
    void Deactivate(int param) override { m_Layer->Deactivate(param); }
    bool IsActive() const override { return m_Layer->IsActive(); }
    void Show() override { m_Layer->Show(); }
    void Hide() override { m_Layer->Hide(); }
    bool IsNotifyWindowRdy() const override { return m_Layer->IsNotifyWindowRdy(); }
    bool IsNotifyCounterActive() const override { return m_Layer->IsNotifyCounterActive(); }
    void SetNotify(const Qv::PureUcs2& text) override { m_Layer->SetNotify(text); }
    void ResetNotify() override { m_Layer->ResetNotify(); }
    void OnResetTable() override { m_Layer->OnResetTable(); }
    cGUIQVMovieNodeOwner GetMovieRoot() const override { return m_Layer->GetMovieRoot(); }
    bool UseDefaultTableRender() const override { return m_Layer->UseDefaultTableRender(); }

    L* m_Layer;
};
