// Scripts calling the library's utility routines through a program whose
// own adapter got the utility registration: text and lines, SQL and INI,
// resources, text files and folders on a temporary folder, links, forms and
// controls, message dialogs, markup items, lists, the clipboard and
// run-time type information.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "KxUtilsScripts.h"
#include "vcl/Clipbrd.h"
#include "TypInfo.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// Each test gets its own script program P and its own temporary folder. The queued dialog answers
// and the log of shown dialogs live outside the fixture, so they are cleared on both sides of a
// test: leftovers of an earlier one can't change this one, and this one leaves none behind.
class ScriptKxUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code Ec;  // a TMPDIR that names no folder: /tmp
    String Base = std::filesystem::temp_directory_path(Ec).string();
    // mkdtemp needs the six X at the end and overwrites them in place, so T must be writable and
    // holds the real name only after the call. Dir is set after the assertion and stays empty if
    // no folder could be made.
    String T = (Ec ? String("/tmp") : Base) + "/kxutils-XXXXXX";
    ASSERT_NE(mkdtemp(T.data()), nullptr);
    Dir = T;
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  void TearDown() override {
    // Symbolic links that tests put in the folder are removed as links; remove_all does not follow
    // them to their targets.
    std::filesystem::remove_all(Dir);
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  // A result and a failure both come back as text, so tests compare the whole string for a result
  // and search it for an error number or exception class.
  String Run(const String& Source) { return OutcomeOf(P, Source); }
  // Source with every %D replaced by the temporary folder.
  String InDir(String Source) const {
    for (size_t I; (I = Source.find("%D")) != String::npos;) Source.replace(I, 2, Dir);
    return Source;
  }
  static String ReadAll(const String& Name) { return KxUtilsReadAll(Name); }
  // Binary mode writes the line breaks as given. The stream is a temporary that closes at the end
  // of the statement, so the file is complete when a script opens it next.
  static void WriteAll(const String& Name, const String& Text) { std::ofstream(Name, std::ios::binary) << Text; }

  TKxUtilsScript P;
  // Holds no slash at the end; users of it add "/name".
  String Dir;
};

// The same call runs in both programs. Since it succeeds in P, error 104 in Plain comes from the
// absent registration and not from the script text.
TEST_F(ScriptKxUtils, OnlyAHostThatAsksGetsTheRoutines) {
  TUnitsScript Plain;
  EXPECT_NE(OutcomeOf(Plain, "begin Result := CountOfLines('a'); end").find("error 104"), String::npos);
  EXPECT_EQ(Run("begin Result := CountOfLines('a'); end"), "1");
}

// With 'ab' listed before 'abc', the text 'abc' becomes 'ABAB' plus the left over 'c'. GRÜSS stays
// because ignoring case does not make SS equal to ß. Scanning the inserted 'ABAB' again would find
// 'ab' in it once more.
TEST_F(ScriptKxUtils, WordsAndPhrases) {
  // Case is ignored, replaced text is not scanned again, the earlier word wins.
  EXPECT_EQ(Run("var W, Ph: TStringList; begin W := TStringList.Create; Ph := TStringList.Create;"
                " W.Add('ab'); Ph.Add('ABAB'); W.Add('abc'); Ph.Add('x'); W.Add('grüß'); Ph.Add('hi');"
                " Result := ReplaceAllStrings('Ab-abc GRÜSS grüß', W, Ph); W.Free; Ph.Free; end"),
            "ABAB-ABABc GRÜSS hi");
  // ReplaceStrings: a selection, then a word before the caret (Len 0); the
  // new selection start comes back through the var argument.
  struct Case {
    // The text, then the selection start counted from 1, then the selection length. Positions
    // count characters, not bytes: in 'äö wd' the word starts at 4 although ä and ö take two bytes
    // each in UTF-8.
    const char* Args;
    // The new text and the new start, which lies just behind the replaced word: start 5 plus the 5
    // letters of World gives 10. An unknown word leaves the text alone and moves the start to the
    // end of the selection, 5 + 2 = 7.
    const char* Want;
  } Cases[] = {
      {"'say wd now', 5, 2", "say World now|10"},
      {"'say wd now', 7, 0", "say World now|10"},
      {"'say zz now', 5, 2", "say zz now|7"},
      {"'äö wd', 4, 2", "äö World|9"},
  };
  // N starts at -5, a value no case expects, so a var argument that was not written back would
  // show up in the result.
  for (const Case& C : Cases)
    EXPECT_EQ(Run(String("var W, Ph: TStringList; N: Integer; begin W := TStringList.Create; Ph := TStringList.Create;"
                         " W.Add('WD'); Ph.Add('World'); N := -5; Result := ReplaceStrings(") +
                  C.Args + ", W, Ph, N) + '|' + IntToStr(N); W.Free; Ph.Free; end"),
              C.Want)
        << C.Args;
}

