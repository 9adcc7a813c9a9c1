#pragma once
// Counts of the OpenGL state calls (and four-float uniform uploads) the
// program makes, whoever makes them.
//
// The test program defines the counted functions itself; the dynamic linker
// then binds every library's calls to them, and they pass each call on to
// the system's OpenGL library.
namespace zztest::gl {

struct GlCallCounts {
    int enable = 0;
    int disable = 0;
    int cullFace = 0;
    int depthMask = 0;
    int blendFunc = 0;
    int enableVertexAttribArray = 0;
    int disableVertexAttribArray = 0;
    int useProgram = 0;
    // Four-float uniform uploads (a material's pass set-up sends its colour
    // parameters so); not state calls, so not in total.
    int uniform4fv = 0;

    int total() const
    {
        return enable + disable + cullFace + depthMask + blendFunc + enableVertexAttribArray +
               disableVertexAttribArray + useProgram;
    }
};

void resetGlCallCounts();
GlCallCounts glCallCounts();

} // namespace zztest::gl
