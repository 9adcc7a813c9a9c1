#pragma once
// Stand-ins of the GUI classes that the table reaches, until they exist: the
// meta-game information layer that a multiplay-like game adds to the pause
// menu.
#include "GUI/GUI.h"
#include "base/purestring.h"

class FRTable;

// The GUI layer that shows a meta game's information (the scores of a
// hot-seat game) for a player slot and its table. Here it has the layer's
// name and nothing to show: it is never active.
class cMetaGameInfoLayer : public GUI::cGUILayer {
public:
    cMetaGameInfoLayer(const Qv::PureString& name, int slot, FRTable* host);

    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return false; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    int m_Slot;
    FRTable* m_Host;
};
