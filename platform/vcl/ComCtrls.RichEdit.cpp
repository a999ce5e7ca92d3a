// The rich edit: the document model (a format per byte, a format per
// paragraph), its messages, layout, painting and keyboard handling.
#include "vcl/ComCtrls.RichEdit.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"
#include "vcl/ComCtrls.RichEdit.extras.h"
#include "vcl/ComCtrls.RichEdit.internal.h"
#include "vcl/ComCtrls.internal.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

namespace vcl {

// Keeps a formatted document beside the memo's plain text. FShadow holds the text as UTF-8 bytes,
// FChars one index into FFormats per byte, and FParas one entry per line break plus one. Edits
// announce themselves in FPending, and CMTextChanged then brings the three into step before it
// replaces FShadow. Relayout marks the layout stale, and Layout rebuilds it when next asked for
// lines, carets or painting. The attribute objects reach the model through EM_ messages, and undo
// steps are snapshots of the whole model, taken before a change is applied.
VCL_CLASS(ERichEditError, Exception)
VCL_ENUM(TAttributeType, atSelected, atDefaultText)
VCL_ENUM(TConsistentAttribute, caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected)
VCL_ENUM(TNumberingStyle, nsNone, nsBullet)
VCL_ENUM(TSearchType, stWholeWord, stMatchCase)
VCL_CLASS_EX(TTextAttributes, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TParaAttributes, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TCustomRichEdit, TCustomMemo, nullptr, (void)0)
VCL_CLASS_EX(TRichEdit, TCustomRichEdit, &DefaultFactory<TRichEdit>, {
  Published<TRichEdit>(Rec)
      .Prop("BorderStyle", &TRichEdit::GetBorderStyle, &TRichEdit::SetBorderStyle).Default(bsSingle)
      .Prop("HideScrollBars", &TRichEdit::GetHideScrollBars, &TRichEdit::SetHideScrollBars).Default(true)
      .Prop("HideSelection", &TRichEdit::GetHideSelection, &TRichEdit::SetHideSelection).Default(true)
      .Prop("Lines", &TRichEdit::GetLines, &TRichEdit::SetLines)
      .Redeclare("Caption").Stored(false)  // the text is written as Lines
      .Prop("MaxLength", &TRichEdit::GetMaxLength, &TRichEdit::SetMaxLength).Default(0)
      .Prop("PlainText", &TRichEdit::GetPlainText, &TRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TRichEdit::GetReadOnly, &TRichEdit::SetReadOnly).Default(false)
      .Prop("ScrollBars", &TRichEdit::GetScrollBars, &TRichEdit::SetScrollBars).Default(ssNone)
      .Prop("TabStop", &TRichEdit::GetTabStop, &TRichEdit::SetTabStop).Default(true)
      .Prop("WantReturns", &TRichEdit::GetWantReturns, &TRichEdit::SetWantReturns).Default(true)
      .Prop("WantTabs", &TRichEdit::GetWantTabs, &TRichEdit::SetWantTabs).Default(false)
      .Prop("WordWrap", &TRichEdit::GetWordWrap, &TRichEdit::SetWordWrap).Default(true)
      .Prop("OnChange", &TRichEdit::OnChange)
      .Prop("OnProtectChange", &TRichEdit::OnProtectChange).Type(NamedEventType<TRichEditProtectChange>("TRichEditProtectChange"))
      .Prop("OnResizeRequest", &TRichEdit::OnResizeRequest).Type(NamedEventType<TRichEditResizeEvent>("TRichEditResizeEvent"))
      .Prop("OnSelectionChange", &TRichEdit::OnSelectionChange);
})

namespace {

// 1440 twips make an inch, and 1440 / 96 = 15. The indent and tab properties convert with this
// fixed factor, so their pixel values do not follow the zoom or a printer's resolution.
constexpr Integer TwipsPerPixel = 15;  // at 96 pixels per inch
// Half an inch: where a paragraph's own tab stops run out, stops follow every 720 twips, 48 pixels
// at 96 per inch.
constexpr Integer DefaultTabTwips = 720;
// The least room a bullet gets before its text, 24 pixels at 96 per inch, even when the paragraph
// has no left indent.
constexpr Integer BulletTwips = 360;

// Counts the breaks in the Count bytes from From on; the caller keeps that range inside S. The
// number of breaks before a position is also its paragraph number: in "a\nb" position 2 has one
// break before it and lies in paragraph 1.
Integer CountBreaks(const String& S, size_t From, size_t Count) {
  return Integer(std::count(S.begin() + std::ptrdiff_t(From), S.begin() + std::ptrdiff_t(From + Count), '\n'));
}

// Bytes with the high bit set count as word characters, so a multi-byte UTF-8 letter does not end
// a word. The cast to Byte matters because isalnum is undefined for negative char values.
bool IsWordChar(char C) { return std::isalnum(Byte(C)) || C == '_' || (Byte(C) & 0x80); }

// Copies what Mask names from F into Target.
void ApplyCharFormat(const CHARFORMAT2& F, TCustomRichEdit::TCharFormat& Target) {
  // dwMask says whether a style is touched at all and dwEffects gives its new state. Bold in the
  // mask but not in the effects removes bold; bold missing from the mask leaves the target as it
  // was.
  auto Flag = [&](Cardinal Mask, Cardinal Effect, TFontStyle S) {
    if (!(F.dwMask & Mask)) return;
    if (F.dwEffects & Effect) Target.Style.Include(S);
    else Target.Style.Exclude(S);
  };
  Flag(CFM_BOLD, CFE_BOLD, fsBold);
  Flag(CFM_ITALIC, CFE_ITALIC, fsItalic);
  Flag(CFM_UNDERLINE, CFE_UNDERLINE, fsUnderline);
  Flag(CFM_STRIKEOUT, CFE_STRIKEOUT, fsStrikeOut);
  if (F.dwMask & CFM_PROTECTED) Target.Protected = (F.dwEffects & CFE_PROTECTED) != 0;
  // The automatic colour wins over crTextColor and is stored as clWindowText, which ToCharFormat
  // turns back into CFE_AUTOCOLOR.
  if (F.dwMask & CFM_COLOR) Target.Color = (F.dwEffects & CFE_AUTOCOLOR) ? clWindowText : TColor(F.crTextColor);
  // A height of zero or less is ignored even when the mask names it, so the old size stays.
  if ((F.dwMask & CFM_SIZE) && F.yHeight > 0) Target.Twips = ClampFontTwips(F.yHeight);
  if (F.dwMask & CFM_CHARSET) Target.Charset = F.bCharSet;
  if (F.dwMask & CFM_FACE) {
    // The face name may fill its array without a closing NUL, so the length is bounded before the
    // string is built.
    Target.Name = String(F.szFaceName, strnlen(F.szFaceName, LF_FACESIZE));
    Target.Pitch = TFontPitch(std::min<Byte>(F.bPitchAndFamily & 3, fpFixed));
  }
}

// Sets the mask bit of every member the model keeps, so the result can be passed on as a complete
// format or have bits taken away, as EMGetCharFormat does. The "|=" lines count on the record
// starting out with no effects. A face name longer than LF_FACESIZE - 1 bytes is cut.
CHARFORMAT2 ToCharFormat(const TCustomRichEdit::TCharFormat& C) {
  CHARFORMAT2 F;
  F.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_COLOR | CFM_SIZE |
             CFM_CHARSET | CFM_FACE;
  if (C.Style.Contains(fsBold)) F.dwEffects |= CFE_BOLD;
  if (C.Style.Contains(fsItalic)) F.dwEffects |= CFE_ITALIC;
  if (C.Style.Contains(fsUnderline)) F.dwEffects |= CFE_UNDERLINE;
  if (C.Style.Contains(fsStrikeOut)) F.dwEffects |= CFE_STRIKEOUT;
  if (C.Protected) F.dwEffects |= CFE_PROTECTED;
  if (C.Color == clWindowText) F.dwEffects |= CFE_AUTOCOLOR;
  F.crTextColor = TColorRef(ColorToRGB(C.Color));
  F.yHeight = C.Twips;
  F.bCharSet = C.Charset;
  F.bPitchAndFamily = Byte(C.Pitch);
  std::strncpy(F.szFaceName, C.Name.c_str(), LF_FACESIZE - 1);
  return F;
}

// The members on which two formats differ, as CHARFORMAT2 mask bits.
Cardinal Differences(const TCustomRichEdit::TCharFormat& A, const TCustomRichEdit::TCharFormat& B) {
  // Name and pitch share CFM_FACE because ApplyCharFormat sets them together under that bit. Two
  // formats that differ in pitch alone therefore report a different face.
  Cardinal M = 0;
  if (A.Style.Contains(fsBold) != B.Style.Contains(fsBold)) M |= CFM_BOLD;
  if (A.Style.Contains(fsItalic) != B.Style.Contains(fsItalic)) M |= CFM_ITALIC;
  if (A.Style.Contains(fsUnderline) != B.Style.Contains(fsUnderline)) M |= CFM_UNDERLINE;
  if (A.Style.Contains(fsStrikeOut) != B.Style.Contains(fsStrikeOut)) M |= CFM_STRIKEOUT;
  if (A.Protected != B.Protected) M |= CFM_PROTECTED;
  if (A.Color != B.Color) M |= CFM_COLOR;
  if (A.Twips != B.Twips) M |= CFM_SIZE;
  if (A.Charset != B.Charset) M |= CFM_CHARSET;
  if (A.Name != B.Name || A.Pitch != B.Pitch) M |= CFM_FACE;
  return M;
}

// The right indent and the tab stops are clamped one by one. The first and left indents are stored
// as given and left to ClampIndents at the end, when both have their new values. The left indent
// is relative to the first one: later lines of a paragraph start at the sum of the two.
void ApplyParaFormat(const PARAFORMAT2& F, TCustomRichEdit::TParaFormat& P) {
  if (F.dwMask & PFM_STARTINDENT) P.FirstIndent = F.dxStartIndent;
  if (F.dwMask & PFM_OFFSET) P.LeftIndent = F.dxOffset;
  if (F.dwMask & PFM_RIGHTINDENT) P.RightIndent = ClampIndentTwips(F.dxRightIndent);
  if (F.dwMask & PFM_ALIGNMENT)
    P.Alignment = F.wAlignment == PFA_RIGHT ? taRightJustify : F.wAlignment == PFA_CENTER ? taCenter : taLeftJustify;
  if (F.dwMask & PFM_NUMBERING) P.Numbering = F.wNumbering == PFN_BULLET ? nsBullet : nsNone;
  if (F.dwMask & PFM_TABSTOPS) {
    // The count comes from the caller's record, so it is clamped before it is used as the end of
    // the copy; otherwise assign could read outside rgxTabs.
    P.Tabs.assign(F.rgxTabs, F.rgxTabs + std::clamp<Integer>(F.cTabCount, 0, MAX_TAB_STOPS));
    for (Integer& T : P.Tabs) T = ClampIndentTwips(T);
  }
  ClampIndents(P);
}

// The full mask makes the record usable as it stands for copying one paragraph format onto
// another, which TParaAttributes::Assign relies on.
PARAFORMAT2 ToParaFormat(const TCustomRichEdit::TParaFormat& P) {
  PARAFORMAT2 F;
  F.dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT | PFM_ALIGNMENT | PFM_NUMBERING | PFM_TABSTOPS;
  F.dxStartIndent = P.FirstIndent;
  F.dxOffset = P.LeftIndent;
  F.dxRightIndent = P.RightIndent;
  F.wAlignment = P.Alignment == taRightJustify ? PFA_RIGHT : P.Alignment == taCenter ? PFA_CENTER : PFA_LEFT;
  F.wNumbering = P.Numbering == nsBullet ? PFN_BULLET : 0;
  F.cTabCount = SmallInt(std::min<size_t>(P.Tabs.size(), MAX_TAB_STOPS));
  for (Integer I = 0; I < F.cTabCount; ++I) F.rgxTabs[I] = P.Tabs[size_t(I)];
  return F;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------
void TRichEditLayout::Font(TCanvas* C, const TCustomRichEdit::TCharFormat& F) const {
  TFont* Fn = C->Font();
  Fn->SetName(F.Name);
  // A negative height asks for the character height without the internal leading. At 96 pixels per
  // inch 240 twips (12 points) give -16. PPI carries the zoom or the printer's resolution, so the
  // same twips serve screen and paper, and the lower bound keeps a tiny font from becoming height
  // 0.
  Fn->SetHeight(-std::max(1, MulDiv(F.Twips, PPI, 1440)));
  Fn->SetStyle(F.Style);
  Fn->SetColor(F.Color);
  Fn->SetCharset(F.Charset);
  Fn->SetPitch(F.Pitch);
}

// Entries are keyed by the index in FFormats, not by what the format holds. When an entry is
// rewritten in place, or PPI changes, the cached values must be dropped with Reset. A miss leaves
// the canvas set to that format's font.
const TRichEditLayout::TMetrics& TRichEditLayout::Metrics(TCanvas* C, const TCustomRichEdit& E, Integer Format) {
  auto It = FMetrics.find(Format);
  if (It != FMetrics.end()) return It->second;
  Font(C, E.FFormats[size_t(Format)]);
  TTextMetric M = C->GetTextMetrics();
  return FMetrics[Format] = TMetrics{M.tmHeight, M.tmAscent};
}

// The key has the format index in its high 32 bits and up to four bytes of the character in the
// low ones: "A" in format 2 becomes 0x0000000200000041. A UTF-8 character has at most four bytes,
// so it fits. Characters are measured alone, and a line's width is the sum of its advances.
Integer TRichEditLayout::Advance(TCanvas* C, const TCustomRichEdit& E, Integer Format, const char* Ch, size_t Len) {
  uint64_t Key = uint64_t(uint32_t(Format)) << 32;
  for (size_t I = 0; I < Len && I < 4; ++I) Key |= uint64_t(Byte(Ch[I])) << (8 * I);
  auto It = FWidths.find(Key);
  if (It != FWidths.end()) return It->second;
  Font(C, E.FFormats[size_t(Format)]);
  return FWidths[Key] = C->TextWidth(String(Ch, Len));
}

void TRichEditLayout::Build(TCanvas* C, const TCustomRichEdit& E, Integer AWidth, bool Wrap) {
  BuildFrom(C, E, AWidth, Wrap, 0, 0, nullptr);
}

// Start must be the first byte of a paragraph and Para that paragraph's number, since neither is
// checked against the other. Tops count from 0 at Start, while line offsets stay offsets into the
// whole text. Even an empty text yields one line. Enough, if given, is asked after each line and
// ends the layout by answering true.
void TRichEditLayout::BuildFrom(TCanvas* C, const TCustomRichEdit& E, Integer AWidth, bool Wrap, size_t Start,
                                Integer Para, const std::function<bool(const TLine&)>& Enough) {
  const String& T = E.FShadow;
  // The layout keeps a pointer to the edit's own text, not a copy; PosAt reads through it later to
  // find character boundaries.
  Text = &T;
  Lines.clear();
  // One advance per byte: a character's width stands at its first byte and its continuation bytes
  // stay 0. PosAt uses these zeros to step over whole characters.
  Adv.assign(T.size(), 0);
  Width = AWidth;
  auto Px = [&](Integer Twips) { return MulDiv(Twips, PPI, 1440); };
  Integer Y = 0;
  size_t P = std::min(Start, T.size());
  bool Done = false;
  for (;;) {
    size_t End = T.find('\n', P);
    if (End == String::npos) End = T.size();
    const auto& PF = E.FParas[size_t(std::min<Integer>(Para, Integer(E.FParas.size()) - 1))];
    // A bullet pushes the text right by the left indent or by BulletTwips, whichever is larger.
    // Wrapped lines of a bulleted paragraph use the same indent as the first, so they line up
    // under the text and not under the bullet.
    Integer Bullet = PF.Numbering == nsBullet ? std::max(Px(PF.LeftIndent), Px(BulletTwips)) : 0;
    Integer First = Px(PF.FirstIndent) + Bullet;
    Integer Rest = PF.Numbering == nsBullet ? First : Px(PF.FirstIndent + PF.LeftIndent);
    Integer Right = Width - Px(PF.RightIndent);
    size_t LineStart = P;
    bool FirstLine = true;
    // The body runs at least once, so an empty paragraph still gets a line that can hold the
    // caret.
    do {
      Integer Indent = FirstLine ? First : Rest;
      Integer X = Indent;
      size_t Q = LineStart, Break = String::npos;
      while (Q < End) {
        size_t N = Q + 1;
        while (N < End && (Byte(T[N]) & 0xC0) == 0x80) ++N;
        Integer A;
        if (T[Q] == '\t') {
          A = TabStop(PF, X - Indent + (FirstLine ? Px(PF.FirstIndent) : 0), Px) - X;
          // A tab keeps at least one pixel, so its advance cannot be mistaken for the 0 of a
          // continuation byte.
          A = std::max(A, 1);
        } else {
          A = Advance(C, E, E.FChars[Q], T.data() + Q, N - Q);
        }
        // The first character of a line is taken even when it is too wide; without the Q >
        // LineStart test a very narrow control would loop forever on empty lines. Otherwise the
        // line goes back to just after its last blank or tab, or breaks inside the word when it
        // has none. Advances already stored past the break are worked out again on the next line.
        if (Wrap && X + A > Right && Q > LineStart) {
          if (Break != String::npos) Q = Break;
          break;
        }
        Adv[Q] = A;
        X += A;
        if (T[Q] == ' ' || T[Q] == '\t') Break = N;
        Q = N;
      }
      TLine L;
      L.Start = Integer(LineStart);
      L.End = Integer(Q);
      L.Para = Para;
      L.FirstOfPara = FirstLine;
      L.Top = Y;
      // Gives a line without characters its height: the format at its start, which is that of its
      // own break, or at the end of the text that of the byte before, or the default format when
      // the text is empty.
      Integer Fmt = LineStart < T.size() ? E.FChars[LineStart] : (LineStart > 0 ? E.FChars[LineStart - 1] : 0);
      L.Height = Metrics(C, E, Fmt).Height;
      L.Ascent = Metrics(C, E, Fmt).Ascent;
      // Height and ascent grow separately to the largest on the line, so that mixed sizes can
      // share one baseline in PaintLine.
      for (size_t K = LineStart; K < Q; ++K) {
        const TMetrics& M = Metrics(C, E, E.FChars[K]);
        L.Height = std::max(L.Height, M.Height);
        L.Ascent = std::max(L.Ascent, M.Ascent);
      }
      Integer Used = 0;
      for (size_t K = LineStart; K < Q; ++K) Used += Adv[K];
      // Trailing blanks of a wrapped line do not take part in alignment.
      size_t Tail = Q;
      while (Tail > LineStart && T[Tail - 1] == ' ') Used -= Adv[--Tail];
      // With the right edge at 200, no indent and 150 pixels of text, Room is 50: right-aligned
      // text starts at 50 and centred text at 25. Text wider than the room gives a negative Room
      // and starts at the indent.
      Integer Room = Right - Indent - Used;
      L.Left = Indent + (PF.Alignment == taRightJustify ? std::max(0, Room)
                         : PF.Alignment == taCenter     ? std::max(0, Room / 2)
                                                        : 0);
      // -1 tells PaintLine that the line has no bullet; wrapped lines of a bulleted paragraph get
      // it too.
      L.BulletX = FirstLine && PF.Numbering == nsBullet ? Px(PF.FirstIndent) : -1;
      Lines.push_back(L);
      Y += L.Height;
      LineStart = Q;
      FirstLine = false;
      if (Enough && Enough(L)) Done = true;
    } while (LineStart < End && !Done);
    // A text ending in a break goes round once more with P at its end, which produces the empty
    // last line.
    if (Done || End >= T.size()) break;
    P = End + 1;
    ++Para;
  }
  TotalHeight = Y;
}

// Takes the first of the paragraph's own stops, in list order, that lies strictly beyond X, then
// falls back to the regular grid. At 96 pixels per inch the step is 48, so both X = 48 and X = 50
// lead to 96.
Integer TRichEditLayout::TabStop(const TCustomRichEdit::TParaFormat& PF, Integer X,
                                 const std::function<Integer(Integer)>& Px) const {
  for (Integer T : PF.Tabs)
    if (Px(T) > X) return Px(T);
  Integer Step = std::max(1, Px(DefaultTabTwips));
  return (X / Step + 1) * Step;
}

Integer TRichEditLayout::LineOf(Integer Pos) const {
  Integer Best = 0;
  for (Integer I = 0; I < Integer(Lines.size()); ++I)
    if (Lines[size_t(I)].Start <= Pos) Best = I;
    else break;
  // A position at the end of a wrapped line belongs to the next line.
  return Best;
}

// Needs at least one line in the layout. The sum stops at the line's end, so a position on the
// paragraph's break gives the x just after its last character.
Integer TRichEditLayout::XOf(Integer Pos) const {
  const TLine& L = Lines[size_t(LineOf(Pos))];
  Integer X = L.Left;
  for (Integer K = L.Start; K < std::min(Pos, L.End); ++K) X += Adv[size_t(K)];
  return X;
}

// Rounds to the nearer character edge: on a character 10 pixels wide, offsets 0 to 4 give the
// position before it and 5 or more the one after. The line number is clamped, and an X beyond the
// text gives the last position of the line.
Integer TRichEditLayout::PosAt(Integer Line, Integer X) const {
  const TLine& L = Lines[size_t(std::clamp<Integer>(Line, 0, Integer(Lines.size()) - 1))];
  Integer Cur = L.Left;
  Integer K = L.Start;
  Integer End = L.End;
  // A wrapped line ends before its successor's first character.
  if (&L != &Lines.back() && (&L + 1)->Para == L.Para && End > L.Start) {
    // The end offset of a wrapped line is also the start of the next one, and LineOf would place
    // the caret there. Stepping back one whole character, past its continuation bytes, keeps the
    // answer on the line that was asked for.
    --End;
    while (End > L.Start && (Byte((*Text)[size_t(End)]) & 0xC0) == 0x80) --End;
  }
  while (K < End) {
    Integer N = K + 1;
    while (N < L.End && Adv[size_t(N)] == 0 && N < End) ++N;
    Integer W = 0;
    for (Integer J = K; J < N; ++J) W += Adv[size_t(J)];
    if (X < Cur + W / 2) return K;
    Cur += W;
    K = N;
  }
  return End;
}

// ---------------------------------------------------------------------------
// Lines: line edits keep the formats of the text around them; streams are
// RTF unless the control is in plain-text mode.
// ---------------------------------------------------------------------------
class TRichEditStrings : public TStrings {
 public:
  // The edit owns this object through FLines, so the pointer back to it is not owned here.
  explicit TRichEditStrings(TCustomRichEdit* Edit) : FEdit(Edit) {}
  // Nothing is cached: the bounds are found again from the text on each call, so they follow edits
  // made elsewhere. The price is a scan of the whole text per access, which a loop over the lines
  // pays each time round.
  Integer GetCount() const override { return Integer(Bounds().size()); }
  String Get(Integer Index) const override {
    auto B = Bounds();
    Check(Index, Integer(B.size()));
    return FEdit->FShadow.substr(size_t(B[size_t(Index)].first), size_t(B[size_t(Index)].second - B[size_t(Index)].first));
  }
  // Line breaks inside S are kept, so putting "a\r\nb" turns one line into two.
  void Put(Integer Index, const String& S) override {
    auto B = Bounds();
    Check(Index, Integer(B.size()));
    FEdit->ReplaceKeepingFormat(B[size_t(Index)].first, B[size_t(Index)].second - B[size_t(Index)].first, Clean(S));
  }
  // An index equal to the count appends. In "a\nb", inserting "x" at 1 gives "a\nx\nb" and at 2
  // gives "a\nb\nx"; into an empty text it goes without a break.
  void Insert(Integer Index, const String& S) override {
    auto B = Bounds();
    Check(Index, Integer(B.size()) + 1);
    String Line = Clean(S);
    if (Index < Integer(B.size()))
      FEdit->ReplaceKeepingFormat(B[size_t(Index)].first, 0, Line + "\n");
    else if (B.empty())
      FEdit->ReplaceKeepingFormat(0, 0, Line);
    else
      FEdit->ReplaceKeepingFormat(Integer(FEdit->FShadow.size()), 0, "\n" + Line);
  }
  void Delete(Integer Index) override {
    auto B = Bounds();
    Check(Index, Integer(B.size()));
    Integer Start = B[size_t(Index)].first, End = B[size_t(Index)].second;
    if (Index + 1 < Integer(B.size())) ++End;          // with its line break
    else if (Index > 0) --Start;                         // the break before the last line
    FEdit->ReplaceKeepingFormat(Start, End - Start, String());
  }
  void Clear() override { FEdit->SetText(String()); }
  String GetTextStr() const override { return FEdit->GetText(); }
  void SetTextStr(const String& V) override { FEdit->SetText(Clean(V)); }
  void LoadFromStream(TStream* Stream) override { FEdit->LoadFromStream(Stream); }
  void SaveToStream(TStream* Stream) const override { FEdit->SaveToStream(Stream); }
  void Assign(TPersistent* Source) override {
    // Another rich edit's lines bring their formatting along.
    if (auto* R = dynamic_cast<TRichEditStrings*>(Source)) {
      // Assigning the list to itself must leave the document alone; only another edit's document
      // is copied.
      if (R != this) FEdit->SetDocumentFrom(*R->FEdit);
      return;
    }
    TStrings::Assign(Source);
  }

 private:
  // The model breaks paragraphs at LF alone, so carriage returns are removed before text reaches
  // it.
  static String Clean(const String& S) {
    String T = S;
    T.erase(std::remove(T.begin(), T.end(), '\r'), T.end());
    return T;
  }
  void Check(Integer Index, Integer Count) const {
    if (Index < 0 || Index >= Count) Error("List index out of bounds (%d)", Index);
  }
  // [start, end) of each line; a trailing break ends the last line.
  std::vector<std::pair<Integer, Integer>> Bounds() const {
    const String& T = FEdit->FShadow;
    std::vector<std::pair<Integer, Integer>> B;
    // An empty text has no lines, "a\n" has one and "a\n\n" has two, the second of them empty.
    if (T.empty()) return B;
    size_t P = 0;
    for (;;) {
      size_t N = T.find('\n', P);
      if (N == String::npos) {
        if (P < T.size()) B.emplace_back(Integer(P), Integer(T.size()));
        break;
      }
      B.emplace_back(Integer(P), Integer(N));
      P = N + 1;
    }
    return B;
  }
  TCustomRichEdit* FEdit;
};

// ---------------------------------------------------------------------------
// TCustomRichEdit: model
// ---------------------------------------------------------------------------
TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomMemo(AOwner),
      FDefAttributes(std::make_unique<TTextAttributes>(this, atDefaultText)),
      FSelAttributes(std::make_unique<TTextAttributes>(this, atSelected)),
      FParagraph(std::make_unique<TParaAttributes>(this)),
      FLayout(std::make_unique<TRichEditLayout>()) {
  FLines = std::make_unique<TRichEditStrings>(this);
  // Entry 0 of both tables has to exist from the start: FontToDefaultFormat writes into format 0,
  // and the paragraph lookups clamp to the last entry, which needs one to be there.
  FFormats.push_back(TCharFormat());
  FParas.push_back(TParaFormat());
  FontToDefaultFormat();
}

TCustomRichEdit::~TCustomRichEdit() = default;

// Finds an equal format or appends a new one, so existing indices stay valid. Appending can move
// the table, so a reference into FFormats must not be held across this call. A format equal to the
// default gives index 0, and text using it follows later changes of the default.
Integer TCustomRichEdit::FormatIndex(const TCharFormat& F) {
  for (size_t I = 0; I < FFormats.size(); ++I)
    if (FFormats[I] == F) return Integer(I);
  FFormats.push_back(F);
  return Integer(FFormats.size() - 1);
}

const TCustomRichEdit::TCharFormat& TCustomRichEdit::CharFormatAt(Integer Pos) const {
  if (Pos < 0 || Pos >= Integer(FChars.size())) return FFormats[0];
  return FFormats[size_t(FChars[size_t(Pos)])];
}

const TCustomRichEdit::TParaFormat& TCustomRichEdit::ParaFormatOfLine(Integer Paragraph) const {
  return FParas[size_t(std::clamp<Integer>(Paragraph, 0, Integer(FParas.size()) - 1))];
}

// A break belongs to the paragraph it ends; the position right after it is in the next one.
Integer TCustomRichEdit::ParagraphOf(Integer Pos) const {
  Pos = std::clamp<Integer>(Pos, 0, Integer(FShadow.size()));
  return CountBreaks(FShadow, 0, size_t(Pos));
}

// Decides what newly typed text looks like. A format chosen for the bare caret comes first, but
// only at the position where it was chosen. Then comes the byte before, unless that is a break, so
// the start of a paragraph takes the format of its first character. At the end of the text after a
// break the break's own format serves, and in an empty text the default.
Integer TCustomRichEdit::InsertFormatAt(Integer Pos) const {
  if (FPendingFormat >= 0 && FPendingPos == Pos) return FPendingFormat;
  if (Pos > 0 && Pos <= Integer(FChars.size()) && FShadow[size_t(Pos - 1)] != '\n') return FChars[size_t(Pos - 1)];
  if (Pos < Integer(FChars.size())) return FChars[size_t(Pos)];
  return Pos > 0 && Pos <= Integer(FChars.size()) ? FChars[size_t(Pos - 1)] : 0;
}

// Must run while FShadow still holds the old text, because the paragraph and the removed breaks
// are counted there and the added ones in NewText. It keeps one format per byte and one paragraph
// per break plus one. Deleting the break of "a\nb" at 1 finds paragraph 0 and one removed break,
// and so erases paragraph entry 1.
void TCustomRichEdit::ApplyEdit(Integer Start, Integer Len, Integer Inserted, Integer Format, const String& NewText) {
  Integer Para = ParagraphOf(Start);
  Integer Removed = CountBreaks(FShadow, size_t(Start), size_t(Len));
  Integer Added = CountBreaks(NewText, size_t(Start), size_t(Inserted));
  FChars.erase(FChars.begin() + Start, FChars.begin() + Start + Len);
  FChars.insert(FChars.begin() + Start, size_t(Inserted), Format);
  // A paragraph that loses its break merges with the next and keeps its own
  // format; new breaks start paragraphs formatted like the one split.
  FParas.erase(FParas.begin() + Para + 1, FParas.begin() + Para + 1 + Removed);
  // Copied out first, since inserting into FParas can move the element being repeated.
  TParaFormat Split = FParas[size_t(Para)];
  FParas.insert(FParas.begin() + Para + 1, size_t(Added), Split);
}

void TCustomRichEdit::CMTextChanged(TMessage& M) {
  String T = GetText();
  auto& X = FLayout->X;
  // Undo is recorded before the model is touched, as the snapshot reads FShadow and FChars in
  // their old state. While Restore is putting a step back, its own text change is not recorded.
  if (X.UndoLimit >= 0 && !X.Restoring) {
    // A single typed character adds 1 to 4 UTF-8 bytes and removes none. The search for a break
    // starts at the insertion and must find nothing within the inserted bytes; npos, being the
    // largest value, passes the test too.
    if (FPending || FUserEdit) {
      // One typed character (no line break) right after the last one joins
      // its step.
      bool Typing = FPending && FPending->Len == 0 &&
                    Integer(T.size()) - FPending->OldSize >= 1 && Integer(T.size()) - FPending->OldSize <= 4 &&
                    T.find('\n', size_t(FPending->Start)) >= size_t(FPending->Start + Integer(T.size()) - FPending->OldSize);
      TRichEditLayout::RecordUndo(*this, Typing, FPending ? FPending->Start : -1,
                                  FPending ? Integer(T.size()) - FPending->OldSize : 0);
    } else {
      // The text was replaced as a whole from code, so the earlier steps no longer lead up to it.
      X.Undo.clear();
      X.Redo.clear();
      X.TypingEnd = -1;
    }
  }
  // The inserted length is measured from the resulting text, not from the string that was passed
  // in. With 10 bytes before, 3 replaced and 12 now, 12 - (10 - 3) = 5 bytes came in.
  if (FPending) {
    Integer Inserted = Integer(T.size()) - (FPending->OldSize - FPending->Len);
    ApplyEdit(FPending->Start, FPending->Len, Inserted, FPending->Format, T);
  } else if (FUserEdit) {
    // An edit made without telling the model (undo): the changed middle
    // takes the format of the text before it.
    size_t Pre = 0, Old = FShadow.size(), New = T.size();
    while (Pre < Old && Pre < New && FShadow[Pre] == T[Pre]) ++Pre;
    // The suffix may not reach into the prefix already matched. For "aa" becoming "aaa" the prefix
    // takes 2 and the suffix 0, which leaves one inserted byte.
    size_t Suf = 0;
    while (Suf < Old - Pre && Suf < New - Pre && FShadow[Old - 1 - Suf] == T[New - 1 - Suf]) ++Suf;
    ApplyEdit(Integer(Pre), Integer(Old - Pre - Suf), Integer(New - Pre - Suf), InsertFormatAt(Integer(Pre)), T);
  } else {
    // A text set from code starts over in the default character format and with plain paragraphs.
    FChars.assign(T.size(), 0);
    FParas.assign(size_t(CountBreaks(T, 0, T.size()) + 1), TParaFormat());
  }
  // Cleared before the inherited handler below runs, so that an edit made from OnChange is not
  // taken for this one. The format waiting at the caret ends here as well.
  FPending.reset();
  FShadow = T;
  FPendingFormat = -1;
  Relayout();
  // OnChange may free this rich edit with its form.
  TComponentWatch Self(this);
  TCustomEdit::CMTextChanged(M);
  if (!Self.Gone()) CheckSelectionChange();
}

// For an insertion (Len 0) both neighbours must be protected, so typing at either edge of
// protected text is allowed. A longer range is protected as soon as one byte in it is.
bool TCustomRichEdit::ProtectedRange(Integer Start, Integer Len) const {
  auto Prot = [&](Integer I) { return I >= 0 && I < Integer(FChars.size()) && FFormats[size_t(FChars[size_t(I)])].Protected; };
  if (Len == 0) return Prot(Start - 1) && Prot(Start);
  for (Integer I = Start; I < Start + Len; ++I)
    if (Prot(I)) return true;
  return false;
}

void TCustomRichEdit::ReplaceRange(Integer Start, Integer Len, const String& S) {
  // Protected text changes only when the application allows it.
  if (ProtectedRange(Start, Len)) {
    // Refusal is the default: without a handler, or with one that leaves Allow alone, the edit is
    // dropped with a beep.
    bool Allow = false;
    if (OnProtectChange) OnProtectChange(this, Start, Start + Len, Allow);
    if (!Allow) {
      MessageBeep(0);
      return;
    }
  }
  // Text that replaces a selection takes the format of the first byte replaced. An insertion, or a
  // replacement where FPendingPos is the start, asks InsertFormatAt.
  Integer Format = Len > 0 && FPendingPos != Start ? FChars[size_t(Start)] : InsertFormatAt(Start);
  FPending = std::make_unique<TPendingEdit>(TPendingEdit{Start, Len, Integer(FShadow.size()), Format});
  TCustomMemo::ReplaceRange(Start, Len, S);
  // CMTextChanged normally has used this up. If the text did not change, a leftover record would
  // be applied to the next, unrelated edit.
  FPending.reset();
  EnsureCaretVisible();
  CheckSelectionChange();
}

// The route of the Lines list. Setting the whole text would reset its formats; the FPending record
// makes CMTextChanged treat the change as an edit of this range instead. Protection is not asked
// about here, unlike in ReplaceRange.
void TCustomRichEdit::ReplaceKeepingFormat(Integer Start, Integer Len, const String& S) {
  FPending = std::make_unique<TPendingEdit>(TPendingEdit{Start, Len, Integer(FShadow.size()), InsertFormatAt(Start)});
  String T = FShadow;
  T.replace(size_t(Start), size_t(Len), S);
  SetText(T);
  FPending.reset();
}

void TCustomRichEdit::SetDocument(const String& Text, std::vector<Integer> Chars, std::vector<TCharFormat> Formats,
                                  std::vector<TParaFormat> Paras) {
  // Checked before anything changes: a document that cannot be taken
  // leaves the control as it was.
  if (Text.find('\0') != String::npos) throw ERichEditError("Rich edit text cannot hold a NUL character");
  // The invariant of the model: one format index per byte and one paragraph per break plus one.
  // Callers also have to see that the indices in Chars lie within Formats and that entry 0 is the
  // default format.
  auto Consistent = [&](const String& T) {
    return Chars.size() == T.size() && Paras.size() == size_t(CountBreaks(T, 0, T.size()) + 1);
  };
  if (!Consistent(Text)) throw ERichEditError("Rich edit document is inconsistent");
  // This runs CMTextChanged, which fills the model with defaults and clears the undo history. The
  // real formats have to be stored after it or they would be lost. The text is checked again
  // because FShadow may by then differ from what was passed.
  SetText(Text);
  if (!Consistent(FShadow)) throw ERichEditError("Rich edit document is inconsistent");
  FFormats = std::move(Formats);
  FChars = std::move(Chars);
  FParas = std::move(Paras);
  // The new table gives the indices new meanings, so widths and metrics cached under them no
  // longer hold.
  FLayout->Reset();
  Relayout();
}

void TCustomRichEdit::SetDocumentFrom(const TCustomRichEdit& Source) {
  std::vector<TCharFormat> Formats = Source.FFormats;
  // Entry 0 stays this control's own default, tied to its font.
  Formats[0] = FFormats[0];
  std::vector<Integer> Chars = Source.FChars;
  // The source's default text becomes ours explicitly, so it looks the same.
  Integer SourceDefault = -1;
  for (auto& C : Chars)
    if (C == 0) {
      // The source's default is appended once, on first use. With three source formats it becomes
      // index 3, and each 0 in Chars turns into 3.
      if (SourceDefault < 0) {
        Formats.push_back(Source.FFormats[0]);
        SourceDefault = Integer(Formats.size() - 1);
      }
      C = SourceDefault;
    }
  SetDocument(Source.FShadow, std::move(Chars), std::move(Formats), Source.FParas);
}

// Only marks the layout and asks for a repaint. The rebuild waits for the next call of Layout, so
// several edits in a row cost one build.
void TCustomRichEdit::Relayout() {
  FLayout->Valid = false;
  Invalidate();
}

// Rebuilds when the layout was marked stale or the text area's width has changed. A 1 by 1 bitmap
// supplies the canvas for measuring, so this also works outside painting.
TRichEditLayout& TCustomRichEdit::Layout() {
  TRect A = TextArea();
  if (!FLayout->Valid || FLayout->Width != A.Width()) {
    TBitmap B(1, 1);
    Integer OldHeight = FLayout->TotalHeight;
    FLayout->Build(B.Canvas(), *this, A.Width(), FWordWrap);
    // Set before OnResizeRequest is called, so a handler that asks for the layout gets this one
    // and does not start another build.
    FLayout->Valid = true;
    if (FLayout->X.DetectUrls) TRichEditLayout::FindLinks(FShadow, FLayout->Link);
    else FLayout->Link.clear();
    // Containers that size the edit to its content ask for the height here.
    if (FLayout->TotalHeight != OldHeight && OnResizeRequest) {
      // Asks for the text's height plus what the border and margins take. With a client height of
      // 100, a text area of 94 and 300 pixels of text, the request is 306.
      TRect R = GetClientRect();
      OnResizeRequest(this, TRect(R.Left, R.Top, R.Right, R.Top + FLayout->TotalHeight + (R.Height() - A.Height())));
    }
  }
  return *FLayout;
}

void TCustomRichEdit::CMFontChanged(TMessage& M) {
  FontToDefaultFormat();
  TCustomMemo::Dispatch(M);
}

// Rewrites entry 0 in place, so text with index 0 changes its look and text with a format of its
// own does not. A point is 20 twips, so 12 points become 240; the product is taken in Int64 before
// it is clamped. Reset is needed because the index stays the same while its font changes.
void TCustomRichEdit::FontToDefaultFormat() {
  // The control's font is the default character format.
  TFont* F = GetFont();
  TCharFormat& D = FFormats[0];
  D.Name = F->GetName();
  D.Twips = ClampFontTwips(Int64(F->GetSize()) * 20);
  D.Style = F->GetStyle();
  D.Color = F->GetColor();
  D.Charset = F->GetCharset();
  D.Pitch = F->GetPitch();
  FLayout->Reset();
  Relayout();
}

// Decides how LoadFromStream and SaveToStream treat their data; the text and formats already in
// the control stay as they are.
void TCustomRichEdit::SetPlainText(bool V) { FPlainText = V; }

void TCustomRichEdit::Clear() { SetText(String()); }

// Returns a byte offset, or -1 when nothing matches or SearchStr is empty. A negative Length
// searches to the end, and a match has to lie wholly inside the range.
Integer TCustomRichEdit::FindText(const String& SearchStr, Integer StartPos, Integer Length, TSearchTypes Options) {
  if (SearchStr.empty()) return -1;
  const String& T = FShadow;
  Integer From = std::clamp<Integer>(StartPos, 0, Integer(T.size()));
  Integer To = Length < 0 ? Integer(T.size()) : std::clamp<Integer>(From + Length, From, Integer(T.size()));
  bool Case = Options.Contains(stMatchCase);
  String Hay = Case ? T : AnsiLowerCase(T), Needle = Case ? SearchStr : AnsiLowerCase(SearchStr);
  if (Hay.size() != T.size()) {  // case mapping changed lengths: search as is
    Hay = T;
    Needle = SearchStr;
  }
  for (size_t P = Hay.find(Needle, size_t(From)); P != String::npos && Integer(P + Needle.size()) <= To;
       P = Hay.find(Needle, P + 1)) {
    // The neighbours of the match decide. Searching "cat" in "concat cat", the match at 3 is
    // refused because "n" stands before it, and the one at 7 is returned. The search resumes one
    // byte after a refused match, so overlapping ones are seen.
    if (Options.Contains(stWholeWord)) {
      bool Before = P > 0 && IsWordChar(T[P - 1]);
      bool After = P + Needle.size() < T.size() && IsWordChar(T[P + Needle.size()]);
      if (Before || After) continue;
    }
    return Integer(P);
  }
  return -1;
}

void TCustomRichEdit::Print(const String& Caption) {
  TPrinter* P = Printer();
  P->Title = Caption;
  P->BeginDoc();
  try {
    HDC DC = P->Handle();
    Integer Ppi = GetDeviceCaps(DC, LOGPIXELSX), PpiY = GetDeviceCaps(DC, LOGPIXELSY);
    // EM_FORMATRANGE takes its rectangles in twips: 600 device pixels at 300 per inch are 2880.
    // The two axes are converted separately, as their resolutions may differ.
    auto Twips = [](Integer Px, Integer Dpi) { return MulDiv(Px, 1440, Dpi); };
    TRect Page(0, 0, P->PageWidth(), P->PageHeight());
    TRect Area = PageRect.IsEmpty() ? Page : PageRect;
    FORMATRANGE F;
    F.hdc = F.hdcTarget = DC;
    F.rcPage = TRect(0, 0, Twips(Page.Right, Ppi), Twips(Page.Bottom, PpiY));
    F.rc = TRect(Twips(Area.Left, Ppi), Twips(Area.Top, PpiY), Twips(Area.Right, Ppi), Twips(Area.Bottom, PpiY));
    Integer Length = Integer(FShadow.size());
    F.chrg.cpMin = 0;
    F.chrg.cpMax = -1;
    // One page at a time until the whole text is out.
    while (true) {
      Integer Next = Integer(Perform(EM_FORMATRANGE, 1, LPARAM(&F)));
      // Stops at the end of the text or when a call made no progress. NewPage comes after the
      // test, so no blank page follows the last one; an empty text still prints one page.
      if (Next <= F.chrg.cpMin || Next >= Length) break;
      P->NewPage();
      F.chrg.cpMin = Next;
    }
    Perform(EM_FORMATRANGE, 0, 0);
    P->EndDoc();
  } catch (...) {
    // A job that was begun is aborted, not left open, before the exception goes on to the caller.
    if (P->Printing()) P->Abort();
    throw;
  }
}

void TCustomRichEdit::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to load the rich edit from");
  String Data;
  // Reads from the stream's present position to its end; a position past the end counts as no
  // data.
  Int64 N = Stream->Size() - Stream->Position();
  Data.resize(size_t(std::max<Int64>(0, N)));
  if (!Data.empty()) Stream->ReadBuffer(Data.data(), Int64(Data.size()));
  if (FPlainText || !IsRtf(Data)) {
    // Lines end with CR LF, LF or CR; the last line's break is not text.
    String T;
    for (size_t I = 0; I < Data.size(); ++I) {
      if (Data[I] == '\r') {
        T += '\n';
        if (I + 1 < Data.size() && Data[I + 1] == '\n') ++I;
      } else {
        T += Data[I];
      }
    }
    // One closing break is dropped: "a\n" loads as "a" and "a\n\n" as "a\n".
    if (!T.empty() && T.back() == '\n') T.pop_back();
    SetText(T);
    return;
  }
  SetRTF(Data);
}

void TCustomRichEdit::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the rich edit to");
  String Data;
  if (FPlainText) {
    for (char C : FShadow) {
      if (C == '\n') Data += "\r\n";
      else Data += C;
    }
    // Closes the last line, matching the break LoadFromStream drops: "a\nb" is written as
    // "a\r\nb\r\n" and loads as "a\nb" again.
    if (!FShadow.empty()) Data += "\r\n";
  } else {
    Data = GetRTF();
  }
  if (!Data.empty()) Stream->WriteBuffer(Data.data(), Int64(Data.size()));
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
void TCustomRichEdit::EMSetCharFormat(TMessage& M) {
  auto* F = reinterpret_cast<const CHARFORMAT2*>(M.LParam);
  M.Result = 0;
  if (!F) return;
  if (M.WParam & SCF_ALL) {
    for (auto& C : FChars) {
      // Works on a copy, because FormatIndex may grow the table and because other bytes can share
      // this entry.
      TCharFormat X = FFormats[size_t(C)];
      ApplyCharFormat(*F, X);
      C = FormatIndex(X);
    }
  } else if (M.WParam & SCF_SELECTION) {
    // The step has to be taken before the loop below changes FChars. Setting a format for the bare
    // caret changes no text and records nothing.
    if (FSelLength > 0 && FLayout->X.UndoLimit >= 0 && !FLayout->X.Restoring)
      TRichEditLayout::RecordUndo(*this, false, -1, 0);
    // Without a selection the format waits at the caret for the next insertion there. It starts
    // from what typing would have used, so only the members named in the mask differ.
    if (FSelLength == 0) {
      TCharFormat X = FFormats[size_t(InsertFormatAt(FSelStart))];
      ApplyCharFormat(*F, X);
      FPendingFormat = FormatIndex(X);
      FPendingPos = FSelStart;
    }
    for (Integer I = FSelStart; I < FSelStart + FSelLength && I < Integer(FChars.size()); ++I) {
      TCharFormat X = FFormats[size_t(FChars[size_t(I)])];
      ApplyCharFormat(*F, X);
      FChars[size_t(I)] = FormatIndex(X);
    }
  } else {
    // With neither flag set the default format itself changes, and with it the text that has index
    // 0.
    ApplyCharFormat(*F, FFormats[0]);
  }
  // Cached widths and metrics are dropped since the default entry may have been rewritten under
  // its old index.
  FLayout->Reset();
  Relayout();
  M.Result = 1;
}

void TCustomRichEdit::EMGetCharFormat(TMessage& M) {
  auto* F = reinterpret_cast<CHARFORMAT2*>(M.LParam);
  if (!F) return;
  if (!(M.WParam & SCF_SELECTION)) {
    *F = ToCharFormat(FFormats[0]);
    M.Result = LRESULT(F->dwMask);
    return;
  }
  Integer First = FSelLength > 0 ? FChars[size_t(FSelStart)] : InsertFormatAt(FSelStart);
  *F = ToCharFormat(FFormats[size_t(First)]);
  // Values come from the first selected byte, and the mask loses the bits on which a later byte
  // differs. A bold "a" followed by a plain "b" reports the bold effect but no CFM_BOLD in the
  // mask.
  for (Integer I = FSelStart + 1; I < FSelStart + FSelLength; ++I)
    F->dwMask &= ~Differences(FFormats[size_t(First)], FFormats[size_t(FChars[size_t(I)])]);
  M.Result = LRESULT(F->dwMask);
}

void TCustomRichEdit::EMSetParaFormat(TMessage& M) {
  auto* F = reinterpret_cast<const PARAFORMAT2*>(M.LParam);
  M.Result = 0;
  if (!F) return;
  // The paragraph holding the selection's end is included even when the end is at its very start:
  // selecting "a\n" in "a\nb" formats both paragraphs.
  Integer A = ParagraphOf(FSelStart), B = ParagraphOf(FSelStart + FSelLength);
  if (FLayout->X.UndoLimit >= 0 && !FLayout->X.Restoring) TRichEditLayout::RecordUndo(*this, false, -1, 0);
  for (Integer P = A; P <= B && P < Integer(FParas.size()); ++P) ApplyParaFormat(*F, FParas[size_t(P)]);
  // Relayout is enough here: paragraph formats move lines but do not change character widths or
  // font metrics.
  Relayout();
  M.Result = 1;
}

// Reports the paragraph where the selection starts, with a full mask; later paragraphs are not
// compared.
void TCustomRichEdit::EMGetParaFormat(TMessage& M) {
  auto* F = reinterpret_cast<PARAFORMAT2*>(M.LParam);
  if (!F) return;
  *F = ToParaFormat(FParas[size_t(ParagraphOf(FSelStart))]);
  M.Result = LRESULT(F->dwMask);
}

void TCustomRichEdit::EMGetTextLengthEx(TMessage& M) {
  auto* G = reinterpret_cast<const GETTEXTLENGTHEX*>(M.WParam);
  Cardinal Flags = G ? G->flags : GTL_DEFAULT;
  Integer N = 0;
  for (char C : FShadow) {
    // GTL_NUMCHARS counts characters by skipping UTF-8 continuation bytes, unless GTL_NUMBYTES is
    // also set. A two-byte letter and a break with GTL_USECRLF give 1 + 2 = 3.
    if (!(Flags & GTL_NUMBYTES) && (Flags & GTL_NUMCHARS) && (Byte(C) & 0xC0) == 0x80) continue;
    N += (C == '\n' && (Flags & GTL_USECRLF)) ? 2 : 1;
  }
  M.Result = N;
}

void TCustomRichEdit::EMExGetSel(TMessage& M) {
  if (auto* R = reinterpret_cast<CHARRANGE*>(M.LParam)) *R = CHARRANGE{FSelStart, FSelStart + FSelLength};
}

void TCustomRichEdit::EMExSetSel(TMessage& M) {
  auto* R = reinterpret_cast<const CHARRANGE*>(M.LParam);
  if (!R) return;
  Integer Size = Integer(FShadow.size());
  // A negative member stands for the end of the text: 0 and -1 select everything, and -1 and -1
  // put the caret at the end.
  Integer Min = R->cpMin < 0 ? Size : R->cpMin, Max = R->cpMax < 0 ? Size : R->cpMax;
  if (R->cpMin == 0 && R->cpMax == -1) Min = 0;
  SetSelection(Min, Max);
  EnsureCaretVisible();
  CheckSelectionChange();
  M.Result = FSelStart + FSelLength;
}

void TCustomRichEdit::EMFormatRange(TMessage& M) {
  auto* F = reinterpret_cast<const FORMATRANGE*>(M.LParam);
  M.Result = 0;
  if (!F) return;  // clears the formatter's cache: nothing is kept between calls
  // A layout of its own leaves the one on screen, with its zoom, untouched. The result is the
  // offset at which the next page starts; with WParam 0 the page is measured and not drawn.
  TRichEditLayout L;
  // Text is laid out at the resolution of the device it is drawn on.
  L.PPI = F->hdc ? std::max(1, GetDeviceCaps(F->hdc, LOGPIXELSY)) : 96;
  auto ToPx = [&](Integer Twips) { return MulDiv(Twips, L.PPI, 1440); };
  TRect R(ToPx(F->rc.Left), ToPx(F->rc.Top), ToPx(F->rc.Right), ToPx(F->rc.Bottom));
  TCanvas C;
  TBitmap Measure(1, 1);
  HDC Target = F->hdc ? F->hdc : Measure.Canvas()->GetHandle();
  C.SetHandle(Target);
  Integer Size = Integer(FShadow.size());
  Integer From = std::clamp<Integer>(F->chrg.cpMin, 0, Size);
  Integer To = F->chrg.cpMax < 0 ? Size : std::clamp<Integer>(F->chrg.cpMax, From, Size);
  // Only the range's page is laid out: from the start of the paragraph
  // holding From (line breaks are those of the whole text) until a line
  // past the page's height, or one at To. The page starts at the first
  // line ending at or after From, or at the one after it (below), so the
  // height counts from the second of these.
  size_t ParaStart = From > 0 ? FShadow.rfind('\n', size_t(From - 1)) : String::npos;
  ParaStart = ParaStart == String::npos ? 0 : ParaStart + 1;
  Integer Para = 0;
  const char* P = FShadow.data();
  const char* const ParaPtr = P + ParaStart;
  // Counts the breaks before ParaStart, which gives the paragraph number that BuildFrom needs to
  // pick the right format.
  while ((P = static_cast<const char*>(std::memchr(P, '\n', size_t(ParaPtr - P))))) {
    ++Para;
    ++P;
  }
  const Integer Room = R.Height();
  Integer Seen = 0, Top = 0;
  L.BuildFrom(&C, *this, R.Width(), true, ParaStart, Para, [&](const TRichEditLayoutLine& Line) {
    if (Line.Start >= To) return true;
    if (Line.End < From) return false;
    if (++Seen == 2) Top = Line.Top;
    return Seen >= 2 && Line.Top + Line.Height - Top > Room;
  });
  size_t First = 0;
  while (First < L.Lines.size() && L.Lines[First].End < From) ++First;
  // Skip a line the previous page ended exactly on.
  while (First + 1 < L.Lines.size() && L.Lines[First].End <= From && L.Lines[First].Start < From) ++First;
  // With a page 1000 pixels high and lines of 300, three lines are drawn. The fourth would end at
  // 1200, so its start becomes the result.
  Integer Y = R.Top, Next = To;
  size_t I = First;
  for (; I < L.Lines.size() && L.Lines[I].Start < To; ++I) {
    const auto& Line = L.Lines[I];
    // At least one line per page, so that callers always get further.
    if (Y + Line.Height > R.Bottom && I > First) {
      Next = Line.Start;
      break;
    }
    if (M.WParam) PaintLine(&C, L, Line, R.Left, Y, false);
    Y += Line.Height;
  }
  if (I >= L.Lines.size() || L.Lines[I].Start >= To) Next = To;
  // C has only borrowed the handle, from the caller or from Measure, and lets go of it before it
  // is destroyed.
  C.SetHandle(nullptr);
  M.Result = Next;
}

void TCustomRichEdit::WMVScroll(TWMVScroll& M) {
  // A line step is the height of the first line, or 16 without lines. The cases below may
  // overshoot, since ScrollTo clamps to the text.
  Integer Page = std::max(1, TextArea().Height()), Step = std::max(1, Layout().Lines.empty() ? 16 : Layout().Lines[0].Height);
  switch (M.ScrollCode) {
    case SB_LINEUP: ScrollTo(FTopY - Step); break;
    case SB_LINEDOWN: ScrollTo(FTopY + Step); break;
    case SB_PAGEUP: ScrollTo(FTopY - Page); break;
    case SB_PAGEDOWN: ScrollTo(FTopY + Page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(M.Pos); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(Layout().TotalHeight); break;
    default: break;
  }
  M.Result = 0;
}

// The largest offset puts the end of the text at the bottom of the area; text shorter than the
// area cannot scroll. An unchanged offset causes no repaint.
void TCustomRichEdit::ScrollTo(Integer Y) {
  Integer Max = std::max(0, Layout().TotalHeight - TextArea().Height());
  Y = std::clamp(Y, 0, Max);
  if (Y == FTopY) return;
  FTopY = Y;
  Invalidate();
}

bool TCustomRichEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomMemo::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  Integer Step = Layout().Lines.empty() ? 16 : Layout().Lines[0].Height;
  // A wheel notch is 120 units and moves three lines. A delta of -120 with lines of 18 pixels adds
  // 54 to FTopY, towards the end.
  ScrollTo(FTopY - WheelDelta / 120 * 3 * Step);
  return true;
}

void TCustomRichEdit::Resize() {
  TCustomMemo::Resize();
  Relayout();
}

// ---------------------------------------------------------------------------
// Selection, keyboard and mouse
// ---------------------------------------------------------------------------
void TCustomRichEdit::SelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TCustomRichEdit::CheckSelectionChange() {
  if (FSelStart == FLastSelStart && FSelLength == FLastSelLength) return;
  // Remembered before the event is raised, so a handler that leads back here with the same
  // selection does not raise it again.
  FLastSelStart = FSelStart;
  FLastSelLength = FSelLength;
  SelectionChange();
}

// Scrolls by the least amount that shows the caret's line. A line at 300 with height 20 in an area
// of 200 needs FTopY = 120. It sets the offset without asking for a repaint.
void TCustomRichEdit::EnsureCaretVisible() {
  TRichEditLayout& L = Layout();
  if (L.Lines.empty()) return;
  const auto& Line = L.Lines[size_t(L.LineOf(TCustomEdit::CaretPos()))];
  Integer H = TextArea().Height();
  if (Line.Top < FTopY) FTopY = Line.Top;
  else if (Line.Top + Line.Height > FTopY + H) FTopY = Line.Top + Line.Height - H;
  FTopY = std::max(0, FTopY);
}

// Adds the scroll offset to turn the client point into document coordinates. Points above the text
// fall to the first line and points below it to the last.
Integer TCustomRichEdit::PosFromPoint(Integer X, Integer Y) {
  TRichEditLayout& L = Layout();
  TRect A = TextArea();
  if (L.Lines.empty()) return 0;
  Integer DocY = Y - A.Top + FTopY;
  Integer Line = 0;
  while (Line + 1 < Integer(L.Lines.size()) && L.Lines[size_t(Line)].Top + L.Lines[size_t(Line)].Height <= DocY)
    ++Line;
  return L.PosAt(Line, X - A.Left);
}

void TCustomRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The focus taken (OnEnter, or a data-aware descendant showing its text)
  // may free this rich edit with its form.
  TComponentWatch Self(this);
  TCustomMemo::MouseDown(Button, Shift, X, Y);
  if (!Self.Gone()) CheckSelectionChange();
}

void TCustomRichEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomMemo::MouseMove(Shift, X, Y);
  if (Shift.Contains(ssLeft)) {
    EnsureCaretVisible();
    CheckSelectionChange();
  }
}

