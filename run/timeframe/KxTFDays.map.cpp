// The day view's columns, its column templates and the appointment map of a
// column.
#include "KxTFDays.h"

#include <bit>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "SysUtils.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxTFApptMap
// ---------------------------------------------------------------------------
Integer TKxTFApptMap::RowCount() const {
  TKxTFDaysCols* C = FCol->ColCollection();
  return C ? C->GridRowCount() : 0;
}

// FIndex is left with no slots at all, so PlaceOf and Remove test FIndex.empty() before they
// probe: SlotOf's mask, size minus one, would wrap round on an empty table. The next Index call
// makes 16 slots again.
void TKxTFApptMap::Clear() {
  FRows.clear();
  FAppts.clear();
  FPlaces.clear();
  FIndex.clear();
  FIndexed = 0;
  FNextHandle = 0;
}

// Linear probing in an open-addressed table: returns the slot that holds Appt, or else the first
// empty slot where it would go. The mask needs the size to be a power of two, which Index and
// Refresh keep to (16, doubled as needed). The search ends only because Index keeps at least half
// of the slots empty. The table must not be empty here.
size_t TKxTFApptMap::SlotOf(const TKxTFAppt* Appt) const {
  const size_t Mask = FIndex.size() - 1;
  size_t I = size_t((reinterpret_cast<uintptr_t>(Appt) >> 4) * 0x9E3779B97F4A7C15ull) & Mask;
  while (FIndex[I].first && FIndex[I].first != Appt) I = (I + 1) & Mask;
  return I;
}

// Handle is the 0-based position in FAppts and FPlaces, unlike the row cells, which store it plus
// one. An appointment already in the table gets its handle replaced; one that was removed gets its
// old slot back.
void TKxTFApptMap::Index(const TKxTFAppt* Appt, size_t Handle) {
  // Keeps the table at most half full: 16 slots take 8 keys, and the ninth, (8 + 1) * 2 = 18 > 16,
  // makes it 32. FIndexed counts removed keys too, since they still occupy slots; they are dropped
  // only when the table is made again.
  if ((FIndexed + 1) * 2 > FIndex.size()) {
    // Made again from the placed appointments, twice as large.
    std::vector<std::pair<const TKxTFAppt*, size_t>> Old;
    Old.swap(FIndex);
    FIndex.assign(std::max<size_t>(16, Old.size() * 2), {nullptr, NoHandle});
    FIndexed = 0;
    for (auto& E : Old)
      if (E.first && E.second != NoHandle) {
        FIndex[SlotOf(E.first)] = E;
        ++FIndexed;
      }
  }
  const size_t I = SlotOf(Appt);
  if (!FIndex[I].first) ++FIndexed;
  FIndex[I] = {Appt, Handle};
}

// Works 64 map columns at a time: the Used words of the rows are ORed together and the lowest zero
// bit is the answer. With columns 1 and 2 taken on one row and 1 on another, Taken is binary 111,
// which has three trailing ones, so column 3 is returned. A row without word W uses none of those
// columns, so the loop ends at the latest one word past the longest row. FRows must already reach
// EndRow.
Integer TKxTFApptMap::FirstFreeMapCol(Integer StartRow, Integer EndRow) const {
  for (size_t W = 0;; ++W) {
    UInt64 Taken = W == 0 ? 1 : 0;  // bit 0 stands for map column 0, never used
    for (Integer R = StartRow; R <= EndRow; ++R) {
      const auto& Bits = FRows[size_t(R)].Used;
      if (W < Bits.size()) Taken |= Bits[W];
    }
    if (Taken != ~UInt64(0)) return Integer(W * 64 + size_t(std::countr_one(Taken)));
  }
}

TKxTFAppt* TKxTFApptMap::GetLocation(Integer Row, Integer MapCol) const {
  if (Row < 0 || MapCol < 1 || size_t(Row) >= FRows.size()) return nullptr;
  const auto& Cells = FRows[size_t(Row)].Cells;
  if (size_t(MapCol) >= Cells.size()) return nullptr;
  // Cells hold the position in FAppts plus one, so that 0, the value resize fills in, can mean an
  // empty cell.
  const Integer H = Cells[size_t(MapCol)];
  return H > 0 ? FAppts[size_t(H - 1)] : nullptr;
}

// The width of the overlap group the row belongs to, as last set by ProcessMapGroup. Add and
// Remove leave it alone, so it lags behind them until UpdateMapGroups runs.
Integer TKxTFApptMap::ColCount(Integer Row) const {
  return Row >= 0 && size_t(Row) < FRows.size() ? FRows[size_t(Row)].Group : 0;
}

// The result points into FPlaces and is good only until the next placement, Refresh or Clear.
const TKxTFApptMap::TPlace* TKxTFApptMap::PlaceOf(const TKxTFAppt* Appt) const {
  if (!Appt || FIndex.empty()) return nullptr;
  // Callers that ask in the order of placement are answered without hashing: the handle after the
  // last one found is tried first. Remove sets its FAppts entry to null, so a removed appointment
  // cannot match here.
  size_t H = FNextHandle;
  if (H >= FAppts.size() || FAppts[H] != Appt) {
    const auto& E = FIndex[SlotOf(Appt)];
    if (!E.first || E.second == NoHandle) return nullptr;
    H = E.second;
  }
  FNextHandle = H + 1;
  return &FPlaces[H];
}

// Only places the appointment; the group widths stay as they were until UpdateMapGroups is called.
void TKxTFApptMap::Add(TKxTFAppt* Appt) {
  Integer StartRow, EndRow;
  FCol->CalcStartEndRows(Appt, StartRow, EndRow);
  Place(Appt, StartRow, EndRow, RowCount());
}

