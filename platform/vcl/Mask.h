// Masked edits: an edit whose text follows an edit mask.
//
// An edit mask has up to three fields separated by ';':
//   1. the mask itself, one character per place of the text:
//        L  a letter (required)          l  a letter (optional)
//        A  a letter or digit (required) a  a letter or digit (optional)
//        C  any character (required)     c  any character (optional)
//        0  a digit (required)           9  a digit (optional)
//        #  a digit, + or - (optional)
//        :  the time separator           /  the date separator
//        _  a space (a literal the caret skips)
//      and the directives, which take no place:
//        !  optional characters are dropped at the start rather than at
//           the end of the text (the text is aligned to the right)
//        >  what follows is upper case   <  what follows is lower case
//        <> no case conversion           \  the next character is literal
//      Every other character is a literal that appears as it is.
//   2. '0' when Text leaves the literals out (anything else keeps them);
//   3. the character shown in empty places (the blank, '_' by default).
//
// EditText is the text as shown (literals and blanks); Text is the value
// (blanks as spaces, without the literals when the second field is '0').
// Typing overwrites the place at the caret and moves past literals;
// Backspace and Delete blank places without moving the rest. Leaving the
// edit with a required place empty raises EDBEditError and keeps the focus
// in the edit; Escape brings back the text the edit had when it got the
// focus.
#pragma once

#include <vector>

#include "vcl/StdCtrls.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EDBEditError, Exception)

extern const String SMaskErr;      // "Invalid input value"
extern const String SMaskEditErr;  // "Invalid input value.  Use escape key to abandon changes"

constexpr Char mDirReverse = '!';
constexpr Char mDirUpperCase = '>';
constexpr Char mDirLowerCase = '<';
constexpr Char mDirLiteral = '\\';
constexpr Char mMskAlpha = 'L';
constexpr Char mMskAlphaOpt = 'l';
constexpr Char mMskAlphaNum = 'A';
constexpr Char mMskAlphaNumOpt = 'a';
constexpr Char mMskAscii = 'C';
constexpr Char mMskAsciiOpt = 'c';
constexpr Char mMskNumeric = '0';
constexpr Char mMskNumericOpt = '9';
constexpr Char mMskNumSymOpt = '#';
constexpr Char mMskTimeSeparator = ':';
constexpr Char mMskDateSeparator = '/';
constexpr Char mMskSpace = '_';
constexpr Char MaskFieldSeparator = ';';
constexpr Char MaskNoSave = '0';
constexpr Char DefaultBlank = '_';

enum TMaskCharType { mcNone, mcLiteral, mcIntlLiteral, mcDirective, mcMask, mcMaskOpt, mcFieldSeparator, mcField };
VCL_DECLARE_ENUM(TMaskCharType)
enum TMaskDirective { mdReverseDir, mdUpperCase, mdLowerCase, mdLiteralChar };
VCL_DECLARE_ENUM(TMaskDirective)
using TMaskDirectives = Set<TMaskDirective>;
enum TMaskedStateItem { msMasked, msReEnter, msDBSetText };
using TMaskedState = Set<TMaskedStateItem>;
using TEditMask = String;
using TMaskedText = String;

// What the character at MaskOffset (one-based) of EditMask is.
TMaskCharType MaskGetCharType(const String& EditMask, Integer MaskOffset);
// The case and direction directives in force at MaskOffset (one-based).
TMaskDirectives MaskGetCurrentDirectives(const String& EditMask, Integer MaskOffset);
// ':' and '/' as the locale's time and date separators; others unchanged.
Char MaskIntlLiteralToChar(Char IChar);
// One-based position of the ';' that ends the mask field, or -1.
Integer MaskGetFldSeparator(const String& EditMask);
// False when the second field is '0' (Text without literals).
bool MaskGetMaskSave(const String& EditMask);
// The blank character of the third field ('_' without one).
Char MaskGetMaskBlank(const String& EditMask);
// Value laid into the places of the mask (the value holds no literals),
// empty places as Blank.
String MaskDoFormatText(const String& EditMask, const String& Value, Char Blank);
// Value (which may hold the literals) with the literals it lacks put in,
// empty places as Blank.
String PadInputLiterals(const String& EditMask, const String& Value, Char Blank);
// The value as the mask shows it, empty places as spaces: Value holds the
// literals when the mask saves them, else only the entered characters.
String FormatMaskText(const String& EditMask, const String& Value);

