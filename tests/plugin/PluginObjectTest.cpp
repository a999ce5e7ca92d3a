// The plug-in object on its own: command names, initialisation, messages,
// its published properties and its form file.
#include "PluginTestSupport.h"

#include "TypInfo.h"
#include "gfx/Graphics.h"

using namespace plugtest;

namespace {

// Lists the names in collection order, so a test compares position and numbering at once.
std::vector<String> CommandNames(TKxPlugIn& P) {
  std::vector<String> N;
  for (Integer I = 0; I < P.GetCommands()->Count(); ++I) N.push_back(P.GetCommands()->Items(I)->GetName());
  return N;
}

TEST(PluginObjectTest, UnnamedCommandsTakeTheSmallestFreeNumber) {
  TKxPlugIn P(nullptr);
  P.GetCommands()->Add();
  P.GetCommands()->Add();
  P.GetCommands()->Add();
  EXPECT_EQ(CommandNames(P), (std::vector<String>{"Command1", "Command2", "Command3"}));
  // Renaming the second command frees the number 2. The next Add takes it, although three commands
  // exist and 4 would be the next in line.
  P.GetCommands()->Items(1)->SetName("Print");
  P.GetCommands()->Add();
  EXPECT_EQ(P.GetCommands()->Items(3)->GetName(), "Command2");
  EXPECT_EQ(P.GetCommands()->Items(1)->GetDisplayName(), "Print");

  TKxPlugIn Q(nullptr);
  // Names are compared without regard to case: COMMAND1 already occupies Command1, so the next
  // command becomes Command2.
  Q.GetCommands()->Add()->SetName("COMMAND1");
  Q.GetCommands()->Add();
  EXPECT_EQ(Q.GetCommands()->Items(1)->GetName(), "Command2");
  EXPECT_EQ(Q.GetCommands()->GetOwner(), &Q);
}

TEST(PluginObjectTest, InitializeStoresTheHostsDataAndAsksTheHandler) {
  TKxPlugIn P(nullptr);
  TComponent Host(nullptr), Mgr(nullptr);
  // Without an OnInitialize handler the answer is true. Later the handler's Allow decides it.
  EXPECT_TRUE(P.Initialize(&Mgr, &Host, "/opt/app/plugins/p.so"));
  EXPECT_EQ(P.Manager(), &Mgr);
  EXPECT_EQ(P.HostApplication(), &Host);
  EXPECT_EQ(P.FileName(), "/opt/app/plugins/p.so");
  P.OnInitialize = TPluginInitializeEvent([](TObject*, bool& Allow) { Allow = false; });
  EXPECT_FALSE(P.Initialize(&Mgr, &Host, "again"));

  String Got;
  // Number and text are joined, so one comparison shows that both arrived: 7 and "seven" give
  // "7seven".
  P.OnPluginMessage = TPluginMessageEvent([&](TObject*, Integer M, const String& T) { Got = std::to_string(M) + T; });
  P.SendPluginMessage(7, "seven");
  EXPECT_EQ(Got, "7seven");
  int Configured = 0;
  P.OnConfigure = TNotifyEvent([&](TObject*) { ++Configured; });
  P.Configure();
  EXPECT_EQ(Configured, 1);
}

TEST(PluginObjectTest, ADerivedClassWithoutItsResourceCannotBeCreated) {
  class TNoResourcePlugIn : public TKxPlugIn {
   public:
    using TKxPlugIn::TKxPlugIn;
    // CreatePlugIn needs the resource of the class itself. This override makes the object report
    // its own class record; the inherited one would not name TNoResourcePlugIn.
    TClass ClassType() const override { return FakeClass(); }
    static TClass FakeClass() {
      // Built on the first call and kept, so later calls return the same class pointer.
      static TClassRec* R = NewClassRec("TNoResourcePlugIn", TKxPlugIn::StaticClass(), typeid(TNoResourcePlugIn), nullptr);
      return R;
    }
  };
  try {
    CreatePlugIn<TNoResourcePlugIn>();
    FAIL() << "no error";
  } catch (EResNotFound& E) {
    // The error has to name the class, which tells the plug-in's author whose resource was not
    // found.
    EXPECT_NE(E.Message().find("TNoResourcePlugIn"), String::npos) << E.Message();
  }
}

TEST(PluginObjectTest, PublishesItsPropertiesAndKeepsThemThroughAFormFile) {
  struct TPlugProp {
    const char* Name;
    TTypeKind Kind;
    Int64 Default;
  };
  TKxPlugIn P(nullptr);
  for (const TPlugProp& C :
       {TPlugProp{"PluginID", tkLString, NoDefault}, TPlugProp{"Author", tkLString, NoDefault},
        TPlugProp{"Copyright", tkLString, NoDefault}, TPlugProp{"Description", tkLString, NoDefault},
        TPlugProp{"Commands", tkClass, NoDefault}, TPlugProp{"InstanceCount", tkInteger, 1},
        TPlugProp{"OnPluginMessage", tkMethod, NoDefault}, TPlugProp{"OnInitialize", tkMethod, NoDefault},
        TPlugProp{"OnConfigure", tkMethod, NoDefault}, TPlugProp{"PluginVersion", tkLString, NoDefault},
        TPlugProp{"OldCreateOrder", tkEnumeration, 0}, TPlugProp{"OnCreate", tkMethod, NoDefault}}) {
    SCOPED_TRACE(C.Name);
    PPropInfo Info = GetPropInfo(&P, C.Name);
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->Kind(), C.Kind);
    EXPECT_EQ(Info->Default, C.Default);
    // NoDefault marks a property without a declared default, and there is no value to compare. The
    // others must start out at theirs, such as 1 for InstanceCount.
    if (C.Default != NoDefault) {
      EXPECT_EQ(GetOrdProp(&P, Info), C.Default);
    }
  }
  EXPECT_EQ(P.GetDesignSize(), TPoint(100, 100));

