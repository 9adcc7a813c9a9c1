/*
 * Splits source text into a tree of text, comment and preprocessor nodes, resolves the #ifdef and
 * #ifndef blocks of one given macro name, and prints the tree back as text. Parsing goes line by
 * line: parseBody passes a directive line to directive, and a conditional recurses through
 * conditional back into parseBody for its bodies. The parser shares its string and comment state
 * with the sub-parsers that read the rest of directive lines. Resolving works in place and relies
 * on the child order that conditional builds. Line feeds cut off directive lines while parsing are
 * put back by get.
 */
#include "render/cpptree.h"

#include <cstring>
#include <utility>

#include "base/config.h"
#include "base/qvstring.h"
#include "base/syserror.h"

namespace Qv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBlankOrNewline(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The position of the first occurrence of the needle in the text, or -1.
s32 find(PureString text, const char* needle, s32 needleLength)
{
    const s32 n = text.length();
    // A text shorter than the needle never enters the loop, so it gives -1 without a read past its
    // end.
    for (s32 i = 0; i + needleLength <= n; ++i)
        if (std::memcmp(text.chars() + i, needle, std::size_t(needleLength)) == 0)
            return i;
    return -1;
}

s32 findChar(PureString text, char c)
{
    // The length test keeps memchr from being called with the pointer of an empty text, which may
    // be null.
    const void* p = text.length() > 0 ? std::memchr(text.chars(), c, std::size_t(text.length())) : nullptr;
    return p ? s32(static_cast<const char*>(p) - text.chars()) : -1;
}

PureString trimmed(PureString text)
{
    s32 start = 0;
    s32 end = text.length();
    while (start < end && isBlankOrNewline(text[start]))
        ++start;
    while (end > start && isBlankOrNewline(text[end - 1]))
        --end;
    return text.sub(start, end - start);
}

// The line without its line feed and a carriage return before it.
PureString withoutLineEnd(PureString line)
{
    s32 n = line.length();
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    return line.sub(0, n);
}

struct Directive {
    const char* keyword;
    CppTree::Type type;
};

// Tested in this order: "#if" must come after "#ifdef" and "#ifndef".
const Directive directives[] = {
    {"#ifdef", CppTree::TypeIfdef},     {"#ifndef", CppTree::TypeIfndef}, {"#if", CppTree::TypeIf},
    {"#endif", CppTree::TypeEndif},     {"#else", CppTree::TypeElse},     {"#elif", CppTree::TypeElif},
    {"#define", CppTree::TypeDefine},   {"#undef", CppTree::TypeUndef},   {"#warning", CppTree::TypeWarning},
    {"#error", CppTree::TypeError},     {"#pragma", CppTree::TypePragma}, {"#line", CppTree::TypeLine},
};

// Returns null for a type without a directive, such as TypeText. The printing code passes the
// result straight to strlen, so it may ask only for types that are in the table.
const char* keywordOf(CppTree::Type type)
{
    for (const Directive& d : directives)
        if (d.type == type)
            return d.keyword;
    return nullptr;
}

// Results of parsing one body.
enum BodyEnd : int {
    EndOfText = 0,
    AtEndif = 1,
    AtElse = 2,
    AtElif = 3,
    Failed = 4,
    Continue = -1, // a directive was handled, the body goes on
};

} // namespace

// Reads the text through two views: rest moves on a whole line at a time, and line shrinks as its
// pieces are put into nodes. The pieces are copied into the nodes, while the views point into the
// caller's text, which must stay alive during the parse.
struct CppTree::Parser {
    Parser(ConstString text, TextFileMessages& messages_, State& state_)
        : rest(text), messages(messages_), state(state_)
    {
    }

    ConstString rest;  // the text after the current line
    PureString line;   // what is left of the current line
    TextFileMessages& messages;
    // A reference, because a block comment that opens on a directive line is seen by the
    // sub-parser but goes on in the lines that the outer parser reads.
    State& state;
    bool countLines = true;   // false for the rest of a directive line
    bool recogniseDirectives = true; // not in the rest of a directive line
    bool atLineStart = false; // only blanks and comments so far on this line
    // The number of conditionals open around the current line; conditional compares it with
    // maxNesting to bound the recursion.
    s32 depth = 0;

