#pragma once
// The page strip of the paged help book and its illustration frame.
//
// cBookPaneDialSwitch: a horizontal dial whose options are the book's pages
// laid side by side, each as wide as the dial's area. While the strip moves
// it asks the book to show the pages that come into view, slides each page
// along its slide animation with the dial, makes the page nearest the centre
// the current page (with the page-turn sound for a fast turn or a step) and,
// once the strip rests, leaves only the current page on view. The dial wraps:
// after the last page comes the first.
//
// cBookPaneQVADialSwitch: the same dial for book movies that animate the
// pages themselves: the visible pages hang on the dummy spaces
// "dummy_info_page01", "dummy_info_page02" ... of the switch's model, the
// switch's "Anim" follows the dial and the colour materials "ColorMat01",
// "ColorMat02" ... are tinted from the GUI colour list by page.
//
// cBookImageHolder: the chapter picture ("Root.Window.Panel") that swaps to
// a new picture with the "out" and "in" clips of "Root.Window.Anim".
// States: 0 idle, 1 hiding the old picture, 2 waiting for the new one to
// load, 3 showing it. A request for the picture already asked for does
// nothing; a new request while hiding or waiting replaces the one loading.
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/point2_float.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace Qv::Fp {
class Space;
}

class cBookScreen;

class cBookPaneDialSwitch : public cDialSwitchBaseComponent {
    RTI_DECLARE_CLASS(cBookPaneDialSwitch)
public:
    struct sOption {
        float m_Centre = 0.0f;
        float m_Width = 0.0f;
        int m_Page = -1;
    };

    static constexpr float SwitchSpeed = 25.0f;
    static constexpr float MaxSpeed = 40.0f;
    static constexpr float Acceleration = 50.0f;
    static constexpr float Deceleration = 50.0f;
    // A page change of the plain switch sounds only above this speed.
    static constexpr float SoundSpeed = 15.0f;
    // How far repeated steps may run ahead of the dial, in page widths.
    static constexpr float StepAhead = 1.5f;

    cBookPaneDialSwitch();
    ~cBookPaneDialSwitch() override;

    // --- option hooks of the dial
    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float offset, float position) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qv::Point2_float GetOptionInfo(int option) const override;
    // One option: the dial stays on its centre.
    void OnDialPositionChanged() override;

    // --- notifications of the dial
    void OnScrollStarted() override;
    void OnSwitchAnimStart() override {}
    void OnScrollFinished() override;

    void SetOwnerScreen(cBookScreen* owner) { m_OwnerScreen = owner; }
    cBookScreen* GetOwnerScreen() const { return m_OwnerScreen; }
    const Qv::DynamicArray<sOption>& GetOptions() const { return m_Options; }
    // The page ratio of the orientation (0 and 2 landscape, 1 and 3
    // portrait); another code is a programming error.
    float PageRatio(int orientation) const;
    // The page-turn sound of a change at the velocity: "lapozas04" for a
    // negative one, "lapozas04r" otherwise; no longer pending.
    void PlayPageSound(float velocity);

    cBookScreen* m_OwnerScreen = nullptr;
    // The option centred at the next activation (-1 or out of range: the
    // first).
    int m_StartOption = -1;
    Qv::DynamicArray<sOption> m_Options;
    bool m_SoundPending = false;
    float m_PageRatio = 1.0f;
    float m_PageRatioP = 1.0f;

protected:
    // The wrapped distance from a position to the dial position.
    float DistanceToDial(float position, float dial) const;
};

class cBookPaneQVADialSwitch : public cBookPaneDialSwitch {
    RTI_DECLARE_CLASS(cBookPaneQVADialSwitch)
public:
    cBookPaneQVADialSwitch();
    ~cBookPaneQVADialSwitch() override;

    void SetupNodes() override;
    void Activate() override;
    void OnScrollFinished() override;
    void UpdateVisibleOption(const sVisibleOption& entry, float offset, float position) override;
    // Colour material i gets list colour (index + i) modulo the smaller of
    // the colour count and the option count; nothing when that is 0.
    void SetColors(int index);

    const Qv::DynamicArray<Qv::Fp::Space*>& GetPageSpaces() const { return m_PageSpaces; }
    int GetColorMaterialCount() const { return m_ColorMaterials.getCount(); }

    cGUIQVMovieNodeOwner m_SwitchAnim;
    Qv::DynamicArray<Qv::Fp::Space*> m_PageSpaces;
    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_ColorMaterials;

private:
    // Hangs the page node on page space i (or hides it past the spaces).
    void HangPage(cGUIQVMovieNodeOwner& pageNode, int i);
};

class cBookImageHolder : public cBasicGUIComponent {
public:
    enum eState { StateIdle = 0, StateHiding = 1, StateWaiting = 2, StateShowing = 3 };
    static constexpr int PathCapacity = 1024;

    cBookImageHolder(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                     const Qv::PureString& path, int id);
    ~cBookImageHolder() override;

    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    // Asks for the picture prefix + name (cut at 1024 bytes).
    void ChangeTexture(const Qv::PureString& prefix, const Qv::PureString& name);

    int GetState() const { return m_State; }
    Qv::PureString GetImagePath() const { return m_ImagePath.view(); }
    const cGUIQVTexture& GetShownTexture() const { return m_ShownTexture; }
    const cGUIQVTexture& GetLoadingTexture() const { return m_LoadingTexture; }

    cGUIQVMovieNodeOwner m_Window;
    cGUIQVMovieNodeOwner m_WindowAnim;
    cGUIQVMovieNodeOwner m_ImageAnim;
    cGUIQVMovieNodeOwner m_ImagePlane;
    cGUIQVMovieNodeOwner m_ViewPanel;

private:
    void ShowDefaultTexture();

    int m_State = StateIdle;
    cGUIQVTexture m_ShownTexture;
    cGUIQVTexture m_LoadingTexture;
    Qv::EmbeddedString<PathCapacity> m_ImagePath;
};
