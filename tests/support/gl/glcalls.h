#pragma once
// Counts of the OpenGL state calls (and four-float uniform uploads, buffer
// names made and deleted, indexed draw calls) the program makes, whoever
// makes them.
//
// The test program defines the counted functions itself; the dynamic linker
// then binds every library's calls to them, and they pass each call on to
// the system's OpenGL library.
#include <vector>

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
    // Buffer names generated and deleted, and indexed draw calls; not
    // state calls either.
    int genBuffers = 0;
    int deleteBuffers = 0;
    int drawElements = 0;

    int total() const
    {
        return enable + disable + cullFace + depthMask + blendFunc + enableVertexAttribArray +
               disableVertexAttribArray + useProgram;
    }
};

// One glDrawElements call: index count, index type, byte offset.
struct DrawElementsCall {
    int count;
    unsigned type;
    long offset;
    bool operator==(const DrawElementsCall& o) const
    {
        return count == o.count && type == o.type && offset == o.offset;
    }
};

void resetGlCallCounts();
GlCallCounts glCallCounts();
// The indexed draw calls since the last reset (the first 4096).
std::vector<DrawElementsCall> drawElementsCalls();

} // namespace zztest::gl