TEST_F(ScriptKxUtils, LinesAndIniSections) {
  struct Case {
    const char* Text;
    const char* Want;
  } Cases[] = {{"''", "0"}, {"'a'", "1"}, {"'a' + #13 + #10 + 'b'", "2"}, {"'a' + #10", "1"},
               {"'a' + #13 + #13 + 'b'", "3"}, {"#10 + #10", "2"}};
  // CR LF together is one break, while two CR in a row are two, which gives 3 lines for 'a', an
  // empty line and 'b'. A break at the end opens no further line, so 'a' + #10 counts as 1 and #10
  // + #10 as 2.
  for (const Case& C : Cases)
    EXPECT_EQ(Run(String("begin Result := CountOfLines(") + C.Text + "); end"), C.Want) << C.Text;

  // Lines holding only spaces or a tab count as empty too, so just two of the five lines remain.
  EXPECT_EQ(Run("var L: TStringList; begin L := TStringList.Create; L.Text := 'a' + #10 + '  ' + #10 + #10 + 'b' + #10 + #9;"
                " DeleteEmptyLines(L); Result := L.CommaText; L.Free; end"),
            "a,b");
  // Comment lines starting with ; or # and blank lines go, and the blanks around name and value
  // are trimmed, without which Values['Name'] would not find the entry. A line without an equals
  // sign, such as Flag, is kept.
  EXPECT_EQ(Run("var L: TStringList; begin L := TStringList.Create;"
                " L.Text := '; comment' + #10 + ' Name = Value ' + #10 + #10 + '# other' + #10 + 'Flag'; PrepareIniSection(L);"
                " Result := L.CommaText + '|' + L.Values['Name']; L.Free; end"),
            "Name=Value,Flag|Value");

  // The section name is padded inside its brackets and differs in case from the name asked for,
  // yet it must be found.
  WriteAll(Dir + "/set.ini", "[First]\na=1\n[ Second ]\n; kept\nb = 2\n\n\n[Third]\nc=3\n");
  // Unlike PrepareIniSection, reading a section keeps comment lines and the blanks around the
  // equals sign. Only the empty lines before [Third] are dropped, which leaves a count of 2.
  EXPECT_EQ(Run(InDir("var L: TStringList; B: Boolean; begin L := TStringList.Create;"
                      " B := IniReadSection('%D/set.ini', 'second', L);"
                      " Result := IntToStr(Ord(B)) + '|' + L[0] + '|' + L[1] + '|' + IntToStr(L.Count); L.Free; end")),
            "1|; kept|b = 2|2");
  // A missing section and a missing file act alike: the answer is False and the list is emptied,
  // so the 'old' line does not survive to pass for section content.
  for (const char* Args : {"'%D/set.ini', 'Missing'", "'%D/none.ini', 'First'"})
    EXPECT_EQ(Run(InDir(String("var L: TStringList; B: Boolean; begin L := TStringList.Create; L.Add('old');"
                               " B := IniReadSection(") +
                        Args + ", L); Result := IntToStr(Ord(B)) + '|' + IntToStr(L.Count); L.Free; end")),
              "0|0")
        << Args;
}

