// The text-to-binary conversion of table-logic files (see logicconvert.h).
#include "logicconvert.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTextLoader.h"
#include "CFrond/Common/FRTokenizer.h"
#include "base/memoryinputstream.h"

namespace LogicConvert {

namespace {

using Qv::u16;

// A string of the binary form holds at most 254 bytes (255 is the null
// string).
constexpr size_t kMaxString = 254;

// Null and empty both come out as an empty string, so a caller that must tell them apart has to
// test isNull first, as OnProperty does.
std::string stdString(const Qv::PureString& text)
{
    return text.isNull() || text.length() <= 0 ? std::string() : std::string(text.chars(), size_t(text.length()));
}

Qv::PureString view(const std::string& text)
{
    return Qv::PureString(text.data(), static_cast<Qv::s32>(text.size()));
}

// What a property is set to, in one of three forms. For a reference only the index counts, and
// 0xFFFF stands for no node; otherwise null takes precedence over the text.
struct Value {
    bool reference = false;
    u16 index = 0xFFFF;
    bool null = false;
    std::string text;
};

struct Property {
    std::string name;
    Value value;
};

// A node ready to be written. Its position in the collector's list is its table index, and its
// properties keep the order of their statements, repeated ones included.
struct NodeOut {
    std::string type;
    std::string name; // as the binary form names it
    std::vector<Property> properties;
};

// A connection the scratch engine has accepted, with both ends already turned into table indices.
struct Connection {
    u16 source;
    std::string signal;
    u16 target;
    std::string slot;
};

// A text that reads back as one token of a list: a bare word when it is
// one, else quoted; false when it holds both kinds of quote.
bool listToken(const std::string& text, bool allowColon, std::string& out)
{
    // The empty text is no bare word either, as it would vanish from the list; it ends up as a
    // pair of quotes.
    bool word = !text.empty() && !FRTokenizer::IsQuote(text[0]);
    for (char c : text) {
        if (FRTokenizer::IsBlank(c) || FRTokenizer::IsPunctuation(c) || (!allowColon && c == ':'))
            word = false;
    }
    if (word) {
        out = text;
        return true;
    }
    // Nothing is escaped, so the quote chosen must not occur in the text: Bob's lamp has to go
    // into double quotes.
    if (text.find('\'') == std::string::npos) {
        out = "'" + text + "'";
        return true;
    }
    if (text.find('"') == std::string::npos) {
        out = "\"" + text + "\"";
        return true;
    }
    return false;
}

// Replays the statements in a scratch engine and records those it accepts. Entry i of m_Nodes must
// stay the node with table index i, since properties, references and connections all rely on it.
// Error reports a statement that is left out, while Fail also makes the whole conversion fail.
class Collector : public FRTextStatementHandler {
public:
    explicit Collector(FRLoadReport& report) : m_Engine(1024, 0, 0, Qv::PureString("logicconvert")), m_Report(report)
    {
    }

    void OnEngineID(const Qv::PureString& id, Qv::s64 line) override
    {
        m_EngineID = stdString(id);
        if (m_EngineID.size() > kMaxString)
            Fail(line, "the engine ID is longer than the binary form holds (254 bytes)");
    }

    void OnCreate(const Qv::PureString& shortID, const FRStr& typeName, const Qv::PureString& name,
                  Qv::s64 line) override
    {
        // With at most 65535 nodes the highest index is 65534, which keeps 0xFFFF free to mean no
        // node or the end of a section.
        if (m_Engine.GetObjectCount() >= FREngine::kMaxObjects) {
            Fail(line, "too many nodes (at most 65535)");
            return;
        }
        FRTarget* node = m_Engine.AddObject(typeName.View(), shortID, name, false);
        if (!node) {
            Fail(line, "unknown node type '" + stdString(typeName.View()) + "' for '" + stdString(shortID) + "'");
            return;
        }
        NodeOut out;
        out.type = stdString(typeName.View());
        out.name = stdString(name);
        if (out.name.empty()) {
            // The engine has already counted the new node, so its own index is the count minus
            // one; the generated name depends on it.
            out.name = stdString(m_Engine.GenName(m_Engine.GetObjectCount() - 1).View());
            Warn(line, "node '" + stdString(shortID) + "' has no name; the binary form names it '" + out.name + "'");
        }
        // The node is recorded even when this fails, so m_Nodes stays in step with the engine's
        // table while later lines are checked.
        if (out.type.size() > kMaxString || out.name.size() > kMaxString)
            Fail(line, "a type or node name is longer than the binary form holds (254 bytes)");
        // Taken before the push, the size is the new node's index. An earlier node of the same
        // name is overwritten, so the map ends with the last one, which CheckNames relies on.
        m_LastOfName[out.name] = static_cast<u16>(m_Nodes.size());
        m_Nodes.push_back(std::move(out));
    }

