/*
 * Exercises a component streaming library by writing small widget trees to the binary form,
 * converting that form to and from text, and reading both back. The anonymous namespace supplies
 * published test classes, a sample form with a matching expected text, and helpers that chain the
 * conversions: component to binary, binary to text, text to binary, binary to component. The
 * fixture registers classes, colour identifiers and a global root finder before each test and
 * undoes the shared parts afterwards. Tests that refer to another root must put it in GlobalRoots
 * before the reference can resolve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <random>

#include "Classes.h"
#include "Variants.h"

using namespace vcl;

namespace {

// ---------------------------------------------------------------------------
// A small widget tree: a form owns every widget, widgets nest by parent.
// ---------------------------------------------------------------------------
enum TStShape { shNone, shCircle, shSquare };
// The names given to VCL_ENUM are what the text form shows, for example Shape = shCircle, so
// renaming a value here also changes the expected texts below.
VCL_DECLARE_ENUM(TStShape)
VCL_ENUM(TStShape, shNone, shCircle, shSquare)
enum TStOption { oxBold, oxItalic, oxUnderline };
VCL_DECLARE_ENUM(TStOption)
VCL_ENUM(TStOption, oxBold, oxItalic, oxUnderline)
using TStOptions = Set<TStOption>;

// The static keeps one type record for the whole run. The Color property and the identifier
// registration in SetUp both ask for it here, so they speak of the same type; a new record on each
// call would break that link.
PTypeInfo StColorInfo() {
  static PTypeInfo Info = NewOrdTypeInfo(tkInteger, "TStColor", otSLong, INT32_MIN, INT32_MAX);
  return Info;
}
// Both directions search this table. 0x00FF00 is written as clLime, while a value without an
// entry, such as 0x123, makes StColorToIdent return false and is written as the plain number 291.
const TIdentMapEntry StColors[] = {{0x0000FF, "clRed"}, {0x00FF00, "clLime"}};
bool StIdentToColor(const String& S, Integer& V) { return IdentToInt(S, V, StColors); }
bool StColorToIdent(Integer V, String& S) { return IntToIdent(V, S, StColors); }

class TStFont : public TPersistent {
  VCL_DECLARE_CLASS(TStFont, TPersistent)
 public:
  String Name;
  Integer Size = 10;
  TStOptions Style;
  // Copies field by field when the source is a TStFont. Anything else, including null, fails the
  // dynamic_cast and is left to the inherited Assign.
  void Assign(TPersistent* Source) override {
    if (auto* F = dynamic_cast<TStFont*>(Source)) {
      Name = F->Name;
      Size = F->Size;
      Style = F->Style;
      return;
    }
    TPersistent::Assign(Source);
  }
};
// A default only decides whether the writer leaves the value out; the object's own initial value
// has to supply it on reading. The 10 given here must therefore equal the initial value of Size. A
// font of size 10 writes nothing, a font of size 12 writes Font.Size = 12.
VCL_CLASS_EX(TStFont, TPersistent, &DefaultFactory<TStFont>, {
  Published<TStFont>(Rec)
      .Prop("Name", &TStFont::Name)
      .Prop("Size", &TStFont::Size).Default(10)
      .Prop("Style", &TStFont::Style).Default(TStOptions{});
})

class TStItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TStItem, TCollectionItem)
 public:
  explicit TStItem(TCollection* C) : TCollectionItem(C) {}
  String Caption;
  Integer Value = 0;
};
// Items leave out unset values too: in the sample the first item writes only its Caption and the
// second only its Value of -3.
VCL_CLASS_EX(TStItem, TCollectionItem, &DefaultFactory<TStItem>, {
  Published<TStItem>(Rec).Prop("Caption", &TStItem::Caption).Prop("Value", &TStItem::Value).Default(0);
})

class TStWidget : public TComponent {
  VCL_DECLARE_CLASS(TStWidget, TComponent)
 public:
  // The widget owns its font, collection and string list from construction to destruction. The
  // setters copy into these objects and never swap them, so the pointers handed out by the getters
  // stay valid for the widget's lifetime. The collection is created with the TStItem class, which
  // is what its Add then makes.
  explicit TStWidget(TComponent* AOwner)
      : TComponent(AOwner), FFont(new TStFont), FItems(new TCollection(TStItem::StaticClass())), FLines(new TStringList) {}
  // Unlinks in both directions before the base destructor runs. Clearing FParentW in each kid
  // matters because a kid may be destroyed later, as the owned widgets of a form are; its own
  // SetParentWidget(nullptr) would otherwise erase itself from a FKids vector that no longer
  // exists.
  ~TStWidget() override {
    SetParentWidget(nullptr);
    for (TStWidget* K : FKids) K->FParentW = nullptr;
    delete FFont;
    delete FItems;
    delete FLines;
  }

  String Caption;
  TStShape Shape = shNone;
  TStOptions Options;
  Double Ratio = 0;
  Single Small = 0;
  Currency Money;
  TDateTime When = 0;
  Int64 Big = 0;
  bool Flag = false;
  Integer Color = 0;
  TNotifyEvent OnClick;
  String Blob;      // streamed as binary data of its own
  Integer Extra = 0;  // streamed as a defined integer
  // Snapshot of the component state at the last SetCaption call. It lets a test see which state
  // flags were set while the reader was assigning properties.
  TComponentState StateWhenCaptionSet;

  // The published Caption goes through this setter when it is read, so the state is captured in
  // the middle of loading. Writing the Caption field directly would leave the snapshot untouched.
  void SetCaption(const String& S) {
    Caption = S;
    StateWhenCaptionSet = ComponentState();
  }
  TStFont* GetFont() const { return FFont; }
  void SetFont(TStFont* F) { FFont->Assign(F); }
  // Typed as a component: a class cannot yet publish a property of its own
  // type (its class record would be needed while it is being built).
  TComponent* GetBuddy() const { return FBuddy; }
  // Drops the notification link to the old buddy before adding one to the new. The link is what
  // makes Notification run when the buddy is destroyed, even if it belongs to another form, so
  // FBuddy does not keep pointing at a freed component.
  void SetBuddy(TComponent* B) {
    if (FBuddy) FBuddy->RemoveFreeNotification(this);
    FBuddy = B;
    if (B) B->FreeNotification(this);
  }
  TCollection* GetItems() const { return FItems; }
  void SetItems(TCollection* C) { FItems->Assign(C); }
  // Controls whether Items is written: an empty collection produces no Items entry instead of an
  // empty pair of brackets.
  bool ItemsStored() const { return FItems->Count() > 0; }
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* L) { FLines->Assign(L); }
  // The cast is unchecked and relies on the constructor having created the collection with the
  // TStItem class. The index must be below Items' count.
  TStItem* Item(Integer I) const { return static_cast<TStItem*>(FItems->Items(I)); }

  // True even while FParentW is null. TStForm::GetChildren skips components that answer true, so a
  // widget is streamed only if it hangs in some parent's FKids.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParentW; }
  // The dynamic_cast turns a parent that is not a TStWidget into null, which leaves the widget
  // without a parent.
  void SetParentComponent(TComponent* V) override { SetParentWidget(dynamic_cast<TStWidget*>(V)); }
  // Keeps FParentW and the parent's FKids in step: the widget is in exactly the list of its
  // current parent. The erase relies on this, since std::find must succeed for the iterator to be
  // erasable. Setting the same parent again moves the widget to the end of the list.
  void SetParentWidget(TStWidget* P) {
    if (FParentW) FParentW->FKids.erase(std::find(FParentW->FKids.begin(), FParentW->FKids.end(), this));
    FParentW = P;
    if (P) P->FKids.push_back(this);
  }
  // Reports direct kids in the order they were attached, and this becomes their order in the
  // stream. Deeper levels follow when GetChildren is called on each kid in turn.
  void GetChildren(TGetChildProc Proc, TComponent*) override {
    for (TStWidget* K : FKids) Proc(K);
  }
  // Appends one entry per call, so a doubled Loaded shows up as a doubled entry. The buddy's name
  // is added when the reference is already set, as in Button1->Label1, which proves that
  // references were fixed before Loaded ran.
  void Loaded() override {
    TComponent::Loaded();
    if (Log) Log->push_back(Name() + (FBuddy ? "->" + FBuddy->Name() : String()));
  }
  // Shared by all widgets and by TStTimer. It points to a vector local to the running test and is
  // null when nothing is to be logged; TearDown resets it.
  static inline std::vector<String>* Log = nullptr;
  // Kids are linked here, not owned. Their lifetime belongs to the component passed as owner to
  // the constructor.
  std::vector<TStWidget*> FKids;
  TStWidget* FParentW = nullptr;

 protected:
  // Adds two values that are not published properties. The last argument of each call says whether
  // there is anything to write, so an Extra of 0 and an empty Blob leave no trace in the stream
  // and keep their initial values on reading.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Extra", [this](TReader* R) { Extra = R->ReadInteger(); }, [this](TWriter* W) { W->WriteInteger(Extra); },
        Extra != 0);
    Filer->DefineBinaryProperty(
        "Blob",
        [this](TStream* S) {
          // The stream handed in holds just the blob's bytes, so its size is the blob's size. The
          // string has to be resized first because ReadBuffer writes straight into its storage.
          Blob.resize(size_t(S->Size()));
          S->ReadBuffer(Blob.data(), S->Size());
        },
        [this](TStream* S) { S->WriteBuffer(Blob.data(), Int64(Blob.size())); }, !Blob.empty());
  }
  // The inherited call comes first so that the base class can do its own bookkeeping. Then only
  // the removal of the current buddy clears the pointer; removals of other components are ignored.
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == FBuddy) FBuddy = nullptr;
  }

 private:
  TStFont* FFont;
  TComponent* FBuddy = nullptr;
  TCollection* FItems;
  TStringList* FLines;
};
// The typed entries steer the text form: When is marked as a date and gets the suffix d, Color
// takes its identifiers from StColorInfo. Properties without an explicit default are still left
// out when empty or zero, which is why Panel1 in the sample text shows no Ratio, Money or Lines.
VCL_CLASS_EX(TStWidget, TComponent, &DefaultFactory<TStWidget>, {
  Published<TStWidget>(Rec)
      .Prop("Caption", &TStWidget::Caption, &TStWidget::SetCaption)
      .Prop("Shape", &TStWidget::Shape).Default(shNone)
      .Prop("Options", &TStWidget::Options).Default(TStOptions{})
      .Prop("Ratio", &TStWidget::Ratio)
      .Prop("Small", &TStWidget::Small)
      .Prop("Money", &TStWidget::Money)
      .Prop("When", &TStWidget::When).Type(TypeInfoDateTime())
      .Prop("Big", &TStWidget::Big).Default(0)
      .Prop("Flag", &TStWidget::Flag).Default(false)
      .Prop("Color", &TStWidget::Color).Type(StColorInfo()).Default(0)
      .Prop("Font", &TStWidget::GetFont, &TStWidget::SetFont)
      .Prop("Buddy", &TStWidget::GetBuddy, &TStWidget::SetBuddy)
      .Prop("Items", &TStWidget::GetItems, &TStWidget::SetItems).Stored(&TStWidget::ItemsStored)
      .Prop("Lines", &TStWidget::GetLines, &TStWidget::SetLines)
      .Prop("OnClick", &TStWidget::OnClick);
})

// A non-visual component: owned by the form, no parent.
class TStTimer : public TComponent {
  VCL_DECLARE_CLASS(TStTimer, TComponent)
 public:
  using TComponent::TComponent;
  Integer Interval = 1000;
  Double Scale = 0;
  String Note;
  Variant Value;
  // Logs into the same list as the widgets, so the order of Loaded calls can be checked across
  // both kinds of component.
  void Loaded() override {
    TComponent::Loaded();
    if (TStWidget::Log) TStWidget::Log->push_back(Name());
  }
};
VCL_CLASS_EX(TStTimer, TComponent, &DefaultFactory<TStTimer>, {
  Published<TStTimer>(Rec)
      .Prop("Interval", &TStTimer::Interval).Default(1000)
      .Prop("Scale", &TStTimer::Scale)
      .Prop("Note", &TStTimer::Note)
      .Prop("Value", &TStTimer::Value);
})

class TStForm : public TStWidget {
  VCL_DECLARE_CLASS(TStForm, TStWidget)
 public:
  using TStWidget::TStWidget;
  // A form is the top of its tree, so it reports no parent although it inherits the parent
  // handling of a widget.
  bool HasParent() const override { return false; }
  // Adds to the visual kids the owned components that have no parent, such as Timer1. The
  // HasParent test keeps Panel1 from being written twice and Button1, which the form owns but
  // Panel1 contains, from appearing at the form's level. Non-visual components therefore always
  // come after the widgets.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    TStWidget::GetChildren(Proc, Root);
    for (Integer I = 0; I < ComponentCount(); ++I)
      if (!Components(I)->HasParent()) Proc(Components(I));
  }
  void ButtonClick(TObject* Sender) {
    ++Clicks;
    LastSender = Sender;
  }
  // Adds 100 where ButtonClick adds 1, so the total in Clicks tells which handler an event was
  // bound to.
  void OtherClick(TObject*) { Clicks += 100; }
  int Clicks = 0;
  TObject* LastSender = nullptr;
};
// Registers the handlers by name. The stream stores only the name, as in OnClick = ButtonClick,
// and the reader looks it up in the root being loaded to get a callable method.
VCL_CLASS_EX(TStForm, TStWidget, &DefaultFactory<TStForm>, {
  Published<TStForm>(Rec).Method<&TStForm::ButtonClick>("ButtonClick").Method<&TStForm::OtherClick>("OtherClick");
})

class TStBaseForm : public TStForm {
  // Adds no members. A separate class is needed because form inheritance finds its stored data by
  // class name, one resource for each level between the root ancestor and the instance's class.
  VCL_DECLARE_CLASS(TStBaseForm, TStForm)
 public:
  using TStForm::TStForm;
};
VCL_CLASS(TStBaseForm, TStForm)

class TStDerivedForm : public TStBaseForm {
  VCL_DECLARE_CLASS(TStDerivedForm, TStBaseForm)
 public:
  using TStBaseForm::TStBaseForm;
};
VCL_CLASS(TStDerivedForm, TStBaseForm)

// Roots other roots' references can reach by name.
std::vector<TComponent*>& GlobalRoots() {
  // Holds borrowed pointers: the test that adds a root keeps owning it and must keep it alive for
  // as long as references may be resolved.
  static std::vector<TComponent*> Roots;
  return Roots;
}
// Called by the library with the first part of a reference, for example OtherForm in
// OtherForm.Comp. The comparison is case-sensitive and the first match wins; null means the root
// is not there yet and the reference has to wait.
TComponent* FindTestRoot(const String& Name) {
  for (TComponent* C : GlobalRoots())
    if (C->Name() == Name) return C;
  return nullptr;
}

class StreamingTest : public ::testing::Test {
 protected:
  // The reader creates components from the class names in the stream, so each class that appears
  // as an object in the texts must be registered. TStFont and TStItem are not listed since their
  // owners create them.
  void SetUp() override {
    RegisterClasses({TStWidget::StaticClass(), TStForm::StaticClass(), TStTimer::StaticClass(),
                     TStBaseForm::StaticClass(), TStDerivedForm::StaticClass()});
    RegisterIntegerConsts(StColorInfo(), StIdentToColor, StColorToIdent);
    RegisterFindGlobalComponentProc(FindTestRoot);
  }
  // Runs after the test body has returned, when its local forms and log vector are already
  // destroyed. Clearing the roots and the log pointer keeps the next test from following them.
  void TearDown() override {
    UnRegisterIntegerConsts(StColorInfo(), StIdentToColor, StColorToIdent);
    UnregisterFindGlobalComponentProc(FindTestRoot);
    GlobalRoots().clear();
    TStWidget::Log = nullptr;
  }
};

template <class T>
T* Make(TComponent* Owner, const String& Name, TStWidget* Parent = nullptr) {
  // With an owner, the owner frees the component; with a null owner, the caller must take the
  // result into a smart pointer. Owner and parent are separate: Button1 is owned by the form but
  // sits in Panel1.
  auto* C = new T(Owner);
  C->SetName(Name);
  // Only widgets have SetParentWidget, so the call has to be compiled out for the timer. A parent
  // passed for any other class is ignored.
  if constexpr (std::is_base_of_v<TStWidget, T>)
    if (Parent) C->SetParentWidget(Parent);
  return C;
}

// Copies by pointer and size rather than as a C string, because the binary form contains zero
// bytes.
String BinaryOf(TComponent* C) {
  TMemoryStream M;
  M.WriteComponent(C);
  return String(static_cast<const char*>(M.Memory()), size_t(M.Size()));
}

String BinaryToText(const String& Binary) {
  TStringStream In(Binary), Out;
  ObjectBinaryToText(&In, &Out);
  return Out.DataString();
}

String TextToBinary(const String& Text) {
  TStringStream In(Text), Out;
  ObjectTextToBinary(&In, &Out);
  return Out.DataString();
}

String StreamTextOf(TComponent* C) { return BinaryToText(BinaryOf(C)); }

template <class T = TComponent>
std::unique_ptr<T> ReadBinary(const String& Binary, TComponent* Into = nullptr) {
  // The static_cast is unchecked, so T must match the class named in the stream or be a base of
  // it. The caller owns the result.
  TStringStream S(Binary);
  return std::unique_ptr<T>(static_cast<T*>(S.ReadComponent(Into)));
}

template <class E, class F>
void ExpectThrowMsg(F&& Fn, const String& Message) {
  // Reports a failure when nothing is thrown and compares the whole message otherwise. An
  // exception that is not an E or derived from it passes through and fails the test by itself.
  try {
    Fn();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (E& Ex) {
    EXPECT_EQ(Ex.Message(), Message);
  }
}

// A form using every kind of value, plus a second root it refers to.
struct TStreamSample {
  // Other is declared before Form so that it is destroyed after it. The three raw pointers below
  // point into Form and are valid only while Form lives.
  std::unique_ptr<TStForm> Other;
  std::unique_ptr<TStForm> Form;
  TStWidget* Panel;
  TStWidget* Button;
  TStTimer* Timer;
};

// Values are picked to reach different encodings: a caption with a quote, a line break and
// non-ASCII letters, an integer beyond 32 bits, and a blob with a byte above 0x7F. Panel1's buddy
// lies in the other root and Button1's in the same one. Any change here must be repeated in
// ExpectLikeSample and SampleText.
TStreamSample BuildSample() {
  TStreamSample S;
  S.Other.reset(Make<TStForm>(nullptr, "OtherForm"));
  auto* Comp = Make<TStWidget>(S.Other.get(), "Comp", S.Other.get());
  S.Form.reset(Make<TStForm>(nullptr, "Form1"));
  S.Form->SetCaption("Main");
  S.Panel = Make<TStWidget>(S.Form.get(), "Panel1", S.Form.get());
  S.Panel->Shape = shCircle;
  S.Panel->Options = {oxBold, oxUnderline};
  S.Panel->SetBuddy(Comp);
  S.Button = Make<TStWidget>(S.Form.get(), "Button1", S.Panel);
  S.Button->SetTag(7);
  S.Button->SetCaption("Don't\ngo — Grüße");
  S.Button->Ratio = 1.5;
  S.Button->Small = 0.25f;
  // Currency is held as a whole number of ten-thousandths, so 123456 is the amount 12.3456 shown
  // in the text.
  S.Button->Money = Currency::FromScaled(123456);
  S.Button->When = 45000.75;
  S.Button->Big = 5000000000LL;
  S.Button->Flag = true;
  S.Button->Color = 0x0000FF;
  S.Button->GetFont()->Size = 12;
  S.Button->GetFont()->Style = {oxItalic};
  S.Button->SetBuddy(S.Panel);
  static_cast<TStItem*>(S.Button->GetItems()->Add())->Caption = "one";
  static_cast<TStItem*>(S.Button->GetItems()->Add())->Value = -3;
  S.Button->GetLines()->Add("a");
  S.Button->GetLines()->Add("b");
  S.Button->OnClick = TNotifyEvent::Bind<&TStForm::ButtonClick>(S.Form.get(), "ButtonClick");
  S.Button->Extra = 42;
  S.Button->Blob = String("\x01\x02\xFF", 3);
  S.Timer = Make<TStTimer>(S.Form.get(), "Timer1");
  S.Timer->Interval = 250;
  return S;
}

// Checks a loaded copy field by field. A null Other means that Panel1's buddy is expected to be
// unresolved. The ASSERT macros leave only this helper, not the calling test.
void ExpectLikeSample(TStForm* F, TStForm* Other) {
  ASSERT_EQ(F->Name(), "Form1");
  EXPECT_EQ(F->Caption, "Main");
  auto* Panel = dynamic_cast<TStWidget*>(F->FindComponent("Panel1"));
  auto* Button = dynamic_cast<TStWidget*>(F->FindComponent("Button1"));
  auto* Timer = dynamic_cast<TStTimer*>(F->FindComponent("Timer1"));
  ASSERT_TRUE(Panel && Button && Timer);
  EXPECT_EQ(Panel->GetParentComponent(), F);
  EXPECT_EQ(Button->GetParentComponent(), Panel);
  EXPECT_EQ(Panel->Shape, shCircle);
  EXPECT_EQ(Panel->Options, (TStOptions{oxBold, oxUnderline}));
  EXPECT_EQ(Panel->GetBuddy(), Other ? Other->FindComponent("Comp") : nullptr);
  EXPECT_EQ(Button->Tag(), 7);
  EXPECT_EQ(Button->Caption, "Don't\ngo — Grüße");
  EXPECT_EQ(Button->Ratio, 1.5);
  EXPECT_EQ(Button->Small, 0.25f);
  EXPECT_EQ(Button->Money.Value, 123456);
  EXPECT_EQ(Button->When, 45000.75);
  EXPECT_EQ(Button->Big, 5000000000LL);
  EXPECT_TRUE(Button->Flag);
  EXPECT_EQ(Button->Color, 0x0000FF);
  EXPECT_EQ(Button->GetFont()->Size, 12);
  EXPECT_EQ(Button->GetFont()->Style, TStOptions{oxItalic});
  EXPECT_EQ(Button->GetBuddy(), Panel);
  ASSERT_EQ(Button->GetItems()->Count(), 2);
  EXPECT_EQ(Button->Item(0)->Caption, "one");
  EXPECT_EQ(Button->Item(1)->Value, -3);
  ASSERT_EQ(Button->GetLines()->Count(), 2);
  EXPECT_EQ(Button->GetLines()->Strings(1), "b");
  EXPECT_EQ(Button->Extra, 42);
  EXPECT_EQ(Button->Blob, String("\x01\x02\xFF", 3));
  EXPECT_EQ(Timer->Interval, 250);
  ASSERT_TRUE(Button->OnClick.Assigned());
  // Fires the event for real, so Clicks rises from 0 to 1. A second call of this helper on the
  // same form would find 2 and fail. Clicks is not published, so the form still streams the same
  // afterwards.
  Button->OnClick(Button);
  EXPECT_EQ(F->Clicks, 1);  // bound to the loaded form's own method
  EXPECT_EQ(F->LastSender, Button);
  EXPECT_FALSE(Button->ComponentState().Contains(csLoading));
  EXPECT_FALSE(Button->ComponentState().Contains(csReading));
}

// The expected text for BuildSample, compared character by character. Quotes are doubled,
// characters outside plain ASCII become # codes, and the suffixes s, c and d mark single, currency
// and date values. Within each object the published properties come first, then the defined ones
// Extra and Blob, then the children.
const char* const SampleText =
    "object Form1: TStForm\n"
    "  Caption = 'Main'\n"
    "  object Panel1: TStWidget\n"
    "    Shape = shCircle\n"
    "    Options = [oxBold, oxUnderline]\n"
    "    Buddy = OtherForm.Comp\n"
    "    object Button1: TStWidget\n"
    "      Tag = 7\n"
    "      Caption = 'Don''t'#10'go '#8212' Gr'#252#223'e'\n"
    "      Ratio = 1.5\n"
    "      Small = 0.25s\n"
    "      Money = 12.3456c\n"
    "      When = 45000.75d\n"
    "      Big = 5000000000\n"
    "      Flag = True\n"
    "      Color = clRed\n"
    "      Font.Size = 12\n"
    "      Font.Style = [oxItalic]\n"
    "      Buddy = Panel1\n"
    "      Items = <\n"
    "        item\n"
    "          Caption = 'one'\n"
    "        end\n"
    "        item\n"
    "          Value = -3\n"
    "        end>\n"
    "      Lines.Strings = (\n"
    "        'a'\n"
    "        'b')\n"
    "      OnClick = ButtonClick\n"
    "      Extra = 42\n"
    "      Blob = {\n"
    "        0102FF}\n"
    "    end\n"
    "  end\n"
    "  object Timer1: TStTimer\n"
    "    Interval = 250\n"
    "  end\n"
    "end\n";

}  // namespace

// ---------------------------------------------------------------------------
// Round trips and the exact text form
// ---------------------------------------------------------------------------
TEST_F(StreamingTest, WritesTheTextFormExactly) {
  TStreamSample S = BuildSample();
  EXPECT_EQ(StreamTextOf(S.Form.get()), SampleText);
}

TEST_F(StreamingTest, BinaryRoundTripPreservesEverything) {
  TStreamSample S = BuildSample();
  // The other root has to be findable before reading starts; without it OtherForm.Comp would
  // remain an open reference and the buddy check would fail.
  GlobalRoots().push_back(S.Other.get());
  auto Copy = ReadBinary<TStForm>(BinaryOf(S.Form.get()));
  ExpectLikeSample(Copy.get(), S.Other.get());
  EXPECT_EQ(BinaryOf(Copy.get()), BinaryOf(S.Form.get()));
}

TEST_F(StreamingTest, TextRoundTripPreservesEverything) {
  // Only the second root is wanted here. Releasing it from the temporary sample lets the sample's
  // form be destroyed at the end of this statement, and the next line takes ownership of the
  // released root again.
  GlobalRoots().push_back(BuildSample().Other.release());
  std::unique_ptr<TComponent> Other(GlobalRoots().back());
  auto Copy = ReadBinary<TStForm>(TextToBinary(SampleText));
  ExpectLikeSample(Copy.get(), static_cast<TStForm*>(Other.get()));
  EXPECT_EQ(StreamTextOf(Copy.get()), SampleText);
}

TEST_F(StreamingTest, TextToBinaryToTextIsIdentity) {
  const String Text =
      "inherited Form2: TStForm\n"
      "  Options = []\n"
      "  Ratio = 0.1\n"
      "  Huge = 1.0E300\n"
      "  Tiny = -2.5E-10\n"
      "  Big = -9000000000\n"
      "  Lines.Strings = (\n"
      "    'a'\n"
      "    ''\n"
      "    'it''s'#13#10'two'\n"
      "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
      "    'bbb')\n"
      "  Hint =\n"
      "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
      "    'ccc'\n"
      "  Data = {\n"
      "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
      "    2021}\n"
      "  NoData = {}\n"
      "  Items = <\n"
      "    item [1]\n"
      "      Caption = #1055#1088#1080#1074#1077#1090\n"
      "    end\n"
      "    item\n"
      "    end>\n"
      "  Empty = <>\n"
      "  List = ()\n"
      "  Emoji = #55357#56832\n"
      "  inline Frame1: TFrame [2]\n"
      "  end\n"
      "  object Button1: TStWidget\n"
      "    OnClick = ButtonClick\n"
      "    Buddy = Form2.Panel1\n"
      "    PopupMenu = nil\n"
      "    Visible = False\n"
      "  end\n"
      "end\n";
  // Only the two converters run, so no component is created and names like TFrame or Huge need no
  // registration. What has to survive is the canonical layout: 32 bytes per binary line, long
  // strings split with +, and codes counted in UTF-16 units, which is why the one emoji takes two
  // of them.
  EXPECT_EQ(BinaryToText(TextToBinary(Text)), Text);
}

TEST_F(StreamingTest, TextAcceptsOtherSpellingsOfTheSameValues) {
  // Hex integers, CRLF line ends, a byte order mark, #$ codes, joined pieces
  // and lower-case keywords all read as their canonical form.
  String Text =
      "\xEF\xBB\xBF"
      "OBJECT Timer1: TStTimer\r\n  Interval = $FA\r\n  Note = 'a'#$41 + 'b'#13\r\n  Scale = 2\r\nEND\r\n";
  TStringStream In(Text);
  EXPECT_EQ(TestStreamFormat(&In), sofUTF8Text);
  // $FA is 250, and #$41 is the letter A, so the joined pieces 'a'#$41 + 'b'#13 give aAb followed
  // by a carriage return.
  auto T = ReadBinary<TStTimer>(TextToBinary(Text));
  EXPECT_EQ(T->Interval, 250);
  EXPECT_EQ(T->Note, "aAb\r");
  EXPECT_EQ(T->Scale, 2.0);  // an integer value read into a float property
}

TEST_F(StreamingTest, BinaryLayoutMatchesTheFormat) {
  std::unique_ptr<TStTimer> T(Make<TStTimer>(nullptr, "Timer1"));
  T->Interval = 250;
  T->Scale = 1.5;
  T->Note = "hi";
  // Each piece carries an explicit length because the literals contain zero bytes, at which a
  // plain C string would end. The first is 4 bytes of signature, 1 + 8 for the class name and 1 +
  // 6 for the component name, 20 in all. The final two zeros close the property list and the child
  // list.
  const String Expected = String("TPF0\x08TStTimer\x06Timer1", 20) + String("\x08Interval\x03\xFA\x00", 12) +
                          String("\x05Scale\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 17) +
                          String("\x04Note\x06\x02hi", 9) + String("\x00\x00", 2);
  EXPECT_EQ(BinaryOf(T.get()), Expected);

  // What other writers produce: UTF-16 strings, 64-bit and 8-bit integers.
  const String Foreign = String("TPF0\x08TStTimer\x06Timer2", 20) + String("\x08Interval\x13\x05\x00\x00\x00\x00\x00\x00\x00", 18) +
                         String("\x04Note\x12\x02\x00\x00\x00\xFC\x00\x3D\xD8", 14) +
                         String("\x05Scale\x02\xFE", 8) + String("\x00\x00", 2);
  auto R = ReadBinary<TStTimer>(Foreign);
  EXPECT_EQ(R->Interval, 5);
  EXPECT_EQ(R->Note, "\xC3\xBC\xEF\xBF\xBD");  // ü, then a lone surrogate replaced
  EXPECT_EQ(R->Scale, -2.0);
}

TEST_F(StreamingTest, ReadsIntoAnExistingRootAndThroughResources) {
  TStreamSample S = BuildSample();
  GlobalRoots().push_back(S.Other.get());
  TMemoryStream Res;
  // Writes the same component stream behind a resource header. Both later readers expect that
  // header, so the position must go back to 0 before each of them.
  Res.WriteComponentRes("TStForm", S.Form.get());
  Res.SetPosition(0);
  std::unique_ptr<TStForm> Into(new TStForm(nullptr));
  EXPECT_EQ(Res.ReadComponentRes(Into.get()), Into.get());
  ExpectLikeSample(Into.get(), S.Other.get());

  Res.SetPosition(0);
  TStringStream Text;
  ObjectResourceToText(&Res, &Text);
  EXPECT_EQ(Text.DataString(), SampleText);
  TStringStream TextIn(SampleText);
  TMemoryStream Res2;
  ObjectTextToResource(&TextIn, &Res2);
  // The text contains no resource name of its own, so the two streams can agree only because the
  // first was written under the form's class name, TStForm.
  EXPECT_EQ(String(static_cast<const char*>(Res2.Memory()), size_t(Res2.Size())),
            String(static_cast<const char*>(Res.Memory()), size_t(Res.Size())));
}

TEST_F(StreamingTest, ComponentsFollowEachOtherInOneStream) {
  std::unique_ptr<TStTimer> A(Make<TStTimer>(nullptr, "A")), B(Make<TStTimer>(nullptr, "B"));
  A->Interval = 1;
  B->Interval = 2;
  TMemoryStream M;
  M.WriteComponent(A.get());
  M.WriteComponent(B.get());
  // Foreign bytes after the last component show where the reader stops. With four of them the
  // final position must be the size minus 4, although the reader works through a buffer.
  M.WriteBuffer("tail", 4);
  M.SetPosition(0);
  std::unique_ptr<TStTimer> RA(static_cast<TStTimer*>(M.ReadComponent(nullptr)));
  std::unique_ptr<TStTimer> RB(static_cast<TStTimer*>(M.ReadComponent(nullptr)));
  EXPECT_EQ(RA->Interval, 1);
  EXPECT_EQ(RB->Interval, 2);
  EXPECT_EQ(M.Position(), M.Size() - 4);  // the reader gives back what it buffered ahead
}

TEST_F(StreamingTest, DesignPositionTravelsAsLeftAndTop) {
  const String Text = "object T: TStTimer\n  Left = -8\n  Top = 300\nend\n";
  auto T = ReadBinary<TStTimer>(TextToBinary(Text));
  // DesignInfo packs Top into the high 16 bits and Left into the low 16. Left = -8 becomes 0xFFF8
  // in 16 bits, and reading it back must restore the sign for the text to match.
  EXPECT_EQ(T->DesignInfo(), (300 << 16) | 0xFFF8);
  EXPECT_EQ(StreamTextOf(T.get()), Text);
}

TEST_F(StreamingTest, DetectsTheStreamFormat) {
  // Leading blanks and upper or lower case do not matter, but the keyword must end where it is
  // expected to: objection begins with object and is still unknown.
  struct {
    String Data;
    TStreamOriginalFormat Format;
  } Cases[] = {
      {"TPF0\x06", sofBinary},         {String("\xFF\x0A\x00X", 4), sofBinary},
      {"object A: B", sofText},        {"  \r\n Inherited A: B", sofText},
      {"inline A: B", sofText},        {"\xEF\xBB\xBFobject A: B", sofUTF8Text},
      {"objection", sofUnknown},       {"", sofUnknown},
  };
  for (auto& C : Cases) {
    TStringStream S(C.Data);
    S.SetPosition(0);
    EXPECT_EQ(TestStreamFormat(&S), C.Format) << C.Data;
    // Detection only peeks. The caller can hand the same stream to the matching reader without
    // rewinding it.
    EXPECT_EQ(S.Position(), 0);
  }
}

// ---------------------------------------------------------------------------
// Loading behaviour
// ---------------------------------------------------------------------------
TEST_F(StreamingTest, LoadedRunsOnceForEachComponentAfterReferencesAreFixed) {
  std::vector<String> Log;
  // Set before reading, since the entries are made by Loaded during the read. The vector must
  // outlive that read.
  TStWidget::Log = &Log;
  const String Text =
      "object Form1: TStForm\n"
      "  object Panel1: TStWidget\n"
      "    Caption = 'p'\n"
      "    object Button1: TStWidget\n"
      "      Buddy = Label1\n"
      "    end\n"
      "  end\n"
      "  object Label1: TStWidget\n"
      "  end\n"
      "  object Timer1: TStTimer\n"
      "  end\n"
      "end\n";
  auto F = ReadBinary<TStForm>(TextToBinary(Text));
  // The root first, then each component once it and its children are read;
  // Button1 already sees Label1, which is read after it.
  EXPECT_EQ(Log, (std::vector<String>{"Form1", "Button1->Label1", "Panel1", "Label1", "Timer1"}));
  auto* Panel = static_cast<TStWidget*>(F->FindComponent("Panel1"));
  // The caption was assigned while the reader was at work, so both flags were set then. The last
  // check shows that loading ended and csLoading was removed again.
  EXPECT_TRUE(Panel->StateWhenCaptionSet.Contains(csLoading));
  EXPECT_TRUE(Panel->StateWhenCaptionSet.Contains(csReading));
  EXPECT_FALSE(Panel->ComponentState().Contains(csLoading));
}

TEST_F(StreamingTest, MalformedTextRaisesParserErrorsWithTheLine) {
  struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"object F: TStForm\n  Caption = 'abc\nend\n", "Unterminated string on line 2"},
      {"object F: TStForm\n  Caption = @\nend\n", "Invalid property value on line 2"},
      {"object F: TStForm\n\n  Caption 'x'\nend\n", "'=' expected on line 3"},
      {"objekt F: TStForm\nend\n", "OBJECT expected on line 1"},
      {"object F: TStForm\n  Caption = 'x'\n", "Identifier expected on line 3"},
      {"object F: TStForm\n  Data = {0G}\nend\n", "Invalid binary value on line 2"},
      {"object F: TStForm\n  Data = {01\nend\n", "Invalid binary value on line 3"},
      {"object F: TStForm\n  Items = <\n    thing\n  end>\nend\n", "item expected on line 3"},
      {"object F: TStForm\n  Caption = #\nend\n", "Invalid string constant on line 2"},
      {"object F: TStForm\n  Caption = 'a' + 5\nend\n", "String expected on line 2"},
      {"object F: TStForm\n  Big = 99999999999999999999\nend\n", "Invalid integer value 99999999999999999999 on line 2"},
      {"object F: TStForm\n  Options = [a b]\nend\n", "',' expected on line 2"},
      {"object F: TStForm\n  L = (1\nend\n", "Invalid property value on line 4"},
      {"object F: TStForm\n  L = (1\n    Null)\nend\n", "Null cannot stand in a list on line 3"},
      {"object F: TStForm\n  S = 1.0E39s\nend\n", "Invalid floating point value 1.0E39 on line 2"},
      {"object F: TStForm\n  D = -1.0E309f\nend\n", "Invalid floating point value -1.0E309 on line 2"},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    ExpectThrowMsg<EParserError>([&] { TextToBinary(C.Text); }, C.Message);
  }
  // One hundred thousand open lists must end in a parser error. A parser that recursed once per
  // bracket without a limit would run out of stack instead.
  String Deep = "object F: TStForm\n  L = " + String(100000, '(') + "\nend\n";
  EXPECT_THROW(TextToBinary(Deep), EParserError);
}

// A binary stream converts to text only when the text reads back as the same
// stream: names the text form cannot carry are refused, not written.
TEST_F(StreamingTest, BinaryWithNamesTextCannotCarryIsRefused) {
  // Builds a string with a one-byte length in front, so it can carry at most 255 bytes.
  auto Short = [](const String& S) { return String(1, char(S.size())) + S; };
  // TPF0, class, name, one property with an identifier value, end of lists.
  auto Stream = [&](const String& Class, const String& Name, const String& Prop, const String& Ident) {
    return "TPF0" + Short(Class) + Short(Name) + Short(Prop) + "\x07" + Short(Ident) + String(2, '\0');
  };
  EXPECT_EQ(BinaryToText(Stream("TStForm", "F", "Align", "alTop")), "object F: TStForm\n  Align = alTop\nend\n");
  // A set whose element is a dotted name.
  const String DottedSet = "TPF0" + Short("TStForm") + Short("F") + Short("Anchors") + "\x0b" + Short("akLeft") +
                           Short("a.b") + String(3, '\0');
  const String Bad[] = {
      Stream("TSt?Form", "F", "Align", "alTop"),          Stream("TStForm", "F 1", "Align", "alTop"),
      Stream("TStForm", String("F\0", 2), "A", "x"),    Stream("TStForm", "F", "End", "alTop"),
      Stream("TStForm", "F", "Object", "alTop"),          Stream("TStForm", "F", "", "alTop"),
      Stream("TStForm", "F", "Align", "'x'"),             Stream("TStForm", "F", "Align", "INF"),
      Stream("TStForm", "F", "Align.", "x"),              Stream("", "F", "Align", "alTop"),
      // Latin-1 bytes that grow past 255 once recoded to UTF-8.
      Stream("TStForm", String(200, '\xC9'), "Align", "x"), Stream("TStForm", "F", "Align", String(200, '\xC9')),
      DottedSet,
  };
  // The two cases with 200 bytes of 0xC9 fit the length byte as they stand, but each such byte
  // takes two in UTF-8, giving 400.
  for (const String& B : Bad) {
    SCOPED_TRACE(B);
    EXPECT_THROW(BinaryToText(B), EReadError);
  }
}

// A class name's length byte must not look like the prefix marker ($F0 up).
TEST_F(StreamingTest, ClassNamesThatWouldReadAsThePrefixAreRefused) {
  // T and 238 letters make 239 bytes, or $EF, the largest length below the marker. One more letter
  // gives 240, which is $F0, and the name is refused.
  const String Longest = "object F: T" + String(238, 'x') + "\nend\n";
  EXPECT_EQ(BinaryToText(TextToBinary(Longest)), Longest);
  ExpectThrowMsg<EParserError>([] { TextToBinary("object F: T" + String(239, 'x') + "\nend\n"); },
                               "Name too long on line 2");
  // Behind a prefix such a name can be read, but not written as text.
  const String Prefixed = "TPF0\xF1" + String(1, char(0xF0)) + "T" + String(239, 'x') + "\x01F" + String(2, '\0');
  ExpectThrowMsg<EReadError>([&] { BinaryToText(Prefixed); }, "Invalid stream format: the class name is too long");
}

// Currency literals convert exactly, even with all nineteen digits in use,
// doubles stay doubles and Null keeps its place.
TEST_F(StreamingTest, CurrencyAndDoubleTextConvertExactly) {
  // The second and third values are the ends of the range, a 64-bit integer counted in
  // ten-thousandths. The first needs all nineteen digits, more than a double can hold, so a
  // conversion through floating point would change its last places.
  for (const char* V : {"723683277090220.0336c", "-922337203685477.5808c", "922337203685477.5807c", "0.0001c"}) {
    const String Text = String("object F: TStForm\n  Cost = ") + V + "\nend\n";
    EXPECT_EQ(BinaryToText(TextToBinary(Text)), Text);
  }
  // A double keeps its type through the text.
  // Null stands in a collection item, even one inside a list.
  const String Nulls = "object F: TStForm\n  L = (\n    <\n      item\n        V = Null\n      end>)\nend\n";
  EXPECT_EQ(BinaryToText(TextToBinary(Nulls)), Nulls);
  // A double (and a single) is read as one: going through Extended first
  // could round twice and land on the neighbouring value.
  for (const char* V : {"2.5f", "7.291121925609403E-304f", "5.0E-324f", "1.0E-45s", "3.4028235E38s"}) {
    const String Text = String("object F: TStForm\n  Ratio = ") + V + "\nend\n";
    EXPECT_EQ(BinaryToText(TextToBinary(Text)), Text);
  }
  // Digits past the fourth round; a value out of range is an error.
  EXPECT_EQ(BinaryToText(TextToBinary("object F: TStForm\n  Cost = 1.00005c\nend\n")),
            "object F: TStForm\n  Cost = 1.0001c\nend\n");
  // One ten-thousandth above the largest positive amount. The same digits with a minus sign are
  // accepted above, because the negative side of a 64-bit integer reaches one step further.
  ExpectThrowMsg<EParserError>([] { TextToBinary("object F: TStForm\n  Cost = 922337203685477.5808c\nend\n"); },
                               "Invalid currency value 922337203685477.5808 on line 2");
}

// Values below the normal range of Extended still read back from the text.
TEST_F(StreamingTest, SubnormalExtendedSurvivesTheTextForm) {
  // A thousand times the smallest positive value is still far below the normal range, where fewer
  // significant bits remain. Only a text with enough digits leads back to the same bytes.
  const long double Tiny = std::numeric_limits<long double>::denorm_min() * 1000;
  TMemoryStream M;
  {
    // The writer collects its output in a 256-byte buffer. The inner block ends its life, which
    // empties the buffer into M, before M's memory is read below.
    TWriter W(&M, 256);
    W.WriteSignature();
    W.WritePrefix(TFilerFlags(), 0);
    W.WriteStr("TStForm");
    W.WriteStr("F");
    W.WriteStr("Ratio");
    W.WriteFloat(Tiny);
    W.WriteListEnd();
    W.WriteListEnd();
  }
  String Binary(static_cast<const char*>(M.Memory()), size_t(M.Size()));
  String Text = BinaryToText(Binary);
  EXPECT_EQ(TextToBinary(Text), Binary);
  ExpectThrowMsg<EParserError>([] { TextToBinary("object F: TStForm\n  R = 1.0E99999\nend\n"); },
                               "Invalid floating point value 1.0E99999 on line 2");
}

TEST_F(StreamingTest, MalformedBinaryRaisesReadErrors) {
  ExpectThrowMsg<EReadError>([] { ReadBinary(String("TPF1\x00\x00", 6)); }, "Invalid stream format");
  // The text converters do not look classes up, so the unknown class passes TextToBinary and is
  // noticed only when the component is to be created. The same split applies to the property
  // errors that follow.
  ExpectThrowMsg<EClassNotFound>([] { ReadBinary(TextToBinary("object X: TNope\nend\n")); }, "Class TNope not found");
  ExpectThrowMsg<EReadError>(
      [] { ReadBinary(TextToBinary("object F: TStForm\n  object Button1: TStWidget\n    Nope = 1\n  end\nend\n")); },
      "Error reading Button1.Nope: Property Nope does not exist");
  ExpectThrowMsg<EReadError>([] { ReadBinary(TextToBinary("object F: TStForm\n  Shape = shOval\nend\n")); },
                             "Error reading F.Shape: Invalid property value");
  ExpectThrowMsg<EReadError>([] { ReadBinary(TextToBinary("object F: TStForm\n  Font.Nope.Size = 1\nend\n")); },
                             "Error reading F.Font.Nope.Size: Property Nope does not exist");
  ExpectThrowMsg<EReadError>([] { ReadBinary(TextToBinary("object F: TStForm\n  Caption.Size = 1\nend\n")); },
                             "Error reading F.Caption.Size: Invalid property path");
  // A length far beyond the data is refused without allocating it.
  const String Huge = String("TPF0\x08TStTimer\x02T1\x04Note\x0C\xFF\xFF\xFF\x7F" "abc", 28);
  EXPECT_THROW(ReadBinary(Huge), EReadError);
  String Deep = String("TPF0\x08TStTimer\x02T1\x04Note", 20) + String(100000, '\x01');
  EXPECT_THROW(BinaryToText(Deep), EReadError);
}

TEST_F(StreamingTest, EveryTruncationOrCorruptionFailsCleanly) {
  TStreamSample S = BuildSample();
  GlobalRoots().push_back(S.Other.get());
  const String Good = BinaryOf(S.Form.get());
  // Tries each proper prefix, from the empty string up to all but the last byte. Even that last
  // one must fail, because the stream ends with list terminators that the reader insists on.
  for (size_t Len = 0; Len < Good.size(); ++Len) {
    EXPECT_THROW(ReadBinary(Good.substr(0, Len)), EFilerError) << Len;
    EXPECT_THROW(BinaryToText(Good.substr(0, Len)), EFilerError) << Len;
  }
  // The fixed seed makes the sequence the same on each run, so a failing round can be repeated.
  std::mt19937 Rng(1234);
  for (int I = 0; I < 3000; ++I) {
    String Bad = Good;
    // Overwrites one to three bytes, depending on I % 3. Picks may hit the same position or write
    // the value already there, so a changed stream that still reads is a valid outcome.
    for (int K = 0; K < 1 + I % 3; ++K) Bad[Rng() % Bad.size()] = char(Rng());
    try {
      // Either result is accepted, a component or an Exception. What counts is that nothing else
      // escapes and the process survives; the component, if any, is freed at once.
      ReadBinary(Bad);
    } catch (Exception&) {
    }
    try {
      TextToBinary(BinaryToText(Bad));
    } catch (Exception&) {
    }
  }
}

TEST_F(StreamingTest, OnErrorCanSkipAPropertyAndReadingGoesOn) {
  const String Bin = TextToBinary(
      "object T1: TStTimer\n  Nope = (1 2 'three' [a])\n  Interval = 'bad'\n  Note = 'kept'\nend\n");
  std::vector<String> Messages;
  TStringStream S(Bin);
  TReader R(&S);
  // Setting Handled tells the reader to drop the property and carry on. To do so it has to step
  // over the whole value, here a list with a nested set, or it would misread Interval and Note.
  R.OnError = [&](TReader*, const String& Msg, bool& Handled) {
    Messages.push_back(Msg);
    Handled = true;
  };
  std::unique_ptr<TStTimer> T(static_cast<TStTimer*>(R.ReadRootComponent(nullptr)));
  EXPECT_EQ(T->Note, "kept");
  // The rejected 'bad' leaves the value the constructor gave, 1000.
  EXPECT_EQ(T->Interval, 1000);
  EXPECT_EQ(Messages, (std::vector<String>{"Error reading T1.Nope: Property Nope does not exist",
                                           "Error reading T1.Interval: Invalid property value"}));
}

TEST_F(StreamingTest, UnknownChildClassCanBeSkippedThroughOnError) {
  const String Bin = TextToBinary(
      "object F: TStForm\n  object X: TNope\n    A = 1\n    object Y: TNope\n    end\n  end\n"
      "  object Label1: TStWidget\n  end\nend\n");
  TStringStream S(Bin);
  TReader R(&S);
  String Seen;
  // Skipping X takes its property and the nested Y along, so the form ends up with Label1 as its
  // only component.
  R.OnError = [&](TReader*, const String& Msg, bool& Handled) {
    Seen = Msg;
    Handled = true;
  };
  std::unique_ptr<TComponent> F(R.ReadRootComponent(nullptr));
  EXPECT_EQ(Seen, "Class TNope not found");
  EXPECT_EQ(F->ComponentCount(), 1);
  EXPECT_NE(F->FindComponent("Label1"), nullptr);
}

TEST_F(StreamingTest, EventsBindThroughAnOverridableFindMethod) {
  // Maps the name before the inherited lookup, so the event is bound to OtherClick and also
  // carries that name. Writing the form again would store OtherClick, not Renamed.
  struct TRenamingReader : TReader {
    using TReader::TReader;
    TMethod FindMethod(TComponent* Root, const String& Name) override {
      return TReader::FindMethod(Root, Name == "Renamed" ? String("OtherClick") : Name);
    }
  };
  const String Bin =
      TextToBinary("object F: TStForm\n  object B: TStWidget\n    OnClick = Renamed\n  end\nend\n");
  TStringStream S(Bin);
  TRenamingReader R(&S);
  std::unique_ptr<TStForm> F(static_cast<TStForm*>(R.ReadRootComponent(nullptr)));
  auto* B = static_cast<TStWidget*>(F->FindComponent("B"));
  B->OnClick(B);
  EXPECT_EQ(F->Clicks, 100);
  EXPECT_EQ(B->OnClick.Name(), "OtherClick");

  const String Missing =
      TextToBinary("object F: TStForm\n  object B: TStWidget\n    OnClick = Gone\n  end\nend\n");
  try {
    ReadBinary(Missing);
    ADD_FAILURE();
  } catch (EMethodNotFound& E) {
    EXPECT_EQ(E.Message(), "Error reading B.OnClick: Method 'Gone' not found");
  }
  // A handler that declares the error handled leaves the event unbound.
  TStringStream S2(Missing);
  TReader R2(&S2);
  // Leaves the method empty and clears Error, which turns the missing handler from an exception
  // into an unbound event.
  R2.OnFindMethod = [](TReader*, const String&, TMethod&, bool& Error) { Error = false; };
  std::unique_ptr<TStForm> F2(static_cast<TStForm*>(R2.ReadRootComponent(nullptr)));
  EXPECT_FALSE(static_cast<TStWidget*>(F2->FindComponent("B"))->OnClick.Assigned());
}

TEST_F(StreamingTest, ReaderHooksCreateAndRenameComponents) {
  const String Bin = TextToBinary("object F: TStForm\n  object Old: TLegacyWidget\n    Caption = 'x'\n  end\nend\n");
  TStringStream S(Bin);
  TReader R(&S);
  // TLegacyWidget is not registered, so the hook is the only source for its class. For other names
  // it leaves C as it is and the normal lookup applies.
  R.OnFindComponentClass = [](TReader*, const String& Name, TClass& C) {
    if (Name == "TLegacyWidget") C = TStWidget::StaticClass();
  };
  // The name is passed by reference and changed before the component receives it, so Old can be
  // found only as NewOld.
  R.OnSetName = [](TReader*, TComponent*, String& Name) { Name = "New" + Name; };
  std::unique_ptr<TComponent> F(R.ReadRootComponent(nullptr));
  auto* W = dynamic_cast<TStWidget*>(F->FindComponent("NewOld"));
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->Caption, "x");
}

TEST_F(StreamingTest, ReferencesToAnotherRootWaitUntilItExists) {
  const String FormText =
      "object Form1: TStForm\n  object B: TStWidget\n    Buddy = Other2.Comp\n  end\nend\n";
  auto F = ReadBinary<TStForm>(TextToBinary(FormText));
  auto* B = static_cast<TStWidget*>(F->FindComponent("B"));
  EXPECT_EQ(B->GetBuddy(), nullptr);
  // The list names the roots still waited for, not the full paths: Other2 for Other2.Comp.
  EXPECT_EQ(GetFixupReferenceNames(F.get()), std::vector<String>{"Other2"});

  auto Other = ReadBinary<TStForm>(TextToBinary("object Other2: TStForm\n  object Comp: TStWidget\n  end\nend\n"));
  EXPECT_EQ(B->GetBuddy(), nullptr);  // not findable yet
  GlobalRoots().push_back(Other.get());
  // Making the root findable is not enough by itself; open references are tried again when this is
  // called. Afterwards the name list is empty and csFixups is gone from the form.
  GlobalFixupReferences();
  EXPECT_EQ(B->GetBuddy(), Other->FindComponent("Comp"));
  EXPECT_TRUE(GetFixupReferenceNames(F.get()).empty());
  EXPECT_FALSE(F->ComponentState().Contains(csFixups));

  // A form freed while its references still wait takes them along.
  auto Waiting = ReadBinary<TStForm>(TextToBinary(
      "object Form3: TStForm\n  object B: TStWidget\n    Buddy = Later.Comp\n  end\nend\n"));
  // Destroys the form while Later.Comp is still open. Its pending entry has to go with it, or the
  // pass below would write a buddy into freed memory.
  Waiting.reset();
  auto Later = ReadBinary<TStForm>(TextToBinary("object Later: TStForm\n  object Comp: TStWidget\n  end\nend\n"));
  GlobalRoots().push_back(Later.get());
  GlobalFixupReferences();  // must not touch the freed form
  GlobalRoots().clear();
}

TEST_F(StreamingTest, IntegerConstantsUseIdentifiers) {
  std::unique_ptr<TStForm> F(Make<TStForm>(nullptr, "F"));
  F->Color = 0x00FF00;
  EXPECT_EQ(StreamTextOf(F.get()), "object F: TStForm\n  Color = clLime\nend\n");
  F->Color = 0x123;
  EXPECT_EQ(StreamTextOf(F.get()), "object F: TStForm\n  Color = 291\nend\n");
  EXPECT_EQ(ReadBinary<TStForm>(TextToBinary("object F: TStForm\n  Color = clRed\nend\n"))->Color, 0xFF);
  EXPECT_THROW(ReadBinary(TextToBinary("object F: TStForm\n  Color = clNope\nend\n")), EReadError);
  // Without the registration the writer has no identifier to offer and falls back to the number,
  // 0x00FF00 being 65280. The pair is registered again at the end so that TearDown finds it to
  // remove.
  UnRegisterIntegerConsts(StColorInfo(), StIdentToColor, StColorToIdent);
  F->Color = 0x00FF00;
  EXPECT_EQ(StreamTextOf(F.get()), "object F: TStForm\n  Color = 65280\nend\n");
  RegisterIntegerConsts(StColorInfo(), StIdentToColor, StColorToIdent);
}

TEST_F(StreamingTest, DescendantsStoreOnlyWhatDiffersFromTheirAncestor) {
  std::vector<String> Log;
  const String BaseText =
      "object BaseForm: TStBaseForm\n"
      "  Caption = 'Base'\n"
      "  object Panel1: TStWidget\n"
      "    Caption = 'P'\n"
      "    Shape = shCircle\n"
      "  end\n"
      "  object Label1: TStWidget\n"
      "    Caption = 'L'\n"
      "  end\n"
      "end\n";
  RegisterResourceData(RT_RCDATA, "TStBaseForm", BaseText);

  std::unique_ptr<TStBaseForm> Ancestor(new TStBaseForm(nullptr));
  // Loads the stored data of each class below TStForm, looked up by class name. Derived gets the
  // same content as Ancestor here, since only TStBaseForm has a resource so far, and this gives
  // both a common starting point.
  ASSERT_TRUE(InitInheritedComponent(Ancestor.get(), TStForm::StaticClass()));
  std::unique_ptr<TStDerivedForm> Derived(new TStDerivedForm(nullptr));
  ASSERT_TRUE(InitInheritedComponent(Derived.get(), TStForm::StaticClass()));
  static_cast<TStWidget*>(Derived->FindComponent("Panel1"))->SetCaption("Changed");
  Make<TStWidget>(Derived.get(), "Extra1", Derived.get())->SetCaption("new");

  TMemoryStream M;
  // Compares Derived with Ancestor and writes the differences. Panel1 appears as inherited with
  // its new caption but without the unchanged Shape, Label1 is absent altogether, and Extra1,
  // unknown to the ancestor, is a plain object. The name BaseForm came from the base resource.
  M.WriteDescendent(Derived.get(), Ancestor.get());
  String Binary(static_cast<const char*>(M.Memory()), size_t(M.Size()));
  EXPECT_EQ(BinaryToText(Binary),
            "inherited BaseForm: TStDerivedForm\n"
            "  inherited Panel1: TStWidget\n"
            "    Caption = 'Changed'\n"
            "  end\n"
            "  object Extra1: TStWidget\n"
            "    Caption = 'new'\n"
            "  end\n"
            "end\n");

  // The base resource was registered as text and this one is binary; loading accepts both.
  RegisterResourceData(RT_RCDATA, "TStDerivedForm", Binary);
  // Switched on only now, so the Loaded calls of Ancestor and Derived stay out of the log.
  TStWidget::Log = &Log;
  std::unique_ptr<TStDerivedForm> Loaded(new TStDerivedForm(nullptr));
  // Now two levels are read in turn, the base data first and then the differences on top of it.
  // The result must stream like Derived.
  ASSERT_TRUE(InitInheritedComponent(Loaded.get(), TStForm::StaticClass()));
  EXPECT_EQ(StreamTextOf(Loaded.get()), StreamTextOf(Derived.get()));
  // One Loaded per component, after both class levels were read.
  std::sort(Log.begin(), Log.end());
  EXPECT_EQ(Log, (std::vector<String>{"BaseForm", "Extra1", "Label1", "Panel1"}));

  std::unique_ptr<TStForm> Plain(new TStForm(nullptr));
  // Returns false because no class level between TStForm and TStWidget has a resource, so nothing
  // was loaded.
  EXPECT_FALSE(InitInheritedComponent(Plain.get(), TStWidget::StaticClass()));
  // Registered resources outlive the objects, so they are removed by hand. The last check depends
  // on it: the lookup must fail.
  UnregisterResource(RT_RCDATA, "TStBaseForm");
  UnregisterResource(RT_RCDATA, "TStDerivedForm");
  ExpectThrowMsg<EResNotFound>([] { ReadComponentRes("TStBaseForm", nullptr); }, "Resource TStBaseForm not found");
}

TEST_F(StreamingTest, VariantPropertiesKeepTypeAndValue) {
  // The integers need storage of growing width: 5 fits one byte, 70000 needs more than two,
  // 5000000000 more than four. Each must come back with an equal value whatever width was used.
  struct {
    Variant V;
    const char* Text;
  } Cases[] = {
      {Null(), "Null"}, {Variant(5), "5"}, {Variant(70000), "70000"}, {Variant(5000000000LL), "5000000000"},
      {Variant(1.5), "1.5"}, {Variant(String("x")), "'x'"}, {Variant(true), "True"},
  };
  for (auto& C : Cases) {
    std::unique_ptr<TStTimer> T(Make<TStTimer>(nullptr, "T"));
    T->Value = C.V;
    String Text = StreamTextOf(T.get());
    EXPECT_EQ(Text, String("object T: TStTimer\n  Value = ") + C.Text + "\nend\n");
    auto R = ReadBinary<TStTimer>(TextToBinary(Text));
    EXPECT_TRUE(VarIsNull(C.V) ? VarIsNull(R->Value) : VarSameValue(R->Value, C.V)) << C.Text;
  }
  std::unique_ptr<TStTimer> Empty(Make<TStTimer>(nullptr, "T"));
  EXPECT_EQ(StreamTextOf(Empty.get()), "object T: TStTimer\nend\n");  // unassigned is the default
}

TEST_F(StreamingTest, FindNestedComponentWalksOwners) {
  TStreamSample S = BuildSample();
  EXPECT_EQ(FindNestedComponent(S.Form.get(), "Button1"), S.Button);
  // The name is matched without regard to case, and the closing Owner part stands for the
  // component reached so far. Button1 is found directly from the form because the search follows
  // ownership, not the nesting inside Panel1.
  EXPECT_EQ(FindNestedComponent(S.Form.get(), "button1.Owner"), S.Button);
  EXPECT_EQ(FindNestedComponent(S.Form.get(), "Nope.Button1"), nullptr);
  EXPECT_EQ(FindNestedComponent(S.Form.get(), ""), nullptr);
}
