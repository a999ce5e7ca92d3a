// The vertical data grid: the fields of the current record of a dataset one
// per row on the styled string grid (captions in column 0, the field's text
// in column 1). An edit in column 1 is converted to the field's type and
// posted; the grid follows the dataset through a data link, so it shows the
// record that is current and every edit lands in the record it was made in.
#pragma once

#include <memory>

#include "KxcStringGrid.h"
#include "db/DB.h"

namespace kx {

class TKxcCustomVertDBSGrid : public TKxcStringGrid {
  VCL_DECLARE_CLASS(TKxcCustomVertDBSGrid, TKxcStringGrid)
 public:
  explicit TKxcCustomVertDBSGrid(TComponent* AOwner);
  ~TKxcCustomVertDBSGrid() override;

  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* Value);
  // The data source's dataset, or null.
  TDataSet* GetDataSet() const;
  Word GetShowFromFieldNo() const { return FShowFromFieldNo; }
  void SetShowFromFieldNo(Word V);
  Word GetNumFieldsToShow() const { return FNumFieldsToShow; }
  void SetNumFieldsToShow(Word V);

  // Column 1 of every row takes the text of its field (row r stands for
  // field ShowFromFieldNo + r); without an open dataset the grid is empty.
  void FillGridWithData();
  // The field of a row, or null.
  TField* FieldOfRow(Integer ARow) const;
  // Writes Text into Field by the field's type. Raises EConvertError (or the
  // field's own error) for a text the type cannot take; the field keeps its
  // value then.
  static void SetDataToField(TField* Field, const String& Text);
  // The field's value as text by its type.
  static String GetDataFromField(TField* Field);
  // Writes the pending edit into its field and posts the record.
  void SaveEditTextToDB();
  // Drops the pending edit: its cell shows the field's text again.
  void UndoEditText();
  Integer PendingRow() const { return FEditRow; }

 protected:
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The framework's in-place editor hands Enter and Esc to the grid as
  // characters: they save and undo as the keys do.
  void KeyPress(Char& Key) override;
  void DoExit() override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  bool CanEditCell(Integer ACol, Integer ARow) override;
  // The framework's in-place editor modifies what the memo may edit.
  bool CanEditModify() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CMChildKeyVert(TMessage& M);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_CHILDKEY, CMChildKeyVert, TMessage)
  VCL_END_MESSAGE_MAP(TKxcStringGrid)

 private:
  class TLink;
  friend class TLink;
  // The data link's news.
  void LinkChanged();
  void LinkUpdateData();
  void HideMemo();
  // Saves a pending edit; false when a handler freed the grid meanwhile.
  bool SettleEdit();
  // Whether the pending text differs from the field's.
  bool PendingDiffers() const;
  // Puts the dataset into edit state for the pending edit.
  void StartEdit();

  std::unique_ptr<TLink> FLink;
  Word FShowFromFieldNo = 0;
  bool FSkip = false;
  Integer FEditRow = -1;
  String FEditText;
  Word FNumFieldsToShow = 100;
  // The record's unposted changes are all the grid's (a refused post).
  bool FOwnChanges = false;
  // Set while the grid itself edits, writes or posts the record.
  Integer FInternal = 0;
};

class TKxcVertDBSGrid : public TKxcCustomVertDBSGrid {
  VCL_DECLARE_CLASS(TKxcVertDBSGrid, TKxcCustomVertDBSGrid)
 public:
  using TKxcCustomVertDBSGrid::TKxcCustomVertDBSGrid;
};

}  // namespace kx
