// Query parameters through form files: an untyped parameter that holds a
// value comes back untyped with its value, and form files written without
// its type still read as before (the value gives the type).
#include <gtest/gtest.h>

#include <cstring>

#include "FormTextSupport.h"
#include "db/DBTables.h"

using namespace vcl;

namespace {

TEST(ReviewParamTypeStreaming, UntypedParamsKeepTypeAndValue) {
  RegisterClasses({TQuery::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Q = new TQuery(F.get());
  Q->SetName("Query1");
  Q->SQL()->SetText("select * from t where a = :U and b = :S and c = :T and d = :N");
  ASSERT_EQ(Q->Params()->Count(), 4);
  TParam* U = Q->ParamByName("U");
  U->SetAsInteger(7);
  U->SetDataType(ftUnknown);  // untyped, the value stays
  Q->ParamByName("S")->SetAsVariant(Variant("x"));
  Q->ParamByName("S")->SetDataType(ftUnknown);
  Q->ParamByName("T")->SetAsFloat(2.5);  // typed: unchanged by the mend
  // N stays untyped and empty

  const String Text = formtext::TextOf(F.get());
  std::unique_ptr<TForm> Back = formtext::ReadForm(Text);
  auto* Q2 = dynamic_cast<TQuery*>(Back->FindComponent("Query1"));
  ASSERT_NE(Q2, nullptr);
  ASSERT_EQ(Q2->Params()->Count(), 4);
  EXPECT_EQ(Q2->ParamByName("U")->DataType(), ftUnknown);
  EXPECT_EQ(Q2->ParamByName("U")->AsInteger(), 7);
  EXPECT_EQ(Q2->ParamByName("S")->DataType(), ftUnknown);
  EXPECT_EQ(Q2->ParamByName("S")->AsString(), "x");
  EXPECT_EQ(Q2->ParamByName("T")->DataType(), ftFloat);
  EXPECT_DOUBLE_EQ(Q2->ParamByName("T")->GetAsFloat(), 2.5);
  EXPECT_EQ(Q2->ParamByName("N")->DataType(), ftUnknown);
  EXPECT_TRUE(Q2->ParamByName("N")->IsNull());
  // A second round gives the same text.
  EXPECT_EQ(formtext::TextOf(Back.get()), Text);

  // The same file as written before: no type for the untyped ones, whose
  // values then give them a type, as they always did.
  String Old = Text;
  size_t Dropped = 0;
  for (size_t At; (At = Old.find("DataType = ftUnknown\n")) != String::npos; ++Dropped) {
    const size_t LineStart = Old.rfind('\n', At) + 1;
    Old.erase(LineStart, At + std::strlen("DataType = ftUnknown\n") - LineStart);
  }
  ASSERT_EQ(Dropped, 2u) << Text;
  std::unique_ptr<TForm> OldBack = formtext::ReadForm(Old);
  auto* Q3 = dynamic_cast<TQuery*>(OldBack->FindComponent("Query1"));
  ASSERT_NE(Q3, nullptr);
  EXPECT_EQ(Q3->ParamByName("U")->DataType(), ftSmallint);  // a small number reads as one
  EXPECT_EQ(Q3->ParamByName("U")->AsInteger(), 7);
  EXPECT_EQ(Q3->ParamByName("S")->DataType(), ftString);
  EXPECT_EQ(Q3->ParamByName("S")->AsString(), "x");
  EXPECT_EQ(Q3->ParamByName("N")->DataType(), ftUnknown);
}

}  // namespace
