// The grid header control.
#include "KxcGridHeaderControl.h"

#include <algorithm>

#include "db/DBGrids.h"

namespace kx {

// Fits the columns of an attached grid to the widths of the header's sections. ResizeColumns does
// the work; it runs after a section or the header is resized and after the join list or the
// equal-size flag is set, while attaching a grid does not start it. It first turns each join line
// into a span number kept in that line's object slot, where SpanOf reads it back. Then it walks
// sections and grid columns side by side, giving each section the next columns in turn.
TKxcGridHeaderControl::TKxcGridHeaderControl(TComponent* AOwner)
    : THeaderControl(AOwner), FJoinColumns(std::make_unique<TStringList>()) {}

// A grid that outlives the header must not go on notifying it.
TKxcGridHeaderControl::~TKxcGridHeaderControl() {
  if (FGrid) FGrid->RemoveFreeNotification(this);
}

// The grid is not owned. The free notification moves along with the pointer, so that Notification
// can clear it when the grid goes first.
void TKxcGridHeaderControl::SetGrid(TCustomGrid* V) {
  if (V == FGrid) return;
  if (FGrid) FGrid->RemoveFreeNotification(this);
  FGrid = V;
  if (FGrid) FGrid->FreeNotification(this);
}

void TKxcGridHeaderControl::SetJoinColumns(TStrings* V) {
  FJoinColumns->Assign(V);
  ResizeColumns();
}

void TKxcGridHeaderControl::SetEqualSize(bool V) {
  if (V == FEqualSize) return;
  FEqualSize = V;
  ResizeColumns();
}

void TKxcGridHeaderControl::Loaded() { THeaderControl::Loaded(); }

void TKxcGridHeaderControl::Notification(TComponent* AComponent, TOperation Operation) {
  THeaderControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FGrid) FGrid = nullptr;
}

void TKxcGridHeaderControl::Resize() {
  THeaderControl::Resize();
  if (FGrid) ResizeColumns();
}

void TKxcGridHeaderControl::SectionResize(THeaderSection* Section) {
  THeaderControl::SectionResize(Section);
  ResizeColumns();
}

// The object slot holds the number itself, not a pointer to an object, so it must not be
// dereferenced. An index outside the list counts as a span of 1.
Integer TKxcGridHeaderControl::SpanOf(Integer Index) const {
  if (Index < 0 || Index >= FJoinColumns->Count()) return 1;
  return Integer(reinterpret_cast<NativeInt>(FJoinColumns->GetObject(Index)));
}

void TKxcGridHeaderControl::ResizeColumns() {
  // FResizing turns away a nested call while the column widths are being set.
  if (!FGrid || FResizing || ComponentState().Contains(csLoading)) return;
  FResizing = true;
  try {
    THeaderSections* Sections = GetSections();
    const Integer NS = Sections->Count();
    const Integer N = std::max(FJoinColumns->Count(), NS);
    for (Integer I = 0; I < N; ++I) {
      // Sections without a line get "1" added to the list itself, so JoinColumns grows to at least
      // the section count.
      if (I >= FJoinColumns->Count()) FJoinColumns->Add("1");
      Integer Span = 1;
      // "3" gives 3, while "x", "0" and "-2" all give 1, so the walk below moves on with each
      // section.
      if (!TryStrToInt(Trim(FJoinColumns->Get(I)), Span) || Span < 1) Span = 1;
      FJoinColumns->PutObject(I, reinterpret_cast<TObject*>(NativeInt(Span)));
    }
    auto* DB = dynamic_cast<TCustomDBGrid*>(FGrid);
    const bool Indicator = DB && DB->Options().Contains(dgIndicator);
    // Column 0 of a database grid with an indicator belongs to no section.
    const Integer Start = Indicator ? 1 : 0;
    const Integer ColCount = FGrid->ColCount();
    const Integer Line = FGrid->GetGridLineWidth();
    Integer Cur = Start;
    for (Integer S = 0; S < NS && Cur < ColCount; ++S) {
      const Integer Span = SpanOf(S);
      const Integer B = std::min(Span, ColCount - Cur);
      Int64 Sum = 0;
      for (Integer I = Cur; I < Cur + B; ++I) Sum += FGrid->ColWidths(I);
      // Columns that are all zero wide have no proportions to divide by and stay as they are.
      if (Sum != 0) {
        const double SW = Sections->Items(S)->GetWidth();
        for (Integer I = Cur; I < Cur + B; ++I) {
          // For a section of 200 over columns of 25 and 75 with a grid line of 1, equal sizing
          // gives 99 and 99, proportional sizing 49 and 149.
          const Integer W = FEqualSize ? Integer(SW / B) - Line : Integer(double(FGrid->ColWidths(I)) / double(Sum) * SW) - Line;
          FGrid->SetColWidths(I, std::max<Integer>(W, 0));
        }
      }
      // A span reaching past the last column ends the walk (and a huge one
      // does not overflow the column count).
      Cur = Span >= ColCount - Cur ? ColCount : Cur + Span;
    }
    if (FGrid->GetBorderStyle() != bsNone && Start < ColCount) {
      FGrid->SetColWidths(Start, std::max<Integer>(FGrid->ColWidths(Start) - 3, 0));
      if (Indicator && ColCount > 1) FGrid->SetColWidths(1, std::max<Integer>(FGrid->ColWidths(1) - 12, 0));
    }
  } catch (...) {
    // Left set, the flag would make each later call return at once.
    FResizing = false;
    throw;
  }
  FResizing = false;
}

VCL_CLASS_EX(TKxcGridHeaderControl, THeaderControl, &DefaultFactory<TKxcGridHeaderControl>, {
  using C = TKxcGridHeaderControl;
  Published<C>(Rec)
      .Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill)
      .Stored(false)
      .Prop("Grid", &C::GetGrid, &C::SetGrid)
      .Prop("JoinColumns", &C::GetJoinColumns, &C::SetJoinColumns)
      .Prop("EqualSize", &C::GetEqualSize, &C::SetEqualSize)
      .Default(true);
})

}  // namespace kx
