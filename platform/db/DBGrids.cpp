#include "db/DBGrids.h"

#include <algorithm>
#include <cstdint>

#include "FlagGuard.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"

namespace vcl {

VCL_ENUM(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
         dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
VCL_SET(TDBGridOptions, TDBGridOption)
VCL_ENUM(TColumnValue, cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption,
         cvTitleAlignment, cvTitleFont, cvImeMode, cvImeName)
VCL_ENUM(TColumnButtonStyle, cbsAuto, cbsEllipsis, cbsNone)
VCL_ENUM(TDBGridColumnsState, csDefault, csCustomized)


namespace {

const TDBGridOptions DefaultDBGridOptions{dgEditing,   dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                          dgRowLines,  dgTabs,   dgConfirmDelete, dgCancelOnExit};
constexpr Integer IndicatorWidth = 11;
// The widest column a field's display width makes, in pixels.
constexpr Integer MaxDefaultColumnWidth = 32767;
const TFieldTypes NonTextTypes{ftBytes, ftVarBytes, ftBlob, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
                               ftTypedBinary, ftCursor, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob,
                               ftInterface, ftIDispatch};

// Width of a text in a font, measured on a small shared bitmap (the grid
// may not have a window yet).
Integer MeasureText(TFont* Font, const String& Text) {
  static TBitmap* Probe = new TBitmap(1, 1);
  Probe->Canvas()->SetFont(Font);
  return Probe->Canvas()->TextWidth(Text);
}

Integer MeasureTextHeight(TFont* Font) {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(Font);
  return B.Canvas()->TextHeight("Wg");
}

// Text in a cell with the alignment of its column, clipped to the cell, over
// what the cell already shows (the caller filled it).
void WriteText(TCanvas* C, const TRect& R, const String& Text, TAlignment Alignment) {
  constexpr Integer Margin = 2;
  if (Text.empty()) return;
  Integer X = R.Left + Margin;
  if (Alignment != taLeftJustify) {
    Integer W = C->TextWidth(Text);
    X = Alignment == taRightJustify ? R.Right - Margin - W : R.Left + (R.Width() - W) / 2;
  }
  TBrushStyle Saved = C->Brush()->GetStyle();
  C->Brush()->SetStyle(bsClear);
  C->TextRect(R, X, R.Top + Margin, Text);
  C->Brush()->SetStyle(Saved);
}

// A font that follows a default one until it is set itself: brings it up to
// date with the default without counting that as setting it.
TFont* FollowFont(TFont* Own, TFont* Default, bool Assigned, bool& Syncing) {
  if (Assigned || Default == Own) return Own;
  Syncing = true;
  Own->Assign(Default);
  Syncing = false;
  return Own;
}

}  // namespace

template <class T>
void TColumn::StoreAssigned(T& Field, const T& Value, TColumnValue Which, bool AllItems) {
  if (FAssignedValues.Contains(Which) && Field == Value) return;
  Field = Value;
  FAssignedValues.Include(Which);
  Changed(AllItems);
}

// ---------------------------------------------------------------------------
// TColumnTitle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TColumnTitle, TPersistent, nullptr, {
  Published<TColumnTitle>(Rec)
      .Prop("Alignment", &TColumnTitle::GetAlignment, &TColumnTitle::SetAlignment)
      .Stored(&TColumnTitle::IsAlignmentStored)
      .Prop("Caption", &TColumnTitle::GetCaption, &TColumnTitle::SetCaption)
      .Stored(&TColumnTitle::IsCaptionStored)
      .Prop("Color", &TColumnTitle::GetColor, &TColumnTitle::SetColor)
      .Stored(&TColumnTitle::IsColorStored)
      .Prop("Font", &TColumnTitle::GetFont, &TColumnTitle::SetFont)
      .Stored(&TColumnTitle::IsFontStored);
})

TColumnTitle::TColumnTitle(TColumn* Column) : FColumn(Column), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = TNotifyEvent::Bind<&TColumnTitle::FontChanged>(this);
}

TColumnTitle::~TColumnTitle() { FFont->OnChange = nullptr; }

TPersistent* TColumnTitle::GetOwner() const { return FColumn; }

void TColumnTitle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TColumnTitle*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  TColumnValues V = S->FColumn->FAssignedValues;
  if (V.Contains(cvTitleAlignment)) SetAlignment(S->GetAlignment());
  if (V.Contains(cvTitleColor)) SetColor(S->GetColor());
  if (V.Contains(cvTitleCaption)) SetCaption(S->GetCaption());
  if (V.Contains(cvTitleFont)) SetFont(S->GetFont());
}

TAlignment TColumnTitle::DefaultAlignment() const { return taLeftJustify; }

TColor TColumnTitle::DefaultColor() const {
  TCustomDBGrid* G = FColumn->Grid();
  return G ? G->GetFixedColor() : clBtnFace;
}

TFont* TColumnTitle::DefaultFont() const {
  TCustomDBGrid* G = FColumn->Grid();
  return G ? G->GetTitleFont() : FFont.get();
}

String TColumnTitle::DefaultCaption() const {
  TField* F = FColumn->GetField();
  return F ? F->GetDisplayLabel() : FColumn->GetFieldName();
}

void TColumnTitle::RestoreDefaults() {
  bool FontAssigned = FColumn->FAssignedValues.Contains(cvTitleFont);
  FColumn->FAssignedValues -= TColumnValues{cvTitleAlignment, cvTitleColor, cvTitleCaption, cvTitleFont};
  FCaption.clear();
  if (FontAssigned) GetFont();
  FColumn->Changed(false);
}

bool TColumnTitle::IsAlignmentStored() const { return FColumn->FAssignedValues.Contains(cvTitleAlignment); }
bool TColumnTitle::IsCaptionStored() const { return FColumn->FAssignedValues.Contains(cvTitleCaption); }
bool TColumnTitle::IsColorStored() const { return FColumn->FAssignedValues.Contains(cvTitleColor); }
bool TColumnTitle::IsFontStored() const { return FColumn->FAssignedValues.Contains(cvTitleFont); }

TAlignment TColumnTitle::GetAlignment() const {
  return IsAlignmentStored() ? FAlignment : DefaultAlignment();
}

void TColumnTitle::SetAlignment(TAlignment V) { FColumn->StoreAssigned(FAlignment, V, cvTitleAlignment); }

String TColumnTitle::GetCaption() const { return IsCaptionStored() ? FCaption : DefaultCaption(); }

void TColumnTitle::SetCaption(const String& V) { FColumn->StoreAssigned(FCaption, V, cvTitleCaption); }

TColor TColumnTitle::GetColor() const { return IsColorStored() ? FColor : DefaultColor(); }

void TColumnTitle::SetColor(TColor V) { FColumn->StoreAssigned(FColor, V, cvTitleColor); }

// An unassigned font follows the grid's title font.
TFont* TColumnTitle::GetFont() const { return FollowFont(FFont.get(), DefaultFont(), IsFontStored(), FSyncing); }

void TColumnTitle::FontChanged(TObject*) {
  if (FSyncing) return;
  FColumn->FAssignedValues.Include(cvTitleFont);
  FColumn->Changed(false);
}

// ---------------------------------------------------------------------------
// TColumn
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TColumn, TCollectionItem, &DefaultFactory<TColumn>, {
  Published<TColumn>(Rec)
      .Prop("Alignment", &TColumn::GetAlignment, &TColumn::SetAlignment)
      .Stored(&TColumn::IsAlignmentStored)
      .Prop("ButtonStyle", &TColumn::GetButtonStyle, &TColumn::SetButtonStyle)
      .Default(cbsAuto)
      .Prop("Color", &TColumn::GetColor, &TColumn::SetColor)
      .Stored(&TColumn::IsColorStored)
      .Prop("DropDownRows", &TColumn::GetDropDownRows, &TColumn::SetDropDownRows)
      .Default(7)
      .Prop("Expanded", &TColumn::GetExpanded, &TColumn::SetExpanded)
      .Default(true)
      .Prop("FieldName", &TColumn::GetFieldName, &TColumn::SetFieldName)
      .Prop("Font", &TColumn::GetFont, &TColumn::SetFont)
      .Stored(&TColumn::IsFontStored)
      .Prop("PickList", &TColumn::GetPickList, &TColumn::SetPickList)
      .Prop("ReadOnly", &TColumn::GetReadOnly, &TColumn::SetReadOnly)
      .Stored(&TColumn::IsReadOnlyStored)
      .Prop("Title", &TColumn::GetTitle, &TColumn::SetTitle)
      .Prop("Visible", &TColumn::GetVisible, &TColumn::SetVisible)
      .Default(true)
      .Prop("Width", &TColumn::GetWidth, &TColumn::SetWidth)
      .Stored(&TColumn::IsWidthStored);
})

// The collection hears of the column (and the grid lays out, reading its
// width, title and font) only once the column's own members exist: the base
// joins it unannounced, as for a column the class record makes, and the
// announcement follows here (a no-op when it was not pending). A column made
// by hand on a set of default columns makes them go, as Add does; otherwise
// the grid's next layout would drop the new column with them.
TColumn::TColumn(TCollection* Collection)
    : TCollectionItem(Collection ? FactoryArgAsCollection(Collection) : nullptr),
      FFont(std::make_unique<TFont>()),
      FPickList(std::make_unique<TStringList>()),
      FTitle(std::make_unique<TColumnTitle>(this)) {
  FFont->OnChange = TNotifyEvent::Bind<&TColumn::FontChanged>(this);
  auto* Cols = dynamic_cast<TDBGridColumns*>(GetCollection());
  if (!Cols || (Cols->Grid() && Cols->Grid()->FInColumnChange)) {
    TCollectionItem::AfterConstruction();
    return;
  }
  TCollectionUpdate Batch(Cols);
  std::vector<TColumn*> Defaults;
  for (TCollectionItem* I : *Cols)
    if (I != this && !static_cast<TColumn*>(I)->IsStored()) Defaults.push_back(static_cast<TColumn*>(I));
  for (auto It = Defaults.rbegin(); It != Defaults.rend(); ++It) delete *It;
  TCollectionItem::AfterConstruction();
}

