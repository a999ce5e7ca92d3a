// An edit that looks up what the user types in one field of a dataset: a
// short while after the last key it either moves to the first record whose
// field begins with the text (navigate style) or filters the dataset to the
// records whose field begins with, or contains, it (filter style), on top of
// any filter the dataset already had. It never writes to the field.
#pragma once

#include <memory>

#include "KxMaskEdit.h"
#include "db/DB.h"
#include "vcl/ExtCtrls.h"

namespace kx {
using namespace vcl;

enum TKxEditFindStyle { fsNavigate, fsFilter };
VCL_DECLARE_ENUM(TKxEditFindStyle)
enum TKxEditFindMode { fmFirstPos, fmAnyPos };
VCL_DECLARE_ENUM(TKxEditFindMode)

class TKxDBFindEdit : public TKxMaskEdit {
  VCL_DECLARE_CLASS(TKxDBFindEdit, TKxMaskEdit)
 public:
  explicit TKxDBFindEdit(TComponent* AOwner);
  ~TKxDBFindEdit() override;

  // Searches for AText at once.
  void Find(const String& AText);
  // Clears the text and switches the dataset's filtering off.
  void ResetFilter();
  // Whether the whole of S reads as a number.
  static bool IsNumeric(const String& S);
  // Whether S reads as a date in the user's date format.
  static bool IsDate(const String& S);
  // Whether the search text suits the field; a date is rewritten in the
  // user's short date form.
  bool DateVal();
  // The separator that dates are written with here.
  static String GetDateDelimiter();

  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V);
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  TKxEditFindStyle GetFindStyle() const { return FFindStyle; }
  void SetFindStyle(TKxEditFindStyle V);
  TKxEditFindMode GetFindMode() const { return FFindMode; }
  void SetFindMode(TKxEditFindMode V);
  bool GetIgnoreCase() const { return FIgnoreCase; }
  void SetIgnoreCase(bool V) { FIgnoreCase = V; }
  // The timer that runs the search (for its interval).
  TTimer* Timer() const { return FTimer; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Change() override;

 private:
  void FTimerTimer(TObject* Sender);
  void ActiveChange(TObject* Sender);
  void AFilterRecord(TDataSet* DataSet, bool& Accept);
  // Whether Value holds the search text (from its start with fmFirstPos).
  bool TextMatches(String Value) const;
  static bool IsTextField(TField* F);
  // Moves to the first record whose field's text holds the search text.
  void LocateText(TDataSet* D, TField* F);
  TFilterRecordEvent OwnFilter() { return TFilterRecordEvent::Bind<&TKxDBFindEdit::AFilterRecord>(this); }
  bool FilterInstalled(TDataSet* D) { return D && D->GetOnFilterRecord() == OwnFilter(); }
  // Gives the dataset back its own filter handler and filtering state.
  void RestoreFilter(TDataSet* D);

  TTimer* FTimer = nullptr;
  bool FOldFiltered = false;
  TFilterRecordEvent FOldFilterRecord;
  std::unique_ptr<TFieldDataLink> FDataLink;
  bool FIgnoreCase = true;
  TKxEditFindMode FFindMode = fmFirstPos;
  TKxEditFindStyle FFindStyle = fsNavigate;
  String FSearchText;
};

}  // namespace kx
