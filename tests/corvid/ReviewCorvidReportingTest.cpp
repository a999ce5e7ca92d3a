// Reports, cross tables, exports and the XML serializer driven the way an
// application and its users drive them: objects freed under their users,
// handlers that free what they are handed, outside text that is damaged or
// hostile, and mouse presses that lose the mouse.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "../support/FormSupport.h"
#include "KxMemoryDataset.h"
#include "KxcCrossTable.h"
#include "KxcExportComponents.h"
#include "KxcReport.h"
#include "KxcXMLSerializer.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

namespace fs = std::filesystem;

// A component with a reference to another component and two strings, one
// of which names a file.
class TRevXmlHolder : public TComponent {
  VCL_DECLARE_CLASS(TRevXmlHolder, TComponent)
 public:
  using TComponent::TComponent;
  TComponent* GetBuddy() const { return FBuddy; }
  // The reference is borrowed, not owned: two holders can point at each other and neither frees
  // the other.
  void SetBuddy(TComponent* V) { FBuddy = V; }
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  const String& GetDataFileName() const { return FDataFileName; }
  void SetDataFileName(const String& V) { FDataFileName = V; }
  Integer GetCount() const { return FCount; }
  void SetCount(Integer V) { FCount = V; }
  Double GetRatio() const { return FRatio; }
  void SetRatio(Double V) { FRatio = V; }
  WideChar GetMark() const { return FMark; }
  void SetMark(WideChar V) { FMark = V; }
  Char GetSign() const { return FSign; }
  void SetSign(Char V) { FSign = V; }

 private:
  WideChar FMark = 0;
  Char FSign = 0;
  TComponent* FBuddy = nullptr;
  String FCaption, FDataFileName;
  Integer FCount = 0;
  Double FRatio = 0;
};

// The names published here are the element names in the XML, such as <Caption>, and the tests
// spell them out in their documents. DataFileName is the one that has to be allowed before a
// document may set it.
VCL_CLASS_EX(TRevXmlHolder, TComponent, &DefaultFactory<TRevXmlHolder>, {
  using C = TRevXmlHolder;
  Published<C>(Rec)
      .Prop("Buddy", &C::GetBuddy, &C::SetBuddy)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("DataFileName", &C::GetDataFileName, &C::SetDataFileName)
      .Prop("Count", &C::GetCount, &C::SetCount).Default(0)
      .Prop("Ratio", &C::GetRatio, &C::SetRatio)
      .Prop("Mark", &C::GetMark, &C::SetMark).Default(0)
      .Prop("Sign", &C::GetSign, &C::SetSign).Default(0);
})

String RevXmlWrite(TKxcXMLSerializer& S, TObject* Obj) {
  TStringStream Out;
  S.Serialize(Obj, &Out);
  return Out.DataString();
}

// The object is filled in place and errors reach the caller, so a test can check what a refused
// document left in it.
void RevXmlRead(TKxcXMLSerializer& S, TObject* Obj, const String& Text) {
  TStringStream In(Text);
  S.DeSerialize(Obj, &In);
}

TEST(ReviewCorvidXml, ReferencesToComponentsAreNotFollowed) {
  TKxcXMLSerializer S(nullptr);
  TRevXmlHolder A(nullptr), B(nullptr);
  A.SetName("A");
  B.SetName("B");
  B.SetCaption("kept");
  // With A and B naming each other, a writer that went into references would never come to an end,
  // and the text of B would turn up in the XML of A.
  A.SetBuddy(&B);
  B.SetBuddy(&A);  // a cycle
  A.SetCaption("mine");
  const String Xml = RevXmlWrite(S, &A);
  EXPECT_NE(Xml.find("<Caption>mine</Caption>"), String::npos) << Xml;
  EXPECT_EQ(Xml.find("kept"), String::npos) << Xml;
  // The DTD itself is not looked at: the call only has to return although the two components form
  // a cycle.
  TKxcXMLSerializer Dtd(nullptr);
  TStringStream D;
  Dtd.GenerateDTD(&A, &D);
  // The nested elements name properties that B really has, so a reader that went through the
  // reference would change B.
  RevXmlRead(S, &A,
             "<TRevXmlHolder><Caption>new</Caption><Buddy><Caption>changed</Caption>"
             "<DataFileName>/etc/passwd</DataFileName></Buddy></TRevXmlHolder>");
  EXPECT_EQ(A.GetCaption(), "new");
  EXPECT_EQ(B.GetCaption(), "kept");
  EXPECT_EQ(B.GetDataFileName(), "");
}

class TRevXmlFile : public TCollectionItem {
  VCL_DECLARE_CLASS(TRevXmlFile, TCollectionItem)
 public:
  explicit TRevXmlFile(TCollection* C) : TCollectionItem(C) {}
  const String& GetPath() const { return FPath; }
  void SetPath(const String& V) { FPath = V; }

 private:
  String FPath;
};
// The path is published under the plain name Name, so whether an item is loaded turns on the name
// of the collection, DataFiles.
VCL_CLASS_EX(TRevXmlFile, TCollectionItem, &DefaultFactory<TRevXmlFile>, {
  using C = TRevXmlFile;
  Published<C>(Rec).Prop("Name", &C::GetPath, &C::SetPath);
})

class TRevXmlFiles : public TComponent {
  VCL_DECLARE_CLASS(TRevXmlFiles, TComponent)
 public:
  using TComponent::TComponent;
  TCollection* GetDataFiles() const { return FFiles.get(); }
  // Assign copies the items, so the collection passed in stays with its owner and FFiles is never
  // replaced.
  void SetDataFiles(TCollection* V) { FFiles->Assign(V); }

