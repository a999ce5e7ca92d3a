// A progress bar whose position is a numeric field's value.
#pragma once

#include <memory>

#include "KxProgressBar.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

class TKxDBProgressBar : public TKxProgressBar {
  VCL_DECLARE_CLASS(TKxDBProgressBar, TKxProgressBar)
 public:
  explicit TKxDBProgressBar(TComponent* AOwner);
  ~TKxDBProgressBar() override;
  TField* Field() const { return FDataLink->Field(); }
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V) { FDataLink->SetFieldName(V); }
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V) { FDataLink->SetDataSource(V); }

 private:
  void DataChange(TObject* Sender);
  // Holds the data source and the field name, so the class keeps no copies. The accessors use it
  // without a null test; it is made in the constructor and must stay until the destructor resets
  // it.
  std::unique_ptr<TFieldDataLink> FDataLink;
};

}  // namespace kx
