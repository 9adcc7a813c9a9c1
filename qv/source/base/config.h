#pragma once
// Qv::Config: the engine's text configuration format and its in-memory tree.
//
// A configuration is a list of named values in the order the names first
// appeared; a value is empty, a text, a nested structure or a list of values.
// Statements assign with "=", ":=", "+=" and "-=", may index a list
// ("a[2] = x") and may descend through structures ("a.b.c = 1"). Parse errors
// are collected as text lines "file:line: message" in a Qv::TextFileMessages.
//
//   name      = value          # set, or merge when both sides are structures
//   name     := value          # replace
//   name     += value          # append to a list ([..] appends each item)
//   name     -= value          # remove the first equal item
//   value: bare-word | "quoted \" \\ \n \x41" | [ value ... ] | { statements }
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace Qv {

class Config;
class FileSystem;

// Collected parse messages, one line each: "file:line: message" (or
// "file: message" while the line is unknown, 0 or less).
class TextFileMessages {
public:
    void add(const PureString& message);
    void destroy();

    void setFileName(const PureString& name) { m_fileName = name; }
    void setLine(s32 line) { m_line = line; }
    const String& getText() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    String m_fileName;
    s32 m_line = 0;
    String m_text;
};

class ConfigValue {
public:
    enum Kind : s32 { KindEmpty = 0, KindText = 1, KindStruct = 2, KindList = 3 };

    ConfigValue() { m_u.text = {0, nullptr}; }
    ConfigValue(const ConfigValue& other);
    ConfigValue(ConfigValue&& other) noexcept;
    ~ConfigValue() { destroy(); }
    ConfigValue& operator=(const ConfigValue& other);
    ConfigValue& operator=(ConfigValue&& other) noexcept;

    // Deep equality: same kind; equal text bytes; structures with the same
    // names and values in order; lists with pairwise equal items.
    bool operator==(const ConfigValue& other) const;
    bool operator!=(const ConfigValue& other) const { return !(*this == other); }

    // Parsing one value from the front of source (the line counter counts the
    // line feeds consumed). Each returns false after adding a message.
    // set: replaces the value. update: the "=" rule (a structure merges with a
    // following "{...}"). add: the "+=" rule.
    bool set(ConstString& source, int& line, TextFileMessages& messages);
    bool update(ConstString& source, int& line, TextFileMessages& messages);
    bool add(ConstString& source, int& line, TextFileMessages& messages);
    // The "-=" rule: a list loses its first item equal to value; a text or
    // structure equal to value (or to its only item) becomes empty.
    void remove(const ConfigValue& value);

    // A non-list value counts as a list of one item (itself); an empty value
    // has none. An index outside the items is a fatal stop.
    ConfigValue& operator[](s32 index);
    const ConfigValue& operator[](s32 index) const;

    // Frees what the value holds; it becomes empty.
    void destroy();

    s32 getKind() const { return m_kind; }
    bool isEmpty() const { return m_kind == KindEmpty; }
    bool isText() const { return m_kind == KindText; }
    bool isStruct() const { return m_kind == KindStruct; }
    bool isList() const { return m_kind == KindList; }
    // Number of items as a list: 0 for empty, 1 for text and structure.
    s32 getCount() const;
    // The text of a text value; the null string for any other kind.
    PureString getText() const;
    // The structure of a structure value; null for any other kind.
    Config* getStruct() { return m_kind == KindStruct ? m_u.structure : nullptr; }
    const Config* getStruct() const { return m_kind == KindStruct ? m_u.structure : nullptr; }

    // Building values in code.
    void setText(const PureString& text);
    // Becomes an empty structure (an existing structure is kept) and returns it.
    Config& makeStruct();
    // Becomes a list: empty gives an empty list, text or structure a list of
    // one item; a list is kept.
    void makeList();
    // Makes the value a list and appends the item.
    ConfigValue& appendItem(ConfigValue&& item);
    // Makes the value a list and appends empty items until index exists.
    ConfigValue& listItem(s32 index);

private:
    void moveFrom(ConfigValue& other) noexcept;
    void copyFrom(const ConfigValue& other);
    void removeItem(s32 index);

    s32 m_kind = KindEmpty;
    union {
        struct {
            s32 length;
            char* chars; // exactly length bytes, owned
        } text;
        Config* structure; // owned
        struct {
            s32 count;
            ConfigValue* items; // owned
        } list;
    } m_u;
};

struct ConfigNode {
    String name;
    ConfigValue value;
};

class Config {
public:
    Config() = default;
    Config(const Config& other) = default;
    Config(Config&& other) noexcept = default;
    Config& operator=(const Config& other) = default;
    Config& operator=(Config&& other) noexcept = default;
    ~Config() = default;

    // Parses a whole text into this configuration, adding to what it holds.
    // On failure the configuration is emptied and false returned; the reason
    // is in the messages.
    bool load(const PureString& text, TextFileMessages& messages);
    // Reads the whole file through fileSystem (the global one when null) and
    // loads it; a missing or unreadable file is a fatal stop.
    bool loadFromFile(const PureString& name, TextFileMessages& messages, FileSystem* fileSystem = nullptr);
    // The same, reporting "cannot get size of file", "cannot open file" or
    // "cannot read file" as messages instead.
    bool eloadFromFile(const PureString& name, TextFileMessages& messages, FileSystem* fileSystem = nullptr);

    // The value of the name in this structure; a missing name is appended
    // with an empty value.
    ConfigValue& operator[](const PureString& name);
    // The value found by findConfigValue; a missing name is a fatal stop.
    const ConfigValue& operator[](const PureString& name) const;

    // The value of a name or a dotted path (a.b.c) through nested
    // structures; null when a part is missing or not a structure.
    const ConfigValue* findConfigValue(const PureString& name) const;
    ConfigValue* findConfigValue(const PureString& name);
    // The text of the value found by findConfigValue; the null string when it
    // is missing or not text.
    PureString findValue(const PureString& name) const;

    // When the name exists in this structure its text is parsed into the
    // variable (a value that is not a number, or not text, is a fatal stop);
    // a missing name leaves the variable unchanged.
    void getl(const PureString& name, int& value) const;
    void getl(const PureString& name, float& value) const;

    // The structure of the name; a missing name is appended with an empty
    // structure; a value that is not a structure is a fatal stop.
    Config* subConfig(const PureString& name);

    void destroy() { m_nodes.destroy(); }

    s32 getCount() const { return m_nodes.getCount(); }
    ConfigNode& getNode(s32 i) { return m_nodes[i]; }
    const ConfigNode& getNode(s32 i) const { return m_nodes[i]; }
    // The node of the name in this structure (first match), or null.
    ConfigNode* findNode(const PureString& name);
    const ConfigNode* findNode(const PureString& name) const;
    // Appends a node with an empty value (the name is not looked up first).
    ConfigNode& addNode(const PureString& name);

    bool operator==(const Config& other) const;

    DynamicArray<ConfigNode> m_nodes;
};

} // namespace Qv