void TKxTFApptMap::Place(TKxTFAppt* Appt, Integer StartRow, Integer EndRow, Integer Rows) {
  // Cut to the grid's rows: -3 to 50 with 48 rows becomes 0 to 47. A range wholly outside, or the
  // -1, -1 given for a column without a view, ends before it starts and is not placed, so PlaceOf
  // returns null for that appointment.
  StartRow = std::max(StartRow, 0);
  EndRow = std::min(EndRow, Rows - 1);
  if (EndRow < StartRow) return;
  if (FRows.size() < size_t(EndRow + 1)) FRows.resize(size_t(EndRow + 1));
  // First fit: the lowest map column free on every row of the range.
  const Integer C = FirstFreeMapCol(StartRow, EndRow);
  FAppts.push_back(Appt);
  FPlaces.push_back({StartRow, EndRow, C});
  // Must follow both push_back calls: the handle passed is the position the appointment has just
  // taken in FAppts and FPlaces.
  Index(Appt, FAppts.size() - 1);
  const Integer Handle = Integer(FAppts.size());
  const size_t Word = size_t(C) / 64;
  for (Integer R = StartRow; R <= EndRow; ++R) {
    TRow& Row = FRows[size_t(R)];
    if (Row.Cells.size() <= size_t(C)) Row.Cells.resize(size_t(C) + 1);
    Row.Cells[size_t(C)] = Handle;
    ++Row.Count;
    if (Row.Used.size() <= Word) Row.Used.resize(Word + 1);
    // Cells and Used describe the same occupancy and have to change together, as FirstFreeMapCol
    // reads only the bits. Map column 70 is bit 6 of word 1.
    Row.Used[Word] |= UInt64(1) << (C % 64);
  }
}

void TKxTFApptMap::Remove(TKxTFAppt* Appt) {
  if (!Appt || FIndex.empty()) return;
  auto& E = FIndex[SlotOf(Appt)];
  if (!E.first || E.second == NoHandle) return;
  const size_t H = E.second;
  // The key stays in the slot and only its handle goes. Emptying the slot would cut the probe
  // chain, and SlotOf could no longer reach keys stored beyond it.
  E.second = NoHandle;
  const TPlace P = FPlaces[H];
  const size_t Word = size_t(P.MapCol) / 64;
  for (Integer R = P.StartRow; R <= P.EndRow; ++R) {
    TRow& Row = FRows[size_t(R)];
    Row.Cells[size_t(P.MapCol)] = 0;
    --Row.Count;
    Row.Used[Word] &= ~(UInt64(1) << (P.MapCol % 64));
  }
  // The entry is set to null rather than erased, since erasing would shift the handles of later
  // appointments that cells and the index still hold.
  FAppts[H] = nullptr;
}

// Trailing cells can be 0 after Remove, so the array length alone does not give the last used
// column. An empty row gives 0.
Integer TKxTFApptMap::LastMapCol(Integer Row) const {
  if (Count(Row) == 0) return 0;
  const auto& Cells = FRows[size_t(Row)].Cells;
  size_t C = Cells.size() - 1;
  while (C > 0 && Cells[C] == 0) --C;
  return Integer(C);
}

// Gives the rows of one overlap group the same width, the highest map column used on any of them:
// rows whose last columns are 1, 3 and 2 all get 3.
void TKxTFApptMap::ProcessMapGroup(Integer StartRow, Integer EndRow) {
  if (EndRow < StartRow || StartRow < 0) return;
  if (FRows.size() < size_t(EndRow + 1)) FRows.resize(size_t(EndRow + 1));
  Integer M = 0;
  for (Integer R = StartRow; R <= EndRow; ++R) M = std::max(M, LastMapCol(R));
  for (Integer R = StartRow; R <= EndRow; ++R) FRows[size_t(R)].Group = M;
}

// Splits the rows into groups linked by overlapping appointments. With A on rows 2 to 5 and B on 4
// to 8, the scan goes from row 2 to 5, finds B there, goes on to 8, and finds nothing reaching
// further: rows 2 to 8 are one group. Rows between the jumps need no look, because an appointment
// that starts there and runs past the jump's target is on the target row as well.
void TKxTFApptMap::UpdateMapGroups() {
  const Integer N = RowCount();
  if (N > 0 && FRows.size() < size_t(N)) FRows.resize(size_t(N));
  Integer GroupStart = 0, R = 0;
  while (R <= N - 1) {
    const Integer Cnt = Count(R);
    if (Cnt == 0) {
      // An empty row is a group of its own, with width 0.
      ProcessMapGroup(R, R);
      GroupStart = ++R;
      continue;
    }
    // Every appointment on the row, however many sub-columns the row uses;
    // its end row as placed (cut to the last row, which ends the scan as
    // its own end would).
    Integer GroupEnd = R;
    for (Integer H : FRows[size_t(R)].Cells)
      if (H != 0) GroupEnd = std::max(GroupEnd, FPlaces[size_t(H - 1)].EndRow);
    if (GroupEnd >= N - 1) {
      ProcessMapGroup(GroupStart, N - 1);
      return;
    }
    if (GroupEnd == R) {
      ProcessMapGroup(GroupStart, R);
      GroupStart = ++R;
    } else {
      R = GroupEnd;
    }
  }
}

