/*
 * Starts a text logic file in a test engine by parsing, initialising and then resetting it, and
 * turns a probe log into one line of text.
 */
#include "hnlogic.h"

#include "base/memoryinputstream.h"
#include "support/testsupport.h"

namespace hntest {

bool loadLogic(zztest::TestLogicEngine& engine, const std::string& text, bool reset)
{
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    if (!engine.ParseTxt(stream, false))
        return false;
    // Runs only after a successful parse; a failed one leaves the engine uninitialised.
    engine.Initialize();
    if (reset)
        engine.Reset();
    return true;
}

std::string nodesFixture(const std::string& name)
{
    return zztest::readFile(zztest::dataPath("nodes/" + name));
}

std::string traceOf(const zztest::SignalLog& log)
{
    std::string out;
    for (const zztest::SignalLog::Entry& e : log.entries()) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(e.frame) + ":" + e.node + "." + e.input + "(" + e.value + ")";
    }
    return out;
}

} // namespace hntest
