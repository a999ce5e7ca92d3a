// Logic flows.
#include "KxcLogics.h"

#include <map>

#include "SysUtils.h"

namespace kx {

// Runs a decision graph that builds a text. The producer owns one flow; once it is loaded, it
// renumbers the flow's links and gives each element without variants one of its own. A run starts
// at item 0: each step expands placeholders in the element's expression and variant values,
// applies the rule, appends the chosen result to ResultText and follows the true or false link, so
// later steps can quote what earlier ones wrote. Links are stored as item IDs, so copying or
// loading a flow must translate them. CurrentElement is a bare pointer that is reset when its
// element goes, and a shared alive flag lets a run notice that a trace handler freed the flow.
const String RsStep = "Step ";
const String RsComments = "Comments";
const String RsEqualTo = "equal to";
const String RsStartingWith = "starting with";
const String RsEndsWith = "ends with";
const String RsContains = "contains";
const String RsIsContainedWithin = "is contained within";
const String RsNotEmpty = "not empty";

// Entries follow the order of TLogicRule, so a new rule needs its label at the same position. The
// array copies the strings above and must stay below them, since globals in one source file are
// initialised from top to bottom.
const String LogicRuleLabels[6] = {RsEqualTo, RsStartingWith, RsEndsWith, RsContains, RsIsContainedWithin, RsNotEmpty};

VCL_CLASS(EKxcLogicsError, EQuillException)
VCL_ENUM(TLogicRule, lrEqual, lrBeginWith, lrEndWith, lrContains, lrContainsIn, ltNotEmpty)

// ---------------------------------------------------------------------------
// Variants
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcLogicVariant, TCollectionItem, &DefaultFactory<TKxcLogicVariant>, {
  using C = TKxcLogicVariant;
  Published<C>(Rec)
      .Prop("Value", &C::GetValue, &C::SetValue)
      .Prop("TrueResult", &C::GetTrueResult, &C::SetTrueResult)
      .Prop("FalseResult", &C::GetFalseResult, &C::SetFalseResult);
})
VCL_CLASS_EX(TKxcLogicVariants, TOwnedCollection, nullptr, (void)0)

void TKxcLogicVariant::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxcLogicVariant*>(Source)) {
    Value = S->Value;
    TrueResult = S->TrueResult;
    FalseResult = S->FalseResult;
    return;
  }
  TCollectionItem::Assign(Source);
}

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcLogicElement, TCollectionItem, &DefaultFactory<TKxcLogicElement>, {
  using C = TKxcLogicElement;
  Published<C>(Rec)
      .Prop("ID", &C::GetID, &C::SetStreamedID)
      .Prop("NextElementID", &C::GetNextElementID, &C::SetNextElementID)
      .Default(-1)
      .Prop("NextFalseElementID", &C::GetNextFalseElementID, &C::SetNextFalseElementID)
      .Default(-1)
      .Prop("Left", &C::GetLeft, &C::SetLeft)
      .Default(0)
      .Prop("Top", &C::GetTop, &C::SetTop)
      .Default(0)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("IsFirst", &C::GetIsFirst, &C::SetIsFirst)
      .Default(false)
      .Prop("Expression", &C::GetExpression, &C::SetExpression)
      .Prop("Rule", &C::GetRule, &C::SetRule)
      .Default(lrEqual)
      .Prop("Value", &C::GetValue, &C::SetValue)
      .Prop("TrueResult", &C::GetTrueResult, &C::SetTrueResult)
      .Prop("FalseResult", &C::GetFalseResult, &C::SetFalseResult)
      .Prop("LogicVariants", &C::GetLogicVariants, &C::SetLogicVariants);
})

TKxcLogicElement::TKxcLogicElement(TCollection* Collection)
    : TCollectionItem(Collection), FLogicVariants(std::make_unique<TKxcLogicVariants>(this)) {
  // The base constructor has already run, so an element with ID 3 starts as "Step 3". Assign
  // overwrites this, so a copy carries its source's caption even though its ID differs.
  FCaption = RsStep + IntToStr(ID());
}

// Keeps the flow from holding a pointer to a freed element.
TKxcLogicElement::~TKxcLogicElement() {
  if (TKxcLogics* L = Logics(); L && L->CurrentElement == this) L->CurrentElement = nullptr;
}

