// Lexer and compiler of the snippet language.
//
// A snippet is the body of a function without parameters, run with a given `this`. The language is
// the part of Squirrel that configuration snippets use: literals, `local`, names and members,
// calls of methods with their object as `this`, assignment (also compound, and ++/--), the
// arithmetic, comparison and logical operators, `?:`, `typeof`, blocks, `if`/`else`, `while`,
// `for`, `break`, `continue` and `return`. Everything else is refused with a compile error.
//
// The compiler emits stack-machine code in one pass. Its recursion follows the syntactic nesting
// of the text only (chains such as a + b + c ... are loops), and that nesting is bounded, so no
// input can exhaust the native stack.
#include "deps/script_vm/sqvm_internal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace sqvm {
namespace {

// The counter is raised before it is tested, so level 100 is accepted and level 101 is refused.
constexpr int kMaxNesting = 100;     // brackets, blocks, nested statements and unary operators
// Bounds the locals in scope at one time, not the total in a snippet: sibling blocks reuse slots,
// while a shadowed name still takes a slot of its own.
constexpr std::size_t kMaxLocals = 255;
constexpr int kMaxArgs = 32;

enum class Tok {
    End, Ident, Int, Float, String,
    // keywords
    Local, If, Else, While, For, Break, Continue, Return, True, False, Null, This, TypeOf,
    // These words get a type of their own instead of being read as plain names, so that the
    // compiler can refuse them with a message naming the word.
    Reserved,        // words of the full language that snippets may not use
    // punctuation
    LParen, RParen, LBrace, RBrace, LBracket, RBracket, Comma, Semicolon, Dot, Question, Colon,
    Assign, PlusAssign, MinusAssign, MulAssign, DivAssign, ModAssign, NewSlot, DoubleColon,
    Plus, Minus, Mul, Div, Mod, Not, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Inc, Dec,
};

struct Token {
    Tok type = Tok::End;
    std::string text;     // identifier name or string contents
    SQInteger ival = 0;
    SQFloat fval = 0.0f;
    int line = 1;
    int col = 1;
    // A newline, also one inside a block comment, stands between the previous token and this one.
    // It can end a statement without ';', and it keeps a '++' on the next line apart from the
    // expression before it.
    bool newlineBefore = false;
};

struct Keyword {
    const char* word;
    Tok tok;
};

// Matching is on the whole word and is case-sensitive. Words in this table are also refused as
// member names after '.', since the parser accepts just Ident there.
constexpr Keyword kKeywords[] = {
    {"local", Tok::Local},     {"if", Tok::If},         {"else", Tok::Else},
    {"while", Tok::While},     {"for", Tok::For},       {"break", Tok::Break},
    {"continue", Tok::Continue}, {"return", Tok::Return}, {"true", Tok::True},
    {"false", Tok::False},     {"null", Tok::Null},     {"this", Tok::This},
    {"typeof", Tok::TypeOf},
    {"function", Tok::Reserved}, {"class", Tok::Reserved}, {"foreach", Tok::Reserved},
    {"switch", Tok::Reserved}, {"case", Tok::Reserved},  {"default", Tok::Reserved},
    {"try", Tok::Reserved},    {"catch", Tok::Reserved}, {"throw", Tok::Reserved},
    {"delete", Tok::Reserved}, {"in", Tok::Reserved},    {"instanceof", Tok::Reserved},
    {"extends", Tok::Reserved}, {"constructor", Tok::Reserved}, {"clone", Tok::Reserved},
    {"yield", Tok::Reserved},  {"resume", Tok::Reserved}, {"static", Tok::Reserved},
    {"enum", Tok::Reserved},   {"const", Tok::Reserved}, {"base", Tok::Reserved},
    {"do", Tok::Reserved},     {"__LINE__", Tok::Reserved}, {"__FILE__", Tok::Reserved},
};

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a character that is no hex digit, so callers can use the sign as the
// end-of-digits test.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the caller's buffer in place, so that buffer must outlive the lexer. The end comes from
// the size, not from a terminator, and token texts are copies.
class Lexer {
public:
    Lexer(const char* text, std::size_t size) : p_(text), end_(text + size) {}

    // Reads the next token into `t`; false with `error` set on a lexical error.
    bool Next(Token& t, std::string& error, int& errLine, int& errCol)
    {
        // The reset matters because string scanning appends to the text; contents of the previous
        // token would otherwise run into the next one.
        t = Token();
        if (!SkipSpace(t.newlineBefore, error)) {
            errLine = line_;
            errCol = Col();
            return false;
        }
        t.line = line_;
        t.col = Col();
        // The position stays at the end, so further calls give End again.
        if (p_ >= end_) {
            t.type = Tok::End;
            return true;
        }
        bool ok = Scan(t, error);
        if (!ok) {
            // The error position is where scanning stopped, not where the token began: an
            // unfinished string is reported at the end of the text.
            errLine = line_;
            errCol = Col();
        }
        return ok;
    }

private:
    // Counts bytes from 1, so a tab is one column and a multi-byte character is several.
    int Col() const { return static_cast<int>(p_ - lineStart_) + 1; }
    // Gives '\0' past the end, which matches none of the characters compared against. Where a real
    // zero byte has to be told from the end, use More.
    char Peek(std::size_t k = 0) const { return p_ + k < end_ ? p_[k] : '\0'; }
    bool More(std::size_t k = 0) const { return p_ + k < end_; }

