// Calls and the interpreter of compiled snippets.
#include "deps/script_vm/sqvm_internal.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace sqvm {

// Runs compiled snippets on a value stack and carries out their calls, member access and
// operators. CallValue is the way into a call: it takes the callee from the stack and hands it to
// CallNative or Execute, or makes an instance of a class. Execute comes back to CallValue for
// nested calls, and member reads and writes can reach it too, through CallMeta. They share the
// stack, the call depth and the error state held in SQVM. A failure travels up as a false result
// with its text in SQVM, and the script frame it passes through puts source and line in front.
const char* TypeName(SQObjectType t)
{
    switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE:
    case OT_NATIVECLOSURE: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    }
    return "unknown";
}

Val NewString(std::string_view s) { return Val(OT_STRING, new StrObj(s)); }

std::size_t ValHash::operator()(const Val& v) const
{
    switch (v.Type()) {
    case OT_STRING: return std::hash<std::string_view>()(StrOf(v));
    case OT_INTEGER:
    // Mixing in the type bit spreads integer 1 and `true` to different hashes. ValEq already keeps
    // them apart as keys, so this only saves collisions.
    case OT_BOOL: return std::hash<SQInteger>()(v.AsInt()) ^ static_cast<std::size_t>(v.Type());
    case OT_FLOAT: {
        SQFloat f = v.AsFloat();
        if (f == 0.0f)
            f = 0.0f; // -0.0 and 0.0 are the same key
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return std::hash<std::uint32_t>()(bits);
    }
    case OT_NULL: return 0;
    default: return std::hash<const void*>()(v.Ptr());
    }
}

// Key equality for the hash maps: it is strict about types, so 1 and 1.0 are two different keys.
// The script operator `==` goes through Equal instead, which compares mixed numbers by value.
// Whatever is equal here must also get the same hash from ValHash.
bool ValEq::operator()(const Val& a, const Val& b) const
{
    if (a.Type() != b.Type())
        return false;
    switch (a.Type()) {
    case OT_STRING: return StrOf(a) == StrOf(b);
    case OT_INTEGER:
    case OT_BOOL: return a.AsInt() == b.AsInt();
    case OT_FLOAT: return a.AsFloat() == b.AsFloat();
    case OT_NULL: return true;
    // The remaining types are heap objects and compare by identity: two instances of one class are
    // different keys.
    default: return a.Ptr() == b.Ptr();
    }
}

// Stores the text and marks it as having no source position yet, so the next Execute frame that
// fails adds one. It leaves errorThrown alone, because TryGet later uses that flag to tell a
// native function's own error from other failures. The message comes by value, so passing v->error
// itself works.
void RaiseError(SQVM* v, std::string msg)
{
    v->error = std::move(msg);
    v->errorPlaced = false;
}