void TCustomRichEdit::KeyDown(Word& Key, TShiftState Shift) {
  bool Sel = Shift.Contains(ssShift), Ctrl = Shift.Contains(ssCtrl);
  TRichEditLayout& L = Layout();
  // With Shift the anchor stays and only the caret's end moves. Setting Key to 0 marks the key as
  // handled and keeps it from the steps below.
  auto MoveTo = [&](Integer P) {
    SetSelection(Sel ? AnchorPos() : P, P);
    Key = 0;
  };
  if (!L.Lines.empty() && !Ctrl) {
    Integer Caret = TCustomEdit::CaretPos(), Line = L.LineOf(Caret), X = L.XOf(Caret);
    Integer Page = std::max(1, TextArea().Height() / std::max(1, L.Lines[size_t(Line)].Height));
    Integer Last = Integer(L.Lines.size()) - 1;
    switch (Key) {
      // Up on the first line goes to the start of the text, and Down on the last line goes to its
      // end.
      case VK_UP: MoveTo(Line == 0 ? 0 : L.PosAt(Line - 1, X)); break;
      case VK_DOWN: MoveTo(Line == Last ? Integer(FShadow.size()) : L.PosAt(Line + 1, X)); break;
      case VK_PRIOR: MoveTo(L.PosAt(std::max(0, Line - Page), X)); break;
      case VK_NEXT: MoveTo(L.PosAt(std::min(Last, Line + Page), X)); break;
      case VK_HOME: MoveTo(L.Lines[size_t(Line)].Start); break;
      // An X far beyond the line makes PosAt answer its last position, which on a wrapped line is
      // before the final character.
      case VK_END: MoveTo(L.PosAt(Line, 1 << 30)); break;
      default: break;
    }
  }
  // A negative undo limit means that no history is kept; the keys then go on to the inherited
  // handling. With a history the key is used up even when there is no step to take.
  if (Key != 0 && Ctrl && FLayout->X.UndoLimit >= 0 && (Key == 'Z' || Key == 'Y')) {
    // The history of many steps replaces the edit's single one.
    if (Key == 'Z') RichEditUndo(this);
    else RichEditRedo(this);
    Key = 0;
  }
  if (Key != 0 && Ctrl && !FReadOnly) {
    auto Toggle = [&](TFontStyle S) {
      // For a mixed selection the style is that of its first character, so that character decides
      // whether the whole selection gains or loses it.
      TFontStyles St = FSelAttributes->GetStyle();
      if (St.Contains(S)) St.Exclude(S);
      else St.Include(S);
      FSelAttributes->SetStyle(St);
      Key = 0;
    };
    switch (Key) {
      case 'B': Toggle(fsBold); break;
      case 'I': Toggle(fsItalic); break;
      case 'U': Toggle(fsUnderline); break;
      default: break;
    }
  }
  if (Key != 0) TCustomEdit::KeyDown(Key, Shift);
  EnsureCaretVisible();
  Invalidate();
  CheckSelectionChange();
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void TCustomRichEdit::PaintLine(TCanvas* C, TRichEditLayout& L, const TRichEditLayoutLine& Line, Integer X0,
                                Integer Y, bool ShowSelection) {
  const String& T = FShadow;
  Integer SelS = FSelStart, SelE = FSelStart + FSelLength;
  // The bounds test covers layouts without link flags, such as the one EMFormatRange makes, so
  // links print as ordinary text.
  auto IsLink = [&](Integer I) { return I < Integer(L.Link.size()) && L.Link[size_t(I)]; };
  if (Line.BulletX >= 0) {
    // The bullet takes the font of the paragraph's first byte, or the default at the end of the
    // text.
    L.Font(C, FFormats[size_t(Line.Start < Integer(FChars.size()) ? FChars[size_t(Line.Start)] : 0)]);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(X0 + Line.BulletX, Y, "\xE2\x80\xA2");
  }
  Integer X = X0 + Line.Left;
  Integer K = Line.Start;
  while (K < Line.End) {
    // Gathers the longest run that shares format, selection state, link state and being a tab or
    // not, and draws it in one call. The next run starts at the sum of the stored advances, so
    // drawing agrees with the caret positions from XOf.
    Integer Fmt = FChars[size_t(K)];
    bool Selected = ShowSelection && K >= SelS && K < SelE;
    Integer E = K;
    Integer W = 0;
    bool Link = IsLink(K);
    while (E < Line.End && FChars[size_t(E)] == Fmt && (ShowSelection && E >= SelS && E < SelE) == Selected &&
           (T[size_t(E)] == '\t') == (T[size_t(K)] == '\t') && IsLink(E) == Link) {
      W += L.Adv[size_t(E)];
      ++E;
    }
    if (Selected) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clHighlight);
      C->FillRect(TRect(X, Y, X + W, Y + Line.Height));
    }
    if (T[size_t(K)] != '\t') {
      L.Font(C, FFormats[size_t(Fmt)]);
      if (Link) {
        C->Font()->SetColor(clHotLight);
        TFontStyles St = C->Font()->GetStyle();
        St.Include(fsUnderline);
        C->Font()->SetStyle(St);
      }
      // Comes after the link colour, so that selected links are readable on the highlight.
      if (Selected) C->Font()->SetColor(clHighlightText);
      C->Brush()->SetStyle(bsClear);
      const auto& M = L.Metrics(C, *this, Fmt);
      // Lowers smaller fonts to the common baseline: on a line with ascent 20 a font with ascent
      // 12 is drawn 8 pixels further down.
      C->TextOut(X, Y + Line.Ascent - M.Ascent, T.substr(size_t(K), size_t(E - K)));
    }
    X += W;
    K = E;
  }
}

