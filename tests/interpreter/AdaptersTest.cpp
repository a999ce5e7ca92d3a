// The framework units' script bindings, called from scripts and checked
// against the platform routines behind them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Contnrs.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "KxInterpreter_Contnrs.h"
#include "KxInterpreter_KxInterpreter.h"
#include "KxInterpreter_SysUtils.h"
#include "KxInterpreter_System.h"
#include "KxInterpreter_Types.h"
#include "KxInterpreter_Windows.h"
#include "KxInterpreter_all.h"
#include "SysUtils.h"

namespace {
using namespace kx;
using kxtest::ErrorOf;

// A program that looks names up in an adapter of the test's own instead of
// the process-wide one, so registrations never leak between tests.
class TAdaptProgram : public TKxInterpreterProgram {
 public:
  // The program only points at the adapter and does not take ownership, as the tests pass a static
  // one and one on the stack. An adapter must therefore outlive its program, which is why a local
  // one is declared first.
  explicit TAdaptProgram(TKxInterpreterAdapter* A) : TKxInterpreterProgram(nullptr) { FSharedAdapter = A; }
  // Sets the source, runs it at once and returns the run's value. The source may be a bare
  // expression or a block that assigns Result. Nothing is caught here, so a script's exception
  // reaches the calling test, which can name its class in EXPECT_THROW.
  Variant Eval(const String& Source) {
    SetSource(Source);
    Run();
    return Value();
  }
  // Leaves the run to ErrorOf and keeps only the numeric code, so the cases do not depend on
  // message wording.
  Integer ErrorCode(const String& Source) {
    SetSource(Source);
    return ErrorOf(*this).Code;
  }
};

// The static local is filled once, on the first call, and is never deleted, so the tests that use
// it share one set of registrations. A test that needs only some units, or adds its own, has to
// build a separate adapter.
TKxInterpreterAdapter* StandardAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    return R;
  }();
  return A;
}

// Expected is a Variant so that one table can mix numbers, strings and Booleans, including values
// computed by calling the C++ routine itself.
struct TAdaptCase {
  const char* Source;
  Variant Expected;
};

// Runs the cases one after another in the same program. A case that raises is reported with its
// source text and the loop goes on, so one broken binding does not hide the results of the rest.
void RunAdaptTable(const std::vector<TAdaptCase>& Cases) {
  TAdaptProgram P(StandardAdapter());
  for (const TAdaptCase& C : Cases) {
    Variant V;
    try {
      V = P.Eval(C.Source);
    } catch (Exception& E) {
      ADD_FAILURE() << C.Source << ": " << E.Message();
      continue;
    }
    // Both sides are compared as text, so the table checks the value and not the Variant's type:
    // an Integer 9 and a Double 9.0 count as equal. A case about the type has to ask for it in the
    // script, as the VarType ones do.
    EXPECT_EQ(VarToStr(V), VarToStr(C.Expected)) << C.Source;
  }
}

TEST(AdapterSystem, RoutinesMatchThePlatform) {
  // Where the expected column calls the C++ routine, the binding only has to agree with it;
  // Round(2.5) thus leaves the rule for halves to the platform. In the Delete case the call
  // shortens s to 'ad' and also returns it, so adding s gives 'adad'. The Move case asks for 100
  // bytes between two Integers and must still just copy the 7.
  RunAdaptTable({
      {"Copy('abc', 2, 10)", Copy("abc", 2, 10)},
      {"Pos('c', 'abc')", Pos("c", "abc")},
      {"UpCase('q')", "Q"},
      {"UpCase('')", ""},
      {"ord('A')", 65},
      {"ord('')", 0},
      {"Chr(66)", "B"},
      {"Abs(-3)", 3},
      {"Abs(-2.5)", 2.5},
      {"Length(1234)", 4},
      {"Round(2.5)", Integer(Round(2.5))},
      {"Trunc(-2.7)", -2},
      {"Sqr(3)", 9.0},
      {"Sqrt(16)", 4.0},
      {"VarToStr(Null)", ""},
      {"VarType(5)", Integer(varInteger)},
      {"var s: String; begin s := 'abcd'; Result := Delete(s, 2, 2) + s; end", "adad"},
      {"var s: String; begin s := 'ad'; Insert('bc', s, 2); Result := s; end", "abcd"},
      {"var s: String; begin s := 'ab'; SetLength(s, 1); Result := s; end", "a"},
      {"var a: array[1..5] of Integer; begin Result := Length(a); end", 5},
      {"var a: array[1..5] of Integer; begin Result := VarType(a) = varArray; end", true},
      {"High(VarArrayCreate([2, 7], varVariant))", 7},
      {"Low(VarArrayCreate([2, 7], varVariant))", 2},
      {"Length(VarArrayCreate([0, 2], 12))", 3},
      {"VarArrayHighBound(VarArrayOf([1, 2, 3]), 1)", 2},
      {"var i, j: Integer; begin i := 7; j := 1; Move(i, j, 100); Result := j; end", 7},
  });
}

