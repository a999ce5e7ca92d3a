// The published properties and events of every data-aware control, dataset,
// exporter and option object, with their defaults: each name is published on
// the class, a listed default is the registered one, and a fresh instance
// holds it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Graphics.h"
#include "KxAppDBStorage.h"
#include "KxBaseDBThreadedDataset.h"
#include "KxCsvData.h"
#include "KxDBActionsEngine.h"
#include "KxDBActions.h"
#include "KxBaseDBLogonDialog.h"
#include "KxBaseDBPasswordDialog.h"
#include "KxDataSource.h"
#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"
#include "KxDBFindEdit.h"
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
#include "KxDynControlEngineDB.h"
#include "KxDynControlEngineDBTools.h"
#include "KxExDBGrids.h"
#include "KxMemoryDataset.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// One row of the tables: a property or event name, with or without a default. The initializer on
// the second member lets a row be as short as {"Font"}, which asks just that the name is
// published. A row such as {"TabStop", "True"} asks for two more things when the property is
// ordinal: the registered default and the value in a new instance must both equal the listed one.
struct Expected {
  // Passed to FindProp as it stands and repeated in the failure text. The rows point at string
  // literals, which live as long as the program, so copying a row copies pointers and leaves
  // nothing to free.
  const char* Name;
  // Kept as text because its meaning depends on the type of the property, which is known only
  // after the lookup; OrdinalOf translates it then. Null and "0" are different demands:
  // {"MaxLength", "0"} insists on zero, while {"MaxLength"} accepts whatever the class declares.
  const char* Default = nullptr;  // as written in a form file; null: any
};
// The rows that belong to one class. The list states what must be there and does not forbid more,
// so it can be partial: the navigator has a single row, for Transparent. A property that is
// published but not listed goes unnoticed by the test.
struct ClassTable {
  // A reference to the class itself, not to an instance. The lookup of names and registered
  // defaults goes through it, and so does the creation of an instance, which is why a class that
  // cannot be instantiated can still have a table.
  TClass Class;
  // The rows are checked one by one and do not depend on each other, so their order matters only
  // for the order of the failure messages. A name listed twice is simply checked twice.
  std::vector<Expected> Props;
};
// Groups related classes under a readable label. The grouping has no effect on the checks: classes
// of one family share neither a form nor an instance, so a class can be moved to another family
// without changing the result.
struct Family {
  // The first part of the trace text, as in "grid footer: TKxDBGridFooter.SizeGrip". It is free
  // text, is not looked up anywhere, and need not be unique.
  const char* Name;
  // Holds its tables by value, so the nested braces below build the complete structure and no
  // separate lifetime has to be managed. An empty list would be legal and would check nothing.
  std::vector<ClassTable> Classes;
};

