/*
 * Lays out the in-game HUD: pixel positions computed from the display size, the user's profile and
 * the running table become matrices of named spaces in the HUD movie. Activate looks up the
 * spaces, keeps references to the textures found on two planes, fits the camera so that one unit
 * spans 100 pixels, and runs the first layout. UpdateLayout then recomputes the positions on each
 * call; only the arrows' progress and the countdown digit on show build on the call before.
 * Deactivated puts the kept textures back and lets go of the table, after which UpdateLayout does
 * nothing until the next Activate.
 */
#include "TOV_GUI/Components/TableGUILayoutComponent.h"

#include <cmath>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "render/effectmaterial.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/renderable.h"

#include "GUI/GUI.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "table_hud_layout.h"
#include "user_profile.h"

cInGameHudTable* cInGameHudTable::s_Current = nullptr;

// Clears the current pointer only while it still names this object, so destroying an older table
// does not wipe out a newer one that has taken its place.
cInGameHudTable::~cInGameHudTable()
{
    if (s_Current == this)
        s_Current = nullptr;
}

namespace {

// The first effect material of a space's mesh, or null.
Qv::EffectMaterial* firstMaterial(const Qv::Fp::Space* space)
{
    // A missing space, a space without a mesh, a mesh without surfaces and a material of another
    // type all end as null, so callers test only the result.
    Qv::Fp::Renderable* renderable = space ? space->getRenderable() : nullptr;
    if (!renderable || renderable->nSurfaces() < 1)
        return nullptr;
    return dynamic_cast<Qv::EffectMaterial*>(renderable->surface(0)->material());
}

// The icon's touch square (d pixels from its top-left corner) in the
// controller's form: x min, x max, y min, y max over the display.
void writeArea(float (&area)[4], Qv::s32 x, Qv::s32 y, Qv::s32 d, int width, int height)
{
    // The far edge is added in 64 bits because x and y come straight from the layout words, and a
    // value near the 32-bit limit plus d would overflow. Example: x 1800, d 74 on a display 1920
    // wide gives 0.9375 to about 0.976.
    const float x0 = float(x) / float(width), x1 = float(Qv::s64(x) + d) / float(width);
    const float y0 = float(y) / float(height), y1 = float(Qv::s64(y) + d) / float(height);
    // Sorted so that min stays below max even if d is negative.
    area[0] = x0 < x1 ? x0 : x1;
    area[1] = x0 < x1 ? x1 : x0;
    area[2] = y0 < y1 ? y0 : y1;
    area[3] = y0 < y1 ? y1 : y0;
}

// The operator menu's icons, left to right.
constexpr const char* kOperatorIconNames[cTableGUILayoutComponent::OperatorIconCount] = {"icon_left", "icon_right",
                                                                                         "icon_ok", "icon_cancel"};

// The position in this list is the colour index: UpdateMultiLayout picks an arrow with the number
// GetColorOf returns, so reordering the names would give players the wrong arrows.
constexpr const char* kArrowNames[cTableGUILayoutComponent::ArrowCount] = {"multi_arrow_red", "multi_arrow_green",
                                                                           "multi_arrow_blue", "multi_arrow_yellow"};

} // namespace

cTableGUILayoutComponent::cTableGUILayoutComponent(GUI::cGUIComponentGroup* group,
                                                   const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                   const Qv::PureString& path, int id)
    : cBasicGUIComponent(group, movie, path, id)
{
}

cTableGUILayoutComponent::~cTableGUILayoutComponent()
{
    for (cGUIQVTexture& digit : m_CounterDigits)
        digit.Destroy();
    m_CounterPlaneTexture.Destroy();
    m_DotMatrixTexture.Destroy();
}

// Creates the three countdown digits. Without a parameter holder there is no path to load from, so
// the digits stay empty; PostInitialize and UpdateCounter both test GetTexture before they use
// one.
void cTableGUILayoutComponent::Initialize()
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder) {
        GUI::log_gui.log_(Qv::LogWarning, "GUI HUD layout: no GUI environment, the countdown has no digits");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        Qv::EmbeddedString<255> name;
        // Files are numbered from 1 and the array from 0: "gui_counter_3.qvt" lands in
        // m_CounterDigits[2], which UpdateCounter reads back as digit - 1.
        name.format("%ngui_counter_%n.qvt", holder->GetGFxPath(), i + 1);
        m_CounterDigits[i].Destroy();
        m_CounterDigits[i].Create(name.view(), true);
    }
}

