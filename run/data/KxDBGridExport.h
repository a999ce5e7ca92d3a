// Non-visual components that write what a data grid shows to another medium:
// a word-processor document, a spreadsheet workbook, an HTML page, delimited
// text (a file or the clipboard) and an XML data packet. Rows come from the
// grid's dataset, columns in the order and with the captions the grid shows.
//
// Every file is written to a temporary name in the same folder and renamed
// over the old one, so a failed export leaves the previous file as it was.
// No office application is driven: the word-processor exporter writes an
// Office Open XML document (.docx) and the spreadsheet exporter an .xlsx
// workbook, which those programs open.
#pragma once

#include <memory>
#include <vector>

#include "KxSimpleXML.h"
#include "KxTypes.h"
#include "db/DBGrids.h"

namespace kx {

enum TExportDestination { edFile, edClipboard };
VCL_DECLARE_ENUM(TExportDestination)
enum TExportSeparator { esTab, esSemiColon, esComma, esSpace, esPipe };
VCL_DECLARE_ENUM(TExportSeparator)
enum TWordOrientation { woPortrait, woLandscape };
VCL_DECLARE_ENUM(TWordOrientation)
enum TOleServerClose { scNever, scNewInstance, scAlways };
VCL_DECLARE_ENUM(TOleServerClose)

// A word-processor table format, 16 to 23, streamed as "wdTableFormatGrid1"
// to "wdTableFormatGrid8".
using TKxWordGridFormat = Integer;
PTypeInfo TypeInfoWordGridFormat();
bool WordGridFormatIdentToInt(const String& Ident, Integer& Value);
bool IntToWordGridFormatIdent(Integer Value, String& Ident);
void GetWordGridFormatValues(const std::function<void(const String&)>& Proc);

using TKxExportProgressEvent = TEvent<void(TObject* Sender, Cardinal Min, Cardinal Max, Cardinal Position,
                                           const String& AText, bool& AContinue)>;

VCL_DECLARE_EXCEPTION(EKxExportDBGridException, EQuillException)

// What a text format can hold: XML 1.0 (the data packet and the .docx
// document) no C0 control other than tab, line feed and carriage return and
// neither U+FFFE nor U+FFFF; HTML no NUL; a workbook everything (through its
// own escapes). None of them holds bytes that are no UTF-8.
enum class TKxExportText { Xml, Html, Workbook };

struct TRecordColumn {
  bool Visible = false;
  bool Exportable = false;
  String ColumnName;
  TColumn* Column = nullptr;
  TField* Field = nullptr;
};

class TKxCustomDBGridExport : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomDBGridExport, TKxComponent)
 public:
  explicit TKxCustomDBGridExport(TComponent* AOwner);

  // Collects the columns, exports and, when that succeeded, saves; always
  // closes. Answers what the export answered. A failing save raises, also
  // in silent mode, and leaves the old file as it was.
  bool ExportGrid();

  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  bool GetUseFieldGetText() const { return FUseFieldGetText; }
  void SetUseFieldGetText(bool Value) { FUseFieldGetText = Value; }
  TDBGrid* GetGrid() const { return FGrid; }
  void SetGrid(TDBGrid* Value);
  const String& GetFileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  bool GetSilent() const { return FSilent; }
  void SetSilent(bool Value) { FSilent = Value; }
  const String& GetLastExceptionMessage() const { return FLastExceptionMessage; }

  TKxExportProgressEvent OnProgress;
  TNotifyEvent OnException;

  const std::vector<TRecordColumn>& RecordColumns() const { return FRecordColumns; }
  Integer ColumnCount() const { return Integer(FRecordColumns.size()); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool DoProgress(Cardinal Min, Cardinal Max, Cardinal Position, const String& AText);
  virtual bool DoExport() = 0;
  virtual void DoSave();
  virtual void DoClose() = 0;

  // Call only inside a catch block: records the message and, when Silent,
  // reports it through OnException and returns; otherwise rethrows.
  void HandleException();
  Variant GetFieldValue(TField* Field) const;
  // The value as text, "" for a null value.
  String GetFieldText(TField* Field) const;
  static bool ExportField(TField* Field);
  void CheckVisibleColumn();
  TDataSet* DataSet() const;
  Integer VisibleColumnCount() const;

  // Runs Row for every record with the progress reports, the bookmark kept
  // and the controls disabled. Answers False when an error was handled.
  bool ForEachRecord(const std::function<void()>& Row);
  // Writes Data to FileName through a temporary file; raises
  // EKxExportDBGridException when that fails.
  void SaveText(const String& Data) const;
  // Hands a file written elsewhere (a temporary one) over to FileName.
  void SaveFileFrom(const String& TempName) const;
  [[noreturn]] void RaiseWriteFailed(int Error) const;
  void CheckFileName() const;
  // Raises EKxExportDBGridException when Text holds a character Kind cannot
  // hold, naming the column and, for a value, the record.
  void CheckText(const String& Text, TKxExportText Kind, const TRecordColumn& Column, bool Value) const;

  std::vector<TRecordColumn> FRecordColumns;

 private:
  String FCaption;
  bool FUseFieldGetText = false;
  TDBGrid* FGrid = nullptr;
  String FFileName;
  bool FSilent = true;
  String FLastExceptionMessage;
};

// The grid's cells collected for a document written at save time.
struct TKxExportCell {
  Variant Value;
  bool Header = false;
  bool TimeOnly = false;  // a time field's value: a time of day, no date
};

