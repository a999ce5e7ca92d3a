// Drawing, owner-drawn items with markup, lists, the clipboard and
// run-time type information.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "KxZEBUtils.items.h"
#include "vcl/Clipbrd.h"

namespace kx {

void Roughed(TCanvas* Canvas, const TRect& R, bool Vertical) {
  if (!Canvas || R.Right <= R.Left || R.Bottom <= R.Top) return;
  // System colours are resolved to plain RGB once, before single pixels are written with them.
  TColor Light = ColorToRGB(clBtnHighlight), Dark = ColorToRGB(clBtnShadow);
  const Integer Step = 4;
  // A dot's shadow lies one pixel right and down: in a rectangle one pixel
  // across only the light dots fit.
  if (Vertical) {
    // The light and dark dots together are two pixels wide, and that pair is centred. From Left 0
    // to Right 10 this gives X = 4, with the shadow at 5; a width of 1 gives X = Left.
    Integer X = R.Left + (R.Right - R.Left - 2) / 2;
    // The limit keeps the shadow's row inside R as well: for Top 0 and Bottom 10 the dots start at
    // rows 1 and 5, while 9 is left out.
    for (Integer Y = R.Top + 1; Y + 1 < R.Bottom; Y += Step) {
      Canvas->Pixels[X][Y] = Light;
      if (X + 1 < R.Right) Canvas->Pixels[X + 1][Y + 1] = Dark;
    }
  } else {
    Integer Y = R.Top + (R.Bottom - R.Top - 2) / 2;
    for (Integer X = R.Left + 1; X + 1 < R.Right; X += Step) {
      Canvas->Pixels[X][Y] = Light;
      if (Y + 1 < R.Bottom) Canvas->Pixels[X + 1][Y + 1] = Dark;
    }
  }
}

TBitmap* BitmapFromBitmap(TBitmap* Source, Integer Width, Integer Height, Integer Index) {
  if (!Source) throw ERangeError("BitmapFromBitmap needs a source bitmap");
  if (Width < 1 || Height < 1) throw ERangeError("BitmapFromBitmap: a tile needs a width and a height of 1 or more");
  // The right edge is worked out in 64 bits, so a huge Index cannot wrap around and pass. Tile 2
  // of width 16 needs a source at least 48 pixels wide. Once this holds, the Integer products used
  // for the copy below fit too.
  if (Index < 0 || Height > Source->GetHeight() || (Int64(Index) + 1) * Width > Source->GetWidth())
    throw ERangeError(Format("BitmapFromBitmap: tile %d of %dx%d pixels lies outside the %dx%d bitmap",
                             {Index, Width, Height, Source->GetWidth(), Source->GetHeight()}));
  // Owned here until the end, so the bitmap is freed if sizing or copying raises; release() then
  // hands it to the caller.
  std::unique_ptr<TBitmap> B(new TBitmap);
  B->SetSize(Width, Height);
  B->Canvas()->CopyRect(TRect(0, 0, Width, Height), Source->Canvas(),
                        TRect(Index * Width, 0, (Index + 1) * Width, Height));
  return B.release();
}

Integer TextWidth(const String& S) {
  // The bitmap only supplies a canvas to measure on; its size has no bearing on the result.
  TBitmap B;
  B.SetSize(1, 1);
  return B.Canvas()->TextWidth(S);
}

// ---------------------------------------------------------------------------
// Markup
// ---------------------------------------------------------------------------
namespace {

// A run of text in one style and colour. Color counts only while HasColor is set; otherwise the
// drawing code uses its base colour.
struct TPiece {
  String Text;
  TFontStyles Style;
  bool HasColor = false;
  TColor Color = clBlack;
};

// Answers false, with Color unchanged, when Spec is none of the accepted forms.
bool MarkupColor(const String& Spec, TColor& Color) {
  String S = Trim(Spec);
  if (S.size() == 7 && S[0] == '#') {
    Integer V = 0;
    if (!TryStrToInt("$" + S.substr(1), V)) return false;
    // Red and blue change places, because a TColor keeps red in its lowest byte: #FF8000 becomes
    // $0080FF.
    Color = TColor(((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF));
    return true;
  }
  Integer C = 0;
  if (IdentToColor(S, C)) {
    Color = TColor(C);
    return true;
  }
  // The '$' is required because TryStrToInt would take plain decimal numbers as well.
  if (!S.empty() && S[0] == '$' && TryStrToInt(S, C)) {
    Color = TColor(C);
    return true;
  }
  return false;
}

// Scans once from left to right. Cur holds the style and colour in force together with the text
// gathered so far; each tag closes the current piece. "a<b>x</b>" gives "a" plain and "x" bold.
std::vector<TPiece> ParseMarkup(const String& Text) {
  std::vector<TPiece> Pieces;
  TPiece Cur;
  // Only the text is cleared, so style and colour carry on into the next piece. Empty runs are
  // dropped: "<b></b>" yields no piece.
  auto Flush = [&] {
    if (!Cur.Text.empty()) Pieces.push_back(Cur);
    Cur.Text.clear();
  };
  size_t I = 0;
  while (I < Text.size()) {
    char C = Text[I];
    if (C == '<') {
      size_t E = Text.find('>', I + 1);
      if (E == String::npos) {
        Cur.Text += Text.substr(I);
        break;
      }
      String Tag = LowerCase(Trim(Text.substr(I + 1, E - I - 1)));
      // Tag is lower-cased to match names in any case; Raw keeps the colour as it was written.
      String Raw = Trim(Text.substr(I + 1, E - I - 1));
      bool Close = !Tag.empty() && Tag[0] == '/';
      String Name = Close ? Trim(Tag.substr(1)) : Tag;
      TFontStyles Style = Cur.Style;
      bool Known = true;
      TFontStyle F = fsBold;
      if (Name == "b") F = fsBold;
      else if (Name == "i") F = fsItalic;
      else if (Name == "u") F = fsUnderline;
      else if (Name == "s") F = fsStrikeOut;
      else Known = false;
      // Must come before the style or colour changes, or the text in front of the tag would take
      // on the new look.
      Flush();
      if (Known) {
        // Styles are a set, not a stack: one </b> ends bold however many <b> came before it.
        // Colours do not nest either.
        if (Close) Style.Exclude(F);
        else Style.Include(F);
        Cur.Style = Style;
      } else if (Close && Name == "c") {
        Cur.HasColor = false;
      } else if (!Close && Name.rfind("c:", 0) == 0) {
        TColor Col;
        // An unreadable colour leaves the one in force as it was.
        if (MarkupColor(Raw.substr(2), Col)) {
          Cur.HasColor = true;
          Cur.Color = Col;
        }
      }
      I = E + 1;
    } else if (C == '&') {
      static const std::pair<const char*, char> Entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
      bool Done = false;
      // A decoded character goes straight into the text and is not scanned again, so "&lt;b&gt;"
      // shows as <b> and "&amp;lt;" as &lt;. The names must be in lower case.
      for (const auto& En : Entities) {
        size_t L = std::strlen(En.first);
        if (Text.compare(I, L, En.first) == 0) {
          Cur.Text += En.second;
          I += L;
          Done = true;
          break;
        }
      }
      // An '&' that starts no known entity stands for itself.
      if (!Done) Cur.Text += Text[I++];
    } else {
      // Copying byte by byte keeps UTF-8 whole, as no byte of a multi-byte character equals '<' or
      // '&'.
      Cur.Text += C;
      ++I;
    }
  }
  Flush();
  return Pieces;
}

}  // namespace

String ItemHtPlain(const String& Text) {
  String Out;
  for (const TPiece& P : ParseMarkup(Text)) Out += P.Text;
  return Out;
}

void ItemHtDrawEx(TCanvas* Canvas, const TRect& R, TOwnerDrawState State, const String& Text, bool HideSelColor,
                  String& PlainText, Integer& Width, bool MeasureOnly) {
  const std::vector<TPiece> Pieces = ParseMarkup(Text);
  PlainText.clear();
  for (const TPiece& P : Pieces) PlainText += P.Text;
  Width = 0;
  // PlainText is already filled here. Without a canvas, only a text that yields no pieces gets
  // through, with width 0.
  if (!Canvas) {
    if (!Pieces.empty()) throw EInvalidOperation("ItemHtDraw needs a canvas to measure the text on");
    return;
  }
  TFont* Font = Canvas->GetFont();
  const TFontStyles OldStyle = Font->GetStyle();
  const TColor OldColor = Font->GetColor();
  const TBrushStyle OldBrushStyle = Canvas->GetBrush()->GetStyle();
  const TColor OldBrushColor = Canvas->GetBrush()->GetColor();
  const bool Selected = State.Contains(odSelected);
  TColor Base = OldColor;
  if (!MeasureOnly) {
    if (Selected) {
      Canvas->GetBrush()->SetColor(clHighlight);
      Base = clHighlightText;
    }
    Canvas->FillRect(R);
    // With a clear brush the text does not paint over the background just filled.
    Canvas->GetBrush()->SetStyle(bsClear);
  }
  try {
    // The margin of 2 pixels is not part of Width. Pieces 30 and 12 pixels wide in an item at Left
    // 0 are drawn at 2 and 32, and Width is 42.
    Integer X = R.Left + 2;
    for (const TPiece& P : Pieces) {
      // Markup styles are added to the canvas's own, so </b> cannot remove bold that the font
      // already had. The style is set before measuring because it changes the extent.
      Font->SetStyle(OldStyle + P.Style);
      Font->SetColor(P.HasColor && !(Selected && HideSelColor) ? P.Color : Base);
      TSize Ext = Canvas->TextExtent(P.Text);
      // Clipped to the item: a text longer or taller than its rectangle
      // leaves the neighbouring items alone.
      if (!MeasureOnly) Canvas->TextRect(R, X, R.Top + (R.Bottom - R.Top - Ext.cy) / 2, P.Text);
      X += Ext.cx;
      Width += Ext.cx;
    }
  } catch (...) {
    // The caller's font and brush are put back before the exception goes on, as on the normal way
    // out. The brush style comes last, so it holds whatever setting the colour does to it.
    Font->SetStyle(OldStyle);
    Font->SetColor(OldColor);
    Canvas->GetBrush()->SetColor(OldBrushColor);
    Canvas->GetBrush()->SetStyle(OldBrushStyle);
    throw;
  }
  Font->SetStyle(OldStyle);
  Font->SetColor(OldColor);
  Canvas->GetBrush()->SetColor(OldBrushColor);
  Canvas->GetBrush()->SetStyle(OldBrushStyle);
}

String ItemHtDraw(TCanvas* Canvas, const TRect& R, TOwnerDrawState State, const String& Text, bool HideSelColor) {
  String Plain;
  Integer Width = 0;
  ItemHtDrawEx(Canvas, R, State, Text, HideSelColor, Plain, Width, false);
  return Plain;
}

Integer ItemHtWidth(TCanvas* Canvas, const TRect& R, TOwnerDrawState State, const String& Text,
                    bool HideSelColor) {
  String Plain;
  Integer Width = 0;
  // Goes through the same loop as drawing, so both agree on the width. Neither R nor State affects
  // it.
  ItemHtDrawEx(Canvas, R, State, Text, HideSelColor, Plain, Width, true);
  return Width;
}

// ---------------------------------------------------------------------------
// Objects, memory and the clipboard
// ---------------------------------------------------------------------------

void ClearList(TList* List) {
  if (!List) return;
  // Each object is taken out before it is freed, so a destructor that looks
  // at the list never finds it there.
  while (List->Count() > 0) {
    // The cast is unchecked: each item must be a TObject or nil, and deleting nil does nothing.
    // Count is read anew each round, so a destructor may itself change the list.
    auto* O = static_cast<TObject*>(List->Last());
    List->Delete(List->Count() - 1);
    delete O;
  }
}

void MemStreamToClipBoard(TMemoryStream* Stream, Word Format) {
  if (!Stream) throw EInvalidOperation("MemStreamToClipBoard needs a stream");
  if (Format == 0) throw EClipboardException("MemStreamToClipBoard: clipboard format 0 names no format");
  // Takes the content from the beginning, wherever the stream's position is, and does not move it.
  std::string Data(static_cast<const char*>(Stream->Memory()), size_t(Stream->Size()));
  Clipboard()->SetBuffer(Format, Data);
}

void ClipBoardToMemStream(TMemoryStream* Stream, Word Format) {
  if (!Stream) throw EInvalidOperation("ClipBoardToMemStream needs a stream");
  if (Format == 0) throw EClipboardException("ClipBoardToMemStream: clipboard format 0 names no format");
  // Fetched before the stream is cleared, so a failure here leaves the old content in place.
  std::string Data = Clipboard()->GetBuffer(Format);
  Stream->Clear();
  if (!Data.empty()) Stream->WriteBuffer(Data.data(), Integer(Data.size()));
  Stream->SetPosition(0);
}

void SetChildPropOrd(TComponent* Owner, const String& PropName, Integer Value) {
  if (!Owner) return;
  for (Integer I = 0; I < Owner->ComponentCount(); ++I) {
    TComponent* C = Owner->Components(I);
    // Gives null for a property that is missing or not ordinal, and such components are skipped.
    // Components owned by these in turn are not visited.
    PPropInfo P = GetPropInfo(C, PropName, tkOrdinal);
    if (P) SetOrdProp(C, P, Value);
  }
}

void Error(const String& Msg) { throw EQuillException(Msg); }

namespace {

// The common entry check of the property readers: it either raises or returns a non-null pointer,
// so they use the result without a test.
PPropInfo NeedProp(TObject* Instance, const String& PropName) {
  if (!Instance) throw EPropertyError("No object to read the property \"" + PropName + "\" of");
  PPropInfo P = GetPropInfo(Instance, PropName);
  if (!P) throw EPropertyError("Class " + Instance->ClassName() + " publishes no property \"" + PropName + "\"");
  return P;
}

}  // namespace

TTypeKind GetPropType(TObject* Instance, const String& PropName) { return NeedProp(Instance, PropName)->Kind(); }

String GetPropStr(TObject* Instance, const String& PropName) {
  PPropInfo P = NeedProp(Instance, PropName);
  // An object or an event has no text; its address would only look like one.
  if (P->Kind() == tkClass || P->Kind() == tkMethod || P->Kind() == tkInterface)
    throw EPropertyError("The property \"" + PropName + "\" of " + Instance->ClassName() +
                         " holds an object or an event, not a value with a text");
  // The last argument asks for text where there is a choice, so an enumeration reads as the name
  // of its value, not its number.
  return GetPropValue(Instance, PropName, true).AsString();
}

Integer GetPropOrd(TObject* Instance, const String& PropName) {
  PPropInfo P = NeedProp(Instance, PropName);
  if (!tkOrdinal.Contains(P->Kind()))
    throw EPropertyError("The property \"" + PropName + "\" of " + Instance->ClassName() + " is not ordinal");
  return Integer(GetOrdProp(Instance, P));
}

bool CompareMem(const void* P1, const void* P2, size_t Length) {
  // With no bytes to compare the pointers are not touched, so they may be null; memcmp requires
  // valid ones even for length 0.
  if (Length == 0) return true;
  return std::memcmp(P1, P2, Length) == 0;
}

}  // namespace kx
