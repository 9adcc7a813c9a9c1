#pragma once
// effectcheck: preprocesses and compiles effect sources as the engine does
// when it loads an effect material, and lists the samplers, techniques,
// passes and render states of each. Exit status: 0 every source compiled,
// 1 a source failed (its messages name the file and line), 2 bad usage.
#include <cstdio>

namespace EffectCheck {

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace EffectCheck
