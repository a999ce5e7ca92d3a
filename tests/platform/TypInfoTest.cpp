/*
 * Registers a small class with run-time type information and then reaches its members by text name
 * instead of through C++. The tests write through a property call and check the plain field, or
 * change the object and ask the type information about it. TSample's class record is shared by the
 * tests, so a test that edits it has to restore it before it ends.
 */
#include <gtest/gtest.h>

#include "TypInfo.h"

using namespace vcl;

namespace {
// Ordinals run from 0, so shDark is 2; the name and value lookups below depend on this order.
enum TShade { shLight, shMedium, shDark };
VCL_DECLARE_ENUM(TShade)
VCL_ENUM(TShade, shLight, shMedium, shDark)

class TSample : public TObject {
  VCL_DECLARE_CLASS(TSample, TObject)
 public:
  Integer GetWidth() const { return FWidth; }
  // Writes lets a test see that a property write went through this setter and did not store into
  // FWidth directly.
  void SetWidth(Integer V) { FWidth = V; ++Writes; }
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  void Clicked(TObject*) { ++Clicks; }
  // Equals the default declared for Width at registration, so a fresh object counts as unchanged.
  Integer FWidth = 64;
  String FCaption;
  TShade FShade = shLight;
  Set<TShade> FShades;
  double FRatio = 0;
  TNotifyEvent FOnClick;
  TSample* FBuddy = nullptr;
  int Writes = 0, Clicks = 0;
};

// Width and Caption go through accessor methods, while the member pointers give direct field
// access. Registration order is visible to callers: Width comes first in GetPropInfos.
VCL_CLASS_EX(TSample, TObject, &DefaultFactory<TSample>, {
  Published<TSample>(Rec)
      .Prop("Width", &TSample::GetWidth, &TSample::SetWidth).Default(64)
      .Prop("Caption", &TSample::GetCaption, &TSample::SetCaption)
      .Prop("Shade", &TSample::FShade).Default(shLight)
      .Prop("Shades", &TSample::FShades)
      .Prop("Ratio", &TSample::FRatio)
      .Prop("OnClick", &TSample::FOnClick)
      .Prop("Buddy", &TSample::FBuddy)  // typed as the class being registered
      .Method<&TSample::Clicked>("Clicked");
})
}  // namespace

TEST(TypInfo, PropertiesByNameAndKind) {
  TSample S;
  ASSERT_NE(GetPropInfo(&S, "width"), nullptr);
  // The name exists, but the kind filter leaves out integers, so the result is null just as for an
  // unknown name.
  EXPECT_EQ(GetPropInfo(&S, "Width", {tkLString}), nullptr);
  EXPECT_EQ(GetPropInfo(&S, "Missing"), nullptr);
  SetOrdProp(&S, "Width", 10);
  EXPECT_EQ(S.FWidth, 10);
  EXPECT_EQ(S.Writes, 1);
  SetStrProp(&S, "Caption", "Hello");
  EXPECT_EQ(GetStrProp(&S, "Caption"), "Hello");
  SetEnumProp(&S, "Shade", "SHDARK");
  EXPECT_EQ(S.FShade, shDark);
  SetSetProp(&S, "Shades", "[shLight,shDark]");
  EXPECT_TRUE(S.FShades.Contains(shDark));
  EXPECT_EQ(GetSetProp(&S, "Shades", true), "[shLight,shDark]");
  SetFloatProp(&S, "Ratio", 1.5);
  EXPECT_DOUBLE_EQ(S.FRatio, 1.5);
  TSample Other;
  SetObjectProp(&S, "Buddy", &Other);
  EXPECT_EQ(S.FBuddy, &Other);
  EXPECT_EQ(GetPropInfo(&S, "Buddy")->PropType->ClassType, TSample::StaticClass());
  // An unknown name and an unusable value raise different exception classes.
  EXPECT_THROW(SetOrdProp(&S, "Nope", 1), EPropertyError);
  EXPECT_THROW(SetEnumProp(&S, "Shade", "shNone"), EPropertyConvertError);
  EXPECT_THROW(SetStrProp(&S, "Width", "x"), EPropertyConvertError);
}

TEST(TypInfo, DefaultsAndOrder) {
  TSample S;
  auto Props = GetPropInfos(TSample::StaticClass());
  // Seven Prop calls; the published method is not counted. The assertion guards the indexing that
  // follows.
  ASSERT_EQ(Props.size(), 7u);
  EXPECT_EQ(Props[0]->Name, "Width");
  EXPECT_TRUE(IsDefaultPropValue(&S, Props[0]));
  S.SetWidth(3);
  EXPECT_FALSE(IsDefaultPropValue(&S, Props[0]));
  auto Sorted = GetPropList(TSample::StaticClass(), tkProperties, true);
  EXPECT_EQ(Sorted[0]->Name, "Buddy");
  EXPECT_EQ(Sorted[1]->Name, "Caption");
}

TEST(TypInfo, PublishedMethodsBindToEvents) {
  TSample S;
  const void* Code = S.MethodAddress("clicked");
  ASSERT_NE(Code, nullptr);
  EXPECT_EQ(S.MethodName(Code), "Clicked");
  // Bind joins the method's code to one instance. Event equality covers both parts, which is why
  // the same method bound to Other differs.
  TMethod M = TSample::StaticClass()->FindMethod("Clicked")->Bind(&S);
  SetMethodProp(&S, "OnClick", M);
  ASSERT_TRUE(S.FOnClick);
  S.FOnClick(&S);
  EXPECT_EQ(S.Clicks, 1);
  EXPECT_EQ(S.FOnClick, TNotifyEvent::Bind<&TSample::Clicked>(&S));
  EXPECT_EQ(GetMethodProp(&S, "OnClick").Name, "Clicked");
  TSample Other;
  EXPECT_NE(S.FOnClick, TNotifyEvent::Bind<&TSample::Clicked>(&Other));
}

TEST(TypInfo, EnumNamesAndRuntimeTables) {
  EXPECT_EQ(GetEnumName(TypeInfo<TShade>(), 1), "shMedium");
  EXPECT_EQ(GetEnumValue(TypeInfo<TShade>(), "shdark"), 2);
  EXPECT_EQ(GetEnumValue(TypeInfo<TShade>(), "x"), -1);
  EXPECT_TRUE(IsBooleanType(TypeInfo<bool>()));
  PTypeInfo Dyn = NewEnumTypeInfo("TDyn", {"dA", "dB"});
  EXPECT_EQ(GetEnumValue(Dyn, "dB"), 1);
  // Ratio is put back at the end because DefaultsAndOrder expects seven properties in this same
  // class record.
  ASSERT_TRUE(RemovePublishedProp(TSample::StaticClass(), "Ratio"));
  EXPECT_FALSE(IsPublishedProp(TSample::StaticClass(), "Ratio"));
  Published<TSample>(MutableClassRec(TSample::StaticClass())).Prop("Ratio", &TSample::FRatio);
  EXPECT_TRUE(IsPublishedProp(TSample::StaticClass(), "Ratio"));
}