void cTableGUILayoutComponent::PostInitialize()
{
    for (cGUIQVTexture& digit : m_CounterDigits)
        if (digit.GetTexture())
            digit.Upload();
    for (float& progress : m_ArrowProgress)
        progress = 0.0f;
    SetupNodes();
}

// Null when the movie has no model, when the name is not in it, or when the space found cannot be
// transformed. Callers keep the raw pointer, so the result has to be tested or passed to Show,
// which accepts null.
Qv::Fp::Transformable* cTableGUILayoutComponent::FindSpace(const char* name) const
{
    Qv::Fp::Model* model = m_Owner.AsModel();
    Qv::Fp::Space* space = model ? model->findSpaceByName(Qv::PureString(name)) : nullptr;
    return space ? dynamic_cast<Qv::Fp::Transformable*>(space) : nullptr;
}

void cTableGUILayoutComponent::Show(Qv::Fp::Transformable* space, bool shown)
{
    if (space)
        space->setVisible(shown);
}

// Looks up every space again and puts the movie into its starting state, with the multiplayer
// parts and all icons hidden. UpdateLayout later shows what the current mode needs, so this has to
// run before it.
void cTableGUILayoutComponent::SetupSpaces()
{
    m_DotMatrix = FindSpace("dotMatrix");
    m_CounterPlane = FindSpace("rectangle_counter");
    m_DisplayBack = FindSpace("dmx_back");
    if (m_DisplayBack)
        m_DisplayBackMatrix = m_DisplayBack->m_matrix;
    m_MultiLine = FindSpace("multi_bg_line");
    m_MultiText = FindSpace("plane_multi_text");
    for (int c = 0; c < ArrowCount; ++c)
        m_Arrows[c] = FindSpace(kArrowNames[c]);
    m_TimesUpAnchor = FindSpace("dummy_times_up_position");
    m_NotifyWindow = FindSpace("notify_window");
    for (int i = 0; i < OperatorIconCount; ++i)
        m_OperatorIcons[i] = FindSpace(kOperatorIconNames[i]);
    m_CameraIcon = FindSpace("icon_cam");
    m_PauseIcon = FindSpace("icon_pause");
    m_LaunchAnchor = FindSpace("dummy_icon_launch");
    // The flag stays set once the warning is out, so activating an inert HUD again does not repeat
    // it.
    if (IsInert() && !m_InertReported) {
        m_InertReported = true;
        GUI::log_gui.log_(Qv::LogWarning,
                          "GUI HUD layout: the HUD movie %n lacks \"dotMatrix\" or \"rectangle_counter\", the HUD "
                          "stays where it is",
                          Qv::PureString(m_NodePath));
    }

    // The arrows work as a set: with the red one, all four or none.
    m_ArrowsComplete = m_Arrows[ArrowRed] != nullptr;
    // m_ArrowsComplete starts out true only if the red arrow exists, and any missing arrow clears
    // it. Materials are fetched here once because UpdateMultiLayout changes their priority on each
    // call.
    for (int c = 0; c < ArrowCount; ++c) {
        m_ArrowMaterials[c] = firstMaterial(m_Arrows[c]);
        if (!m_Arrows[c])
            m_ArrowsComplete = false;
    }
    if (m_Arrows[ArrowRed] && !m_ArrowsComplete)
        GUI::log_gui.log_(Qv::LogWarning,
                          "GUI HUD layout: the HUD movie %n has the red arrow but not all four, the arrows stay hidden",
                          Qv::PureString(m_NodePath));

    for (Qv::Fp::Transformable* arrow : m_Arrows)
        Show(arrow, false);
    Show(m_MultiLine, false);
    Show(m_MultiText, false);
    // The operator menu's icons wait for the operator-menu layer's buttons.
    static const char* const onDemand[] = {"icon_cam_select", "icon_pause_select", "icon_left", "icon_right",
                                           "icon_ok",         "icon_cancel",       "icon_cam",  "icon_pause"};
    // Looked up by name because the two "_select" icons have no member of their own; Show skips
    // the names the movie lacks.
    for (const char* name : onDemand)
        Show(FindSpace(name), false);
    m_PixelsPerUnit = 100.0f;
}