void TKxTFApptMap::Refresh() {
  // The rows keep their arrays (emptied) for the new layout.
  TKxTFDaysCols* Cols = FCol->ColCollection();
  const Integer Rows = Cols ? Cols->GridRowCount() : 0;
  if (FRows.size() > size_t(std::max(Rows, 0))) FRows.resize(size_t(std::max(Rows, 0)));
  for (TRow& Row : FRows) {
    Row.Count = Row.Group = 0;
    Row.Cells.clear();
    Row.Used.clear();
  }
  FAppts.clear();
  FPlaces.clear();
  // The index is assigned anew below, so its count starts from zero as well; the hint for PlaceOf
  // would otherwise refer to the old order.
  FIndexed = 0;
  FNextHandle = 0;
  TKxTFSched* S = FCol->Schedule();
  const Integer N = S ? S->ApptCount() : 0;
  // The index made once, large enough for all of them.
  size_t Slots = 16;
  while (Slots < size_t(N) * 2 + 2) Slots *= 2;
  // Slots is a power of two of at least 2 * N + 2, so Index does not have to grow it during the
  // loop: 10 appointments need 22 and get 32.
  FIndex.assign(Slots, {nullptr, NoHandle});
  if (N > 0 && Cols) {
    FAppts.reserve(size_t(N));
    FPlaces.reserve(size_t(N));
    const TDateTime Date = FCol->GetSchedDate();
    for (Integer I = 0; I < N; ++I) {
      TKxTFAppt* A = S->GetAppt(I);
      Integer StartRow, EndRow;
      Cols->GridStartEndRows(A, Date, StartRow, EndRow);
      Place(A, StartRow, EndRow, Rows);
    }
  }
  // Comes last because the groups are worked out from the finished cells and places.
  UpdateMapGroups();
}

Integer TKxTFApptMap::LocateMapCol(TKxTFAppt* Appt, Integer Row) const {
  // Looked up by appointment, not by a scan of the row; as the scan did, the
  // answer is only a map column up to one past the row's count.
  const TPlace* P = PlaceOf(Appt);
  // -2 stands for "not on this row". A map column can exceed the row's count when the appointment
  // was added after the groups were last worked out.
  if (!P || Row < P->StartRow || Row > P->EndRow || P->MapCol > ColCount(Row) + 1) return -2;
  return P->MapCol;
}

// Lists by first row, then by map column. An appointment has a cell on each row it covers, so
// Listed keeps it from being added again further down. Cells beyond the row's Group are passed
// over: an appointment placed past that width since the last UpdateMapGroups is not listed by that
// row.
void TKxTFApptMap::GetAppts(Integer StartRow, Integer EndRow, TStrings* List) const {
  List->Clear();
  std::unordered_set<TKxTFAppt*> Listed;
  for (Integer R = std::max(StartRow, 0); R <= EndRow && size_t(R) < FRows.size(); ++R) {
    const TRow& Row = FRows[size_t(R)];
    Integer Seen = 0;
    // Seen ends the row early once its Count of occupied cells has been met.
    for (size_t C = 1; C < Row.Cells.size() && Integer(C) <= Row.Group && Seen < Row.Count; ++C) {
      if (Row.Cells[C] == 0) continue;
      ++Seen;
      TKxTFAppt* A = FAppts[size_t(Row.Cells[C] - 1)];
      if (!Listed.insert(A).second) continue;
      List->AddObject(A->ID(), A);
    }
  }
}

bool TKxTFApptMap::HasAppt(TKxTFAppt* Appt) const {
  const TPlace* P = PlaceOf(Appt);
  if (!P) return false;
  Integer S, E;
  FCol->CalcStartEndRows(Appt, S, E);
  // Placed on some row from the first to its (present) end row.
  return P->StartRow <= std::min(E, RowCount() - 1);
}

void TKxTFApptMap::Dump(const String& FileName) const {
  // Written as the sparse matrix of counts and handles lists it.
  TKxTFSparseMatrix Matrix;
  for (size_t R = 0; R < FRows.size(); ++R) {
    const TRow& Row = FRows[R];
    // Matrix column -1 takes the row's count and column 0 its group width; the map columns keep
    // their own numbers from 1 up and show handles, with 0 for an empty cell.
    Matrix.SetData(Integer(R), -1, Row.Count);
    Matrix.SetData(Integer(R), 0, Row.Group);
    for (size_t C = 1; C < Row.Cells.size(); ++C) Matrix.SetData(Integer(R), Integer(C), Row.Cells[C]);
  }
  TStringList L;
  Matrix.Dump(&L);
  L.SaveToFile(FileName);
}

// ---------------------------------------------------------------------------
// TKxTFDaysCol
// ---------------------------------------------------------------------------
TKxTFDaysCol::TKxTFDaysCol(TCollection* Collection)
    : TCollectionItem(Collection), FMap(std::make_unique<TKxTFApptMap>(this)) {}

// The schedule has to be given back here, while the map still exists and before the base
// destructor runs: Disconnect uses both the map and the collection that leads to the view.
TKxTFDaysCol::~TKxTFDaysCol() { Disconnect(); }

TKxTFDaysCols* TKxTFDaysCol::ColCollection() const {
  return dynamic_cast<TKxTFDaysCols*>(GetCollection());
}

TKxTFDays* TKxTFDaysCol::View() const {
  TKxTFDaysCols* C = ColCollection();
  return C ? C->View() : nullptr;
}

namespace {

// Whether a column outlives a handler: OnUpdateColTitles is handed the
// column and may free it, or the view with all its columns.
struct TColWatch {
  // Takes the ID and the collection up front, because the column itself may not be read once a
  // handler has run.
  explicit TColWatch(TKxTFDaysCol* C) : Col(C), ID(C->GetID()), Cols(C->ColCollection()) {
    if (TKxTFDays* V = C->View()) View.emplace(V->HintWindow()->Watches());
  }
  // The view is asked first: if it has gone, its collection has gone with it and must not be
  // searched. Otherwise the ID is looked up and only the pointers are compared, so a freed Col is
  // not dereferenced.
  bool Gone() const { return (View && View->Gone) || (Cols && Cols->FindItemID(ID) != Col); }
  TKxTFDaysCol* Col;
  Integer ID;
  TKxTFDaysCols* Cols;
  std::optional<TKxTFWatch> View;
};

}  // namespace

// Common end of the schedule setters, called after Disconnect and the change of the fields.
// Connect and UpdateTitles can both run handlers that free the column, hence the test after each
// before a member is used again.
void TKxTFDaysCol::Reconnected() {
  TColWatch W(this);
  Connect();
  if (W.Gone()) return;
  UpdateTitles();
  if (W.Gone()) return;
  CheckTemplate();
}

