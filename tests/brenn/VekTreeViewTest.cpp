// The formula outline driven the way a user drives it: keys add and edit
// nodes, Enter recalculates, shortcuts load, save, find and close, a double
// click opens a link and a drag moves a node.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxVekTreeView.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"
#include "win/ShellAPI.h"

using namespace kx;
using brennctl::Pump;

namespace {

struct TVekShellCall {
  String Op, File;
};

// A shown outline with its focus, and a recording shell.
struct VekTreeViewTest : brennctl::TBrennFormTest {
  TKxVekTreeView* T = nullptr;
  std::vector<TVekShellCall> Opened;
  TShellExecuteHook OldShell;
  void SetUp() override {
    TBrennFormTest::SetUp();
    ClearDialogAnswers();
    ClearShownDialogs();
    OldShell = SetShellExecuteHook([this](HWND, const String& Op, const String& F, const String&, const String&,
                                          Integer) {
      Opened.push_back({Op, F});
      return HINSTANCE(intptr_t(42));
    });
    T = Add<TKxVekTreeView>(10, 10, 300, 260);
    T->SetHideSelection(false);
    Pump();
    T->SetFocus();
    Pump();
  }
  void TearDown() override {
    SetShellExecuteHook(OldShell);
    ClearDialogAnswers();
    ClearShownDialogs();
    TBrennFormTest::TearDown();
  }
  // Builds the outline from lines whose leading tabs give the depth.
  void Build(const String& Outline) {
    T->GetItems()->Clear();
    std::vector<TTreeNode*> Last;
    std::istringstream In(Outline);
    std::string Line;
    while (std::getline(In, Line)) {
      size_t Depth = 0;
      while (Depth < Line.size() && Line[Depth] == '\t') ++Depth;
      TTreeNode* Parent = Depth == 0 ? nullptr : Last[Depth - 1];
      TTreeNode* N = T->GetItems()->AddChild(Parent, Line.substr(Depth));
      Last.resize(Depth);
      Last.push_back(N);
    }
    Pump();
  }
  String Dump() {
    String S;
    for (TTreeNode* N : T->GetItems()->ToList()) S += String(size_t(N->GetLevel()), '\t') + N->GetText() + "\n";
    return S;
  }
  TTreeNode* Node(const String& Text) {
    for (TTreeNode* N : T->GetItems()->ToList())
      if (N->GetText() == Text) return N;
    return nullptr;
  }
  void Key(Integer VK, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(VK, Shift, Ctrl, Alt);
    Pump();
  }
  std::vector<String> Messages() {
    std::vector<String> M;
    for (const TDialogRequest& R : ShownDialogs())
      if (R.Kind == TDialogKind::Message) M.push_back(R.Text);
    return M;
  }
  TPoint LabelPoint(TTreeNode* N) {
    const TRect R = N->DisplayRect(true);
    return TPoint(R.Left + 4, (R.Top + R.Bottom) / 2);
  }
  static String TempName(const char* Stem) {
    return "/tmp/vektree-" + IntToStr(Integer(getpid())) + "-" + Stem + ".txt";
  }
};

TEST_F(VekTreeViewTest, TypedFormulasRecalculateTheirDependantsOnEnter) {
  // A new top-level node, renamed in place to a formula.
  Key(VK_INSERT, true, true);
  ASSERT_EQ(T->GetItems()->GetCount(), 1);
  ASSERT_EQ(T->GetSelected()->GetText(), RsNewNode);
  Key(VK_F2);
  ASSERT_TRUE(T->IsEditing());
  SimulateText("a=1+2\r");
  Pump();
  ASSERT_FALSE(T->IsEditing());
  Key(VK_INSERT, true, true);
  Key(VK_F2);
  SimulateText("b=a*2\r");
  Pump();
  Key(VK_RETURN);
  EXPECT_EQ(Dump(), "a=1+2\n\t3\nb=a*2\n\t6\n");
  // Changing a changes b at the next Enter.
  T->SetSelected(Node("a=1+2"));
  Key(VK_F2);
  SimulateText("a=5\r");
  Pump();
  Key(VK_RETURN);
  EXPECT_EQ(Dump(), "a=5\n\t5\nb=a*2\n\t10\n");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(VekTreeViewTest, RecalculationCases) {
  struct Case {
    const char* Outline;
    const char* After;
    const char* Failed;  // the expression the error names, or null
  };
  const Case Cases[] = {
      {"a=1+2", "a=1+2\n\t3\n", nullptr},
      {"a=1+2\n\tx\nb=a*2", "a=1+2\n\t3\nb=a*2\n\t6\n", nullptr},
      // A formula sees the new result of a formula below it.
      {"b=a*2\n\t0\na=1+2\n\t7", "b=a*2\n\t6\na=1+2\n\t3\n", nullptr},
      {"c=zz*2\nd=1+1", "c=zz*2\nd=1+1\n", "zz*2"},
      // An arithmetic failure is reported, not written as 0.
      {"d=1/0\ne=2", "d=1/0\ne=2\n", "1/0"},
      {"e=", "e=\n", nullptr},
      {"=5", "=5\n\t5\n", nullptr},
      {"r=pi*2", "r=pi*2\n\t6.28318530717959\n", nullptr},
      {"pi=3\nr=pi*2", "pi=3\n\t3\nr=pi*2\n\t6\n", nullptr},
      // Formulas that need each other stop with the error.
      {"a=b+1\nb=a+1", "a=b+1\nb=a+1\n", "b+1"},
      {"A=2\nb=a*3", "A=2\n\t2\nb=a*3\n\t6\n", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Outline);
    ClearShownDialogs();
    ClearDialogAnswers();
    Build(C.Outline);
    T->SetSelected(T->GetItems()->GetFirstNode());
    if (C.Failed) QueueMessageAnswer(mrOk);
    Key(VK_RETURN);
    // After an error the formulas that follow are not touched.
    EXPECT_EQ(Dump(), String(C.After));
    const std::vector<String> M = Messages();
    if (!C.Failed) {
      EXPECT_TRUE(M.empty());
    } else {
      ASSERT_EQ(M.size(), 1u);
      EXPECT_EQ(M[0], Format(RsRecalculateErr, {String(C.Failed)}));
    }
  }
}

TEST_F(VekTreeViewTest, ShortcutsEditTheOutlineInTheirOrder) {
  Build("one\n\tchild\ntwo");
  T->SetSelected(Node("one"));
  Key(VK_INSERT, false, true);  // a child of one
  EXPECT_EQ(T->GetSelected()->GetParent(), Node("one"));
  T->SetSelected(Node("two"));
  Key(VK_INSERT, true);  // inserted before two
  EXPECT_EQ(Dump(), "one\n\tchild\n\t" + RsNewNode + "\n" + RsNewNode + "\ntwo\n");
  Key(VK_DELETE, true);
  T->SetSelected(Node("one"));
  Key('D', false, true);  // a copy of one with its subtree, not selected
  EXPECT_EQ(Dump(), "one\n\tchild\n\t" + RsNewNode + "\ntwo\none\n\tchild\n\t" + RsNewNode + "\n");
  EXPECT_EQ(T->GetSelected(), T->GetItems()->GetFirstNode());
  // Two mappings on one shortcut: the first in the order (delete) runs.
  T->GetKeyMappings()->SetDeleteNode(TextToShortCut("Ctrl+D"));
  Key('D', false, true);
  EXPECT_EQ(Dump(), "two\none\n\tchild\n\t" + RsNewNode + "\n");
  // Switched off, no shortcut acts.
  T->SetKeyMappingsEnabled(false);
  Key('O', false, true);
  Key(VK_DELETE, true);
  EXPECT_TRUE(ShownDialogs().empty());
  EXPECT_EQ(T->GetItems()->GetCount(), 4);
}

TEST_F(VekTreeViewTest, SaveCloseAndLoadThroughTheShortcuts) {
  const String File = TempName("save");
  Build("a=2\nb=a*4\n\t1");
  T->SetSelected(Node("a=2"));
  QueueFileAnswer(File);
  Key('S', false, true);  // no file yet: save as
  EXPECT_EQ(T->GetFileName(), File);
  ASSERT_FALSE(ShownDialogs().empty());
  EXPECT_EQ(ShownDialogs().back().Kind, TDialogKind::SaveFile);
  EXPECT_EQ(ShownDialogs().back().Filter, RsTreeViewFiles + "|*.txt");
  std::ifstream In(File);
  std::stringstream Saved;
  Saved << In.rdbuf();
  EXPECT_NE(Saved.str().find("b=a*4"), std::string::npos);
  EXPECT_NE(Saved.str().find("\t1"), std::string::npos);

  // Close: No keeps the file as it is, and the outline and its name go.
  QueueMessageAnswer(mrNo);
  Key('C', false, true, true);
  EXPECT_EQ(T->GetItems()->GetCount(), 0);
  EXPECT_TRUE(T->GetFileName().empty());

  // A cancelled open changes nothing; a confirmed one loads and recalculates.
  QueueCancelAnswer(TDialogKind::OpenFile);
  Key('O', false, true);
  EXPECT_EQ(T->GetItems()->GetCount(), 0);
  QueueFileAnswer(File);
  Key('O', false, true);
  EXPECT_EQ(T->GetFileName(), File);
  EXPECT_EQ(Dump(), "a=2\n\t2\nb=a*4\n\t8\n");
  std::remove(File.c_str());
}

TEST_F(VekTreeViewTest, FindSearchesForwardWithoutWrapping) {
  Build("Alpha\nbeta one\nGamma\nBETA two");
  T->SetSelected(Node("Alpha"));
  QueueInputAnswer("BeTa");
  Key('F', false, true);
  EXPECT_EQ(T->GetSelected(), Node("beta one"));
  // The last text is proposed again; an empty answer ends the search.
  QueueInputAnswer("beta");
  Key('F', false, true);
  EXPECT_EQ(T->GetSelected(), Node("BETA two"));
  ClearShownDialogs();
  QueueInputAnswer("beta");
  QueueMessageAnswer(mrOk);
  Key('F', false, true);
  EXPECT_EQ(T->GetSelected(), Node("BETA two"));
  const std::vector<String> M = Messages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0], Format(RsNoMoresFound, {String("beta")}));
}

