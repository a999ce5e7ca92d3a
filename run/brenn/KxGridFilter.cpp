// The string grid's row filter.
#include "KxGridFilter.h"

#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

// Turns a filter expression into conditions and collapses the grid's data rows that fail one.
// Filter runs ParseFilter, which looks each column name up in row 0 and picks a comparison
// function for each operator, and then ApplyFilter, which tests the cells. The conditions stay
// stored until the next parse. ApplyFilter never restores a height, so filters applied one after
// another narrow the view until ShowRows is called.
VCL_CLASS_EX(TKxGridFilter, TComponent, &DefaultFactory<TKxGridFilter>, {
  using C = TKxGridFilter;
  Published<C>(Rec).Prop("Grid", &C::GetGrid, &C::SetGrid);
})

namespace {

// Only A to Z are lowered: other bytes (UTF-8 sequences among them) stay.
String GridFilterLower(const String& S) {
  String R = S;
  for (char& Ch : R)
    if (Ch >= 'A' && Ch <= 'Z') Ch = char(Ch - 'A' + 'a');
  return R;
}

// Character codes compare as unsigned bytes, which orders UTF-8 text by
// code point.
bool GridFilterEq(const String& C, const String& V) { return C == V; }
bool GridFilterNe(const String& C, const String& V) { return C != V; }
bool GridFilterGt(const String& C, const String& V) { return C.compare(V) > 0; }
bool GridFilterLt(const String& C, const String& V) { return C.compare(V) < 0; }
bool GridFilterLike(const String& C, const String& V) {
  return GridFilterLower(C).find(GridFilterLower(V)) != String::npos;
}

}  // namespace

TKxGridFilter::TKxGridFilter(TComponent* AOwner) : TComponent(AOwner) {}

// Unregisters from the grid, which may outlive the filter and would otherwise notify a dead
// object.
TKxGridFilter::~TKxGridFilter() {
  if (FGrid) FGrid->RemoveFreeNotification(this);
}

void TKxGridFilter::SetGrid(TStringGrid* Value) {
  if (Value == FGrid) return;
  if (FGrid) FGrid->RemoveFreeNotification(this);
  FGrid = Value;
  if (FGrid) FGrid->FreeNotification(this);
}

void TKxGridFilter::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A freed grid clears the pointer, so later calls find null and do nothing.
  if (Operation == opRemove && AComponent && AComponent == FGrid) FGrid = nullptr;
}

void TKxGridFilter::Filter(const String& Value) {
  if (FGrid && ParseFilter(Value)) ApplyFilter();
}

bool TKxGridFilter::ParseFilter(const String& Value) {
  FConditions.clear();
  String S = Trim(Value);
  if (S.empty()) return false;
  bool Result = false;
  // Each pass cuts one condition off the front. With [Name] = "Bob" and [Age] > "5", the first
  // pass leaves and [Age] > "5", and the next search for "[" steps over the word.
  while (!S.empty()) {
    size_t P = S.find('[');
    if (P == String::npos) return false;
    S = S.substr(P + 1);
    P = S.find(']');
    if (P == String::npos) return false;
    const String Name = S.substr(0, P);
    S = Trim(S.substr(P + 1));
    if (Name.empty() || !FGrid) return false;
    Integer Column = -1;
    // Column 0 is not searched. The match is case-sensitive, and the leftmost of equal names wins.
    for (Integer C = 1; C < FGrid->ColCount() && Column < 0; ++C)
      if (FGrid->Cells(C, 0) == Name) Column = C;
    if (Column < 0) return false;
    P = S.find('"');
    if (P == String::npos) return false;
    const String Op = GridFilterLower(Trim(S.substr(0, P)));
    // The value runs to the next quote, so it cannot contain one itself.
    const size_t Q = S.find('"', P + 1);
    if (Q == String::npos) return false;
    const String V = S.substr(P + 1, Q - P - 1);
    S = Trim(S.substr(Q + 1));
    TCompare Compare = Op == "="      ? GridFilterEq
                       : Op == "<>"   ? GridFilterNe
                       : Op == ">"    ? GridFilterGt
                       : Op == "<"    ? GridFilterLt
                       : Op == "like" ? GridFilterLike
                                      : nullptr;
    if (!Compare) return false;
    FConditions.push_back({Compare, Column, V});
    Result = true;
  }
  return Result;
}

void TKxGridFilter::ApplyFilter() {
  if (!FGrid || FConditions.empty()) return;
  for (Integer R = 1; R < FGrid->RowCount(); ++R)
    for (const TGridFieldFilter& F : FConditions)
      if (!F.Compare(FGrid->Cells(F.Column, R), F.Value)) {
        FGrid->SetRowHeights(R, 0);
        // One failed condition settles the row.
        break;
      }
}

void TKxGridFilter::ShowRows() {
  if (!FGrid) return;
  for (Integer R = 0; R < FGrid->RowCount(); ++R) FGrid->SetRowHeights(R, FGrid->GetDefaultRowHeight());
}

}  // namespace kx
