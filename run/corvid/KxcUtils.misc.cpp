// The non-drawing routines: calculator, transliteration, component text
// streaming, conversions, lookups and system queries.
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Classes.Streams.h"
#include "Classes.Streaming.h"
#include "KxSysUtils.h"
#include "KxcConst.h"
#include "KxcUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/DeviceCaps.h"

namespace kx {

// ---------------------------------------------------------------------------
// Calculator
// ---------------------------------------------------------------------------
namespace {
class TCalcParser {
 public:
  explicit TCalcParser(const String& Text) : FText(Text) { Next(); }

  Single Run() {
    Single V = Expression();
    if (FCh == ')') throw Exception(Format(RsERightBracketHavntALeftOnePosd, {FPos}));
    if (FCh != 0) Invalid();
    return V;
  }

 private:
  // Moves to the next character that is not a space (0 past the end).
  void Next() {
    do {
      ++FPos;
      FCh = FPos <= Integer(FText.size()) ? FText[size_t(FPos - 1)] : 0;
    } while (FCh == ' ' || FCh == '\t');
  }
  [[noreturn]] void Invalid() const { throw Exception(Format(RsEInvalidCharacterAtPosd, {FPos})); }
  static bool IsSign(char C) { return C == '*' || C == '+' || C == '-' || C == '/'; }

  Single Expression() {
    Single V = Term();
    while (FCh == '+' || FCh == '-') {
      const char Op = FCh;
      Next();
      if (IsSign(FCh)) throw Exception(Format(RsEDuplicateSignsAtPos, {FPos - 1}));
      const Single T = Term();
      V = Checked(Op == '+' ? double(V) + T : double(V) - T);
    }
    return V;
  }

  Single Term() {
    Single V = Factor();
    while (FCh == '*' || FCh == '/') {
      const char Op = FCh;
      Next();
      const Single F = Factor();
      if (Op == '*') {
        V = Checked(double(V) * F);
      } else {
        if (F == 0) throw Exception(RsEDivideBy);
        V = Checked(double(V) / F);
      }
    }
    return V;
  }

  // Brackets and signs nest at most this deep: deeper text is refused
  // before the recursion can exhaust the stack.
  static constexpr Integer MaxDepth = 256;
  struct TDepth {
    Integer& N;
    explicit TDepth(Integer& ANest, Integer At) : N(ANest) {
      if (++N > MaxDepth) throw Exception(Format(RsEExpressionTooDeepAtPosd, {At}));
    }
    ~TDepth() { --N; }
  };

  // A result that single precision cannot hold is a range error.
  Single Checked(double V) const {
    if (!std::isfinite(V) || std::fabs(V) > double(std::numeric_limits<Single>::max()))
      throw Exception(Format(RsEExpressionOutOfRangeAtPosd, {FPos}));
    return Single(V);
  }

  Single Factor() {
    if (FCh == '-') {
      TDepth Nest(FNest, FPos);
      Next();
      return -Factor();
    }
    if (FCh == '(') {
      TDepth Nest(FNest, FPos);
      Next();
      const Single V = Expression();
      if (FCh != ')') throw Exception(RsERightBracketsNotFound);
      Next();
      return V;
    }
    if (FCh < '0' || FCh > '9') Invalid();
    return Number();
  }

  // Digits with at most one "." or "," before the fraction; the number ends
  // at the first character that is neither.
  Single Number() {
    double Value = 0;
    Integer Fraction = -1;
    while (true) {
      const char C = FPos <= Integer(FText.size()) ? FText[size_t(FPos - 1)] : 0;
      if (C >= '0' && C <= '9') {
        Value = Value * 10 + (C - '0');
        if (Fraction >= 0) ++Fraction;
      } else if ((C == '.' || C == ',') && Fraction < 0) {
        Fraction = 0;
      } else {
        break;
      }
      ++FPos;
    }
    --FPos;
    Next();
    if (FCh == '.' || FCh == ',') Invalid();
    return Checked(Fraction > 0 ? Value / std::pow(10.0, Fraction) : Value);
  }

