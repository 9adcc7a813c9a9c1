// The embedding calls of the script VM.
#include "deps/script_vm/sqvm_internal.h"

#include <algorithm>
#include <cstring>

using sqvm::Val;

namespace {

constexpr std::int64_t kMaxStackSlots = 1 << 20; // sq_settop beyond this is refused

// Absolute stack position of an index of the current frame, or -1 when it lies outside the frame.
std::int64_t Abs(HSQUIRRELVM v, SQInteger idx)
{
    // With stackbase 3 and seven slots in the stack, 1 and -4 both give 3, and 4 and -1 both give
    // 6; 5 and -5 fall outside the frame. Index 0 is never valid. The sums are done in 64 bits so
    // that an extreme index cannot overflow.
    auto top = static_cast<std::int64_t>(v->stack.size());
    auto base = static_cast<std::int64_t>(v->stackbase);
    std::int64_t a;
    if (idx > 0)
        a = base + idx - 1;
    else if (idx < 0)
        a = top + idx;
    else
        return -1;
    return (a >= base && a < top) ? a : -1;
}

// The pointer leads into the stack's own storage and goes stale with the next push or pop. Callers
// that change the stack copy the value first.
const Val* At(HSQUIRRELVM v, SQInteger idx)
{
    std::int64_t a = v ? Abs(v, idx) : -1;
    return a < 0 ? nullptr : &v->stack[static_cast<std::size_t>(a)];
}

// The type check is what makes the cast valid, so T must be the object class that belongs to the
// given type.
template <class T> T* ObjAt(HSQUIRRELVM v, SQInteger idx, SQObjectType type)
{
    const Val* x = At(v, idx);
    return (x && x->Is(type)) ? static_cast<T*>(x->Ptr()) : nullptr;
}

// Records the message for sq_getlasterror only: unlike Report it does not call the error function,
// and unlike sq_throwerror it leaves v->error alone.
SQRESULT Fail(HSQUIRRELVM v, const char* msg)
{
    if (v)
        v->lasterror = sqvm::NewString(msg);
    return SQ_ERROR;
}

// Copies the VM's current error into lasterror even when raiseerror is off; the flag only decides
// whether the error function hears of it. v must not be null.
void Report(HSQUIRRELVM v, SQBool raiseerror)
{
    v->lasterror = sqvm::NewString(v->error);
    if (raiseerror && v->errorfn)
        v->errorfn(v, "%s\n", v->error.c_str());
}

// Relies on stackbase never exceeding the stack's size; the unsigned difference would wrap
// otherwise.
std::size_t FrameSize(HSQUIRRELVM v) { return v->stack.size() - v->stackbase; }

// Type bits of one parameter-mask letter; 0 for a letter that names no type.
unsigned MaskBits(char c)
{
    switch (c) {
    case 'o': return OT_NULL;
    case 'i': return OT_INTEGER;
    case 'f': return OT_FLOAT;
    case 'n': return OT_INTEGER | OT_FLOAT;
    case 's': return OT_STRING;
    case 't': return OT_TABLE;
    case 'u': return OT_USERDATA;
    case 'c': return OT_CLOSURE | OT_NATIVECLOSURE;
    case 'b': return OT_BOOL;
    case 'x': return OT_INSTANCE;
    case 'y': return OT_CLASS;
    case '.': return ~0u;
    // Arrays, generators, user pointers, threads and weak references do not exist here:
    // the letters are valid but match nothing.
    case 'a':
    case 'g':
    case 'p':
    case 'v':
    // The bit must not be 0, or ParseMask would take the letter for an unknown one and refuse the
    // whole mask.
    case 'r': return 1u << 30;
    default: return 0;
    }
}

// Yields one entry per parameter, with '|' merging the next letter into the previous entry: "xs|n"
// gives two entries, instance and then string, integer or float. An empty mask is valid and gives
// no entries. On failure out may be partly filled.
bool ParseMask(const char* mask, std::vector<unsigned>& out)
{
    bool join = false;
    for (const char* p = mask; *p; ++p) {
        if (*p == ' ')
            continue;
        if (*p == '|') {
            // Refuses a '|' with nothing before it, as in "|s", and a doubled one, as in "s||n".
            if (out.empty() || join)
                return false;
            join = true;
            continue;
        }
        unsigned bits = MaskBits(*p);
        if (bits == 0)
            return false;
        if (join)
            out.back() |= bits;
        else
            out.push_back(bits);
        join = false;
    }
    // A '|' still waiting for its letter, as in "s|", makes the mask invalid.
    return !join;
}

} // namespace

