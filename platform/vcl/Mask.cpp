/*
 * Parses an edit mask into a row of places, each a fixed literal or an input position with a
 * character code and case rule, and drives both the free formatting routines and a masked edit
 * control from it. The control keeps the formatted text, literals and blanks included, as its
 * TControl text; GetText and SetText translate between that and the outside value. Typing and
 * replacing split the text into one cell per place, change cells and write them back through
 * StoreCells, so characters do not shift. Selections count bytes while places count UTF-8
 * characters, hence the two offset converters. Leaving the control validates, and throws at the
 * first bad place.
 */
#include "vcl/Mask.h"

#include <algorithm>
#include <cctype>

#include "SysUtils.h"
#include "vcl/Forms.h"

namespace vcl {

VCL_CLASS(EDBEditError, Exception)
VCL_ENUM(TMaskCharType, mcNone, mcLiteral, mcIntlLiteral, mcDirective, mcMask, mcMaskOpt, mcFieldSeparator, mcField)
VCL_ENUM(TMaskDirective, mdReverseDir, mdUpperCase, mdLowerCase, mdLiteralChar)

const String SMaskErr = "Invalid input value";
const String SMaskEditErr = "Invalid input value.  Use escape key to abandon changes";

namespace {

// Works from the lead byte alone: 0xC3 masked with 0xE0 gives 0xC0, so 2. A stray continuation
// byte or other invalid lead counts as 1, so loops that step by this result always move forward.
Integer CharLen(Byte Lead) {
  if (Lead < 0x80) return 1;
  if ((Lead & 0xE0) == 0xC0) return 2;
  if ((Lead & 0xF0) == 0xE0) return 3;
  if ((Lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The text as UTF-8 characters.
std::vector<String> SplitChars(const String& S) {
  std::vector<String> R;
  for (size_t I = 0; I < S.size();) {
    // A character cut off at the end of the string yields just the bytes that are left, so the
    // step cannot run past the end.
    size_t N = std::min(size_t(CharLen(Byte(S[I]))), S.size() - I);
    R.push_back(S.substr(I, N));
    I += N;
  }
  return R;
}

String Join(const std::vector<String>& Cells) {
  String R;
  for (const String& C : Cells) R += C;
  return R;
}

bool IsMaskCode(Char C) {
  switch (C) {
    case mMskAlpha: case mMskAlphaOpt: case mMskAlphaNum: case mMskAlphaNumOpt: case mMskAscii:
    case mMskAsciiOpt: case mMskNumeric: case mMskNumericOpt: case mMskNumSymOpt:
      return true;
    default: return false;
  }
}

// The codes that must be filled before the text validates. A code that fails this test may be left
// blank, and IsValidChar also lets it take a space where its kind allows one.
bool IsRequiredCode(Char C) {
  return C == mMskAlpha || C == mMskAlphaNum || C == mMskAscii || C == mMskNumeric;
}

// One place of a mask (shared by the routines and the edit).
struct TPlace {
  // The field order matters: the control rebuilds places from its slots by positional
  // initialisation (Literal, Lit, Code, Case).
  bool Literal = false;
  String Lit;
  // Stays 0 for a literal; an input place holds one of the codes IsMaskCode accepts.
  Char Code = 0;
  // 0 keeps the character as typed, 1 turns it to upper case, 2 to lower case, as Cased reads it.
  Integer Case = 0;
};

// The places of the mask field and whether it runs right to left.
std::vector<TPlace> ParseMask(const String& EditMask, bool& Reverse) {
  // Only the part before the first unescaped separator is parsed. Directives produce no place of
  // their own; they change Case or Reverse, or mark the next character as literal. The result
  // therefore has one entry per character of the formatted text, which is what lets cells and
  // places share an index.
  std::vector<TPlace> R;
  Reverse = false;
  Integer Sep = MaskGetFldSeparator(EditMask);
  // Sep is 1-based, so Sep - 1 is the length of the text before it: a separator reported at 6
  // leaves the first 5 bytes.
  String M = Sep > 0 ? EditMask.substr(0, size_t(Sep - 1)) : EditMask;
  Integer Case = 0;
  for (size_t I = 0; I < M.size();) {
    Char C = M[I];
    if (C == mDirLiteral) {
      ++I;
      // An escape that ends the mask has nothing to protect and adds no place.
      if (I < M.size()) {
        size_t N = std::min(size_t(CharLen(Byte(M[I]))), M.size() - I);
        TPlace P;
        P.Literal = true;
        P.Lit = M.substr(I, N);
        R.push_back(P);
        I += N;
      }
      continue;
    }
    if (C == mDirReverse) {
      Reverse = true;
      ++I;
      continue;
    }
    if (C == mDirUpperCase || C == mDirLowerCase) {
      // A lower-case directive directly followed by an upper-case one is taken as a pair that
      // returns Case to 0. Any other case directive holds for the input places after it until the
      // next one.
      bool Pair = I + 1 < M.size() && M[I + 1] == (C == mDirUpperCase ? mDirLowerCase : mDirUpperCase);
      if (Pair && C == mDirLowerCase) {
        Case = 0;
        I += 2;
      } else {
        Case = C == mDirUpperCase ? 1 : 2;
        ++I;
      }
      continue;
    }
    TPlace P;
    if (IsMaskCode(C)) {
      P.Code = C;
      P.Case = Case;
      R.push_back(P);
      ++I;
      continue;
    }
    P.Literal = true;
    size_t N = std::min(size_t(CharLen(Byte(C))), M.size() - I);
    // Time and date separators are resolved to the locale's character here, at parse time, so the
    // later steps compare and insert plain text.
    if (C == mMskTimeSeparator || C == mMskDateSeparator) P.Lit = String(1, MaskIntlLiteralToChar(C));
    else if (C == mMskSpace) P.Lit = " ";
    else P.Lit = M.substr(I, N);
    R.push_back(P);
    I += N;
  }
  return R;
}

String Cased(const String& Ch, Integer Case) {
  if (Case == 1) return AnsiUpperCase(Ch);
  if (Case == 2) return AnsiLowerCase(Ch);
  return Ch;
}

// Value (no literals) into the input places; empty places become Blank.
String FormatInto(const std::vector<TPlace>& Places, bool Reverse, const String& Value, const String& Blank) {
  std::vector<String> V = SplitChars(Value);
  std::vector<String> Out(Places.size());
  auto Take = [&](size_t I, const String& Ch) {
    // A space in a value means an empty place and is shown as Blank; other characters take the
    // case of their place.
    Out[I] = (Ch == " ") ? Blank : Cased(Ch, Places[I].Case);
  };
  // Direction decides which end stays empty when the value is short. With four input places and
  // "12", left to right gives "12__" and reversed gives "__12" for a blank of "_". Characters
  // beyond the number of input places are dropped, at the end going forward and at the start when
  // reversed.
  if (!Reverse) {
    size_t J = 0;
    for (size_t I = 0; I < Places.size(); ++I) {
      if (Places[I].Literal) Out[I] = Places[I].Lit;
      else if (J < V.size()) Take(I, V[J++]);
      else Out[I] = Blank;
    }
  } else {
    size_t J = V.size();
    for (size_t I = Places.size(); I-- > 0;) {
      if (Places[I].Literal) Out[I] = Places[I].Lit;
      else if (J > 0) Take(I, V[--J]);
      else Out[I] = Blank;
    }
  }
  return Join(Out);
}

// Value that may hold the literals; the missing ones are put in.
String PadInto(const std::vector<TPlace>& Places, const String& Value, const String& Blank) {
  std::vector<String> V = SplitChars(Value);
  std::vector<String> Out(Places.size());
  size_t J = 0;
  for (size_t I = 0; I < Places.size(); ++I) {
    if (Places[I].Literal) {
      // A literal is consumed from the value only when it is there, so for three digits, "-" and
      // two digits both "123-45" and "12345" give "123-45". A different character stays unread and
      // goes to the next input place.
      if (J < V.size() && V[J] == Places[I].Lit) ++J;
      Out[I] = Places[I].Lit;
    } else if (J < V.size()) {
      const String& Ch = V[J++];
      Out[I] = Ch == " " ? Blank : Cased(Ch, Places[I].Case);
    } else {
      Out[I] = Blank;
    }
  }
  return Join(Out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mask routines
// ---------------------------------------------------------------------------
Integer MaskGetFldSeparator(const String& EditMask) {
  // Returns a 1-based position, or -1 when there is none. The character after an escape is
  // skipped, so an escaped separator remains a literal of the mask.
  for (size_t I = 0; I < EditMask.size(); ++I) {
    if (EditMask[I] == mDirLiteral) {
      ++I;
      continue;
    }
    if (EditMask[I] == MaskFieldSeparator) return Integer(I) + 1;
  }
  return -1;
}

bool MaskGetMaskSave(const String& EditMask) {
  Integer I = MaskGetFldSeparator(EditMask);
  // The 1-based position of the separator is also the 0-based index of the character after it.
  // With no separator, or with one that ends the mask, the literals are saved.
  if (I <= 0 || size_t(I) >= EditMask.size()) return true;
  return EditMask[size_t(I)] != MaskNoSave;
}

Char MaskGetMaskBlank(const String& EditMask) {
  Integer I = MaskGetFldSeparator(EditMask);
  if (I <= 0) return DefaultBlank;
  // The search starts just after the first separator. A missing second separator, or one with no
  // character behind it, falls back to DefaultBlank; otherwise the single byte after it is the
  // blank.
  size_t Second = EditMask.find(MaskFieldSeparator, size_t(I));
  if (Second == String::npos || Second + 1 >= EditMask.size()) return DefaultBlank;
  return EditMask[Second + 1];
}

Char MaskIntlLiteralToChar(Char IChar) {
  if (IChar == mMskTimeSeparator) return TimeSeparator();
  if (IChar == mMskDateSeparator) return DateSeparator();
  return IChar;
}

TMaskCharType MaskGetCharType(const String& EditMask, Integer MaskOffset) {
  // MaskOffset is 1-based, so 0 and anything past the end give mcNone.
  if (MaskOffset < 1 || size_t(MaskOffset) > EditMask.size()) return mcNone;
  Integer Sep = MaskGetFldSeparator(EditMask);
  if (Sep > 0 && MaskOffset == Sep) return mcFieldSeparator;
  if (Sep > 0 && MaskOffset > Sep) return mcField;
  // Escapes: a character after '\' is a literal; the '\' a directive.
  bool Escaped = false;
  // The escape state has to be replayed from the start, because an escape character may itself be
  // escaped: in a run of two, the first is a directive and the second a literal.
  for (Integer I = 1; I < MaskOffset; ++I) {
    if (Escaped) Escaped = false;
    else if (EditMask[size_t(I - 1)] == mDirLiteral) Escaped = true;
  }
  Char C = EditMask[size_t(MaskOffset - 1)];
  if (Escaped) return mcLiteral;
  if (C == mDirLiteral || C == mDirReverse || C == mDirUpperCase || C == mDirLowerCase) return mcDirective;
  if (IsMaskCode(C)) return IsRequiredCode(C) ? mcMask : mcMaskOpt;
  if (C == mMskTimeSeparator || C == mMskDateSeparator) return mcIntlLiteral;
  return mcLiteral;
}

TMaskDirectives MaskGetCurrentDirectives(const String& EditMask, Integer MaskOffset) {
  TMaskDirectives D;
  Integer Sep = MaskGetFldSeparator(EditMask);
  // End is the 1-based position of the last character of the mask field; the fields after the
  // separator hold no directives.
  Integer End = Sep > 0 ? Sep - 1 : Integer(EditMask.size());
  bool Escaped = false;
  for (Integer I = 1; I <= End; ++I) {
    Char C = EditMask[size_t(I - 1)];
    if (Escaped) {
      Escaped = false;
      if (I == MaskOffset) D.Include(mdLiteralChar);
      continue;
    }
    if (C == mDirLiteral) {
      Escaped = true;
      continue;
    }
    // This test comes before the offset check because the reverse directive applies to the whole
    // mask, wherever it stands. Case directives count only when they precede MaskOffset.
    if (C == mDirReverse) D.Include(mdReverseDir);
    if (I >= MaskOffset) continue;
    if (C == mDirUpperCase) {
      if (I < End && EditMask[size_t(I)] == mDirLowerCase) {
        D.Exclude(mdUpperCase);
        D.Exclude(mdLowerCase);
        // The second half of the pair is stepped over; read by itself it would switch a case back
        // on.
        ++I;
      } else {
        D.Include(mdUpperCase);
        D.Exclude(mdLowerCase);
      }
    } else if (C == mDirLowerCase) {
      if (I < End && EditMask[size_t(I)] == mDirUpperCase) {
        D.Exclude(mdUpperCase);
        D.Exclude(mdLowerCase);
        ++I;
      } else {
        D.Include(mdLowerCase);
        D.Exclude(mdUpperCase);
      }
    }
  }
  return D;
}

String MaskDoFormatText(const String& EditMask, const String& Value, Char Blank) {
  bool Reverse;
  auto P = ParseMask(EditMask, Reverse);
  // A mask that yields no places leaves the value as it is instead of turning it into an empty
  // string.
  if (P.empty()) return Value;
  return FormatInto(P, Reverse, Value, String(1, Blank));
}

String PadInputLiterals(const String& EditMask, const String& Value, Char Blank) {
  bool Reverse;
  auto P = ParseMask(EditMask, Reverse);
  if (P.empty()) return Value;
  return PadInto(P, Value, String(1, Blank));
}

String FormatMaskText(const String& EditMask, const String& Value) {
  // When literals are saved the value may already hold them, so they are matched and not inserted
  // twice; otherwise the value is input characters alone and the literals are added around them.
  if (MaskGetMaskSave(EditMask)) return PadInputLiterals(EditMask, Value, ' ');
  return MaskDoFormatText(EditMask, Value, ' ');
}

// ---------------------------------------------------------------------------
// TCustomMaskEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomMaskEdit, TCustomEdit, nullptr, (void)0)
VCL_CLASS_EX(TMaskEdit, TCustomMaskEdit, &DefaultFactory<TMaskEdit>, {
  Published<TMaskEdit>(Rec)
      .Prop("AutoSelect", &TMaskEdit::GetAutoSelect, &TMaskEdit::SetAutoSelect).Default(true)
      .Prop("BorderStyle", &TMaskEdit::GetBorderStyle, &TMaskEdit::SetBorderStyle).Default(bsSingle)
      .Prop("CharCase", &TMaskEdit::GetCharCase, &TMaskEdit::SetCharCase).Default(ecNormal)
      .Prop("EditMask", &TMaskEdit::GetEditMask, &TMaskEdit::SetEditMask)
      .Prop("MaxLength", &TMaskEdit::GetMaxLength, &TMaskEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TMaskEdit::GetPasswordChar, &TMaskEdit::SetPasswordChar).Default(0)
      .Prop("ReadOnly", &TMaskEdit::GetReadOnly, &TMaskEdit::SetReadOnly).Default(false)
      .Prop("TabStop", &TMaskEdit::GetTabStop, &TMaskEdit::SetTabStop).Default(true)
      .Prop("Text", &TMaskEdit::GetTextProp, &TMaskEdit::SetText)
      .Prop("OnChange", &TMaskEdit::OnChange);
})

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

TCustomMaskEdit::~TCustomMaskEdit() = default;

void TCustomMaskEdit::SetEditMask(const TEditMask& V) {
  if (V == FEditMask) return;
  // The value moves into the new mask without the old one's literals.
  String Value = IsMasked() ? RemoveEditFormat(TControl::GetText()) : TControl::GetText();
  // The old value is taken out before this point because RemoveEditFormat reads FSlots, FReverse
  // and FMaskBlank, all of which still have to describe the old mask.
  FEditMask = V;
  bool Reverse = false;
  auto Places = ParseMask(V, Reverse);
  FSlots.clear();
  for (const TPlace& P : Places) {
    TSlot S;
    S.Literal = P.Literal;
    S.Lit = P.Lit;
    S.Code = P.Code;
    S.Case = P.Case;
    FSlots.push_back(S);
  }
  FReverse = Reverse;
  FMaskSave = MaskGetMaskSave(V);
  FMaskBlank = MaskGetMaskBlank(V);
  FMaskState = IsMasked() ? TMaskedState{msMasked} : TMaskedState();
  FMaxLength = MaxChars();
  // The extracted value has no literals, so it goes through AddEditFormat and not through SetText,
  // which might take input characters for literals of the new mask.
  if (IsMasked()) TControl::SetText(AddEditFormat(Value, true));
  else TControl::SetText(Value);
  if (Focused()) CheckCursor();
}

std::vector<String> TCustomMaskEdit::Cells() {
  std::vector<String> C = SplitChars(TControl::GetText());
  // Makes the result exactly one cell per slot, whatever the length of the text, so callers may
  // index it with any place below the slot count. Literal cells are then restored from the slots.
  C.resize(FSlots.size(), String(1, FMaskBlank));
  for (size_t I = 0; I < FSlots.size(); ++I)
    if (FSlots[I].Literal) C[I] = FSlots[I].Lit;
  return C;
}

String TCustomMaskEdit::AddEditFormat(const String& Value, bool Active) {
  std::vector<TPlace> P;
  for (const TSlot& S : FSlots) P.push_back(TPlace{S.Literal, S.Lit, S.Code, S.Case});
  // Active formatting shows empty places with the mask's blank for the screen; otherwise they
  // become spaces, the form GetText hands out.
  return FormatInto(P, FReverse, Value, Active ? String(1, FMaskBlank) : String(" "));
}

String TCustomMaskEdit::RemoveEditFormat(const String& Value) {
  std::vector<String> C = SplitChars(Value);
  // Pads a short text with blanks so that each slot has a cell to read; extra characters are cut
  // off.
  C.resize(FSlots.size(), String(1, FMaskBlank));
  std::vector<String> In;
  for (size_t I = 0; I < FSlots.size(); ++I)
    if (!FSlots[I].Literal) In.push_back(C[I]);
  String Blank(1, FMaskBlank);
  // Blanks are dropped at the end where FormatInto would put them back: the front for a reversed
  // mask, the back otherwise. Inner blanks become spaces to hold their position. With blank "_",
  // "12_-4_" has the inputs 1, 2, _, 4, _ and gives "12 4", which formats to "12_-4_" again.
  if (FReverse) {
    size_t K = 0;
    while (K < In.size() && In[K] == Blank) ++K;
    In.erase(In.begin(), In.begin() + Integer(K));
  } else {
    while (!In.empty() && In.back() == Blank) In.pop_back();
  }
  for (String& S : In)
    if (S == Blank) S = " ";
  return Join(In);
}

String TCustomMaskEdit::GetEditText() { return TControl::GetText(); }

void TCustomMaskEdit::SetEditText(const String& V) {
  if (!IsMasked()) {
    TControl::SetText(V);
    return;
  }
  std::vector<String> C = SplitChars(V);
  C.resize(FSlots.size(), String(1, FMaskBlank));
  for (size_t I = 0; I < FSlots.size(); ++I)
    if (FSlots[I].Literal) C[I] = FSlots[I].Lit;
  TControl::SetText(Join(C));
}

String TCustomMaskEdit::GetText() {
  if (!IsMasked()) return TControl::GetText();
  String R = RemoveEditFormat(TControl::GetText());
  // Saved literals are put back around the stripped value, with spaces for the blanks, so the
  // result has a character for each place. Without them only the input characters are returned.
  if (FMaskSave) R = AddEditFormat(R, false);
  return R;
}

void TCustomMaskEdit::SetText(const String& V) {
  if (!IsMasked()) {
    TControl::SetText(V);
    return;
  }
  std::vector<TPlace> P;
  for (const TSlot& S : FSlots) P.push_back(TPlace{S.Literal, S.Lit, S.Code, S.Case});
  String Blank(1, FMaskBlank);
  TControl::SetText(FMaskSave ? PadInto(P, V, Blank) : FormatInto(P, FReverse, V, Blank));
}

Integer TCustomMaskEdit::PlaceToOffset(const String& EditText, Integer Place) const {
  size_t Off = 0;
  // Walks character by character since places may differ in byte length: after a two-byte
  // character, place 1 is offset 2. A place past the end gives the length of the text.
  for (Integer I = 0; I < Place && Off < EditText.size(); ++I) Off += size_t(CharLen(Byte(EditText[Off])));
  return Integer(std::min(Off, EditText.size()));
}

Integer TCustomMaskEdit::OffsetToPlace(const String& EditText, Integer Offset) const {
  Integer Place = 0;
  size_t Off = 0;
  // An offset inside a character counts that character as passed: offset 1 in a two-byte first
  // character gives place 1, not 0.
  while (Off < EditText.size() && Off < size_t(Offset)) {
    Off += size_t(CharLen(Byte(EditText[Off])));
    ++Place;
  }
  return Place;
}

Integer TCustomMaskEdit::NextInputPlace(Integer Pos) const {
  // Returns Pos itself if it is already an input place, and MaxChars() when only literals follow,
  // so callers test against that before indexing.
  Pos = std::max(Pos, 0);
  while (Pos < MaxChars() && FSlots[size_t(Pos)].Literal) ++Pos;
  return Pos;
}

Integer TCustomMaskEdit::PrevInputPlace(Integer Pos) const {
  // The mirror of NextInputPlace: -1 means that no input place lies at or before Pos.
  Pos = std::min(Pos, MaxChars() - 1);
  while (Pos >= 0 && FSlots[size_t(Pos)].Literal) --Pos;
  return Pos;
}

void TCustomMaskEdit::SetCursor(Integer Pos) {
  String T = TControl::GetText();
  if (!IsMasked()) {
    // Without a mask there are no places, and Pos is used directly as a byte offset.
    Integer O = std::clamp(Pos, 0, Integer(T.size()));
    SetSelection(O, O);
    return;
  }
  Pos = std::max(Pos, 0);
  // Past the last place there is no character to select, so a plain caret is set at the end of the
  // text.
  if (Pos >= MaxChars()) {
    Integer O = Integer(T.size());
    SetSelection(O, O);
    return;
  }
  // The overwrite caret: the place selected, the caret at its start.
  SetSelection(PlaceToOffset(T, Pos + 1), PlaceToOffset(T, Pos));
}

void TCustomMaskEdit::CheckCursor() {
  // A selection that already exists is left alone; only a bare caret is turned into the one-place
  // overwrite caret.
  if (!IsMasked() || FSelLength != 0) return;
  SetCursor(OffsetToPlace(TControl::GetText(), FSelStart));
}

bool TCustomMaskEdit::IsValidChar(const String& Ch, Integer Pos) {
  // Literal places and places out of range accept no character, which makes this a bounds check
  // for the slot access below.
  if (Pos < 0 || Pos >= MaxChars() || FSlots[size_t(Pos)].Literal || Ch.empty()) return false;
  Char Code = FSlots[size_t(Pos)].Code;
  Byte B = Byte(Ch[0]);
  bool Wide = B >= 0x80;  // a letter of another script
  bool Space = Ch == " ";
  bool Optional = !IsRequiredCode(Code);
  switch (Code) {
    case mMskAlpha: case mMskAlphaOpt: return Wide || std::isalpha(B) || (Space && Optional);
    case mMskAlphaNum: case mMskAlphaNumOpt: return Wide || std::isalnum(B) || (Space && Optional);
    // Accepts a space as a real character, even for the required code. That is why other methods
    // treat a space here as content and not as an empty place.
    case mMskAscii: case mMskAsciiOpt: return B >= 32;
    case mMskNumeric: return std::isdigit(B) != 0;
    case mMskNumericOpt: return std::isdigit(B) || Space;
    case mMskNumSymOpt: return std::isdigit(B) || B == '+' || B == '-' || Space;
    default: return false;
  }
}

bool TCustomMaskEdit::Validate(const String& Value, Integer& Pos) {
  Pos = 0;
  if (!IsMasked()) return true;
  std::vector<String> C = SplitChars(Value);
  C.resize(FSlots.size(), String(1, FMaskBlank));
  String Blank(1, FMaskBlank);
  for (Integer I = 0; I < MaxChars(); ++I) {
    const TSlot& S = FSlots[size_t(I)];
    if (S.Literal) continue;
    const String& Ch = C[size_t(I)];
    // The blank is empty under any code, while a space is empty only where the code is not one of
    // the two ascii codes. An empty place fails only if its code is required; a filled one must
    // pass IsValidChar. Pos returns the 0-based place of the first failure.
    bool Empty = Ch == Blank || (Ch == " " && S.Code != mMskAscii && S.Code != mMskAsciiOpt);
    if (Empty ? IsRequiredCode(S.Code) : !IsValidChar(Ch, I)) {
      Pos = I;
      return false;
    }
  }
  return true;
}

void TCustomMaskEdit::ValidateEdit() {
  String Str = TControl::GetText();
  Integer Pos = 0;
  if (!IsMasked() || !FModified || Validate(Str, Pos)) return;
  if (!ComponentState().Contains(csDesigning) && CanFocus() && !Focused()) {
    // Set before SetFocus so that CMEnter, on the way back in, keeps FOldValue from the first
    // entry. Without it, Escape would restore the rejected text.
    FMaskState.Include(msReEnter);
    SetFocus();
  }
  SetCursor(Pos);
  MessageBeep(0);
  throw EDBEditError(SMaskEditErr);
}

void TCustomMaskEdit::Reset() {
  if (!IsMasked() || !FModified) return;
  // FOldValue was captured in CMEnter as full edit text with literals, so it is put back place by
  // place through SetEditText.
  SetEditText(FOldValue);
  FModified = false;
  if (Focused()) CheckCursor();
}

void TCustomMaskEdit::StoreCells(const std::vector<String>& C, Integer CursorPlace) {
  String Old = TControl::GetText();
  String New = Join(C);
  if (New != Old) {
    // The undo text and the modified flag change only when the text does; the cursor is placed in
    // either case.
    FUndoText = Old;
    FCanUndo = true;
    FModified = true;
    FUserEdit = true;
    struct TDone {
      bool& F;
      // Clearing the flag in a destructor also covers an exception thrown while the new text is
      // being set.
      ~TDone() { F = false; }
    } Done{FUserEdit};
    TControl::SetText(New);
  }
  SetCursor(CursorPlace);
}

void TCustomMaskEdit::ReplaceRange(Integer Start, Integer Len, const String& S) {
  if (!IsMasked()) {
    TCustomEdit::ReplaceRange(Start, Len, S);
    return;
  }
  if (FReadOnly || !EditCanModify()) {
    MessageBeep(0);
    return;
  }
  String T = TControl::GetText();
  std::vector<String> C = Cells();
  String Blank(1, FMaskBlank);
  // Both ends are converted against the text before the change, as the caller's byte offsets
  // belong to that text.
  Integer From = OffsetToPlace(T, Start), To = OffsetToPlace(T, Start + Len);
  // Deleting blanks the input places and leaves the rest where it is: removing places 1 to 3 of
  // "123-45" gives "1__-45" with blank "_".
  for (Integer I = From; I < To && I < MaxChars(); ++I)
    if (!FSlots[size_t(I)].Literal) C[size_t(I)] = Blank;
  // What is inserted fills places as if typed; its literals match the mask's.
  Integer P = From;
  for (const String& Ch : SplitChars(S)) {
    if (P >= MaxChars()) break;
    // A literal in the inserted text is consumed when it meets its own place, so "123-45" and
    // "12345" fill the same places.
    if (FSlots[size_t(P)].Literal && Ch == FSlots[size_t(P)].Lit) {
      ++P;
      continue;
    }
    P = NextInputPlace(P);
    if (P >= MaxChars()) break;
    // The blank stands for an empty place (text copied from a masked edit).
    if (Ch == Blank) {
      C[size_t(P++)] = Blank;
      continue;
    }
    if (!IsValidChar(Ch, P)) {
      MessageBeep(0);
      // The first unsuitable character ends the insertion; what was placed before it is still
      // stored below.
      break;
    }
    bool AnyChar = FSlots[size_t(P)].Code == mMskAscii || FSlots[size_t(P)].Code == mMskAsciiOpt;
    C[size_t(P)] = (Ch == " " && !AnyChar) ? Blank : Cased(Ch, FSlots[size_t(P)].Case);
    ++P;
  }
  // After a deletion the caret stays at the start of the range; after an insertion it moves to the
  // next place that takes input.
  StoreCells(C, S.empty() ? From : NextInputPlace(P));
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  bool Plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  if (!IsMasked() || !Plain ||
      (Key != VK_LEFT && Key != VK_RIGHT && Key != VK_HOME && Key != VK_END && Key != VK_DELETE)) {
    TCustomEdit::KeyDown(Key, Shift);
    return;
  }
  // Goes to TCustomControl directly, passing over TCustomEdit's own key handling, which knows
  // nothing of places. A Key of 0 on return means the key has been consumed.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  String T = TControl::GetText();
  Integer Here = OffsetToPlace(T, FSelStart);
  switch (Key) {
    case VK_LEFT: {
      Integer P = PrevInputPlace(Here - 1);
      // With no input place to the left, the caret goes to the first one and does not rest on a
      // leading literal.
      SetCursor(P < 0 ? NextInputPlace(0) : P);
      break;
    }
    case VK_RIGHT: {
      // A longer selection is left at its end. FSelLength counts bytes, so one selected two-byte
      // character also comes this way, and the result is still Here + 1.
      Integer From = FSelLength > 1 ? OffsetToPlace(T, FSelStart + FSelLength) : Here + 1;
      SetCursor(NextInputPlace(From));
      break;
    }
    case VK_HOME: SetCursor(NextInputPlace(0)); break;
    case VK_END: SetCursor(MaxChars()); break;
    case VK_DELETE:
      if (FSelLength > 0) ReplaceRange(FSelStart, FSelLength, String());
      else if (Here < MaxChars()) ReplaceRange(FSelStart, PlaceToOffset(T, Here + 1) - FSelStart, String());
      break;
    default: break;
  }
  // Marks the key as handled for whoever called.
  Key = 0;
}

void TCustomMaskEdit::KeyPress(Char& Key) {
  if (!IsMasked()) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  TCustomControl::KeyPress(Key);
  if (Key == 0) return;
  Byte K = Byte(Key);
  if (K == VK_ESCAPE) {
    // Escape is consumed only when there is an edit to take back; otherwise Key is left set for
    // the caller.
    if (FModified) {
      Reset();
      Key = 0;
    }
    return;
  }
  if (K < 32 && K != VK_BACK) return;
  // From here on the character belongs to the mask, so it is consumed even when it is refused with
  // a beep.
  Key = 0;
  if (FReadOnly || !EditCanModify()) {
    MessageBeep(0);
    return;
  }
  String T = TControl::GetText();
  if (K == VK_BACK) {
    // A selection of exactly one place with the caret at its start is the overwrite caret, not a
    // range the user marked. Backspace then clears the input place before it; any other selection
    // is cleared as a range.
    if (FSelLength > 0 && !(FSelLength == PlaceToOffset(T, OffsetToPlace(T, FSelStart) + 1) - FSelStart &&
                            FCaretAtStart)) {
      ReplaceRange(FSelStart, FSelLength, String());
      return;
    }
    // Back over the literals to the input place before the caret.
    Integer P = PrevInputPlace(OffsetToPlace(T, FSelStart) - 1);
    if (P < 0) {
      MessageBeep(0);
      return;
    }
    std::vector<String> C = Cells();
    C[size_t(P)] = String(1, FMaskBlank);
    StoreCells(C, P);
    return;
  }
  // A character of several bytes arrives byte by byte.
  FPending += Char(K);
  // Waits until the length announced by the first byte is reached; a two-byte character returns
  // here once and is handled on the second call.
  if (Integer(FPending.size()) < CharLen(Byte(FPending[0]))) return;
  String Ch = FPending;
  FPending.clear();
  Integer From = OffsetToPlace(T, FSelStart);
  Integer P = NextInputPlace(From);
  // Checked before the selection is blanked, so a refused character leaves the selected text
  // intact.
  if (P >= MaxChars() || !IsValidChar(Ch, P)) {
    MessageBeep(0);
    return;
  }
  std::vector<String> C = Cells();
  String Blank(1, FMaskBlank);
  if (FSelLength > 0) {
    Integer To = OffsetToPlace(T, FSelStart + FSelLength);
    for (Integer I = From; I < To && I < MaxChars(); ++I)
      if (!FSlots[size_t(I)].Literal) C[size_t(I)] = Blank;
  }
  bool AnyChar = FSlots[size_t(P)].Code == mMskAscii || FSlots[size_t(P)].Code == mMskAsciiOpt;
  // A space typed into an ascii place is stored as a space; elsewhere it empties the place.
  C[size_t(P)] = (Ch == " " && !AnyChar) ? Blank : Cased(Ch, FSlots[size_t(P)].Case);
  StoreCells(C, NextInputPlace(P + 1));
}

void TCustomMaskEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomEdit::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) CheckCursor();
}

void TCustomMaskEdit::CMEnter(TMessage& M) {
  if (!IsMasked() || ComponentState().Contains(csDesigning)) {
    inherited::Dispatch(M);
    return;
  }
  // On a return forced by ValidateEdit, neither the saved value nor the inherited handling is
  // repeated.
  if (!FMaskState.Contains(msReEnter)) {
    FOldValue = TControl::GetText();
    inherited::Dispatch(M);
  }
  FMaskState.Exclude(msReEnter);
  CheckCursor();
}

void TCustomMaskEdit::CMExit(TMessage& M) {
  if (IsMasked() && !ComponentState().Contains(csDesigning)) {
    // An exception thrown here skips the inherited exit handling below.
    ValidateEdit();
    CheckCursor();
  }
  inherited::Dispatch(M);
}

void TCustomMaskEdit::CMTextChanged(TMessage& M) {
  // Text set past the mask (Clear, or the plain text of the control) is
  // brought back into the mask's places.
  if (IsMasked() && !FNormalizing) {
    String T = TControl::GetText();
    std::vector<String> C = SplitChars(T);
    // The text fits when it has one character per slot and each literal stands in its place; input
    // characters are not validated here.
    bool Fits = C.size() == FSlots.size();
    for (size_t I = 0; Fits && I < FSlots.size(); ++I)
      if (FSlots[I].Literal && C[I] != FSlots[I].Lit) Fits = false;
    if (!Fits) {
      // Guards against recursion: a change message raised by the correction skips this check and
      // goes to the inherited handler, while the outer call returns without dispatching its own.
      FNormalizing = true;
      struct TDone {
        bool& F;
        ~TDone() { F = false; }
      } Done{FNormalizing};
      if (T.empty()) SetEditText(String());
      else SetText(T);
      return;
    }
  }
  inherited::Dispatch(M);
}

}  // namespace vcl
