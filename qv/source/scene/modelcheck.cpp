/*
 * Turns the counts and lengths that files give into checked s32 values, or ends in a fatal stop
 * whose message names the field. The model variants pass modelFile to the general functions, which
 * build the text in a fixed buffer, append the current file's name and stop. That name is a
 * per-thread pointer which ModelFileScope sets and puts back. A count or length is compared with
 * what is left behind the read position, so it must be checked before anything after it is read.
 */
#include "scene/modelcheck.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/syserror.h"

namespace Qv {
namespace Fp {

namespace {

// Without a known stream size one length may still not exceed this.
constexpr s64 unknownSizeBound = s64(1) << 28;

// The array size N + 1 leaves room for the terminating zero even when the text fills its buffer: N
// = 512 needs 513 chars.
template<s32 N>
void toCString(const EmbeddedString<N> &text, char (&message)[N + 1])
{
    std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
    message[text.length()] = '\0';
}

template<s32 N>
[[noreturn]] void stopWith(const EmbeddedString<N> &text)
{
    char message[N + 1];
    toCString(text, message);
    fatalStop(message);
}

const char modelFile[] = "model file";

// The name of the model file this thread reads (null: none known).
thread_local const PureString *currentModelFile = nullptr;

// A message about the model file that this thread reads ends with its
// name: "model file: <what> (<name>)".
template<s32 N>
void nameModelFile(const char *file, EmbeddedString<N> &text)
{
    // This compares addresses, not text: a caller must pass the modelFile array itself, and a
    // separate string with the same words gets no name added.
    if (file == modelFile && currentModelFile) {
        // The text is an argument of its own new version, so the result is built in a second
        // buffer and then copied back.
        EmbeddedString<N> named;
        named.format("%n (%n)", text, *currentModelFile);
        text.set(named.view());
    }
}

} // namespace

ModelFileScope::ModelFileScope(const PureString &name, InputStream *stream) : m_previous(currentModelFile)
{
    currentModelFile = &name;
    // A stream that has a name keeps it; m_namedStream then stays null and the destructor leaves
    // that name alone.
    if (stream && stream->getName()[0] == '\0' && name.length() > 0) {
        stream->setName(name.chars(), name.length());
        m_namedStream = stream;
    }
}

ModelFileScope::~ModelFileScope()
{
    // Scopes nest through m_previous, so they must end in reverse order on the thread that opened
    // them. A stream named here must still exist at this point.
    currentModelFile = m_previous;
    if (m_namedStream)
        m_namedStream->setName(nullptr, 0);
}

PureString modelFileBeingRead() { return currentModelFile ? *currentModelFile : PureString(); }

void stopWithMessage(const PureString &message)
{
    EmbeddedString<1023> text(message);
    // While a model file is read, the message names it.
    nameModelFile(modelFile, text);
    stopWith(text);
}

void stopOnFile(const char *file, const PureString &what)
{
    EmbeddedString<512> text;
    text.format("%n: %n", file, what);
    nameModelFile(file, text);
    stopWith(text);
}

void stopOnModelFile(const char *what) { stopOnFile(modelFile, what); }

void stopOnUnknownType(const char *what, u32 id, const char *root)
{
    EmbeddedString<512> text;
    text.format("%n: %n: type id %n is not registered below %n", modelFile, what, id, root);
    nameModelFile(modelFile, text);
    stopWith(text);
}

void stopOnModelFileValue(const char *what, u64 value, u64 limit)
{
    EmbeddedString<512> text;
    // With limit 0 no index is valid and limit - 1 would wrap to the largest u64, so this case has
    // its own wording.
    if (limit == 0)
        text.format("%n: %n %n refers to an empty table", modelFile, what, value);
    else
        text.format("%n: %n %n is outside 0 to %n", modelFile, what, value, limit - 1);
    nameModelFile(modelFile, text);
    stopWith(text);
}

namespace {
bool knownBytesLeft(InputStream &stream, s64 &left)
{
    s64 size = 0;
    if (!stream.getSize(size))
        return false;
    // The nearer of the two ends counts: size 1000, area end 600 and position 580 leave 20 bytes.
    if (stream.getAreaEnd() < size)
        size = stream.getAreaEnd();
    left = size - stream.position();
    // checkLength casts the result to u64, where a negative number would become a huge bound.
    if (left < 0)
        left = 0;
    return true;
}
} // namespace

s64 modelBytesLeft(InputStream &stream)
{
    s64 left = 0;
    return knownBytesLeft(stream, left) ? left : unknownSizeBound;
}

s32 readCheckedCount(InputStream &stream, s32 minBytesEach, const char *file, const char *what)
{
    // The argument is read before checkCount measures the stream, so the count's own four bytes
    // are no longer among the bytes left.
    return checkCount(stream, stream.fread_u32(), minBytesEach, file, what);
}

s32 checkCount(InputStream &stream, u64 count, s32 minBytesEach, const char *file, const char *what)
{
    const s64 left = modelBytesLeft(stream);
    const s64 each = minBytesEach < 1 ? 1 : minBytesEach;
    // Dividing the bytes left avoids a product that could overflow: 10 bytes at 4 each give 2, so
    // a count of 2 passes and 3 stops. The first test keeps both casts lossless.
    if (count > 0x7FFFFFFFu || static_cast<s64>(count) > left / each) {
        EmbeddedString<512> text;
        text.format("%n: %n %n does not fit in the %n bytes left", file, what, count, left);
        nameModelFile(file, text);
        stopWith(text);
    }
    return static_cast<s32>(count);
}

s32 checkLength(InputStream &stream, u64 length, const char *file, const char *what)
{
    const s64 left = modelBytesLeft(stream);
    if (length > static_cast<u64>(left) || length > 0x7FFFFFFFu) {
        EmbeddedString<512> text;
        text.format("%n: %n %n does not fit in the %n bytes left", file, what, length, left);
        nameModelFile(file, text);
        stopWith(text);
    }
    return static_cast<s32>(length);
}

void skipCheckedBytes(InputStream &stream, s64 n, const char *file)
{
    if (n <= 0)
        return;
    // A block known to be too long stops before skip is called, because the size test stands first
    // in the condition.
    s64 left = 0;
    // Where the size is unknown the reads after the skip find the end.
    if ((knownBytesLeft(stream, left) && n > left) || !stream.skip(n)) {
        EmbeddedString<512> text;
        text.format("%n: a block runs past the end of the data", file);
        nameModelFile(file, text);
        char message[513];
        toCString(text, message);
        stream.failMustSucceed(message);
    }
}

s32 readModelCount(InputStream &stream, s32 minBytesEach, const char *what)
{
    return readCheckedCount(stream, minBytesEach, modelFile, what);
}

s32 checkModelCount(InputStream &stream, u64 count, s32 minBytesEach, const char *what)
{
    return checkCount(stream, count, minBytesEach, modelFile, what);
}

s32 checkModelLength(InputStream &stream, u64 length, const char *what)
{
    return checkLength(stream, length, modelFile, what);
}

void skipModelBytes(InputStream &stream, s64 n) { skipCheckedBytes(stream, n, modelFile); }

} // namespace Fp
} // namespace Qv