TEST_F(ScriptKxUtils, WhereConditionsJoinTheStatement) {
  struct Case {
    const char* Sql;
    // An old condition goes into brackets before the new one is joined. Without them, b = 2 or c =
    // 3 and a = 1 would bind the and first and let rows with b = 2 through whatever a is. The
    // closing bracket follows a line break where the old condition ends in a line comment, which
    // would otherwise swallow it.
    const char* Want;
  } Cases[] = {
      {"select * from T", "select * from T where a = 1"},
      {"select * from T\n", "select * from T where a = 1"},
      // A line comment at the end of the old condition keeps its own line.
      {"select * from T where b = 2 -- note\norder by x", "select * from T where (b = 2 -- note\n) and (a = 1)\norder by x"},
      {"select * from T where b = 2 or c = 3", "select * from T where (b = 2 or c = 3) and (a = 1)"},
      {"select * from T\norder by x", "select * from T\nwhere a = 1\norder by x"},
      {"select * from T where b = 2\ngroup by y", "select * from T where (b = 2) and (a = 1)\ngroup by y"},
      // Keywords inside brackets, quotes and comments are no clauses of the statement.
      {"select (select 1 from U where u = 'order by') from T -- where\n",
       "select (select 1 from U where u = 'order by') from T -- where\nwhere a = 1"},
  };
  for (const Case& C : Cases) {
    // The statement as a script literal: quotes doubled, line breaks as #10.
    String Lit = "'";
    // A line break can't stand inside a script literal, so the literal is closed, #10 is joined on
    // and a new one is opened: x, break, y becomes 'x' + #10 + 'y'.
    for (char Ch : String(C.Sql)) Lit += Ch == '\'' ? String("''") : Ch == '\n' ? String("' + #10 + '") : String(1, Ch);
    Lit += "'";
    // The blanks around the first condition must be trimmed before it is inserted. The second call
    // passes an empty condition, which must leave the statement as the first call made it and add
    // no empty brackets.
    String Out = Run("var L: TStringList; begin L := TStringList.Create; L.Text := " + Lit +
                     "; SQLAddWhere(L, '  a = 1 '); SQLAddWhere(L, ''); Result := L.Text; L.Free; end");
    // The Text of a string list ends with a line break that is not part of the expected statement,
    // hence the trim.
    EXPECT_EQ(TrimRight(Out), C.Want) << C.Sql;
  }
}

TEST_F(ScriptKxUtils, TextFilesAndFolderListings) {
  EXPECT_EQ(Run(InDir("begin SaveTextFile('%D/t.txt', 'Grüße' + #10 + 'zwei'); Result := LoadTextFile('%D/t.txt'); end")),
            "Grüße\nzwei");
  // Checked a second time without the script's own LoadTextFile, so saving and loading can't hide
  // the same mistake from each other.
  EXPECT_EQ(ReadAll(Dir + "/t.txt"), "Grüße\nzwei");

  // Names no file can be written to are refused and nothing is written; the
  // file that was there keeps its content.
  std::filesystem::create_directory(Dir + "/sub");
  // An empty name, the name of an existing folder and a name whose parent folder is missing.
  for (const char* Name : {"''", "'%D/sub'", "'%D/nofolder/x.txt'"})
    EXPECT_NE(Run(InDir(String("begin SaveTextFile(") + Name + ", 'x'); end")).find("EInOutError"), String::npos)
        << Name;
  // The missing parent must not be created as a side effect of the refused save.
  EXPECT_FALSE(std::filesystem::exists(Dir + "/nofolder"));
  EXPECT_TRUE(std::filesystem::is_directory(Dir + "/sub"));
  // A symbolic link keeps pointing at its target, which gets the text.
  ASSERT_EQ(symlink((Dir + "/t.txt").c_str(), (Dir + "/link.txt").c_str()), 0);
  EXPECT_EQ(Run(InDir("begin SaveTextFile('%D/link.txt', 'new'); Result := LoadTextFile('%D/t.txt'); end")), "new");
  // Saving by putting a new file in place of the name would have turned the link into a plain file
  // and left t.txt with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(Dir + "/link.txt"));

  WriteAll(Dir + "/b.pas", "");
  WriteAll(Dir + "/a.PAS", "");
  std::filesystem::create_directory(Dir + "/Another");
  // The folder now holds four files, counting the link, and two subfolders. Masks are split at the
  // semicolon and ignore case, so a.PAS matches *.pas, and names come sorted. An empty mask takes
  // all four files but no folders. The count of 4, not 8, shows that each call replaces the list's
  // content instead of adding to it.
  EXPECT_EQ(Run(InDir("var L: TStringList; R: Integer; begin L := TStringList.Create;"
                      " R := ReadFolder('%D', '*.pas;*.txt', L); Result := IntToStr(R) + '|' + L.CommaText;"
                      " R := ReadFolder('%D', '', L); Result := Result + '|' + IntToStr(L.Count);"
                      " R := ReadFolders('%D', L); Result := Result + '|' + L.CommaText; L.Free; end")),
            "0|a.PAS,b.pas,link.txt,t.txt|4|Another,sub");
  // The return value is the system's error code, 0 on success, and the list is emptied even when
  // the folder can't be read.
  EXPECT_EQ(Run(InDir("var L: TStringList; begin L := TStringList.Create; L.Add('old');"
                      " Result := IntToStr(ReadFolders('%D/none', L)) + '|' + IntToStr(L.Count); L.Free; end")),
            IntToStr(ENOENT) + "|0");
}