void TCustomRichEdit::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
  C->FillRect(R);
  if (FBorderStyle != bsNone) {
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, R, clWindowFrame, clBtnFace, 1);
  }
  TRect A = TextArea();
  TRichEditLayout& L = Layout();
  C->IntersectClipRect(A);
  // With HideSelection set, the selection shows only while the control has the focus.
  bool ShowSel = FSelLength > 0 && (Focused() || !FHideSelection);
  for (const auto& Line : L.Lines) {
    Integer Y = A.Top + Line.Top - FTopY;
    if (Y + Line.Height <= A.Top) continue;
    // Lines are ordered from top to bottom, so the first one below the area ends the loop.
    if (Y >= A.Bottom) break;
    PaintLine(C, L, Line, A.Left, Y, ShowSel);
  }
  if (Focused() && !L.Lines.empty()) {
    Integer Caret = TCustomEdit::CaretPos();
    const auto& Line = L.Lines[size_t(L.LineOf(Caret))];
    Integer X = A.Left + L.XOf(Caret), Y = A.Top + Line.Top - FTopY;
    C->Pen()->SetColor(clWindowText);
    C->MoveTo(X, Y);
    C->LineTo(X, Y + Line.Height);
  }
}

// ---------------------------------------------------------------------------
// TTextAttributes / TParaAttributes
// ---------------------------------------------------------------------------
TTextAttributes::TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AttributeType)
    : FRichEdit(AOwner), FType(AttributeType) {}

