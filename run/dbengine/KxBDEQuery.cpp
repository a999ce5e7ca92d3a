// The engine query with macros.
#include "KxBDEQuery.h"

#include <exception>

#include "SysUtils.h"
#include "db/BDE.h"

namespace kx {

// Scans marked names out of a text and, on top of that, keeps a query whose SQL is a pattern with
// macros. The pattern and its macro list belong to TKxQuery, while the inherited query holds the
// expanded statement that is prepared and run. A pattern change rebuilds the macros and expands at
// once; opening, ExecSQL and Prepare expand again, because macro values change without notice.
// Text written to the inherited query comes back as the new pattern, except while FExpanding marks
// it as the query's own expansion.
VCL_ENUM(TQueryOpenStatus, qsOpened, qsExecuted, qsFailed)

VCL_CLASS_EX(TKxQuery, TQuery, &DefaultFactory<TKxQuery>, {
  Published<TKxQuery>(Rec)
      .Prop("AboutQuill", &TKxQuery::GetAboutQuill, &TKxQuery::SetAboutQuill)
      .Stored(false)
      .Prop("MacroChar", &TKxQuery::GetMacroChar, &TKxQuery::SetMacroChar)
      .Default('%')
      .Prop("SQL", &TKxQuery::GetSQL, &TKxQuery::SetSQL)
      .Prop("Macros", &TKxQuery::GetMacros, &TKxQuery::SetMacros);
})

namespace {
bool EndsName(Char C, const String& Extra) {
  return NameDelimiter(C) || (C != 0 && Extra.find(C) != String::npos);
}
}  // namespace

// With '%' as marker, "from %T where %%x" becomes "from ? where %x" and the list gains T.
void CreateQueryParams(TParams* List, String& Text, bool Macro, Char Marker, const String& ExtraDelimiters) {
  if (Marker == 0) return;
  bool Literal = false;
  size_t I = 0;
  while (I < Text.size()) {
    Char C = Text[I];
    Char Next = I + 1 < Text.size() ? Text[I + 1] : 0;
    // One marker is erased and the other stepped over, so it cannot start a name on the next turn.
    if (C == Marker && !Literal && Next == Marker) {
      Text.erase(I, 1);
      ++I;
      continue;
    }
    if (C == Marker && !Literal) {
      size_t J = I + 1;
      bool Embedded = false, InQuote = false;
      while (J < Text.size() && (InQuote || !EndsName(Text[J], ExtraDelimiters))) {
        // For %"My Tab" the quote right after the marker sets Embedded, and the blank inside the
        // quotes does not end the name. A quote that is never closed takes the name to the end of
        // the text.
        if (IsLiteral(Text[J])) {
          InQuote = !InQuote;
          if (J == I + 1) Embedded = true;
        }
        ++J;
      }
      String Name = Text.substr(I + 1, J - I - 1);
      if (Embedded) {
        if (!Name.empty() && Name.front() == '\'') Name.erase(0, 1);
        if (!Name.empty() && Name.back() == '\'') Name.pop_back();
        if (!Name.empty() && Name.front() == '"') Name.erase(0, 1);
        if (!Name.empty() && Name.back() == '"') Name.pop_back();
      }
      if (Name.empty()) {
        // A marker followed by no name ("a % b") is the text's own.
        ++I;
        continue;
      }
      if (List && !List->FindParam(Name)) {
        if (Macro) {
          TParam* P = List->CreateParam(ftString, Name, ptInput);
          // A condition that is true: "where %Cond" is a valid statement before the macro gets a
          // value.
          P->SetAsString("0=0");
        } else {
          List->CreateParam(ftUnknown, Name, ptUnknown);
        }
      }
      Text.replace(I, J - I, "?");
      // The character that ended the name is not looked at again.
      I += 2;
      continue;
    }
    if (IsLiteral(C)) Literal = !Literal;
    ++I;
  }
}

// ===========================================================================
// TKxQuery
// ===========================================================================
TKxQuery::TKxQuery(TComponent* AOwner)
    : TQuery(AOwner), FPattern(std::make_unique<TStringList>()), FMacros(std::make_unique<TParams>(this)) {
  // The handler found here is kept and still called by QueryTextChanged; the destructor puts it
  // back.
  FSavedChange = OnSQLChange;
  OnSQLChange = TNotifyEvent::Bind<&TKxQuery::QueryTextChanged>(this);
  FPattern->SetOnChange(TNotifyEvent::Bind<&TKxQuery::PatternChanged>(this));
}

TKxQuery::~TKxQuery() {
  Destroying();
  Close();
  UnPrepare();
  FPattern->SetOnChange(TNotifyEvent());
  OnSQLChange = FSavedChange;
}

void TKxQuery::QueryTextChanged(TObject* Sender) {
  if (FSavedChange) FSavedChange(Sender);
  else QueryChanged(Sender);
  // A program that writes the framework query's text makes it the pattern.
  if (!FExpanding) SetSQL(TQuery::SQL());
}

void TKxQuery::SetSQL(TStrings* Value) {
  // Assigning the pattern to itself has nothing to copy, and closing for it would be needless.
  if (Value == FPattern.get()) return;
  Close();
  UnPrepare();
  TNotifyEvent Saved = FPattern->GetOnChange();
  FPattern->SetOnChange(TNotifyEvent());
  try {
    FPattern->Assign(Value);
  } catch (...) {
    FPattern->SetOnChange(Saved);
    throw;
  }
  FPattern->SetOnChange(Saved);
  PatternChanged(nullptr);
}

void TKxQuery::PatternChanged(TObject*) {
  if (ComponentState().Contains(csLoading)) {
    // While loading, the work is put off until Macros is called, at the latest from Loaded.
    FStreamPattern = true;
    return;
  }
  Close();
  UnPrepare();
  RecreateMacros();
  // Makes ExpandMacros go on even when the new pattern has no macros; it would otherwise return at
  // its first test and leave the old statement in place. The guard clears the flag also when
  // expansion raises.
  FPatternChanged = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } Clear{FPatternChanged};
  ExpandMacros();
}

