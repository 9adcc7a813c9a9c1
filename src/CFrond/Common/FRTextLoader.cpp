/*
 * Reads a table's logic from a line-based text and builds it inside an engine. One half splits
 * lines into tokens, recognises each statement by its first few tokens and calls a handler; the
 * other is the handler that creates, sets and connects nodes, finding them by short ID. Statements
 * take effect as they are read, so the type table must precede the nodes that index it, and a node
 * must precede its properties and connections. A bad statement is put in the load report and
 * reading goes on.
 */
#include "CFrond/Common/FRTextLoader.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/FRTokenizer.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/qvstring.h"

FRTextStatementHandler::~FRTextStatementHandler() {}

// Does nothing by default, so only handlers that track failed nodes need to override it.
void FRTextStatementHandler::OnCreateRefused(Qv::s64) {}

namespace {

void frTextError(FRLoadReport* report, Qv::s64 line, const Qv::PureString& message)
{
    // Without a report the message is dropped and parsing continues.
    if (report)
        report->AddError(line, message);
}

} // namespace

// Appends names until the line that starts with "]" and ")" or the end of the input. A name's
// position in the array is the index node lines use, so the array is not cleared first.
void FRReadTypeTable(FRTextInputStream& lines, FRTokenizer& tokens, Qv::DynamicArray<FRStr>& typeNames)
{
    Qv::ConstString line;
    while (lines.ReadLine(line)) {
        tokens.Parse(line);
        if (tokens.Is(0, "]") && tokens.Is(1, ")"))
            return;
        // A quoted empty name or a quoted '#' still takes an index; only the unquoted forms are
        // skipped.
        const FRToken& first = tokens[0];
        // Blank and comment lines would shift every later type index.
        if (!first.m_Quoted && (first.m_Length == 0 || first.View() == "#"))
            continue;
        typeNames.add().Set(first.m_Text, static_cast<unsigned>(first.m_Length));
    }
}

// Tests the fixed leading words before the general "=" and "." forms, since those look only at
// later tokens. A line that fits no form is passed over without an error.
void FRReadTextStatements(Qv::InputStream& stream, FRTextStatementHandler& handler, FRLoadReport* report)
{
    FRTextInputStream lines(stream);
    FRTokenizer t;
    Qv::DynamicArray<FRStr> typeNames;
    typeNames.reserve(256);
    Qv::ConstString line;
    while (lines.ReadLine(line)) {
        t.Parse(line);
        const Qv::s64 number = lines.GetLineNumber();
        const Qv::s32 n = t.GetCount();
        if (t.Is(0, "#"))
            continue;
        if (t.Is(0, "setupTypeTable")) {
            // The table reader shares the line stream and tokenizer, so t no longer holds this
            // statement afterwards; reading resumes after the table's closing line.
            FRReadTypeTable(lines, t, typeNames);
            continue;
        }
        if (t.Is(0, "bd")) {
            if (n < 3)
                frTextError(report, number, "engine ID line without an ID");
            else
                handler.OnEngineID(t.Text(2), number);
            continue;
        }
        if (t.Is(0, "def") || t.Is(0, "return"))
            continue;
        if (t.Is(1, "=")) {
            // Punctuation counts as tokens: in "X = f(3, 'Name')" the index 3 is token 4 and the
            // name is token 6, hence at least seven.
            if (n < 7) {
                frTextError(report, number, "node line too short (X = f(typeIndex, 'Name'))");
                continue;
            }
            const Qv::PureString index = t.Text(4);
            if (!index.isS32()) {
                Qv::String message;
                message.format("type index '%n' is not a number", index);
                frTextError(report, number, message);
                handler.OnCreateRefused(number);
                continue;
            }
            const Qv::s32 i = index.asS32();
            // With three types read, indices 0 to 2 are valid and 3 is refused.
            if (i < 0 || i >= typeNames.getCount()) {
                Qv::String message;
                message.format("type index %n outside the type table (%n types)", i, typeNames.getCount());
                frTextError(report, number, message);
                handler.OnCreateRefused(number);
                continue;
            }
            handler.OnCreate(t.Text(0), typeNames[i], t.Text(6), number);
            continue;
        }
        // Must come before the plain "." test, which would take the line for a property called
        // "connect".
        if (t.Is(1, ".") && t.Is(2, "connect")) {
            if (n < 9) {
                frTextError(report, number, "connection line too short (X.connect('signal', Y, 'slot'))");
                continue;
            }
            handler.OnConnect(t.Text(0), t.Text(4), t.Text(6), t.Text(8), number);
            continue;
        }
        if (t.Is(1, ".")) {
            // The empty token the tokenizer leaves after trailing blanks is
            // no value.
            if (n < 5 || (t[4].m_Length == 0 && !t[4].m_Quoted)) {
                frTextError(report, number, "property line without a value (X.property = value)");
                continue;
            }
            const FRToken& value = t[4];
            // Unquoted None becomes an empty value, while a quoted 'None' stays the text itself.
            const bool none = !value.m_Quoted && value.View() == "None";
            handler.OnProperty(t.Text(0), t.Text(2), none ? Qv::PureString() : value.View(), number);
            continue;
        }
    }
}

// ---------------------------------------------------------------------------
// The engine side