TEST_F(VekTreeViewTest, LinksOpenOnDoubleClickAndShowTheHand) {
  Build("http://example.org/a\nhttps://example.org/b\nHTTP://example.org/c\nmailto:someone@example.org");
  Integer DblClicks = 0;
  T->OnDblClick = [&](TObject*) { ++DblClicks; };
  for (const char* Text : {"http://example.org/a", "https://example.org/b", "HTTP://example.org/c",
                           "mailto:someone@example.org"}) {
    SCOPED_TRACE(Text);
    TTreeNode* N = Node(Text);
    const bool Link = String(Text).rfind("http://", 0) == 0 || String(Text).rfind("mailto:", 0) == 0;
    Opened.clear();
    Move(T, LabelPoint(N).X, LabelPoint(N).Y);
    EXPECT_EQ(T->GetCursor(), Link ? crHandPoint : crDefault);
    AdvanceTickCount(2000);
    SimulateDblClick(At(T, LabelPoint(N).X, LabelPoint(N).Y));
    Pump();
    if (Link) {
      ASSERT_EQ(Opened.size(), 1u);
      EXPECT_EQ(Opened[0].Op, "open");
      EXPECT_EQ(Opened[0].File, Text);
    } else {
      EXPECT_TRUE(Opened.empty());
    }
  }
  EXPECT_EQ(DblClicks, 4);
}