namespace {

std::string Quoted(const Val& key)
{
    if (key.Is(OT_STRING))
        return "'" + StrOf(key) + "'";
    return std::string("(") + TypeName(key.Type()) + ")";
}

// Runs a native function on the `nparams` values that start at `base`, the first being `this`. The
// values stay on the stack afterwards; CallValue trims them.
bool CallNative(SQVM* v, NativeClosureObj* nc, std::size_t base, int nparams, Val& result, const std::string* name)
{
    // A positive check is an exact count, any other a minimum: 3 accepts only three parameters, -2
    // accepts two or more, and 0 accepts any number. `this` is included in the count.
    if (nc->nparamscheck > 0 ? nparams != nc->nparamscheck : nparams < -nc->nparamscheck) {
        RaiseError(v, "wrong number of parameters" + (name ? " for '" + *name + "'" : std::string()));
        return false;
    }
    // Only parameters that have a mask entry are checked. Optional ones left out by the caller and
    // extra ones beyond the mask are skipped.
    std::size_t nchecked = std::min<std::size_t>(static_cast<std::size_t>(nparams), nc->typemask.size());
    for (std::size_t i = 0; i < nchecked; ++i) {
        SQObjectType t = v->stack[base + i].Type();
        // Types are single bits, so one AND tests a whole union: mask 0x0006 admits integer
        // (0x0002) and float (0x0004), while a string (0x0010) gives 0 and is refused.
        if ((static_cast<unsigned>(t) & nc->typemask[i]) == 0) {
            RaiseError(v, "parameter " + std::to_string(i + 1) + " has an invalid type '" + TypeName(t) + "'" +
                              (name ? " in the call of '" + *name + "'" : std::string()));
            return false;
        }
    }
    // Free variables go on top of the parameters, so a function called with two parameters finds
    // its first free variable at index 3.
    for (const Val& fv : nc->freevars)
        v->stack.push_back(fv);
    std::size_t savedBase = v->stackbase;
    v->stackbase = base;
    ++v->depth;
    // Cleared first so that a flag left by an earlier call cannot be taken for an error of this
    // one.
    v->errorThrown = false;
    SQInteger ret = nc->fn(v);
    --v->depth;
    v->stackbase = savedBase;
    // A thrown text is raised again unchanged, which resets errorPlaced so that the calling script
    // line is put in front. Without a thrown text v->error may be left over from something else,
    // so a general message replaces it. errorThrown itself survives the failure, since TryGet
    // reads it.
    const bool thrown = v->errorThrown;
    if (ret < 0) {
        if (thrown)
            RaiseError(v, v->error);
        else
            RaiseError(v, name ? "the call of '" + *name + "' failed" : std::string("a native function failed"));
        return false;
    }
    v->errorThrown = false;
    // A positive return value means that the top of the stack is the result. Zero, or a frame the
    // function has emptied, gives null.
    if (ret > 0 && v->stack.size() > base)
        result = v->stack.back();
    else
        result = Val();
    return true;
}

// Declared early because the two call each other: CallValue starts Execute, and the Call
// instruction goes back to CallValue.
bool Execute(SQVM* v, const FuncProto& fp, std::size_t base, int nparams, Val& result);

} // namespace

// Expects the callee at index `callee` with its `nparams` values directly above it. On success and
// on failure alike the stack ends just above the callee, so callers can rely on one layout: they
// overwrite that slot with the result or drop it. `name` serves error messages only and may be
// null.
bool CallValue(SQVM* v, std::size_t callee, int nparams, Val& result, const std::string* name)
{
    result = Val();
    // Native and script calls both raise the depth, so recursion that passes through metamethods
    // is bounded as well, before it can exhaust the C++ stack.
    if (v->depth >= kMaxCallDepth) {
        RaiseError(v, "too many nested calls");
        v->stack.resize(callee + 1);
        return false;
    }
    // Keeps the callee alive for the call even if it is replaced in its slot.
    Val fn = v->stack[callee];
    std::size_t base = callee + 1;
    bool ok = false;
    switch (fn.Type()) {
    case OT_NATIVECLOSURE:
        ok = CallNative(v, static_cast<NativeClosureObj*>(fn.Ptr()), base, nparams, result, name);
        break;
    case OT_CLOSURE:
        ok = Execute(v, *static_cast<ClosureObj*>(fn.Ptr())->proto, base, nparams, result);
        break;
    case OT_CLASS:
        // Calling a class makes a bare instance: classes have no constructors here.
        if (nparams != 1) {
            RaiseError(v, "wrong number of parameters");
        } else {
            static_cast<ClassObj*>(fn.Ptr())->locked = true;
            result = Val(OT_INSTANCE, new InstanceObj(fn));
            ok = true;
        }
        break;
    default:
        RaiseError(v, std::string("attempt to call a ") + TypeName(fn.Type()) +
                          (name ? " ('" + *name + "')" : std::string()));
        break;
    }
    v->stack.resize(callee + 1);
    return ok;
}

