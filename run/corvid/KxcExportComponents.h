// Dataset export components: the common base, the spreadsheet export
// through automation, the XML document export, the copy into another
// dataset and the HTML document export.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "db/DB.h"
#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

VCL_DECLARE_EXCEPTION(EKxcExportException, Exception)

enum TKxExportCaptions { fecDisplayLabels, fecFieldNames, fecNone };
VCL_DECLARE_ENUM(TKxExportCaptions)
enum TKxcExportOption { jeoOutputInvisibleColumns, jeoOutputFormattedStrings };
VCL_DECLARE_ENUM(TKxcExportOption)
using TKxcExportOptions = Set<TKxcExportOption>;
// As a set, the options combine: none, either one alone, or both.
VCL_DECLARE_SET(TKxcExportOptions)

using TKxExportGetValue = TEvent<void(TObject* Sender, TField* Field, String& Caption)>;
using TKxExportRecordEvent = TEvent<void(TObject* Sender, TDataSet* DataSet, bool& AllowExport)>;
using TKxExportFieldEvent = TEvent<void(TObject* Sender, TField* Field, String& FieldValue)>;
using TKxExportProgressEvent = TEvent<void(TObject* Sender, Integer Min, Integer Max, Integer Position, const String& Msg)>;
using TKxGetLineFontEvent = TEvent<void(TObject* Sender, Integer LineNo, const String& Value, TFont* Font)>;
using TOnExportProgress = TEvent<void(Integer Progress)>;
using TKxCreateDataset = TEvent<void(TObject* Sender, TDataSet*& DataSet)>;

// Field types whose values are not exported.
bool IsUnexportedFieldType(TFieldType T);

// Holds the settings and events that the spreadsheet, XML, dataset and HTML exports share. Each of
// those derives from it and overrides Execute, while GetFieldValue, FieldCaption and OutputFields
// give them one common way to pick fields and word their values.
class TKxcCommonExport : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcCommonExport, TKxComponent)
 public:
  explicit TKxcCommonExport(TComponent* AOwner);
  ~TKxcCommonExport() override;

  TKxcExportOptions GetOptions() const { return FOptions; }
  void SetOptions(TKxcExportOptions V) { FOptions = V; }
  const String& GetSaveToFileName() const { return FSaveToFileName; }
  void SetSaveToFileName(const String& V);
  TDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* V);
  TKxExportCaptions GetCaptions() const { return FCaptions; }
  void SetCaptions(TKxExportCaptions V) { FCaptions = V; }
  bool GetTransliterateRusToEng() const { return FTransliterateRusToEng; }
  void SetTransliterateRusToEng(bool V) { FTransliterateRusToEng = V; }
  Integer GetMaxFieldSize() const { return FMaxFieldSize; }
  void SetMaxFieldSize(Integer V) { FMaxFieldSize = V; }

  // The text and the flag reach these handlers by reference, so what a handler writes into
  // FieldValue, AllowExport or Caption goes back to the code that raised the event. OnProgress
  // differs: its arguments are values or const.
  TKxExportFieldEvent OnExportField;
  TKxExportRecordEvent OnExportRecord;
  TKxExportGetValue OnGetCaption;
  TKxExportGetValue OnGetTableName;
  TKxExportProgressEvent OnProgress;

  // TableName is a reference, so an override changes the caller's string in place.
  virtual void DoGetTableName(String& TableName);
  virtual void DoProgress(Integer Min, Integer Max, Integer Position, const String& Msg);
  // The common preparation: checks the dataset, opens it and creates the
  // folder of SaveToFileName.
  virtual void Execute();
  // The text exported for Field.
  String GetFieldValue(TField* Field);
  // The caption of Field by Captions, after OnGetCaption.
  String FieldCaption(TField* Field);
  // Removes FileName through a rename; true when nothing of that name is
  // left.
  static bool DeleteFileByRename(const String& FileName);

 protected:
  // The component library calls this when another component is inserted or removed. FDataSet is a
  // bare pointer to a component that may be freed first, so its removal has to be noticed here or
  // the pointer would dangle.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The fields exported, by Options.
  std::vector<TField*> OutputFields() const;

 private:
  TKxcExportOptions FOptions;
  String FSaveToFileName;
  // Not owned: whoever set the dataset stays responsible for its lifetime.
  TDataSet* FDataSet = nullptr;
  TKxExportCaptions FCaptions = fecDisplayLabels;
  bool FTransliterateRusToEng = false;
  Integer FMaxFieldSize = 0;
};

// Adds three blocks of text lines, each with a font of its own, and the switches for the
// spreadsheet application. The lists and fonts are owned here and live as long as the component.
class TKxcExportExcel : public TKxcCommonExport {
  VCL_DECLARE_CLASS(TKxcExportExcel, TKxcCommonExport)
 public:
  explicit TKxcExportExcel(TComponent* AOwner);
  ~TKxcExportExcel() override;
  void Execute() override;

