// Logic flows: a small decision graph run to produce a text. Each element
// substitutes its expression, compares it by its rule with the values of its
// variants, appends the chosen variant's true or false result to the result
// so far and moves to its true or false successor. Expressions and results
// may quote the result so far ("[RESULT]") and dictionary entries ("[name]").
#pragma once

#include <memory>

#include "KxComponent.h"

namespace kx {

extern const String RsStep;
extern const String RsComments;
extern const String RsEqualTo;
extern const String RsStartingWith;
extern const String RsEndsWith;
extern const String RsContains;
extern const String RsIsContainedWithin;
extern const String RsNotEmpty;

VCL_DECLARE_EXCEPTION(EKxcLogicsError, EQuillException)

enum TLogicRule { lrEqual, lrBeginWith, lrEndWith, lrContains, lrContainsIn, ltNotEmpty };
VCL_DECLARE_ENUM(TLogicRule)

// Display texts of the rules, in their order.
extern const String LogicRuleLabels[6];

class TKxcLogics;

class TKxcLogicVariant : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxcLogicVariant, TCollectionItem)
 public:
  explicit TKxcLogicVariant(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  String Value, TrueResult, FalseResult;
  const String& GetValue() const { return Value; }
  void SetValue(const String& V) { Value = V; }
  const String& GetTrueResult() const { return TrueResult; }
  void SetTrueResult(const String& V) { TrueResult = V; }
  const String& GetFalseResult() const { return FalseResult; }
  void SetFalseResult(const String& V) { FalseResult = V; }
};

class TKxcLogicVariants : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxcLogicVariants, TOwnedCollection)
 public:
  explicit TKxcLogicVariants(TPersistent* AOwner) : TOwnedCollection(AOwner, TKxcLogicVariant::StaticClass()) {}
  TKxcLogicVariant* Add() { return static_cast<TKxcLogicVariant*>(TCollection::Add()); }
  TKxcLogicVariant* Items(Integer Index) const { return static_cast<TKxcLogicVariant*>(GetItem(Index)); }
};

class TKxcLogicElement : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxcLogicElement, TCollectionItem)
 public:
  explicit TKxcLogicElement(TCollection* Collection);
  ~TKxcLogicElement() override;
  void Assign(TPersistent* Source) override;

  Integer GetNextElementID() const { return FNextElementID; }
  void SetNextElementID(Integer V) { FNextElementID = V; }
  Integer GetNextFalseElementID() const { return FNextFalseElementID; }
  void SetNextFalseElementID(Integer V) { FNextFalseElementID = V; }
  // The elements of the same flow with those IDs; null for -1 or an ID
  // no element has. Assigning stores the element's ID (-1 for null).
  TKxcLogicElement* NextElement() const;
  void SetNextElement(TKxcLogicElement* E) { FNextElementID = E ? E->ID() : -1; }
  TKxcLogicElement* NextFalseElement() const;
  void SetNextFalseElement(TKxcLogicElement* E) { FNextFalseElementID = E ? E->ID() : -1; }

  Integer GetLeft() const { return FLeft; }
  void SetLeft(Integer V) { FLeft = V; }
  Integer GetTop() const { return FTop; }
  void SetTop(Integer V) { FTop = V; }
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  bool GetIsFirst() const { return FIsFirst; }
  void SetIsFirst(bool V) { FIsFirst = V; }
  const String& GetExpression() const { return FExpression; }
  void SetExpression(const String& V) { FExpression = V; }
  TLogicRule GetRule() const { return FRule; }
  void SetRule(TLogicRule V) { FRule = V; }
  const String& GetValue() const { return FValue; }
  void SetValue(const String& V) { FValue = V; }
  const String& GetTrueResult() const { return FTrueResult; }
  void SetTrueResult(const String& V) { FTrueResult = V; }
  const String& GetFalseResult() const { return FFalseResult; }
  void SetFalseResult(const String& V) { FFalseResult = V; }
  TKxcLogicVariants* GetLogicVariants() const { return FLogicVariants.get(); }
  void SetLogicVariants(TKxcLogicVariants* V) { FLogicVariants->Assign(V); }

  // The ID the element had when its flow was written to a form file; the
  // reader sets it and the producer's Loaded turns the links read in that
  // numbering into the IDs the elements have now (-1: none was read).
  Integer StreamedID() const { return FStreamedID; }
  void SetStreamedID(Integer V) { FStreamedID = V; }

  // Whether the last analysis passed this element.
  bool Visited() const { return FVisited; }
  void SetVisited(bool V) { FVisited = V; }
  // An element without variants gets one of its own value and results.
  void Loaded();
  TKxcLogics* Logics() const;

 private:
  Integer FNextElementID = -1, FNextFalseElementID = -1;
  Integer FLeft = 0, FTop = 0;
  String FCaption;
  bool FIsFirst = false;
  String FExpression;
  TLogicRule FRule = lrEqual;
  String FValue, FTrueResult, FFalseResult;
  std::unique_ptr<TKxcLogicVariants> FLogicVariants;
  bool FVisited = false;
  Integer FStreamedID = -1;
};

using TOnTraceMessage = TEvent<void(TKxcLogics* Sender, bool AStepResult, const String& StepResult,
                                    const String& ParsedResult, const String& Msg)>;

