#pragma once
// Stand-in of the tutorial layer (the GUI layer "Tutorial") until it lands,
// with its names: Activate opens it with the name of what opened it,
// Deactivate closes it, and IsActive is false once it has closed. It has
// nothing to show.
#include "GUI/GUI.h"
#include "base/purestring.h"

class cTutorialLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cTutorialLayer, GUI::tGUILayerClassRTI)
public:
    cTutorialLayer() = default;

    // Opens the layer (recorded as "cTutorialLayer::Activate <source>").
    void Activate(const Qv::PureString& source);
    void Deactivate() { m_Active = false; }

    void Destroy() override { m_Active = false; }
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

private:
    bool m_Active = false;
};
