#pragma once
// The runtime's own small configuration text: a reader that splits a text
// into tokens and builds a flat tree of nodes (values, arrays, structures)
// that positions walk, and a writer of the same form, line by line.
//
// The text form:
//   name = value            a value entry; a bare value has no name
//   name = [ v1 v2 ... ]    an array
//   name = { entries }      a structure
//   # comment               to the end of the line
// Tokens end at blanks, tabs, line feeds and commas; "=", "[", "]", "{" and
// "}" are tokens of their own. Values may be quoted with ", ' or ` (no escape
// sequences); the bare word NULL is the null value. A name that repeats at
// one level reads as an array: x = 1 x = 2 reads like x = [ 1 2 ].
//
// Three dialects (eConfigFormat): 0 the one sections use; 1 in which blanks
// belong to tokens; 2 in which ":" is a token of its own (like "="), a ","
// token between entries is skipped and the root is the first node after the
// tree's top node.
//
// Parsing never fails: malformed text gives whatever tree the rules produce.
// Tokens and node texts are views into one copy of the input, which the file
// keeps alive; positions are valid while the file object lives and is not
// parsed again. A file belongs to one thread at a time.
#include "Process/PlatformLib/DataBuffer.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

enum eConfigFormat : int {
    eConfigFormat_Default = 0,
    eConfigFormat_BlanksInTokens = 1,
    eConfigFormat_ColonTokens = 2,
};

// No node: the parent of the top node, the end of a sibling chain.
constexpr Qv::u16 ConfigNodeNone = 0xFFFF;

struct ConfigNode {
    enum : int { Value = 0, Array = 1, Structure = 2 };

    int m_Type = Value;
    Qv::u16 m_Parent = ConfigNodeNone;
    Qv::u16 m_FirstChild = ConfigNodeNone;
    Qv::u16 m_Next = ConfigNodeNone;
    // Empty for a bare value or a bare bracket.
    Qv::PureString m_Name;
    // A view into the input; the null view for the keyword NULL; empty for
    // arrays and structures.
    Qv::PureString m_Value;
    // The last child, so that appending does not walk the sibling chain.
    Qv::u16 m_LastChild = ConfigNodeNone;
};

class ConfigFile;

// A node of a parsed file: the file and the node's index (ConfigNodeNone for
// no node).
struct ConfigPosition {
    const ConfigFile* m_File = nullptr;
    Qv::u16 m_Node = ConfigNodeNone;

    ConfigPosition() = default;
    ConfigPosition(const ConfigFile* file, Qv::u16 node) : m_File(file), m_Node(node) {}

    // Whether the position names a node of a file.
    bool IsValid() const;
    // The node, or null.
    const ConfigNode* GetNode() const;
    // The first child and the next sibling (invalid positions when none).
    ConfigPosition GetFirstChild() const;
    ConfigPosition GetNext() const;
    bool HasChildren() const { return GetFirstChild().IsValid(); }
    // The node's data; empty texts and type Value for an invalid position.
    int GetType() const;
    Qv::PureString GetName() const;
    Qv::PureString GetValue() const;
    // Whether this is the position GetRoot of its file gives.
    bool IsRoot() const;
};

class ConfigFile {
public:
    // A tree holds at most this many nodes; further entries are dropped.
    static constexpr int MaxNodes = 65535;

    ConfigFile();
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // --- reading

    // Keeps a copy of the reader, tokenizes the text from its position to its
    // end and builds the tree. Replaces an earlier parse. Always true.
    bool Parse(const ReadBuffer& reader, eConfigFormat format = eConfigFormat_Default);
    // Reads a file (or a package member, "package.qvp|member") through the
    // global file system and parses it; a file that is itself an engine
    // package is replaced by its first member. False when the file cannot be
    // opened, delivers fewer bytes than its size, or is a package whose first
    // member cannot be read; nothing is parsed then.
    bool LoadFromFile(const Qv::PureString& path, eConfigFormat format = eConfigFormat_Default);

    // No nodes: an invalid position. Otherwise the top node, or in format 2
    // the node after it (invalid when there is none).
    ConfigPosition GetRoot() const;

    const Qv::DynamicArray<Qv::PureString>& GetTokens() const { return m_Tokens; }
    const Qv::DynamicArray<ConfigNode>& GetNodes() const { return m_Nodes; }
    eConfigFormat GetFormat() const { return m_Format; }
    // The text the tokens and nodes view.
    const ReadBuffer& GetInput() const { return m_Input; }

    // The steps of Parse.
    void Tokenize(const ReadBuffer& reader);
    // Ends a token at end (exclusive), started at the token start: nothing
    // for no bytes; a leading and a trailing quote character are dropped.
    void AddToken(const char* text, int end);
    void BuildTree();

    // --- writing (appends to the output buffer; nothing without one)

    void SetOutput(const RCOReference<WriteBuffer>& output) { m_Output = output; }
    const RCOReference<WriteBuffer>& GetOutput() const { return m_Output; }

    // One tab per indent level.
    void StartLine();
    // [name = ]"value" and a line feed; a null value writes NULL unquoted.
    // The value is quoted with the first of ", ' and ` that it does not
    // contain, so it reads back unchanged.
    void AddValue(const Qv::PureString& name, const Qv::PureString& value);
    // [name = ][ and a line feed; the indent grows.
    void AddArray(const Qv::PureString& name);
    // The indent shrinks; ] and a line feed.
    void EndArray();
    // [name = ]{ and a line feed; the indent grows.
    void AddStruct(const Qv::PureString& name);
    // The indent shrinks; } and a line feed.
    void EndStruct();

private:
    // Appends a node as the last child of parent; its index, or
    // ConfigNodeNone when the tree is full.
    Qv::u16 AddNode(int type, Qv::u16 parent, const Qv::PureString& name, const Qv::PureString& value);
    void WriteText(const Qv::PureString& text);
    void WriteOpening(const Qv::PureString& name, char bracket);

    RCOReference<WriteBuffer> m_Output;
    ReadBuffer m_Input;
    Qv::DynamicArray<Qv::PureString> m_Tokens;
    Qv::DynamicArray<ConfigNode> m_Nodes;
    int m_TokenStart;
    int m_Indent;
    eConfigFormat m_Format;
};

} // namespace PlatformLib
