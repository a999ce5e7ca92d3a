// The library's message dialog, the common dialog base and the select list
// of stored selections, answered as a user would.
#include "ExTestSupport.h"
#include "KxAppIniStorage.h"
#include "KxAppStorageSelectList.h"
#include "KxDialogs.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// These tests run the library's dialogs without a user. Message dialogs take their answer from a
// queue filled beforehand and leave a record of each request in ShownDialogs for checking. The
// common dialog base is tried with a small subclass that logs its calls. The select list opens a
// form, and a modal hook set before the call clicks and types in it while it is open.
class FoundationDialogsTest : public ExFixture {
 protected:
  // The answers and the records live outside the fixture, so a leftover answer could otherwise
  // serve a dialog of the next test.
  void TearDown() override {
    ClearDialogAnswers();
    ClearShownDialogs();
    ExFixture::TearDown();
  }
};

TEST_F(FoundationDialogsTest, MessageDialogWithButtonsOfItsOwn) {
  const std::vector<String> Captions = {"Yes", "Pause", "No", "All"};
  const std::vector<Integer> Results = {mrYes, mrCancel, mrNo, mrAll};
  QueueMessageAnswer(mrAll);
  // The last two arguments are the default and cancel positions. The queued mrAll stands at index
  // 3 of Results and so belongs to the caption "All".
  EXPECT_EQ(KxMessageDlg("", "Fetched 2000 rows. Go on?", mtConfirmation, Captions, Results, 0, 0, 1), mrAll);
  ASSERT_EQ(ShownDialogs().size(), 1u);
  const TDialogRequest& R = ShownDialogs()[0];
  // The title was passed empty, so the text comes from the mtConfirmation kind.
  EXPECT_EQ(R.Title, "Confirm");
  EXPECT_EQ(R.ButtonCaptions, Captions);
  EXPECT_EQ(R.DefaultIndex, 0);
  EXPECT_EQ(R.CancelIndex, 1);

  QueueMessageAnswer(mrRetry);
  EXPECT_THROW(KxMessageDlg("T", "m", mtConfirmation, Captions, Results), EDialogError)
      << "an answer that is none of the buttons is refused";
  // Empties the queue so that no earlier answer can serve the calls below; the last of them
  // depends on there being none.
  ClearDialogAnswers();
  // Captions and results must pair up, there must be at least one button, and positions count from
  // 0: with four buttons, 4 is already out of range.
  EXPECT_THROW(KxMessageDlg("T", "m", mtInformation, Captions, {mrOk}), EKxDialogError);
  EXPECT_THROW(KxMessageDlg("T", "m", mtInformation, {}, {}), EKxDialogError);
  EXPECT_THROW(KxMessageDlg("T", "m", mtInformation, Captions, Results, 0, 4), EKxDialogError);
  EXPECT_THROW(KxMessageDlg("T", "m", mtInformation, Captions, Results), EDialogError)
      << "no answer queued: no waiting for nobody";

  QueueMessageAnswer(mrOk);
  EXPECT_EQ(KxMessageDlg("Failed", mtError, TMsgDlgButtons{mbOK}), mrOk);
  EXPECT_EQ(ShownDialogs().back().DefaultButton, mbOK);
  QueueMessageAnswer(mrNo);
  EXPECT_EQ(KxMessageDlg("Sure?", mtConfirmation, mbYesNo, 0, mbAbort), mrNo);
  EXPECT_EQ(ShownDialogs().back().DefaultButton, mbYes) << "a default that is not shown falls back to the first";
}

class TSampleDialog : public TKxCommonDialog {
 public:
  using TKxCommonDialog::TKxCommonDialog;
  // Not owned. It must point to a list before Execute, since ShowDialog writes through it.
  std::vector<String>* Log = nullptr;
  bool Fail = false;

 protected:
  bool ShowDialog() override {
    Log->push_back("show");
    // Throws after logging, so the log proves that the work had begun when it failed.
    if (Fail) throw EKxDialogError("broken");
    return true;
  }
};

TEST_F(FoundationDialogsTest, CommonDialogBracketsItsWorkWithShowAndClose) {
  std::vector<String> Log;
  TSampleDialog D(nullptr);
  D.Log = &Log;
  D.OnShow = TNotifyEvent([&](TObject*) { Log.push_back("OnShow"); });
  D.OnClose = TNotifyEvent([&](TObject*) { Log.push_back("OnClose"); });
  EXPECT_TRUE(D.Execute());
  D.Fail = true;
  EXPECT_THROW(D.Execute(), EKxDialogError);
  // The second group of three comes from the failing run: OnClose still fires while the exception
  // is on its way to the caller.
  EXPECT_EQ(Log, (std::vector<String>{"OnShow", "show", "OnClose", "OnShow", "show", "OnClose"}));
}