    bool takeLine()
    {
        if (rest.isEmpty())
            return false;
        // The line keeps its line feed, so text nodes print back unchanged. A last line without a
        // line feed is taken whole.
        const s32 lf = findChar(rest, '\n');
        const s32 n = lf < 0 ? rest.length() : lf + 1;
        line = rest.sub(0, n);
        rest.advance(n);
        if (countLines)
            nextMessageLine(messages);
        atLineStart = true;
        return true;
    }

    void advance(s32 n) { line = line.sub(n); }

    int parseBody(CppTree& node);
    void scanText(CppTree& node);
    int directive(CppTree& node, const Directive& d);
    int conditional(CppTree& node, Type type, PureString after);
    void lineDirective(CppTree& node, PureString after);
    void parseLine(PureString text, CppTree& into);
};

// Fills the node until the text ends, a directive fails, or a marker (#else, #elif, #endif) turns
// up that belongs to the caller. On a marker, what follows its keyword is left in line for the
// caller to read. Each turn of the loop consumes one piece, and a new line is taken only when the
// current one is used up.
int CppTree::Parser::parseBody(CppTree& node)
{
    if (node.m_type == TypeEmpty)
        node.m_type = TypeList;
    for (;;) {
        if (line.isEmpty() && !takeLine())
            return EndOfText;
        // The open string or comment is dealt with before the test for directives, so an #endif
        // inside a block comment is just part of the comment.
        if (state == StateString) {
            const s32 quote = findChar(line, '"');
            if (quote < 0) {
                node.addText(line);
                line = PureString();
            } else {
                node.addText(line.sub(0, quote + 1));
                advance(quote + 1);
                state = StateNormal;
            }
            continue;
        }
        if (state == StateBlockComment) {
            const s32 close = find(line, "*/", 2);
            if (close < 0) {
                node.addComment(line);
                line = PureString();
            } else {
                node.addComment(line.sub(0, close + 2));
                advance(close + 2);
                state = StateNormal;
            }
            continue;
        }
        // Leading blanks become text of their own before the directive test. An indented directive
        // is therefore recognised, and its indentation is still printed in front of it.
        s32 blanks = 0;
        while (blanks < line.length() && isBlank(line[blanks]))
            ++blanks;
        if (blanks > 0) {
            node.addText(line.sub(0, blanks));
            advance(blanks);
            if (line.isEmpty())
                continue;
        }
        if (recogniseDirectives && atLineStart && line[0] == '#') {
            const Directive* found = nullptr;
            for (const Directive& d : directives) {
                const s32 k = s32(std::strlen(d.keyword));
                // The keyword must be followed by a blank, a line end or nothing. A word such as
                // "#iffy" therefore matches no entry and goes on to scanText as plain text.
                if (line.length() >= k && std::memcmp(line.chars(), d.keyword, std::size_t(k)) == 0 &&
                    (line.length() == k || isBlankOrNewline(line[k]))) {
                    found = &d;
                    break;
                }
            }
            if (found) {
                const int end = directive(node, *found);
                if (end != Continue)
                    return end;
                // Every handled directive leaves line empty, so the next turn starts with a fresh
                // line.
                continue;
            }
        }
        scanText(node);
    }
}

// Consumes the line up to and including the first quote or comment opener, or all of it when there
// is neither. Only the opener is handled here; parseBody looks for the closing end through the
// state.
void CppTree::Parser::scanText(CppTree& node)
{
    s32 at = -1;
    char what = 0;
    for (s32 i = 0; i < line.length(); ++i) {
        const char c = line[i];
        if (c == '"' || (c == '/' && i + 1 < line.length() && (line[i + 1] == '*' || line[i + 1] == '/'))) {
            at = i;
            what = c == '"' ? '"' : line[i + 1];
            break;
        }
    }
    if (at < 0) {
        node.addText(line);
        line = PureString();
        atLineStart = false;
        return;
    }
    if (what == '"') {
        node.addText(line.sub(0, at + 1));
        advance(at + 1);
        state = StateString;
        atLineStart = false;
        return;
    }
    if (at > 0) {
        node.addText(line.sub(0, at));
        atLineStart = false;
    }
    advance(at);
    if (what == '/') {
        node.addComment(line);
        line = PureString();
    } else {
        node.addComment(line.sub(0, 2));
        advance(2);
        state = StateBlockComment;
    }
}