// Null when the element has no collection or sits in one that is not a flow.
TKxcLogics* TKxcLogicElement::Logics() const { return dynamic_cast<TKxcLogics*>(Collection()); }

void TKxcLogicElement::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxcLogicElement*>(Source)) {
    // The links are copied as plain numbers in the source flow's numbering; TKxcLogics::Assign
    // translates them once all items exist. The visited mark and the streamed ID are not copied.
    FNextElementID = S->FNextElementID;
    FNextFalseElementID = S->FNextFalseElementID;
    FLeft = S->FLeft;
    FTop = S->FTop;
    FCaption = S->FCaption;
    FIsFirst = S->FIsFirst;
    FExpression = S->FExpression;
    FRule = S->FRule;
    FValue = S->FValue;
    FTrueResult = S->FTrueResult;
    FFalseResult = S->FFalseResult;
    FLogicVariants->Assign(S->FLogicVariants.get());
    return;
  }
  TCollectionItem::Assign(Source);
}

TKxcLogicElement* TKxcLogicElement::NextElement() const {
  // The target is looked up at every call, so a link to an element deleted since gives null and
  // the flow ends there instead of following a stale pointer.
  if (FNextElementID < 0 || !Collection()) return nullptr;
  return static_cast<TKxcLogicElement*>(Collection()->FindItemID(FNextElementID));
}

TKxcLogicElement* TKxcLogicElement::NextFalseElement() const {
  if (FNextFalseElementID < 0 || !Collection()) return nullptr;
  return static_cast<TKxcLogicElement*>(Collection()->FindItemID(FNextFalseElementID));
}

void TKxcLogicElement::Loaded() {
  // Variants that were read win over the element's own value and results. The variant added below
  // is a copy: a later change to the element's Value does not reach it.
  if (FLogicVariants->Count() > 0) return;
  TKxcLogicVariant* V = FLogicVariants->Add();
  V->Value = FValue;
  V->TrueResult = FTrueResult;
  V->FalseResult = FFalseResult;
}

// ---------------------------------------------------------------------------
// The flow
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcLogics, TOwnedCollection, nullptr, {
  using C = TKxcLogics;
  RegisterEventType("TOnTraceMessage", TOnTraceMessage::Signature());
  Published<C>(Rec)
      .Prop("Dictionary", &C::GetDictionary, &C::SetDictionary)
      .Prop("IgnoreSpaces", &C::GetIgnoreSpaces, &C::SetIgnoreSpaces)
      .Default(false)
      .Prop("OnTraceMessage", &C::OnTraceMessage);
})

TKxcLogics::TKxcLogics(TPersistent* AOwner, TClass ItemClass)
    : TOwnedCollection(AOwner, ItemClass),
      FDictionary(std::make_unique<TStringList>()),
      FSpare(std::make_unique<TKxcLogicVariants>(nullptr)) {}

TKxcLogics::~TKxcLogics() {
  *FAlive = false;
  // The items are cleared here, not left to the base destructor, because Notify and the elements'
  // destructors still need a complete TKxcLogics. The alive flag goes down first, for a step that
  // may be waiting on a trace handler.
  CurrentElement = nullptr;
  Clear();
}

void TKxcLogics::Assign(TPersistent* Source) {
  TOwnedCollection::Assign(Source);
  // The copies have new IDs: their links follow them, item by item.
  if (auto* SC = dynamic_cast<TCollection*>(Source); SC && SC->Count() == Count()) {
    std::map<Integer, Integer> NewID;
    // Items are paired by position, hence the equal counts required above. If source IDs 0, 2, 5
    // become 0, 1, 2, a link to 5 becomes 2. The map is complete before any link changes, since
    // links may point forward.
    for (Integer I = 0; I < Count(); ++I) NewID[SC->Items(I)->ID()] = Items(I)->ID();
    // A link to no element stays as it was.
    auto Map = [&NewID](Integer Old) {
      auto It = NewID.find(Old);
      return It == NewID.end() ? Old : It->second;
    };
    for (Integer I = 0; I < Count(); ++I) {
      TKxcLogicElement* E = Items(I);
      // A negative ID means no link. Each link is translated just once, so overlapping old and new
      // numbers cannot chain (5 to 2, then 2 to 1).
      if (E->GetNextElementID() >= 0) E->SetNextElementID(Map(E->GetNextElementID()));
      if (E->GetNextFalseElementID() >= 0) E->SetNextFalseElementID(Map(E->GetNextFalseElementID()));
    }
  }
  // A source that is a plain collection supplies items only. The result text and the current
  // element are run state and are not copied from the source.
  if (auto* S = dynamic_cast<TKxcLogics*>(Source)) {
    FDictionary->Assign(S->FDictionary.get());
    FIgnoreSpaces = S->FIgnoreSpaces;
    OnTraceMessage = S->OnTraceMessage;
  }
}

