#pragma once
// Turning a server parameter's configured text into its value.
//
// A text is either a plain value ("1", "0.25", "True", any string) or one of
// three forms that pick a value pseudo-randomly:
//   $RandomRange(min,max,count)        the mean of count draws in [min, max)
//   $RandomList(a,b,...)               one of the pieces
//   $WeightedRandomList(a:1,b:3,...)   one of the pieces, by weight
// A pick depends only on the parameter's name, the text and the number the
// game server gave this connection, so it stays put while they do and
// connections spread over the range. No random state is kept.
//
// The text comes from the game server: a malformed form never stops the
// program; it leaves the value as it was, with one log line.
#include "base/dynamicarray.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// The channel of the server parameters' log lines.
extern Qv::Log log_serverparameters;

// The float, or 0 when it is infinite or not a number (all exponent bits
// set): what goes into stored data and events.
float ValidateFloat(float value);

// Draws from the 64-bit Mersenne twister seeded with the first eight bytes of
// SHA-256 over the seed text and the connection number (4 bytes, least
// significant first): the mean of count draws min + (max - min) * u, u the
// low 52 bits of a draw as a fraction. A count below 1 draws nothing and
// gives min.
double PseudoRandomFloat(const Qv::PureString& seed, Qv::u32 connectionNumber, double min, double max, int count);
// The same over [min, max + 1), truncated toward zero and capped at max: a
// value in [min, max] for min <= max. Truncation toward zero makes the lowest
// value of a negative range rare.
Qv::s64 PseudoRandomInt(const Qv::PureString& seed, Qv::u32 connectionNumber, Qv::s64 min, Qv::s64 max, int count);

// The number the game server gave this connection in its reply to the title
// selection; 0 before the first reply (or without a game-server client).
Qv::u32 GetConnectionNumber();

// Whole-text parsers: strtoll / strtof with base 0 that must consume the
// text to its end (leading white space allowed, trailing not; "010" is 8,
// "0x1F" is 31). False, with the value untouched, for any other text.
bool ParseIntegerText(const Qv::PureString& text, Qv::s64& value);
bool ParseFloatText(const Qv::PureString& text, float& value);
// "True"/"Yes" and "False"/"No" in any letter case, else a 32-bit integer
// text (true when not 0). False, with the value untouched, otherwise.
bool ParseBoolText(const Qv::PureString& text, bool& value);

// The largest count of draws a range form may ask for: more is taken as a
// malformed form, so a configuration cannot keep the main thread busy.
inline constexpr int kMaxRandomRangeCount = 10000;
// Log lines show at most this much of a configured text.
inline constexpr int kLoggedTextLength = 200;

// What a configured text asks of a parameter.
struct ConfigTextEvaluation {
    enum Kind {
        Keep,  // malformed form (logged): the value stays
        Parse, // parse text into the value
        Range, // the range pick between text (min) and maxText, count draws
    };
    Kind kind = Keep;
    // Views into the configured text.
    Qv::PureString text;
    Qv::PureString maxText;
    int count = 0;
};

// Looks at a configured text for the parameter of that name and type code
// (0 integer, 1 float, 2 string, 3 bool) and resolves the list forms with the
// connection number. A malformed form gives Keep after one log line naming the
// parameter (the text cut to kLoggedTextLength bytes, or "<masked>").
ConfigTextEvaluation EvaluateConfigText(const Qv::PureString& text, const Qv::PureString& name, int typeCode,
                                        Qv::u32 connectionNumber, bool masked);

// The pieces of a form's argument text: split at commas outside quoted
// stretches (the quote character toggles them), empty pieces dropped, a piece
// enclosed in quotes loses them, nothing trimmed.
void SplitFormArguments(const Qv::PureString& arguments, char quote, Qv::DynamicArray<Qv::PureString>& pieces);

// A text for log lines: "<masked>", or the text, cut to length bytes with
// "..." after a cut.
Qv::String LoggedText(const Qv::PureString& text, int length, bool masked);

} // namespace PlatformLib