TColumn::~TColumn() {
  FFont->OnChange = nullptr;
  // Columns opened from this one no longer have a parent.
  if (TCollection* Owner = Collection())
    for (TCollectionItem* I : *Owner)
      if (auto* C = static_cast<TColumn*>(I); C != this && C->FParentColumn == this) C->FParentColumn = nullptr;
}

TCustomDBGrid* TColumn::Grid() const {
  auto* C = dynamic_cast<TDBGridColumns*>(Collection());
  return C ? C->Grid() : nullptr;
}

void TColumn::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TColumn*>(Source);
  if (!S) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (Collection()) Collection()->BeginUpdate();
  SetFieldName(S->GetFieldName());
  TColumnValues V = S->FAssignedValues;
  if (V.Contains(cvColor)) SetColor(S->GetColor());
  if (V.Contains(cvWidth)) SetWidth(S->GetWidth());
  if (V.Contains(cvFont)) SetFont(S->GetFont());
  if (V.Contains(cvAlignment)) SetAlignment(S->GetAlignment());
  if (V.Contains(cvReadOnly)) SetReadOnly(S->GetReadOnly());
  FTitle->Assign(S->GetTitle());
  SetVisible(S->GetVisible());
  SetButtonStyle(S->GetButtonStyle());
  SetDropDownRows(S->GetDropDownRows());
  FExpanded = S->FExpanded;
  FPickList->Assign(S->GetPickList());
  if (Collection()) Collection()->EndUpdate();
}

String TColumn::GetDisplayName() const {
  return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

TField* TColumn::GetField() const {
  if (FFieldResolved) return FField;
  FField = nullptr;
  TCustomDBGrid* G = Grid();
  if (G && !FFieldName.empty()) {
    TDataSet* DS = G->DataLink()->DataSet();
    if (DS && (DS->Active() || DS->FieldCount() > 0)) FField = DS->FindField(FFieldName);
    FFieldResolved = DS && DS->Active();
  }
  return FField;
}

void TColumn::SetField(TField* V) {
  if (FField == V && FFieldResolved) return;
  FField = V;
  FFieldResolved = V != nullptr;
  // A child of an object field is found again by its full name.
  FFieldName = V ? V->FullName() : String();
  Changed(false);
}

void TColumn::SetFieldName(const String& V) {
  if (FFieldName == V) return;
  FFieldName = V;
  FField = nullptr;
  FFieldResolved = false;
  Changed(false);
}

TAlignment TColumn::DefaultAlignment() const {
  TField* F = GetField();
  return F ? F->GetAlignment() : taLeftJustify;
}

TColor TColumn::DefaultColor() const {
  TCustomDBGrid* G = Grid();
  return G ? G->GetColor() : clWindow;
}

TFont* TColumn::DefaultFont() const {
  TCustomDBGrid* G = Grid();
  return G ? G->GetFont() : FFont.get();
}

bool TColumn::DefaultReadOnly() const {
  TField* F = GetField();
  TCustomDBGrid* G = Grid();
  return (G && G->GetReadOnly()) || (F && F->GetReadOnly());
}

Integer TColumn::DefaultWidth() const {
  TCustomDBGrid* G = Grid();
  if (!G) return 64;
  TField* F = GetField();
  if (!F) return G->GetDefaultColWidth();
  // Computed wide, then kept to what a column can show.
  Integer W = Integer(
      std::clamp<Int64>(Int64(F->GetDisplayWidth()) * MeasureText(GetFont(), "0") + 4, 0, MaxDefaultColumnWidth));
  if (G->GetOptions().Contains(dgTitles)) W = std::max(W, MeasureText(FTitle->GetFont(), FTitle->GetCaption()) + 4);
  return W;
}

void TColumn::RestoreDefaults() {
  bool FontAssigned = FAssignedValues.Contains(cvFont);
  FTitle->RestoreDefaults();
  FAssignedValues -= TColumnValues{cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly};
  if (FontAssigned) GetFont();
  Changed(false);
}

TAlignment TColumn::GetAlignment() const { return IsAlignmentStored() ? FAlignment : DefaultAlignment(); }

void TColumn::SetAlignment(TAlignment V) { StoreAssigned(FAlignment, V, cvAlignment); }

void TColumn::SetButtonStyle(TColumnButtonStyle V) {
  if (FButtonStyle == V) return;
  FButtonStyle = V;
  Changed(false);
}

TColor TColumn::GetColor() const { return IsColorStored() ? FColor : DefaultColor(); }

void TColumn::SetColor(TColor V) { StoreAssigned(FColor, V, cvColor); }

void TColumn::SetDropDownRows(Integer V) {
  if (V < 1) throw EInvalidGridOperation(SIndexOutOfRange);
  FDropDownRows = V;
}

// Only fields with child fields (object fields) open into sub-columns.
bool TColumn::GetExpandable() const {
  auto* Obj = dynamic_cast<TObjectField*>(GetField());
  return Obj && Obj->FieldCount() > 0;
}

Integer TColumn::Depth() const {
  Integer D = 0;
  for (TColumn* P = FParentColumn; P; P = P->FParentColumn) ++D;
  return D;
}

bool TColumn::ParentsExpanded() const {
  for (TColumn* P = FParentColumn; P; P = P->FParentColumn)
    if (!P->FExpanded) return false;
  return true;
}

void TColumn::SetExpanded(bool V) {
  if (FExpanded == V) return;
  FExpanded = V;
  Changed(true);
}

TFont* TColumn::GetFont() const { return FollowFont(FFont.get(), DefaultFont(), IsFontStored(), FSyncing); }

void TColumn::FontChanged(TObject*) {
  if (FSyncing) return;
  FAssignedValues.Include(cvFont);
  Changed(false);
}

bool TColumn::GetReadOnly() const { return IsReadOnlyStored() ? FReadOnly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool V) { StoreAssigned(FReadOnly, V, cvReadOnly); }

void TColumn::SetVisible(bool V) {
  if (FVisible == V) return;
  FVisible = V;
  Changed(true);
}

Integer TColumn::GetWidth() const { return IsWidthStored() ? FWidth : DefaultWidth(); }

void TColumn::SetWidth(Integer V) { StoreAssigned(FWidth, V, cvWidth, true); }

// ---------------------------------------------------------------------------
// TDBGridColumns
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBGridColumns, TCollection, nullptr, (void)0)

TDBGridColumns::TDBGridColumns(TCustomDBGrid* Grid, TClass ColumnClass) : TCollection(ColumnClass), FGrid(Grid) {}

TPersistent* TDBGridColumns::GetOwner() const { return FGrid; }

TColumn* TDBGridColumns::Add() {
  TCollectionUpdate Batch(this);
  if (GetState() == csDefault && Count() > 0) Clear();
  return static_cast<TColumn*>(TCollection::Add());
}

TDBGridColumnsState TDBGridColumns::GetState() const {
  return Count() > 0 && Items(0)->IsStored() ? csCustomized : csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState V) {
  if (V == GetState()) return;
  if (V == csDefault) {
    Clear();
    if (FGrid) FGrid->LayoutChanged();
    return;
  }
  BeginUpdate();
  for (TCollectionItem* I : *this) static_cast<TColumn*>(I)->SetIsStored(true);
  EndUpdate();
}

void TDBGridColumns::RebuildColumns() {
  TDataSet* DS = FGrid ? FGrid->DataLink()->DataSet() : nullptr;
  if (!DS) return;
  BeginUpdate();
  Clear();
  for (Integer I = 0; I < DS->FieldCount(); ++I) {
    TField* F = DS->Fields()->GetField(I);
    auto* C = static_cast<TColumn*>(TCollection::Add());
    C->SetFieldName(F->GetFieldName());
    C->SetVisible(F->GetVisible());
  }
  EndUpdate();
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  for (TCollectionItem* I : *this) static_cast<TColumn*>(I)->RestoreDefaults();
  EndUpdate();
}

void TDBGridColumns::Update(TCollectionItem* Item) {
  if (FGrid) FGrid->ColumnsChanged(static_cast<TColumn*>(Item));
}

namespace {

// The stream form of a column set: a small component whose one property is
// the columns, so that the ordinary component streaming writes and reads them.
class TColumnsWrapper : public TComponent {
  VCL_DECLARE_CLASS(TColumnsWrapper, TComponent)
 public:
  explicit TColumnsWrapper(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  TDBGridColumns* Columns = nullptr;
  TDBGridColumns* GetColumns() const { return Columns; }
  void SetColumns(TDBGridColumns* V) { Columns->Assign(V); }
};

}  // namespace

VCL_CLASS_EX(TColumnsWrapper, TComponent, &DefaultFactory<TColumnsWrapper>, {
  Published<TColumnsWrapper>(Rec).Prop("Columns", &TColumnsWrapper::GetColumns, &TColumnsWrapper::SetColumns);
})

void TDBGridColumns::SaveToStream(TStream* S) {
  TColumnsWrapper W;
  W.Columns = this;
  S->WriteComponent(&W);
}

void TDBGridColumns::LoadFromStream(TStream* S) {
  // Read into a scratch set first: a broken stream leaves the columns as they were.
  TDBGridColumns Scratch(nullptr, GetItemClass());
  TColumnsWrapper W;
  W.Columns = &Scratch;
  S->ReadComponent(&W);
  BeginUpdate();
  Clear();
  for (TCollectionItem* I : Scratch) TCollection::Add()->Assign(I);
  for (TCollectionItem* I : *this) static_cast<TColumn*>(I)->SetIsStored(true);
  EndUpdate();
}

void TDBGridColumns::SaveToFile(const String& FileName) {
  TFileStream F(FileName, fmCreate);
  SaveToStream(&F);
}

void TDBGridColumns::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
}