void TKxcLogics::ResolveStreamedIDs() {
  std::map<Integer, Integer> NewID;
  for (TCollectionItem* I : *this) {
    auto* E = static_cast<TKxcLogicElement*>(I);
    if (E->StreamedID() >= 0) NewID[E->StreamedID()] = E->ID();
  }
  // No element carries a streamed ID, so the links already use present IDs.
  if (NewID.empty()) return;
  // A link to no element stays as it was.
  auto Map = [&NewID](Integer Old) {
    auto It = NewID.find(Old);
    return It == NewID.end() ? Old : It->second;
  };
  for (TCollectionItem* I : *this) {
    auto* E = static_cast<TKxcLogicElement*>(I);
    if (E->GetNextElementID() >= 0) E->SetNextElementID(Map(E->GetNextElementID()));
    if (E->GetNextFalseElementID() >= 0) E->SetNextFalseElementID(Map(E->GetNextFalseElementID()));
    // Forgetting the old ID makes a second call do nothing; otherwise it would translate links
    // that are already translated.
    E->SetStreamedID(-1);
  }
}

void TKxcLogics::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // Covers an element that leaves the flow without being destroyed. AnalyzeStep relies on this
  // reset to see that a handler removed its element.
  if (Action != cnAdded && Item == CurrentElement) CurrentElement = nullptr;
  TOwnedCollection::Notify(Item, Action);
}

namespace {
// S with every Pattern (any letter case) replaced by Value.
String LogicsReplace(const String& S, const String& Pattern, const String& Value) {
  // The length the text would reach, counted before it is built.
  if (Value.size() > Pattern.size()) {
    // Matches are counted in lower case because the replacement ignores case too. A value no
    // longer than the pattern cannot make the text grow, so it skips the count.
    const String Low = LowerCase(S), LowPattern = LowerCase(Pattern);
    size_t Count = 0;
    // The search resumes behind each match, so the pattern must not be empty; the brackets the
    // callers put around names ensure that.
    for (size_t P = Low.find(LowPattern); P != String::npos; P = Low.find(LowPattern, P + LowPattern.size())) ++Count;
    // For "[A] and [A]" with a value of 5 characters: 11 + 2 * (5 - 3) = 15.
    if (Count > 0 && S.size() + Count * (Value.size() - Pattern.size()) > size_t(TKxcLogics::MaxResultLength))
      throw EKxcLogicsError("The logic flow's text would grow beyond " + IntToStr(TKxcLogics::MaxResultLength) +
                            " characters");
  }
  return StringReplace(S, Pattern, Value, TReplaceFlags{rfReplaceAll, rfIgnoreCase});
}
}  // namespace

String TKxcLogics::ParseExpression(const String& S) const {
  // Replacements run one after another over the growing text, so the dictionary's order matters.
  // With A=[B] before B=x, "[A]" becomes "[B]" and then "x"; with B first, "[B]" appears too late
  // and is dropped below.
  String R = LogicsReplace(S, "[RESULT]", ResultText);
  for (Integer I = 0; I < FDictionary->Count(); ++I) {
    const String Name = FDictionary->Names(I);
    // A dictionary line without "=" has no name.
    if (Name.empty()) continue;
    R = LogicsReplace(R, "[" + Name + "]", FDictionary->ValueFromIndex(I));
  }
  // What is still in brackets names nothing known: it goes, brackets and
  // all (to the end of the text when no "]" follows).
  String Out;
  Out.reserve(R.size());
  // "a[x]b[c" gives "ab". Brackets do not nest: "[a[b]c]" is cut at the first "]" and leaves "c]".
  for (size_t I = 0; I < R.size(); ++I) {
    if (R[I] != '[') {
      Out += R[I];
      continue;
    }
    const size_t Close = R.find(']', I + 1);
    if (Close == String::npos) break;
    // The loop's increment then steps past the "]".
    I = Close;
  }
  return Out;
}