// The order matters: the spaces come first since everything below reads them, the texture
// references are taken before a digit can replace the plane's texture, and the camera is fitted
// before the first layout.
void cTableGUILayoutComponent::Activate()
{
    SetFlags(FlagActive);
    SetupSpaces();
    // The table is picked up once here and held until Deactivated. For an inert movie it stays
    // null, which also stops UpdateLayout.
    m_Table = IsInert() ? nullptr : cInGameHudTable::Get();
    if (IsInert())
        return;

    // Keeps the texture the movie had on the counter plane, since UpdateCounter puts digits over
    // it and Deactivated needs it to restore the plane.
    m_CounterPlaneTexture.Destroy();
    if (cGUIQVTexture::TakesTexture(m_CounterPlane, 0))
        m_CounterPlaneTexture.CreateRef(m_CounterPlane, 0);
    Show(m_CounterPlane, false);

    m_DotMatrixMaterial = firstMaterial(m_DotMatrix);
    m_DotMatrixTexture.Destroy();
    if (cGUIQVTexture::TakesTexture(m_DotMatrix, 0))
        m_DotMatrixTexture.CreateRef(m_DotMatrix, 0);

    // Forgets the digit of the last activation. Deactivated put the movie's own texture back on
    // the plane, so if the same digit were still remembered, UpdateCounter would see no change and
    // leave that texture showing.
    m_CounterShown = CounterUnset;
    OnResolutionChanged();
    UpdateLayout();
}

// Only the flag changes here; the planes keep their textures until Deactivated restores them.
void cTableGUILayoutComponent::Deactivate() { ClearFlags(FlagActive); }

void cTableGUILayoutComponent::Deactivated()
{
    ClearFlags(FlagActive);
    // SetPlane has to come before Destroy, because it hands back the texture that this reference
    // holds.
    if (m_DotMatrixMaterial && m_DotMatrixTexture.IsLoaded() && cGUIQVTexture::TakesTexture(m_DotMatrix, 0))
        m_DotMatrixTexture.SetPlane(m_DotMatrix, 0);
    m_DotMatrixTexture.Destroy();
    if (m_CounterPlaneTexture.IsLoaded() && cGUIQVTexture::TakesTexture(m_CounterPlane, 0))
        m_CounterPlaneTexture.SetPlane(m_CounterPlane, 0);
    m_CounterPlaneTexture.Destroy();
    m_Table = nullptr;
}

// Returns the first perspective camera in the model's list, or null. The isKindOf test is what
// makes the static_cast valid.
Qv::Fp::PerspectiveCamera* cTableGUILayoutComponent::GetCamera() const
{
    Qv::Fp::Model* model = m_Owner.AsModel();
    if (!model)
        return nullptr;
    const auto& spaces = model->getSpaces();
    for (int i = 0; i < spaces.getCount(); ++i)
        if (spaces[i] && spaces[i]->isKindOf(Qv::Fp::PerspectiveCamera::m_stypeInfo))
            return static_cast<Qv::Fp::PerspectiveCamera*>(spaces[i]);
    return nullptr;
}

// Fits the camera to the display so that layout pixels map to a fixed 100 per unit. Does nothing
// while the movie is hidden or the display has no size; the latter would also divide by zero in
// the aspect ratio.
void cTableGUILayoutComponent::OnResolutionChanged()
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    if (!movie || !movie->IsShown())
        return;
    const int width = displayManager.m_Width, height = displayManager.m_Height;
    if (width <= 0 || height <= 0)
        return;
    if (Qv::Fp::PerspectiveCamera* camera = GetCamera()) {
        Qv::Fp::PerspectiveFrustum& frustum = camera->frustum();
        const float aspect = float(width) / float(height);
        frustum.setAspectRatio(aspect);
        // The distance at which the view is w / 100 units wide: one unit
        // spans 100 pixels.
        const float fov = frustum.getHorizontalFov();
        // Half the view's width is distance * tan(fov / 2), and it has to equal width / 200 units.
        // Example: 1920 pixels at a 90 degree field of view give 9.6, where the view is 19.2 units
        // wide.
        const float distance = float(width) / (200.0f * std::tan(fov * 0.5f));
        // A zero field of view makes the distance infinite and one beyond 180 degrees makes it
        // negative; both leave the camera where it was.
        if (std::isfinite(distance) && distance > 0.0f) {
            // The camera sits on the x axis because Place puts its spaces in the plane x = 0. That
            // plane is then exactly at the fitted distance, just behind the near plane at 0.99 of
            // it.
            camera->setTranslation(Qv::Point3_float(distance, 0.0f, 0.0f));
            frustum.set(fov, aspect, 0.99f * distance, 1000.0f * distance);
        } else {
            GUI::log_gui.log_(Qv::LogWarning, "GUI HUD layout: the HUD camera's field of view %n cannot be fitted",
                              fov);
        }
        m_PixelsPerUnit = 100.0f;
    }
    if (m_Table)
        m_Table->SetDefaultViewport(width, height);
}