  const String& FText;
  Integer FPos = 0;
  Integer FNest = 0;
  char FCh = 0;
};
}  // namespace

Single CalcMathString(const String& Expression) {
  const String Text = Trim(Expression);
  if (Text.empty()) throw Exception(RsEExpressionStringIsEmpty);
  return TCalcParser(Text).Run();
}

// ---------------------------------------------------------------------------
// Transliteration
// ---------------------------------------------------------------------------
namespace {
using U32 = std::u32string;

// Strict UTF-8: a broken or overlong sequence, a surrogate or a value past
// U+10FFFF becomes one U+FFFD for its longest valid start, and decoding goes
// on with the byte after it, so no character that follows is lost.
U32 Decode(const String& S) {
  U32 Out;
  const size_t Size = S.size();
  for (size_t I = 0; I < Size;) {
    const unsigned char C = S[I];
    if (C < 0x80) {
      Out.push_back(C);
      ++I;
      continue;
    }
    Integer N = 0;
    char32_t V = 0;
    unsigned char Lo = 0x80, Hi = 0xBF;  // range of the second byte
    if (C >= 0xC2 && C <= 0xDF) N = 2, V = C & 0x1F;
    else if (C >= 0xE0 && C <= 0xEF) N = 3, V = C & 0x0F, Lo = C == 0xE0 ? 0xA0 : 0x80, Hi = C == 0xED ? 0x9F : 0xBF;
    else if (C >= 0xF0 && C <= 0xF4) N = 4, V = C & 0x07, Lo = C == 0xF0 ? 0x90 : 0x80, Hi = C == 0xF4 ? 0x8F : 0xBF;
    size_t K = 1;
    bool Whole = N > 0;
    for (; Whole && K < size_t(N); ++K) {
      const unsigned char T = I + K < Size ? S[I + K] : 0;
      if (T < (K == 1 ? Lo : 0x80) || T > (K == 1 ? Hi : 0xBF)) Whole = false;
      else V = (V << 6) | (T & 0x3F);
      if (!Whole) break;
    }
    Out.push_back(Whole ? V : char32_t(0xFFFD));
    I += Whole ? size_t(N) : std::max<size_t>(K, 1);
  }
  return Out;
}

String Encode(const U32& S) {
  String Out;
  for (char32_t C : S) {
    if (C < 0x80) {
      Out.push_back(char(C));
    } else if (C < 0x800) {
      Out.push_back(char(0xC0 | (C >> 6)));
      Out.push_back(char(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
      Out.push_back(char(0xE0 | (C >> 12)));
      Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
      Out.push_back(char(0x80 | (C & 0x3F)));
    } else {
      Out.push_back(char(0xF0 | (C >> 18)));
      Out.push_back(char(0x80 | ((C >> 12) & 0x3F)));
      Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
      Out.push_back(char(0x80 | (C & 0x3F)));
    }
  }
  return Out;
}

// One pass that builds the result, so many matches cost linear time.
void ReplaceAll(U32& S, const U32& From, const U32& To) {
  size_t P = S.find(From);
  if (P == U32::npos) return;
  U32 Out;
  Out.reserve(S.size());
  size_t Done = 0;
  for (; P != U32::npos; P = S.find(From, Done)) {
    Out.append(S, Done, P - Done);
    Out += To;
    Done = P + From.size();
  }
  Out.append(S, Done, U32::npos);
  S = std::move(Out);
}

struct TTranslitPair {
  const char* Cyrillic;
  const char* Latin;
};
// Longest Latin side first, so "shch" is not taken apart by "sh" or "ch".
constexpr TTranslitPair TranslitPairs[] = {
    {"щ", "shch"}, {"Щ", "Shch"}, {"х", "kh"}, {"ц", "ts"}, {"ч", "ch"}, {"ш", "sh"}, {"ю", "iu"},
    {"я", "ia"},   {"Х", "Kh"},   {"Ц", "Ts"}, {"Ч", "Ch"}, {"Ш", "Sh"}, {"Ю", "Iu"}, {"Я", "Ia"}};

// А..Я, then а..я (U+0410..U+044F).
constexpr const char* CyrillicToLatinUpper = "ABVGDEGZIIKLMNOPRSTUFHC___\"Y'EUY";
constexpr const char* LatinToCyrillicUpper[26] = {"А", "Б", "Ц", "Д", "Е", "Ф", "Ж", "Х", "И", "Й", "К", "Л", "М",
                                                 "Н", "О", "П", nullptr, "Р", "С", "Т", "У", "В", nullptr,
                                                 nullptr, "Ы", "З"};
}  // namespace

String Transliterate(const String& Text, bool CyrillicToLatin) {
  U32 S = Decode(Text);
  for (const TTranslitPair& P : TranslitPairs) {
    if (CyrillicToLatin)
      ReplaceAll(S, Decode(P.Cyrillic), Decode(P.Latin));
    else
      ReplaceAll(S, Decode(P.Latin), Decode(P.Cyrillic));
  }
  for (char32_t& C : S) {
    if (CyrillicToLatin) {
      if (C >= 0x0410 && C <= 0x042F) C = char32_t(CyrillicToLatinUpper[C - 0x0410]);
      else if (C >= 0x0430 && C <= 0x044F) {
        const char L = CyrillicToLatinUpper[C - 0x0430];
        C = char32_t(L >= 'A' && L <= 'Z' ? L - 'A' + 'a' : L);
      }
    } else {
      // Q, W and X have no letter of their own and stay as they are.
      const bool Upper = C >= 'A' && C <= 'Z', Lower = C >= 'a' && C <= 'z';
      if (!Upper && !Lower) continue;
      const char* To = LatinToCyrillicUpper[Upper ? C - 'A' : C - 'a'];
      if (!To) continue;
      C = Decode(To)[0] + (Lower ? 0x20 : 0);
    }
  }
  return Encode(S);
}

// ---------------------------------------------------------------------------
// Component text streaming
// ---------------------------------------------------------------------------
namespace {
// The class named in the header line of a component text ("object Name:
// TClass", "object TClass", "inherited ...", "inline ...").
String TextClassName(const String& Text) {
  size_t P = Text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (P == String::npos) return String();
  size_t E = Text.find_first_of(" \t\r\n", P);
  if (E == String::npos) return String();
  P = Text.find_first_not_of(" \t", E);
  E = Text.find_first_of("\r\n", P);
  String Head = Trim(Text.substr(P, E == String::npos ? String::npos : E - P));
  const size_t Colon = Head.find(':');
  if (Colon != String::npos) Head = Trim(Head.substr(Colon + 1));
  const size_t Space = Head.find_first_of(" \t[");
  return Space == String::npos ? Head : Head.substr(0, Space);
}

void ReadText(TComponent* Component, const String& Text) {
  TStringStream In(Text);
  TMemoryStream Bin;
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  Bin.ReadComponent(Component);
}
}  // namespace

String ComponentToString(TComponent* Component) {
  TMemoryStream Bin;
  Bin.WriteComponent(Component);
  Bin.SetPosition(0);
  TStringStream Out;
  ObjectBinaryToText(&Bin, &Out);
  return Out.DataString();
}

void StringToComponent(TComponent* Component, const String& Text) {
  if (!Component) throw EInvalidOperation("No component to read into");
  const String Named = TextClassName(Text);
  bool Known = false;
  for (TClass C = Component->ClassType(); C && !Known; C = C->Parent) Known = SameText(C->Name, Named);
  if (!Known) throw EReadError(Format(RsEComponentTextClassMismatch, {Named, Component->ClassName()}));
  // The text is tried on a scratch instance of the class first, so a text
  // that fails part-way leaves the component exactly as it was: also the
  // properties it had at their defaults, and no child it did not have.
  std::unique_ptr<TComponent> Scratch;
  try {
    Scratch.reset(Component->ClassType()->CreateComponent(nullptr));
  } catch (...) {
    Scratch.reset();  // a class that cannot be made on its own is read directly
  }
  if (Scratch) ReadText(Scratch.get(), Text);
  Scratch.reset();
  // What only the real component can refuse is undone as far as its text goes.
  const String Before = ComponentToString(Component);
  try {
    ReadText(Component, Text);
  } catch (...) {
    ReadText(Component, Before);
    throw;
  }
}

void SaveComponentToTextFile(TComponent* Component, const String& FileName) {
  const String Text = ComponentToString(Component);
  TFileStream F(FileName, fmCreate);
  F.WriteBuffer(Text.data(), Int64(Text.size()));
}

void LoadComponentFromTextFile(TComponent* Component, const String& FileName) {
  String Text;
  {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    Text.resize(size_t(F.Size()));
    if (!Text.empty()) F.ReadBuffer(Text.data(), Int64(Text.size()));
  }
  StringToComponent(Component, Text);
}

// ---------------------------------------------------------------------------
// Conversions and strings
// ---------------------------------------------------------------------------
namespace {
// A pixel count that does not fit a 32-bit integer is a range error.
Integer RoundEven(double V) {
  const double R = std::nearbyint(V);
  if (!(R >= double(std::numeric_limits<Integer>::min()) && R <= double(std::numeric_limits<Integer>::max())))
    throw ERangeError("Length out of range");
  return Integer(R);
}
}  // namespace

Integer InchesToPixels(HDC DC, Single Value, bool Horizontal) {
  return RoundEven(double(GetDeviceCaps(DC, Horizontal ? LOGPIXELSX : LOGPIXELSY)) * Value);
}

Integer CentimetersToPixels(HDC DC, Single Value, bool Horizontal) {
  return RoundEven(double(GetDeviceCaps(DC, Horizontal ? LOGPIXELSX : LOGPIXELSY)) * Value / 2.54);
}

void SwapInt(Integer& A, Integer& B) { std::swap(A, B); }
String Spaces(Integer N) { return N > 0 ? String(size_t(N), ' ') : String(); }
String DupChar(Char C, Integer N) { return N > 0 ? String(size_t(N), C) : String(); }

String DupStr(const String& S, Integer N) {
  String R;
  for (Integer I = 0; I < N; ++I) R += S;
  return R;
}

String ExpandString(const String& S, Integer Length) {
  return Integer(S.size()) >= Length ? S : S + Spaces(Length - Integer(S.size()));
}

const char* StrPosExt(const char* Str1, const char* Str2, Cardinal Str1Len) {
  if (!Str1 || !Str2 || !*Str2) return nullptr;
  const size_t L2 = std::strlen(Str2);
  // Str1 ends at its terminator or after Str1Len bytes, whichever comes
  // first; a match may end right at that end.
  const size_t L1 = strnlen(Str1, Str1Len);
  if (L1 < L2) return nullptr;
  for (size_t I = 0; I <= L1 - L2; ++I)
    if (std::memcmp(Str1 + I, Str2, L2) == 0) return Str1 + I;
  return nullptr;
}

Variant IIF(bool Condition, const Variant& A, const Variant& B) { return Condition ? A : B; }
String IIF(bool Condition, const String& A, const String& B) { return Condition ? A : B; }

// ---------------------------------------------------------------------------
// Windows, forms and controls
// ---------------------------------------------------------------------------
TCustomForm* GetParentForm(TControl* Control) {
  for (TControl* C = Control; C; C = C->Parent())
    if (auto* F = dynamic_cast<TCustomForm*>(C)) return F;
  return nullptr;
}

void BringParentWindowToTop(TControl* Control) {
  if (TCustomForm* F = kx::GetParentForm(Control)) BringWindowToTop(F->Handle());
}

HWND FindMainWindow(const String& WindowClass, const String& Title) {
  if (WindowClass.empty() && Title.empty()) return 0;
  for (HWND W = GetTopWindow(0); W; W = GetWindow(W, GW_HWNDNEXT))
    if ((WindowClass.empty() || SameText(GetClassName(W), WindowClass)) && (Title.empty() || GetWindowText(W) == Title))
      return W;
  return 0;
}

TControl* FindControlAtPt(TWinControl* Parent, const TPoint& Point, TClass ControlClass) {
  if (!Parent) return nullptr;
  for (Integer I = Parent->ControlCount() - 1; I >= 0; --I) {
    TControl* C = Parent->Controls(I);
    if ((!ControlClass || C->InheritsFrom(ControlClass)) && PtInRect(C->BoundsRect(), Point)) return C;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// System and program
// ---------------------------------------------------------------------------
void Msg(const String& Text) { MessageBox(GetForegroundWindow(), Text, String(), MB_ICONINFORMATION); }

void TypeStringOnKeyboard(const String& Text) {
  // The whole text is checked before the first key goes out, so a refused
  // text types nothing. Characters without a key of their own come as an
  // input method sends them.
  if (Encode(Decode(Text)) != Text) throw Exception(Format(RsECannotTypeCharacter, {String("(not UTF-8)")}));
  for (char C : Text) {
    Integer Key = 0;
    bool Shift = false;
    if (Byte(C) < 0x80 && !CharToVirtualKey(C, Key, Shift))
      throw Exception(Format(RsECannotTypeCharacter, {Format("#%d", {Integer(Byte(C))})}));
  }
  SimulateText(Text);
}

namespace {
TKxcSoundRecord GSound;
bool RecordingPlayer(const void*, size_t) { return true; }
TKxcWavePlayer GPlayer = &RecordingPlayer;
}  // namespace

TKxcWavePlayer SetWavePlayer(TKxcWavePlayer Player) {
  TKxcWavePlayer Old = GPlayer;
  GPlayer = Player ? Player : &RecordingPlayer;
  return Old;
}

const TKxcSoundRecord& SoundRecord() { return GSound; }

bool PlayWaveResource(const String& Name) {
  const void* Data = nullptr;
  size_t Size = 0;
  if (Name.empty() || !FindResourceData(RT_RCDATA, Name.c_str(), Data, Size)) return false;
  GSound.LastName = Name;
  GSound.LastSize = Size;
  ++GSound.Calls;
  return GPlayer(Data, Size);
}

String UserName() {
  if (passwd* P = getpwuid(geteuid()); P && P->pw_name) return P->pw_name;
  return String();
}

String ComputerName() { return GetComputerName(); }

String CreateIniFileName() { return ChangeFileExt(ParamStr(0), ".ini"); }

bool IsSmallFonts() { return GetDeviceCaps(nullptr, LOGPIXELSX) == 96; }

Integer SystemColorDepth() { return GetDeviceCaps(nullptr, BITSPIXEL); }

TcrvFileType GetFileType(const String& FileName) {
  const String Ext = ExtractFileExt(FileName);
  if (SameText(Ext, ".gif")) return fftGif;
  if (SameText(Ext, ".jpeg") || SameText(Ext, ".jpg")) return fftJpeg;
  if (SameText(Ext, ".bmp")) return fftBmp;
  return fftUndefined;
}

}  // namespace kx
