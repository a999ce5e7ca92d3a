// Script units with forms: reading a unit's form file (text or binary),
// binding its events to the unit's functions, the names a form method sees,
// where used units and forms are looked up, and the one-call routines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_all.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
namespace fs = std::filesystem;

const String FormsDir = String(KX_TEST_DATA) + "/forms/";

// The bindings of the framework units, in an adapter of the tests' own.
TKxInterpreterAdapter* FormsAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    return R;
  }();
  return A;
}

void RegisterFormClasses() {
  static bool Done = [] {
    RegisterClasses({TLabel::StaticClass(), TEdit::StaticClass(), TButton::StaticClass()});
    return true;
  }();
  (void)Done;
}

// A script-form interpreter over the tests' adapter, answering names as the
// library's own class does (its methods run compiled).
class TFm : public TKxInterpreterFm {
 public:
  TFm() : TKxInterpreterFm(nullptr) {
    RegisterFormClasses();
    FSharedAdapter = FormsAdapter();
  }
 protected:
  bool NamesAhead() override { return true; }
};

using TFormPtr = std::unique_ptr<TKxInterpreterForm>;

template <class T>
T* Child(TKxInterpreterForm* F, const String& Name) {
  auto* C = dynamic_cast<T*>(F->FindComponent(Name));
  EXPECT_NE(C, nullptr) << Name;
  return C;
}

Variant Field(TKxInterpreterForm* F, const String& Name) {
  TKxInterpreterVar* V = F->ScriptFields()->FindVar(String(), Name);
  return V ? V->Value : Variant();
}

struct TCaught {
  Integer Code = -1;
  String Name;
};
template <class F>
TCaught Catch(F&& Fn) {
  TCaught R;
  try {
    Fn();
  } catch (EKxInterpreterError& E) {
    R.Code = E.ErrCode;
    R.Name = E.ErrName;
  }
  return R;
}

// A folder of its own for a test, removed afterwards.
struct TTempDir {
  fs::path Path;
  TTempDir() {
    static int N = 0;
    Path = fs::temp_directory_path() /
           ("kx-forms-" + std::to_string(::getpid()) + "-" + std::to_string(++N));
    fs::create_directories(Path);
  }
  ~TTempDir() {
    std::error_code E;
    fs::remove_all(Path, E);
  }
  String File(const String& Name) const { return (Path / Name).string(); }
  void Write(const String& Name, const String& Text) const {
    fs::create_directories((Path / Name).parent_path());
    std::ofstream(Path / Name, std::ios::binary) << Text;
  }
  void Copy(const String& Name) const { fs::copy_file(FormsDir + Name, Path / Name); }
};

String ReadFile(const String& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  return String(std::istreambuf_iterator<char>(In), {});
}

// The text form converted to the binary resource form.
String BinaryForm(const String& DfmFile) {
  TStringStream Text(ReadFile(DfmFile));
  TMemoryStream Binary;
  ObjectTextToResource(&Text, &Binary);
  return String(static_cast<const char*>(Binary.Memory()), size_t(Binary.Size()));
}

// What every loaded Calc form must show: the form file's values, the events
// it names bound to the unit's methods, OnCreate run with the fields ready.
void CheckCalcForm(TKxInterpreterForm* F) {
  EXPECT_FALSE(F->Visible());
  EXPECT_EQ(F->GetScriptClassName(), "TCalcForm");
  EXPECT_EQ(F->GetScriptUnitName(), "Calc");
  EXPECT_EQ(Field(F, "FLog").AsString(), "created");
  EXPECT_EQ(Field(F, "FTotal").AsInteger(), 42);
  EXPECT_EQ(Child<TLabel>(F, "Label1")->Caption(), "Ready");
  TButton* B = Child<TButton>(F, "Button1");
  ASSERT_TRUE(B->OnClick);
  B->Click();
  B->Click();
  EXPECT_EQ(Field(F, "FCount").AsInteger(), 2);
  EXPECT_EQ(Child<TEdit>(F, "Edit1")->Text(), "21!!");
  EXPECT_EQ(F->Caption(), "Clicked");
  EXPECT_FALSE(Child<TButton>(F, "Button2")->OnClick);
}