// Starts the arrows at zero at once; otherwise they would ease back from the last game's
// positions.
void cTableGUILayoutComponent::OnReset()
{
    for (float& progress : m_ArrowProgress)
        progress = 0.0f;
}

// Places a space at a pixel position and shows it, or hides it when x is below HiddenX, the
// layout's mark for "not shown"; y is not tested. Since this call turns the space visible, a
// caller that wants it hidden for another reason must hide it afterwards.
void cTableGUILayoutComponent::setPos(float halfWidth, float halfHeight, Qv::Fp::Transformable& space, int x, int y,
                                      float sx, float sy, int scale)
{
    if (x < HiddenX) {
        space.setVisible(false);
        return;
    }
    space.setVisible(true);
    Place(halfWidth, halfHeight, space, x, y, sx, sy, scale);
}

// Writes the whole matrix without touching visibility. The space's x axis points right on the
// screen (world -z), its z axis up (world y), and scale is fixed point with 256 as 1. Pixel (0, 0)
// is the top-left corner: at 1920 x 1080 it lands at y 5.4, z 9.6, and pixel (960, 540) at the
// origin.
void cTableGUILayoutComponent::Place(float halfWidth, float halfHeight, Qv::Fp::Transformable& space, int x, int y,
                                     float sx, float sy, int scale)
{
    const float k = float(scale) / 256.0f;
    const float p = m_PixelsPerUnit;
    float* m = space.m_matrix.m;
    m[0] = 0.0f;
    m[1] = 0.0f;
    m[2] = -k * sx;
    m[3] = 0.0f;
    m[4] = -1.0f;
    m[5] = 0.0f;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = k * sy;
    m[10] = 0.0f;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = halfHeight - float(y) / p;
    m[14] = halfWidth - float(x) / p;
    m[15] = 1.0f;
    // The matrix was written directly, so the space has to be told that its transform changed.
    space.setDirty_(Qv::Fp::Space::dirtyTransform);
}

void cTableGUILayoutComponent::ComputeLayoutData(const TableHudLayout& layout, TableHudLayoutData& data,
                                                 bool dmdVisible, bool multiplayer, int gameType, int playerMask,
                                                 bool opMenuOnScreen)
{
    layout.get(data, TableRenderTarget_Screen, dmdVisible, false, false, multiplayer, gameType, playerMask,
               opMenuOnScreen, 0, false);
}

// A layer that does not exist counts as not on screen.
bool cTableGUILayoutComponent::IsOperatorMenuOnScreen() const
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("OpMenuLayer"));
    return layer && layer->IsActive();
}

