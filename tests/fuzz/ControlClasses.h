// The classes form text may name: every component class of the
// platform's controls and data-aware controls and of the library's
// standard and data packages.
#pragma once

#include "db/DB.h"
#include "db/DBCtrls.RichEdit.h"
#include "db/DBCtrls.h"
#include "db/DBGrids.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/CheckLst.h"
#include "vcl/Clipbrd.h"
#include "vcl/ComCtrls.Bars.h"
#include "vcl/ComCtrls.DateTime.h"
#include "vcl/ComCtrls.ListView.h"
#include "vcl/ComCtrls.Pages.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/ComCtrls.TreeView.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ExtDlgs.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Mask.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "KxAppDBStorage.h"
#include "KxBaseDBLogonDialog.h"
#include "KxBaseDBPasswordDialog.h"
#include "KxBaseDBThreadedDataset.h"
#include "KxCsvData.h"
#include "KxDBActions.h"
#include "KxDBActionsEngine.h"
#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"
#include "KxDBFindEdit.h"
#include "KxDBGrid.h"
#include "KxDBGridExport.h"
#include "KxDBGridFooter.h"
#include "KxDBHTLabel.h"
#include "KxDBImage.h"
#include "KxDBLookup.h"
#include "KxDBLookupComboEdit.h"
#include "KxDBLookupTreeView.h"
#include "KxDBProgressBar.h"
#include "KxDBRadioPanel.h"
#include "KxDBRichEdit.h"
#include "KxDBSearchComboBox.h"
#include "KxDBSearchEdit.h"
#include "KxDBSpinEdit.h"
#include "KxDBTreeView.h"
#include "KxDBUltimGrid.h"
#include "KxDBUtils.h"
#include "KxDataSource.h"
#include "KxDynControlEngineQuillDB.h"
#include "KxDynControlEngineVCLDB.h"
#include "KxExDBGrids.h"
#include "KxMemoryDataset.h"
#include "KxBaseEdits.h"
#include "KxCombobox.h"
#include "KxDatePickerEdit.h"
#include "KxDateTimePicker.h"
#include "KxEdit.h"
#include "KxHTControls.h"
#include "KxLabel.h"
#include "KxListBox.h"
#include "KxMaskEdit.h"
#include "KxPanel.h"
#include "KxProgressBar.h"
#include "KxRichEdit.h"
#include "KxSpin.h"
#include "KxToolEdit.h"

