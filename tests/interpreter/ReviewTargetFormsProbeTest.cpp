// Targets and arguments reached through calls or host names, driven past
// the plain cases: the host's objects freed by the right side, arrays
// resized by the calls between a place and its use, indexes past their
// range, Unicode texts, empty arrays, and a program whose adapter answers
// the host's names itself and logs every question. Each source runs
// token-read and compiled, twice, under each way of listening: the same
// outcome, hook and name-event traces and adapter questions; a case marked
// compiled reads no statement by tokens in its second run.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Data gives a list whose Objects[0] and [1] are lists and [2] a button;
// ItemGone frees Objects[0] (the list forgets it) and gives 'g';
// ButtonFreed tells the host the script freed the button; LastSeen gives
// what the last value holds then.
struct TReviewTargetFormsHost {
  // The host owns these four objects through plain pointers. A null pointer means the object is
  // gone, whether dropped or freed during a run, and the code that reports on the lists or deletes
  // them relies on that.
  TStringList* List = nullptr;
  TStringList* Inner0 = nullptr;
  TStringList* Inner1 = nullptr;
  TButton* Button = nullptr;
  // Deletes what is still alive and sets every pointer to null, so calling it twice in a row does
  // no harm. Objects freed during a run have had their pointer nulled by ItemGone or Answer, and
  // deleting null does nothing.
  void Drop() {
    delete List;
    delete Inner0;
    delete Inner1;
    delete Button;
    List = Inner0 = Inner1 = nullptr;
    Button = nullptr;
  }
  // Builds the same starting state for each run. The order of the AddObject calls fixes the
  // indexes the scripts use, so moving one changes the meaning of every case that says
  // Data.Objects[n].
  void Renew() {
    Drop();
    List = new TStringList();
    Inner0 = new TStringList();
    Inner1 = new TStringList();
    // The button gets no owner component, so its lifetime ends either in Drop or in a script that
    // calls Free on it.
    Button = new TButton(nullptr);
    Button->SetCaption("b");
    (void)O2V(Inner0);
    (void)O2V(Inner1);
    (void)O2V(Button);
    List->AddObject("a", Inner0);
    List->AddObject("b", Inner1);
    List->AddObject("c", Button);
    // Inner1 starts with one line and Inner0 with none. Cases lean on both: reading
    // Data.Objects[1].Text gives m1, and setting Strings[0] of Data.Objects[0] raises
    // EStringListError.
    Inner1->Add("m1");
  }
  // Empties the list's slot before deleting, so a later read of Objects[0] finds nil and not a
  // dangling pointer. A second call in the same run deletes null, which does nothing. List must
  // exist, so Renew has to come first.
  void ItemGone() {
    List->PutObject(0, nullptr);
    delete Inner0;
    Inner0 = nullptr;
  }
  // The host's names: true when Name is one of them.
  bool Answer(const String& Name, Variant& V) {
    // With no list there is nothing to hand out, and the name then falls through to the final
    // false as if it were unknown.
    if (SameText(Name, "Data") && List) {
      V = O2V(List);
      return true;
    }
    // The script freed the button: the host forgets it.
    if (SameText(Name, "ButtonFreed")) {
      // There is no delete here, because the script has already called Free on the button.
      // Clearing both the slot and the pointer keeps Drop from deleting it a second time.
      List->PutObject(2, nullptr);
      Button = nullptr;
      V = 0;
      return true;
    }
    if (SameText(Name, "ItemGone")) {
      // The object is freed while the name is being evaluated. In Data.Objects[0].Text := ItemGone
      // the owner of the target is therefore gone by the time the value 'g' is there to be stored.
      ItemGone();
      V = "g";
      return true;
    }
    // V is left untouched for a name that is not the host's, so the caller can pass the question
    // on.
    return false;
  }
  ~TReviewTargetFormsHost() { Drop(); }
};

// Gives a value as text for the traces. Ordinals, strings, Booleans and doubles are shown by
// value; anything else is shown just by its type number, so no conversion is tried that might
// raise in the middle of a trace.
String ReviewTargetFormsShown(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Answers the host's names itself and logs every question it is asked,
// with where the stream stands.
class TReviewTargetFormsAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  // Both pointers are borrowed from the program that creates the adapter. They must be set before
  // the first question, since GetValue and SetValue use them without a null check.
  std::vector<String>* Log = nullptr;
  TReviewTargetFormsHost* Host = nullptr;
  // Gives the stream position as "@" and a number, or "@-" when the question comes without an
  // expression.
  static String Here(TKxInterpreterExpression* E) { return E ? "@" + IntToStr(E->PosBeg()) : String("@-"); }
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    // The host is asked first, and just for names that stand alone. With an owner in Args.Obj the
    // name is a member of that object, so a member that happens to be called Data is not mistaken
    // for the host's.
    bool Found = !Args.Obj && Host->Answer(Identifier, Value);
    // Names the host does not know, LastSeen among them, go on to the inherited lookup.
    if (!Found) Found = TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
    // Logged after the lookup, because the entry holds the answer too: ItemGone gives "get
    // ItemGone/0", its position and " = g". A lookup that raises leaves no entry, which has to be
    // equally true of both ways of running.
    Log->push_back("get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here(E) +
                   (Found ? " = " + ReviewTargetFormsShown(Value) : String(" none")));
    return Found;
  }
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    // Logged before the store, unlike a get, so a store that raises still leaves its entry.
    Log->push_back("set " + Identifier + "=" + ReviewTargetFormsShown(Value) + (Args.Obj ? " of" : "") + Here(E));
    return TKxInterpreterAdapter::SetValue(E, Identifier, Value, Args);
  }
};