// Boolean results below read as Ord: -1 for True (a Variant Boolean), 0 for False.
TEST_F(ScriptKxUtils, ResourcesToFilesAndStrings) {
  RegisterResourceData(RT_RCDATA, "KXU_PLAIN", "plain bytes");
  // "abcabcabc" in the LZ expander's format: three literals, then a
  // back reference of 6 characters to where they start (4080).
  const unsigned char Packed[] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0, 9, 0, 0, 0,
                                  0x07, 'a', 'b', 'c', 0xF0, 0xF3};
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  RegisterResourceData("KXDATA", "KXU_PACKED", String(reinterpret_cast<const char*>(Packed), sizeof Packed));
  // The resource name is matched without regard to case. A failed lookup leaves the var argument
  // untouched, so S still holds the bytes of the first call.
  EXPECT_EQ(Run(InDir("var S: String; begin S := 'kept';"
                      " Result := IntToStr(Ord(ResSaveToString(0, 'kxu_plain', 'RCDATA', S))) + '|' + S;"
                      " Result := Result + '|' + IntToStr(Ord(ResSaveToString(0, 'nothing', 'RCDATA', S))) + '|' + S;"
                      " end")),
            "1|plain bytes|0|plain bytes");
  // Three answers joined without a separator: 1 for each of the two files written and 0 for the
  // unknown resource. The type '#10' names RT_RCDATA by its number, so it reaches the same entry
  // as 'RCDATA'.
  EXPECT_EQ(Run(InDir("begin Result := IntToStr(Ord(ResSaveToFile('KXU_PACKED', 'KXDATA', True, '%D/p.txt'))) +"
                      " IntToStr(Ord(ResSaveToFileEx(0, 'KXU_PLAIN', '#10', False, '%D/q.txt'))) +"
                      " IntToStr(Ord(ResSaveToFile('NOTHING', 'RCDATA', False, '%D/r.txt'))); end")),
            "110");
  EXPECT_EQ(ReadAll(Dir + "/p.txt"), "abcabcabc");
  EXPECT_EQ(ReadAll(Dir + "/q.txt"), "plain bytes");
  // A failed lookup must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(Dir + "/r.txt"));
  // Data that is not compressed, asked to be expanded: refused, nothing written.
  EXPECT_NE(Run(InDir("begin ResSaveToFile('KXU_PLAIN', 'RCDATA', True, '%D/s.txt'); end")).find("not available"),
            String::npos);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/s.txt"));
  // The fixture does not reset registered resources, so the test takes out its own two entries.
  UnregisterResource(RT_RCDATA, "KXU_PLAIN");
  UnregisterResource("KXDATA", "KXU_PACKED");
}

