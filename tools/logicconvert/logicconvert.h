#pragma once
// Our converter of table-logic files from the text form ("skeleton_00.py")
// to the binary form ("skeleton.bfr"). The engine only reads both forms; the
// binary twins of the project's tests and sample tables are made with this
// code (through the logicconvert command or directly from tests).
//
// The converter reads the text statements with the engine's own statement
// reader and checks them against a scratch engine built the way the text
// loader builds one, so the binary file loads into the same graph:
//   - nodes, property values and connections that the text loader would
//     leave out (unknown types, nodes, properties, signals, slots) are left
//     out and reported;
//   - a node reference is written as the table index of the node its short ID
//     names at that line (none for a later or unknown node, as in the text);
//   - lists and maps of node references are text values in both forms, and
//     the binary form finds nodes by name where the text form finds them by
//     short ID, so their short IDs are rewritten to the nodes' names;
//   - the bare word None is written as the null string.
// Differences the binary form cannot avoid are reported as warnings: a node
// without a name gets the generated name of its table index, and a reference
// by name reaches the last node of that name.
#include <string>
#include <vector>

#include "base/qvtypes.h"

class FRLoadReport;

namespace LogicConvert {

using Qv::u8;

struct Summary {
    int nodes = 0;
    int properties = 0;
    int connections = 0;
    int dictionaryEntries = 0;
};

// Converts the text form to the binary form. False when the graph cannot be
// written faithfully: a node could not be created (an unknown type, a bad
// type index, too many nodes) or a text is too long for the binary form
// (254 bytes). Everything else that was left out is in the report's errors.
bool convertTextToBinary(const std::vector<u8>& text, std::vector<u8>& binary, FRLoadReport& report,
                         Summary* summary = nullptr);

bool readWholeFile(const std::string& path, std::vector<u8>& bytes, std::string* error = nullptr);
bool writeWholeFile(const std::string& path, const std::vector<u8>& bytes, std::string* error = nullptr);

// The logicconvert command line: arguments as given to main (argv[0]
// included); messages go to out and err. Returns the process exit code.
int logicconvertMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace LogicConvert
