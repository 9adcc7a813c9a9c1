#pragma once
// The texts of numbers on screen: scores grouped in threes ("1,234,567", or
// "12,345M" from a limit on), user ids grouped in fours ("1-2345-6789"), and
// the string-table texts of the score limits and penalties of hosted
// multiplayer games. Output goes to the caller's buffer: a text longer than
// the buffer is cut, never written past it.
#include "base/format.h"
#include "base/ucs2.h"

// The separator between digit groups of scores (",").
extern Qv::EmbeddedUcs2<1> thousandsSeparator;
// The suffix of scores shown in millions ("M"; the start-up sets "Mil" for
// Italian).
extern Qv::EmbeddedUcs2<3> millionMeasureText;
// "Mil" for the Italian language code "ita", else "M".
void setMillionMeasureTextFor(const Qv::PureString& languageCode);

// The score text. At or above the limit the score is shown in whole millions
// followed by millionMeasureText. A negative score is "-" followed by the text
// of its magnitude (compared with the limit as a positive score is).
void getScoreString(long long score, Qv::StaticUcs2& out, long long limit);
// The id in groups of four digits separated by "-", the leading group without
// leading zeros.
void getUserIDString(unsigned long long id, Qv::StaticUcs2& out);

// The string-table texts (the GUI's table) of a score or time limit and of a
// penalty; the missing-key text for values that have none.
Qv::PureUcs2 getScoreLimitString(int limit);
Qv::PureUcs2 getPenaltyString(int penalty);