TEST_F(ScriptKxUtils, LinksLeadToTheirTargets) {
  WriteAll(Dir + "/target.txt", "x");
  // The link stores a bare name. Its target has to be worked out from the folder of the link, not
  // from the current folder, to give the full path expected below.
  ASSERT_EQ(symlink("target.txt", (Dir + "/rel.lnk").c_str()), 0);
  // The URL is written with an escaped blank, and my doc.txt is not created: the target is decoded
  // from the entry and need not exist.
  WriteAll(Dir + "/doc.desktop", "[Desktop Entry]\nType=Link\nName=Doc\nURL=file://" + Dir + "/my%20doc.txt\n");
  WriteAll(Dir + "/app.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
  // Only links are followed. A plain file and a desktop entry of type Application come back under
  // their own names.
  EXPECT_EQ(Run(InDir("begin Result := TargetFileName('%D/rel.lnk') + '|' + TargetFileName('%D/doc.desktop') + '|' +"
                      " TargetFileName('%D/target.txt') + '|' + TargetFileName('%D/app.desktop'); end")),
            InDir("%D/target.txt|%D/my doc.txt|%D/target.txt|%D/app.desktop"));
  // Return codes are system error numbers: 0 for a link, EINVAL for a file that exists but is no
  // link, and ENOENT for a name that does not exist.
  EXPECT_EQ(Run(InDir("var S: String; R: Integer; begin S := 'before'; R := ResolveLink(0, '%D/rel.lnk', S);"
                      " Result := IntToStr(R) + '|' + S; R := ResolveLink(0, '%D/target.txt', S);"
                      " Result := Result + '|' + IntToStr(R) + '|' + S; R := ResolveLink(0, '%D/none', S);"
                      " Result := Result + '|' + IntToStr(R); end")),
            InDir("0|%D/target.txt|" + IntToStr(EINVAL) + "|%D/target.txt|" + IntToStr(ENOENT)));
  // The var argument comes back as a string, whatever the variable held.
  EXPECT_EQ(Run(InDir("var V: Variant; begin V := 5; ResolveLink(0, '%D/rel.lnk', V); Result := V + '!'; end")),
            InDir("%D/target.txt!"));
}

// F owns the controls, so F.Free frees them all. The findings are gathered in Res, one word or
// number for each check, so a failure shows which step went wrong.
TEST_F(ScriptKxUtils, FormsControlsAndTheirLookups) {
  // B and C both have tag 2, and C is found because a control's own children come before those
  // nested in its panels. A nil class accepts a control of whatever class. The border is 2 for the
  // outer bevel, 2 for the inner one and 3 for the border width, which makes 7. EnableControls
  // reaches into the panel but leaves F itself enabled. Setting Tag to 7 also reaches nested
  // controls, so A, C and Pn add up to 21.
  EXPECT_EQ(Run(R"(
    var F: TForm; A, B, C: TRadioButton; Pn: TPanel; Bt: TButton; Res: String;
    begin
      F := TForm.CreateNew(nil); F.SetBounds(0, 0, 300, 200);
      Pn := TPanel.Create(F); Pn.Parent := F; Pn.SetBounds(0, 0, 150, 150); Pn.BevelInner := bvLowered;
      Pn.BevelWidth := 2; Pn.BorderWidth := 3;
      A := TRadioButton.Create(F); A.Parent := Pn; A.Tag := 1; A.SetBounds(10, 10, 80, 20);
      B := TRadioButton.Create(F); B.Parent := Pn; B.Tag := 2; B.SetBounds(10, 40, 80, 20);
      C := TRadioButton.Create(F); C.Parent := F; C.Tag := 2; C.SetBounds(200, 10, 80, 20);
      Bt := TButton.Create(F); Bt.Parent := F; Bt.Tag := 2; Bt.SetBounds(200, 100, 80, 20); Bt.Enabled := False;
      Res := IntToStr(RBTag(Pn));
      B.Checked := True;
      Res := Res + ',' + IntToStr(RBTag(Pn));
      if FindByTag(F, TButton, 2) = Bt then Res := Res + ',button';
      if FindByTag(F, TRadioButton, 2) = C then Res := Res + ',own first';
      if FindByTag(F, nil, 1) = A then Res := Res + ',inside';
      if FindByTag(F, TButton, 9) = nil then Res := Res + ',none';
      if ControlAtPos2(F, 210, 105) = Bt then Res := Res + ',disabled found';
      if ControlAtPos2(F, 290, 190) = nil then Res := Res + ',empty spot';
      Res := Res + ',' + IntToStr(PanelBorder(Pn)) + ',' + IntToStr(Pixels(Bt, 10));
      EnableControls(F, False);
      if not A.Enabled and not Pn.Enabled and F.Enabled then Res := Res + ',disabled';
      SetChildPropOrd(F, 'Tag', 7);
      Res := Res + ',' + IntToStr(A.Tag + C.Tag + Pn.Tag);
      if FindFormByClassName('tform') <> nil then Res := Res + ',form';
      if FindFormByClassName('TNoSuchForm') = nil then Res := Res + ',no form';
      if not AppMinimized then Res := Res + ',shown';
      F.Free;
      Result := Res;
    end)"),
            "-1,2,button,own first,inside,none,disabled found,empty spot,7,10,disabled,21,form,no form,shown");
}

TEST_F(ScriptKxUtils, MessageDialogsWithCaptions) {
  // The answer has to be queued before the script runs, since the dialog takes it during the call.
  // The script gets it back as a number: 7 is mrNo, and 2 further down is mrCancel.
  QueueMessageAnswer(mrNo);
  EXPECT_EQ(Run("begin Result := MsgDlg2('Save?', 'Editor', mtConfirmation, [mbYes, mbNo], 0, nil); end"), "7");
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Title, "Editor");
  EXPECT_EQ(ShownDialogs()[0].Text, "Save?");
  // MsgDlg2 is given no default button, so one is chosen from the set, here Yes. MsgDlgDef below
  // names its own.
  EXPECT_EQ(ShownDialogs()[0].DefaultButton, mbYes);
  QueueMessageAnswer(mrCancel);
  EXPECT_EQ(Run("begin Result := MsgDlgDef('Go?', '', mtWarning, [mbOK, mbCancel], mbCancel, 0, nil); end"), "2");
  EXPECT_EQ(ShownDialogs().back().DefaultButton, mbCancel);
  EXPECT_EQ(ShownDialogs().back().DlgType, mtWarning);
  // An empty caption falls back to the title of the application.
  EXPECT_EQ(ShownDialogs().back().Title, Application->Title);
  // A dialog type that does not exist is refused before anything is shown.
  size_t Shown = ShownDialogs().size();
  EXPECT_NE(Run("begin MsgDlg2('x', 'y', 9, [mbOK], 0, nil); end"), "");
  // The count is compared with the one taken before the call, as the two earlier dialogs are still
  // in the log.
  EXPECT_EQ(ShownDialogs().size(), Shown);
  // Delay hands the messages on and returns.
  EXPECT_EQ(Run("begin Delay(0); Delay(1); Result := 'waited'; end"), "waited");
}