namespace {

// Calls a metamethod with the given arguments pushed above the current top.
bool CallMeta(SQVM* v, const Val& fn, const Val& self, const Val& key, const Val* value, Val& out,
              const std::string& name)
{
    std::size_t callee = v->stack.size();
    v->stack.push_back(fn);
    v->stack.push_back(self);
    v->stack.push_back(key);
    if (value)
        v->stack.push_back(*value);
    // CallValue can fail before CallNative clears this flag, for instance at the depth limit or on
    // a value that cannot be called. A stale flag would then make TryGet report an error instead
    // of a missing member.
    v->errorThrown = false;
    bool ok = CallValue(v, callee, value ? 3 : 2, out, &name);
    v->stack.resize(callee);
    return ok;
}

// Returns a pointer into the class's own map, or null when the key is absent. Copy the value
// before running code that might change the map.
const Val* FindMember(ClassObj* c, const Val& key)
{
    auto it = c->members.find(key);
    return it == c->members.end() ? nullptr : &it->second;
}

// Reads self[key]: class slots, then the `_get` metamethod for instances. `found` is false
// when the key is simply absent (not an error yet); a false result with found set is an error.
bool TryGet(SQVM* v, const Val& self, const Val& key, Val& out, bool& found)
{
    found = true;
    switch (self.Type()) {
    case OT_TABLE: {
        auto* t = static_cast<TableObj*>(self.Ptr());
        auto it = t->slots.find(key);
        if (it != t->slots.end()) {
            out = it->second;
            return true;
        }
        break;
    }
    case OT_CLASS:
        if (const Val* m = FindMember(static_cast<ClassObj*>(self.Ptr()), key)) {
            out = *m;
            return true;
        }
        break;
    case OT_INSTANCE: {
        ClassObj* c = static_cast<InstanceObj*>(self.Ptr())->Class();
        if (const Val* m = FindMember(c, key)) {
            out = *m;
            return true;
        }
        if (const Val* g = FindMember(c, v->keyGet)) {
            // A copy, so that the getter does not depend on the map entry while it runs.
            Val getter = *g;
            if (CallMeta(v, getter, self, key, nullptr, out, "_get"))
                return true;
            // A `_get` that raised its own error found the member but cannot read it;
            // any other failing `_get` means the instance has no such member.
            if (v->errorThrown)
                return false;
        }
        break;
    }
    default: break;
    }
    found = false;
    return false;
}

bool GetMember(SQVM* v, const Val& self, const Val& key, Val& out)
{
    bool found;
    if (TryGet(v, self, key, out, found))
        return true;
    if (!found)
        RaiseError(v, "the index " + Quoted(key) + " does not exist");
    return false;
}

// Unqualified names: `this` first, then the root table.
bool GetName(SQVM* v, const Val& self, const Val& key, Val& out)
{
    bool found;
    if (TryGet(v, self, key, out, found))
        return true;
    if (found)
        return false;
    auto* root = static_cast<TableObj*>(v->root.Ptr());
    auto it = root->slots.find(key);
    if (it != root->slots.end()) {
        out = it->second;
        return true;
    }
    RaiseError(v, "the index " + Quoted(key) + " does not exist");
    return false;
}

// Writes go through the `_set` metamethod of instances only: tables (the root table) and classes
// are read-only for scripts, so a script can neither create nor replace global slots.
bool SetMember(SQVM* v, const Val& self, const Val& key, const Val& value)
{
    switch (self.Type()) {
    case OT_INSTANCE: {
        ClassObj* c = static_cast<InstanceObj*>(self.Ptr())->Class();
        if (const Val* s = FindMember(c, v->keySet)) {
            Val setter = *s;
            Val ignored;
            if (CallMeta(v, setter, self, key, &value, ignored, "_set"))
                return true;
            // The setter's text is wrapped to name the member: a `_set` that throws "bad" for `x`
            // yields "cannot set the index 'x' (bad)".
            if (!v->errorPlaced)
                RaiseError(v, "cannot set the index " + Quoted(key) + " (" + v->error + ")");
            return false;
        }
        RaiseError(v, "the index " + Quoted(key) + " does not exist");
        return false;
    }
    case OT_TABLE:
    case OT_CLASS:
        RaiseError(v, "cannot set the index " + Quoted(key) + ": a " + TypeName(self.Type()) +
                          " is read-only for scripts");
        return false;
    default:
        RaiseError(v, "cannot set the index " + Quoted(key) + " of a " + TypeName(self.Type()));
        return false;
    }
}

void AppendText(std::string& out, const Val& x)
{
    char buf[64];
    switch (x.Type()) {
    case OT_STRING: out += StrOf(x); return;
    case OT_INTEGER: {
        auto r = std::to_chars(buf, buf + sizeof buf, x.AsInt());
        out.append(buf, r.ptr);
        return;
    }
    case OT_FLOAT: {
        // Six significant digits, as printf's %g, but independent of the locale.
        auto r = std::to_chars(buf, buf + sizeof buf, x.AsFloat(), std::chars_format::general, 6);
        out.append(buf, r.ptr);
        return;
    }
    case OT_BOOL: out += x.AsBool() ? "true" : "false"; return;
    case OT_NULL: out += "null"; return;
    default:
        std::snprintf(buf, sizeof buf, "(%s : %p)", TypeName(x.Type()), static_cast<void*>(x.Ptr()));
        out += buf;
        return;
    }
}

const char* OpText(Op op)
{
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    default: return "?";
    }
}

