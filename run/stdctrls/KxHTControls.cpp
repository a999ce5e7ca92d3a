/*
 * Shows a label written in a small HTML-like markup with clickable links. Parse turns the caption
 * into runs of text that share one font, colour and link, and Layout places these runs, either to
 * measure them or to draw them. Paint measures first, aligns the block and then draws it, which
 * leaves each run's rectangle in FRuns. LinkAt searches those rectangles for the mouse handlers,
 * so links can be found after the label has been painted.
 */
#include "KxHTControls.h"

#include <cstring>
#include <memory>

#include "StrUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxCustomHTLabel, TKxCustomLabel, nullptr, (void)0)
VCL_CLASS_EX(TKxHTLabel, TKxCustomHTLabel, &DefaultFactory<TKxHTLabel>, {
  Published<TKxHTLabel>(Rec)
      .Prop("Caption", &TKxHTLabel::GetCaptionProp, &TKxHTLabel::SetCaption)
      .Prop("Layout", &TKxHTLabel::GetLayout, &TKxHTLabel::SetLayout).Default(tlTop)
      .Prop("Transparent", &TKxHTLabel::GetTransparent, &TKxHTLabel::SetTransparent).Default(false)
      .Prop("OnHyperLinkClick", &TKxHTLabel::OnHyperLinkClick);
})

TKxCustomHTLabel::TKxCustomHTLabel(TComponent* AOwner) : TKxCustomLabel(AOwner) {}