// Markers are only reported, since the conditional that they divide or end is further up the call
// chain. The other directives add their node here and return Continue, or Failed after a message.
int CppTree::Parser::directive(CppTree& node, const Directive& d)
{
    const PureString after = line.sub(s32(std::strlen(d.keyword)));
    switch (d.type) {
    case TypeEndif:
        line = after;
        return AtEndif;
    case TypeElse:
        line = after;
        return AtElse;
    case TypeElif:
        line = after;
        return AtElif;
    case TypeIf:
    case TypeIfdef:
    case TypeIfndef:
        return conditional(node, d.type, after);
    case TypeLine:
        lineDirective(node, after);
        return Continue;
    default:
        break;
    }
    // One-line directives: the keyword, a blank, the rest as the only child.
    if (after.isEmpty() || !isBlank(after[0])) {
        messages.add("parameter expected");
        return Failed;
    }
    CppTree& directiveNode = node.add();
    directiveNode.m_type = d.type;
    // The text goes into a separate child because parseLine turns its target into a list, which
    // would overwrite the directive's own type. For "#define A 1" the child holds " A 1".
    CppTree* child = new CppTree;
    directiveNode.append(child);
    parseLine(after, *child);
    line = PureString();
    return Continue;
}

// Builds the child order that resolving and printing depend on: the condition, then for each
// branch its body, the marker that ends it and the rest of the marker's line. "#ifdef A", x,
// "#else", y, "#endif" gives the condition " A", body x, the #else marker, its empty rest, body y,
// the #endif marker and its empty rest.
int CppTree::Parser::conditional(CppTree& node, Type type, PureString after)
{
    const PureString parameter = withoutLineEnd(after);
    if (parameter.isEmpty() || !isBlank(parameter[0]) || trimmed(parameter).isEmpty()) {
        messages.add("parameter expected");
        return Failed;
    }
    // Each level of nesting takes another round of parseBody, directive and conditional on the
    // stack, so the depth is checked before a node is added.
    if (depth >= maxNesting) {
        messages.add("error");
        return Failed;
    }
    CppTree& conditionalNode = node.add();
    conditionalNode.m_type = type;
    CppTree* condition = new CppTree;
    conditionalNode.append(condition);
    parseLine(after, *condition);
    line = PureString();

    ++depth;
    bool afterElse = false;
    for (;;) {
        CppTree* body = new CppTree;
        conditionalNode.append(body);
        const int end = parseBody(*body);
        // The failure has already been reported where it arose, so it is passed up without a
        // second message.
        if (end == Failed) {
            --depth;
            return Failed;
        }
        // The text ended before #endif, or an #else was followed by another #else or #elif. After
        // #else only #endif may come.
        if (end == EndOfText || (afterElse && end != AtEndif)) {
            --depth;
            messages.add("error");
            return Failed;
        }
        if (end == AtElif) {
            const PureString rest_ = withoutLineEnd(line);
            if (rest_.isEmpty() || !isBlank(rest_[0])) {
                --depth;
                messages.add("parameter expected");
                return Failed;
            }
        }
        conditionalNode.append(new CppTree(end == AtEndif ? TypeEndif : end == AtElse ? TypeElse : TypeElif));
        CppTree* lineRest = new CppTree;
        // Appended even when nothing follows the keyword, so that the next body is always two
        // places after its marker.
        conditionalNode.append(lineRest);
        parseLine(line, *lineRest);
        line = PureString();
        if (end == AtEndif)
            break;
        afterElse = end == AtElse;
    }
    --depth;
    return Continue;
}

