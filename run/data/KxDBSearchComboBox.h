// A combo box listing one field's value of every record; choosing a line
// moves the dataset to that record, and moving the dataset moves the choice.
#pragma once

#include <memory>
#include <vector>

#include "KxCombobox.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

class TKxDBCustomSearchComboBox;

class TKxSearchComboBoxLink : public TDataLink {
  VCL_DECLARE_CLASS(TKxSearchComboBoxLink, TDataLink)
 public:
  explicit TKxSearchComboBoxLink(TKxDBCustomSearchComboBox* AComboBox) : FComboBox(AComboBox) {}
  String DataFieldName() const { return FDataFieldName; }
  TField* DataField() const { return FDataField; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer Distance) override;

 private:
  friend class TKxDBCustomSearchComboBox;
  TKxDBCustomSearchComboBox* FComboBox;
  String FDataFieldName;
  TField* FDataField = nullptr;
  bool FInChange = false;
};

// The list is a snapshot of the records at its last rebuild; it walks every
// record, so it suits small datasets.
class TKxDBCustomSearchComboBox : public TKxCustomComboBox {
  VCL_DECLARE_CLASS(TKxDBCustomSearchComboBox, TKxCustomComboBox)
 public:
  explicit TKxDBCustomSearchComboBox(TComponent* AOwner);
  ~TKxDBCustomSearchComboBox() override;

  // Rebuilds the list from the dataset.
  void Refresh();
  Variant GetResult();

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V) { FDataLink->SetDataSource(V); }
  String GetDataField() const { return FDataLink->FDataFieldName; }
  void SetDataField(const String& V);
  String GetDataResult() const { return FDataResult; }
  void SetDataResult(const String& V) { FDataResult = V; }

 protected:
  friend class TKxSearchComboBoxLink;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Select() override;
  void ReadList();
  void ClearList();
  // ClearList and ReadList, unless a record is being edited.
  void RebuildList();
  // Resolves the field by name (raising for a name the dataset lacks).
  void ResolveField();

  std::unique_ptr<TKxSearchComboBoxLink> FDataLink;
  bool FChanging = false;
  String FDataResult;
  std::vector<TBookmark> FBookmarks;
};

class TKxDBSearchComboBox : public TKxDBCustomSearchComboBox {
  VCL_DECLARE_CLASS(TKxDBSearchComboBox, TKxDBCustomSearchComboBox)
 public:
  using TKxDBCustomSearchComboBox::TKxDBCustomSearchComboBox;
};

}  // namespace kx