TEST(ScriptForms, TextAndBinaryFormFilesLoadAlike) {
  {
    TFm P;
    TFormPtr F(P.MakeForm(FormsDir + "Calc.pas"));
    EXPECT_EQ(P.CurrentForm(), F.get());
    EXPECT_EQ(F->GetName(), "CalcForm");
    CheckCalcForm(F.get());
    EXPECT_EQ(F->EventNameCount(), 2);
  }
  TTempDir D;
  D.Copy("Calc.pas");
  D.Copy("Helper.pas");
  String Binary = BinaryForm(FormsDir + "Calc.dfm");
  ASSERT_EQ(Binary.substr(0, 1), "\xFF");
  D.Write("Calc.dfm", Binary);
  TFm P;
  TFormPtr F(P.MakeForm(D.File("Calc.pas")));
  CheckCalcForm(F.get());
  // A bare component stream, without the resource header, is read too.
  D.Write("Calc.dfm", Binary.substr(Binary.find("TPF0")));
  TFormPtr G(P.MakeForm(D.File("Calc.pas")));
  CheckCalcForm(G.get());
}

TEST(ScriptForms, NamesInsideFormMethods) {
  TFm P;
  TFormPtr F(P.MakeForm(FormsDir + "Calc.pas"));
  // A local named like a component reads as the component; assigning to it
  // assigned the local, not the component.
  EXPECT_EQ(P.CallFunctionEx(F.get(), "Calc", "Shadow", nullptr, {}).AsString(), "21");
  // A handler a method binds runs as a method of the same form.
  P.CallFunctionEx(F.get(), "Calc", "Rebind", nullptr, {});
  TButton* B2 = Child<TButton>(F.get(), "Button2");
  ASSERT_TRUE(B2->OnClick);
  B2->Click();
  EXPECT_EQ(Field(F.get(), "FLog").AsString(), "other 21");
}

TEST(ScriptForms, ScriptCreatesFormOfUsedUnit) {
  TFm P;
  P.RunUnit(FormsDir + "FormUser.pas");
  EXPECT_EQ(P.Value().AsInteger(), 242);
  // The instance was freed by the script; nothing of it is left behind.
  EXPECT_EQ(P.CurrentForm(), nullptr);
}

TEST(ScriptForms, ScriptCreatedFormTakesTheOwnerItIsGiven) {
  TFm P;
  Integer Before = Application->ComponentCount();
  P.RunUnit(FormsDir + "OwnerUser.pas");
  // Four components of its own and the second form; freeing the first
  // freed the second.
  EXPECT_EQ(P.Value().AsInteger(), 51);
  EXPECT_EQ(Application->ComponentCount(), Before);
}

TEST(ScriptForms, SecondInstanceGetsAFreeName) {
  TFm P;
  TFormPtr A(P.MakeForm(FormsDir + "Calc.pas"));
  TFormPtr B(P.MakeForm(FormsDir + "Calc.pas"));
  EXPECT_EQ(A->GetName(), "CalcForm");
  EXPECT_EQ(B->GetName(), "CalcForm_1");
  EXPECT_EQ(B->Owner(), A->Owner());
}

// A stream that reports its own destruction.
class TTrackedStream : public TStringStream {
 public:
  TTrackedStream(const String& S, bool& Freed) : TStringStream(S), FFreed(Freed) {}
  ~TTrackedStream() override { FFreed = true; }

 private:
  bool& FFreed;
};

struct TStreamHost {
  String Text;
  bool HostFreed = false;
  TStream* Given = nullptr;
  TStream* Released = nullptr;
  bool ReleasedIsMemory = false;
  void Create(TObject*, const String& UnitName, TStream*& Stream, bool& Done) {
    EXPECT_EQ(UnitName, "Calc");
    Stream = Given = new TTrackedStream(Text, HostFreed);
    Done = true;
  }
  void Free(TObject*, TStream* Stream) {
    Released = Stream;
    ReleasedIsMemory = dynamic_cast<TMemoryStream*>(Stream) != nullptr;
    delete Stream;
  }
};