 private:
  // The item class given here is what Add creates, which makes the cast to TRevXmlFile in the test
  // valid.
  std::unique_ptr<TCollection> FFiles = std::make_unique<TCollection>(TRevXmlFile::StaticClass());
};
VCL_CLASS_EX(TRevXmlFiles, TComponent, &DefaultFactory<TRevXmlFiles>, {
  using C = TRevXmlFiles;
  Published<C>(Rec).Prop("DataFiles", &C::GetDataFiles, &C::SetDataFiles);
})

TEST(ReviewCorvidXml, FileAndPathPropertiesOnlyWhereTheHostAllowsThem) {
  TKxcXMLSerializer S(nullptr);
  TRevXmlHolder A(nullptr);
  const String Xml = "<TRevXmlHolder><Caption>c</Caption><DataFileName>../../x</DataFileName></TRevXmlHolder>";
  // The guarded property is passed over without an error, and the caption in the same document
  // still arrives.
  RevXmlRead(S, &A, Xml);
  EXPECT_EQ(A.GetCaption(), "c");
  EXPECT_EQ(A.GetDataFileName(), "");
  S.AllowedProperties()->Add("DataFileName");
  RevXmlRead(S, &A, Xml);
  EXPECT_EQ(A.GetDataFileName(), "../../x");
  // A guarded collection, wrapped or not.
  for (bool Wrap : {true, false}) {
    SCOPED_TRACE(Wrap);
    // A new serializer for each round starts with nothing allowed, so the permission given in the
    // first round cannot help the second.
    TKxcXMLSerializer W(nullptr);
    W.SetWrapCollections(Wrap);
    TRevXmlFiles Source(nullptr), Target(nullptr);
    static_cast<TRevXmlFile*>(Source.GetDataFiles()->Add())->SetPath("/etc/shadow");
    const String Doc = RevXmlWrite(W, &Source);
    RevXmlRead(W, &Target, Doc);
    EXPECT_EQ(Target.GetDataFiles()->Count(), 0) << Doc;
    // Here the allowed name is qualified by its class, while the one added above was a bare
    // property name. Both forms have to work.
    W.AllowedProperties()->Add("TRevXmlFiles.DataFiles");
    RevXmlRead(W, &Target, Doc);
    EXPECT_EQ(Target.GetDataFiles()->Count(), 1) << Doc;
  }
}

TEST(ReviewCorvidXml, ValuesOutOfRangeAndDamagedNumbersRaise) {
  TKxcXMLSerializer S(nullptr);
  TRevXmlHolder A(nullptr);
  // An Integer ends at 2147483647 and -2147483648: the first value is far above, the last is one
  // below, and the middle one has letters after its digits.
  for (const char* Bad : {"99999999999", "12abc", "-2147483649"}) {
    SCOPED_TRACE(Bad);
    // The old value must survive, so the conversion has to fail before the setter is called.
    A.SetCount(5);
    EXPECT_ANY_THROW(RevXmlRead(S, &A, String("<TRevXmlHolder><Count>") + Bad + "</Count></TRevXmlHolder>"));
    EXPECT_EQ(A.GetCount(), 5);
  }
}

TEST(ReviewCorvidXml, NumbersAndCharactersRoundTripExactly) {
  TKxcXMLSerializer S(nullptr);
  TRevXmlHolder A(nullptr), B(nullptr);
  // These need up to 17 digits: 0.1 + 0.2 is 0.30000000000000004, and 15 digits would bring back
  // 0.3, which is another Double. The comparison is therefore exact.
  for (Double V : {1.0 / 3, 0.1 + 0.2, 1e-300, 123456789.123456789}) {
    A.SetRatio(V);
    RevXmlRead(S, &B, RevXmlWrite(S, &A));
    EXPECT_EQ(B.GetRatio(), V);
  }
  // Characters beyond ASCII.
  for (WideChar M : {WideChar(u'\u00FC'), WideChar(u'\u20AC'), WideChar(u'x')}) {
    A.SetMark(M);
    A.SetSign(Char(0xE9));
    RevXmlRead(S, &B, RevXmlWrite(S, &A));
    EXPECT_EQ(int(B.GetMark()), int(M));
    // Going through Byte compares 0xE9 as 233 even where Char is signed and holds it as a negative
    // number.
    EXPECT_EQ(Byte(B.GetSign()), 0xE9);
  }
  // Single values keep their short text.
  TKxcPrintCrossTable T(nullptr);
  // Widened to a Double, 0.9f is 0.8999999761581420898 and so on. The text stops after 15 digits,
  // more than enough to give the same Single back.
  T.SetColWidthInSantim(0.9f);
  EXPECT_NE(RevXmlWrite(S, &T).find("<ColWidthInSantim>0.899999976158142</ColWidthInSantim>"), String::npos)
      << RevXmlWrite(S, &T);
}

// --- cross table -------------------------------------------------------

std::unique_ptr<TKxMemoryData> RevCrossData(Integer N) {
  // The dataset is returned open with its records posted, and the caller owns it. The tests free
  // it on purpose while others still use it.
  auto D = std::make_unique<TKxMemoryData>(nullptr);
  D->FieldDefs()->Add("Col", ftString, 20);
  D->FieldDefs()->Add("Row", ftString, 20);
  D->FieldDefs()->Add("Val", ftString, 20);
  D->Open();
  // As 7 and 5 share no factor, the first 35 records fall into different cells of the cross table.
  // Record 12, for example, gets column c5, row r2 and value 12.
  for (Integer I = 0; I < N; ++I) {
    D->Append();
    D->FieldByName("Col")->SetAsString("c" + IntToStr(I % 7));
    D->FieldByName("Row")->SetAsString("r" + IntToStr(I % 5));
    D->FieldByName("Val")->SetAsString(IntToStr(I));
    D->Post();
  }
  return D;
}