bool TKxcLogics::GetItemResult(TKxcLogicElement* Element, TKxcLogicVariant*& Chosen) {
  // Variants are tried in order until one has a non-empty result for its outcome. With rule
  // lrEqual, expression "B" and variants "A" and "B" that have only true results, "A" fails with
  // nothing to say and "B" decides. A false result on "A" would have ended the search there. If no
  // variant decides, the last one tried stands, with an empty text.
  String E = ParseExpression(Element->GetExpression());
  // Trims only the ends of the expression; inner spaces and the variants' values stay as they are.
  if (FIgnoreSpaces) E = Trim(E);
  TKxcLogicVariants* Variants = Element->GetLogicVariants();
  // An element added at run time without Loaded has no variant yet: its
  // own value and results stand in for one.
  if (Variants->Count() == 0) {
    // Chosen may point into this shared collection, so it holds only until the next element
    // without variants is evaluated.
    FSpare->Clear();
    TKxcLogicVariant* V = FSpare->Add();
    V->Value = Element->GetValue();
    V->TrueResult = Element->GetTrueResult();
    V->FalseResult = Element->GetFalseResult();
    Variants = FSpare.get();
  }
  bool Outcome = false;
  Chosen = nullptr;
  for (Integer I = 0; I < Variants->Count(); ++I) {
    TKxcLogicVariant* V = Variants->Items(I);
    const String Val = ParseExpression(V->Value);
    switch (Element->GetRule()) {
      // Comparisons respect letter case, unlike the placeholder names.
      case lrEqual: Outcome = E == Val; break;
      case lrBeginWith: Outcome = E.compare(0, Val.size(), Val) == 0 && E.size() >= Val.size(); break;
      case lrEndWith:
        // The size test must come first: with "ab" against "abc" the unsigned subtraction would
        // wrap to a huge position.
        Outcome = E.size() >= Val.size() && E.compare(E.size() - Val.size(), Val.size(), Val) == 0;
        break;
      // The expression holds the value ...
      case lrContains: Outcome = E.find(Val) != String::npos; break;
      // ... or lies within it.
      case lrContainsIn: Outcome = Val.find(E) != String::npos; break;
      // The variant's value plays no part here, so the outcome is the same for each variant.
      case ltNotEmpty: Outcome = !E.empty(); break;
    }
    Chosen = V;
    if ((Outcome && !V->TrueResult.empty()) || (!Outcome && !V->FalseResult.empty())) break;
  }
  FChosenText = Chosen ? (Outcome ? Chosen->TrueResult : Chosen->FalseResult) : String();
  if (OnTraceMessage) {
    const String Step = Outcome ? Element->GetTrueResult() : Element->GetFalseResult();
    const String Parsed = ParseExpression(Step);
    // The handler may free this flow, so only locals are used after the call.
    OnTraceMessage(this, Outcome, Step, Parsed,
                   Element->GetCaption() + "  :  " + (Outcome ? "TRUE" : "FALSE") + "  :  " + Step);
  }
  return Outcome;
}

// Item 0 starts the flow; IsFirst is not consulted. ResultText and the visited marks are left
// alone, so a caller stepping by hand clears them itself, as Analyze does.
void TKxcLogics::StartAnalyze() { CurrentElement = Count() > 0 ? Items(0) : nullptr; }

void TKxcLogics::AnalyzeStep() {
  TKxcLogicElement* E = CurrentElement;
  if (!E) return;
  E->SetVisited(true);
  TKxcLogicVariant* V = nullptr;
  // A local share of the flag outlives the flow, so it can still be read after a handler has
  // destroyed this object.
  const std::shared_ptr<bool> Alive = FAlive;
  const bool Outcome = GetItemResult(E, V);
  // The trace handler may have changed the flow: go on only with an
  // element that is still ours (the chosen text was taken before it ran).
  if (!*Alive || CurrentElement != E) return;
  // "[RESULT]" here means the text before this step: with "ab" so far, "[RESULT]c" expands to
  // "abc" and the result becomes "ababc".
  const String Add = ParseExpression(FChosenText);
  // Checked before appending, so on an error ResultText and CurrentElement stay as they were.
  if (ResultText.size() + Add.size() > size_t(MaxResultLength))
    throw EKxcLogicsError("The logic flow's result would grow beyond " + IntToStr(MaxResultLength) + " characters");
  ResultText += Add;
  // Null, from a missing link or target, ends the run.
  CurrentElement = Outcome ? E->NextElement() : E->NextFalseElement();
}