class TReviewTargetFormsProgram : public TKxInterpreterProgram {
 public:
  // Own, Log and Host are already constructed when the body runs, so their addresses can be handed
  // to the adapter here.
  TReviewTargetFormsProgram(bool TokenRead, bool OwnAdapter) : TKxInterpreterProgram(nullptr), Own(OwnAdapter) {
    if (OwnAdapter) {
      // Holds the present adapter until the end of this block. It is deleted after SetAdapter has
      // put the new one in place, so the program does not point to a deleted adapter in between.
      std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
      auto* A = new TReviewTargetFormsAdapter(this);
      A->Log = &Log;
      A->Host = &Host;
      SetAdapter(A);
    }
    // Without this call the program runs in its default way, which is the side the token reader is
    // compared with.
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  // Read by the name event in ReviewTargetFormsRun, which must leave the host's names alone when
  // the adapter answers them.
  bool Own;
  // Filled by the adapter alone, so it stays empty in a program without one. ReviewTargetFormsRun
  // clears it at the start of each run.
  std::vector<String> Log;
  TReviewTargetFormsHost Host;
};

// Runs Source once in P and folds all that can be seen afterwards into one string: outcome, stream
// position, last error, the inner lists and the last value. Event traces go to Lines and adapter
// questions to P.Log, so the caller compares three things.
String ReviewTargetFormsRun(TReviewTargetFormsProgram& P, const String& Source, TListenTo Listen,
                            std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The scripts free and change the host's objects, and P is used for more than one run. Without
  // fresh objects the second run would start from what the first one left.
  P.Host.Renew();
  P.Log.clear();
  // At ltNothing no statement handler is set at all, so that level runs the program without a hook
  // and not with an idle one.
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // This handler is set at every level, because LastSeen and, without an own adapter, the host's
  // names are answered in it. The level decides just whether the question is written to Lines.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, Listen](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Written before any answer is given, so the trace shows the question even when nobody
        // answers it.
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                          IntToStr(E.PosBeg()));
        // What the last value holds while the host is asked.
        if (SameText(Name, "LastSeen")) {
          // The angle brackets make an empty last value visible as "<>", and they add two to the
          // length that a script measures with Length(LastSeen).
          V = "<" + ReviewTargetFormsShown(P.Value()) + ">";
          Done = true;
        }
        // Done is raised just for a name the host knows. For any other name it keeps the value it
        // came with, so a name such as NoSuchRoutine is left to the interpreter.
        if (!P.Own && P.Host.Answer(Name, V)) Done = true;
      }));
  // This handler records and nothing more. It leaves its last parameter unnamed and untouched, so
  // it does not claim to have done the store itself.
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&, Listen](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + ReviewTargetFormsShown(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
      }));
  // The source is set again on each run, also when the program already holds the same text, so the
  // second pass covers a source set anew in a program that has run before.
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // Where the stream stands after the run is part of the comparison: two runs with the same result
  // but a different end position count as different.
  Out += " stream@" + IntToStr(E.GetCurPos());
  // The handlers hold references to Lines and to locals of this call, while the program lives on
  // for another run. They are taken off here so that none of them outlives what it refers to.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  // This part is left out when the program holds no error. Code, position, line and message are
  // all compared, so an error with the right text at the wrong place still shows up.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The pointer test matters after ItemGone, which deletes Inner0 and nulls it. Showing the lists'
  // contents reveals stores that took place before a script raised, which the outcome alone would
  // hide.
  if (P.Host.Inner0) Out += " inner0 " + P.Host.Inner0->GetCommaText();
  if (P.Host.Inner1) Out += " inner1 " + P.Host.Inner1->GetCommaText();
  return Out + " value " + ReviewTargetFormsShown(P.Value());
}