// Keeps the low 32 bits: 2147483647 + 1 is 2147483648 in 64 bits and becomes -2147483648. Callers
// compute in 64 bits first, because overflow of a signed 32-bit operation is undefined in C++.
SQInteger Wrap(std::int64_t x) { return static_cast<SQInteger>(static_cast<std::uint32_t>(x)); }

// Arithmetic: integers wrap at 32 bits, a mixed expression is float, `+` with a string concatenates.
bool Arith(SQVM* v, Op op, const Val& a, const Val& b, Val& out)
{
    // One string operand is enough, and the other may be of any type: "x" + null gives "xnull".
    // This has to come before the number check, which would refuse such a pair.
    if (op == Op::Add && (a.Is(OT_STRING) || b.Is(OT_STRING))) {
        std::string s;
        AppendText(s, a);
        AppendText(s, b);
        if (s.size() > kMaxStringLength) {
            RaiseError(v, "string too long");
            return false;
        }
        out = NewString(s);
        return true;
    }
    if (!a.IsNumber() || !b.IsNumber()) {
        RaiseError(v, std::string("cannot apply '") + OpText(op) + "' to " + TypeName(a.Type()) + " and " +
                          TypeName(b.Type()));
        return false;
    }
    if (a.Is(OT_INTEGER) && b.Is(OT_INTEGER)) {
        std::int64_t x = a.AsInt(), y = b.AsInt();
        switch (op) {
        case Op::Add: out = Val::Int(Wrap(x + y)); return true;
        case Op::Sub: out = Val::Int(Wrap(x - y)); return true;
        case Op::Mul: out = Val::Int(Wrap(x * y)); return true;
        case Op::Div:
        case Op::Mod:
            if (y == 0) {
                RaiseError(v, op == Op::Div ? "division by zero" : "modulo by zero");
                return false;
            }
            // Division truncates toward zero and the remainder takes the sign of the left operand:
            // -7 / 2 is -3 and -7 % 3 is -1.
            out = Val::Int(Wrap(op == Op::Div ? x / y : x % y)); // 64-bit: INT_MIN / -1 wraps
            return true;
        default: break;
        }
        return false;
    }
    SQFloat x = a.ToFloat(), y = b.ToFloat();
    switch (op) {
    case Op::Add: out = Val::Float(x + y); return true;
    case Op::Sub: out = Val::Float(x - y); return true;
    case Op::Mul: out = Val::Float(x * y); return true;
    // Unlike the integer case, a zero divisor is no error here: the result is an infinity or NaN.
    case Op::Div: out = Val::Float(x / y); return true;
    case Op::Mod: out = Val::Float(std::fmod(x, y)); return true;
    default: break;
    }
    return false;
}