    // Call this after stepping over the '\n', because the new line's start is taken from the
    // current position.
    void NewLine()
    {
        ++line_;
        lineStart_ = p_;
    }

    bool SkipSpace(bool& newline, std::string& error)
    {
        while (More()) {
            char c = *p_;
            if (c == '\n') {
                ++p_;
                NewLine();
                newline = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++p_;
            } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
                // The newline itself is left for the outer loop, which counts the line and sets
                // the flag.
                while (More() && *p_ != '\n')
                    ++p_;
            } else if (c == '/' && Peek(1) == '*') {
                p_ += 2;
                for (;;) {
                    if (!More()) {
                        error = "missing '*/' in comment";
                        return false;
                    }
                    if (*p_ == '*' && Peek(1) == '/') {
                        p_ += 2;
                        break;
                    }
                    if (*p_ == '\n') {
                        ++p_;
                        NewLine();
                        newline = true;
                    } else {
                        ++p_;
                    }
                }
            } else {
                break;
            }
        }
        return true;
    }

    bool Scan(Token& t, std::string& error)
    {
        char c = *p_;
        if (IsIdentStart(c)) {
            const char* s = p_;
            while (More() && (IsIdentStart(*p_) || IsDigit(*p_)))
                ++p_;
            t.text.assign(s, p_);
            t.type = Tok::Ident;
            // The text is kept for keywords too; the message about an unsupported word is built
            // from it.
            for (const Keyword& k : kKeywords)
                if (t.text == k.word)
                    t.type = k.tok;
            return true;
        }
        if (IsDigit(c))
            return Number(t, error);
        if (c == '"')
            return String(t, error);
        if (c == '\'')
            return Char(t, error);
        ++p_;
        // Chooses between a one- and a two-character token once the first character is consumed.
        // It returns true so that a case can return it directly.
        auto two = [&](char second, Tok yes, Tok no) {
            if (Peek() == second) {
                ++p_;
                t.type = yes;
            } else {
                t.type = no;
            }
            return true;
        };
        switch (c) {
        case '(': t.type = Tok::LParen; return true;
        case ')': t.type = Tok::RParen; return true;
        case '{': t.type = Tok::LBrace; return true;
        case '}': t.type = Tok::RBrace; return true;
        case '[': t.type = Tok::LBracket; return true;
        case ']': t.type = Tok::RBracket; return true;
        case ',': t.type = Tok::Comma; return true;
        case ';': t.type = Tok::Semicolon; return true;
        case '.': t.type = Tok::Dot; return true;
        case '?': t.type = Tok::Question; return true;
        case ':': return two(':', Tok::DoubleColon, Tok::Colon);
        case '=': return two('=', Tok::Eq, Tok::Assign);
        case '!': return two('=', Tok::Ne, Tok::Not);
        case '*': return two('=', Tok::MulAssign, Tok::Mul);
        case '/': return two('=', Tok::DivAssign, Tok::Div);
        case '%': return two('=', Tok::ModAssign, Tok::Mod);
        case '>': return two('=', Tok::Ge, Tok::Gt);
        case '<':
            // The longest match wins, so a<-1 is read as a, '<-', 1 and is refused, while a < -1
            // is a comparison. In the same way a--1 starts with '--'.
            if (Peek() == '-') {
                ++p_;
                t.type = Tok::NewSlot;
                return true;
            }
            return two('=', Tok::Le, Tok::Lt);
        case '+':
            if (Peek() == '+') {
                ++p_;
                t.type = Tok::Inc;
                return true;
            }
            return two('=', Tok::PlusAssign, Tok::Plus);
        case '-':
            if (Peek() == '-') {
                ++p_;
                t.type = Tok::Dec;
                return true;
            }
            return two('=', Tok::MinusAssign, Tok::Minus);
        case '&':
            if (Peek() == '&') {
                ++p_;
                t.type = Tok::And;
                return true;
            }
            break;
        case '|':
            if (Peek() == '|') {
                ++p_;
                t.type = Tok::Or;
                return true;
            }
            break;
        default: break;
        }
        // Steps back onto the offending character so that the reported column points at it. A
        // single '&' or '|' ends up here as well.
        --p_;
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
            error = std::string("unexpected character '") + c + "'";
        else
            error = "unexpected character " + std::to_string(static_cast<unsigned char>(c));
        return false;
    }

