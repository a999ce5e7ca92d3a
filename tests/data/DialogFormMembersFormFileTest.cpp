// Members of the data dialogs and the CSV dataset that form files carry:
// the column dialog's warning text, the threaded-dataset dialog form's
// options, the CSV dataset's buffer count (read only, never stored).
#include "KxBaseDBThreadedDataset.h"
#include "KxCsvData.h"
#include "KxDBGridSelectColumnForm.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace kx;

namespace {

// The text form file turned into a fresh form of F's class.
template <class F>
std::unique_ptr<F> DialogFormFromText(const String& Text) {
  RegisterClass(F::StaticClass());
  TStringStream S(Text);
  TMemoryStream Bin;
  ObjectTextToBinary(&S, &Bin);
  Bin.SetPosition(0);
  std::unique_ptr<F> Form(new F(nullptr));
  Bin.ReadComponent(Form.get());
  return Form;
}

String DialogFormAsText(TComponent* C) {
  TMemoryStream Bin;
  Bin.WriteComponent(C);
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  return Text.DataString();
}

TEST(DialogFormMembersFormFile, TheColumnDialogsWarningComesFromTheFormFile) {
  auto F = DialogFormFromText<TfrmSelectColumn>(
      "object frmSelectColumn: TfrmSelectColumn\n  NoSelectionWarning = 'Keep one column'\nend\n");
  EXPECT_EQ(F->NoSelectionWarning, "Keep one column");
  // Its own controls are not written, so the file reads back into the class.
  const String Text = DialogFormAsText(F.get());
  EXPECT_EQ(Text.find("clbList"), String::npos) << Text;
  auto G = DialogFormFromText<TfrmSelectColumn>(Text);
  EXPECT_EQ(G->NoSelectionWarning, "Keep one column");
  EXPECT_NE(G->clbList, nullptr);
  EXPECT_EQ(G->ComponentCount(), F->ComponentCount());
}

TEST(DialogFormMembersFormFile, TheThreadDialogFormsOptionsComeFromTheFormFile) {
  auto F = DialogFormFromText<TKxDatasetThreadDialogForm>(
      "object Progress: TKxDatasetThreadDialogForm\n"
      "  DialogOptions.Caption = 'Loading'\n"
      "  DialogOptions.ShowRowsLabel = False\n"
      "  DialogOptions.FormStyle = fsStayOnTop\n"
      "end\n");
  ASSERT_NE(F->Options(), nullptr);
  EXPECT_EQ(F->Options()->Caption, "Loading");
  EXPECT_FALSE(F->Options()->ShowRowsLabel);
  EXPECT_EQ(F->Options()->FormStyle, fsStayOnTop);
  EXPECT_EQ(GetObjectProp(F.get(), "DialogOptions"), F->Options());
  // The dialog's options are copied in, not shared.
  TKxThreadedDatasetDialogOptions Given;
  Given.Caption = "Given";
  Given.ShowTimeLabel = false;
  F->SetDialogOptions(&Given);
  EXPECT_EQ(F->Options()->Caption, "Given");
  EXPECT_FALSE(F->Options()->ShowTimeLabel);
  EXPECT_NE(F->Options(), &Given);
  const String Text = DialogFormAsText(F.get());
  EXPECT_NE(Text.find("DialogOptions.Caption = 'Given'"), String::npos) << Text;
}

TEST(DialogFormMembersFormFile, TheCsvBufferCountIsPublishedReadOnlyAndNotStored) {
  PPropInfo P = GetPropInfo(TKxCsvDataSet::StaticClass(), "BufferCount");
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->IsReadable());
  EXPECT_FALSE(P->IsWritable());
  TKxCsvDataSet D(nullptr);
  D.SetName("Csv");
  EXPECT_EQ(GetOrdProp(&D, P), D.BufferCount());
  EXPECT_EQ(DialogFormAsText(&D).find("BufferCount"), String::npos);
}

}  // namespace
