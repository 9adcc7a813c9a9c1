#pragma once
// Table logic from text, for the logic test programs: a text logic file
// built from node lines or read from tests/data, loaded and started as the
// host starts a table; slot calls by name; the probes' log as one line.
#include <string>
#include <vector>

#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace zztest {

// A text logic file: the type table holds every type named in the creation
// lines "short = Type('Name')" (rewritten to the file's form), the other
// lines are copied into the setup function.
std::string logicText(const std::vector<std::string>& lines);
// Parses the text, runs the four initialisation phases and (with reset) the
// engine reset the host runs before play. False when a node could not be
// created.
bool loadLogic(TestLogicEngine& engine, const std::string& text, bool reset = true);
bool loadLogic(TestLogicEngine& engine, const std::vector<std::string>& lines, bool reset = true);
// The text of a fixture under tests/data ("nodes2/value_chain.py").
std::string logicFixture(const std::string& relativePath);

// Calls the slot of the node under the short ID with the value (by
// address, as a connected signal would); false for an unknown node or slot.
template<class T>
bool call(TestLogicEngine& engine, const std::string& node, const std::string& slot, const T& value)
{
    FRTarget* target = engine.node(node);
    if (!target)
        return false;
    const int index = target->FindSlot(slot.c_str());
    if (index < 0)
        return false;
    target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, const_cast<T*>(&value));
    return true;
}
// A slot that takes nothing (the handler gets a zeroed payload).
bool call(TestLogicEngine& engine, const std::string& node, const std::string& slot);
bool callInt(TestLogicEngine& engine, const std::string& node, const std::string& slot, long long value);
bool callFloat(TestLogicEngine& engine, const std::string& node, const std::string& slot, float value);
bool callText(TestLogicEngine& engine, const std::string& node, const std::string& slot, const std::string& utf8);

// "probe(value)" per entry of the log, joined with ", ".
std::string nodeSummary(const SignalLog& log);
// "frame:probe.input(value)" per entry, joined with " ".
std::string traceOf(const SignalLog& log);

} // namespace zztest
