// The spell checker and its dialog.
#include "KxSpellerForm.h"

#include <memory>

#include "KxBrennConst.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

VCL_CLASS_EX(TKxSpellerForm, TKxForm, &DefaultFactory<TKxSpellerForm>, {
  Published<TKxSpellerForm>(Rec).Redeclare("BorderStyle").Default(bsDialog);
})

VCL_CLASS_EX(TKxSpeller, TComponent, &DefaultFactory<TKxSpeller>, {
  using C = TKxSpeller;
  Published<C>(Rec)
      .Prop("Dictionary", &C::GetDictionary, &C::SetDictionary)
      .Prop("UserDictionary", &C::GetUserDictionary, &C::SetUserDictionary);
})

namespace {

bool SpellAsciiLetter(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// The code point of the UTF-8 character at I and its length in bytes; a
// byte that starts no well-formed character counts alone.
char32_t SpellCodeAt(const String& S, size_t I, size_t& Len) {
  const unsigned char C = static_cast<unsigned char>(S[I]);
  Len = 1;
  if (C < 0xC0) return C;
  const size_t Need = C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : 2;
  if (I + Need > S.size()) return C;
  char32_t Code = C & (Need == 2 ? 0x1F : Need == 3 ? 0x0F : 0x07);
  for (size_t K = 1; K < Need; ++K) {
    const unsigned char B = static_cast<unsigned char>(S[I + K]);
    if ((B & 0xC0) != 0x80) return C;
    Code = (Code << 6) | (B & 0x3F);
  }
  Len = Need;
  return Code;
}

// Characters outside ASCII that are no letters: the Latin-1 signs and
// punctuation, the multiplication and division signs, general punctuation
// (typographic quotes, dashes, ellipsis), symbols, arrows and dingbats, the
// CJK and full-width punctuation and the emoji.
bool SpellSign(char32_t C) {
  return (C >= 0x80 && C <= 0xBF) || C == 0xD7 || C == 0xF7 || (C >= 0x2000 && C <= 0x2BFF) ||
         (C >= 0x3000 && C <= 0x303F) || (C >= 0xFE10 && C <= 0xFE6F) || (C >= 0xFF00 && C <= 0xFF0F) ||
         (C >= 0xFF1A && C <= 0xFF20) || (C >= 0xFF3B && C <= 0xFF40) || (C >= 0xFF5B && C <= 0xFF65) ||
         (C >= 0x1F000 && C <= 0x1FAFF);
}

// Whether the character at I is a letter of a word (its length in Len):
// the ASCII letters and every character outside ASCII that is no sign, so
// a word with accented letters stays one word while quotes and dashes end
// it.
bool SpellLetterAt(const String& S, size_t I, size_t& Len) {
  const char32_t C = SpellCodeAt(S, I, Len);
  if (C < 0x80) return SpellAsciiLetter(static_cast<unsigned char>(C));
  return !SpellSign(C);
}

// The typographic apostrophe (U+2019) at I.
bool SpellCurlyApostrophe(const String& S, size_t I) { return S.compare(I, 3, "\xE2\x80\x99") == 0; }

// A word as the dictionaries hold it: ASCII letters lowered, and the
// typographic apostrophe written as "'".
String SpellLower(const String& S) {
  String R;
  for (size_t I = 0; I < S.size(); ++I) {
    if (SpellCurlyApostrophe(S, I)) {
      R += '\'';
      I += 2;
      continue;
    }
    const char C = S[I];
    R += C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
  }
  return R;
}

bool SpellBreak(char C) { return C == '\r' || C == '\n'; }

// Whether Dict has a whole line equal to Word at or after the 1-based
// position Start.
bool SpellHasLine(const String& Dict, const String& Word, Integer Start) {
  if (Word.empty()) return false;
  size_t Pos = Start > 1 ? size_t(Start - 1) : 0;
  while (true) {
    const size_t P = Dict.find(Word, Pos);
    if (P == String::npos) return false;
    const size_t E = P + Word.size();
    if ((P == 0 || SpellBreak(Dict[P - 1])) && (E == Dict.size() || SpellBreak(Dict[E]))) return true;
    Pos = P + 1;
  }
}

void SpellIndex(const String& Dict, std::array<Integer, 26>& Index) {
  Index[0] = 1;
  for (size_t L = 1; L < 26; ++L) {
    const size_t From = size_t(Index[L - 1] - 1);
    const char Letter = char('a' + L);
    size_t Found = String::npos;
    for (char Br : {'\r', '\n'}) {
      const char Pattern[2] = {Br, Letter};
      const size_t P = Dict.find(Pattern, From, 2);
      if (P < Found) Found = P;
    }
    Index[L] = Found == String::npos ? Index[L - 1] : Integer(Found + 1);
  }
}

String SpellLoadFile(const String& FileName) {
  if (FileName.empty() || !FileExists(FileName)) return String();
  return LoadString(FileName);
}

}  // namespace

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------
TKxSpellerForm::TKxSpellerForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("KxSpellerForm");
  SetCaption("Spelling checker");
  SetBorderStyle(bsDialog);
  SetClientWidth(371);
  SetClientHeight(153);
  SetColor(clBtnFace);

