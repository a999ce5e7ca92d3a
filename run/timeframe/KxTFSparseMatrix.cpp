/*
 * Keeps integers in nested maps, row then column, and answers NullValue for a cell without an
 * entry, so writing NullValue erases the cell.
 */
#include "KxTFSparseMatrix.h"

namespace kx {

Integer TKxTFSparseMatrix::GetData(Integer Row, Integer Col) const {
  auto R = FRows.find(Row);
  if (R == FRows.end()) return FNullValue;
  auto C = R->second.find(Col);
  return C == R->second.end() ? FNullValue : C->second;
}

void TKxTFSparseMatrix::SetData(Integer Row, Integer Col, Integer Value) {
  if (Value == FNullValue) {
    // An emptied row stays until Pack.
    if (auto R = FRows.find(Row); R != FRows.end()) R->second.erase(Col);
    return;
  }
  FRows[Row][Col] = Value;
}

void TKxTFSparseMatrix::SetNullValue(Integer Value) {
  // Rows emptied but not yet packed do not count as content.
  for (auto& R : FRows)
    if (!R.second.empty()) throw EKxTFSparseMatrixError(RsEMatrixMustBeEmpty);
  FNullValue = Value;
}

void TKxTFSparseMatrix::Pack() {
  for (auto R = FRows.begin(); R != FRows.end();) R = R->second.empty() ? FRows.erase(R) : ++R;
}

void TKxTFSparseMatrix::CopyTo(TKxTFSparseMatrix* Dest) const {
  // Dest must be another matrix, as it is emptied first.
  Dest->Clear();
  // Set before the cells go in, else SetData would drop those equal to the old NullValue of Dest.
  Dest->FNullValue = FNullValue;
  for (auto& [Row, Cells] : FRows)
    for (auto& [Col, V] : Cells) Dest->SetData(Row, Col, V);
}

void TKxTFSparseMatrix::Dump(TStrings* List) const {
  List->BeginUpdate();
  List->Clear();
  for (auto& [Row, Cells] : FRows)
    for (auto& [Col, V] : Cells)
      List->Add("(" + IntToStr(Row) + ", " + IntToStr(Col) + ") " + IntToStr(V));
  List->EndUpdate();
}

}  // namespace kx