TEST_F(ScriptKxUtils, MarkupItems) {
  struct Case {
    const char* Text;
    const char* Plain;
  } Cases[] = {{"<b>Bold</b> and <c:clRed>red</c>", "Bold and red"},
               {"1 &lt; 2 &amp;&amp; <unknown>x", "1 < 2 && x"},
               {"a < b", "a < b"},
               {"<i>it<u>al</i>ic", "italic"}};
  // Known tags vanish, and so does an unknown one, but its following text stays. Entities turn
  // into their characters. A < that opens no tag is kept as text, and tags closed in the wrong
  // order lose no letters.
  for (const Case& C : Cases)
    EXPECT_EQ(Run(String("begin Result := ItemHtPlain('") + C.Text + "'); end"), C.Plain) << C.Text;

  // Plain and W start with wrong values that the var arguments must overwrite. Three widths have
  // to agree: the one drawing reports, the one ItemHtWidth measures, and bold 'WW' plus regular
  // 'W' measured by hand on the same canvas. No pixel number is fixed, so the check does not
  // depend on the font. If they differ, the result shows all three.
  EXPECT_EQ(Run(R"(
    var B: TBitmap; Plain: String; W, Wb, Wp: Integer;
    begin
      B := TBitmap.Create; B.Width := 200; B.Height := 20;
      Plain := 'x'; W := -1;
      ItemHtDrawEx(B.Canvas, Rect(0, 0, 200, 20), [odSelected], '<b>WW</b>W', True, Plain, W, True);
      Wb := ItemHtWidth(B.Canvas, Rect(0, 0, 200, 20), [], '<b>WW</b>W', False);
      B.Canvas.Font.Style := [fsBold]; Wp := B.Canvas.TextWidth('WW');
      B.Canvas.Font.Style := []; Wp := Wp + B.Canvas.TextWidth('W');
      if (W = Wb) and (Wb = Wp) then Result := Plain else Result := IntToStr(W) + ' ' + IntToStr(Wb) + ' ' + IntToStr(Wp);
      Result := Result + '|' + ItemHtDraw(B.Canvas, Rect(0, 0, 200, 20), [], '<c:clRed>WWW</c>', False);
      B.Free;
    end)"),
            "WWW|WWW");
}