// Gathers the state of table, profile and operator menu, lets TableHudLayout turn it into pixel
// words, then places each space from them. Every call also moves the arrows one easing step, so
// the call rate sets their speed.
void cTableGUILayoutComponent::UpdateLayout()
{
    if (!m_Table || IsInert())
        return;
    const int width = displayManager.m_Width, height = displayManager.m_Height;
    if (width <= 0 || height <= 0)
        return;
    const float hw = float(width) / (2.0f * m_PixelsPerUnit);
    const float hh = float(height) / (2.0f * m_PixelsPerUnit);
    const int hudScale = displayManager.m_HudScale1;
    const int iconScale = displayManager.m_HudScale2;

    TableHudLayout layout;
    // Only the low 16 bits of the profile's value are passed. The assignments below come after set
    // so that the safe frame and the table's own display position and size win over whatever it
    // wrote.
    layout.set(Qv::u16(userProfile.tableHudLayout() & 0xFFFF));
    layout.safeFrameX = float(userProfile.safeframeX());
    layout.safeFrameY = float(userProfile.safeframeY());
    layout.layoutType = m_Table->GetDMPos();
    layout.dmdSize = m_Table->GetDMSize();

    // Handed over on each call because the display size may have changed since the last one. The
    // back plate is hidden first and shown again only in the operator-menu branch below.
    m_Table->SetDotMatrixMaterial(static_cast<signed char>(layout.dmdSize), m_DotMatrixMaterial);
    Show(m_DisplayBack, false);

    const int mode = m_Table->GetOperatorMenuMode();
    const int opSize = m_Table->GetOperatorMenuDMSize();
    const int opPos = m_Table->GetOperatorMenuDMPos();
    const bool opMenuOnScreen = IsOperatorMenuOnScreen();
    // Modes 0 and 3 use the playing layout, with the camera and pause icons. In the others these
    // icons and the multiplayer parts are hidden.
    const bool playing = mode == 0 || mode == 3;

    bool multiplayer = false;
    int playerMask = 0;
    // A multiplayer game that is not valid yet still counts as multiplayer, but with an empty
    // player mask.
    if (playing) {
        const cZoruzozMetaGame* meta = m_Table->GetMetaGame();
        if (meta && meta->IsMultiplay()) {
            multiplayer = true;
            playerMask = meta->IsValid() ? meta->GetPlayersPresenceMask() : 0;
        }
    }
    // A negative menu position means none is set, so the display is centred. This must come before
    // ComputeLayoutData, which reads layoutType.
    if (mode >= 1 && mode <= 3 && opPos < 0 && opSize != 0)
        layout.layoutType = TableHudLayout::Centred;

    TableHudLayoutData data;
    ComputeLayoutData(layout, data, m_Table->IsDotMatrixVisible(), multiplayer, m_Table->GetGameType(), playerMask,
                      opMenuOnScreen);
    const Qv::s32* words = data.words;

    if (playing) {
        if (multiplayer)
            UpdateMultiLayout(layout, data, width, height);
        else
            HideMultiTableGUI();
        if (m_CameraIcon)
            setPos(hw, hh, *m_CameraIcon, words[TableHudLayoutData::CameraIconX],
                   words[TableHudLayoutData::CameraIconY], 1.0f, 1.0f, iconScale);
        if (m_PauseIcon)
            setPos(hw, hh, *m_PauseIcon, words[TableHudLayoutData::PauseIconX], words[TableHudLayoutData::PauseIconY],
                   1.0f, 1.0f, iconScale);
        // Outside multiplayer the text plane serves the notify counter. It comes after
        // HideMultiTableGUI, which hides the same plane.
        if (layout.dmdSize >= 2 && m_MultiText && !multiplayer) {
            const float scale = layout.multiScale();
            setPos(hw, hh, *m_MultiText, words[TableHudLayoutData::TextPlaneX], words[TableHudLayoutData::TextPlaneY],
                   scale, scale, hudScale);
            // Has to follow setPos, which has just made the plane visible.
            if (!m_Table->IsNotifyCounterActive() || m_Table->IsBuyInPurchaseRunning())
                Show(m_MultiText, false);
        }
    } else {
        HideMultiTableGUI();
        Show(m_CameraIcon, false);
        Show(m_PauseIcon, false);
    }
    // The icons are only positioned here, not shown, since PlaceOperatorIcons uses Place rather
    // than setPos.
    if ((mode == 1 || mode == 2) && opSize >= 1) {
        Show(m_DisplayBack, true);
        FitDisplayBack(layout.dmdSize);
        PlaceOperatorIcons(layout.dmdSize, words[TableHudLayoutData::DotMatrixY], width, height);
    }

    setPos(hw, hh, *m_DotMatrix, words[TableHudLayoutData::DotMatrixX], words[TableHudLayoutData::DotMatrixY], 1.0f,
           1.0f, hudScale);
    PlaceNotifyWindow(layout.dmdSize, words[TableHudLayoutData::DotMatrixX], words[TableHudLayoutData::DotMatrixY],
                      width, height);
    UpdateCounter(hw, hh, width, height);
    UpdateTouchAreas(data, width, height);
    if (m_LaunchAnchor)
        setPos(hw, hh, *m_LaunchAnchor, words[TableHudLayoutData::LaunchButtonX],
               words[TableHudLayoutData::LaunchButtonY], 1.0f, 1.0f, iconScale);
    if (m_TimesUpAnchor)
        setPos(hw, hh, *m_TimesUpAnchor, width / 2, height / 2, 1.0f, 1.0f, iconScale);
    // Done once at the end, after all the local matrices above have been written.
    m_Owner.InvalidateWorldMatrix();
}

// Swaps the texture only when the digit changes, but places the plane on each call while a digit
// is up, because the countdown scale is read anew every time. Digits outside 1 to 3 hide the
// plane.
void cTableGUILayoutComponent::UpdateCounter(float halfWidth, float halfHeight, int width, int height)
{
    const int digit = m_Table->GetCountdownDigit();
    if (digit != m_CounterShown) {
        m_CounterShown = digit;
        if (digit >= 1 && digit <= 3) {
            Show(m_CounterPlane, true);
            const cGUIQVTexture& texture = m_CounterDigits[digit - 1];
            if (texture.GetTexture() && cGUIQVTexture::TakesTexture(m_CounterPlane, 0))
                texture.SetPlane(m_CounterPlane, 0);
        } else {
            // All values outside 1 to 3 are remembered as -1, the one state that hides the plane
            // below.
            m_CounterShown = -1;
        }
    }
    if (m_CounterShown >= 1 && m_CounterShown <= 3) {
        const float scale = m_Table->GetCountdownScale();
        setPos(halfWidth, halfHeight, *m_CounterPlane, width / 2, height / 2, scale, scale,
               displayManager.m_HudScale1);
        // The digit's plane stands facing the camera.
        m_CounterPlane->m_matrix.rotateX_float(1.5707964f);
        // The rotation changed the matrix after setPos had written it, so the transform is marked
        // again.
        m_CounterPlane->setDirty_(Qv::Fp::Space::dirtyTransform);
    } else if (m_CounterShown == -1) {
        Show(m_CounterPlane, false);
    }
}