// ---------------------------------------------------------------------------
// TBookmarkList
// ---------------------------------------------------------------------------
TDataSet* TBookmarkList::DataSet() const { return FGrid->DataLink()->DataSet(); }

Integer TBookmarkList::Compare(const TBookmark& A, const TBookmark& B) const {
  TDataSet* DS = DataSet();
  return DS ? DS->CompareBookmarks(A, B) : 0;
}

const TBookmark& TBookmarkList::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FList[size_t(Index)];
}

void TBookmarkList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  FGrid->Invalidate();
}

bool TBookmarkList::Find(const TBookmark& Item, Integer& Index) {
  Integer Lo = 0, Hi = Count() - 1;
  while (Lo <= Hi) {
    Integer Mid = (Lo + Hi) / 2;
    Integer C = Compare(FList[size_t(Mid)], Item);
    if (C == 0) {
      Index = Mid;
      return true;
    }
    if (C < 0) Lo = Mid + 1;
    else Hi = Mid - 1;
  }
  Index = Lo;
  return false;
}

Integer TBookmarkList::IndexOf(const TBookmark& Item) {
  Integer I;
  return Find(Item, I) ? I : -1;
}

bool TBookmarkList::GetCurrentRowSelected() {
  TDataSet* DS = DataSet();
  if (!DS || !DS->Active() || FList.empty()) return false;
  TBookmark B = DS->GetBookmark();
  Integer I;
  return !B.empty() && Find(B, I);
}

void TBookmarkList::SetCurrentRowSelected(bool Value) {
  TDataSet* DS = DataSet();
  if (!DS || !DS->Active() || DS->IsEmpty()) return;
  TBookmark B = DS->GetBookmark();
  if (B.empty()) return;
  Integer I;
  bool Found = Find(B, I);
  if (Found == Value) return;
  if (Value) FList.insert(FList.begin() + I, std::move(B));
  else FList.erase(FList.begin() + I);
  FGrid->InvalidateRow(FGrid->GetRow());
}

bool TBookmarkList::Refresh() {
  TDataSet* DS = DataSet();
  if (!DS) return false;
  size_t Before = FList.size();
  std::erase_if(FList, [DS](const TBookmark& B) { return !DS->BookmarkValid(B); });
  if (FList.size() == Before) return false;
  FGrid->Invalidate();
  return true;
}

void TBookmarkList::Delete() {
  TDataSet* DS = DataSet();
  if (!DS) return;
  DS->DisableControls();
  try {
    // From the last, so that earlier bookmarks stay good while records go.
    for (auto It = FList.rbegin(); It != FList.rend(); ++It) {
      if (!DS->BookmarkValid(*It)) continue;
      DS->GotoBookmark(*It);
      DS->Delete();
    }
  } catch (...) {
    Refresh();
    DS->EnableControls();
    throw;
  }
  FList.clear();
  DS->EnableControls();
  FGrid->Invalidate();
}

void TBookmarkList::LinkActive(bool Value) {
  FList.clear();
}

