// The CSV dataset's keys, sorting, searching, row filters and copying.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "KxCsvData.h"
#include "KxData.internal.h"
#include "SysUtils.h"

namespace kx {

namespace {

// Compares, sorts, finds, filters and copies the rows of the CSV dataset. Sorting and key search
// share the same comparison rules: numeric columns by value with a small tolerance, the others
// byte by byte. Sort, Locate and the filters read cells through FData.Cell, so they need no full
// record per row. A filter only flags rows; later filters narrow the earlier ones until
// ClearFilter lifts them all. On an active dataset, sorting, locating and filtering call
// CheckBrowseMode first, so that a pending edit is settled before rows are read or moved.
std::string_view CellView(PCsvRow Row, Integer Column) { return detail::CsvRowCell(Row, Column); }

// Takes off one outer pair of quotes and leaves doubled quotes inside as they are. A lone quote
// character is too short to be a pair and stays.
std::string_view Unquoted(std::string_view S) {
  if (S.size() >= 2 && S.front() == '"' && S.back() == '"') return S.substr(1, S.size() - 2);
  return S;
}

// Every text that does not parse counts as -99999.9, so such cells compare equal to each other and
// come before larger numbers.
Double NumericKey(std::string_view S) {
  Double V;
  return detail::TryStrToFloatUS(Unquoted(S), V) ? V : -99999.9;
}

unsigned char UpperAscii(unsigned char C) { return C >= 'a' && C <= 'z' ? C - 32 : C; }

// Bytes compare as unsigned, so those beyond ASCII come after it whatever the sign of char. When
// one text begins the other, the shorter comes first: AB before ABC.
Integer CompareBytes(std::string_view A, std::string_view B, bool IgnoreCase) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    unsigned char X = static_cast<unsigned char>(A[I]), Y = static_cast<unsigned char>(B[I]);
    if (IgnoreCase) {
      X = UpperAscii(X);
      Y = UpperAscii(Y);
    }
    if (X != Y) return X < Y ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

// Splits Text at Separator without quote handling.
std::vector<String> SplitPlain(const String& Text, Char Separator) {
  // Starting with one item means an empty text gives one empty item, and A;;B gives three.
  std::vector<String> Items(1);
  for (Char C : Text) {
    if (C == Separator) Items.emplace_back();
    else Items.back() += C;
  }
  return Items;
}

bool NoValue(const Variant& V) { return VarIsEmpty(V) || VarIsNull(V); }

bool IsAsciiText(std::string_view S) {
  for (const char C : S)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

String UpperAsciiText(std::string_view S) {
  String U(S);
  for (char& C : U) C = char(UpperAscii(static_cast<unsigned char>(C)));
  return U;
}

// A text key of Locate against an unquoted cell of a text field, as the
// cell's value compares: an empty cell has none and matches no text; else
// the same characters match, and with options the texts compare again
// upper-cased (case-insensitive) and as a beginning (partial key).
struct TCellKey {
  // Stays false when the field or the key is not text; Locate then compares variants instead.
  bool Used = false;
  bool Ascii = true;
  String Text, Upper;
  bool Matches(std::string_view Cell, bool NoOptions, bool IgnoreCase, bool Partial) const {
    if (Cell.empty()) return false;
    if (Cell == Text) return true;
    if (NoOptions) return false;
    const std::string_view Key = IgnoreCase ? std::string_view(Upper) : std::string_view(Text);
    // Equality has been ruled out above, so with case respected only a partial key can still
    // match.
    if (!IgnoreCase) return Partial && Cell.compare(0, Key.size(), Key) == 0;
    if (Ascii && IsAsciiText(Cell)) {
      // Besides settling most misses, the length check keeps the loop below within the cell.
      if (Partial ? Cell.size() < Key.size() : Cell.size() != Key.size()) return false;
      for (size_t I = 0; I < Key.size(); ++I)
        if (UpperAscii(static_cast<unsigned char>(Cell[I])) != static_cast<unsigned char>(Key[I])) return false;
      return true;
    }
    // Upper case beyond ASCII may change a text's length.
    const String A = AnsiUpperCase(String(Cell));
    return Partial ? A.compare(0, Key.size(), Key) == 0 : A == Key;
  }
};

// Two missing values are equal, while a missing and a present one are not. Values whose types
// cannot be compared throw, which counts as different.
bool SameVariant(const Variant& A, const Variant& B) {
  if (NoValue(A) || NoValue(B)) return NoValue(A) && NoValue(B);
  try {
    return A == B;
  } catch (const Exception&) {
    return false;
  }
}

// One pattern without '&' and '|': '%' matches any run of characters (none
// included), '?' exactly one, anything else itself; text and pattern must
// both be used up. The walk remembers only the latest '%': when a later
// literal fails, that '%' takes one more character and the walk resumes
// behind it. An earlier '%' never needs to be retried, because whatever it
// could absorb the latest one can absorb too, so the cost stays within
// text length times pattern length.
bool WildcardPart(std::string_view Text, std::string_view Pattern) {
  if (Pattern.empty()) return true;
  // With text aab and pattern %ab the first try fails at the second a. The '%' then takes one
  // character, and ab matches from index 1 to the end.
  size_t I = 0, J = 0;
  size_t StarJ = std::string_view::npos, StarI = 0;
  while (I < Text.size()) {
    // Tested before the literal case, so a '%' in the text cannot use up the wildcard as if it
    // were a plain character.
    if (J < Pattern.size() && Pattern[J] == '%') {
      StarJ = J++;
      StarI = I;
    } else if (J < Pattern.size() && (Pattern[J] == '?' || Pattern[J] == Text[I])) {
      ++I;
      ++J;
    } else if (StarJ != std::string_view::npos) {
      J = StarJ + 1;
      I = ++StarI;
    } else {
      return false;
    }
  }
  while (J < Pattern.size() && Pattern[J] == '%') ++J;
  return J == Pattern.size();
}

}  // namespace

// ===========================================================================
// Comparison
// ===========================================================================
namespace {
Integer CompareCells(PCsvColumn Column, std::string_view A, std::string_view B, bool IgnoreCase) {
  // 1.00 and 1.01 are equal here, while 1.00 and 1.05 are not. Sort repeats this rule on its
  // stored keys, so a change has to be made in both places.
  if (Column->Flag == kcsvNumeric) {
    // Numbers closer than 0.02 count as equal.
    const Double D = NumericKey(A) - NumericKey(B);
    return D < -0.02 ? -1 : (D > 0.02 ? 1 : 0);
  }
  return CompareBytes(A, B, IgnoreCase);
}
}  // namespace

Integer TKxCustomCsvDataSet::InternalFieldCompare(PCsvColumn Column, PCsvRow Left, PCsvRow Right) const {
  return CompareCells(Column, CellView(Left, Column->PhysicalIndex), CellView(Right, Column->PhysicalIndex),
                      FCaseInsensitive);
}

// Compares a record with a row of FData by position, reading the latter through Cell so that
// searching does not create a record for each row it passes.
Integer TKxCustomCsvDataSet::CompareWithStored(const TArrayOfPCsvColumn& Columns, const std::vector<bool>& Ascending,
                                               PCsvRow Row, Integer RowIndex) const {
  for (size_t I = 0; I < Columns.size(); ++I) {
    const Integer P = Columns[I]->PhysicalIndex;
    Integer C = CompareCells(Columns[I], CellView(Row, P), FData.Cell(RowIndex, P), FCaseInsensitive);
    // Columns beyond the end of Ascending count as ascending.
    if (I < Ascending.size() && !Ascending[I]) C = -C;
    if (C != 0) return C;
  }
  return 0;
}

// The first column that differs decides; later ones only break ties. The result is negative when
// Left belongs before Right.
Integer TKxCustomCsvDataSet::InternalCompare(const TArrayOfPCsvColumn& SortColumns, const std::vector<bool>& Ascending,
                                             PCsvRow Left, PCsvRow Right) const {
  for (size_t I = 0; I < SortColumns.size(); ++I) {
    Integer C = InternalFieldCompare(SortColumns[I], Left, Right);
    if (I < Ascending.size() && !Ascending[I]) C = -C;
    if (C != 0) return C;
  }
  return 0;
}

bool TKxCustomCsvDataSet::FindByCsvKey(const String& Key) {
  // Without key columns no row has a key, just as posting finds no duplicate.
  if (FCsvKeyFields.empty()) return false;
  // The key is laid out as a row of its own, so that the stored rows can be compared with it
  // column by column. Padding gives every column a marker, without which SetCsvRowItem would drop
  // the value.
  TKxCsvRow Probe;
  StringToCsvRow(FEmptyRowStr, FSeparator, &Probe, false, false);
  CsvRowPadColumns(&Probe, FCsvColumns.Count(), FSeparator);
  const std::vector<String> Values = SplitPlain(Key, FSeparator);
  // Key parts go to the key columns by position. Surplus parts are ignored, and columns without a
  // part keep what the empty row holds.
  for (size_t I = 0; I < FCsvKeyFields.size() && I < Values.size(); ++I)
    SetCsvRowItem(&Probe, FCsvKeyFields[I]->PhysicalIndex, Values[I]);
  for (Integer I = 0; I < FData.Count(); ++I) {
    // Only equality matters here, so the sort directions in FAscending do not affect the result.
    if (CompareWithStored(FCsvKeyFields, FAscending, &Probe, I) != 0) continue;
    if (GetActive()) {
      // Inactive datasets just take the position; an active one has to settle its edit and refresh
      // its buffers as well.
      CheckBrowseMode();
      FRecordPos = I;
      Resync({});
    } else {
      FRecordPos = I;
    }
    return true;
  }
  return false;
}

// ===========================================================================
// Sorting
// ===========================================================================
void TKxCustomCsvDataSet::Sort(const String& SortFields, bool Ascending) {
  if (StrStrip(SortFields).empty()) CsvError(RsESortFailedCommaSeparated);
  // The list is split at the dataset's own separator, so a dataset set to semicolons expects
  // semicolons between the names.
  const std::vector<String> Names = SplitPlain(SortFields, FSeparator);
  if (Integer(Names.size()) > FCsvColumns.Count())
    CsvError(Format(RsESortFailedTooManyFieldNames, {FCsvColumns.Count()}));
  TArrayOfPCsvColumn Columns;
  std::vector<bool> Directions;
  for (const String& Item : Names) {
    String Name = StrStrip(Item);
    if (Name.empty()) CsvError(RsESortFailedFieldNames);
    bool Up = Ascending;
    // A leading '!' turns the direction for that column only. With a comma as separator,
    // "Name,!Age" sorted ascending puts names upward and, within one name, ages downward.
    if (Name[0] == '!') {
      Up = !Ascending;
      Name = StrStrip(Name.substr(1));
    }
    PCsvColumn Column = FCsvColumns.FindByName(Name);
    if (!Column) CsvError(Format(RsESortFailedInvalidFieldNameInList, {Name}));
    Columns.push_back(Column);
    Directions.push_back(Up);
  }
  if (GetActive()) CheckBrowseMode();
  // The keys are read out of the rows once; the rows do not change while
  // they are ordered, so the views into their texts stay valid.
  struct TKey {
    Double Number;
    std::string_view Text;
  };
  const size_t Rows = size_t(FData.Count()), Cols = Columns.size();
  // Keys lie row by row: with two columns, the second key of row 3 is at 3 * 2 + 1 = 7.
  std::vector<TKey> Keys(Rows * Cols);
  for (size_t R = 0; R < Rows; ++R) {
    for (size_t C = 0; C < Cols; ++C) {
      TKey& K = Keys[R * Cols + C];
      K.Text = FData.Cell(Integer(R), Columns[C]->PhysicalIndex);
      // Numbers are parsed here once per cell, not again in each comparison; for other columns
      // Number is not used.
      K.Number = Columns[C]->Flag == kcsvNumeric ? NumericKey(K.Text) : 0;
    }
  }
  std::vector<Integer> Order(Rows);
  for (size_t R = 0; R < Rows; ++R) Order[R] = Integer(R);
  // Sorts row indices and leaves the rows where they are. Being stable, it keeps rows with equal
  // keys in their former order.
  std::stable_sort(Order.begin(), Order.end(), [&](Integer A, Integer B) {
    for (size_t C = 0; C < Cols; ++C) {
      const TKey& X = Keys[size_t(A) * Cols + C];
      const TKey& Y = Keys[size_t(B) * Cols + C];
      Integer R;
      if (Columns[C]->Flag == kcsvNumeric) {
        const Double D = X.Number - Y.Number;
        R = D < -0.02 ? -1 : (D > 0.02 ? 1 : 0);
      } else {
        R = CompareBytes(X.Text, Y.Text, FCaseInsensitive);
      }
      // Only the sign turns, so ties stay ties and keep their order in a descending sort too.
      if (!Directions[C]) R = -R;
      if (R != 0) return R < 0;
    }
    return false;
  });
  // Moves the records and packed entries together, after the last use of the text views.
  FData.Reorder(Order);
  FCsvFileChanged = true;
  if (GetActive()) First();
}

// ===========================================================================
// Locate and the auto-increment value
// ===========================================================================
Variant TKxCustomCsvDataSet::CellAsVariant(TField* Field, PCsvColumn Column, Integer RowIndex) const {
  // Unassigned means no value: there is no such column, the cell is empty, or its text does not
  // convert to the field's type.
  if (!Column || Column->PhysicalIndex < 0) return Unassigned();
  const String Text = CellText(FData.Cell(RowIndex, Column->PhysicalIndex));
  if (Text.empty()) return Unassigned();
  try {
    switch (Field->DataType()) {
      case ftString: return Variant(Text);
      case ftInteger: {
        Integer V;
        return TryStrToInt(Text, V) ? Variant(V) : Unassigned();
      }
      case ftBoolean: {
        Integer V = 0;
        // A cell that is neither a non-zero integer nor "true" in any case reads as False, not as
        // missing.
        return Variant((TryStrToInt(Text, V) && V != 0) || SameText(Text, "true"));
      }
      case ftFloat: {
        Double V;
        return detail::TryStrToFloatUS(Text, V) ? Variant(V) : Unassigned();
      }
      case ftDate:
      case ftTime:
      case ftDateTime: {
        // Dates take the way through the field's native form, which leaves reading the text to
        // CellToNative.
        Byte Native[sizeof(Double)] = {};
        if (!CellToNative(Field, Column, Text, Native)) return Unassigned();
        return VarFromDateTime(detail::NativeValueToDateTime(Field->DataType(), Native));
      }
      default: return Unassigned();
    }
  } catch (const Exception&) {
    return Unassigned();
  }
}

bool TKxCustomCsvDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  if (!GetActive()) return false;
  CheckBrowseMode();
  // A comma anywhere in the list makes the comma its separator; otherwise it is the semicolon.
  const Char Sep = KeyFields.find(',') != String::npos ? ',' : ';';
  const std::vector<String> Names = SplitPlain(KeyFields, Sep);
  if (Names.size() > 21) return false;
  const bool IsArray = VarIsArray(KeyValues);
  // A variant array need not start at 0, so elements are fetched relative to its lower bound.
  const Integer Low = IsArray ? VarArrayLowBound(KeyValues, 1) : 0;
  const size_t ValueCount = IsArray ? size_t(VarArrayHighBound(KeyValues, 1) - Low + 1) : 1;
  // There must be exactly one value per field; a single field may take a plain value instead of an
  // array.
  if (ValueCount != Names.size()) return false;
  std::vector<TField*> Fields;
  std::vector<PCsvColumn> Columns;
  std::vector<Variant> Keys;
  for (size_t I = 0; I < Names.size(); ++I) {
    // An unknown name raises an exception here, whereas mismatched counts just return false.
    TField* F = FieldByName(StrStrip(Names[I]));
    Fields.push_back(F);
    Columns.push_back(ColumnByFieldNo(F->FieldNo()));
    Keys.push_back(IsArray ? KeyValues.GetElement({Low + Integer(I)}) : KeyValues);
  }
  // A text field searched with a text compares the cell's characters with
  // the key, taken once: no value is made per row unless the cell is quoted
  // or the case of characters beyond ASCII is to be ignored.
  const bool IgnoreCase = Options.Contains(loCaseInsensitive), Partial = Options.Contains(loPartialKey);
  std::vector<TCellKey> TextKeys(Fields.size());
  for (size_t K = 0; K < Fields.size(); ++K) {
    TCellKey& T = TextKeys[K];
    T.Used = Fields[K]->DataType() == ftString && Columns[K] && Columns[K]->PhysicalIndex >= 0 && VarIsStr(Keys[K]);
    if (!T.Used) continue;
    T.Text = VarToStr(Keys[K]);
    T.Ascii = IsAsciiText(T.Text);
    // The key is upper-cased once, in the same way as the cells it will meet: plain ASCII by byte,
    // anything else by AnsiUpperCase.
    T.Upper = IgnoreCase ? (T.Ascii ? UpperAsciiText(T.Text) : AnsiUpperCase(T.Text)) : T.Text;
  }
  for (Integer R = 0; R < FData.Count(); ++R) {
    // A row hidden by a filter cannot become the current record.
    if (IsRowFiltered(R)) continue;
    bool Match = true;
    // The loop stops at the first key that does not match, so each continue below either moves on
    // to the next key or, with Match false, ends the row.
    for (size_t K = 0; K < Fields.size() && Match; ++K) {
      if (TextKeys[K].Used) {
        const std::string_view Raw = FData.Cell(R, Columns[K]->PhysicalIndex);
        // A quoted cell falls through to the variant comparison, which works on the text that
        // CellText returns.
        if (Raw.size() < 2 || Raw.front() != '"' || Raw.back() != '"') {
          Match = TextKeys[K].Matches(Raw, Options.Empty(), IgnoreCase, Partial);
          continue;
        }
      }
      const Variant Cell = CellAsVariant(Fields[K], Columns[K], R);
      if (SameVariant(Cell, Keys[K])) continue;
      Match = false;
      // The options give a second chance only to a text cell with a key that has a value.
      if (Options.Empty() || !VarIsStr(Cell) || NoValue(Keys[K])) continue;
      String A = VarToStr(Cell), B = VarToStr(Keys[K]);
      if (Options.Contains(loCaseInsensitive)) {
        A = AnsiUpperCase(A);
        B = AnsiUpperCase(B);
      }
      // A partial key must be the beginning of the cell, not the reverse: key Sm finds Smith, but
      // key Smith does not find Sm.
      Match = Options.Contains(loPartialKey) ? A.compare(0, B.size(), B) == 0 : A == B;
    }
    if (Match) {
      SetRecNo(R);
      return true;
    }
  }
  return false;
}

// Returns the next number after the largest value in the rows that count: cells 3 and 7 give 8.
// The result is -1 if the field is not an integer one or a cell does not parse, and 0 if there are
// no values or all of them are negative.
Integer TKxCustomCsvDataSet::GetAutoincrement(const String& FieldName) {
  TField* Field = FindField(FieldName);
  if (!Field || Field->DataType() != ftInteger) return -1;
  PCsvColumn Column = ColumnByFieldNo(Field->FieldNo());
  if (!Column || Column->PhysicalIndex < 0) return -1;
  Int64 Max = -1;
  bool Any = false;
  for (Integer R = 0; R < FData.Count(); ++R) {
    if (IsRowFiltered(R)) continue;
    const String Text = CellText(FData.Cell(R, Column->PhysicalIndex));
    // Empty cells are passed over; they are not an error like text that is no integer.
    if (Text.empty()) continue;
    Integer V;
    if (!TryStrToInt(Text, V)) return -1;
    if (!Any || V > Max) Max = V;
    Any = true;
  }
  if (!Any || Max < 0) return 0;
  return Integer(Max + 1);
}

// ===========================================================================
// Filters
// ===========================================================================
bool KxCsvNumCondition(Double Value, TKxCsvFilterNumCompare Compare, Double Number) {
  switch (Compare) {
    // The equality tests compare whole parts only, so 2.9 equals 2.1, while less and greater use
    // the full values.
    case kfIntEqual: return std::trunc(Value) == std::trunc(Number);
    case kfIntNotEqual: return std::trunc(Value) != std::trunc(Number);
    case kfLessThan: return Value < Number;
    case kfGreaterThan: return Value > Number;
  }
  return false;
}

bool KxCsvWildcardMatch(const String& Text, const String& Pattern) {
  // An empty pattern matches any text. This also holds for an empty part, so "A|" accepts
  // everything.
  if (Pattern.empty()) return true;
  String P = Pattern;
  // Drops one '%' of a pair until no pair is left: A%%%B becomes A%B with the same meaning.
  for (size_t At = P.find("%%"); At != String::npos; At = P.find("%%")) P.erase(At, 1);
  // '&' is split first, so '|' binds tighter: A%|B%&%C means one of A% and B%, and also %C. BC
  // passes that, while BD fails the second part.
  if (P.find('&') != String::npos) {
    const std::vector<String> Parts = SplitPlain(P, '&');
    if (Parts.size() > 21) return false;
    for (const String& Part : Parts)
      if (!KxCsvWildcardMatch(Text, Part)) return false;
    return true;
  }
  if (P.find('|') != String::npos) {
    for (const String& Part : SplitPlain(P, '|'))
      if (KxCsvWildcardMatch(Text, Part)) return true;
    return false;
  }
  return WildcardPart(Text, P);
}

void TKxCustomCsvDataSet::ApplyRowFilter(const std::function<bool(Integer Index)>& Keep) {
  if (GetActive()) {
    CheckBrowseMode();
    // Only the first filter saves the position; a further one would overwrite it with a place
    // inside the filtered view.
    if (!FIsFiltered) FFilterBookmark = GetRecNo();
  }
  for (Integer I = 0; I < FData.Count(); ++I) {
    // A row hidden by an earlier filter stays hidden, and Keep is not asked about it.
    if (FIsFiltered && FData.RowFiltered(I)) continue;
    FData.SetRowFiltered(I, !Keep(I));
  }
  FIsFiltered = true;
  // The current row may have just been hidden, so the dataset moves to the first one.
  if (GetActive()) First();
}

void TKxCustomCsvDataSet::CustomFilter(const TKxCustomCsvDataSetFilterFunction& FilterCallback) {
  Assert(FilterCallback.Assigned(), RsECsvNoFilterFunction);
  ApplyRowFilter([&](Integer Index) { return FilterCallback(Index); });
}

void TKxCustomCsvDataSet::SetFilterOnNull(const String& FieldName, bool NullFlag) {
  PCsvColumn Column = FCsvColumns.FindByName(FieldName);
  if (!Column) return;
  ApplyRowFilter([&](Integer Row) {
    // The cell is tested as it is stored, without taking off quotes, so one that holds just a pair
    // of quotes is not empty.
    const bool Empty = FData.Cell(Row, Column->PhysicalIndex).empty();
    return NullFlag ? Empty : !Empty;
  });
}

void TKxCustomCsvDataSet::SetFilterNum(const String& FieldName, TKxCsvFilterNumCompare FilterType, Double Number) {
  PCsvColumn Column = FCsvColumns.FindByName(FieldName);
  if (!Column) return;
  ApplyRowFilter([&](Integer Row) {
    Double Value;
    // A cell that is no number is hidden under every comparison, the not-equal one included.
    if (!detail::TryStrToFloatUS(CellText(FData.Cell(Row, Column->PhysicalIndex)), Value)) return false;
    return KxCsvNumCondition(Value, FilterType, Number);
  });
}

void TKxCustomCsvDataSet::SetFilter(const String& FieldName, const String& Pattern) {
  PCsvColumn Column = FCsvColumns.FindByName(FieldName);
  if (!Column) return;
  // Both sides are upper-cased, which makes the match ignore case; the pattern needs this only
  // once.
  const String UpperPattern = AnsiUpperCase(Pattern);
  // An unquoted cell is read where it lies; ASCII is upper-cased in place.
  String Quoted, Upper;
  ApplyRowFilter([&](Integer Row) {
    std::string_view Cell = FData.Cell(Row, Column->PhysicalIndex);
    if (Cell.size() >= 2 && Cell.front() == '"' && Cell.back() == '"') {
      Quoted = CellText(Cell);
      // Cell now points into Quoted, which is declared outside the lambda and so outlives the
      // assignment; its memory is reused from row to row.
      Cell = Quoted;
    }
    // An empty pattern keeps only empty cells. KxCsvWildcardMatch would accept every text for it,
    // so the case is decided before the call.
    if (Pattern.empty()) return Cell.empty();
    if (IsAsciiText(Cell)) {
      Upper.assign(Cell);
      for (char& C : Upper) C = char(UpperAscii(static_cast<unsigned char>(C)));
    } else {
      Upper = AnsiUpperCase(String(Cell));
    }
    return KxCsvWildcardMatch(Upper, UpperPattern);
  });
}

// Only clears the flags. The position and the saved bookmark are left to ClearFilter.
void TKxCustomCsvDataSet::_ClearFilter() {
  for (Integer I = 0; I < FData.Count(); ++I) FData.SetRowFiltered(I, false);
  FIsFiltered = false;
}

void TKxCustomCsvDataSet::ClearFilter() {
  if (GetActive()) CheckBrowseMode();
  _ClearFilter();
  // The saved position is taken and reset before moving, so that the next filter starts without an
  // old one.
  const Integer Mark = FFilterBookmark;
  FFilterBookmark = -1;
  if (!GetActive()) return;
  // Rows may have been removed meanwhile, so a position past the end falls back to the first row.
  if (Mark >= 0 && Mark < FData.Count()) SetRecNo(Mark);
  else First();
}

// ===========================================================================
// Copying and restructuring
// ===========================================================================
void TKxCustomCsvDataSet::CloneRow(TKxCustomCsvDataSet* DataSet) {
  if (!GetActive()) return;
  const Integer Own = GetRecNo();
  // Both datasets must have the same field definition text, since the row is copied whole with its
  // offsets.
  if (!DataSet || Own < 0 || Own >= FData.Count() || DataSet->FCsvFieldDef != FCsvFieldDef)
    CsvError(Format(RsEProblemReadingRow, {Own, String()}));
  CheckBrowseMode();
  // Each record is its own allocation, so making the target record does not move the source, even
  // within one dataset.
  PCsvRow Source = DataSet->FData.GetRowPtr(DataSet->GetRecNo());
  PCsvRow Target = FData.GetRowPtr(Own);
  *Target = *Source;
  // The copy brings the source row's flags along; here the row is marked as changed and made
  // visible.
  Target->Dirty = true;
  Target->Filtered = false;
  FCsvFileChanged = true;
  Resync({});
}

Integer TKxCustomCsvDataSet::CopyFromDataset(TDataSet* DataSet) {
  if (!GetActive() && !FLoadsFromFile) Open();
  std::vector<std::pair<TField*, TField*>> Pairs;
  // Fields are paired by name. Source fields without a counterpart are left out, and having no
  // pair at all is an error.
  for (TField* F : *DataSet->Fields()) {
    if (TField* Own = FindField(F->FieldName())) Pairs.emplace_back(F, Own);
  }
  if (Pairs.empty()) CsvError(Format(RsENoFieldNamesMatch, {DataSet->GetName()}));
  DataSet->First();
  Integer Count = 0;
  while (!DataSet->Eof()) {
    Append();
    try {
      for (auto& [Source, Own] : Pairs) {
        if (Own->DataType() == ftString) Own->SetAsString(Source->IsNull() ? String() : Source->AsString());
        else Own->SetValue(Source->Value());
      }
      Post();
    } catch (...) {
      // Gives up the half-filled row and passes the error on. Rows posted before it stay in the
      // dataset.
      Cancel();
      throw;
    }
    ++Count;
    DataSet->Next();
  }
  return Count;
}

void TKxCustomCsvDataSet::DeleteCsvColumn(const String& ColumnName) {
  Assert(!FTableName.empty(), RsETableNameNotSet);
  ResolveFileName();
  // The path is kept in a local and the member emptied again, so that the closed dataset holds no
  // open file name.
  const String Path = FOpenFileName;
  FOpenFileName.clear();
  Assert(FileExists(Path), RsECsvFileNotFound);
  Assert(!GetActive(), RsECsvMustBeClosed);
  Assert(FCsvFieldDef.empty(), RsECsvFieldDefMustBeEmpty);

  TStringList Lines;
  Lines.LoadFromFile(Path);
  if (Lines.Count() == 0) CsvError(RsECsvNeedsTwoColumns);
  TKxCsvRow Header;
  StringToCsvRow(Lines.Get(0), FSeparator, &Header, true, FEnquoteBackslash);
  if (Header.ColumnCount < 2) CsvError(RsECsvNeedsTwoColumns);
  Integer Target = -1;
  // The header name is compared without its type mark, quotes and outer blanks; the first column
  // that matches is taken.
  for (Integer I = 0; I < Header.ColumnCount && Target < 0; ++I) {
    String Name = StrStrip(GetCsvRowItem(&Header, I));
    if (const size_t Mark = detail::CsvTypeMark(Name); Mark != String::npos) Name.erase(Mark);
    Name = String(Unquoted(StrStrip(Name)));
    if (SameText(StrStrip(Name), ColumnName)) Target = I;
  }
  if (Target < 0) CsvError(Format(RsEFieldNotFound, {ColumnName}));

  // Every line is checked before the file is touched.
  for (Integer L = 0; L < Lines.Count(); ++L) {
    const String Line = Lines.Get(L);
    // Empty lines and, below the header, lines that start with ">>" are kept as they are.
    if (Line.empty() || (L > 0 && Line.compare(0, 2, ">>") == 0)) continue;
    if (Line.size() > size_t(KxCsvMaxLineLength)) CsvError(Format(RsECsvStringTooLong, {Line.substr(0, 40)}));
    TKxCsvRow Row;
    StringToCsvRow(Line, FSeparator, &Row, true, FEnquoteBackslash);
    // A line too short to have the column needs no change.
    if (Target >= Row.ColumnCount) continue;
    const size_t Start = Row.Marker(Target) & ~KxCsvDirtyBit;
    const Word Next = Row.Marker(Target + 1);
    String NewLine;
    // The column goes together with one separator: its own trailing one, or for the last column
    // the one before it. From "a,b,c", dropping column 1 joins "a," and "c", and dropping column 2
    // leaves "a,b".
    if (Next != KxCsvEndMarker) NewLine = Line.substr(0, Start) + Line.substr(Next & ~KxCsvDirtyBit);
    else NewLine = Line.substr(0, Start > 0 ? Start - 1 : 0);
    Lines.Put(L, NewLine);
  }
  // The backup must be made before the file is written. The ring has at least ten slots here, even
  // when FAutoBackupCount is 3.
  if (FAutoBackupCount > 0) KxCsvBackupPreviousFiles(Path, std::max(FAutoBackupCount, 10));
  WriteLines(Path, &Lines);

  // What was read from the old header no longer fits the file, so definitions, columns, rows and
  // fields are all dropped.
  FieldDefs()->Clear();
  FCsvColumns.Clear();
  FColumnByFieldNo.clear();
  FColumnDefItems.clear();
  FHeaderRow.clear();
  FData.Clear();
  DestroyFields();
}

}  // namespace kx
