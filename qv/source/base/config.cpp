/*
 * Turns configuration text into a tree of named nodes and gives lookup, editing and comparison on
 * it. A value is empty, a text, a structure or a list, and it owns its storage, so copies are deep
 * and moves leave the source empty. Loading runs the parser over the text one statement at a time:
 * the name path is resolved to a target value, then the operator decides whether the parsed value
 * replaces it, merges into it, is appended or is removed. The parser advances the caller's source
 * and line counter, so both show where it stopped. Errors go to the message object, with the
 * current line set first.
 */
#include "base/config.h"

#include <cstring>
#include <utility>

#include "base/hexdigit.h"
#include "base/syserror.h"

namespace Qv {

// ---------------------------------------------------------------- messages

namespace {

// Digits come out lowest first and are then reversed: -45 stores 5 and 4, writes the minus sign,
// then appends 4 and 5.
void appendNumber(String& out, s32 value)
{
    char digits[16];
    s32 n = 0;
    // Negating as unsigned stays defined for the smallest s32: -2147483648 becomes 2147483648,
    // whose ten digits fit the buffer.
    u32 v = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        out += '-';
    char text[16];
    for (s32 i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    out += PureString(text, n);
}

} // namespace

void TextFileMessages::add(const PureString& message)
{
    // One allocation for the whole line, then one append.
    String line;
    line += m_fileName;
    if (m_line > 0) {
        line += ':';
        appendNumber(line, m_line);
    }
    line += PureString(": ", 2);
    line += message;
    line += '\n';
    m_text += line;
}

void TextFileMessages::destroy()
{
    m_fileName.clear();
    m_text.clear();
    m_line = 0;
}

// ---------------------------------------------------------------- values

namespace {

// Lists grow to the next power of two so that appending stays cheap; only
// the first count items are constructed.
s32 listCapacityFor(s32 count)
{
    // A count of 5 runs through 1, 2, 4 and gives 8. appendItem works out from the count alone
    // whether the storage is full, so both must follow the same powers of two.
    s32 capacity = 1;
    while (capacity < count)
        capacity *= 2;
    return capacity;
}

// Raw storage without constructed items: each slot needs placement new before use, and each live
// item its destructor before freeItems.
ConfigValue* allocateItems(s32 capacity)
{
    return static_cast<ConfigValue*>(::operator new[](sizeof(ConfigValue) * static_cast<std::size_t>(capacity)));
}

void freeItems(ConfigValue* items) { ::operator delete[](static_cast<void*>(items)); }

char* copyChars(const char* chars, s32 length)
{
    char* p = new char[length > 0 ? length : 0];
    if (length > 0)
        std::memcpy(p, chars, static_cast<std::size_t>(length));
    return p;
}

} // namespace

ConfigValue::ConfigValue(const ConfigValue& other)
{
    m_u.text = {0, nullptr};
    copyFrom(other);
}

ConfigValue::ConfigValue(ConfigValue&& other) noexcept
{
    m_u.text = {0, nullptr};
    moveFrom(other);
}

ConfigValue& ConfigValue::operator=(const ConfigValue& other)
{
    if (this != &other) {
        // The source may live inside this value: copy first, then replace.
        ConfigValue copy(other);
        destroy();
        moveFrom(copy);
    }
    return *this;
}

// The source may be an item or member inside this value, so its content is held in a local before
// destroy frees the storage around it.
ConfigValue& ConfigValue::operator=(ConfigValue&& other) noexcept
{
    if (this != &other) {
        ConfigValue taken;
        taken.moveFrom(other);
        destroy();
        moveFrom(taken);
    }
    return *this;
}

// Takes over the pointers and empties the source, so one owner remains. What this value held is
// not freed: callers must pass a value that is new or already destroyed.
void ConfigValue::moveFrom(ConfigValue& other) noexcept
{
    m_kind = other.m_kind;
    m_u = other.m_u;
    other.m_kind = KindEmpty;
    other.m_u.text = {0, nullptr};
}

// Makes a deep copy, recursing through structures and lists. As in moveFrom, the old content is
// overwritten without being freed.
void ConfigValue::copyFrom(const ConfigValue& other)
{
    switch (other.m_kind) {
    case KindText:
        m_u.text = {other.m_u.text.length, copyChars(other.m_u.text.chars, other.m_u.text.length)};
        break;
    case KindStruct:
        m_u.structure = new Config(*other.m_u.structure);
        break;
    case KindList: {
        const s32 n = other.m_u.list.count;
        // The capacity is rounded up because a later appendItem on the copy assumes it: three
        // items need room for four, or the fourth would be written past the end.
        ConfigValue* items = n > 0 ? allocateItems(listCapacityFor(n)) : nullptr;
        for (s32 i = 0; i < n; ++i)
            ::new (static_cast<void*>(items + i)) ConfigValue(other.m_u.list.items[i]);
        m_u.list = {n, items};
        break;
    }
    default:
        m_u.text = {0, nullptr};
        break;
    }
    m_kind = other.m_kind;
}

// Frees the content with everything nested in it and leaves an empty value, which can be filled
// again or destroyed once more without harm.
void ConfigValue::destroy()
{
    switch (m_kind) {
    case KindText:
        delete[] m_u.text.chars;
        break;
    case KindStruct:
        delete m_u.structure;
        break;
    case KindList:
        for (s32 i = 0; i < m_u.list.count; ++i)
            m_u.list.items[i].~ConfigValue();
        freeItems(m_u.list.items);
        break;
    default:
        break;
    }
    m_kind = KindEmpty;
    m_u.text = {0, nullptr};
}

// Kinds must match first, so the text 1 differs from a list holding only 1. Lists compare item by
// item in order, and two empty values are equal.
bool ConfigValue::operator==(const ConfigValue& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case KindText:
        return m_u.text.length == other.m_u.text.length
               && (m_u.text.length == 0
                   || std::memcmp(m_u.text.chars, other.m_u.text.chars, static_cast<std::size_t>(m_u.text.length)) == 0);
    case KindStruct:
        return *m_u.structure == *other.m_u.structure;
    case KindList:
        if (m_u.list.count != other.m_u.list.count)
            return false;
        for (s32 i = 0; i < m_u.list.count; ++i)
            if (m_u.list.items[i] != other.m_u.list.items[i])
                return false;
        return true;
    default:
        return true;
    }
}

// A text or structure counts as one item, matching operator[], so a caller can loop over a single
// value and a list in the same way.
s32 ConfigValue::getCount() const
{
    switch (m_kind) {
    case KindText:
    case KindStruct:
        return 1;
    case KindList:
        return m_u.list.count;
    default:
        return 0;
    }
}

// A value that is not a list acts as a list of one: index 0 gives the value itself. An empty value
// has no valid index.
ConfigValue& ConfigValue::operator[](s32 index)
{
    if (m_kind == KindList) {
        fatalUnless(index >= 0 && index < m_u.list.count, "config list index out of range");
        return m_u.list.items[index];
    }
    fatalUnless(index == 0 && m_kind != KindEmpty, "config list index out of range");
    return *this;
}

const ConfigValue& ConfigValue::operator[](s32 index) const
{
    return const_cast<ConfigValue&>(*this)[index];
}

// Other kinds give an empty text rather than an error, so a caller that must tell them from a text
// of length zero has to check the kind.
PureString ConfigValue::getText() const
{
    if (m_kind != KindText)
        return PureString();
    return PureString(m_u.text.chars, m_u.text.length);
}

// The characters are copied before destroy because the argument may refer to this value's own
// text.
void ConfigValue::setText(const PureString& text)
{
    char* chars = copyChars(text.chars(), text.length());
    const s32 length = text.length() > 0 ? text.length() : 0;
    destroy();
    m_kind = KindText;
    m_u.text = {length, chars};
}

// An existing structure is kept with its nodes; a text or list is discarded.
Config& ConfigValue::makeStruct()
{
    if (m_kind != KindStruct) {
        destroy();
        m_u.structure = new Config();
        m_kind = KindStruct;
    }
    return *m_u.structure;
}

// Nothing is lost in the change: a text or structure becomes the first item of the new list, while
// an empty value becomes a list without items.
void ConfigValue::makeList()
{
    if (m_kind == KindList)
        return;
    if (m_kind == KindEmpty) {
        m_kind = KindList;
        m_u.list = {0, nullptr};
        return;
    }
    // Moving this value into the slot leaves it empty, so the union can be overwritten below
    // without freeing anything.
    ConfigValue* items = allocateItems(1);
    ::new (static_cast<void*>(items)) ConfigValue(std::move(*this));
    m_kind = KindList;
    m_u.list = {1, items};
}

// Turns the value into a list if needed and adds at the end. The returned reference holds only
// until a later append moves the items to new storage.
ConfigValue& ConfigValue::appendItem(ConfigValue&& item)
{
    // The item may live inside this value: take it out first.
    ConfigValue taken(std::move(item));
    makeList();
    const s32 n = m_u.list.count;
    // The test can also hold after a removal: with the count back from 5 to 4 in storage for 8,
    // the items move to a fresh block of 8, which costs time but stays correct.
    if (n == 0 || (n & (n - 1)) == 0) {
        // The storage is full exactly at powers of two (and when empty).
        ConfigValue* items = allocateItems(n == 0 ? 1 : n * 2);
        for (s32 i = 0; i < n; ++i)
            ::new (static_cast<void*>(items + i)) ConfigValue(std::move(m_u.list.items[i]));
        for (s32 i = 0; i < n; ++i)
            m_u.list.items[i].~ConfigValue();
        freeItems(m_u.list.items);
        m_u.list.items = items;
    }
    ::new (static_cast<void*>(m_u.list.items + n)) ConfigValue(std::move(taken));
    m_u.list.count = n + 1;
    return m_u.list.items[n];
}

// Fills the gap with empty values: index 3 on a list of one appends three items. The index must
// not be negative.
ConfigValue& ConfigValue::listItem(s32 index)
{
    makeList();
    while (m_u.list.count <= index)
        appendItem(ConfigValue());
    return m_u.list.items[index];
}

// Closes the gap and keeps the order; the storage does not shrink. The value must be a list and
// the index within its count, as neither is checked here.
void ConfigValue::removeItem(s32 index)
{
    ConfigValue* items = m_u.list.items;
    items[index].~ConfigValue();
    const s32 n = m_u.list.count;
    // Each pass constructs into the slot just destroyed and then destroys the one it moved from,
    // so the free slot travels to the end.
    for (s32 i = index; i + 1 < n; ++i) {
        ::new (static_cast<void*>(items + i)) ConfigValue(std::move(items[i + 1]));
        items[i + 1].~ConfigValue();
    }
    m_u.list.count = n - 1;
}

// Removes the first equal item only. A list that loses its last item stays a list with count 0,
// while a single value that matches becomes empty.
void ConfigValue::remove(const ConfigValue& value)
{
    if (m_kind == KindEmpty || value.m_kind == KindEmpty)
        return;
    if (m_kind == KindList) {
        for (s32 i = 0; i < m_u.list.count; ++i) {
            if (m_u.list.items[i] == value) {
                removeItem(i);
                return;
            }
        }
        return;
    }
    // A single value also matches a list holding just that value, so removing [x] from the text x
    // empties it.
    if (*this == value || (value.m_kind == KindList && value.m_u.list.count == 1 && value.m_u.list.items[0] == *this))
        destroy();
}

// ---------------------------------------------------------------- parser

namespace {

// Nesting of lists and structures in one text. Configuration texts come from
// downloaded packages too, so the recursion of the parser is bounded.
constexpr s32 kMaxNesting = 200;
// List indexes in statements ("a[12] = x") above this are refused.
constexpr s64 kMaxListIndex = 1 << 20;

// The dot is left out, so a.b is read as the name a, a dot and the name b.
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
}

// Unquoted values accept more than names do, so -1.5 or dir/file is read as one word. A backslash
// here is an ordinary character; escapes work only inside quotes.
bool isWordChar(char c)
{
    if (isNameChar(c))
        return true;
    switch (c) {
    case '-': case '+': case '.': case '/': case '\\': case '|': case '%': case '*': case '@':
        return true;
    default:
        return false;
    }
}

// Ok lets the next statement start, End is the regular end of the top-level text, and Fail stops
// parsing after a message has been added.
enum class Step { Ok, End, Fail };

// Recursive descent over a source and line counter that belong to the caller; only the nesting
// depth is the parser's own, so it starts at zero for each new parser.
class Parser {
public:
    Parser(ConstString& source, int& line, TextFileMessages& messages)
        : m_s(source), m_line(line), m_messages(messages)
    {
    }