    // Uses the scratch node only to look up the property and its provider; the value itself is
    // recorded, not set on the node. The provider decides whether the value becomes an index, a
    // null or a text.
    void OnProperty(const Qv::PureString& shortID, const Qv::PureString& property, const Qv::PureString& value,
                    Qv::s64 line) override
    {
        FRTarget* node = Node(shortID, line);
        if (!node)
            return;
        const int index = node->FindProperty(property);
        FRPropertyValueProviderBase* provider = index >= 0 ? node->GetProperty(index).m_Provider : nullptr;
        if (!provider) {
            Error(line, "'" + stdString(shortID) + "' (" + stdString(node->GetTypeName().View()) +
                            ") has no property '" + stdString(property) + "'");
            return;
        }
        Property out;
        out.name = stdString(property);
        if (provider->IsObject()) {
            // The lookup has to happen now, while the engine holds just the nodes created so far.
            // A missing target adds no message here and is still written, as 0xFFFF.
            FRTarget* target = FRObjectFind(&m_Engine, value);
            out.value.reference = true;
            out.value.index = target ? static_cast<u16>(target->GetTableIndex()) : u16(0xFFFF);
        } else if (value.isNull()) {
            out.value.null = true;
        } else if (!Rewrite(*provider, value, out.value.text, line)) {
            return;
        }
        // Measured after the rewriting, because node names can be longer than the short IDs they
        // replace.
        if (out.name.size() > kMaxString || out.value.text.size() > kMaxString) {
            Fail(line, "the value of '" + stdString(shortID) + "." + out.name +
                           "' is longer than the binary form holds (254 bytes)");
            return;
        }
        m_Nodes[node->GetTableIndex()].properties.push_back(std::move(out));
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
        // The connection is really made in the scratch engine, so the engine's own rules decide,
        // and only what it accepts is recorded.
        if (!FRTarget::Connect(from, signal, to, slot, static_cast<unsigned>(m_Engine.GetConnectorCount()))) {
            // In the loaders' words, so a refusal reads the same everywhere.
            Error(line, stdString(FRTarget::RefusedConnectionText(source, *from, signal, target, *to, slot)));
            return;
        }
        m_Connections.push_back(Connection{static_cast<u16>(from->GetTableIndex()), stdString(signal),
                                           static_cast<u16>(to->GetTableIndex()), stdString(slot)});
    }

    // Sets the flag without adding a message; the conversion then returns false.
    void OnCreateRefused(Qv::s64) override { m_Failed = true; }

    // Warnings about references by name that the binary form resolves to
    // another node of the same name.
    void CheckNames()
    {
        for (const auto& [name, index] : m_NamedReferences) {
            auto last = m_LastOfName.find(name);
            if (last != m_LastOfName.end() && last->second != index)
                Warn(0, "a list or map refers to '" + name +
                            "' by name, and the binary form finds a later node of that name");
        }
    }

    bool Failed() const { return m_Failed; }
    const std::string& EngineID() const { return m_EngineID; }
    const std::vector<NodeOut>& Nodes() const { return m_Nodes; }
    const std::vector<Connection>& Connections() const { return m_Connections; }

private:
    // Finds a node among those created so far. An unknown one gives null and an error, so the
    // caller drops its statement while the conversion goes on.
    FRTarget* Node(const Qv::PureString& shortID, Qv::s64 line)
    {
        FRTarget* node = m_Engine.FindObjectByShortID(shortID);
        if (!node)
            Error(line, "unknown node '" + stdString(shortID) + "'");
        return node;
    }

    // The name by which the binary form finds a node a list refers to (the
    // empty quoted text, which finds nothing, for none).
    bool ReferenceText(const Qv::PureString& shortID, bool asKey, std::string& out, Qv::s64 line)
    {
        // Rewrite passes the same string as shortID and out, so shortID must not be read once out
        // has been changed.
        FRTarget* target = FRObjectFind(&m_Engine, shortID);
        if (!target) {
            out.clear();
            return true;
        }
        out = m_Nodes[target->GetTableIndex()].name;
        // Remembers which node was meant, so that CheckNames can compare it with the one the name
        // finally finds.
        m_NamedReferences.emplace_back(out, static_cast<u16>(target->GetTableIndex()));
        // A map entry is split at its first colon, so key a:b with value c would read back as key
        // a and value b:c. Values may hold colons.
        if (asKey && out.find(':') != std::string::npos) {
            Fail(line, "the node name '" + out + "' cannot be a map key in the binary form");
            return false;
        }
        return true;
    }

