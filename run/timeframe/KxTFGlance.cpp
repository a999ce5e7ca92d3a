// Glance views: cells, title pictures, attributes, geometry, dates and the
// schedules of the cells; the viewer base.
#include "KxTFGlance.h"

#include <cmath>

#include "KxSysUtils.h"

namespace kx {

VCL_ENUM(TKxTFVAlignment, vaTop, vaCenter, vaBottom)
VCL_ENUM(TKxTFSplitOrientation, soHorizontal, soVertical)
VCL_ENUM(TKxTFFrameStyle, fs3DRaised, fs3DLowered, fsFlat, fsNone)
VCL_ENUM(TKxTFGlanceSelOrder, soColMajor, soRowMajor, soRect)
VCL_ENUM(TKxTFGlTxtVwEditorAlign, eaLine, eaCell)

VCL_CLASS_EX(TKxTFCellPic, TCollectionItem, &DefaultFactory<TKxTFCellPic>, {
  using P = TKxTFCellPic;
  Published<P>(Rec)
      .Prop("PicName", &P::GetPicName, &P::SetPicName)
      .Prop("PicIndex", &P::GetPicIndex, &P::SetPicIndex).Default(-1)
      .Prop("Hints", &P::GetHints, &P::SetHints);
})
VCL_CLASS_EX(TKxTFCellPics, TCollection, nullptr, (void)0)

VCL_CLASS_EX(TKxTFGlanceCell, TCollectionItem, &DefaultFactory<TKxTFGlanceCell>, {
  using C = TKxTFGlanceCell;
  Published<C>(Rec)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(clWhite)
      .Prop("CellDate", &C::GetCellDate, &C::SetCellDate).Type(TypeInfoDate()).NoDefault()
      .Prop("ColIndex", &C::GetColIndex, nullptr)
      .Prop("RowIndex", &C::GetRowIndex, nullptr)
      .Prop("CellPics", &C::GetCellPics, &C::SetCellPics)
      .Prop("CanSelect", &C::GetCanSelect, &C::SetCanSelect).Default(1);
})
VCL_CLASS_EX(TKxTFGlanceCells, TCollection, nullptr, (void)0)

VCL_CLASS_EX(TKxTFFrameAttr, TPersistent, nullptr, {
  using F = TKxTFFrameAttr;
  Published<F>(Rec)
      // Views start some frames off in other styles and colours: always kept.
      .Prop("Style", &F::GetStyle, &F::SetStyle).NoDefault()
      .Prop("Color", &F::GetColor, &F::SetColor).Type(TypeInfoColor()).NoDefault()
      .Prop("Width", &F::GetWidth, &F::SetWidth).Default(1);
})
VCL_CLASS_EX(TKxTFGlanceFrameAttr, TKxTFFrameAttr, nullptr, (void)0)

VCL_CLASS_EX(TKxTFTextAttr, TPersistent, &DefaultFactory<TKxTFTextAttr>, {
  using T = TKxTFTextAttr;
  Published<T>(Rec)
      .Prop("Font", &T::GetFont, &T::SetFont)
      .Prop("Rotation", &T::GetRotation, &T::SetRotation).Default(0)
      .Prop("AlignH", &T::GetAlignH, &T::SetAlignH).Default(taLeftJustify)
      .Prop("AlignV", &T::GetAlignV, &T::SetAlignV).Default(vaCenter);
})

VCL_CLASS_EX(TKxTFGlanceTitlePicAttr, TPersistent, &DefaultFactory<TKxTFGlanceTitlePicAttr>, {
  using T = TKxTFGlanceTitlePicAttr;
  Published<T>(Rec)
      .Prop("AlignH", &T::GetAlignH, &T::SetAlignH).Default(taLeftJustify)
      .Prop("AlignV", &T::GetAlignV, &T::SetAlignV).Default(vaCenter);
})

VCL_CLASS_EX(TKxTFGlanceTitleAttr, TPersistent, nullptr, {
  using T = TKxTFGlanceTitleAttr;
  Published<T>(Rec)
      .Prop("Align", &T::GetAlign, &T::SetAlign).Default(alTop)
      // Each cell attribute of a view starts its title in a colour of its own.
      .Prop("Color", &T::GetColor, &T::SetColor).Type(TypeInfoColor()).NoDefault()
      .Prop("Height", &T::GetHeight, &T::SetHeight).Default(20)
      .Prop("Visible", &T::GetVisible, &T::SetVisible).Default(1)
      .Prop("FrameAttr", &T::GetFrameAttr, &T::SetFrameAttr)
      .Prop("DayTxtAttr", &T::GetDayTxtAttr, &T::SetDayTxtAttr)
      .Prop("PicAttr", &T::GetPicAttr, &T::SetPicAttr);
})

VCL_CLASS_EX(TKxTFGlanceCellAttr, TPersistent, nullptr, {
  using A = TKxTFGlanceCellAttr;
  Published<A>(Rec)
      .Prop("Color", &A::GetColor, &A::SetColor).Type(TypeInfoColor()).Default(clWhite)
      .Prop("Font", &A::GetFont, &A::SetFont)
      .Prop("FrameAttr", &A::GetFrameAttr, &A::SetFrameAttr)
      .Prop("TitleAttr", &A::GetTitleAttr, &A::SetTitleAttr)
      .Prop("DrawBottomLine", &A::GetDrawBottomLine, &A::SetDrawBottomLine).Default(0);
})

VCL_CLASS_EX(TKxTFGlanceTitle, TPersistent, nullptr, {
  using T = TKxTFGlanceTitle;
  Published<T>(Rec)
      .Prop("Color", &T::GetColor, &T::SetColor).Type(TypeInfoColor()).Default(clBtnFace)
      .Prop("FrameAttr", &T::GetFrameAttr, &T::SetFrameAttr)
      // The weekday strips start lower than the main title: always kept.
      .Prop("Height", &T::GetHeight, &T::SetHeight).NoDefault()
      .Prop("Visible", &T::GetVisible, &T::SetVisible).Default(1)
      .Prop("TxtAttr", &T::GetTxtAttr, &T::SetTxtAttr);
})

VCL_CLASS_EX(TKxTFGlanceMainTitle, TKxTFGlanceTitle, nullptr, {
  using T = TKxTFGlanceMainTitle;
  Published<T>(Rec).Prop("Title", &T::GetTitle, &T::SetTitle);
})

VCL_CLASS_EX(TKxTFGlanceViewer, TComponent, nullptr, {
  using V = TKxTFGlanceViewer;
  Published<V>(Rec)
      .Prop("RepeatGrouped", &V::GetRepeatGrouped, &V::SetRepeatGrouped).Default(1)
      .Prop("ShowSchedNamesInHint", &V::GetShowSchedNamesInHint, &V::SetShowSchedNamesInHint)
      .Default(1)
      .Prop("ShowStartEndTimeInHint", &V::GetShowStartEndTimeInHint,
            &V::SetShowStartEndTimeInHint)
      .Default(1)
      .Prop("InPlaceEdit", &V::GetInPlaceEdit, &V::SetInPlaceEditValue).Default(1)
      .Prop("OnApptHint", &V::OnApptHint);
})

VCL_CLASS_EX(TKxTFCustomGlance, TKxTFControl, nullptr, {
  using G = TKxTFCustomGlance;
  Published<G>(Rec)
      .Prop("ScheduleManager", &G::GetScheduleManager, &G::SetScheduleManager)
      .Prop("Cells", &G::GetCells, &G::SetCells)
      .Prop("BorderStyle", &G::GetBorderStyle, &G::SetBorderStyle).Default(bsSingle)
      .Prop("GapSize", &G::GetGapSize, &G::SetGapSize).Default(0)
      .Prop("TitleAttr", &G::GetTitleAttr, &G::SetTitleAttr)
      .Prop("CellAttr", &G::GetCellAttr, &G::SetCellAttr)
      .Prop("SelCellAttr", &G::GetSelCellAttr, &G::SetSelCellAttr)
      .Prop("CellPics", &G::GetCellPics, &G::SetCellPics)
      .Prop("Viewer", &G::GetViewer, &G::SetViewer)
      .Prop("HintProps", &G::GetHintProps, &G::SetHintProps)
      .Prop("SchedNames", &G::GetSchedNames, &G::SetSchedNames)
      .Prop("DateFormat", &G::GetDateFormat, &G::SetDateFormatValue)
      .Prop("TimeFormat", &G::GetTimeFormat, &G::SetTimeFormatValue)
      .Prop("OnDrawTitle", &G::OnDrawTitle)
      .Prop("OnDrawCell", &G::OnDrawCell)
      .Prop("OnSelChanged", &G::OnSelChanged)
      .Prop("OnDropAppt", &G::OnDropAppt)
      .Prop("OnUpdateCellTitleText", &G::OnUpdateCellTitleText)
      .Prop("OnApptHint", &G::OnApptHint);
  Published<G>(Rec)
      .Redeclare("Color").Default(clWindow)
      .Redeclare("ParentColor").Default(0)
      .Redeclare("TabStop").Default(1);
})

VCL_CLASS_EX(TKxTFGlance, TKxTFCustomGlance, &DefaultFactory<TKxTFGlance>, {
  using G = TKxTFGlance;
  Published<G>(Rec)
      .Prop("RowCount", &G::GetRowCount, &G::SetRowCount).Default(6)
      .Prop("ColCount", &G::GetColCount, &G::SetColCountValue).Default(7)
      .Prop("OriginDate", &G::GetOriginDate, &G::SetOriginDate).Type(TypeInfoDate()).NoDefault()
      .Prop("OnConfigCells", &G::OnConfigCells);
})

namespace {
// Drops the time of day: 45000.75 becomes 45000. Two values lie on the same day when their results
// are equal.
TDateTime Day(TDateTime D) { return std::floor(D); }
const String RsEInvalidTitleAlign = "A cell title lies on the top, bottom, left or right side";
}  // namespace

// ---------------------------------------------------------------------------
// Title pictures
// ---------------------------------------------------------------------------
TKxTFCellPic::TKxTFCellPic(TCollection* Collection)
    : TCollectionItem(Collection), FHints(std::make_unique<TStringList>()) {}

TKxTFCellPic::~TKxTFCellPic() = default;

TKxTFCellPics* TKxTFCellPic::PicCollection() const {
  return dynamic_cast<TKxTFCellPics*>(GetCollection());
}

// Goes from the picture through its collection and cell to the glance, which repaints. A picture
// without such a collection or cell changes silently.
void TKxTFCellPic::Change() {
  if (TKxTFCellPics* Pics = PicCollection())
    if (Pics->Cell()) Pics->Cell()->Change();
}

void TKxTFCellPic::SetPicName(const String& Value) {
  if (StoreNew(FPicName, Value)) Change();
}

void TKxTFCellPic::SetPicIndex(Integer Value) {
  if (StoreNew(FPicIndex, Value)) Change();
}

String TKxTFCellPic::GetDisplayName() const {
  return FPicName.empty() ? TCollectionItem::GetDisplayName() : FPicName;
}

void TKxTFCellPic::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TKxTFCellPic*>(Source)) {
    FPicName = P->FPicName;
    FPicIndex = P->FPicIndex;
    Change();
    return;
  }
  TCollectionItem::Assign(Source);
}

