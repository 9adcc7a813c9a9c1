#pragma once
// The statements of a text logic file ("skeleton_00.py"), read line by line.
// FREngine::ParseTxt builds the node graph from them; our converter to the
// binary form reads the same statements, so both see exactly one grammar.
//
// Statement forms, the first that matches a line wins (tN is token N):
//   t0 "#"                         comment
//   t0 "setupTypeTable"            the following lines, up to "])", are the
//                                  type table: t0 of each is a type name
//   t0 "bd"                        bd = 'TableId': the engine ID is t2
//   t0 "def" or "return"           the script's function frame, ignored
//   t1 "="                         X = f(typeIndex, 'Name'): create a node
//   t1 "." and t2 "connect"        X.connect('signal', Y, 'slot')
//   t1 "."                         X.property = value (value t4; the bare
//                                  word None is the null text)
// Other lines are ignored. A line of a form that lacks a token the form
// reads, a creation line whose type index is not a number inside the type
// table, and a property line without a value are reported and left out.
#include "CFrond/Common/FRStr.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

class FRLoadReport;
class FRTextInputStream;
class FRTokenizer;

namespace Qv {
class InputStream;
} // namespace Qv

// Receives the statements in file order. Texts are views of the current
// line, valid during the call.
class FRTextStatementHandler {
public:
    virtual ~FRTextStatementHandler();
    virtual void OnEngineID(const Qv::PureString& id, Qv::s64 line) = 0;
    // typeName is the type table's entry for the line's type index.
    virtual void OnCreate(const Qv::PureString& shortID, const FRStr& typeName, const Qv::PureString& name,
                          Qv::s64 line) = 0;
    // value is the null text for the bare word None.
    virtual void OnProperty(const Qv::PureString& shortID, const Qv::PureString& property,
                            const Qv::PureString& value, Qv::s64 line) = 0;
    virtual void OnConnect(const Qv::PureString& source, const Qv::PureString& signal,
                           const Qv::PureString& target, const Qv::PureString& slot, Qv::s64 line) = 0;
    // A creation line whose type index is not a number inside the type
    // table: its node is missing (already reported). Nothing by default.
    virtual void OnCreateRefused(Qv::s64 line);
};

// Reads the whole stream and hands every statement to the handler; lines
// that cannot be used go to the report (when one is given).
void FRReadTextStatements(Qv::InputStream& stream, FRTextStatementHandler& handler, FRLoadReport* report);

// Reads the lines of a type table after its "setupTypeTable" line, up to
// the line "])", appending t0 of each (blank and comment lines are skipped).
void FRReadTypeTable(FRTextInputStream& lines, FRTokenizer& tokens, Qv::DynamicArray<FRStr>& typeNames);