extern "C" {

HSQUIRRELVM sq_open(SQInteger initialstacksize)
{
    auto* v = new SQVM;
    // Only reserves room, at least 16 slots; the stack itself starts empty. The caller ends the VM
    // with sq_close.
    v->stack.reserve(static_cast<std::size_t>(initialstacksize > 16 ? initialstacksize : 16));
    v->root = Val(OT_TABLE, new sqvm::TableObj);
    v->keyGet = sqvm::NewString("_get");
    v->keySet = sqvm::NewString("_set");
    return v;
}

void sq_close(HSQUIRRELVM v)
{
    if (!v)
        return;
    // Values held only by the stack or by sq_addref are let go here, while the rest of the VM
    // still exists.
    v->stack.clear();
    v->refs.clear();
    delete v;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc)
{
    if (!v)
        return;
    v->printfn = printfunc;
    v->errorfn = errfunc;
}

SQInteger sq_gettop(HSQUIRRELVM v) { return v ? static_cast<SQInteger>(FrameSize(v)) : 0; }

void sq_settop(HSQUIRRELVM v, SQInteger newtop)
{
    if (!v || newtop < 0 || newtop > kMaxStackSlots)
        return;
    // Growing fills the new slots with null, shrinking drops values from the top. newtop counts
    // from stackbase, so the slots of outer frames stay untouched.
    v->stack.resize(v->stackbase + static_cast<std::size_t>(newtop));
}

void sq_pop(HSQUIRRELVM v, SQInteger n)
{
    if (!v || n <= 0)
        return;
    // Clamped to the frame: popping 5 from a frame of 2 removes 2 and leaves the caller's slots
    // below stackbase alone.
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), FrameSize(v));
    v->stack.resize(v->stack.size() - k);
}

void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }

void sq_remove(HSQUIRRELVM v, SQInteger idx)
{
    // The values above the removed slot move down by one, so positive indices to them shrink by
    // one. An index outside the frame changes nothing.
    std::int64_t a = v ? Abs(v, idx) : -1;
    if (a >= 0)
        v->stack.erase(v->stack.begin() + a);
}

void sq_pushroottable(HSQUIRRELVM v)
{
    if (v)
        v->stack.push_back(v->root);
}

void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len)
{
    if (!v)
        return;
    // A null pointer pushes the null value, not an empty string, so the stack still grows by one
    // slot.
    if (!s) {
        v->stack.emplace_back();
        return;
    }
    // A negative length means the text ends at its NUL; an explicit length may include NUL
    // characters.
    std::size_t n = len < 0 ? std::strlen(s) : static_cast<std::size_t>(len);
    v->stack.push_back(sqvm::NewString(std::string_view(s, n)));
}

void sq_pushinteger(HSQUIRRELVM v, SQInteger n)
{
    if (v)
        v->stack.push_back(Val::Int(n));
}

void sq_pushfloat(HSQUIRRELVM v, SQFloat f)
{
    if (v)
        v->stack.push_back(Val::Float(f));
}

void sq_pushbool(HSQUIRRELVM v, SQBool b)
{
    if (v)
        v->stack.push_back(Val::Bool(b != 0));
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj)
{
    if (v)
        v->stack.push_back(Val(obj));
}