void TKxcLogics::Analyze() {
  for (TCollectionItem* I : *this) static_cast<TKxcLogicElement*>(I)->SetVisited(false);
  ResultText.clear();
  StartAnalyze();
  const std::shared_ptr<bool> Alive = FAlive;
  for (Integer N = 0; N < MaxAnalyzeSteps && CurrentElement; ++N) {
    AnalyzeStep();
    // Nothing of this object may be touched once it is freed, not even the loop condition.
    if (!*Alive) return;
  }
  // Only an element still waiting counts as a loop; a flow that ends exactly on its last allowed
  // step passes.
  if (CurrentElement)
    throw EKxcLogicsError("The logic flow did not end within " + IntToStr(MaxAnalyzeSteps) + " steps (stopped at \"" +
                          CurrentElement->GetCaption() + "\")");
}

// ---------------------------------------------------------------------------
// Comment areas
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcCommentArea, TCollectionItem, &DefaultFactory<TKxcCommentArea>, {
  using C = TKxcCommentArea;
  Published<C>(Rec)
      .Prop("Left", &C::GetLeft, &C::SetLeft)
      .Default(0)
      .Prop("Top", &C::GetTop, &C::SetTop)
      .Default(0)
      .Prop("Width", &C::GetWidth, &C::SetWidth)
      .Default(0)
      .Prop("Height", &C::GetHeight, &C::SetHeight)
      .Default(0)
      .Prop("Text", &C::GetText, &C::SetText)
      .Prop("Color", &C::GetColor, &C::SetColor)
      .Type(TypeInfoColor())
      .Default(Integer(clWindow));
})
VCL_CLASS_EX(TKxcCommentAreas, TOwnedCollection, nullptr, (void)0)

void TKxcCommentArea::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxcCommentArea*>(Source)) {
    Left = S->Left;
    Top = S->Top;
    Width = S->Width;
    Height = S->Height;
    Text = S->Text;
    Color = S->Color;
    return;
  }
  TCollectionItem::Assign(Source);
}

TKxcCommentArea* TKxcCommentAreas::Add() {
  auto* A = static_cast<TKxcCommentArea*>(TCollection::Add());
  // The constructor leaves Text empty; only areas made through this Add get the default.
  A->Text = RsComments;
  return A;
}

// ---------------------------------------------------------------------------
// The producer
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcLogicProducer, TKxComponent, &DefaultFactory<TKxcLogicProducer>, {
  using C = TKxcLogicProducer;
  RegisterEventType("TOnTraceMessage", TOnTraceMessage::Signature());
  Published<C>(Rec)
      .Prop("Logics", &C::GetLogics, &C::SetLogics)
      .Prop("CommentAreas", &C::GetCommentAreas, &C::SetCommentAreas)
      .Prop("Dictionary", &C::GetDictionary, &C::SetDictionary)
      .Prop("IgnoreSpaces", &C::GetIgnoreSpaces, &C::SetIgnoreSpaces)
      .Default(false)
      .Prop("OnTraceMessage", &C::GetOnTraceMessage, &C::SetOnTraceMessage);
})

TKxcLogicProducer::TKxcLogicProducer(TComponent* AOwner)
    : TKxComponent(AOwner),
      FLogics(new TKxcLogics(this, TKxcLogicElement::StaticClass())),
      FCommentAreas(std::make_unique<TKxcCommentAreas>(this)) {}

TKxcLogicProducer::~TKxcLogicProducer() { delete FLogics; }

void TKxcLogicProducer::SetLogics(TKxcLogics* Value) {
  // Without the first test, setting the present flow again would free it and keep the pointer.
  // Null is ignored, so the forwarding getters have a flow to use.
  if (Value == FLogics || !Value) return;
  // Pointers obtained earlier to the old flow, its elements or its dictionary are invalid from
  // here on.
  delete FLogics;
  FLogics = Value;
}

void TKxcLogicProducer::Loaded() {
  TKxComponent::Loaded();
  // Links can be translated only now that every element has been read, as they may name elements
  // that come later.
  FLogics->ResolveStreamedIDs();
  for (TCollectionItem* I : *FLogics) static_cast<TKxcLogicElement*>(I)->Loaded();
}

}  // namespace kx