TKxTFCellPics::TKxTFCellPics(TKxTFGlanceCell* Cell)
    : TCollection(TKxTFCellPic::StaticClass()), FCell(Cell) {}

TPersistent* TKxTFCellPics::GetOwner() const { return FCell; }

// The collection owns the new picture. The pointer returned is good until the pictures are
// cleared, which EnsureCells does for each cell, so look a picture up again after a
// reconfiguration.
TKxTFCellPic* TKxTFCellPics::AddPic(const String& PicName, Integer PicIndex) {
  TKxTFCellPic* P = Add();
  P->SetPicName(PicName);
  P->SetPicIndex(PicIndex);
  return P;
}

// Names are compared exactly, and of several pictures with the same name the first is found.
TKxTFCellPic* TKxTFCellPics::PicByName(const String& PicName) const {
  for (Integer I = 0; I < Count(); ++I)
    if (Items(I)->GetPicName() == PicName) return Items(I);
  return nullptr;
}

// An unknown name gives -1, which is also the published default of an index, so the result does
// not tell a missing picture from one without an index.
Integer TKxTFCellPics::GetPicIndex(const String& PicName) const {
  TKxTFCellPic* P = PicByName(PicName);
  return P ? P->GetPicIndex() : -1;
}

void TKxTFCellPics::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TKxTFCellPics*>(Source);
  if (!Other) {
    TCollection::Assign(Source);
    return;
  }
  // The update count has to be brought down on the failing path as well, or the collection would
  // stay locked. Pictures copied before the exception remain.
  BeginUpdate();
  try {
    Clear();
    for (Integer I = 0; I < Other->Count(); ++I) Add()->Assign(Other->Items(I));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------
TKxTFGlanceCell::TKxTFGlanceCell(TCollection* Collection)
    : TCollectionItem(Collection), FCellPics(std::make_unique<TKxTFCellPics>(this)) {
  FCells = dynamic_cast<TKxTFGlanceCells*>(Collection);
  // Cells are to be made by InternalAdd, which raises the flag around the collection's Add;
  // creation by another way ends in AddError. A sub half is made with a null collection, so it
  // passes here and gets its FCells from Split.
  if (FCells && !FCells->FInternalAdd) FCells->AddError();
}

// A split cell and its sub half point at each other, and the parent owns the sub. A dying sub
// merely clears the parent's link; a dying parent cuts both links first and then deletes the sub,
// so the sub's destructor does not reach back into it. Each half then gives up its own schedules.
TKxTFGlanceCell::~TKxTFGlanceCell() {
  FDestroying = true;
  if (FLink) {
    if (FSubCell) {
      FLink->FLink = nullptr;
    } else {
      TKxTFGlanceCell* Sub = FLink;
      FLink = nullptr;
      Sub->FLink = nullptr;
      delete Sub;
    }
  }
  ReleaseAll();
  if (TKxTFCustomGlance* G = Glance()) {
    // The glance and its viewer keep plain pointers to cells. They are cleared here because
    // lowering the row or column count deletes cells while both live on.
    if (G->FSelAnchor == this) G->FSelAnchor = nullptr;
    if (G->FMouseCell == this) G->FMouseCell = nullptr;
    if (G->FPressCell == this) G->FPressCell = nullptr;
    if (TKxTFGlanceViewer* V = G->FViewer) {
      if (V->FCell == this) V->FCell = nullptr;
      if (V->FPhysicalCell == this) V->FPhysicalCell = nullptr;
    }
  }
}

TKxTFCustomGlance* TKxTFGlanceCell::Glance() const { return FCells ? FCells->Glance() : nullptr; }

void TKxTFGlanceCell::ReleaseAll() {
  TKxTFCustomGlance* G = Glance();
  while (FSchedules.Count() > 0) {
    auto* S = static_cast<TKxTFSched*>(FSchedules.GetObject(FSchedules.Count() - 1));
    // The entry must go before the release: SafeReleaseSchedule asks the cells whether one still
    // lists the schedule, and this entry would answer yes. The object is read first since deleting
    // the entry loses it.
    FSchedules.Delete(FSchedules.Count() - 1);
    if (G && S) G->SafeReleaseSchedule(S);
  }
}

void TKxTFGlanceCell::Change() {
  if (TKxTFCustomGlance* G = Glance()) G->Invalidate();
}

void TKxTFGlanceCell::SetColor(TColor Value) {
  if (StoreNew(FColor, Value)) Change();
}

void TKxTFGlanceCell::SetCellPics(TKxTFCellPics* Value) {
  FCellPics->Assign(Value);
  Change();
}

// Assigning a date from outside is refused when the glance works out its dates itself, except
// while a form loads. Code that configures the cells goes through InternalSetCellDate, which has
// no such check.
void TKxTFGlanceCell::SetCellDate(TDateTime Value) {
  TKxTFCustomGlance* G = Glance();
  if (G && !G->AllowCustomDates() && !G->Loading())
    throw EKxTFGlanceError(RsECellDatesCannotBeChanged);
  InternalSetCellDate(Value);
}

// Three cases: an equal value does nothing; another time on the same day, such as 45000.25 to
// 45000.5, is just stored; another day, such as 45000.5 to 45001, also renews the title and the
// schedules.
void TKxTFGlanceCell::InternalSetCellDate(TDateTime Value) {
  if (Day(Value) == Day(FCellDate) && FCellDate == Value) return;
  const bool SameDay = Day(Value) == Day(FCellDate);
  FCellDate = Value;
  if (SameDay) return;
  TKxTFCustomGlance* G = Glance();
  // During a configuration the titles and schedules are brought up to date for all cells at its
  // end, so doing it for each date would repeat the work with half the dates still old.
  if (!G || (FCells && FCells->Configuring()) || G->Loading()) return;
  G->UpdateCellTitleText(this);
  CheckConnections();
}

// Allowed for glances with custom dates, and for others during a configuration. Splitting a split
// cell again does nothing, while splitting a sub half raises an error.
void TKxTFGlanceCell::Split() {
  TKxTFCustomGlance* G = Glance();
  if (G && !G->AllowCustomDates() && !(FCells && FCells->Configuring()))
    throw EKxTFGlanceError(RsECellCannotBeSplit);
  if (FSubCell) throw EKxTFGlanceError(RsEASubcellCannotBeSplit);
  if (FLink) return;
  // The sub half stays outside the collection, so the index formula of GetCell still holds after a
  // split. Code that visits all cells must therefore ask each one for its sub half too. It shares
  // the column, row and orientation of its parent, which owns it through FLink.
  auto* Sub = new TKxTFGlanceCell(nullptr);
  Sub->FCells = FCells;
  Sub->FSubCell = true;
  Sub->FColIndex = FColIndex;
  Sub->FRowIndex = FRowIndex;
  Sub->FSplitOrientation = FSplitOrientation;
  Sub->FLink = this;
  FLink = Sub;
  if (FCells && !FCells->Configuring()) Reshaped();
}

void TKxTFGlanceCell::Reshaped() {
  // A reconfiguration would combine every cell again and so undo a split
  // made outside it: the glance shows the new halves as they are.
  TKxTFCustomGlance* G = Glance();
  if (!G || G->Loading()) return;
  // After a split the new half has neither title nor schedules, so it gets both here. After
  // Combine there is no sub half, and just the realigning and repainting remain.
  if (TKxTFGlanceCell* Sub = GetSubCell()) {
    G->UpdateCellTitleText(Sub);
    Sub->CheckConnections();
  }
  G->RealignViewer();
  G->Invalidate();
}

void TKxTFGlanceCell::Combine() {
  if (!FLink) return;
  // The sub half is joined back through its parent, which frees it: no
  // half is ever left without an owner.
  if (FSubCell) {
    // The parent deletes this object during the call, so nothing may touch a member after it.
    FLink->Combine();
    return;
  }
  // Both links are cut before the delete, so the sub's destructor finds no parent to unlink. That
  // destructor also releases the schedules that no other cell lists.
  TKxTFGlanceCell* Sub = FLink;
  FLink = nullptr;
  Sub->FLink = nullptr;
  if (!FDestroying) delete Sub;
  if (FCells && !FCells->Configuring()) Reshaped();
}

// Both halves have to agree. A sub half passes the value to its parent, and the parent writes the
// sub's field directly instead of calling its setter, so the two do not call each other in turn.
// An unsplit cell keeps the value for a later Split.
void TKxTFGlanceCell::SetSplitOrientation(TKxTFSplitOrientation Value) {
  if (Value == FSplitOrientation) return;
  FSplitOrientation = Value;
  if (FSubCell) {
    if (FLink) FLink->SetSplitOrientation(Value);
  } else if (FLink) {
    FLink->FSplitOrientation = Value;
    Change();
  }
}

// The key is built from the name and the day, so a time of day in SchedDate makes no difference.
// The result is -1 when the cell does not list the schedule.
Integer TKxTFGlanceCell::IndexOfSchedule(const String& SchedName, TDateTime SchedDate) const {
  return FSchedules.IndexOf(TKxTFScheduleManager::GetScheduleID(SchedName, Day(SchedDate)));
}

Integer TKxTFGlanceCell::IndexOfSchedObj(TKxTFSched* Sched) const {
  return FSchedules.IndexOfObject(Sched);
}

// Brings the schedules in line with the names and the cell's date in two passes: drop what no
// longer fits, then fetch what is missing. When the names change from A, B to B, C, the cell
// releases A, keeps B and retrieves C. Without a manager, or during loading or configuring, the
// lists stay as they are.
void TKxTFGlanceCell::CheckConnections() {
  TKxTFCustomGlance* G = Glance();
  if (!G || (FCells && FCells->Configuring()) || !G->GetScheduleManager() || G->Loading()) return;
  TStrings* Names = G->GetSchedNames();
  // Runs downwards, because deleting an entry shifts those behind it.
  for (Integer I = FSchedules.Count() - 1; I >= 0; --I) {
    auto* S = static_cast<TKxTFSched*>(FSchedules.GetObject(I));
    // An entry without a schedule object fails this test too. It is dropped here and asked for
    // again in the second pass.
    if (S && Names->IndexOf(S->SchedName()) >= 0 && Day(S->SchedDate()) == Day(FCellDate))
      continue;
    FSchedules.Delete(I);
    if (S) G->SafeReleaseSchedule(S);
  }
  for (Integer I = 0; I < Names->Count(); ++I) {
    const String& Name = Names->Get(I);
    const String ID = TKxTFScheduleManager::GetScheduleID(Name, Day(FCellDate));
    // This also keeps a name that occurs twice in SchedNames from being entered twice.
    if (FSchedules.IndexOf(ID) >= 0) continue;
    TKxTFSched* S = G->RetrieveSchedule(Name, Day(FCellDate));
    FSchedules.AddObject(ID, S);
  }
  // While all cells are being checked, the batch is left to the collection, which processes the
  // requests of all cells together.
  if (!(FCells && FCells->CheckingAll())) G->ProcessBatches();
}

String TKxTFGlanceCell::GetDisplayName() const {
  TKxTFCustomGlance* G = Glance();
  return FormatDateTime(G ? G->GetDateFormat() : String("m/d/yyyy"), FCellDate);
}

void TKxTFGlanceCell::Assign(TPersistent* Source) {
  // A cell as the source is accepted but nothing is copied from it.
  if (dynamic_cast<TKxTFGlanceCell*>(Source)) return;
  TCollectionItem::Assign(Source);
}

TKxTFGlanceCells::TKxTFGlanceCells(TKxTFCustomGlance* Glance)
    : TCollection(TKxTFGlanceCell::StaticClass()), FGlance(Glance) {}

TKxTFGlanceCells::~TKxTFGlanceCells() {
  // The cells are freed here rather than by the base destructor, because each cell's destructor
  // still uses this collection to reach the glance.
  FDestroying = true;
  BeginUpdate();
  Clear();
}

TPersistent* TKxTFGlanceCells::GetOwner() const { return FGlance; }

// The number of cells follows from the rows and columns, so the public way of adding is turned
// down. The glance itself uses InternalAdd.
TKxTFGlanceCell* TKxTFGlanceCells::Add() {
  AddError();
  return nullptr;
}

TKxTFGlanceCell* TKxTFGlanceCells::InternalAdd() {
  // The former value is put back rather than false, so a nested call does not close the gate for
  // the outer one. The failing path restores it as well.
  const bool Was = FInternalAdd;
  FInternalAdd = true;
  TKxTFGlanceCell* C;
  try {
    C = static_cast<TKxTFGlanceCell*>(TCollection::Add());
  } catch (...) {
    FInternalAdd = Was;
    throw;
  }
  FInternalAdd = Was;
  return C;
}

TKxTFGlanceCell* TKxTFGlanceCells::GetCell(Integer Col, Integer Row) const {
  if (!FGlance) return nullptr;
  // Cells lie row by row: with 7 columns, column 2 of row 3 is item 23. An index outside the list
  // gives null.
  const Integer I = Col + FGlance->GetColCount() * Row;
  if (I < 0 || I >= Count()) return nullptr;
  TKxTFGlanceCell* C = Items(I);
  // The index alone does not catch a column that is too large: with 7 columns, column 7 of row 0
  // would be item 7, which is column 0 of row 1. The cell's own position shows the mismatch. In
  // the form designer the cell is returned all the same.
  if ((C->GetColIndex() != Col || C->GetRowIndex() != Row) && !FGlance->Designing())
    throw EKxTFGlanceError(Format(
        RsECellMapHasBeenCorrupteds,
        {"(" + IntToStr(C->GetColIndex()) + ":" + IntToStr(Col) + ") (" +
         IntToStr(C->GetRowIndex()) + ":" + IntToStr(Row) + ")"}));
  return C;
}

// Cells are added and removed at the end, so the others stay the same objects. Their places may
// still change: going from 7 to 5 columns moves item 5 from column 5 of row 0 to column 0 of row
// 1. EnsureCells therefore numbers them anew.
void TKxTFGlanceCells::EnsureCellCount() {
  if (!FGlance) return;
  const Integer Want = FGlance->GetRowCount() * FGlance->GetColCount();
  while (Count() < Want) InternalAdd();
  while (Count() > Want) Delete(Count() - 1);
}

void TKxTFGlanceCells::EnsureCells() {
  if (!FGlance) return;
  // ReconfigCells calls this with the flag already set, so the old value is restored instead of
  // false. With the flag up, Combine does not realign and repaint for each cell.
  const bool Was = FConfiguring;
  FConfiguring = true;
  try {
    EnsureCellCount();
    const Integer Cols = FGlance->GetColCount();
    for (Integer I = 0; I < Count(); ++I) {
      TKxTFGlanceCell* C = Items(I);
      C->SetColIndex(I % Cols);
      C->SetRowIndex(I / Cols);
      // Pictures and splits belong to one configuration and are cleared, so the next one starts
      // from whole, empty cells.
      C->GetCellPics()->Clear();
      C->Combine();
    }
  } catch (...) {
    FConfiguring = Was;
    throw;
  }
  FConfiguring = Was;
}

void TKxTFGlanceCells::ConfigCells() {
  // Setting the dates below can lead back here, for instance through a handler; the flag turns
  // such a nested call into nothing.
  if (FConfiguring || !FGlance) return;
  FConfiguring = true;
  try {
    FGlance->ConfigCells();
  } catch (...) {
    FConfiguring = false;
    throw;
  }
  // The flag has to be down before the next line, since a cell's CheckConnections returns at once
  // while it is up. The viewer is told last, when dates and schedules are settled.
  FConfiguring = false;
  CheckConnections();
  if (FGlance->FViewer) FGlance->FViewer->ParentReconfig();
}

// Unlike ConfigCells, this first puts the grid back to its plain state, with the right number of
// cells, new places, no pictures and no splits. A split made outside the configuration is lost
// here.
void TKxTFGlanceCells::ReconfigCells() {
  if (FConfiguring || !FGlance) return;
  FConfiguring = true;
  try {
    for (Integer I = 0; I < Count(); ++I) {
      TKxTFGlanceCell* C = Items(I);
      C->GetCellPics()->Clear();
      if (C->IsSplit()) C->GetSubCell()->GetCellPics()->Clear();
    }
    EnsureCells();
    FGlance->ConfigCells();
  } catch (...) {
    FConfiguring = false;
    throw;
  }
  FConfiguring = false;
  CheckConnections();
  if (FGlance->FViewer) FGlance->FViewer->ParentReconfig();
  FGlance->Invalidate();
}

void TKxTFGlanceCells::CheckConnections() {
  if (!FGlance || !FGlance->GetScheduleManager() || FGlance->Loading()) return;
  // Holds back the batch of each cell. With 42 unsplit cells and two names, up to 84 schedules are
  // requested first and then handled by one ProcessBatches call.
  FCheckingAll = true;
  try {
    for (Integer I = 0; I < Count(); ++I) {
      TKxTFGlanceCell* C = Items(I);
      C->CheckConnections();
      if (C->IsSplit()) C->GetSubCell()->CheckConnections();
    }
  } catch (...) {
    FCheckingAll = false;
    throw;
  }
  FCheckingAll = false;
  if (FGlance->GetScheduleManager()) FGlance->ProcessBatches();
}

// Sub halves are asked separately, as they are not items of the collection. A missed half would
// let a schedule be released while it is still shown.
bool TKxTFGlanceCells::IsSchedUsed(TKxTFSched* Sched) const {
  for (Integer I = 0; I < Count(); ++I) {
    TKxTFGlanceCell* C = Items(I);
    if (C->IsSchedUsed(Sched)) return true;
    if (C->IsSplit() && C->GetSubCell()->IsSchedUsed(Sched)) return true;
  }
  return false;
}

void TKxTFGlanceCells::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TKxTFGlanceCells*>(Source);
  if (!Other) {
    TCollection::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    // What carries over is just the number of cells, and the reconfiguration below corrects even
    // that to rows times columns. While a form loads, the glance's Loaded does this work later.
    Clear();
    for (Integer I = 0; I < Other->Count(); ++I) InternalAdd();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The new cells get their places (and dates) at once, so the map is
  // whole as soon as Assign returns.
  if (FGlance && !FGlance->Loading() && !FConfiguring) ReconfigCells();
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------
void TKxTFFrameAttr::SetStyle(TKxTFFrameStyle Value) {
  if (StoreNew(FStyle, Value)) Change();
}

void TKxTFFrameAttr::SetColor(TColor Value) {
  if (StoreNew(FColor, Value)) Change();
}

void TKxTFFrameAttr::SetWidth(Integer Value) {
  // Zero and negative widths become 1. A frame without any width is had through the style fsNone,
  // which the cell geometry counts as 0.
  Value = std::max<Integer>(Value, 1);
  if (Value == FWidth) return;
  FWidth = Value;
  Change();
}

void TKxTFFrameAttr::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TKxTFFrameAttr*>(Source)) {
    FStyle = F->FStyle;
    FColor = F->FColor;
    FWidth = F->FWidth;
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

void TKxTFFrameAttr::Change() {
  // The part that holds this frame hears of the change first, then the control repaints. Either
  // may be absent.
  if (OnChange) OnChange(this);
  if (FControl) FControl->Invalidate();
}

TKxTFGlanceFrameAttr::TKxTFGlanceFrameAttr(TKxTFCustomGlance* Glance) : TKxTFFrameAttr(Glance) {}

// A frame takes room from the title or the body of a cell, so the viewer has to be laid out again
// as well.
void TKxTFGlanceFrameAttr::Change() {
  TKxTFFrameAttr::Change();
  // The cast holds because the constructor takes nothing but a glance as the control.
  if (auto* G = static_cast<TKxTFCustomGlance*>(Control())) G->RealignViewer();
}

TKxTFTextAttr::TKxTFTextAttr() : FFont(std::make_unique<TFont>()) {
  FFont->OnChange = TNotifyEvent([this](TObject*) { Change(); });
}

// The font's handler captures this object, so it is taken off before the font goes.
TKxTFTextAttr::~TKxTFTextAttr() { FFont->OnChange = TNotifyEvent(); }

void TKxTFTextAttr::SetRotation(Integer Value) {
  if (StoreNew(FRotation, Value)) Change();
}

void TKxTFTextAttr::SetAlignH(TAlignment Value) {
  if (StoreNew(FAlignH, Value)) Change();
}

void TKxTFTextAttr::SetAlignV(TKxTFVAlignment Value) {
  if (StoreNew(FAlignV, Value)) Change();
}

void TKxTFTextAttr::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TKxTFTextAttr*>(Source)) {
    // The font's handler is set aside during the copy. Otherwise listeners would be called with
    // the new font but the old rotation and alignment; now they hear once, when all values are in.
    const TNotifyEvent Keep = FFont->OnChange;
    FFont->OnChange = TNotifyEvent();
    FFont->Assign(T->FFont.get());
    FFont->OnChange = Keep;
    FRotation = T->FRotation;
    FAlignH = T->FAlignH;
    FAlignV = T->FAlignV;
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

void TKxTFTextAttr::Change() {
  if (OnChange) OnChange(this);
}

// A title starts bold. If the user takes bold off, PlainFont is written, and reading it clears the
// bold that the constructor has set again. Text that did not start with a style never needs the
// entry.
void TKxTFTextAttr::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The font writes no style when it has none: its start style would come back.
  Filer->DefineProperty(
      "PlainFont",
      [this](TReader* R) {
        if (R->ReadBoolean()) FFont->SetStyle(TFontStyles{});
      },
      [](TWriter* W) { W->WriteBoolean(true); },
      FFont->GetStyle() == TFontStyles{} && FStartFontStyle != TFontStyles{});
}

void TKxTFGlanceTitlePicAttr::SetAlignH(TAlignment Value) {
  if (StoreNew(FAlignH, Value)) Change();
}

void TKxTFGlanceTitlePicAttr::SetAlignV(TKxTFVAlignment Value) {
  if (StoreNew(FAlignV, Value)) Change();
}

void TKxTFGlanceTitlePicAttr::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TKxTFGlanceTitlePicAttr*>(Source)) {
    FAlignH = T->FAlignH;
    FAlignV = T->FAlignV;
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

TKxTFGlanceTitleAttr::TKxTFGlanceTitleAttr(TKxTFCustomGlance* Glance)
    : FGlance(Glance),
      FFrameAttr(std::make_unique<TKxTFGlanceFrameAttr>(Glance)),
      FDayTxtAttr(std::make_unique<TKxTFTextAttr>()),
      FPicAttr(std::make_unique<TKxTFGlanceTitlePicAttr>()) {
  FFrameAttr->OnChange = TNotifyEvent::Bind<&TKxTFGlanceTitleAttr::PartChange>(this);
  FDayTxtAttr->OnChange = TNotifyEvent::Bind<&TKxTFGlanceTitleAttr::PartChange>(this);
  FPicAttr->OnChange = TNotifyEvent::Bind<&TKxTFGlanceTitleAttr::PartChange>(this);
}

TKxTFGlanceTitleAttr::~TKxTFGlanceTitleAttr() {
  FFrameAttr->OnChange = TNotifyEvent();
  FDayTxtAttr->OnChange = TNotifyEvent();
  FPicAttr->OnChange = TNotifyEvent();
}

void TKxTFGlanceTitleAttr::SetAlign(TKxTFTitleAlign Value) {
  // The test relies on the enum order, with alTop first and alRight last of the four sides that
  // CalcCellTitleRect lays out.
  if (Value < alTop || Value > alRight) throw EKxTFGlanceError(RsEInvalidTitleAlign);
  if (Value == FAlign) return;
  FAlign = Value;
  Change();
}

void TKxTFGlanceTitleAttr::SetColor(TColor Value) {
  if (StoreNew(FColor, Value)) Change();
}

void TKxTFGlanceTitleAttr::SetHeight(Integer Value) {
  if (StoreNew(FHeight, Value)) Change();
}

void TKxTFGlanceTitleAttr::SetVisible(bool Value) {
  if (StoreNew(FVisible, Value)) Change();
}

void TKxTFGlanceTitleAttr::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TKxTFGlanceTitleAttr*>(Source)) {
    FAlign = T->FAlign;
    FColor = T->FColor;
    FHeight = T->FHeight;
    FVisible = T->FVisible;
    FFrameAttr->Assign(T->FFrameAttr.get());
    FDayTxtAttr->Assign(T->FDayTxtAttr.get());
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

// Side, height and visibility of the title decide how much body is left, so the viewer moves
// before the repaint.
void TKxTFGlanceTitleAttr::Change() {
  if (!FGlance) return;
  FGlance->RealignViewer();
  FGlance->Invalidate();
}

TKxTFGlanceCellAttr::TKxTFGlanceCellAttr(TKxTFCustomGlance* Glance)
    : FGlance(Glance),
      FFont(std::make_unique<TFont>()),
      FFrameAttr(std::make_unique<TKxTFGlanceFrameAttr>(Glance)),
      FTitleAttr(std::make_unique<TKxTFGlanceTitleAttr>(Glance)) {
  FFont->OnChange = TNotifyEvent::Bind<&TKxTFGlanceCellAttr::PartChange>(this);
}

TKxTFGlanceCellAttr::~TKxTFGlanceCellAttr() { FFont->OnChange = TNotifyEvent(); }

void TKxTFGlanceCellAttr::SetColor(TColor Value) {
  if (StoreNew(FColor, Value)) Change();
}

void TKxTFGlanceCellAttr::SetDrawBottomLine(bool Value) {
  if (StoreNew(FDrawBottomLine, Value)) Change();
}

void TKxTFGlanceCellAttr::Assign(TPersistent* Source) {
  if (auto* A = dynamic_cast<TKxTFGlanceCellAttr*>(Source)) {
    FColor = A->FColor;
    FFrameAttr->Assign(A->FFrameAttr.get());
    FTitleAttr->Assign(A->FTitleAttr.get());
    FFont->Assign(A->FFont.get());
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

// Repainting is enough for the colour, the font and the bottom line. The frame and title
// attributes realign the viewer themselves.
void TKxTFGlanceCellAttr::Change() {
  if (FGlance) FGlance->Invalidate();
}

TKxTFGlanceTitle::TKxTFGlanceTitle(TKxTFCustomGlance* Glance)
    : FGlance(Glance),
      FFrameAttr(std::make_unique<TKxTFFrameAttr>(Glance)),
      FTxtAttr(std::make_unique<TKxTFTextAttr>()) {
  FTxtAttr->GetFont()->SetSize(16);
  FTxtAttr->GetFont()->SetStyle(TFontStyles{fsBold});
  // Recorded so that DefineProperties can tell a title whose bold was removed from text that began
  // plain.
  FTxtAttr->SetStartFontStyle(TFontStyles{fsBold});
  // The handlers are attached after the font is set up, so these starting values report no change.
  FFrameAttr->OnChange = TNotifyEvent::Bind<&TKxTFGlanceTitle::PartChange>(this);
  FTxtAttr->OnChange = TNotifyEvent::Bind<&TKxTFGlanceTitle::PartChange>(this);
}

TKxTFGlanceTitle::~TKxTFGlanceTitle() {
  FFrameAttr->OnChange = TNotifyEvent();
  FTxtAttr->OnChange = TNotifyEvent();
}

void TKxTFGlanceTitle::SetColor(TColor Value) {
  if (StoreNew(FColor, Value)) Change();
}

void TKxTFGlanceTitle::SetHeight(Integer Value) {
  // Leaves at least 5 pixels below the title: in a glance 300 high, 400 becomes 295. In a glance
  // lower than 5 the limit is negative, and the outer max then gives 0, so the order of min and
  // max matters. Without a glance there is no upper limit.
  Integer Max = FGlance ? FGlance->GetHeight() - 5 : Value;
  Value = std::max<Integer>(0, std::min(Value, Max));
  if (Value == FHeight) return;
  FHeight = Value;
  Change();
}

void TKxTFGlanceTitle::SetVisible(bool Value) {
  if (StoreNew(FVisible, Value)) Change();
}

void TKxTFGlanceTitle::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TKxTFGlanceTitle*>(Source)) {
    FColor = T->FColor;
    FFrameAttr->Assign(T->FFrameAttr.get());
    FHeight = T->FHeight;
    FVisible = T->FVisible;
    FTxtAttr->Assign(T->FTxtAttr.get());
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

void TKxTFGlanceTitle::Change() {
  if (OnChange) OnChange(this);
}

TKxTFGlanceMainTitle::TKxTFGlanceMainTitle(TKxTFCustomGlance* Glance)
    : TKxTFGlanceTitle(Glance), FTitle(RsGlanceMainTitle) {}

void TKxTFGlanceMainTitle::SetTitle(const String& Value) {
  if (StoreNew(FTitle, Value)) Change();
}

void TKxTFGlanceMainTitle::Assign(TPersistent* Source) {
  // The text is set before the base call, because that call ends in Change and its listeners
  // should already see the new title.
  if (auto* T = dynamic_cast<TKxTFGlanceMainTitle*>(Source)) FTitle = T->FTitle;
  TKxTFGlanceTitle::Assign(Source);
}

// ---------------------------------------------------------------------------
// Viewer base
// ---------------------------------------------------------------------------
TKxTFGlanceViewer::TKxTFGlanceViewer(TComponent* AOwner) : TComponent(AOwner) {}

TKxTFGlanceViewer::~TKxTFGlanceViewer() {
  if (FGlanceControl) {
    // A local copy is needed: SetViewer tells this viewer to disconnect, which sets FGlanceControl
    // to null before the call returns.
    TKxTFCustomGlance* G = FGlanceControl;
    if (G->GetViewer() == this) G->SetViewer(nullptr);
    FGlanceControl = nullptr;
  }
}

// The glance is being freed, and its cells with it, so the cell pointers are dropped along with
// the control.
void TKxTFGlanceViewer::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FGlanceControl) {
    FGlanceControl = nullptr;
    FCell = FPhysicalCell = nullptr;
  }
}

void TKxTFGlanceViewer::SetRepeatGrouped(bool Value) {
  if (Value == FRepeatGrouped) return;
  FRepeatGrouped = Value;
  Refresh();
}

void TKxTFGlanceViewer::SetShowSchedNamesInHint(bool Value) {
  if (Value == FShowSchedNamesInHint) return;
  FShowSchedNamesInHint = Value;
  Refresh();
}

void TKxTFGlanceViewer::SetShowStartEndTimeInHint(bool Value) {
  if (Value == FShowStartEndTimeInHint) return;
  FShowStartEndTimeInHint = Value;
  Refresh();
}

void TKxTFGlanceViewer::SetGlanceControl(TKxTFCustomGlance* Value) {
  if (FGlanceControl && FGlanceControl != Value) FGlanceControl->RemoveFreeNotification(this);
  FGlanceControl = Value;
  if (!Value) FCell = FPhysicalCell = nullptr;
  // The glance asks this viewer about hints itself and keeps its own
  // OnApptHint: attaching a viewer takes no handler away.
  if (Value) Value->FreeNotification(this);
}

// The glance sends these codes from SetViewer. A disconnect from a glance other than the current
// one is ignored, so a late notice does not cut a newer connection.
void TKxTFGlanceViewer::Notify(TObject* Sender, TKxTFServNotifyCode Code) {
  if (Code == sncConnectControl)
    SetGlanceControl(dynamic_cast<TKxTFCustomGlance*>(Sender));
  else if (Code == sncDisconnectControl && Sender == FGlanceControl)
    SetGlanceControl(nullptr);
}

void TKxTFGlanceViewer::MoveTo(TKxTFGlanceCell* Cell) {
  FCell = Cell;
  FPhysicalCell = Cell;
  Realign();
}

// The body inside its frame, in the look the cell has now, since selected cells may have another
// title height or frame width. PtToCell subtracts this corner before it asks for an appointment.
TRect TKxTFGlanceViewer::CalcBoundsRect(TKxTFGlanceCell* Cell) {
  if (!FGlanceControl || !Cell) return EmptyRect();
  return FGlanceControl->CalcCellBodyRect(Cell, FGlanceControl->CellIsSelected(Cell), false);
}

Integer TKxTFGlanceViewer::ScheduleCount() const { return FCell ? FCell->ScheduleCount() : 0; }

TKxTFSched* TKxTFGlanceViewer::GetSchedule(Integer Index) const {
  return FCell ? FCell->GetSchedule(Index) : nullptr;
}

// Without a cell the result is 0, which is itself a date (30 December 1899), so check for a cell
// before using it.
TDateTime TKxTFGlanceViewer::GetDate() const { return FCell ? FCell->GetCellDate() : 0; }

// Two schedules with 3 and 2 appointments that share one give 5 when grouped ones repeat and 4
// when they do not. GetAppt chooses by the same flag, so indexes from 0 to this count less one fit
// it.
Integer TKxTFGlanceViewer::ApptCount() {
  if (!FRepeatGrouped) {
    TStringList List;
    GetDistinctAppts(&List);
    return List.Count();
  }
  Integer N = 0;
  for (Integer I = 0; I < ScheduleCount(); ++I)
    if (TKxTFSched* S = GetSchedule(I)) N += S->ApptCount();
  return N;
}

TKxTFAppt* TKxTFGlanceViewer::GetAppt(Integer Index) {
  return FRepeatGrouped ? GetRepeatAppt(Index) : GetDistinctAppt(Index);
}

// Before counts the appointments of the schedules already passed. With schedules of 3 and 2, index
// 4 is not below 3, then is below 5, and gives item 1 of the second schedule. Empty slots are
// skipped as in ApptCount; an index that is negative or too large ends in the exception.
TKxTFAppt* TKxTFGlanceViewer::GetRepeatAppt(Integer Index) {
  if (Index >= 0) {
    Integer Before = 0;
    for (Integer I = 0; I < ScheduleCount(); ++I) {
      TKxTFSched* S = GetSchedule(I);
      if (!S) continue;
      if (Index < Before + S->ApptCount()) return S->GetAppt(Index - Before);
      Before += S->ApptCount();
    }
  }
  throw EGlanceViewerError(Format(RsEApptIndexOutOfBoundsd, {Index}));
}

TKxTFAppt* TKxTFGlanceViewer::GetDistinctAppt(Integer Index) {
  // The list is built anew on each call, so a loop over all indexes repeats the whole search. Code
  // that needs them all does better to call GetDistinctAppts once.
  TStringList List;
  GetDistinctAppts(&List);
  if (Index < 0 || Index >= List.Count())
    throw EGlanceViewerError(Format(RsEApptIndexOutOfBoundsd, {Index}));
  return static_cast<TKxTFAppt*>(List.GetObject(Index));
}

void TKxTFGlanceViewer::GetDistinctAppts(TStringList* List) {
  List->Clear();
  for (Integer I = 0; I < ScheduleCount(); ++I) {
    TKxTFSched* S = GetSchedule(I);
    if (!S) continue;
    for (Integer J = 0; J < S->ApptCount(); ++J) {
      TKxTFAppt* A = S->GetAppt(J);
      // Appointments are told apart by ID. The first one met stays, so the order is that of the
      // schedules and, within each, of its appointments.
      if (List->IndexOf(A->ID()) < 0) List->AddObject(A->ID(), A);
    }
  }
}

void TKxTFGlanceViewer::EnsureCol(Integer Col) const {
  if (FGlanceControl) FGlanceControl->EnsureCol(Col);
}

void TKxTFGlanceViewer::EnsureRow(Integer Row) const {
  if (FGlanceControl) FGlanceControl->EnsureRow(Row);
}

void TKxTFGlanceViewer::DoGlanceControlApptHint(TObject* Sender, TKxTFAppt* Appt, bool& Handled) {
  // The handler receives the glance as the sender, not the viewer, and the caller's Sender when no
  // glance is attached.
  if (OnApptHint) OnApptHint(FGlanceControl ? static_cast<TObject*>(FGlanceControl) : Sender, Appt,
                             Handled);
}

// ---------------------------------------------------------------------------
// The glance: construction
// ---------------------------------------------------------------------------
void CheckCalendarDays(TDateTime Start, TTFDayOfWeek StartOfWeek, Integer Days) {
  static const double First = EncodeDate(1, 1, 1), Last = EncodeDate(9999, 12, 31);
  // Steps back from the day of Start to the nearest StartOfWeek, which is the first day shown.
  // From a Wednesday with weeks starting on Monday that is two days. A start early in year 1 can
  // step back past the first valid day and is then refused.
  double Origin = std::floor(Start);
  bool Fits = Origin >= First && Origin <= Last;  // false for NaN as well
  if (Fits) {
    while (BorlToDOW(DayOfWeek(Origin)) != StartOfWeek && Origin > First - 7) Origin -= 1;
    // The last day is Origin plus Days less one, so 42 days end at Origin plus 41. Zero or fewer
    // days are checked as one.
    Fits = Origin >= First && Origin + std::max(Days, 1) - 1 <= Last;
  }
  if (!Fits) throw EKxTFGlanceError("The days shown would lie outside the years 1 to 9999");
}

TKxTFCustomGlance::TKxTFCustomGlance(TComponent* AOwner) : TKxTFControl(AOwner) {
  // Stays up while the parts are made. The setters called below would otherwise configure cells
  // and realign a viewer before the attributes exist.
  FCreating = true;
  FAllowCustomDates = false;
  ControlStyle.Include(csCaptureMouse);
  ControlStyle.Include(csClickEvents);
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csDoubleClicks);
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 300, 300);
  SetParentColor(false);
  SetColor(clWindow);
  FPaintBuffer = std::make_unique<TBitmap>();
  FSchedNames = std::make_unique<TStringList>();
  FSchedNames->SetOnChange(TNotifyEvent::Bind<&TKxTFCustomGlance::SchedNamesChange>(this));
  FCells = std::make_unique<TKxTFGlanceCells>(this);
  SetStartDate(Date());
  FTitleAttr = std::make_unique<TKxTFGlanceMainTitle>(this);
  FTitleAttr->OnChange = TNotifyEvent::Bind<&TKxTFCustomGlance::GlanceTitleChange>(this);
  FCellAttr = std::make_unique<TKxTFGlanceCellAttr>(this);
  FCellAttr->GetTitleAttr()->GetDayTxtAttr()->SetAlignH(taLeftJustify);
  FSelCellAttr = std::make_unique<TKxTFGlanceCellAttr>(this);
  FSelCellAttr->GetTitleAttr()->SetColor(clNavy);
  FSelCellAttr->GetTitleAttr()->GetDayTxtAttr()->GetFont()->SetColor(clWhite);
  FSelOrder = soRowMajor;
  FSel = std::make_unique<TKxTFGlanceSelList>(this);
  FSel->OnChange = TNotifyEvent([this](TObject* S) { SelChange(S); });
  FImageLink = std::make_unique<TChangeLink>();
  FImageLink->OnChange = TNotifyEvent::Bind<&TKxTFCustomGlance::ImageListChange>(this);
  FHintProps = std::make_unique<TKxTFHintProps>(this);
  FHint = new TKxTFHint(this);
  FHint->HintProps = FHintProps.get();
  // Lowered before the grid is built for the first time. The cells must have their number and
  // places before ConfigCells gives them contents.
  FCreating = false;
  FCells->EnsureCells();
  FCells->ConfigCells();
}