// An index outside the frame also answers OT_NULL and cannot be told from a real null here.
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx)
{
    const Val* x = At(v, idx);
    return x ? x->Type() : OT_NULL;
}

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i)
{
    const Val* x = At(v, idx);
    if (!x || !x->IsNumber() || !i)
        return SQ_ERROR;
    if (x->Is(OT_INTEGER)) {
        *i = x->AsInt();
        return SQ_OK;
    }
    // Floats truncate toward zero; out-of-range values saturate and NaN gives 0.
    SQFloat f = x->AsFloat();
    // NaN is the one value unequal to itself. The limits are tested before the cast, since
    // converting a float outside the integer range is undefined. The upper test uses 2147483648, a
    // power of two, because a float cannot hold 2147483647 exactly.
    if (!(f == f))
        *i = 0;
    else if (f >= 2147483648.0f)
        *i = 2147483647;
    else if (f <= -2147483648.0f)
        *i = static_cast<SQInteger>(-2147483647 - 1);
    else
        *i = static_cast<SQInteger>(f);
    return SQ_OK;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f)
{
    const Val* x = At(v, idx);
    if (!x || !x->IsNumber() || !f)
        return SQ_ERROR;
    *f = x->ToFloat();
    return SQ_OK;
}

// Strict: numbers and null are not turned into a bool but give an error, with *b left as it was.
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b)
{
    const Val* x = At(v, idx);
    if (!x || !x->Is(OT_BOOL) || !b)
        return SQ_ERROR;
    *b = x->AsBool() ? SQTrue : SQFalse;
    return SQ_OK;
}

// The text belongs to the string object and is not copied. The pointer holds only while something
// keeps that object alive, so copy the text before popping the last reference.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c)
{
    const Val* x = At(v, idx);
    if (!x || !x->Is(OT_STRING) || !c)
        return SQ_ERROR;
    *c = sqvm::StrOf(*x).c_str();
    return SQ_OK;
}

// Pushes the compiled closure without running it; sq_call does that. On failure nothing is pushed,
// and the message reaches lasterror through Report.
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror)
{
    if (!v)
        return SQ_ERROR;
    if (!s)
        s = "";
    std::size_t n = size < 0 ? std::strlen(s) : static_cast<std::size_t>(size);
    std::string source = sourcename ? std::string(sourcename) : std::string("unknown");
    if (source.size() > sqvm::kMaxSourceNameLength)
        source.resize(sqvm::kMaxSourceNameLength);
    std::string error;
    std::unique_ptr<sqvm::FuncProto> proto = sqvm::Compile(s, n, source, error);
    if (!proto) {
        sqvm::RaiseError(v, error);
        Report(v, raiseerror);
        return SQ_ERROR;
    }
    v->stack.push_back(Val(OT_CLOSURE, new sqvm::ClosureObj(std::move(proto))));
    return SQ_OK;
}

void sq_getlasterror(HSQUIRRELVM v)
{
    if (v)
        v->stack.push_back(v->lasterror);
}

// Always returns SQ_ERROR, so a native function can end with "return sq_throwerror(...)". The
// message goes to v->error, not yet to lasterror.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err)
{
    if (!v)
        return SQ_ERROR;
    v->error = err ? err : "";
    v->errorThrown = true;
    return SQ_ERROR;
}

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)
{
    if (!v)
        return SQ_ERROR;
    // The frame must hold the callee below its parameters, and at least one parameter is required.
    // With params 2 the frame needs three slots, and the callee is the third from the top.
    if (params < 1 || static_cast<std::size_t>(params) >= FrameSize(v)) {
        sqvm::RaiseError(v, "sq_call: the stack does not hold the callee and its parameters");
        Report(v, raiseerror);
        return SQ_ERROR;
    }
    std::size_t callee = v->stack.size() - static_cast<std::size_t>(params) - 1;
    // Only the outermost call refills the loop budget. Calls made from native code during a script
    // share what is left; refilling there would let nested calls loop without end.
    if (v->depth == 0)
        v->loopBudget = sqvm::kMaxLoopIterations;
    Val result;
    bool ok = sqvm::CallValue(v, callee, static_cast<int>(params), result, nullptr);
    if (!ok) {
        Report(v, raiseerror);
        return SQ_ERROR;
    }
    if (retval)
        v->stack.push_back(std::move(result));
    return SQ_OK;
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase)
{
    if (!v)
        return SQ_ERROR;
    Val base;
    if (hasbase) {
        const Val* b = At(v, -1);
        if (!b || !b->Is(OT_CLASS))
            return Fail(v, "the base of a class must be a class");
        // Copied before the pop, so the base class stays alive when the stack held its last
        // reference.
        base = *b;
        v->stack.pop_back();
    }
    auto* c = new sqvm::ClassObj;
    Val cls(OT_CLASS, c);
    if (!base.IsNull()) {
        // The derived class takes a copy of the members as they are now; what the base gets later
        // does not reach it. The type tag is not copied: sq_getinstanceup finds a base's tag
        // through the base link.
        c->members = static_cast<sqvm::ClassObj*>(base.Ptr())->members;
        c->base = base;
    }
    v->stack.push_back(std::move(cls));
    return SQ_OK;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)
{
    const Val* x = At(v, idx);
    if (x && x->Is(OT_CLASS)) {
        static_cast<sqvm::ClassObj*>(x->Ptr())->typetag = typetag;
        return SQ_OK;
    }
    if (x && x->Is(OT_USERDATA)) {
        static_cast<sqvm::UserDataObj*>(x->Ptr())->typetag = typetag;
        return SQ_OK;
    }
    return Fail(v, "only classes and user data carry a type tag");
}

