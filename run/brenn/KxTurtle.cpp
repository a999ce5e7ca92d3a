// The turtle interpreter: reading, stacks, moving and rotated text. The word
// handlers are in KxTurtle.words.cpp.
#include "KxTurtle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "SysUtils.h"

namespace kx {

// Runs a program held as one string with a read position. Interpret joins the lines into FScript
// and calls DoCom until a word leaves a message; DoCom reads a token and tries it as a built-in
// word, a number, a colour, a variable and last a user word. FPos is the shared cursor: the
// readers move it forward, while calls, returns and loops set it to places kept on the control
// stack. The moving methods update FPosition and draw on the borrowed canvas. Event wrappers throw
// when a handler has freed the object, and Interpret catches that.
VCL_CLASS_EX(TKxTurtle, TComponent, &DefaultFactory<TKxTurtle>, {
  using P = TKxTurtle;
  Published<P>(Rec)
      .Prop("OnRepaintRequest", &P::OnRepaintRequest)
      .Prop("OnRequestBackground", &P::OnRequestBackground)
      .Prop("OnRequestImageSize", &P::OnRequestImageSize)
      .Prop("OnRequestFilter", &P::OnRequestFilter);
})

namespace {

// Raised by an event whose handler freed the turtle; Interpret ends with it.
struct TTurtleFreed {};

inline bool TurtleSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// One row of a mode table: the full name in lower case, prefix included, and its value as a plain
// integer, so that one search serves both tables.
struct TTurtleMode {
  const char* Name;
  Integer Value;
};

// Both sorted by the bytes of their names.
const TTurtleMode TurtlePenModes[] = {
    {"pmblack", pmBlack},       {"pmcopy", pmCopy},           {"pmmask", pmMask},
    {"pmmasknotpen", pmMaskNotPen}, {"pmmaskpennot", pmMaskPenNot}, {"pmmerge", pmMerge},
    {"pmmergenotpen", pmMergeNotPen}, {"pmmergepennot", pmMergePenNot}, {"pmnop", pmNop},
    {"pmnot", pmNot},           {"pmnotcopy", pmNotCopy},     {"pmnotmask", pmNotMask},
    {"pmnotmerge", pmNotMerge}, {"pmnotxor", pmNotXor},       {"pmwhite", pmWhite},
    {"pmxor", pmXor},
};

const TTurtleMode TurtleCopyModes[] = {
    {"cmblackness", 0x00000042},   {"cmdstinvert", 0x00550009}, {"cmmergecopy", 0x00C000CA},
    {"cmmergepaint", 0x00BB0226},  {"cmnotsrccopy", 0x00330008}, {"cmnotsrcerase", 0x001100A6},
    {"cmpatcopy", 0x00F00021},     {"cmpatinvert", 0x005A0049}, {"cmpatpaint", 0x00FB0A09},
    {"cmscrpaint", 0x00EE0086},    {"cmsrcand", 0x008800C6},    {"cmsrccopy", 0x00CC0020},
    {"cmsrcerase", 0x00440328},    {"cmsrcinvert", 0x00660046}, {"cmwhiteness", 0x00FF0062},
};

// Binary search over the half-open range from Lo to Hi, so the table must stay sorted or names
// will be missed. For "pmxor" among the 16 pen modes Mid runs 8, 12, 14, 15 and the last one
// matches. Value is left alone when the name is not found.
template <size_t N>
bool TurtleFindMode(const TTurtleMode (&Table)[N], const String& Name, Integer& Value) {
  size_t Lo = 0, Hi = N;
  while (Lo < Hi) {
    const size_t Mid = (Lo + Hi) / 2;
    const int C = std::strcmp(Table[Mid].Name, Name.c_str());
    if (C == 0) {
      Value = Table[Mid].Value;
      return true;
    }
    if (C < 0) Lo = Mid + 1;
    else Hi = Mid;
  }
  return false;
}

}  // namespace

TKxTurtle::TKxTurtle(TComponent* AOwner) : TComponent(AOwner) {
  FControl.reserve(StackGrowth);
  FNumbers.reserve(StackGrowth);
  // No canvas has been lent yet, so txDefault sets just the turtle's own state here: heading,
  // position, pen, mark and area. The message is needed only as its argument.
  String Msg;
  txDefault(Msg);
}

// The flag outlives the object because a running event wrapper holds its own shared copy. Setting
// it false tells that wrapper, without a look at the turtle, that its handler destroyed it.
TKxTurtle::~TKxTurtle() { *FAlive = false; }

Integer TKxTurtle::GetWidth() const { return FCanvas ? FCanvas->Pen()->GetWidth() : 1; }

void TKxTurtle::SetPenWidth(Integer V) {
  if (FCanvas) FCanvas->Pen()->SetWidth(V);
}

// Mode is written only when the name is found. Name must be in lower case and carry its "pm"
// prefix, which the penmode word puts on before calling.
bool TKxTurtle::StrToPenMode(TPenMode& Mode, const String& Name) {
  Integer V;
  if (!TurtleFindMode(TurtlePenModes, Name, V)) return false;
  Mode = TPenMode(V);
  return true;
}

bool TKxTurtle::StrToCopyMode(TCopyMode& Mode, const String& Name) {
  Integer V;
  if (!TurtleFindMode(TurtleCopyModes, Name, V)) return false;
  Mode = V;
  return true;
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------
String TKxTurtle::Interpret(Integer& Line, Integer& Column, TStrings* Program) {
  String Result = RsErrorCanvasNotAssigned;
  Line = 0;
  Column = 0;
  if (!FCanvas) return Result;
  String Msg;
  txDefault(Msg);
  FScript.clear();
  const Integer Count = Program ? Program->Count() : 0;
  for (Integer I = 0; I < Count; ++I) {
    // The line break keeps the last word of one line apart from the first of the next, and it is
    // what the position count at the end looks for.
    if (I > 0) FScript += "\r\n";
    FScript += Program->Get(I);
  }
  // Both hold indexes into the script, so entries from an earlier run would point into the wrong
  // text.
  FControl.clear();
  FUserWords.clear();
  FPos = 0;
  if (FScript.empty()) return RsEmptyScript;
  FVariables.clear();
  try {
    // An empty message means go on. DoCom sets "ready" before each word, so a handler has to clear
    // Msg on success or the run ends there; at the end of the script "ready" stays and becomes the
    // result.
    do DoCom(Msg);
    while (Msg.empty());
  } catch (TTurtleFreed&) {
    // The members no longer exist at this point, so the count below, which reads FScript and FPos,
    // must not be reached.
    return RsTurtleFreedWhileRunning;
  }
  Result = Msg;
  // Where reading stopped: lines from 0; a CR LF pair ends one line and takes
  // one off the column, so on later lines the column is one fewer than the
  // characters read there; a negative column at the end becomes 0.
  const size_t End = FPos < 0 ? 0 : std::min<size_t>(size_t(FPos), FScript.size());
  for (size_t I = 0; I < End; ++I) {
    const char C = FScript[I];
    if (C == '\r' || C == '\n') {
      ++Line;
      Column = 0;
      if (C == '\n' && I > 0 && FScript[I - 1] == '\r') {
        --Line;
        --Column;
      }
    } else {
      ++Column;
    }
  }
  if (Column < 0) Column = 0;
  return Result;
}

void TKxTurtle::DoCom(String& Msg) {
  Msg = "ready";
  String Token;
  if (!GetToken(Token)) return;
  const auto& W = Words();
  // lower_bound gives the first entry not below the token, which may be a different word, hence
  // the test for equality after it. Built-in words are tried first, so a block cannot redefine
  // one.
  auto It = std::lower_bound(W.begin(), W.end(), Token,
                             [](const auto& E, const String& T) { return std::strcmp(E.first, T.c_str()) < 0; });
  if (It != W.end() && Token == It->first) {
    (this->*(It->second))(Msg);
    return;
  }
  Integer N;
  // Numbers and colours come before variables here, so a variable named like a colour yields the
  // colour. GetNum asks for variables first. If the push fails, its overflow message stays in Msg
  // and ends the run.
  if (IsNum(Token, N) || IsCol(Token, N) || IsVar(Token, N)) {
    if (NPush(Msg, N)) Msg.clear();
    return;
  }
  txUser(Token, Msg);
}

// A user word is defined by a block whose first token is its name: the call
// reads on after that name and returns at the block's "]". Names compare as
// the reader sees them, in lower case.
void TKxTurtle::txUser(const String& Token, String& Msg) {
  auto Known = FUserWords.find(Token);
  if (Known != FUserWords.end()) {
    // The place after the calling word goes on the control stack for "]" to pop. In "[ sq go 10 ]
    // sq" the call pushes the index just past the last sq and jumps to just past the first one.
    if (!Push(FPos)) {
      Msg = RsStackOverflow;
      return;
    }
    FPos = Known->second;
    Msg.clear();
    return;
  }
  const size_t N = FScript.size();
  // The first call searches the whole script, so a word may be used before its block is reached.
  // The first "[" followed by the name wins, and its place is remembered for later calls.
  for (size_t I = FScript.find('['); I != String::npos; I = FScript.find('[', I + 1)) {
    size_t P = I + 1;
    while (P < N && TurtleSpace(FScript[P])) ++P;
    size_t E = P;
    while (E < N && !TurtleSpace(FScript[E])) ++E;
    // Equal lengths keep the comparison below inside the script and stop "box" from matching
    // "boxes".
    if (E - P != Token.size()) continue;
    bool Same = true;
    for (size_t K = 0; K < Token.size() && Same; ++K) {
      char C = FScript[P + K];
      if (C >= 'A' && C <= 'Z') C = char(C + 32);
      Same = C == Token[K];
    }
    if (!Same) continue;
    if (!Push(FPos)) {
      Msg = RsStackOverflow;
      return;
    }
    FPos = Integer(E);
    FUserWords.emplace(Token, FPos);
    Msg.clear();
    return;
  }
  Msg = Format(RsSymbolsIsNotDefined, {Token});
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
bool TKxTurtle::GetToken(String& Token) {
  // Tokens are split at white space alone, so brackets and braces must stand apart to be read as
  // words: "go 10]" gives "go" and "10]". FPos is left just after the token. An empty token means
  // the end of the script.
  const Integer N = Integer(FScript.size());
  while (FPos < N && TurtleSpace(FScript[size_t(FPos)])) ++FPos;
  const Integer Start = FPos;
  while (FPos < N && !TurtleSpace(FScript[size_t(FPos)])) ++FPos;
  Token = FScript.substr(size_t(Start), size_t(FPos - Start));
  for (char& C : Token)
    if (C >= 'A' && C <= 'Z') C = char(C + 32);
  return !Token.empty();
}

// An argument may be "=", which takes the top of the number stack, so "5 go =" moves by 5. The
// underflow message is dropped because the caller writes its own, naming the word.
bool TKxTurtle::GetNum(Integer& Num) {
  String Token;
  if (!GetToken(Token)) return false;
  if (Token == "=") {
    String Ignored;
    return NPop(Ignored, Num);
  }
  return IsVar(Token, Num) || IsNum(Token, Num);
}

bool TKxTurtle::GetCol(TColor& Col) {
  String Token;
  if (!GetToken(Token)) return false;
  Integer N;
  if (Token == "=") {
    String Ignored;
    if (!NPop(Ignored, N)) return false;
  } else if (!IsCol(Token, N)) {
    return false;
  }
  Col = TColor(N);
  return true;
}

// Searches the script itself instead of reading tokens, so the text keeps its case and spaces.
// Whatever stands before the opening quote is passed over. A missing quote moves FPos to the end;
// empty text fails too, with FPos past the closing quote.
bool TKxTurtle::GetTex(String& Tex) {
  const size_t N = FScript.size();
  size_t Open = FScript.find('"', size_t(FPos));
  if (Open == String::npos) {
    FPos = Integer(N);
    return false;
  }
  size_t Close = FScript.find('"', Open + 1);
  if (Close == String::npos) {
    FPos = Integer(N);
    return false;
  }
  Tex = FScript.substr(Open + 1, Close - Open - 1);
  FPos = Integer(Close + 1);
  return !Tex.empty();
}

bool TKxTurtle::IsNum(const String& Token, Integer& Num) const { return TryStrToInt(Token, Num); }

bool TKxTurtle::IsCol(const String& Token, Integer& Num) const {
  return IdentToColor(Token, Num) || TryStrToInt(Token, Num);
}

bool TKxTurtle::IsVar(const String& Token, Integer& Num) const {
  auto It = FVariables.find(Token);
  if (It == FVariables.end()) return false;
  Num = It->second;
  return true;
}

// ---------------------------------------------------------------------------
// Stacks
// ---------------------------------------------------------------------------
bool TKxTurtle::Push(Integer Num) {
  if (Integer(FControl.size()) >= MaxControl) return false;
  FControl.push_back(Num);
  return true;
}

bool TKxTurtle::Pop(Integer& Num) {
  if (FControl.empty()) return false;
  Num = FControl.back();
  FControl.pop_back();
  return true;
}

bool TKxTurtle::NPush(String& Msg, Integer Num) {
  if (Integer(FNumbers.size()) >= MaxNumbers) {
    Msg = RsNumberStackOverflow;
    return false;
  }
  FNumbers.push_back(Num);
  return true;
}

// Success also clears Msg, so a handler that fails after popping has to set its message
// afterwards. Num is unchanged on an empty stack.
bool TKxTurtle::NPop(String& Msg, Integer& Num) {
  if (FNumbers.empty()) {
    Msg = RsNumberStackUnderflow;
    return false;
  }
  Num = FNumbers.back();
  FNumbers.pop_back();
  Msg.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Moving and text
// ---------------------------------------------------------------------------
// A target outside the integer range is not gone to: the turtle stays and
// OutOfRange is set, which the moving words report.
void TKxTurtle::MoveBy(Double DX, Double DY) {
  const Double X = FPosition.X + DX, Y = FPosition.Y + DY;
  // The half on each side admits exactly the values that still round into the range, so the casts
  // below cannot overflow. A NaN fails both comparisons and is refused as well.
  auto Fits = [](Double V) { return V > Double(INT32_MIN) - 0.5 && V < Double(INT32_MAX) + 0.5; };
  if (!Fits(X) || !Fits(Y)) {
    FOutOfRange = true;
    return;
  }
  DoGo(TPoint(Integer(Round(X)), Integer(Round(Y))));
}

void TKxTurtle::MoveForward(Double Distance) {
  if (!FCanvas) return;
  // The canvas's y axis grows downwards, hence the minus on the sine: heading 90 and distance 10
  // from (0, 0) lead to (0, -10). The target is rounded to whole pixels on every move, so many
  // short moves may end elsewhere than one long one.
  const Double R = FHeading * 2 * M_PI / 360;
  MoveBy(std::cos(R) * Distance, -std::sin(R) * Distance);
}

void TKxTurtle::MoveBackward(Double Distance) {
  if (!FCanvas) return;
  const Double R = FHeading * 2 * M_PI / 360;
  MoveBy(-std::cos(R) * Distance, std::sin(R) * Distance);
}

void TKxTurtle::DoGo(const TPoint& Dest) {
  if (FCanvas) {
    // The canvas has a pen position of its own that other drawing can shift, so it is first
    // brought to the turtle; otherwise the line could start in the wrong place.
    FCanvas->MoveTo(FPosition.X, FPosition.Y);
    if (FPenDown) FCanvas->LineTo(Dest.X, Dest.Y);
    else FCanvas->MoveTo(Dest.X, Dest.Y);
  }
  FPosition = Dest;
}

void TKxTurtle::TextRotate(Integer X, Integer Y, Integer Angle, const String& AText, TFont* AFont) {
  if (AText.empty() || !FCanvas || !AFont) return;
  TFont Rotated;
  TFontData D;
  // The face name cut to 31 bytes, never inside a UTF-8 character.
  size_t Cut = std::min<size_t>(AFont->GetName().size(), 31);
  if (Cut < AFont->GetName().size())
    while (Cut > 0 && (Byte(AFont->GetName()[Cut]) & 0xC0) == 0x80) --Cut;
  D.Name = AFont->GetName().substr(0, Cut);
  D.Height = std::abs(AFont->GetHeight());
  TFontStyles St;
  if (AFont->GetStyle().Contains(fsBold)) St.Include(fsBold);
  if (AFont->GetStyle().Contains(fsItalic)) St.Include(fsItalic);
  if (AFont->GetStyle().Contains(fsUnderline)) St.Include(fsUnderline);
  D.Style = St;
  // Whole turns dropped first: tenths of a degree of any angle fit.
  D.Orientation = (Angle % 360) * 10;
  Rotated.SetData(D);
  Rotated.SetColor(AFont->GetColor());
  // The canvas's font, brush style and pen position are saved and put back, so that drawing
  // rotated text does not alter what later words draw with.
  TFont Saved;
  Saved.Assign(FCanvas->Font());
  const TBrushStyle SavedBrush = FCanvas->Brush()->GetStyle();
  const TPoint SavedPen = FCanvas->GetPenPos();
  FCanvas->Font()->Assign(&Rotated);
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->TextOut(X, Y, AText);
  FCanvas->Brush()->SetStyle(SavedBrush);
  FCanvas->Font()->Assign(&Saved);
  FCanvas->SetPenPos(SavedPen);
}

// Each event is called through copies of itself and of the alive flag, so a
// handler that frees the turtle runs on to its end and the run then ends.
void TKxTurtle::DoRepaintRequest() {
  if (!OnRepaintRequest) return;
  const std::shared_ptr<bool> Alive = FAlive;
  const TNotifyEvent E = OnRepaintRequest;
  E(this);
  if (!*Alive) throw TTurtleFreed();
}

void TKxTurtle::DoRequestBackground() {
  if (!OnRequestBackground) return;
  const std::shared_ptr<bool> Alive = FAlive;
  const TRequestBackgroundEvent E = OnRequestBackground;
  E(this, FBackground);
  if (!*Alive) throw TTurtleFreed();
}

void TKxTurtle::DoRequestFilter() {
  if (!OnRequestFilter) return;
  const std::shared_ptr<bool> Alive = FAlive;
  const TRequestFilterEvent E = OnRequestFilter;
  E(this, FFilter);
  if (!*Alive) throw TTurtleFreed();
}

bool TKxTurtle::DoRequestImageSize() {
  if (!OnRequestImageSize) return false;
  const std::shared_ptr<bool> Alive = FAlive;
  const TRequestImageSizeEvent E = OnRequestImageSize;
  // The handler gets a local rectangle, so it can still write its argument after freeing the
  // turtle. The member is set only once the flag shows that the turtle is alive.
  TRect R = FImageRect;
  E(this, R);
  if (!*Alive) throw TTurtleFreed();
  FImageRect = R;
  return true;
}

}  // namespace kx
