/*
 * Turns node lines into a text logic file, starts an engine from it and fires slots by node and
 * slot name. The loadLogic() forms meet in the one taking text, which parses before it initialises
 * and resets last. The typed call helpers build a payload of the slot's argument type and pass it
 * to the template call() in the header. What the probes then log is flattened to one line for
 * comparing.
 */
#include "support/logic/logictext.h"

#include <map>
#include <sstream>

#include "base/memoryinputstream.h"
#include "support/testsupport.h"

namespace zztest {

// Works in two passes, because the type table is written ahead of setup() and is complete only
// after every line has been read.
std::string logicText(const std::vector<std::string>& lines)
{
    std::vector<std::string> types;
    std::map<std::string, int> index;
    std::vector<std::string> body;
    for (const std::string& line : lines) {
        // "s = Type('Name')"
        const size_t eq = line.find(" = ");
        const size_t paren = line.find("('");
        // A dot before " = " marks an assignment to a member, which is copied as it is. With no
        // dot, find() gives npos, which is greater than eq.
        if (eq != std::string::npos && paren != std::string::npos && paren > eq && line.find('.') > eq) {
            const std::string type = line.substr(eq + 3, paren - eq - 3);
            // A type's index is its position in types, so the table must be written in that same
            // order of first use.
            if (!index.count(type)) {
                index[type] = static_cast<int>(types.size());
                types.push_back(type);
            }
            // "a = Add('x')" as the first creation line becomes "a = f(0, 'x')".
            body.push_back(line.substr(0, eq) + " = f(" + std::to_string(index[type]) + ", " + line.substr(paren + 1));
        } else {
            body.push_back(line);
        }
    }
    std::ostringstream out;
    out << "bd = 'values'\nsetupTypeTable([\n";
    for (const std::string& t : types)
        out << "'" << t << "',\n";
    out << "])\ndef setup():\n";
    for (const std::string& l : body)
        out << "    " << l << "\n";
    out << "    return\n";
    return out.str();
}

bool loadLogic(TestLogicEngine& engine, const std::string& text, bool reset)
{
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    // A failed parse returns before any node is initialised.
    if (!engine.ParseTxt(stream, false))
        return false;
    engine.Initialize();
    if (reset)
        engine.Reset();
    return true;
}

bool loadLogic(TestLogicEngine& engine, const std::vector<std::string>& lines, bool reset)
{
    return loadLogic(engine, logicText(lines), reset);
}

std::string logicFixture(const std::string& relativePath)
{
    return readFile(dataPath(relativePath));
}

bool call(TestLogicEngine& engine, const std::string& node, const std::string& slot)
{
    // Gives a handler that does read its argument zero bytes rather than a null pointer.
    const unsigned char zero[32] = {};
    return call(engine, node, slot, zero);
}

bool callInt(TestLogicEngine& engine, const std::string& node, const std::string& slot, long long value)
{
    // The handler gets only an address, so the payload's width must match what the slot reads.
    const Qv::s64 v = value;
    return call(engine, node, slot, v);
}

bool callFloat(TestLogicEngine& engine, const std::string& node, const std::string& slot, float value)
{
    return call(engine, node, slot, value);
}

bool callText(TestLogicEngine& engine, const std::string& node, const std::string& slot, const std::string& utf8)
{
    // A local is enough: its address is used only during the call.
    FRUcs2 text;
    text.Set(utf8.c_str());
    return call(engine, node, slot, text);
}

std::string nodeSummary(const SignalLog& log)
{
    std::string out;
    for (const SignalLog::Entry& e : log.entries()) {
        if (!out.empty())
            out += ", ";
        // Brackets stay even without a value, "p()", where SignalLog::byNode() writes "p".
        out += e.node + "(" + e.value + ")";
    }
    return out;
}

std::string traceOf(const SignalLog& log)
{
    std::string out;
    for (const SignalLog::Entry& e : log.entries()) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(e.frame) + ":" + e.node + "." + e.input + "(" + e.value + ")";
    }
    return out;
}

} // namespace zztest