TEST(AdapterSystem, Errors) {
  TAdaptProgram P(StandardAdapter());
  // Bounds are given in low and high pairs, so a list with a single number is refused.
  EXPECT_THROW(P.Eval("VarArrayCreate([0], varVariant)"), EQuillException);
  // Two pairs of bounds make a two-dimensional array, for which Length has no single answer and
  // raises.
  EXPECT_THROW(P.Eval("Length(VarArrayCreate([0, 1, 0, 1], varVariant))"), EQuillException);
  // Moving into a string would write into its text pointer.
  EXPECT_THROW(P.Eval("var s: String; i: Integer; begin Move(i, s, 8); end"), EInvalidOp);
  // Copy takes three arguments; a fourth gives 181, while too few give 182, as the last case of
  // the optional units' test shows.
  EXPECT_EQ(P.ErrorCode("Copy('abc', 1, 2, 3)"), 181);
  // The array holds indexes 0 and 1, so deleting at 5 is an error instead of a call that does
  // nothing.
  EXPECT_EQ(P.ErrorCode("var a: array[0..1] of Integer; begin DeleteFromArray(a, 5); end"), 171);
}

TEST(AdapterSysUtils, RoutinesMatchThePlatform) {
  // The routines that deal in character pointers work on strings here. StrScan and StrPos return
  // the rest of the text from the match on, and an empty string stands for no match. StrLCopy and
  // StrLFmt return the text they build, cut to the given length. In the ByteToCharLen case the
  // first three bytes are 'h' and the two-byte 'é', which makes 2 characters.
  RunAdaptTable({
      {"UpperCase('abc')", UpperCase("abc")},
      {"CompareText('a', 'B')", CompareText("a", "B")},
      {"Trim('  x  ')", "x"},
      {"QuotedStr('it''s')", QuotedStr("it's")},
      {"IntToHex(255, 4)", IntToHex(255, 4)},
      {"StrToIntDef('x', 7)", 7},
      {"Format('%d-%s', [7, 'a'])", "7-a"},
      {"var s: String; begin FmtStr(s, '%s!', ['hi']); Result := s; end", "hi!"},
      {"StrScan('a.b.c', '.')", ".b.c"},
      {"StrScan('abc', '.')", ""},
      {"StrRScan('a.b.c', '.')", ".c"},
      {"StrPos('hello', 'll')", "llo"},
      {"StrEnd('abc')", ""},
      {"StrLCopy('', 'abcdef', 3)", "abc"},
      {"StrLCopy('', 'ab', 100)", "ab"},
      {"StrCat('ab', 'cd')", "abcd"},
      {"StrUpper('abc')", "ABC"},
      {"StrLFmt('', 3, '%d', [12345])", "123"},
      {"ExtractFileExt('/a/b.txt')", ExtractFileExt("/a/b.txt")},
      {"ChangeFileExt('a.pas', '.dfm')", "a.dfm"},
      {"FormatFloat('0.00', 1.5)", FormatFloat("0.00", 1.5)},
      {"DateToStr(EncodeDate(2001, 1, 1))", DateToStr(EncodeDate(2001, 1, 1))},
      {"DayOfWeek(EncodeDate(2001, 1, 1))", DayOfWeek(EncodeDate(2001, 1, 1))},
      {"IsLeapYear(2000)", true},
      {"var y, m, d: Integer; begin DecodeDate(EncodeDate(2001, 1, 1), y, m, d); "
       "Result := IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d); end",
       "2001-1-1"},
      {"AdjustLineBreaks('a' + #10 + 'b')", String("a\r\nb")},
      {"var s: String; begin s := '''x''rest'; Result := AnsiExtractQuotedStr(s, '''') + '|' + s; end",
       "x|rest"},
      {"ByteToCharLen('h\xC3\xA9llo', 3)", 2},
  });
}