class TCustomMaskEdit : public TCustomEdit {
  VCL_DECLARE_CLASS(TCustomMaskEdit, TCustomEdit)
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);
  ~TCustomMaskEdit() override;

  TEditMask GetEditMask() const { return FEditMask; }
  // Reformats the present text into the new mask.
  void SetEditMask(const TEditMask& V);
  bool IsMasked() const { return !FSlots.empty(); }
  // The text as shown: literals and blanks included.
  virtual String GetEditText();
  virtual void SetEditText(const String& V);
  String EditText() { return GetEditText(); }
  // The value: see the unit's notes. Unmasked, the plain text.
  String GetText();
  void SetText(const String& V);
  String Text() { return GetText(); }
  String GetTextProp() const { return const_cast<TCustomMaskEdit*>(this)->GetText(); }
  // Raises EDBEditError (keeping the focus here and putting the caret on
  // the first wrong place) when the modified text does not fill the mask.
  virtual void ValidateEdit();
  // Brings back the text the edit had when it got the focus.
  virtual void Reset();
  // Whether the text may change now (data-aware descendants ask their link).
  virtual bool EditCanModify() { return true; }
  // The number of places of the mask.
  Integer MaxChars() const { return Integer(FSlots.size()); }
  TMaskedState MaskState() const { return FMaskState; }
  void SetMaskState(TMaskedState V) { FMaskState = V; }
  // Whether Value fills the mask; Pos gets the first place that does not.
  bool Validate(const String& Value, Integer& Pos);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomEdit)

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void ReplaceRange(Integer Start, Integer Len, const String& S) override;
  // Whether the character may stand at place Pos (zero-based).
  virtual bool IsValidChar(const String& Ch, Integer Pos);
  // Selects the place at Pos (the overwrite caret), or puts the caret at
  // the end.
  void SetCursor(Integer Pos);
  // Makes an empty selection the one-place selection of the overwrite caret.
  void CheckCursor();
  // Value without literals (blanks as spaces, unfilled ends dropped).
  String RemoveEditFormat(const String& Value);
  // Value laid into the places; Active shows empty places as the blank.
  String AddEditFormat(const String& Value, bool Active);
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  void CMTextChanged(TMessage& M);

 public:
  // One place of the mask.
  struct TSlot {
    bool Literal = false;
    String Lit;       // the literal shown
    Char Code = 0;    // the mask character of an input place
    Integer Case = 0; // 0 as typed, 1 upper, 2 lower
  };

 protected:
  bool IsLiteralPlace(Integer Pos) const { return Pos >= 0 && Pos < MaxChars() && FSlots[size_t(Pos)].Literal; }
  // Place <-> byte offset into the edit text.
  Integer PlaceToOffset(const String& EditText, Integer Place) const;
  Integer OffsetToPlace(const String& EditText, Integer Offset) const;
  // The next / previous input place from Pos (Pos itself when it is one).
  Integer NextInputPlace(Integer Pos) const;
  Integer PrevInputPlace(Integer Pos) const;
  // Puts the edited places into the edit as the user did.
  void StoreCells(const std::vector<String>& Cells, Integer CursorPlace);
  std::vector<String> Cells();
  String FEditMask;
  std::vector<TSlot> FSlots;
  bool FMaskSave = true;
  Char FMaskBlank = DefaultBlank;
  bool FReverse = false;
  TMaskedState FMaskState;
  String FOldValue;
  String FPending;  // the bytes of a character being typed
  bool FNormalizing = false;
};

class TMaskEdit : public TCustomMaskEdit {
  VCL_DECLARE_CLASS(TMaskEdit, TCustomMaskEdit)
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};

}  // namespace vcl
