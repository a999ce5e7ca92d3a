// The rich edit: a memo whose characters carry fonts and whose paragraphs
// carry alignment, indents, tabs and bullets, read and written as RTF.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "vcl/StdCtrls.h"

namespace vcl {

// ---------------------------------------------------------------------------
// The rich edit control's messages and records (the OS's, in-process here:
// text in records is UTF-8, positions are byte offsets as in every edit).
// ---------------------------------------------------------------------------
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;

// EM_SETCHARFORMAT / EM_GETCHARFORMAT WParam.
constexpr WPARAM SCF_DEFAULT = 0x0000;
constexpr WPARAM SCF_SELECTION = 0x0001;
constexpr WPARAM SCF_ALL = 0x0004;

constexpr Cardinal CFM_BOLD = 0x00000001;
constexpr Cardinal CFM_ITALIC = 0x00000002;
constexpr Cardinal CFM_UNDERLINE = 0x00000004;
constexpr Cardinal CFM_STRIKEOUT = 0x00000008;
constexpr Cardinal CFM_PROTECTED = 0x00000010;
constexpr Cardinal CFM_CHARSET = 0x08000000;
constexpr Cardinal CFM_FACE = 0x20000000;
constexpr Cardinal CFM_COLOR = 0x40000000;
constexpr Cardinal CFM_SIZE = 0x80000000;
constexpr Cardinal CFE_BOLD = 0x0001;
constexpr Cardinal CFE_ITALIC = 0x0002;
constexpr Cardinal CFE_UNDERLINE = 0x0004;
constexpr Cardinal CFE_STRIKEOUT = 0x0008;
constexpr Cardinal CFE_PROTECTED = 0x0010;
constexpr Cardinal CFE_AUTOCOLOR = 0x40000000;
constexpr Integer LF_FACESIZE = 32;

// dwMask names the members that are set (EM_SET...) or that are the same
// over the whole selection (EM_GET...). Heights are in twips.
struct CHARFORMAT2 {
  UINT cbSize = sizeof(CHARFORMAT2);
  Cardinal dwMask = 0;
  Cardinal dwEffects = 0;
  Integer yHeight = 0;
  Integer yOffset = 0;
  TColorRef crTextColor = 0;
  Byte bCharSet = 0;
  Byte bPitchAndFamily = 0;
  char szFaceName[LF_FACESIZE] = {};
};

constexpr Cardinal PFM_STARTINDENT = 0x00000001;
constexpr Cardinal PFM_RIGHTINDENT = 0x00000002;
constexpr Cardinal PFM_OFFSET = 0x00000004;
constexpr Cardinal PFM_ALIGNMENT = 0x00000008;
constexpr Cardinal PFM_TABSTOPS = 0x00000010;
constexpr Cardinal PFM_NUMBERING = 0x00000020;
constexpr Word PFA_LEFT = 1;
constexpr Word PFA_RIGHT = 2;
constexpr Word PFA_CENTER = 3;
constexpr Word PFN_BULLET = 1;
constexpr Integer MAX_TAB_STOPS = 32;

// Indents in twips: dxStartIndent is the first line's, dxOffset that of the
// following lines relative to it.
struct PARAFORMAT2 {
  UINT cbSize = sizeof(PARAFORMAT2);
  Cardinal dwMask = 0;
  Word wNumbering = 0;
  Integer dxStartIndent = 0;
  Integer dxRightIndent = 0;
  Integer dxOffset = 0;
  Word wAlignment = PFA_LEFT;
  SmallInt cTabCount = 0;
  Integer rgxTabs[MAX_TAB_STOPS] = {};
};

struct CHARRANGE {
  Integer cpMin = 0, cpMax = 0;
};

// EM_FORMATRANGE: rc and rcPage in twips of the target device.
struct FORMATRANGE {
  HDC hdc = nullptr;
  HDC hdcTarget = nullptr;
  TRect rc;
  TRect rcPage;
  CHARRANGE chrg;
};

constexpr Cardinal GTL_DEFAULT = 0;
constexpr Cardinal GTL_USECRLF = 1;
constexpr Cardinal GTL_PRECISE = 2;
constexpr Cardinal GTL_CLOSE = 4;
constexpr Cardinal GTL_NUMCHARS = 8;
constexpr Cardinal GTL_NUMBYTES = 16;

struct GETTEXTLENGTHEX {
  Cardinal flags = GTL_DEFAULT;
  UINT codepage = 0;
};

VCL_DECLARE_EXCEPTION(ERichEditError, Exception)

class TCustomRichEdit;
struct TRichEditLayout;
struct TRichEditLayoutLine;

enum TAttributeType { atSelected, atDefaultText };
VCL_DECLARE_ENUM(TAttributeType)
enum TConsistentAttribute { caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected };
VCL_DECLARE_ENUM(TConsistentAttribute)
using TConsistentAttributes = Set<TConsistentAttribute>;
enum TNumberingStyle { nsNone, nsBullet };
VCL_DECLARE_ENUM(TNumberingStyle)
enum TSearchType { stWholeWord, stMatchCase };
VCL_DECLARE_ENUM(TSearchType)
using TSearchTypes = Set<TSearchType>;

// Character formatting of the selection (atSelected) or the default format
// of the control (atDefaultText). Every change goes to the control as
// EM_SETCHARFORMAT, so descendants see formatting as a message.
class TTextAttributes : public TPersistent {
  VCL_DECLARE_CLASS(TTextAttributes, TPersistent)
 public:
  TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AttributeType);
  void Assign(TPersistent* Source) override;
  TConsistentAttributes GetConsistentAttributes() const;
  TFontCharset GetCharset() const;
  void SetCharset(TFontCharset V);
  TColor GetColor() const;
  void SetColor(TColor V);
  TFontName GetName() const;
  void SetName(const TFontName& V);
  TFontPitch GetPitch() const;
  void SetPitch(TFontPitch V);
  bool GetProtected() const;
  void SetProtected(bool V);
  // Points.
  Integer GetSize() const;
  void SetSize(Integer V);
  // Pixels at the screen's 96 pixels per inch.
  Integer GetHeight() const;
  void SetHeight(Integer V);
  TFontStyles GetStyle() const;
  void SetStyle(TFontStyles V);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  CHARFORMAT2 Get() const;
  void Set(CHARFORMAT2& F);
  TCustomRichEdit* FRichEdit;
  TAttributeType FType;
};

