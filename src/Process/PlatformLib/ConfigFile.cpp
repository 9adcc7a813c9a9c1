/*
 * Reads configuration text into a tree and writes such text. Parse keeps the input, Tokenize cuts
 * it into m_Tokens, and BuildTree turns these into m_Nodes, which refer to one another by index.
 * Tokens, names and values are views into m_Input, so the input has to stay as long as the tree
 * does. ConfigPosition is a file pointer with a node index and walks the tree without owning it.
 * The writing methods do not touch the tree: they send text straight to m_Output and share
 * m_Indent.
 */
#include "Process/PlatformLib/ConfigFile.h"

#include <climits>

#include "Process/PlatformLib/ProtectedFile.h"
#include "base/filesystem.h"

namespace PlatformLib {

namespace {

// A non-null empty text: the value of arrays, structures and of an entry
// whose value is missing at the end of the text.
const Qv::PureString kEmptyText("", 0);

bool IsQuoteChar(char c) { return c == '"' || c == '\'' || c == '`'; }

bool IsSingle(const Qv::PureString& token, char c) { return token.length() == 1 && token[0] == c; }

} // namespace

// ---------------------------------------------------------------------------
// ConfigPosition

bool ConfigPosition::IsValid() const
{
    // Checked on each access, because a new Parse can leave an older position with an index beyond
    // the new nodes.
    return m_File && m_Node != ConfigNodeNone && m_Node < m_File->GetNodes().getCount();
}

const ConfigNode* ConfigPosition::GetNode() const { return IsValid() ? &m_File->GetNodes()[m_Node] : nullptr; }

// A missing child or an invalid start yields an invalid position, so calls can be chained and
// tested once at the end.
ConfigPosition ConfigPosition::GetFirstChild() const
{
    const ConfigNode* node = GetNode();
    return node ? ConfigPosition(m_File, node->m_FirstChild) : ConfigPosition();
}

ConfigPosition ConfigPosition::GetNext() const
{
    const ConfigNode* node = GetNode();
    return node ? ConfigPosition(m_File, node->m_Next) : ConfigPosition();
}

int ConfigPosition::GetType() const
{
    const ConfigNode* node = GetNode();
    // An invalid position also reports Value, so the type alone does not tell a missing entry from
    // a plain one.
    return node ? node->m_Type : ConfigNode::Value;
}

Qv::PureString ConfigPosition::GetName() const
{
    const ConfigNode* node = GetNode();
    return node ? node->m_Name : Qv::PureString();
}

Qv::PureString ConfigPosition::GetValue() const
{
    const ConfigNode* node = GetNode();
    return node ? node->m_Value : Qv::PureString();
}

bool ConfigPosition::IsRoot() const { return m_File && m_File->GetRoot().m_Node == m_Node; }

// ---------------------------------------------------------------------------
// ConfigFile: reading

ConfigFile::ConfigFile() : m_TokenStart(0), m_Indent(0), m_Format(eConfigFormat_Default) {}

ConfigFile::~ConfigFile() = default;

// Returns true for text without tokens too; the tree then holds just the ROOT node.
bool ConfigFile::Parse(const ReadBuffer& reader, eConfigFormat format)
{
    // Drop the old tree's views before the text they point into goes.
    m_Tokens.removeAll();
    m_Nodes.removeAll();
    m_Input = reader;
    m_Format = format;
    Tokenize(m_Input);
    BuildTree();
    return true;
}

bool ConfigFile::LoadFromFile(const Qv::PureString& path, eConfigFormat format)
{
    Qv::InputStream* stream = Qv::fileSystem->eopen(path);
    if (!stream)
        return false;
    const FileInfo info(path);
    // The buffer size is an int, so a larger file is refused before the cast below could cut its
    // size.
    if (!info.Exists() || info.GetSize() < 0 || info.GetSize() > INT_MAX) {
        Qv::fileSystem->close(*stream);
        return false;
    }
    const int size = static_cast<int>(info.GetSize());
    RCOReference<DataBuffer> data(new DataBuffer(size));
    int got = 0;
    // A single read may deliver less than asked for. If the stream ends early the load fails, and
    // the tree parsed before stays, since Parse comes last.
    while (got < size) {
        const Qv::s32 n = stream->read(data->GetData() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    Qv::fileSystem->close(*stream);
    if (got < size)
        return false;

    ReadBuffer reader(data);
    if (data->IsQVP(0)) {
        RCOReference<DataBuffer> member = reader.UnQVP(Qv::PureString(), -1);
        if (!member)
            return false;
        reader.Set(member);
    }
    Parse(reader, format);
    return true;
}

ConfigPosition ConfigFile::GetRoot() const
{
    const int count = m_Nodes.getCount();
    if (count == 0)
        return ConfigPosition();
    // In this format the root is the first entry of the text, not the ROOT node put around it: for
    // {"a":1} node 0 is ROOT, node 1 the outer structure and node 2 the entry a.
    if (m_Format == eConfigFormat_ColonTokens)
        return count > 1 ? ConfigPosition(this, 1) : ConfigPosition();
    return ConfigPosition(this, 0);
}

void ConfigFile::Tokenize(const ReadBuffer& reader)
{
    m_Tokens.removeAll();
    const int position = reader.GetPosition();
    const int length = reader.GetLength();
    // The byte order mark test below reads three bytes, so shorter text yields no tokens.
    if (position < 0 || position > length || length - position < 3)
        return;
    const char* text = reader.GetData() + position;
    const int n = length - position;

    int i = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first name.
    if (static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        i = 3;
    m_Tokens.reserve(n / 10);
    m_TokenStart = i;

    // The scan ends a token at a separator and starts the next behind it. For a = "x y" it yields
    // three tokens: a, = and x y, because the blank inside the quotes is passed over.
    char quote = 0;
    bool comment = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (quote) {
            // Only the same quote character matters inside a quote.
            if (c == quote)
                quote = 0;
            continue;
        }
        if (comment) {
            if (c == '\n') {
                comment = false;
                m_TokenStart = i + 1;
            }
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
        case '`':
            quote = c;
            break;
        case '#':
            // Text directly before the comment is still a token; the next one starts after the
            // line's end.
            AddToken(text, i);
            comment = true;
            break;
        case ' ':
            // Here a blank belongs to the token, so a=b c gives the value b c instead of two
            // entries.
            if (m_Format == eConfigFormat_BlanksInTokens)
                break;
            [[fallthrough]];
        case '\t':
        case '\n':
        case ',':
            AddToken(text, i);
            m_TokenStart = i + 1;
            break;
        case ':':
            // In the other formats a colon is ordinary text and 12:30 stays one token.
            if (m_Format != eConfigFormat_ColonTokens)
                break;
            [[fallthrough]];
        case '=':
        case '[':
        case ']':
        case '{':
        case '}':
            // The character ends the token before it and then becomes a token of its own, which
            // BuildTree looks for.
            AddToken(text, i);
            m_TokenStart = i;
            AddToken(text, i + 1);
            m_TokenStart = i + 1;
            break;
        default:
            break;
        }
    }
    // A comment that runs to the end of the text has left m_TokenStart before the # sign, so
    // adding here would take the comment in as a token.
    if (!comment)
        AddToken(text, n);
}

void ConfigFile::AddToken(const char* text, int end)
{
    int start = m_TokenStart;
    // A carriage return directly before the separator is left out.
    if (end > start && text[end - 1] == '\r')
        --end;
    // Tested before quotes are dropped: two separators in a row give no token, while a pair of
    // quotes with nothing between them gives an empty one.
    if (end <= start)
        return;
    if (IsQuoteChar(text[start]))
        ++start;
    // A lone quote character has nothing left to drop.
    if (end > start && IsQuoteChar(text[end - 1]))
        --end;
    m_Tokens.add(Qv::PureString(text + start, end - start));
}

// Appends a node and links it as the last child of its parent, which must already exist. Returns
// ConfigNodeNone when MaxNodes is reached, and callers then stop building.
Qv::u16 ConfigFile::AddNode(int type, Qv::u16 parent, const Qv::PureString& name, const Qv::PureString& value)
{
    const int index = m_Nodes.getCount();
    if (index >= MaxNodes)
        return ConfigNodeNone;
    ConfigNode& node = m_Nodes.add();
    node.m_Type = type;
    node.m_Parent = parent;
    node.m_Name = name;
    node.m_Value = value;
    const Qv::u16 self = static_cast<Qv::u16>(index);
    if (parent != ConfigNodeNone) {
        // Fetched after the add, since growing the array can move the nodes.
        ConfigNode& p = m_Nodes[parent];
        if (p.m_LastChild == ConfigNodeNone)
            p.m_FirstChild = self;
        else
            m_Nodes[p.m_LastChild].m_Next = self;
        p.m_LastChild = self;
    }
    return self;
}

void ConfigFile::BuildTree()
{
    m_Nodes.removeAll();
    m_Nodes.reserve(m_Tokens.getCount() / 2 + 1);
    AddNode(ConfigNode::Structure, ConfigNodeNone, Qv::PureString("ROOT"), kEmptyText);

    // parent is the node that new entries join, and previous is the last entry made at that level,
    // or ConfigNodeNone right after an opening bracket. While repeat is set, parent is an array
    // made from a repeated name, not one opened by a bracket.
    Qv::u16 parent = 0;
    Qv::u16 previous = ConfigNodeNone;
    bool repeat = false;

    const int count = m_Tokens.getCount();
    int t = 0;
    while (t < count) {
        if (m_Format == eConfigFormat_ColonTokens && IsSingle(m_Tokens[t], ',')) {
            ++t;
            continue;
        }
        Qv::PureString name(kEmptyText);
        Qv::PureString value;
        if (t + 1 < count && (IsSingle(m_Tokens[t + 1], '=') || IsSingle(m_Tokens[t + 1], ':'))) {
            name = m_Tokens[t];
            value = t + 2 < count ? m_Tokens[t + 2] : kEmptyText;
            // May step past count when the value is missing; the loop test then ends the walk.
            t += 3;
        } else {
            value = m_Tokens[t];
            ++t;
        }
        // A null value differs from an empty one, and AddValue writes it back as NULL.
        if (value == "NULL")
            value = Qv::PureString();

        const bool opens = IsSingle(value, '{') || IsSingle(value, '[');
        const bool closes = IsSingle(value, '}') || IsSingle(value, ']');

        if (repeat) {
            // Further values of the repeated name join its array; any other
            // entry ends the repeat first.
            if (!opens && !closes && name == m_Nodes[parent].m_Name) {
                const Qv::u16 node = AddNode(ConfigNode::Value, parent, name, value);
                if (node == ConfigNodeNone)
                    break;
                previous = node;
                continue;
            }
            // Leaves the made array before the entry is handled. Otherwise a closing bracket would
            // close that array instead of the block around it.
            repeat = false;
            previous = parent;
            parent = m_Nodes[parent].m_Parent;
        }

        if (opens) {
            const int type = value[0] == '{' ? ConfigNode::Structure : ConfigNode::Array;
            const Qv::u16 node = AddNode(type, parent, name, kEmptyText);
            if (node == ConfigNodeNone)
                break;
            parent = node;
            previous = ConfigNodeNone;
            continue;
        }

        if (closes) {
            // A closing bracket without an opening one: the rest of the text
            // is not part of the tree.
            if (parent == 0)
                break;
            previous = parent;
            parent = m_Nodes[parent].m_Parent;
            continue;
        }

        // Example: a=1 a=2 a=3 b=4. The second entry turns node 1 into an array holding 1 and 2,
        // the third joins it through the repeat branch, and b steps back out to become its
        // sibling. Entries without a name are not merged, and blocks with a repeated name stay
        // separate siblings because they were handled above.
        if (previous != ConfigNodeNone && !name.isEmpty() && m_Nodes[previous].m_Name == name &&
            m_Nodes[parent].m_Name != name) {
            // The previous sibling of the same name becomes an array holding
            // its value and this one.
            if (m_Nodes.getCount() + 2 > MaxNodes)
                break;
            const Qv::u16 array = previous;
            // Kept aside because the node's own value is overwritten before the first child is
            // added.
            const Qv::PureString oldValue = m_Nodes[array].m_Value;
            ConfigNode& node = m_Nodes[array];
            node.m_Type = ConfigNode::Array;
            node.m_FirstChild = ConfigNodeNone;
            node.m_LastChild = ConfigNodeNone;
            node.m_Value = kEmptyText;
            AddNode(ConfigNode::Value, array, name, oldValue);
            previous = AddNode(ConfigNode::Value, array, name, value);
            parent = array;
            repeat = true;
            continue;
        }

        const Qv::u16 node = AddNode(ConfigNode::Value, parent, name, value);
        // With the node limit reached, the rest of the text is dropped and the nodes made so far
        // remain.
        if (node == ConfigNodeNone)
            break;
        previous = node;
    }
}

// ---------------------------------------------------------------------------
// ConfigFile: writing

void ConfigFile::WriteText(const Qv::PureString& text)
{
    // Without an output the writing calls leave no text, though the indent still changes.
    if (m_Output && text.length() > 0)
        m_Output->Write(text.length(), text.chars());
}

void ConfigFile::StartLine()
{
    for (int i = 0; i < m_Indent; ++i)
        WriteText(Qv::PureString("\t", 1));
}

// The name goes out without quotes, so it must hold no separator if it is to be read back as one
// token. An empty name writes a bare value, as array elements need.
void ConfigFile::AddValue(const Qv::PureString& name, const Qv::PureString& value)
{
    StartLine();
    if (!name.isEmpty()) {
        WriteText(name);
        WriteText(Qv::PureString(" = ", 3));
    }
    if (value.isNull()) {
        WriteText(Qv::PureString("NULL\n", 5));
        return;
    }
    // There are no escape sequences: a quote character the value does not
    // hold keeps it readable.
    char quote = '"';
    // The double quote is tried first; a value such as 6" wide is put in single quotes.
    for (char candidate : {'"', '\'', '`'}) {
        bool used = false;
        for (Qv::s32 i = 0; i < value.length() && !used; ++i)
            used = value[i] == candidate;
        if (!used) {
            quote = candidate;
            break;
        }
    }
    WriteText(Qv::PureString(&quote, 1));
    WriteText(value);
    WriteText(Qv::PureString(&quote, 1));
    WriteText(Qv::PureString("\n", 1));
}

void ConfigFile::WriteOpening(const Qv::PureString& name, char bracket)
{
    StartLine();
    if (!name.isEmpty()) {
        WriteText(name);
        WriteText(Qv::PureString(" = ", 3));
    }
    WriteText(Qv::PureString(&bracket, 1));
    WriteText(Qv::PureString("\n", 1));
    // Following lines are indented one tab deeper until the matching EndArray or EndStruct.
    ++m_Indent;
}

void ConfigFile::AddArray(const Qv::PureString& name) { WriteOpening(name, '['); }

void ConfigFile::AddStruct(const Qv::PureString& name) { WriteOpening(name, '{'); }

void ConfigFile::EndArray()
{
    // Lowered before the line starts, so the closing bracket lines up with its opening line. The
    // test keeps the indent from going below 0.
    if (m_Indent > 0)
        --m_Indent;
    StartLine();
    WriteText(Qv::PureString("]\n", 2));
}

void ConfigFile::EndStruct()
{
    if (m_Indent > 0)
        --m_Indent;
    StartLine();
    WriteText(Qv::PureString("}\n", 2));
}

} // namespace PlatformLib