TKxTFCustomGlance::~TKxTFCustomGlance() {
  // The cells let go of their schedules while the glance is still whole.
  FCells.reset();
  // Taken off first, so the selection list cannot call back into a glance that is being taken
  // apart.
  FSel->OnChange = TNotifyEvent();
  if (FCellPics) {
    FCellPics->UnRegisterChanges(FImageLink.get());
    FCellPics->RemoveFreeNotification(this);
    FCellPics = nullptr;
  }
  // The hint is a component owned by the glance and is freed by the base destructor, after the
  // FHintProps member is gone. Its pointer is therefore cleared here.
  FHint->HintProps = nullptr;
  FSchedNames->SetOnChange(TNotifyEvent());
  SetViewer(nullptr);
}

void TKxTFCustomGlance::Loaded() {
  TKxTFControl::Loaded();
  // While the form was loading, new dates did not configure the cells, and the cells did not fetch
  // schedules. Both are made good here, with all properties read.
  FCells->EnsureCells();
  FCells->ConfigCells();
}

void TKxTFCustomGlance::Notification(TComponent* AComponent, TOperation Operation) {
  TKxTFControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FViewer) {
    FViewer = nullptr;
    Invalidate();
  }
  if (AComponent == FCellPics) {
    FCellPics = nullptr;
    Invalidate();
  }
}