namespace {

String Entities(const String& S) {
  static const std::pair<const char*, const char*> Map[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
  String R;
  // One pass from left to right, and replaced text is not scanned again: "&amp;lt;" becomes "&lt;"
  // and not "<". An unknown entity is copied as it stands.
  for (size_t I = 0; I < S.size();) {
    bool Done = false;
    if (S[I] == '&')
      for (auto& [From, To] : Map)
        if (S.compare(I, std::strlen(From), From) == 0) {
          R += To;
          I += std::strlen(From);
          Done = true;
          break;
        }
    if (!Done) R += S[I++];
  }
  return R;
}

// The value of attribute Name in a tag's text ("font color=red size=10").
String Attr(const String& Tag, const String& Name) {
  // The lower-case copy serves the search alone. The value is cut from the original tag, so a link
  // target or font name keeps its case.
  String L = LowerCase(Tag);
  size_t P = L.find(Name + "=");
  if (P == String::npos) return String();
  P += Name.size() + 1;
  if (P < Tag.size() && (Tag[P] == '"' || Tag[P] == '\'')) {
    size_t E = Tag.find(Tag[P], P + 1);
    // A missing closing quote makes the value run to the end of the tag.
    return Tag.substr(P + 1, E == String::npos ? String::npos : E - P - 1);
  }
  size_t E = Tag.find_first_of(" \t", P);
  return Tag.substr(P, E == String::npos ? String::npos : E - P);
}

TColor ParseColor(const String& V) {
  if (V.empty()) return clNone;
  if (V[0] == '#' && V.size() == 7) {
    // #RRGGBB reads as red, green, blue; TColor keeps blue in the high byte.
    Integer RGBv = Integer(std::strtol(V.c_str() + 1, nullptr, 16));
    // "#FF8000" is read as 0xFF8000 and comes out as 0x0080FF: red moves to the low byte, green
    // stays and blue moves to the high byte.
    return TColor(((RGBv & 0xFF) << 16) | (RGBv & 0xFF00) | ((RGBv >> 16) & 0xFF));
  }
  Integer C = 0;
  // The name is tried with the "cl" prefix first, so both "Red" and "clRed" can be given. A name
  // found neither way yields clNone, which Parse takes as no change of colour.
  if (IdentToColor("cl" + V, C) || IdentToColor(V, C)) return TColor(C);
  return clNone;
}

}  // namespace

std::vector<TKxCustomHTLabel::TRun> TKxCustomHTLabel::Parse(const String& M) {
  std::vector<TRun> Runs;
  struct TState {
    TFontStyles Style;
    TColor Color = clNone;
    Integer Size = 0;
    String Face;
    String Link;
  };
  // The top of the stack is the formatting in force. The plain state at the bottom stays for the
  // whole parse, so Stack.back() is always valid.
  std::vector<TState> Stack{TState()};
  bool Break = false;
  auto Emit = [&](const String& Raw) {
    // Empty text adds no run and leaves a pending Break for the next run that has text.
    if (Raw.empty()) return;
    TRun R;
    const TState& S = Stack.back();
    // Entities are replaced after the tags have been split off, so "&lt;b&gt;" shows as "<b>" and
    // is not taken for a tag.
    R.Text = Entities(Raw);
    R.Style = S.Style;
    R.Color = S.Color;
    R.Size = S.Size;
    R.Face = S.Face;
    R.Link = S.Link;
    R.Break = Break;
    Break = false;
    Runs.push_back(R);
  };
  String Text;
  for (size_t I = 0; I < M.size(); ++I) {
    if (M[I] == '\n') {
      Emit(Text);
      Text.clear();
      Break = true;
      continue;
    }
    if (M[I] != '<') {
      Text += M[I];
      continue;
    }
    size_t E = M.find('>', I);
    if (E == String::npos) {
      // A '<' without a closing '>' is ordinary text, so the rest of the markup is kept as it is.
      Text += M.substr(I);
      break;
    }
    Emit(Text);
    Text.clear();
    String Tag = Trim(M.substr(I + 1, E - I - 1));
    I = E;
    bool Close = !Tag.empty() && Tag[0] == '/';
    String Name = LowerCase(Close ? Tag.substr(1) : Tag);
    // The attributes are cut off here, leaving "font" from "font color=red".
    Name = Name.substr(0, Name.find_first_of(" \t"));
    if (Name == "br") {
      Break = true;
      continue;
    }
    static const std::pair<const char*, TFontStyle> Styles[] = {
        {"b", fsBold}, {"i", fsItalic}, {"u", fsUnderline}, {"s", fsStrikeOut}};
    bool Known = Name == "font" || Name == "a";
    for (auto& [N, St] : Styles) Known = Known || Name == N;
    // Unknown tags are skipped whether they open or close, so neither kind changes the stack.
    if (!Known) continue;
    if (Close) {
      // A closing tag ends the innermost open state, whichever tag it names. Surplus closing tags
      // are ignored because the bottom state must remain.
      if (Stack.size() > 1) Stack.pop_back();
      continue;
    }
    // The new state starts as a copy of the current one, so nested tags add up: in
    // "<b><i>x</i></b>" the x is bold and italic.
    TState S = Stack.back();
    for (auto& [N, St] : Styles)
      if (Name == N) S.Style.Include(St);
    if (Name == "font") {
      if (TColor C = ParseColor(Attr(Tag, "color")); C != clNone) S.Color = C;
      if (Integer Sz = StrToIntDef(Attr(Tag, "size"), 0); Sz > 0) S.Size = Sz;
      if (String F = Attr(Tag, "face"); !F.empty()) S.Face = F;
    }
    if (Name == "a") {
      S.Link = Attr(Tag, "href");
      S.Style.Include(fsUnderline);
      // A font tag inside the link can still choose another colour, because it is applied to a
      // later copy of this state.
      S.Color = clBlue;
    }
    Stack.push_back(S);
  }
  Emit(Text);
  return Runs;
}

void TKxCustomHTLabel::ApplyRunFont(TCanvas* C, const TRun& R) {
  // Each run starts again from the label's font, so size, face and colour of the run before do not
  // carry over.
  C->SetFont(GetFont());
  C->Font()->SetStyle(GetFont()->GetStyle() + R.Style);
  if (R.Size > 0) C->Font()->SetSize(R.Size);
  if (!R.Face.empty()) C->Font()->SetName(R.Face);
  TColor Color = R.Color != clNone ? R.Color : GetDefaultFontColor();
  // A disabled label is grey throughout, including its links and coloured text.
  C->Font()->SetColor(GetEnabled() ? Color : TColor(clGrayText));
}

TSize TKxCustomHTLabel::Layout(TCanvas* C, std::vector<TRun>& Runs, TPoint Origin, bool Draw) {
  Integer X = Origin.X, Y = Origin.Y, LineH = 0, MaxW = 0;
  C->SetFont(GetFont());
  Integer EmptyH = C->TextHeight("Wg");
  C->Brush()->SetStyle(bsClear);
  for (TRun& R : Runs) {
    if (R.Break) {
      // The line just finished sets the step by its tallest run. If nothing has been placed on it,
      // as when the markup begins with a break, the height of the label's own font is used.
      Y += LineH ? LineH : EmptyH;
      X = Origin.X;
      LineH = 0;
    }
    ApplyRunFont(C, R);
    Integer W = C->TextWidth(R.Text), H = C->TextHeight("Wg");
    // The rectangle is stored on measuring passes too, relative to the Origin given, so the latest
    // pass over a list decides what its Bounds mean.
    R.Bounds = TRect(X, Y, X + W, Y + H);
    if (Draw) C->TextOut(X, Y, R.Text);
    X += W;
    LineH = std::max(LineH, H);
    MaxW = std::max(MaxW, X - Origin.X);
  }
  bool EndsWithBreak = !Runs.empty() && Runs.back().Text.empty();
  return TSize{MaxW, Y - Origin.Y + (LineH ? LineH : (EndsWithBreak ? 0 : EmptyH))};
}

String TKxCustomHTLabel::PlainText() {
  String R;
  for (const TRun& Run : Parse(GetLabelText())) {
    // A break before the first text is left out, so the result does not begin with a joining line
    // feed.
    if (Run.Break && !R.empty()) R += "\n";
    R += Run.Text;
  }
  return R;
}

void TKxCustomHTLabel::Paint() {
  TCanvas* C = Canvas();
  TRect R = PaintBackground();
  FRuns = Parse(GetLabelText());
  // Measuring needs a canvas but draws nothing, so a bitmap of one pixel is enough.
  TBitmap Scratch(1, 1);
  TSize Ext = Layout(Scratch.Canvas(), FRuns, TPoint(0, 0), false);
  Integer Top = 0;
  if (FLayout == tlCenter) Top = (R.Height() - Ext.cy) / 2;
  else if (FLayout == tlBottom) Top = R.Height() - Ext.cy;
  Integer Left = FLeftMargin;
  // Alignment works in the width between the margins: with 200 pixels, margins of 5 and text 90
  // wide, centring starts at 5 + (190 - 90) / 2 = 55.
  Integer Room = R.Width() - FLeftMargin - FRightMargin;
  if (FAlignment == taRightJustify) Left += Room - Ext.cx;
  else if (FAlignment == taCenter) Left += (Room - Ext.cx) / 2;
  // The second pass replaces the Bounds measured from (0, 0) with the drawn positions, which
  // LinkAt compares with the mouse.
  Layout(C, FRuns, TPoint(Left, Top), true);
  C->Brush()->SetStyle(bsSolid);
}

void TKxCustomHTLabel::AdjustBounds() {
  if (ComponentState().Contains(csLoading)) return;
  // A pending FNeedsResize gets one adjustment through even when AutoSize is off.
  if (!GetAutoSize() && !FNeedsResize) return;
  FNeedsResize = false;
  TBitmap Scratch(1, 1);
  // A local list is measured here, because writing to FRuns would replace the drawn rectangles
  // that LinkAt relies on.
  std::vector<TRun> Runs = Parse(GetLabelText());
  TSize Ext = Layout(Scratch.Canvas(), Runs, TPoint(0, 0), false);
  SetBounds(FLeft, FTop, Ext.cx + FLeftMargin + FRightMargin, std::max(Ext.cy, 1));
}

String TKxCustomHTLabel::LinkAt(Integer X, Integer Y) {
  for (const TRun& R : FRuns)
    if (!R.Link.empty() && PtInRect(R.Bounds, TPoint(X, Y))) return R.Link;
  return String();
}

void TKxCustomHTLabel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxCustomLabel::MouseMove(Shift, X, Y);
  bool Over = !LinkAt(X, Y).empty();
  // The cursor changes just on entering or leaving a link. Saving it on each move would store the
  // hand itself as the cursor to restore.
  if (Over == FOverLink) return;
  FOverLink = Over;
  if (Over) {
    FSavedCursor = GetCursor();
    SetCursor(crHandPoint);
  } else {
    SetCursor(FSavedCursor);
  }
}

void TKxCustomHTLabel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxCustomLabel::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The link is looked up where the button is released, and nothing fires when there is no link or
  // no handler.
  String Link = LinkAt(X, Y);
  if (!Link.empty() && OnHyperLinkClick) OnHyperLinkClick(this, Link);
}

}  // namespace kx
