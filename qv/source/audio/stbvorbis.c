/* The stb_vorbis decoder of libstb-dev, compiled here on its own: it leaves
   short macros (L, R, C) defined that break other stb headers. */
#include <stb/stb_vorbis.h>