void TKxTFCustomGlance::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The cells share out the size of the control, so a new size moves the cell the viewer lies on.
  TKxTFControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  RealignViewer();
}

// The border is fixed when the window is created, which is why a new border style, or a 3D change
// with a single border, has to recreate it.
void TKxTFCustomGlance::CreateParams(TCreateParams& Params) { ViewParams(Params, FBorderStyle); }

void TKxTFCustomGlance::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Handled without erasing, so the window is not blanked before each paint, which would show as
    // flicker.
    case WM_ERASEBKGND: Message.Result = 0; return;
    case CM_CTL3DCHANGED:
      if (FBorderStyle == bsSingle) RecreateWnd();
      break;
    case CM_MOUSELEAVE:
      if (FHint) FHint->ReleaseHandle();
      break;
    default: break;
  }
  TKxTFControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Published values
// ---------------------------------------------------------------------------
void TKxTFCustomGlance::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TKxTFCustomGlance::SetGapSize(Integer Value) {
  if (StoreNew(FGapSize, Value)) Invalidate();
}

void TKxTFCustomGlance::SetTitleAttr(TKxTFGlanceMainTitle* Value) {
  FTitleAttr->Assign(Value);
  Invalidate();
}

void TKxTFCustomGlance::SetCellAttr(TKxTFGlanceCellAttr* Value) { FCellAttr->Assign(Value); }