// Each getter asks anew, so values follow the present selection; for a mixed selection they are
// those of its first character.
CHARFORMAT2 TTextAttributes::Get() const {
  CHARFORMAT2 F;
  FRichEdit->Perform(EM_GETCHARFORMAT, FType == atSelected ? SCF_SELECTION : SCF_DEFAULT, LPARAM(&F));
  return F;
}

void TTextAttributes::Set(CHARFORMAT2& F) {
  FRichEdit->Perform(EM_SETCHARFORMAT, FType == atSelected ? SCF_SELECTION : SCF_DEFAULT, LPARAM(&F));
}

TConsistentAttributes TTextAttributes::GetConsistentAttributes() const {
  // The mask that comes back keeps a bit only where the whole selection agrees, which is what
  // these flags report. For the default format each of them is set.
  Cardinal M = Get().dwMask;
  TConsistentAttributes R;
  auto Add = [&](Cardinal Bit, TConsistentAttribute A) {
    if (M & Bit) R.Include(A);
  };
  Add(CFM_BOLD, caBold);
  Add(CFM_COLOR, caColor);
  Add(CFM_FACE, caFace);
  Add(CFM_ITALIC, caItalic);
  Add(CFM_SIZE, caSize);
  Add(CFM_STRIKEOUT, caStrikeOut);
  Add(CFM_UNDERLINE, caUnderline);
  Add(CFM_PROTECTED, caProtected);
  return R;
}