TEST(AdapterSysUtils, ExceptionsReachScriptHandlers) {
  TAdaptProgram P(StandardAdapter());
  // The exception is raised by the platform's StrToInt and caught by a script's on clause. Its
  // wording belongs to the platform, so the test asks only that the message is not empty.
  EXPECT_EQ(P.Eval("begin try StrToInt('x'); except on E: EConvertError do Result := E.Message; end; end")
                .AsString()
                .empty(),
            false);
  EXPECT_EQ(P.Eval("begin try raise Exception.Create('boom'); except on E: Exception do Result := E.Message; end; end")
                .AsString(),
            "boom");
  // EConvertError is also an Exception, so both clauses fit; the first one that matches must win,
  // which gives 'c' + 'x'.
  EXPECT_EQ(P.Eval("begin try raise EConvertError.Create('x'); except on E: EConvertError do Result := 'c' + "
                   "E.Message; on E: Exception do Result := 'e'; end; end")
                .AsString(),
            "cx");
  EXPECT_EQ(P.ErrorCode("Exception.CreateFmt('x', [1])"), 2);
}

TEST(AdapterSysUtils, FilesAndSearch) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  fs::path Dir = fs::temp_directory_path() / ("kxadapt" + std::to_string(getpid()));
  fs::create_directories(Dir);
  // Ends with a slash because the scripts append file names and the search mask directly to it.
  String D = Dir.string() + "/";
  TAdaptProgram P(StandardAdapter());
  // FileWrite writes at most the buffer's bytes; FileRead returns what it read.
  P.Eval("var h: Integer; begin h := FileCreate('" + D + "a.txt'); FileWrite(h, 'abc', 1000); FileClose(h); end");
  EXPECT_EQ(FileSizeByName(D + "a.txt"), 3);
  // The script's s starts out empty and 10 bytes are asked for; afterwards it must hold exactly
  // the 3 that the file has, with no padding.
  EXPECT_EQ(P.Eval("var h: Integer; s: String; begin h := FileOpen('" + D +
                   "a.txt', fmOpenRead); FileRead(h, s, 10); FileClose(h); Result := s; end")
                .AsString(),
            "abc");
  // A second match makes the search below go through FindNext as well as FindFirst.
  P.Eval("var h: Integer; begin h := FileCreate('" + D + "b.txt'); FileClose(h); end");
  // The directory is spliced in between two raw literals, inside the script's quotes, to form the
  // mask. The record r carries the search from FindFirst to FindNext, and FindClose runs only when
  // FindFirst succeeded.
  String Names = P.Eval(R"(
    var r: TSearchRec; s: String;
    begin
      if FindFirst(')" + D + R"(*.txt', faAnyFile, r) = 0 then
      begin
        repeat s := s + r.Name + ';'; until FindNext(r) <> 0;
        FindClose(r);
      end;
      Result := s;
    end)").AsString();
  // Directory order is not fixed, so each name is looked for by itself instead of comparing the
  // whole list.
  EXPECT_NE(Names.find("a.txt;"), String::npos);
  EXPECT_NE(Names.find("b.txt;"), String::npos);
  fs::remove_all(Dir);
}

TEST(AdapterClasses, ListsStreamsAndComponents) {
  // Setting CommaText replaces the earlier 'k=v'. In the sorted list Find('b') fails, giving 0,
  // and sets i to 1, the place where 'b' would go between 'a' and 'c'; L[0] is 'a', hence "01a".
  // Raising the TList's Count to 5 fills it with nil and Pack removes every nil, so the result is
  // 5 * 10 + 0. The component case adds Tag 4 to one owned component.
  RunAdaptTable({
      {"var L: TStringList; begin L := TStringList.Create; L.Add('k=v'); L.CommaText := 'a=1,b=2'; "
       "Result := L.Values['b'] + L.Text; L.Free; end",
       String("2a=1\nb=2\n")},
      {"var L: TStringList; i: Integer; begin L := TStringList.Create; L.Sorted := True; L.Add('c'); "
       "L.Add('a'); Result := IntToStr(Ord(L.Find('b', i))) + IntToStr(i) + L[0]; L.Free; end",
       "01a"},
      {"var S: TStringStream; b: String; begin S := TStringStream.Create('abcdef'); S.ReadBuffer(b, 3); "
       "Result := b + IntToStr(S.Position); S.Free; end",
       "abc3"},
      {"var S: TStringStream; b: String; begin S := TStringStream.Create('ab'); Result := S.Read(b, 100); "
       "S.Free; end",
       2},
      {"var S: TMemoryStream; begin S := TMemoryStream.Create; S.Write('xyz', 100); Result := S.Size; "
       "S.Free; end",
       3},
      {"var L: TList; begin L := TList.Create; L.Add(nil); L.Add(nil); L.Count := 5; Result := L.Count; "
       "L.Pack; Result := Result * 10 + L.Count; L.Free; end",
       50},
      {"var C, D: TComponent; begin C := TComponent.Create(nil); D := TComponent.Create(C); D.Name := 'Kid'; "
       "D.Tag := 4; Result := C.FindComponent('Kid').Tag + C.ComponentCount; C.Free; end",
       5},
  });
}

