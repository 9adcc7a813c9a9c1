// The text form of animations and the animgen command line.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "animwriter.h"
#include "scene/animationchannel.h"
#include "scene/animationcomposites.h"
#include "scene/animationtracks.h"
#include "textdescription.h"

namespace AnimTool {

namespace {

// Turns a line-based description of an animation into an AnimationDescription and, for the animgen
// command line, saves the result as a file. animgenMain reads the input and passes its text to
// parseAnimationText, which splits it into items and feeds them one by one to a Parser. A 'node'
// line opens a pending channel, the lines after it fill that channel or its last sub-channel, and
// the next 'node' line or the final finish() turns it into the node's binary record. That delay
// means finish() has to follow the last line, or the last node stays without a record. Errors stop
// the parse at once and carry the line number set before each item.
const char kUsage[] =
    "Usage: animgen INPUT.txt OUTPUT\n"
    "\n"
    "Writes the animation file (engine container type 64) that INPUT describes.\n"
    "One item per line; '#' starts a comment; names contain no spaces.\n"
    "\n"
    "  version N          file version (default 7; before 7 the file has no rate)\n"
    "  length L           length in key-time units\n"
    "  rate R             key-time units per second (default 30)\n"
    "  loop | once        play looping or once (default once)\n"
    "  clip NAME START END\n"
    "                     a named range in key time (names of at most 24 bytes)\n"
    "  node TARGET PARAMETER KIND\n"
    "                     a channel. TARGET is one of\n"
    "                       index N           the model's animation target number N\n"
    "                       space NAME        every scene node called NAME\n"
    "                       material NAME     every effect material called NAME\n"
    "                       emitter NAME      every particle emitter called NAME\n"
    "                       category C NAME   category C (decimal or 0x hex), NAME\n"
    "                     PARAMETER is what of the target the channel drives (scene\n"
    "                     nodes: 0, 1, 2 translation x, y, z; 16 visibility).\n"
    "\n"
    "KIND, and the lines that follow the node line:\n"
    "  linear-float, list-float  key TIME VALUE\n"
    "  tcb-float                 key TIME VALUE [TENSION CONTINUITY BIAS EASEIN EASEOUT]\n"
    "  bezier-float              segment T0 T1 T2 T3 C0 C1 C2 C3 (power form)\n"
    "  constant-float            value V\n"
    "  noise-float               noise SEED FREQUENCY STRENGTH BASE ROUGHNESS [fractal]\n"
    "  linear-point              key TIME X Y Z\n"
    "  tcb-point                 key TIME X Y Z [TENSION CONTINUITY BIAS EASEIN EASEOUT]\n"
    "  bezier-point              segment and 24 numbers: the x, y and z segments\n"
    "  list-bool                 key TIME on|off (or 1|0, true|false)\n"
    "  slerp-rotation, lerp-rotation\n"
    "                            key TIME X Y Z W (a quaternion)\n"
    "  tq                        key TIME TX TY TZ QX QY QZ QW (translation, rotation)\n"
    "  tqs                       key TIME TX TY TZ QX QY QZ QW SX SY SZ (and scale)\n"
    "  packed-rotation, packed-tq, packed-tqs\n"
    "                            the keys of lerp-rotation, tq and tqs, stored as\n"
    "                            16-bit delta-coded keys; optional lines:\n"
    "                              timescale S  quantised time units per key-time\n"
    "                                           unit (default 1)\n"
    "                              offset X Y Z (packed-rotation) a constant translation\n"
    "                              scale X Y Z  (packed-rotation, packed-tq) a constant\n"
    "                                           scale\n"
    "  constant-transform        any of: translation X Y Z, rotation X Y Z W, scale X Y Z\n"
    "  matrix3x4                 key TIME and 12 numbers: rows 0 to 2, then translation\n"
    "  channel3                  three 'sub KIND' lines (x, y, z), each followed by\n"
    "                            the lines of its kind; 'sub none' leaves one out\n"
    "  euler                     'order N' (0 to 11: xyx xyz xzx xzy yxy yxz yzx yzy\n"
    "                            zxy zxz zyx zyz) and three 'sub KIND' lines of float\n"
    "                            kinds (the angles in radians)\n"
    "  transform                 two 'sub KIND' lines (position, then rotation)\n"
    "  none                      no channel; nothing follows\n"
    "Keyed kinds need at least one key (or segment), in increasing time. Sub-channels\n"
    "are not composites themselves.\n"
    "\n"
    "Exit status: 0 done, 1 bad input (INPUT:LINE: what is wrong) or a file that\n"
    "cannot be read or written, 2 bad usage.\n";

// Splits the target numbers in two: 'index' accepts 0 to 0xFFFFF, 'category' accepts 0x100000 and
// up. The ranges do not overlap, so the number alone tells which form was used.
constexpr s32 firstCategory = 0x100000;
// The words space, material and emitter are shorthands for these three values: 'node space Arm 0
// linear-float' gives the same target and name as 'node category 0x200000 Arm 0 linear-float'.
constexpr s32 categorySpace = 0x200000;
constexpr s32 categoryMaterial = 0x201000;
constexpr s32 categoryEmitter = 0x202000;

// Ties a kind word of the text form to the type id that is stored in the node and that buildRecord
// switches on.
struct Kind {
    const char* name;
    u32 typeId;
};
// Searched in order for both 'node' and 'sub' lines. Id 0 marks an absent channel, so a lookup
// cannot use 0 for "not found". A new kind also needs a branch in trackLine or channelLine for its
// lines, one in buildRecord for its record, and an entry in kUsage, which is kept by hand.
const Kind kinds[] = {
    {"none", 0},
    {"linear-float", Qv::kTypeAnimationChannel_float_Linear_float},
    {"bezier-float", Qv::kTypeAnimationChannel_float_Bezier_float},
    {"tcb-float", Qv::kTypeAnimationChannel_float_MaxTcb_float},
    {"constant-float", Qv::kTypeAnimationChannel_float_Constant_float},
    {"list-float", Qv::kTypeAnimationChannel_float_List_float},
    {"noise-float", Qv::kTypeAnimationChannel_float_MaxNoise_float},
    {"linear-point", Qv::kTypeAnimationChannel_float_Linear_Point3_float},
    {"bezier-point", Qv::kTypeAnimationChannel_float_Bezier_Point3_float},
    {"tcb-point", Qv::kTypeAnimationChannel_float_MaxTcb_Point3_float},
    {"list-bool", Qv::kTypeAnimationChannel_float_List_bool},
    {"slerp-rotation", Qv::kTypeAnimationChannel_float_Slerp_Quaternion_float},
    {"lerp-rotation", Qv::kTypeAnimationChannel_float_Lerp_Quaternion_float},
    {"packed-rotation", Qv::kTypeAnimationChannel_float_Lerp_Quaternion_float_A},
    {"tq", Qv::kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float},
    {"tqs", Qv::kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float},
    {"packed-tq", Qv::kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A},
    {"packed-tqs", Qv::kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A},
    {"constant-transform", Qv::kTypeAnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float},
    {"matrix3x4", Qv::kTypeAnimationChannel_float_Matrix3x4},
    {"channel3", Qv::kTypeAnimationChannel_float_Channel3},
    {"euler", Qv::kTypeAnimationChannel_float_IndependentEulerAngles3_float},
    {"transform", Qv::kTypeAnimationChannel_float_Transform},
};

// These kinds get their content from 'sub' lines. They are refused as sub-channels, which keeps
// the nesting one level deep.
bool isComposite(const std::string& kind) { return kind == "channel3" || kind == "euler" || kind == "transform"; }

// Decides what an euler node accepts as an angle. 'none' is not in the list, so an euler node
// refuses 'sub none' while channel3 and transform take it.
bool isFloatKind(const std::string& kind)
{
    return kind == "linear-float" || kind == "bezier-float" || kind == "tcb-float" || kind == "constant-float" ||
           kind == "list-float" || kind == "noise-float";
}

bool parseFloat(const std::string& word, float& value)
{
    // strtof would leave end at the terminator of an empty word, and the test below would then
    // take it as 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    // The whole word has to be used up, so '1.5x' fails. isfinite refuses 'inf' and 'nan', which
    // strtof itself accepts. The output may have been overwritten even when the result is false.
    return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

// A whole number in [low, high], decimal or 0x hex.
bool parseInteger(const std::string& word, long long low, long long high, long long& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: '16' and '0x10' both give 16, and '010' gives 8. A
    // number too large for long long sets errno and is refused by the next line.
    value = std::strtoll(word.c_str(), &end, 0);
    return end && *end == '\0' && errno == 0 && value >= low && value <= high;
}

bool parseBool(const std::string& word, bool& value)
{
    // The words are matched exactly, so 'On' is refused, and value is left as it was when no word
    // matches.
    if (word == "on" || word == "1" || word == "true")
        value = true;
    else if (word == "off" || word == "0" || word == "false")
        value = false;
    else
        return false;
    return true;
}

// Reads the words from..from+n-1 as floats.
bool parseFloats(const std::vector<std::string>& words, size_t from, size_t n, float* out)
{
    // This guards the indexing below but lets longer lines through, so callers compare the exact
    // word count themselves. When a later word is bad, the floats before it have already been
    // written to out.
    if (words.size() < from + n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!parseFloat(words[from + i], out[i]))
            return false;
    return true;
}

// The channel of the node being read: its kind and what its lines gave.
struct PendingChannel {
    // One struct serves all kinds, and only the members that belong to kind are filled. Id 0 is
    // the kind 'none'.
    u32 typeId = 0;
    std::string kind;
    // One entry per accepted key or segment line, in step with the key vector of the kind. It
    // serves the order check and is handed to packedKeysProblem for the packed kinds.
    std::vector<float> times;
    std::vector<FloatKey> floatKeys;
    std::vector<TcbFloatKey> tcbFloatKeys;
    std::vector<PointKey> pointKeys;
    std::vector<TcbPointKey> tcbPointKeys;
    std::vector<BoolKey> boolKeys;
    // A bezier-float line adds one segment, a bezier-point line three in a row (x, y, z), so there
    // the vector is three times as long as times.
    std::vector<BezierSegment> segments;
    // Optional so that a missing line can be told from a value of 0, and a second line can be
    // refused.
    std::optional<float> constant;
    std::optional<NoiseParameters> noise;
    std::vector<RotationKey> rotationKeys;
    std::vector<TransformKey> transformKeys;
    std::vector<MatrixKey> matrixKeys;
    // Packed tracks and the constant transform.
    float timeScale = 1.0f;
    // Unset means that the text gave no such line. Only packed kinds fill offset and this scale;
    // the scale of a constant-transform goes into constantValue.
    std::optional<std::array<float, 3>> offset;
    std::optional<std::array<float, 3>> scale;
    // Bit mask of the parts given: 1 translation, 2 rotation, 4 scale. A translation and a scale
    // line together give 5.
    u32 constantParts = 0;
    TransformKey constantValue;
    // Composites.
    std::optional<u32> order;
    // Filled by 'sub' lines only, up to two for a transform and three for channel3 and euler. The
    // entries have no subs themselves.
    std::vector<PendingChannel> subs;
};

// Keeps the state between lines: at most one node is open, and while it is open m_pending holds
// its channel and the last entry of m_animation.nodes is that node. The methods return false after
// storing a message, and parsing stops there, so half-filled state is not cleaned up.
class Parser {
public:
    // Both arguments are held by reference and have to outlive the parser.
    Parser(AnimationDescription& animation, std::string& error) : m_animation(animation), m_error(error) {}

    // Takes the words of one item, the item's own name first; w must not be empty. Items about the
    // whole animation are stored directly and leave an open node open, so they may also stand
    // between its keys.
    bool line(const std::vector<std::string>& w)
    {
        const std::string& item = w[0];
        if (item == "version")
            return one(w) && integer(w[1], 1, 0xFFFFFFFFll, m_animation.version, "version");
        if (item == "length")
            return one(w) && number(w[1], m_animation.length, "length");
        if (item == "rate")
            return one(w) && number(w[1], m_animation.rate, "rate");
        if (item == "loop" || item == "once") {
            if (w.size() != 1)
                return fail("'" + item + "' takes nothing more");
            // Only bit 0 changes. When both words occur in a text, the later one wins.
            m_animation.flags = (m_animation.flags & ~1u) | (item == "loop" ? 1u : 0u);
            return true;
        }
        if (item == "clip")
            return clip(w);
        if (item == "node")
            return node(w);
        if (item == "sub")
            return sub(w);
        // Whether the item fits the open channel is decided further down, because the answer
        // depends on the kind of that channel.
        if (item == "key" || item == "segment" || item == "value" || item == "noise" || item == "timescale" ||
            item == "offset" || item == "scale" || item == "translation" || item == "rotation" || item == "order")
            return channelLine(w);
        return fail("unknown item '" + item + "'");
    }

    // Writes the record of the last node.
    bool finish() { return finishNode(); }

    // To be called before each line() and before finish(), since fail() puts this number in front
    // of its message.
    void setLine(int line) { m_line = line; }

private:
    bool fail(const std::string& what)
    {
        // Gives for example "12: unknown item 'foo'"; animgenMain puts the input's name and a
        // colon in front. The result is false in every case, which lets callers write 'condition
        // || fail(...)'.
        m_error = std::to_string(m_line) + ": " + what;
        return false;
    }
    bool one(const std::vector<std::string>& w)
    {
        // Two words: the item itself and its value.
        return w.size() == 2 || fail("'" + w[0] + "' takes one value");
    }
    bool number(const std::string& word, float& value, const char* what)
    {
        return parseFloat(word, value) || fail(std::string("bad ") + what + " '" + word + "'");
    }
    template<class T>
    bool integer(const std::string& word, long long low, long long high, T& value, const char* what)
    {
        // Parsed as long long so that the full u32 range and the s32 targets pass through one
        // function. The cast loses nothing as long as the caller's limits fit T, and value is
        // untouched on failure.
        long long v = 0;
        if (!parseInteger(word, low, high, v))
            return fail(std::string("bad ") + what + " '" + word + "'");
        value = static_cast<T>(v);
        return true;
    }

    bool clip(const std::vector<std::string>& w)
    {
        if (w.size() != 4)
            return fail("'clip' takes a name, a start and an end");
        ClipDescription clip;
        clip.name = w[1];
        // size() counts bytes, so a name with multi-byte characters reaches the limit with fewer
        // than 24 characters.
        if (clip.name.size() > 24)
            return fail("clip name '" + clip.name + "' is longer than 24 bytes");
        if (!number(w[2], clip.start, "clip start") || !number(w[3], clip.end, "clip end"))
            return false;
        m_animation.clips.push_back(clip);
        return true;
    }

    bool node(const std::vector<std::string>& w)
    {
        // This must come first: it writes the record to the last entry of nodes and reads
        // m_pending, and both are replaced below. A fault in the previous node is therefore
        // reported with the number of this line, which is why those messages say "before this
        // line".
        if (!finishNode())
            return false;
        // Makes w[1] to w[3] readable; the exact count depends on the target form and is checked
        // further down.
        if (w.size() < 4)
            return fail("'node' takes a target, a parameter and a kind");
        NodeDescription node;
        // Position of the PARAMETER word, with KIND right after it. 'node index 5 0 tq' has 5
        // words, which is next + 2 with next = 3; the category form has one word more and uses
        // next = 4.
        size_t next = 3;
        const std::string& how = w[1];
        if (how == "index") {
            if (!integer(w[2], 0, firstCategory - 1, node.target, "target index"))
                return false;
        } else if (how == "space" || how == "material" || how == "emitter") {
            node.target = how == "space" ? categorySpace : (how == "material" ? categoryMaterial : categoryEmitter);
            // Setting the optional name is what separates a named target from an index, which
            // leaves it unset.
            node.name = w[2];
        } else if (how == "category") {
            if (w.size() < 5)
                return fail("'node category' takes a category, a name, a parameter and a kind");
            // The upper limit is the largest s32, the type of the target constants.
            if (!integer(w[2], firstCategory, 0x7FFFFFFFll, node.target, "category"))
                return false;
            node.name = w[3];
            next = 4;
        } else {
            return fail("unknown target '" + how + "' (index, space, material, emitter or category)");
        }
        if (node.name && node.name->size() > 254)
            return fail("target name is longer than 254 bytes");
        // Guarantees that w[next] and w[next + 1] exist and that nothing follows the kind.
        if (w.size() != next + 2)
            return fail("'node' takes a target, a parameter and a kind");
        if (!integer(w[next], 0, 0xFFFFFFFFll, node.parameter, "parameter"))
            return false;
        const std::string& kind = w[next + 1];
        // Drops the keys, subs and order of the previous node, so nothing of it leaks into this
        // one.
        m_pending = PendingChannel();
        // A separate flag is needed because 'none' is found with type id 0.
        bool known = false;
        for (const Kind& k : kinds)
            if (kind == k.name) {
                m_pending.typeId = k.typeId;
                known = true;
            }
        if (!known)
            return fail("unknown channel kind '" + kind + "'");
        m_pending.kind = kind;
        node.channelTypeId = m_pending.typeId;
        // The node is added without its channel record; finishNode fills that in once all of the
        // node's lines are read.
        m_animation.nodes.push_back(node);
        m_open = true;
        return true;
    }

    // The channel that item lines fill: the node's, or its last sub-channel.
    PendingChannel& current() { return m_pending.subs.empty() ? m_pending : m_pending.subs.back(); }

    bool sortedTime(float time)
    {
        PendingChannel& p = current();
        // Only a step back is refused, an equal time passes: 0, 0.5, 0.5 is accepted, 0.5, 0.2 is
        // not. The times are those of the current channel, so each sub-channel starts afresh.
        if (!p.times.empty() && time < p.times.back())
            return fail("keys must come in increasing time");
        p.times.push_back(time);
        return true;
    }

    bool sub(const std::vector<std::string>& w)
    {
        if (!m_open)
            return fail("'sub' before any node");
        if (!isComposite(m_pending.kind))
            return fail("'sub' belongs to channel3, euler and transform nodes only");
        if (w.size() != 2)
            return fail("'sub' takes a channel kind");
        // The limit also keeps the count within the three-element array that buildRecord fills.
        const size_t most = m_pending.kind == "transform" ? 2 : 3;
        if (m_pending.subs.size() == most)
            return fail("a " + m_pending.kind + " node takes " + std::to_string(most) + " sub-channels");
        PendingChannel p;
        p.kind = w[1];
        bool known = false;
        for (const Kind& k : kinds)
            if (p.kind == k.name) {
                p.typeId = k.typeId;
                known = true;
            }
        if (!known)
            return fail("unknown channel kind '" + p.kind + "'");
        // Without this, current() would have to look deeper than the last sub, and buildRecord
        // would recurse further than one level.
        if (isComposite(p.kind))
            return fail("a sub-channel cannot be a " + p.kind + " channel itself");
        if (m_pending.kind == "euler" && !isFloatKind(p.kind))
            return fail("euler angles are float channels, not " + p.kind);
        // From here on current() returns this entry. The sub-channels before it can no longer
        // receive lines, so each one's lines have to follow its own 'sub' line directly.
        m_pending.subs.push_back(p);
        return true;
    }

    bool triple(const std::vector<std::string>& w, std::optional<std::array<float, 3>>& value)
    {
        std::array<float, 3> v;
        // The value is assigned only after all three numbers are good. A repeated offset or scale
        // line replaces the earlier one.
        if (w.size() != 4 || !parseFloats(w, 1, 3, v.data()))
            return fail("'" + w[0] + "' takes X Y Z");
        value = v;
        return true;
    }

    // The lines of the rotation, transform-track, matrix and composite kinds.
    bool trackLine(const std::vector<std::string>& w, bool& handled)
    {
        PendingChannel& p = current();
        const std::string& kind = p.kind;
        const std::string& item = w[0];
        // True when kind starts with the prefix: rfind with position 0 can match only at the
        // start.
        const bool packed = kind.rfind("packed-", 0) == 0;
        const bool rotation = kind == "slerp-rotation" || kind == "lerp-rotation" || kind == "packed-rotation";
        const bool tq = kind == "tq" || kind == "packed-tq";
        const bool tqs = kind == "tqs" || kind == "packed-tqs";
        // Assumed true and reset at the end when no case took the line. The return value counts
        // only while handled is true; otherwise channelLine tries its own kinds.
        handled = true;
        // Sized for the longest line read here, a matrix key of TIME and 12 numbers.
        float v[13];
        if (item == "key" && (rotation || tq || tqs)) {
            // Numbers per key with the time included: 1 + 4 for a rotation, 1 + 3 + 4 for tq, 1 +
            // 3 + 4 + 3 = 11 for tqs. The line has one word more, the item itself.
            const size_t n = rotation ? 5 : (tq ? 8 : 11);
            if (w.size() != n + 1 || !parseFloats(w, 1, n, v))
                return fail(std::string("a ") + kind + " key is TIME " +
                            (rotation ? "X Y Z W" : (tq ? "TX TY TZ QX QY QZ QW" : "TX TY TZ QX QY QZ QW SX SY SZ")));
            if (rotation) {
                p.rotationKeys.push_back({v[0], v[1], v[2], v[3], v[4]});
            } else {
                TransformKey k;
                k.time = v[0];
                std::copy(v + 1, v + 4, k.translation);
                std::copy(v + 4, v + 8, k.rotation);
                // Keys of the tq kinds keep the scale that TransformKey starts with.
                if (tqs)
                    std::copy(v + 8, v + 11, k.scale);
                p.transformKeys.push_back(k);
            }
            // The key is stored before its time is checked. That does no harm, because a failure
            // ends the whole parse.
            return sortedTime(v[0]);
        }
        if (item == "key" && kind == "matrix3x4") {
            if (w.size() != 14 || !parseFloats(w, 1, 13, v))
                return fail("a matrix3x4 key is TIME and 12 numbers");
            MatrixKey k{v[0], {}};
            std::copy(v + 1, v + 13, k.m);
            p.matrixKeys.push_back(k);
            return sortedTime(v[0]);
        }
        if (item == "timescale" && packed) {
            if (!one(w) || !number(w[1], p.timeScale, "time scale"))
                return false;
            return p.timeScale > 0.0f || fail("the time scale must be positive");
        }
        // The keys of the other packed kinds carry a translation of their own. The next case
        // follows the same reasoning: only packed-tqs keys carry a scale.
        if (item == "offset" && kind == "packed-rotation")
            return triple(w, p.offset);
        if (item == "scale" && (kind == "packed-rotation" || kind == "packed-tq"))
            return triple(w, p.scale);
        if (kind == "constant-transform" && (item == "translation" || item == "rotation" || item == "scale")) {
            // The bit serves as the selector here and as the mark in constantParts, so a second
            // line for the same part is caught by one test.
            const u32 part = item == "translation" ? 1u : (item == "rotation" ? 2u : 4u);
            const size_t n = part == 2u ? 4 : 3;
            if (p.constantParts & part)
                return fail("a constant-transform channel has one " + item + " line");
            if (w.size() != n + 1 || !parseFloats(w, 1, n, v))
                return fail("'" + item + "' takes " + (n == 4 ? "X Y Z W" : "X Y Z"));
            std::copy(v, v + n,
                      part == 1u ? p.constantValue.translation
                                 : (part == 2u ? p.constantValue.rotation : p.constantValue.scale));
            p.constantParts |= part;
            return true;
        }
        handled = false;
        return true;
    }

    bool channelLine(const std::vector<std::string>& w)
    {
        // No channel exists before the first 'node' line, and m_pending would be an empty default.
        if (!m_open)
            return fail("'" + w[0] + "' before any node");
        const std::string& item = w[0];
        // The euler order belongs to the node, also after its sub lines.
        if (item == "order" && m_pending.kind == "euler") {
            if (m_pending.order)
                return fail("an euler channel has one order");
            u32 order = 0;
            if (!one(w) || !integer(w[1], 0, 11, order, "order"))
                return false;
            m_pending.order = order;
            return true;
        }
        bool handled = false;
        // The track kinds get the first try. An unhandled line has changed nothing, so it can be
        // examined again below.
        const bool ok = trackLine(w, handled);
        if (handled)
            return ok;
        PendingChannel& p = current();
        const std::string& kind = p.kind;
        const std::string wrong = "'" + item + "' does not belong to a " + kind + " channel";
        // current() returns the composite itself only while it has no subs, and a composite has no
        // place for such lines.
        if (isComposite(kind))
            return fail("'" + item + "' comes before the first 'sub' line of a " + kind + " node");
        // Room for the longest line, a bezier-point segment: 3 axes of 8 numbers.
        float v[24];
        if (item == "key") {
            if (kind == "linear-float" || kind == "list-float") {
                if (w.size() != 3 || !parseFloats(w, 1, 2, v))
                    return fail("a " + kind + " key is TIME VALUE");
                p.floatKeys.push_back({v[0], v[1]});
            } else if (kind == "tcb-float") {
                // Either none or all five of the optional numbers: 3 words or 8. The size test
                // comes first and bounds what parseFloats writes to v. In the short form k.tcb
                // keeps its initial values.
                if ((w.size() != 3 && w.size() != 8) || !parseFloats(w, 1, w.size() - 1, v))
                    return fail("a tcb-float key is TIME VALUE [TENSION CONTINUITY BIAS EASEIN EASEOUT]");
                TcbFloatKey k{v[0], v[1], {}};
                if (w.size() == 8)
                    k.tcb = {v[2], v[3], v[4], v[5], v[6]};
                p.tcbFloatKeys.push_back(k);
            } else if (kind == "linear-point") {
                if (w.size() != 5 || !parseFloats(w, 1, 4, v))
                    return fail("a linear-point key is TIME X Y Z");
                p.pointKeys.push_back({v[0], v[1], v[2], v[3]});
            } else if (kind == "tcb-point") {
                if ((w.size() != 5 && w.size() != 10) || !parseFloats(w, 1, w.size() - 1, v))
                    return fail("a tcb-point key is TIME X Y Z [TENSION CONTINUITY BIAS EASEIN EASEOUT]");
                TcbPointKey k{v[0], v[1], v[2], v[3], {}};
                if (w.size() == 10)
                    k.tcb = {v[4], v[5], v[6], v[7], v[8]};
                p.tcbPointKeys.push_back(k);
            } else if (kind == "list-bool") {
                bool b = false;
                // The time is parsed on its own because the second word may be 'on' or 'true',
                // which parseFloats would refuse.
                if (w.size() != 3 || !parseFloat(w[1], v[0]) || !parseBool(w[2], b))
                    return fail("a list-bool key is TIME on|off");
                p.boolKeys.push_back({v[0], b});
            } else {
                return fail(wrong);
            }
            return sortedTime(v[0]);
        }
        if (item == "segment") {
            // 0 stands for a kind that has no segments.
            const size_t n = kind == "bezier-float" ? 8 : (kind == "bezier-point" ? 24 : 0);
            if (n == 0)
                return fail(wrong);
            if (w.size() != n + 1 || !parseFloats(w, 1, n, v))
                return fail("a " + kind + " segment takes " + std::to_string(n) + " numbers");
            // Each axis takes 8 numbers, 4 times and then 4 coefficients. For a bezier-point line
            // axis 1 (y) reads its times from v[8] to v[11] and its coefficients from v[12] to
            // v[15].
            for (size_t axis = 0; axis < n / 8; ++axis) {
                BezierSegment s;
                std::memcpy(s.t, v + 8 * axis, sizeof s.t);
                std::memcpy(s.c, v + 8 * axis + 4, sizeof s.c);
                p.segments.push_back(s);
            }
            // One time per line: T0, for a bezier-point the T0 of the x segment.
            return sortedTime(v[0]);
        }
        if (item == "value") {
            if (kind != "constant-float")
                return fail(wrong);
            if (p.constant)
                return fail("a constant-float channel has one value");
            if (!one(w) || !number(w[1], v[0], "value"))
                return false;
            p.constant = v[0];
            return true;
        }
        // noise
        if (kind != "noise-float")
            return fail(wrong);
        if (p.noise)
            return fail("a noise-float channel has one noise line");
        NoiseParameters noise;
        // A seventh word other than 'fractal' leaves this false, and the size test below then
        // refuses the line.
        const bool fractal = w.size() == 7 && w[6] == "fractal";
        // The seed is read as an integer since a float cannot hold every 32-bit value exactly. The
        // four numbers after it start at word 2.
        if ((w.size() != 6 && !fractal) || !integer(w[1], 0, 0xFFFFFFFFll, noise.seed, "seed") ||
            !parseFloats(w, 2, 4, v))
            return fail("noise is SEED FREQUENCY STRENGTH BASE ROUGHNESS [fractal]");
        noise.frequency = v[0];
        noise.strength = v[1];
        noise.base = v[2];
        noise.roughness = v[3];
        noise.fractal = fractal;
        p.noise = noise;
        return true;
    }

    bool finishNode()
    {
        // Nothing is open before the first node, so that node, or a text without nodes, passes
        // here.
        if (!m_open)
            return true;
        m_open = false;
        std::vector<u8> record;
        if (!buildRecord(m_pending, record))
            return false;
        // nodes.back() is the open node, because only node() adds entries and it calls this
        // function first.
        m_animation.nodes.back().channelRecord = record;
        return true;
    }

    // The record of a channel the lines gave; what is missing is named with
    // the kind ("the euler node before this line ...").
    bool buildRecord(const PendingChannel& p, std::vector<u8>& record)
    {
        // Calls itself for sub-channels, with p then being the sub; messages name the sub's own
        // kind.
        const u32 id = p.typeId;
        const std::string missing = "the " + p.kind + " node before this line has ";
        // The key-based branches build their record first and leave the refusal to the test at the
        // end, so the record functions are also called with empty vectors and have to cope with
        // them.
        bool empty = false;
        using namespace Qv;
        // Both float kinds use the same record function; they differ in the type id stored with
        // the node.
        if (id == kTypeAnimationChannel_float_Linear_float || id == kTypeAnimationChannel_float_List_float) {
            empty = p.floatKeys.empty();
            record = linearFloatRecord(p.floatKeys);
        } else if (id == kTypeAnimationChannel_float_MaxTcb_float) {
            empty = p.tcbFloatKeys.empty();
            record = tcbFloatRecord(p.tcbFloatKeys);
        } else if (id == kTypeAnimationChannel_float_Bezier_float) {
            empty = p.segments.empty();
            record = bezierFloatRecord(p.segments);
        } else if (id == kTypeAnimationChannel_float_Linear_Point3_float) {
            empty = p.pointKeys.empty();
            record = linearPointRecord(p.pointKeys);
        } else if (id == kTypeAnimationChannel_float_MaxTcb_Point3_float) {
            empty = p.tcbPointKeys.empty();
            record = tcbPointRecord(p.tcbPointKeys);
        } else if (id == kTypeAnimationChannel_float_Bezier_Point3_float) {
            empty = p.segments.empty();
            record = bezierPointRecord(p.segments);
        } else if (id == kTypeAnimationChannel_float_List_bool) {
            empty = p.boolKeys.empty();
            record = listBoolRecord(p.boolKeys);
        } else if (id == kTypeAnimationChannel_float_Constant_float) {
            // Checked at once rather than at the end, because the optional is dereferenced for the
            // record. The noise branch does the same.
            if (!p.constant)
                return fail(missing + "no value");
            record = constantFloatRecord(*p.constant);
        } else if (id == kTypeAnimationChannel_float_MaxNoise_float) {
            if (!p.noise)
                return fail(missing + "no noise line");
            record = noiseFloatRecord(*p.noise);
        } else if (id == kTypeAnimationChannel_float_Slerp_Quaternion_float) {
            empty = p.rotationKeys.empty();
            record = slerpRotationRecord(p.rotationKeys);
        } else if (id == kTypeAnimationChannel_float_Lerp_Quaternion_float) {
            empty = p.rotationKeys.empty();
            record = lerpRotationRecord(p.rotationKeys);
        } else if (id == kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float) {
            empty = p.transformKeys.empty();
            record = tqRecord(p.transformKeys);
        } else if (id == kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float) {
            empty = p.transformKeys.empty();
            record = tqsRecord(p.transformKeys);
        } else if (p.kind.rfind("packed-", 0) == 0) {
            const bool rotation = id == kTypeAnimationChannel_float_Lerp_Quaternion_float_A;
            empty = rotation ? p.rotationKeys.empty() : p.transformKeys.empty();
            // The times are checked against the time scale before packing, and the problem text
            // becomes part of the message. Without keys the check is skipped, so the user gets the
            // plain "no keys" message.
            if (!empty) {
                const std::string problem = packedKeysProblem(p.times, p.timeScale);
                if (!problem.empty())
                    return fail("the " + p.kind + " node before this line cannot be packed: " + problem);
            }
            PackedOptions options;
            options.timeScale = p.timeScale;
            options.offset = p.offset;
            options.scale = p.scale;
            if (rotation)
                record = packedRotationRecord(p.rotationKeys, options);
            else if (id == kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A)
                record = packedTQRecord(p.transformKeys, options);
            else
                record = packedTQSRecord(p.transformKeys, options);
        } else if (id == kTypeAnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float) {
            // No check for missing lines: a mask of 0 is passed on as it is, since each part is
            // optional.
            record = constantTransformRecord(p.constantParts, p.constantValue);
        } else if (id == kTypeAnimationChannel_float_Matrix3x4) {
            empty = p.matrixKeys.empty();
            record = matrix3x4Record(p.matrixKeys);
        } else if (isComposite(p.kind)) {
            const size_t count = p.kind == "transform" ? 2 : 3;
            // A 'sub none' line counts, so leaving out a channel has to be written down and cannot
            // happen by forgetting a line.
            if (p.subs.size() != count)
                return fail(missing + std::to_string(p.subs.size()) + " of its " + std::to_string(count) +
                            " sub-channels");
            if (p.kind == "euler" && !p.order)
                return fail(missing + "no order");
            SubChannel subs[3];
            for (size_t k = 0; k < count; ++k) {
                if (p.subs[k].typeId == 0 && p.kind == "euler")
                    return fail(missing + "an absent angle");
                subs[k].typeId = p.subs[k].typeId;
                // An absent sub-channel keeps id 0 and an empty record.
                if (subs[k].typeId != 0 && !buildRecord(p.subs[k], subs[k].record))
                    return false;
            }
            if (p.kind == "channel3")
                record = channel3Record(subs[0], subs[1], subs[2]);
            else if (p.kind == "euler")
                record = eulerRecord(subs[0], subs[1], subs[2], *p.order);
            else
                record = transformRecord(subs[0], subs[1]);
        }
        if (empty)
            return fail(missing + "no keys");
        return true;
    }

    AnimationDescription& m_animation;
    std::string& m_error;
    // Number of the item being read, or one more than the last number once the text has ended.
    int m_line = 0;
    // True from an accepted 'node' line until finishNode takes the channel; while false, channel
    // and 'sub' lines are refused.
    bool m_open = false;
    PendingChannel m_pending;
};

} // namespace

bool parseAnimationText(const std::string& text, AnimationDescription& animation, std::string& error)
{
    // Clears what the caller passed in. After a failure it holds what was read up to the bad line
    // and should not be written out; error is set only in that case.
    animation = AnimationDescription();
    Parser parser(animation, error);
    std::istringstream in(text);
    std::istringstream words;
    std::string kind;
    int number = 0;
    while (TextDescription::nextItem(in, words, kind, number)) {
        parser.setLine(number);
        // Starting with the item name guarantees that line() gets at least one word.
        std::vector<std::string> w{kind};
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!parser.line(w))
            return false;
    }
    parser.setLine(number + 1);
    return parser.finish();
}

int animgenMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // A null argument becomes an empty string, which is then counted as a file name.
        const std::string arg = argv[i] ? argv[i] : "";
        // Arguments are handled in order: help wins over a wrong number of files, but not over an
        // unknown option that stands before it.
        if (arg == "-h" || arg == "--help") {
            out += kUsage;
            return 0;
        }
        // A lone '-' is not an option here and is taken as a file name.
        if (arg.size() > 1 && arg[0] == '-') {
            err += "animgen: unknown option '" + arg + "' (see --help)\n";
            return 2;
        }
        files.push_back(arg);
    }
    if (files.size() != 2) {
        err += "animgen: expected INPUT and OUTPUT (see --help)\n";
        return 2;
    }
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        err += "animgen: cannot read " + files[0] + ": " + std::strerror(errno) + "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    AnimationDescription animation;
    std::string error;
    if (!parseAnimationText(text.str(), animation, error)) {
        // error already starts with the line number, which gives "animgen: in.txt:12: what is
        // wrong".
        err += "animgen: " + files[0] + ":" + error + "\n";
        return 1;
    }
    // Reached only after the whole text parsed, so bad input does not touch an existing output
    // file.
    if (!ModelTool::saveBytes(writeAnimation(animation), files[1])) {
        err += "animgen: cannot write " + files[1] + "\n";
        return 1;
    }
    return 0;
}

} // namespace AnimTool