void CppTree::Parser::lineDirective(CppTree& node, PureString after)
{
    CppTree& lineNode = node.add();
    lineNode.m_type = TypeLine;
    // The text keeps its own line end, unlike that of the other directives, so get adds no line
    // feed after a #line.
    lineNode.setText(after);
    line = PureString();

    s32 i = 0;
    while (i < after.length() && isBlank(after[i]))
        ++i;
    if (i < after.length() && after[i] >= '0' && after[i] <= '9') {
        s64 number = 0;
        while (i < after.length() && after[i] >= '0' && after[i] <= '9') {
            // Accumulation stops once the limit is reached, which keeps the s64 from overflowing,
            // while the loop still steps over the remaining digits. 3000000000 is reached from
            // 300000000, passes the limit and is stored as 2147483647.
            if (number < 0x7FFFFFFF)
                number = number * 10 + (after[i] - '0');
            ++i;
        }
        messages.m_line = s32(number > 0x7FFFFFFF ? 0x7FFFFFFF : number);
    }
    PureString name = trimmed(after.sub(i));
    if (name.length() > 0 && name[0] == '"')
        name = name.sub(1);
    // The length is tested again because a name of a single quote is already empty here.
    if (name.length() > 0 && name[name.length() - 1] == '"')
        name = name.sub(0, name.length() - 1);
    messages.setFileName(name);
}

// Parses one directive line with a parser that has no further text, so it ends with the line. The
// line end is cut off first, and get writes it again. Directives are not recognised here, so
// parseBody can only return EndOfText and its result needs no check.
void CppTree::Parser::parseLine(PureString text, CppTree& into)
{
    Parser sub(ConstString(), messages, state);
    sub.line = withoutLineEnd(text);
    sub.countLines = false;
    sub.recogniseDirectives = false;
    sub.parseBody(into);
}

// --------------------------------------------------------------- the tree

CppTree& CppTree::operator=(const CppTree& other)
{
    if (this == &other)
        return *this;
    // The other node's children are read after this deletion, so it must not lie below this node;
    // takeOver is the way to replace a node by one of its own children.
    deleteChildren();
    m_type = other.m_type;
    m_text = other.m_text;
    for (const CppTree* c = other.m_firstChild; c; c = c->m_next)
        append(new CppTree(*c));
    return *this;
}

// True only when the whole text was consumed. After a failure the nodes built so far stay in the
// tree.
bool CppTree::parse(ConstString text, TextFileMessages& messages)
{
    State state = StateNormal;
    Parser parser(text, messages, state);
    const int end = parser.parseBody(*this);
    // Any other result is a marker at the top level, where no conditional is open to receive it.
    // Failed has its message already.
    if (end != EndOfText && end != Failed)
        messages.add("error");
    return end == EndOfText;
}

// The node owns the child from here on and deletes it in deleteChildren. The child's old links are
// overwritten, so it must not be in another list.
void CppTree::append(CppTree* child)
{
    child->m_parent = this;
    child->m_previous = m_lastChild;
    child->m_next = nullptr;
    if (m_lastChild)
        m_lastChild->m_next = child;
    else
        m_firstChild = child;
    m_lastChild = child;
}

// Ownership passes to the caller, who has to delete the child or append it elsewhere.
void CppTree::unlink(CppTree* child)
{
    if (child->m_previous)
        child->m_previous->m_next = child->m_next;
    else
        m_firstChild = child->m_next;
    if (child->m_next)
        child->m_next->m_previous = child->m_previous;
    else
        m_lastChild = child->m_previous;
    child->m_previous = child->m_next = child->m_parent = nullptr;
}

void CppTree::deleteChildren()
{
    CppTree* c = m_firstChild;
    m_firstChild = m_lastChild = nullptr;
    while (c) {
        CppTree* next = c->m_next;
        delete c;
        c = next;
    }
}

