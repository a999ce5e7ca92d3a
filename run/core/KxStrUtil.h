// String routines of the foundation: words and lines at a position, pieces
// between separators, replacing, joining with separators, padding, the
// Russian code-page conversions, a Russian "how long ago" text, money text
// and character tests.
//
// Text is UTF-8. Positions are 1-based byte positions, as Pos and Copy
// count them; lengths that a reader sees (MinimizeString, AddSpaces,
// columns) count characters (code points). Word characters are letters,
// digits, '_' and every non-ASCII character, so a Cyrillic word is one word.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// The word that covers byte position Pos of Text. A position on a
// separator right after a word (a caret at the word's end) takes that
// word; otherwise a position outside any word gives "".
String GetWordOnPos(const String& Text, Integer Pos);
// The same, with the word's first byte position in WordStart and the
// position just past its last byte in WordEnd (Copy(Text, WordStart,
// WordEnd - WordStart) is the word). Without a word both are set to Pos.
String GetWordOnPosEx(const String& Text, Integer Pos, Integer& WordStart, Integer& WordEnd);

// Piece Index (counted from 0) of Text split at every Separator, looking at
// Text from byte position StartIndex on (1 is the whole text). An index
// past the last piece, or below 0, gives ""; an empty separator makes the
// whole text piece 0.
String SubStrBySeparator(const String& Text, Integer Index, const String& Separator, Integer StartIndex = 1);

// The line (counted from 0) holding byte position Pos; line breaks are LF,
// CR LF or a lone CR. Positions past the end count as the last line's end,
// positions below 1 as the start.
Integer GetLineByPos(const String& Text, Integer Pos);
// The same line in Y and the column in X: the characters before Pos on its
// line, counted from 0.
void GetXYByPos(const String& Text, Integer Pos, Integer& X, Integer& Y);

// Text with every OldPattern replaced by NewPattern, from byte position
// StartIndex on (the part before it is kept as it is); case matters. An
// empty OldPattern leaves Text unchanged. ReplaceSokr1 is the same routine
// under its other name.
String ReplaceString(const String& Text, const String& OldPattern, const String& NewPattern,
                     Integer StartIndex = 1);
String ReplaceSokr1(const String& Text, const String& OldPattern, const String& NewPattern,
                    Integer StartIndex = 1);

// Text, Separator and Addition joined; when either text is empty the other
// is the answer alone, without the separator. ConcatLeftSep puts Addition
// in front.
String ConcatSep(const String& Text, const String& Addition, const String& Separator);
String ConcatLeftSep(const String& Text, const String& Addition, const String& Separator);

// Text cut to at most MaxLen characters: a longer text keeps its first
// MaxLen - 3 characters and ends with "...". With MaxLen of 3 or less there
// is no room for the dots: the first MaxLen characters ("" for 0 or less).
String MinimizeString(const String& Text, Integer MaxLen);

// The Russian code pages. The "Win" side is this library's own text, UTF-8
// (it stands where the Windows Cyrillic code page 1251 stood); the "Dos"
// side is code page 866 bytes, and Win2Koi gives KOI8-R bytes.
//
// Dos2Win reads Text as code page 866 bytes and gives UTF-8. A text that is
// already well-formed UTF-8 is left as it is, so converting twice, or
// converting UTF-8 by mistake, never garbles it (ASCII is the same in all).
// Win2Dos and Win2Koi turn UTF-8 into the code page's bytes; a character
// the code page lacks becomes '?'. A text that is no well-formed UTF-8
// (already code-page bytes) is left as it is. The bytes they give are meant
// for files and programs that read those code pages, not for display here.
// The limit of the rule: a very short code-page text can happen to be
// well-formed UTF-8 (a lone word such as "так" in code page 866 is); it is
// then left as it is. Longer Russian text never is.
void Dos2Win(String& Text);
void Win2Dos(String& Text);
String Dos2WinRes(const String& Text);
String Win2DosRes(const String& Text);
String Win2Koi(const String& Text);

// Count spaces ("" for 0 or less).
String Spaces(Integer Count);
// Text padded on the right with spaces to Length characters; a longer text
// is kept whole.
String AddSpaces(const String& Text, Integer Length);

// How long ago Date was, counted in calendar days to today, in Russian:
// "сегодня", "вчера", "N дня назад" (days up to 6), weeks (up to 30 days),
// months (30 days each, up to 364 days), years (365 days each), each
// number with the word in its grammatical form. Dates ahead of today give
// "завтра" or "через N ..." in the same units. The second form counts to
// the day Today instead of the clock's. A date (or Today) outside the
// years 1 to 9999, or NaN, raises EConvertError.
String LastDateRUS(TDateTime Date);
String LastDateRUS(TDateTime Date, TDateTime Today);

// Amount in the user's money format (CurrencyString, CurrencyFormat,
// CurrencyDecimals, thousand separators).
String CurrencyToStr(Currency Amount);

// The first character (code point) of Text, or 0 when Text is empty.
char32_t FirstCodePoint(const String& Text);
// Whether Text holds character Ch / any character of Chars, and how many
// times it holds Ch. Characters are code points.
bool HasChar(char32_t Ch, const String& Text);
bool HasAnyChar(const String& Chars, const String& Text);
Integer CountOfChar(char32_t Ch, const String& Text);

// Text, or Default when Text is empty.
String DefStr(const String& Text, const String& Default);

}  // namespace kx
