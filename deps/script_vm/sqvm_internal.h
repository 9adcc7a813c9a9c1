// Internal object model of the script VM (not part of the embedding interface).
#ifndef ZZ_DEPS_SCRIPT_VM_SQVM_INTERNAL_H
#define ZZ_DEPS_SCRIPT_VM_SQVM_INTERNAL_H

#include "deps/script_vm/squirrel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Base of every heap object. Objects die when their count drops to zero; nothing a script can
// build makes a cycle (scripts cannot create tables, classes or closures, nor write into them).
struct SQRefCounted {
    SQRefCounted() = default;
    SQRefCounted(const SQRefCounted&) = delete;
    SQRefCounted& operator=(const SQRefCounted&) = delete;
    virtual ~SQRefCounted() = default;
    std::int64_t refs = 0;
};

namespace sqvm {

constexpr unsigned kRefCountedTypes =
    OT_STRING | OT_TABLE | OT_USERDATA | OT_CLOSURE | OT_NATIVECLOSURE | OT_CLASS | OT_INSTANCE;
constexpr unsigned kNumberTypes = OT_INTEGER | OT_FLOAT;

inline bool IsRefCounted(SQObjectType t) { return (static_cast<unsigned>(t) & kRefCountedTypes) != 0; }

// Owning value: a handle plus one reference on its object.
class Val {
public:
    Val() { Clear(o_); }
    explicit Val(const HSQOBJECT& raw) : o_(raw) { AddRef(); }
    Val(SQObjectType type, SQRefCounted* p)
    {
        o_._type = type;
        o_._unVal.pRefCounted = p;
        AddRef();
    }
    Val(const Val& x) : o_(x.o_) { AddRef(); }
    Val(Val&& x) noexcept : o_(x.o_) { Clear(x.o_); }
    Val& operator=(const Val& x)
    {
        Val tmp(x);
        Swap(tmp);
        return *this;
    }
    Val& operator=(Val&& x) noexcept
    {
        Val tmp(std::move(x));
        Swap(tmp);
        return *this;
    }
    ~Val() { DropRef(); }

    static Val Int(SQInteger i)
    {
        Val r;
        r.o_._type = OT_INTEGER;
        r.o_._unVal.nInteger = i;
        return r;
    }
    static Val Float(SQFloat f)
    {
        Val r;
        r.o_._type = OT_FLOAT;
        r.o_._unVal.fFloat = f;
        return r;
    }
    static Val Bool(bool b)
    {
        Val r;
        r.o_._type = OT_BOOL;
        r.o_._unVal.nInteger = b ? 1 : 0;
        return r;
    }