namespace {
// The dot matrix's plane spans the display texture at one texel a pixel (a
// hundred texels a unit): the display of each size fills as many pixels as
// the layout reserves for it.
constexpr float kTexelsPerUnit = 100.0f;
// The plate's size in the movie and its margin round the display (units).
constexpr float kDisplayBackWidth = 2.82f;
// With the width above and the margin below, the plate needs no scaling for a display of 262 x 70
// pixels: (2.62 + 0.2) / 2.82 and (0.7 + 0.2) / 0.9 are both 1.
constexpr float kDisplayBackHeight = 0.9f;
constexpr float kDisplayBackMargin = 0.1f;
// The notify window's panel and its gap to the display (units).
constexpr float kNotifyWidth = 2.62f;
constexpr float kNotifyHeight = 0.56f;
constexpr float kNotifyGap = 0.08f;

// Keeps the size inside 1 to 3 before it indexes the dot matrix tables: 0 or a negative size reads
// as 1, and 5 as 3.
int displaySizeIndex(int dmdSize)
{
    return dmdSize < 1 ? 1 : (dmdSize > 3 ? 3 : dmdSize);
}
} // namespace

void cTableGUILayoutComponent::FitDisplayBack(int dmdSize)
{
    if (!m_DisplayBack)
        return;
    const int size = displaySizeIndex(dmdSize);
    const float width = float(TableHudLayout::dotMatrixWidths[size]) / kTexelsPerUnit;
    const float height = float(TableHudLayout::dotMatrixHeights[size]) / kTexelsPerUnit;
    const float sx = (width + 2.0f * kDisplayBackMargin) / kDisplayBackWidth;
    const float sz = (height + 2.0f * kDisplayBackMargin) / kDisplayBackHeight;
    // The plate hangs from its top-left corner: scaling its x (right) and z
    // (up) axes keeps that corner in place.
    Qv::Matrix_float matrix = m_DisplayBackMatrix;
    // Scales a copy of the matrix taken in SetupSpaces, so repeated layouts do not multiply the
    // scale. The translation in elements 12 to 14 is left alone, which is what holds the corner.
    for (int i = 0; i < 3; ++i) {
        matrix.m[i] *= sx;
        matrix.m[8 + i] *= sz;
    }
    m_DisplayBack->m_matrix = matrix;
    m_DisplayBack->setDirty_(Qv::Fp::Space::dirtyTransform);
}

// Works out the panel's place in screen pixels, where the edges can be tested, then converts it to
// an offset from the display's top-left corner. Only the translation is written; the movie's own
// rotation and scale stay.
void cTableGUILayoutComponent::PlaceNotifyWindow(int dmdSize, Qv::s32 x, Qv::s32 y, int width, int height)
{
    if (!m_NotifyWindow || x < HiddenX)
        return;
    // Pixels of the display's frame (the dot matrix's units at the HUD
    // scale).
    const float p = m_PixelsPerUnit * float(displayManager.m_HudScale1) / 256.0f;
    // Also catches a scale of zero, since p divides the offsets below.
    if (!(p > 0.0f))
        return;
    const int size = displaySizeIndex(dmdSize);
    const float displayWidth = float(TableHudLayout::dotMatrixWidths[size]) / kTexelsPerUnit * p;
    const float displayHeight = float(TableHudLayout::dotMatrixHeights[size]) / kTexelsPerUnit * p;
    const float panelWidth = kNotifyWidth * p, panelHeight = kNotifyHeight * p, gap = kNotifyGap * p;
    // Centred under the display, inside the screen's left and right edges
    // (the left one first when the screen is narrower than the panel).
    float left = float(x) + 0.5f * (displayWidth - panelWidth);
    // The right edge is tested first and the left one last, so the left wins when both fail.
    // Example: at p = 100 a display 200 pixels wide at x 0 gives left = 0.5 * (200 - 262) = -31,
    // which becomes 0.
    if (left + panelWidth > float(width))
        left = float(width) - panelWidth;
    if (left < 0.0f)
        left = 0.0f;
    // Below the display; above it when the screen ends first (a display
    // at the bottom).
    float top = float(y) + displayHeight + gap;
    // Moves above the display only if the panel fits there; otherwise it stays below, even past
    // the bottom edge.
    if (top + panelHeight > float(height) && float(y) - gap - panelHeight >= 0.0f)
        top = float(y) - gap - panelHeight;
    float* m = m_NotifyWindow->m_matrix.m;
    // Back from pixels to the display's units. Down the screen is negative z, hence the sign.
    m[12] = (left - float(x)) / p;
    m[13] = 0.0f;
    m[14] = -(top - float(y)) / p;
    m_NotifyWindow->setDirty_(Qv::Fp::Space::dirtyTransform);
}

