// Dataset export components.
#include "KxcExportComponents.h"

#include <cmath>

#include "IniFiles.internal.h"
#include "KxSimpleXML.h"
#include "KxSysUtils.h"
#include "KxcConst.h"
#include "KxcUtils.h"
#include "KxcXMLSerializer.h"
#include "vcl/ComponentWatch.h"
#include "win/OleAuto.h"

namespace kx {

// Writes the records of a dataset to an Excel sheet, an XML file, another dataset or an HTML page.
// The common base holds the source and the options and turns fields into captions and text, and
// each exporter's Execute walks the records from First to Eof. Event handlers can change a value,
// refuse a record or even free the source, so the loops watch the dataset and stop with an
// exception before using it again. The fields belong to the dataset and become invalid together
// with it. The XML and HTML exporters build their whole output in memory and write the file last.
VCL_CLASS(EKxcExportException, Exception)
VCL_ENUM(TKxExportCaptions, fecDisplayLabels, fecFieldNames, fecNone)
VCL_ENUM(TKxcExportOption, jeoOutputInvisibleColumns, jeoOutputFormattedStrings)
VCL_SET(TKxcExportOptions, TKxcExportOption)

namespace {

// Called from the registration of all four exporters, so the same names can be registered more
// than once, and whichever class comes first brings them along.
void RegisterExportEventTypes() {
  RegisterEventType("TKxExportGetValue", TKxExportGetValue::Signature());
  RegisterEventType("TKxExportRecordEvent", TKxExportRecordEvent::Signature());
  RegisterEventType("TKxExportFieldEvent", TKxExportFieldEvent::Signature());
  RegisterEventType("TKxExportProgressEvent", TKxExportProgressEvent::Signature());
  RegisterEventType("TKxGetLineFontEvent", TKxGetLineFontEvent::Signature());
  RegisterEventType("TKxCreateDataset", TKxCreateDataset::Signature());
}

}  // namespace

// Continues a Published<C>(Rec) chain, so it starts with a dot, ends without a semicolon and needs
// the alias C in scope. The properties are published by each exporter because the base class
// registers none.
#define KXC_EXPORT_COMMON_PROPS                                                                  \
  .Prop("DataSet", &C::GetDataSet, &C::SetDataSet)                                               \
      .Prop("Captions", &C::GetCaptions, &C::SetCaptions)                                        \
      .Default(fecDisplayLabels)                                                                 \
      .Prop("Options", &C::GetOptions, &C::SetOptions)                                           \
      .Type(TKxcExportOptionsTypeInfo())                                                         \
      .Default(TKxcExportOptions{})                                                              \
      .Prop("MaxFieldSize", &C::GetMaxFieldSize, &C::SetMaxFieldSize)                            \
      .Default(0)                                                                                \
      .Prop("OnGetCaption", &C::OnGetCaption)                                                    \
      .Prop("OnExportRecord", &C::OnExportRecord)                                                \
      .Prop("OnExportField", &C::OnExportField)

// Kept apart from the common list because TKxcExportDataset writes no file and leaves these out.
#define KXC_EXPORT_FILE_PROPS                                                                    \
  .Prop("SaveToFileName", &C::GetSaveToFileName, &C::SetSaveToFileName)                          \
      .Prop("TransliterateRusToEng", &C::GetTransliterateRusToEng, &C::SetTransliterateRusToEng) \
      .Default(false)

// The null factory means that the base cannot be created by its class name, only its descendants
// can.
VCL_CLASS_EX(TKxcCommonExport, TKxComponent, nullptr, (void)Rec)

VCL_CLASS_EX(TKxcExportExcel, TKxcCommonExport, &DefaultFactory<TKxcExportExcel>, {
  using C = TKxcExportExcel;
  RegisterExportEventTypes();
  Published<C>(Rec) KXC_EXPORT_COMMON_PROPS KXC_EXPORT_FILE_PROPS
      .Prop("Header", &C::GetHeader, &C::SetHeader)
      .Prop("SubHeader", &C::GetSubHeader, &C::SetSubHeader)
      .Prop("Footer", &C::GetFooter, &C::SetFooter)
      .Prop("HeaderFont", &C::GetHeaderFont, &C::SetHeaderFont)
      .Prop("SubHeaderFont", &C::GetSubHeaderFont, &C::SetSubHeaderFont)
      .Prop("FooterFont", &C::GetFooterFont, &C::SetFooterFont)
      .Prop("AutoColumnFit", &C::GetAutoColumnFit, &C::SetAutoColumnFit).Default(true)
      .Prop("BackgroundPicture", &C::GetBackgroundPicture, &C::SetBackgroundPicture)
      .Prop("ExcelVisible", &C::GetExcelVisible, &C::SetExcelVisible).Default(false)
      .Prop("ForceTextFormat", &C::GetForceTextFormat, &C::SetForceTextFormat).Default(false)
      .Prop("CloseExcel", &C::GetCloseExcel, &C::SetCloseExcel).Default(false)
      .Prop("OnGetHeaderLineFont", &C::OnGetHeaderLineFont)
      .Prop("OnGetSubHeaderLineFont", &C::OnGetSubHeaderLineFont)
      .Prop("OnGetFooterLineFont", &C::OnGetFooterLineFont);
})

VCL_CLASS_EX(TKxcExportXML, TKxcCommonExport, &DefaultFactory<TKxcExportXML>, {
  using C = TKxcExportXML;
  RegisterExportEventTypes();
  Published<C>(Rec) KXC_EXPORT_COMMON_PROPS KXC_EXPORT_FILE_PROPS.Prop("OnProgress", &C::OnProgress);
})

VCL_CLASS_EX(TKxcExportDataset, TKxcCommonExport, &DefaultFactory<TKxcExportDataset>, {
  using C = TKxcExportDataset;
  RegisterExportEventTypes();
  Published<C>(Rec) KXC_EXPORT_COMMON_PROPS
      .Prop("OnCreateDest", &C::OnCreateDest)
      .Prop("OnSaveDest", &C::OnSaveDest);
})

VCL_CLASS_EX(TKxcExportHTML, TKxcCommonExport, &DefaultFactory<TKxcExportHTML>, {
  using C = TKxcExportHTML;
  RegisterExportEventTypes();
  Published<C>(Rec) KXC_EXPORT_COMMON_PROPS KXC_EXPORT_FILE_PROPS
      .Prop("Header", &C::GetHeader, &C::SetHeader)
      .Prop("Footer", &C::GetFooter, &C::SetFooter)
      .Prop("Styles", &C::GetStyles, &C::SetStyles);
})

#undef KXC_EXPORT_COMMON_PROPS
#undef KXC_EXPORT_FILE_PROPS

bool IsUnexportedFieldType(TFieldType T) {
  // Types without a useful text form. Memo types are not listed and are exported as text. Callers
  // differ in what they do with a hit: the Excel and XML exporters skip the field, while the HTML
  // exporter writes an empty cell to keep the columns aligned.
  switch (T) {
    case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftReference:
    case ftDataSet: case ftOraBlob: case ftOraClob: case ftInterface: case ftIDispatch:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Common base
// ---------------------------------------------------------------------------
TKxcCommonExport::TKxcCommonExport(TComponent* AOwner) : TKxComponent(AOwner) {}

// Goes through the setter to withdraw the free notification. The dataset is not owned and may
// outlive this object.
TKxcCommonExport::~TKxcCommonExport() { SetDataSet(nullptr); }

// A name made only of blanks becomes empty, which the exporters treat as no file name.
void TKxcCommonExport::SetSaveToFileName(const String& V) { FSaveToFileName = Trim(V); }

void TKxcCommonExport::SetDataSet(TDataSet* V) {
  if (FDataSet == V) return;
  // The notification moves with the pointer: the old dataset must stop reporting to this object,
  // and the new one must report its end so that Notification can clear FDataSet.
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = V;
  if (FDataSet) FDataSet->FreeNotification(this);
}

void TKxcCommonExport::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void TKxcCommonExport::DoGetTableName(String& TableName) {
  if (OnGetTableName) OnGetTableName(this, nullptr, TableName);
}

void TKxcCommonExport::DoProgress(Integer Min, Integer Max, Integer Position, const String& Msg) {
  if (OnProgress) OnProgress(this, Min, Max, Position, Msg);
}

// The checks and preparation that descendants run before their own work: a source must be set, it
// is opened, and a missing target folder is created. A bare file name has no folder part and skips
// that last step.
void TKxcCommonExport::Execute() {
  if (!FDataSet) throw EKxcExportException(RsEDataSetIsUnassigned);
  FDataSet->Open();
  if (!FSaveToFileName.empty()) {
    const String Dir = ExtractFileDir(FSaveToFileName);
    if (!Dir.empty() && !DirectoryExists(Dir) && !ForceDirectories(Dir))
      throw EKxcExportException("Cannot create the folder " + Dir);
  }
}

// The order matters: the field's text goes to OnExportField, then through transliteration and last
// through the size limit. A text supplied by the handler is therefore transliterated and cut as
// well.
String TKxcCommonExport::GetFieldValue(TField* Field) {
  // The type is taken first: the handler may free the dataset (the caller
  // then stops).
  const TFieldType T = Field->DataType();
  String V = FOptions.Contains(jeoOutputFormattedStrings) ? Field->DisplayText() : Field->AsString();
  if (OnExportField) OnExportField(this, Field, V);
  if (FTransliterateRusToEng) V = Transliterate(V, true);
  // Compares bytes as a cheap first test, since a text never has more characters than bytes. The
  // loop below then counts characters. A limit of 0 means no limit.
  if ((T == ftString || T == ftMemo || T == ftFmtMemo) && FMaxFieldSize > 0 && Integer(V.size()) > FMaxFieldSize) {
    // Cut at a character boundary of the UTF-8 text.
    size_t Cut = 0;
    Integer Chars = 0;
    // Each turn takes one lead byte and its continuation bytes. With a limit of 3, a Cyrillic word
    // of 6 letters and 12 bytes is cut after byte 6, while one of 3 letters and 6 bytes stays
    // whole. The three dots come on top of the limit.
    while (Cut < V.size() && Chars < FMaxFieldSize) {
      ++Cut;
      while (Cut < V.size() && (Byte(V[Cut]) & 0xC0) == 0x80) ++Cut;
      ++Chars;
    }
    if (Cut < V.size()) V = V.substr(0, Cut) + "...";
  }
  return V;
}

String TKxcCommonExport::FieldCaption(TField* Field) {
  String Caption;
  switch (FCaptions) {
    case fecDisplayLabels: Caption = Field->DisplayName(); break;
    case fecFieldNames: Caption = Field->FullName(); break;
    case fecNone: break;
  }
  // The handler is asked last and has the final word. With fecNone it starts from an empty
  // caption.
  if (OnGetCaption) OnGetCaption(this, Field, Caption);
  return Caption;
}

// Needs an assigned dataset whose fields exist, so callers run it after the base Execute has
// opened the source. The order is that of the dataset.
std::vector<TField*> TKxcCommonExport::OutputFields() const {
  std::vector<TField*> R;
  for (Integer I = 0; I < FDataSet->FieldCount(); ++I) {
    TField* F = FDataSet->Fields()->Fields(I);
    if (F->Visible() || FOptions.Contains(jeoOutputInvisibleColumns)) R.push_back(F);
  }
  return R;
}

namespace {

// Raises when a handler freed the dataset being exported.
void ExportCheckSource(const TComponentWatch& W) {
  // To be called after each event handler and before the next use of the dataset or one of its
  // fields.
  if (W.Gone()) throw EKxcExportException("The dataset was freed during the export");
}

}  // namespace

// A missing file counts as success. Renaming first shows whether the file can be moved and frees
// its name at once. If the rename fails, the file is still there under its old name; if only the
// deletion fails, it remains with the "_del_" ending.
bool TKxcCommonExport::DeleteFileByRename(const String& FileName) {
  if (!FileExists(FileName)) return true;
  const String Moved = FileName + "_del_";
  if (!RenameFile(FileName, Moved)) return false;
  return DeleteFile(Moved);
}

// ---------------------------------------------------------------------------
// Spreadsheet export
// ---------------------------------------------------------------------------
TKxcExportExcel::TKxcExportExcel(TComponent* AOwner)
    : TKxcCommonExport(AOwner),
      FHeader(std::make_unique<TStringList>()),
      FSubHeader(std::make_unique<TStringList>()),
      FFooter(std::make_unique<TStringList>()),
      FHeaderFont(std::make_unique<TFont>()),
      FSubHeaderFont(std::make_unique<TFont>()),
      FFooterFont(std::make_unique<TFont>()) {
  FHeaderFont->SetSize(12);
  FHeaderFont->SetStyle(TFontStyles{fsBold});
  FSubHeaderFont->SetSize(10);
  // Both fonts differ from a fresh TFont at this point, which is why the call comes after the
  // sizes and the style are set. The footer font keeps the TFont defaults and needs no such call.
  KeepStartValues(FHeaderFont.get());
  KeepStartValues(FSubHeaderFont.get());
}

// The counterpart of the two KeepStartValues calls. It has to happen here, while the fonts still
// exist, because the unique_ptr members are destroyed after this body.
TKxcExportExcel::~TKxcExportExcel() {
  ForgetStartValues(FHeaderFont.get());
  ForgetStartValues(FSubHeaderFont.get());
}

namespace {

// Adds a workbook and picks it by the collection's new Count, as Excel appends it after those
// already open. Excel collections count from 1. The first sheet is renamed and then fetched by
// that name.
Variant ExportSheetOf(const Variant& App) {
  const Variant Books = OleGet(App, "WorkBooks");
  OleCall(Books, "Add");
  const Integer N = OleGet(Books, "Count").AsInteger();
  const Variant Book = OleGet(Books, "Item", {N});
  OlePut(OleGet(OleGet(Book, "WorkSheets"), "Item", {1}), "Name", String("Report"));
  return OleGet(OleGet(Book, "WorkSheets"), "Item", {String("Report")});
}

void ExportPutCell(const Variant& Sheet, Integer Row, Integer Col, const String& Text) {
  OlePut(Sheet, "Cells", {Row, Col}, Text);
}

void ExportCellFont(const Variant& Sheet, Integer Row, Integer Col, TFont* F) {
  const Variant Font = OleGet(OleGet(Sheet, "Cells", {Row, Col}), "Font");
  OlePut(Font, "Size", F->GetSize());
  // ColorToRGB resolves symbolic system colours, which Excel would not understand, into plain
  // colour values.
  OlePut(Font, "Color", Integer(ColorToRGB(F->GetColor())));
  OlePut(Font, "Bold", F->GetStyle().Contains(fsBold));
  OlePut(Font, "Italic", F->GetStyle().Contains(fsItalic));
}

}  // namespace

void TKxcExportExcel::Execute() {
  TKxcCommonExport::Execute();
  Variant App;
  try {
    // A running Excel is preferred, and a new one is started only if there is none. When both
    // fail, the caller gets the export's own exception instead of the OLE error.
    App = GetActiveOleObject("Excel.Application");
  } catch (const EOleError&) {
    try {
      App = CreateOleObject("Excel.Application");
    } catch (const EOleError&) {
      throw EKxcExportException(RsEExcelNotAvailable);
    }
  }
  OlePut(App, "Visible", FExcelVisible);
  const Variant Sheet = ExportSheetOf(App);
  if (!FBackgroundPicture.empty() && FileExists(FBackgroundPicture))
    OleCall(Sheet, "SetBackgroundPicture", {FBackgroundPicture});

  TDataSet* D = GetDataSet();
  const TComponentWatch Watch(D);
  const std::vector<TField*> Fields = OutputFields();
  // With 2 header lines and 1 subheader line the captions stand in row 4 and the data starts in
  // row 5. The row is reserved even when no captions are written.
  const Integer CaptionRow = FHeader->Count() + FSubHeader->Count() + 1;
  // The captions are built here and not through FieldCaption, so fecFieldNames gives FieldName and
  // fecNone does not call OnGetCaption.
  if (GetCaptions() != fecNone) {
    for (size_t I = 0; I < Fields.size(); ++I) {
      TField* F = Fields[I];
      String Caption = GetCaptions() == fecDisplayLabels ? F->DisplayName() : F->FieldName();
      if (OnGetCaption) OnGetCaption(this, F, Caption);
      ExportCheckSource(Watch);
      const Integer Col = Integer(I) + 1;
      ExportPutCell(Sheet, CaptionRow, Col, Caption);
      const Variant Font = OleGet(OleGet(Sheet, "Cells", {CaptionRow, Col}), "Font");
      OlePut(Font, "Bold", true);
      OlePut(Font, "Size", 10);
    }
  }
  Integer Row = CaptionRow + 1;
  const Integer Count = D->RecordCount();
  D->First();
  while (!D->Eof()) {
    bool Allow = true;
    if (OnExportRecord) OnExportRecord(this, D, Allow);
    ExportCheckSource(Watch);
    if (Allow) {
      for (size_t I = 0; I < Fields.size(); ++I) {
        // The column number comes from I, so a skipped field leaves its column empty and its
        // neighbours stay below their own captions.
        if (IsUnexportedFieldType(Fields[I]->DataType())) continue;
        // "@" is Excel's text format. It has to be set before the value arrives, or Excel would
        // turn "00123" into the number 123.
        if (FForceTextFormat) OlePut(OleGet(Sheet, "Cells"), "NumberFormat", String("@"));
        const String V = GetFieldValue(Fields[I]);
        ExportCheckSource(Watch);
        ExportPutCell(Sheet, Row, Integer(I) + 1, V);
      }
    }
    DoProgress(0, Count, Row, "");
    ExportCheckSource(Watch);
    // Moves on for a refused record too, which leaves an empty row in the sheet.
    ++Row;
    D->Next();
  }
  // Done before the header, subheader and footer lines are written, so a long title in the first
  // column does not widen it.
  if (FAutoColumnFit)
    for (size_t I = 0; I < Fields.size(); ++I)
      OleCall(OleGet(OleGet(Sheet, "Columns", {Integer(I) + 1}), "EntireColumn"), "AutoFit");

  // Each line gets a fresh copy of the font. A change made by the event handler therefore applies
  // to that line alone and never reaches the published font.
  auto Lines = [&](TStrings* L, TFont* Font, const TKxGetLineFontEvent& Event, Integer First) {
    for (Integer I = 0; I < L->Count(); ++I) {
      const Integer R = First + I;
      ExportPutCell(Sheet, R, 1, L->Strings(I));
      TFont Work;
      Work.Assign(Font);
      if (Event) Event(this, I, L->Strings(I), &Work);
      ExportCellFont(Sheet, R, 1, &Work);
    }
  };
  Lines(FHeader.get(), FHeaderFont.get(), OnGetHeaderLineFont, 1);
  Lines(FSubHeader.get(), FSubHeaderFont.get(), OnGetSubHeaderLineFont, FHeader->Count() + 1);
  // Row is the first row after the data, so adding 1 leaves one empty row. With captions in row 4
  // and 10 records, the data fills rows 5 to 14, Row is 15 and the footer starts in row 16.
  Lines(FFooter.get(), FFooterFont.get(), OnGetFooterLineFont, Row + 1);

  // Without a file name the workbook stays in Excel unsaved.
  if (!GetSaveToFileName().empty()) {
    // The workbook is written in the .xlsx format, so a name without
    // extension takes that one.
    if (ExtractFileExt(GetSaveToFileName()).empty()) SetSaveToFileName(GetSaveToFileName() + ".xlsx");
    // The workbook replaces an existing file only once it is written, so a
    // failed save keeps the old one.
    const Variant Books = OleGet(App, "WorkBooks");
    OleCall(OleGet(Books, "Item", {OleGet(Books, "Count")}), "SaveAs", {GetSaveToFileName()});
  }
  if (FCloseExcel) {
    // The export is complete by now, so an Excel that refuses to quit does not make it fail.
    try {
      OleCall(App, "Quit");
    } catch (const Exception&) {
    }
  }
}

// A stand-alone export with a fixed layout: information in rows 1 to 3, captions in row 6, data
// from row 9, all starting in column 2. It takes visible fields only, always shows Excel and
// leaves the workbook open without saving it.
void ExportDataSetToExcel(TDataSet* DataSet, const TOnExportProgress& OnProgress, bool WithIdentity) {
  if (!DataSet) throw EKxcExportException(RsEDataSetIsUnassigned);
  Variant App;
  try {
    App = GetActiveOleObject("Excel.Application");
  } catch (const EOleError&) {
    // A failure to start Excel is not translated here: the EOleError reaches the caller.
    App = CreateOleObject("Excel.Application");
  }
  OlePut(App, "Visible", true);
  const Variant Sheet = ExportSheetOf(App);
  auto Italic = [&](Integer Row, const String& Text) {
    ExportPutCell(Sheet, Row, 2, Text);
    OlePut(OleGet(OleGet(Sheet, "Cells", {Row, 2}), "Font"), "Italic", true);
  };
  const TDateTime At = Now();
  Italic(1, "Document created on " + DateToStr(At) + "   " + TimeToStr(At));
  // Without the identity row 2 stays empty, and the other rows keep their places.
  if (WithIdentity) Italic(2, "User: " + GetComputerName() + " / " + UserName());
  Italic(3, "Program: " + ExtractFileName(ParamStr(0)));
  DataSet->Open();
  std::vector<TField*> Fields;
  for (Integer I = 0; I < DataSet->FieldCount(); ++I)
    if (DataSet->Fields()->Fields(I)->Visible()) Fields.push_back(DataSet->Fields()->Fields(I));
  for (size_t I = 0; I < Fields.size(); ++I) {
    const Integer Col = Integer(I) + 2;
    ExportPutCell(Sheet, 6, Col, Fields[I]->DisplayName());
    const Variant Font = OleGet(OleGet(Sheet, "Cells", {6, Col}), "Font");
    OlePut(Font, "Bold", true);
    OlePut(Font, "Size", 10);
  }
  const Integer Count = DataSet->RecordCount();
  Integer Row = 9, No = 0;
  const TComponentWatch Watch(DataSet);
  DataSet->First();
  while (!DataSet->Eof()) {
    for (size_t I = 0; I < Fields.size(); ++I) ExportPutCell(Sheet, Row, Integer(I) + 2, Fields[I]->AsString());
    ++Row;
    ++No;
    DataSet->Next();
    // The test prevents a division by zero when the dataset reports no record count.
    if (OnProgress && Count > 0) {
      // Reports whole percent: after the first of 3 records 33, after the second 67. The handler
      // may free the dataset, so the check follows before Eof is asked again.
      OnProgress(Integer(std::nearbyint(No * 100.0 / Count)));
      ExportCheckSource(Watch);
    }
  }
}

// ---------------------------------------------------------------------------
// XML export
// ---------------------------------------------------------------------------
void TKxcExportXML::Execute() {
  TDataSet* D = GetDataSet();
  // The inherited Execute is not called, so its checks are made here. Here a file name is
  // required, and the folder is created only just before saving, so a failed export leaves no new
  // folder behind.
  if (!D) throw EKxcExportException(RsEDataSetIsUnassigned);
  if (GetSaveToFileName().empty()) throw EKxcExportException(RsENoExportFileName);
  TKxSimpleXML Xml(nullptr);
  Xml.GetRoot()->SetName("Database");
  Xml.SetIndentString("  ");
  // The tree has two branches under Database: Header/Table with one Field element for each field,
  // and Records with one Record for each row.
  TKxSimpleXMLElem* Table = Xml.GetRoot()->GetItems()->Add("Header")->GetItems()->Add("Table");
  const TComponentWatch Watch(D);
  D->Open();
  // Describes all fields, including invisible ones and those whose type is later left out of the
  // records.
  for (Integer I = 0; I < D->FieldCount(); ++I) {
    TField* F = D->Fields()->Fields(I);
    TKxSimpleXMLElem* E = Table->GetItems()->Add("Field");
    const String Caption = FieldCaption(F);
    ExportCheckSource(Watch);
    E->GetProperties()->Add("Name", KxcXmlText(Caption));
    E->GetProperties()->Add("Size", F->Size());
    E->GetProperties()->Add("DataType", String(FieldTypeNames[F->DataType()]));
    E->GetProperties()->Add("Blob", String(F->IsBlob() ? "True" : "False"));
    E->GetProperties()->Add("Required", String(F->Required() ? "True" : "False"));
  }
  TKxSimpleXMLElem* Records = Xml.GetRoot()->GetItems()->Add("Records");
  const Integer Count = D->RecordCount();
  Integer No = 0;
  D->First();
  while (!D->Eof()) {
    ++No;
    TKxSimpleXMLElem* R = Records->GetItems()->Add("Record");
    // The number is given before OnExportRecord is asked. A refused record stays in the file as an
    // empty element, and the numbering has no gaps.
    R->GetProperties()->Add("Nr", No);
    bool Allow = true;
    if (OnExportRecord) OnExportRecord(this, D, Allow);
    ExportCheckSource(Watch);
    if (Allow) {
      for (Integer I = 0; I < D->FieldCount(); ++I) {
        TField* F = D->Fields()->Fields(I);
        if (IsUnexportedFieldType(F->DataType())) continue;
        String V = F->AsString();
        if (OnExportField) OnExportField(this, F, V);
        // The check has to come before FieldCaption, which reads the same field again and can call
        // another handler.
        ExportCheckSource(Watch);
        // Field values are outside text: repaired so the document stays
        // well formed.
        const String Caption = FieldCaption(F);
        ExportCheckSource(Watch);
        R->GetItems()->Add("RecordField", KxcXmlText(V))->GetProperties()->Add("Name", KxcXmlText(Caption));
      }
    }
    DoProgress(0, Count, No, "");
    ExportCheckSource(Watch);
    D->Next();
  }
  // Reports completion even if the number of records walked differs from RecordCount.
  DoProgress(0, Count, Count, "");
  const String Dir = ExtractFileDir(GetSaveToFileName());
  if (!Dir.empty() && !DirectoryExists(Dir) && !ForceDirectories(Dir))
    throw EKxcExportException("Cannot create the folder " + Dir);
  // Nothing has touched the target until here, so an export that stops earlier leaves an existing
  // file as it was.
  Xml.SaveToFile(GetSaveToFileName());
}

// ---------------------------------------------------------------------------
// Dataset copy
// ---------------------------------------------------------------------------
void TKxcExportDataset::Execute() {
  TKxcCommonExport::Execute();
  TDataSet* Dest = nullptr;
  // The handler supplies the destination. Without one there is nothing to do, and the export ends
  // quietly with the source open.
  if (OnCreateDest) OnCreateDest(this, Dest);
  if (!Dest) return;
  TDataSet* D = GetDataSet();
  // Copying a dataset into itself never ends; the source is not the
  // export's to free.
  if (Dest == D) throw EKxcExportException("The destination dataset of the export is its source");
  // From here on the export owns the destination and deletes it on every way out, unless ownership
  // is released below.
  std::unique_ptr<TDataSet> Owned(Dest);
  // A handler may free either dataset (and set its variable to nil).
  TComponentWatch DestWatch(Dest), SourceWatch(D);
  auto CheckSource = [&] { ExportCheckSource(SourceWatch); };
  try {
    Dest->Close();
    // When the source has fields of its own rather than default ones, the destination's structure
    // is built from them. Otherwise OnCreateDest must deliver a dataset whose fields are already
    // defined.
    if (!D->DefaultFields()) {
      for (Integer I = 0; I < D->FieldCount(); ++I) {
        TField* F = D->Fields()->Fields(I);
        // An auto-increment column would number its rows itself, while a plain integer takes over
        // the source's values.
        const TFieldType T = F->DataType() == ftAutoInc ? ftInteger : F->DataType();
        Dest->FieldDefs()->Add(F->FieldName(), T, F->Size(), F->Required());
      }
    }
    Dest->Open();
    const Integer Count = D->RecordCount();
    Integer Index = 0;
    D->First();
    while (!D->Eof()) {
      bool Allow = true;
      if (OnExportRecord) OnExportRecord(this, D, Allow);
      CheckSource();
      if (Allow) {
        Dest->Append();
        for (Integer I = 0; I < D->FieldCount(); ++I) {
          TField* F = D->Fields()->Fields(I);
          // Fields are paired by position and not by name, so the destination needs the same order
          // and at least as many fields.
          TField* To = Dest->Fields()->Fields(I);
          // Text goes through GetFieldValue and so through OnExportField, transliteration and the
          // size limit. Other types are copied as values, which avoids a detour through text, and
          // do not call that event.
          if (F->DataType() == ftString || F->DataType() == ftMemo) {
            const String V = GetFieldValue(F);
            // GetFieldValue calls a handler. After it the source and F may be gone, and the check
            // comes before the loop reads them again.
            CheckSource();
            To->SetValue(Variant(V));
          } else {
            To->SetValue(F->Value());
          }
        }
        Dest->Post();
      }
      DoProgress(0, Count, Index, "");
      CheckSource();
      ++Index;
      D->Next();
    }
    DoProgress(0, Count, Count, "");
    if (OnSaveDest) OnSaveDest(this, Dest);
    // Releasing the unique_ptr here avoids deleting an object that is already freed or now belongs
    // to the handler.
    if (DestWatch.Gone() || Dest != Owned.get()) {
      // The handler freed the destination or took it over.
      (void)Owned.release();
      return;
    }
    Dest->Close();
  } catch (...) {
    if (DestWatch.Gone()) {
      (void)Owned.release();
      throw;
    }
    // A handler may have changed the variable, so the clean-up goes back to the pointer that is
    // still owned.
    Dest = Owned.get();
    try {
      // A record begun by Append but not posted is dropped, so that closing does not have to deal
      // with a half-filled row.
      if (Dest->State() == dsInsert || Dest->State() == dsEdit) Dest->Cancel();
      Dest->Close();
    } catch (...) {
    }
    // Rethrows the error that stopped the export. Failures of the clean-up were swallowed above so
    // that they cannot hide it.
    throw;
  }
}

// ---------------------------------------------------------------------------
// HTML export
// ---------------------------------------------------------------------------
TKxcExportHTML::TKxcExportHTML(TComponent* AOwner)
    : TKxcCommonExport(AOwner),
      FHeader(std::make_unique<TStringList>()),
      FFooter(std::make_unique<TStringList>()),
      FStyles(std::make_unique<TStringList>()) {}

TKxcExportHTML::~TKxcExportHTML() = default;

namespace {

// Works in a single pass, so the ampersand of an inserted entity is not escaped again: R&D becomes
// R&amp;D. The bytes of UTF-8 letters pass unchanged, which fits the charset the page declares.
String ExportHtmlText(const String& S) {
  String R;
  R.reserve(S.size());
  for (char C : S) {
    switch (C) {
      case '&': R += "&amp;"; break;
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      case '"': R += "&quot;"; break;
      case '\'': R += "&#39;"; break;
      default: R += C;
    }
  }
  return R;
}

}  // namespace

void TKxcExportHTML::Execute() {
  // Checked before the inherited Execute so that a missing name is reported without opening the
  // dataset.
  if (GetSaveToFileName().empty()) throw EKxcExportException(RsENoExportFileName);
  TKxcCommonExport::Execute();
  TDataSet* D = GetDataSet();
  const TComponentWatch Watch(D);
  String H = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
  if (FStyles->Count()) {
    H += "<style>\n";
    // Style lines are the application's own CSS; only a closing tag could
    // break out of the element.
    for (Integer I = 0; I < FStyles->Count(); ++I) {
      String L = FStyles->Strings(I);
      // The search ignores case by looking in a lowered copy. It repeats because removing the two
      // opening characters can join what surrounds them into a new closing tag. Each turn shortens
      // the line, so the loop ends.
      for (size_t P; (P = LowerCase(L).find("</style")) != String::npos;) L.erase(P, 2);
      H += L + "\n";
    }
    H += "</style>\n";
  }
  H += "</head>\n<body>\n";
  // Header and footer lines are the application's own markup, written as
  // they stand; the data is escaped.
  for (Integer I = 0; I < FHeader->Count(); ++I) H += FHeader->Strings(I) + "\n";
  // Taken once and used for both captions and rows, so the two always have the same columns.
  const std::vector<TField*> Fields = OutputFields();
  H += "<table>\n";
  if (GetCaptions() != fecNone) {
    H += "<tr>";
    for (TField* F : Fields) {
      const String Caption = FieldCaption(F);
      ExportCheckSource(Watch);
      H += "<th>" + ExportHtmlText(Caption) + "</th>";
    }
    H += "</tr>\n";
  }
  const Integer Count = D->RecordCount();
  Integer No = 0;
  D->First();
  while (!D->Eof()) {
    bool Allow = true;
    if (OnExportRecord) OnExportRecord(this, D, Allow);
    ExportCheckSource(Watch);
    if (Allow) {
      H += "<tr>";
      for (TField* F : Fields) {
        String V;
        // An unexported type still gets its cell, only empty, which keeps the following values
        // under their captions.
        if (!IsUnexportedFieldType(F->DataType())) {
          V = GetFieldValue(F);
          ExportCheckSource(Watch);
        }
        H += "<td>" + ExportHtmlText(V) + "</td>";
      }
      H += "</tr>\n";
    }
    // Counts refused records as well, so the position keeps pace with Count.
    DoProgress(0, Count, ++No, "");
    ExportCheckSource(Watch);
    D->Next();
  }
  H += "</table>\n";
  for (Integer I = 0; I < FFooter->Count(); ++I) H += FFooter->Strings(I) + "\n";
  // Up to this point the page exists only in memory. An exception raised earlier has not touched
  // the target file.
  H += "</body>\n</html>\n";
  // The old file is replaced only by a complete new one.
  if (int Err = vcl::detail::WriteFileAtomically(GetSaveToFileName(), H, 0666))
    throw EKxcExportException(Format("Cannot write \"%s\": %s", {GetSaveToFileName(), SysErrorMessage(Err)}));
}

}  // namespace kx