  TextPanel = new TPanel(this);
  TextPanel->SetName("TextPanel");
  TextPanel->SetParent(this);
  TextPanel->SetAlign(alTop);
  TextPanel->SetHeight(33);
  TextPanel->SetCaption("");
  TextPanel->SetBevelInner(bvRaised);
  TextPanel->SetBevelOuter(bvLowered);

  TxtSpell = new TEdit(this);
  TxtSpell->SetName("TxtSpell");
  TxtSpell->SetParent(TextPanel);
  TxtSpell->SetBounds(7, 7, 293, 21);

  ButtonPanel = new TPanel(this);
  ButtonPanel->SetName("ButtonPanel");
  ButtonPanel->SetParent(this);
  ButtonPanel->SetAlign(alBottom);
  ButtonPanel->SetHeight(34);
  ButtonPanel->SetCaption("");
  ButtonPanel->SetBevelInner(bvRaised);
  ButtonPanel->SetBevelOuter(bvLowered);

  LblContext = new TLabel(this);
  LblContext->SetName("LblContext");
  LblContext->SetParent(this);
  LblContext->SetAlign(alClient);
  LblContext->SetWordWrap(true);
  LblContext->SetHint("look ahead box");
  // The text is shown as it stands: an ampersand is no accelerator.
  LblContext->SetShowAccelChar(false);
  LblContext->SetCaption("");

  struct TButtonSpec {
    TButton** Field;
    const char* Name;
    Integer Left, Width;
    const char* Caption;
    const char* Hint;
    TModalResult Result;
  };
  const TButtonSpec Specs[] = {
      {&BtnSkip, "BtnSkip", 13, 61, "&Skip", "Skip this word", mrNone},
      {&BtnSkipAll, "BtnSkipAll", 85, 60, "S&kip All", "Skip all, update and finish", mrOk},
      {&BtnAdd, "BtnAdd", 156, 61, "&Add", "Add to user Dictionary", mrNone},
      {&BtnChange, "BtnChange", 228, 60, "&Change", "Change to corrected word", mrNone},
      {&BtnCancel, "BtnCancel", 299, 61, "Cancel", "Abort all changes", mrCancel},
  };
  for (const TButtonSpec& S : Specs) {
    auto* B = new TButton(this);
    B->SetName(S.Name);
    B->SetParent(ButtonPanel);
    B->SetBounds(S.Left, 7, S.Width, 20);
    B->SetCaption(S.Caption);
    B->SetHint(S.Hint);
    B->SetShowHint(true);
    B->SetModalResult(S.Result);
    *S.Field = B;
  }
}

void TKxSpellerForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TKxForm::GetChildren([&](TComponent* C) { if (C->Owner() != this) Proc(C); }, Root);
}

