// Descendants of the interpreter classes that override one lookup each,
// directly, through a further descendant, beside another base class or as
// a virtual base: every lookup the token reader asks is asked as often and
// in the same order when the class runs the way it runs by itself, and the
// outcome agrees. The token-reading switch belongs to its instance alone:
// an instance built where a switched one stood, or switched after running,
// runs as its own switch says.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Every lookup a class below overrides writes a line here.
template <class TBase>
class TRevDescLogged : public TBase {
 public:
  TRevDescLogged() : TBase(nullptr) {}
  std::vector<String> Log;
};

class TRevDescGet : public TRevDescLogged<TKxInterpreterProgram> {
 public:
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier);
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

class TRevDescSet : public TRevDescLogged<TKxInterpreterProgram> {
 public:
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + VarToStr(Value));
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

class TRevDescGetElement : public TRevDescLogged<TKxInterpreterProgram> {
 public:
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterProgram::GetElement(Variable, Value, Args);
    Log.push_back("element " + (Found ? VarToStr(Value) : String("none")));
    return Found;
  }
};

class TRevDescSetElement : public TRevDescLogged<TKxInterpreterProgram> {
 public:
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + VarToStr(Value));
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
};

class TRevDescScriptVar : public TRevDescLogged<TKxInterpreterProgram> {
 public:
  TKxInterpreterVar* FindScriptVar(const String& Identifier) override {
    Log.push_back("script var " + Identifier);
    return TKxInterpreterProgram::FindScriptVar(Identifier);
  }
};

class TRevDescFastLocal : public TRevDescLogged<TKxInterpreterProgram> {
 public:
  TKxInterpreterVar* FastLocal(const String& Identifier) override {
    Log.push_back("local " + Identifier);
    return TKxInterpreterProgram::FastLocal(Identifier);
  }
};

// An empty class between the library's and the one that overrides.
class TRevDescMiddle : public TRevDescLogged<TKxInterpreterProgram> {};
class TRevDescFurtherGet : public TRevDescMiddle {
 public:
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier);
    return TRevDescMiddle::GetValue(Identifier, Value, Args);
  }
};

// Another polymorphic base laid out first: the interpreter part is not at
// the object's start, and its overriders are reached through thunks.
class TRevDescOtherBase {
 public:
  virtual ~TRevDescOtherBase() = default;
  virtual int Other() { return Tag; }
  int Tag = 1;
};
class TRevDescBesideGet : public TRevDescOtherBase, public TRevDescLogged<TKxInterpreterProgram> {
 public:
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier);
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};
class TRevDescBesideSetElement : public TRevDescOtherBase, public TRevDescLogged<TKxInterpreterProgram> {
 public:
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + VarToStr(Value));
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
};

// The program class as a virtual base.
class TRevDescVirtualGet : public TRevDescOtherBase, public virtual TKxInterpreterProgram {
 public:
  TRevDescVirtualGet() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier);
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

// Locals, unit variables, elements read and stored, a script routine and
// a host routine, in a loop (the compiled form runs from the second pass
// on); an element outside its array; objects a unit variable and a local
// hold, freed.
const char* const RevDescSources[] = {
    "unit A;\nvar G: Integer; Cells: array[0..3] of Integer;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
    "function main: Integer;\nvar i, k: Integer;\nbegin\n  G := 0;\n"
    "  for i := 0 to 3 do begin\n    k := Twice(i);\n    Cells[i] := k;\n"
    "    G := G + Cells[i] + Length(IntToStr(k));\n  end;\n  Result := G;\nend;\nend.",
    "unit A;\nvar Cells: array[0..3] of Integer;\nfunction main: Integer;\nvar i: Integer;\nbegin\n"
    "  Result := 0;\n  for i := 0 to 5 do begin\n    Cells[i] := i;\n    Result := Result + Cells[i];\n"
    "  end;\nend;\nend.",
    "unit A;\nvar E: Exception;\nfunction main: String;\nvar L: Exception;\nbegin\n"
    "  E := Exception.Create('u');\n  L := Exception.Create('l');\n  Result := E.Message + L.Message;\n"
    "  E.Free;\n  L.Free;\nend;\nend.",
};