// ---------------------------------------------------------------------------
// TCustomDBGrid
// ---------------------------------------------------------------------------
namespace {

// The lookup field a column shows, or null.
TField* LookupFieldOf(const TColumn* C) {
  TField* F = C ? C->GetField() : nullptr;
  return F && F->FieldKind() == fkLookup ? F : nullptr;
}

// The lookup field whose values a column's editor lists: a column with a
// pick list of its own keeps it.
TField* LookupPickField(const TColumn* C) {
  TField* F = LookupFieldOf(C);
  return F && C->GetPickList()->Count() == 0 ? F : nullptr;
}

// Whether two lookup keys (arrays for several key fields) are one.
bool GridLookupSameKey(const Variant& A, const Variant& B) {
  const bool NoA = VarIsNull(A) || VarIsEmpty(A), NoB = VarIsNull(B) || VarIsEmpty(B);
  if (NoA || NoB) return NoA && NoB;
  try {
    if (VarIsArray(A) != VarIsArray(B)) return false;
    if (!VarIsArray(A)) return VarSameValue(A, B);
    const Integer Lo = VarArrayLowBound(A, 1), Hi = VarArrayHighBound(A, 1);
    if (VarArrayLowBound(B, 1) != Lo || VarArrayHighBound(B, 1) != Hi) return false;
    for (Integer I = Lo; I <= Hi; ++I)
      if (!GridLookupSameKey(A.GetElement({I}), B.GetElement({I}))) return false;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Whether a value chosen for lookup field F may be stored now: in the
// fields its KeyFields names, which must all exist and be writable.
bool LookupKeysWritable(TField* F) {
  TDataSet* DS = F->DataSet();
  if (!DS || F->GetReadOnly() || F->KeyFields().empty() || !F->LookupDataSet()) return false;
  std::vector<TField*> Keys;
  try {
    DS->GetFieldList(Keys, F->KeyFields());
  } catch (const EDatabaseError&) {
    return false;
  }
  if (Keys.empty()) return false;
  for (TField* K : Keys)
    if (!K->GetCanModify()) return false;
  return true;
}

// A lookup column's editor lists the values of the lookup dataset's result
// field; choosing one stores its key in the record's key fields (the lookup
// field follows). Typing into the cell changes nothing.
class TDBGridInplaceEdit : public TInplaceEditList {
 public:
  using TInplaceEditList::TInplaceEditList;

  // The keys of the listed values, row for row (empty for a column that
  // is no lookup column).
  std::vector<Variant> LookupKeys;

  void CloseUp(bool Accept) override {
    auto* G = dynamic_cast<TCustomDBGrid*>(Grid());
    TField* F = G ? LookupPickField(G->SelectedColumn()) : nullptr;
    if (!FListVisible || !F) {
      TInplaceEditList::CloseUp(Accept);
      return;
    }
    const Integer Index = ListItemIndex();
    TInplaceEditList::CloseUp(false);  // the list goes; nothing is taken yet
    if (!Accept || Index < 0 || size_t(Index) >= LookupKeys.size()) return;
    const Variant Key = LookupKeys[size_t(Index)];
    StoreKey(G, F, Key);
  }

 protected:
  // The list opens at the record's own key (two values of one text stay
  // apart).
  Integer ListStartIndex() override {
    auto* G = dynamic_cast<TCustomDBGrid*>(Grid());
    TField* F = G ? LookupPickField(G->SelectedColumn()) : nullptr;
    if (!F || !F->DataSet()) return TInplaceEditList::ListStartIndex();
    const Variant Current = F->DataSet()->GetFieldValue(F->KeyFields());
    for (size_t I = 0; I < LookupKeys.size(); ++I)
      if (GridLookupSameKey(LookupKeys[I], Current)) return Integer(I);
    return -1;
  }

 private:
  void StoreKey(TCustomDBGrid* G, TField* F, const Variant& Key) {
    TDataSet* DS = F->DataSet();
    TDataSource* Source = G->DataSource();
    if (!DS || !Source || G->GetReadOnly() || !LookupKeysWritable(F)) return;
    // The record's own key again: no change, and no edit begun.
    if (GridLookupSameKey(DS->GetFieldValue(F->KeyFields()), Key)) return;
    // The dataset's and the fields' handlers may free the grid, this
    // editor with it, or the dataset.
    TComponentWatch Self(this), DataSetWatch(DS);
    if (!dsEditModes.Contains(DS->State())) {
      Source->Edit();
      if (Self.Gone() || DataSetWatch.Gone() || !dsEditModes.Contains(DS->State())) return;
    }
    DS->SetFieldValue(F->KeyFields(), Key);
    if (Self.Gone() || DataSetWatch.Gone()) return;
    UpdateContents();  // shows the lookup field's new value
    if (Self.Gone()) return;
    SelectAll();
  }
};

// The values of lookup field F's list, with their keys: the lookup dataset's
// records from the first, its current record kept. An inactive or empty
// lookup dataset lists nothing.
void ReadLookupChoices(TField* F, TStrings* Items, std::vector<Variant>& Keys) {
  TDataSet* L = F->LookupDataSet();
  if (!L || !L->Active() || L->State() != dsBrowse) return;
  TField* Result = L->FindField(F->LookupResultField());
  std::vector<TField*> KeyFields;
  L->GetFieldList(KeyFields, F->LookupKeyFields());
  if (!Result || KeyFields.empty()) return;
  // The lookup dataset's events may free it: the list then stays empty.
  TComponentWatch Watch(L);
  TBookmark Mark = L->GetBookmark();
  L->DisableControls();
  try {
    for (L->First(); !Watch.Gone() && !L->Eof(); L->Next()) {
      Items->Add(Result->DisplayText());
      Keys.push_back(L->GetFieldValue(F->LookupKeyFields()));
    }
    if (!Watch.Gone() && !Mark.empty()) L->GotoBookmark(Mark);
  } catch (...) {
    if (!Watch.Gone()) L->EnableControls();
    throw;
  }
  if (Watch.Gone()) {
    Items->Clear();
    Keys.clear();
    return;
  }
  L->EnableControls();
}

}  // namespace

VCL_CLASS_EX(TCustomDBGrid, TCustomGrid, nullptr, {
  Published<TCustomDBGrid>(Rec)
      .Prop("Columns", &TCustomDBGrid::GetColumns, &TCustomDBGrid::SetColumns)
      .Stored(&TCustomDBGrid::IsColumnsStored)
      .Prop("DataSource", &TCustomDBGrid::GetDataSource, &TCustomDBGrid::SetDataSource)
      .Prop("Options", &TCustomDBGrid::GetOptions, &TCustomDBGrid::SetOptions)
      .Type(TDBGridOptionsTypeInfo())
      .Default(DefaultDBGridOptions)
      .Prop("ReadOnly", &TCustomDBGrid::GetReadOnly, &TCustomDBGrid::SetReadOnly)
      .Default(false)
      .Prop("TitleFont", &TCustomDBGrid::GetTitleFont, &TCustomDBGrid::SetTitleFont)
      .Prop("OnDrawDataCell", &TCustomDBGrid::OnDrawDataCell)
      .Prop("OnDrawColumnCell", &TCustomDBGrid::OnDrawColumnCell)
      .Prop("OnColEnter", &TCustomDBGrid::OnColEnter)
      .Prop("OnColExit", &TCustomDBGrid::OnColExit)
      .Prop("OnEditButtonClick", &TCustomDBGrid::OnEditButtonClick);
})

VCL_CLASS_EX(TDBGrid, TCustomDBGrid, &DefaultFactory<TDBGrid>, (void)0)

TCustomDBGrid::TCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      FDataLink(std::make_unique<TGridDataLink>(static_cast<TGridDataLinkClient*>(this))),
      FColumns(std::make_unique<TDBGridColumns>(this, TColumn::StaticClass())),
      FTitleFont(std::make_unique<TFont>()) {
  FColumns->SetPropName("Columns");
  FTitleFont->Assign(GetFont());
  FTitleFont->OnChange = TNotifyEvent::Bind<&TCustomDBGrid::TitleFontChanged>(this);
  FDataLink->SetSparseMap(true);
  FDBOptions = DefaultDBGridOptions;
  FDefaultRowHeight = 20;
  ApplyGridOptions();
  ChangeSize(2, 2);
  FColWidths[0] = IndicatorWidth;
  FRowHeights.assign(FRowHeights.size(), FDefaultRowHeight);
  SetBounds(0, 0, 320, 120);
}

TCustomDBGrid::~TCustomDBGrid() {
  Destroying();
  FTitleFont->OnChange = nullptr;
  FDataLink->SetDataSource(nullptr);
  if (FHandle) DestroyHandle();
  // Columns going away must not lay out a grid that is going away.
  ++FLayoutLock;
  FColumns.reset();
}

bool TCustomDBGrid::IsColumnsStored() const { return FColumns->GetState() == csCustomized; }

void TCustomDBGrid::SetDataSource(TDataSource* V) {
  if (V == FDataLink->DataSource()) return;
  FBookmarks.Clear();
  if (TDataSource* Old = FDataLink->DataSource()) Old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(V);
  if (V) V->FreeNotification(this);
  LinkActive(FDataLink->Active());
}

void TCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TCustomDBGrid::Loaded() {
  TCustomGrid::Loaded();
  LayoutChanged();
}

void TCustomDBGrid::CreateWnd() {
  TCustomGrid::CreateWnd();
  UpdateRowCount();
  UpdateScrollRange();
}

void TCustomDBGrid::Resize() {
  // Showing or hiding a scroll bar while the rows are counted resizes the
  // client again: settle that here, a bounded number of times, instead of
  // recursing.
  if (FInResize) return;
  TFlagGuard Guard(FInResize);
  for (Integer Pass = 0; Pass < 3; ++Pass) {
    const TRect Before = ClientRect();
    TCustomGrid::Resize();
    UpdateRowCount();
    if (ClientRect() == Before) break;
  }
  Invalidate();
}

void TCustomDBGrid::ApplyGridOptions() {
  TGridOptions G{goFixedVertLine, goFixedHorzLine, goDrawFocusSelected};
  if (FDBOptions.Contains(dgEditing) && !FReadOnly) G.Include(goEditing);
  if (FDBOptions.Contains(dgAlwaysShowEditor)) G.Include(goAlwaysShowEditor);
  if (FDBOptions.Contains(dgColumnResize)) G += TGridOptions{goColSizing, goColMoving};
  if (FDBOptions.Contains(dgColLines)) G.Include(goVertLine);
  else G.Exclude(goFixedVertLine);
  if (FDBOptions.Contains(dgRowLines)) G.Include(goHorzLine);
  else G.Exclude(goFixedHorzLine);
  if (FDBOptions.Contains(dgTabs)) G.Include(goTabs);
  if (FDBOptions.Contains(dgRowSelect)) {
    G.Include(goRowSelect);
    G -= TGridOptions{goEditing, goAlwaysShowEditor};
  }
  TCustomGrid::SetOptions(G);
}

void TCustomDBGrid::SetOptions(TDBGridOptions V) {
  if (FDBOptions == V) return;
  if (V.Contains(dgRowSelect)) V -= TDBGridOptions{dgEditing, dgAlwaysShowEditor};
  bool Layout = V.Contains(dgTitles) != FDBOptions.Contains(dgTitles) ||
                V.Contains(dgIndicator) != FDBOptions.Contains(dgIndicator);
  if (!V.Contains(dgMultiSelect)) FBookmarks.Clear();
  FDBOptions = V;
  ApplyGridOptions();
  if (Layout) LayoutChanged();
  Invalidate();
}

void TCustomDBGrid::SetReadOnly(bool V) {
  if (FReadOnly == V) return;
  FReadOnly = V;
  ApplyGridOptions();
  Invalidate();
}

void TCustomDBGrid::TitleFontChanged(TObject*) {
  if (FDBOptions.Contains(dgTitles)) LayoutChanged();
}

// --- Layout ----------------------------------------------------------------

void TCustomDBGrid::BeginLayout() {
  if (FLayoutLock == 0) FColumns->BeginUpdate();
  ++FLayoutLock;
}

void TCustomDBGrid::EndLayout() {
  if (FLayoutLock == 0) return;
  if (--FLayoutLock == 0) {
    FColumns->EndUpdate();
    LayoutChanged();
  }
}

void TCustomDBGrid::LayoutChanged() {
  if (!AcquireLayout() || FInLayout) return;
  InternalLayout();
}

void TCustomDBGrid::ColumnsChanged(TColumn* Item) {
  if (FInColumnChange || !FColumns) return;
  if (Item && FLayoutLock == 0 && FColWidths.size() > size_t(FIndicatorOffset + Item->Index()) &&
      Item->GetVisible() && Item->Index() < FColumns->Count()) {
    // A change that does not move the columns repaints; the rest lays out again.
    Integer Raw = DataToRawColumn(Item->Index());
    if (Raw < ColCount() && FColWidths[size_t(Raw)] == Item->GetWidth()) {
      Invalidate();
      return;
    }
  }
  LayoutChanged();
}

void TCustomDBGrid::BuildDefaultColumns() {
  TDataSet* DS = FDataLink->DataSet();
  FInColumnChange = true;
  FColumns->BeginUpdate();
  // Default columns that still have their field keep what was set on them
  // (a width sized by the user); the rest go, and new fields get new ones.
  Integer Next = 0;
  if (DS && FDataLink->Active()) {
    for (Integer I = 0; I < DS->FieldCount(); ++I) {
      TField* F = DS->Fields()->GetField(I);
      if (!F->GetVisible()) continue;
      TColumn* Found = nullptr;
      for (Integer J = Next; J < FColumns->Count() && !Found; ++J)
        if (!FColumns->Items(J)->FParentColumn && SameText(FColumns->Items(J)->GetFieldName(), F->GetFieldName()))
          Found = FColumns->Items(J);
      if (!Found) {
        Found = static_cast<TColumn*>(FColumns->TCollection::Add());
        Found->SetIsStored(false);
        Found->SetFieldName(F->GetFieldName());
      }
      Found->SetIndex(Next++);
    }
  }
  // Top columns past Next lost their field; they go with the columns opened
  // from them (those are placed again by SyncChildColumns).
  auto Dropped = [&](TColumn* C) {
    while (C->FParentColumn) C = C->FParentColumn;
    return C->Index() >= Next;
  };
  std::vector<TColumn*> Gone;
  for (TCollectionItem* I : *FColumns)
    if (Dropped(static_cast<TColumn*>(I))) Gone.push_back(static_cast<TColumn*>(I));
  for (auto It = Gone.rbegin(); It != Gone.rend(); ++It) delete *It;
  FColumns->EndUpdate();
  FInColumnChange = false;
}

void TCustomDBGrid::SyncChildColumns() {
  if (!FDataLink->Active()) return;
  bool SaveChange = FInColumnChange;
  FInColumnChange = true;
  FColumns->BeginUpdate();
  // Deletes a column with every column opened from it.
  auto DeleteTree = [this](TColumn* Root) {
    std::vector<TColumn*> Tree{Root};
    for (size_t K = 0; K < Tree.size(); ++K)
      for (TCollectionItem* I : *FColumns)
        if (static_cast<TColumn*>(I)->FParentColumn == Tree[K]) Tree.push_back(static_cast<TColumn*>(I));
    for (auto It = Tree.rbegin(); It != Tree.rend(); ++It) delete *It;
  };
  try {
    for (TCollectionItem* I : *FColumns) static_cast<TColumn*>(I)->FFieldResolved = false;
    for (Integer I = 0; I < FColumns->Count(); ++I) {
      TColumn* C = FColumns->Items(I);
      std::vector<TColumn*> Mine;
      for (TCollectionItem* It : *FColumns)
        if (static_cast<TColumn*>(It)->FParentColumn == C) Mine.push_back(static_cast<TColumn*>(It));
      auto* Obj = C->GetExpandable() ? static_cast<TObjectField*>(C->GetField()) : nullptr;
      if (Obj) {
        Integer Pos = C->Index() + 1;
        TFields* Kids = Obj->ChildFields();
        for (Integer K = 0; K < Kids->Count(); ++K) {
          const String Name = Kids->GetField(K)->FullName();
          TColumn* Kid = nullptr;
          auto Own = std::find_if(Mine.begin(), Mine.end(), [&](TColumn* M) { return SameText(M->FFieldName, Name); });
          if (Own != Mine.end()) {
            Kid = *Own;
            Mine.erase(Own);
          }
          // A column read back from a stored layout takes its place again.
          for (Integer J = C->Index() + 1; !Kid && J < FColumns->Count(); ++J) {
            TColumn* Cand = FColumns->Items(J);
            if (!Cand->FParentColumn && SameText(Cand->FFieldName, Name)) Kid = Cand;
          }
          if (!Kid) {
            // Sub-columns are made the first time the column opens.
            if (!C->FExpanded) continue;
            Kid = static_cast<TColumn*>(FColumns->TCollection::Add());
            Kid->SetIsStored(C->IsStored());
            Kid->FFieldName = Name;
          }
          Kid->FParentColumn = C;
          Kid->FFieldResolved = false;
          Kid->SetIndex(Pos++);
        }
      }
      // Columns whose field left the object field (or the column no longer
      // opens) go.
      for (TColumn* M : Mine) DeleteTree(M);
      I = C->Index();
    }
  } catch (...) {
    FColumns->EndUpdate();
    FInColumnChange = SaveChange;
    throw;
  }
  FColumns->EndUpdate();
  FInColumnChange = SaveChange;
}

void TCustomDBGrid::InternalLayout() {
  FInLayout = true;
  try {
    if (FColumns->GetState() == csDefault) BuildDefaultColumns();
    SyncChildColumns();
    for (TCollectionItem* I : *FColumns) static_cast<TColumn*>(I)->FFieldResolved = false;
    FIndicatorOffset = FDBOptions.Contains(dgIndicator) ? 1 : 0;
    FTitleOffset = FDBOptions.Contains(dgTitles) ? 1 : 0;
    FDataLink->ClearMapping();
    if (FDataLink->Active())
      for (TCollectionItem* I : *FColumns) FDataLink->AddMapping(static_cast<TColumn*>(I)->GetFieldName());
    Integer Cols = std::max(1, FIndicatorOffset + FColumns->Count());
    // The fixed counts must stay below the new counts while they change.
    FFixedCols = 0;
    FFixedRows = 0;
    ChangeSize(Cols + (Cols == FIndicatorOffset ? 1 : 0), std::max(FTitleOffset + 1, RowCount()));
    FFixedCols = FIndicatorOffset;
    FFixedRows = FTitleOffset;
    SetColumnAttributes();
    if (FTitleOffset) {
      FRowHeights[0] = std::max(MeasureTextHeight(FTitleFont.get()) + 4, FDefaultRowHeight);
    }
    FCurrent.X = std::clamp(FCurrent.X, std::min(FFixedCols, ColCount() - 1), ColCount() - 1);
    while (FCurrent.X < ColCount() - 1 && FColWidths[size_t(FCurrent.X)] <= 0) ++FCurrent.X;
    FAnchor.X = FCurrent.X;
    FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    FTopLeft.Y = FFixedRows;
    FInLayout = false;
  } catch (...) {
    FInLayout = false;
    throw;
  }
  UpdateRowCount();
  SyncRow();
  UpdateScrollRange();
  Invalidate();
  InvalidateEditor();
}

void TCustomDBGrid::SetColumnAttributes() {
  if (FIndicatorOffset) FColWidths[0] = IndicatorWidth;
  for (Integer I = 0; I < FColumns->Count() && FIndicatorOffset + I < ColCount(); ++I) {
    TColumn* C = FColumns->Items(I);
    FColWidths[size_t(FIndicatorOffset + I)] = C->GetVisible() && C->ParentsExpanded() ? std::max(1, C->GetWidth()) : 0;
  }
  for (Integer I = FIndicatorOffset + FColumns->Count(); I < ColCount(); ++I) FColWidths[size_t(I)] = 0;
}

void TCustomDBGrid::UpdateRowCount() {
  if (FInLayout) return;
  TRect CR = GetClientRect();
  Integer Avail = CR.Height() - FixedHeight();
  Integer Line = FOptions.Contains(goHorzLine) || FOptions.Contains(goFixedHorzLine) ? FGridLineWidth : 0;
  const std::int64_t Pitch = std::max<std::int64_t>(1, std::int64_t(FDefaultRowHeight) + Line);
  Integer Rows = Integer(std::max<std::int64_t>(1, Avail / Pitch));
  // A row partly shown at the bottom still shows a record.
  if (Avail > Rows * Pitch) ++Rows;
  if (FDataLink->Active()) FDataLink->SetBufferCount(Rows);
  Integer Count = FDataLink->Active() ? std::max(1, FDataLink->RecordCount()) : 1;
  Integer NewRows = FTitleOffset + Count;
  if (NewRows != RowCount()) {
    Integer SaveFixed = FFixedRows;
    FFixedRows = std::min(FFixedRows, NewRows - 1);
    ChangeSize(ColCount(), NewRows);
    FFixedRows = SaveFixed;
    for (Integer I = FTitleOffset; I < RowCount(); ++I) FRowHeights[size_t(I)] = FDefaultRowHeight;
  }
  FTopLeft.Y = FFixedRows;
}

void TCustomDBGrid::SyncRow() {
  Integer R = FTitleOffset + (FDataLink->Active() ? FDataLink->ActiveRecord() : 0);
  R = std::clamp(R, std::min(FFixedRows, RowCount() - 1), RowCount() - 1);
  if (R != FCurrent.Y) {
    FCurrent.Y = R;
    FAnchor.Y = R;
  }
  FAnchor = FCurrent;
}

// --- Scroll bar ------------------------------------------------------------

void TCustomDBGrid::UpdateScrollRange() {
  // Mid-layout the counts and sizes are half set: the layout's end decides.
  if (FInLayout) return;
  TCustomGrid::UpdateScrollRange();
  UpdateScrollPos();
}

void TCustomDBGrid::UpdateScrollPos() {
  if (!HandleAllocated()) return;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    SetScrollPos(WindowHandle(), SB_HORZ, FTopLeft.X - FFixedCols, true);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) UpdateVertScrollBar();
}

// The vertical bar follows the records, not the grid's rows: it shows only
// while there are records out of view, so the same data keeps the same bar
// however often the grid is updated.
void TCustomDBGrid::UpdateVertScrollBar() {
  TDataSet* DS = FDataLink->DataSet();
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  bool Show = false;
  if (FDataLink->Active() && DS && DS->IsSequenced()) {
    Integer N = DS->RecordCount();
    SI.nMax = std::max(0, N - 1);
    SI.nPage = UINT(std::max(1, FDataLink->BufferCount()));
    SI.nPos = std::max(0, DS->RecNo() - 1);
    Show = N > FDataLink->RecordCount() || FDataLink->RecordCount() > VisibleRowCount();
  } else if (FDataLink->Active() && DS) {
    // Without record numbers the bar tells only the start, the end or between.
    SI.nMax = 4;
    SI.nPage = 0;
    SI.nPos = DS->Bof() ? 0 : DS->Eof() ? 4 : 2;
    Show = !(DS->Bof() && DS->Eof());  // empty: nothing to scroll
  }
  SetScrollInfo(WindowHandle(), SB_VERT, SI, true);
  ShowScrollBar(WindowHandle(), SB_VERT, Show);
}

void TCustomDBGrid::ScrollVert(Integer Code, Integer Pos) {
  TDataSet* DS = FDataLink->DataSet();
  if (!FDataLink->Active() || !DS) return;
  const bool Moves = Code != SB_ENDSCROLL && (Code != SB_THUMBTRACK || FOptions.Contains(goThumbTracking));
  if (Moves && !EditorTextAccepted()) return;
  Integer Page = std::max(1, VisibleRowCount());
  switch (Code) {
    case SB_LINEUP: FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1); break;
    case SB_LINEDOWN: FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: FDataLink->MoveBy(-FDataLink->ActiveRecord() - Page); break;
    case SB_PAGEDOWN: FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord() + Page - 1); break;
    case SB_THUMBTRACK:
      if (!FOptions.Contains(goThumbTracking)) break;
      [[fallthrough]];
    case SB_THUMBPOSITION:
      if (DS->IsSequenced()) {
        // Posting the record may free the dataset (its BeforePost, AfterPost).
        TComponentWatch DataSetWatch(DS);
        DS->CheckBrowseMode();
        if (DataSetWatch.Gone()) break;
        if (Pos <= 0) DS->First();
        else if (Pos >= DS->RecordCount() - 1) DS->Last();
        else DS->SetRecNoValue(Pos + 1);
      } else if (Pos <= 0) {
        DS->First();
      } else if (Pos >= 4) {
        DS->Last();
      }
      break;
    case SB_TOP: DS->First(); break;
    case SB_BOTTOM: DS->Last(); break;
    default: break;
  }
}