TFontCharset TTextAttributes::GetCharset() const { return Get().bCharSet; }
// The setters name one mask bit each, so the selection's other attributes stay as they are, even
// where they are mixed.
void TTextAttributes::SetCharset(TFontCharset V) {
  CHARFORMAT2 F;
  F.dwMask = CFM_CHARSET;
  F.bCharSet = V;
  Set(F);
}

TColor TTextAttributes::GetColor() const {
  CHARFORMAT2 F = Get();
  return (F.dwEffects & CFE_AUTOCOLOR) ? clWindowText : TColor(F.crTextColor);
}
void TTextAttributes::SetColor(TColor V) {
  CHARFORMAT2 F;
  F.dwMask = CFM_COLOR;
  // These two colours are stored as automatic. Other system colours are resolved to a fixed RGB
  // value at this moment and do not follow later changes of the scheme.
  if (V == clWindowText || V == clDefault) F.dwEffects = CFE_AUTOCOLOR;
  else F.crTextColor = TColorRef(ColorToRGB(V));
  Set(F);
}

TFontName TTextAttributes::GetName() const {
  CHARFORMAT2 F = Get();
  return String(F.szFaceName, strnlen(F.szFaceName, LF_FACESIZE));
}
void TTextAttributes::SetName(const TFontName& V) {
  CHARFORMAT2 F;
  F.dwMask = CFM_FACE;
  std::strncpy(F.szFaceName, V.c_str(), LF_FACESIZE - 1);
  // Name and pitch travel under one mask bit, so the present pitch is sent along; otherwise
  // setting a name would reset it. SetPitch does the same with the name.
  F.bPitchAndFamily = Byte(GetPitch());
  Set(F);
}