void TKxTFDaysCol::SetSchedDate(TDateTime Value) {
  if (Value == FSchedDate) return;
  // Disconnecting comes first, since Connect does nothing for a column that still has a schedule.
  Disconnect();
  FSchedDate = Value;
  FDateUnset = false;
  Reconnected();
}

void TKxTFDaysCol::SetSchedName(const String& Value) {
  if (Value == FSchedName) return;
  Disconnect();
  FSchedName = Value;
  Reconnected();
}

// Sets both values with a single reconnect, where SetSchedName followed by SetSchedDate would load
// a schedule for the pair in between. Unlike them it has no test for equal values, so it
// reconnects even when nothing differs.
void TKxTFDaysCol::SetSchedule(const String& SchedName, TDateTime SchedDate) {
  Disconnect();
  FSchedName = SchedName;
  FSchedDate = SchedDate;
  FDateUnset = false;
  Reconnected();
}

void TKxTFDaysCol::SetGroupTitle(const String& Value) {
  if (Value == FGroupTitle) return;
  FGroupTitle = Value;
  if (TKxTFDays* V = View()) V->Invalidate();
}

void TKxTFDaysCol::SetTitle(const String& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  if (TKxTFDays* V = View()) V->Invalidate();
}

void TKxTFDaysCol::SetWidth(Integer Value) {
  TKxTFDays* V = View();
  // At least 5, then no wider than the view's data area, but at least 1: with a data width of 3
  // the result is 3, and with 0 it is 1.
  Value = std::max(Value, 5);
  if (V) Value = std::max(std::min(Value, V->GetDataWidth()), 1);
  if (Value == FWidth) return;
  FWidth = Value;
  // While loading, or without a view, the width is just stored.
  if (!V || V->Loading()) return;
  // With auto-sizing, a changed width makes the columns share the space again, except while Update
  // is adding a column, which sizes them itself, or when a horizontal scroll bar is shown.
  TKxTFDaysCols* Cols = ColCollection();
  if (!V->GetAutoSizeCols())
    V->CheckSBVis();
  else if (!Cols->Adding() && !V->VisibleScrollBars().Contains(vsbHorz))
    Cols->ResizeCols();
  V->CheckSBParams();
  V->Invalidate();
}

// Loads the schedule only when the column has a name and a date and the view has a manager and is
// neither designing nor loading. In the other cases just the titles are brought up to date.
void TKxTFDaysCol::Connect() {
  TKxTFDays* V = View();
  if (V && !Connected() && !V->Designing() && !FDateUnset && !FSchedName.empty() &&
      V->GetScheduleManager() && !V->Loading()) {
    // Loading the schedule runs the manager's and the views' handlers, which
    // may free this column: the schedule then goes back at once.
    TColWatch W(this);
    // Copies, because the schedule may have to be released by name and date after the column, and
    // its fields with it, has gone.
    const String Name = FSchedName;
    const TDateTime Date = FSchedDate;
    TKxTFSched* S = V->RetrieveSchedule(Name, Date);
    if (W.Gone()) {
      if (S && !(W.View && W.View->Gone) && V->GetScheduleManager()) V->ReleaseColumnSchedule(Name, Date);
      return;
    }
    // Has to be set before the map is refreshed, as Refresh reads the appointments through the
    // column's schedule.
    FSchedule = S;
    FMap->Refresh();
    V->Invalidate();
  }
  UpdateTitles();
}

// Releasing the schedule can lead back here; FDisconnecting makes the nested call return at once.
void TKxTFDaysCol::Disconnect() {
  if (FDisconnecting) return;
  FDisconnecting = true;
  struct TReset {
    bool& F;
    ~TReset() { F = false; }
  } Reset{FDisconnecting};
  TKxTFDays* V = View();
  if (!Connected() || !V) return;
  // Name and date are read from the schedule itself, before the pointer is dropped, so they match
  // what was retrieved whatever the column's own fields say.
  String Name = FSchedule->SchedName();
  TDateTime Date = FSchedule->SchedDate();
  // The column lets go of the schedule and of the appointment pointers in its map before the
  // release, so that code run by the release finds it already disconnected.
  FSchedule = nullptr;
  FMap->Clear();
  // Without a manager there is nobody to tell, but the column keeps nothing.
  if (!V->GetScheduleManager()) return;
  V->ReleaseColumnSchedule(Name, Date);
  V->Invalidate();
}

// Builds the group and title texts from the name and date according to the view's grouping, then
// passes them to OnUpdateColTitles before storing them. The schedule's display name, if it has
// one, replaces the plain name; a column without a date gets an empty date text.
void TKxTFDaysCol::UpdateTitles() {
  TKxTFDays* V = View();
  if (!V) return;
  String DateText = FDateUnset ? String() : FormatDateTime(V->GetDateFormat(), FSchedDate);
  String NameText = FSchedName;
  if (FSchedule && !FSchedule->GetSchedDisplayName().empty())
    NameText = FSchedule->GetSchedDisplayName();
  String Group, Title;
  switch (V->GetGrouping()) {
    case grNone: Title = NameText + " - " + DateText; break;
    case grDate: Group = DateText; Title = NameText; break;
    case grResource: Group = NameText; Title = DateText; break;
    case grCustom: Group = FGroupTitle; Title = NameText + " - " + DateText; break;
  }
  if (V->OnUpdateColTitles) {
    TColWatch W(this);
    V->OnUpdateColTitles(V, this, Group, Title);
    if (W.Gone()) return;  // the handler freed this column (or the view)
  }
  SetGroupTitle(Group);
  SetTitle(Title);
}

// A column changed from outside a template's own update no longer fits the template, so the
// template is switched off. Changes made within InGridUpdate leave it active.
void TKxTFDaysCol::CheckTemplate() {
  TKxTFDays* V = View();
  if (V && !V->GetTemplate()->GridUpdating()) V->GetTemplate()->SetActiveTemplate(agtNone);
}