// An instance answers with the tag of its own class; the bases are not searched as in
// sq_getinstanceup.
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag)
{
    const Val* x = At(v, idx);
    if (!x || !typetag)
        return SQ_ERROR;
    switch (x->Type()) {
    case OT_CLASS: *typetag = static_cast<sqvm::ClassObj*>(x->Ptr())->typetag; return SQ_OK;
    case OT_INSTANCE: *typetag = static_cast<sqvm::InstanceObj*>(x->Ptr())->Class()->typetag; return SQ_OK;
    case OT_USERDATA: *typetag = static_cast<sqvm::UserDataObj*>(x->Ptr())->typetag; return SQ_OK;
    default: return SQ_ERROR;
    }
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    if (!v)
        return SQ_ERROR;
    if (FrameSize(v) < 2)
        return Fail(v, "sq_newslot: the stack does not hold a key and a value");
    // The target is looked up while key and value are still on the stack, so an object right below
    // them is -3. It is copied because the pops below invalidate the pointer. From here on key and
    // value are consumed, even when the call fails.
    const Val* target = At(v, idx);
    Val self = target ? *target : Val();
    Val value = std::move(v->stack.back());
    v->stack.pop_back();
    Val key = std::move(v->stack.back());
    v->stack.pop_back();
    if (key.IsNull())
        return Fail(v, "null cannot be used as a key");
    if (self.Is(OT_TABLE)) {
        static_cast<sqvm::TableObj*>(self.Ptr())->slots[key] = value;
        return SQ_OK;
    }
    if (self.Is(OT_CLASS)) {
        auto* c = static_cast<sqvm::ClassObj*>(self.Ptr());
        auto it = c->members.find(key);
        // A member that already exists may be given a new value even in a locked class; only new
        // keys are refused.
        if (it != c->members.end()) {
            it->second = value;
            return SQ_OK;
        }
        if (c->locked)
            return Fail(v, "a class cannot get new members once it has instances");
        c->members.emplace(key, value);
        return SQ_OK;
    }
    return Fail(v, "sq_newslot: the target is not a table or a class");
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars)
{
    if (!v)
        return;
    auto* nc = new sqvm::NativeClosureObj;
    Val closure(OT_NATIVECLOSURE, nc);
    nc->fn = func;
    // Takes the free variables from the top and keeps their order: with a, b, c on the stack and
    // nfreevars 2, the closure gets b and c, and the stack ends as a, closure. A count larger than
    // the frame is cut down to it.
    std::size_t n = std::min<std::size_t>(nfreevars, FrameSize(v));
    std::size_t first = v->stack.size() - n;
    for (std::size_t i = first; i < v->stack.size(); ++i)
        nc->freevars.push_back(std::move(v->stack[i]));
    v->stack.resize(first);
    v->stack.push_back(std::move(closure));
}

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size)
{
    if (!v)
        return nullptr;
    auto* ud = new sqvm::UserDataObj(size);
    v->stack.push_back(Val(OT_USERDATA, ud));
    // The memory belongs to the user data object, so the pointer holds only as long as that object
    // is referenced from somewhere.
    return ud->mem.get();
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask)
{
    auto* nc = ObjAt<sqvm::NativeClosureObj>(v, -1, OT_NATIVECLOSURE);
    if (!nc)
        return Fail(v, "sq_setparamscheck: the top of the stack is not a native closure");
    // Parsed into a local list, so an invalid mask leaves the closure's earlier check as it was. A
    // null typemask clears the mask.
    std::vector<unsigned> mask;
    if (typemask && !ParseMask(typemask, mask))
        return Fail(v, "sq_setparamscheck: invalid type mask");
    // Takes the count from the mask's entries, not its letters: "xs|n" asks for 2 parameters.
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING)
        nparamscheck = static_cast<SQInteger>(mask.size());
    nc->nparamscheck = nparamscheck;
    nc->typemask = std::move(mask);
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx)
{
    const Val* x = At(v, idx);
    if (!x || !x->Is(OT_CLASS))
        return Fail(v, "sq_createinstance: the object is not a class");
    Val cls = *x;
    // From now on sq_newslot refuses new members for this class. No constructor is called here.
    static_cast<sqvm::ClassObj*>(cls.Ptr())->locked = true;
    v->stack.push_back(Val(OT_INSTANCE, new sqvm::InstanceObj(cls)));
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p)
{
    auto* inst = ObjAt<sqvm::InstanceObj>(v, idx, OT_INSTANCE);
    if (!inst)
        return Fail(v, "sq_setinstanceup: the object is not an instance");
    inst->up = p;
    return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag)
{
    auto* inst = ObjAt<sqvm::InstanceObj>(v, idx, OT_INSTANCE);
    if (!inst || !p)
        return SQ_ERROR;
    // Without a tag any instance is accepted. With one, an instance of a derived class also passes
    // for the tag of its base.
    if (typetag) {
        // The class or one of its bases must carry the tag.
        const sqvm::ClassObj* c = inst->Class();
        while (c && c->typetag != typetag)
            c = static_cast<const sqvm::ClassObj*>(c->base.Ptr());
        if (!c)
            return SQ_ERROR;
    }
    *p = inst->up;
    return SQ_OK;
}