TFontPitch TTextAttributes::GetPitch() const { return TFontPitch(std::min<Byte>(Get().bPitchAndFamily & 3, fpFixed)); }
void TTextAttributes::SetPitch(TFontPitch V) {
  CHARFORMAT2 F;
  F.dwMask = CFM_FACE;
  std::strncpy(F.szFaceName, GetName().c_str(), LF_FACESIZE - 1);
  F.bPitchAndFamily = Byte(V);
  Set(F);
}

bool TTextAttributes::GetProtected() const { return (Get().dwEffects & CFE_PROTECTED) != 0; }
void TTextAttributes::SetProtected(bool V) {
  CHARFORMAT2 F;
  F.dwMask = CFM_PROTECTED;
  F.dwEffects = V ? CFE_PROTECTED : 0;
  Set(F);
}

// Twenty twips make a point, and adding 10 rounds to the nearest: 249 twips give 12 and 250 give
// 13.
Integer TTextAttributes::GetSize() const { return (Get().yHeight + 10) / 20; }
void TTextAttributes::SetSize(Integer V) {
  if (V <= 0) throw ERichEditError(Format("Font size must be positive, not %d", {V}));
  CHARFORMAT2 F;
  F.dwMask = CFM_SIZE;
  F.yHeight = V * 20;
  Set(F);
}

