// The script words that reach beyond the stack: internal and external
// variables, system values, keyed tables, XML documents, the table folder,
// the folder dialog and the shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "KxForth.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "Variants.h"
#include "vcl/Dialogs.h"
#include "win/ShellAPI.h"

using namespace kx;

namespace {

// A fresh folder for the files of one test, removed afterwards.
struct ForthHostFolder {
  String Path;
  ForthHostFolder() {
    Path = GetTempDirectory() + "kxforth-" + IntToStr(Integer(getpid())) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~ForthHostFolder() { std::filesystem::remove_all(Path); }
  String File(const String& Name) const { return Path + "/" + Name; }
};

// Runs Script; the result, or the script error's message in Error.
Variant ForthHostRun(TKxForthScript& F, const String& Script, String* Error = nullptr) {
  if (Error) Error->clear();
  try {
    F.SetScript(Script);
    return F.Execute();
  } catch (EKxVekScriptError& E) {
    if (!Error) throw;
    *Error = E.Message();
  }
  return Variant();
}

String ForthHostError(TKxForthScript& F, const String& Script) {
  String E;
  ForthHostRun(F, Script, &E);
  return E;
}

// Runs the Script of each of Cases on F: each runs without an error and
// leaves its Result.
template <class TCase, size_t N>
void ForthHostExpectResults(TKxForthScript& F, const TCase (&Cases)[N]) {
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    String E;
    Variant R = ForthHostRun(F, C.Script, &E);
    EXPECT_EQ(E, "");
    EXPECT_TRUE(VarSameValue(R, C.Result)) << VarToStr(R);
  }
}

String ForthQuoted(const String& S) { return "\"" + S + "\""; }

TEST(ForthVariablesTest, InternalVariables) {
  TKxForthScript F(nullptr);
  const struct {
    const char* Script;
    Variant Result;
  } Cases[] = {
      {"5 :x.set 3 :x.- :x.get", 2},
      {"5 :X.set :x.get", 5},  // names without regard to case
      {"3 :x.set 4 :x.+ :x.get", 7},
      {"3 :x.set 4 :x.* :x.get", 12},
      {"7 :x.set 2 :x./ :x.get", 3.5},
      {"4 :x.set :x.-- :x.get", -4},
      {"4 :x.set :x.1+ :x.1+ :x.1- :x.get", 5},
      {"2 :x.set :x.1-?0 :x.1-?0", true},
      {"\"row[7]\" :x.set :x.[1+]", "row[8]"},
      {"\"a[1]b[9]c\" :x.set :x.[1+] drop :x.get", "a[1]b[10]"},
      {"\"ab\" :x.set \"cd\" :x.+ :x.get", "abcd"},
  };
  ForthHostExpectResults(F, Cases);
  // 1-?0 leaves false below the true.
  ForthHostRun(F, "2 :x.set :x.1-?0 :x.1-?0");
  EXPECT_FALSE(F.PopValue().AsBoolean());

  const struct {
    const char* Script;
    const char* Message;
  } Errors[] = {
      {":x.get", "Variable 'x' not defined"},
      {":x.1+", "Variable 'x' not defined"},
      {"\"f\" :x.save", "Variable 'x' not defined"},
      {"1 :x.set :x.get :y.get", "Variable 'y' not defined"},
      {"1 >n.get :x.set :x.get", "Variable 'n' not defined"},  // from the external get, no handler
      {"\"row7\" :x.set :x.[1+]", "'[' expected in 'row7'"},
      {"\"row[7\" :x.set :x.[1+]", "']' expected in 'row[7'"},
      {"\"row]7[\" :x.set :x.[1+]", "integer expected between brackets in 'row]7['"},
      {"\"row[a]\" :x.set :x.[1+]", "integer expected between brackets in 'row[a]'"},
      {"1 :x.set :x.inc", "Unrecognized internal variable method 'x.inc'"},
      {"1 :x.set :x.Get", "Unrecognized internal variable method 'x.Get'"},
  };
  for (const auto& C : Errors) {
    SCOPED_TRACE(C.Script);
    String M = ForthHostError(F, C.Script);
    EXPECT_NE(M.find(C.Message), String::npos) << M;
  }
  // Variables live for one run.
  ForthHostRun(F, "1 :x.set");
  EXPECT_NE(ForthHostError(F, ":x.get").find("not defined"), String::npos);
}

TEST(ForthVariablesTest, VariableFilesLoadAndSave) {
  ForthHostFolder Dir;
  TKxForthScript F(nullptr);
  const String File = ForthQuoted(Dir.File("v.txt"));
  EXPECT_EQ(ForthHostRun(F, "\"first line\" crlf + \"second\" + :x.set " + File + " :x.save 0 :y.set " + File +
                                " :y.load :y.get")
                .AsString(),
            "first line\r\nsecond");
  EXPECT_EQ(LoadString(Dir.File("v.txt")), "first line\r\nsecond");
  EXPECT_THROW(ForthHostRun(F, "0 :y.set " + ForthQuoted(Dir.File("none.txt")) + " :y.load"), Exception);
}

TEST(ForthVariablesTest, ExternalVariablesAndSystemValues) {
  TKxForthScript F(nullptr);
  // Without handlers: a set leaves the value where it was, a get fails.
  EXPECT_EQ(ForthHostRun(F, "5 >v.set").AsInteger(), 5);
  EXPECT_EQ(ForthHostRun(F, "5 )s.set").AsInteger(), 5);
  EXPECT_EQ(ForthHostError(F, ">v.get"), Format(RsEVariablesNotDefined, {"v"}));
  EXPECT_EQ(ForthHostError(F, "\"?\" )s.get"), Format(RsESystemsNotDefined, {"s"}));
  EXPECT_EQ(ForthHostError(F, ">v.put"), "Unrecognized external variable method 'v.put'");
  EXPECT_EQ(ForthHostError(F, ")s.put"), "Unrecognized system method 's.put'");
  EXPECT_EQ(ForthHostError(F, ">v.set"), RsEStackUnderflow);

  std::vector<String> Log;
  F.OnGetVariable = [&](TObject* Sender, String Name, Variant& V, bool& Handled, String& Error) {
    EXPECT_EQ(Sender, &F);
    Log.push_back("get " + Name);
    if (Name == "n") {
      V = 41;
      Handled = true;
    } else {
      Error = "no " + Name + " here";
    }
  };
  F.OnSetVariable = [&](TObject*, String Name, Variant V, bool& Handled, String& Error) {
    Log.push_back("set " + Name + "=" + VarToStr(V));
    Handled = Name != "ro";
    EXPECT_EQ(Error, Format(RsECanNotAssignVariables, {Name}));
  };
  F.OnGetSystem = [&](TObject*, String Name, String Prompt, Variant& V, bool& Handled, String&) {
    Log.push_back("sys " + Name + " " + Prompt);
    V = "Ann";
    Handled = true;
  };
  F.OnSetSystem = [&](TObject*, String Name, Variant V, bool& Handled, String&) {
    Log.push_back("sysset " + Name + "=" + VarToStr(V));
    Handled = true;
  };
  EXPECT_EQ(ForthHostRun(F, ">n.get 1 + >total.set \"Your name?\" )user.get 7 )level.set drop drop").AsInteger(), 42);
  EXPECT_EQ(Log, (std::vector<String>{"get n", "set total=42", "sys user Your name?", "sysset level=7"}));
  EXPECT_EQ(ForthHostError(F, ">other.get"), "no other here");
  // A handler may take values from the running script and give it more.
  F.OnGetVariable = [&](TObject*, String, Variant& V, bool& Handled, String&) {
    EXPECT_EQ(F.PopValue().AsInteger(), 2);
    F.PushValue(10);
    V = 5;
    Handled = true;
  };
  EXPECT_EQ(ForthHostRun(F, "1 2 >v.get + +").AsInteger(), 16);
  EXPECT_FALSE(F.CanPopValue());
  EXPECT_EQ(ForthHostError(F, "1 >ro.set"), Format(RsECanNotAssignVariables, {"ro"}));
}

TEST(ForthTablesTest, RecordsByKeyAndIndex) {
  TKxForthScript F(nullptr);
  // An integer-like key is a record index.
  EXPECT_EQ(ForthHostError(F, "\"Smith\" \"name\" \"7\" _t.set"), Format(RsEDSOIndexOutOfRanged, {7}));
  EXPECT_EQ(ForthHostError(F, "\"Smith\" \"name\" \"-1\" _t.set"), Format(RsEDSOIndexOutOfRanged, {-1}));
  const struct {
    const char* Script;
    Variant Result;
  } Cases[] = {
      {"\"Smith\" \"name\" \"k7\" _t.set \"name\" \"k7\" _t.get", "Smith"},
      {"\"Smith\" \"name\" \"k7\" _t.set \"name\" \"K7\" _t.get", "Smith"},
      {"\"Smith\" \"name\" \"k7\" _t.set \"name\" \"0\" _t.get", "Smith"},
      {"\"Smith\" \"name\" \"k7\" _t.set _t.Count", 1},
      {"\"Smith\" \"name\" \"k7\" _t.set \"Rome\" \"city\" \"k7\" _t.set \"Jones\" \"name\" \"k7\" _t.set "
       "\"name\" \"k7\" _t.get \"city\" \"k7\" _t.get +",
       "JonesRome"},
      {"\"a~~b\" \"f\" \"k\" _t.set \"f\" \"k\" _t.get", "a\r\nb"},
      {"\"x\" \"f\" \"k\" _t.set \"g\" \"k\" _t.get", ""},
      {"\"x\" \"f\" \"k\" _t.set \"y\" \"f\" \"j\" _t.set _t.Count _t.Clear _t.Count +", 2},
  };
  ForthHostExpectResults(F, Cases);
  // Tables by name: another table does not know the key.
  EXPECT_EQ(ForthHostError(F, "\"x\" \"f\" \"k\" _t.set \"f\" \"k\" _u.get"), Format(RsEDSOUnknownKeys, {"k"}));
  // Methods are compared with regard to case; an unknown one is an error.
  EXPECT_EQ(ForthHostError(F, "_t.count"), "Unrecognized data source method 't.count'");
}

// Fields are found by their whole name: a longer name that ends in the
// name asked for is another field, on reading and on writing.
TEST(ForthTablesTest, FieldsAreMatchedByTheirWholeName) {
  TKxVekDSO T;
  T.SetValue("k", "surname", "Smith");
  EXPECT_EQ(T.GetValue("k", "name"), "");
  T.SetValue("k", "name", "Ann");
  EXPECT_EQ(T.GetValue("k", "surname"), "Smith");
  EXPECT_EQ(T.GetValue("k", "name"), "Ann");
  EXPECT_EQ(T.Strings(0), "k=surname=\"Smith\" name=\"Ann\"");
  // A value that looks like a field is no field.
  T.SetValue("j", "note", "city=");
  T.SetValue("j", "city", "Rome");
  EXPECT_EQ(T.GetValue("j", "note"), "city=");
  EXPECT_EQ(T.GetValue("j", "city"), "Rome");
}

// What the record format cannot hold is refused and nothing changes; line
// breaks are kept as the format's own mark.
TEST(ForthTablesTest, ValuesTheFormatCannotHoldAreRefused) {
  TKxVekDSO T;
  T.SetValue("k", "f", "one");
  EXPECT_THROW(T.SetValue("k", "f", "say \"hi\""), EKxVekScriptError);
  EXPECT_THROW(T.SetValue("k", "my field", "x"), EKxVekScriptError);
  EXPECT_THROW(T.SetValue("k", "a=b", "x"), EKxVekScriptError);
  EXPECT_THROW(T.SetValue("k", "", "x"), EKxVekScriptError);
  EXPECT_THROW(T.SetValue("a=b", "f", "x"), EKxVekScriptError);
  EXPECT_THROW(T.SetValue("a\nb", "f", "x"), EKxVekScriptError);
  ASSERT_EQ(T.Count(), 1);
  EXPECT_EQ(T.Strings(0), "k=f=\"one\"");
  T.SetValue("k", "f", "line 1\r\nline 2\nline 3");
  EXPECT_EQ(T.Strings(0), "k=f=\"line 1~~line 2~~line 3\"");
  EXPECT_EQ(T.GetValue("k", "f"), "line 1\r\nline 2\r\nline 3");
}

TEST(ForthTablesTest, TablesLoadAndSaveInTheTableFolder) {
  ForthHostFolder Dir;
  TKxForthScript F(nullptr);
  ForthHostRun(F, ForthQuoted(Dir.Path) + " dsobase");
  EXPECT_EQ(F.DSOBase(), Dir.Path);
  ForthHostRun(F, "\"Smith\" \"name\" \"k7\" _people.set \"Rome\" \"city\" \"k7\" _people.set _people.save");
  EXPECT_EQ(LoadString(Dir.File("people.txt")), "k7=name=\"Smith\" city=\"Rome\"\n");
  // Tables are emptied by the next run; the folder stays.
  EXPECT_EQ(ForthHostRun(F, "_people.Count").AsInteger(), 0);
  EXPECT_EQ(ForthHostRun(F, "_people.load \"city\" \"k7\" _people.get").AsString(), "Rome");
  EXPECT_THROW(ForthHostRun(F, "_nothing.load"), Exception);
}

TEST(ForthXmlTest, DocumentWords) {
  ForthHostFolder Dir;
  TKxForthScript F(nullptr);
  const struct {
    const char* Script;
    Variant Result;
  } Cases[] = {
      {"\"v1\" \"a/b\" ?d.set \"a/b\" ?d.get", "v1"},
      {"12 \"a/b\" ?d.set \"a/b\" ?d.get", 12},  // values go in as they are
      {"\"no/such\" ?d.get", ""},
      {"\"\" ?d.get ?d.astext +", ""},
      {"\"x\" \"id\" \"a/b\" ?d.@set \"id\" \"a/b\" ?d.@get", "x"},
      {"\"id\" \"no/such\" ?d.@get", ""},
      {"\"v\" \"a/b\" ?d.set \"id\" \"a/b\" ?d.@get", ""},
      {"1 \"a/+b\" ?d.set 2 \"a/+b\" ?d.set 3 \"a/c\" ?d.set \"b\" \"a\" ?d.Count", 2},
      {"\"b\" \"zz\" ?d.Count", 0},
      {"\"v\" \"a/b\" ?d.set \"a/b\" ?d.Delete \"a/b\" ?d.get", ""},
      {"\"x\" \"id\" \"a\" ?d.@set \"id\" \"a\" ?d.@Delete \"id\" \"a\" ?d.@get", ""},
      {"\"v\" \"a/b\" ?D.set \"a/b\" ?d.get", "v"},  // documents by name, without regard to case
      {"\"v\" \"a/b\" ?d.set \"a/b\" ?e.get", ""},
  };
  ForthHostExpectResults(F, Cases);
  // Count leaves the child name when the path names no node.
  ForthHostRun(F, "\"b\" \"zz\" ?d.Count");
  EXPECT_EQ(F.PopValue().AsString(), "b");
  // astext has the document's root; save writes what is under it.
  EXPECT_EQ(ForthHostRun(F, "\"v\" \"a\" ?doc.set ?doc.astext").AsString(),
            "<doc>\r\n  <a>\r\n    v\r\n  </a>\r\n</doc>\r\n");
  const String File = ForthQuoted(Dir.File("d.xml"));
  ForthHostRun(F, "\"v\" \"a/b\" ?d.set \"7\" \"id\" \"a\" ?d.@set " + File + " ?d.save");
  EXPECT_EQ(ForthHostRun(F, File + " ?e.load \"a/b\" ?e.get \"id\" \"a\" ?e.@get +").AsString(), "v7");
  EXPECT_EQ(ForthHostError(F, "\"%missing.xml\" ?d.load"),
            Format(RsEFilesDoesNotExist, {ExtractFilePath(ParamStr(0)) + "missing.xml"}));
  String M = ForthHostError(F, ForthQuoted(Dir.File("no/such/folder/d.xml")) + " ?d.save");
  EXPECT_EQ(M.find(Format(RsECanNotSaveToFiles, {Dir.File("no/such/folder/d.xml")})), 0u) << M;
  EXPECT_EQ(ForthHostError(F, "?d.Get"), "Invalid XML method specifier 'Get'");
}

TEST(ForthXmlTest, SelectionWalksTheSelectedNodes) {
  ForthHostFolder Dir;
  SaveString(Dir.File("books.xml"),
             "<books><book id=\"1\">A</book><book id=\"2\">B</book><book id=\"1\">C</book></books>");
  TKxForthScript F(nullptr);
  const String Books = ForthQuoted(Dir.File("books.xml")) + " ?d.load ";
  const struct {
    String Script;
    Variant Result;
  } Cases[] = {
      {Books + "\"books/book[@id = '1']\" ?d.select", true},
      {Books + "\"books/book[@id = '9']\" ?d.select", false},
      {Books + "\"books/book[@id = '1']\" ?d.select drop ?d.selectfirst drop ?d.selectget", "A"},
      {Books + "\"books/book[@id = '1']\" ?d.select drop ?d.selectfirst drop ?d.selectnext drop ?d.selectget", "C"},
      {Books + "\"books/book[@id = '1']\" ?d.select drop ?d.selectfirst ?d.selectnext ?d.selectnext", false},
      {Books + "\"books/book\" ?d.select drop ?d.selectfirst drop ?d.selectnext drop \"id\" ?d.@selectget", "2"},
      {Books + "\"books/book[@id = '9']\" ?d.select ?d.selectfirst or ?d.selectnext or", false},
  };
  ForthHostExpectResults(F, Cases);
  EXPECT_TRUE(VarIsNull(ForthHostRun(F, Books + "\"books/book\" ?d.select ?d.selectfirst \"no\" ?d.@selectget")));
  EXPECT_EQ(ForthHostError(F, "?d.selectget"), RsEXMLSelectionIsEmpty);
  EXPECT_EQ(ForthHostError(F, "\"x\" ?d.@selectget"), RsEXMLSelectionIsEmpty);
  EXPECT_EQ(ForthHostError(F, Books + "\"books/book\" ?d.select ?d.selectget"), RsENoXMLSelectionSelected);
  EXPECT_EQ(ForthHostError(F, Books + "\"books/book\" ?d.select ?d.selectfirst ?d.selectnext ?d.selectnext "
                                      "?d.selectnext ?d.selectget"),
            RsENoXMLSelectionSelected);
  // Deleting or loading frees nodes: the selection is emptied, never read freed.
  EXPECT_EQ(ForthHostError(F, Books + "\"books/book\" ?d.select ?d.selectfirst \"books\" ?d.Delete ?d.selectget"),
            RsEXMLSelectionIsEmpty);
  // Each run starts with an empty selection.
  ForthHostRun(F, Books + "\"books/book\" ?d.select ?d.selectfirst");
  EXPECT_EQ(ForthHostError(F, "?d.selectget"), RsEXMLSelectionIsEmpty);
}

TEST(ForthHostAccessTest, FolderDialogAndShellAreOffUntilAllowed) {
  TKxForthScript F(nullptr);
  ClearDialogAnswers();
  const String Base = F.DSOBase();
  EXPECT_EQ(ForthHostError(F, "5 seldir"), RsESelectDirectoryNotAllowed);
  EXPECT_EQ(ForthHostError(F, "\"x.txt\" shellexecute"), RsEShellExecuteNotAllowed);
  EXPECT_EQ(F.PopValue().AsString(), "x.txt");  // nothing was taken

  F.SetAllowSelectDirectory(true);
  ClearShownDialogs();
  QueueInputAnswer("/tmp/chosen/");
  EXPECT_EQ(ForthHostRun(F, "5 seldir").AsInteger(), 5);
  EXPECT_EQ(F.DSOBase(), "/tmp/chosen");
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Kind, TDialogKind::Directory);
  QueueCancelAnswer(TDialogKind::Directory);
  ForthHostRun(F, "seldir");
  EXPECT_EQ(F.DSOBase(), "/tmp/chosen");
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

// An allowed shell word hands the text, with the program folder put in, to
// the platform's shell as one file to open; a failure is reported.
TEST(ForthHostAccessTest, ShellOpensTheTextAsOneFile) {
  struct TCall {
    String Operation, File, Parameters, Directory;
  };
  std::vector<TCall> Calls;
  HINSTANCE Answer = 42;
  TShellExecuteHook Old = SetShellExecuteHook(
      [&](HWND, const String& Op, const String& File, const String& Params, const String& Dir, Integer) {
        Calls.push_back({Op, File, Params, Dir});
        return Answer;
      });
  TKxForthScript F(nullptr);
  F.SetAllowShellExecute(true);
  String E;
  EXPECT_EQ(ForthHostRun(F, "1 \"%doc.txt; rm -rf x\" shellexecute", &E).AsInteger(), 1);
  EXPECT_EQ(E, "");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Operation, "open");
  EXPECT_EQ(Calls[0].File, ExtractFilePath(ParamStr(0)) + "doc.txt; rm -rf x");
  EXPECT_EQ(Calls[0].Parameters, "");
  EXPECT_EQ(Calls[0].Directory, "");
  Answer = SE_ERR_FNF;
  EXPECT_EQ(ForthHostError(F, "\"nothing.txt\" shellexecute"), Format(RsEShellExecuteFaileds, {"nothing.txt", 2}));
  SetShellExecuteHook(Old);
}

}  // namespace
