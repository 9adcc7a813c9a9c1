/*
 * Sorts a configured text by its prefix into plain text, a range form or one of two list forms.
 * List forms are settled here: the arguments are split into pieces and a draw, seeded from the
 * parameter name and the connection number, picks one. A range form is only checked; its bounds
 * and count go back to the caller undrawn. Malformed forms end in a shared helper that logs and
 * returns the Keep result. The generator is built anew for each pick, so equal inputs give equal
 * picks in whatever order parameters are evaluated.
 */
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"

#include <cstdint>
#include <cstring>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Random64.h"
#include "Process/PlatformLib/Utils.h"
#include "base/format.h"
#include "base/sha256.h"

namespace PlatformLib {

Qv::Log log_serverparameters(Qv::log, Qv::PureString("serverparameters"), Qv::LogNotice);

namespace {

const Qv::PureString kRangePrefix("$RandomRange(");
const Qv::PureString kListPrefix("$RandomList(");
const Qv::PureString kWeightedPrefix("$WeightedRandomList(");

constexpr int kTypeBool = 3;
// 2^63: the first double past the signed 64-bit range.
constexpr double kTwoPow63 = 9223372036854775808.0;

bool HasPrefix(const Qv::PureString& text, const Qv::PureString& prefix)
{
    // The length test comes first so that memcmp cannot read past the end of a short text.
    return text.length() >= prefix.length() && std::memcmp(text.chars(), prefix.chars(), prefix.length()) == 0;
}

// The bytes after the prefix without the text's last byte, whatever that is
// (the closing parenthesis belongs there).
Qv::PureString FormArguments(const Qv::PureString& text, const Qv::PureString& prefix)
{
    // For "$RandomList(a,b)" that is 16 - 12 - 1 = 3 bytes from offset 12: "a,b".
    return text.sub(prefix.length(), text.length() - prefix.length() - 1);
}

ConfigTextEvaluation Malformed(const Qv::PureString& name, const Qv::PureString& text, const char* reason, bool masked)
{
    const Qv::String shown = LoggedText(text, kLoggedTextLength, masked);
    Qv::String line;
    line.format(Qv::PureString("Server parameter '%n': %n in \"%n\"; the value stays"), name, Qv::PureString(reason),
                shown);
    // The finished line is passed as an argument, not as the format, so a percent sign in the
    // configured text is printed as it stands.
    log_serverparameters.log_(Qv::LogWarning, Qv::PureString("%n"), line);
    return ConfigTextEvaluation();
}

ConfigTextEvaluation ParseOf(const Qv::PureString& text)
{
    ConfigTextEvaluation result;
    result.kind = ConfigTextEvaluation::Parse;
    result.text = text;
    return result;
}

ConfigTextEvaluation EvaluateRange(const Qv::PureString& text, const Qv::PureString& name, int typeCode, bool masked)
{
    Qv::DynamicArray<Qv::PureString> pieces;
    SplitFormArguments(FormArguments(text, kRangePrefix), '"', pieces);
    // Empty pieces are dropped, so "$RandomRange(1,,5)" yields two pieces and is refused here.
    if (pieces.getCount() != 3)
        return Malformed(name, text, "the range form needs three pieces", masked);
    const Qv::PureString& countText = pieces[2];
    if (!countText.isS32())
        return Malformed(name, text, "the count of the range form is not an integer", masked);
    const int count = countText.asS32();
    if (count < 1 || count > kMaxRandomRangeCount)
        return Malformed(name, text, "the count of the range form is out of range", masked);
    bool bound = false;
    // Only the success of the parse matters; the parsed bool is discarded. Bounds of other types,
    // and the second bound, pass on unchecked.
    if (typeCode == kTypeBool && !ParseBoolText(pieces[0], bound))
        return Malformed(name, text, "the first bound of the range form is not a bool", masked);
    ConfigTextEvaluation result;
    result.kind = ConfigTextEvaluation::Range;
    result.text = pieces[0];
    result.maxText = pieces[1];
    result.count = count;
    return result;
}

ConfigTextEvaluation EvaluateList(const Qv::PureString& text, const Qv::PureString& name, Qv::u32 connectionNumber,
                                  bool masked)
{
    Qv::DynamicArray<Qv::PureString> pieces;
    SplitFormArguments(FormArguments(text, kListPrefix), '\'', pieces);
    const int count = pieces.getCount();
    if (count == 0)
        return Malformed(name, text, "the list form has no pieces", masked);
    // The seed is the name alone, so a changed list of the same length keeps the same index. With
    // three pieces the draw lies in [0, 3), and 2.7 gives index 2.
    Qv::s64 index = PseudoRandomInt(name, connectionNumber, 0, count - 1, 1);
    if (index < 0 || index >= count)
        index = 0;
    return ParseOf(pieces[static_cast<Qv::s32>(index)]);
}

ConfigTextEvaluation EvaluateWeighted(const Qv::PureString& text, const Qv::PureString& name, Qv::u32 connectionNumber,
                                      bool masked)
{
    Qv::DynamicArray<Qv::PureString> pieces;
    SplitFormArguments(FormArguments(text, kWeightedPrefix), '\'', pieces);
    const int count = pieces.getCount();
    if (count == 0)
        return Malformed(name, text, "the weighted form has no pieces", masked);
    Qv::DynamicArray<float> weights;
    Qv::DynamicArray<Qv::s32> colons;
    float sum = 0.0f;
    for (const Qv::PureString& piece : pieces) {
        // The first colon splits the piece: "a:b:1" has the weight text "b:1", which is not a
        // number and fails the whole form.
        const Qv::s32 colon = piece.firstIndexOf(Qv::PureString(":"));
        const Qv::PureString weightText = colon >= 0 ? piece.sub(colon + 1) : piece;
        float weight = 0.0f;
        if (!ParseFloatText(weightText, weight))
            return Malformed(name, text, "a weight of the weighted form is not a number", masked);
        weights.add(weight);
        colons.add(colon);
        sum += weight;
    }
    // With a:1,b:3 the sum is 4. A draw of 0.5 stays on a; a draw of 2.5 exceeds 1, leaves 1.5 and
    // moves on to b.
    float r = static_cast<float>(PseudoRandomFloat(name, connectionNumber, 0.0, static_cast<double>(sum), 1));
    int i = 0;
    // Stopping at count - 1 gives the last piece whatever rounding leaves over and keeps the index
    // inside the array.
    while (i < count - 1 && r > weights[i]) {
        r -= weights[i];
        ++i;
    }
    // A piece without a colon is its own value text.
    const Qv::PureString& picked = pieces[i];
    return ParseOf(colons[i] >= 0 ? picked.sub(0, colons[i]) : picked);
}

} // namespace

float ValidateFloat(float value)
{
    Qv::u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : value;
}

// With a count of 1 the result is spread evenly; larger counts average the draws and crowd the
// results toward the middle of the range.
double PseudoRandomFloat(const Qv::PureString& seed, Qv::u32 connectionNumber, double min, double max, int count)
{
    if (count < 1)
        return min;
    Qv::Sha256 digest;
    if (seed.length() > 0)
        digest.add(seed.chars(), seed.length());
    // Spelling out the byte order keeps the digest the same on any processor: 0x01020304 is hashed
    // as 04 03 02 01.
    const unsigned char number[4] = {
        static_cast<unsigned char>(connectionNumber), static_cast<unsigned char>(connectionNumber >> 8),
        static_cast<unsigned char>(connectionNumber >> 16), static_cast<unsigned char>(connectionNumber >> 24)};
    digest.add(number, 4);
    Qv::u32 words[8];
    digest.getValue(words);
    // The first word is the low half of the seed. Swapping the halves, or changing what is hashed
    // above, would move existing connections to other picks.
    Random64 generator(Qv::u64(words[0]) + (Qv::u64(words[1]) << 32));
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += generator.GetFloat64(min, max);
    return sum / count;
}

Qv::s64 PseudoRandomInt(const Qv::PureString& seed, Qv::u32 connectionNumber, Qv::s64 min, Qv::s64 max, int count)
{
    // max + 1 as a double without overflowing the integer.
    const double upper = max == INT64_MAX ? kTwoPow63 : static_cast<double>(max + 1);
    // For -2 to 2 the draw covers [-2, 3): anything strictly between -1 and 1 becomes 0, while
    // only exactly -2.0 becomes -2.
    const double d = PseudoRandomFloat(seed, connectionNumber, static_cast<double>(min), upper, count);
    Qv::s64 v;
    // Converting a NaN or an out-of-range double to an integer is undefined behaviour, so these
    // cases are sorted out before the cast.
    if (d != d)
        v = min;
    else if (d >= kTwoPow63)
        v = INT64_MAX;
    else if (d < -kTwoPow63)
        v = INT64_MIN;
    else
        v = static_cast<Qv::s64>(d);
    // Near the ends of the 64-bit range doubles are coarser than integers, so rounding can carry
    // the draw past max; the cap catches that.
    return v >= max ? max : v;
}

Qv::u32 GetConnectionNumber()
{
    // Asks only for an existing server object. Until a number is known, callers get 0, and picks
    // made with it may differ from those made later.
    GameServer* server = GameServer::GetIfCreated();
    if (!server)
        return 0;
    // Held for the read: the connection may be replaced meanwhile.
    const RCOReference<GameServerConnection> connection(server->GetConnection());
    return connection ? connection->GetSetTitleValue() : 0;
}

bool ParseIntegerText(const Qv::PureString& text, Qv::s64& value)
{
    if (!text.isS64())
        return false;
    value = text.asS64();
    return true;
}

bool ParseFloatText(const Qv::PureString& text, float& value)
{
    if (!text.isFloat())
        return false;
    value = text.asFloat();
    return true;
}

bool ParseBoolText(const Qv::PureString& text, bool& value)
{
    if (text.equalsIgnoreCase(Qv::PureString("True")) || text.equalsIgnoreCase(Qv::PureString("Yes"))) {
        value = true;
        return true;
    }
    if (text.equalsIgnoreCase(Qv::PureString("False")) || text.equalsIgnoreCase(Qv::PureString("No"))) {
        value = false;
        return true;
    }
    // Words are tried before numbers, so "2" is true and "0" false, while "on" or "1.5" is
    // refused.
    if (!text.isS32())
        return false;
    value = text.asS32() != 0;
    return true;
}

void SplitFormArguments(const Qv::PureString& arguments, char quote, Qv::DynamicArray<Qv::PureString>& pieces)
{
    const char separator[] = ",";
    // The explicit length of 1 leaves the array's terminating zero out of the separator set.
    Tokenize(arguments, Qv::PureString(separator, 1), quote, pieces);
}

// The three prefixes exclude one another, so the order of the tests does not matter. Anything
// else, such as "$randomlist(a,b)", goes back as plain text to parse. The result holds views, so
// the configured text must outlive it.
ConfigTextEvaluation EvaluateConfigText(const Qv::PureString& text, const Qv::PureString& name, int typeCode,
                                        Qv::u32 connectionNumber, bool masked)
{
    // The prefixes are compared byte by byte, letter case included.
    if (HasPrefix(text, kRangePrefix))
        return EvaluateRange(text, name, typeCode, masked);
    if (HasPrefix(text, kListPrefix))
        return EvaluateList(text, name, connectionNumber, masked);
    if (HasPrefix(text, kWeightedPrefix))
        return EvaluateWeighted(text, name, connectionNumber, masked);
    return ParseOf(text);
}

Qv::String LoggedText(const Qv::PureString& text, int length, bool masked)
{
    // Masking is decided before the length is looked at, so a masked text does not even reveal
    // whether it was cut.
    if (masked)
        return Qv::String("<masked>");
    if (text.length() <= length)
        return Qv::String(text);
    // The dots come on top of the limit: 250 bytes with a length of 200 give 203.
    Qv::String cut(text.sub(0, length));
    cut += Qv::PureString("...");
    return cut;
}

} // namespace PlatformLib