TEST(AdapterClasses, Errors) {
  TAdaptProgram P(StandardAdapter());
  // The Duplicates setting matters only in a sorted list, so Sorted is set first; the second 'a'
  // is then an error. The finally part frees the list while the exception passes through.
  EXPECT_THROW(P.Eval("var L: TStringList; begin L := TStringList.Create; try L.Sorted := True; "
                      "L.Duplicates := 2; L.Add('a'); L.Add('a'); finally L.Free; end; end"),
               EStringListError);
  // ReadBuffer must deliver every byte asked for, so 3 from a 2-byte stream raises, where Read
  // would return 2.
  EXPECT_THROW(P.Eval("var S: TStringStream; b: String; begin S := TStringStream.Create('ab'); "
                      "try S.ReadBuffer(b, 3); finally S.Free; end; end"),
               EReadError);
  EXPECT_EQ(P.ErrorCode("var L: TList; begin L := TList.Create; try L.Sort(nil); finally L.Free; end; end"), 2);
  // An object of the wrong class where a component is expected.
  EXPECT_THROW(P.Eval("var L: TStringList; C: TComponent; begin L := TStringList.Create; "
                      "try C := TComponent.Create(L); finally L.Free; end; end"),
               EInvalidCast);
}

TEST(AdapterMembers, GiveRealValues) {
  // The resource ids are built from the base constant and pasted into the scripts as numbers, so
  // the cases hold if the base moves.
  const String Res1 = IntToStr(KxInterpreterResBase + 1);
  const String Res104 = IntToStr(KxInterpreterResBase + 104);
  // These cases use objects the scripts create themselves and run before the host's hook is set.
  // LoadStr with an id that names no string gives an empty text, not an error.
  const std::vector<std::pair<String, Variant>> Cases = {
      {"var L: TList; begin L := TList.Create; Result := L.InstanceSize > 0; L.Free; end", true},
      {"LoadStr(" + Res104 + ")", RsEInterpreter104},
      {"LoadStr(-12345)", ""},
      {"var E: Exception; begin E := Exception.CreateRes(" + Res1 +
           "); Result := E.Message; E.Free; end",
       RsEInterpreter1},
      {"var E: Exception; begin E := Exception.CreateResHelp(" + Res1 +
           ", 7); Result := E.Message + IntToStr(E.HelpContext); E.Free; end",
       RsEInterpreter1 + "7"},
      {"var C: TComponent; begin C := TComponent.Create(nil); "
       "Result := VarType(C.ComObject) = varUnknown; C.Free; end",
       true},
      {"var C, D: TComponent; begin C := TComponent.Create(nil); D := TComponent.Create(nil); "
       "C.VCLComObject := D.VCLComObject; Result := C.VCLComObject = D.VCLComObject; "
       "C.Free; D.Free; end",
       true},
  };
  TAdaptProgram P(StandardAdapter());
  for (const auto& [Source, Expected] : Cases)
    EXPECT_EQ(VarToStr(P.Eval(Source)), VarToStr(Expected)) << Source;
  TList L;
  TComponent C(nullptr);
  TCollection Items(TCollectionItem::StaticClass());
  // From here on the scripts can reach C++ objects of the test by name, which lets a script's
  // answer be checked against the object directly.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        // Args.Obj is set when a member of an object is being looked up. Such requests are left to
        // the adapter, so only bare names are answered here.
        if (Args.Obj) return;
        if (Cmp(Name, "L")) Value = O2V(&L), Done = true;
        if (Cmp(Name, "C")) Value = O2V(&C), Done = true;
        if (Cmp(Name, "Items")) Value = O2V(&Items), Done = true;
      }));
  // InstanceSize must be the size of the C++ class, not merely some positive number.
  EXPECT_EQ(P.Eval("L.InstanceSize").AsInteger(), Integer(sizeof(TList)));
  EXPECT_EQ(P.Eval("C.InstanceSize").AsInteger(), Integer(sizeof(TComponent)));
  int Marker = 0;
  // Any address will do, since the property only carries a pointer; reading it in a script must
  // give back the same one, and assigning nil there must clear it in the C++ object.
  C.SetVCLComObject(&Marker);
  EXPECT_EQ(V2P(P.Eval("C.VCLComObject")), &Marker);
  P.Eval("begin C.VCLComObject := nil; end");
  EXPECT_EQ(C.VCLComObject(), nullptr);
  Variant IC = P.Eval("Items.ItemClass");
  EXPECT_EQ(VarType(IC), kx::varObject());
  // A class reference travels under the same Variant type as an object, so the type alone cannot
  // tell them apart; the pointer must be the class itself.
  EXPECT_EQ(IC.Data().VPointer, static_cast<const void*>(TCollectionItem::StaticClass()));
  // It is a class reference, not an object: members and elements on it are
  // refused, never read from it as if it were one.
  for (const char* Source : {"Items.ItemClass.ClassName", "Items.ItemClass.Free",
                             "begin Items.ItemClass.Tag := 1; end", "Items.ItemClass[0]"}) {
    try {
      P.Eval(Source);
      ADD_FAILURE() << Source << " ran";
    } catch (EKxInterpreterError& E) {
      // Members of a class reference, whether read, called or stored, give 109, and an index gives
      // 176; the bracket in the source picks which one is expected.
      EXPECT_EQ(E.ErrCode, String(Source).find('[') == String::npos ? 109 : 176) << Source;
    }
  }
  // None of the refused scripts may have added an item to the collection.
  EXPECT_EQ(Items.Count(), 0);
}