// Put in front of each case's source. RtpNote and RtpNoteS return their argument and append it to
// Trace, so the number and order of calls can be read from the result. RtpNextK returns 1 but
// moves K, which exposes a place whose index is worked out too late or twice. The Drop and Grow
// routines resize an array in the middle of a statement. Error positions count this text too.
const char* const ReviewTargetFormsDecls =
    "unit X;\n"
    "type\n  TRvPoint = record\n    X, Y: Integer;\n  end;\n"
    "type\n  TRvRec = record\n    P: TRvPoint;\n    T: string;\n    V: Variant;\n  end;\n"
    "type\n  TRvOuter = record\n    R: TRvRec;\n  end;\n"
    "var\n  Trace: string;\n  RA: array[0..2] of TRvRec;\n  OA: array[0..1] of TRvOuter;\n"
    "  DR: array of TRvRec;\n  SA: array[0..2] of string;\n  DS: array of string;\n"
    "  IA: array[0..3] of Integer;\n  DA: array of Integer;\n  K: Integer;\n"
    "function RtpNextK: Integer;\nbegin\n  K := K + 1;\n  Trace := Trace + 'k';\n  Result := 1;\nend;\n"
    "function RtpNote(n: Int64): Int64;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function RtpNoteS(const s: string): string;\nbegin\n  Trace := Trace + s + ',';\n  Result := s;\nend;\n"
    "function RtpDropDS: Integer;\nbegin\n  SetLength(DS, 0);\n  Trace := Trace + 'd';\n  Result := 2;\nend;\n"
    "function RtpDropDR(n: Integer): Integer;\nbegin\n  SetLength(DR, 0);\n  Trace := Trace + 'r';\n"
    "  Result := n;\nend;\n"
    "function RtpGrowDR(n: Integer): Integer;\nbegin\n  SetLength(DR, n + 1);\n  Result := n;\nend;\n"
    "function RtpDropDA: Integer;\nbegin\n  SetLength(DA, 0);\n  Result := 1;\nend;\n";

// Each case run plainly (the host answering through the name events) and
// with the adapter answering the host's names itself.
void ReviewTargetFormsCases(std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    // The declarations open a unit, so the closing "end." is added here and a case ends with its
    // last routine.
    const String Source = String(ReviewTargetFormsDecls) + C.Source + "\nend.";
    // Two kinds of adapter, three ways of listening and two passes make 12 compared pairs, or 24
    // runs, for each case.
    for (const bool Own : {false, true}) {
      for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
        // Both programs are made outside the pass loop, so the second pass meets whatever the
        // first one left in them. Scripts append to Trace without clearing it and the same Want is
        // checked in both passes, so the cases rely on script variables starting afresh on each
        // run.
        TReviewTargetFormsProgram Run(false, Own), Read(true, Own);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          std::vector<String> A, B;
          // The counter is read right before and right after the compiled program's run. The
          // token-read program must run after the second reading, or its own statements would be
          // counted in Reads.
          const std::uint64_t Before = KxTokenReadStatements();
          const String Got = ReviewTargetFormsRun(Run, Source, Listen, A);
          const std::uint64_t Reads = KxTokenReadStatements() - Before;
          // The token reader's result serves as the reference: the other run is compared with it,
          // and the expected text is checked against it.
          const String Want = ReviewTargetFormsRun(Read, Source, Listen, B);
          const String Where = String(C.Name) + (Own ? ", own adapter" : "") + ", listening " +
                               IntToStr(Integer(Listen)) + ", run " + IntToStr(Pass);
          EXPECT_EQ(Got, Want) << Where;
          EXPECT_EQ(A, B) << Where;
          // Without an own adapter both logs are empty and this holds trivially.
          EXPECT_EQ(Run.Log, Read.Log) << Where;
          // Just the beginning is compared, since the position, the stream and the last value
          // follow it. An empty Want matches any outcome, so such a case asks merely that the two
          // ways agree. Checking one side is enough, because Got was compared with Want above.
          EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << Where << ": " << Want;
          // The first pass, cases not marked compiled and programs with an own adapter are exempt
          // from the count; their results are still compared.
          if (Pass == 2 && C.Compiled && !Own) {
            EXPECT_EQ(Reads, 0u) << Where << "\n" << KxTokenReadKinds();
          }
        }
      }
    }
  }
}

}  // namespace