// ---------------------------------------------------------------------------
// The checker
// ---------------------------------------------------------------------------
TKxSpeller::TKxSpeller(TComponent* AOwner) : TComponent(AOwner) {
  FMainIndex.fill(1);
  FUserIndex.fill(1);
}

TKxSpeller::~TKxSpeller() {
  if (!FForm) return;
  if (FForm->FormState().Contains(fsModal)) {
    // Freed while its dialog is up (by a handler): the dialog closes as
    // cancelled and frees itself once its messages are handled.
    FForm->SetSpeller(nullptr);
    FForm->BtnSkip->OnClick = nullptr;
    FForm->BtnChange->OnClick = nullptr;
    FForm->BtnAdd->OnClick = nullptr;
    FForm->SetModalResult(mrCancel);
    FForm->ReleaseForm();
  } else {
    delete FForm;
  }
  FForm = nullptr;
}

void TKxSpeller::SetDictionary(const String& V) {
  if (V == FDictionary) return;
  FDictionary = V;
  LoadDictionary(V);
}

void TKxSpeller::SetUserDictionary(const String& V) {
  if (V == FUserDictionaryName) return;
  LoadUserDictionary(V);
}

void TKxSpeller::LoadDictionary(const String& FileName) {
  String Text = SpellLoadFile(FileName);
  FMainDict.swap(Text);
  IndexDictionary();
}

void TKxSpeller::LoadUserDictionary(const String& FileName) {
  String Text = SpellLoadFile(FileName);
  FUserDictionaryName = FileName;
  FUserDictChanged = false;
  FUserDict.swap(Text);
  IndexUserDictionary();
}

void TKxSpeller::IndexDictionary() { SpellIndex(FMainDict, FMainIndex); }
void TKxSpeller::IndexUserDictionary() { SpellIndex(FUserDict, FUserIndex); }

bool TKxSpeller::IsKnown(const String& Word) const {
  const String W = SpellLower(Word);
  if (W.empty()) return false;
  const unsigned char First = static_cast<unsigned char>(W[0]);
  const bool Ascii = First >= 'a' && First <= 'z';
  if (SpellHasLine(FMainDict, W, Ascii ? FMainIndex[First - 'a'] : 1)) return true;
  return !FUserDict.empty() && SpellHasLine(FUserDict, W, Ascii ? FUserIndex[First - 'a'] : 1);
}

bool TKxSpeller::WordBegin() {
  FWordStart = FWordEnd;
  const size_t N = FSourceText.size();
  size_t Len = 1;
  while (size_t(FWordStart) <= N && !SpellLetterAt(FSourceText, size_t(FWordStart - 1), Len))
    FWordStart += Integer(Len);
  return size_t(FWordStart) <= N;
}

bool TKxSpeller::WordEnd() {
  FWordEnd = FWordStart;
  const size_t N = FSourceText.size();
  size_t Len = 1, Next = 1;
  while (size_t(FWordEnd) <= N) {
    const size_t I = size_t(FWordEnd - 1);
    if (SpellLetterAt(FSourceText, I, Len)) {
      FWordEnd += Integer(Len);
      continue;
    }
    // An apostrophe between two letters belongs to the word ("don't",
    // also with the typographic one).
    const size_t A = FSourceText[I] == '\'' ? 1 : SpellCurlyApostrophe(FSourceText, I) ? 3 : 0;
    if (A && FWordEnd > FWordStart && I + A < N && SpellLetterAt(FSourceText, I + A, Next)) {
      FWordEnd += Integer(A);
      continue;
    }
    break;
  }
  return true;
}

String TKxSpeller::ParseWord() {
  if (!WordBegin()) return String();
  WordEnd();
  return FSourceText.substr(size_t(FWordStart - 1), size_t(FWordEnd - FWordStart));
}