// Puts the operator icons in a row under the display's plate, and leaves them where they are when
// the display itself is hidden.
void cTableGUILayoutComponent::PlaceOperatorIcons(int dmdSize, Qv::s32 y, int width, int height)
{
    if (y < HiddenX)
        return;
    const float hw = float(width) / (2.0f * m_PixelsPerUnit);
    const float hh = float(height) / (2.0f * m_PixelsPerUnit);
    const int hudScale = displayManager.m_HudScale1;
    const int iconScale = displayManager.m_HudScale2;
    const int size = displaySizeIndex(dmdSize);
    // The plate's bottom edge: the display's and its margin, at the HUD
    // scale; the icons a gap below it, in a row centred on the screen.
    const Qv::s32 plateBottom =
        y + ((TableHudLayout::dotMatrixHeights[size] + Qv::s32(kDisplayBackMargin * kTexelsPerUnit)) * hudScale >> 8);
    // Scales are 8-bit fixed point, so at 256 an icon is 74 pixels and the gap 6. Four icons then
    // take 4 * 74 + 3 * 6 = 314 pixels, and on a display 1920 wide the row starts at x 803.
    const Qv::s32 d = (iconScale * 74) >> 8, gap = (iconScale * 6) >> 8;
    Qv::s32 top = plateBottom + ((iconScale * 8) >> 8);
    // On a short screen the row keeps inside its bottom edge.
    if (top + d + gap > height)
        top = height - d - gap;
    const Qv::s32 rowWidth = OperatorIconCount * d + (OperatorIconCount - 1) * gap;
    Qv::s32 x = (width - rowWidth) / 2;
    for (Qv::Fp::Transformable* icon : m_OperatorIcons) {
        if (icon)
            Place(hw, hh, *icon, x, top, 1.0f, 1.0f, iconScale);
        // Advances for a missing icon too, so the others keep their places in the row.
        x += d + gap;
    }
}

// Gives the controller the touch squares of the camera and pause icons. The side is the same 74
// pixels at the icon scale that PlaceOperatorIcons uses, so the squares grow with the icons: a
// scale of 512 gives 148.
void cTableGUILayoutComponent::UpdateTouchAreas(const TableHudLayoutData& data, int width, int height)
{
    const Qv::s32 d = (displayManager.m_HudScale2 * 74) >> 8;
    writeArea(controller.viewArea, data.words[TableHudLayoutData::CameraIconX],
              data.words[TableHudLayoutData::CameraIconY], d, width, height);
    writeArea(controller.pauseArea, data.words[TableHudLayoutData::PauseIconX],
              data.words[TableHudLayoutData::PauseIconY], d, width, height);
}

void cTableGUILayoutComponent::HideMultiTableGUI()
{
    Show(m_MultiText, false);
    Show(m_MultiLine, false);
    if (m_Arrows[ArrowRed])
        for (Qv::Fp::Transformable* arrow : m_Arrows)
            Show(arrow, false);
}