    bool Number(Token& t, std::string& error)
    {
        const char* s = p_;
        if (*p_ == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            p_ += 2;
            std::uint32_t v = 0;
            int digits = 0;
            while (More() && HexValue(*p_) >= 0) {
                v = v * 16u + static_cast<std::uint32_t>(HexValue(*p_));
                ++p_;
                ++digits;
            }
            // A bare "0x" has no value and is refused.
            if (digits == 0) {
                error = "expected hex digits";
                return false;
            }
            t.type = Tok::Int;
            t.ival = static_cast<SQInteger>(v); // wraps at 32 bits like the arithmetic
            return CheckNumberEnd(error);
        }
        bool isFloat = false;
        // A leading zero has no special meaning without the x: 010 is ten. A sign is not part of
        // the number either; -5 is the operator Neg applied to 5.
        while (More() && IsDigit(*p_))
            ++p_;
        // Digits after the point are optional, so "1." is a float. A number cannot start with the
        // point, which is lexed as Dot.
        if (More() && *p_ == '.') {
            isFloat = true;
            ++p_;
            while (More() && IsDigit(*p_))
                ++p_;
        }
        if (More() && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            if (More() && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!More() || !IsDigit(*p_)) {
                error = "exponent expected";
                return false;
            }
            while (More() && IsDigit(*p_))
                ++p_;
        }
        if (!isFloat) {
            // Unsigned arithmetic makes overflow wrap in a defined way: 4294967297 becomes 1 and
            // is not an error.
            std::uint32_t v = 0;
            for (const char* q = s; q < p_; ++q)
                v = v * 10u + static_cast<std::uint32_t>(*q - '0');
            t.type = Tok::Int;
            t.ival = static_cast<SQInteger>(v);
            return CheckNumberEnd(error);
        }
        // from_chars takes an explicit range and ignores the locale, so neither a missing
        // terminator nor a decimal comma setting can change the result.
        double d = 0.0;
        auto r = std::from_chars(s, p_, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too large becomes infinity, too small zero.
            const char* e = s;
            while (e < p_ && *e != 'e' && *e != 'E')
                ++e;
            d = (e < p_ && e + 1 < p_ && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
        } else if (r.ec != std::errc()) {
            error = "invalid number";
            return false;
        }
        // Converting a double beyond the range of float is undefined behaviour, so infinity is set
        // explicitly.
        if (d > static_cast<double>(std::numeric_limits<float>::max()))
            t.fval = std::numeric_limits<float>::infinity();
        else
            t.fval = static_cast<SQFloat>(d);
        t.type = Tok::Float;
        return CheckNumberEnd(error);
    }

    // Refuses letters or digits glued to a number. Without this, "12ab" would be read as 12
    // followed by a name, and "1.5f" as 1.5 followed by f.
    bool CheckNumberEnd(std::string& error)
    {
        if (More() && (IsIdentStart(*p_) || IsDigit(*p_))) {
            error = "invalid number";
            return false;
        }
        return true;
    }

    // Expects the position on the backslash, appends one character to the output and leaves the
    // position after the sequence.
    bool Escape(std::string& out, std::string& error)
    {
        ++p_; // the backslash
        if (!More()) {
            error = "unfinished string";
            return false;
        }
        char c = *p_++;
        switch (c) {
        case 't': out += '\t'; return true;
        case 'a': out += '\a'; return true;
        case 'b': out += '\b'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 'v': out += '\v'; return true;
        case 'f': out += '\f'; return true;
        case '0': out += '\0'; return true;
        case '\\': out += '\\'; return true;
        case '"': out += '"'; return true;
        case '\'': out += '\''; return true;
        case 'x': {
            int v = 0, n = 0;
            // Takes one or two digits and then stops: "\x41" gives 4 * 16 + 1 = 65, the letter A,
            // and "\x414" gives A followed by the digit 4.
            while (n < 2 && More() && HexValue(*p_) >= 0) {
                v = v * 16 + HexValue(*p_);
                ++p_;
                ++n;
            }
            if (n == 0) {
                error = "hexadecimal number expected";
                return false;
            }
            out += static_cast<char>(v);
            return true;
        }
        default: error = "unrecognised escape character"; return false;
        }
    }

    bool String(Token& t, std::string& error)
    {
        ++p_;
        for (;;) {
            if (!More()) {
                error = "unfinished string";
                return false;
            }
            char c = *p_;
            if (c == '"') {
                ++p_;
                break;
            }
            // A string cannot span lines, so no line counting is needed while scanning it.
            if (c == '\n') {
                error = "newline in a constant";
                return false;
            }
            if (c == '\\') {
                if (!Escape(t.text, error))
                    return false;
                // Escape has already moved past the sequence, so the ordinary copy step must be
                // skipped.
                continue;
            }
            t.text += c;
            ++p_;
        }
        t.type = Tok::String;
        return true;
    }

    // 'c' is an integer, as in the full language.
    bool Char(Token& t, std::string& error)
    {
        ++p_;
        std::string s;
        if (More() && *p_ == '\\') {
            if (!Escape(s, error))
                return false;
        } else if (More() && *p_ != '\'' && *p_ != '\n') {
            s += *p_++;
        }
        // Exactly one byte must lie between the quotes. An empty '', 'ab' and a multi-byte
        // character all fail here.
        if (s.size() != 1 || !More() || *p_ != '\'') {
            error = "invalid character constant";
            return false;
        }
        ++p_;
        t.type = Tok::Int;
        // Going through unsigned char keeps the value in 0 to 255; '\xff' is 255 even where char
        // is signed.
        t.ival = static_cast<unsigned char>(s[0]);
        return true;
    }

    const char* p_;
    const char* end_;
    // Initialised from p_, which works because members are initialised in declaration order. Keep
    // p_ declared first.
    const char* lineStart_ = p_;
    int line_ = 1;
};

// What an expression left behind: a value on the stack, or a place not yet read
// (a local, a name, or a member whose object is on the stack).
struct Expr {
    enum Kind { Value, Local, Name, Member } kind = Value;
    // The slot number for a Local, the index of the name in the constants for a Name or Member,
    // and unused for a Value.
    std::int32_t arg = 0;
    bool IsPlace() const { return kind != Value; }
};

// State of one loop while its body is compiled. Breaks jump forward to an end not yet known, so
// their instructions are listed for patching; the continue target is known before the body starts.
struct Loop {
    std::vector<std::size_t> breaks;
    std::size_t continueTarget = 0;
};

// Recursive descent with one token of lookahead in cur_. The methods returning bool give false
// once an error has been recorded, and callers pass that straight up, so the first error is the
// one reported.
class Compiler {
public:
    Compiler(const char* text, std::size_t size, const std::string& source)
        : lex_(text, size), fp_(new FuncProto)
    {
        fp_->source = source;
    }