    const HSQOBJECT& Raw() const { return o_; }
    SQObjectType Type() const { return o_._type; }
    bool Is(SQObjectType t) const { return o_._type == t; }
    bool IsNull() const { return o_._type == OT_NULL; }
    bool IsNumber() const { return (static_cast<unsigned>(o_._type) & kNumberTypes) != 0; }
    SQInteger AsInt() const { return o_._unVal.nInteger; }
    SQFloat AsFloat() const { return o_._unVal.fFloat; }
    bool AsBool() const { return o_._unVal.nInteger != 0; }
    SQRefCounted* Ptr() const { return IsRefCounted(o_._type) ? o_._unVal.pRefCounted : nullptr; }
    // Numbers as float (integers convert).
    SQFloat ToFloat() const { return Is(OT_INTEGER) ? static_cast<SQFloat>(AsInt()) : AsFloat(); }
    // Null, false, 0 and 0.0 are false; everything else is true.
    bool Truthy() const
    {
        switch (o_._type) {
        case OT_NULL: return false;
        case OT_BOOL:
        case OT_INTEGER: return o_._unVal.nInteger != 0;
        case OT_FLOAT: return o_._unVal.fFloat != 0.0f;
        default: return true;
        }
    }

private:
    static void Clear(HSQOBJECT& o)
    {
        o._type = OT_NULL;
        o._unVal.pRefCounted = nullptr;
    }
    void AddRef()
    {
        if (IsRefCounted(o_._type))
            ++o_._unVal.pRefCounted->refs;
    }
    void DropRef()
    {
        if (IsRefCounted(o_._type)) {
            SQRefCounted* p = o_._unVal.pRefCounted;
            Clear(o_);
            if (--p->refs == 0)
                delete p;
        }
    }
    void Swap(Val& x) noexcept
    {
        HSQOBJECT t = o_;
        o_ = x.o_;
        x.o_ = t;
    }
    HSQOBJECT o_;
};

struct StrObj final : SQRefCounted {
    explicit StrObj(std::string_view v) : s(v) {}
    std::string s;
};

Val NewString(std::string_view s);
inline const std::string& StrOf(const Val& v) { return static_cast<StrObj*>(v.Ptr())->s; }

struct ValHash {
    std::size_t operator()(const Val& v) const;
};
struct ValEq {
    bool operator()(const Val& a, const Val& b) const;
};
using SlotMap = std::unordered_map<Val, Val, ValHash, ValEq>;

struct TableObj final : SQRefCounted {
    SlotMap slots;
};

struct ClassObj final : SQRefCounted {
    SlotMap members;
    Val base;                          // base class or null
    SQUserPointer typetag = nullptr;
    bool locked = false;               // set once an instance exists: no new members after that
};

struct InstanceObj final : SQRefCounted {
    explicit InstanceObj(const Val& c) : cls(c) {}
    ClassObj* Class() const { return static_cast<ClassObj*>(cls.Ptr()); }
    Val cls;
    SQUserPointer up = nullptr;
};

struct UserDataObj final : SQRefCounted {
    explicit UserDataObj(std::size_t n) : mem(new std::max_align_t[n / sizeof(std::max_align_t) + 1]()), size(n) {}
    std::unique_ptr<std::max_align_t[]> mem;
    std::size_t size;
    SQUserPointer typetag = nullptr;
};

struct NativeClosureObj final : SQRefCounted {
    SQFUNCTION fn = nullptr;
    std::vector<Val> freevars;
    // 0: no count check; > 0: exactly that many parameters; < 0: at least -n parameters.
    SQInteger nparamscheck = 0;
    std::vector<unsigned> typemask;    // allowed type bits per parameter
};

// Instructions of compiled snippets: a stack machine working above the frame's locals.
enum class Op : std::uint8_t {
    PushNull, PushTrue, PushFalse, PushInt, PushConst, PushThis,
    Pop, Dup,
    LoadLocal, StoreLocal,    // StoreLocal keeps the value on the stack
    InitLocal,                // pops the value into the local
    GetName, SetName,         // unqualified names: `this`, then the root table
    GetMember, SetMember,
    PrepName, PrepMember, PrepValue,   // push callee and `this` for Call
    Call,
    IncLocal, IncName, IncMember,      // a = slot/name, b = delta * 2 + (1 when postfix)
    Add, Sub, Mul, Div, Mod,
    Eq, Ne, Lt, Le, Gt, Ge,
    Neg, Not, TypeOf,
    Jmp, JmpIfFalse,          // JmpIfFalse pops the condition
    AndJmp, OrJmp,            // keep the value and jump, or pop it and go on
    Return, ReturnNull,
};

struct Instr {
    Op op;
    std::int32_t a = 0;
    std::int32_t b = 0;
};

struct FuncProto {
    std::vector<Instr> code;
    std::vector<std::int32_t> lines;   // source line of every instruction
    std::vector<Val> consts;
    std::string source;
    std::int32_t nlocals = 0;
};

struct ClosureObj final : SQRefCounted {
    explicit ClosureObj(std::unique_ptr<FuncProto> p) : proto(std::move(p)) {}
    std::unique_ptr<FuncProto> proto;
};

// Compiles a snippet into the body of a function whose only parameter is `this`.
// On failure returns null and sets `error` (with the source name, line and column).
std::unique_ptr<FuncProto> Compile(const char* text, std::size_t size, const std::string& source,
                                   std::string& error);

constexpr std::size_t kMaxSourceNameLength = 255;
constexpr int kMaxCallDepth = 100;            // nested calls (natives calling back into the VM)
constexpr std::int64_t kMaxLoopIterations = 1000000; // backward jumps per outermost call
constexpr std::size_t kMaxStringLength = 1u << 20;   // longest string a script may build

const char* TypeName(SQObjectType t);

} // namespace sqvm

struct SQVM {
    std::vector<sqvm::Val> stack;
    std::size_t stackbase = 0;         // absolute index of stack index 1 in the current frame
    sqvm::Val root;
    sqvm::Val lasterror;
    SQPRINTFUNCTION printfn = nullptr;
    SQPRINTFUNCTION errorfn = nullptr;
    // References taken with sq_addref: object -> (owning value, count).
    std::unordered_map<SQRefCounted*, std::pair<sqvm::Val, std::int64_t>> refs;
    int depth = 0;                     // nested calls in progress
    std::int64_t loopBudget = 0;
    // Error being raised: its text, and whether a source position was put in front already.
    std::string error;
    bool errorPlaced = false;
    bool errorThrown = false;          // the native function that failed last set its own error text
    sqvm::Val keyGet;                  // "_get"
    sqvm::Val keySet;                  // "_set"
};

namespace sqvm {

// Raises a script error (the text is kept until the outermost call reports it).
void RaiseError(SQVM* v, std::string msg);

// Calls the value at absolute index `callee` with the `nparams` values above it (the first is
// `this`). On return the stack is cut back to callee + 1. `name` names the callee in error texts.
bool CallValue(SQVM* v, std::size_t callee, int nparams, Val& result, const std::string* name);

} // namespace sqvm

#endif