TEST_F(ScriptKxUtils, ListsClipboardAndProperties) {
  // ClearList frees what the list holds; the values of the freed objects are dead.
  EXPECT_NE(Run("var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create; L.Add(S);"
                " L.Add(TStringList.Create); ClearList(L); Result := IntToStr(L.Count); L.Free; S.Add('x'); end")
                .find("error 112"),
            String::npos);
  // A nil entry is passed over, and the list still ends up empty.
  EXPECT_EQ(Run("var L: TList; begin L := TList.Create; L.Add(TStringList.Create); L.Add(nil); ClearList(L);"
                " Result := IntToStr(L.Count); L.Free; end"),
            "0");
  // An item that is no object scripts were given: refused before anything is freed.
  EXPECT_EQ(Run("var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create; L.Add(S);"
                " L.Add(AllocMem(8)); try ClearList(L); except Result := 'refused'; end;"
                " S.Add('alive'); Result := Result + IntToStr(L.Count) + S[0]; L.Free; S.Free; end"),
            "refused2alive");

  // After the write M stands at its end, yet all 9 bytes must be copied. N already holds 3 bytes,
  // which are replaced and not added to: its size is 9, not 12, and its position is back at 0 for
  // reading.
  EXPECT_EQ(Run("var M, N: TMemoryStream; S: String; begin M := TMemoryStream.Create; N := TMemoryStream.Create;"
                " S := 'clip data'; M.Write(S, Length(S)); MemStreamToClipBoard(M, 49321);"
                " N.Write(S, 3); ClipBoardToMemStream(N, 49321); Result := IntToStr(N.Size) + ',' + IntToStr(N.Position);"
                " M.Free; N.Free; end"),
            "9,0");
  EXPECT_EQ(Clipboard()->GetBuffer(49321), "clip data");
  // Nothing was stored under this format. The script has only a finally part, so the exception
  // frees N and then still reaches the outcome.
  EXPECT_NE(Run("var N: TMemoryStream; begin N := TMemoryStream.Create; try ClipBoardToMemStream(N, 49399);"
                " finally N.Free; end; end")
                .find("EClipboardException"),
            String::npos);

  // A button made on the host side supplies the expected type numbers, so none are written into
  // the test.
  TButton Probe(nullptr);
  // If both types were equal, a GetPropType that ignored the property name would pass the check
  // below.
  ASSERT_NE(PropType(&Probe, "Caption"), PropType(&Probe, "Tag"));
  // GetPropStr also reads an ordinal property and gives its number as text, here 42 for Tag.
  EXPECT_EQ(Run("var B: TButton; begin B := TButton.Create(nil); B.Caption := 'Go'; B.Tag := 42;"
                " Result := IntToStr(GetPropType(B, 'Caption')) + ',' + IntToStr(GetPropType(B, 'Tag')) + ',' +"
                " GetPropStr(B, 'Caption') + ',' + IntToStr(GetPropOrd(B, 'Tag')) + ',' + GetPropStr(B, 'Tag');"
                " B.Free; end"),
            IntToStr(PropType(&Probe, "Caption")) + "," + IntToStr(PropType(&Probe, "Tag")) + ",Go,42,42");
  for (const char* Call : {"GetPropStr(B, 'NoSuch')", "GetPropOrd(B, 'Caption')", "GetPropStr(B, 'Font')",
                           "GetPropStr(B, 'OnClick')"})
    EXPECT_NE(Run(String("var B: TButton; begin B := TButton.Create(nil); try Result := ") + Call +
                  "; finally B.Free; end; end")
                  .find("EPropertyError"),
              String::npos)
        << Call;

  // Error raises its message; the script catches it like any exception.
  EXPECT_EQ(Run("begin try Error('broken here'); except on E: Exception do Result := E.Message; end; end"),
            "broken here");
  // CompareMem reads script memory only within blocks AllocMem made.
  EXPECT_EQ(Run("var A, B: Pointer; begin A := AllocMem(4); B := AllocMem(4); Result := CompareMem(A, B, 4); end"),
            "True");
  // One byte more than the blocks hold is enough for a refusal, and the message names AllocMem.
  EXPECT_NE(Run("var A, B: Pointer; begin A := AllocMem(4); B := AllocMem(4); Result := CompareMem(A, B, 5); end")
                .find("AllocMem"),
            String::npos);
}

TEST_F(ScriptKxUtils, ArgumentsOfTheWrongClassAreRefused) {
  // B is a button and S a string list, each passed where another class is needed; in one call the
  // number 5 stands where a class reference belongs. The class has to be checked before the object
  // is used, as its members would otherwise be read from the wrong type.
  for (const char* Call : {"ReplaceAllStrings('x', B, nil)", "DeleteEmptyLines(B)", "RBTag(S)",
                           "ItemHtDraw(B, Rect(0, 0, 1, 1), [], 'x', False)", "ClearList(B)", "PanelBorder(B)",
                           "FindByTag(S, nil, 1)", "FindByTag(B, 5, 1)", "MemStreamToClipBoard(S, 1)"})
    EXPECT_NE(Run(String("var B: TButton; S: TStringList; begin B := TButton.Create(nil); S := TStringList.Create;"
                         " try ") +
                  Call + "; finally B.Free; S.Free; end; end")
                  .find("EInvalidCast"),
              String::npos)
        << Call;
  // Error 181 is for too many arguments, 182 in the next check for too few.
  EXPECT_NE(Run("begin CountOfLines('a', 'b'); end").find("error 181"), String::npos);
  EXPECT_NE(Run("begin SQLAddWhere(nil); end").find("error 182"), String::npos);
}