void TKxSpeller::ShowWord(const String& Word) {
  FForm->TxtSpell->SetText(Word);
  const size_t From = size_t(FWordStart - 1);
  size_t Len = std::min<size_t>(ContextLength, FSourceText.size() - From);
  // The look-ahead ends on a whole character.
  while (Len > 0 && From + Len < FSourceText.size() &&
         (static_cast<unsigned char>(FSourceText[From + Len]) & 0xC0) == 0x80)
    --Len;
  FForm->LblContext->SetCaption(FSourceText.substr(From, Len));
}

void TKxSpeller::CreateSpellerDialog(const String& Word) {
  delete FForm;
  FForm = nullptr;
  FForm = new TKxSpellerForm(Application);
  FForm->SetSpeller(this);
  FForm->BtnSkip->OnClick = TNotifyEvent::Bind<&TKxSpeller::Skip>(this);
  FForm->BtnChange->OnClick = TNotifyEvent::Bind<&TKxSpeller::Change>(this);
  FForm->BtnAdd->OnClick = TNotifyEvent::Bind<&TKxSpeller::Add>(this);
  FForm->BtnAdd->SetEnabled(!FUserDictionaryName.empty());
  ShowWord(Word);
}

void TKxSpeller::Spell(String& Text) {
  if (FMainDict.empty()) throw EQuillException(RsENoDictionaryLoaded);
  if (FForm) throw EQuillException(RsESpellerBusy);
  FSourceText = Text;
  FWordStart = FWordEnd = 1;
  for (String W = ParseWord(); !W.empty(); W = ParseWord()) {
    if (IsKnown(W)) continue;
    CreateSpellerDialog(W);
    TComponentWatch Watch(this);
    // The dialog goes however the check ends, unless the checker went
    // first (its destructor then leaves the dialog to the application).
    struct TFormEnd {
      TKxSpeller* S;
      TComponentWatch& W;
      ~TFormEnd() {
        if (W.Gone()) return;
        delete S->FForm;
        S->FForm = nullptr;
      }
    } End{this, Watch};
    const Integer Result = FForm->ShowModal();
    if (Watch.Gone()) return;
    // Cancel keeps the text as it was; the words added are kept either way.
    if (Result == mrOk) Text = FSourceText;
    if (FUserDictChanged && !FUserDict.empty() && !FUserDictionaryName.empty()) {
      SaveString(FUserDictionaryName, FUserDict);
      FUserDictChanged = false;
    }
    return;
  }
}

void TKxSpeller::SpellNext() {
  if (!FForm) return;
  for (String W = ParseWord(); !W.empty(); W = ParseWord())
    if (!IsKnown(W)) {
      ShowWord(W);
      return;
    }
  FForm->SetModalResult(mrOk);
}

void TKxSpeller::Skip(TObject*) {
  if (!FForm) return;
  FForm->TxtSpell->SetText("");
  SpellNext();
}

void TKxSpeller::Change(TObject* Sender) {
  if (!FForm) return;
  const String New = FForm->TxtSpell->GetText();
  if (New.empty()) return;
  FSourceText = FSourceText.substr(0, size_t(FWordStart - 1)) + New + FSourceText.substr(size_t(FWordEnd - 1));
  FWordEnd = FWordStart + Integer(New.size());
  Skip(Sender);
}

void TKxSpeller::Add(TObject* Sender) {
  if (!FForm) return;
  const String Word = FForm->TxtSpell->GetText();
  if (Word.empty()) return;
  FUserDict += SpellLower(Word) + "\r";
  FUserDictChanged = true;
  TStringList L;
  L.SetText(FUserDict);
  for (Integer I = L.GetCount() - 1; I >= 0; --I)
    if (L.Get(I).empty()) L.Delete(I);
  L.SetCaseSensitive(false);
  L.Sort();
  String Joined;
  for (Integer I = 0; I < L.GetCount(); ++I) Joined += L.Get(I) + "\r\n";
  FUserDict.swap(Joined);
  IndexUserDictionary();
  Skip(Sender);
}

}  // namespace kx