// The script's `==`. Numbers of different types meet as floats, so 1 == 1.0 holds; other pairs
// follow ValEq, where different types are simply unequal and raise no error.
bool Equal(const Val& a, const Val& b)
{
    if (a.IsNumber() && b.IsNumber() && a.Type() != b.Type())
        return a.ToFloat() == b.ToFloat();
    return ValEq()(a, b);
}

bool Compare(SQVM* v, Op op, const Val& a, const Val& b, bool& res)
{
    // Three-way result for integers and strings, mapped to the operator at the end. Floats return
    // early, because NaN would come out as 0 here and make `<=` and `>=` true.
    int c;
    if (a.Is(OT_INTEGER) && b.Is(OT_INTEGER)) {
        c = a.AsInt() < b.AsInt() ? -1 : (a.AsInt() > b.AsInt() ? 1 : 0);
    } else if (a.IsNumber() && b.IsNumber()) {
        SQFloat x = a.ToFloat(), y = b.ToFloat();
        switch (op) { // direct comparisons keep NaN unordered
        case Op::Lt: res = x < y; return true;
        case Op::Le: res = x <= y; return true;
        case Op::Gt: res = x > y; return true;
        default: res = x >= y; return true;
        }
    } else if (a.Is(OT_STRING) && b.Is(OT_STRING)) {
        c = StrOf(a).compare(StrOf(b));
    } else {
        RaiseError(v, std::string("cannot compare ") + TypeName(a.Type()) + " and " + TypeName(b.Type()) +
                          " with '" + OpText(op) + "'");
        return false;
    }
    switch (op) {
    case Op::Lt: res = c < 0; break;
    case Op::Le: res = c <= 0; break;
    case Op::Gt: res = c > 0; break;
    default: res = c >= 0; break;
    }
    return true;
}

bool Increment(SQVM* v, const Val& old, int delta, Val& out)
{
    if (old.Is(OT_INTEGER)) {
        out = Val::Int(Wrap(static_cast<std::int64_t>(old.AsInt()) + delta));
        return true;
    }
    if (old.Is(OT_FLOAT)) {
        out = Val::Float(old.AsFloat() + static_cast<SQFloat>(delta));
        return true;
    }
    RaiseError(v, std::string("cannot increment a ") + TypeName(old.Type()));
    return false;
}