// Pixels at a fixed 96 per inch, whatever the zoom: 240 twips are 16.
Integer TTextAttributes::GetHeight() const { return MulDiv(Get().yHeight, 96, 1440); }
void TTextAttributes::SetHeight(Integer V) {
  if (V <= 0) throw ERichEditError(Format("Font height must be positive, not %d", {V}));
  CHARFORMAT2 F;
  F.dwMask = CFM_SIZE;
  F.yHeight = MulDiv(V, 1440, 96);
  Set(F);
}

TFontStyles TTextAttributes::GetStyle() const {
  CHARFORMAT2 F = Get();
  TFontStyles S;
  if (F.dwEffects & CFE_BOLD) S.Include(fsBold);
  if (F.dwEffects & CFE_ITALIC) S.Include(fsItalic);
  if (F.dwEffects & CFE_UNDERLINE) S.Include(fsUnderline);
  if (F.dwEffects & CFE_STRIKEOUT) S.Include(fsStrikeOut);
  return S;
}
void TTextAttributes::SetStyle(TFontStyles V) {
  CHARFORMAT2 F;
  // Names the four styles together, so those absent from V are switched off.
  F.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  if (V.Contains(fsBold)) F.dwEffects |= CFE_BOLD;
  if (V.Contains(fsItalic)) F.dwEffects |= CFE_ITALIC;
  if (V.Contains(fsUnderline)) F.dwEffects |= CFE_UNDERLINE;
  if (V.Contains(fsStrikeOut)) F.dwEffects |= CFE_STRIKEOUT;
  Set(F);
}

void TTextAttributes::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TTextAttributes*>(Source)) {
    CHARFORMAT2 F = T->Get();
    // Get may have dropped bits for a mixed source selection. The full mask is put back, so the
    // first character's values are taken for each member.
    F.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_COLOR | CFM_SIZE |
               CFM_CHARSET | CFM_FACE;
    Set(F);
    return;
  }
  if (auto* Fn = dynamic_cast<TFont*>(Source)) {
    TCustomRichEdit::TCharFormat C;
    C.Name = Fn->GetName();
    C.Twips = ClampFontTwips(Int64(Fn->GetSize()) * 20);
    C.Style = Fn->GetStyle();
    C.Color = Fn->GetColor();
    C.Charset = Fn->GetCharset();
    C.Pitch = Fn->GetPitch();
    CHARFORMAT2 F = ToCharFormat(C);
    Set(F);
    return;
  }
  TPersistent::Assign(Source);
}

void TTextAttributes::AssignTo(TPersistent* Dest) {
  if (auto* Fn = dynamic_cast<TFont*>(Dest)) {
    Fn->SetName(GetName());
    Fn->SetSize(GetSize());
    Fn->SetStyle(GetStyle());
    Fn->SetColor(GetColor());
    Fn->SetCharset(GetCharset());
    Fn->SetPitch(GetPitch());
    return;
  }
  TPersistent::AssignTo(Dest);
}

TParaAttributes::TParaAttributes(TCustomRichEdit* AOwner) : FRichEdit(AOwner) {}

PARAFORMAT2 TParaAttributes::Get() const {
  PARAFORMAT2 F;
  FRichEdit->Perform(EM_GETPARAFORMAT, 0, LPARAM(&F));
  return F;
}

void TParaAttributes::Set(PARAFORMAT2& F) { FRichEdit->Perform(EM_SETPARAFORMAT, 0, LPARAM(&F)); }

TAlignment TParaAttributes::GetAlignment() const {
  Word A = Get().wAlignment;
  return A == PFA_RIGHT ? taRightJustify : A == PFA_CENTER ? taCenter : taLeftJustify;
}
void TParaAttributes::SetAlignment(TAlignment V) {
  PARAFORMAT2 F;
  F.dwMask = PFM_ALIGNMENT;
  F.wAlignment = V == taRightJustify ? PFA_RIGHT : V == taCenter ? PFA_CENTER : PFA_LEFT;
  Set(F);
}

// Member picks the field that Mask names. The product is taken in Int64 and bounded so that it
// fits an Integer; the final limits are applied in ApplyParaFormat. 48 pixels become 720 twips.
void TParaAttributes::SetIndent(Cardinal Mask, Integer PARAFORMAT2::*Member, Integer Pixels) {
  PARAFORMAT2 F;
  F.dwMask = Mask;
  const Int64 Most = 2 * Int64(MaxIndentTwips);
  F.*Member = Integer(std::clamp<Int64>(Int64(Pixels) * TwipsPerPixel, -Most, Most));
  Set(F);
}

// The division drops the remainder: 100 twips read back as 6 pixels.
Integer TParaAttributes::GetFirstIndent() const { return Get().dxStartIndent / TwipsPerPixel; }
void TParaAttributes::SetFirstIndent(Integer V) { SetIndent(PFM_STARTINDENT, &PARAFORMAT2::dxStartIndent, V); }
Integer TParaAttributes::GetLeftIndent() const { return Get().dxOffset / TwipsPerPixel; }
void TParaAttributes::SetLeftIndent(Integer V) { SetIndent(PFM_OFFSET, &PARAFORMAT2::dxOffset, V); }
Integer TParaAttributes::GetRightIndent() const { return Get().dxRightIndent / TwipsPerPixel; }
void TParaAttributes::SetRightIndent(Integer V) { SetIndent(PFM_RIGHTINDENT, &PARAFORMAT2::dxRightIndent, V); }

TNumberingStyle TParaAttributes::GetNumbering() const { return Get().wNumbering == PFN_BULLET ? nsBullet : nsNone; }
void TParaAttributes::SetNumbering(TNumberingStyle V) {
  PARAFORMAT2 F;
  F.dwMask = PFM_NUMBERING;
  F.wNumbering = V == nsBullet ? PFN_BULLET : 0;
  Set(F);
}

Integer TParaAttributes::GetTab(Byte Index) const {
  PARAFORMAT2 F = Get();
  if (Index >= F.cTabCount) throw ERichEditError(Format("Tab index out of bounds (%d)", {Integer(Index)}));
  return F.rgxTabs[Index] / TwipsPerPixel;
}
void TParaAttributes::SetTab(Byte Index, Integer V) {
  if (Index >= MAX_TAB_STOPS) throw ERichEditError(Format("Tab index out of bounds (%d)", {Integer(Index)}));
  // Starts from the present stops so that the others are kept. Setting index 2 when there is one
  // stop raises the count to 3.
  PARAFORMAT2 F = Get();
  F.dwMask = PFM_TABSTOPS;
  F.rgxTabs[Index] = ClampIndentTwips(Int64(V) * TwipsPerPixel);
  F.cTabCount = SmallInt(std::max<Integer>(F.cTabCount, Index + 1));
  Set(F);
}

Integer TParaAttributes::GetTabCount() const { return Get().cTabCount; }
void TParaAttributes::SetTabCount(Integer V) {
  PARAFORMAT2 F = Get();
  F.dwMask = PFM_TABSTOPS;
  Integer N = std::clamp<Integer>(V, 0, MAX_TAB_STOPS);
  // Added stops take their place on the default grid: index 2 gets 2160 twips, 144 pixels. A
  // smaller count drops the last stops.
  for (Integer I = F.cTabCount; I < N; ++I) F.rgxTabs[I] = (I + 1) * DefaultTabTwips;
  F.cTabCount = SmallInt(N);
  Set(F);
}

