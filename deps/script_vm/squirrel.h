/*
 * Embedding interface of the script VM.
 *
 * A small virtual machine for the script snippets of GUI configuration files. It offers the
 * Squirrel-style C embedding calls that the game uses and nothing more: a value stack with frames,
 * tables, classes with type tags, instances carrying a user pointer, native closures with free
 * variables and parameter checks, compiled script closures, and reference-counted handles.
 *
 * Scripts get no standard library and no I/O: they can only read and call what the host put into
 * their reach (the `this` object, its class slots and `_get`/`_set` metamethods, and the root table).
 *
 * Script integers are 32-bit, script floats are 32-bit.
 */
#ifndef ZZ_DEPS_SCRIPT_VM_SQUIRREL_H
#define ZZ_DEPS_SCRIPT_VM_SQUIRREL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int SQInteger;
typedef unsigned int SQUnsignedInteger;
typedef float SQFloat;
typedef unsigned int SQBool;
typedef char SQChar;
typedef void* SQUserPointer;
typedef SQInteger SQRESULT;

#define SQTrue 1
#define SQFalse 0

#define SQ_OK 0
#define SQ_ERROR (-1)
#define SQ_SUCCEEDED(res) ((res) >= 0)
#define SQ_FAILED(res) ((res) < 0)

/* Parameter count for sq_setparamscheck: the count must equal the number of type groups of the mask. */
#define SQ_MATCHTYPEMASKSTRING (-99999)

/* Object types. Each is one bit, so that parameter masks are unions of types. */
typedef enum tagSQObjectType {
    OT_NULL = 0x0001,
    OT_INTEGER = 0x0002,
    OT_FLOAT = 0x0004,
    OT_BOOL = 0x0008,
    OT_STRING = 0x0010,
    OT_TABLE = 0x0020,
    OT_USERDATA = 0x0080,
    OT_CLOSURE = 0x0100,
    OT_NATIVECLOSURE = 0x0200,
    OT_CLASS = 0x0400,
    OT_INSTANCE = 0x0800
} SQObjectType;

struct SQVM;
typedef struct SQVM* HSQUIRRELVM;

/* Heap objects of the VM (strings, tables, classes, instances, closures, user data). Opaque. */
struct SQRefCounted;

typedef union tagSQObjectValue {
    struct SQRefCounted* pRefCounted; /* every heap object */
    SQInteger nInteger;               /* OT_INTEGER, and OT_BOOL as 0 or 1 */
    SQFloat fFloat;                   /* OT_FLOAT */
    SQUserPointer pUserPointer;
} SQObjectValue;

/* An object handle: a type and a value. It holds no reference unless given one with sq_addref. */
typedef struct tagSQObject {
    SQObjectType _type;
    SQObjectValue _unVal;
} SQObject;
typedef SQObject HSQOBJECT;

typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar*, ...);

/*
 * Stack indexes: a positive index counts from the base of the current frame (1 is the first
 * value; inside a native function 1 is `this`), a negative one from the top (-1 is the top).
 * An index outside the current frame refers to nothing: reads fail, changes are ignored.
 */

/* VM */
HSQUIRRELVM sq_open(SQInteger initialstacksize);
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc);

/* stack */
SQInteger sq_gettop(HSQUIRRELVM v);
void sq_settop(HSQUIRRELVM v, SQInteger newtop);
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
void sq_poptop(HSQUIRRELVM v);
void sq_remove(HSQUIRRELVM v, SQInteger idx);
void sq_pushroottable(HSQUIRRELVM v);

/* push */
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len); /* len < 0: up to the terminator */
void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
void sq_pushbool(HSQUIRRELVM v, SQBool b);
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj);

/* read */
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx); /* OT_NULL for an index outside the frame */
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i); /* integers and floats */
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f);     /* floats and integers */
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b);       /* bools only */
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c);

/* compile: pushes a closure whose only parameter is `this`; on error pushes nothing */
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror);

/* errors: pushes the last error (a string, or null when none occurred yet) */
void sq_getlasterror(HSQUIRRELVM v);
/* For native functions: sets the text of the script error the function raises and returns SQ_ERROR,
   which the function returns in turn. */
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err);

/* call: the callee lies below `params` values (the first is `this`); they are popped, the callee stays */
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);

/* classes and slots */
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase);
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag);
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag);
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);

/* native closures and user data */
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size);
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask);

/* instances */
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p);
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag);

/* references */
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po);
void sq_addref(HSQUIRRELVM v, HSQOBJECT* po);
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po);
void sq_resetobject(HSQOBJECT* po);

/* Closes the VM and frees everything it holds. The game keeps its VM for the whole run and never
   calls this; tests and tools do. */
void sq_close(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