// What a host sees of a run of Source in P, and what P's lookups logged.
template <class TDesc>
String RevDescRun(TDesc& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  P.Log.clear();
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

// Runs every source in a TDesc as its class runs and in one set to read
// tokens, twice each, for every way of listening: the same outcome, trace
// and lookups asked, and the lookup asked by one source at least.
template <class TDesc>
void ExpectRevDescAgrees(const char* Name) {
  bool Asked = false;
  for (const char* Source : RevDescSources)
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TDesc Run;
      TDesc Read;
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Got = RevDescRun(Run, Source, Listen, A);
        const String Want = RevDescRun(Read, Source, Listen, B);
        EXPECT_EQ(Got, Want) << Name << ", listening " << Listen << ", run " << Pass << "\n" << Source;
        EXPECT_EQ(A, B) << Name << ", listening " << Listen << ", run " << Pass;
        Asked = Asked || !Read.Log.empty();
      }
    }
  EXPECT_TRUE(Asked) << Name << ": no source asks the lookup";
}

std::uint64_t RevDescTokenReads() { return KxTokenReadStatements(); }

// Adapters overriding one lookup each, writing what they are asked into
// the log of the program they serve.
class TRevDescAdapterBase : public TKxInterpreterAdapter {
 public:
  explicit TRevDescAdapterBase(TKxInterpreterExpression* Owner) : TKxInterpreterAdapter(Owner) {}
  std::vector<String>* Log = nullptr;
  void Note(const String& Line) {
    if (Log) Log->push_back(Line);
  }
};

class TRevDescAdapterGet : public TRevDescAdapterBase {
 public:
  using TRevDescAdapterBase::TRevDescAdapterBase;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
    Note("get " + Identifier + (Args.Obj ? " of an object" : "") + (Found ? "" : " (not found)"));
    return Found;
  }
};

class TRevDescAdapterSet : public TRevDescAdapterBase {
 public:
  using TRevDescAdapterBase::TRevDescAdapterBase;
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterAdapter::SetValue(E, Identifier, Value, Args);
    Note("set " + Identifier + "=" + VarToStr(Value) + (Found ? "" : " (not found)"));
    return Found;
  }
};

class TRevDescAdapterFind : public TRevDescAdapterBase {
 public:
  using TRevDescAdapterBase::TRevDescAdapterBase;
  TKxInterpreterFunctionDesc* FindFunDesc(const String& UnitName, const String& Identifier,
                                          const String& ClassIdentifier) override {
    TKxInterpreterFunctionDesc* D = TKxInterpreterAdapter::FindFunDesc(UnitName, Identifier, ClassIdentifier);
    Note("routine " + UnitName + "." + Identifier + (D ? "" : " (not found)"));
    return D;
  }
};

class TRevDescAdapterUnits : public TRevDescAdapterBase {
 public:
  using TRevDescAdapterBase::TRevDescAdapterBase;
  bool UnitExists(const String& Identifier) override {
    const bool Found = TKxInterpreterAdapter::UnitExists(Identifier);
    Note("unit " + Identifier + (Found ? "" : " (not found)"));
    return Found;
  }
};

class TRevDescAdapterUnitChange : public TRevDescAdapterBase {
 public:
  using TRevDescAdapterBase::TRevDescAdapterBase;
  void CurUnitChanged(const String& NewUnitName, String& Source) override {
    Note("now in " + NewUnitName);
    TKxInterpreterAdapter::CurUnitChanged(NewUnitName, Source);
  }
};

