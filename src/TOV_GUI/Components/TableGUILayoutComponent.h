#pragma once
// cTableGUILayoutComponent: places the in-game HUD on the display every
// frame. The HUD is a small 3D scene (the in-game layer's HUD movie); its
// spaces are put where the table's HUD layout (TableHudLayout) puts the
// dot-matrix display, the camera and pause icons, the competition text, the
// multiplayer bar with one arrow per player colour, the resume countdown
// digit and the anchors other HUD parts follow (the launch button, the
// times-up display). It keeps the HUD camera fitted to the display so that
// one unit of the scene spans 100 display pixels, hands the dot-matrix
// plane's material to the table, and tells the table controller where the
// camera and pause icons are, so that touches there act on them.
//
// Scales: the HUD scale places the dot matrix, the counter, the competition
// text, the bar and its arrows; the icon scale the icons, the anchors and
// the icons' touch squares (the display manager's, 256 = 1.0).
//
// The dot matrix's plane spans the display texture at one texel a pixel, so
// that the display of every size fills the rectangle the layout reserves
// for it; the notify window hangs below the display of the size shown.
//
// The HUD movie must hold "dotMatrix" and "rectangle_counter"; without one
// of them the component stays inert (one log line). Every other space is
// optional and its step is skipped when it is missing; with the red arrow
// present and another arrow missing the arrows are skipped (one log line).
#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIQVTexture.h"
#include "base/qvtypes.h"

namespace Qv {
class EffectMaterial;
namespace Fp {
class PerspectiveCamera;
class Space;
class Transformable;
} // namespace Fp
} // namespace Qv

class cInGameHudTable;
struct TableHudLayout;
struct TableHudLayoutData;

class cTableGUILayoutComponent : public cBasicGUIComponent {
public:
    // The arrows by player colour.
    enum { ArrowRed = 0, ArrowGreen = 1, ArrowBlue = 2, ArrowYellow = 3, ArrowCount = 4 };
    // The operator menu's icons: left, right, ok and cancel.
    enum { OperatorIconCount = 4 };
    // The counter shown right after activation: no digit has been seen yet.
    static constexpr Qv::s32 CounterUnset = -2147483647 - 1;
    // An x below this hides a space (the layout's hidden mark lies below).
    static constexpr Qv::s32 HiddenX = -536870912;

    cTableGUILayoutComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id);
    ~cTableGUILayoutComponent() override;

    // Loads the three countdown digits "gui_counter_1..3.qvt" of the GUI
    // graphics path.
    void Initialize() override;
    // Uploads the digits; the arrows start at the beginning of the bar.
    void PostInitialize() override;
    void Activate() override;
    void Deactivate() override;
    // Gives the dot-matrix and counter planes their own textures back and
    // lets the table go.
    void Deactivated() override;
    void SetupNodes() override {}

    // Every frame before the HUD is drawn; nothing without a table.
    virtual void UpdateLayout();
    // The display's size or orientation changed: the HUD camera is fitted
    // again and the table covers the whole display.
    virtual void OnResolutionChanged();
    // The table was reset: the arrows start at the beginning of the bar.
    virtual void OnReset();

    // Finds the HUD's spaces and hides those shown only on demand.
    void SetupSpaces();
    // Hides the competition text, the bar and the arrows.
    void HideMultiTableGUI();
    // The multiplayer bar and its arrows (w and h the display's size).
    void UpdateMultiLayout(const TableHudLayout& layout, const TableHudLayoutData& data, int width, int height);
    // Places the space at the display pixel (x, y) (origin top left, y down)
    // scaled by sx and sy at the scale (256 = 1.0); an x below
    // HiddenX hides it instead. halfWidth and halfHeight are the display's
    // half size in scene units.
    void setPos(float halfWidth, float halfHeight, Qv::Fp::Transformable& space, int x, int y, float sx, float sy,
                int scale);

    // Whether both required spaces were found.
    bool IsInert() const { return m_DotMatrix == nullptr || m_CounterPlane == nullptr; }
    cInGameHudTable* GetTable() const { return m_Table; }
    Qv::s32 GetCounterShown() const { return m_CounterShown; }
    float GetArrowProgress(int colour) const { return m_ArrowProgress[colour]; }
    float GetPixelsPerUnit() const { return m_PixelsPerUnit; }
    Qv::EffectMaterial* GetDotMatrixMaterial() const { return m_DotMatrixMaterial; }
    const cGUIQVTexture& GetCounterDigit(int digit) const { return m_CounterDigits[digit - 1]; }
    // The HUD movie's perspective camera, or null.
    Qv::Fp::PerspectiveCamera* GetCamera() const;

    // The spaces found on activation (null when the movie lacks them).
    Qv::Fp::Transformable* m_DotMatrix = nullptr;
    Qv::Fp::Transformable* m_MultiLine = nullptr;
    Qv::Fp::Transformable* m_MultiText = nullptr;
    Qv::Fp::Transformable* m_CameraIcon = nullptr;
    Qv::Fp::Transformable* m_PauseIcon = nullptr;
    Qv::Fp::Transformable* m_CounterPlane = nullptr;
    Qv::Fp::Transformable* m_Arrows[ArrowCount] = {};
    Qv::EffectMaterial* m_ArrowMaterials[ArrowCount] = {};
    Qv::Fp::Transformable* m_LaunchAnchor = nullptr;
    Qv::Fp::Transformable* m_DisplayBack = nullptr;
    Qv::Fp::Transformable* m_TimesUpAnchor = nullptr;
    Qv::Fp::Transformable* m_NotifyWindow = nullptr;
    Qv::Fp::Transformable* m_OperatorIcons[OperatorIconCount] = {};

