#pragma once
// Helpers of the value-node tests: a table logic text built from node lines,
// slot calls by name, and the probe log as one line.
#include <string>
#include <vector>

#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace valtest {

// A text logic file: the type table holds every type named in the creation
// lines "short = Type('Name')" (rewritten to the file's form), the other
// lines are copied into the setup function.
std::string logicText(const std::vector<std::string>& lines);
// Parses the text, runs the four initialisation phases and (with reset) the
// engine reset the host runs before play.
bool load(zztest::TestLogicEngine& engine, const std::string& text, bool reset = true);
bool load(zztest::TestLogicEngine& engine, const std::vector<std::string>& lines, bool reset = true);
// Reads a fixture of tests/data/nodes2.
std::string fixture(const std::string& name);

// Calls the slot of the node under the short ID with the value.
template<class T>
bool call(zztest::TestLogicEngine& engine, const std::string& node, const std::string& slot, const T& value)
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
bool call(zztest::TestLogicEngine& engine, const std::string& node, const std::string& slot);
bool callInt(zztest::TestLogicEngine& engine, const std::string& node, const std::string& slot, long long value);
bool callFloat(zztest::TestLogicEngine& engine, const std::string& node, const std::string& slot, float value);
bool callText(zztest::TestLogicEngine& engine, const std::string& node, const std::string& slot,
              const std::string& utf8);

// "probe(value)" per entry of the log, joined with ", ".
std::string summary(const zztest::SignalLog& log);

} // namespace valtest