    // The value text as the binary form needs it: lists and maps of node
    // references get node names in place of short IDs; other texts stay.
    bool Rewrite(FRPropertyValueProviderBase& provider, const Qv::PureString& value, std::string& out, Qv::s64 line)
    {
        // A provider that is neither a list nor a map leaves both pointers null, and its text
        // passes unchanged, as do lists and maps without references.
        FRArrayPVPBase* list = dynamic_cast<FRArrayPVPBase*>(&provider);
        FRMapPVPBase* map = dynamic_cast<FRMapPVPBase*>(&provider);
        const bool listOfReferences = list && list->GetElementProvider().IsObject();
        const bool keyReferences = map && map->GetKeyProvider().IsObject();
        const bool valueReferences = map && map->GetValueProvider().IsObject();
        if (!listOfReferences && !keyReferences && !valueReferences) {
            out = stdString(value);
            return true;
        }
        FRTokenizer tokens(value);
        // The text is built anew from its tokens: with n1 named Lamp and n2 named Big Door, {n1,
        // n2} becomes {Lamp, 'Big Door'}.
        out = "{";
        bool first = true;
        for (Qv::s32 i = 0; i < tokens.GetCount(); ++i) {
            const FRToken& token = tokens[i];
            std::string element;
            if (listOfReferences) {
                if (FRIsListPunctuation(token))
                    continue;
                std::string name;
                if (!ReferenceText(token.View(), false, name, line))
                    return false;
                // A reference to no node keeps its place as an empty element, so the elements
                // after it do not move up.
                if (name.empty()) {
                    element = "''";
                } else if (!listToken(name, true, element)) {
                    Fail(line, "the node name '" + name + "' cannot be written in a list");
                    return false;
                }
            } else {
                if (token.m_Length == 0 || FRIsListPunctuation(token))
                    continue;
                const std::string text = stdString(token.View());
                const size_t colon = text.find(':');
                if (colon == std::string::npos)
                    continue; // the map parse skips it as well
                // Just the first colon separates, so n1:a:b gives key n1 and entry a:b.
                std::string key = text.substr(0, colon);
                std::string entry = text.substr(colon + 1);
                if (keyReferences && !ReferenceText(view(key), true, key, line))
                    return false;
                if (valueReferences && !ReferenceText(view(entry), false, entry, line))
                    return false;
                // The entry is quoted as a whole, so it stays a single token: key Big Door and
                // value Lamp give 'Big Door:Lamp'. A value that names no node leaves nothing after
                // the colon.
                if (!listToken(key + ":" + entry, true, element)) {
                    Fail(line, "the map entry '" + key + ":" + entry + "' cannot be written");
                    return false;
                }
            }
            // The loop index cannot tell whether a comma is due, since skipped tokens count in it
            // too.
            if (!first)
                out += ", ";
            out += element;
            first = false;
        }
        out += "}";
        return true;
    }

    void Error(Qv::s64 line, const std::string& message) { m_Report.AddError(line, view(message)); }
    void Warn(Qv::s64 line, const std::string& message) { m_Report.AddWarning(line, view(message)); }
    // Does not stop the reading, so one run can report problems on later lines too;
    // convertTextToBinary checks the flag at the end.
    void Fail(Qv::s64 line, const std::string& message)
    {
        m_Failed = true;
        Error(line, message);
    }

    FREngine m_Engine;
    // Belongs to the caller and has to outlive the collector.
    FRLoadReport& m_Report;
    std::string m_EngineID;
    std::vector<NodeOut> m_Nodes;
    std::vector<Connection> m_Connections;
    std::unordered_map<std::string, u16> m_LastOfName;
    std::vector<std::pair<std::string, u16>> m_NamedReferences;
    bool m_Failed = false;
};

// Appends the parts of the binary form to the caller's vector. One dictionary serves the whole
// file and numbers its entries in the order they are written, so changing the order of calls
// changes the indices.
class BinaryWriter {
public:
    explicit BinaryWriter(std::vector<u8>& out) : m_Out(out) {}