s32 CppTree::getChildCount() const
{
    s32 n = 0;
    for (const CppTree* c = m_firstChild; c; c = c->m_next)
        ++n;
    return n;
}

// Moves type, text and children over and leaves the other node empty. This node's own links to its
// parent and siblings stay as they are, so it can be replaced in place while a caller walks the
// list it is in.
void CppTree::takeOver(CppTree& other)
{
    CppTree* first = other.m_firstChild;
    CppTree* last = other.m_lastChild;
    other.m_firstChild = other.m_lastChild = nullptr;
    DynamicArray<char> text(std::move(other.m_text));
    const Type type = other.m_type;
    other.m_type = TypeEmpty;
    // The other node may be one of ours: its content is safe now.
    deleteChildren();
    m_type = type;
    m_text = std::move(text);
    m_firstChild = first;
    m_lastChild = last;
    for (CppTree* c = first; c; c = c->m_next)
        c->m_parent = this;
}

CppTree& CppTree::add()
{
    // A node that already has content of its own becomes a list whose first child holds that
    // content, so nothing is lost when a second piece is added.
    if (m_type != TypeList && m_type != TypeEmpty) {
        CppTree* former = new CppTree;
        former->takeOver(*this);
        append(former);
    }
    m_type = TypeList;
    CppTree* child = new CppTree;
    append(child);
    return *child;
}

void CppTree::setText(PureString text)
{
    m_text.removeAll();
    m_text.addArray(text.chars(), text.length());
}

void CppTree::addTextOrComment(Type type, PureString text)
{
    if (text.isEmpty())
        return;
    // Neighbouring pieces of the same type share one node. A block comment read line by line thus
    // ends up as a single comment.
    if (m_type == TypeList && m_lastChild && m_lastChild->m_type == type) {
        m_lastChild->m_text.addArray(text.chars(), text.length());
        return;
    }
    CppTree& child = add();
    child.m_type = type;
    child.setText(text);
}

void CppTree::addText(PureString text) { addTextOrComment(TypeText, text); }
void CppTree::addComment(PureString text) { addTextOrComment(TypeComment, text); }

s32 CppTree::countLineFeeds() const
{
    s32 n = 0;
    for (char c : m_text)
        n += c == '\n';
    return n;
}

void CppTree::setLineFeeds(s32 count)
{
    m_text.removeAll();
    for (s32 i = 0; i < count; ++i)
        m_text.add('\n');
}

// ------------------------------------------------------------- resolving

bool CppTree::conditionIs(ConstString name) const
{
    const CppTree* condition = m_firstChild;
    if (!condition)
        return false;
    CppTree copy(*condition);
    copy.convertCommentsToSpace(false);
    copy.simplify();
    DynamicArray<char> text;
    copy.get(text);
    const PureString t = trimmed(PureString(text.getItems(), text.getCount()));
    return t.length() == name.length() &&
           (t.length() == 0 || std::memcmp(t.chars(), name.chars(), std::size_t(t.length())) == 0);
}

void CppTree::resolve_asDefUndef(ConstString name, bool defined, bool keepLines)
{
    if ((m_type == TypeIfdef || m_type == TypeIfndef) && conditionIs(name))
        resolveNode(name, defined, keepLines);
    // The type is tested again after resolving, because the node may now be a list. The walk then
    // goes on into the kept branch, where nested blocks of the same name are resolved too.
    if (m_type == TypeList || isConditional(m_type))
        for (CppTree* c = m_firstChild; c; c = c->m_next)
            c->resolve_asDefUndef(name, defined, keepLines);
}

// Tells in advance whether the tree holds a block on which resolveNode would stop the program. The
// marker after the first body is enough to look at: if it is #else, only #endif can follow.
bool CppTree::hasElifOf(ConstString name) const
{
    if ((m_type == TypeIfdef || m_type == TypeIfndef) && conditionIs(name)) {
        const CppTree* firstBody = m_firstChild ? m_firstChild->m_next : nullptr;
        const CppTree* marker = firstBody ? firstBody->m_next : nullptr;
        if (marker && marker->m_type == TypeElif)
            return true;
    }
    if (m_type == TypeList || isConditional(m_type))
        for (const CppTree* c = m_firstChild; c; c = c->m_next)
            if (c->hasElifOf(name))
                return true;
    return false;
}