namespace kxfuzz {

// Makes classes known to the form streaming system by name, so that form text naming one of them
// can have it created by the reader. It has to run before such text is read, because a streaming
// reader looks class names up in the registry that RegisterClass fills. The function walks one
// fixed list of class references, asks each whether it descends from TComponent, and registers
// those that do. It returns nothing and keeps no state of its own; the effect is in the
// process-wide registry. Being inline, it can sit in a header that several source files include.
inline void RegisterControlClasses() {
  using namespace kx;
  // The loop runs over a braced list, which the language turns into an array that lives until the
  // loop ends. That needs one common element type, so each StaticClass call must yield the same
  // type. The test in the body is what lets the list hold more than components: in the VCL
  // hierarchy TField descends from TComponent and is registered, while TFieldDef is a collection
  // item and is passed over without an error. An entry that is not a component therefore costs one
  // check and changes nothing, and TComponent descendants need no separate list.
  for (vcl::TClass C : {
           // The entries stand in byte order, where capitals sort before small letters: TADTField
           // comes before TAction, and TFMTBCDField before TField. The order helps to find an
           // entry or spot a duplicate, but the result of the test does not depend on it, since
           // each class is judged by itself. A new entry needs the header that defines its class
           // among the includes above, because calling StaticClass on a merely declared class does
           // not compile. A class left out here is not registered by this function, even if its
           // header is included.
           TADTField::StaticClass(),
           TAction::StaticClass(),
           TActionList::StaticClass(),
           TAutoIncField::StaticClass(),
           TBCDField::StaticClass(),
           TBevel::StaticClass(),
           TBinaryField::StaticClass(),
           TBitBtn::StaticClass(),
           TBlobField::StaticClass(),
           TBooleanField::StaticClass(),
           TButton::StaticClass(),
           TBytesField::StaticClass(),
           TCheckBox::StaticClass(),
           TCheckListBox::StaticClass(),
           TClipboard::StaticClass(),
           TColorDialog::StaticClass(),
           TColumn::StaticClass(),
           TComboBox::StaticClass(),
           TCurrencyField::StaticClass(),
           TCustomControl::StaticClass(),
           TCustomDockForm::StaticClass(),
           TDBCheckBox::StaticClass(),
           TDBComboBox::StaticClass(),
           TDBEdit::StaticClass(),
           TDBGrid::StaticClass(),
           TDBImage::StaticClass(),
           TDBListBox::StaticClass(),
           TDBLookupComboBox::StaticClass(),
           TDBLookupListBox::StaticClass(),
           TDBMemo::StaticClass(),
           TDBNavigator::StaticClass(),
           TDBRadioGroup::StaticClass(),
           TDBRichEdit::StaticClass(),
           TDBText::StaticClass(),
           TDataLink::StaticClass(),
           TDataSet::StaticClass(),
           TDataSource::StaticClass(),
           TDateField::StaticClass(),
           TDateTimeField::StaticClass(),
           TDateTimePicker::StaticClass(),
           TDefCollection::StaticClass(),
           TDetailDataLink::StaticClass(),
           TDragObject::StaticClass(),
           TDrawGrid::StaticClass(),
           TEdit::StaticClass(),
           TFMTBCDField::StaticClass(),
           TField::StaticClass(),
           TFieldDataLink::StaticClass(),
           TFieldDef::StaticClass(),
           TFloatField::StaticClass(),
           TFontDialog::StaticClass(),
           TFooterColumn::StaticClass(),
           TForm::StaticClass(),
           TGraphicControl::StaticClass(),
           TGraphicField::StaticClass(),
           TGroupBox::StaticClass(),
           TGuidField::StaticClass(),
           THeader::StaticClass(),
           THintAction::StaticClass(),
           THintWindow::StaticClass(),
           THotKey::StaticClass(),
           TImage::StaticClass(),
           TIndexDef::StaticClass(),
           TIntegerField::StaticClass(),
           TKxAppDBStorage::StaticClass(),
           TKxArrangeSettings::StaticClass(),
           TKxBaseConnectionInfo::StaticClass(),
           TKxBaseConnectionList::StaticClass(),
           TKxBaseDBLogonDialog::StaticClass(),
           TKxBaseDBOracleLogonDialog::StaticClass(),
           TKxBaseDBPasswordDialog::StaticClass(),
           TKxBaseOracleConnectionInfo::StaticClass(),
           TKxBaseOracleConnectionList::StaticClass(),
           TKxCalcEdit::StaticClass(),
           TKxComboBox::StaticClass(),
           TKxComboEdit::StaticClass(),
           TKxCsvDataSet::StaticClass(),
           TKxDBCalcEdit::StaticClass(),
           TKxDBCheckBox::StaticClass(),
           TKxDBComboBox::StaticClass(),
           TKxDBComboEdit::StaticClass(),
           TKxDBDateEdit::StaticClass(),
           TKxDBDatePickerEdit::StaticClass(),
           TKxDBDateTimePicker::StaticClass(),
           TKxDBFindEdit::StaticClass(),
           TKxDBGrid::StaticClass(),
           TKxDBGridCSVExport::StaticClass(),
           TKxDBGridControl::StaticClass(),
           TKxDBGridExcelExport::StaticClass(),
           TKxDBGridFooter::StaticClass(),
           TKxDBGridHTMLExport::StaticClass(),
           TKxDBGridWordExport::StaticClass(),
           TKxDBGridXMLExport::StaticClass(),
           TKxDBHTLabel::StaticClass(),
           TKxDBImage::StaticClass(),
           TKxDBLookupCombo::StaticClass(),
           TKxDBLookupComboEdit::StaticClass(),
           TKxDBLookupEdit::StaticClass(),
           TKxDBLookupList::StaticClass(),
           TKxDBLookupTreeView::StaticClass(),
           TKxDBLookupTreeViewCombo::StaticClass(),
           TKxDBMaskEdit::StaticClass(),
           TKxDBNavigator::StaticClass(),
           TKxDBProgressBar::StaticClass(),
           TKxDBRadioPanel::StaticClass(),
           TKxDBRichEdit::StaticClass(),
           TKxDBSearchComboBox::StaticClass(),
           TKxDBSearchEdit::StaticClass(),
           TKxDBSpinEdit::StaticClass(),
           TKxDBStatusLabel::StaticClass(),
           TKxDBTreeView::StaticClass(),
           TKxDBUltimGrid::StaticClass(),
           TKxDataSource::StaticClass(),
           TKxDatabaseActionBaseEngine::StaticClass(),
           TKxDatabaseActionEngineList::StaticClass(),
           TKxDatabaseActionList::StaticClass(),
           TKxDatabaseBaseAction::StaticClass(),
           TKxDatabaseBaseActiveAction::StaticClass(),
           TKxDatabaseBaseEditAction::StaticClass(),
           TKxDatabaseCopyAction::StaticClass(),
           TKxDatabaseDeleteAction::StaticClass(),
           TKxDatabaseModifyAllAction::StaticClass(),
           TKxDatabasePositionAction::StaticClass(),
           TKxDatabaseRefreshAction::StaticClass(),
           TKxDatabaseSimpleAction::StaticClass(),
           TKxDatasetThreadDialog::StaticClass(),
           TKxDateEdit::StaticClass(),
           TKxDatePickerEdit::StaticClass(),
           TKxDateTimePicker::StaticClass(),
           TKxDynControlEngineQuillDB::StaticClass(),
           TKxDynControlEngineVCLDB::StaticClass(),
           TKxEdit::StaticClass(),
           TKxExCustomDBGrid::StaticClass(),
           TKxExDBGrid::StaticClass(),
           TKxHTLabel::StaticClass(),
           TKxLabel::StaticClass(),
           TKxLocateObject::StaticClass(),
           TKxMaskEdit::StaticClass(),
           TKxMemoryData::StaticClass(),
           TKxPanel::StaticClass(),
           TKxPopupListBox::StaticClass(),
           TKxProgressBar::StaticClass(),
           TKxRichEdit::StaticClass(),
           TKxSelectDialogColumnStrings::StaticClass(),
           TKxShowSingleRecordWindowOptions::StaticClass(),
           TKxSpinEdit::StaticClass(),
           TLabel::StaticClass(),
           TLargeintField::StaticClass(),
           TListBox::StaticClass(),
           TListColumn::StaticClass(),
           TListView::StaticClass(),
           TLookupList::StaticClass(),
           TMainMenu::StaticClass(),
           TMaskEdit::StaticClass(),
           TMemo::StaticClass(),
           TMemoField::StaticClass(),
           TMenuItem::StaticClass(),
           TMonitor::StaticClass(),
           TMonthCalendar::StaticClass(),
           TMouse::StaticClass(),
           TNamedItem::StaticClass(),
           TNavButton::StaticClass(),
           TNotebook::StaticClass(),
           TNumericField::StaticClass(),
           TObjectField::StaticClass(),
           TOpenDialog::StaticClass(),
           TOpenPictureDialog::StaticClass(),
           TPage::StaticClass(),
           TPageControl::StaticClass(),
           TPaintBox::StaticClass(),
           TPaintControl::StaticClass(),
           TPanel::StaticClass(),
           TParam::StaticClass(),
           TPopupMenu::StaticClass(),
           TProgressBar::StaticClass(),
           TRadioButton::StaticClass(),
           TRadioGroup::StaticClass(),
           TRichEdit::StaticClass(),
           TSQLTimeStampField::StaticClass(),
           TSaveDialog::StaticClass(),
           TSavePictureDialog::StaticClass(),
           TScrollBar::StaticClass(),
           TScrollBox::StaticClass(),
           TShape::StaticClass(),
           TSmallintField::StaticClass(),
           TSpeedButton::StaticClass(),
           TSplitter::StaticClass(),
           TStaticText::StaticClass(),
           TStatusBar::StaticClass(),
           TStatusPanel::StaticClass(),
           TStringField::StaticClass(),
           TStringGrid::StaticClass(),
           TTabControl::StaticClass(),
           TTabSheet::StaticClass(),
           TTimeField::StaticClass(),
           TTimer::StaticClass(),
           TTreeView::StaticClass(),
           TUpDown::StaticClass(),
           TVarBytesField::StaticClass(),
           TVariantField::StaticClass(),
           TWideMemoField::StaticClass(),
           TWideStringField::StaticClass(),
           TWordField::StaticClass(),
       })
    if (C->InheritsFrom(vcl::TComponent::StaticClass())) vcl::RegisterClass(C);
}

}  // namespace kxfuzz