// The fixture keeps no state of its own. Programs are created inside ReviewTargetFormsCases, after
// SetUp has done its registrations.
class ReviewTargetFormsProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// The target's index runs before the right side. In the case whose index runs the same form,
// RtpInner(1) sets list 1 to y1 and picks list 0, then RtpInner(2) on the right sets list 1 to y2
// and reads the still empty list 0. List 0 becomes x, which gives "xy2x,"; the other order would
// leave y1.
TEST_F(ReviewTargetFormsProbe, HostNamesWithAnIndexAsOwners) {
  // The statement that runs itself again unwinds from the inside: RtpAgain(3) sets list 1 to 01,
  // then list 0 to 12, then list 1 to 23. The expected text stops at 12 because a string list's
  // Text ends each line with a line break.
  ReviewTargetFormsCases({
      {"a Unicode text stored and read back",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  Data.Objects[i].Text := 'äö€' + RtpNoteS('ü');\n"
       "  Result := Data.Objects[0].Strings[0] + Trace;\nend;",
       "= äö€üü,", true},
      {"an index past 32 bits",
       "function main: string;\nbegin\n  Data.Objects[RtpNote(5000000000)].Text := 'p';\n  Result := 'reached';\nend;",
       "", true},
      {"a negative index",
       "function main: string;\nbegin\n  Data.Objects[-1].Text := RtpNoteS('p');\n  Result := 'reached';\nend;", "",
       true},
      {"the owner freed by the right side",
       "function main: string;\nbegin\n  Data.Objects[0].Text := ItemGone;\n  Result := 'reached';\nend;", "",
       true},
      {"the owner freed by a script call on the right",
       "function Gone: string;\nbegin\n  TButton(Data.Objects[2]).Free;\n  ButtonFreed;\n  Result := 'x';\nend;\n"
       "function main: string;\nbegin\n  Data.Objects[2].Caption := Gone;\n  Result := 'reached';\nend;",
       "", false},
      {"an event bound to nil, then to a routine through an index that calls",
       "procedure RtpClicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c';\nend;\n"
       "function main: string;\nbegin\n  Data.Objects[2].OnClick := nil;\n"
       "  Data.Objects[RtpNote(2)].OnClick := RtpClicked;\n  TButton(Data.Objects[2]).Click;\n  Result := Trace;\nend;",
       "= 2,c", true},
      {"an event given a routine of another shape, then fired",
       "function main: string;\nbegin\n  Data.Objects[RtpNote(2)].OnClick := RtpNextK;\n  TButton(Data.Objects[2]).Click;\n"
       "  Result := Trace + IntToStr(K);\nend;",
       "", true},
      {"an event given a name no routine has",
       "function main: string;\nbegin\n  Data.Objects[2].OnClick := NoSuchRoutine;\n  Result := 'reached';\nend;",
       "", true},
      {"an event of an owner that is a list",
       "procedure RtpClicked2(Sender: TObject);\nbegin\nend;\n"
       "function main: string;\nbegin\n  Data.Objects[0].OnClick := RtpClicked2;\n  Result := 'reached';\nend;",
       "", true},
      {"a nested object of the owner, a Unicode text",
       "function main: string;\nbegin\n  Data.Objects[RtpNote(2)].Font.Name := RtpNoteS('Ü');\n"
       "  Result := TButton(Data.Objects[2]).Font.Name + Trace;\nend;",
       "= Ü2,Ü,", true},
      {"an index that raises inside a try",
       "function main: string;\nvar z: Integer;\nbegin\n  z := 0;\n  try\n    Data.Objects[1 div z].Text := RtpNoteS('p');\n"
       "  except\n    Result := 'e';\n  end;\n  Result := Result + Trace;\nend;",
       "= e", true},
      {"a right side that raises inside a try, then the target again",
       "function main: string;\nvar z: Integer;\nbegin\n  z := 0;\n  try\n    Data.Objects[0].Text := IntToStr(1 div z);\n"
       "  except\n    Data.Objects[0].Text := 'after';\n  end;\n  Result := Data.Objects[0].Text;\nend;",
       "= after", true},
      {"nil given to a member that is no event",
       "function main: string;\nbegin\n  Data.Objects[2].Caption := nil;\n  Result := 'reached';\nend;", "", true},
      {"the statement run again by its own right side",
       "function RtpAgain(n: Integer): string;\nbegin\n  if n > 0 then Data.Objects[n mod 2].Text := RtpAgain(n - 1) + IntToStr(n);\n"
       "  Result := IntToStr(n);\nend;\n"
       "function main: string;\nbegin\n  RtpAgain(3);\n  Result := Data.Objects[0].Text + '/' + Data.Objects[1].Text;\nend;",
       "= 12", true},
      {"a local list as the owner, the host's list on the right",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.AddObject('x', TStringList.Create);\n"
       "  L.Objects[RtpNote(0)].Text := Data.Objects[1].Text;\n  Result := TStringList(L.Objects[0]).Strings[0] + Trace;\n"
       "  L.Objects[0].Free;\n  L.Free;\nend;",
       "= m10,", true},
      {"recursion in the right side past the nesting allowed",
       "function RtpDeepH(n: Integer): string;\nbegin\n  if n > 0 then Data.Objects[0].Text := RtpDeepH(n - 1);\n"
       "  Result := 'x';\nend;\n"
       "function main: string;\nbegin\n  Result := RtpDeepH(3000);\nend;",
       "", true},
      {"an indexed member of an empty inner list",
       "function main: string;\nbegin\n  Data.Objects[0].Strings[RtpNote(0)] := RtpNoteS('x');\n  Result := 'reached';\nend;",
       "EStringListError", true},
      {"an indexed member's index past 32 bits",
       "function main: string;\nbegin\n  Data.Objects[1].Strings[RtpNote(5000000000)] := RtpNoteS('x');\n"
       "  Result := 'reached';\nend;",
       "", true},
      {"the index runs the same form of statement",
       "function RtpInner(n: Integer): Integer;\nbegin\n  Data.Objects[1].Text := 'y' + IntToStr(n);\n  Result := 0;\nend;\n"
       "function main: string;\nbegin\n  Data.Objects[RtpInner(1)].Text := RtpNoteS('x') + Data.Objects[RtpInner(2)].Text;\n"
       "  Result := Data.Objects[0].Strings[0] + Data.Objects[1].Strings[0] + Trace;\nend;",
       "= xy2x,", true},
      {"a target in a loop whose right side reads the same list",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 downto 0 do\n"
       "    Data.Objects[i].Text := Data.Objects[1].Text + IntToStr(RtpNote(i));\n"
       "  Result := Data.Objects[0].Text + Trace;\nend;",
       "", true},
  });
}

