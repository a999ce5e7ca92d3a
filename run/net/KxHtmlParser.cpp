/*
 * Scans a text for the start tags of a list of rules and reports the matches through events.
 * SetParser or AddCondition fills FKeys, whose objects are the rules; AnalyseString first collects
 * the matches of all rules in FTagList, sorts them by position and then raises OnKeyFound and
 * OnKeyFoundEx for each in turn. Positions are 1-based and end positions point one behind the last
 * character. Handlers may change rules, replace the list, analyse again or free the component:
 * FRun and FAlive tell the running loop to stop.
 */
#include "KxHtmlParser.h"

#include <algorithm>

#include "SysUtils.h"

namespace kx {

VCL_CLASS_EX(TKxParserInfo, TObject, nullptr, (void)0)
VCL_CLASS_EX(TTagInfoList, TList, nullptr, (void)0)
VCL_CLASS_EX(TKxHTMLParser, TKxComponent, &DefaultFactory<TKxHTMLParser>, {
  using C = TKxHTMLParser;
  Published<C>(Rec)
      .Prop("FileName", &C::GetFileName, &C::SetFileName)
      .Prop("Parser", &C::GetParser, &C::SetParser)
      .Prop("OnKeyFound", &C::OnKeyFound)
      .Prop("OnKeyFoundEx", &C::OnKeyFoundEx);
})

namespace {

char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// 1-based position of Sub in S at or after Start, without regard to ASCII
// letter case; 0 when it is not there (or Sub is empty).
Integer FindTagFrom(const String& Sub, const String& S, Integer Start) {
  // The size test also keeps the iterator arithmetic below inside the string.
  if (Sub.empty() || Start < 1 || size_t(Start - 1) + Sub.size() > S.size()) return 0;
  auto It = std::search(S.begin() + (Start - 1), S.end(), Sub.begin(), Sub.end(),
                        [](char A, char B) { return AsciiLower(A) == AsciiLower(B); });
  return It == S.end() ? 0 : Integer(It - S.begin()) + 1;
}

Integer FindCharFrom(char C, const String& S, Integer Start) {
  if (Start < 1 || size_t(Start) > S.size()) return 0;
  size_t P = S.find(C, size_t(Start - 1));
  return P == String::npos ? 0 : Integer(P) + 1;
}

// The next end tag, '>' or line feed at or after a position: the positions
// asked for only grow, so each is searched for once per stretch of text, not
// again for every match.
struct TNextFound {
  // At holds the last position found and 0 before the first search; as From is at least 1, the
  // first call searches. None remembers a failed search: From only grows, so nothing can turn up
  // later.
  Integer At = 0;
  bool None = false;
  template <class F>
  Integer Get(Integer From, F Find) {
    if (None) return 0;
    // Nothing lies between the earlier From and At, so At is still the next hit as long as the new
    // From has not passed it.
    if (At >= From) return At;
    At = Find(From);
    None = At == 0;
    return At;
  }
};

}  // namespace

// Needed here although Clear is virtual: once the base destructor runs, a call to Clear no longer
// reaches this class, and the records would leak.
TTagInfoList::~TTagInfoList() { Clear(); }

TTagInfo* TTagInfoList::AddValue(const TTagInfo& Value) {
  auto* P = new TTagInfo(Value);
  // Until Add succeeds nobody owns the copy, so it is freed when growing the list fails.
  try {
    Add(P);
  } catch (...) {
    delete P;
    throw;
  }
  return P;
}

// The records go first, because the inherited Clear forgets the pointers to them.
void TTagInfoList::Clear() {
  for (Integer I = 0; I < Count(); ++I) delete static_cast<TTagInfo*>(Get(I));
  TList::Clear();
}

TKxHTMLParser::TKxHTMLParser(TComponent* AOwner)
    : TKxComponent(AOwner),
      FContent(std::make_unique<TStringList>()),
      FKeys(std::make_unique<TStringList>()),
      FTagList(new TTagInfoList) {}

TKxHTMLParser::~TKxHTMLParser() {
  *FAlive = false;
  ClearRules();
  delete FTagList;
}

// Counting up FRun ends an analysis that is walking these rules when a handler calls in here; it
// must not touch a deleted rule.
void TKxHTMLParser::ClearRules() {
  ++FRun;
  for (Integer I = 0; I < FKeys->Count(); ++I) delete FKeys->GetObject(I);
  FKeys->Clear();
}

void TKxHTMLParser::SetParser(TStrings* Value) {
  // Loaded and AnalyseString pass FContent itself to have it read again; it is then not assigned
  // to itself.
  if (Value != FContent.get()) FContent->Assign(Value);
  ClearRules();
  Integer I = 0;
  while (I < FContent->Count()) {
    auto* Info = new TKxParserInfo;
    String Key = FContent->Strings(I);
    // The rule enters FKeys before its fields are read, so it is owned already when Line or
    // StrToInt raises.
    FKeys->AddObject(Key, Info);
    // A rule cut short or with a number that does not read stays as far as
    // it was read, and the conversion error passes on.
    auto Line = [&](Integer K) -> String {
      if (I + K >= FContent->Count()) throw EConvertError("The rule \"" + Key + "\" is incomplete");
      return FContent->Strings(I + K);
    };
    Info->StartTag = Line(1);
    Info->EndTag = Line(2);
    Info->MustBe = StrToInt(Trim(Line(3)));
    Info->TakeText = StrToInt(Trim(Line(4)));
    I += 5;
  }
}

void TKxHTMLParser::Loaded() {
  TKxComponent::Loaded();
  try {
    SetParser(FContent.get());
  } catch (EConvertError&) {
    // A damaged rule text stays readable and can be corrected.
  }
}

void TKxHTMLParser::SetFileName(const String& Value) {
  if (Value == FFileName) return;
  FFileName = Value;
  // While a form is being loaded or designed, only the name is stored; the rules may not have
  // arrived yet.
  if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) AnalyseFile();
}

