/*
 * Copies a movie camera's frustum and placement into a camera of its own and fits the copy to the
 * display's aspect ratio, so the movie's frustum stays unchanged. The result points to one of two
 * members, one per projection kind, and the next Setup of the same kind overwrites it.
 */
#include "TOV_GUI/TOVRenderCamera.h"

#include "GUI/GUI.h"

Qv::Fp::Camera* cTOVRenderCamera::Setup(const Qv::Fp::Camera& camera, Qv::s8 fitMode, int orientation, float aspect)
{
    Qv::Fp::Camera* target = nullptr;
    bool ortho = false;
    if (camera.isKindOf(Qv::Fp::OrthoCamera::m_stypeInfo)) {
        m_Ortho.set(static_cast<const Qv::Fp::OrthoCamera&>(camera).m_frustum);
        target = &m_Ortho;
        ortho = true;
    } else if (camera.isKindOf(Qv::Fp::PerspectiveCamera::m_stypeInfo)) {
        m_Perspective.set(static_cast<const Qv::Fp::PerspectiveCamera&>(camera).m_frustum);
        target = &m_Perspective;
    } else {
        // Other camera kinds have no copy to fit, so callers must handle null.
        return nullptr;
    }
    // The movie camera's world matrix, brought up to date when stale.
    const Qv::Matrix_float world = camera.getWorldMatrix();

    // Odd orientations count as portrait.
    const bool portrait = (orientation & 1) != 0;
    // Modes 0 and 1 swap the kept side with the orientation, 3 and 4 ignore it, and other values
    // keep the movie's own frustum.
    switch (fitMode) {
    case 0:
        if (portrait)
            target->setAspectRatio_keepVertical(aspect);
        else
            target->setAspectRatio_keepHorizontal(aspect);
        break;
    case 1:
        if (portrait)
            target->setAspectRatio_keepHorizontal(aspect);
        else
            target->setAspectRatio_keepVertical(aspect);
        break;
    case 3:
        target->setAspectRatio_keepHorizontal(aspect);
        break;
    case 4:
        if (ortho && aspect < NarrowestKeptAspect) {
            // The order matters: the first call fixes the width at the narrowest aspect, the
            // second keeps that width and extends the height.
            target->setAspectRatio_keepVertical(NarrowestKeptAspect);
            target->setAspectRatio_keepHorizontal(aspect);
        } else {
            target->setAspectRatio_keepVertical(aspect);
        }
        break;
    default:
        break;
    }
    target->setWorldMatrix(world);
    return target;
}

float cTOVRenderCamera::DisplayAspect()
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    // Also avoids dividing by a zero height.
    if (!holder || holder->GetDisplayHeight() <= 0)
        return 1.0f;
    return float(holder->GetDisplayWidth()) / float(holder->GetDisplayHeight());
}
