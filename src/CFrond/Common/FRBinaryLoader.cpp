/*
 * Rebuilds a node graph from a binary stream in one forward pass: the engine ID, then the nodes,
 * their property values and the connections. Later sections name nodes by table index, so every
 * node has to exist before the first value is read. One Dictionary serves all sections and numbers
 * its entries as they arrive, so each dictionary string must be consumed in stream order. Damage
 * that hides where the next record starts ends the parse, while a bad value or a refused
 * connection is reported and reading goes on.
 */
#include "CFrond/Common/FRBinaryLoader.h"

#include <utility>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/FRStreamReader.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/qvstring.h"

// ---------------------------------------------------------------------------
// Dictionary

bool Dictionary::ReadString(FRStreamReader& reader, FRStr& text, bool& isNull)
{
    text.Clear();
    isNull = false;
    unsigned char length = 0;
    if (!reader.ReadLE(&length, 1))
        return false;
    // 255 is a marker with no bytes after it, so a real string has at most 254 bytes and fits the
    // buffer below.
    if (length == 255) {
        isNull = true;
        return true;
    }
    char bytes[255];
    if (!reader.ReadLE(bytes, length))
        return false;
    text.Set(bytes, length);
    return true;
}

Qv::s32 Dictionary::ReadIndex(FRStreamReader& reader)
{
    Qv::u8 bytes[2];
    if (!reader.ReadLE(bytes, 2)) {
        m_Failed = true;
        return -1;
    }
    // Low byte first: the bytes 0x02 0x01 give 0x0102, which is 258.
    const unsigned index = static_cast<unsigned>(bytes[0] | (bytes[1] << 8));
    if (index != kNewEntry) {
        // With three entries defined, 0 to 2 pass and 3 fails; an entry can be named only after
        // its definition.
        if (index >= static_cast<unsigned>(m_Entries.getCount())) {
            m_Failed = true;
            return -1;
        }
        return static_cast<Qv::s32>(index);
    }
    // Filled aside and added only once its string is complete, so a short read leaves the entry
    // count unchanged.
    Entry entry;
    if (!ReadString(reader, entry.m_Text, entry.m_Null)) {
        m_Failed = true;
        return -1;
    }
    // No search for an equal text: the stream's indices count definitions, and merging duplicates
    // would shift every later index.
    m_Entries.add(std::move(entry));
    return m_Entries.getCount() - 1;
}

// A null entry and a failure both come back as empty text; HasFailed tells them apart.
FRStr Dictionary::Read(FRStreamReader& reader)
{
    const Qv::s32 i = ReadIndex(reader);
    return i >= 0 ? m_Entries[i].m_Text : FRStr();
}

// ---------------------------------------------------------------------------
// The loader

namespace {

class FRBinaryParse {
public:
    FRBinaryParse(FREngine& engine, Qv::InputStream& stream, FRLoadReport& report)
        : m_Engine(engine), m_Stream(stream), m_Reader(stream), m_Report(report)
    {
    }

    bool Run()
    {
        return ReadEngineID() && ReadObjects() && ReadProperties() && ReadConnections();
    }

private:
    // Returns false in every case, so a caller can report and stop in one statement.
    bool Fail(const Qv::PureString& message)
    {
        m_Report.AddError(m_Stream.position(), message);
        return false;
    }
    bool FailDictionary(const char* what)
    {
        Qv::String message;
        message.format("%n: the data ends or names no dictionary entry (%n defined)", what, m_Dictionary.GetCount());
        return Fail(message);
    }
    // Reads a plain number that bypasses the dictionary. 0xFFFF is passed through, and the caller
    // decides whether it ends a section.
    bool ReadIndex(unsigned& index)
    {
        Qv::u8 bytes[2];
        if (!m_Reader.ReadLE(bytes, 2))
            return false;
        index = static_cast<unsigned>(bytes[0] | (bytes[1] << 8));
        return true;
    }

    bool ReadEngineID()
    {
        FRStr id;
        bool isNull = false;
        if (!Dictionary::ReadString(m_Reader, id, isNull))
            return Fail("the data ends in the engine ID");
        // A null ID is treated like an empty one, as isNull is not looked at.
        m_Engine.SetID(m_Engine.Allocate(id.GetText(), id.GetLength()));
        return true;
    }

    bool ReadObjects()
    {
        for (;;) {
            const Qv::s32 type = m_Dictionary.ReadIndex(m_Reader);
            if (type < 0)
                return FailDictionary("node type");
            // A reference into the dictionary's array, which may move when an entry is added.
            // ReadString adds none, so it holds until the next ReadIndex.
            const FRStr& typeName = m_Dictionary.Get(type);
            if (typeName == "END")
                return true;
            FRStr name;
            bool isNull = false;
            if (!Dictionary::ReadString(m_Reader, name, isNull))
                return Fail("the data ends in a node name");
            // Tested after the "END" check, so a full table can still be closed. With 65535 nodes
            // the last index is 65534, which keeps 0xFFFF free as the end mark.
            if (m_Engine.GetObjectCount() >= FREngine::kMaxObjects)
                return Fail("too many nodes (at most 65535)");
            // The count before AddObject is the index this node will get, so the generated name
            // must be made first.
            const FRStr nodeName = name.IsEmpty() ? m_Engine.GenName(m_Engine.GetObjectCount())
                                                  : m_Engine.Allocate(name.GetText(), name.GetLength());
            FRTarget* node = FRTarget::Create(&m_Engine, typeName, nodeName, false);
            if (!node) {
                Qv::String message;
                message.format("unknown node type '%n' for '%n'", typeName.View(), nodeName.View());
                return Fail(message);
            }
            m_Engine.AddObject(node, nodeName);
        }
    }