TEST(ScriptForms, HostStreamsAndFileNames) {
  TStreamHost H;
  H.Text = ReadFile(FormsDir + "Calc.dfm");
  {
    TFm P;
    P.SetOnCreateDfmStream(TKxInterpreterCreateDfmStream::Bind<&TStreamHost::Create>(&H));
    P.SetOnFreeDfmStream(TKxInterpreterFreeDfmStream::Bind<&TStreamHost::Free>(&H));
    TFormPtr F(P.MakeForm(FormsDir + "Calc.pas"));
    // The text stream was freed during loading; the converted one came back.
    EXPECT_TRUE(H.HostFreed);
    EXPECT_NE(H.Released, nullptr);
    EXPECT_NE(H.Released, H.Given);
    EXPECT_TRUE(H.ReleasedIsMemory);
    CheckCalcForm(F.get());
  }
  // A file name the host vouches for that does not exist: no form file.
  TFm P;
  P.SetOnGetDfmFileName(TKxInterpreterGetDfmFileName(
      [](TObject*, const String&, String& FileName, bool& Done) {
        FileName = FormsDir + "Missing.dfm";
        Done = true;
      }));
  TCaught R = Catch([&] { delete P.MakeForm(FormsDir + "Calc.pas"); });
  EXPECT_EQ(R.Code, 58);
  EXPECT_EQ(R.Name, "Calc");
  // And one it redirects to: found wherever the host says.
  TTempDir D;
  D.Write("elsewhere/Other.dfm", ReadFile(FormsDir + "Calc.dfm"));
  P.SetOnGetDfmFileName(TKxInterpreterGetDfmFileName(
      [&D](TObject*, const String&, String& FileName, bool& Done) {
        FileName = D.File("elsewhere/Other.dfm");
        Done = true;
      }));
  TFormPtr F(P.MakeForm(FormsDir + "Calc.pas"));
  CheckCalcForm(F.get());
}

TEST(ScriptForms, LoadingFailures) {
  TFm P;
  // No form file beside the unit.
  TTempDir D;
  D.Copy("Calc.pas");
  D.Copy("Helper.pas");
  TCaught R = Catch([&] { delete P.MakeForm(D.File("Calc.pas")); });
  EXPECT_EQ(R.Code, 58);
  // Into a form the caller made: it stays empty.
  TFormPtr Own(TKxInterpreterForm::CreateNew(nullptr));
  R = Catch([&] { P.MakeInheritedForm(Own.get(), D.File("Calc.pas")); });
  EXPECT_EQ(R.Code, 58);
  EXPECT_EQ(Own->ComponentCount(), 0);
  // An event type no adapter serves.
  R = Catch([&] { delete P.MakeForm(FormsDir + "Docking.pas"); });
  EXPECT_EQ(R.Code, 57);
  // No source at all: the unit's name.
  R = Catch([&] { delete P.MakeForm(FormsDir + "Nowhere.pas"); });
  EXPECT_EQ(R.Code, 56);
  EXPECT_EQ(R.Name, "Nowhere");
  // RunUnit names the file it was given.
  R = Catch([&] { P.RunUnit(FormsDir + "Nowhere.pas"); });
  EXPECT_EQ(R.Code, 56);
  EXPECT_EQ(R.Name, FormsDir + "Nowhere.pas");
}

TEST(ScriptForms, OnCreateFailureGoesToTheApplication) {
  String Shown;
  Application->OnException = TExceptionEvent([&Shown](TObject*, Exception* E) { Shown = E->Message(); });
  TFm P;
  TFormPtr F;
  EXPECT_NO_THROW(F.reset(P.MakeForm(FormsDir + "Broken.pas")));
  Application->OnException = nullptr;
  EXPECT_NE(Shown.find("NoSuchRoutine"), String::npos) << Shown;
  ASSERT_TRUE(F);
  EXPECT_EQ(F->Caption(), "Broken");
}

// A form that says it is an MDI child, which the platform cannot make.
class TMdiChildForm : public TKxInterpreterForm {
 public:
  TMdiChildForm() : TKxInterpreterForm(nullptr) { FFormStyle = fsMDIChild; }
};

TEST(ScriptForms, OnlyMdiChildrenKeepTheirVisibility) {
  TFm P;
  TFormPtr Plain(P.MakeForm(FormsDir + "Plain.pas"));
  EXPECT_FALSE(Plain->Visible());
  auto* Mdi = new TMdiChildForm;
  Mdi->AfterConstruction();
  TFormPtr Child(Mdi);
  P.MakeInheritedForm(Mdi, FormsDir + "Plain.pas");
  EXPECT_TRUE(Mdi->Visible());
}

TEST(ScriptForms, InterfaceUsesAndFileExtensions) {
  TFm P;
  P.RunUnit(FormsDir + "IfaceUses.pas");
  EXPECT_EQ(P.Value().AsInteger(), 6);
  P.SetInterfaceUses(true);
  TCaught R = Catch([&] { P.RunUnit(FormsDir + "IfaceUses.pas"); });
  EXPECT_EQ(R.Code, 56);
  EXPECT_EQ(R.Name, "NoSuchUnit");
}