void CppTree::resolveNode(ConstString, bool defined, bool keepLines)
{
    CppTree* firstBody = m_firstChild ? m_firstChild->m_next : nullptr;
    CppTree* marker = firstBody ? firstBody->m_next : nullptr;
    if (marker && marker->m_type == TypeElif)
        fatalStop("effect preprocessor: an #ifdef or #ifndef of a platform macro continues with #elif");
    CppTree* kept = nullptr;
    // The first body is kept for #ifdef with a defined name and for #ifndef with an undefined one.
    // Otherwise the #else body is kept, two places after its marker; without #else nothing is
    // kept.
    if ((m_type == TypeIfdef) == defined)
        kept = firstBody;
    else if (marker && marker->m_type == TypeElse && marker->m_next)
        kept = marker->m_next->m_next;

    if (!keepLines) {
        if (kept) {
            takeOver(*kept);
        } else {
            deleteChildren();
            m_type = TypeEmpty;
            m_text.destroy();
        }
        return;
    }
    if (!kept) {
        removeContent(true);
        return;
    }
    // The condition and the rests of marker lines hold no line feeds, while each marker becomes
    // one. With the line feed put in front below for the opening line, a five-line #ifdef, x,
    // #else, y, #endif still prints five lines.
    for (CppTree* c = m_firstChild; c; c = c->m_next)
        if (c != kept)
            c->removeContent(true);
    m_type = TypeList;
    CppTree* directiveLine = new CppTree(TypeText);
    directiveLine->setLineFeeds(1);
    directiveLine->m_parent = this;
    directiveLine->m_next = m_firstChild;
    m_firstChild->m_previous = directiveLine;
    m_firstChild = directiveLine;
}

void CppTree::removeContent(bool keepLines)
{
    switch (m_type) {
    case TypeEmpty:
    case TypeLine:
        return;
    case TypeList:
        for (CppTree* c = m_firstChild; c; c = c->m_next)
            c->removeContent(keepLines);
        return;
    case TypeText:
    case TypeComment:
        if (keepLines) {
            // The line feeds are counted before setLineFeeds clears the text they are counted in.
            setLineFeeds(countLineFeeds());
            m_type = TypeText;
        } else {
            m_text.destroy();
            m_type = TypeEmpty;
        }
        return;
    case TypeElse:
    case TypeElif:
    case TypeEndif:
        m_type = TypeText;
        setLineFeeds(1);
        return;
    default:
        break;
    }
    // Every other directive: its children first, then one line feed for its own line.
    for (CppTree* c = m_firstChild; c; c = c->m_next)
        c->removeContent(keepLines);
    if (!keepLines) {
        deleteChildren();
        m_type = TypeEmpty;
        m_text.destroy();
        return;
    }
    // The children of a directive do not contain the line feed that ended its line, so one is put
    // in front. A removed "#define A 1" prints as one empty line.
    CppTree* lineFeed = new CppTree(TypeText);
    lineFeed->setLineFeeds(1);
    lineFeed->m_parent = this;
    lineFeed->m_next = m_firstChild;
    if (m_firstChild)
        m_firstChild->m_previous = lineFeed;
    else
        m_lastChild = lineFeed;
    m_firstChild = lineFeed;
    m_type = TypeList;
    m_text.destroy();
}

void CppTree::convertCommentsToSpace(bool keepLines)
{
    if (m_type == TypeComment) {
        // A // comment in a body includes its line feed and so becomes just that; a block comment
        // over three lines becomes two line feeds.
        if (keepLines)
            setLineFeeds(countLineFeeds());
        else
            setText(PureString(" ", 1));
        m_type = TypeText;
        return;
    }
    if (m_type == TypeList || isConditional(m_type))
        for (CppTree* c = m_firstChild; c; c = c->m_next)
            c->convertCommentsToSpace(keepLines);
}