String TKxTFDaysCol::GetDisplayName() const {
  return FSchedName + " [" + (FDateUnset ? String() : FormatDateTime("ddddd", FSchedDate)) + "]";
}

void TKxTFDaysCol::SetIndex(Integer Value) {
  TKxTFDays* V = View();
  // In a linear template a column's position gives its day, so moves are ignored.
  if (V && V->GetTemplate()->GetActiveTemplate() == agtLinear) return;
  TCollectionItem::SetIndex(Value);
}

// The title goes first and may not last: a new name or date reconnects the column, which works out
// the titles again. If the source has no date, this column keeps its own.
void TKxTFDaysCol::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysCol*>(Source);
  if (!S) return TCollectionItem::Assign(Source);
  SetTitle(S->FTitle);
  SetWidth(S->FWidth);
  SetSchedName(S->FSchedName);
  if (!S->FDateUnset) SetSchedDate(S->FSchedDate);
}

void TKxTFDaysCol::CalcStartEndRows(TKxTFAppt* Appt, Integer& StartRow, Integer& EndRow) const {
  TKxTFDaysCols* C = ColCollection();
  if (!C) {
    // An empty range: Place cuts it to rows 0 to -1 and leaves the appointment out.
    StartRow = EndRow = -1;
    return;
  }
  C->GridStartEndRows(Appt, FSchedDate, StartRow, EndRow);
}

// The order that the four methods below walk: by first row, then by map column. It is built anew
// on each call, so no position is kept between calls.
std::vector<TKxTFAppt*> TKxTFDaysCol::ListedAppts() const {
  TKxTFDays* V = View();
  TStringList L;
  if (V) FMap->GetAppts(0, V->RowCount() - 1, &L);
  std::vector<TKxTFAppt*> R;
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(static_cast<TKxTFAppt*>(L.GetObject(I)));
  return R;
}

TKxTFAppt* TKxTFDaysCol::GetFirstAppt() const {
  auto L = ListedAppts();
  return L.empty() ? nullptr : L.front();
}

TKxTFAppt* TKxTFDaysCol::GetLastAppt() const {
  auto L = ListedAppts();
  return L.empty() ? nullptr : L.back();
}

// With null or an appointment that is not listed, the walk starts at the first one; after the last
// one it returns null. GetPrevAppt mirrors this from the other end.
TKxTFAppt* TKxTFDaysCol::GetNextAppt(TKxTFAppt* Appt) const {
  auto L = ListedAppts();
  if (L.empty()) return nullptr;
  auto It = std::find(L.begin(), L.end(), Appt);
  if (!Appt || It == L.end()) return L.front();
  return ++It == L.end() ? nullptr : *It;
}

TKxTFAppt* TKxTFDaysCol::GetPrevAppt(TKxTFAppt* Appt) const {
  auto L = ListedAppts();
  if (L.empty()) return nullptr;
  auto It = std::find(L.begin(), L.end(), Appt);
  if (!Appt || It == L.end()) return L.back();
  return It == L.begin() ? nullptr : *--It;
}

void TKxTFDaysCol::DumpMap(const String& Folder) const {
  // An empty name would mean the root folder.
  if (Folder.empty() || !DirectoryExists(Folder))
    throw EKxTFDaysError(Format(RsEMapDumpNeedsAFolder, {Folder}));
  FMap->Dump(IncludeTrailingPathDelimiter(Folder) + "Map Dump (" + IntToStr(GetIndex()) + ").txt");
}

// ---------------------------------------------------------------------------
// TKxTFDaysCols
// ---------------------------------------------------------------------------
TKxTFDaysCols::TKxTFDaysCols(TKxTFDays* View)
    : TCollection(TKxTFDaysCol::StaticClass()), FView(View) {}

TPersistent* TKxTFDaysCols::GetOwner() const { return FView; }

Integer TKxTFDaysCols::GridRowCount() const { return FView ? FView->RowCount() : 0; }

void TKxTFDaysCols::GridStartEndRows(TKxTFAppt* Appt, TDateTime Date, Integer& StartRow,
                                     Integer& EndRow) const {
  if (!FView) {
    StartRow = EndRow = -1;
    return;
  }
  FView->CalcStartEndRows(Appt, Date, StartRow, EndRow);
}

void TKxTFDaysCols::EnsureCol(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EKxTFDaysError(RsEColumnIndexOutOfBounds);
}

// Shares the data width out evenly and hands the leftover pixels to the first columns: 500 over 3
// columns gives 167, 167 and 166. If the even share is below the minimum width, the columns keep
// their widths.
void TKxTFDaysCols::SizeCols() {
  if (FSizing || Count() == 0 || !FView) return;
  // SetWidth can itself ask for the columns to be resized; the flag stops that from starting a
  // second round inside this one.
  FSizing = true;
  struct TReset {
    bool& F;
    ~TReset() { F = false; }
  } Reset{FSizing};
  const Integer W = FView->GetDataWidth(), A = W / Count();
  if (A < FView->GetMinColWidth()) return;
  const Integer R = W - A * Count();
  for (Integer I = 0; I < Count(); ++I) Items(I)->SetWidth(I < R ? A + 1 : A);
}

// SetWidth still caps the value at the data width, so in a very narrow view columns can stay below
// the minimum.
void TKxTFDaysCols::EnsureMinColWidth() {
  if (!FView) return;
  for (TCollectionItem* I : *this) {
    auto* C = static_cast<TKxTFDaysCol*>(I);
    if (C->GetWidth() < FView->GetMinColWidth()) C->SetWidth(FView->GetMinColWidth());
  }
}

void TKxTFDaysCols::EnsureMaxColWidth() {
  if (!FView || !FView->GetOptions().Contains(agoEnforceMaxColWidth)) return;
  const Integer W = FView->GetDataWidth();
  for (TCollectionItem* I : *this) {
    auto* C = static_cast<TKxTFDaysCol*>(I);
    if (C->GetWidth() > W) C->SetWidth(W);
  }
}