// --- Link notifications ----------------------------------------------------

void TCustomDBGrid::LinkActive(bool Value) {
  if (!Value) {
    // The editor's OnExit may free the grid (closing its form).
    TComponentWatch Watch(this);
    HideEditor();
    if (Watch.Gone()) return;
    FBookmarks.LinkActive(false);
  }
  LayoutChanged();
}

void TCustomDBGrid::DataChanged() {
  if (!HandleAllocated() && !FDataLink->Active()) return;
  UpdateRowCount();
  SyncRow();
  UpdateScrollPos();
  Invalidate();
  if (FInplaceEdit && FInplaceEdit->Visible()) InvalidateEditor();
}

void TCustomDBGrid::EditingChanged() {
  if (FIndicatorOffset) InvalidateCell(0, FCurrent.Y);
  TDataSet* DS = FDataLink->DataSet();
  if (FInplaceEdit && FInplaceEdit->Visible() && DS && !dsEditModes.Contains(DS->State())) InvalidateEditor();
}

void TCustomDBGrid::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  InvalidateRow(FCurrent.Y);
  if (!FInplaceEdit || !FInplaceEdit->Visible()) return;
  TField* Sel = GetSelectedField();
  if (!Sel || (Field && Field != Sel)) return;
  if (FInplaceEdit->GetEditText() != Sel->GetEditText()) InvalidateEditor();
}