// Records the routines a registration adds, in order.
class TKxUtilsRecorder : public TKxInterpreterAdapter {
 public:
  TKxUtilsRecorder() : TKxInterpreterAdapter(nullptr) {}
  struct TEntry {
    String Name;
    // Kept so that a test can call the routine directly, without a script and the checks made
    // while running one.
    TKxInterpreterGetProc Get;
    Integer Count;
  };
  // The order matters: NilInEveryPlace picks routines by their index.
  std::vector<TEntry> Routines;
  // Notes the routine and then hands it to the base class, so registration goes on as it would in
  // a plain adapter.
  void AddFunctionEx(const String& U, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT,
                     Integer TC, Word R, void* D) override {
    Routines.push_back({N, F, PC});
    TKxInterpreterAdapter::AddFunctionEx(U, N, F, PC, PT, TC, R, D);
  }
};

// Nil in any place of the first 47 routines (strings, lists and controls;
// SaveTextFile, which would write a file named "0", left out) gives an
// error or an answer, never a crash.
TEST_F(ScriptKxUtils, NilInEveryPlace) {
  TKxUtilsRecorder Rec;
  KxInterpreter_KxUtils::RegisterKxInterpreterAdapter(&Rec);
  // Must stop the test when it fails, since index 46 and the loop would otherwise read past the
  // end of the vector.
  ASSERT_GE(Rec.Routines.size(), 47u);
  // Pins the end of the tested range. A routine registered ahead of this one shifts the index and
  // fails here, instead of silently changing which routines are covered.
  EXPECT_EQ(Rec.Routines[46].Name, "PrepareIniSection");
  QueueMessageAnswer(mrOk);
  for (size_t K = 0; K < 47; ++K) {
    const auto& M = Rec.Routines[K];
    if (M.Name == "SaveTextFile") continue;
    // A routine without parameters has a Count of 0 and is not called at all.
    for (Integer Place = 0; Place < M.Count; ++Place) {
      SCOPED_TRACE(M.Name + " place " + std::to_string(Place));
      // Built anew for each call, so values one routine writes back into its arguments do not
      // reach the next.
      TKxInterpreterArgs Args;
      Args.Count = M.Count;
      // Exactly one place holds a nil object and the others hold 0. With three parameters and
      // Place 1 the call gets 0, nil, 0.
      for (Integer I = 0; I < M.Count; ++I) Args.Values[size_t(I)] = I == Place ? O2V(nullptr) : Variant(0);
      Args.Identifier = M.Name;
      // Whatever is thrown counts as a proper refusal. Only a crash, which ends the whole test
      // program, is a failure here.
      try {
        Variant V;
        M.Get(V, Args);
      } catch (...) {
      }
    }
  }
  // A 0 taken as a file name becomes "0" in the current folder, so such a file would mean that one
  // of the routines wrote to disk.
  EXPECT_FALSE(std::filesystem::exists("0"));
}

TEST_F(ScriptKxUtils, BitmapsAndCursors) {
  // A bitmap of 30 by 10 holds three tiles of 10 by 10, numbered 0 to 2. Index 2 is therefore the
  // last good one, and 3 raises ERangeError. So does a tile 11 high, which does not fit the height
  // of 10 even at index 0.
  EXPECT_EQ(Run(R"(
    var B, T: TBitmap;
    begin
      B := TBitmap.Create; B.Width := 30; B.Height := 10;
      T := BitmapFromBitmap(B, 10, 10, 2);
      Result := IntToStr(T.Width) + 'x' + IntToStr(T.Height);
      T.Free;
      try BitmapFromBitmap(B, 10, 10, 3); except on E: Exception do Result := Result + ',' + E.ClassName; end;
      try BitmapFromBitmap(B, 10, 11, 0); except on E: Exception do Result := Result + ',' + E.ClassName; end;
      B.Free;
      if TextWidth('WW') > TextWidth('W') then Result := Result + ',wider';
    end)"),
            "10x10,ERangeError,ERangeError,wider");
  EXPECT_NE(Run("begin DefineCursor('KXU_NO_CURSOR'); end").find("EResNotFound"), String::npos);
  // With a resource under that name the lookup succeeds, so the error changes from EResNotFound to
  // EKxNotSupported, and its text must name the routine.
  RegisterResourceData(MAKEINTRESOURCE(12), "KXU_CURSOR", "cursor bytes");
  String Out = Run("begin DefineCursor('KXU_CURSOR'); end");
  EXPECT_NE(Out.find("EKxNotSupported"), String::npos) << Out;
  EXPECT_NE(Out.find("DefineCursor"), String::npos) << Out;
  UnregisterResource(MAKEINTRESOURCE(12), "KXU_CURSOR");
}

}  // namespace
