// Type records of the Boolean widths, short strings, Comp and the caption
// type that controls give their text.
#include <gtest/gtest.h>

#include "SysConst.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

TEST(TypInfoWidths, BooleanWidthsAreBooleanEnumerations) {
  struct Case {
    PTypeInfo Type;
    const char* Name;
    TOrdType Ord;
  };
  const Case Cases[] = {{TypeInfoByteBool(), "ByteBool", otUByte},
                        {TypeInfoWordBool(), "WordBool", otUWord},
                        {TypeInfoLongBool(), "LongBool", otULong}};
  for (const Case& C : Cases) {
    EXPECT_EQ(C.Type->Kind, tkEnumeration);
    EXPECT_EQ(C.Type->Name, C.Name);
    EXPECT_EQ(C.Type->OrdType, C.Ord);
    EXPECT_TRUE(IsBooleanType(C.Type));
    EXPECT_EQ(GetEnumName(C.Type, 1), "True");
    EXPECT_NE(C.Type, TypeInfo<Boolean>());
  }
}

TEST(TypInfoWidths, ShortStringsCompAndCaptions) {
  PTypeInfo S = NewShortStringTypeInfo("String10", 10);
  EXPECT_EQ(S->Kind, tkString);
  EXPECT_EQ(S->MaxLength, 10);
  EXPECT_EQ(TypeInfoComp()->Kind, tkFloat);
  EXPECT_EQ(TypeInfoComp()->FloatType, ftComp);

  // Captions are strings of their own type; streaming and property access
  // treat them as any string.
  std::unique_ptr<TEdit> Edit(new TEdit(nullptr));
  PPropInfo Text = GetPropInfo(Edit.get(), "Text");
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Text->PropType, TypeInfoCaption());
  EXPECT_EQ(Text->Kind(), tkLString);
  SetStrProp(Edit.get(), Text, "caption");
  EXPECT_EQ(Edit->GetText(), "caption");
  EXPECT_EQ(GetPropInfo(TButton::StaticClass(), "Caption")->PropType, TypeInfoCaption());

  EXPECT_EQ(Format(SOutOfRange, {Int64(0), Int64(100)}), "Value must be between 0 and 100");
}
