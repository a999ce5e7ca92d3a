// StrUtils: more string routines. Lengths and positions count bytes of the
// UTF-8 text (like Copy), except the Ansi{Left,Right,Mid}Str forms, which count
// code points. The Ansi*Text routines compare caselessly by Unicode code point.
#pragma once

#include <initializer_list>
#include <vector>

#include "SysUtils.h"

namespace vcl {

String LeftStr(const String& AText, Integer ACount);
String RightStr(const String& AText, Integer ACount);
String MidStr(const String& AText, Integer AStart, Integer ACount);
String AnsiLeftStr(const String& AText, Integer ACount);   // code points
String AnsiRightStr(const String& AText, Integer ACount);  // code points
String AnsiMidStr(const String& AText, Integer AStart, Integer ACount);  // code points

bool AnsiContainsText(const String& AText, const String& ASubText);
bool AnsiContainsStr(const String& AText, const String& ASubText);
bool AnsiStartsText(const String& ASubText, const String& AText);
bool AnsiStartsStr(const String& ASubText, const String& AText);
bool AnsiEndsText(const String& ASubText, const String& AText);
bool AnsiEndsStr(const String& ASubText, const String& AText);
// Newer spellings of the same tests.
inline bool ContainsText(const String& AText, const String& ASubText) { return AnsiContainsText(AText, ASubText); }
inline bool ContainsStr(const String& AText, const String& ASubText) { return AnsiContainsStr(AText, ASubText); }
inline bool StartsText(const String& ASubText, const String& AText) { return AnsiStartsText(ASubText, AText); }
inline bool StartsStr(const String& ASubText, const String& AText) { return AnsiStartsStr(ASubText, AText); }
inline bool EndsText(const String& ASubText, const String& AText) { return AnsiEndsText(ASubText, AText); }
inline bool EndsStr(const String& ASubText, const String& AText) { return AnsiEndsStr(ASubText, AText); }

// Replaces every occurrence.
String AnsiReplaceText(const String& AText, const String& AFromText, const String& AToText);
String AnsiReplaceStr(const String& AText, const String& AFromText, const String& AToText);
inline String ReplaceText(const String& AText, const String& AFromText, const String& AToText) { return AnsiReplaceText(AText, AFromText, AToText); }
inline String ReplaceStr(const String& AText, const String& AFromText, const String& AToText) { return AnsiReplaceStr(AText, AFromText, AToText); }

String DupeString(const String& AText, Integer ACount);
String ReverseString(const String& AText);  // by code points: UTF-8 stays valid
String AnsiReverseString(const String& AText);
// Replaces ALength bytes at AStart (1-based) with ASubText.
String StuffString(const String& AText, Cardinal AStart, Cardinal ALength, const String& ASubText);

String IfThen(bool AValue, const String& ATrue, const String& AFalse = String());

// Index (0-based) of AText in AValues, -1 when absent.
Integer AnsiIndexText(const String& AText, std::initializer_list<String> AValues);
Integer AnsiIndexText(const String& AText, const std::vector<String>& AValues);
Integer AnsiIndexStr(const String& AText, std::initializer_list<String> AValues);
Integer AnsiIndexStr(const String& AText, const std::vector<String>& AValues);
bool AnsiMatchText(const String& AText, std::initializer_list<String> AValues);
bool AnsiMatchStr(const String& AText, std::initializer_list<String> AValues);
inline Integer IndexText(const String& AText, std::initializer_list<String> AValues) { return AnsiIndexText(AText, AValues); }
inline Integer IndexStr(const String& AText, std::initializer_list<String> AValues) { return AnsiIndexStr(AText, AValues); }
inline bool MatchText(const String& AText, std::initializer_list<String> AValues) { return AnsiMatchText(AText, AValues); }
inline bool MatchStr(const String& AText, std::initializer_list<String> AValues) { return AnsiMatchStr(AText, AValues); }

// Position of SubStr at or after Offset ignoring case (0 when absent).
Integer PosText(const String& SubStr, const String& S, Integer Offset = 1);

}  // namespace vcl