void TKxHTMLParser::AnalyseFile() {
  // An empty name or a file that does not exist is passed over silently and leaves the earlier
  // match list as it was.
  if (FFileName.empty() || !FileExists(FFileName)) return;
  TStringList Lines;
  Lines.LoadFromFile(FFileName);
  String Text;
  // Lines are joined again with the platform's line break, so reported positions refer to this
  // text and not to bytes of the file.
  for (Integer I = 0; I < Lines.Count(); ++I) Text += Lines.Strings(I) + sLineBreak;
  AnalyseString(Text);
}

// The rule goes into FKeys only and not into the rule text, so the next SetParser drops it. FRun
// stays as it is: a handler may add a rule without ending the analysis, which does not use the new
// rule yet.
Integer TKxHTMLParser::AddCondition(const String& Keyword, const String& StartTag, const String& EndTag,
                                    Integer TextSelection) {
  auto* Info = new TKxParserInfo;
  Info->StartTag = StartTag;
  Info->EndTag = EndTag;
  Info->TakeText = TextSelection;
  return FKeys->AddObject(Keyword, Info);
}

void TKxHTMLParser::RemoveCondition(Integer Index) {
  // Fetched first, since the entry and its pointer are gone after Delete; the string list does not
  // own the object.
  TObject* O = FKeys->GetObject(Index);
  ++FRun;
  FKeys->Delete(Index);
  delete O;
}

void TKxHTMLParser::ClearConditions() {
  FContent->Clear();
  ClearRules();
}

void TKxHTMLParser::GetCondition(Integer Index, String& Keyword, String& StartTag, String& EndTag) const {
  Integer Ignored;
  GetCondition(Index, Keyword, StartTag, EndTag, Ignored);
}

void TKxHTMLParser::GetCondition(Integer Index, String& Keyword, String& StartTag, String& EndTag,
                                 Integer& TextSelection) const {
  auto* Info = static_cast<TKxParserInfo*>(FKeys->GetObject(Index));
  Keyword = FKeys->Strings(Index);
  StartTag = Info->StartTag;
  EndTag = Info->EndTag;
  TextSelection = Info->TakeText;
}

void TKxHTMLParser::SetTagList(TTagInfoList* List) {
  // Setting the list already held must do nothing, or the delete below would free the list that is
  // then kept.
  if (List == FTagList) return;
  ++FRun;
  delete FTagList;
  FTagList = List ? List : new TTagInfoList;
}

// Splits at blanks and line breaks outside quotation marks. For <a href="x y" id=z the tokens are
// href="x y" and id=z; a token that is quoted as a whole, like "x y", comes out without its marks.
// Empty tokens are dropped, and a quotation left open runs to the end of the text.
void TKxHTMLParser::ExtractAttributes(const String& Text, TStrings* Attributes) {
  Attributes->Clear();
  if (Text.empty() || Text[0] == '>') return;
  size_t Blank = Text.find(' ');
  if (Blank == String::npos) return;
  String Cur;
  bool Quoted = false;
  auto Push = [&] {
    if (!Cur.empty()) Attributes->Add(Cur);
    Cur.clear();
  };
  for (size_t I = Blank + 1; I < Text.size(); ++I) {
    char C = Text[I];
    if (Quoted) {
      if (C != '"') {
        Cur += C;
        continue;
      }
      Quoted = false;
      if (!Cur.empty() && Cur[0] == '"') {
        Cur.erase(0, 1);  // a quoted token loses its quotation marks
        Push();
      } else {
        Cur += C;  // name="value" keeps them, and the separator behind goes
        Push();
        // The quotation mark has ended the token, so the character after it is skipped as the
        // separator.
        ++I;
      }
    } else if (C == ' ' || C == '\r' || C == '\n') {
      Push();
    } else {
      if (C == '"') Quoted = true;
      Cur += C;
    }
  }
  Push();
}