void TKxTFCustomGlance::SetSelCellAttr(TKxTFGlanceCellAttr* Value) { FSelCellAttr->Assign(Value); }

void TKxTFCustomGlance::SetCellPics(TCustomImageList* Value) {
  if (Value == FCellPics) return;
  // The old list is let go completely before the new one is taken. The change link brings repaints
  // when images change, and the free notification clears the pointer when the list is destroyed.
  if (FCellPics) {
    FCellPics->UnRegisterChanges(FImageLink.get());
    FCellPics->RemoveFreeNotification(this);
  }
  FCellPics = Value;
  if (Value) {
    Value->RegisterChanges(FImageLink.get());
    Value->FreeNotification(this);
  }
  Invalidate();
}

void TKxTFCustomGlance::SetViewer(TKxTFGlanceViewer* Value) {
  if (Value == FViewer) return;
  TKxTFGlanceViewer* Old = FViewer;
  // Cleared before the old viewer is told, so a call back to SetViewer(nullptr) finds nothing to
  // do and returns.
  FViewer = nullptr;
  if (Old) {
    Old->RemoveFreeNotification(this);
    Old->Notify(this, sncDisconnectControl);
  }
  FViewer = Value;
  if (Value) {
    Value->FreeNotification(this);
    // The viewer must know its glance before MoveTo, which lays it out from the cell geometry. It
    // starts on the first cell, or on none if the grid is still empty, and is shown at once just
    // in the form designer.
    Value->Notify(this, sncConnectControl);
    Value->MoveTo(ValidCell(0, 0) ? FCells->GetCell(0, 0) : nullptr);
    Value->SetVisible(Designing());
  }
  Invalidate();
}