class THelpful : public TComponent {
 public:
  using TComponent::TComponent;
  // Uses the event type declared by the Classes bindings, the same one NewEvent is asked for by
  // name below.
  KxInterpreter_Classes::THelpEvent OnHelp;
};

TEST(AdapterClasses, EventClassServesNotifyAndHelp) {
  TAdaptProgram P(StandardAdapter());
  P.SetSource(R"(
    unit Events;
    var Seen: String;
    function Help(Command: Word; Data: Integer; var CallHelp: Boolean): Boolean;
    begin Seen := IntToStr(Command) + ':' + IntToStr(Data); CallHelp := False; Result := True; end;
    procedure Notify(Sender: TObject); begin Seen := Sender.ClassName; end;
    function GetSeen: String; begin Result := Seen; end;
    end.)");
  // The unit is only compiled, not run; its routines are then reached through the events and
  // CallFunction.
  P.Compile();
  THelpful H(nullptr);
  TMethod M = P.NewEvent("Events", "Help", "THelpEvent", &H, "OnHelp");
  // The method's Data is the event object that links the call to the script routine. The test owns
  // it here and must keep it alive for as long as Help may be called.
  std::unique_ptr<TObject> HelpEvent(static_cast<TObject*>(M.Data));
  auto Help = KxInterpreter_Classes::THelpEvent::FromMethod(M);
  ASSERT_TRUE(Help.Assigned());
  bool CallHelp = true;
  // CallHelp goes in as true and the script sets it to False, which proves that the var parameter
  // is written back. The other two arguments come back through Seen as "3:9".
  EXPECT_TRUE(Help(3, 9, CallHelp));
  EXPECT_FALSE(CallHelp);
  EXPECT_EQ(P.CallFunction("GetSeen", nullptr, {}).AsString(), "3:9");
  // The same program now serves an event with another signature; the sender passed in is H, so the
  // script must report H's own class name.
  TMethod N = P.NewEvent("Events", "Notify", "TNotifyEvent", &H, "OnX");
  std::unique_ptr<TObject> NotifyEvent(static_cast<TObject*>(N.Data));
  TNotifyEvent::FromMethod(N)(&H);
  EXPECT_EQ(P.CallFunction("GetSeen", nullptr, {}).AsString(), H.ClassName());
}