void TKxHTMLParser::AnalyseString(const String& Text) {
  // Rules are read from the text here if none are loaded, which happens after the lines of
  // FContent were edited directly.
  if (FKeys->Count() == 0 && FContent->Count() > 0) {
    try {
      SetParser(FContent.get());
    } catch (EConvertError&) {
      // The rules that read are used.
    }
  }
  // Taken after SetParser, because that counts FRun up as well and this run would otherwise look
  // outdated from its first event on.
  const unsigned Run = ++FRun;
  // A copy of the shared pointer, so the flag can still be read after a handler has freed the
  // component.
  const std::shared_ptr<bool> Alive = FAlive;
  FTagList->Clear();
  const Integer Len = Integer(Text.size());
  TNextFound GtAfterTag;
  std::vector<bool> Closed(size_t(FKeys->Count()), false);
  for (Integer R = 0; R < FKeys->Count(); ++R) {
    auto* Info = static_cast<TKxParserInfo*>(FKeys->GetObject(R));
    String Search = Info->StartTag;
    // Without its ">" the search text "<td" also finds tags with attributes. Closed records this
    // for the text start below and for the event loop.
    if (Search.size() > 2 && Search.back() == '>') {
      Search.pop_back();
      Closed[size_t(R)] = true;
    }
    if (Search.empty()) continue;
    // The next search starts behind the whole start tag, and at least one character on, so the
    // loop always advances.
    const Integer Step = std::max<Integer>(1, Integer(Info->StartTag.size()));
    TNextFound EndAt, GtAt, LfAt;
    Integer P = FindTagFrom(Search, Text, 1);
    while (P > 0) {
      TTagInfo T;
      T.BeginPos = P;
      T.ConditionIndex = R;
      // Example: "<b>Hi</b>" with the tags <b> and </b> gives P 1, E 6 and EndPos 10; the ">" at 3
      // makes S 4, so mode 0 takes positions 4 and 5, "Hi". Without an end tag E is 0 and mode 0
      // takes nothing.
      Integer E = EndAt.Get(P, [&](Integer From) { return FindTagFrom(Info->EndTag, Text, From); });
      T.EndPos = E + Integer(Info->EndTag.size());
      Integer S;
      if (Closed[size_t(R)]) {
        Integer Gt = GtAt.Get(P, [&](Integer From) { return FindCharFrom('>', Text, From); });
        // A tag that is never closed puts S behind the text, so modes 0 and 2 find nothing to
        // take.
        S = Gt > 0 ? Gt + 1 : Len + 1;
      } else {
        S = P + Integer(Info->StartTag.size());
      }
      switch (Info->TakeText) {
        case 0: T.TextBeginPos = S; T.TextEndPos = E; break;
        case 1: T.TextBeginPos = 1; T.TextEndPos = P; break;
        case 2: T.TextBeginPos = S; T.TextEndPos = Len + 1; break;
        case 3: {
          Integer Lf = LfAt.Get(P, [&](Integer From) { return FindCharFrom('\n', Text, From); });
          T.TextBeginPos = P;
          T.TextEndPos = Lf > 0 ? Lf : P;
          break;
        }
        default: T.TextBeginPos = T.TextEndPos = 0; break;
      }
      FTagList->AddValue(T);
      if (P + Step > Len) break;
      P = FindTagFrom(Search, Text, P + Step);
    }
  }
  // GtAfterTag relies on this order as well: it may only be asked for growing positions.
  FTagList->Sort([](void* A, void* B) {
    Integer X = static_cast<TTagInfo*>(A)->BeginPos, Y = static_cast<TTagInfo*>(B)->BeginPos;
    return X < Y ? -1 : X > Y ? 1 : 0;
  });
  TStringList Attributes;
  for (Integer I = 0; I < FTagList->Count(); ++I) {
    // A copy, because a handler may free the record while the event still refers to it.
    const TTagInfo T = *FTagList->Item(I);
    // A handler may have changed the rules or analysed again.
    if (size_t(T.ConditionIndex) >= Closed.size() || T.ConditionIndex >= FKeys->Count()) break;
    String Results;
    Integer From = std::max<Integer>(1, T.TextBeginPos), To = std::min<Integer>(Len + 1, T.TextEndPos);
    if (To > From) Results = Text.substr(size_t(From - 1), size_t(To - From));
    // The start tag's text, when a '>' closes it: a tag left open has none
    // (else every open tag of a page would copy the page's whole rest).
    String TagText;
    if (OnKeyFoundEx && Closed[size_t(T.ConditionIndex)]) {
      Integer Gt = GtAfterTag.Get(T.BeginPos, [&](Integer From) { return FindCharFrom('>', Text, From); });
      if (Gt > 0) TagText = Text.substr(size_t(T.BeginPos - 1), size_t(Gt - T.BeginPos));
    }
    String Key = FKeys->Strings(T.ConditionIndex);
    if (OnKeyFound) OnKeyFound(this, Key, Results, Text);
    // Freed, or analysing something else now: these matches are over.
    if (!*Alive || FRun != Run) return;
    if (OnKeyFoundEx) {
      // The text ends before the ">", so no attribute carries it. Without a tag text the
      // attributes are read from the selected text instead.
      ExtractAttributes(TagText.empty() ? Results : TagText, &Attributes);
      OnKeyFoundEx(this, Key, Results, Text, T, &Attributes);
      if (!*Alive || FRun != Run) return;
    }
    if (I >= FTagList->Count()) break;
  }
}

}  // namespace kx