class TKxDBGridOfficeExport : public TKxCustomDBGridExport {
  VCL_DECLARE_CLASS(TKxDBGridOfficeExport, TKxCustomDBGridExport)
 public:
  explicit TKxDBGridOfficeExport(TComponent* AOwner) : TKxCustomDBGridExport(AOwner) {}
  TOleServerClose GetClose() const { return FClose; }
  void SetClose(TOleServerClose Value) { FClose = Value; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  TWordOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TWordOrientation Value) { FOrientation = Value; }

 protected:
  // Refuses what only a running application could do (show itself, stay
  // open with the document).
  void CheckNoApplicationNeeded() const;
  // Fills FCells: the captions of the visible columns, then one row per
  // record (empty variants for columns that give no value). Texts Kind
  // cannot hold are refused like any failing value.
  bool CollectCells(TKxExportText Kind);
  void DoClose() override { FCells.clear(); }

  std::vector<std::vector<TKxExportCell>> FCells;

 private:
  TOleServerClose FClose = scNewInstance;
  bool FVisible = false;
  TWordOrientation FOrientation = woPortrait;
};

class TKxDBGridWordExport : public TKxDBGridOfficeExport {
  VCL_DECLARE_CLASS(TKxDBGridWordExport, TKxDBGridOfficeExport)
 public:
  explicit TKxDBGridWordExport(TComponent* AOwner = nullptr);
  ~TKxDBGridWordExport() override;
  TKxWordGridFormat GetWordFormat() const { return FWordFormat; }
  void SetWordFormat(TKxWordGridFormat Value);

 protected:
  bool DoExport() override;
  void DoSave() override;

 private:
  TKxWordGridFormat FWordFormat = 18;
  String FFontName;
  Integer FFontSize = 10;
  String FDateLine;
};

class TKxDBGridExcelExport : public TKxDBGridOfficeExport {
  VCL_DECLARE_CLASS(TKxDBGridExcelExport, TKxDBGridOfficeExport)
 public:
  explicit TKxDBGridExcelExport(TComponent* AOwner = nullptr);
  ~TKxDBGridExcelExport() override;
  bool GetAutoFit() const { return FAutoFit; }
  void SetAutoFit(bool Value) { FAutoFit = Value; }

  // Spreadsheet column letters of column N (from 1): "A" to "Z", then two letters.
  static String IndexFieldToExcel(Integer N);

 protected:
  bool DoExport() override;
  void DoSave() override;

 private:
  bool FAutoFit = false;
};

class TKxDBGridHTMLExport : public TKxCustomDBGridExport {
  VCL_DECLARE_CLASS(TKxDBGridHTMLExport, TKxCustomDBGridExport)
 public:
  explicit TKxDBGridHTMLExport(TComponent* AOwner = nullptr);
  ~TKxDBGridHTMLExport() override;
  bool GetIncludeColumnHeader() const { return FIncludeColumnHeader; }
  void SetIncludeColumnHeader(bool Value) { FIncludeColumnHeader = Value; }
  TStrings* GetHeader() const { return FHeader.get(); }
  void SetHeader(TStrings* Value) { FHeader->Assign(Value); }
  TStrings* GetFooter() const { return FFooter.get(); }
  void SetFooter(TStrings* Value) { FFooter->Assign(Value); }
  const String& GetDocTitle() const { return FDocTitle; }
  void SetDocTitle(const String& Value) { FDocTitle = Value; }
  TStrings* Document() const { return FDocument.get(); }

 protected:
  bool DoExport() override;
  void DoSave() override;
  void DoClose() override {}

 private:
  std::unique_ptr<TStringList> FDocument;
  std::unique_ptr<TStringList> FHeader;
  std::unique_ptr<TStringList> FFooter;
  String FDocTitle;
  bool FIncludeColumnHeader = true;
};

class TKxDBGridCSVExport : public TKxCustomDBGridExport {
  VCL_DECLARE_CLASS(TKxDBGridCSVExport, TKxCustomDBGridExport)
 public:
  explicit TKxDBGridCSVExport(TComponent* AOwner = nullptr);
  ~TKxDBGridCSVExport() override;
  TExportDestination GetDestination() const { return FDestination; }
  void SetDestination(TExportDestination Value);
  TExportSeparator GetExportSeparator() const { return FExportSeparator; }
  void SetExportSeparator(TExportSeparator Value);
  bool GetShowColumnName() const { return FShowColumnName; }
  void SetShowColumnName(bool Value) { FShowColumnName = Value; }
  bool GetQuoteEveryTime() const { return FQuoteEveryTime; }
  void SetQuoteEveryTime(bool Value) { FQuoteEveryTime = Value; }
  const String& Separator() const { return FSeparator; }
  TStrings* Document() const { return FDocument.get(); }

 protected:
  bool DoExport() override;
  void DoSave() override;
  void DoClose() override {}

 private:
  // Values that a spreadsheet would run as a formula (a text starting with
  // "=", "+", "-" or "@" that is no plain number) get a leading apostrophe
  // and quotes.
  String QuoteValue(const String& Value, bool Always) const;
  std::unique_ptr<TStringList> FDocument;
  TExportDestination FDestination = edFile;
  TExportSeparator FExportSeparator = esTab;
  String FSeparator = "\t";
  bool FShowColumnName = true;
  bool FQuoteEveryTime = true;
};

class TKxDBGridXMLExport : public TKxCustomDBGridExport {
  VCL_DECLARE_CLASS(TKxDBGridXMLExport, TKxCustomDBGridExport)
 public:
  explicit TKxDBGridXMLExport(TComponent* AOwner = nullptr);
  ~TKxDBGridXMLExport() override;
  TKxSimpleXML* XML() const { return FXML.get(); }

 protected:
  bool DoExport() override;
  void DoSave() override;
  void DoClose() override {}

 private:
  std::unique_ptr<TKxSimpleXML> FXML;
};

}  // namespace kx
