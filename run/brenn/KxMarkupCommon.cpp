// The markup tag language: normalising, parsing, colour values, measuring
// and the word break of one run.
#include "KxMarkupCommon.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "SysUtils.h"

namespace kx {

// Turns tagged text into a list of runs, each with its own font and break flag, and measures and
// splits those runs for line layout. ParseMarkup walks the text once with a current font, which
// opening tags save on the Tags stack and closing tags take back. MeasureMarkup then fills in the
// sizes, while Breakup divides a run into SolText, the part that fits, and EolText, the rest.
// Measuring goes through the canvas, whose font is left set to that of the last run measured.
VCL_CLASS_EX(TKxHTMLElement, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxHTMLElementStack, TList, nullptr, (void)0)

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------
void TKxHTMLElement::ApplyFont(TCanvas* Canvas) const {
  TFont* F = Canvas->Font();
  F->SetName(FontName);
  F->SetSize(FontSize);
  F->SetStyle(FontStyle);
  F->SetColor(FontColor);
}

// Gives the width up to and including the first blank, or of the whole source if it has none: for
// "ab cd" that is the width of "ab ". Once Breakup has filled SolText, the text still to be placed
// is EolText.
Integer TKxHTMLElement::NextPieceWidth(TCanvas* Canvas) const {
  ApplyFont(Canvas);
  const String& Source = SolText.empty() ? Text : EolText;
  const size_t Blank = Source.find(' ');
  return Canvas->TextWidth(Blank == String::npos ? Source : Source.substr(0, Blank + 1));
}

// Takes the next line's share of the run and can be called again for the remainder. If "one two
// three" has room for "one two ", that becomes SolText and "three" EolText, from which the next
// call starts. False means that nothing was placed.
bool TKxHTMLElement::Breakup(TCanvas* Canvas, Integer MaxWidth) {
  ApplyFont(Canvas);
  // A copy is needed because the source may be EolText itself, which is cleared below before
  // Source is used for the last time.
  const String Source = SolText.empty() ? Text : EolText;
  if (Canvas->TextWidth(Source) <= MaxWidth) {
    SolText = Source;
    EolText.clear();
    return !Source.empty();
  }
  // The longest prefix that ends in a blank and fits. Prefix widths grow
  // with their length, so the blanks are searched by halving.
  std::vector<size_t> Ends;  // prefix lengths, each ending in a blank
  // For "a bb ccc" this gives 2 and 5. The full length is not listed, since the whole text was
  // already found too wide.
  for (size_t I = 0; I < Source.size(); ++I)
    if (Source[I] == ' ') Ends.push_back(I + 1);
  size_t Lo = 0, Hi = Ends.size();  // Ends[0, Lo) fit; Ends[Hi, end) do not
  while (Lo < Hi) {
    size_t Mid = (Lo + Hi) / 2;
    if (Canvas->TextWidth(Source.substr(0, Ends[Mid])) <= MaxWidth)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  // Even the first word is too wide. SolText and EolText stay as they were, so the same call with
  // a larger width can still succeed.
  if (Lo == 0) return false;  // nothing fits
  const size_t N = Ends[Lo - 1];
  SolText = Source.substr(0, N);
  EolText = Source.substr(N);
  return true;
}

TKxHTMLElementStack::~TKxHTMLElementStack() { Clear(); }

// Hands the element over to the caller, who must delete it; an empty stack gives null. Peek, in
// contrast, leaves ownership with the stack.
TKxHTMLElement* TKxHTMLElementStack::Pop() {
  if (Count() == 0) return nullptr;
  auto* E = Item(Count() - 1);
  Delete(Count() - 1);
  return E;
}

TKxHTMLElement* TKxHTMLElementStack::Peek() const { return Count() == 0 ? nullptr : Item(Count() - 1); }

void TKxHTMLElementStack::Clear() {
  // The stack owns its elements, so they are deleted before the list drops the pointers to them.
  for (Integer I = Count() - 1; I >= 0; --I) delete Item(I);
  TList::Clear();
}

// ---------------------------------------------------------------------------
// Text and values
// ---------------------------------------------------------------------------
String NormalizeMarkupText(const String& Text) {
  // A CR LF pair becomes one blank, so "a\r\nb" gives "a b", while a lone CR or LF inside the text
  // is kept. Trimming comes last and so also removes the blank made from a final line break.
  String S;
  S.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      S += ' ';
      ++I;
    } else {
      S += Text[I];
    }
  }
  return TrimRight(S);
}

