#pragma once
// The checks that stand between numbers read from a model file and the
// memory they address. Every index into a load-time table and every count or
// byte length that decides an allocation or a skip goes through one of these;
// a value out of range is the orderly fatal stop with a message that names
// the field, never a read or write out of bounds.
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/typeinfo.h"

namespace Qv {

class InputStream;

namespace Fp {

// While it lives, the stops below name the model file that this thread
// reads ("model file: ... (<name>)"); the name must outlive the scope. A
// stream without a name of its own (one over memory, say) carries the name
// meanwhile, so that its short reads name the file as well.
class ModelFileScope
{
public:
    explicit ModelFileScope(const PureString &name, InputStream *stream = nullptr);
    ~ModelFileScope();
    ModelFileScope(const ModelFileScope &) = delete;
    ModelFileScope &operator=(const ModelFileScope &) = delete;

private:
    const PureString *m_previous;
    InputStream *m_namedStream = nullptr;
};

// The name of the model file this thread reads (empty outside a scope).
PureString modelFileBeingRead();

// Stops with "model file: <what>".
[[noreturn]] void stopOnModelFile(const char* what);
// Stops with "model file: <what> <value> is outside 0 to <limit - 1>".
[[noreturn]] void stopOnModelFileValue(const char* what, u64 value, u64 limit);

// Stops with "model file: <what>: type id <id> is not registered below <root>".
[[noreturn]] void stopOnUnknownType(const char *what, u32 id, const char *root);

// The creator of the kind that a file names by id below the root record of the
// reading position, replacement ids followed. An id that is not registered
// there is the fatal stop.
template<class Creator>
Creator &findCreatorBelow(const TypeInfo_WithCreatorRoot<Creator> &root, u32 id, const char *what)
{
    if (id == 0 || !root.find(id))
        stopOnUnknownType(what, id, root.getName());
    return root.findCreator(id);
}

// The index when it is below count; otherwise the fatal stop.
inline s32 checkModelIndex(u32 index, s32 count, const char* what)
{
    if (count < 0 || index >= static_cast<u32>(count))
        stopOnModelFileValue(what, index, count < 0 ? 0u : static_cast<u64>(count));
    return static_cast<s32>(index);
}

// The bytes left in the stream when its size is known, else a generous bound
// that still keeps one allocation within reason.
s64 modelBytesLeft(InputStream& stream);

// Reads a u32 count of entries that each take at least minBytesEach bytes in
// the file; a count that the rest of the stream cannot hold stops.
s32 readModelCount(InputStream& stream, s32 minBytesEach, const char* what);

// The same check of a count already read (a big-endian field, say).
s32 checkModelCount(InputStream& stream, u64 count, s32 minBytesEach, const char* what);

// Checks a byte length read from the file against the rest of the stream.
s32 checkModelLength(InputStream& stream, u64 length, const char* what);

// Skips n bytes (also blocks larger than the stream's buffer); a stream that
// ends first is the fatal stop of a short read.
void skipModelBytes(InputStream& stream, s64 n);

// The same checks for the engine's other files: file names the file in the
// messages ("model file", "animation file walk.qva").
[[noreturn]] void stopOnFile(const char* file, const PureString& what);
// The fatal stop with a message made elsewhere (cut at 1023 bytes), naming
// the model file when this thread reads one.
[[noreturn]] void stopWithMessage(const PureString& message);
s32 readCheckedCount(InputStream& stream, s32 minBytesEach, const char* file, const char* what);
s32 checkCount(InputStream& stream, u64 count, s32 minBytesEach, const char* file, const char* what);
s32 checkLength(InputStream& stream, u64 length, const char* file, const char* what);
void skipCheckedBytes(InputStream& stream, s64 n, const char* file);

} // namespace Fp
} // namespace Qv