namespace {

FRStr frBlockCopy(FREngine& engine, const Qv::PureString& text)
{
    // A negative length counts as zero; cast to unsigned, -1 would ask for about four billion
    // characters.
    return engine.Allocate(text.chars(), static_cast<unsigned>(text.length() > 0 ? text.length() : 0));
}

class FREngineTextBuilder : public FRTextStatementHandler {
public:
    FREngineTextBuilder(FREngine& engine, FRLoadReport& report) : m_Engine(engine), m_Report(report) {}

    void OnEngineID(const Qv::PureString& id, Qv::s64) override { m_Engine.SetID(frBlockCopy(m_Engine, id)); }

    void OnCreate(const Qv::PureString& shortID, const FRStr& typeName, const Qv::PureString& name,
                  Qv::s64 line) override
    {
        // Tested before anything is allocated, because node memory is never given back singly.
        // Table indices are 16 bits wide and 0xFFFF means no index.
        if (m_Engine.GetObjectCount() >= FREngine::kMaxObjects) {
            Fail(line, "too many nodes (at most 65535)");
            return;
        }
        const FRStr nodeName = frBlockCopy(m_Engine, name);
        // False leaves the initialisation phases unrun, as properties and connections are still to
        // come. Create does not enter the node in the engine's table; AddObject below does.
        FRTarget* node = FRTarget::Create(&m_Engine, typeName, nodeName, false);
        if (!node) {
            Qv::String message;
            message.format("unknown node type '%n' for '%n'", typeName.View(), shortID);
            Fail(line, message);
            return;
        }
        m_Engine.AddObject(node, frBlockCopy(m_Engine, shortID));
    }

    void OnProperty(const Qv::PureString& shortID, const Qv::PureString& property, const Qv::PureString& value,
                    Qv::s64 line) override
    {
        FRTarget* node = Node(shortID, line);
        if (!node)
            return;
        const int index = node->FindProperty(property);
        FRPropertyValueProviderBase* provider = index >= 0 ? node->GetProperty(index).m_Provider : nullptr;
        if (!provider) {
            Qv::String message;
            message.format("'%n' (%n) has no property '%n'", shortID, node->GetTypeName().View(), property);
            m_Report.AddError(line, message);
            return;
        }
        void* parsed = provider->Parse(&m_Engine, value);
        // The setter runs before the error is looked at, so a value that parsed with an error is
        // still handed to the node.
        node->GetProperty(index).m_Setter._Call(node, parsed);
        if (provider->HasError()) {
            Qv::String message;
            message.format("%n.%n: %n", shortID, property, provider->GetErrorText().View());
            m_Report.AddValueError(line, message);
        }
        // The provider hangs on the type's descriptor, which all nodes of the type share; an error
        // left in it would be reported again for the next value.
        provider->ClearError();
    }

    void OnConnect(const Qv::PureString& source, const Qv::PureString& signal, const Qv::PureString& target,
                   const Qv::PureString& slot, Qv::s64 line) override
    {
        // Both ends are looked up before either is tested, so a line with two unknown nodes
        // reports both.
        FRTarget* from = Node(source, line);
        FRTarget* to = Node(target, line);
        if (!from || !to)
            return;
        if (FRTarget::Connect(from, signal, to, slot, m_Connections)) {
            // Only accepted connections advance the position; a refused one leaves it for the
            // next.
            ++m_Connections;
            return;
        }
        m_Report.AddError(line, FRTarget::RefusedConnectionText(source, *from, signal, target, *to, slot));
    }

    void OnCreateRefused(Qv::s64) override { m_NodesFailed = true; }

    bool NodesFailed() const { return m_NodesFailed; }

private:
    FRTarget* Node(const Qv::PureString& shortID, Qv::s64 line)
    {
        FRTarget* node = m_Engine.FindObjectByShortID(shortID);
        if (!node) {
            Qv::String message;
            message.format("unknown node '%n'", shortID);
            m_Report.AddError(line, message);
        }
        return node;
    }

    void Fail(Qv::s64 line, const Qv::PureString& message)
    {
        // Unlike property and connection errors, a node that cannot be made also turns ParseTxt's
        // result to false.
        m_NodesFailed = true;
        m_Report.AddError(line, message);
    }

    FREngine& m_Engine;
    FRLoadReport& m_Report;
    unsigned m_Connections = 0;
    bool m_NodesFailed = false;
};

} // namespace

bool FREngine::ParseTxt(Qv::InputStream& stream, bool, FRLoadReport* report)
{
    FRLoadReport local;
    // The builder needs a report to write to, so a local one stands in when the caller passes
    // null.
    FRLoadReport& out = report ? *report : local;
    if (m_Nodes.getCount() == 0)
        m_Nodes.reserve(8192);
    FREngineTextBuilder builder(*this, out);
    FRReadTextStatements(stream, builder, &out);
    return !builder.NodesFailed();
}

// Reads just a type table, with the stream already past the line that opens it; names are added
// after those already in the array.
void FREngine::ParseTypes(FRTextInputStream& stream, Qv::DynamicArray<FRStr>& typeNames)
{
    FRTokenizer tokens;
    FRReadTypeTable(stream, tokens, typeNames);
}