namespace {

bool ColorFromText(const String& S, TColor& Color) {
  try {
    // If the conversion raises, the assignment never happens and Color keeps the caller's value.
    Color = StringToColor(S);
    return true;
  } catch (Exception&) {
    return false;
  }
}

// "#RRGGBB" (or "$RRGGBB") as the framework's "$BBGGRR"; missing
// characters are empty.
String ReorderHex(const String& V) {
  // "#FF8000" yields "00", "80" and "FF", joined as "$0080FF"; the shorter "#FF80" gives "$80FF".
  // The length test matters because substr raises when it starts beyond the end.
  auto Part = [&](size_t From) { return From < V.size() ? V.substr(From, 2) : String(); };
  return "$" + Part(5) + Part(3) + Part(1);
}

}  // namespace

// The Label dialect also takes "$" values and names that already begin with "cl"; the other one
// puts "cl" before whatever does not start with "#". On false, Color is unchanged.
bool ReadMarkupColor(const String& Value, TKxMarkupDialect Dialect, TColor& Color) {
  if (Dialect == TKxMarkupDialect::Label) {
    if (Value.size() < 2) return false;
    if (Value[0] == '#' || Value[0] == '$') return ColorFromText(ReorderHex(Value), Color);
    if (LowerCase(Value).rfind("cl", 0) == 0) return ColorFromText(Value, Color);
    return ColorFromText("cl" + Value, Color);
  }
  if (!Value.empty() && Value[0] == '#') return ColorFromText(ReorderHex(Value), Color);
  return ColorFromText("cl" + Value, Color);
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------
namespace {

struct TMarkupParser {
  TKxMarkupDialect Dialect;
  TKxHTMLElementStack& Elements;
  TKxHTMLElementStack& Tags;
  TKxMarkupFont Font;
  // Set by a br tag and used up by the next run, so several br tags in a row still mark a single
  // break.
  bool PendingBreak = false;

  void AddRun(const String& Text) {
    auto* E = new TKxHTMLElement;
    E->Text = Text;
    E->FontName = Font.Name;
    E->FontSize = Font.Size;
    E->FontStyle = Font.Style;
    E->FontColor = Font.Color;
    E->BreakLine = PendingBreak;
    PendingBreak = false;
    Elements.Push(E);
  }

  void Save() {
    auto* E = new TKxHTMLElement;
    E->FontName = Font.Name;
    E->FontSize = Font.Size;
    E->FontStyle = Font.Style;
    E->FontColor = Font.Color;
    Tags.Push(E);
  }

  // Takes back the font saved last, whichever tag saved it. A closing tag without a saved font
  // leaves the current one alone.
  void Restore() {
    std::unique_ptr<TKxHTMLElement> E(Tags.Pop());
    if (!E) return;
    Font.Name = E->FontName;
    Font.Size = E->FontSize;
    Font.Style = E->FontStyle;
    Font.Color = E->FontColor;
  }

  // Works on its own copy, cutting off each pair as it is read. After face="Arial" is taken from
  // face="Arial" size="10", a leading blank remains, which the Trim on the name removes. A missing
  // closing quote ends the scan, and values that cannot be converted change nothing.
  void Attributes(String A) {
    for (;;) {
      size_t Eq = A.find("=\"");
      if (Eq == String::npos) return;
      const String Name = LowerCase(Trim(A.substr(0, Eq)));
      A.erase(0, Eq + 2);
      size_t Q = A.find('"');
      if (Q == String::npos) return;
      const String Value = A.substr(0, Q);
      A.erase(0, Q + 1);
      if (Name == "face") {
        Font.Name = Value;
      } else if (Name == "size") {
        Integer N;
        if (TryStrToInt(Value, N)) Font.Size = N;
      } else if (Name == "color") {
        TColor C;
        if (ReadMarkupColor(Value, Dialect, C)) Font.Color = C;
      }
    }
  }

  void Tag(const String& Content) {
    const String T = Trim(Content);
    const size_t Sp = T.find(' ');
    const String Name = LowerCase(Sp == String::npos ? T : T.substr(0, Sp));
    const String Attrs = Sp == String::npos ? String() : Trim(T.substr(Sp + 1));
    auto Open = [&](TFontStyle S) {
      Save();
      Font.Style.Include(S);
    };
    auto Close = [&](TFontStyle S) {
      // Matters when no font was saved: Restore then does nothing, yet the style is still switched
      // off. Otherwise Restore overwrites the style anyway.
      Font.Style.Exclude(S);
      Restore();
    };
    if (Name == "b") Open(fsBold);
    else if (Name == "/b") Close(fsBold);
    else if (Name == "i") Open(fsItalic);
    else if (Name == "/i") Close(fsItalic);
    else if (Name == "u") Open(fsUnderline);
    else if (Name == "/u") Close(fsUnderline);
    else if (Name == "font") Save();
    else if (Name == "/font") Restore();
    else if (Name == "br") PendingBreak = true;
    // Must follow the name handling, so that the font tag saves the old font before its attributes
    // change it and /font can bring it back.
    if (!Attrs.empty()) Attributes(Attrs);
  }

  void Run(String S) {
    for (;;) {
      const size_t Lt = S.find('<');
      if (Lt == String::npos) {
        // The rest is added even when empty, so "a<br>" gives the runs "a" and "", and the empty
        // one carries the break.
        AddRun(S);
        return;
      }
      if (Lt > 0) {
        AddRun(S.substr(0, Lt));
        S.erase(0, Lt);
      }
      const size_t Gt = S.find('>');
      if (Gt == String::npos) return;  // an unclosed tag ends the text
      // The "<" is at position 0 by now. For "<b>" Gt is 2, so one character from position 1 is
      // taken: "b".
      const String Content = S.substr(1, Gt - 1);
      S.erase(0, Gt + 1);
      Tag(Content);
    }
  }
};

}  // namespace

void ParseMarkup(const String& Text, const TKxMarkupFont& Start, TKxMarkupDialect Dialect,
                 TKxHTMLElementStack& Elements, TKxHTMLElementStack& Tags) {
  // Clearing frees the elements of an earlier parse, so pointers to them are invalid afterwards.
  // Tags may end up non-empty, holding the fonts saved by tags that were left open.
  Elements.Clear();
  Tags.Clear();
  TMarkupParser P{Dialect, Elements, Tags, Start};
  P.Run(Text);
}

void MeasureMarkup(TKxHTMLElementStack& Elements, TCanvas* Canvas) {
  for (Integer I = 0; I < Elements.Count(); ++I) {
    TKxHTMLElement* E = Elements.Item(I);
    // Has to come before the measuring calls, since metrics and text width depend on the canvas
    // font. Width covers the full Text, regardless of any split.
    E->ApplyFont(Canvas);
    const TTextMetric M = Canvas->GetTextMetrics();
    E->Height = M.tmHeight;
    E->Ascent = M.tmAscent;
    E->Width = Canvas->TextWidth(E->Text);
  }
}

// With SolText empty, NextPieceWidth and Breakup start from the full Text again, so the runs can
// be broken for another width without parsing anew.
void ClearMarkupBreaks(TKxHTMLElementStack& Elements) {
  for (Integer I = 0; I < Elements.Count(); ++I) {
    Elements.Item(I)->SolText.clear();
    Elements.Item(I)->EolText.clear();
  }
}

}  // namespace kx