// ------------------------------------------------------------- simplifying

void CppTree::simplify()
{
    // Repeats until neither pass changes anything, since each makes work for the other: dropping
    // an empty node can bring two text nodes together, and merging can leave a list with a single
    // child.
    for (;;) {
        const bool merged = mergeTextNodes();
        const bool removed = removeUnnecessaryNodes();
        if (!merged && !removed)
            return;
    }
}

bool CppTree::mergeTextNodes()
{
    bool changed = false;
    // Only the children of a list are merged. In a conditional the position of a child tells its
    // role, so two neighbouring text nodes there must stay apart.
    if (m_type == TypeList) {
        for (CppTree* c = m_firstChild; c; c = c->m_next) {
            while (c->m_type == TypeText && c->m_next && c->m_next->m_type == TypeText) {
                CppTree* next = c->m_next;
                c->m_text.addArray(next->m_text.getItems(), next->m_text.getCount());
                unlink(next);
                delete next;
                changed = true;
            }
        }
    }
    if (m_type == TypeList || isConditional(m_type))
        for (CppTree* c = m_firstChild; c; c = c->m_next)
            changed |= c->mergeTextNodes();
    return changed;
}

bool CppTree::removeUnnecessaryNodes()
{
    bool changed = false;
    if (m_type != TypeList && !isConditional(m_type))
        return false;
    for (CppTree* c = m_firstChild; c; c = c->m_next)
        changed |= c->removeUnnecessaryNodes();
    // A conditional keeps its empty children for the same reason: dropping an empty body would
    // shift the markers after it.
    if (m_type != TypeList)
        return changed;
    for (CppTree* c = m_firstChild; c;) {
        CppTree* next = c->m_next;
        if (c->m_type == TypeEmpty) {
            unlink(c);
            delete c;
            changed = true;
        }
        c = next;
    }
    if (!m_firstChild) {
        m_type = TypeEmpty;
        return true;
    }
    // A list with one child is replaced by that child, which saves a level and lets its text merge
    // with its neighbours in the next round.
    if (m_firstChild == m_lastChild) {
        takeOver(*m_firstChild);
        return true;
    }
    return changed;
}

// ---------------------------------------------------------------- printing

void CppTree::get(String& out) const
{
    DynamicArray<char> text;
    get(text);
    // An empty result may have no storage, so an empty string stands in for the null pointer.
    out.set(text.getItems() ? text.getItems() : "", text.getCount());
}

// Appends to the array without clearing it, which lets the recursion collect all the nodes in one
// buffer.
void CppTree::get(DynamicArray<char>& out) const
{
    auto put = [&out](const char* s) { out.addArray(s, s32(std::strlen(s))); };
    switch (m_type) {
    case TypeEmpty:
        return;
    case TypeList:
        for (const CppTree* c = m_firstChild; c; c = c->m_next)
            c->get(out);
        return;
    case TypeText:
    case TypeComment:
        out.addArray(m_text.getItems(), m_text.getCount());
        return;
    case TypeDefine:
    case TypeUndef:
    case TypeWarning:
    case TypeError:
    case TypePragma:
        put(keywordOf(m_type));
        for (const CppTree* c = m_firstChild; c; c = c->m_next)
            c->get(out);
        out.add('\n');
        return;
    case TypeLine:
        put("#line");
        out.addArray(m_text.getItems(), m_text.getCount());
        return;
    case TypeIf:
    case TypeIfdef:
    case TypeIfndef:
        put(keywordOf(m_type));
        for (const CppTree* c = m_firstChild; c; c = c->m_next) {
            c->get(out);
            // A line feed ends the condition and the rest of each #elif, #else and #endif line.
            if (c == m_firstChild || (c->m_previous && isMarker(c->m_previous->m_type)))
                out.add('\n');
        }
        return;
    case TypeElse:
    case TypeElif:
    case TypeEndif:
        put(keywordOf(m_type));
        return;
    }
    fatalStop("effect preprocessor: unknown node type");
}

} // namespace Qv