void TCustomDBGrid::Scroll(Integer Distance) {
  if (!HandleAllocated()) return;
  Integer OldRow = FCurrent.Y;
  UpdateRowCount();
  SyncRow();
  if (Distance != 0 || OldRow != FCurrent.Y) {
    // The editor's handlers may free the grid (closing its form).
    TComponentWatch Watch(this);
    if (!FDBOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    else InvalidateEditor();
    if (Watch.Gone()) return;
    Invalidate();
  }
  UpdateScrollPos();
}

void TCustomDBGrid::UpdateData() {
  TField* F = FEditCol >= 0 ? Fields(RawToDataColumn(FEditCol)) : GetSelectedField();
  // A lookup field's value follows its key, which its list stores.
  if (F && F->FieldKind() != fkLookup) F->SetText(FEditText);
}

bool TCustomDBGrid::FocusField(TField* Field) {
  SetSelectedField(Field);
  if (GetSelectedField() != Field) return false;
  if (CanFocus()) SetFocus();
  return true;
}

// --- Selection -------------------------------------------------------------

TColumn* TCustomDBGrid::SelectedColumn() const {
  Integer I = GetSelectedIndex();
  return I >= 0 && I < FColumns->Count() ? FColumns->Items(I) : nullptr;
}

Integer TCustomDBGrid::GetSelectedIndex() const { return RawToDataColumn(FCurrent.X); }

void TCustomDBGrid::SetSelectedIndex(Integer V) {
  if (V < 0 || V >= FColumns->Count()) throw EInvalidGridOperation(SIndexOutOfRange);
  SetCol(DataToRawColumn(V));
}

TField* TCustomDBGrid::GetSelectedField() const {
  TColumn* C = SelectedColumn();
  return C ? C->GetField() : nullptr;
}

void TCustomDBGrid::SetSelectedField(TField* V) {
  if (!V) return;
  for (Integer I = 0; I < FColumns->Count(); ++I)
    if (FColumns->Items(I)->GetField() == V && FColumns->Items(I)->GetVisible()) {
      SetSelectedIndex(I);
      return;
    }
}

bool TCustomDBGrid::SelectCell(Integer ACol, Integer ARow) {
  if (ACol >= FFixedCols && ACol != FCurrent.X) {
    TColumn* C = ValidFieldIndexInColumns(RawToDataColumn(ACol)) ? FColumns->Items(RawToDataColumn(ACol)) : nullptr;
    if (C && !C->GetVisible()) return false;
    // A text the editor's mask refuses stays in the editor, out of the record.
    if (!EditorTextFits()) return false;
    // The cell being left writes its edit to the record first (a bad value stops the move).
    if (FDataLink->Active() && FDataLink->IsModified()) FDataLink->UpdateRecord();
  }
  return TCustomGrid::SelectCell(ACol, ARow);
}

void TCustomDBGrid::DoSelectionChanged() {
  if (FCurrent.X != FLastCol) {
    // OnColExit may free the grid (closing its form).
    TComponentWatch Watch(this);
    if (FLastCol >= 0) ColExit();
    if (Watch.Gone()) return;
    FLastCol = FCurrent.X;
    ColEnter();
  }
}

void TCustomDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TCustomDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TCustomDBGrid::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  UpdateScrollPos();
}

void TCustomDBGrid::ColWidthsChanged() {
  // Widths sized by the user become the columns' own widths.
  if (!FInLayout && FColumns) {
    FInColumnChange = true;
    for (Integer I = 0; I < FColumns->Count() && FIndicatorOffset + I < ColCount(); ++I) {
      TColumn* C = FColumns->Items(I);
      Integer W = FColWidths[size_t(FIndicatorOffset + I)];
      if (C->GetVisible() && W > 0 && W != C->GetWidth()) C->SetWidth(W);
    }
    FInColumnChange = false;
  }
  TCustomGrid::ColWidthsChanged();
}

void TCustomDBGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  Integer From = RawToDataColumn(FromIndex), To = RawToDataColumn(ToIndex);
  if (ValidFieldIndexInColumns(From) && ValidFieldIndexInColumns(To)) {
    FInColumnChange = true;
    FColumns->Items(From)->SetIndex(To);
    FInColumnChange = false;
    LayoutChanged();
  }
  TCustomGrid::ColumnMoved(FromIndex, ToIndex);
}

// --- Editing ---------------------------------------------------------------

bool TCustomDBGrid::CanEditShow() {
  return FLayoutLock == 0 && FDataLink->Active() && FDBOptions.Contains(dgEditing) && !FReadOnly &&
         TCustomGrid::CanEditShow() && SelectedColumn() != nullptr;
}

bool TCustomDBGrid::CanEditModify() {
  if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly()) return false;
  TColumn* C = SelectedColumn();
  TField* F = C ? C->GetField() : nullptr;
  // A lookup column changes only through its list (see the editor).
  if (!C || C->GetReadOnly() || !F || !F->GetCanModify() || LookupFieldOf(C)) return false;
  if (NonTextTypes.Contains(F->GetDataType()) && !F->GetOnSetText()) return false;
  FDataLink->Edit();
  if (!FDataLink->Editing()) return false;
  FDataLink->Modified();
  return true;
}

bool TCustomDBGrid::CanEditAcceptKey(Char Key) {
  TField* F = GetSelectedField();
  return F && F->IsValidChar(Key);
}

TInplaceEdit* TCustomDBGrid::CreateEditor() {
  auto* E = new TDBGridInplaceEdit(this);
  E->OnGetPickListItems = [this, E](Integer ACol, Integer ARow, TStrings* Items) {
    TColumn* C = SelectedColumn();
    E->LookupKeys.clear();
    if (TField* F = LookupPickField(C)) {
      Items->Clear();
      ReadLookupChoices(F, Items, E->LookupKeys);
      return;
    }
    Items->Assign(C ? C->GetPickList() : nullptr);
  };
  E->OnEditButtonClick = [this](TObject*) { EditButtonClick(); };
  return E;
}

void TCustomDBGrid::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

String TCustomDBGrid::GetEditMask(Integer ACol, Integer ARow) {
  TField* F = Fields(RawToDataColumn(ACol));
  return F ? F->GetEditMask() : String();
}

String TCustomDBGrid::GetEditText(Integer ACol, Integer ARow) {
  TField* F = Fields(RawToDataColumn(ACol));
  FEditCol = ACol;
  FEditText = F ? F->GetEditText() : String();
  return FEditText;
}

void TCustomDBGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  FEditCol = ACol;
  FEditText = Value;
}

TEditStyle TCustomDBGrid::GetEditStyle(Integer ACol, Integer ARow) {
  Integer I = RawToDataColumn(ACol);
  if (!ValidFieldIndexInColumns(I)) return esSimple;
  TColumn* C = FColumns->Items(I);
  switch (C->GetButtonStyle()) {
    case cbsEllipsis: return esEllipsis;
    case cbsNone: return esSimple;
    case cbsAuto: break;
  }
  // A lookup column picks from the lookup's values where its key may change.
  if (TField* F = LookupPickField(C))
    return !C->GetReadOnly() && !FReadOnly && LookupKeysWritable(F) && F->LookupDataSet()->Active()
               ? esPickList
               : esSimple;
  if (C->GetPickList()->Count() > 0 && !C->GetReadOnly()) return esPickList;
  return esSimple;
}

Integer TCustomDBGrid::GetEditLimit() {
  TField* F = GetSelectedField();
  if (F && (F->GetDataType() == ftString || F->GetDataType() == ftWideString || F->GetDataType() == ftFixedChar))
    return F->GetSize();
  return 0;
}

// --- Moving through the records -------------------------------------------

void TCustomDBGrid::MoveRecord(Integer Distance, TShiftState Shift) {
  TDataSet* DS = FDataLink->DataSet();
  if (!DS || Distance == 0) return;
  bool Multi = FDBOptions.Contains(dgMultiSelect);
  if (Multi && Shift.Contains(ssShift)) {
    // Extending: every record passed on the way joins the selection.
    FBookmarks.SetCurrentRowSelected(true);
    Integer Step = Distance > 0 ? 1 : -1;
    // AfterScroll may free the grid (closing its form).
    TComponentWatch Watch(this);
    for (Integer N = std::abs(Distance); N > 0; --N) {
      if (DS->MoveBy(Step) == 0 || Watch.Gone()) break;
      FBookmarks.SetCurrentRowSelected(true);
    }
    return;
  }
  if (Multi && !Shift.Contains(ssCtrl)) FBookmarks.Clear();
  DS->MoveBy(Distance);
}

