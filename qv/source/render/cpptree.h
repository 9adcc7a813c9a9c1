#pragma once
// Qv::CppTree: a partial C preprocessor for effect sources.
//
// A text is parsed into a tree of plain text, comments and preprocessor
// directives. Only #ifdef and #ifndef blocks of macro names that the caller
// declares defined or undefined are resolved; everything else (#if and #elif
// expressions, #define, #undef, #pragma, #line, #warning, #error, comments,
// all other text) prints back unchanged for the GLSL compiler. No expression
// is evaluated and no macro is expanded.
//
// Use: construct, parse, resolve_asDefUndef once per macro name, simplify,
// get.
//
// The children of a conditional node (#if, #ifdef, #ifndef) are, in order:
// the condition (the rest of the directive line), the first body; for each
// #elif or #else the marker node, the rest of that line and the next body;
// finally the #endif marker and the rest of the #endif line. The rests of
// directive lines are parsed from that line alone, without its line feed.
#include "base/config.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"

namespace Qv {

// One line further in a message's count; a count at the largest s32 (after a
// "#line" near it) stays there.
inline void nextMessageLine(TextFileMessages& messages)
{
    messages.m_line += messages.m_line < 0x7FFFFFFF ? 1 : 0;
}

class String;

class CppTree {
public:
    enum Type : s32 {
        TypeEmpty = 0,
        TypeList = 1,
        TypeText = 2,    // the text, line feeds included
        TypeComment = 3, // the comment with its delimiters
        TypeDefine = 4,  // one child: the rest of the line
        TypeUndef = 5,
        TypeIf = 6, // conditionals: children as described above
        TypeIfdef = 7,
        TypeIfndef = 8,
        TypeElse = 9, // markers, only as children of conditionals
        TypeElif = 10,
        TypeEndif = 11,
        TypeWarning = 12,
        TypeError = 13,
        TypeLine = 14, // text: the rest of the line after "#line", line feed included
        TypePragma = 15,
    };

    // The lexical state that carries from line to line.
    enum State : s32 {
        StateNormal = 0,
        StateBlockComment = 1,
        StateString = 2,
    };

    // Conditionals nested deeper than this are an error: sources may come
    // from downloaded tables, and nesting is parsed by recursion.
    static constexpr s32 maxNesting = 256;

    CppTree() = default;
    explicit CppTree(Type type) : m_type(type) {}
    ~CppTree() { deleteChildren(); }
    CppTree(const CppTree& other) { *this = other; }
    // Copies the type, the text and the whole subtree (not the links to
    // siblings and parent).
    CppTree& operator=(const CppTree& other);

    // Parses the whole text into this node (which should be empty). False after
    // an error, which has been reported to the messages ("parameter expected"
    // or "error"); the tree then holds what was parsed so far. The messages'
    // line number advances by one per line; #line directives set it and the
    // file name.
    bool parse(ConstString text, TextFileMessages& messages);

    // Resolves every #ifdef and #ifndef block whose condition is exactly the
    // name: the branch that the defined switch selects is kept, the rest goes.
    // With keepLines the removed text leaves its line feeds behind. A matching
    // block whose first body ends at #elif is the fatal stop.
    void resolve_asDefUndef(ConstString name, bool defined, bool keepLines);
    // Whether an #ifdef or #ifndef of the name continues with #elif, which
    // resolving it does not take (the fatal stop): callers with messages
    // report it as an error first.
    bool hasElifOf(ConstString name) const;

    // Repeats mergeTextNodes and removeUnnecessaryNodes until neither changes anything.
    void simplify();
    // Comments in lists and conditionals become one space (keepLines false) or
    // their line feeds (true).
    void convertCommentsToSpace(bool keepLines);
    // Replaces the content by its line feeds (keepLines true) or by nothing.
    void removeContent(bool keepLines);
    // Joins adjacent text children of every list; true when any were joined.
    bool mergeTextNodes();
    // Empty lists become empty nodes, lists of one child that child, empty
    // children of lists go; true when anything changed.
    bool removeUnnecessaryNodes();
    void deleteChildren();

    // Prints the tree as text (the string's contents are replaced).
    void get(String& out) const;
    // Appends the printed tree.
    void get(DynamicArray<char>& out) const;

    Type getType() const { return m_type; }
    PureString getText() const { return PureString(m_text.getItems(), m_text.getCount()); }
    CppTree* getFirstChild() const { return m_firstChild; }
    CppTree* getLastChild() const { return m_lastChild; }
    CppTree* getNext() const { return m_next; }
    CppTree* getPrevious() const { return m_previous; }
    CppTree* getParent() const { return m_parent; }
    s32 getChildCount() const;

    // --- building blocks of the parser
    // Appends a new empty child; a node that is neither empty nor a list
    // first becomes a list whose first child takes over its content.
    CppTree& add();
    void addText(PureString text);
    void addComment(PureString text);

    CppTree* m_previous = nullptr;
    CppTree* m_next = nullptr;
    CppTree* m_parent = nullptr;
    CppTree* m_firstChild = nullptr;
    CppTree* m_lastChild = nullptr;
    Type m_type = TypeEmpty;
    DynamicArray<char> m_text;

private:
    struct Parser;

    static bool isConditional(Type type) { return type >= TypeIf && type <= TypeIfndef; }
    static bool isMarker(Type type) { return type >= TypeElse && type <= TypeEndif; }

    void addTextOrComment(Type type, PureString text);
    void append(CppTree* child);
    void unlink(CppTree* child);
    // Moves the other node's type, text and children into this one; the other
    // ends empty.
    void takeOver(CppTree& other);
    void setText(PureString text);
    void setLineFeeds(s32 count);
    s32 countLineFeeds() const;
    bool conditionIs(ConstString name) const;
    void resolveNode(ConstString name, bool defined, bool keepLines);
};

} // namespace Qv
