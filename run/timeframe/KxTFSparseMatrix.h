// A sparse integer matrix: only cells that differ from NullValue are kept.
#pragma once

#include <map>

#include "Classes.h"
#include "KxResources.h"

namespace kx {
using namespace vcl;

class EKxTFSparseMatrixError : public Exception {
 public:
  using Exception::Exception;
  Exception* Clone() const override { return new EKxTFSparseMatrixError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

class TKxTFSparseMatrix : public TObject {
 public:
  Integer GetData(Integer Row, Integer Col) const;
  void SetData(Integer Row, Integer Col, Integer Value);
  Integer GetNullValue() const { return FNullValue; }
  // Only on an empty matrix.
  void SetNullValue(Integer Value);
  void Clear() { FRows.clear(); }
  // Drops rows that have no cell left.
  void Pack();
  void CopyTo(TKxTFSparseMatrix* Dest) const;
  void Dump(TStrings* List) const;
  Integer RowCount() const { return Integer(FRows.size()); }

 private:
  Integer FNullValue = 0;
  std::map<Integer, std::map<Integer, Integer>> FRows;
};

}  // namespace kx
