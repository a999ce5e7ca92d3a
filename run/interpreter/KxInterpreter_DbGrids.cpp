/*
 * Gives scripts the data grid, its columns and titles, and its list of selected rows. Columns and
 * titles are bound to the framework's classes directly, but the selected rows are reached through
 * a small component owned by the grid, which looks the list up anew on each call. Bookmarks travel
 * as strings of raw bytes and are checked against the dataset's bookmark size before the list
 * compares them. Members that have no counterpart on this platform are still registered, and raise
 * an error that gives the reason.
 */
#include "KxInterpreter_DbGrids.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "db/DBGrids.h"

namespace kx {

// The bookmark list of a data grid is part of the grid here, not an object
// of its own: scripts get this stand-in, which belongs to the grid (it goes
// with it) and answers for the grid's list of selected rows.
class TKxScriptBookmarkList : public TComponent {
  VCL_DECLARE_CLASS(TKxScriptBookmarkList, TComponent)
 public:
  // The grid is passed on as owner, so it frees this object when it is destroyed. That is what
  // keeps the plain FGrid pointer valid for the object's whole life.
  explicit TKxScriptBookmarkList(TCustomDBGrid* Grid) : TComponent(Grid), FGrid(Grid) {}
  // Fetched from the grid at every call rather than stored, so several of these objects made for
  // one grid all show the same selection.
  TBookmarkList& List() const { return *FGrid->SelectedRows(); }
  TCustomDBGrid* Grid() const { return FGrid; }