void TKxTFCustomGlance::RealignViewer() {
  if (FViewer && !FCreating) FViewer->Realign();
}

void TKxTFCustomGlance::SetRowCount(Integer Value) {
  // At least one row and, below, one column: the cell places are worked out by dividing by the
  // column count.
  Value = std::max<Integer>(Value, 1);
  if (Value == FRowCount) return;
  FRowCount = Value;
  // Number and places come first, since the configuration fills the cells by where they lie.
  FCells->EnsureCells();
  FCells->ConfigCells();
  RealignViewer();
  Invalidate();
}

void TKxTFCustomGlance::SetColCount(Integer Value) {
  Value = std::max<Integer>(Value, 1);
  if (Value == FColCount) return;
  FColCount = Value;
  FCells->EnsureCells();
  FCells->ConfigCells();
  RealignViewer();
  Invalidate();
}

void TKxTFCustomGlance::SetStartOfWeek(TTFDayOfWeek Value) {
  if (Value == FStartOfWeek) return;
  FStartOfWeek = Value;
  // Goes back at most six days from the start date: from a Wednesday to a Monday start it is two.
  // SetOriginDate calls this setter again with the weekday of D, but that is the value just
  // stored, so the second call returns at once.
  TDateTime D = Day(FStartDate);
  while (BorlToDOW(DayOfWeek(D)) != Value) D -= 1;
  SetOriginDate(D);
  Invalidate();
}

