// The observable dock style, its server options and the links that follow
// them.
#include <functional>

#include "KxDockTree.h"

namespace kx {

namespace {

// Lets links watch a dock style and be told when it changes. The style owns two option objects,
// made by factory functions once its construction is over. An option setter that stores a new
// value calls Changed, which passes the news to the style at once or, inside an update block,
// holds it back and sends it when the block ends. Links join through SetDockStyle, are called back
// through StyleChanged, and are detached by the style's destructor before the options are deleted.
template <class T>
TKxDockBasicServerOption* MakeOption(TKxDockObservableStyle* Style) {
  return new T(Style);
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxDockStyleLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockStyleLink, TObject, nullptr, (void)0)

TKxDockStyleLink::~TKxDockStyleLink() { SetDockStyle(nullptr); }

// The link leaves the old style's list before it joins the new one, so it does not stay registered
// in both. A new style is reported at once; detaching with null is silent.
void TKxDockStyleLink::SetDockStyle(TKxDockObservableStyle* Value) {
  if (Value == FDockStyle) return;
  if (FDockStyle) FDockStyle->RemoveLink(this);
  FDockStyle = Value;
  if (FDockStyle) {
    FDockStyle->AddLink(this);
    StyleChanged();
  }
}

void TKxDockStyleLink::StyleChanged() {
  if (FDockStyle && OnStyleChanged) OnStyleChanged(this);
}

// ---------------------------------------------------------------------------
// Server options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockBasicServerOption, TPersistent, nullptr, (void)0)

void TKxDockBasicServerOption::EndUpdate() {
  // An unmatched call is ignored, so the count cannot fall below zero.
  if (FUpdateCount == 0) return;
  // With nested blocks the news goes out when the outermost one closes, and not at all if nothing
  // changed meanwhile.
  if (--FUpdateCount == 0 && FChangePending) Changed();
}

// The closing call sits in a destructor, so an exception in Work cannot leave the count raised,
// which would hold back later changes for good.
void TKxDockBasicServerOption::InUpdate(const std::function<void()>& Work) {
  BeginUpdate();
  struct TEnd {
    TKxDockBasicServerOption* O;
    ~TEnd() { O->EndUpdate(); }
  } End{this};
  Work();
}

void TKxDockBasicServerOption::Changed() {
  if (FUpdateCount > 0) {
    FChangePending = true;
    return;
  }
  // Cleared before the style is told, so an update block opened in response starts with no old
  // change pending.
  FChangePending = false;
  if (FDockStyle) FDockStyle->Changed();
}

void TKxDockBasicServerOption::Assign(TPersistent* Source) {
  if (Is<TKxDockBasicServerOption>(Source)) return;  // subclasses copy their own fields
  TPersistent::Assign(Source);
}

VCL_CLASS_EX(TKxDockBasicConjoinServerOption, TKxDockBasicServerOption, nullptr, {
  Published<TKxDockBasicConjoinServerOption>(Rec)
      .Prop("GrabbersSize", &TKxDockBasicConjoinServerOption::GetGrabbersSize,
            &TKxDockBasicConjoinServerOption::SetGrabbersSize)
      .Default(12)
      .Prop("SplitterWidth", &TKxDockBasicConjoinServerOption::GetSplitterWidth,
            &TKxDockBasicConjoinServerOption::SetDockSplitterWidth)
      .Default(4);
})

void TKxDockBasicConjoinServerOption::SetGrabbersSize(Integer Value) {
  // Checked before the field is touched: a value of 0 throws and the former size stays in force.
  if (Value < 1) throw ERangeError(Format("GrabbersSize must be at least 1 (%d)", {Value}));
  if (Value == FGrabbersSize) return;
  FGrabbersSize = Value;
  Changed();
}

void TKxDockBasicConjoinServerOption::SetDockSplitterWidth(Integer Value) {
  if (Value < 1) throw ERangeError(Format("SplitterWidth must be at least 1 (%d)", {Value}));
  if (Value == FSplitterWidth) return;
  FSplitterWidth = Value;
  Changed();
}

// Another kind of server option falls through to the base class, which leaves the fields alone
// without an error.
void TKxDockBasicConjoinServerOption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockBasicConjoinServerOption*>(Source);
  if (!S) {
    TKxDockBasicServerOption::Assign(Source);
    return;
  }
  // Copying 16 and 6 over 12 and 4 calls Changed twice while the count is 1; EndUpdate then tells
  // the style once.
  InUpdate([&] {
    SetGrabbersSize(S->GetGrabbersSize());
    SetDockSplitterWidth(S->GetSplitterWidth());
  });
}

VCL_CLASS_EX(TKxDockBasicTabServerOption, TKxDockBasicServerOption, nullptr, {
  Published<TKxDockBasicTabServerOption>(Rec)
      .Prop("HotTrack", &TKxDockBasicTabServerOption::GetHotTrack, &TKxDockBasicTabServerOption::SetHotTrack)
      .Default(false)
      .Prop("TabPosition", &TKxDockBasicTabServerOption::GetTabPosition,
            &TKxDockBasicTabServerOption::SetTabPosition)
      .Default(tpTop);
})

void TKxDockBasicTabServerOption::SetTabPosition(TTabPosition Value) {
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  Changed();
}

void TKxDockBasicTabServerOption::SetHotTrack(bool Value) {
  if (Value == FHotTrack) return;
  FHotTrack = Value;
  Changed();
}

void TKxDockBasicTabServerOption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockBasicTabServerOption*>(Source);
  if (!S) {
    TKxDockBasicServerOption::Assign(Source);
    return;
  }
  // Grouped so that a new position and a new hot-track setting reach the style as one change.
  InUpdate([&] {
    SetTabPosition(S->GetTabPosition());
    SetHotTrack(S->GetHotTrack());
  });
}