// What the four data-aware edits with a button or mask publish alike.
const std::vector<Expected> EditsCommon{
    {"Anchors"}, {"AutoSelect", "True"}, {"AutoSize"}, {"BeepOnError", "True"}, {"BevelEdges"}, {"BevelInner"},
    {"BevelKind"}, {"BevelOuter"}, {"BiDiMode"}, {"BorderStyle", "bsSingle"}, {"ClickKey", "32808"},
    {"ClipboardCommands", "31"}, {"Color", "clWindow"}, {"Constraints"}, {"DataField"}, {"DataSource"},
    {"DisabledColor", "clWindow"}, {"DisabledTextColor", "clGrayText"}, {"DragCursor"}, {"DragKind"}, {"DragMode"},
    {"Enabled"}, {"Font"}, {"ImeMode"}, {"ImeName"}, {"ParentBiDiMode"}, {"ParentColor", "False"}, {"ParentFont"},
    {"ParentShowHint"}, {"PopupMenu"}, {"ReadOnly", "False"}, {"ShowHint"}, {"TabOrder"}, {"TabStop", "True"},
    {"Visible"}, {"OnChange"}, {"OnClick"}, {"OnContextPopup"}, {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"},
    {"OnEndDock"}, {"OnEndDrag"}, {"OnEnter"}, {"OnExit"}, {"OnKeyDown"}, {"OnKeyPress"}, {"OnKeyUp"},
    {"OnMouseDown"}, {"OnMouseMove"}, {"OnMouseUp"}, {"OnStartDock"}, {"OnStartDrag"}};

// Joins the shared rows with those of one class. The first list comes in by value, so EditsCommon
// is copied and stays as it is for the next caller. Nothing is overridden or merged: a name in
// both lists is checked against both defaults. A default that differs between the four edits must
// therefore stay out of the shared list, as MaxLength does, which is "0" for three of them and
// left open for the date edit.
std::vector<Expected> With(std::vector<Expected> A, const std::vector<Expected>& B) {
  // The shared rows come first and the special ones follow, so failures in common properties are
  // reported before those of the class itself. The second list is only read, which lets callers
  // pass a temporary written in braces.
  A.insert(A.end(), B.begin(), B.end());
  // A by-value parameter is moved out on return, so the joined rows are not copied again here.
  return A;
}

// Shortens the tables below, where the class name is the part worth reading. Because the name is a
// real identifier, a class that is renamed or removed stops the build instead of failing at run
// time. The macro is undefined right after the table so that such a short name does not reach the
// code that follows.
#define C(X) X::StaticClass()
// Built before the tests run, during the initialization of this file's globals. EditsCommon has to
// be defined above it: globals of one file are initialized in the order of their definitions, and
// With would otherwise copy a list that is not yet constructed. To cover a new property, add a row
// to its class; give it a default only if that value is meant to be fixed, since the row then ties
// down both the registration and the constructor. Events are listed by name alone.
const std::vector<Family> Families{
    {"lookup list",
     {
         {C(TKxDBLookupList),
          {{"DataSource"}, {"DataField"}, {"LookupSource"}, {"LookupField"}, {"LookupDisplay"},
          {"LookupDisplayIndex", "0"}, {"LookupFormat"}, {"ListStyle", "lsFixed"}, {"FieldsDelimiter"},
          {"EmptyValue"}, {"EmptyStrIsNull", "True"}, {"DisplayEmpty"}, {"EmptyItemColor", "clWindow"},
          {"IgnoreCase", "True"}, {"IndexSwitch", "True"}, {"ItemHeight"}, {"ReadOnly", "False"},
          {"UseRecordCount", "False"}, {"OnGetImage"}, {"BorderStyle", "bsSingle"}, {"TabStop", "True"}, {"Align"},
          {"Color"}, {"Font"}, {"Anchors"}, {"BevelEdges"}, {"BevelInner"}, {"BevelKind"}, {"BevelOuter"},
          {"BiDiMode"}, {"DragCursor"}, {"DragKind"}, {"DragMode"}, {"OnClick"}, {"OnDblClick"}, {"OnKeyDown"},
          {"OnKeyPress"}, {"OnKeyUp"}, {"OnMouseDown"}, {"OnMouseMove"}, {"OnMouseUp"}, {"OnMouseWheel"},
          {"OnDragDrop"}, {"OnDragOver"}, {"OnEndDrag"}, {"OnStartDrag"}, {"OnEndDock"}, {"OnStartDock"}}},
     }},
    {"lookup combo",
     {
         {C(TKxDBLookupCombo),
          {{"Align"}, {"Color"}, {"Font"}, {"Anchors"}, {"BiDiMode"}, {"DragCursor"}, {"DragKind"}, {"DragMode"}, {"PopupMenu"},
          {"OnEndDock"}, {"OnStartDock"}, {"DropDownAlign"}, {"DropDownCount", "8"}, {"DropDownWidth", "0"}, {"EscapeClear", "True"},
          {"DisplayAllFields", "False"}, {"OnChange"}, {"OnCloseUp"}, {"OnDropDown"}, {"DataSource"}, {"DataField"},
          {"LookupSource"}, {"LookupField"}, {"LookupDisplay"}, {"LookupDisplayIndex", "0"}, {"LookupFormat"},
          {"ListStyle", "lsFixed"}, {"FieldsDelimiter"}, {"EmptyValue"}, {"EmptyStrIsNull", "True"},
          {"DisplayEmpty"}, {"EmptyItemColor", "clWindow"}, {"IgnoreCase", "True"}, {"IndexSwitch", "True"},
          {"ItemHeight"}, {"ReadOnly", "False"}, {"UseRecordCount", "False"}, {"OnGetImage"}}},
     }},
    {"lookup edits",
     {
         {C(TKxDBLookupEdit),
          {{"DropDownCount", "8"}, {"DropDownWidth", "0"}, {"PopupOnlyLocate", "True"}, {"ListStyle"},
          {"FieldsDelimiter"}, {"LookupDisplay"}, {"LookupDisplayIndex"}, {"LookupField"}, {"LookupSource"},
          {"UseRecordCount"}, {"OnGetImage"}, {"OnDropDown"}, {"OnCloseUp"}, {"ClickKey"}, {"AutoSelect"},
          {"DirectInput"}, {"Flat"}, {"EditMask"}, {"MaxLength"}, {"PopupAlign"}, {"ReadOnly"}}},
         {C(TKxDBLookupComboEdit),
          {{"DropDownCount", "8"}, {"DropDownWidth", "0"}, {"PopupOnlyLocate", "True"}, {"ListStyle"},
          {"FieldsDelimiter"}, {"LookupDisplay"}, {"LookupDisplayIndex"}, {"LookupField"}, {"LookupSource"},
          {"UseRecordCount"}, {"OnGetImage"}, {"OnDropDown"}, {"OnCloseUp"}, {"ClickKey"}, {"AutoSelect"},
          {"DirectInput"}, {"Flat"}, {"EditMask"}, {"MaxLength"}, {"PopupAlign"}, {"ReadOnly"},
          {"BeepOnError", "True"}, {"DataSource"}, {"DataField"}, {"PasswordChar"}, {"CharCase"}}},
     }},
    {"data tree view",
     {
         {C(TKxDBTreeView),
          {{"OnCustomDraw"}, {"OnCustomDrawItem"}, {"OnAdvancedCustomDraw"}, {"OnAdvancedCustomDrawItem"}, {"OnMouseDown"},
          {"OnKeyDown"}, {"OnDragDrop"}, {"OnStartDrag"}, {"PopupMenu"}, {"OnEndDock"}, {"OnStartDock"}, {"DataSource"}, {"MasterField"}, {"DetailField"}, {"IconField"}, {"ItemField"}, {"StartMasterValue"},
          {"UseFilter"}, {"PersistentNode"}, {"SelectedIndex"}, {"Mirror"}, {"ReadOnly"}, {"RightClickSelect"},
          {"ShowButtons"}, {"ShowLines"}, {"ShowRoot"}, {"Images"}, {"StateImages"}, {"SortType"}, {"OnEditing"},
          {"OnEdited"}, {"OnExpanding"}, {"OnExpanded"}, {"OnCollapsing"}, {"OnCollapsed"}, {"OnChanging"},
          {"OnChange"}, {"OnDeletion"}, {"OnGetImageIndex"}, {"OnGetSelectedIndex"}, {"OnCompare"}}},
     }},
    {"lookup trees",
     {
         {C(TKxDBLookupTreeViewCombo),
          {{"Align"}, {"Color"}, {"Font"}, {"Anchors"}, {"BiDiMode"}, {"DragCursor"}, {"DragKind"}, {"DragMode"}, {"PopupMenu"},
          {"OnEndDock"}, {"OnStartDock"}, {"DataSource"}, {"DataField"}, {"ListSource"}, {"KeyField"}, {"ListField"}, {"ListFieldIndex", "0"},
          {"ReadOnly", "False"}, {"MasterField"}, {"DetailField"}, {"IconField"}, {"StartMasterValue"},
          {"DropDownAlign"}, {"DropDownWidth", "0"}, {"DropDownHeight", "100"}, {"UseFilter"},
          {"FullExpand", "False"}, {"AutoExpand"}, {"ChangeDelay"}, {"HotTrack"}, {"RowSelect"}, {"ToolTips"},
          {"OnCustomDraw"}, {"OnCustomDrawItem"}, {"OnGetImageIndex"}, {"OnDropDown"}, {"OnCloseUp"}}},
         {C(TKxDBLookupTreeView),
          {{"Align"}, {"Color"}, {"Font"}, {"Anchors"}, {"BiDiMode"}, {"DragCursor"}, {"DragKind"}, {"DragMode"}, {"PopupMenu"},
          {"OnEndDock"}, {"OnStartDock"}, {"DataSource"}, {"DataField"}, {"ListSource"}, {"KeyField"}, {"ListField"}, {"ListFieldIndex", "0"},
          {"ReadOnly", "False"}, {"MasterField"}, {"DetailField"}, {"IconField"}, {"StartMasterValue"},
          {"BorderStyle"}, {"ShowButtons"}, {"ShowLines"}, {"ShowRoot"}, {"RightClickSelect"}, {"HideSelection"},
          {"Indent"}, {"AutoExpand"}, {"ChangeDelay"}, {"HotTrack"}, {"RowSelect"}, {"ToolTips"}, {"OnCustomDraw"},
          {"OnCustomDrawItem"}, {"OnGetImageIndex"}}},
     }},
    {"grid message layer",
     {
         {C(TKxExCustomDBGrid),
          {{"AboutQuill"}, {"OnMouseEnter"}, {"OnMouseLeave"}, {"DotNetHighlighting", "False"}}},
     }},
    {"data grid",
     {
         {C(TKxDBGrid),
          {{"OnMouseDown"}, {"OnMouseWheel"}, {"OnResize"}, {"OnContextPopup"}, {"BevelEdges"}, {"BevelInner"}, {"BevelKind"},
          {"BevelOuter"}, {"PopupMenu"}, {"OnEndDock"}, {"OnStartDock"}, {"AutoAppend", "True"}, {"SortMarker", "smNone"}, {"AutoSort", "True"}, {"Options"}, {"FixedCols", "0"},
          {"ClearSelection", "True"}, {"DefaultDrawing", "True"}, {"IniStorage"}, {"MultiSelect", "False"},
          {"ShowGlyphs", "True"}, {"TitleButtons", "False"}, {"BeepOnError", "True"},
          {"AlternateRowColor", "clNone"}, {"AlternateRowFontColor", "clNone"}, {"PostOnEnterKey", "False"},
          {"SelectColumn", "scDataBase"}, {"SortedField"}, {"ShowTitleHint", "False"}, {"TitleArrow", "False"},
          {"TitlePopup"}, {"ShowCellHint", "False"}, {"MaxColumnWidth"}, {"MinColumnWidth"},
          {"AutoSizeColumns", "False"}, {"AutoSizeColumnIndex", "-1"}, {"SelectColumnsDialogStrings"},
          {"CanDelete", "True"}, {"EditControls"}, {"AutoSizeRows", "True"}, {"ReduceFlicker", "True"},
          {"RowResize", "False"}, {"RowsHeight"}, {"TitleRowHeight"}, {"WordWrap", "False"}, {"ShowMemos", "True"},
          {"BooleanEditor", "True"}, {"OnCheckButton"}, {"OnGetCellProps"}, {"OnGetCellParams"}, {"OnGetBtnParams"},
          {"OnEditChange"}, {"OnShowEditor"}, {"OnTitleBtnClick"}, {"OnTitleBtnDblClick"}, {"OnTopLeftChanged"},
          {"OnDrawColumnTitle"}, {"OnShowTitleHint"}, {"OnShowCellHint"}, {"OnTitleArrowMenuEvent"},
          {"OnCheckIfBooleanField"}, {"OnColumnResized"}}},
     }},
    {"masked, button, date and calculator edits",
     {
         {C(TKxDBMaskEdit),
          With(EditsCommon, {{"MaxLength", "0"}, {"BevelWidth", "1"}, {"CharCase", "ecNormal"}, {"Flat"},
                             {"ParentFlat", "True"}, {"PasswordChar"}, {"EditMask"}, {"OnAcceptNewValue"}})},
         {C(TKxDBComboEdit),
          With(EditsCommon, {{"MaxLength", "0"}, {"AlwaysShowPopup", "False"}, {"Align"}, {"Action"},
                             {"ButtonFlat", "False"}, {"ButtonHint"}, {"CharCase"}, {"DirectInput", "True"},
                             {"Flat"}, {"ParentFlat", "True"}, {"Glyph"}, {"ImageIndex", "-1"}, {"Images"},
                             {"ImageKind"}, {"ButtonWidth"}, {"HideSelection", "True"}, {"NumGlyphs", "1"},
                             {"OnButtonClick"}})},
         {C(TKxDBDateEdit),
          // its length follows the date mask and is never stored
          With(EditsCommon, {{"MaxLength"}, {"AlwaysShowPopup", "False"}, {"DateAutoBetween", "True"}, {"MinDate"},
                             {"MaxDate"}, {"Align"}, {"Action"}, {"BlanksChar"}, {"ButtonHint"},
                             {"ButtonFlat", "False"}, {"CalendarHints"}, {"CheckOnExit", "False"},
                             {"DefaultToday", "False"}, {"DialogTitle"}, {"DirectInput", "True"}, {"Flat"},
                             {"ParentFlat"}, {"Glyph"}, {"GroupIndex", "-1"}, {"ImageIndex", "-1"}, {"Images"},
                             {"ImageKind"}, {"NumGlyphs", "1"}, {"ButtonWidth"}, {"HideSelection", "True"},
                             {"PopupAlign"}, {"PopupColor", "clMenu"}, {"CalendarStyle"}, {"StartOfWeek"},
                             {"Weekends"}, {"WeekendColor", "clRed"}, {"YearDigits"}, {"OnButtonClick"}})},
         {C(TKxDBCalcEdit),
          With(EditsCommon, {{"MaxLength", "0"}, {"AlwaysShowPopup", "False"}, {"Align"},
                             {"DecimalPlaceRound", "False"}, {"Action"}, {"DefaultParams", "False"},
                             {"Alignment", "taRightJustify"}, {"ButtonHint"}, {"ButtonFlat", "False"},
                             {"CheckOnExit", "False"}, {"DecimalPlaces", "2"}, {"DirectInput", "True"},
                             {"DisplayFormat"}, {"FormatOnEditing", "False"}, {"ImageIndex", "-1"}, {"Images"},
                             {"ImageKind"}, {"ButtonWidth", "21"}, {"HideSelection", "True"}, {"MaxValue"},
                             {"MinValue"}, {"PopupAlign"}, {"EmptyIsNull"}, {"ZeroEmpty", "True"}, {"OnButtonClick"}})},
     }},
    {"status label and navigator",
     {
         {C(TKxDBStatusLabel),
          {{"DataSetName"}, {"Style"}, {"EditColor"}, {"CalcRecCount"}, {"Captions"}, {"GlyphAlign"},
          {"OnGetDataName"}, {"OnGetRecNo"}, {"OnGetRecordCount"}, {"ShowOptions"}, {"DataSource"},
          {"Layout", "tlCenter"}, {"ShadowSize", "0"}, {"Align"}, {"Alignment", "taLeftJustify"},
          {"AutoSize", "True"}, {"Color"}, {"DragCursor"}, {"DragMode"}, {"Font"}, {"Anchors"}, {"BiDiMode"},
          {"Constraints"}, {"DragKind"}, {"ParentBiDiMode"}, {"ParentColor", "True"}, {"ParentFont"},
          {"ParentShowHint"}, {"PopupMenu"}, {"ShadowColor", "clBtnHighlight"}, {"ShadowPos"}, {"ShowHint"},
          {"Transparent", "False"}, {"Visible"}, {"WordWrap", "False"}}},
         {C(TKxDBNavigator),
          {{"Transparent", "True"}}},
     }},
    {"data combo box",
     {
         {C(TKxDBComboBox),
          {{"Align"}, {"AutoSize", "False"}, {"Style", "csDropDownList"}, {"BeepOnError", "False"}, {"BevelEdges"},
          {"BevelInner"}, {"BevelKind"}, {"BevelOuter"}, {"Color", "clWindow"}, {"DataField"}, {"DataSource"},
          {"DragMode"}, {"DragCursor"}, {"DropDownCount", "8"}, {"Enabled"}, {"EnableValues", "True"}, {"Font"},
          {"Anchors"}, {"BiDiMode"}, {"Constraints"}, {"DragKind"}, {"ParentBiDiMode"}, {"ImeMode"}, {"ImeName"},
          {"ItemHeight"}, {"Items"}, {"ParentColor", "False"}, {"ParentFont"}, {"ParentShowHint"}, {"PopupMenu"},
          {"ReadOnly", "False"}, {"ShowHint"}, {"Sorted", "False"}, {"TabOrder"}, {"TabStop", "True"}, {"Values"},
          {"Visible"}, {"OnChange"}, {"OnClick"}, {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"}, {"OnDrawItem"},
          {"OnDropDown"}, {"OnEndDrag"}, {"OnEnter"}, {"OnExit"}, {"OnKeyDown"}, {"OnKeyPress"}, {"OnKeyUp"},
          {"OnMeasureItem"}, {"OnStartDrag"}, {"OnContextPopup"}, {"OnEndDock"}, {"OnStartDock"}}},
     }},
    {"date pickers",
     {
         {C(TKxDBDatePickerEdit),
          {{"Action"}, {"Align"}, {"AllowNoDate"}, {"AlwaysReturnEditDate", "True"}, {"Anchors"},
          {"AutoSelect", "True"}, {"AutoSize", "False"}, {"BorderStyle"}, {"ButtonFlat", "False"}, {"ButtonHint"},
          {"ButtonWidth"}, {"CalendarAppearance"}, {"Caret"}, {"CharCase"}, {"ClipboardCommands"},
          {"Color", "clWindow"}, {"Constraints"}, {"DataField"}, {"DataSource"}, {"DateFormat"}, {"DateSeparator"},
          {"DirectInput", "True"}, {"DisabledColor", "clWindow"}, {"DisabledTextColor", "clGrayText"},
          {"DragCursor"}, {"DragKind"}, {"DragMode"}, {"Enabled"}, {"EnableValidation", "True"},
          {"EnforceRequired", "False"}, {"Font"}, {"Glyph"}, {"GroupIndex", "-1"}, {"HideSelection", "True"},
          {"HintColor"}, {"HotTrack", "False"}, {"AllowPopupBrowsing", "True"}, {"BevelEdges"}, {"BevelInner"},
          {"BevelKind"}, {"BevelOuter"}, {"Flat"}, {"ImeMode"}, {"ImeName"}, {"OEMConvert", "False"},
          {"ParentCtl3D"}, {"ImageIndex", "-1"}, {"ImageKind"}, {"Images"}, {"NoDateShortcut"}, {"NoDateText"},
          {"NumGlyphs", "1"}, {"ParentColor", "False"}, {"ParentFont"}, {"ParentShowHint"}, {"PopupMenu"},
          {"ReadOnly", "False"}, {"ShowHint"}, {"ShowCheckBox", "False"}, {"StoreDateFormat", "False"}, {"TabOrder"},
          {"Visible"}, {"OnButtonClick"}, {"OnChange"}, {"OnClick"}, {"OnCheckClick"}, {"OnContextPopup"},
          {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"}, {"OnEnabledChanged"}, {"OnEndDock"}, {"OnEndDrag"},
          {"OnEnter"}, {"OnExit"}, {"OnGetValidDateString"}, {"OnKeyDown"}, {"OnKeyPress"}, {"OnKeyUp"},
          {"OnKillFocus"}, {"OnMouseDown"}, {"OnMouseEnter"}, {"OnMouseLeave"}, {"OnMouseMove"}, {"OnMouseUp"},
          {"OnParentColorChange"}, {"OnSetFocus"}, {"OnStartDock"}, {"OnStartDrag"}}},
         {C(TKxDBDateTimePicker),
          {{"BeepOnError"}, {"DataField"}, {"DataSource"}, {"TrimValue"}, {"ReadOnly", "False"}}},
     }},
    {"radio panel and check box",
     {
         {C(TKxDBRadioPanel),
          {{"Align"}, {"Anchors"}, {"BiDiMode"}, {"BevelInner", "bvNone"}, {"BevelOuter", "bvRaised"},
          {"Color", "clBtnFace"}, {"Columns", "1"}, {"Constraints"}, {"DataField"}, {"DataSource"}, {"DragCursor"},
          {"DragKind"}, {"DragMode"}, {"Enabled"}, {"Font"}, {"Items"}, {"ParentBiDiMode"}, {"ParentColor", "False"},
          {"ParentFont"}, {"ParentShowHint"}, {"PopupMenu"}, {"ReadOnly", "False"}, {"ShowHint"}, {"TabOrder"},
          {"TabStop", "False"}, {"Values"}, {"Visible"}, {"OnChange"}, {"OnClick"}, {"OnContextPopup"},
          {"OnDragDrop"}, {"OnDragOver"}, {"OnEndDock"}, {"OnEndDrag"}, {"OnEnter"}, {"OnExit"}, {"OnStartDock"},
          {"OnStartDrag"}}},
         {C(TKxDBCheckBox),
          {{"DirectEdit", "True"}, {"OnChange"}, {"OnChanging"}}},
     }},
    {"rich edit, spin edit, progress bar",
     {
         {C(TKxDBRichEdit),
          {{"AutoDisplay", "True"}, {"BeepOnError", "True"}, {"DataField"}, {"DataSource"}, {"AdvancedTypography"},
          {"Align"}, {"Alignment", "taLeftJustify"}, {"AllowObjects", "True"}, {"AllowInPlace", "True"},
          {"AutoAdvancedTypography", "True"}, {"AutoURLDetect", "True"}, {"AutoVerbMenu", "True"}, {"BevelEdges"},
          {"BevelInner"}, {"BevelKind"}, {"BevelOuter"}, {"BorderStyle", "bsSingle"}, {"Color", "clWindow"},
          {"DragCursor"}, {"DragMode"}, {"Enabled"}, {"Font"}, {"HideSelection", "True"}, {"HideScrollBars", "True"},
          {"Anchors"}, {"BiDiMode"}, {"Constraints"}, {"DragKind"}, {"ParentBiDiMode"}, {"ImeMode"}, {"ImeName"},
          {"LangOptions"}, {"MaxLength", "0"}, {"ParentColor", "False"}, {"ParentFont"}, {"ParentShowHint"},
          {"PlainText", "False"}, {"PopupMenu"}, {"ReadOnly", "False"}, {"ScrollBars", "ssBoth"}, {"ShowHint"},
          {"SelectionBar", "True"}, {"StreamFormat"}, {"StreamMode"}, {"TabOrder"}, {"TabStop", "True"}, {"Title"},
          {"UndoLimit", "100"}, {"Visible"}, {"WantReturns", "True"}, {"WantTabs", "False"},
          {"WordSelection", "True"}, {"WordWrap", "True"}, {"Zoom", "100"}, {"OnChange"}, {"OnClick"},
          {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"}, {"OnEndDrag"}, {"OnEnter"}, {"OnExit"}, {"OnKeyDown"},
          {"OnKeyPress"}, {"OnKeyUp"}, {"OnMouseDown"}, {"OnMouseMove"}, {"OnMouseUp"}, {"OnResizeRequest"},
          {"OnSelectionChange"}, {"OnProtectChange"}, {"OnProtectChangeEx"}, {"OnSaveClipboard"}, {"OnStartDrag"},
          {"OnContextPopup"}, {"OnMouseWheel"}, {"OnMouseWheelDown"}, {"OnMouseWheelUp"}, {"OnEndDock"},
          {"OnStartDock"}, {"OnTextNotFound"}, {"OnCloseFindDialog"}, {"OnURLClick"}}},
         {C(TKxDBSpinEdit),
          {{"AllowNull", "True"}, {"DataField"}, {"DataSource"}, {"ReadOnly", "False"}}},
         {C(TKxDBProgressBar),
          {{"DataField"}, {"DataSource"}}},
     }},
    {"search edit and combo",
     {
         {C(TKxDBSearchEdit),
          {{"DataSource"}, {"DataResult"}, {"DataField"}, {"TabStop", "True"}, {"ClearOnEnter", "True"},
          {"SearchOptions"}, {"Align"}, {"Alignment"}, {"Anchors"}, {"AutoSelect", "True"}, {"AutoSize"},
          {"BevelEdges"}, {"BevelInner"}, {"BevelKind"}, {"BevelOuter"}, {"BorderStyle"}, {"CharCase"},
          {"Color", "clWindow"}, {"Flat"}, {"DragCursor"}, {"ImeMode"}, {"ImeName"}, {"OEMConvert", "False"},
          {"ParentFlat", "True"}, {"DragMode"}, {"Enabled"}, {"Font"}, {"HideSelection", "True"}, {"MaxLength", "0"},
          {"ParentColor", "False"}, {"ParentFont"}, {"ParentShowHint"}, {"PopupMenu"}, {"ReadOnly", "False"},
          {"ShowHint"}, {"TabOrder"}, {"Text"}, {"Visible"}, {"OnChange"}, {"OnClick"}, {"OnContextPopup"},
          {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"}, {"OnEndDrag"}, {"OnEnter"}, {"OnExit"}, {"OnKeyDown"},
          {"OnKeyPress"}, {"OnKeyUp"}, {"OnMouseDown"}, {"OnMouseMove"}, {"OnMouseUp"}, {"OnStartDrag"},
          {"OnMouseEnter"}, {"OnMouseLeave"}, {"OnParentColorChange"}}},
         {C(TKxDBSearchComboBox),
          {{"DataField"}, {"DataResult"}, {"DataSource"}, {"Align"}, {"Anchors"}, {"AutoComplete", "True"},
          {"AutoSize", "False"}, {"AutoDropDown", "False"}, {"BevelEdges"}, {"BevelInner"}, {"BevelKind"},
          {"BevelOuter"}, {"BiDiMode"}, {"CharCase"}, {"Constraints"}, {"Style", "csDropDown"},
          {"Color", "clWindow"}, {"DragMode"}, {"DragCursor"}, {"DropDownCount", "8"}, {"Enabled"},
          {"Flat", "False"}, {"ParentFlat", "True"}, {"Font"}, {"ItemHeight"}, {"MaxLength", "0"},
          {"ParentColor", "False"}, {"ParentFont"}, {"ParentShowHint"}, {"PopupMenu"}, {"ShowHint"}, {"TabOrder"},
          {"TabStop", "True"}, {"Text"}, {"Visible"}, {"OnChange"}, {"OnClick"}, {"OnCloseUp"}, {"OnContextPopup"},
          {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"}, {"OnDrawItem"}, {"OnDropDown"}, {"OnEndDrag"}, {"OnEnter"},
          {"OnExit"}, {"OnKeyDown"}, {"OnKeyPress"}, {"OnKeyUp"}, {"OnMeasureItem"}, {"OnSelect"}, {"OnMouseEnter"},
          {"OnMouseLeave"}, {"OnParentColorChange"}}},
     }},
    {"find edit",
     {
         {C(TKxDBFindEdit),
          {{"DataField"}, {"DataSource"}, {"FindStyle", "fsNavigate"}, {"FindMode", "fmFirstPos"},
          {"IgnoreCase", "True"}, {"Anchors"}, {"AutoSelect", "True"}, {"AutoSize"}, {"BorderStyle", "bsSingle"},
          {"CharCase", "ecNormal"}, {"Color", "clWindow"}, {"Constraints"}, {"DragCursor"}, {"Enabled", "True"},
          {"BevelEdges"}, {"BevelInner"}, {"BevelKind"}, {"BevelOuter"}, {"Flat"}, {"ParentFlat", "True"}, {"Font"},
          {"HideSelection", "True"}, {"MaxLength", "0"}, {"EditMask"}, {"ParentColor", "False"},
          {"ParentFont", "True"}, {"ParentShowHint", "True"}, {"PasswordChar"}, {"PopupMenu"}, {"ReadOnly", "False"},
          {"ShowHint"}, {"TabOrder"}, {"TabStop", "True"}, {"Visible", "True"}, {"OnChange"}, {"OnClick"},
          {"OnDblClick"}, {"OnDragDrop"}, {"OnDragOver"}, {"OnEndDock"}, {"OnEndDrag"}, {"OnEnter"}, {"OnExit"},
          {"OnKeyDown"}, {"OnKeyPress"}, {"OnKeyUp"}, {"OnMouseDown"}, {"OnMouseMove"}, {"OnMouseUp"},
          {"OnStartDock"}, {"OnStartDrag"}}},
     }},
    {"markup label",
     {
         {C(TKxDBHTLabel),
          {{"DataSource"}, {"Mask"}, {"Align"}, {"AutoSize", "True"}, {"Constraints"}, {"Color"}, {"Layout", "tlTop"},
          {"DragCursor"}, {"BiDiMode"}, {"DragKind"}, {"ParentBiDiMode"}, {"DragMode"}, {"Enabled"},
          {"FocusControl"}, {"Font"}, {"ParentColor", "True"}, {"ParentFont"}, {"ParentShowHint"}, {"PopupMenu"},
          {"ShowHint"}, {"Transparent"}, {"Visible"}, {"OnEndDock"}, {"OnStartDock"}, {"OnClick"}, {"OnDblClick"},
          {"OnDragDrop"}, {"OnDragOver"}, {"OnEndDrag"}, {"OnMouseDown"}, {"OnMouseMove"}, {"OnMouseUp"},
          {"OnStartDrag"}, {"OnHyperLinkClick"}}},
     }},
    {"data image",
     {
         {C(TKxDBImage),
          {{"AutoSize", "False"}, {"AutoDisplay", "True"}, {"BevelEdges"}, {"BevelInner"}, {"BevelKind"},
          {"BevelOuter"}, {"Proportional", "False"}, {"Transparent", "False"}, {"OnGetGraphicClass"}}},
     }},
    {"column selection",
     {
         {C(TKxSelectDialogColumnStrings), {{"Caption"}, {"RealNamesOption"}, {"OK"}, {"NoSelectionWarning"}}},
     }},
    {"multi-sort grid",
     {
         {C(TKxDBUltimGrid),
          {{"SortedField"}, {"SortMarker"}, {"SortWith"}, {"MultiColSort", "True"}, {"OnIndexNotFound"},
          {"OnUserSort"}, {"OnCheckIfValidSortField"}, {"OnRestoreGridPosition"}}},
     }},
    {"grid footer",
     {
         {C(TFooterColumn),
          {{"Alignment", "taCenter"}, {"Bevel", "pbLowered"}, {"BiDiMode"}, {"DisplayMask"}, {"FieldName"},
          {"ParentBiDiMode", "True"}, {"Style", "psText"}, {"WidthIfIgnore", "64"}}},
         {C(TKxDBGridFooter),
          {{"Columns"}, {"DataSource"}, {"DBGrid"}, {"IgnoreHorzScrolling", "False"}, {"IgnoreResizing", "False"},
          {"Panels"}, {"SizeGrip", "False"}, {"OnCalculate"}, {"OnDisplayText"}}},
     }},
    {"memory dataset",
     {
         {C(TKxMemoryData),
          {{"Capacity", "0"}, {"Active"}, {"AutoCalcFields"}, {"DataSet"}, {"DataSetClosed", "True"},
          {"KeyFieldNames"}, {"LoadStructure", "False"}, {"LoadRecords", "False"}, {"ApplyMode", "amNone"},
          {"ExactApply", "False"}, {"AutoIncAsInteger", "False"}, {"BeforeApply"}, {"AfterApply"},
          {"BeforeApplyRecord"}, {"AfterApplyRecord"}}},
     }},
    {"CSV dataset",
     {
         {C(TKxCsvDataSet),
          {{"FileName"}, {"ReadOnly", "False"}, {"Changed", "False"}, {"CsvFieldDef"}, {"CsvKeyDef"},
          {"CsvUniqueKeys", "False"}, {"HasHeaderRow", "True"}, {"ValidateHeaderRow", "True"},
          {"ExtendedHeaderInfo", "False"}, {"CaseInsensitive", "False"}, {"Separator"}, {"LoadsFromFile", "True"},
          {"SavesChanges", "True"}, {"AutoBackupCount", "0"}, {"StoreDefs", "False"}, {"TimeZoneCorrection", "0"},
          {"EnquoteBackslash", "False"}, {"HeaderRow"}, {"OnSpecialData"}, {"OnGetFieldData"}, {"OnSetFieldData"}}},
     }},
    {"grid export",
     {
         {C(TKxDBGridCSVExport),
          {{"Caption"}, {"UseFieldGetText", "False"}, {"Grid"}, {"FileName"}, {"Silent", "True"}, {"OnProgress"},
          {"OnException"}, {"LastExceptionMessage"}, {"Destination", "edFile"}, {"ExportSeparator", "esTab"},
          {"ShowColumnName", "True"}, {"QuoteEveryTime", "True"}}},
         {C(TKxDBGridHTMLExport),
          {{"IncludeColumnHeader", "True"}, {"Header"}, {"Footer"}, {"DocTitle"}}},
         {C(TKxDBGridWordExport),
          {{"Close", "scNewInstance"}, {"WordFormat", "18"}, {"Visible", "False"}, {"Orientation", "woPortrait"}}},
         {C(TKxDBGridExcelExport),
          {{"Close", "scNewInstance"}, {"Visible", "False"}, {"Orientation", "woPortrait"}, {"AutoFit", "False"}}},
     }},
    {"settings in a dataset",
     {
         {C(TKxAppDBStorage),
          {{"ReadOnly", "False"}, {"DataSource"}, {"FlushOnDestroy", "True"}, {"SectionField"}, {"KeyField"},
          {"ValueField"}, {"OnRead"}, {"OnWrite"}}},
     }},
    {"field-control options",
     {
         {C(TKxCreateDBFieldsOnControlOptions),
          {{"ShowInvisibleFields", "False"}, {"LabelOnTop", "True"}, {"LabelDefaultWidth", "0"},
          {"FieldDefaultWidth", "0"}, {"FieldMinWidth", "20"}, {"FieldMaxWidth", "300"}, {"FieldWidthStep", "50"},
          {"UseFieldSizeForWidth", "True"}, {"UseParentColorForReadOnly", "True"}}},
     }},
    {"record edit dialog",
     {
         {C(TKxDynControlDataSourceEditDialog),
          {{"DataComponent"}, {"PostButtonCaption"}, {"CancelButtonCaption"}, {"CloseButtonCaption"},
          {"PostButtonGlyph"}, {"CancelButtonGlyph"}, {"CloseButtonGlyph"}, {"DialogCaption"},
          {"DynControlEngineDB"}, {"IncludeNavigator", "False"}, {"BorderStyle", "bsDialog"},
          {"Position", "poScreenCenter"}, {"Top", "0"}, {"Left", "0"}, {"Width", "0"}, {"Height", "0"},
          {"OnCreateDataControlsEvent"}, {"ArrangeConstraints"}, {"ArrangeSettings"}, {"FieldCreateOptions"}}},
     }},
    {"single-record window options",
     {
         {C(TKxShowSingleRecordWindowOptions),
          {{"DialogCaption"}, {"PostButtonCaption"}, {"CancelButtonCaption"}, {"CloseButtonCaption"}, {"BorderStyle"},
          {"Position"}, {"Top", "0"}, {"Left", "0"}, {"Width", "640"}, {"Height", "480"}, {"ArrangeConstraints"},
          {"ArrangeSettings"}, {"FieldCreateOptions"}}},
     }},
    {"threaded dataset handler",
     {
         {C(TKxBaseDatasetThreadHandler),
          {{"DialogOptions"}, {"EnhancedOptions"}, {"ThreadOptions"}, {"AfterThreadExecution"},
          {"BeforeThreadExecution"}}},
         {C(TKxThreadedDatasetThreadOptions),
          {{"LastInThread", "False"}, {"OpenInThread", "False"}, {"Priority"}, {"RefreshInThread", "False"},
          {"ShowExceptionMessage", "True"}}},
         {C(TKxBaseThreadedDatasetEnhancedOptions),
          {{"AllowedContinueRecordFetchOptions"}, {"CapitalizeLabelOptions"}, {"FetchRowsCheck", "2000"},
          {"FetchRowsFirst", "1000"}, {"RefreshAsOpenClose", "False"}, {"RefreshLastPosition", "False"}}},
         {C(TKxThreadedDatasetCapitalizeLabelOptions),
          {{"AutoExecuteAfterOpen", "False"}, {"TrimToFirstBlank", "False"}}},
         {C(TKxThreadedDatasetDialogOptions),
          {{"Caption"}, {"DynControlEngine"}, {"EnableCancelButton", "True"}, {"FormStyle"},
          {"ShowCancelButton", "True"}, {"ShowRowsLabel", "True"}, {"ShowTimeLabel", "True"}, {"ShowDialog"},
          {"ShowModal"}}},
     }},
    {"database actions",
     {
         {C(TKxDatabaseActionList),
          {{"DataComponent"}, {"OnChangeDataComponent"}}},
         {C(TKxDatabaseBaseAction),
          {{"OnChangeDataComponent"}, {"OnExecute"}, {"OnExecuteDataSource"}, {"DataComponent"}}},
         {C(TKxDatabaseSimpleAction),
          {{"IsActive", "True"}, {"HasData", "True"}, {"CanInsert", "False"}, {"CanUpdate", "False"},
          {"CanDelete", "False"}, {"EditModeActive", "False"}, {"ManualEnabled", "True"}}},
         {C(TKxDatabasePriorBlockAction),
          {{"BlockSize", "50"}}},
         {C(TKxDatabaseNextBlockAction),
          {{"BlockSize", "50"}}},
         {C(TKxDatabaseRefreshAction),
          {{"RefreshLastPosition", "True"}, {"RefreshAsOpenClose", "False"}}},
         {C(TKxDatabasePositionAction),
          {{"MinCountSelectedRows", "2"}, {"ShowSelectedRows", "True"}}},
         {C(TKxDatabaseCopyAction),
          {{"BeforeCopyRecord"}, {"AfterCopyRecord"}, {"OnCopyRecord"}}},
         {C(TKxDatabaseSingleRecordWindowAction),
          {{"Options"}}},
         {C(TKxDatabaseModifyAllAction),
          {{"EnabledOnlyIfSelectedRows", "True"}}},
         {C(TKxDatabaseShowSQLStatementAction),
          {{"WordWrap", "True"}}},
     }},
    {"database dialog and password dialog",
     {
         {C(TKxBaseDBDialog),
          {{"DynControlEngine"}}},
         {C(TKxBaseDBPasswordDialogOptions),
          {{"AllowedPasswordCharacters"}, {"CheckOldPassword", "True"}, {"MinPasswordLength", "4"}}},
         {C(TKxBaseDBPasswordDialog),
          {{"Options"}, {"AfterTransferPasswordFromSession"}, {"BeforeTransferPasswordToSession"}}},
     }},
    {"logon dialog and connection lists",
     {
         {C(TKxBaseDBLogonDialogOptions),
          {{"AddConnectionsToDatabaseComboBox", "True"}, {"AllowNullPasswords", "False"},
          {"DatabasenameCaseSensitive", "False"}, {"PasswordChar"}, {"UsernameCaseSensitive", "False"},
          {"SaveLastConnect", "True"}, {"SavePasswords", "True"}, {"SetLastConnectToTop", "True"},
          {"ShowConnectGroup", "True"}, {"ShowConnectionsExport", "True"}, {"ShowSavePasswords", "False"},
          {"ShowShortcuts", "True"}}},
         {C(TKxBaseDBOracleLogonDialogOptions),
          {{"ShowConnectAs", "True"}}},
         {C(TKxBaseConnectionInfo),
          {{"Database"}, {"Group"}, {"Password"}, {"ShortCutText"}, {"Username"}}},
         {C(TKxBaseOracleConnectionInfo),
          {{"ConnectAs"}}},
         {C(TKxBaseConnectionList),
          {{"LastConnect"}, {"ActivePage"}, {"GroupByDatabase"}, {"GroupByUser"}, {"SavePasswords"}}},
         {C(TKxBaseDBLogonDialog),
          {{"AppStorage"}, {"AppStoragePath"}, {"Options"}, {"BeforeTransferConnectionInfoToSessionData"},
          {"AfterTransferSessionDataToConnectionInfo"}, {"OnDecryptPassword"}, {"OnEncryptPassword"},
          {"OnFillDatabaseList"}, {"OnFillShortcutList"}, {"OnSessionConnect"}}},
     }},
    {"data source",
     {
         {C(TKxDataSource),
          {{"AutoEdit"}, {"DataSet"}, {"Enabled"}, {"OnDataChange"}, {"OnStateChange"}, {"OnUpdateData"}}},
     }},
};
#undef C

// The ordinal value a form file writes for Text in a property of type T.
Int64 OrdinalOf(PTypeInfo T, const String& Text) {
  // The Boolean words are settled before the type is looked at, so they do not depend on the names
  // stored in the type information. A row like {"AutoSort", "True"} becomes 1 here, the ordinal of
  // true.
  if (Text == "True") return 1;
  // Zero is a full demand here, not a missing one: {"ReadOnly", "False"} fails if the property is
  // registered or created as true. A row that does not care leaves the default out and does not
  // get this far.
  if (Text == "False") return 0;
  // An enumeration name has a number only within its own type, so the type of the property is
  // needed to translate a text such as "taRightJustify" or "csDropDownList". The branch returns
  // whatever the lookup gives, so the name of an enumeration value is not tried as a colour or a
  // number afterwards.
  if (T->Kind == tkEnumeration) return GetEnumValue(T, Text);
  // Left without a value on purpose of the call below, which fills it; it is read only when that
  // call reports success.
  Integer Color;
  // Colour names are tried before numbers because "clWindow" is not something an integer
  // conversion can read. The result is a signed Integer, and widening it to Int64 keeps the sign.
  // That matters for system colours, whose high bit is set: they are negative, and a conversion
  // through an unsigned type would give a large positive number that equals neither the registered
  // default nor the value read back.
  if (IdentToColor(Text, Color)) return Color;
  // What remains is a plain integer, such as "50" for BlockSize. The conversion is a signed one,
  // as "-1" for ImageIndex requires. A misspelt colour name also ends up here, since the step
  // above does not recognize it.
  return StrToInt64(Text);
}

// A fresh instance of a class, owned by F (controls placed on it); null for
// classes without a factory.
TObject* Fresh(TClass Class, TForm* F) {
  // Tested before anything is created. The null result is not an error for the caller: the names
  // and registered defaults of such a class are still checked, and just the comparison with a live
  // value is left out.
  if (!Class->Factory) return nullptr;
  // An object that is no component cannot be owned by the form, so nobody but the caller frees it.
  // This test and the cast to TComponent in the test below have to agree about which objects those
  // are, or an instance would be leaked or deleted twice.
  if (!Class->InheritsFrom(TComponent::StaticClass())) return Class->Create(nullptr);
  // The form becomes the owner and deletes the component along with itself, so the caller must not
  // delete it and must not use it after the form is gone.
  TComponent* X = Class->CreateComponent(F);
  // Owner and parent are separate in the VCL: the owner frees a component, the parent displays it.
  // A windowed control needs a parent before it can create its window, so a property that is read
  // from the window could not be read without one. Components that are no controls, such as a data
  // source, give null in the cast and are left as they are.
  if (auto* Ctl = dynamic_cast<TControl*>(X)) Ctl->SetParent(F);
  // Handed back as a plain TObject, which is enough for reading properties through type
  // information. The caller finds out by a cast whether it is a component and thus already owned.
  return X;
}

// Runs the entire table in one test. A row goes through up to three checks: the name is published,
// the registered default matches, and a new instance holds the same value. They use EXPECT rather
// than ASSERT, so one wrong row does not hide the others and a single run lists the failures
// together.
TEST(PublishedPropertiesTest, EveryListedPropertyIsPublishedWithItsDefault) {
  // The family is used for its label alone; the work is done per class in the inner loop. An
  // exception that escapes from creating or reading an instance would leave both loops, and the
  // classes after it would not be checked in that run.
  for (const Family& Fam : Families)
    for (const ClassTable& T : Fam.Classes) {
      // A new form for each class keeps the controls of one class from influencing the next, for
      // instance through a shared parent. It is declared before the other locals because it must
      // outlive them: locals are destroyed in reverse order, so an object held by Own goes first
      // and the form, with the component it owns, goes last.
      std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
      // Created once per class and shared by its rows. The rows read properties and set none, so a
      // later row still sees the values that the constructor and the placing on the form left
      // behind. The pointer is null for a class without a factory.
      TObject* X = Fresh(T.Class, F.get());
      // Takes over an instance that has no owner and stays empty for a component, which the form
      // deletes. Holding the component here as well would make two owners for one object. With a
      // null instance the cast also gives null, and the pointer then holds null, which is
      // harmless.
      std::unique_ptr<TObject> Own(dynamic_cast<TComponent*>(X) ? nullptr : X);
      // A row that needs no value check moves on to the next one with continue, so the instance
      // and the form are kept until the last row of the class is done.
      for (const Expected& E : T.Props) {
        // Lives until the end of this row and is added to failures reported meanwhile. It names
        // family, class and property, as in "memory dataset: TKxMemoryData.Capacity", which is
        // needed because the rows run through the same few source lines and the line of a failure
        // does not tell them apart.
        SCOPED_TRACE(String(Fam.Name) + ": " + T.Class->Name + "." + E.Name);
        // Asks the class, not the instance, so the lookup also works where nothing could be
        // created. The result describes the property: its kind, its type and its registered
        // default, which the steps below use in turn.
        PPropInfo P = T.Class->FindProp(E.Name);
        // Reports a missing name and carries on, so the pointer can still be null on the next line
        // and has to be tested there before it is used.
        EXPECT_NE(P, nullptr) << T.Class->Name << "." << E.Name << " not published";
        // The order of the tests matters: the pointer is checked before its kind is read. A row
        // without a default is finished at this point. So is a property that is not ordinal, such
        // as an event, a string or a floating-point number, because the comparisons below work on
        // ordinals; a default listed for one of those would not be compared.
        if (!P || !E.Default || !tkOrdinal.Contains(P->Kind())) continue;
        // Translated once and used for both comparisons, so the registration and the live value
        // are measured against the same number. For {"DropDownCount", "8"} it is 8, and for
        // {"AutoSize", "False"} it is 0.
        Int64 V = OrdinalOf(P->PropType, E.Default);
        // In the VCL the registered default decides whether a property is written to a form file:
        // a value equal to it is left out. It does not set the value of a new object, so the
        // constructor has to agree with it. If 8 were registered and the constructor set 10, a
        // form saved with 8 would omit the property and come back with 10. This line checks the
        // registered half of that pair.
        EXPECT_EQ(P->Default, V) << "declared default of " << T.Class->Name << "." << E.Name;
        // Without an instance there is no value to read, and the check of the registered default
        // above is the last one for the row.
        if (X) {
          // Reads the property from the instance through its type information, so what counts is
          // the value a form designer or a stream would see. Together with the check above it
          // shows that constructor and registration agree. For BlockSize, both have to be 50.
          EXPECT_EQ(GetOrdProp(X, P), V) << "value of a fresh " << T.Class->Name << "." << E.Name;
        }
      }
    }
}

}  // namespace