TEST(ScriptForms, UsedUnitsStayInsideTheirFolders) {
  TTempDir D;
  D.Write("Secret.pas",
          "unit Secret; function Leak: Integer; begin Result := 1; end;"
          " function main: Integer; begin Result := 9; end; end.");
  D.Write("lib/Shared.pas", "unit Shared; function Two: Integer; begin Result := 2; end; end.");
  D.Write("scripts/sub/Inner.pas", "unit Inner; function Five: Integer; begin Result := 5; end; end.");
  auto Main = [&](const String& Uses, const String& Expr) {
    D.Write("scripts/Main.pas",
            "unit Main; uses " + Uses + "; function main: Integer; begin Result := " + Expr + "; end; end.");
    return D.File("scripts/Main.pas");
  };
  struct TRefused {
    String Uses;
    String Name;
  };
  const String Abs = D.File("Secret");
  for (const TRefused& C : std::vector<TRefused>{{"'../Secret'", "../Secret"},
                                                 {"'sub/../../Secret'", "sub/../../Secret"},
                                                 {"'..\\Secret'", "..\\Secret"},
                                                 {"'" + Abs + "'", Abs},
                                                 {"'" + Abs + ".pas'", Abs + ".pas"}}) {
    TFm P;
    TCaught R = Catch([&] { P.RunUnit(Main(C.Uses, "Leak")); });
    EXPECT_EQ(R.Code, 7) << C.Uses;
    EXPECT_EQ(R.Name, C.Name) << C.Uses;
  }
  // A subfolder of the script's folder, and the host's search folders.
  TFm P;
  TCaught R = Catch([&] { P.RunUnit(Main("'sub/Inner', Shared", "Five + Two")); });
  EXPECT_EQ(R.Code, 56);
  EXPECT_EQ(R.Name, "Shared");
  P.GetSearchFolders()->Add(D.File("lib"));
  P.RunUnit(Main("'sub/Inner', Shared", "Five + Two"));
  EXPECT_EQ(P.Value().AsInteger(), 7);
  // The host opens any file it likes, wherever it is.
  P.RunUnit(D.File("scripts/../Secret.pas"));
  EXPECT_EQ(P.Value().AsInteger(), 9);
}

TEST(ScriptForms, FormsOutliveOrTakeTheirInterpreter) {
  TFormPtr F;
  {
    TFm P;
    F.reset(P.MakeForm(FormsDir + "Calc.pas"));
    P.CallFunctionEx(F.get(), "Calc", "Rebind", nullptr, {});
    ASSERT_TRUE(Child<TButton>(F.get(), "Button2")->OnClick);
  }
  // The interpreter went first: its events are gone from the form.
  EXPECT_EQ(F->Interpreter(), nullptr);
  EXPECT_FALSE(Child<TButton>(F.get(), "Button1")->OnClick);
  EXPECT_FALSE(Child<TButton>(F.get(), "Button2")->OnClick);
  EXPECT_FALSE(F->OnCreate);
  Child<TButton>(F.get(), "Button1")->Click();
  F.reset();
  // A form made by the one-call routine takes its interpreter along.
  TKxInterpreterForm* G = KxInterpreterMakeForm(FormsDir + "Plain.pas");
  ASSERT_NE(G->Interpreter(), nullptr);
  EXPECT_TRUE(G->GetFreeInterpreter());
  EXPECT_EQ(Child<TLabel>(G, "Label1")->Caption(), "Plain");
  delete G;
}