// A program whose own adapter is of class TAdapter, using a unit it
// supplies; every lookup of the adapter is logged in Log.
template <class TAdapter>
class TRevDescAdapted : public TKxInterpreterProgram {
 public:
  TRevDescAdapted() : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    auto* A = new TAdapter(this);
    A->Log = &Log;
    SetAdapter(A);
  }
  std::vector<String> Log;
  bool GetUnitSource(const String& UnitName, String& Source) override {
    if (!Cmp(UnitName, "Extra")) return false;
    Source = "unit Extra;\ntype TPair = record A, B: Integer; end;\nvar Shared: Integer;\n"
             "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\nend.";
    return true;
  }
};

// Host objects' members read and written, routines of the script and of a
// used unit, records of the script's type (a local) and of the unit's (a
// unit variable), unit variables, in a loop.
const char* const RevDescAdapterSource =
    "unit A;\nuses Extra;\ntype TP = record X: Integer; end;\nvar Count: Integer; Q: TPair;\n"
    "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
    "function main: String;\nvar E: Exception; P: TP; i: Integer;\nbegin\n"
    "  E := Exception.Create('a');\n  Count := 0;\n  for i := 1 to 3 do begin\n"
    "    E.Message := E.Message + IntToStr(i);\n    P.X := Add(P.X, Twice(i));\n    Q.A := Q.A + i;\n"
    "    Shared := Shared + Q.A;\n    Count := Count + 1;\n  end;\n"
    "  Result := E.Message + ' ' + IntToStr(P.X) + ' ' + IntToStr(Q.A) + ' ' + IntToStr(Shared + Count);\n"
    "  E.Free;\nend;\nend.";

template <class TAdapter>
void ExpectRevDescAdapterAgrees(const char* Name) {
  for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
    TRevDescAdapted<TAdapter> Run;
    TRevDescAdapted<TAdapter> Read;
    KxSetTokenReading(Read, true);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Got = RevDescRun(Run, RevDescAdapterSource, Listen, A);
      const String Want = RevDescRun(Read, RevDescAdapterSource, Listen, B);
      EXPECT_EQ(Got, Want) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(A, B) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(Want.substr(0, 11), "= a123 12 6") << Name << ": " << Want;
      EXPECT_FALSE(Read.Log.empty()) << Name << ": the lookup is never asked";
    }
  }
}

}  // namespace

class ReviewDescendantLookups : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(ReviewDescendantLookups, EachOverriddenLookupIsAskedAsTheTokenReaderAsks) {
  ExpectRevDescAgrees<TRevDescGet>("GetValue");
  ExpectRevDescAgrees<TRevDescSet>("SetValue");
  ExpectRevDescAgrees<TRevDescGetElement>("GetElement");
  ExpectRevDescAgrees<TRevDescSetElement>("SetElement");
  ExpectRevDescAgrees<TRevDescScriptVar>("FindScriptVar");
  ExpectRevDescAgrees<TRevDescFastLocal>("FastLocal");
}

TEST_F(ReviewDescendantLookups, OverridesThroughFurtherAndBesideBasesAreSeen) {
  ExpectRevDescAgrees<TRevDescFurtherGet>("GetValue of a further descendant");
  ExpectRevDescAgrees<TRevDescBesideGet>("GetValue beside another base");
  ExpectRevDescAgrees<TRevDescBesideSetElement>("SetElement beside another base");
  ExpectRevDescAgrees<TRevDescVirtualGet>("GetValue of a virtual base");
}

TEST_F(ReviewDescendantLookups, EachOverriddenAdapterLookupIsAskedAsTheTokenReaderAsks) {
  ExpectRevDescAdapterAgrees<TRevDescAdapterGet>("adapter GetValue");
  ExpectRevDescAdapterAgrees<TRevDescAdapterSet>("adapter SetValue");
  ExpectRevDescAdapterAgrees<TRevDescAdapterFind>("adapter FindFunDesc");
  ExpectRevDescAdapterAgrees<TRevDescAdapterUnits>("adapter UnitExists");
  ExpectRevDescAdapterAgrees<TRevDescAdapterUnitChange>("adapter CurUnitChanged");
}