TEST(ReviewCorvidCross, DatasetFreedOrClosedByAHandler) {
  // Mode 0 frees the dataset, mode 1 closes it and mode 2 moves its cursor, each in the middle of
  // the drawing.
  for (int Mode = 0; Mode < 3; ++Mode) {
    SCOPED_TRACE(Mode);
    auto D = RevCrossData(30);
    TKxcPrintCrossTable T(nullptr);
    T.SetDataSet(D.get());
    T.SetColumnFieldName("Col");
    T.SetRowFieldName("Row");
    T.SetValueFieldName("Val");
    Integer Cells = 0;
    T.OnPrintTableElement = [&](TObject*, String&, Integer, Integer, TPCTableElement E, TFont*&, TColor&, Word&, bool&) {
      // The count goes up for cells alone, since the first test ends the condition for other
      // elements. The handler thus acts once, at the second cell, when the table is already
      // reading data.
      if (E != teCell || ++Cells != 2) return;
      if (Mode == 0) D.reset();
      else if (Mode == 1) D->Close();
      else D->Next();
    };
    TBitmap B;
    B.SetSize(800, 600);
    // An error and a normal return are both accepted. What matters is that the drawing does not
    // touch the freed dataset.
    try {
      T.PreviewTo(B.Canvas(), 800, 600);
    } catch (const Exception&) {
    }
    // In mode 0 there is nothing left to ask. In the other two the table must not leave its filter
    // switched on in a dataset that belongs to the caller.
    if (D) {
      EXPECT_FALSE(D->Filtered());
    }
  }
}

// --- exports -------------------------------------------------------------

TEST(ReviewCorvidExport, SaveHandlerThatFreesTheDestination) {
  auto Src = RevCrossData(3);
  TKxcExportDataset E(nullptr);
  E.SetDataSet(Src.get());
  E.OnCreateDest = [&](TObject*, TDataSet*& Dest) {
    auto* M = new TKxMemoryData(nullptr);
    M->FieldDefs()->Add("Col", ftString, 20);
    M->FieldDefs()->Add("Row", ftString, 20);
    M->FieldDefs()->Add("Val", ftString, 20);
    Dest = M;
  };
  Integer Saved = 0;
  // The destination comes by reference: the handler frees it and sets it to null, which tells the
  // export that it is gone. The count has to be read before the delete.
  E.OnSaveDest = [&](TObject*, TDataSet*& Dest) {
    Saved = Dest->RecordCount();
    delete Dest;
    Dest = nullptr;
  };
  E.Execute();
  EXPECT_EQ(Saved, 3);
}

TEST(ReviewCorvidExport, DestinationThatIsTheSourceIsRefused) {
  auto Src = RevCrossData(3);
  TKxcExportDataset E(nullptr);
  E.SetDataSet(Src.get());
  // Copying a dataset into itself would add records to the very set being read. The three records
  // counted below show that it was refused before a change.
  E.OnCreateDest = [&](TObject*, TDataSet*& Dest) { Dest = Src.get(); };
  EXPECT_ANY_THROW(E.Execute());
  ASSERT_TRUE(Src);
  EXPECT_EQ(Src->RecordCount(), 3);
}

// --- report boxes --------------------------------------------------------

TEST(ReviewCorvidReport, SizingEndsWhenThePressLosesTheMouse) {
  ResetInputState();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 40, 400, 300);
  auto* Surface = new TKxcReportScrollBox(F.get());
  Surface->SetParent(F.get());
  Surface->SetBounds(0, 0, 380, 280);
  // The report is declared after the form and so destroyed before it, while the surface its boxes
  // sit on still exists.
  TKxcReport R(nullptr);
  R.CreateReport(Surface, true);
  TKxcReportItem* It = R.AddComponent();
  It->SetBounds(100, 50, 60, 40);
  It->SetSelected(true);
  F->Show();
  Pump();
  SimulateMouseMove(At(It, 57, 20));
  Pump();
  // The box is 60 by 40, so the point (57, 20) lies near the middle of its right edge, where
  // handle 8 is found. Without this check the test could pass without sizing ever having begun.
  ASSERT_EQ(It->ActiveHandle(), 8);
  SimulateMouseDown(At(It, 57, 20));
  Pump();
  // Both the window's capture and the library's own record of the capturing control are dropped,
  // so nothing still ties the mouse to the box.
  ReleaseCapture();
  SetCaptureControl(nullptr);
  Pump();
  // The button goes up outside the 400 by 300 form, so the box gets no release that could end the
  // sizing for it.
  SimulateMouseUp(At(F.get(), 600, 600));
  Pump();
  // A box still being sized would follow the mouse to the left and become narrower than 60.
  SimulateMouseMove(At(It, 40, 20));
  Pump();
  EXPECT_EQ(It->Width(), 60);
  ResetInputState();
}

TEST(ReviewCorvidReport, BoxFreedWhileSized) {
  ResetInputState();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 40, 400, 300);
  auto* Surface = new TKxcReportScrollBox(F.get());
  Surface->SetParent(F.get());
  Surface->SetBounds(0, 0, 380, 280);
  TKxcReport R(nullptr);
  R.CreateReport(Surface, true);
  TKxcReportItem* It = R.AddComponent();
  It->SetBounds(100, 50, 60, 40);
  It->SetSelected(true);
  F->Show();
  Pump();
  // The screen point is taken now, because At needs the box and the box is gone by the time of the
  // later moves.
  const TPoint P = At(It, 57, 20);
  SimulateMouseMove(P);
  Pump();
  SimulateMouseDown(P);
  Pump();
  // The box goes while it is pressed and being sized. The pointer must not be used from here on,
  // and the mouse events that follow must not reach it.
  R.ClearReport();
  SimulateMouseMove(TPoint(P.X + 30, P.Y));
  Pump();
  SimulateMouseUp(TPoint(P.X + 30, P.Y));
  Pump();
  EXPECT_TRUE(R.Items().empty());
  ResetInputState();
}