void TParaAttributes::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TParaAttributes*>(Source)) {
    PARAFORMAT2 F = P->Get();
    Set(F);
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// Zoom, undo history and links (vcl/ComCtrls.RichEdit.extras.h)
// ---------------------------------------------------------------------------
TRichEditLayout::TUndoStep TRichEditLayout::Snapshot(const TCustomRichEdit& E) {
  TUndoStep S;
  S.Text = E.FShadow;
  // Packs the indices into runs of count and index: 0, 0, 0, 2 becomes (3, 0) and (1, 2). The
  // format table is stored as well, since the indices mean nothing without the table they were
  // made for.
  for (Integer C : E.FChars) {
    if (!S.Runs.empty() && S.Runs.back().second == C) ++S.Runs.back().first;
    else S.Runs.emplace_back(1, C);
  }
  S.Formats = E.FFormats;
  S.Paras = E.FParas;
  S.SelStart = E.FSelStart;
  S.SelLength = E.FSelLength;
  return S;
}

namespace {
// Drops the oldest steps beyond Limit steps or the byte budget.
void TrimHistory(std::vector<TRichEditLayout::TUndoStep>& H, Integer Limit) {
  // The oldest step is at the front. Limit must not be negative.
  if (Integer(H.size()) > Limit) H.erase(H.begin(), H.end() - Limit);
  size_t Total = 0;
  for (const auto& S : H) Total += S.Bytes();
  // The newest step is kept even when it alone exceeds the byte budget.
  size_t Drop = 0;
  while (Drop + 1 < H.size() && Total > TRichEditLayout::MaxUndoBytes) Total -= H[Drop++].Bytes();
  H.erase(H.begin(), H.begin() + Integer(Drop));
}
}  // namespace

void TRichEditLayout::RecordUndo(TCustomRichEdit& E, bool Typing, Integer Start, Integer Inserted) {
  auto& X = Of(E).X;
  // A character typed where the last one ended needs no new step: typing one byte at 5 sets
  // TypingEnd to 6, and the next at 6 joins. The earlier snapshot then undoes the whole run.
  bool Joins = Typing && Start >= 0 && Start == X.TypingEnd && !X.Undo.empty();
  X.TypingEnd = Typing ? Start + Inserted : -1;
  // A new change makes the undone steps unreachable, even when it joins a step or the limit is 0.
  X.Redo.clear();
  if (Joins || X.UndoLimit == 0) return;
  X.Undo.push_back(Snapshot(E));
  TrimHistory(X.Undo, X.UndoLimit);
}

void TRichEditLayout::Restore(TCustomRichEdit& E, TUndoStep&& S) {
  auto& X = Of(E).X;
  X.Restoring = true;
  X.TypingEnd = -1;
  struct TDone {
    TCustomRichEdit& E;
    // Both flags are cleared when the function is left, also by an exception. If Restoring stayed
    // set, later edits would no longer be recorded.
    ~TDone() {
      Of(E).X.Restoring = false;
      E.FUserEdit = false;
    }
  } Done{E};
  // Compared before the model is overwritten. A step that changed formats alone leaves the text
  // equal, and the branch below then has to lay out and report the change itself.
  bool SameText = S.Text == E.GetText();
  // The model first: the text change that follows then finds nothing to
  // adjust, and the handlers of the change see the restored formats.
  E.FShadow = S.Text;
  E.FChars.clear();
  E.FChars.reserve(S.Text.size());
  for (const auto& [Count, Format] : S.Runs) E.FChars.insert(E.FChars.end(), size_t(Count), Format);
  E.FFormats = std::move(S.Formats);
  E.FParas = std::move(S.Paras);
  E.FPendingFormat = -1;
  E.FLayout->Reset();
  // Sends CMTextChanged down its comparing branch. There FShadow already equals the new text, so
  // the edit comes out empty; without the flag the formats just restored would be reset to the
  // default.
  E.FUserEdit = true;
  E.FModified = true;
  E.FSelStart = std::clamp<Integer>(S.SelStart, 0, Integer(S.Text.size()));
  E.FSelLength = std::clamp<Integer>(S.SelLength, 0, Integer(S.Text.size()) - E.FSelStart);
  if (!SameText) {
    E.SetText(S.Text);
  } else {
    E.Relayout();
    E.Change();
  }
  E.EnsureCaretVisible();
  E.CheckSelectionChange();
}

void TRichEditLayout::FindLinks(const String& T, std::vector<bool>& Link) {
  Link.assign(T.size(), false);
  static const char* const Starts[] = {"http://", "https://", "ftp://", "file://", "mailto:", "news:", "www."};
  // Control characters and the space count as blanks, as do angle brackets and double quotes,
  // which often enclose an address. The cast keeps UTF-8 bytes above 127 from comparing as
  // negative.
  auto Blank = [](char C) { return Byte(C) <= ' ' || C == '<' || C == '>' || C == '"'; };
  size_t P = 0;
  while (P < T.size()) {
    // An address starts a word.
    if (P > 0 && !Blank(T[P - 1]) && T[P - 1] != '(' && T[P - 1] != '[') {
      ++P;
      continue;
    }
    size_t Len = 0;
    for (const char* S : Starts) {
      size_t N = std::strlen(S);
      // At least one character that is not blank has to follow the prefix; the prefix alone is no
      // link.
      if (T.size() - P > N && AnsiLowerCase(T.substr(P, N)) == S && !Blank(T[P + N])) {
        Len = N;
        break;
      }
    }
    if (!Len) {
      ++P;
      continue;
    }
    // Runs to the next blank, then gives closing punctuation back to the sentence, so a full stop
    // after an address stays outside the link. The prefix itself is not shortened.
    size_t E = P + Len;
    while (E < T.size() && !Blank(T[E])) ++E;
    while (E > P + Len && std::strchr(".,;:!?)]'", T[E - 1])) --E;
    for (size_t I = P; I < E; ++I) Link[I] = true;
    P = E;
  }
}

String TRichEditLayout::UrlAt(TCustomRichEdit& E, Integer X, Integer Y) {
  TRichEditLayout& L = E.Layout();
  TRect A = E.TextArea();
  if (L.Link.empty() || !A.Contains(TPoint(X, Y))) return String();
  Integer DocY = Y - A.Top + E.FTopY;
  for (const TLine& Line : L.Lines) {
    if (DocY < Line.Top || DocY >= Line.Top + Line.Height) continue;
    // The character whose box holds X.
    Integer Cur = A.Left + Line.Left;
    for (Integer K = Line.Start; K < Line.End; ++K) {
      Integer W = L.Adv[size_t(K)];
      // The link is widened from the byte that was hit, in both directions, so it comes back whole
      // even when it is wrapped over several lines.
      if (X >= Cur && X < Cur + W && L.Link[size_t(K)]) {
        size_t S = size_t(K), End = size_t(K);
        while (S > 0 && L.Link[S - 1]) --S;
        while (End < L.Link.size() && L.Link[End]) ++End;
        return E.FShadow.substr(S, End - S);
      }
      Cur += W;
      // Later characters lie further right, so the search on this line can end.
      if (W > 0 && X < Cur) break;
    }
    break;
  }
  return String();
}

Integer RichEditZoom(const TCustomRichEdit* E) { return TRichEditLayout::Of(*const_cast<TCustomRichEdit*>(E)).X.Zoom; }

void SetRichEditZoom(TCustomRichEdit* E, Integer Percent) {
  if (Percent < RichEditMinZoom || Percent > RichEditMaxZoom)
    throw ERichEditError(Format("Zoom %d is out of range (%d to %d percent)", {Percent, RichEditMinZoom, RichEditMaxZoom}));
  TRichEditLayout& L = TRichEditLayout::Of(*E);
  if (L.X.Zoom == Percent) return;
  L.X.Zoom = Percent;
  // Zoom changes the pixels per inch of the screen layout and leaves the document's twips alone:
  // 150 percent gives 144. The cached widths are in pixels and have to go.
  L.PPI = std::max(1, MulDiv(96, Percent, 100));
  L.Reset();
  E->Invalidate();
}

Integer RichEditUndoLimit(const TCustomRichEdit* E) {
  return TRichEditLayout::Of(*const_cast<TCustomRichEdit*>(E)).X.UndoLimit;
}

void SetRichEditUndoLimit(TCustomRichEdit* E, Integer Limit) {
  if (Limit < 0) throw ERichEditError(Format("Undo limit %d is below 0", {Limit}));
  auto& X = TRichEditLayout::Of(*E).X;
  X.UndoLimit = Limit;
  // Lowering the limit drops the oldest steps of both lists at once; 0 empties them.
  TrimHistory(X.Undo, Limit);
  TrimHistory(X.Redo, Limit);
}

bool RichEditCanUndo(const TCustomRichEdit* E) {
  return !TRichEditLayout::Of(*const_cast<TCustomRichEdit*>(E)).X.Undo.empty();
}

bool RichEditCanRedo(const TCustomRichEdit* E) {
  return !TRichEditLayout::Of(*const_cast<TCustomRichEdit*>(E)).X.Redo.empty();
}

bool RichEditUndo(TCustomRichEdit* E) {
  auto& X = TRichEditLayout::Of(*E).X;
  if (X.Undo.empty() || E->GetReadOnly()) return false;
  // The step is taken off its list before the present state is stored for redo and Restore runs,
  // as Restore raises events. Redo is the mirror image, so a step can go back and forth.
  TRichEditLayout::TUndoStep S = std::move(X.Undo.back());
  X.Undo.pop_back();
  X.Redo.push_back(TRichEditLayout::Snapshot(*E));
  TrimHistory(X.Redo, X.UndoLimit);
  TRichEditLayout::Restore(*E, std::move(S));
  return true;
}

bool RichEditRedo(TCustomRichEdit* E) {
  auto& X = TRichEditLayout::Of(*E).X;
  if (X.Redo.empty() || E->GetReadOnly()) return false;
  TRichEditLayout::TUndoStep S = std::move(X.Redo.back());
  X.Redo.pop_back();
  X.Undo.push_back(TRichEditLayout::Snapshot(*E));
  TrimHistory(X.Undo, X.UndoLimit);
  TRichEditLayout::Restore(*E, std::move(S));
  return true;
}

bool RichEditDetectUrls(const TCustomRichEdit* E) {
  return TRichEditLayout::Of(*const_cast<TCustomRichEdit*>(E)).X.DetectUrls;
}

void SetRichEditDetectUrls(TCustomRichEdit* E, bool On) {
  TRichEditLayout& L = TRichEditLayout::Of(*E);
  if (L.X.DetectUrls == On) return;
  L.X.DetectUrls = On;
  // The character widths stay good; the next call of Layout builds the lines again and fills or
  // clears the link flags.
  L.Valid = false;
  E->Invalidate();
}

String RichEditUrlAt(TCustomRichEdit* E, Integer X, Integer Y) {
  return TRichEditLayout::UrlAt(*E, X, Y);
}

}  // namespace vcl
