#pragma once
// The info-pane layer's page switches: a horizontal dial on which every
// page is an option as wide as the dial's touch area. Dragging, flicking,
// the arrows and the layer's timer turn it; the panes near the centre are on
// view while it turns, and the pane that reaches the centre becomes the
// layer's current pane.
//
// The options are the layer's valid panes plus its current pane, in page
// order; the option mask has bit n set for the pane of index n. The layer
// hands its page mask to CheckOptions every frame, which rebuilds the
// options only when the mask changed and keeps the dial on the current pane.
//
// cInfoPaneDefaultDialSwitch slides each pane's root model between the
// layer's left, main and right dummy spaces. cInfoPaneQVADialSwitch hangs
// the visible panes on the dummy pages ("dummy_info_page1", 2 ...) of the
// dial's model, drives the dial's "Anim" movie animation, and tints its
// colour materials ("ColorMat1", 2 ...) from the GUI colour list.
#include "base/dynamicarray.h"
#include "base/point2_float.h"

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace Qv::Fp {
class Space;
}
namespace GUI {
class cGUIScreen;
}

class cInfoPane;
class cInfoPaneLayer;

class cInfoPaneDialSwitchBase : public cDialSwitchBaseComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cInfoPaneDialSwitchBase)
public:
    struct sOption {
        float m_Position = 0.0f;
        float m_Width = 0.0f;
        GUI::cGUIScreen* m_Screen = nullptr;
        cInfoPane* m_Pane = nullptr;
        cGUIQVMovieNodeOwner m_Root;
    };
    using OptionList = Qv::DynamicArray<sOption>;

    static constexpr float ScrollSpeedFactor = 25.0f;
    static constexpr float MaxSpeed = 40.0f;
    static constexpr float Acceleration = 50.0f;
    static constexpr float Deceleration = 50.0f;
    // Page sounds of the default switch only above this speed.
    static constexpr float SoundSpeed = 15.0f;

    cInfoPaneDialSwitchBase();
    ~cInfoPaneDialSwitchBase() override;

    // --- option hooks of the dial
    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qv::Point2_float GetOptionInfo(int option) const override;

    // --- what the layer calls
    // The model animations of the panes (the layer's "Root.PaneBox" owner).
    virtual void InitAnimations(const cGUIQVMovieNodeOwner& paneBox) = 0;
    // The dial onto the option of the screen; with force (or while it
    // moves) the motion ends there and the page change finishes.
    virtual void UpdateDialPos_Silent(GUI::cGUIScreen* screen, bool force);
    // Rebuilds the options when the page mask differs from the option mask.
    virtual void CheckOptions(unsigned int mask);

    // --- notifications of the dial
    void OnScrollStarted() override;
    void OnSwitchAnimStart() override {}
    void OnScrollFinished() override;

    void SetLayer(cInfoPaneLayer* layer) { m_Layer = layer; }
    cInfoPaneLayer* GetLayer() const { return m_Layer; }
    const OptionList& GetOptions() const { return m_Options; }
    unsigned int GetOptionMask() const { return m_OptionMask; }
    bool IsScrollByUser() const { return m_ScrollByUser; }
    // The option of the screen, or -1.
    int FindOption(const GUI::cGUIScreen* screen) const;
    // The distance between the dial position and a position, wrapped into
    // one turn of the options' total length.
    float WrappedDistance(float dialPosition, float position) const;
    // The page sound of a change of current pane at the scroller's speed:
    // "lapozas02" for a negative speed, "lapozas02r" otherwise.
    void PlayPageSound(float speed);

    cInfoPaneLayer* m_Layer = nullptr;
    OptionList m_Options;
    unsigned int m_OptionMask = 0;
    bool m_ScrollByUser = false;
};

class cInfoPaneDefaultDialSwitch : public cInfoPaneDialSwitchBase {
    RTI_DECLARE_CLASS(cInfoPaneDefaultDialSwitch)
public:
    cInfoPaneDefaultDialSwitch() = default;

    void InitAnimations(const cGUIQVMovieNodeOwner& paneBox) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float offset, float position) override;
};

class cInfoPaneQVADialSwitch : public cInfoPaneDialSwitchBase {
    RTI_DECLARE_CLASS(cInfoPaneQVADialSwitch)
public:
    cInfoPaneQVADialSwitch();

    void SetupNodes() override;
    void Activate() override;
    void OnScrollFinished() override;
    void UpdateVisibleOption(const sVisibleOption& entry, float offset, float position) override;
    void InitAnimations(const cGUIQVMovieNodeOwner&) override {}
    // Colour material j gets colour (k + j) modulo the smaller of the colour
    // count and the option count.
    void SetColors(int k);

    const Qv::DynamicArray<Qv::Fp::Space*>& GetDummyPages() const { return m_DummyPages; }
    int GetColorMaterialCount() const { return m_ColorMaterials.getCount(); }

    cGUIQVMovieNodeOwner m_Anim;
    Qv::DynamicArray<Qv::Fp::Space*> m_DummyPages;
    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_ColorMaterials;
};