// Runs a command and gives its exit code and what it printed.
int RevRun(const String& Cmd, String* Out = nullptr) {
  // Error output is joined to the normal output, so the complaints of xmllint end up in the text
  // that a failing test prints.
  FILE* P = popen((Cmd + " 2>&1").c_str(), "r");
  String Text;
  char Buf[4096];
  // The pipe is tested before each read, so a command that could not be started gives an empty
  // text and -1.
  for (size_t N; P && (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Text.append(Buf, N);
  // pclose gives the wait status, in which an exit code of 1 usually appears as 256. Compare the
  // result with 0 and not with other exit codes.
  const int Rc = P ? pclose(P) : -1;
  if (Out) *Out = Text;
  return Rc;
}

// The folder is named after the process and removed with its contents at the end of the scope. Two
// of these alive at once would share one folder, and the first to go would empty it for the other.
struct TRevDir {
  fs::path Path = fs::temp_directory_path() / ("revcorvid" + std::to_string(::getpid()));
  TRevDir() { fs::create_directories(Path); }
  ~TRevDir() { fs::remove_all(Path); }
  String operator/(const char* Name) const { return (Path / Name).string(); }
};

// Well-formed output whatever the strings hold: damaged UTF-8 and control
// characters are repaired, never written as they stand.
TEST(ReviewCorvidXml, DamagedTextStillGivesWellFormedXml) {
  TRevDir Dir;
  TKxcXMLSerializer S(nullptr);
  S.SetReplaceReservedSymbols(true);
  TRevXmlHolder A(nullptr);
  // The last text is the valid one, so A still holds it after the loop for the round trip below.
  // Its literal is split before the e because a hex escape would take that letter as another
  // digit.
  for (const char* Text : {"bell \x07 and \x1b esc", "cut \xC3", "bad \xFF\xFE bytes", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"}) {
    SCOPED_TRACE(Text);
    A.SetCaption(Text);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(Dir / "a.xml") << RevXmlWrite(S, &A);
    String Msg;
    EXPECT_EQ(RevRun("xmllint --noout '" + (Dir / "a.xml") + "'", &Msg), 0) << Msg;
  }
  // Valid text comes back as it was.
  TRevXmlHolder B(nullptr);
  RevXmlRead(S, &B, RevXmlWrite(S, &A));
  EXPECT_EQ(B.GetCaption(), A.GetCaption());
}

// A part whose own part carries the same property name.
class TRevXmlInner : public TPersistent {
  VCL_DECLARE_CLASS(TRevXmlInner, TPersistent)
 public:
  const String& GetPart() const { return FPart; }
  void SetPart(const String& V) { FPart = V; }

 private:
  String FPart;
};
VCL_CLASS_EX(TRevXmlInner, TPersistent, &DefaultFactory<TRevXmlInner>, {
  using C = TRevXmlInner;
  Published<C>(Rec).Prop("Part", &C::GetPart, &C::SetPart);
})

class TRevXmlOuter : public TComponent {
  VCL_DECLARE_CLASS(TRevXmlOuter, TComponent)
 public:
  using TComponent::TComponent;
  TRevXmlInner* GetPart() const { return FPart.get(); }
  // Copies the text into the part already there instead of taking over the pointer, so FPart is
  // never null. The argument must not be null.
  void SetPart(TRevXmlInner* V) { FPart->SetPart(V->GetPart()); }
  const String& GetTail() const { return FTail; }
  void SetTail(const String& V) { FTail = V; }

 private:
  std::unique_ptr<TRevXmlInner> FPart = std::make_unique<TRevXmlInner>();
  String FTail;
};
// Part is an object here and a string inside that object, which puts one Part element directly
// within another.
VCL_CLASS_EX(TRevXmlOuter, TComponent, &DefaultFactory<TRevXmlOuter>, {
  using C = TRevXmlOuter;
  Published<C>(Rec).Prop("Part", &C::GetPart, &C::SetPart).Prop("Tail", &C::GetTail, &C::SetTail);
})

TEST(ReviewCorvidXml, NestedElementsOfTheSameNameRoundTrip) {
  TKxcXMLSerializer S(nullptr);
  TRevXmlOuter A(nullptr), B(nullptr);
  // A reader that took the first close tag for the end of the outer Part would stop too early.
  // Tail follows it and shows that reading went on at the right place.
  A.GetPart()->SetPart("inner");
  A.SetTail("tail");
  RevXmlRead(S, &B, RevXmlWrite(S, &A));
  EXPECT_EQ(B.GetPart()->GetPart(), "inner");
  EXPECT_EQ(B.GetTail(), "tail");
  // A value holding its own open tag still runs up to its close tag.
  A.SetTail("x<Tail>y");
  RevXmlRead(S, &B, RevXmlWrite(S, &A));
  EXPECT_EQ(B.GetTail(), "x<Tail>y");
  // A run of open tags without their close tags is an error.
  String Hostile = "<TRevXmlOuter><Part>";
  // This gives 200001 open Part tags and a single close tag. One level of recursion or one search
  // of the whole text per tag would be very costly at that size.
  for (Integer I = 0; I < 200000; ++I) Hostile += "<Part>";
  Hostile += "</Part></TRevXmlOuter>";
  EXPECT_THROW(RevXmlRead(S, &B, Hostile), EKxcXMLCloseTagNotFoundException);
}

// --- reports from outside text -------------------------------------------

struct TRevReportMessages {
  std::vector<String> Texts;
  TRevReportMessages() {
    Application->SetMessageBoxHook([this](const String& Text, const String&, UINT) {
      Texts.push_back(Text);
      return IDOK;
    });
  }
  ~TRevReportMessages() { Application->SetMessageBoxHook(nullptr); }
};

TEST(ReviewCorvidReport, HostileBoxValuesPaintWithoutHarm) {
  TRevDir Dir;
  // A "bitmap" whose header claims a picture of 2^30 pixels square.
  {
    std::ofstream B(Dir / "huge.bmp", std::ios::binary);
    unsigned char H[54] = {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    H[18] = 0; H[19] = 0; H[20] = 0; H[21] = 0x40;  // width 2^30
    H[22] = 0; H[23] = 0; H[24] = 0; H[25] = 0x40;  // height 2^30
    H[26] = 1; H[28] = 24;
    // The header is the whole file. No pixels follow, so neither the claimed size nor the presence
    // of data may be taken for granted.
    B.write(reinterpret_cast<char*>(H), 54);
    std::ofstream(Dir / "text.bmp") << "not a picture";
  }
  TRevReportMessages Messages;
  // The slash binds tighter than the plus, so each path is built first and then joined to the text
  // around it.
  const String Text = "object P: TPanel\n"
                      "  object TKxcReportItem\n    Width = 2000000000\n    Height = -5\n    FSize = 100000\n"
                      "    Text = 'big'\n  end\n"
                      "  object TKxcReportItem\n    OLELinkToFile = '" + Dir / "huge.bmp" + "'\n  end\n"
                      "  object TKxcReportItem\n    OLELinkToFile = '" + Dir / "text.bmp" + "'\n  end\n"
                      "  object TKxcReportItem\n    OLELinkToFile = '" + Dir / "../nothere.bmp" + "'\n  end\n"
                      "end\n";
  TKxcReport R(nullptr);
  R.GetReport()->SetText(Text);
  TBitmap Out;
  Out.SetSize(300, 200);
  R.PaintTo(Out.Canvas());
  // Four boxes give three messages, as many as there are picture links.
  EXPECT_EQ(Messages.Texts.size(), 3u);
}

TEST(ReviewCorvidReport, AParameterSetToEmptyPrintsNothingInItsPlace) {
  TRevReportMessages Messages;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  TKxcReport R(nullptr);
  R.GetReport()->SetText("object P: TPanel\n  object TKxcReportItem\n    Width = 300\n    Text = '{#Who}'\n  end\nend\n");
  // The preview builds the boxes from the text, and with them the parameter Who. It has to come
  // first for SetParam to find that name.
  R.PreviewTo(F.get());
  ASSERT_TRUE(R.SetParam("Who", ""));
  TBitmap Out;
  Out.SetSize(400, 100);
  // On a white ground a dark pixel can come only from what the report paints.
  Out.Canvas()->Brush()->SetColor(clWhite);
  Out.Canvas()->FillRect(TRect(0, 0, 400, 100));
  R.PaintTo(Out.Canvas());
  Integer Dark = 0;
  // The scan keeps inside the edges, from 6 to 289 across a box 300 wide, so lines drawn along the
  // border are not counted as text.
  for (Integer Y = 3; Y < 47; ++Y)
    for (Integer X = 6; X < 290; ++X) Dark += testsupport::Luma(Out.Canvas()->Pixels[X][Y]) < 100;
  EXPECT_EQ(Dark, 0) << "the raw parameter text was painted";
}

// --- spreadsheet cells ------------------------------------------------------

TEST(ReviewCorvidExport, FailuresAreReportedAndKeepTheOldFile) {
  TRevDir Dir;
  auto D = RevCrossData(3);
  fs::create_directories(Dir.Path / "ro");
  std::ofstream(Dir / "ro/old.xlsx") << "old";
  std::ofstream(Dir / "ro/old.xml") << "old";
  std::ofstream(Dir / "ro/old.html") << "old";
  // Without write permission the folder takes no new or renamed files, though the old files
  // themselves can still be written. The errors expected below therefore rely on an export that
  // makes a new file beside the old one.
  fs::permissions(Dir.Path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // Folder permissions do not stop root, so the checks that depend on them are left out for that
  // user.
  const bool Root = ::geteuid() == 0;
  TKxcExportExcel X(nullptr);
  X.SetDataSet(D.get());
  X.SetSaveToFileName(Dir / "ro/old.xlsx");
  TKxcExportXML M(nullptr);
  M.SetDataSet(D.get());
  M.SetSaveToFileName(Dir / "ro/old.xml");
  TKxcExportHTML H(nullptr);
  H.SetDataSet(D.get());
  H.SetSaveToFileName(Dir / "ro/old.html");
  if (!Root) {
    EXPECT_ANY_THROW(X.Execute());
    EXPECT_ANY_THROW(M.Execute());
    EXPECT_ANY_THROW(H.Execute());
  }
  // Has to be undone before the test ends, or the folder and its files could not be removed.
  fs::permissions(Dir.Path / "ro", fs::perms::owner_all);
  String Old;
  RevRun("cat '" + (Dir / "ro/old.xlsx") + "'", &Old);
  if (!Root) {
    EXPECT_EQ(Old, "old");
  }
  // Names that are folders.
  fs::create_directories(Dir.Path / "ro.xlsx");
  X.SetSaveToFileName(Dir / "ro.xlsx");
  EXPECT_ANY_THROW(X.Execute());
  M.SetSaveToFileName(Dir / "ro");
  EXPECT_ANY_THROW(M.Execute());
  H.SetSaveToFileName(Dir / "ro");
  EXPECT_ANY_THROW(H.Execute());
  EXPECT_TRUE(fs::is_directory(Dir.Path / "ro"));
  EXPECT_TRUE(fs::is_directory(Dir.Path / "ro.xlsx"));
}

TEST(ReviewCorvidExport, XmlExportOfDamagedTextIsWellFormed) {
  TRevDir Dir;
  auto D = std::make_unique<TKxMemoryData>(nullptr);
  D->FieldDefs()->Add("Name", ftString, 40);
  D->FieldDefs()->Add("When", ftDateTime);
  D->FieldDefs()->Add("Price", ftFloat);
  D->FieldDefs()->Add("Ok", ftBoolean);
  D->FieldDefs()->Add("Memo", ftMemo);
  D->Open();
  // When and Ok are never set, so the export meets Null values as well as difficult text. The last
  // record has an empty name.
  for (const char* V : {"bell \x07", "cut \xC3", "a & <b> \"c\"", ""}) {
    D->Append();
    D->FieldByName("Name")->SetAsString(V);
    D->FieldByName("Memo")->SetAsString(String("line1\r\nline2 ") + V);
    D->FieldByName("Price")->SetAsFloat(1.5);
    D->Post();
  }
  TKxcExportXML M(nullptr);
  M.SetDataSet(D.get());
  M.SetSaveToFileName(Dir / "d.xml");
  // Damaged UTF-8 is refused by the document writer; what is written is
  // well formed.
  try {
    M.Execute();
    String Msg;
    EXPECT_EQ(RevRun("xmllint --noout '" + (Dir / "d.xml") + "'", &Msg), 0) << Msg;
  } catch (const Exception& E) {
    // A refused export must not leave a half-written file under the target name.
    EXPECT_FALSE(fs::exists(Dir.Path / "d.xml")) << E.Message();
  }
  // First and Next lead to the second record, the one with the cut byte. With it gone, the export
  // below has no excuse to fail and stands outside the try block.
  D->First();
  D->Next();
  D->Delete();  // the damaged UTF-8
  M.Execute();
  String Msg;
  EXPECT_EQ(RevRun("xmllint --noout '" + (Dir / "d.xml") + "'", &Msg), 0) << Msg;
  TKxcExportHTML H(nullptr);
  H.SetDataSet(D.get());
  H.SetSaveToFileName(Dir / "d.html");
  H.Execute();
  String Html;
  RevRun("cat '" + (Dir / "d.html") + "'", &Html);
  EXPECT_NE(Html.find("a &amp; &lt;b&gt;"), String::npos);
}


// Every prefix of a real document: an error or a partial read, never a
// crash or a hang.
TEST(ReviewCorvidXml, TruncatedDocumentsOfARealComponent) {
  TKxcXMLSerializer S(nullptr);
  TKxcPrintCrossTable T(nullptr);
  // The ampersand has to be written escaped, otherwise xmllint would reject the document and the
  // title would not come back.
  T.SetTitle("Sales & more");
  T.SetColWidthInSantim(1.25f);
  T.GetFonts()->GetCells()->SetName("Serif");
  const String Xml = RevXmlWrite(S, &T);
  TRevDir Dir;
  TStringStream D;
  S.GenerateDTD(&T, &D);
  std::ofstream(Dir / "t.dtd") << D.DataString();
  // The document type names t.dtd without a folder, so it is looked up beside t.xml. Validation
  // then checks that the generated DTD and the written XML agree.
  std::ofstream(Dir / "t.xml") << "<?xml version=\"1.0\"?>\n<!DOCTYPE TKxcPrintCrossTable SYSTEM \"t.dtd\">" << Xml;
  String Msg;
  EXPECT_EQ(RevRun("xmllint --valid --noout '" + (Dir / "t.xml") + "'", &Msg), 0) << Msg;
  // Lengths 0, 3, 6 and so on place the cut inside tags, names and values alike.
  for (size_t N = 0; N < Xml.size(); N += 3) {
    // Each prefix is read into a new component, so nothing from an earlier partial read carries
    // over.
    TKxcPrintCrossTable Back(nullptr);
    try {
      RevXmlRead(S, &Back, Xml.substr(0, N));
    } catch (const Exception&) {
    }
  }
  TKxcPrintCrossTable Back(nullptr);
  RevXmlRead(S, &Back, Xml);
  EXPECT_EQ(Back.GetTitle(), "Sales & more");
  // 1.25 is exact in binary, so the values can be compared without a tolerance.
  EXPECT_EQ(Back.GetColWidthInSantim(), 1.25f);
  EXPECT_EQ(Back.GetFonts()->GetCells()->GetName(), "Serif");
}

TEST(ReviewCorvidReport, NumbersBeyondTheirPropertyAreRefused) {
  TRevReportMessages Messages;
  TKxcReport R(nullptr);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The width does not fit into 32 bits. The alignment is 65536 + 3, so cutting it to its low bits
  // would turn it into a plausible 3 instead of an error.
  R.GetReport()->SetText("object P: TPanel\n  object TKxcReportItem\n    Width = 99999999999\n  end\n"
                         "  object TKxcReportItem\n    Alignment = 65539\n  end\nend\n");
  R.PreviewTo(F.get());
  ASSERT_EQ(R.Items().size(), 2u);
  EXPECT_EQ(Messages.Texts.size(), 2u);
  // The refused numbers leave both boxes in the report, with the width and alignment they had
  // before the text was read.
  EXPECT_EQ(R.Items()[0]->Width(), 50);
  EXPECT_EQ(R.Items()[1]->GetAlignment(), 1);
}

// Nulls stay Null in the copy; every field type arrives.
TEST(ReviewCorvidExport, DatasetCopyKeepsNullsAndTypes) {
  auto Src = std::make_unique<TKxMemoryData>(nullptr);
  // Source and destination are built from the same list, so a field missing in the copy cannot
  // come from a difference in their definitions.
  const std::pair<const char*, TFieldType> Types[] = {
      {"S", ftString}, {"I", ftInteger}, {"W", ftWord}, {"B", ftBoolean}, {"F", ftFloat}, {"C", ftCurrency},
      {"D", ftDate}, {"T", ftDateTime}, {"L", ftLargeint}, {"M", ftMemo}};
  for (const auto& [N, T] : Types) Src->FieldDefs()->Add(N, T, T == ftString ? 20 : 0);
  Src->Open();
  Src->Append();
  Src->FieldByName("S")->SetAsString("x");
  Src->FieldByName("I")->SetAsInteger(-7);
  // The largest Word, which would come back as -1 from a signed 16-bit value.
  Src->FieldByName("W")->SetAsInteger(65535);
  Src->FieldByName("B")->SetAsBoolean(true);
  Src->FieldByName("F")->SetAsFloat(2.5);
  Src->FieldByName("C")->SetAsFloat(12.34);
  // This day lies before day zero of a TDateTime, 30 December 1899, so it is stored as -29.
  Src->FieldByName("D")->SetAsDateTime(EncodeDate(1899, 12, 1));
  Src->FieldByName("T")->SetAsDateTime(EncodeDate(9999, 12, 31));
  // This is 2^53 + 1, the first whole number a Double cannot hold. A copy that went through a
  // float would end in 992.
  Src->FieldByName("L")->SetAsString("9007199254740993");
  Src->FieldByName("M")->SetAsString("memo");
  Src->Post();
  Src->Append();  // all Null
  Src->Post();
  TKxcExportDataset E(nullptr);
  E.SetDataSet(Src.get());
  std::map<String, String> Got;
  bool NullsKept = true;
  E.OnCreateDest = [&](TObject*, TDataSet*& Dest) {
    auto* M = new TKxMemoryData(nullptr);
    for (const auto& [N, T] : Types) M->FieldDefs()->Add(N, T, T == ftString ? 20 : 0);
    Dest = M;
  };
  // The copy is examined inside the handler, where it is sure to exist. The values are kept as
  // strings and compared with the source after the export.
  E.OnSaveDest = [&](TObject*, TDataSet*& Dest) {
    Dest->First();
    for (const auto& [N, T] : Types) Got[N] = Dest->FieldByName(N)->AsString();
    Dest->Next();
    for (const auto& [N, T] : Types) NullsKept = NullsKept && Dest->FieldByName(N)->IsNull();
  };
  E.Execute();
  // The export has moved through the source, so the cursor must go back to the record with the
  // values.
  Src->First();
  for (const auto& [N, T] : Types) EXPECT_EQ(Got[N], Src->FieldByName(N)->AsString()) << N;
  EXPECT_TRUE(NullsKept);
}



// A record, field or progress handler that frees the dataset being
// exported: the export stops with an error and touches nothing of it.
TEST(ReviewCorvidExport, HandlersThatFreeTheSource) {
  TRevDir Dir;
  // Four exports with three handlers each give twelve runs, each with its own source dataset and
  // exporter.
  for (int Kind = 0; Kind < 4; ++Kind) {
    for (int Handler = 0; Handler < 3; ++Handler) {
      SCOPED_TRACE(testing::Message() << "export " << Kind << " handler " << Handler);
      auto D = RevCrossData(4);
      std::unique_ptr<TKxcCommonExport> E;
      if (Kind == 0) E = std::make_unique<TKxcExportExcel>(nullptr);
      else if (Kind == 1) E = std::make_unique<TKxcExportXML>(nullptr);
      else if (Kind == 2) E = std::make_unique<TKxcExportHTML>(nullptr);
      else {
        auto* X = new TKxcExportDataset(nullptr);
        X->OnCreateDest = [](TObject*, TDataSet*& Dest) {
          auto* M = new TKxMemoryData(nullptr);
          M->FieldDefs()->Add("Col", ftString, 20);
          M->FieldDefs()->Add("Row", ftString, 20);
          M->FieldDefs()->Add("Val", ftString, 20);
          Dest = M;
        };
        E.reset(X);
      }
      E->SetDataSet(D.get());
      E->SetSaveToFileName(Dir / ("out" + std::to_string(Kind) + (Kind == 0 ? ".xlsx" : ".x")).c_str());
      Integer Calls = 0;
      if (Handler == 0)
        E->OnExportRecord = [&](TObject*, TDataSet*, bool&) {
          // Freeing at the second call and not at the first means the export is already under way
          // when its source disappears. The handlers below count in the same way.
          if (++Calls == 2) D.reset();
        };
      else if (Handler == 1)
        E->OnExportField = [&](TObject*, TField*, String&) {
          if (++Calls == 2) D.reset();
        };
      else
        E->OnProgress = [&](TObject*, Integer, Integer, Integer, const String&) {
          if (++Calls == 2) D.reset();
        };
      EXPECT_ANY_THROW(E->Execute());
      // Shows that the handler really ran, so the error above was not raised for some other reason
      // before it.
      EXPECT_FALSE(D);
    }
  }
  auto D = RevCrossData(4);
  Integer Calls = 0;
  // The function form has no exporter object to set events on, so its progress callback does the
  // freeing.
  EXPECT_ANY_THROW(ExportDataSetToExcel(D.get(), [&](Integer) {
    if (++Calls == 2) D.reset();
  }));
  EXPECT_FALSE(D);
}


// Naming the boxes of a large report: every nameless box gets the smallest
// free number and names stay unique.
TEST(ReviewCorvidReport, ManyBoxesAreNamedInOrder) {
  // The second box already has the name Component2, so the first takes number 1 and the third has
  // to step over 2 and take 3.
  String T = "object P: TPanel\n  object TKxcReportItem\n  end\n"
             "  object TKxcReportItem\n    CompName = 'Component2'\n  end\n";
  // Each of these boxes holds a parameter without a name, and the 2000 expected below means that
  // each one is counted for itself.
  for (int I = 0; I < 2000; ++I) T += "  object TKxcReportItem\n    Text = '{#}'\n  end\n";
  T += "end\n";
  TKxcReport R(nullptr);
  R.GetReport()->SetText(T);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  R.PreviewTo(F.get());
  ASSERT_EQ(R.Items().size(), 2002u);
  EXPECT_EQ(R.Items()[0]->GetCompName(), "Component1");
  EXPECT_EQ(R.Items()[2]->GetCompName(), "Component3");
  // 2002 boxes use the numbers 1 to 2002 without a gap, so the last one gets the highest.
  EXPECT_EQ(R.Items()[2001]->GetCompName(), "Component2002");
  std::set<String> Names;
  for (const TKxcReportItem* It : R.Items()) Names.insert(It->GetCompName());
  EXPECT_EQ(Names.size(), 2002u);
  EXPECT_EQ(R.ParamKinds().size(), 2000u);
  // A box added afterwards fills the next gap.
  EXPECT_EQ(R.AddComponent()->GetCompName(), "Component2003");
}


// Handlers that free the component that called them.
TEST(ReviewCorvidReport, HandlersThatFreeTheirComponent) {
  TRevReportMessages Messages;
  // A plain pointer, since the handler does the delete. A smart pointer would free the report a
  // second time.
  auto* R = new TKxcReport(nullptr);
  R->GetReport()->SetText("object P: TPanel\n  object TKxcReportItem\n    Text = 'x'\n  end\nend\n");
  // The report is gone when the handler returns, so Print may not touch its own fields after this
  // call.
  R->BeforePrint = [&](TKxcReport* Sender) { delete Sender; };
  R->Print();
  for (int Event = 0; Event < 2; ++Event) {
    SCOPED_TRACE(Event);
    auto D = RevCrossData(12);
    auto* T = new TKxcPrintCrossTable(nullptr);
    T->SetDataSet(D.get());
    T->SetColumnFieldName("Col");
    T->SetRowFieldName("Row");
    T->SetValueFieldName("Val");
    if (Event == 0)
      T->OnPrintNewPage = [&](TObject* Sender, Cardinal, Cardinal, TcrvPrintingStatus&) { delete Sender; };
    else
      T->OnPrintTableElement = [&](TObject* Sender, String&, Integer, Integer, TPCTableElement E, TFont*&, TColor&, Word&,
                                   bool&) {
        if (E == teCell) delete Sender;
      };
    TBitmap B;
    B.SetSize(600, 400);
    EXPECT_ANY_THROW(T->PreviewTo(B.Canvas(), 600, 400));
    // The dataset outlives the table, which must have switched its filter off again although it
    // was freed while drawing.
    EXPECT_FALSE(D->Filtered());
  }
}



// A box shows its handles only when selected; without them the mouse finds
// no handle to size.
TEST(ReviewCorvidReport, AnUnselectedBoxCannotBeSized) {
  ResetInputState();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 40, 400, 300);
  auto* Surface = new TKxcReportScrollBox(F.get());
  Surface->SetParent(F.get());
  Surface->SetBounds(0, 0, 380, 280);
  TKxcReport R(nullptr);
  R.CreateReport(Surface, true);
  // The box is deliberately not selected. The point used below is the one where a selected box of
  // the same size offers handle 8.
  TKxcReportItem* It = R.AddComponent();
  It->SetBounds(100, 50, 60, 40);
  F->Show();
  Pump();
  SimulateMouseMove(At(It, 57, 20));
  Pump();
  EXPECT_EQ(It->GetCursor(), crDefault);
  SimulateMouseDown(At(It, 57, 20));
  Pump();
  // With a handle this drag would move the right edge by 90 - 57 = 33 pixels and make the box 93
  // wide.
  SimulateMouseMove(At(It, 90, 20));
  Pump();
  SimulateMouseUp(At(It, 90, 20));
  Pump();
  EXPECT_EQ(It->Width(), 60);
  ResetInputState();
}


// Damaged UTF-8 in the data still gives a workbook whose parts are XML.
TEST(ReviewCorvidExport, DamagedTextGivesAReadableWorkbook) {
  TRevDir Dir;
  auto D = std::make_unique<TKxMemoryData>(nullptr);
  D->FieldDefs()->Add("M", ftString, 40);
  D->Open();
  // Two damaged texts stand beside a valid one, so the test sees both that the bad bytes are
  // repaired and that good text is left alone.
  for (const char* V : {"bad \xC3\x28 and \xFF", "bell \x07", "Gr\xC3\xBC\xC3\x9F" "e"}) {
    D->Append();
    D->FieldByName("M")->SetAsString(V);
    D->Post();
  }
  TKxcExportExcel E(nullptr);
  E.SetDataSet(D.get());
  E.SetSaveToFileName(Dir / "d.xlsx");
  E.Execute();
  // A workbook is a zip archive, so its parts can be unpacked and checked one by one. The command
  // changes into the folder first because unzip writes to the current one.
  RevRun("cd '" + Dir.Path.string() + "' && unzip -o -q d.xlsx");
  String Msg;
  EXPECT_EQ(RevRun("xmllint --noout '" + (Dir / "xl/sharedStrings.xml") + "'", &Msg), 0) << Msg;
  String Strings;
  RevRun("cat '" + (Dir / "xl/sharedStrings.xml") + "'", &Strings);
  // Well-formed XML alone would also result from dropping the text, so the valid string is looked
  // for byte by byte.
  EXPECT_NE(Strings.find("Gr\xC3\xBC\xC3\x9F" "e"), String::npos) << Strings;
}

}  // namespace