    // Nodes without stored values may be missing here, and the order of the indices does not
    // matter.
    bool ReadProperties()
    {
        for (;;) {
            unsigned index = 0;
            if (!ReadIndex(index))
                return Fail("the data ends in the property section");
            if (index == 0xFFFF)
                return true;
            FRTarget* node = m_Engine.GetObject(index);
            if (!node) {
                Qv::String message;
                message.format("object index %n past the %n nodes", index, m_Engine.GetObjectCount());
                return Fail(message);
            }
            if (!ReadValues(*node))
                return false;
        }
    }

    bool ReadValues(FRTarget& node)
    {
        for (;;) {
            const Qv::s32 nameEntry = m_Dictionary.ReadIndex(m_Reader);
            if (nameEntry < 0)
                return FailDictionary("property name");
            const FRStr& name = m_Dictionary.Get(nameEntry);
            if (name == "END")
                return true;
            const int p = node.FindProperty(name.View());
            FRPropertyValueProviderBase* provider = p >= 0 ? node.GetProperty(p).m_Provider : nullptr;
            if (!provider) {
                // The value's form depends on the provider: nothing after it
                // can be read.
                Qv::String message;
                message.format("'%n' (%n) has no property '%n'", node.GetName().View(), node.GetTypeName().View(),
                               name.View());
                return Fail(message);
            }
            FRPropertyDesc& property = node.GetProperty(p);
            if (provider->IsObject()) {
                void* storage = property.m_Getter._Call(&node);
                // The getter can give null, as FRArrayGetThunk does for a number outside its
                // array.
                if (!storage) {
                    Qv::String message;
                    message.format("the property '%n' of '%n' has no storage", name.View(), node.GetName().View());
                    return Fail(message);
                }
                // A reference is written straight into the member's storage and does not pass
                // through the setter.
                provider->Parse(&m_Engine, m_Reader, storage);
                if (m_Reader.HasFailed())
                    return Fail("the data ends in a node reference");
            } else {
                const Qv::s32 text = m_Dictionary.ReadIndex(m_Reader);
                if (text < 0)
                    return FailDictionary("property value");
                // View keeps the null string distinct from empty text for the provider. The setter
                // runs before the error check below.
                property.m_Setter._Call(&node, provider->Parse(&m_Engine, m_Dictionary.View(text)));
            }
            if (provider->HasError()) {
                Qv::String message;
                // Takes the name from the descriptor: reading the value may have added an entry
                // and moved the text that name refers to.
                message.format("%n.%n: %n", node.GetName().View(), node.GetProperty(p).m_Name.View(),
                               provider->GetErrorText().View());
                m_Report.AddValueError(m_Stream.position(), message);
            }
            // The FR_PROP macros make a provider static, shared by all nodes of the class; an
            // error left set would be reported again for the next value.
            provider->ClearError();
        }
    }

    bool ReadConnections()
    {
        unsigned connections = 0;
        for (;;) {
            unsigned source = 0;
            unsigned target = 0;
            if (!ReadIndex(source))
                return Fail("the data ends in the connection section");
            // Only the source can end the section; a target of 0xFFFF is looked up like any other
            // index.
            if (source == 0xFFFF)
                return true;
            const Qv::s32 signal = m_Dictionary.ReadIndex(m_Reader);
            if (signal < 0)
                return FailDictionary("signal name");
            if (!ReadIndex(target))
                return Fail("the data ends in a connection");
            const Qv::s32 slot = m_Dictionary.ReadIndex(m_Reader);
            if (slot < 0)
                return FailDictionary("slot name");
            FRTarget* from = m_Engine.GetObject(source);
            FRTarget* to = m_Engine.GetObject(target);
            Qv::String message;
            if (!from || !to) {
                message.format("connection between object indices %n and %n past the %n nodes", source, target,
                               m_Engine.GetObjectCount());
                return Fail(message);
            }
            // connections counts the accepted ones so far: if the second of three is refused, the
            // calls get 0, 1 and 1.
            if (FRTarget::Connect(from, m_Dictionary.Get(signal).View(), to, m_Dictionary.Get(slot).View(),
                                  connections)) {
                ++connections;
                continue;
            }
            // An unknown name or a refused pair leaves this connection out;
            // the record is whole, so the rest can still be read.
            m_Report.AddError(m_Stream.position(),
                              FRTarget::RefusedConnectionText(from->GetName().View(), *from,
                                                              m_Dictionary.Get(signal).View(), to->GetName().View(),
                                                              *to, m_Dictionary.Get(slot).View()));
        }
    }

    FREngine& m_Engine;
    Qv::InputStream& m_Stream;
    FRStreamReader m_Reader;
    FRLoadReport& m_Report;
    Dictionary m_Dictionary;
};

} // namespace

// True means the stream was read to its end; value errors and refused connections show only in the
// report. Without a report, messages go to a local one and are dropped.
bool FREngine::ParseBin(Qv::InputStream& stream, bool, FRLoadReport* report)
{
    FRLoadReport local;
    FRBinaryParse parse(*this, stream, report ? *report : local);
    if (m_Nodes.getCount() == 0)
        m_Nodes.reserve(8192);
    return parse.Run();
}
