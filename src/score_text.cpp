/*
 * Turns numbers into on-screen text and maps fixed limit and penalty values to string-table texts.
 * For a score the sign is split off first, then one routine picks the plain or the millions form
 * for the magnitude, and formatDigitGroups does the grouping. The separator and the suffix are
 * globals read at each call, so a new suffix shows only in texts made afterwards. The length so
 * far and the room left are passed along, so a full buffer cuts the text.
 */
#include "score_text.h"

#include "CFrond/Common/DigitGroups.h"
#include "string_table.h"

namespace {
const Qv::u16 kComma[] = {','};
const Qv::u16 kMillion[] = {'M'};
} // namespace

Qv::EmbeddedUcs2<1> thousandsSeparator(Qv::PureUcs2(kComma, 1));
Qv::EmbeddedUcs2<3> millionMeasureText(Qv::PureUcs2(kMillion, 1));

namespace {

constexpr long long kLargestLimit = 0x7FFFFFFFFFFFFFFFll;

// Appends text to out[length..capacity); returns the new length.
Qv::s32 append(Qv::u16* out, Qv::s32 length, Qv::s32 capacity, const Qv::PureUcs2& text)
{
    for (Qv::s32 i = 0; i < text.length() && length < capacity; ++i)
        out[length++] = text[i];
    return length;
}

// The millions form calls the function once more: the quotient is at most 18,446,744,073,709, far
// below the limit of 2^63 passed down, so the second call takes the plain branch. The division
// drops the remainder: 12,345,678,901 with a limit of 10,000,000,000 gives "12,345" and the
// suffix.
Qv::s32 scoreText(unsigned long long magnitude, unsigned long long limit, Qv::u16* out, Qv::s32 capacity)
{
    if (magnitude >= limit) {
        const Qv::s32 length = scoreText(magnitude / 1000000ull, static_cast<unsigned long long>(kLargestLimit) + 1ull,
                                         out, capacity);
        return append(out, length, capacity, millionMeasureText.view());
    }
    return formatDigitGroups(magnitude, 3, thousandsSeparator.units(), thousandsSeparator.length(), out, capacity);
}

const Qv::Ucs2& stringTableText(const char* key)
{
    // Used while no string table is installed; made once on first need and never deleted.
    static StringTable* empty = new StringTable();
    const StringTable* table = StringTable::sInstance ? StringTable::sInstance : empty;
    return table->getData(Qv::PureString(key));
}

struct LimitKey {
    int value;
    const char* key;
};

Qv::PureUcs2 lookUp(const LimitKey* rows, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (rows[i].value == value)
            return stringTableText(rows[i].key);
    return stringTableText("");
}

} // namespace

void setMillionMeasureTextFor(const Qv::PureString& languageCode)
{
    static const Qv::u16 kMil[] = {'M', 'i', 'l'};
    millionMeasureText.set(languageCode == "ita" ? Qv::PureUcs2(kMil, 3) : Qv::PureUcs2(kMillion, 1));
}

void getScoreString(long long score, Qv::StaticUcs2& out, long long limit)
{
    Qv::u16* units = out.data();
    const Qv::s32 capacity = out.capacity();
    Qv::s32 length = 0;
    // The magnitude in unsigned arithmetic: the smallest value has no
    // positive counterpart.
    unsigned long long magnitude = static_cast<unsigned long long>(score);
    if (score < 0) {
        magnitude = 0ull - magnitude;
        if (capacity > 0)
            units[length++] = '-';
    }
    // A limit of 0 or below shows every score in millions.
    const unsigned long long unsignedLimit = limit > 0 ? static_cast<unsigned long long>(limit) : 0ull;
    // A written sign has already used one unit, so the digits start behind it and get one unit
    // less room.
    length += scoreText(magnitude, unsignedLimit, units + length, capacity - length);
    out.setLength(length);
}

void getUserIDString(unsigned long long id, Qv::StaticUcs2& out)
{
    static const Qv::u16 dash = '-';
    out.setLength(formatDigitGroups(id, 4, &dash, 1, out.data(), out.capacity()));
}

Qv::PureUcs2 getScoreLimitString(int limit)
{
    // Positive values are score limits; negative ones are time limits in seconds with the sign
    // turned, so -300 finds the five-minute row.
    static const LimitKey rows[] = {
        {1000000, "MPHOSTLIST_SL_1M"},     {5000000, "MPHOSTLIST_SL_5M"},     {10000000, "MPHOSTLIST_SL_10M"},
        {25000000, "MPHOSTLIST_SL_25M"},   {50000000, "MPHOSTLIST_SL_50M"},   {100000000, "MPHOSTLIST_SL_100M"},
        {-60, "MPHOSTLIST_TL_1MIN"},       {-300, "MPHOSTLIST_TL_5MIN"},      {-600, "MPHOSTLIST_TL_10MIN"},
    };
    return lookUp(rows, int(sizeof(rows) / sizeof(rows[0])), limit);
}

Qv::PureUcs2 getPenaltyString(int penalty)
{
    static const LimitKey rows[] = {
        {0, "MPHOSTLIST_P_0"},   {5, "MPHOSTLIST_P_5"},   {10, "MPHOSTLIST_P_10"},
        {25, "MPHOSTLIST_P_25"}, {50, "MPHOSTLIST_P_50"}, {100, "MPHOSTLIST_P_100"},
    };
    return lookUp(rows, int(sizeof(rows) / sizeof(rows[0])), penalty);
}