    // Returns false so that a caller can report and give up in one return statement. The line is
    // the one reached so far, not the start of the statement.
    bool fail(const PureString& message)
    {
        m_messages.setLine(m_line);
        m_messages.add(message);
        return false;
    }

    bool atEnd() const { return m_s.length() <= 0; }
    // Reads the first character without a length check, so atEnd must be tested first.
    char peek() const { return m_s.chars()[0]; }
    void skip(s32 n) { m_s.advance(n); }
    void skipSpaceAndComments() { m_s.removeLeading_wsnlhc(m_line); }
    void skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == '\n')
                ++m_line;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            skip(1);
        }
    }

    // Takes the longest run of accepted characters. The run may be empty, and then nothing is
    // consumed.
    PureString readRun(bool (*accept)(char))
    {
        const char* start = m_s.chars();
        s32 n = 0;
        while (n < m_s.length() && accept(start[n]))
            ++n;
        skip(n);
        return PureString(start, n);
    }

    // Statements until the end of the text (top level) or a closing brace.
    bool statements(Config& config, bool nested)
    {
        // The loop ends because a statement either consumes at least one name character or returns
        // End or Fail.
        for (;;) {
            skipSpaceAndComments();
            if (nested && !atEnd() && peek() == '}') {
                skip(1);
                return true;
            }
            const Step step = statement(config, nested);
            if (step == Step::Fail)
                return false;
            if (step == Step::End)
                return true;
        }
    }

    // Follows the path and creates what is missing. For a.b[2] = x, it enters structure a, finds
    // or adds b, extends its list to three items and assigns to the last. Parts created on the way
    // remain if the value then fails to parse.
    Step statement(Config& config, bool nested)
    {
        Config* current = &config;
        // Tells a text that ends between statements from one that ends after a dot, as in "a.",
        // which is an error.
        bool descended = false;
        for (;;) {
            const PureString name = readRun(isNameChar);
            if (name.isEmpty()) {
                if (!nested && !descended && atEnd())
                    return Step::End;
                fail(nested ? PureString("'}' expected") : PureString("syntax error"));
                return Step::Fail;
            }
            // An index or a dot follows the name at once; white space and
            // comments are allowed only before the operator.

            ConfigNode* node = current->findNode(name);
            // A null target means the name does not exist yet. For a plain name the node is added
            // only after its value has been parsed, so a bad value leaves no empty node behind.
            ConfigValue* target = node ? &node->value : nullptr;

            if (!atEnd() && peek() == '[') {
                // The index is read before the node is added, so a malformed index does not create
                // the name.
                s32 index = 0;
                if (!readIndex(index))
                    return Step::Fail;
                if (!node)
                    node = &current->addNode(name);
                target = &node->value.listItem(index);
            }

            if (!atEnd() && peek() == '.') {
                skip(1);
                if (!target)
                    target = &current->addNode(name).value;
                // An empty value may still become a structure, but a text or list is refused
                // rather than overwritten.
                if (target->isEmpty())
                    target->makeStruct();
                else if (!target->isStruct()) {
                    String message(name);
                    message += PureString(" is not a struct");
                    fail(message);
                    return Step::Fail;
                }
                current = target->getStruct();
                descended = true;
                continue;
            }

            skipSpaceAndComments();
            return assignment(*current, name, target);
        }
    }

    // Accepts decimal digits only, with white space or comments around them inside the brackets.
    bool readIndex(s32& index)
    {
        skip(1); // '['
        skipSpaceAndComments();
        s64 value = 0;
        s32 digits = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            // Growth stops once the limit is passed, so a long digit string cannot overflow: the
            // value stays below 10485770 and is still refused. The limit matters because listItem
            // creates every item up to the index.
            if (value <= kMaxListIndex)
                value = value * 10 + (peek() - '0');
            ++digits;
            skip(1);
        }
        skipSpaceAndComments();
        if (digits == 0 || value > kMaxListIndex || atEnd() || peek() != ']')
            return fail("syntax error");
        skip(1);
        index = static_cast<s32>(value);
        return true;
    }

    // Chooses the operation by operator and by whether the target exists. A two-character operator
    // needs both characters present before either is consumed.
    Step assignment(Config& current, const PureString& name, ConfigValue* target)
    {
        char op = 0;
        if (!atEnd()) {
            const char c = peek();
            if (c == '=') {
                op = '=';
                skip(1);
            } else if ((c == ':' || c == '+' || c == '-') && m_s.length() >= 2 && m_s.chars()[1] == '=') {
                op = c;
                skip(2);
            }
        }
        if (op == 0) {
            // Reported, but the statement is dropped and parsing goes on here.
            fail("'=' or ':=' or '+=' or '-=' expected");
            return Step::Ok;
        }
        skipSpaceAndComments();

        switch (op) {
        case '=':
            if (target)
                return update(*target) ? Step::Ok : Step::Fail;
            break;
        case '+':
            if (target)
                return add(*target) ? Step::Ok : Step::Fail;
            break;
        case '-': {
            // The argument is parsed even when there is no target, so the source moves past it and
            // the next statement starts in the right place.
            ConfigValue argument;
            if (!value(argument))
                return Step::Fail;
            if (target)
                target->remove(argument);
            return Step::Ok;
        }
        default:
            break;
        }
        // "=" and "+=" on a missing name, and ":=" always: a plain set.
        ConfigValue parsed;
        if (!value(parsed))
            return Step::Fail;
        if (target)
            *target = std::move(parsed);
        else
            current.addNode(name).value = std::move(parsed);
        return Step::Ok;
    }

    // set: one value, replacing what out holds.
    bool value(ConfigValue& out)
    {
        skipSpace();
        if (atEnd())
            return fail("value expected");
        const char c = peek();
        // Both branches recurse back into value, directly or through statements, so the depth is
        // checked before the bracket is consumed and restored on success and failure alike.
        if (c == '[' || c == '{') {
            if (m_depth >= kMaxNesting)
                return fail("nesting too deep");
            skip(1);
            ++m_depth;
            const bool ok = c == '[' ? list(out) : structure(out);
            --m_depth;
            return ok;
        }
        if (c == '"')
            return quoted(out);
        const PureString word = readRun(isWordChar);
        if (word.isEmpty())
            return fail("value expected");
        out.setText(word);
        return true;
    }

    // Items follow one another with only white space or comments between them; there is no
    // separator sign.
    bool list(ConfigValue& out)
    {
        ConfigValue result;
        // Made a list before the first item, so [] gives a list of count 0 and not an empty value.
        result.makeList();
        for (;;) {
            skipSpaceAndComments();
            if (atEnd())
                return fail("']' expected");
            if (peek() == ']') {
                skip(1);
                break;
            }
            ConfigValue item;
            if (!value(item))
                return false;
            result.appendItem(std::move(item));
        }
        // The result is handed over only after the closing bracket, so a failure leaves the
        // caller's value as it was.
        out = std::move(result);
        return true;
    }

    bool structure(ConfigValue& out)
    {
        skipSpaceAndComments();
        if (!atEnd() && peek() == '}') {
            skip(1);
            out.destroy(); // a pair of empty braces is an empty value
            return true;
        }
        ConfigValue result;
        // The members go into a local value, so a half-read structure never reaches the caller.
        if (!statements(result.makeStruct(), true))
            return false;
        out = std::move(result);
        return true;
    }

    // Tries a direct scan first and falls back to decoding into a buffer when a backslash comes
    // before the closing quote or no quote is found.
    bool quoted(ConfigValue& out)
    {
        skip(1); // opening quote
        // The decoded text is never longer than the source up to the closing quote.
        const char* p = m_s.chars();
        const s32 available = m_s.length();
        // Most strings hold no escape: take them straight from the text.
        for (s32 k = 0; k < available && p[k] != '\\'; ++k) {
            if (p[k] == '"') {
                // Line breaks are counted only once the quote is found. Otherwise the slower loop
                // starts again from the same place and would count them twice.
                for (s32 j = 0; j < k; ++j)
                    m_line += p[j] == '\n' ? 1 : 0;
                out.setText(PureString(p, k));
                skip(k + 1);
                return true;
            }
        }
        DynamicArray<char> buffer;
        s32 i = 0;
        for (;;) {
            if (i >= available) {
                skip(i);
                return fail("\" expected");
            }
            char c = p[i++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (i >= available) {
                    skip(i);
                    return fail("character expected after '\\'");
                }
                const char e = p[i++];
                if (e == '"' || e == '\\')
                    c = e;
                else if (e == 'n')
                    c = '\n';
                else if (e == 'x') {
                    // Exactly two hex digits are needed, both inside the text: \x41 gives 4 * 16 +
                    // 1 = 65, the letter A.
                    const s32 hi = i < available ? hexValue(p[i]) : -1;
                    const s32 lo = i + 1 < available ? hexValue(p[i + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        skip(i);
                        return fail("bad hex escape sequence");
                    }
                    c = static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else {
                    skip(i);
                    return fail("unknown escape sequence");
                }
            } else if (c == '\n') {
                ++m_line;
            }
            buffer.add(c);
        }
        skip(i);
        out.setText(PureString(buffer.getCount() > 0 ? buffer.getItems() : "", buffer.getCount()));
        return true;
    }

    // update: the "=" rule on an existing value.
    bool update(ConfigValue& target)
    {
        skipSpace();
        // A structure assigned to a structure is merged in place: members not named keep their
        // values, and {} changes nothing. Statements done before a failure stay in effect.
        if (!atEnd() && peek() == '{' && target.isStruct()) {
            if (m_depth >= kMaxNesting)
                return fail("nesting too deep");
            skip(1);
            ++m_depth;
            const bool ok = statements(*target.getStruct(), true);
            --m_depth;
            return ok;
        }
        // Otherwise the old value is replaced, and only after the new one has parsed completely.
        ConfigValue parsed;
        if (!value(parsed))
            return false;
        target = std::move(parsed);
        return true;
    }

    // add: the "+=" rule on an existing value.
    bool add(ConfigValue& target)
    {
        skipSpace();
        ConfigValue parsed;
        // Noted before value consumes the bracket: a list literal is joined item by item, anything
        // else is added as one item.
        const bool isList = !atEnd() && peek() == '[';
        if (!value(parsed))
            return false;
        // An empty target takes the parsed value as it is, so adding x gives the text x, not a
        // list of one.
        if (target.isEmpty()) {
            target = std::move(parsed);
            return true;
        }
        // The text a plus [b c] becomes a list of three. Adding [] appends nothing but still turns
        // a single value into a list.
        target.makeList();
        if (isList) {
            for (s32 i = 0; i < parsed.getCount(); ++i)
                target.appendItem(std::move(parsed[i]));
        } else {
            target.appendItem(std::move(parsed));
        }
        return true;
    }

    ConstString& m_s;
    int& m_line;
    TextFileMessages& m_messages;
    s32 m_depth = 0;
};

} // namespace