class SelectListTest : public ExFixture {
 protected:
  void SetUp() override {
    ExFixture::SetUp();
    Storage = new TKxAppIniFileStorage(nullptr);
    Storage->SetDefaultSection("Root");
    List = new TKxAppStorageSelectList(nullptr);
    List->SetAppStorage(Storage);
    List->SetSelectPath("Layouts");
  }
  void TearDown() override {
    // The list refers to the storage without owning it, so it goes first.
    delete List;
    delete Storage;
    ExFixture::TearDown();
  }
  static void Click(TControl* C) {
    SimulateClick(At(C, C->GetWidth() / 2, C->GetHeight() / 2));
    Pump();
  }
  // Clicks 3 pixels below the top of the entry, which must be scrolled into view for the click to
  // reach it.
  static void ClickItem(TListBox* L, Integer Index) {
    SimulateClick(At(L, 20, L->ItemRect(Index).Top + 3));
    Pump();
  }
  template <class T>
  T* Find(const char* Name) {
    // Usable only while the dialog is open, that is from within a modal hook. A missing component
    // and one of another type both give null and a failed expectation.
    auto* C = dynamic_cast<T*>(List->SelectDialog()->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
  }
  TKxAppIniFileStorage* Storage = nullptr;
  TKxAppStorageSelectList* List = nullptr;
};

TEST_F(SelectListTest, StoreTypedNamesThenLoadAndManageThem) {
  for (const char* Name : {"Wide", "Narrow"}) {
    // The hook has to be in place before GetSelectPath, which does not return until the dialog is
    // closed. It uses Name by reference, which holds because it runs within the same pass of the
    // loop.
    Application->SetModalHook([&](TCustomForm*) {
      Click(Find<TEdit>("NameEdit"));
      SimulateText(Name);
      SimulateKeyPress(VK_RETURN);
      Pump();
    });
    EXPECT_EQ(List->GetSelectPath(sloStore), String("Layouts\\") + Name);
  }
  // Gives "Wide" a value of its own, so the later deletion can be seen in the storage and not just
  // in the list of names.
  Storage->WriteInteger("Layouts\\Wide\\Width", 300);
  // A second list object has no names in memory, so what it shows must have been read from the
  // storage.
  TKxAppStorageSelectList Other(nullptr);
  Other.SetAppStorage(Storage);
  Other.SetSelectPath("Layouts");
  Other.LoadSelectList();
  EXPECT_EQ(Other.SelectList()->Text(), "Wide\nNarrow\n") << "the list of names is stored";

  // Load: pick the first entry with the mouse.
  Application->SetModalHook([&](TCustomForm*) {
    auto* L = Find<TListBox>("SelectListBox");
    EXPECT_EQ(L->Items()->Count(), 2);
    ClickItem(L, 0);
    Click(Find<TButton>("OkButton"));
  });
  EXPECT_EQ(List->GetSelectPath(sloLoad), "Layouts\\Wide");

  // Manage: delete "Wide", then cancel: nothing changes.
  Application->SetModalHook([&](TCustomForm*) {
    ClickItem(Find<TListBox>("SelectListBox"), 0);
    Click(Find<TButton>("DeleteButton"));
    SimulateKeyPress(VK_ESCAPE);
    Pump();
  });
  // Managing returns an empty path whether it is cancelled or confirmed, so the outcome has to be
  // read from the storage.
  EXPECT_EQ(List->GetSelectPath(sloManage), "");
  EXPECT_EQ(Storage->ReadInteger("Layouts\\Wide\\Width", 0), 300);
  // ... and confirmed: the selection and its values are gone.
  Application->SetModalHook([&](TCustomForm*) {
    ClickItem(Find<TListBox>("SelectListBox"), 0);
    Click(Find<TButton>("DeleteButton"));
    Click(Find<TButton>("OkButton"));
  });
  EXPECT_EQ(List->GetSelectPath(sloManage), "");
  EXPECT_FALSE(Storage->ValueStored("Layouts\\Wide\\Width"));
  EXPECT_EQ(List->SelectList()->Text(), "Narrow\n");
}

TEST_F(SelectListTest, NamesThatWouldLeaveTheListAreRefused) {
  for (const char* Bad : {"", "  ", "..", "a\\b", "x/y", "SelectList"})
    EXPECT_THROW(List->SelectionPath(Bad), EKxAppStorageError) << "'" << Bad << "'";
  Application->SetModalHook([&](TCustomForm*) {
    Click(Find<TEdit>("NameEdit"));
    SimulateText("..");
    SimulateKeyPress(VK_RETURN);
    Pump();
  });
  EXPECT_THROW(List->GetSelectPath(sloStore), EKxAppStorageError);
  EXPECT_EQ(List->SelectList()->Count(), 0) << "a refused name is not added";
  // Without a storage, loading must raise instead of giving an empty list.
  List->SetAppStorage(nullptr);
  EXPECT_THROW(List->LoadSelectList(), EKxAppStorageError);
}

}  // namespace