// Interprets one compiled function. From `base` upward the stack holds `this`, then the locals,
// then the temporary values of expressions. `fp` is borrowed, so the closure must stay alive
// throughout, which CallValue ensures with its copy. The code must end in a return on each path,
// as the loop does not check `pc` against the code's length.
bool Execute(SQVM* v, const FuncProto& fp, std::size_t base, int nparams, Val& result)
{
    // Compiled closures take `this` alone. Failing before the frame starts leaves the error
    // without a position, so a calling script frame reports its own line.
    if (nparams != 1) {
        RaiseError(v, "wrong number of parameters");
        return false;
    }
    ++v->depth;
    // The vector reference stays valid during calls, but references to its elements do not, since
    // nested calls may grow it. That is why operands are copied or moved into the scratch values
    // before GetName, GetMember or SetMember runs.
    std::vector<Val>& st = v->stack;
    const std::size_t locals = base + 1;
    // The new slots are null, so a local reads as null until it is set.
    st.resize(locals + static_cast<std::size_t>(fp.nlocals));
    const Instr* code = fp.code.data();
    std::size_t pc = 0;
    bool ok = true;
    Val a, b, r; // scratch values (kept here to avoid churn in the loop)
    for (;;) {
        const Instr& in = code[pc];
        std::size_t next = pc + 1;
        switch (in.op) {
        case Op::PushNull: st.emplace_back(); break;
        case Op::PushTrue: st.push_back(Val::Bool(true)); break;
        case Op::PushFalse: st.push_back(Val::Bool(false)); break;
        case Op::PushInt: st.push_back(Val::Int(in.a)); break;
        case Op::PushConst: st.push_back(fp.consts[static_cast<std::size_t>(in.a)]); break;
        case Op::PushThis: a = st[base]; st.push_back(a); break;
        case Op::Pop: st.pop_back(); break;
        case Op::Dup: a = st.back(); st.push_back(a); break;
        case Op::LoadLocal: a = st[locals + static_cast<std::size_t>(in.a)]; st.push_back(a); break;
        case Op::StoreLocal: st[locals + static_cast<std::size_t>(in.a)] = st.back(); break;
        case Op::InitLocal:
            st[locals + static_cast<std::size_t>(in.a)] = std::move(st.back());
            st.pop_back();
            break;
        case Op::GetName:
            a = st[base];
            ok = GetName(v, a, fp.consts[static_cast<std::size_t>(in.a)], r);
            if (ok)
                st.push_back(r);
            break;
        case Op::SetName:
            a = st[base];
            b = st.back();
            ok = SetMember(v, a, fp.consts[static_cast<std::size_t>(in.a)], b);
            break; // the value stays as the expression's result
        case Op::GetMember:
            a = std::move(st.back());
            st.pop_back();
            ok = GetMember(v, a, fp.consts[static_cast<std::size_t>(in.a)], r);
            if (ok)
                st.push_back(r);
            break;
        case Op::SetMember:
            b = std::move(st.back());
            st.pop_back();
            a = std::move(st.back());
            st.pop_back();
            ok = SetMember(v, a, fp.consts[static_cast<std::size_t>(in.a)], b);
            if (ok)
                st.push_back(b);
            break;
        // The Prep instructions lay out what Call expects: the function, then the value it gets as
        // `this`. A plain name passes on the current `this` even when the function came from the
        // root table, whereas PrepMember passes the object the function was read from.
        case Op::PrepName:
            a = st[base];
            ok = GetName(v, a, fp.consts[static_cast<std::size_t>(in.a)], r);
            if (ok) {
                st.push_back(r);
                st.push_back(a);
            }
            break;
        case Op::PrepMember:
            a = std::move(st.back());
            st.pop_back();
            ok = GetMember(v, a, fp.consts[static_cast<std::size_t>(in.a)], r);
            if (ok) {
                st.push_back(r);
                st.push_back(a);
            }
            break;
        case Op::PrepValue:
            a = st[base];
            st.push_back(a);
            break;
        case Op::Call: {
            // `in.a` counts the arguments without `this`, hence the 2 for `this` and the callee.
            // With two arguments and a stack of 10 values the callee is at 6, `this` at 7 and the
            // arguments at 8 and 9, and CallValue is told 3 parameters.
            std::size_t callee = st.size() - static_cast<std::size_t>(in.a) - 2;
            const std::string* name = in.b >= 0 ? &StrOf(fp.consts[static_cast<std::size_t>(in.b)]) : nullptr;
            ok = CallValue(v, callee, in.a + 1, r, name);
            if (ok)
                st[callee] = r;
            else
                st.resize(callee);
            break;
        }
        case Op::IncLocal: {
            // `in.b` packs the step and the form: the lowest bit set means postfix, which yields
            // the old value, and the rest is the step. So 3 is `x++`, 2 is `++x`, -1 is `x--` and
            // -2 is `--x`.
            int delta = in.b >> 1;
            Val& slot = st[locals + static_cast<std::size_t>(in.a)];
            ok = Increment(v, slot, delta, r);
            if (ok) {
                a = slot;
                slot = r;
                st.push_back((in.b & 1) ? a : r);
            }
            break;
        }
        case Op::IncName:
        case Op::IncMember: {
            int delta = in.b >> 1;
            const Val& key = fp.consts[static_cast<std::size_t>(in.a)];
            // Needs its own variable: `a` receives the value read and would overwrite the object
            // that SetMember still needs.
            Val self;
            if (in.op == Op::IncName) {
                self = st[base];
                ok = GetName(v, self, key, a);
            } else {
                self = std::move(st.back());
                st.pop_back();
                ok = GetMember(v, self, key, a);
            }
            // Each step runs only if the one before succeeded, so a failed read or increment
            // writes nothing and its error is kept.
            ok = ok && Increment(v, a, delta, r) && SetMember(v, self, key, r);
            if (ok)
                st.push_back((in.b & 1) ? a : r);
            break;
        }
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
            // The left operand was pushed first, so the right one is on top. The result then
            // replaces the left operand in its slot.
            b = std::move(st.back());
            st.pop_back();
            ok = Arith(v, in.op, st.back(), b, r);
            if (ok)
                st.back() = r;
            break;
        case Op::Eq:
        case Op::Ne: {
            b = std::move(st.back());
            st.pop_back();
            bool eq = Equal(st.back(), b);
            st.back() = Val::Bool(in.op == Op::Eq ? eq : !eq);
            break;
        }
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            b = std::move(st.back());
            st.pop_back();
            bool res = false;
            ok = Compare(v, in.op, st.back(), b, res);
            if (ok)
                st.back() = Val::Bool(res);
            break;
        }
        case Op::Neg: {
            Val& x = st.back();
            if (x.Is(OT_INTEGER))
                x = Val::Int(Wrap(-static_cast<std::int64_t>(x.AsInt())));
            else if (x.Is(OT_FLOAT))
                x = Val::Float(-x.AsFloat());
            else {
                RaiseError(v, std::string("cannot negate a ") + TypeName(x.Type()));
                ok = false;
            }
            break;
        }
        case Op::Not: st.back() = Val::Bool(!st.back().Truthy()); break;
        case Op::TypeOf: st.back() = NewString(TypeName(st.back().Type())); break;
        case Op::Jmp:
        case Op::JmpIfFalse:
        case Op::AndJmp:
        case Op::OrJmp: {
            bool jump = true;
            if (in.op == Op::JmpIfFalse) {
                jump = !st.back().Truthy();
                st.pop_back();
            } else if (in.op != Op::Jmp) {
                // Short circuit: AndJmp jumps on a false value and OrJmp on a true one, leaving it
                // as the result of the whole expression. Otherwise it is popped and the right
                // operand takes its place.
                jump = st.back().Truthy() == (in.op == Op::OrJmp);
                if (!jump)
                    st.pop_back();
            }
            if (jump) {
                next = static_cast<std::size_t>(in.a);
                // Only jumps that do not go forward cost budget, as a loop needs at least one per
                // round. A budget of 3 allows three of them and the fourth fails. The counter
                // belongs to the VM, so nested calls draw on the same budget.
                if (next <= pc && --v->loopBudget < 0) {
                    RaiseError(v, "the loop ran too long");
                    ok = false;
                }
            }
            break;
        }
        case Op::Return:
            result = std::move(st.back());
            goto done;
        case Op::ReturnNull:
            result = Val();
            goto done;
        }
        // Leaves the loop with `pc` still on the failing instruction, which the line lookup below
        // depends on.
        if (!ok)
            break;
        pc = next;
    }
done:
    if (!ok && !v->errorPlaced) {
        std::size_t line = pc < fp.lines.size() ? static_cast<std::size_t>(fp.lines[pc]) : 0;
        v->error = fp.source + ":" + std::to_string(line) + ": " + v->error;
        v->errorPlaced = true;
    }
    // Drops `this`, the locals and leftover temporaries, so a failure in the middle of an
    // expression leaves nothing behind.
    st.resize(base);
    --v->depth;
    return ok;
}

} // namespace

} // namespace sqvm
