// A data grid that sorts the dataset by its column titles: a click sorts by
// one column, Shift- or Ctrl-clicks by several, each ascending or
// descending. The sort is applied by choosing a dataset index (swIndex,
// through the published IndexDefs / IndexName), by writing a sort text to
// the published IndexFieldNames (swFields: "[NAME] ASC,[CITY] DESC"), or by
// the OnUserSort handler. The grid also searches chosen fields through the
// visible columns and all records.
#pragma once

#include <vector>

#include "KxDBGrid.h"

namespace kx {

struct TSortField {
  String Name;
  Byte Order = 1;  // 1 ascending, 0 descending
};
using TSortFields = std::vector<TSortField>;
constexpr Byte SortAscending = 1, SortDescending = 0;

enum TSortWith { swIndex, swFields, swUserFunc };
VCL_DECLARE_ENUM(TSortWith)

using TIndexNotFoundEvent = TEvent<void(TObject* Sender, const TSortFields& FieldsToSort,
                                        const String& IndexFieldNames, const String& DescFields, bool& Retry)>;
using TUserSortEvent =
    TEvent<void(TObject* Sender, TSortFields& FieldsToSort, const String& SortString, bool& SortOK)>;
using TRestoreGridPosEvent = TEvent<void(TObject* Sender, const TBookmark& SavedBookmark, Integer SavedRowPos)>;
using TCheckIfValidSortFieldEvent = TEvent<bool(TObject* Sender, TField* FieldToSort)>;

class TKxDBUltimGrid : public TKxDBGrid {
  VCL_DECLARE_CLASS(TKxDBUltimGrid, TKxDBGrid)
 public:
  explicit TKxDBUltimGrid(TComponent* AOwner);
  ~TKxDBUltimGrid() override;

  void Sort(TSortFields FieldsToSort);
  const TSortFields& SortedFields() const { return FSortedFields; }
  bool SortOK() const { return FSortOK; }
  TSortWith SortWith = swIndex;
  bool GetMultiColSort() const { return FMultiColSort; }
  void SetMultiColSort(bool V);

  TStrings* SearchFields() const { return FSearchFields.get(); }
  bool Search(const Variant& ValueToSearch, Integer& ResultCol, TField*& ResultField, bool CaseSensitive,
              bool WholeFieldOnly, bool Focus);
  bool SearchNext(Integer& ResultCol, TField*& ResultField, bool CaseSensitive, bool WholeFieldOnly, bool Focus);
  void SaveGridPosition();
  void RestoreGridPosition();

  TIndexNotFoundEvent OnIndexNotFound;
  TUserSortEvent OnUserSort;
  TCheckIfValidSortFieldEvent OnCheckIfValidSortField;
  TRestoreGridPosEvent OnRestoreGridPosition;

 protected:
  void DoTitleClick(Integer ACol, TField* AField) override;
  bool SortMarkerAssigned(const String& AFieldName) override;

 private:
  bool PrivateSearch(Integer& ResultCol, TField*& ResultField, bool CaseSensitive, bool WholeFieldOnly, bool Next);
  bool FindIndex(TDataSet* DS, TSortFields& Fields, const String& SortString, const String& DescFields);
  bool FinishSearch(bool Found, Integer ResultCol, bool Focus);
  TSortFields FSortedFields;
  bool FSortOK = true;
  bool FMultiColSort = true;
  std::unique_ptr<TStringList> FSearchFields;
  Variant FValueToSearch = Null();
  TBookmark FSavedBookmark;
  Integer FSavedRowPos = 0;
};

}  // namespace kx
