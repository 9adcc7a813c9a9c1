#pragma once
// The renderer benchmarks' target: a headless display and graphics context
// of 64 x 64 (current once made), a front end over it, and a camera at the
// origin looking down -z with a field of view of 90 degrees.
#include <cmath>

#include "_linux/display/window.h"
#include "render/display.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "scene/camera.h"

namespace benchsupport {

class HeadlessTarget {
public:
    HeadlessTarget()
    {
        camera.set(Qv::Fp::PerspectiveFrustum(float(M_PI / 2), 1.0f, 0.1f, 100.0f));
        camera.setMatrix(Qv::Matrix_float::identity);
    }

private:
    // No window: the display draws into its own framebuffer.
    struct NoWindow {
        NoWindow() { Qv::gWindow = nullptr; }
    } m_noWindow;

public:
    Qv::Display display{Qv::DisplayConfig{64, 64}};
    Qv::GraphicsContext context{display};

private:
    struct MadeCurrent {
        explicit MadeCurrent(Qv::GraphicsContext& c) { c.makeCurrent(); }
    } m_current{context};

public:
    Qv::Graphics graphics{context};
    Qv::Fp::PerspectiveCamera camera;
};

} // namespace benchsupport
