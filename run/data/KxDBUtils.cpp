#include "KxDBUtils.h"

#include <vector>

#include "SysUtils.h"

namespace kx {

namespace {

bool NoValue(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V); }

bool FieldMatches(TField* Field, const Variant& Key, TLocateOptions Options) {
  if (Field->DataType() == ftString) {
    if (VarIsNull(Key)) return Field->IsNull();
    String S = Field->AsString();
    const String K = VarToStr(Key);
    if (Options.Contains(loPartialKey)) S = Copy(S, 1, Length(K));
    return Options.Contains(loCaseInsensitive) ? AnsiCompareText(S, K) == 0 : AnsiCompareStr(S, K) == 0;
  }
  const Variant V = Field->Value();
  if (NoValue(V) || NoValue(Key)) return NoValue(V) && NoValue(Key);
  try {
    return V == Key;
  } catch (const EVariantError&) {
    return false;
  }
}

bool RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options) {
  if (Fields.empty()) return true;
  if (Fields.size() == 1) {
    // A one-element array (as GetValues gives for one field) is its element.
    if (VarIsArray(KeyValues) && VarArrayHighBound(KeyValues, 1) == VarArrayLowBound(KeyValues, 1))
      return FieldMatches(Fields[0], KeyValues.GetElement({VarArrayLowBound(KeyValues, 1)}), Options);
    return FieldMatches(Fields[0], KeyValues, Options);
  }
  const Integer Low = VarArrayLowBound(KeyValues, 1);
  for (size_t I = 0; I < Fields.size(); ++I)
    if (!FieldMatches(Fields[I], KeyValues.GetElement({Low + Integer(I)}), Options)) return false;
  return true;
}

}  // namespace

void _DBError(const String& Msg) { throw EDatabaseError(Msg); }

String ExtractFieldNameEx(const String& Fields, Integer& Pos) { return ExtractFieldName(Fields, Pos); }

bool IsDataSetEmpty(TDataSet* DataSet) { return !DataSet->Active() || (DataSet->Bof() && DataSet->Eof()); }

bool DataSetLocateThrough(TDataSet* DataSet, const String& KeyFields, const Variant& KeyValues,
                          TLocateOptions Options) {
  DataSet->CheckBrowseMode();
  if (DataSet->IsEmpty()) return false;
  std::vector<TField*> Fields;
  DataSet->GetFieldList(Fields, KeyFields);
  if (RecordMatches(Fields, KeyValues, Options)) return true;
  TDisableControls Disable(DataSet);
  const TBookmark Start = DataSet->GetBookmark();
  DataSet->First();
  while (!DataSet->Eof()) {
    if (RecordMatches(Fields, KeyValues, Options)) return true;
    DataSet->Next();
  }
  if (DataSet->BookmarkValid(Start)) DataSet->GotoBookmark(Start);
  return false;
}

void AssignRecord(TDataSet* Source, TDataSet* Dest, bool ByName) {
  if (!dsEditModes.Contains(Dest->State())) _DBError(SNotEditing);
  if (ByName) {
    for (TField* F : *Source->Fields()) {
      TField* D = Dest->FindField(F->FieldName());
      if (D && D->DataType() != ftAutoInc) D->SetValue(F->Value());
    }
    return;
  }
  const Integer N = std::min(Source->FieldDefs()->Count(), Dest->FieldDefs()->Count());
  for (Integer I = 0; I < N; ++I) {
    TField* D = Dest->FindField(Dest->FieldDefs()->GetItem(I)->Name());
    TField* S = Source->FindField(Source->FieldDefs()->GetItem(I)->Name());
    if (D && S && D->DataType() != ftAutoInc) D->SetValue(S->Value());
  }
}

}  // namespace kx
