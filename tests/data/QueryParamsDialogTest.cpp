// The query parameters dialog, driven with the mouse and keyboard: types,
// values, null, "now", bad values and a query without parameters.
#include "DataTestSupport.h"
#include "KxDBQueryParamsForm.h"
#include "KxDataConst.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// Drives the modal dialog that EditQueryParams opens over a TParams collection and checks its
// controls as well as the parameters left behind. A dialog test installs a modal hook first and
// then makes the call; the hook works the form while it is up and must click OK or Cancel, which
// decides whether the call returns true or false. Hooks hold references to locals of their test,
// so TearDown has to remove them from the global Application. The last test opens no dialog and
// checks the table of type names.
class QueryParamsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    Application->OnException = nullptr;
    ResetInputState();
    FreezeTickCount(false);
  }
  static void Pump() { Application->ProcessMessages(); }
  static void Click(TControl* C) {
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  // The click gives the edit the focus, which simulated text needs; selecting everything makes the
  // text replace the old value instead of adding to it.
  static void TypeInto(TEdit* E, const String& Text) {
    Click(E);
    E->SelectAll();
    SimulateText(Text);
    Pump();
  }
  TParams Params;
};

TEST_F(QueryParamsDialogTest, TypesAndValuesAreGivenAndNowIsTheCurrentTime) {
  Params.CreateParam(ftUnknown, "CUSTNO", ptInput);
  Params.CreateParam(ftDateTime, "SINCE", ptInput);
  Params.CreateParam(ftUnknown, "CUSTNO", ptInput);
  const TDateTime Before = Now();
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = dynamic_cast<TKxQueryParamsDialog*>(F);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->ParamList->Items()->Count(), 2) << "a name used twice is listed once";
    EXPECT_FALSE(D->HelpBtn->GetVisible());
    EXPECT_EQ(D->OkBtn->GetLeft(), 46 + 37) << "help context 0 moves the buttons right";
    // CUSTNO (sorted first): choose Integer, type 42.
    D->TypeList->SetFocus();
    // The limit of 40 steps ends the loop when "Integer" never comes up; the assertion after it
    // then reports the failure instead of the test hanging.
    for (int I = 0; I < 40 && D->TypeList->GetText() != "Integer"; ++I) {
      SimulateKeyPress(VK_DOWN);
      Pump();
    }
    ASSERT_EQ(D->TypeList->GetText(), "Integer");
    TypeInto(D->ParamValue, "42");
    // SINCE: picked with the mouse (leaving the value stores 42), then "now".
    SimulateClick(D->ParamList->ClientToScreen(TPoint(10, D->ParamList->ItemRect(1).Top + 3)));
    Pump();
    EXPECT_EQ(D->TypeList->GetText(), "DateTime");
    TypeInto(D->ParamValue, "now");
    Click(D->OkBtn);
  });
  EXPECT_TRUE(EditQueryParams(nullptr, &Params, 0));
  TParam* Cust = Params.Items(0);
  EXPECT_EQ(Cust->GetDataType(), ftInteger);
  EXPECT_EQ(Cust->AsInteger(), 42);
  EXPECT_EQ(Params.Items(2)->GetDataType(), ftUnknown) << "only the first parameter of a name is edited";
  TParam* Since = Params.Items(1);
  EXPECT_EQ(Since->GetDataType(), ftDateTime);
  EXPECT_EQ(VarType(Since->GetAsVariant()), varDate) << "a date and time, not a text";
  // TDateTime counts days, so 1.0 / 86400 is one second of slack on either side of the time the
  // dialog was up.
  EXPECT_GE(Since->GetAsDateTime(), Before - 1.0 / 86400);
  EXPECT_LE(Since->GetAsDateTime(), Now() + 1.0 / 86400);
}

TEST_F(QueryParamsDialogTest, NullUnboundAndBadValues) {
  TParam* P = Params.CreateParam(ftInteger, "ID", ptInput);
  P->SetAsInteger(5);
  std::vector<String> Errors;
  // Collects the messages of exceptions that reach the application, so the test can check
  // afterwards that "abc" was reported.
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Errors.push_back(E->Message()); });
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = static_cast<TKxQueryParamsDialog*>(F);
    EXPECT_EQ(D->ParamValue->GetText(), "5");
    TypeInto(D->ParamValue, "abc");
    Click(D->OkBtn);
    EXPECT_EQ(F->ModalResult(), mrNone) << "a bad value keeps the dialog open";
    EXPECT_EQ(D->ParamValue->GetSelLength(), 3) << "the bad text is selected for retyping";
    Click(D->NullValue);
    // P is read while the dialog is still open, so the check box has to act on the parameter
    // itself at once, without waiting for OK.
    EXPECT_TRUE(P->IsNull());
    EXPECT_EQ(D->ParamValue->GetText(), "");
    Click(D->NullValue);
    EXPECT_FALSE(P->Bound()) << "unchecking null unbinds";
    Click(D->CancelBtn);
  });
  EXPECT_FALSE(EditQueryParams(nullptr, &Params, 0));
  ASSERT_FALSE(Errors.empty());
  EXPECT_EQ(P->GetDataType(), ftInteger);
}

TEST_F(QueryParamsDialogTest, NoParametersLeavesOnlyTheButtons) {
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = static_cast<TKxQueryParamsDialog*>(F);
    EXPECT_FALSE(D->ParamList->GetEnabled());
    EXPECT_FALSE(D->TypeList->GetEnabled());
    EXPECT_FALSE(D->ParamValue->GetEnabled());
    EXPECT_FALSE(D->NullValue->GetEnabled());
    EXPECT_TRUE(D->HelpBtn->GetVisible());
    Click(D->OkBtn);
  });
  // Help context 12 is not 0, so the help button shows, unlike in the first test. OK returns true
  // even with an empty collection.
  EXPECT_TRUE(EditQueryParams(nullptr, &Params, 12));
}

TEST(QueryParamTypeNames, OneNameForEachOfferedTypeInItsPlace) {
  const auto& Names = KxQueryParamTypeNames();
  // The list is indexed by field type, so a type without a name keeps an empty entry; dropping one
  // would shift the names after it.
  ASSERT_EQ(Names.size(), 38u);
  EXPECT_EQ(Names[ftUnknown], "");
  EXPECT_EQ(Names[ftInteger], "Integer");
  EXPECT_EQ(Names[ftDateTime], "DateTime");
  EXPECT_EQ(Names[ftAutoInc], "");
  EXPECT_EQ(Names[ftFixedChar], "FixedChar");
  EXPECT_EQ(Names[ftTimeStamp], "TimeStamp");
  EXPECT_EQ(Names[ftFMTBcd], "FMTBcd");
}

}  // namespace
