#pragma once
// Fuzzing of the scene's file loaders: damaged files made from a valid one,
// each loaded in a forked child whose fatal-stop hook exits with a known
// code, so that every case ends in a load, in the orderly stop, or in a
// failure the test reports (a crash, a hang, a sanitizer report).
#include <functional>
#include <string>
#include <vector>

#include "base/qvtypes.h"

namespace scenetest {

enum class FuzzOutcome { Loaded, OrderlyStop, Failed };

struct FuzzResult {
    FuzzOutcome outcome;
    std::string detail; // the child's output (and how it ended, when it failed)
};

// Runs body in a forked child with a 20 s alarm.
FuzzResult runInChild(const std::function<void()> &body);

// Runs the cases: case i mutates base with seed firstSeed + i and hands the
// bytes and i to use, in a child. Every case that does not end in a load or
// the orderly stop is a test failure; both outcomes must occur in more than
// one case in twenty.
void expectMutationsEndInOrder(const std::vector<Qv::u8> &base, const std::vector<Qv::u32> &interesting,
                               Qv::u32 firstSeed, int cases,
                               const std::function<void(const std::vector<Qv::u8> &bytes, int i)> &use);

// One to three edits of a file: flipped bits, a word set to one of the
// interesting values, a cut tail, a dropped or a repeated run.
class FuzzMutator
{
public:
    FuzzMutator(Qv::u32 seed, std::vector<Qv::u32> interesting);

    Qv::u32 next();
    size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
    std::vector<Qv::u8> mutate(std::vector<Qv::u8> bytes);

private:
    Qv::u32 m_state;
    std::vector<Qv::u32> m_interesting;
};

} // namespace scenetest