TParams* TKxQuery::Macros() const {
  if (FStreamPattern) {
    // Cleared before the call, as ExpandMacros calls Macros again while the flag is set. If
    // loading still goes on, PatternChanged sets it once more and the work stays pending.
    FStreamPattern = false;
    const_cast<TKxQuery*>(this)->PatternChanged(nullptr);
  }
  return FMacros.get();
}

void TKxQuery::SetMacros(TParams* Value) { FMacros->AssignValues(Value); }

void TKxQuery::SetMacroChar(Char Value) {
  if (Value == FMacroChar) return;
  FMacroChar = Value;
  RecreateMacros();
  // References of the old marker are plain text now: the next use expands
  // the pattern again, also when no macro is left.
  FMarkerChanged = true;
}

TParam* TKxQuery::MacroByName(const String& Value) { return Macros()->ParamByName(Value); }

void TKxQuery::CreateMacros(TParams* List, String& Text) { CreateQueryParams(List, Text, true, FMacroChar, "."); }

void TKxQuery::RecreateMacros() {
  String Text = FPattern->Text();
  if (ComponentState().Contains(csReading)) {
    FMacros->Clear();
    CreateMacros(FMacros.get(), Text);
    return;
  }
  TParams Fresh(this);
  CreateMacros(&Fresh, Text);
  // Values carry over by name: when "%Tab %Cond" becomes "%Tab %Ord", Tab keeps its value and Ord
  // starts as 0=0.
  Fresh.AssignValues(FMacros.get());
  FMacros->Clear();
  FMacros->Assign(&Fresh);
}

namespace {
// Quote characters of Line before Pos.
Integer QuotesBefore(const String& Line, size_t Pos) {
  Integer N = 0;
  for (size_t I = 0; I < Pos && I < Line.size(); ++I)
    if (IsLiteral(Line[I])) ++N;
  return N;
}
}  // namespace

String TKxQuery::ExpandLine(const String& Line) const {
  String R = Line;
  const String M(1, FMacroChar);
  // Runs from the last macro to the first, so the value of a later macro may itself refer to an
  // earlier one and is expanded in turn; the other way round it is not.
  for (Integer K = FMacros->Count() - 1; K >= 0; --K) {
    TParam* P = FMacros->Items(K);
    if (P->DataType() == ftUnknown) continue;
    const String& Name = P->Name();
    // The reference as the scanner reads it: the marker and the name, or
    // the name in quotes when it holds what would end it.
    const String Forms[] = {M + Name, M + "\"" + Name + "\"", M + "'" + Name + "'"};
    for (const String& Ref : Forms) {
      size_t From = 0;
      for (size_t At = R.find(Ref, From); At != String::npos; At = R.find(Ref, From)) {
        size_t End = At + Ref.size();
        // Keeps %Tab from matching the start of %Table. The dot is accepted as in CreateMacros, so
        // %Db.items works.
        bool Ends = End >= R.size() || NameDelimiter(R[End]) || R[End] == '.';
        if (Ref.back() == '"' || Ref.back() == '\'') Ends = true;
        // An odd number of quotes before the reference puts it inside a quoted text: in '%A' = %B
        // the first stays as written and the second is replaced.
        if (Ends && QuotesBefore(R, At) % 2 == 0) {
          String Value = P->GetAsString();
          R.replace(At, Ref.size(), Value);
          From = At + Value.size();  // a value is not searched for its own macro
        } else {
          From = At + 1;
        }
      }
    }
  }
  return R;
}