    void Byte(unsigned value) { m_Out.push_back(static_cast<u8>(value)); }
    // Two bytes, low one first; higher bits are lost, so values must fit 16 bits.
    void Index(unsigned value)
    {
        Byte(value & 0xFF);
        Byte((value >> 8) & 0xFF);
    }
    // A length byte and then the characters, without a terminator and outside the dictionary. The
    // caller must keep to kMaxString, since a length of 255 would read as null.
    void String(const std::string& text)
    {
        Byte(static_cast<unsigned>(text.size()));
        m_Out.insert(m_Out.end(), text.begin(), text.end());
    }
    // A dictionary string: the index of an earlier entry, else the new entry
    // inline. Entries past the last index that fits are written inline each
    // time.
    void Dict(const std::string& text, bool null = false)
    {
        // Null has an entry of its own, apart from the empty text. Writing A, A, B as the first
        // strings gives FF FF 01 41, then 00 00, then FF FF 01 42.
        if (null) {
            if (m_NullEntry >= 0) {
                Index(static_cast<unsigned>(m_NullEntry));
                return;
            }
            if (m_Count < 0xFFFF)
                m_NullEntry = static_cast<int>(m_Count);
            Index(0xFFFF);
            Byte(255);
            ++m_Count;
            return;
        }
        auto known = m_Entries.find(text);
        if (known != m_Entries.end()) {
            Index(known->second);
            return;
        }
        // Index 0xFFFF announces an inline entry, so 65534 is the last one that can be referred
        // to. The count still rises past it, once for each inline entry.
        if (m_Count < 0xFFFF)
            m_Entries.emplace(text, m_Count);
        Index(0xFFFF);
        String(text);
        ++m_Count;
    }
    unsigned Count() const { return m_Count; }

private:
    std::vector<u8>& m_Out;
    std::unordered_map<std::string, unsigned> m_Entries;
    int m_NullEntry = -1;
    unsigned m_Count = 0;
};

} // namespace

// Works in two passes: the collector reads and checks the whole text, then the writer emits nodes,
// properties and connections. Nothing is written before the check, so binary is empty on failure.
// The text and binary vectors must be different objects, because binary is cleared first.
bool convertTextToBinary(const std::vector<u8>& text, std::vector<u8>& binary, FRLoadReport& report,
                         Summary* summary)
{
    binary.clear();
    // The stream takes its size as a signed 32-bit number.
    if (text.size() > 0x7FFFFFFF) {
        report.AddError(0, "the text file is too large");
        return false;
    }
    Collector collector(report);
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    FRReadTextStatements(stream, collector, &report);
    // Comes before the test for failure, so a failed conversion shows these warnings as well.
    collector.CheckNames();
    if (collector.Failed())
        return false;

    BinaryWriter w(binary);
    w.String(collector.EngineID());
    for (const NodeOut& node : collector.Nodes()) {
        w.Dict(node.type);
        w.String(node.name);
    }
    // Stands where the next node's type would be and so ends the node list. It is an ordinary
    // dictionary entry, which the property lists below reuse.
    w.Dict("END");
    int properties = 0;
    for (size_t i = 0; i < collector.Nodes().size(); ++i) {
        const NodeOut& node = collector.Nodes()[i];
        // Nodes without properties take no space, which is why each group starts with the index of
        // its node.
        if (node.properties.empty())
            continue;
        w.Index(static_cast<unsigned>(i));
        for (const Property& property : node.properties) {
            w.Dict(property.name);
            // No tag tells an index from a dictionary string; the reader has to know from the
            // property which of the two follows.
            if (property.value.reference)
                w.Index(property.value.index);
            else
                w.Dict(property.value.text, property.value.null);
            ++properties;
        }
        w.Dict("END");
    }
    // Takes the place of a node index to end the section; the node limit in OnCreate keeps real
    // indices below it.
    w.Index(0xFFFF);
    for (const Connection& c : collector.Connections()) {
        w.Index(c.source);
        w.Dict(c.signal);
        w.Index(c.target);
        w.Dict(c.slot);
    }
    w.Index(0xFFFF);
    // Filled in on success only. The dictionary count includes the END entry and, if used, the
    // null one.
    if (summary) {
        summary->nodes = static_cast<int>(collector.Nodes().size());
        summary->properties = properties;
        summary->connections = static_cast<int>(collector.Connections().size());
        summary->dictionaryEntries = static_cast<int>(w.Count());
    }
    return true;
}

// Replaces what bytes held before. An empty file is a success with no bytes.
bool readWholeFile(const std::string& path, std::vector<u8>& bytes, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open '" + path + "' for reading";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error)
            *error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

// Opening truncates an existing file, so its old contents are lost even if the write then fails.
bool writeWholeFile(const std::string& path, const std::vector<u8>& bytes, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open skips the write and arrives here too, so both cases share one message.
    if (!out) {
        if (error)
            *error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

} // namespace LogicConvert
