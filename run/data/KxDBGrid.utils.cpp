#include "KxDBGrid.utils.h"

#include "KxFoundationUtils.h"
#include "vcl/Forms.h"

namespace kx {

std::vector<String> SplitLayoutWords(const String& S) {
  std::vector<String> Words;
  String W;
  for (Char C : S) {
    if (C == ' ' || C == ',') {
      if (!W.empty()) Words.push_back(W);
      W = String();
    } else {
      W += C;
    }
  }
  if (!W.empty()) Words.push_back(W);
  return Words;
}

namespace {
String FieldPath(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path, TField* F) {
  const String S = Path.empty() ? DataSetSectionName(DataSet) : Path;
  return AppStorage->ConcatPaths({S, DataSet->Name() + F->FieldName()});
}
}  // namespace

String DataSetSectionName(TDataSet* DataSet) {
  if (!DataSet) return String();
  if (dynamic_cast<TCustomForm*>(DataSet->GetOwner())) return GetDefaultSection(DataSet->GetOwner());
  return DataSet->Name();
}

void InternalSaveFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path) {
  if (!DataSet || !AppStorage) return;
  for (Integer I = 0; I < DataSet->FieldCount(); ++I) {
    TField* F = DataSet->Fields()->Fields(I);
    AppStorage->WriteString(FieldPath(DataSet, AppStorage, Path, F),
                            Format("%d,%d,%d", {F->Index(), F->DisplayWidth(), Integer(F->Visible())}));
  }
}

void InternalRestoreFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path,
                           bool RestoreVisible) {
  if (!DataSet || !AppStorage) return;
  std::vector<std::pair<TField*, Integer>> Entries;
  for (Integer I = 0; I < DataSet->FieldCount(); ++I) {
    TField* F = DataSet->Fields()->Fields(I);
    Entries.emplace_back(F, F->Index());
  }
  for (auto& [F, Index] : Entries) {
    const String Text = AppStorage->ReadString(FieldPath(DataSet, AppStorage, Path, F), String());
    if (Text.empty()) continue;
    const std::vector<String> W = SplitLayoutWords(Text);
    if (W.size() > 0) Index = StrToIntDef(W[0], Index);
    if (W.size() > 1) F->SetDisplayWidth(StrToIntDef(W[1], F->DisplayWidth()));
    if (RestoreVisible && W.size() > 2) {
      const Integer V = StrToIntDef(W[2], F->Visible() ? 1 : 0);
      if (V == 0 || V == 1) F->SetVisible(V == 1);
    }
  }
  for (Integer P = 0; P < Integer(Entries.size()); ++P)
    for (auto& [F, Index] : Entries)
      if (Index == P) {
        F->SetIndex(P);
        break;
      }
}

}  // namespace kx
