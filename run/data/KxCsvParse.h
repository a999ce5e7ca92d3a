// Text routines of the CSV dataset: trimming, splitting a line on a
// separator while honouring quotes, literal checks, a small tokenizer for
// the bracket and parenthesis expressions of a simple command language,
// hexadecimal conversions and name/value lookups in string lists.
//
// "Blank" means a space or a tab. Routines taking `char*` work on
// zero-terminated buffers; those that rewrite a buffer say so. Token buffers
// (the token, name, index and parenthesis-result buffers of the tokenizer)
// must hold KxTokenBufferSize bytes: a token that would not fit raises
// EQuillException (RsETokenTooLong) and leaves the source as it was.
#pragma once

#include <vector>

#include "Classes.h"
#include "KxDataConst.h"

namespace kx {
using namespace vcl;

// Characters a token buffer holds, and its size with the terminator.
constexpr Integer KxMaxTokenLength = 128;
constexpr Integer KxTokenBufferSize = KxMaxTokenLength + 1;

// --- Splitting and trimming ---

// Clears every element of OutStrings, then splits Text at SplitChar outside
// quotes (QuoteChar toggles the quote state and is kept in the element).
// Returns the number of elements filled (1 for an empty text), or -1 as soon
// as a split would start element MaxSplit + 1; the elements filled so far
// stay. MaxSplit is clamped to the array's last index.
Integer StrSplit(const String& Text, Char SplitChar, Char QuoteChar, std::vector<String>& OutStrings,
                 Integer MaxSplit);
// The same walk into a string list (cleared first), without a limit.
Integer StrSplitStrings(const String& Text, Char SplitChar, Char QuoteChar, TStrings* OutStrings);
// Text without leading and trailing blanks.
String StrStrip(const String& Text);
// StrStrip for texts of up to 1024 characters; longer ones come back unchanged.
String StrEatWhiteSpace(const String& Text);
// Removes leading and trailing blanks of Buffer in place.
void PCharEatWhiteChars(char* Buffer);
// The stripped part of Text before its first character in Separators; Text
// keeps the part after it. Without such a character: all of Text, stripped,
// and Text becomes empty.
String GetString(String& Text, const TSysCharSet& Separators);
// Text padded with PadChar to at least Len characters.
String PadString(const String& Text, Integer Len, Char PadChar);
// Folder and file name joined with one path delimiter.
String BuildPathName(const String& Folder, const String& FileName);

// --- Literal checks ---
bool ValidNumericLiteral(const char* Text);
bool ValidIntLiteral(const char* Text);
bool ValidHexLiteral(const char* Text);
bool ValidStringLiteral(const char* Text);
bool IsExpressionKeyword(const char* Text);
bool IsKeyword(const char* Text);
bool ValidIdentifier(const char* Text);
// One of , ; : [ ] ( ) # < > = * / + or the terminating zero.
bool EndChar(Char C);

// --- Conversions ---

// "$" and one to eight hexadecimal digits; anything else raises
// EQuillException (RsEInvalidHexLiteral).
Integer HexPCharToInt(const char* Text);
String StripQuotes(const String& Text);
// The characters between the quotes of a string literal (at most 253);
// any other text comes back unchanged.
String StripPCharQuotes(const char* Text);
String HexToAscii(const String& Text);
String AsciiToHex(const String& Text);

// --- Name/value lookups ---

// Lines are "name:value" or, without a ':', "name=value". Returns the value
// of the first line named Key (case-sensitive), '' when none, "NIL" without
// a list.
String GetValueFromResultString(const String& Key, TStrings* List);
Integer GetIntValueFromResultString(const String& Key, TStrings* List, Integer Default);

// --- Tokenizer of the command language ---

// Reads the next token of Source into Token and removes it (and the blanks
// before it) from Source. Every call counts.
void GetToken(char* Source, char* Token);
Integer GetTokenCount();
void ResetTokenCount();
// Reads a parenthesised group "( ... )" from the start of Source: Result
// receives the inner tokens each followed by one blank, and Source the rest
// after the closing parenthesis. False (Result empty, Source unchanged)
// when Source does not start with "(" or the group does not close within
// its first 130 characters.
bool GetParenthesis(char* Source, char* Result);
// Splits "name[index]" at the start of Source into Name and Index (without
// the outer brackets; empty when there is none).
void GetVarReference(char* Source, char* Name, char* Index);
// Whether Text is a name optionally followed by one balanced bracketed index.
bool ValidVarReference(const char* Text);

}  // namespace kx