// ---------------------------------------------------------------------------
// TKxDockObservableStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockObservableStyle, TKxComponent, nullptr, (void)0)

TKxDockObservableStyle::TKxDockObservableStyle(TComponent* AOwner)
    : TKxComponent(AOwner),
      ConjoinServerOptionClass(&MakeOption<TKxDockBasicConjoinServerOption>),
      TabServerOptionClass(&MakeOption<TKxDockBasicTabServerOption>) {}

// The loop ends because SetDockStyle(nullptr) calls RemoveLink, which takes the front link out of
// the list.
TKxDockObservableStyle::~TKxDockObservableStyle() {
  // The links go first: one that asks for the options while it leaves
  // finds them still there, not made anew.
  while (!FLinks.empty()) FLinks.front()->SetDockStyle(nullptr);
  FreeServerOption();
}

// The factories run here and not in the constructor, so a derived constructor can still replace
// them.
void TKxDockObservableStyle::AfterConstruction() {
  TKxComponent::AfterConstruction();
  CreateServerOption();
}

// Existing options are kept, so a repeated call loses no settings. The casts are unchecked: a
// factory must return an object of the matching option class.
void TKxDockObservableStyle::CreateServerOption() {
  if (!FConjoinServerOption)
    FConjoinServerOption = static_cast<TKxDockBasicConjoinServerOption*>(ConjoinServerOptionClass(this));
  if (!FTabServerOption) FTabServerOption = static_cast<TKxDockBasicTabServerOption*>(TabServerOptionClass(this));
}

// The pointers are cleared so that CreateServerOption can tell that the options are gone.
void TKxDockObservableStyle::FreeServerOption() {
  delete FConjoinServerOption;
  FConjoinServerOption = nullptr;
  delete FTabServerOption;
  FTabServerOption = nullptr;
}

// A link that is not in the list is ignored.
void TKxDockObservableStyle::RemoveLink(TKxDockStyleLink* Link) {
  auto I = std::find(FLinks.begin(), FLinks.end(), Link);
  if (I != FLinks.end()) FLinks.erase(I);
}

void TKxDockObservableStyle::SendStyleEvent() {
  // The count is taken first so that links attached by a handler do not lengthen the walk;
  // SetDockStyle has notified them already. The second test in the loop guards against a list that
  // shrinks.
  const size_t N = FLinks.size();
  for (size_t I = 0; I < N && I < FLinks.size(); ++I) FLinks[I]->StyleChanged();
}

// Copies the values into the style's own option; the pointer passed in is not kept.
void TKxDockObservableStyle::SetConjoinServerOption(TKxDockBasicConjoinServerOption* Value) {
  ConjoinServerOption()->Assign(Value);
}

void TKxDockObservableStyle::SetTabServerOption(TKxDockBasicTabServerOption* Value) {
  TabServerOption()->Assign(Value);
}

}  // namespace kx