    std::unique_ptr<FuncProto> Run(std::string& error)
    {
        // Loads the first token; the parsing methods expect cur_ to be filled already.
        bool ok = Advance();
        while (ok && cur_.type != Tok::End)
            ok = Statement();
        if (ok) {
            // Ends a snippet that runs off its last statement. It also gives jumps patched to the
            // end of the code a real instruction to land on.
            Emit(Op::ReturnNull);
            // Gives the function away, so an instance can be run once.
            return std::move(fp_);
        }
        error = fp_->source + ":" + std::to_string(errLine_) + ":" + std::to_string(errCol_) + ": " + error_;
        return nullptr;
    }

private:
    // ---- tokens and errors
    bool Advance()
    {
        // Remembers the line of the token being consumed. Emit records this line, because by the
        // time an operation is emitted cur_ is often already on a later one.
        prevLine_ = cur_.line;
        std::string err;
        if (!lex_.Next(cur_, err, errLine_, errCol_)) {
            error_ = err;
            return false;
        }
        return true;
    }

    // Reports at the current token and returns false, so that a caller can write return Fail(...).
    bool Fail(const std::string& msg)
    {
        error_ = msg;
        errLine_ = cur_.line;
        errCol_ = cur_.col;
        return false;
    }

    bool Expect(Tok t, const char* what)
    {
        if (cur_.type != t)
            return Fail(std::string("expected '") + what + "'");
        return Advance();
    }

    // '}' and 'else' end a statement without being consumed, which allows { return } and if (a) b
    // else c on one line.
    bool EndOfStatement() const
    {
        return cur_.type == Tok::Semicolon || cur_.type == Tok::RBrace || cur_.type == Tok::End ||
               cur_.type == Tok::Else || cur_.newlineBefore;
    }

    bool StatementEnd()
    {
        if (cur_.type == Tok::Semicolon)
            return Advance();
        if (EndOfStatement())
            return true;
        return Fail("end of statement expected (; or newline)");
    }

    // Bounds the recursion of the compiler (and so the native stack it uses).
    struct Nest {
        explicit Nest(int& d) : depth(d) { ++depth; }
        // Lowering the count in the destructor keeps it right on the many early returns.
        ~Nest() { --depth; }
        int& depth;
    };
    // True means that the limit is exceeded and the error is already set, hence the negated Fail.
    // Call it after creating the Nest, so that the new level is included.
    bool TooDeep() { return depth_ > kMaxNesting ? !Fail("too deeply nested") : false; }

    // ---- code
    std::size_t Emit(Op op, std::int32_t a = 0, std::int32_t b = 0)
    {
        fp_->code.push_back(Instr{op, a, b});
        // Code and lines grow together, one line per instruction; code added any other way would
        // shift the line numbers.
        fp_->lines.push_back(prevLine_);
        return fp_->code.size() - 1;
    }
    std::size_t Here() const { return fp_->code.size(); }
    // Points an earlier jump at the next instruction to be emitted. Targets are absolute indexes
    // into the code.
    void Patch(std::size_t at) { fp_->code[at].a = static_cast<std::int32_t>(Here()); }

    std::int32_t StringConst(const std::string& s)
    {
        // Equal strings share one constant, whether they occur as names, member names or literals.
        auto it = stringConsts_.find(s);
        if (it != stringConsts_.end())
            return it->second;
        auto k = static_cast<std::int32_t>(fp_->consts.size());
        fp_->consts.push_back(NewString(s));
        stringConsts_.emplace(s, k);
        return k;
    }