// Paragraph formatting of the paragraphs the selection touches. Indents are
// in pixels at 96 pixels per inch: FirstIndent for the first line, LeftIndent
// for the following lines relative to it, RightIndent from the right edge.
class TParaAttributes : public TPersistent {
  VCL_DECLARE_CLASS(TParaAttributes, TPersistent)
 public:
  explicit TParaAttributes(TCustomRichEdit* AOwner);
  void Assign(TPersistent* Source) override;
  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment V);
  Integer GetFirstIndent() const;
  void SetFirstIndent(Integer V);
  Integer GetLeftIndent() const;
  void SetLeftIndent(Integer V);
  Integer GetRightIndent() const;
  void SetRightIndent(Integer V);
  TNumberingStyle GetNumbering() const;
  void SetNumbering(TNumberingStyle V);
  Integer GetTab(Byte Index) const;
  void SetTab(Byte Index, Integer V);
  Integer GetTabCount() const;
  void SetTabCount(Integer V);

 private:
  PARAFORMAT2 Get() const;
  void Set(PARAFORMAT2& F);
  void SetIndent(Cardinal Mask, Integer PARAFORMAT2::*Member, Integer Pixels);
  TCustomRichEdit* FRichEdit;
};

using TRichEditResizeEvent = TEvent<void(TObject* Sender, TRect Rect)>;
using TRichEditProtectChange = TEvent<void(TObject* Sender, Integer StartPos, Integer EndPos, bool& AllowChange)>;
using TRichEditSaveClipboard = TEvent<void(TObject* Sender, Integer NumObjects, Integer NumChars, bool& SaveClipboard)>;