void TKxQuery::Expand(TStrings* Lines) {
  Lines->BeginUpdate();
  struct TEnd {
    TStrings* L;
    ~TEnd() { L->EndUpdate(); }
  } End{Lines};
  for (Integer I = 0; I < FPattern->Count(); ++I) Lines->Add(ExpandLine(FPattern->Strings(I)));
}

void TKxQuery::ExpandMacros() {
  if (!FPatternChanged && !FStreamPattern && !FMarkerChanged && FMacros->Count() == 0) return;
  // Handling the pending pattern expands it already; the comparison below then finds the same text
  // and stops.
  if (FStreamPattern) Macros();
  FMarkerChanged = false;
  TStringList Lines;
  Expand(&Lines);
  if (Lines.Text() == TQuery::SQL()->Text()) return;  // unchanged: the prepared statement stays
  FExpanding = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } Clear{FExpanding};
  TQuery::SetSQL(&Lines);
}

String TKxQuery::GetRealSQL() {
  try {
    ExpandMacros();
  } catch (const Exception&) {
  }
  return TQuery::SQL()->Text();
}

void TKxQuery::Loaded() {
  TQuery::Loaded();
  // Called for its effect: a pattern read from the form is processed now that the inherited Loaded
  // has run.
  Macros();
}

void TKxQuery::OpenCursor(bool InfoQuery) {
  ExpandMacros();
  // Set before the attempt, so that OpenOrExec can tell after an exception how far the open came.
  // A failing ExecSQL below leaves it as it is.
  FOpenStatus = qsFailed;
  try {
    TQuery::OpenCursor(InfoQuery);
  } catch (const ENoResultSet&) {
    // A statement without result columns runs when it is opened, as the
    // engine runs such statements; the open still fails.
    TQuery::ExecSQL();
    FOpenStatus = qsExecuted;
    throw;
  }
  FOpenStatus = qsOpened;
}

void TKxQuery::InternalFirst() {
  // A forward-only cursor cannot go back, and at the beginning there is nothing to do.
  if (UniDirectional() && Bof()) return;
  TQuery::InternalFirst();
}

TGetResult TKxQuery::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  if (UniDirectional() && (GetMode == gmNext || GetMode == gmPrior)) DoCheck = false;
  return TQuery::GetRecord(Buffer, GetMode, DoCheck);
}

void TKxQuery::ExecSQL() {
  ExpandMacros();
  TQuery::ExecSQL();
}

void TKxQuery::Prepare() {
  ExpandMacros();
  TQuery::Prepare();
}

// Uses the text left by the last expansion and makes no new one. The guard closes the database
// also when the engine reports an error.
void TKxQuery::ExecDirect() {
  CheckInactive();
  if (FPattern->Count() == 0) _DBError(SEmptySQLStatement);
  TDatabase* D = OpenDatabase();
  struct TRelease {
    TKxQuery* Q;
    TDatabase* D;
    ~TRelease() { Q->CloseDatabase(D); }
  } Release{this, D};
  FOpenStatus = qsFailed;
  Check(DbiQExecDirect(D->Handle(), TQuery::SQL()->Text(), nullptr));
  FOpenStatus = qsExecuted;
}

void TKxQuery::OpenOrExec(bool ChangeLive) {
  std::exception_ptr Failure;
  try {
    Open();
    return;
  } catch (const EDatabaseError&) {
    // OpenCursor has run the statement already and raised only because it gives no rows; going on
    // would run it a second time.
    if (FOpenStatus == qsExecuted) return;
    Failure = std::current_exception();
  }
  if (RequestLive() && ChangeLive) {
    SetRequestLive(false);
    try {
      Open();
      return;
    } catch (const EDatabaseError&) {
      if (FOpenStatus == qsExecuted) return;
      Failure = std::current_exception();
    }
  }
  // The cursor never opened, so the statement is run directly and an error from that run reaches
  // the caller. If the cursor did open, something after it failed; running the statement would not
  // help, and the saved exception is raised again.
  if (FOpenStatus != qsOpened) {
    ExecDirect();
    return;
  }
  FOpenStatus = qsFailed;
  std::rethrow_exception(Failure);
}

}  // namespace kx
