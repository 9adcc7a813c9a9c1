/*
 * Builds the score text in a stack buffer: grouped digits first, then, for a whole number of
 * millions, a space and the host's suffix, copied out by length.
 */
#include "CFrond/Common/Point2Str.h"

#include "CFrond/Common/DigitGroups.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"

FRUcs2 Point2Str(FREngine* engine, unsigned long long points, bool millions)
{
    enum { kBufferUnits = 128 };
    FRUcs2::Unit text[kBufferUnits];
    unsigned length = 0;
    FRUcs2 result;

    // Zero leaves early because 0 % 1000000 is 0 too, and with millions set it would otherwise be
    // shown as "0" plus the "Million_s" text.
    if (points == 0) {
        text[length++] = '0';
        result.Set(text, length);
        return result;
    }

    FRInterface* host = FRInterface::m_Instance;
    FRUcs2 suffix;
    unsigned long long shown = points;
    // 2000000 is shown as 2 with "Million_s"; 2500000 leaves a remainder and keeps its seven
    // digits.
    if (millions && points % 1000000ull == 0) {
        shown = points / 1000000ull;
        if (host) {
            const bool localized = (!engine || engine->IsLocalizedText()) && host->IsLocalizationEnabled();
            suffix = host->GetString(Qv::PureString("Point2Str"),
                                     Qv::PureString(points == 1000000ull ? "Million" : "Million_s"), !localized);
        }
    }
    const FRUcs2::Unit separator = host ? host->GetScoreSeparatorChar() : FRUcs2::Unit(',');

    length = static_cast<unsigned>(
        formatDigitGroups(shown, 3, &separator, 1, text, static_cast<Qv::s32>(kBufferUnits - 1)));

    if (suffix.GetLength() > 0 && length + 1 < kBufferUnits - 1) {
        text[length++] = ' ';
        // One digit and its space leave room for 125 units.
        const unsigned room = kBufferUnits - 1 - length;
        const unsigned n = suffix.GetLength() < room ? suffix.GetLength() : room;
        for (unsigned i = 0; i < n; ++i)
            text[length++] = suffix.GetText()[i];
    }
    result.Set(text, length);
    return result;
}