// The rich edit. Text, SelStart and SelLength are those of the memo (UTF-8,
// byte offsets, "\n" between paragraphs). Lines.LoadFromStream and
// SaveToStream read and write RTF unless PlainText; a stream that does not
// start with "{\rtf" loads as plain text either way.
//
// The RTF handled is what this control writes and what word processors
// write for the same content: fonts (\fonttbl with charset and pitch),
// colours (\colortbl), sizes, bold, italic, underline, strike-out,
// paragraphs with alignment, indents, tab stops and bullets, \tab, \line,
// \'hh characters in the document's code page and \u characters. Other
// destinations (pictures, style sheets, document information, fields'
// instructions) are skipped; their visible result text is kept.
class TCustomRichEdit : public TCustomMemo {
  VCL_DECLARE_CLASS(TCustomRichEdit, TCustomMemo)
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;

  TTextAttributes* GetDefAttributes() const { return FDefAttributes.get(); }
  void SetDefAttributes(TTextAttributes* V) { FDefAttributes->Assign(V); }
  TTextAttributes* GetSelAttributes() const { return FSelAttributes.get(); }
  void SetSelAttributes(TTextAttributes* V) { FSelAttributes->Assign(V); }
  TParaAttributes* Paragraph() const { return FParagraph.get(); }
  TTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
  TTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
  bool GetPlainText() const { return FPlainText; }
  virtual void SetPlainText(bool V);
  // No scroll bars are drawn here (the wheel, keys and WM_VSCROLL scroll);
  // kept for forms that set it.
  bool GetHideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool V) { FHideScrollBars = V; }
  // The area a page is printed in, in pixels of the printer (empty: the
  // printer's page).
  TRect PageRect;

  void Clear();
  // Position of SearchStr within [StartPos, StartPos + Length), or -1.
  Integer FindText(const String& SearchStr, Integer StartPos, Integer Length, TSearchTypes Options);
  // Prints the text on the global Printer(), as many pages as it takes
  // (paged with EM_FORMATRANGE), in PageRect or the whole page.
  virtual void Print(const String& Caption);

  // The content as RTF, and replacing it by RTF (or plain text when it is
  // not RTF). Bad RTF raises ERichEditError and keeps the content.
  String GetRTF();
  void SetRTF(const String& Rtf);
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);

  TNotifyEvent OnSelectionChange;
  TRichEditResizeEvent OnResizeRequest;
  // Asked before protected text changes (refused unless it allows).
  TRichEditProtectChange OnProtectChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(EM_SETCHARFORMAT, EMSetCharFormat, TMessage)
    VCL_MESSAGE_HANDLER(EM_GETCHARFORMAT, EMGetCharFormat, TMessage)
    VCL_MESSAGE_HANDLER(EM_SETPARAFORMAT, EMSetParaFormat, TMessage)
    VCL_MESSAGE_HANDLER(EM_GETPARAFORMAT, EMGetParaFormat, TMessage)
    VCL_MESSAGE_HANDLER(EM_FORMATRANGE, EMFormatRange, TMessage)
    VCL_MESSAGE_HANDLER(EM_GETTEXTLENGTHEX, EMGetTextLengthEx, TMessage)
    VCL_MESSAGE_HANDLER(EM_EXGETSEL, EMExGetSel, TMessage)
    VCL_MESSAGE_HANDLER(EM_EXSETSEL, EMExSetSel, TMessage)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TWMVScroll)
  VCL_END_MESSAGE_MAP(TCustomMemo)

 public:
  // One character format and one paragraph format of the document model.
  struct TCharFormat {
    String Name;
    Integer Twips = 200;  // height
    TFontStyles Style;
    TColor Color = clWindowText;
    TFontCharset Charset = DEFAULT_CHARSET;
    TFontPitch Pitch = fpDefault;
    bool Protected = false;
    bool operator==(const TCharFormat&) const = default;
  };
  struct TParaFormat {
    TAlignment Alignment = taLeftJustify;
    TNumberingStyle Numbering = nsNone;
    Integer FirstIndent = 0, LeftIndent = 0, RightIndent = 0;  // twips
    std::vector<Integer> Tabs;                                 // twips
    bool operator==(const TParaFormat&) const = default;
  };
  // The document as runs, for converters (HTML writers and the like).
  const TCharFormat& CharFormatAt(Integer Pos) const;
  const TParaFormat& ParaFormatOfLine(Integer Paragraph) const;

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void Resize() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void ReplaceRange(Integer Start, Integer Len, const String& S) override;
  Integer PosFromPoint(Integer X, Integer Y) override;
  virtual void SelectionChange();
  void CMTextChanged(TMessage& M);
  void CMFontChanged(TMessage& M);
  void EMSetCharFormat(TMessage& M);
  void EMGetCharFormat(TMessage& M);
  void EMSetParaFormat(TMessage& M);
  void EMGetParaFormat(TMessage& M);
  void EMFormatRange(TMessage& M);
  void EMGetTextLengthEx(TMessage& M);
  void EMExGetSel(TMessage& M);
  void EMExSetSel(TMessage& M);
  void WMVScroll(TWMVScroll& M);

 private:
  friend class TTextAttributes;
  friend class TParaAttributes;
  friend class TRichEditStrings;
  friend struct TRichEditLayout;
  friend struct TRtfReader;
  friend struct TRtfWriter;
  void FontToDefaultFormat();
  Integer FormatIndex(const TCharFormat& F);
  // The format text typed at Pos takes.
  Integer InsertFormatAt(Integer Pos) const;
  // Keeps the model in step with a replacement of Len bytes at Start by
  // Inserted bytes of NewText.
  void ApplyEdit(Integer Start, Integer Len, Integer Inserted, Integer Format, const String& NewText);
  // Replaces the whole document; raises ERichEditError when the parts do
  // not match the text.
  void SetDocument(const String& Text, std::vector<Integer> Chars, std::vector<TCharFormat> Formats,
                   std::vector<TParaFormat> Paras);
  void SetDocumentFrom(const TCustomRichEdit& Source);
  // Replaces text keeping the formats around it (Lines edits).
  void ReplaceKeepingFormat(Integer Start, Integer Len, const String& S);
  Integer ParagraphOf(Integer Pos) const;
  bool ProtectedRange(Integer Start, Integer Len) const;
  void CheckSelectionChange();
  void EnsureCaretVisible();
  void ScrollTo(Integer Y);
  TRichEditLayout& Layout();
  void Relayout();
  void PaintLine(TCanvas* C, TRichEditLayout& L, const TRichEditLayoutLine& Line, Integer X0, Integer Y,
                 bool ShowSelection);
  static bool IsRtf(const String& Data);

  std::unique_ptr<TTextAttributes> FDefAttributes, FSelAttributes;
  std::unique_ptr<TParaAttributes> FParagraph;
  bool FPlainText = false;
  bool FHideScrollBars = true;
  // The model: a format index per byte of the text (index 0 is the
  // default format) and a paragraph format per paragraph.
  std::vector<TCharFormat> FFormats;
  std::vector<Integer> FChars;
  std::vector<TParaFormat> FParas;
  String FShadow;  // the text FChars was built for
  // A format chosen with an empty selection applies to what is typed there.
  Integer FPendingFormat = -1, FPendingPos = -1;
  struct TPendingEdit {
    Integer Start, Len, OldSize, Format;
  };
  std::unique_ptr<TPendingEdit> FPending;
  Integer FTopY = 0;
  Integer FLastSelStart = -1, FLastSelLength = -1;
  std::unique_ptr<TRichEditLayout> FLayout;
};

class TRichEdit : public TCustomRichEdit {
  VCL_DECLARE_CLASS(TRichEdit, TCustomRichEdit)
 public:
  using TCustomRichEdit::TCustomRichEdit;
};

}  // namespace vcl