 private:
  TCustomDBGrid* FGrid;
};
// No factory is given, since an object of this class cannot be built from a general owner: it
// needs a grid.
VCL_CLASS_EX(TKxScriptBookmarkList, TComponent, nullptr, (void)0)

namespace KxInterpreter_DbGrids {
using namespace adapt;

namespace {

TBookmarkList& Marks(TKxInterpreterArgs& A) { return Self<TKxScriptBookmarkList>(A)->List(); }
// A bookmark string for the grid's dataset, which reads its own bookmark
// size from what it compares: one of another size is refused.
TBookmark Mark(TKxInterpreterArgs& A, int I) {
  // The check needs a dataset and a positive bookmark size; without a data source, without a
  // dataset or with an empty string the bytes go through unchecked. With a size of 4, a string of
  // 3 bytes raises and names both lengths.
  String S = Arg<String>(A, I);
  TCustomDBGrid* G = Self<TKxScriptBookmarkList>(A)->Grid();
  TDataSet* D = G->DataSource() ? G->DataSource()->DataSet() : nullptr;
  if (D && !S.empty() && D->BookmarkSize() > 0 && Integer(S.size()) != D->BookmarkSize())
    throw EInvalidOperation("A bookmark of " + IntToStr(Integer(S.size())) + " bytes is no bookmark of " +
                            D->ClassName() + ", whose bookmarks have " + IntToStr(D->BookmarkSize()));
  return TBookmark(S.begin(), S.end());
}

// A set of draw states from a set value, a script set or a mask.
TGridDrawState DrawState(const Variant& V) {
  // Three states take bits 0 to 2, so masks up to 7 pass. A mask of 8 shifted right by 3 leaves 1
  // and is refused.
  uint32_t Bits = uint32_t(ToSetBits(V));
  if (Bits >> 3) throw EConvertError("Draw state " + IntToStr(Integer(Bits)) + " out of range");
  return TGridDrawState::FromInt(Bits);
}

// Never returns, so a getter can consist of this call alone and leave its result unset.
[[noreturn]] void NoIme(const String& Member) { Unavailable(Member, "no input method editor is used here"); }

// Reads a column by position; registered twice below, under the name Items and as the default
// index.
void ColumnItem(Variant& V, TKxInterpreterArgs& A) {
  V = O2V(Self<TDBGridColumns>(A)->Items(Arg<Integer>(A, 0)));
}
// Hands the script's column to SetItem at the given position. The value is converted to a column
// first, so an object of another class does not get that far.
void SetColumnItem(const Variant& V, TKxInterpreterArgs& A) {
  Self<TDBGridColumns>(A)->SetItem(Arg<Integer>(A, 0), From<TColumn*>(V));
}
// Copies the bytes into a string, which stays valid when the selection changes later. It has the
// form Find and IndexOf take back.
void MarkItem(Variant& V, TKxInterpreterArgs& A) {
  const TBookmark& B = Marks(A).Items(Arg<Integer>(A, 0));
  V = String(B.begin(), B.end());
}

void RegisterColumns(TUnitReg& R) {
  R.Class<TColumnTitle>();
  R.Get("Create", KX_GET(V = O2V(new TColumnTitle(NeedArg<TColumn>(A, 0)))), 1);
  R.Get("Assign", &Assign<TColumnTitle>, 1);
  R.Method<&TColumnTitle::RestoreDefaults>("RestoreDefaults");
  R.Method<&TColumnTitle::DefaultAlignment>("DefaultAlignment");
  R.Method<&TColumnTitle::DefaultCaption>("DefaultCaption");
  R.Method<&TColumnTitle::DefaultColor>("DefaultColor");
  // The grid's or the column's font: scripts read it, never free it.
  R.Get("DefaultFont", KX_GET(V = Held(Self<TColumnTitle>(A)->DefaultFont(), "TColumnTitle")));
  R.Prop<&TColumnTitle::GetAlignment, &TColumnTitle::SetAlignment>("Alignment");
  R.Prop<&TColumnTitle::GetCaption, &TColumnTitle::SetCaption>("Caption");
  R.Prop<&TColumnTitle::GetColor, &TColumnTitle::SetColor>("Color");
  R.Prop<&TColumnTitle::GetFont, &TColumnTitle::SetFont>("Font");

  // Only names are passed, so their order carries the ordinals and must follow the order of the
  // enumeration.
  R.Enum({"cbsAuto", "cbsEllipsis", "cbsNone"});
  R.Class<TColumn>();
  R.Get("Create", KX_GET(V = O2V(new TColumn(Arg<TCollection*>(A, 0)))), 1);
  R.Get("Assign", &Assign<TColumn>, 1);
  R.Method<&TColumn::RestoreDefaults>("RestoreDefaults");
  R.Method<&TColumn::DefaultAlignment>("DefaultAlignment");
  // The input method members exist so that a script naming them compiles against a known member
  // and gets a stated reason when it reads or writes one.
  R.Get("DefaultImeMode", KX_GET(NoIme("TColumn.DefaultImeMode")));
  R.Method<&TColumn::DefaultColor>("DefaultColor");
  R.Method<&TColumn::DefaultWidth>("DefaultWidth");
  R.Get("DefaultFont", KX_GET(V = Held(Self<TColumn>(A)->DefaultFont(), "TColumn")));
  R.Get("DefaultImeName", KX_GET(NoIme("TColumn.DefaultImeName")));
  R.Method<&TColumn::DefaultReadOnly>("DefaultReadOnly");
  R.ReadOnly<&TColumn::Grid>("Grid");
  R.ReadOnly<&TColumn::AssignedValues>("AssignedValues");
  R.Prop<&TColumn::GetField, &TColumn::SetField>("Field");
  R.Prop<&TColumn::GetAlignment, &TColumn::SetAlignment>("Alignment");
  R.Prop<&TColumn::GetButtonStyle, &TColumn::SetButtonStyle>("ButtonStyle");
  R.Get("ImeMode", KX_GET(NoIme("TColumn.ImeMode")));
  R.Set("ImeMode", KX_SET(NoIme("TColumn.ImeMode")));
  R.Prop<&TColumn::GetColor, &TColumn::SetColor>("Color");
  R.Prop<&TColumn::GetWidth, &TColumn::SetWidth>("Width");
  R.Get("DropDownRows", KX_GET(V = Self<TColumn>(A)->GetDropDownRows()));
  // The script value is read as unsigned and then cast, because the property is a cardinal for
  // scripts and an Integer in the control.
  R.Set("DropDownRows", KX_SET(Self<TColumn>(A)->SetDropDownRows(Integer(ToCardinal(V)))));
  R.Prop<&TColumn::GetFieldName, &TColumn::SetFieldName>("FieldName");
  R.Get("ImeName", KX_GET(NoIme("TColumn.ImeName")));
  R.Set("ImeName", KX_SET(NoIme("TColumn.ImeName")));
  R.Prop<&TColumn::GetFont, &TColumn::SetFont>("Font");
  R.Prop<&TColumn::GetPickList, &TColumn::SetPickList>("PickList");
  R.Get("PopupMenu", KX_NOPE("TColumn.PopupMenu", "columns of the data grid have no menu of their own here"));
  R.Set("PopupMenu", KX_NOPE_SET("TColumn.PopupMenu", "columns of the data grid have no menu of their own here"));
  R.Prop<&TColumn::GetReadOnly, &TColumn::SetReadOnly>("ReadOnly");
  R.Prop<&TColumn::GetTitle, &TColumn::SetTitle>("Title");

  R.Enum({"csDefault", "csCustomized"});
  R.Class<TDBGridColumns>();
  // The second argument is a class reference, the class of the columns the collection will make,
  // and is converted by V2C.
  R.Get("Create", KX_GET(V = O2V(new TDBGridColumns(Arg<TCustomDBGrid*>(A, 0), V2C(A.Values[1])))), 2);
  R.Get("Add", KX_GET(V = O2V(Self<TDBGridColumns>(A)->Add())));
  R.Method<&TDBGridColumns::LoadFromFile>("LoadFromFile");
  R.Method<&TDBGridColumns::SaveToFile>("SaveToFile");
  R.Method<&TDBGridColumns::LoadFromStream>("LoadFromStream");
  R.Method<&TDBGridColumns::SaveToStream>("SaveToStream");
  R.Method<&TDBGridColumns::RestoreDefaults>("RestoreDefaults");
  R.Method<&TDBGridColumns::RebuildColumns>("RebuildColumns");
  R.Prop<&TDBGridColumns::GetState, &TDBGridColumns::SetState>("State");
  R.ReadOnly<&TDBGridColumns::Grid>("Grid");
  R.IGet("Items", &ColumnItem, 1);
  R.Adapter()->AddISet(TDBGridColumns::StaticClass(), "Items", &SetColumnItem, 1, {varNull});
  // The default index: Columns[0] reaches the same column as Columns.Items[0].
  R.Adapter()->AddIDGet(TDBGridColumns::StaticClass(), &ColumnItem, 1, {0}, 0);
  R.Adapter()->AddIDSet(TDBGridColumns::StaticClass(), &SetColumnItem, 1, {varNull});
}

void RegisterBookmarks(TUnitReg& R) {
  R.Class(TKxScriptBookmarkList::StaticClass(), "TBookmarkList");
  // A list created by a script holds no rows of its own. It belongs to the grid it is given and
  // shows that grid's selection.
  R.Get("Create", KX_GET(V = O2V(new TKxScriptBookmarkList(NeedArg<TCustomDBGrid>(A, 0)))), 1);
  R.Get("Clear", KX_GET(Marks(A).Clear()));
  R.Get("Delete", KX_GET(Marks(A).Delete()));
  // Find gives two answers: the result tells whether the bookmark is in the list, and Index goes
  // back through argument 1. Index is written in both cases, so a script should look at the result
  // first.
  R.Get("Find", KX_GET({
          Integer Index = 0;
          V = Marks(A).Find(Mark(A, 0), Index);
          A.Values[1] = Index;
        }),
        2, {0, 0x4000});
  R.Get("IndexOf", KX_GET(V = Marks(A).IndexOf(Mark(A, 0))), 1);
  R.Get("Refresh", KX_GET(V = Marks(A).Refresh()));
  R.Get("Count", KX_GET(V = Marks(A).Count()));
  R.Get("CurrentRowSelected", KX_GET(V = Marks(A).GetCurrentRowSelected()));
  // Selects or deselects the row the grid's dataset stands on; the list, not the script, works out
  // that row's bookmark.
  R.Set("CurrentRowSelected", KX_SET(Marks(A).SetCurrentRowSelected(V.AsBoolean())));
  R.IGet("Items", &MarkItem, 1);
  R.Adapter()->AddIDGet(TKxScriptBookmarkList::StaticClass(), &MarkItem, 1, {0}, 0);
}

void RegisterGrid(TUnitReg& R) {
  R.Enum({"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
          "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete", "dgCancelOnExit",
          "dgMultiSelect"});
  // The members are registered on the base class and no constructor with it; scripts create the
  // derived TDBGrid below, which adds nothing but Create.
  R.Class<TCustomDBGrid>();
  // Both drawing members pass the state through DrawState, so an invalid mask raises before
  // anything is painted.
  R.Get("DefaultDrawDataCell", KX_GET(Self<TCustomDBGrid>(A)->DefaultDrawDataCell(
                                   Arg<TRect>(A, 0), Arg<TField*>(A, 1), DrawState(A.Values[2]))),
        3);
  R.Get("DefaultDrawColumnCell",
        KX_GET(Self<TCustomDBGrid>(A)->DefaultDrawColumnCell(Arg<TRect>(A, 0), Arg<Integer>(A, 1),
                                                              NeedArg<TColumn>(A, 2), DrawState(A.Values[3]))),
        4);
  R.Method<&TCustomDBGrid::ValidFieldIndex>("ValidFieldIndex");
  R.ReadOnly<&TCustomDBGrid::FieldCount>("FieldCount");
  R.IGet("Fields", KX_GET(V = O2V(Self<TCustomDBGrid>(A)->Fields(Arg<Integer>(A, 0)))), 1);
  R.Prop<&TCustomDBGrid::GetSelectedField, &TCustomDBGrid::SetSelectedField>("SelectedField");
  R.Prop<&TCustomDBGrid::GetSelectedIndex, &TCustomDBGrid::SetSelectedIndex>("SelectedIndex");

  R.Class<TDBGrid>();
  R.Get("Create", &NewOwned<TDBGrid>, 1);
}

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "DbGrids");
  // The names for the set that TColumn.AssignedValues returns, in ordinal order. The input method
  // values keep their places in the list although the members they refer to are unavailable.
  R.Enum({"cvColor", "cvWidth", "cvFont", "cvAlignment", "cvReadOnly", "cvTitleColor", "cvTitleCaption",
          "cvTitleAlignment", "cvTitleFont", "cvImeMode", "cvImeName"});
  RegisterColumns(R);
  RegisterBookmarks(R);
  RegisterGrid(R);
  RegisterClasses({TDBGrid::StaticClass()});
}

}  // namespace KxInterpreter_DbGrids
}  // namespace kx