    std::int32_t FloatConst(SQFloat f)
    {
        auto k = static_cast<std::int32_t>(fp_->consts.size());
        fp_->consts.push_back(Val::Float(f));
        return k;
    }

    // ---- locals
    int FindLocal(const std::string& name) const
    {
        // Searches from the newest to the oldest, so an inner declaration hides an outer one of
        // the same name.
        for (std::size_t i = locals_.size(); i-- > 0;)
            if (locals_[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    bool DeclareLocal(const std::string& name, int& slot)
    {
        if (locals_.size() >= kMaxLocals)
            return Fail("too many locals");
        locals_.push_back(name);
        slot = static_cast<int>(locals_.size() - 1);
        // Keeps the highest number of slots in use at once, since leaving a block shrinks locals_
        // but the function still needs room for its widest point.
        fp_->nlocals = std::max<std::int32_t>(fp_->nlocals, static_cast<std::int32_t>(locals_.size()));
        return true;
    }

    // ---- places
    void Load(Expr& e)
    {
        // Turns a place into a value on the stack. For a Member the read replaces the object that
        // was already there. A Value emits nothing, so loading twice does no harm.
        switch (e.kind) {
        case Expr::Local: Emit(Op::LoadLocal, e.arg); break;
        case Expr::Name: Emit(Op::GetName, e.arg); break;
        case Expr::Member: Emit(Op::GetMember, e.arg); break;
        case Expr::Value: break;
        }
        e.kind = Expr::Value;
    }

    // Expects the new value on top of the stack, above the object for a Member. The value has to
    // remain as the result of the assignment, because an expression statement pops it afterwards.
    void Store(const Expr& e)
    {
        switch (e.kind) {
        case Expr::Local: Emit(Op::StoreLocal, e.arg); break;
        case Expr::Name: Emit(Op::SetName, e.arg); break;
        case Expr::Member: Emit(Op::SetMember, e.arg); break;
        case Expr::Value: break;
        }
    }

    void Increment(const Expr& e, int delta, bool postfix)
    {
        // Packs the direction and the form into one operand: ++x gives 2, x++ gives 3, --x gives
        // -2 and x-- gives -1. The lowest bit is thus set for the postfix form also when the
        // number is negative.
        std::int32_t b = delta * 2 + (postfix ? 1 : 0);
        Op op = e.kind == Expr::Local ? Op::IncLocal : (e.kind == Expr::Name ? Op::IncName : Op::IncMember);
        Emit(op, e.arg, b);
    }

    // ---- statements
    bool Statement()
    {
        Nest n(depth_);
        if (TooDeep())
            return false;
        switch (cur_.type) {
        case Tok::Semicolon: return Advance();
        case Tok::LBrace: {
            if (!Advance())
                return false;
            std::size_t scope = locals_.size();
            while (cur_.type != Tok::RBrace) {
                if (cur_.type == Tok::End)
                    return Fail("expected '}'");
                if (!Statement())
                    return false;
            }
            // Drops the names declared in the block and frees their slots for the statements after
            // it.
            locals_.resize(scope);
            return Advance();
        }
        case Tok::Local: return LocalDecl() && StatementEnd();
        case Tok::If: return IfStatement();
        case Tok::While: return WhileStatement();
        case Tok::For: return ForStatement();
        case Tok::Break:
        case Tok::Continue: {
            bool isBreak = cur_.type == Tok::Break;
            if (loops_.empty())
                return Fail(isBreak ? "'break' has to be in a loop" : "'continue' has to be in a loop");
            if (!Advance())
                return false;
            // A break does not know its target yet and is patched by LoopBody. A continue can be
            // emitted complete.
            if (isBreak)
                loops_.back().breaks.push_back(Emit(Op::Jmp));
            else
                Emit(Op::Jmp, static_cast<std::int32_t>(loops_.back().continueTarget));
            return StatementEnd();
        }
        case Tok::Return:
            if (!Advance())
                return false;
            // A value must start on the same line: return followed by a newline returns null, and
            // what follows is a separate statement.
            if (EndOfStatement()) {
                Emit(Op::ReturnNull);
            } else {
                if (!Expression())
                    return false;
                Emit(Op::Return);
            }
            return StatementEnd();
        case Tok::Else: return Fail("'else' without 'if'");
        case Tok::RBrace: return Fail("unexpected '}'");
        default:
            if (!Expression())
                return false;
            // An expression leaves its value behind; without this the stack would grow on each
            // pass through a loop.
            Emit(Op::Pop);
            return StatementEnd();
        }
    }

    bool LocalDecl()
    {
        if (!Advance()) // 'local'
            return false;
        for (;;) {
            if (cur_.type != Tok::Ident)
                return Fail("expected a local name");
            std::string name = cur_.text;
            if (!Advance())
                return false;
            if (cur_.type == Tok::Assign) {
                if (!Advance() || !Expression())
                    return false;
            } else {
                // A slot may hold the leftover of an earlier block, so a local without initialiser
                // is set to null explicitly.
                Emit(Op::PushNull);
            }
            int slot; // declared after its initialiser, which still sees an outer name
            if (!DeclareLocal(name, slot))
                return false;
            // No Pop follows, unlike after an assignment: InitLocal has to take the value off the
            // stack.
            Emit(Op::InitLocal, slot);
            if (cur_.type != Tok::Comma)
                return true;
            if (!Advance())
                return false;
        }
    }

    bool Condition()
    {
        return Expect(Tok::LParen, "(") && Expression() && Expect(Tok::RParen, ")");
    }

    bool IfStatement()
    {
        if (!Advance() || !Condition())
            return false;
        std::size_t skipThen = Emit(Op::JmpIfFalse);
        if (!Statement())
            return false;
        // The nearest open 'if' takes the 'else', as the inner statement is compiled first and
        // looks for it first.
        if (cur_.type == Tok::Else) {
            std::size_t skipElse = Emit(Op::Jmp);
            Patch(skipThen);
            // In an else-if chain the next 'if' is a statement inside this one, so the length of
            // the chain counts towards the nesting limit.
            if (!Advance() || !Statement())
                return false;
            Patch(skipElse);
        } else {
            Patch(skipThen);
        }
        return true;
    }

    // Compiles the body, the jump back and the targets of its breaks. Callers must emit nothing
    // between this and patching their own exit, so that both ways out meet at the same
    // instruction.
    bool LoopBody(std::size_t continueTarget)
    {
        loops_.push_back(Loop{{}, continueTarget});
        bool ok = Statement();
        // Emitted even when the body failed to compile, which is harmless because the code is then
        // thrown away.
        Emit(Op::Jmp, static_cast<std::int32_t>(continueTarget));
        for (std::size_t at : loops_.back().breaks)
            Patch(at);
        loops_.pop_back();
        return ok;
    }

    bool WhileStatement()
    {
        if (!Advance())
            return false;
        // Taken before the condition, so that continue and the end of the body both test it again.
        std::size_t start = Here();
        if (!Condition())
            return false;
        std::size_t exit = Emit(Op::JmpIfFalse);
        if (!LoopBody(start))
            return false;
        Patch(exit);
        return true;
    }

    bool ForStatement()
    {
        if (!Advance() || !Expect(Tok::LParen, "("))
            return false;
        // Saved before the initialiser, so that a local declared there lives through the loop and
        // is dropped after it.
        std::size_t scope = locals_.size();
        if (cur_.type == Tok::Local) {
            if (!LocalDecl())
                return false;
        } else if (cur_.type != Tok::Semicolon) {
            if (!Expression())
                return false;
            Emit(Op::Pop);
        }
        if (!Expect(Tok::Semicolon, ";"))
            return false;
        std::size_t cond = Here();
        std::size_t exit = 0;
        bool hasCond = cur_.type != Tok::Semicolon;
        if (hasCond) {
            if (!Expression())
                return false;
            exit = Emit(Op::JmpIfFalse);
        }
        if (!Expect(Tok::Semicolon, ";"))
            return false;
        // The step is compiled before the body but runs after it.
        std::size_t toBody = Emit(Op::Jmp);
        // For for (local i = 0; i < 3; i++) {} the condition starts at 2, its exit jump is at 5
        // and the jump over the step at 6. The step is 7 to 9 and jumps to 2; the body at 10 is
        // one jump to 7. Instruction 5 is patched to 11 and instruction 6 to 10.
        std::size_t step = Here();
        if (cur_.type != Tok::RParen) {
            if (!Expression())
                return false;
            Emit(Op::Pop);
        }
        Emit(Op::Jmp, static_cast<std::int32_t>(cond));
        if (!Expect(Tok::RParen, ")"))
            return false;
        Patch(toBody);
        if (!LoopBody(step))
            return false;
        // Without a condition there is no exit jump to patch, and the loop ends through break or
        // return.
        if (hasCond)
            Patch(exit);
        locals_.resize(scope);
        return true;
    }

    // ---- expressions (each leaves exactly one value on the stack)
    bool Expression()
    {
        Nest n(depth_);
        if (TooDeep())
            return false;
        Expr e;
        if (!Ternary(e))
            return false;
        Tok t = cur_.type;
        if (t == Tok::NewSlot)
            return Fail("'<-' is not allowed: scripts cannot create slots");
        if (t != Tok::Assign && t != Tok::PlusAssign && t != Tok::MinusAssign && t != Tok::MulAssign &&
            t != Tok::DivAssign && t != Tok::ModAssign) {
            Load(e);
            return true;
        }
        // The left side is parsed as an ordinary expression first, so a + b = 1 or f() = 1 is
        // noticed here: the result is no longer a place.
        if (!e.IsPlace())
            return Fail("cannot assign to this expression");
        if (!Advance())
            return false;
        if (t == Tok::Assign) {
            // Recursion makes assignment right-associative: in a = b = 3 the inner assignment
            // leaves 3, which is then stored in a.
            if (!Expression())
                return false;
        } else {
            if (e.kind == Expr::Member)
                Emit(Op::Dup); // the object, once for the read and once for the write
            // Load turns its argument into a Value, so a copy is used and the original still tells
            // Store where to write. For o.n += 2 with n at 5 the stack goes: o; o o; o 5; o 5 2; o
            // 7; 7.
            Expr read = e;
            Load(read);
            if (!Expression())
                return false;
            Emit(t == Tok::PlusAssign    ? Op::Add
                 : t == Tok::MinusAssign ? Op::Sub
                 : t == Tok::MulAssign   ? Op::Mul
                 : t == Tok::DivAssign   ? Op::Div
                                         : Op::Mod);
        }
        Store(e);
        return true;
    }

    bool Ternary(Expr& e)
    {
        if (!Binary(e, 1))
            return false;
        if (cur_.type != Tok::Question)
            return true;
        Load(e);
        std::size_t toElse = Emit(Op::JmpIfFalse);
        // Both branches are full expressions, so they may hold assignments, and a ? b : c ? d : e
        // groups to the right.
        if (!Advance() || !Expression())
            return false;
        std::size_t toEnd = Emit(Op::Jmp);
        if (!Expect(Tok::Colon, ":"))
            return false;
        Patch(toElse);
        if (!Expression())
            return false;
        Patch(toEnd);
        e = Expr();
        return true;
    }

    // Higher binds tighter; 0 marks a token that is no binary operator and ends the loop in
    // Binary.
    static int Precedence(Tok t)
    {
        switch (t) {
        case Tok::Or: return 1;
        case Tok::And: return 2;
        case Tok::Eq:
        case Tok::Ne: return 3;
        case Tok::Lt:
        case Tok::Le:
        case Tok::Gt:
        case Tok::Ge: return 4;
        case Tok::Plus:
        case Tok::Minus: return 5;
        case Tok::Mul:
        case Tok::Div:
        case Tok::Mod: return 6;
        default: return 0;
        }
    }

    static Op BinaryOp(Tok t)
    {
        switch (t) {
        case Tok::Eq: return Op::Eq;
        case Tok::Ne: return Op::Ne;
        case Tok::Lt: return Op::Lt;
        case Tok::Le: return Op::Le;
        case Tok::Gt: return Op::Gt;
        case Tok::Ge: return Op::Ge;
        case Tok::Plus: return Op::Add;
        case Tok::Minus: return Op::Sub;
        case Tok::Mul: return Op::Mul;
        case Tok::Div: return Op::Div;
        default: return Op::Mod;
        }
    }

    // Left-associative binary operators by precedence climbing: a chain is a loop, and the
    // recursion for the right operand goes up one level at most six times.
    bool Binary(Expr& e, int minPrec)
    {
        if (!Unary(e))
            return false;
        for (;;) {
            Tok t = cur_.type;
            int prec = Precedence(t);
            // Newlines are not looked at here, so a line starting with '-' continues the
            // expression of the line above.
            if (prec == 0 || prec < minPrec)
                return true;
            // The left operand is read before the right one is compiled, so in a + (a = 2) the old
            // value of a is added.
            Load(e);
            if (!Advance())
                return false;
            std::size_t jump = 0;
            // The jump skips the right side when the left one decides, with the left value as the
            // result. Otherwise that value must be removed before the right side runs, or two
            // would remain.
            if (t == Tok::And || t == Tok::Or)
                jump = Emit(t == Tok::And ? Op::AndJmp : Op::OrJmp);
            Expr rhs;
            // Asking for a higher level makes operators group to the left: in a - b - c the right
            // side stops at the second '-', giving (a - b) - c, while in a + b * c it takes b * c.
            if (!Binary(rhs, prec + 1))
                return false;
            Load(rhs);
            if (t == Tok::And || t == Tok::Or)
                Patch(jump);
            else
                Emit(BinaryOp(t));
            e = Expr();
        }
    }

    bool Unary(Expr& e)
    {
        Tok t = cur_.type;
        if (t != Tok::Minus && t != Tok::Not && t != Tok::TypeOf && t != Tok::Inc && t != Tok::Dec)
            return Postfix(e);
        Nest n(depth_);
        if (TooDeep() || !Advance())
            return false;
        if (t == Tok::Inc || t == Tok::Dec) {
            // Takes a postfix expression and not another unary one, so ++a.b changes the member b,
            // while ++a++ fails because a++ is already a value.
            if (!Postfix(e))
                return false;
            if (!e.IsPlace())
                return Fail(t == Tok::Inc ? "'++' needs a variable or member" : "'--' needs a variable or member");
            Increment(e, t == Tok::Inc ? 1 : -1, false);
            e = Expr();
            return true;
        }
        if (!Unary(e))
            return false;
        Load(e);
        Emit(t == Tok::Minus ? Op::Neg : (t == Tok::Not ? Op::Not : Op::TypeOf));
        return true;
    }

    bool Postfix(Expr& e)
    {
        if (!Primary(e))
            return false;
        for (;;) {
            switch (cur_.type) {
            case Tok::Dot: {
                if (!Advance())
                    return false;
                if (cur_.type != Tok::Ident)
                    return Fail("expected a member name after '.'");
                // Reads what came before, so that its value becomes the object of the new member.
                // In a.b.c this reads a and then b, while c stays unread for a later load, store
                // or call.
                Load(e);
                e = Expr{Expr::Member, StringConst(cur_.text)};
                if (!Advance())
                    return false;
                break;
            }
            case Tok::LParen: {
                // Passed on to Call as the index of the called name, or -1 when the callee is a
                // plain value or a local.
                std::int32_t name = -1;
                if (e.kind == Expr::Member) {
                    name = e.arg;
                    // The member is left unread on purpose: PrepMember still finds the object on
                    // the stack, which the call needs as its 'this'. This must come before the
                    // arguments are pushed.
                    Emit(Op::PrepMember, e.arg);
                } else if (e.kind == Expr::Name) {
                    name = e.arg;
                    Emit(Op::PrepName, e.arg);
                } else {
                    Load(e);
                    Emit(Op::PrepValue);
                }
                if (!Advance())
                    return false;
                int nargs = 0;
                if (cur_.type != Tok::RParen) {
                    for (;;) {
                        // Tested before the next argument is compiled, so 32 arguments pass and
                        // the 33rd is refused.
                        if (nargs == kMaxArgs)
                            return Fail("too many arguments");
                        if (!Expression())
                            return false;
                        ++nargs;
                        if (cur_.type != Tok::Comma)
                            break;
                        if (!Advance())
                            return false;
                    }
                }
                if (!Expect(Tok::RParen, ")"))
                    return false;
                Emit(Op::Call, nargs, name);
                e = Expr();
                break;
            }
            case Tok::Inc:
            case Tok::Dec:
                if (cur_.newlineBefore || !e.IsPlace())
                    return true; // belongs to the next statement, or is an error found there
                Increment(e, cur_.type == Tok::Inc ? 1 : -1, true);
                e = Expr();
                // Returns instead of looping, so neither '.' nor a call can follow x++ directly.
                return Advance();
            case Tok::LBracket: return Fail("indexing with '[]' is not supported");
            default: return true;
            }
        }
    }

    bool Primary(Expr& e)
    {
        e = Expr();
        switch (cur_.type) {
        case Tok::Int:
            Emit(Op::PushInt, cur_.ival);
            return Advance();
        case Tok::Float:
            Emit(Op::PushConst, FloatConst(cur_.fval));
            return Advance();
        case Tok::String:
            Emit(Op::PushConst, StringConst(cur_.text));
            return Advance();
        case Tok::True: Emit(Op::PushTrue); return Advance();
        case Tok::False: Emit(Op::PushFalse); return Advance();
        case Tok::Null: Emit(Op::PushNull); return Advance();
        case Tok::This: Emit(Op::PushThis); return Advance();
        case Tok::Ident: {
            int slot = FindLocal(cur_.text);
            // A local wins over an outside name. The choice is made here at compile time, so a
            // name used before its local declaration is looked up at run time.
            e = slot >= 0 ? Expr{Expr::Local, slot} : Expr{Expr::Name, StringConst(cur_.text)};
            return Advance();
        }
        case Tok::LParen: {
            // A bracket costs two levels, this one and that of the inner Expression. With one for
            // the statement and one for its expression, 49 nested brackets fit in the limit of 100
            // and the 50th is refused.
            Nest n(depth_);
            if (TooDeep())
                return false;
            // The inner expression is already loaded, so e stays a Value and (a) = 1 is refused.
            return Advance() && Expression() && Expect(Tok::RParen, ")");
        }
        case Tok::Reserved: return Fail("'" + cur_.text + "' is not supported in scripts");
        case Tok::DoubleColon: return Fail("'::' is not supported in scripts");
        case Tok::LBracket: return Fail("array literals are not supported in scripts");
        case Tok::LBrace: return Fail("table literals are not supported in scripts");
        case Tok::End: return Fail("unexpected end of script");
        default: return Fail("expression expected");
        }
    }

    Lexer lex_;
    Token cur_;
    int prevLine_ = 1;
    std::unique_ptr<FuncProto> fp_;
    std::vector<std::string> locals_;
    // Innermost loop last; break and continue use the back, and an empty list means that they
    // stand outside a loop.
    std::vector<Loop> loops_;
    std::unordered_map<std::string, std::int32_t> stringConsts_;
    int depth_ = 0;
    std::string error_;
    int errLine_ = 1;
    int errCol_ = 1;
};

} // namespace

// Returns null on failure, with the error as source:line:column: message. On success the error
// string is left as it was, so test the result and not the string.
std::unique_ptr<FuncProto> Compile(const char* text, std::size_t size, const std::string& source, std::string& error)
{
    Compiler c(text, size, source);
    return c.Run(error);
}

} // namespace sqvm