bool TCustomDBGrid::EditorTextAccepted() {
  if (!FInplaceEdit || !FInplaceEdit->Visible()) return true;
  if (!FDBOptions.Contains(dgAlwaysShowEditor)) {
    // Hiding the editor runs its exit check (and OnExit, which may free the
    // grid): a refused text keeps it open and focused.
    TComponentWatch Watch(this);
    HideEditor();
    return !Watch.Gone() && !(FInplaceEdit && FInplaceEdit->Visible());
  }
  // The editor stays shown: its text is checked where it stands.
  return EditorTextFits();
}

bool TCustomDBGrid::EditorTextFits() {
  if (!FInplaceEdit || !FInplaceEdit->Visible()) return true;
  try {
    FInplaceEdit->ValidateEdit();
  } catch (...) {
    if (!ControlHooks().HandleException) throw;
    ControlHooks().HandleException(this);
    return false;
  }
  return true;
}

void TCustomDBGrid::DeleteRecords() {
  TDataSet* DS = FDataLink->DataSet();
  if (!DS || DS->IsEmpty() || !DS->CanModify() || FReadOnly) return;
  bool Many = FDBOptions.Contains(dgMultiSelect) && FBookmarks.Count() > 1;
  if (FDBOptions.Contains(dgConfirmDelete) &&
      MessageDlg(Many ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion, mtConfirmation, {mbOK, mbCancel},
                 0) != mrOk)
    return;
  if (Many) FBookmarks.Delete();
  else DS->Delete();
}

void TCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  TDataSet* DS = FDataLink->DataSet();
  {
    // OnKeyDown may free the grid (closing its form).
    TComponentWatch Watch(this);
    TCustomControl::KeyDown(Key, Shift);
    if (Watch.Gone()) return;
  }
  if (Key == 0) return;
  if (!FDataLink->Active() || !DS) {
    GridKeyDown(Key, Shift);
    return;
  }
  const bool Ctrl = Shift.Contains(ssCtrl);
  const bool Multi = FDBOptions.Contains(dgMultiSelect);
  const bool CanAppend = FDBOptions.Contains(dgEditing) && !FReadOnly && DS->CanModify() && !FDataLink->ReadOnly();
  // The keys that leave the record first let the editor's text go (or not).
  // (Down on a new record nobody typed into stays there.)
  const bool Untouched = DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified();
  const bool Leaves = Key == VK_UP || (Key == VK_DOWN && !Untouched) || Key == VK_PRIOR || Key == VK_NEXT ||
                      (Ctrl && (Key == VK_HOME || Key == VK_END));
  if (Leaves && !EditorTextAccepted()) {
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_UP:
      // Leaving a new record nobody typed into takes it back.
      if (DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified()) DS->Cancel();
      else MoveRecord(-1, Shift);
      break;
    case VK_DOWN:
      if (DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified()) break;
      if (Multi && Shift.Contains(ssShift)) {
        MoveRecord(1, Shift);
        break;
      }
      if (Multi && !Ctrl) FBookmarks.Clear();
      {
        // Down from the last record appends one. The scroll events may free
        // the dataset (or the grid, with its form).
        TComponentWatch DataSetWatch(DS), Watch(this);
        if (DS->MoveBy(1) == 0 && CanAppend && !DataSetWatch.Gone()) DS->Append();
        if (Watch.Gone()) return;
      }
      break;
    case VK_PRIOR: MoveRecord(-std::max(1, VisibleRowCount()), Shift); break;
    case VK_NEXT: MoveRecord(std::max(1, VisibleRowCount()), Shift); break;
    case VK_HOME:
    case VK_END:
      if (!Ctrl) {
        GridKeyDown(Key, Shift);
        return;
      }
      if (Key == VK_HOME) DS->First();
      else DS->Last();
      break;
    case VK_INSERT:
      if (CanAppend && !Ctrl) DS->Insert();
      break;
    case VK_DELETE:
      if (!Ctrl) return;
      DeleteRecords();
      break;
    case VK_ESCAPE: {
      // The dataset's cancel events may free the grid (closing its form).
      TComponentWatch Watch(this);
      FDataLink->Reset();
      if (dsEditModes.Contains(DS->State())) DS->Cancel();
      if (Watch.Gone()) break;
      if (!FDBOptions.Contains(dgAlwaysShowEditor)) HideEditor();
      break;
    }
    case VK_TAB: {
      if (!FOptions.Contains(goTabs) || Shift.Contains(ssAlt)) return;
      bool Back = Shift.Contains(ssShift);
      Integer First = FFixedCols, Last = ColCount() - 1;
      while (First < Last && FColWidths[size_t(First)] <= 0) ++First;
      while (Last > First && FColWidths[size_t(Last)] <= 0) --Last;
      // Tab from the last column goes on to the next record's first one.
      if (((!Back && FCurrent.X >= Last) || (Back && FCurrent.X <= First)) && !EditorTextAccepted()) {
        Key = 0;
        return;
      }
      // The scroll events may free the grid (with its form).
      TComponentWatch Watch(this);
      if (!Back && FCurrent.X >= Last) {
        if (DS->MoveBy(1) == 0 || Watch.Gone()) return;
        MoveCurrent(First, FCurrent.Y, true, true);
      } else if (Back && FCurrent.X <= First) {
        if (DS->MoveBy(-1) == 0 || Watch.Gone()) return;
        MoveCurrent(Last, FCurrent.Y, true, true);
      } else {
        GridKeyDown(Key, Shift);
        return;
      }
      break;
    }
    default:
      GridKeyDown(Key, Shift);
      return;
  }
  Key = 0;
}

void TCustomDBGrid::KeyPress(Char& Key) {
  TDataSet* DS = FDataLink->DataSet();
  if (Key == '\x1b' && DS && FDataLink->Active()) {
    // Restoring the cell, hiding the editor and cancelling the record run
    // handlers that may free the grid (closing its form).
    TComponentWatch Watch(this);
    TCustomGrid::KeyPress(Key);
    Key = 0;
    if (Watch.Gone()) return;
    FDataLink->Reset();
    if (dsEditModes.Contains(DS->State())) DS->Cancel();
    if (Watch.Gone()) return;
    if (!FDBOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    return;
  }
  if (Key == '\r' && FInplaceEdit && FInplaceEdit->Visible() && FDataLink->IsModified()) {
    // Enter writes the cell to the record; the record is posted when the row is left.
    FDataLink->UpdateRecord();
  }
  TCustomGrid::KeyPress(Key);
}

// --- Mouse -----------------------------------------------------------------

void TCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TDataSet* DS = FDataLink->DataSet();
  if (Button != mbLeft || !FDataLink->Active() || !DS) {
    TCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  TGridState SizeState;
  Integer I, P, O;
  CalcSizingState(X, Y, SizeState, I, P, O);
  TGridCoord Cell = MouseCoord(X, Y);
  // OnEnter, the editor's, the dataset's, the column click handlers may
  // free the grid (closing its form): nothing goes on with it then.
  TComponentWatch Watch(this);
  if (SizeState == gsNormal) {
    if (TColumn* E = ExpandButtonAt(X, Y)) {
      E->SetExpanded(!E->GetExpanded());
      if (Watch.Gone()) return;
      TControl::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  if (SizeState != gsNormal || Cell.X < 0 || Cell.Y < FTitleOffset) {
    if (SizeState == gsNormal && Cell.X >= FIndicatorOffset && Cell.Y >= 0 && Cell.Y < FTitleOffset &&
        !FOptions.Contains(goColMoving)) {
      TitleClick(FColumns->Items(RawToDataColumn(Cell.X)));
      if (Watch.Gone()) return;
    }
    TCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  // An always shown editor holding the focus keeps it: its text is checked
  // below, before any move. Otherwise the editor's exit check runs here.
  const bool Always = FDBOptions.Contains(dgAlwaysShowEditor);
  const bool EditorHeld = Always && FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->Focused();
  if (CanFocus() && !Focused() && !EditorHeld) SetFocus();
  if (Watch.Gone()) return;
  // The editor kept the focus (its mask refused the text): the press ends.
  // An always shown editor takes the focus with the grid.
  if (!Always && FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->Focused()) return;
  Integer Target = Cell.Y - FTitleOffset;
  if (Target >= FDataLink->RecordCount()) return;
  Integer Distance = Target - FDataLink->ActiveRecord();
  bool Multi = FDBOptions.Contains(dgMultiSelect);
  if (Multi && Shift.Contains(ssShift)) {
    if (Distance != 0 && !EditorTextAccepted()) return;
    MoveRecord(Distance, Shift);
    if (Watch.Gone()) return;
  } else {
    if (Distance != 0) {
      if (!EditorTextAccepted()) return;
      DS->MoveBy(Distance);
      if (Watch.Gone()) return;
    }
    if (Multi) {
      if (Shift.Contains(ssCtrl)) {
        FBookmarks.SetCurrentRowSelected(!FBookmarks.GetCurrentRowSelected());
      } else {
        FBookmarks.Clear();
        FBookmarks.SetCurrentRowSelected(true);
      }
    }
  }
  if (Cell.X >= FFixedCols) {
    bool SameCell = Distance == 0 && Cell.X == FCurrent.X;
    if (SameCell && FOptions.Contains(goEditing) && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) &&
        !Shift.Contains(ssDouble)) {
      ShowEditor();
    } else if (Cell.X != FCurrent.X) {
      MoveCurrent(Cell.X, FCurrent.Y, true, true);
    }
    if (Watch.Gone()) return;
    CellClick(FColumns->Items(RawToDataColumn(Cell.X)));
    if (Watch.Gone()) return;
  }
  TControl::MouseDown(Button, Shift, X, Y);
}

void TCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomGrid::MouseUp(Button, Shift, X, Y);
}

// The wheel moves through the records.
bool TCustomDBGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FDataLink->Active() && EditorTextAccepted()) FDataLink->MoveBy(1);
  return true;
}