protected:
    // The pixel data of the layout; the table's HUD layout computation
    // (tests give fixed data).
    virtual void ComputeLayoutData(const TableHudLayout& layout, TableHudLayoutData& data, bool dmdVisible,
                                   bool multiplayer, int gameType, int playerMask, bool opMenuOnScreen);
    // Whether the GUI root's "OpMenuLayer" is up.
    virtual bool IsOperatorMenuOnScreen() const;

private:
    Qv::Fp::Transformable* FindSpace(const char* name) const;
    void Show(Qv::Fp::Transformable* space, bool shown);
    // The countdown digit on the counter plane, placed at the display's
    // centre while it runs.
    void UpdateCounter(float halfWidth, float halfHeight, int width, int height);
    // The icons' touch squares in the controller.
    void UpdateTouchAreas(const TableHudLayoutData& data, int width, int height);
    // The operator menu's plate behind the dot matrix framed to the display
    // of that size (1 to 3): the dot matrix's plane spans the whole display
    // texture at one texel a pixel, whose top-left part the display of each
    // size uses.
    void FitDisplayBack(int dmdSize);
    // The notify window (a child of the dot matrix) hung below the display
    // of that size placed at the pixel (x, y) of a w x h screen: centred on
    // the display and inside the screen's side edges, and above the display
    // when the screen ends below it. A hidden display leaves it as it is.
    void PlaceNotifyWindow(int dmdSize, Qv::s32 x, Qv::s32 y, int width, int height);
    // The operator menu's icons in a row centred on the w x h screen below
    // the plate of the display of that size whose top is at pixel row y
    // (inside the screen's bottom edge), at the icon scale. Their
    // visibility stays the operator-menu layer's.
    void PlaceOperatorIcons(int dmdSize, Qv::s32 y, int width, int height);
    // setPos's matrix without the visibility.
    void Place(float halfWidth, float halfHeight, Qv::Fp::Transformable& space, int x, int y, float sx, float sy,
               int scale);

    Qv::s32 m_CounterShown = CounterUnset;
    cGUIQVTexture m_CounterPlaneTexture;
    cGUIQVTexture m_CounterDigits[3];
    float m_ArrowProgress[ArrowCount] = {};
    Qv::EffectMaterial* m_DotMatrixMaterial = nullptr;
    cGUIQVTexture m_DotMatrixTexture;
    // The plate's own place under the dot matrix, as the movie has it.
    Qv::Matrix_float m_DisplayBackMatrix = Qv::Matrix_float::identity;
    cInGameHudTable* m_Table = nullptr;
    float m_PixelsPerUnit = 100.0f;
    // The arrows are usable (the red one and all others exist).
    bool m_ArrowsComplete = false;
    bool m_InertReported = false;
};