// The focus follows the column, not the position: with the focus on column 2, moving 2 to 0 makes
// the focused index 0. The column is found again by its ID, as indexes change with the move.
void TKxTFDaysCols::MoveCol(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  EnsureCol(CurIndex);
  EnsureCol(NewIndex);
  Integer FocusID = -1;
  if (FView && FView->FFocusedCol >= 0) FocusID = Items(FView->FFocusedCol)->GetID();
  Items(CurIndex)->SetIndex(NewIndex);  // a linear template keeps its order
  if (FocusID >= 0)
    if (TCollectionItem* F = FindItemID(FocusID)) FView->FFocusedCol = F->GetIndex();
  if (FView && FView->GetTemplate()->GetActiveTemplate() == agtComparative) {
    // Moving the name raises CompNamesMoved, which would call MoveCol again; it holds back while
    // the collection is marked as updating.
    FUpdating = true;
    struct TReset {
      bool& F;
      ~TReset() { F = false; }
    } Reset{FUpdating};
    FView->GetTemplate()->GetCompNames()->Move(CurIndex, NewIndex);
  }
  if (FView) FView->Invalidate();
}

void TKxTFDaysCols::UpdateTitles() {
  // A title handler may free columns (or the view): the columns there were
  // are looked up again one by one.
  std::vector<Integer> IDs;
  for (TCollectionItem* I : *this) IDs.push_back(I->GetID());
  std::optional<TKxTFWatch> Alive;
  if (FView) Alive.emplace(FView->HintWindow()->Watches());
  for (Integer ID : IDs) {
    // Tested before the lookup, because this collection goes together with the view.
    if (Alive && Alive->Gone) return;
    if (TCollectionItem* I = FindItemID(ID)) static_cast<TKxTFDaysCol*>(I)->UpdateTitles();
  }
}

// Compares the count with FLastCount to tell an added column from a removed one. If the count is
// the same, as after a move, only the selection is cleared and the view repainted.
void TKxTFDaysCols::Update(TCollectionItem*) {
  if (!FView || FView->Loading()) return;
  FUpdating = true;
  // Runs on every way out, exceptions included. FLastCount is stored only here, so it holds the
  // earlier count for the whole of the method.
  struct TEnd {
    TKxTFDaysCols* C;
    ~TEnd() {
      C->FUpdating = false;
      C->FLastCount = C->Count();
      C->FView->Invalidate();
    }
  } End{this};
  FView->ClearSelection();
  TKxTFDays* V = FView;
  if (Count() > FLastCount) {
    // Tells SetWidth not to resize the columns by itself while the new one gets its first width;
    // the sizing is decided below.
    FAdding = true;
    struct TReset {
      bool& F;
      ~TReset() { F = false; }
    } Reset{FAdding};
    if (FLastCount == 0) V->SetLeftCol(0);
    TKxTFDaysCol* Last = Items(Count() - 1);
    if (V->GetAutoSizeCols()) {
      // The new column starts at the minimum width so that the scroll bar check sees the least
      // space it needs. Only if no horizontal bar is shown before or after that check are the
      // columns spread evenly.
      Last->SetWidth(V->GetMinColWidth());
      if (!V->VisibleScrollBars().Contains(vsbHorz) && !V->CheckSBVis() &&
          !V->VisibleScrollBars().Contains(vsbHorz))
        SizeCols();
    } else {
      Last->SetWidth(V->GetDefColWidth());
    }
  } else if (Count() < FLastCount) {
    // Pulls the focus and the leftmost column back to the last one left. When no columns are left
    // both become -1.
    if (V->FFocusedCol >= Count()) V->FFocusedCol = Count() - 1;
    if (V->FLeftCol >= Count()) V->FLeftCol = Count() - 1;
    if (V->GetAutoSizeCols()) {
      if (V->VisibleScrollBars().Contains(vsbHorz)) {
        if (!V->CheckSBVis() && !V->VisibleScrollBars().Contains(vsbHorz)) SizeCols();
      } else {
        SizeCols();
      }
    } else {
      V->CheckSBVis();
    }
  }
}

// ---------------------------------------------------------------------------
// TKxTFDaysTemplate
// ---------------------------------------------------------------------------
TKxTFDaysTemplate::TKxTFDaysTemplate(TKxTFDays* View)
    : FCompDate(Date()),
      FCompNames(std::make_unique<TKxTFCompNamesList>()),
      FLinearEndDate(Date()),
      FLinearStartDate(Date()),
      FView(View) {
  // Changes made directly to the name list come back through these two handlers, so the columns
  // follow without going through SetCompNames.
  FCompNames->SetOnChange(TNotifyEvent::Bind<&TKxTFDaysTemplate::CompNamesChanged>(this));
  FCompNames->OnMove = TKxTFListMoveEvent::Bind<&TKxTFDaysTemplate::CompNamesMoved>(this);
}

TKxTFDaysTemplate::~TKxTFDaysTemplate() {
  // Taken off first so that the list cannot call into the template while it is being destroyed.
  FCompNames->SetOnChange(TNotifyEvent());
  FCompNames->OnMove = nullptr;
}

bool TKxTFDaysTemplate::Loading() const { return FView && FView->Loading(); }

// Runs Fn with the grid marked as updating, which keeps CheckTemplate from switching the template
// off while its own columns change. Returns false if the view was freed on the way; the caller
// must then return without touching the template or the columns.
template <class F>
bool TKxTFDaysTemplate::InGridUpdate(F Fn) {
  BeginGridUpdate();
  std::optional<TKxTFWatch> Alive;
  if (FView) Alive.emplace(FView->HintWindow()->Watches());
  {
    // Ends the update even if Fn throws, but not once the view has gone. The inner block makes
    // this happen before the result is taken, so a view freed during EndGridUpdate is reported
    // too.
    struct TEnd {
      TKxTFDaysTemplate* T;
      std::optional<TKxTFWatch>& Alive;
      ~TEnd() {
        if (!(Alive && Alive->Gone)) T->EndGridUpdate();
      }
    } End{this, Alive};
    Fn();
  }
  return !(Alive && Alive->Gone);
}

