#pragma once
// Helpers of the timer and subroutine tests: loading a text logic file into
// a test engine and reading the probes' log.
#include <string>

#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace hntest {

// Loads the text logic file (a string) and starts the table: the four
// initialisation phases, then the engine reset the host runs before play.
bool loadLogic(zztest::TestLogicEngine& engine, const std::string& text, bool reset = true);
// Reads a fixture of tests/data/nodes.
std::string nodesFixture(const std::string& name);
// "frame:node.input(value)" per entry, joined with " ".
std::string traceOf(const zztest::SignalLog& log);

} // namespace hntest