// An adapter answering the fields of records a little higher than they
// are stored, as the token reader asks it for every field read.
class TRevDescAdapterFields : public TRevDescAdapterBase {
 public:
  using TRevDescAdapterBase::TRevDescAdapterBase;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args)) return false;
    if (Args.Obj && Args.ObjTyp == varRecord() && VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
    return true;
  }
};

// The fields of a local record are asked of an adapter that answers them
// its own way, as a unit variable's record's are (compiled code used to
// read and store them in place past it).
TEST_F(ReviewDescendantLookups, AnAdapterAnsweringFieldsIsAskedForLocalRecords) {
  for (const char* Source :
       {"unit A;\ntype TPair = record A, B: Integer; end;\nfunction main: String;\nvar Q: TPair; i: Integer;\n"
        "begin\n  Q.A := 0;\n  for i := 1 to 3 do Q.A := Q.A + i;\n  Result := IntToStr(Q.A);\nend;\nend.",
        "unit A;\ntype TPair = record A, B: Integer; end;\nfunction main: String;\nvar Q: TPair; i, k: Integer;\n"
        "begin\n  Q.A := 1;\n  k := 0;\n  for i := 1 to 3 do k := k + Q.A;\n  Result := IntToStr(k);\nend;\nend."}) {
    TRevDescAdapted<TRevDescAdapterFields> Read;
    KxSetTokenReading(Read, true);
    TKxInterpreterProgram Run(nullptr);
    {
      std::unique_ptr<TKxInterpreterAdapter> Old(Run.GetAdapter());
      Run.SetAdapter(new TRevDescAdapterFields(&Run));
    }
    std::vector<String> A, B;
    for (int Pass = 1; Pass <= 2; ++Pass)
      EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, ltNothing, A),
                ListenedOutcomeAndLastError(Read, Source, ltNothing, B))
          << "run " << Pass << "\n"
          << Source;
  }
}

// The switch lives with its instance: freed while on, it leaves nothing
// for another instance built at the same address; switched on after
// compiled runs, the next run reads tokens; switched off, it runs compiled.
TEST_F(ReviewDescendantLookups, TokenReadingSwitchFollowsItsInstance) {
  const String Source = "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
                        "  for i := 1 to 5 do Result := Result + i;\nend;\nend.";
  const auto ReadsTokens = [&](TKxInterpreterProgram& P) {
    EXPECT_EQ(OutcomeOf(P, Source), "15");
    const std::uint64_t Before = RevDescTokenReads();
    EXPECT_EQ(OutcomeOf(P, Source), "15");
    return RevDescTokenReads() != Before;
  };
  alignas(TKxInterpreterProgram) unsigned char Place[sizeof(TKxInterpreterProgram)];
  auto* Switched = new (Place) TKxInterpreterProgram(nullptr);
  KxSetTokenReading(*Switched, true);
  EXPECT_TRUE(KxTokenReading(*Switched));
  EXPECT_TRUE(ReadsTokens(*Switched));
  Switched->~TKxInterpreterProgram();

  auto* Plain = new (Place) TKxInterpreterProgram(nullptr);
  EXPECT_FALSE(KxTokenReading(*Plain));
  EXPECT_FALSE(ReadsTokens(*Plain)) << KxTokenReadKinds();
  KxSetTokenReading(*Plain, true);
  EXPECT_TRUE(KxTokenReading(*Plain));
  EXPECT_TRUE(ReadsTokens(*Plain));
  KxSetTokenReading(*Plain, false);
  EXPECT_FALSE(KxTokenReading(*Plain));
  EXPECT_FALSE(ReadsTokens(*Plain)) << KxTokenReadKinds();
  Plain->~TKxInterpreterProgram();
}

}  // namespace kxtest