void TKxTFDaysTemplate::EndGridUpdate() {
  FGridUpdating = false;
  if (FView) FView->ProcessBatches();
}

// Makes the columns again from the active template: one per day from the start date for linear,
// one per name on the same date for comparative. Without a template the existing columns stay and
// only their titles are refreshed.
void TKxTFDaysTemplate::UpdateGrid() {
  if (!FView) return;
  TKxTFDaysCols* Cols = FView->GetCols();
  // Each new column runs handlers (loading, titles) that may free the view.
  bool Alive = true;
  if (FActiveTemplate == agtLinear) {
    Alive = InGridUpdate([&] {
      Cols->Clear();
      // A second watch inside the lambda, so that the loop stops as soon as the view goes; the
      // result of InGridUpdate comes only after it.
      TKxTFWatch W(FView->HintWindow()->Watches());
      for (Integer I = 0; !W.Gone && I < FLinearDayCount; ++I)
        Cols->Add()->SetSchedule(FLinearName, FLinearStartDate + I);
    });
  } else if (FActiveTemplate == agtComparative) {
    Alive = InGridUpdate([&] {
      Cols->Clear();
      TKxTFWatch W(FView->HintWindow()->Watches());
      for (Integer I = 0; !W.Gone && I < FCompNames->Count(); ++I)
        Cols->Add()->SetSchedule(FCompNames->Get(I), FCompDate);
    });
  }
  if (Alive) Cols->UpdateTitles();
}

void TKxTFDaysTemplate::SetActiveTemplate(TKxTFDaysTemplates Value) {
  if (Value == FActiveTemplate) return;
  // Set before UpdateGrid, which reads it to choose what to build.
  FActiveTemplate = Value;
  UpdateGrid();
}

// The result is not a veto: false means only that the handler freed the view, after which the
// caller may not touch this object. The handler may have put another date in NewDate.
bool TKxTFDaysTemplate::DoDateChangingEvent(TDateTime& NewDate) {
  if (!FView || !FView->OnDateChanging) return true;
  TKxTFWatch Alive(FView->HintWindow()->Watches());
  FView->OnDateChanging(FView, NewDate);
  return !Alive.Gone;
}

void TKxTFDaysTemplate::DoDateChangedEvent() {
  if (FView && FView->OnDateChanged) FView->OnDateChanged(FView);
}

namespace {

// Every column shows a day of the years 1 to 9999: the Count days from
// First must lie within them (false for NaN as well).
bool DaysInCalendar(TDateTime First, Integer Count) {
  static const double Min = EncodeDate(1, 1, 1), Max = EncodeDate(9999, 12, 31);
  const double D = std::floor(First);
  // The last day is reckoned in double, so a large Count cannot overflow an Integer. Starting on
  // 30 December 9999, 2 days fit and 3 do not; a Count below 1 is taken as 1.
  return D >= Min && D + std::max(Count, 1) - 1 <= Max;
}

void CheckDaysInCalendar(TDateTime First, Integer Count) {
  if (!DaysInCalendar(First, Count))
    throw EKxTFDaysError("The days shown would lie outside the years 1 to 9999");
}

}  // namespace

// The date setters refuse, before anything changes, a date whose columns
// would leave the calendar, whether the template is active or not; a date
// the OnDateChanging handler puts in its place is checked again.
void TKxTFDaysTemplate::SetCompDate(TDateTime Value) {
  // Only the day matters: a new time on the same day changes nothing and raises no event.
  if (std::trunc(Value) == std::trunc(FCompDate)) return;
  CheckDaysInCalendar(Value, 1);
  if (!DoDateChangingEvent(Value)) return;  // the handler freed the view
  CheckDaysInCalendar(Value, 1);
  FCompDate = Value;
  if (FActiveTemplate == agtComparative && FView &&
      !InGridUpdate([&] {
        TKxTFDaysCols* Cols = FView->GetCols();
        TKxTFWatch Alive(FView->HintWindow()->Watches());
        for (Integer I = 0; !Alive.Gone && I < Cols->Count(); ++I) Cols->Items(I)->SetSchedDate(FCompDate);
      }))
    return;
  DoDateChangedEvent();
}

void TKxTFDaysTemplate::SetLinearStartDate(TDateTime Value) {
  if (std::trunc(Value) == std::trunc(FLinearStartDate)) return;
  CheckDaysInCalendar(Value, FLinearDayCount);
  if (!DoDateChangingEvent(Value)) return;  // the handler freed the view
  CheckDaysInCalendar(Value, FLinearDayCount);
  FLinearStartDate = Value;
  // The day count is kept and the end moves along: a start of 100 with 5 days gives an end of 104.
  FLinearEndDate = FLinearDayCount + Value - 1;
  if (FActiveTemplate == agtLinear && FView &&
      !InGridUpdate([&] {
        TKxTFDaysCols* Cols = FView->GetCols();
        TKxTFWatch Alive(FView->HintWindow()->Watches());
        for (Integer I = 0; !Alive.Gone && I < Cols->Count(); ++I) Cols->Items(I)->SetSchedDate(Value + I);
      }))
    return;
  DoDateChangedEvent();
}

namespace {

// Each day of a linear template is a column that loads its schedule: a form
// file or a date far away must not make millions of them.
constexpr Integer MaxLinearDays = 3660;

[[noreturn]] void LinearDaysOutOfRange() {
  throw EKxTFDaysError(Format(RsELinearDayCountRange, {MaxLinearDays}));
}

}  // namespace