// Hands out a raw handle without taking a reference. To keep the object beyond its time on the
// stack, call sq_addref before popping it. An index outside the frame gives a null object along
// with the error.
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po)
{
    const Val* x = At(v, idx);
    if (!po)
        return SQ_ERROR;
    if (!x) {
        sq_resetobject(po);
        return SQ_ERROR;
    }
    *po = x->Raw();
    return SQ_OK;
}

void sq_addref(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!v || !po || !sqvm::IsRefCounted(po->_type))
        return;
    // One entry per object, keyed by its address: the stored value keeps the object alive, and the
    // number counts the host's references. The first call creates the entry at 0 and raises it to
    // 1, the second makes it 2.
    auto [it, fresh] = v->refs.try_emplace(po->_unVal.pRefCounted, Val(*po), 0);
    ++it->second.second;
}

// SQTrue means the host holds no more references: a count of 2 gives SQFalse and then SQTrue. The
// object itself may live on if the stack or another object still refers to it.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!v || !po || !sqvm::IsRefCounted(po->_type))
        return SQTrue;
    auto it = v->refs.find(po->_unVal.pRefCounted);
    if (it == v->refs.end())
        return SQFalse; // never referenced through sq_addref: nothing to drop
    if (--it->second.second > 0)
        return SQFalse;
    // Erasing may delete the object, whose members may in turn be referenced: take the value out first.
    Val keep = std::move(it->second.first);
    v->refs.erase(it);
    return SQTrue;
}

// Only blanks the handle; a reference taken with sq_addref must be released before this, while the
// handle still names the object.
void sq_resetobject(HSQOBJECT* po)
{
    if (!po)
        return;
    po->_type = OT_NULL;
    po->_unVal.pRefCounted = nullptr;
}

} // extern "C"