  TStrings* GetHeader() const { return FHeader.get(); }
  // Copies the lines into the list owned here: the caller keeps V, and a pointer got earlier from
  // GetHeader stays valid and shows the new lines. The other list and font setters work the same
  // way.
  void SetHeader(TStrings* V) { FHeader->Assign(V); }
  TStrings* GetSubHeader() const { return FSubHeader.get(); }
  void SetSubHeader(TStrings* V) { FSubHeader->Assign(V); }
  TStrings* GetFooter() const { return FFooter.get(); }
  void SetFooter(TStrings* V) { FFooter->Assign(V); }
  TFont* GetHeaderFont() const { return FHeaderFont.get(); }
  void SetHeaderFont(TFont* V) { FHeaderFont->Assign(V); }
  TFont* GetSubHeaderFont() const { return FSubHeaderFont.get(); }
  void SetSubHeaderFont(TFont* V) { FSubHeaderFont->Assign(V); }
  TFont* GetFooterFont() const { return FFooterFont.get(); }
  void SetFooterFont(TFont* V) { FFooterFont->Assign(V); }
  bool GetAutoColumnFit() const { return FAutoColumnFit; }
  void SetAutoColumnFit(bool V) { FAutoColumnFit = V; }
  const String& GetBackgroundPicture() const { return FBackgroundPicture; }
  void SetBackgroundPicture(const String& V) { FBackgroundPicture = V; }
  bool GetExcelVisible() const { return FExcelVisible; }
  void SetExcelVisible(bool V) { FExcelVisible = V; }
  bool GetForceTextFormat() const { return FForceTextFormat; }
  void SetForceTextFormat(bool V) { FForceTextFormat = V; }
  bool GetCloseExcel() const { return FCloseExcel; }
  void SetCloseExcel(bool V) { FCloseExcel = V; }

  // Font comes as a pointer, so a handler styles the line by changing that object; assigning
  // another font to the parameter would have no effect.
  TKxGetLineFontEvent OnGetHeaderLineFont;
  TKxGetLineFontEvent OnGetSubHeaderLineFont;
  TKxGetLineFontEvent OnGetFooterLineFont;

 private:
  // The getters and setters use these without a check for null, so the constructor has to create
  // every list and font.
  std::unique_ptr<TStrings> FHeader, FSubHeader, FFooter;
  std::unique_ptr<TFont> FHeaderFont, FSubHeaderFont, FFooterFont;
  bool FAutoColumnFit = true;
  String FBackgroundPicture;
  bool FExcelVisible = false;
  bool FForceTextFormat = false;
  bool FCloseExcel = false;
};

// Has no settings or constructor of its own; only Execute differs from the common base.
class TKxcExportXML : public TKxcCommonExport {
  VCL_DECLARE_CLASS(TKxcExportXML, TKxcCommonExport)
 public:
  using TKxcCommonExport::TKxcCommonExport;
  void Execute() override;
};

class TKxcExportDataset : public TKxcCommonExport {
  VCL_DECLARE_CLASS(TKxcExportDataset, TKxcCommonExport)
 public:
  using TKxcCommonExport::TKxcCommonExport;
  void Execute() override;
  // DataSet is a reference to the pointer, so the handler can put a dataset into it and the caller
  // sees it; a plain pointer parameter could not carry that back.
  TKxCreateDataset OnCreateDest;
  TKxCreateDataset OnSaveDest;
};

class TKxcExportHTML : public TKxcCommonExport {
  VCL_DECLARE_CLASS(TKxcExportHTML, TKxcCommonExport)
 public:
  explicit TKxcExportHTML(TComponent* AOwner);
  ~TKxcExportHTML() override;
  // Writes the document to SaveToFileName.
  void Execute() override;
  TStrings* GetHeader() const { return FHeader.get(); }
  void SetHeader(TStrings* V) { FHeader->Assign(V); }
  TStrings* GetFooter() const { return FFooter.get(); }
  void SetFooter(TStrings* V) { FFooter->Assign(V); }
  TStrings* GetStyles() const { return FStyles.get(); }
  void SetStyles(TStrings* V) { FStyles->Assign(V); }

 private:
  std::unique_ptr<TStrings> FHeader, FFooter, FStyles;
};

// Exports the visible fields of DataSet into a new workbook of the running
// (or a new) spreadsheet application. The computer and user names go into
// the document only with WithIdentity.
void ExportDataSetToExcel(TDataSet* DataSet, const TOnExportProgress& OnProgress = {}, bool WithIdentity = false);

}  // namespace kx