TEST(AdapterWindows, PointsRectsAndMessageBox) {
  // Bounds takes a width and a height, so the corner is 10 + 30 and 20 + 40. TopLeft gives a copy
  // of the point: changing p leaves r alone until p is assigned back. A TRect variable starts with
  // zero fields, so after setting only Right the sum is 5.
  RunAdaptTable({
      {"var r: TRect; begin r := Bounds(10, 20, 30, 40); Result := IntToStr(r.Left) + ',' + "
       "IntToStr(r.Top) + ',' + IntToStr(r.Right) + ',' + IntToStr(r.Bottom); end",
       "10,20,40,60"},
      {"var r: TRect; p: TPoint; begin r := Rect(1, 2, 3, 4); p := r.TopLeft; p.X := 9; "
       "Result := r.Left; end",
       1},
      {"var r: TRect; p: TPoint; begin r := Rect(1, 2, 3, 4); p := r.TopLeft; p.X := 9; r.TopLeft := p; "
       "Result := r.Left; end",
       9},
      {"var r: TRect; begin r.Right := 5; Result := r.Right + r.Left; end", 5},
      {"Point(3, 4).Y", 4},
      {"MB_SERVICE_NOTIFICATION", 0x200000},
      {"VK_F24", 0x87},
  });
  EXPECT_EQ(KxInterpreter_Windows::Var2Rect(KxInterpreter_Windows::Rect2Var(TRect(1, 2, 3, 4))).Bottom, 4);
  // A plain number is no point, so the conversion raises instead of making up coordinates.
  EXPECT_THROW(KxInterpreter_Windows::Var2Point(Variant(1)), EKxInterpreterError);

  // Headless, the dialog hook answers the script's message box.
  ClearShownDialogs();
  // The answer has to be queued before the script runs, because the message box takes it during
  // the call. It is given as a dialog result, mrNo, and must reach the script as IDNO.
  QueueMessageAnswer(mrNo);
  TAdaptProgram P(StandardAdapter());
  EXPECT_EQ(P.Eval("MessageBox(0, 'Sure?', 'Q', MB_YESNO + MB_ICONQUESTION)").AsInteger(), IDNO);
  // An ASSERT, as the lines after it index the first entry.
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Text, "Sure?");
  EXPECT_EQ(ShownDialogs()[0].Title, "Q");
  // The flags are turned into the dialog's own terms: the question icon becomes a confirmation and
  // MB_YESNO its pair of buttons.
  EXPECT_EQ(ShownDialogs()[0].DlgType, mtConfirmation);
  EXPECT_EQ(ShownDialogs()[0].Buttons, mbYesNo);
  // With no answer the run fails clearly instead of waiting.
  EXPECT_THROW(P.Eval("MessageBox(0, 'Again?', 'Q', MB_OKCANCEL)"), EDialogError);
  // The record of shown dialogs outlives this test, so it is emptied for whichever runs next.
  ClearShownDialogs();
}

