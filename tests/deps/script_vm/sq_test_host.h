// Test host of the script VM: program objects reflected into scripts the way the game's binding
// does it, using only the embedding calls (class in the root table with a type tag, native `_get`
// and `_set` metamethods with parameter masks, one native closure per method carrying its index
// as a free variable, instances whose user pointer is the object).
#ifndef ZZ_TESTS_DEPS_SCRIPT_VM_SQ_TEST_HOST_H
#define ZZ_TESTS_DEPS_SCRIPT_VM_SQ_TEST_HOST_H

#include "deps/script_vm/squirrel.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace sqtest {

struct HostObject;
using HostValue = std::variant<SQInteger, SQFloat, bool, std::string, HostObject*>;

// A program object: named properties and a log of the methods scripts called.
struct HostObject {
    std::map<std::string, HostValue> props;
    std::vector<std::string> log;
    HSQOBJECT self{};    // its script instance (referenced)
};

// What a script gets back, read from the stack.
struct ScriptValue {
    SQObjectType type = OT_NULL;
    SQInteger i = 0;
    SQFloat f = 0;
    bool b = false;
    std::string s;
};

class ScriptHost {
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    HSQUIRRELVM vm() const { return v_; }
    // A new object with a script instance of the host class.
    HostObject& NewObject();

    // Compiles `text` (source name "cSQScript::Create") into a referenced closure; false on error.
    bool Compile(const std::string& text, HSQOBJECT& closure, std::string& error);
    // Runs a compiled closure with `self` as `this` (null: the root table); the stack is restored.
    bool Run(const HSQOBJECT& closure, HostObject* self, ScriptValue& result, std::string& error);
    // Compiles and runs in one go; `compiled` tells which step failed.
    bool CompileAndRun(const std::string& text, HostObject* self, ScriptValue& result, std::string& error,
                       bool& compiled);

    static std::string LastError(HSQUIRRELVM v);
    static ScriptValue Read(HSQUIRRELVM v, SQInteger idx);

    static int typeTag; // address used as the class's type tag

private:
    HSQUIRRELVM v_;
    HSQOBJECT class_{};
    std::vector<HostObject*> objects_;
};

} // namespace sqtest

#endif
