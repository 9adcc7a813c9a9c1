#pragma once
// The camera with which a movie layer draws a movie: a copy of the movie's
// own camera (orthographic or perspective) fitted to the display's aspect
// ratio and orientation.
#include "base/qvtypes.h"
#include "scene/camera.h"

class cTOVRenderCamera {
public:
    cTOVRenderCamera() = default;
    virtual ~cTOVRenderCamera() = default;
    cTOVRenderCamera(const cTOVRenderCamera&) = delete;
    cTOVRenderCamera& operator=(const cTOVRenderCamera&) = delete;

    // The narrowest aspect (9:16) whose width a portrait movie in fit mode 4
    // always shows.
    static constexpr float NarrowestKeptAspect = 0.5625f;

    // Copies the movie's camera (frustum and world matrix) into the matching
    // render camera and fits it:
    //   mode 0: keep horizontal in landscape, vertical in portrait;
    //   mode 1: the other way round;
    //   mode 2: unchanged;
    //   mode 3: keep horizontal;
    //   mode 4: keep vertical (an orthographic camera below 9:16 shows at
    //           least the width that 9:16 would show);
    //   other modes: unchanged.
    // orientation is the display's (odd: portrait), aspect its width over its
    // height. Returns the fitted camera; a camera of neither kind gives null.
    Qv::Fp::Camera* Setup(const Qv::Fp::Camera& camera, Qv::s8 fitMode, int orientation, float aspect);

    // The display's width over its height, from the GUI's parameter holder
    // (1 without a holder or with no height).
    static float DisplayAspect();

    Qv::Fp::OrthoCamera& GetOrthoCamera() { return m_Ortho; }
    Qv::Fp::PerspectiveCamera& GetPerspectiveCamera() { return m_Perspective; }

private:
    Qv::Fp::OrthoCamera m_Ortho;
    Qv::Fp::PerspectiveCamera m_Perspective;
};