// Each nested run must keep its own element. RtpAgainN(4) notes the indexes 1, 0, 2, 1 on the way
// in; on the way out it stores 1 in RA[1], 3 in RA[2], 5 in RA[0] and 7 in RA[1] again. The fields
// read 5, 7 and 3, followed by the trace: "5731,0,2,1,".
TEST_F(ReviewTargetFormsProbe, NestedFieldsBehindAnIndexThatCalls) {
  // The range has to be checked after the index has run: RtpGrowDR(3) makes DR four long and
  // returns 3, so DR[3] exists and the result is 45. The index 4294967297 is 2^32 + 1, which a cut
  // to 32 bits would turn into the valid index 1. Several cases put an object or a number where a
  // record is declared, so the declared type alone does not tell what a field holds.
  ReviewTargetFormsCases({
      {"three levels down, a Unicode text",
       "function main: string;\nbegin\n  OA[RtpNote(1)].R.P.Y := 7;\n  OA[RtpNote(0)].R.T := 'ß' + RtpNoteS('ç');\n"
       "  Result := IntToStr(OA[1].R.P.Y) + OA[0].R.T + Trace;\nend;",
       "= 7ßç1,0,ç,", true},
      {"the statement run again by its own right side",
       "function RtpAgainN(n: Integer): Integer;\nbegin\n  if n > 0 then RA[RtpNote(n mod 3)].P.X := RtpAgainN(n - 1) + n;\n"
       "  Result := n;\nend;\n"
       "function main: string;\nbegin\n  RtpAgainN(4);\n"
       "  Result := IntToStr(RA[0].P.X) + IntToStr(RA[1].P.X) + IntToStr(RA[2].P.X) + Trace;\nend;",
       "= 5731,0,2,1,", true},
      {"a Variant field holding a record in the first element only",
       "function main: string;\nvar q: TRvPoint;\nbegin\n  q.X := 1;\n  RA[0].V := q;\n  RA[RtpNote(0)].V.X := 4;\n"
       "  RA[RtpNote(1)].V.X := 5;\n  Result := 'reached';\nend;",
       "", true},
      {"a Variant field holding a number in a later element",
       "function main: string;\nvar q: TRvPoint;\nbegin\n  RA[0].V := q;\n  RA[1].V := 7;\n  RA[RtpNote(1)].V.X := 5;\n"
       "  Result := 'reached';\nend;",
       "", true},
      {"a Variant field holding an object in a later element",
       "function main: string;\nvar q: TRvPoint;\nbegin\n  RA[0].V := q;\n  RA[1].V := Data.Objects[1];\n"
       "  RA[RtpNote(1)].V.Text := RtpNoteS('w');\n  Result := Data.Objects[1].Strings[0] + Trace;\nend;",
       "", true},
      {"a number stored into a field declared as a record",
       "function main: string;\nbegin\n  RA[1].P := 5;\n  RA[RtpNote(1)].P.X := 5;\n  Result := 'reached';\nend;",
       "", true},
      {"a number stored into an element of an array of records",
       "function main: string;\nbegin\n  RA[1] := 5;\n  RA[RtpNote(1)].P.X := 5;\n  Result := 'reached';\nend;",
       "", true},
      {"an object stored into a field declared as a record",
       "function main: string;\nbegin\n  RA[1].P := Data.Objects[1];\n  RA[RtpNote(1)].P.Text := RtpNoteS('w');\n"
       "  Result := Data.Objects[1].Strings[0] + Trace;\nend;",
       "= w1,w,", true},
      {"an object stored into an element of an array of records",
       "function main: string;\nbegin\n  RA[2] := Data.Objects[0];\n  RA[RtpNote(2)].Text := RtpNoteS('v');\n"
       "  Result := Data.Objects[0].Strings[0] + Trace;\nend;",
       "", true},
      {"a later element holding a record of another type",
       "function main: string;\nbegin\n  RA[1] := OA[0];\n  RA[RtpNote(1)].P.X := 5;\n  Result := 'reached';\nend;",
       "", true},
      {"a Variant field holding a record in a later element only",
       "function main: string;\nvar q: TRvPoint;\nbegin\n  q.X := 1;\n  RA[1].V := q;\n  RA[RtpNote(1)].V.X := 5;\n"
       "  Result := IntToStr(RA[1].V.X);\nend;",
       "", true},
      {"recursion in the index past the nesting allowed",
       "function RtpDeepN(n: Integer): Integer;\nbegin\n  Result := 0;\n  if n > 0 then RA[RtpDeepN(n - 1)].P.X := n;\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(RtpDeepN(3000));\nend;",
       "", true},
      {"recursion in the index past the nesting allowed, a field of the element",
       "function RtpDeepF(n: Integer): Integer;\nbegin\n  Result := 0;\n  if n > 0 then RA[RtpDeepF(n - 1)].T := 'a';\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(RtpDeepF(3000));\nend;",
       "", true},
      {"the last value while the right side runs",
       "function main: string;\nbegin\n  RA[RtpNote(1)].T := LastSeen;\n  RA[RtpNote(2)].P.X := Length(LastSeen);\n"
       "  Data.Objects[RtpNote(0)].Text := LastSeen;\n  SA[0] := 'abc';\n  K := 0;\n  Insert(LastSeen, SA[K], RtpNextK);\n"
       "  Result := RA[1].T + IntToStr(RA[2].P.X) + Data.Objects[0].Strings[0] + SA[0];\nend;",
       "", true},
      {"a dynamic array the index grows",
       "function main: string;\nbegin\n  SetLength(DR, 1);\n  DR[RtpGrowDR(3)].P.X := 5;\n"
       "  Result := IntToStr(Length(DR)) + IntToStr(DR[3].P.X);\nend;",
       "= 45", true},
      {"a dynamic array the index empties",
       "function main: string;\nbegin\n  SetLength(DR, 2);\n  DR[RtpDropDR(1)].P.X := 5;\n  Result := 'reached';\nend;",
       "", true},
      {"a dynamic array the right side empties",
       "function main: string;\nbegin\n  SetLength(DR, 2);\n  DR[RtpNote(1)].P.X := RtpDropDR(4);\n"
       "  Result := IntToStr(Length(DR)) + Trace;\nend;",
       "", true},
      {"an empty dynamic array",
       "function main: string;\nbegin\n  DR[RtpNote(0)].P.X := 5;\n  Result := 'reached';\nend;", "", true},
      {"an index past 32 bits",
       "function main: string;\nbegin\n  RA[RtpNote(4294967297)].P.X := 5;\n  Result := 'reached';\nend;", "", true},
      {"a value past the field's range",
       "function main: string;\nbegin\n  RA[RtpNote(1)].P.X := RtpNote(5000000000);\n"
       "  Result := IntToStr(RA[1].P.X);\nend;",
       "", true},
      {"a Variant field holding no record",
       "function main: string;\nbegin\n  RA[RtpNote(1)].V.X := 5;\n  Result := 'reached';\nend;", "", true},
  });
}