TEST(ScriptForms, OneCallRoutines) {
  RegisterFormClasses();
  Application->SetModalHook([](TCustomForm* F) {
    EXPECT_TRUE(F->Visible());
    F->SetModalResult(mrOk);
  });
  EXPECT_EQ(KxInterpreterRunFormModal(FormsDir + "Plain.pas"), mrOk);
  Application->SetModalHook(nullptr);
  EXPECT_TRUE(VarIsEmpty(KxInterpreterRunUnit(FormsDir + "Plain.pas")));

  TKxInterpreterForm* F = KxInterpreterRunForm(FormsDir + "Plain.pas");
  EXPECT_TRUE(F->Visible());
  delete F;

  // From scripts, through the registered routines.
  TFm P;
  P.SetSource("KxInterpreterRunUnit('" + FormsDir + "Plain.pas')");
  P.Run();
  EXPECT_TRUE(VarIsEmpty(P.Value()));
  P.SetSource("KxInterpreterMakeForm('" + FormsDir + "Plain.pas')");
  P.Run();
  TFormPtr Made(dynamic_cast<TKxInterpreterForm*>(V2O(P.Value())));
  ASSERT_TRUE(Made);
  EXPECT_FALSE(Made->Visible());

  EXPECT_THROW(KxInterpreterRunReportPreview("r.txt"), EQuillException);
  EXPECT_THROW(P.RunReportPreview("r.txt"), EQuillException);
  static TKxInterpreterFm* Seen = nullptr;
  KxInterpreterRunReportPreview2Proc = [](const String&, TKxInterpreterFm* I) { Seen = I; };
  P.RunReportPreview("r.txt");
  KxInterpreterRunReportPreview2Proc = nullptr;
  EXPECT_EQ(Seen, &P);
}


// A form method that frees its own form goes on with a whole form; the form
// goes once the application handles its messages.
// A host name event deleting the form whose method runs: the names read
// after it are not the freed form's (no read of freed memory), the same
// way whether the method is read by tokens or compiled.
TEST(ScriptForms, FormDeletedByTheHostUnderItsMethod) {
  TTempDir D;
  D.Write("HostQuit.pas", R"(unit HostQuit;
type
  THostQuitForm = class(TForm)
    Label1: TLabel;
  public
    function Done: String;
  end;
implementation
{$R *.dfm}
function THostQuitForm.Done: String;
begin
  Result := Label1.Caption;
  Result := Result + IntToStr(Zap);
  Result := Result + Label1.Caption;
end;
end.
)");
  D.Write("HostQuit.dfm", "object HostQuitForm: THostQuitForm\n  object Label1: TLabel\n    Caption = 'x'\n  end\nend\n");
  auto Run = [&](bool Tokens) {
    TFm P;
    if (Tokens) KxSetTokenReading(P, true);
    TKxInterpreterForm* F = P.MakeForm(D.File("HostQuit.pas"));
    EXPECT_NE(F, nullptr);
    if (!F) return String();
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
          if (!Args.Obj && F && SameText(Name, "Zap")) {
            delete F;
            F = nullptr;
            V = 5, Done = true;
          }
        }));
    String R;
    try {
      R = "= " + VarToStr(P.CallFunctionEx(F, "HostQuit", "Done", nullptr, {}));
    } catch (EKxInterpreterError& E) {
      R = "error " + IntToStr(E.ErrCode) + " " + E.Message();
    }
    P.SetOnGetValue(TKxInterpreterGetValue());
    EXPECT_EQ(F, nullptr);
    delete F;
    return R;
  };
  const String Read = Run(true);
  EXPECT_EQ(Read.substr(0, 5), "error") << Read;
  EXPECT_EQ(Run(false), Read);
}

TEST(ScriptForms, MethodFreeingItsOwnForm) {
  TTempDir D;
  D.Write("Quit.pas", R"(unit Quit;
type
  TQuitForm = class(TForm)
    Label1: TLabel;
  public
    procedure Done;
  end;
implementation
{$R *.dfm}
procedure TQuitForm.Done;
begin
  Free;
  Label1.Caption := 'after';
end;
end.
)");
  D.Write("Quit.dfm", "object QuitForm: TQuitForm\n  object Label1: TLabel\n    Caption = 'x'\n  end\nend\n");
  TFm P;
  TKxInterpreterForm* F = P.MakeForm(D.File("Quit.pas"));
  ASSERT_NE(F, nullptr);
  bool Gone = false;
  struct TSpy : TComponent {
    bool* Flag;
    explicit TSpy(bool* G) : TComponent(nullptr), Flag(G) {}
    void Notification(TComponent* C, TOperation Op) override {
      TComponent::Notification(C, Op);
      if (Op == opRemove) *Flag = true;
    }
  } Spy(&Gone);
  F->FreeNotification(&Spy);
  TLabel* L = Child<TLabel>(F, "Label1");
  P.CallFunctionEx(F, "Quit", "Done", nullptr, {});
  ASSERT_FALSE(Gone);
  EXPECT_EQ(L->Caption(), "after");
  Application->ProcessMessages();
  EXPECT_TRUE(Gone);
  if (!Gone) delete F;
}

}  // namespace