class TKxcLogics : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxcLogics, TOwnedCollection)
 public:
  TKxcLogics(TPersistent* AOwner, TClass ItemClass);
  ~TKxcLogics() override;
  void Assign(TPersistent* Source) override;

  TKxcLogicElement* Add() { return static_cast<TKxcLogicElement*>(TCollection::Add()); }
  TKxcLogicElement* Insert(Integer Index) { return static_cast<TKxcLogicElement*>(TCollection::Insert(Index)); }
  TKxcLogicElement* Items(Integer Index) const { return static_cast<TKxcLogicElement*>(GetItem(Index)); }

  TStrings* GetDictionary() const { return FDictionary.get(); }
  void SetDictionary(TStrings* V) { FDictionary->Assign(V); }
  bool GetIgnoreSpaces() const { return FIgnoreSpaces; }
  void SetIgnoreSpaces(bool V) { FIgnoreSpaces = V; }
  TOnTraceMessage OnTraceMessage;

  String ResultText;
  TKxcLogicElement* CurrentElement = nullptr;

  // The first element becomes current (null for an empty flow).
  void StartAnalyze();
  // One step of the current element; nothing at the end.
  void AnalyzeStep();
  // Runs the flow from its first element to its end. An empty flow gives
  // an empty result. A flow that has not ended after MaxAnalyzeSteps steps
  // (a loop) raises EKxcLogicsError; ResultText keeps what it reached.
  void Analyze();
  static constexpr Integer MaxAnalyzeSteps = 1000;
  // The longest text a substitution or a run may build (a result that
  // quotes itself in a loop doubles at every step); past it both raise
  // EKxcLogicsError.
  static constexpr Integer MaxResultLength = 4 * 1024 * 1024;
  String ParseExpression(const String& S) const;
  // The outcome of Element's rule; Chosen becomes the deciding variant.
  bool GetItemResult(TKxcLogicElement* Element, TKxcLogicVariant*& Chosen);
  // Links read from a form file name the elements by the IDs they had when
  // written (StreamedID); they become the elements' present IDs.
  void ResolveStreamedIDs();

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  std::unique_ptr<TStringList> FDictionary;
  bool FIgnoreSpaces = false;
  // Stands in for the variant of an element that has none.
  std::unique_ptr<TKxcLogicVariants> FSpare;
  // The result text of the variant GetItemResult chose, taken before the
  // trace handler runs (which may change or free the variants).
  String FChosenText;
  // Cleared by the destructor, so a step learns that a trace handler freed
  // the flow.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TKxcCommentArea : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxcCommentArea, TCollectionItem)
 public:
  explicit TKxcCommentArea(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  Integer Left = 0, Top = 0, Width = 0, Height = 0;
  String Text;
  TColor Color = clWindow;
  Integer GetLeft() const { return Left; }
  void SetLeft(Integer V) { Left = V; }
  Integer GetTop() const { return Top; }
  void SetTop(Integer V) { Top = V; }
  Integer GetWidth() const { return Width; }
  void SetWidth(Integer V) { Width = V; }
  Integer GetHeight() const { return Height; }
  void SetHeight(Integer V) { Height = V; }
  const String& GetText() const { return Text; }
  void SetText(const String& V) { Text = V; }
  TColor GetColor() const { return Color; }
  void SetColor(TColor V) { Color = V; }
};

class TKxcCommentAreas : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxcCommentAreas, TOwnedCollection)
 public:
  explicit TKxcCommentAreas(TPersistent* AOwner) : TOwnedCollection(AOwner, TKxcCommentArea::StaticClass()) {}
  // A new area with the text RsComments.
  TKxcCommentArea* Add();
  TKxcCommentArea* Items(Integer Index) const { return static_cast<TKxcCommentArea*>(GetItem(Index)); }
};

class TKxcLogicProducer : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcLogicProducer, TKxComponent)
 public:
  explicit TKxcLogicProducer(TComponent* AOwner);
  ~TKxcLogicProducer() override;

  TKxcLogics* GetLogics() const { return FLogics; }
  // Takes Value over in place of the present flow (which is freed).
  void SetLogics(TKxcLogics* Value);
  TKxcCommentAreas* GetCommentAreas() const { return FCommentAreas.get(); }
  void SetCommentAreas(TKxcCommentAreas* V) { FCommentAreas->Assign(V); }
  TStrings* GetDictionary() const { return FLogics->GetDictionary(); }
  void SetDictionary(TStrings* V) { FLogics->SetDictionary(V); }
  bool GetIgnoreSpaces() const { return FLogics->GetIgnoreSpaces(); }
  void SetIgnoreSpaces(bool V) { FLogics->SetIgnoreSpaces(V); }
  TOnTraceMessage GetOnTraceMessage() const { return FLogics->OnTraceMessage; }
  void SetOnTraceMessage(const TOnTraceMessage& V) { FLogics->OnTraceMessage = V; }

 protected:
  void Loaded() override;

 private:
  TKxcLogics* FLogics = nullptr;
  std::unique_ptr<TKxcCommentAreas> FCommentAreas;
};

}  // namespace kx