// A place is fixed before the arguments after it run. In the two-dimensional case K is 0 when
// S2[K, 1] is taken; the two calls of RtpNextK then move K to 2 while giving position 1 and count
// 2. 'abcd' loses two characters in S2[0, 1], and the result is "cd2". Read late, the index would
// be 2, outside 0..1.
TEST_F(ReviewTargetFormsProbe, PlacesBesideArgumentsThatCall) {
  // In Delete(SA[K], RtpNextK, Length(SA[K]) - 2) the same words name two places: the first SA[K]
  // is taken with K at 0, the second after RtpNextK has made it 1. Treating them as one place
  // would change the count.
  ReviewTargetFormsCases({
      {"a Unicode text cut, the count calling",
       "function main: string;\nbegin\n  SA[0] := 'äöü';\n  K := 0;\n  Delete(SA[K], RtpNextK, RtpNextK + 1);\n"
       "  Result := SA[0] + IntToStr(K);\nend;",
       "", true},
      {"the statement run again by a later argument",
       "function RtpAgainP(n: Integer): Integer;\nbegin\n  if n > 0 then Delete(SA[n mod 3], RtpNextK, RtpAgainP(n - 1));\n"
       "  Result := 1;\nend;\n"
       "function main: string;\nbegin\n  SA[0] := 'abcdef';\n  SA[1] := 'ghijk';\n  SA[2] := 'lmnop';\n  RtpAgainP(4);\n"
       "  Result := SA[0] + '/' + SA[1] + '/' + SA[2] + IntToStr(K);\nend;",
       "", true},
      {"recursion in a later argument past the nesting allowed",
       "function RtpDeepP(n: Integer): Integer;\nbegin\n  Result := 1;\n  if n > 0 then Delete(SA[K], 1, RtpDeepP(n - 1));\nend;\n"
       "function main: string;\nbegin\n  SA[0] := 'abc';\n  Result := IntToStr(RtpDeepP(3000));\nend;",
       "", true},
      {"a character of a Unicode text, the count calling",
       "function main: string;\nvar t: string;\nbegin\n  t := 'äbc';\n  K := 1;\n  Delete(t[K], RtpNextK, RtpNextK);\n"
       "  Result := t + IntToStr(K);\nend;",
       "", true},
      {"an element of an empty dynamic array",
       "function main: string;\nbegin\n  K := 0;\n  Delete(DS[K], RtpNextK, RtpNextK);\n  Result := 'reached';\nend;", "",
       true},
      {"a count past 32 bits",
       "function main: string;\nbegin\n  SA[0] := 'abcdef';\n  K := 0;\n  Delete(SA[K], RtpNextK, RtpNote(5000000000));\n"
       "  Result := SA[0] + '|';\nend;",
       "", true},
      {"a negative position",
       "function main: string;\nbegin\n  SA[0] := 'abcdef';\n  K := 0;\n  Delete(SA[K], RtpNote(-3), RtpNextK + 1);\n"
       "  Result := SA[0] + '|' + IntToStr(K);\nend;",
       "", true},
      {"a field of an element whose index a later argument moves",
       "function main: string;\nbegin\n  RA[0].T := 'abc';\n  RA[1].T := 'xyz';\n  K := 0;\n"
       "  Insert('q', RA[K].T, RtpNextK + 1);\n  Result := RA[0].T + RA[1].T + IntToStr(K);\nend;",
       "", true},
      {"a script routine emptying the array its var parameter is an element of",
       "procedure RtpCutDrop(var s: string);\nbegin\n  SetLength(DS, 0);\n  s := 'x';\nend;\n"
       "function main: string;\nbegin\n  SetLength(DS, 2);\n  RtpCutDrop(DS[1]);\n  Result := 'reached';\nend;",
       "", true},
      {"an element of a two-dimensional array",
       "function main: string;\nvar S2: array[0..1, 0..1] of string;\nbegin\n  S2[0, 1] := 'abcd';\n  K := 0;\n"
       "  Delete(S2[K, 1], RtpNextK, RtpNextK + 1);\n  Result := S2[0, 1] + S2[1, 1] + IntToStr(K);\nend;",
       "= cd2", false},
      {"a script routine's var parameter beside a call",
       "procedure RtpCut(var s: string; n: Integer);\nbegin\n  Delete(s, 1, n);\nend;\n"
       "function main: string;\nbegin\n  SA[0] := 'abcdef';\n  K := 0;\n  RtpCut(SA[K], RtpNextK + 1);\n"
       "  Result := SA[0] + SA[1] + IntToStr(K);\nend;",
       "", false},
      {"the count read from the same place",
       "function main: string;\nbegin\n  SA[0] := 'abcdef';\n  K := 0;\n  Delete(SA[K], RtpNextK, Length(SA[K]) - 2);\n"
       "  Result := SA[0] + '|' + SA[1] + IntToStr(K);\nend;",
       "", true},
  });
}