// Parses into a local first, so this value is unchanged when false is returned.
bool ConfigValue::set(ConstString& source, int& line, TextFileMessages& messages)
{
    Parser parser(source, line, messages);
    ConfigValue parsed;
    if (!parser.value(parsed))
        return false;
    *this = std::move(parsed);
    return true;
}

// Unlike set, a failure while merging into a structure can leave some of its members already
// changed.
bool ConfigValue::update(ConstString& source, int& line, TextFileMessages& messages)
{
    Parser parser(source, line, messages);
    return parser.update(*this);
}

// The argument is parsed in full before the target is touched, so a failure leaves this value
// unchanged.
bool ConfigValue::add(ConstString& source, int& line, TextFileMessages& messages)
{
    Parser parser(source, line, messages);
    return parser.add(*this);
}

// ---------------------------------------------------------------- Config

bool Config::load(const PureString& text, TextFileMessages& messages)
{
    // Existing nodes are not cleared first, so the text is applied on top of them. Trailing white
    // space is cut before parsing.
    s32 length = text.length();
    const char* chars = text.chars();
    while (length > 0) {
        const char c = chars[length - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        --length;
    }
    ConstString source(length > 0 ? chars : "", length);
    int line = 1;
    Parser parser(source, line, messages);
    // A failure drops the whole content, including nodes from before the call. A true result can
    // still come with messages, since a statement without an operator is reported and skipped.
    if (!parser.statements(*this, false)) {
        destroy();
        return false;
    }
    return true;
}

// The name is compared whole, dots included, and the first match in order of insertion is
// returned.
ConfigNode* Config::findNode(const PureString& name)
{
    for (ConfigNode& node : m_nodes)
        if (node.name == name)
            return &node;
    return nullptr;
}

const ConfigNode* Config::findNode(const PureString& name) const
{
    return const_cast<Config*>(this)->findNode(name);
}

// Does not check for an existing name. Callers look first, since findNode would keep returning the
// earlier node.
ConfigNode& Config::addNode(const PureString& name)
{
    ConfigNode& node = m_nodes.add();
    node.name = name;
    return node;
}

// A missing name is added with its new value, so even a read through this form can change the
// configuration. Dots are not followed.
ConfigValue& Config::operator[](const PureString& name)
{
    if (ConfigNode* node = findNode(name))
        return node->value;
    return addNode(name).value;
}

// This form follows dotted paths and treats a missing name as fatal, since it cannot add one.
const ConfigValue& Config::operator[](const PureString& name) const
{
    const ConfigValue* value = findConfigValue(name);
    fatalUnless(value != nullptr, "config name missing");
    return *value;
}

// For a.b.c it finds a, enters its structure, then b, and looks up c there. A missing step, or one
// that is not a structure, gives null; list indexes are not understood.
ConfigValue* Config::findConfigValue(const PureString& name)
{
    Config* config = this;
    PureString rest = name;
    for (;;) {
        s32 dot = -1;
        // The scan starts at 1, so a leading dot counts as part of the name and the first part is
        // never empty.
        for (s32 i = 1; i < rest.length(); ++i) {
            if (rest[i] == '.') {
                dot = i;
                break;
            }
        }
        if (dot < 0) {
            ConfigNode* node = config->findNode(rest);
            return node ? &node->value : nullptr;
        }
        ConfigNode* node = config->findNode(rest.sub(0, dot));
        if (!node || !node->value.isStruct())
            return nullptr;
        config = node->value.getStruct();
        rest = rest.sub(dot + 1);
    }
}

const ConfigValue* Config::findConfigValue(const PureString& name) const
{
    return const_cast<Config*>(this)->findConfigValue(name);
}

// Gives an empty text both for a missing name and for a value that is not text.
PureString Config::findValue(const PureString& name) const
{
    const ConfigValue* value = findConfigValue(name);
    return value ? value->getText() : PureString();
}

// A missing name leaves the argument untouched, so the caller can preset a default. A structure,
// list or empty value under that name is fatal.
void Config::getl(const PureString& name, int& value) const
{
    const ConfigNode* node = findNode(name);
    if (!node)
        return;
    fatalUnless(node->value.isText(), "config value is not text");
    value = node->value.getText().asS32();
}

void Config::getl(const PureString& name, float& value) const
{
    const ConfigNode* node = findNode(name);
    if (!node)
        return;
    fatalUnless(node->value.isText(), "config value is not text");
    value = node->value.getText().asFloat();
}

// Adds a structure under a missing name. An existing node must already hold one, since nothing is
// converted here.
Config* Config::subConfig(const PureString& name)
{
    ConfigNode* node = findNode(name);
    if (!node) {
        ConfigValue& value = addNode(name).value;
        return &value.makeStruct();
    }
    fatalUnless(node->value.isStruct(), "config value is not a structure");
    return node->value.getStruct();
}

// Order matters: the same names and values added in a different order compare as unequal.
bool Config::operator==(const Config& other) const
{
    if (m_nodes.getCount() != other.m_nodes.getCount())
        return false;
    for (s32 i = 0; i < m_nodes.getCount(); ++i) {
        if (m_nodes[i].name != other.m_nodes[i].name || m_nodes[i].value != other.m_nodes[i].value)
            return false;
    }
    return true;
}

} // namespace Qv