void TKxTFCustomGlance::SetStartDate(TDateTime Value) {
  if (EqualDates(Value, FStartDate)) return;
  // Stored before the origin is set, as SetStartOfWeek counts back from this date.
  FStartDate = Value;
  TDateTime D = Day(Value);
  while (BorlToDOW(DayOfWeek(D)) != FStartOfWeek) D -= 1;
  SetOriginDate(D);
}

void TKxTFCustomGlance::SetOriginDate(TDateTime Value) {
  if (EqualDates(Value, FOriginDate)) return;
  // Checked before the origin is stored, so a date outside the calendar raises an error and leaves
  // the old origin. The date's own weekday is passed as the week start, so no stepping back takes
  // place and just this day is tested.
  CheckCalendarDays(Value, BorlToDOW(DayOfWeek(Value)), 1);
  FOriginDate = Day(Value);
  SetStartOfWeek(BorlToDOW(DayOfWeek(FOriginDate)));
  if (!FCreating && !Loading()) FCells->ConfigCells();
  Invalidate();
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
Integer TKxTFCustomGlance::GetDataTop() {
  return FTitleAttr && FTitleAttr->GetVisible() ? FTitleAttr->GetHeight() : 0;
}

TRect TKxTFCustomGlance::TitleRect() {
  return TRect(0, 0, ClientWidth(), FTitleAttr->GetVisible() ? FTitleAttr->GetHeight() : 0);
}

// PtToCell divides by the same totals and counts, so a change to how the space is shared must be
// made in both or clicks would land in other cells than those drawn.
TRect TKxTFCustomGlance::WholeCellRect(Integer Col, Integer Row) {
  const Integer W = GetDataWidth(), H = GetDataHeight();
  TRect R;
  R.Left = GetDivStart(W, FColCount, Col) + GetDataLeft();
  R.Right = R.Left + GetDivLength(W, FColCount, Col);
  R.Top = GetDivStart(H, FRowCount, Row) + GetDataTop();
  R.Bottom = R.Top + GetDivLength(H, FRowCount, Row);
  return R;
}

void TKxTFCustomGlance::SplitRects(Integer Col, Integer Row, TRect& ParentRect, TRect& SubRect) {
  // Both results start empty. An invalid place leaves them so, and an unsplit cell fills just
  // ParentRect.
  ParentRect = EmptyRect();
  SubRect = EmptyRect();
  if (!ValidCol(Col) || !ValidRow(Row)) return;
  ParentRect = WholeCellRect(Col, Row);
  TKxTFGlanceCell* C = FCells->GetCell(Col, Row);
  if (!C || !C->IsSplit()) return;
  SubRect = ParentRect;
  // The parent takes the left or upper half. An odd pixel goes to the sub half: a width of 101
  // gives 50 and 51. The halves share one edge value, so there is neither gap nor overlap.
  if (C->GetSplitOrientation() == soVertical) {
    ParentRect.Right = ParentRect.Left + RectWidth(ParentRect) / 2;
    SubRect.Left = ParentRect.Right;
  } else {
    ParentRect.Bottom = ParentRect.Top + RectHeight(ParentRect) / 2;
    SubRect.Top = ParentRect.Bottom;
  }
}

TRect TKxTFCustomGlance::CellRect(TKxTFGlanceCell* Cell) {
  if (!Cell) return EmptyRect();
  TRect P, S;
  SplitRects(Cell->GetColIndex(), Cell->GetRowIndex(), P, S);
  return Cell->IsSubCell() ? S : P;
}

// The title rectangle of a cell, empty when titles are hidden. Whole includes the frame; otherwise
// the frame's room is taken off. The selected look has attributes of its own, so the result can
// change with the selection.
TRect TKxTFCustomGlance::CalcCellTitleRect(TKxTFGlanceCell* Cell, bool Selected, bool Whole) {
  TKxTFGlanceCellAttr* A = Selected ? FSelCellAttr.get() : FCellAttr.get();
  TKxTFGlanceTitleAttr* T = A->GetTitleAttr();
  if (!T->GetVisible()) return EmptyRect();
  TRect R = CellRect(Cell);
  // Measured inwards from the side the title lies on, so for left and right titles this height is
  // a width. In a cell from 0 to 80 high, a bottom title of 20 covers 60 to 80.
  const Integer H = T->GetHeight();
  switch (T->GetAlign()) {
    case alBottom: R.Top = R.Bottom - H; break;
    case alLeft: R.Right = R.Left + H; break;
    case alRight: R.Left = R.Right - H; break;
    default: R.Bottom = R.Top + H; break;
  }
  if (Whole) return R;
  TKxTFFrameAttr* F = T->GetFrameAttr();
  switch (F->GetStyle()) {
    case fs3DRaised:
    // A 3D frame takes one pixel from all four sides, whatever its width value. A flat frame takes
    // its width just from the side that faces the body: the bottom title above, with a width of 2,
    // shrinks to 62 to 80.
    case fs3DLowered: InflateRect(R, -1, -1); break;
    case fsFlat:
      switch (T->GetAlign()) {
        case alBottom: R.Top += F->GetWidth(); break;
        case alLeft: R.Right -= F->GetWidth(); break;
        case alRight: R.Left += F->GetWidth(); break;
        default: R.Bottom -= F->GetWidth(); break;
      }
      break;
    case fsNone: break;
  }
  return R;
}

TRect TKxTFCustomGlance::CalcCellBodyRect(TKxTFGlanceCell* Cell, bool Selected, bool Whole) {
  TRect R = CellRect(Cell);
  // The title is taken with its frame, so the body begins where the frame ends. A cell 80 high
  // with a top title of 20 keeps 20 to 80.
  const TRect T = CalcCellTitleRect(Cell, Selected, true);
  if (!IsRectEmpty(T)) {
    // The remaining rectangle when the title spans a whole side.
    if (T.Left <= R.Left && T.Right >= R.Right) {
      // The limits keep the body from turning inside out: a top title of 100 in a cell 80 high
      // leaves an empty body at 80, not a negative height.
      if (T.Top <= R.Top && T.Bottom > R.Top) R.Top = std::min(T.Bottom, R.Bottom);
      else if (T.Bottom >= R.Bottom && T.Top < R.Bottom) R.Bottom = std::max(T.Top, R.Top);
    } else if (T.Top <= R.Top && T.Bottom >= R.Bottom) {
      if (T.Left <= R.Left && T.Right > R.Left) R.Left = std::min(T.Right, R.Right);
      else if (T.Right >= R.Right && T.Left < R.Right) R.Right = std::max(T.Left, R.Left);
    }
  }
  if (Whole) return R;
  TKxTFFrameAttr* F = (Selected ? FSelCellAttr : FCellAttr)->GetFrameAttr();
  Integer W = 0;
  switch (F->GetStyle()) {
    case fs3DRaised:
    case fs3DLowered: W = 1; break;
    case fsFlat: W = F->GetWidth(); break;
    case fsNone: W = 0; break;
  }
  R.Right -= W;
  R.Bottom -= W;
  // Just the first column gives up room on its left; elsewhere the left neighbour has already left
  // space at its right edge. With a frame of 1, a body of (0, 20, 100, 80) becomes (1, 20, 99, 79)
  // in column 0.
  if (Cell && Cell->GetColIndex() == 0) R.Left += W;
  return R;
}

TRect TKxTFCustomGlance::CellTitleRect(TKxTFGlanceCell* Cell) {
  return CalcCellTitleRect(Cell, CellIsSelected(Cell), true);
}

TRect TKxTFCustomGlance::CellBodyRect(TKxTFGlanceCell* Cell) {
  return CalcCellBodyRect(Cell, CellIsSelected(Cell), true);
}

TKxTFGlanceCoord TKxTFCustomGlance::PtToCell(Integer X, Integer Y) {
  TKxTFGlanceCoord C;
  C.AbsX = X;
  C.AbsY = Y;
  // A point above or left of the data area gives -1, which stands for the title or header strip
  // and leaves the cell null.
  C.Row = Y - GetDataTop() < 0 ? -1 : GetDivNum(GetDataHeight(), FRowCount, Y - GetDataTop());
  C.Col = X - GetDataLeft() < 0 ? -1 : GetDivNum(GetDataWidth(), FColCount, X - GetDataLeft());
  TRect P = EmptyRect(), S = EmptyRect();
  bool InSub = false;
  if (C.Col >= 0 && C.Row >= 0) {
    C.Cell = FCells->GetCell(C.Col, C.Row);
    SplitRects(C.Col, C.Row, P, S);
    // GetCell returns the parent half, so a point in the second half is passed on to the sub cell.
    if (C.Cell && C.Cell->IsSplit() && PtInRect(S, TPoint(X, Y))) {
      C.Cell = C.Cell->GetSubCell();
      InSub = true;
    }
  } else {
    C.Col = C.Col < 0 ? -1 : C.Col;
    C.Row = C.Row < 0 ? -1 : C.Row;
    if (C.Col < 0 || C.Row < 0) C.Cell = nullptr;
  }
  // The halves of a vertical split differ in their left edge, those of a horizontal split in their
  // top edge, so just that coordinate is counted from the sub half. A point at x 60 in a half that
  // starts at 50 gives 10.
  const bool Vertical = C.Cell && C.Cell->GetSplitOrientation() == soVertical;
  if (C.Col < 0)
    C.CellX = X;
  else
    C.CellX = InSub && Vertical ? X - S.Left : X - P.Left;
  if (C.Row < 0)
    C.CellY = Y;
  else
    C.CellY = InSub && !Vertical ? Y - S.Top : Y - P.Top;
  C.DragAccept = C.Col >= 0 && C.Row >= 0 && GetScheduleManager();
  C.InCellTitle = C.Cell && PtInRect(CellTitleRect(C.Cell), TPoint(X, Y));
  if (C.InCellTitle && FCellPics) {
    TKxTFCellPics* Pics = C.Cell->GetCellPics();
    // Finds the first picture under the point. Picture positions are compared with the point
    // directly, so they are in client coordinates. Pictures whose index is not valid are passed
    // over.
    for (Integer I = 0; I < Pics->Count(); ++I) {
      TKxTFCellPic* Pic = Pics->Items(I);
      if (!ValidPicIndex(Pic->GetPicIndex())) continue;
      const TPoint& O = Pic->PicPoint();
      if (PtInRect(TRect(O.X, O.Y, O.X + FCellPics->GetWidth(), O.Y + FCellPics->GetHeight()),
                   TPoint(X, Y))) {
        C.CellTitlePic = Pic;
        break;
      }
    }
  }
  if (FViewer && !C.InCellTitle && C.Col >= 0 && C.Row >= 0 && C.Cell) {
    // The viewer answers for the cell it stands on, so it is set to the cell under the point for
    // the question and then put back. An exception puts it back too, or the mouse would leave it
    // on another cell.
    TKxTFGlanceCell* Saved = FViewer->Cell();
    FViewer->SetTo(C.Cell);
    try {
      const TRect B = FViewer->CalcBoundsRect(C.Cell);
      C.Appt = FViewer->GetApptAt(X - B.Left, Y - B.Top);
    } catch (...) {
      FViewer->SetTo(Saved);
      throw;
    }
    FViewer->SetTo(Saved);
  }
  return C;
}

bool TKxTFCustomGlance::ValidCell(Integer Col, Integer Row) const {
  if (!ValidCol(Col) || !ValidRow(Row)) return false;
  const Integer I = Col + FColCount * Row;
  // The list can be shorter than rows times columns for a moment, as in SetRowCount before
  // EnsureCells, so the index is tested as well.
  return I < FCells->Count();
}

void TKxTFCustomGlance::EnsureCol(Integer Col) const {
  if (!ValidCol(Col)) throw EKxTFGlanceError(Format(RsEInvalidColIndexd, {Col}));
}

void TKxTFCustomGlance::EnsureRow(Integer Row) const {
  if (!ValidRow(Row)) throw EKxTFGlanceError(Format(RsEInvalidRowIndexd, {Row}));
}

void TKxTFCustomGlance::EnsureCell(TKxTFGlanceCell* Cell) const {
  if (!Cell) throw EKxTFGlanceError(RsECellObjectNotAssigned);
}

// ---------------------------------------------------------------------------
// Dates and cells
// ---------------------------------------------------------------------------
void TKxTFCustomGlance::ConfigCells() {
  // The titles are made from the dates, so the dates come first. Call this through the ConfigCells
  // of the cell collection: its flag keeps each new date from fetching schedules on its own.
  DoConfigCells();
  UpdateCellTitles();
}

void TKxTFCustomGlance::DoConfigCells() {
  if (OnConfigCells) OnConfigCells(this);
}

String TKxTFCustomGlance::GetCellTitleText(TKxTFGlanceCell* Cell) {
  return FormatDateTime("mm/d/yyyy", Cell->GetCellDate());
}

void TKxTFCustomGlance::UpdateCellTitleText(TKxTFGlanceCell* Cell) {
  String Text = GetCellTitleText(Cell);
  // The handler gets the ready text, and whatever Text holds afterwards becomes the title.
  if (OnUpdateCellTitleText) OnUpdateCellTitleText(this, Cell, Text);
  Cell->SetTitleText(Text);
}

void TKxTFCustomGlance::UpdateCellTitles() {
  for (Integer I = 0; I < FCells->Count(); ++I) {
    TKxTFGlanceCell* C = FCells->Items(I);
    UpdateCellTitleText(C);
    if (C->IsSplit()) UpdateCellTitleText(C->GetSubCell());
  }
}

TKxTFGlanceCellAttr* TKxTFCustomGlance::GetCellAttr(TKxTFGlanceCell* Cell) {
  return CellIsSelected(Cell) ? FSelCellAttr.get() : FCellAttr.get();
}

// Looks at the cells in order, each parent before its sub half, and returns the first with that
// date, or null when the date is not shown.
TKxTFGlanceCell* TKxTFCustomGlance::CellOfDate(TDateTime Date) const {
  for (Integer I = 0; I < FCells->Count(); ++I) {
    TKxTFGlanceCell* C = FCells->Items(I);
    if (EqualDates(C->GetCellDate(), Date)) return C;
    if (C->IsSplit() && EqualDates(C->GetSubCell()->GetCellDate(), Date)) return C->GetSubCell();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Schedules
// ---------------------------------------------------------------------------
void TKxTFCustomGlance::SetScheduleManager(TKxTFScheduleManager* Value) {
  if (Value == GetScheduleManager()) return;
  TKxTFControl::SetScheduleManager(Value);
  // With the new manager in place the cells fetch their schedules again. FCells may be null while
  // the glance is being built or destroyed.
  if (FCells) FCells->CheckConnections();
  Invalidate();
}

void TKxTFCustomGlance::ReleaseSchedule(const String& SchedName, TDateTime SchedDate) {
  TKxTFControl::ReleaseSchedule(SchedName, SchedDate);
}

// Lets a schedule go once no cell or sub half lists it, since several cells can show the same one.
// Callers must remove their own entry first. A schedule this control no longer holds is left
// alone.
void TKxTFCustomGlance::SafeReleaseSchedule(TKxTFSched* Sched) {
  if (!Sched || (FCells && FCells->IsSchedUsed(Sched))) return;
  if (!FindSchedule(Sched->SchedName(), Sched->SchedDate())) return;
  ReleaseSchedule(Sched->SchedName(), Sched->SchedDate());
}

void TKxTFCustomGlance::RelSchedNotification(TKxTFSched* Schedule) {
  // The manager let the schedule go (it leaves us, or is being freed):
  // no cell may keep pointing at it.
  if (FCells)
    for (Integer I = 0; I < FCells->Count(); ++I) {
      TKxTFGlanceCell* C = FCells->Items(I);
      // Visits both halves; the second is null for an unsplit cell.
      for (TKxTFGlanceCell* H : {C, C->IsSplit() ? C->GetSubCell() : nullptr}) {
        if (!H) continue;
        const Integer K = H->IndexOfSchedObj(Schedule);
        // The entry is removed without SafeReleaseSchedule, because the manager is already letting
        // the schedule go. One deletion per half is enough, as a half lists an ID once.
        if (K >= 0) H->FSchedules.Delete(K);
      }
    }
  // An appointment no cell lists any more is not kept selected: its manager
  // may be about to free it (a manager that is freed tells no view).
  if (FSelAppt && !CellOfAppt(FSelAppt)) SetSelAppt(nullptr);
  // The base class is called after the lists and the selection have let go of the schedule.
  TKxTFControl::RelSchedNotification(Schedule);
  Invalidate();
}

// Returns the half that lists the appointment, or null. RelSchedNotification depends on this after
// it has pruned the lists, to find out whether the selected appointment is still shown.
TKxTFGlanceCell* TKxTFCustomGlance::CellOfAppt(TKxTFAppt* Appt) const {
  if (!FCells) return nullptr;
  for (Integer I = 0; I < FCells->Count(); ++I) {
    TKxTFGlanceCell* C = FCells->Items(I);
    if (ScheduleHolding(C, Appt)) return C;
    if (C->IsSplit() && ScheduleHolding(C->GetSubCell(), Appt)) return C->GetSubCell();
  }
  return nullptr;
}

void TKxTFCustomGlance::SchedNamesChange(TObject*) {
  // In the form designer a change of names fetches nothing, and during construction the cells are
  // not ready for it.
  if (Designing() || FCreating) return;
  if (FCells) FCells->CheckConnections();
  Invalidate();
}

void TKxTFCustomGlance::Notify(TObject* Sender, TKxTFServNotifyCode Code) {
  // The base class handles the notice first, so the viewer refreshes from the state after it.
  TKxTFControl::Notify(Sender, Code);
  if (FViewer) FViewer->Refresh();
}

void TKxTFCustomGlance::GlanceTitleChange(TObject*) {
  // The title's height moves the top of all cells, so the viewer is realigned and not just
  // repainted.
  RealignViewer();
  Invalidate();
}

void TKxTFCustomGlance::ImageListChange(TObject*) { Invalidate(); }

TKxTFGlance::TKxTFGlance(TComponent* AOwner) : TKxTFCustomGlance(AOwner) {
  // Set after the base constructor, which starts with false. From here on, dates may be assigned
  // to cells and cells split at any time, not just during a configuration.
  FAllowCustomDates = true;
}

}  // namespace kx