  P.SetName("Tools");
  P.SetPluginID("kx.tools");
  P.SetAuthor("Ann");
  P.SetCopyright("(c) Ann");
  // The letters outside ASCII check that the text form keeps them through both conversions.
  P.SetDescription("Tools, ä and ö");
  P.SetPluginVersion("2.0");
  // Differs from the default of 1, so the value has to be written to the stream; if it were left
  // out, the copy would come back with 1.
  P.SetInstanceCount(0);
  // Given no name here, so the copy must bring back the generated Command1 next to the chosen
  // Other.
  TKxPluginCommand* C = P.GetCommands()->Add();
  C->SetCaption("&Print");
  C->SetHint("Prints");
  C->SetData("x=1");
  C->SetShortCut(16464);
  C->GetBitmap()->SetSize(4, 3);
  P.GetCommands()->Add()->SetName("Other");
  // Once through the binary form alone and once through text and back. The streams are rewound
  // after writing because reading starts at the current position.
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText);
    TMemoryStream Bin, Text, Again;
    Bin.WriteComponent(&P);
    Bin.SetPosition(0);
    TStream* From = &Bin;
    if (AsText) {
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Again);
      Again.SetPosition(0);
      From = &Again;
    }
    // A fresh object with no commands, so the two counted below can come from the stream alone.
    TKxPlugIn Copy(nullptr);
    From->ReadComponent(&Copy);
    EXPECT_EQ(Copy.GetPluginID(), "kx.tools");
    EXPECT_EQ(Copy.GetAuthor(), "Ann");
    EXPECT_EQ(Copy.GetCopyright(), "(c) Ann");
    EXPECT_EQ(Copy.GetDescription(), "Tools, ä and ö");
    EXPECT_EQ(Copy.GetPluginVersion(), "2.0");
    EXPECT_EQ(Copy.GetInstanceCount(), 0);
    EXPECT_EQ(Copy.GetDesignSize(), TPoint(100, 100));
    ASSERT_EQ(Copy.GetCommands()->Count(), 2);
    TKxPluginCommand* C2 = Copy.GetCommands()->Items(0);
    EXPECT_EQ(C2->GetName(), "Command1");
    EXPECT_EQ(C2->GetCaption(), "&Print");
    EXPECT_EQ(C2->GetHint(), "Prints");
    EXPECT_EQ(C2->GetData(), "x=1");
    EXPECT_EQ(C2->GetShortCut(), 16464);
    // The bitmap is a nested object of the command; its width of 4 shows that it was streamed
    // along with the plain values.
    EXPECT_EQ(C2->GetBitmap()->Width(), 4);
    EXPECT_EQ(Copy.GetCommands()->Items(1)->GetName(), "Other");
  }
}

}  // namespace
