// Published settings of the threaded dataset options, the logon options and
// the record edit dialog: each one is reachable through the type information
// (as form files and the inspector reach it), with its declared default, and
// writing it there changes the object.
#include "KxBaseDBLogonDialog.h"
#include "KxDynControlEngineDBTools.h"
#include "ThreadedDatasetTestSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace kx;
using namespace kxtest;

namespace {

struct TOrdCase {
  TObject* Object;
  const char* Name;
  Int64 Default;
  Int64 Other;
  std::function<Int64()> Read;  // the value as the object itself has it
};

TEST(DataDialogPropertiesTest, OrdinalSettingsArePublishedWithTheirDefaults) {
  TFetchingTable Table(nullptr);
  TKxBaseDatasetThreadHandler* H = Table.Handler;
  TKxBaseDBLogonDialogOptions Logon;
  TKxDynControlDataSourceEditDialog Dialog;
  const TOrdCase Cases[] = {
      {H->ThreadOptions(), "Priority", tpIdle, tpHigher, [&] { return Int64(H->ThreadOptions()->Priority); }},
      {H->DialogOptions(), "FormStyle", fsNormal, fsStayOnTop, [&] { return Int64(H->DialogOptions()->FormStyle); }},
      {&Logon, "PasswordChar", '*', '#', [&] { return Int64(Logon.PasswordChar); }},
      {&Dialog, "IncludeNavigator", 0, 1, [&] { return Int64(Dialog.IncludeNavigator); }},
      {&Dialog, "BorderStyle", bsDialog, bsSizeable, [&] { return Int64(Dialog.BorderStyle); }},
      {&Dialog, "Position", poScreenCenter, poDesigned, [&] { return Int64(Dialog.Position); }},
      {&Dialog, "Width", 0, 500, [&] { return Int64(Dialog.Width); }},
  };
  for (const TOrdCase& C : Cases) {
    PPropInfo P = GetPropInfo(C.Object, C.Name);
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->Default, C.Default) << C.Name;
    EXPECT_EQ(GetOrdProp(C.Object, P), C.Default) << C.Name;
    SetOrdProp(C.Object, P, C.Other);
    EXPECT_EQ(C.Read(), C.Other) << C.Name;
  }
}

TEST(DataDialogPropertiesTest, ObjectSettingsArePublished) {
  TFetchingTable Table(nullptr);
  TKxDynControlDataSourceEditDialog Dialog;
  for (const char* Name : {"DynControlEngine"})
    EXPECT_NE(GetPropInfo(Table.Handler->DialogOptions(), Name), nullptr) << Name;
  for (const char* Name : {"DataComponent", "PostButtonCaption", "CancelButtonCaption", "CloseButtonCaption",
                           "PostButtonGlyph", "CancelButtonGlyph", "CloseButtonGlyph", "DialogCaption",
                           "DynControlEngineDB", "OnCreateDataControlsEvent", "ArrangeConstraints",
                           "ArrangeSettings", "FieldCreateOptions", "Top", "Left", "Height"})
    EXPECT_NE(GetPropInfo(&Dialog, Name), nullptr) << Name;
  EXPECT_EQ(GetObjectProp(&Dialog, "ArrangeConstraints"), Dialog.GetArrangeConstraints());
}

}  // namespace
