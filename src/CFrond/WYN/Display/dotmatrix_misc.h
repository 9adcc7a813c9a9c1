#pragma once
// What the dot-matrix display's pieces share: the dot values, the buffer
// geometry and the clamp of text positions, the two intrusive object lists of
// the device, the interface of the objects it advances every frame, the
// drawing rule of images and the log channel of the display's files.
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace Qv {
class Log;
class InputStream;
}

class DotMatrixImage;

// Dot values of the buffer and of images. The buffer only ever holds the
// first three; an image dot of dotTransparent leaves the buffer unchanged.
enum DotMatrixDot : Qv::u8 {
    dotBlack = 0,
    dotHalf = 1,
    dotFull = 2,
    dotTransparent = 3,
};

// The dot buffer: one byte per dot, row by row.
constexpr Qv::s32 dotMatrixWidth = 128;
constexpr Qv::s32 dotMatrixHeight = 32;
constexpr Qv::s32 dotMatrixBufferSize = dotMatrixWidth * dotMatrixHeight;

// A text position as the font lays it out and the device draws it: held
// within -0x7FFFFFFF to 0x7FFFFFFF.
inline Qv::s32 dotMatrixClampToS32(Qv::s64 v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : Qv::s32(v);
}

// What both object lists hold: objects of the game allocator that only the
// list destroys.
class DmxNodeBase {
public:
    DmxNodeBase() = default;
    virtual ~DmxNodeBase();
    DmxNodeBase(const DmxNodeBase&) = delete;
    DmxNodeBase& operator=(const DmxNodeBase&) = delete;
};

// The objects that live until their device goes. Nodes are pushed at the
// head (the list runs newest first); the list is a single head pointer.
class DmxSafeDump {
public:
    class Node : public DmxNodeBase {
    public:
        Node* next = nullptr;
    };

    void addNode(Node& node);
    // Destroys every node, newest first, and gives its memory back to the
    // game allocator; the list is empty afterwards.
    void liquidateNodes();

    Node* head = nullptr;
};

// The doubly linked list of the device's movies (playing and stopped).
class DmxProcessDump {
public:
    class Node : public DmxNodeBase {
    public:
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    // Pushes the node at the head.
    void addNode(Node& node);
    // Unlinks the node (which must be in this list) and clears its links.
    void remNode(Node& node);
    // As DmxSafeDump::liquidateNodes.
    void liquidateNodes();

    Node* head = nullptr;
};

// An object the device advances every frame while it is in the playing list.
class DmxProcessable : public DmxProcessDump::Node {
public:
    // dt: the frame's time in seconds.
    virtual void update(float dt) = 0;
};

// Draws the image with its top-left dot at (x, y) into a dot buffer of the
// display's geometry, limited to the clip rectangle and the screen. Dots of
// value 3 leave the buffer as it was. byteWise takes four dots of a byte at
// a time where it can; the result is the same as dot by dot.
void drawDotMatrixImage(Qv::u8* buffer, const DotMatrixImage& image, Qv::s32 x, Qv::s32 y, Qv::s32 clipX,
                        Qv::s32 clipY, Qv::s32 clipWidth, Qv::s32 clipHeight, bool byteWise = true);

// Reads a display file (font, movie) from table data without must-succeed
// reads: the first short read or damaged value is logged once with the
// file's name, and every read after it fails, so a loader keeps what it had
// read whole.
class DotMatrixFileReader {
public:
    DotMatrixFileReader(Qv::InputStream& stream, const Qv::PureString& fileName);

    // An unsigned 16-bit little-endian value.
    bool readU16(Qv::s32& value);
    bool readBytes(void* destination, Qv::s64 count);
    // The bytes left in the file when its size is known, else a generous bound.
    Qv::s64 bytesLeft();
    // Logs "<file>: damaged: <what> <value>" (the first damage of the file
    // only) and gives false; reads fail from then on.
    bool damaged(const char* what, Qv::s64 value);
    // The same log line; reads go on (a count the file cannot hold, whose
    // whole records are still read).
    void noteDamage(const char* what, Qv::s64 value);
    bool isDamaged() const { return m_damaged; }

private:
    Qv::InputStream& m_stream;
    Qv::PureString m_fileName;
    bool m_damaged = false;
    bool m_logged = false;
};

// The channel of the display's files ("dotmatrix"): damaged files and
// refused names.
extern Qv::Log log_dotmatrix;