// A set becomes a number with one bit for each element. Data.Count is 3, RtpNote(1) gives 1 and
// the button's Tag is 0, so the value is 8 + 2 + 1 = 11, and with the trace "1," the result is
// "111,". Element 40 raises, as the case that compares sets in a condition expects.
TEST_F(ReviewTargetFormsProbe, SetElementsThatCallOrAreIndexed) {
  // Elements are evaluated from left to right, each seeing what the earlier ones did. With x at 2,
  // RtpBumped(x) returns 0 and leaves x at 3, so the next elements are 3 and IA[3], which is 0.
  // The set is 1 + 8 = 9, and with x behind it the result is "93". After an element raises, the
  // next set starts clean: [2, 0] gives 5 with no bit left from the failed one.
  ReviewTargetFormsCases({
      {"elements at and past the set's bounds",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [RtpNote(0), RtpNote(31)];\n"
       "  Result := IntToStr(s);\n  s := [RtpNote(-1)];\n  Result := 'reached';\nend;",
       "", true},
      {"an element past 32 bits",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [RtpNote(4294967297)];\n  Result := 'reached';\nend;",
       "", true},
      {"a character of a Unicode text as an element",
       "function main: string;\nvar s: Variant; t: string;\nbegin\n  t := 'ä';\n  s := [Ord(t[1]) mod 32, RtpNote(1)];\n"
       "  Result := IntToStr(s) + Trace;\nend;",
       "", true},
      {"a character as an element",
       "function main: string;\nvar s: Variant; t: string;\nbegin\n  t := 'ab';\n  s := [t[1]];\n  Result := 'reached';\nend;",
       "", true},
      {"an element of an array an element before empties",
       "function main: string;\nvar s: Variant;\nbegin\n  SetLength(DA, 2);\n  DA[1] := 3;\n  s := [RtpDropDA, DA[1]];\n"
       "  Result := 'reached';\nend;",
       "", true},
      {"an element of an empty array",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [DA[0], RtpNote(1)];\n  Result := 'reached';\nend;", "",
       true},
      {"an element read through the host",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [Data.Count, RtpNote(1), TButton(Data.Objects[2]).Tag];\n"
       "  Result := IntToStr(s) + Trace;\nend;",
       "= 111,", true},
      {"an element the right side's host name frees",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [Data.Objects[0].Count, Length(ItemGone)];\n"
       "  Result := IntToStr(s);\nend;",
       "", true},
      {"an element after a call that changes it through a var parameter",
       "procedure RtpBump(var n: Integer);\nbegin\n  n := n + 1;\nend;\n"
       "function RtpBumped(var n: Integer): Integer;\nbegin\n  RtpBump(n);\n  Result := 0;\nend;\n"
       "function main: string;\nvar x: Integer; s: Variant;\nbegin\n  x := 2;\n  s := [RtpBumped(x), x, IA[x]];\n"
       "  Result := IntToStr(s) + IntToStr(x);\nend;",
       "= 93", true},
      {"a range whose bounds call",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [RtpNote(1)..RtpNote(3)];\n  Result := 'reached';\nend;",
       "", false},
      {"an element that raises inside a try",
       "function main: string;\nvar s: Variant;\nbegin\n  try\n    s := [RtpNote(1), IA[RtpNote(9)]];\n  except\n"
       "    Result := 'e';\n  end;\n  s := [RtpNote(2), IA[0]];\n  Result := Result + IntToStr(s) + Trace;\nend;",
       "= e51,9,2,", true},
      {"a set given to a host routine",
       "function main: string;\nbegin\n  Result := IntToStr([RtpNote(1), IA[1]]) + Trace;\nend;", "error 53", true},
      {"the element (RtpNote(2))",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [(RtpNote(2))];\n  Result := VarToStr(s) + Trace;\nend;", "",
       true},
      {"the element 'a'",
       "function main: string;\nvar s: Variant;\nbegin\n  s := ['a'];\n  Result := VarToStr(s) + Trace;\nend;", "",
       true},
      {"the element RtpNote(1) + 1",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [RtpNote(1) + 1];\n  Result := VarToStr(s) + Trace;\nend;", "",
       true},
      {"the element nil",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [nil];\n  Result := VarToStr(s) + Trace;\nend;", "",
       true},
      {"the element RtpNote(2), (3)",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [RtpNote(2), (3)];\n  Result := VarToStr(s) + Trace;\nend;", "",
       true},
      {"the statement run again by an element",
       "function RtpAgainS(n: Integer): Integer;\nvar s: Variant;\nbegin\n  Result := 0;\n"
       "  if n > 0 then begin\n    s := [RtpAgainS(n - 1), IA[n mod 4], n];\n    Result := s;\n  end;\nend;\n"
       "function main: string;\nbegin\n  IA[1] := 5;\n  Result := IntToStr(RtpAgainS(3));\nend;",
       "", true},
      {"recursion in an element past the nesting allowed",
       "function RtpDeepS(n: Integer): Integer;\nvar s: Variant;\nbegin\n  Result := 0;\n"
       "  if n > 0 then s := [RtpDeepS(n - 1), IA[0]];\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(RtpDeepS(3000));\nend;",
       "", true},
      {"a set compared with a number in a condition, an element raising",
       "function main: string;\nbegin\n  if [RtpNote(1)] = 2 then Result := 'y' else Result := 'n';\n"
       "  try\n    if [RtpNote(40)] = 2 then Result := Result + 'y';\n  except\n    Result := Result + 'e';\n  end;\n"
       "  Result := Result + Trace;\nend;",
       "= ye1,40,", true},
      {"sets with calls as a for loop's bound and a case selector",
       "function main: string;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 0 to [RtpNote(2), IA[0]] do n := n + 1;\n"
       "  case [RtpNote(1)] of\n    2: Result := 'two';\n  else\n    Result := 'other';\n  end;\n"
       "  Result := Result + IntToStr(n) + Trace;\nend;",
       "", true},
      {"sets with calls in conditions of loops",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  while [RtpNote(i)] <> [3] do i := i + 1;\n"
       "  repeat\n    i := i - 1;\n  until [RtpNote(i), IA[0]] = [0];\n  Result := IntToStr(i) + Trace;\nend;",
       "", true},
  });
}