// Draws the multiplayer bar: line, text and one arrow per player colour. The parts are hidden
// first and shown again one by one, so an early return after that point leaves the bar hidden.
void cTableGUILayoutComponent::UpdateMultiLayout(const TableHudLayout& layout, const TableHudLayoutData& data,
                                                 int width, int height)
{
    if (!m_Arrows[ArrowRed])
        return;
    const float hw = float(width) / (2.0f * m_PixelsPerUnit);
    const float hh = float(height) / (2.0f * m_PixelsPerUnit);
    const int s = displayManager.m_HudScale1;
    const bool dmdVisible = m_Table->IsDotMatrixVisible();
    // With the dot matrix hidden the bar uses size 2 at most.
    int size = layout.dmdSize;
    if (!dmdVisible && size > 2)
        size = 2;
    // Offsets in pixels that grow with both HUD scale and display size: at scale 256 and size 3
    // they are 12, 9 and 21.
    const Qv::s32 a4 = (s * size * 4) >> 8;
    const Qv::s32 a3 = (s * size * 3) >> 8;
    const Qv::s32 a7 = (s * size * 7) >> 8;

    for (Qv::Fp::Transformable* arrow : m_Arrows)
        Show(arrow, false);
    Show(m_MultiLine, false);
    Show(m_MultiText, false);

    const cZoruzozMetaGame* meta = m_Table->GetMetaGame();
    const cZoruzozMetaGameInterface* table = m_Table->GetMetaGameInterface();
    if (!meta || !meta->IsValid() || !table || m_Table->GetOperatorMenuMode() != 0)
        return;

    const Qv::s32 x = data.words[TableHudLayoutData::MultiBarX];
    const Qv::s32 y = data.words[TableHudLayoutData::MultiBarY];
    const bool onShow = dmdVisible || m_Table->IsGameRunning();
    const float multiScale = layout.multiScale();
    if (size != 0 && m_MultiLine && onShow)
        setPos(hw, hh, *m_MultiLine, x, y + 2 * a4, multiScale, multiScale, s);
    if (meta->IsMultiplayLike() && size >= 1 && m_MultiText && onShow)
        setPos(hw, hh, *m_MultiText, x, y + 2 * size + 3 * a4, multiScale, multiScale, s);

    // The sign tells the kind of goal: positive is a score to reach, negative a time limit, zero
    // no goal.
    const Qv::s64 goal = meta->m_MatchSettings.goal;
    const double elapsed = double(meta->GetElapsedTime());
    const double leader = double(meta->GetLeaderScore());
    for (int i = 0; i < meta->GetMemberNum(); ++i) {
        // A member without a valid colour has no arrow; skipping it also keeps c inside the arrow
        // arrays.
        const int c = meta->GetColorOf(i);
        if (c < 0 || c >= ArrowCount)
            continue;
        const bool me = table->IsMe(i);
        // Without a goal (a hot-seat game) the bar shows the standings: the
        // leader at its end, every other player at the share of the
        // leader's score they hold. A time limit whose leader has no score
        // yet, as a game without a goal before the first point, has no
        // progress to show.
        double target = 0.0;
        // With a time limit the leader's arrow shows the time used and the others a share of that.
        // Example: goal -300, elapsed 150 and a score of 500 against a leader's 1000 give 0.25,
        // while the leader stands at 0.5.
        if (goal > 0)
            target = double(meta->GetScoreOf(i)) / double(goal);
        else if (goal < 0 && leader >= 1.0)
            target = elapsed * double(meta->GetScoreOf(i)) / -double(goal) / leader;
        else if (goal == 0 && leader >= 1.0)
            target = double(meta->GetScoreOf(i)) / leader;
        // The progress below builds on its last value, so a single NaN would stay in it until the
        // next reset.
        if (!std::isfinite(target))
            target = 0.0;
        // Closes a tenth of the remaining distance per call: from 0 towards 1 it goes 0.1, 0.19,
        // 0.271. It runs before the visibility test, so a hidden arrow is up to date when it shows
        // again.
        m_ArrowProgress[c] += (float(target) - m_ArrowProgress[c]) * 0.1f;

        if (size == 0 || !onShow || !m_ArrowsComplete)
            continue;
        float p = m_ArrowProgress[c];
        // A score beyond the goal gives more than 1, so the drawn value is clamped while the
        // stored one is not.
        p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
        // The bar is 2 * s pixels wide times multiScale, less a7 at each end. At s 256, size 3 and
        // multiScale 1 that is 512 - 42 = 470, so p = 0.5 puts the arrow at x + 21 + 235 = x +
        // 256, the middle.
        const float span = multiScale * 2.0f * float(s) - float(2 * a7);
        const Qv::s32 ax = x + a7 + Qv::s32(std::nearbyint(p * span));
        const Qv::s32 ay = y + 2 * size + a4 + a3;
        // Size 3 is full scale and size 1 a third of it; the local player's arrow is a third
        // larger than the rest.
        const float scale = float(size) / 3.0f * (me ? 1.33f : 1.0f);
        setPos(hw, hh, *m_Arrows[c], ax, ay, scale, scale, s);
        // Other players get priorities 10 to 13 and the local player 20 to 23, so arrows of
        // different colours do not share one and the local player's lies above the others' range.
        if (m_ArrowMaterials[c])
            m_ArrowMaterials[c]->m_priority = c + 10 + (me ? 10 : 0);
    }
}
