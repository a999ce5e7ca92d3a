/*
 * Publishes a memory dataset's index properties by name and sorts its records as soon as an index
 * is named, taking fields and direction from that index's definition; setting the field names text
 * only stores it.
 */
#include "GridTestSupport.h"

namespace kxtest {

VCL_CLASS_EX(TIndexedMemData, TKxMemoryData, nullptr, {
  Published<TIndexedMemData>(Rec)
      .Prop("IndexDefs", &TIndexedMemData::GetIndexDefs, &TIndexedMemData::SetIndexDefs)
      .Prop("IndexName", &TIndexedMemData::GetIndexName, &TIndexedMemData::SetIndexName)
      .Prop("IndexFieldNames", &TIndexedMemData::GetIndexFieldNames, &TIndexedMemData::SetIndexFieldNames);
})

TIndexedMemData::TIndexedMemData(TComponent* AOwner)
    : TKxMemoryData(AOwner), FDefs(std::make_unique<TIndexDefs>(this)) {}

void TIndexedMemData::SetIndexName(const String& V) {
  TIndexDef* D = FDefs->Find(V);
  FIndexName = V;
  SortOnFields(D->Fields(), true, D->Options().Contains(ixDescending));
}

}  // namespace kxtest