TEST(AdapterOptional, ContnrsTypesAndInterpreterErrors) {
  // Built unit by unit to show that a name exists only once its unit is registered. Being declared
  // before P, the adapter is destroyed after it.
  TKxInterpreterAdapter A(nullptr);
  KxInterpreter_System::RegisterKxInterpreterAdapter(&A);
  KxInterpreter_SysUtils::RegisterKxInterpreterAdapter(&A);
  KxInterpreter_Classes::RegisterKxInterpreterAdapter(&A);
  TAdaptProgram P(&A);
  EXPECT_EQ(P.ErrorCode("TObjectList.Create"), 104);
  // P already exists and has run a script by now; units added later must still be found by its
  // next run.
  KxInterpreter_Contnrs::RegisterKxInterpreterAdapter(&A);
  KxInterpreter_Types::RegisterKxInterpreterAdapter(&A);
  KxInterpreter_KxInterpreter::RegisterKxInterpreterAdapter(&A);
  KxInterpreter_KxInterpreter::RegisterKxInterpreterAdapter(&A);  // twice: still one behaviour
  // The exact search from 0 finds the plain Exception at index 0. The inexact one starts at 1 and
  // accepts EKxInterpreterError as a descendant, giving 1, so the text is "01".
  EXPECT_EQ(P.Eval("var L: TObjectList; begin L := TObjectList.Create; L.Add(Exception.Create('x')); "
                   "L.Add(EKxInterpreterError.Create(1, 0, '', '')); Result := IntToStr(L.FindInstanceOf(Exception, True, 0)) + "
                   "IntToStr(L.FindInstanceOf(Exception, False, 1)); L.Free; end")
                .AsString(),
            "01");
  // Still an unknown name even though the Contnrs unit is registered by now.
  EXPECT_EQ(P.ErrorCode("TComponentList.Create"), 104);
  EXPECT_EQ(P.Eval("Bounds(1, 2, 3, 4).BottomRight.X").AsInteger(), 4);

  TObjectStack Stack;
  TObjectQueue Queue;
  TComponent X(nullptr), Y(nullptr);
  X.SetName("X");
  Y.SetName("Y");
  TKxInterpreterProgram* Host = &P;
  Host->SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (Id == "S") V = O2V(&Stack), Done = true;
    if (Id == "Q") V = O2V(&Queue), Done = true;
    if (Id == "X") V = O2V(&X), Done = true;
    if (Id == "Y") V = O2V(&Y), Done = true;
  });
  // The stack returns Y, pushed last, and the queue X, pushed first; one entry stays on the stack,
  // hence "YX1". The casts give access to Name on what Pop returns.
  EXPECT_EQ(P.Eval("begin S.Push(X); S.Push(Y); Q.Push(X); Q.Push(Y); "
                   "Result := TComponent(S.Pop).Name + TComponent(Q.Pop).Name + IntToStr(S.Count); end")
                .AsString(),
            "YX1");

  // An error of the interpreter itself can be caught by a script with its code and line. Only the
  // code and the colon are compared, leaving the line number open.
  EXPECT_EQ(P.Eval("begin try Copy('a'); except on E: EKxInterpreterError do "
                   "Result := IntToStr(E.ErrCode) + ':' + IntToStr(E.ErrLine); end; end")
                .AsString()
                .substr(0, 4),
            "182:");
}

// The package's start-up registers the twenty units in a fixed order: the run-time
// library, the framework, the data units, the code editor and the script-form routines.
class TRecordingAdapter : public TKxInterpreterAdapter {
 public:
  TRecordingAdapter() : TKxInterpreterAdapter(nullptr) {}
  // Each override notes the unit and then passes the call on, so registration works as usual.
  // Classes, functions and constants are all watched, so a unit that registers just one of these
  // kinds is still seen.
  void AddClassEx(const String& UnitName, TClass C, const String& Id, void* Data) override {
    Note(UnitName);
    TKxInterpreterAdapter::AddClassEx(UnitName, C, Id, Data);
  }
  void AddFunctionEx(const String& UnitName, const String& Id, TKxInterpreterGetProc F, Integer N,
                     const Word* T, Integer TC, Word R, void* Data) override {
    Note(UnitName);
    TKxInterpreterAdapter::AddFunctionEx(UnitName, Id, F, N, T, TC, R, Data);
  }
  void AddConstEx(const String& UnitName, const String& Id, const Variant& V, void* Data) override {
    Note(UnitName);
    TKxInterpreterAdapter::AddConstEx(UnitName, Id, V, Data);
  }
  std::vector<String> Units;

 private:
  void Note(const String& U) {
    // Repeats in a row are folded into one entry, but a unit that comes back after another is
    // listed again: System, System, SysUtils, System is kept as System, SysUtils, System. Split
    // registrations therefore show up in the comparison.
    if (Units.empty() || Units.back() != U) Units.push_back(U);
  }
};

TEST(AdapterStartUp, RegistersTheFrameworkUnitsInOrder) {
  TRecordingAdapter A;
  RegisterKxInterpreterAdapters(&A);
  // Comparing whole vectors catches a missing unit, an extra one and a changed order alike, so
  // adding a unit to the start-up means adding it here at its place.
  EXPECT_EQ(A.Units,
            (std::vector<String>{"System", "SysUtils", "Classes", "Windows", "Graphics", "Controls",
                                 "IH_Controls", "Buttons", "StdCtrls", "ComCtrls", "ExtCtrls", "Forms", "Dialogs",
                                 "Menus", "Grids", "Db", "DbTables", "DbCtrls", "DbGrids", "KxEditor",
                                 "KxInterpreterFm"}));
}

}  // namespace