bool TCustomDBGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FDataLink->Active() && EditorTextAccepted()) FDataLink->MoveBy(-1);
  return true;
}

// The indicator keeps its width: only data columns size.
void TCustomDBGrid::CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                    Integer& SizingOfs) {
  TCustomGrid::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs);
  if (State == gsColSizing && Index < FIndicatorOffset) {
    State = gsNormal;
    Index = -1;
  }
}

void TCustomDBGrid::CellClick(TColumn* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TCustomDBGrid::TitleClick(TColumn* Column) {
  if (OnTitleClick) OnTitleClick(Column);
}

void TCustomDBGrid::DoExit() {
  TDataSet* DS = FDataLink->DataSet();
  if (FDBOptions.Contains(dgCancelOnExit) && DS && DS->State() == dsInsert && !DS->Modified() &&
      !FDataLink->IsModified())
    DS->Cancel();
  TCustomGrid::DoExit();
}

// --- Painting --------------------------------------------------------------

bool TCustomDBGrid::HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState) {
  if (FDBOptions.Contains(dgMultiSelect) && FDataLink->Active() && FBookmarks.GetCurrentRowSelected()) return true;
  if (!AState.Contains(gdSelected)) return false;
  bool ShowSel = FDBOptions.Contains(dgAlwaysShowSelection) || Focused() ||
                 (FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->Focused());
  return ShowSel && (FDBOptions.Contains(dgRowSelect) || DataCol == GetSelectedIndex());
}

void TCustomDBGrid::DrawTitle(const TRect& R, TColumn* Column) {
  TCanvas* C = Canvas();
  TColumnTitle* T = Column->GetTitle();
  C->SetFont(T->GetFont());
  if (T->GetColor() != FFixedColor || !FDefaultDrawing) {
    C->Brush()->SetColor(T->GetColor());
    C->FillRect(R);
  }
  TRect TextR = R;
  if (Column->GetExpandable()) {
    const bool RTL = UseRightToLeftAlignment();
    TRect B = ExpandButtonRect(R, RTL);
    if (!B.IsEmpty()) {
      DrawExpandButton(C, B, Column, T->GetColor());
      if (RTL) TextR.Left = B.Right;
      else TextR.Right = B.Left;
    }
  }
  WriteText(C, TextR, T->GetCaption(), T->GetAlignment());
}

TRect TCustomDBGrid::ExpandButtonRect(const TRect& TextRect, bool RightToLeft) {
  const Integer W = GetSystemMetrics(SM_CXVSCROLL);
  if (TextRect.Width() <= W) return TRect();
  if (RightToLeft) return TRect(TextRect.Left, TextRect.Top, TextRect.Left + W, TextRect.Bottom);
  return TRect(TextRect.Right - W, TextRect.Top, TextRect.Right, TextRect.Bottom);
}

// A flat scroll arrow: right when collapsed, left when expanded (mirrored
// for right-to-left).
void TCustomDBGrid::DrawExpandButton(TCanvas* C, const TRect& Button, TColumn* Column, TColor Back) {
  C->Brush()->SetColor(Back);
  C->FillRect(Button);
  TRect In(Button.Left + 1, Button.Top + 1, Button.Right - 1, Button.Bottom - 1);
  if (In.Width() < 3 || In.Height() < 3) return;
  bool PointRight = !Column->GetExpanded();
  if (UseRightToLeftAlignment()) PointRight = !PointRight;
  const Integer H = std::max(2, std::min(In.Width(), In.Height()) / 3);
  const Integer CX = (In.Left + In.Right) / 2, CY = (In.Top + In.Bottom) / 2;
  const Integer Tip = PointRight ? CX + H / 2 : CX - H / 2;
  const Integer Base = PointRight ? Tip - H : Tip + H;
  C->Pen()->SetColor(clBtnText);
  C->Brush()->SetColor(clBtnText);
  C->Polygon(std::vector<TPoint>{TPoint(Base, CY - H), TPoint(Tip, CY), TPoint(Base, CY + H)});
  C->Brush()->SetColor(Back);
}

TColumn* TCustomDBGrid::ExpandButtonAt(Integer X, Integer Y) {
  if (!FDataLink->Active() || !FTitleOffset) return nullptr;
  TGridCoord Cell = MouseCoord(X, Y);
  if (Cell.Y < 0 || Cell.Y >= FTitleOffset || Cell.X < FIndicatorOffset) return nullptr;
  Integer DC = RawToDataColumn(Cell.X);
  if (DC >= FColumns->Count()) return nullptr;
  TColumn* Column = FColumns->Items(DC);
  if (!Column->GetExpandable()) return nullptr;
  TRect B = ExpandButtonRect(CellRect(Cell.X, Cell.Y), UseRightToLeftAlignment());
  return !B.IsEmpty() && B.Contains(TPoint(X, Y)) ? Column : nullptr;
}

void TCustomDBGrid::DrawIndicator(const TRect& R, Integer DataRow, bool Current) {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FFixedColor);
  C->FillRect(R);
  TDataSet* DS = FDataLink->DataSet();
  if (!DS) return;
  Integer CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2;
  if (FDBOptions.Contains(dgMultiSelect) && FBookmarks.GetCurrentRowSelected()) {
    C->Brush()->SetColor(clWindowText);
    C->FillRect(TRect(R.Left + 1, CY - 2, R.Left + 4, CY + 1));
  }
  if (!Current) return;
  C->Brush()->SetColor(clWindowText);
  C->Pen()->SetColor(clWindowText);
  switch (DS->State()) {
    case dsEdit:
      C->FillRect(TRect(CX - 1, CY - 5, CX + 1, CY + 5));
      C->FillRect(TRect(CX - 3, CY - 5, CX + 3, CY - 4));
      C->FillRect(TRect(CX - 3, CY + 4, CX + 3, CY + 5));
      break;
    case dsInsert:
      C->FillRect(TRect(CX - 3, CY - 1, CX + 4, CY + 1));
      C->FillRect(TRect(CX - 1, CY - 3, CX + 1, CY + 4));
      C->FillRect(TRect(CX - 3, CY - 3, CX - 1, CY - 1));
      C->FillRect(TRect(CX + 1, CY + 1, CX + 3, CY + 3));
      break;
    default:
      C->Polygon({TPoint(CX - 2, CY - 4), TPoint(CX + 2, CY), TPoint(CX - 2, CY + 4)});
      break;
  }
}

void TCustomDBGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  TCanvas* C = Canvas();
  Integer DataCol = RawToDataColumn(ACol);
  Integer DataRow = ARow - FTitleOffset;
  if (ARow < FTitleOffset) {
    if (DataCol >= 0 && DataCol < FColumns->Count()) DrawTitle(ARect, FColumns->Items(DataCol));
    return;
  }
  if (!FDataLink->Active() || DataRow >= FDataLink->RecordCount()) {
    C->Brush()->SetColor(ACol < FFixedCols ? FFixedColor : GetColor());
    C->FillRect(ARect);
    return;
  }
  Integer Saved = FDataLink->ActiveRecord();
  FDataLink->SetActiveRecord(DataRow);
  try {
    if (ACol < FIndicatorOffset) {
      DrawIndicator(ARect, DataRow, DataRow == Saved);
    } else if (DataCol < FColumns->Count()) {
      PaintColumnCell(ARect, DataCol, FColumns->Items(DataCol), AState);
    }
  } catch (...) {
    FDataLink->SetActiveRecord(Saved);
    throw;
  }
  FDataLink->SetActiveRecord(Saved);
}

void TCustomDBGrid::PaintCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  const Integer DataCol = RawToDataColumn(ACol);
  const bool DataCell = ARow >= FTitleOffset && ACol >= FIndicatorOffset && FDataLink->Active() &&
                        ARow - FTitleOffset < FDataLink->RecordCount() && DataCol >= 0 &&
                        DataCol < FColumns->Count();
  if (!DataCell) {
    inherited::PaintCell(ACol, ARow, ARect, AState);
    return;
  }
  if (FDefaultDrawing) Canvas()->Brush()->SetStyle(bsSolid);
  DrawCell(ACol, ARow, ARect, AState);
}

void TCustomDBGrid::PaintColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  TCanvas* C = Canvas();
  C->SetFont(Column->GetFont());
  TColor Back = Column->GetColor();
  if (HighlightCell(DataCol, FDataLink->ActiveRecord(), String(), State)) {
    Back = clHighlight;
    C->Font()->SetColor(clHighlightText);
  }
  C->Brush()->SetColor(Back);
  if (FDefaultDrawing) {
    C->FillRect(Rect);
    DefaultDrawColumnCell(Rect, DataCol, Column, State);
  }
  DrawColumnCell(Rect, DataCol, Column, State);
}

void TCustomDBGrid::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  WriteText(Canvas(), Rect, Field ? Field->GetDisplayText() : String(), Field ? Field->GetAlignment() : taLeftJustify);
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  TField* F = Column->GetField();
  WriteText(Canvas(), Rect, F ? F->GetDisplayText() : String(), Column->GetAlignment());
}

void TCustomDBGrid::DrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
  if (OnDrawDataCell) DrawDataCell(Rect, Column->GetField(), State);
}

void TCustomDBGrid::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

}  // namespace vcl
