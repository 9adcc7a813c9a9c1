// Drawing a table frame: the camera's frustum, the three dot-matrix
// displays, the stretch node, then either the stereo pass or the
// picture-in-picture, reflection and main passes, each with the floating 3D
// scores and the trophy; the reflection set-up after loading; the DMD's
// placement on the screen.
//
// The renderer's flag values (the pass selector of a scene's render) and
// clear masks are passed as the table has always passed them: 16 draws
// without the reflection technique, 0 with it, 0x80000 marks the stereo
// pass; clear 2 is the depth, 3 colour and depth, 0xFFFFFFFF everything.
#include <cmath>

#include "display_manager.h"
#include "table_profile.h"
#include "base/log.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/multistreamstaticmesh.h"
#include "scene/transformablekinds.h"
#include "table.h"
#include "table_camera.h"
#include "table_materials.h"
#include "table_path.h"
// The operator menu's touch overlay, which the table brings up and down.
#include <pthread.h>

#include "base/system.h"
#include "table_pause_menu.h"

namespace {

constexpr Qv::u32 kDrawNoReflection = 16;
constexpr Qv::u32 kDrawStereo = 0x80000;
constexpr Qv::u32 kClearDepth = 2;
constexpr Qv::u32 kClearColourDepth = 3;
constexpr Qv::u32 kClearAll = 0xFFFFFFFFu;
constexpr Qv::ColorRgba4u8 kOpaqueBlack{0, 0, 0, 255};
// The frame of the fixed render targets and of the fixed picture-in-picture
// viewport.
constexpr int kFixedWidth = 854;
constexpr int kFixedHeight = 480;

Qv::RenderFlags renderFlags(Qv::u32 flags)
{
    Qv::RenderFlags out;
    out.passSelector = flags;
    return out;
}

// The player's screen layout, decoded from the profile's word.
TableHudLayout currentHudLayout()
{
    // Decoded afresh on each call, so a layout changed in the profile shows from the next frame.
    // Only the low 16 bits of the profile's int are used.
    TableHudLayout layout;
    layout.set(Qv::u16(TableProfile::Get().TableHudLayout()));
    return layout;
}

float displayAspect()
{
    // A height of 0 gives a square aspect instead of a division by zero.
    return displayManager.m_Height > 0 ? float(displayManager.m_Width) / float(displayManager.m_Height) : 1.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// After loading

void Table::upload()
{
    // One walk over the model's effect materials: the reflection texture and
    // strength where the display offers reflections, and the materials whose
    // reflection size follows the reflection switch.
    const bool reflections = displayManager.reflectionsSupported();
    // The entries are plain pointers into the model's materials, so a repeated upload has to start
    // from an empty list. A material shared by several uses can be entered more than once, which
    // only makes render write the same size again.
    m_reflNodes.removeAll();
    forEachEffectMaterial(m_model, [this, reflections](Qv::EffectMaterial& material) {
        if (reflections) {
            const Qv::s32 sampler = material.findParameterIndexByName(Qv::PureString("reflectionTextureSampler"));
            // The type is tested because the parameter is about to be given a texture.
            if (sampler >= 0 && material.m_parameters[sampler].m_type == Qv::EffectMaterial::ParameterTexture &&
                displayManager.m_ReflectionTexture)
                material.setParameterValue(sampler, displayManager.m_ReflectionTexture);
            const Qv::s32 strength = material.findParameterIndexByName(Qv::PureString("reflStrength"));
            if (strength >= 0 && material.m_parameters[strength].floatAt(0) != 0.3f)
                material.animatableSet(strength, 0.3f);
        }
        const Qv::s32 size = material.findParameterIndexByName(Qv::PureString("reflSize"));
        // Only materials that can also be drawn without the reflection are listed. render rewrites
        // the size of the listed ones in each frame that draws reflections.
        if (size >= 0 && material.findTechnique(Qv::PureString("NoReflection")) >= 0) {
            ReflNode& node = m_reflNodes.add();
            node.material = &material;
            node.reflSizeParameter = size;
        }
    });
    // The array counts from 0, the displays themselves from 1, as in setDotMatrixMaterial.
    for (int i = 0; i < 3; ++i)
        m_displays[i]->initialize(i + 1);
}

void Table::prerender()
{
    if (Qv::GraphicsContext* context = displayManager.m_GraphicsContext) {
        m_renderScene.updateOn(*context);
        m_trophyScene.updateOn(*context);
    }
}

// ---------------------------------------------------------------------------
// Picture-in-picture

int Table::pipMode() const
{
    return currentHudLayout().pipMode;
}

bool Table::wouldRenderPip() const
{
    // The table's own m_pipMode and the player's layout must both ask for the picture, and game
    // type 1 goes without it. The player's choice is tested last since it means decoding the
    // profile's word.
    return !displayManager.stereoEnabled() && m_pipMode != 0 && (m_gameType == 0 || m_gameType > 1) &&
           displayManager.m_PipFrameBuffer && pipMode() != 0;
}

// ---------------------------------------------------------------------------
// The frame

void Table::refreshDisplays()
{
    // All three displays read the same buffer and palette; a display without a material of its own
    // is still refreshed.
    for (int i = 0; i < 3; ++i) {
        m_displays[i]->refresh(m_dotMatrixDevice.presentBuffer, m_dotMatrixDevice.palette);
        if (m_displayMaterials[i])
            m_displays[i]->setOnMaterial(*m_displayMaterials[i]);
    }
}

// Prepares what the passes share first (material sizes, detail nodes, camera, displays, stretch
// node, trophy), then draws. The stereo branch returns early; otherwise the picture-in-picture and
// reflection passes fill their own buffers before the main target is bound again. Each pass sets
// its own camera and viewport, because the pass before it leaves its own behind.
void Table::render(Qv::Graphics& graphics, TableRenderTarget target)
{
    Qv::GraphicsContext& context = graphics.getContext();
    // The main frame buffer is the target the frame was asked for (the
    // view's own framebuffer when none is bound).
    Qv::FrameBuffer* const mainTarget = context.getCurrentFrameBuffer();
    // The target is read before any pass runs, since the picture-in-picture and reflection passes
    // bind other buffers and the main pass has to find its way back.
    auto setMainFrameBuffer = [&context, mainTarget] {
        if (mainTarget)
            context.setFrameBuffer(*mainTarget);
        else
            context.setBackFrameBuffer();
    };
    // A custom viewport switches the reflection off even where the display offers it, and the main
    // pass then draws with flag 16.
    const bool reflection =
        displayManager.reflectionsSupported() && !m_viewport.custom && displayManager.m_ReflectionFrameBuffer;
    if (reflection) {
        const float width = target != TableRenderTarget_Screen ? float(kFixedWidth) : float(m_viewport.width);
        const float height = target != TableRenderTarget_Screen ? float(kFixedHeight) : float(m_viewport.height);
        for (const ReflNode& node : m_reflNodes) {
            const Qv::EffectMaterial::Parameter& p = node.material->m_parameters[node.reflSizeParameter];
            // Only the first two components follow the target's size; the third keeps the value
            // the material already has.
            node.material->animatableSet(node.reflSizeParameter, Qv::Point3_float(width, height, p.floatAt(2)));
        }
    }

    // The detail nodes switch once.
    if (m_detailLevel != 2) {
        for (Qv::Fp::Space* node : m_lowDetailNodes)
            node->setRenderSwitch(false);
        for (Qv::Fp::Space* node : m_highDetailNodes)
            node->setRenderSwitch(true);
        m_detailLevel = 2;
    }

    Qv::Fp::PerspectiveFrustum& frustum = m_camera.m_frustum;
    // The horizontal angle passed here is only a starting value, 1 where the frustum has no
    // positive one yet. The call that matters for the angle is setVerticalFov on the next line,
    // made once aspect, near and far are in place.
    frustum.set(frustum.getHorizontalFov() > 0.0f ? frustum.getHorizontalFov() : 1.0f, m_viewport.aspectRatio,
                m_cameraNear, m_cameraFar);
    frustum.setVerticalFov(m_cameraFov);
    m_camera.setMatrix(m_cameraMatrix);

    // The trophy's cameras take the aspect of the whole display, not that of the table's viewport,
    // which can be smaller.
    for (const Qv::tScene<Qv::Fp::Tc>::CameraEntry& entry : m_trophyScene.getCameras())
        if (auto* camera = dynamic_cast<Qv::Fp::PerspectiveCamera*>(entry.camera))
            camera->m_frustum.setAspectRatio(displayAspect());

    refreshDisplays();

    // A negative scale would turn the stereo parallax below round; at 0 the parallax is 0.
    if (m_focusScale < 0.0f)
        m_focusScale = 0.0f;

    // A quad just in front of the near plane, stretched over the view.
    if (m_stretchNode) {
        Qv::Matrix_float m = m_camera.getWorldMatrix();
        Qv::Matrix_float projection;
        frustum.load_openGl(projection);
        // The camera looks along its negative z axis, so d is negative: a near distance of 10
        // gives d = -10.001 and k = -200.02. At that depth half the view's width is |d| /
        // projection.m[0], and the scale is 20 times that, so a quad reaching 0.05 from its centre
        // just fills the view. The height works the same with projection.m[5]. The negative k also
        // reverses both axes.
        const float d = -1.0001f * m_cameraNear;
        const float k = 20.0f * d;
        for (int i = 0; i < 3; ++i) {
            m.m[12 + i] += d * m.m[8 + i];
            m.m[i] *= k / projection.m[0];
            m.m[4 + i] *= k / projection.m[5];
        }
        // The world matrix is written directly, past the node's local one. Clearing the dirty bit
        // keeps it from being worked out again and overwritten, while the children are marked
        // dirty so that they follow the new matrix.
        m_stretchNode->m_worldMatrix = m;
        m_stretchNode->m_dirty &= ~Qv::Fp::Space::dirtyWorldMatrix;
        for (Qv::Fp::Space* child = m_stretchNode->getFirstChild(); child; child = child->getNextSibling())
            child->setDirty_(Qv::Fp::Space::dirtyWorldMatrix);
    }

    // The cast is unchecked and relies on isTransformable just before it.
    if (m_hasTrophy)
        if (Qv::Fp::Space* root = m_trophyModel.getRoot(); root && root->isTransformable())
            static_cast<Qv::Fp::Transformable*>(root)->setMatrix(m_trophyRootMatrix);

    if (displayManager.stereoEnabled()) {
        Qv::Fp::StereoPerspectiveCamera stereo;
        stereo.setMatrix(m_camera.getWorldMatrix());
        stereo.set(frustum);
        // With m_focusScale and both depth factors at 1 the parallax is 0.005 / 0.0768, about
        // 0.065. The factors multiply, so any one of them at 0 gives no depth at all.
        stereo.setStereo_parallaxAtFarPlane(m_focusDistance, m_focusScale * 0.005f / 0.0768f *
                                                                  displayManager.stereoFactor() *
                                                                  TableProfile::Get().StereoDepth());
        setMainFrameBuffer();
        graphics.setViewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
        // Only the depth is cleared here; the colour already in the target stays beneath the
        // scene.
        graphics.clear(kClearDepth);
        graphics.setCamera(stereo);
        m_renderScene.render_(graphics, renderFlags(reflection ? kDrawStereo : kDrawStereo | kDrawNoReflection));
        renderScores(graphics, kDrawStereo);
        if (m_hasTrophy)
            m_trophyScene.render(graphics, renderFlags(kDrawStereo));
        return;
    }

    if (wouldRenderPip() && !m_viewport.custom) {
        // A camera node that is missing or of another kind skips the pass and leaves the rest of
        // the frame as it is.
        if (auto* camera = dynamic_cast<Qv::Fp::Camera*>(m_pipCamera)) {
            Qv::FrameBuffer& pip = *displayManager.m_PipFrameBuffer;
            context.setFrameBuffer(pip);
            graphics.setClearColor(kOpaqueBlack);
            graphics.clear(kClearDepth);
            graphics.setCamera(*camera);
            // The fixed viewport is 854 by 480 whatever the buffer's size; otherwise the picture
            // fills the buffer.
            if (currentHudLayout().pipFixedViewport)
                graphics.setViewport(0, 0, kFixedWidth, kFixedHeight);
            else
                graphics.setViewport(0, 0, pip.m_width, pip.m_height);
            // Drawn without reflections: this frame's reflection pass has not run yet, and it
            // mirrors the main camera, not this one.
            m_renderScene.render_(graphics, renderFlags(kDrawNoReflection));
        }
    }

    // Has to come before the main pass, which draws with the reflection technique when this pass
    // has run. The camera is mirrored at a horizontal plane, and the mirrored scene is itself
    // drawn without reflections.
    if (reflection) {
        Qv::Fp::ObliquePerspectiveCamera mirrored;
        m_camera.getMirrored(mirrored, Qv::Plane(Qv::Vector3_float(0.0f, -1.0f, 0.0f), 0.001f), 0.0f);
        Qv::FrameBuffer& buffer = *displayManager.m_ReflectionFrameBuffer;
        context.setFrameBuffer(buffer);
        graphics.setViewport(0, 0, buffer.m_width, buffer.m_height);
        graphics.setClearColor(kOpaqueBlack);
        graphics.clear(kClearAll);
        graphics.setCamera(mirrored);
        m_reflectionScene.render_(graphics, renderFlags(kDrawNoReflection));
    }

    setMainFrameBuffer();
    graphics.clear(kClearColourDepth);
    graphics.setViewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
    graphics.setCamera(m_camera);
    m_renderScene.render_(graphics, renderFlags(reflection ? 0 : kDrawNoReflection));
    // Must follow setCamera, because renderScores takes its axes from the camera set on graphics
    // at that moment.
    renderScores(graphics, 0);
    if (m_hasTrophy)
        m_trophyScene.render(graphics, renderFlags(0));
}

// ---------------------------------------------------------------------------
// The floating 3D scores

void Table::renderScores(Qv::Graphics& graphics, Qv::u32 flags)
{
    // Lays each score out as a row of glyph meshes centred on its position and facing the camera.
    // One walk over the text measures the row and a second one draws it; both skip the same
    // characters, or the row would sit off centre.
    if (m_score3d.getCount() == 0)
        return;
    // The billboard axes of the camera (no roll).
    const Qv::Matrix_float& view = graphics.getCameraMatrix();
    const Qv::Vector3_float right = view.getAxisX();
    const Qv::Vector3_float up = view.getAxisY();
    const Qv::Vector3_float back = view.getAxisZ();
    // Without a comma mesh in slot 12 the point in slot 10 stands in for it, for the width as well
    // as the mesh.
    const int comma = m_digitMeshes[12] ? 12 : 10;
    // Entry 11 serves as the gap between two glyphs; no character maps to it.
    const float spacing = m_digitWidths[11];
    const Qv::RenderFlags renderWith = renderFlags(flags);

    for (const Score3dNode& score : m_score3d) {
        const bool major = score.major != 0;
        const float rise = score3dRise(score.age, major);
        const float s = score3dScale(score.age, major);
        auto glyphOf = [&](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c == '.')
                return 10;
            if (c == ',')
                return comma;
            return -1;
        };
        float width = 0.0f;
        bool any = false;
        for (Qv::s32 i = 0; i < score.length; ++i) {
            const int g = glyphOf(score.text[i]);
            if (g < 0)
                continue;
            width += spacing + m_digitWidths[g];
            any = true;
        }
        if (!any)
            continue;
        // The loop adds a gap for each glyph, one more than lies between them. For "1,000" with a
        // gap of 2, digits 10 wide and a comma 4 wide, the sum is 54, the width 52, and x starts
        // at -26.
        width -= spacing;

        Qv::Matrix_float billboard = Qv::Matrix_float::identity;
        billboard.setAxis(0, Qv::Vector3_float(right.x * s, right.y * s, right.z * s));
        billboard.setAxis(1, Qv::Vector3_float(up.x * s, up.y * s, up.z * s));
        billboard.setAxis(2, Qv::Vector3_float(back.x * s, back.y * s, back.z * s));
        float x = -0.5f * width;
        for (Qv::s32 i = 0; i < score.length; ++i) {
            const int g = glyphOf(score.text[i]);
            if (g < 0)
                continue;
            if (Qv::Fp::Space* node = m_digitMeshes[g]) {
                auto* glyph = dynamic_cast<Qv::Fp::Transformable_Mesh*>(node);
                if (auto* mesh = glyph ? dynamic_cast<Qv::MultiStreamStaticMesh*>(glyph->getMesh()) : nullptr) {
                    // x is in unscaled glyph units and takes the factor s here: -26 at a scale of
                    // 0.5 lies 13 to the left. The rise is not scaled, so a score climbs by the
                    // same distance whatever its size.
                    billboard.setTranslation(Qv::Point3_float(score.x + up.x * rise + right.x * s * x,
                                                              score.y + up.y * rise + right.y * s * x,
                                                              score.z + up.z * rise + right.z * s * x));
                    // The glyph's own node turns its mesh to face the view.
                    Qv::Matrix_float world;
                    Qv::Fp::multiplyAffine(world, node->getLocalMatrix(), billboard);
                    mesh->render(graphics, world, renderWith);
                }
            }
            // Advances even when the glyph has no mesh to draw, which leaves its place blank and
            // keeps the row as measured.
            x += spacing + m_digitWidths[g];
        }
    }
}

// ---------------------------------------------------------------------------
// The DMD's placement

void Table::setOperatorMenuMode(int mode, bool force)
{
    // force repeats the overlay request for a mode that is already set.
    if (mode == m_operatorMenuMode && !force)
        return;
    // Stored before the thread test, so GetDMSize and GetDMPos follow the mode for a table stepped
    // on a worker as well.
    m_operatorMenuMode = mode;
    // The operator menu's touch overlay is up for modes 1 and 2. The GUI
    // belongs to the main thread: the second table of split play, stepped on
    // its worker, leaves it alone.
    if (!pthread_equal(pthread_self(), Qv::mainThread))
        return;
    cTablePauseMenuInterface::Get().ShowOperatorMenuOverlay(mode == 1 || mode == 2);
}

int Table::GetDMSize() const
{
    int size = currentHudLayout().dmdSize;
    // A hidden DMD caps the size at 2: 3 becomes 2, while 1 stays 1. The cap does not touch the
    // override, which replaces the size whenever an operator menu mode is set.
    if (!m_dmdVisible && size > 2)
        size = 2;
    return m_operatorMenuMode != 0 ? m_dmdSizeOverride : size;
}

int Table::GetDMPos() const
{
    // Unlike the size override, a negative position override means none, and the player's layout
    // decides even in an operator menu mode.
    if (m_operatorMenuMode != 0 && m_dmdPositionOverride >= 0)
        return m_dmdPositionOverride;
    return currentHudLayout().layoutType;
}

void Table::setDotMatrixMaterial(signed char display, Qv::EffectMaterial* material)
{
    // Displays are numbered from 1 to 3 here; another number or a null material is ignored. The
    // material is set just this once and is not entered in m_displayMaterials, the list
    // refreshDisplays works through in each frame.
    if (display < 1 || display > 3 || !material)
        return;
    m_displays[display - 1]->setOnMaterial(*material);
}
