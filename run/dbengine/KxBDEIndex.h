// A drop-down list of the indexes of an engine table reached through a
// data source; picking one switches the table's current index (its index
// field names or index name). The list follows the table: it is rebuilt
// and the current index selected whenever the dataset opens, closes or
// changes.
#pragma once

#include <memory>

#include "KxExStdCtrls.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

enum TKxIdxDisplayMode { dmFieldLabels, dmFieldNames, dmIndexName };
VCL_DECLARE_ENUM(TKxIdxDisplayMode)

class TKxDBIndexCombo;

class TKxKeyDataLink : public TDataLink {
 public:
  explicit TKxKeyDataLink(TKxDBIndexCombo* Combo) : FCombo(Combo) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer) override {}

 private:
  TKxDBIndexCombo* FCombo;
};

class TKxDBIndexCombo : public TKxExCustomComboBox {
  VCL_DECLARE_CLASS(TKxDBIndexCombo, TKxExCustomComboBox)
 public:
  explicit TKxDBIndexCombo(TComponent* AOwner = nullptr);
  ~TKxDBIndexCombo() override;

  virtual void UpdateList();
  // Fills List with the display texts of the table's indexes, each with
  // its TIndexDef (none for the no-index entry).
  void FillIndexList(TStrings* List);
  // The field names (true) or the index name (false) of the entry chosen.
  bool GetIndexFieldName(String& Value);
  void ActiveChanged();

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  TDataSource* GetDataSource() const { return DataSource(); }
  void SetDataSource(TDataSource* Value);
  const String& NoIndexItemName() const { return FNoIndexItemName; }
  const String& GetNoIndexItemName() const { return FNoIndexItemName; }
  void SetNoIndexItemName(const String& Value);
  bool EnableNoIndex() const { return FEnableNoIndex; }
  bool GetEnableNoIndex() const { return FEnableNoIndex; }
  void SetEnableNoIndex(bool Value);
  TKxIdxDisplayMode DisplayMode() const { return FDisplayMode; }
  TKxIdxDisplayMode GetDisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TKxIdxDisplayMode Value);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Change() override;
  void EnabledChanged() override;

 private:
  TTable* Table() const;
  bool Loading() const { return ComponentState().Contains(csLoading); }
  void SelectCurrent();
  std::unique_ptr<TKxKeyDataLink> FDataLink;
  String FNoIndexItemName;
  TKxIdxDisplayMode FDisplayMode = dmFieldLabels;
  bool FEnableNoIndex = false;
  bool FUpdating = false;
};

}  // namespace kx