// Moves the end by changing the day count; the start stays. An end before the start is taken as
// the start, and with a start of 10 an end of 14 gives 5 days.
void TKxTFDaysTemplate::SetLinearEndDate(TDateTime Value) {
  if (std::trunc(Value) < std::trunc(FLinearStartDate)) Value = FLinearStartDate;
  if (std::trunc(Value) == std::trunc(FLinearEndDate)) return;
  const double Days = std::trunc(Value - FLinearStartDate + 1);
  // Written as a negated comparison so that NaN is refused too, and placed before the conversions
  // to Integer, which are undefined for values out of range.
  if (!Loading() && !(Days <= MaxLinearDays)) LinearDaysOutOfRange();
  // While loading, the end follows from the start and the count read with it.
  if (!Loading()) CheckDaysInCalendar(FLinearStartDate, Integer(Days));
  FLinearEndDate = Value;
  if (Loading()) return;
  FLinearDayCount = Integer(Days);
  LinearDaysChanged();
}

// Too many days are refused, but fewer than one is quietly raised to one. The end date is then
// derived: a start of 10 with 5 days ends on 14.
void TKxTFDaysTemplate::SetLinearDayCount(Integer Value) {
  if (Value > MaxLinearDays) LinearDaysOutOfRange();
  CheckDaysInCalendar(FLinearStartDate, Value);
  FLinearDayCount = std::max(Value, 1);
  if (Loading()) return;
  FLinearEndDate = FLinearDayCount + FLinearStartDate - 1;
  LinearDaysChanged();
}

// Adds or deletes columns at the end only, so those that remain keep their loaded schedules.
void TKxTFDaysTemplate::LinearDaysChanged() {
  if (FActiveTemplate != agtLinear || !FView) return;
  InGridUpdate([&] {
    TKxTFDaysCols* Cols = FView->GetCols();
    for (Integer D = FLinearDayCount - Cols->Count(); D > 0; --D) {
      TKxTFDaysCol* C = Cols->Add();
      // The new column's index is its offset in days: added after three others it has index 3 and
      // shows the start date plus 3.
      C->SetSchedule(FLinearName, FLinearStartDate + C->GetIndex());
    }
    while (Cols->Count() > FLinearDayCount) Cols->Delete(Cols->Count() - 1);
  });
}

void TKxTFDaysTemplate::SetLinearName(const String& Value) {
  if (Value == FLinearName) return;
  FLinearName = Value;
  if (FActiveTemplate == agtLinear && FView)
    InGridUpdate([&] {
      for (TCollectionItem* I : *FView->GetCols())
        static_cast<TKxTFDaysCol*>(I)->SetSchedName(Value);
    });
}

void TKxTFDaysTemplate::SetShortTitles(bool Value) {
  if (Value == FShortTitles) return;
  FShortTitles = Value;
  if (FActiveTemplate != agtNone && FView) FView->GetCols()->UpdateTitles();
}

void TKxTFDaysTemplate::SetCompNames(TKxTFCompNamesList* Value) {
  FCompNames->Assign(Value);
  CompNamesChanged(FCompNames.get());
}

void TKxTFDaysTemplate::EndCompNamesUpdate() {
  // Cleared before the call, or CompNamesChanged would merely mark the change as pending again.
  // However many changes were held back, they are handled in one run.
  FCompNamesUpdating = false;
  if (FCompNamesChangePending) CompNamesChanged(FCompNames.get());
}

// Adjusts the columns to the name list instead of making them all again, so those whose names
// remain keep their schedules. With columns A, B, C and the names A, C, D, column B is deleted and
// D is added at the end.
void TKxTFDaysTemplate::CompNamesChanged(TObject*) {
  if (FCompNamesUpdating) {
    FCompNamesChangePending = true;
    return;
  }
  FCompNamesChangePending = false;
  if (FActiveTemplate != agtComparative || !FView) return;
  InGridUpdate([&] {
    TKxTFDaysCols* Cols = FView->GetCols();
    TStringList Kept;
    // Goes backwards because Delete moves the later columns down by one.
    for (Integer I = Cols->Count() - 1; I >= 0; --I) {
      const String& N = Cols->Items(I)->GetSchedName();
      if (FCompNames->IndexOf(N) < 0)
        Cols->Delete(I);
      else
        Kept.Add(N);
    }
    for (Integer I = 0; I < FCompNames->Count(); ++I)
      if (Kept.IndexOf(FCompNames->Get(I)) < 0)
        Cols->Add()->SetSchedule(FCompNames->Get(I), FCompDate);
  });
}

void TKxTFDaysTemplate::CompNamesMoved(TObject*, Integer CurIndex, Integer NewIndex) {
  // When the move began in MoveCol the columns are already in their new order and Updating()
  // holds; moving them here again would upset it.
  if (FActiveTemplate == agtComparative && FView && !FView->GetCols()->Updating())
    FView->GetCols()->MoveCol(CurIndex, NewIndex);
}

// Copies the fields directly rather than through the setters, so no date events are raised and the
// columns are built once, by UpdateGrid at the end.
void TKxTFDaysTemplate::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysTemplate*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FLinearName = S->FLinearName;
  FLinearStartDate = S->FLinearStartDate;
  FLinearEndDate = S->FLinearEndDate;
  FLinearDayCount = S->FLinearDayCount;
  TNotifyEvent Keep = FCompNames->GetOnChange();
  // Without its handler the list cannot set off CompNamesChanged while the template is only partly
  // copied.
  FCompNames->SetOnChange(TNotifyEvent());
  FCompNames->Assign(S->FCompNames.get());
  FCompNames->SetOnChange(Keep);
  FCompDate = S->FCompDate;
  FActiveTemplate = S->FActiveTemplate;
  FShortTitles = S->FShortTitles;
  FIgnoreNav = S->FIgnoreNav;
  UpdateGrid();
}

}  // namespace kx