TEST_F(VekTreeViewTest, LinksAndFormulasAreDrawnInTheirColours) {
  Build("plain\nhttp://example.org\nx=1");
  T->SetFormuleColor(clRed);
  T->SetSelected(nullptr);
  // Pixels of the row whose colour leans clearly to C's one channel (text
  // is smoothed, so few pixels are exactly C).
  auto Count = [&](TTreeNode* N, TColor C) {
    auto B = ShotOf(T);
    const TRect R = N->DisplayRect(false);
    Integer K = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        const Cardinal P = Cardinal(B->Canvas()->GetPixel(X, Y)) & 0xFFFFFF;
        const Integer Rd = P & 0xFF, Gn = (P >> 8) & 0xFF, Bl = (P >> 16) & 0xFF;
        if (C == clRed) K += Rd > 120 && Rd > Gn + 60 && Rd > Bl + 60;
        if (C == clBlue) K += Bl > 120 && Bl > Gn + 60 && Bl > Rd + 60;
      }
    return K;
  };
  EXPECT_GT(Count(Node("http://example.org"), clBlue), 0);
  EXPECT_GT(Count(Node("x=1"), clRed), 0);
  EXPECT_EQ(Count(Node("plain"), clRed) + Count(Node("plain"), clBlue), 0);
  // An application's own drawing replaces the outline's.
  Integer Drawn = 0;
  T->OnCustomDrawItem = [&](TCustomTreeView*, TTreeNode*, TCustomDrawState, bool&) { ++Drawn; };
  T->Invalidate();
  EXPECT_EQ(Count(Node("x=1"), clRed), 0);
  EXPECT_GT(Drawn, 0);
}

TEST_F(VekTreeViewTest, DraggingANodeMovesItBeforeTheTarget) {
  Build("a\nb\nc\n\tc1");
  TTreeNode* C = Node("c");
  Integer Drops = 0;
  T->OnDragDrop = [&](TObject*, TObject*, Integer, Integer) { ++Drops; };
  const TPoint From = LabelPoint(C), To = LabelPoint(Node("a"));
  Down(T, From.X, From.Y);
  for (Integer I = 1; I <= 4; ++I) Move(T, From.X, From.Y + (To.Y - From.Y) * I / 4);
  Up(T, To.X, To.Y);
  EXPECT_EQ(Dump(), "c\n\tc1\na\nb\n");
  EXPECT_EQ(Drops, 1);

  // From another control (accepted by the application's handler) the drop
  // only reaches OnDragDrop.
  auto* P = Add<TPanel>(320, 20, 60, 60);
  P->SetDragMode(dmAutomatic);
  TObject* Seen = nullptr;
  T->OnDragOver = [&](TObject*, TObject* Source, Integer, Integer, TDragState, bool& Accept) {
    Seen = Source;
    Accept = true;
  };
  const TPoint Onto = LabelPoint(Node("b"));
  Down(P, 30, 30);
  const TPoint Start = At(P, 30, 30), End = At(T, Onto.X, Onto.Y);
  for (Integer I = 1; I <= 4; ++I) {
    AdvanceTickCount(20);
    SimulateMouseMove(TPoint(Start.X + (End.X - Start.X) * I / 4, Start.Y + (End.Y - Start.Y) * I / 4));
    Pump();
  }
  Up(T, Onto.X, Onto.Y);
  EXPECT_EQ(Seen, P);
  EXPECT_EQ(Drops, 2);
  EXPECT_EQ(Dump(), "c\n\tc1\na\nb\n");
}

}  // namespace