// The element a host routine was given is gone when the routine's value
// goes back to it (a later argument emptied the array): the error is the
// token reader's, and so is the last value, the text the routine made.
TEST_F(ReviewTargetFormsProbe, PlaceGoneBeforeTheValueGoesBack) {
  // RtpDropDS empties DS and returns 2, so the call itself has valid arguments: Delete makes
  // 'cdef' of 'abcdef', and Insert makes 'azbc' of 'abc'. What fails is the step after it, since
  // DS[1] no longer exists to take the text. Both expected texts are empty, so the two ways of
  // running are held to each other and not to a fixed message.
  ReviewTargetFormsCases({
      {"the array emptied by a later argument",
       "function main: string;\nbegin\n  SetLength(DS, 2);\n  DS[1] := 'abcdef';\n  Delete(DS[1], 1, RtpDropDS);\n"
       "  Result := IntToStr(Length(DS)) + Trace;\nend;",
       "", true},
      {"Insert into an element of an array a later argument empties",
       "function main: string;\nbegin\n  SetLength(DS, 2);\n  DS[1] := 'abc';\n  Insert('z', DS[1], RtpDropDS);\n"
       "  Result := IntToStr(Length(DS)) + Trace;\nend;",
       "", true},
  });
}

}  // namespace kxtest
