/*
 * Makes the grid classes and their constants available to scripts. The registration function fills
 * the adapter through one TUnitReg; the handlers written here take the grid or editor from Self
 * and the script's arguments from A, and leave a result in V. Entries such as Create name no class
 * themselves, so they belong to the Class call above them and must stay below it.
 */
#include "KxInterpreter_Grids.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "vcl/Grids.h"

namespace kx::KxInterpreter_Grids {
using namespace adapt;

namespace {

// MouseToCell(X, Y, var Col, var Row): the cell reaches the two variables.
void MouseToCell(Variant&, TKxInterpreterArgs& A) {
  Integer Col = 0, Row = 0;
  Self<TDrawGrid>(A)->MouseToCell(Arg<Integer>(A, 0), Arg<Integer>(A, 1), Col, Row);
  // Written only after the call has returned, so an exception leaves the script's two variables as
  // they were.
  A.Values[2] = Col;
  A.Values[3] = Row;
}

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Grids");
  R.Class<EInvalidGridOperation>();
  // The list carries names without numbers, so their order must follow the C++ enumeration:
  // gsRowSizing, third here, stands for 2.
  R.Enum({"gsNormal", "gsSelecting", "gsRowSizing", "gsColSizing", "gsRowMoving", "gsColMoving"});

  R.Class<TInplaceEdit>();
  R.Get("Create", &NewOwned<TInplaceEdit>, 1);
  R.Method<&TInplaceEdit::Deselect>("Deselect");
  R.Method<&TInplaceEdit::Hide>("Hide");
  R.Get("Invalidate", KX_GET(Self<TInplaceEdit>(A)->Invalidate()));
  R.Get("SetFocus", KX_GET(Self<TInplaceEdit>(A)->SetFocus()));
  R.Method<&TInplaceEdit::Move>("Move");
  R.Method<&TInplaceEdit::UpdateLoc>("UpdateLoc");
  R.Method<&TInplaceEdit::PosEqual>("PosEqual");
  R.Get("Visible", KX_GET(V = Self<TInplaceEdit>(A)->Visible()));

  R.Enum({"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
          "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving", "goEditing", "goTabs",
          "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"});
  R.Enum({"gdSelected", "gdFocused", "gdFixed"});
  R.Enum({"sdLeft", "sdRight", "sdUp", "sdDown"});

  R.Class<TCustomGrid>();
  // Scripts get the cell as a point, column in X and row in Y, so column 2 of row 5 reads as (2,
  // 5).
  R.Get("MouseCoord", KX_GET({
          TGridCoord C = Self<TCustomGrid>(A)->MouseCoord(Arg<Integer>(A, 0), Arg<Integer>(A, 1));
          V = KxInterpreter_Windows::Point2Var(TPoint(C.X, C.Y));
        }),
        2);

  R.Class<TDrawGrid>();
  R.Get("Create", &NewOwned<TDrawGrid>, 1);
  R.Get("CellRect", KX_GET(V = To(Self<TDrawGrid>(A)->CellRect(Arg<Integer>(A, 0), Arg<Integer>(A, 1)))), 2);
  R.Get("MouseToCell", &MouseToCell, 4, {0, 0, 0x4000, 0x4000});

  R.Class<TStringGrid>();
  R.Get("Create", &NewOwned<TStringGrid>, 1);
  // The grid keeps one list per column and row: scripts use it, never free it.
  R.Get("Cols", KX_GET(V = Held(Self<TStringGrid>(A)->Cols(Arg<Integer>(A, 0)), "TStringGrid")), 1);
  R.Get("Rows", KX_GET(V = Held(Self<TStringGrid>(A)->Rows(Arg<Integer>(A, 0)), "TStringGrid")), 1);
  // For Cols[2] := L the index 2 comes in A and the list L in V, which is input here and not the
  // result.
  R.Set("Cols", KX_SET(Self<TStringGrid>(A)->SetCols(Arg<Integer>(A, 0), From<TStrings*>(V))), 1, {varNull});
  R.Set("Rows", KX_SET(Self<TStringGrid>(A)->SetRows(Arg<Integer>(A, 0), From<TStrings*>(V))), 1, {varNull});

}

}  // namespace kx::KxInterpreter_Grids
