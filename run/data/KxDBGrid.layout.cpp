// The data grid's column layouts in an application storage, the column
// dialog, and the storage engine for the framework grid's columns.
#include <memory>

#include "KxAppStorage.h"
#include "KxDBGrid.h"
#include "KxDBGrid.utils.h"
#include "KxDBGridSelectColumnForm.h"
#include "KxFormPlacement.h"
#include "KxFoundationUtils.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
// True once the columns have been customised; this picks between storing grid columns and storing
// the dataset's field layout.
bool HasPersistentColumns(TCustomDBGrid* G) { return G->Columns()->State() == csCustomized; }
}  // namespace

void TKxDBGrid::SaveColumnsLayout(TKxCustomAppStorage* AppStorage, const String& Section) {
  if (!AppStorage) return;
  const String Path = Section.empty() ? GetDefaultSection(this) : Section;
  // Clears the whole section first, so entries of columns that have since been removed do not
  // linger; anything else kept under Path goes too.
  AppStorage->DeleteSubTree(Path);
  for (Integer I = 0; I < Columns()->Count(); ++I) {
    TColumn* C = Columns()->Items(I);
    // The value is "index,width": a third column 120 wide gives "2,120", a hidden one "2,-1". The
    // width of a hidden column is therefore not kept.
    AppStorage->WriteString(AppStorage->ConcatPaths({Path, Format("%s.%s", {Name(), C->FieldName()})}),
                            Format("%d,%d", {C->Index(), C->Visible() ? C->Width() : -1}));
  }
}

void TKxDBGrid::RestoreColumnsLayout(TKxCustomAppStorage* AppStorage, const String& Section) {
  if (!AppStorage) return;
  const String Path = Section.empty() ? GetDefaultSection(this) : Section;
  // Positions are only collected in the first loop and applied afterwards, because moving a column
  // during it would shift the indexes that Items(I) and C->Index() rely on.
  std::vector<std::pair<TColumn*, Integer>> Targets;
  BeginLayout();
  try {
    for (Integer I = 0; I < Columns()->Count(); ++I) {
      TColumn* C = Columns()->Items(I);
      const String Value =
          AppStorage->ReadString(AppStorage->ConcatPaths({Path, Format("%s.%s", {Name(), C->FieldName()})}), String());
      // A column with no stored value, or an unreadable index, keeps its present position as its
      // target.
      Integer Target = C->Index();
      if (!Value.empty()) {
        const std::vector<String> W = SplitLayoutWords(Value);
        if (W.size() > 0) Target = StrToIntDef(W[0], Target);
        const String WidthText = W.size() > 1 ? W[1] : String();
        if (WidthText == "-1") {
          C->SetVisible(false);
        } else {
          C->SetVisible(true);
          const Integer Width = StrToIntDef(WidthText, C->Width());
          // A missing or unreadable width falls back to the current one, and zero or negative
          // results are ignored.
          if (Width > 0) C->SetWidth(Width);
        }
      }
      Targets.emplace_back(C, Target);
    }
    // Filling positions in ascending order leaves those below P settled. With A, B, C and targets
    // 2, 0, 1, P=0 gives B, A, C, then P=1 gives B, C, A, and P=2 changes nothing. When two
    // columns share a target the first one listed takes it; a target outside the column range
    // matches no P, so that column is not moved itself.
    for (Integer P = 0; P < Integer(Targets.size()); ++P)
      for (auto& [C, Target] : Targets)
        if (Target == P) {
          C->SetIndex(P);
          break;
        }
  } catch (...) {
    // Each BeginLayout needs its EndLayout, so the error path closes the layout before passing the
    // exception on.
    EndLayout();
    throw;
  }
  EndLayout();
}

void TKxDBGrid::SaveToAppStore(TKxCustomAppStorage* AppStorage, const String& Section) {
  TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!AppStorage || !DS) return;
  if (HasPersistentColumns(this)) SaveColumnsLayout(AppStorage, Section);
  else InternalSaveFields(DS, AppStorage, Section);
}

void TKxDBGrid::LoadFromAppStore(TKxCustomAppStorage* AppStorage, const String& Section) {
  TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!AppStorage || !DS) return;
  HandleNeeded();
  // RestoreColumnsLayout opens its own layout pair inside this one; the outer pair also covers the
  // field branch.
  BeginLayout();
  try {
    if (HasPersistentColumns(this)) RestoreColumnsLayout(AppStorage, Section);
    else InternalRestoreFields(DS, AppStorage, Section, false);
  } catch (...) {
    EndLayout();
    throw;
  }
  EndLayout();
}

namespace {
// Makes the same persistent-columns choice as SaveToAppStore and LoadFromAppStore, so the section
// name matches the kind of layout stored there. Without a dataset it returns an empty string, and
// those two methods then return before using it.
String StoreSection(TKxDBGrid* G, TKxFormPlacement* P) {
  TDataSet* DS = G->DataSource() ? G->DataSource()->DataSet() : nullptr;
  if (!DS) return String();
  const String Part = HasPersistentColumns(G) ? GetDefaultSection(G) : DataSetSectionName(DS);
  return P->GetAppStorage()->ConcatPaths({P->GetAppStoragePath(), Part});
}
}  // namespace

void TKxDBGrid::Save() {
  // The grid's name is part of each column's key, so an unnamed grid is not stored.
  if (Name().empty() || !FIniStorage || !FIniStorage->GetAppStorage()) return;
  SaveToAppStore(FIniStorage->GetAppStorage(), StoreSection(this, FIniStorage));
}

void TKxDBGrid::Load() {
  if (Name().empty() || !FIniStorage || !FIniStorage->GetAppStorage()) return;
  LoadFromAppStore(FIniStorage->GetAppStorage(), StoreSection(this, FIniStorage));
}

void TKxDBGrid::ShowColumnsDialog() {
  std::unique_ptr<TfrmSelectColumn> F(new TfrmSelectColumn(Application));
  const TRect Cell = CellRect(0, 0);
  // The dialog opens just below the top left cell; when that cell has no visible area the form
  // keeps its own position.
  if (Cell.Width() > 0 && Cell.Height() > 0) {
    TPoint P = ClientToScreen(TPoint(Cell.Left, Cell.Bottom + 1));
    TRect Work = Screen->MonitorFromWindow(GetHandle())->WorkareaRect();
    // Pulls the form back inside the monitor's work area: with a right edge of 1920, a width of
    // 300 and P.X at 1700, it moves to 1620.
    if (P.X + F->GetWidth() > Work.Right) P.X = Work.Right - F->GetWidth();
    if (P.Y + F->GetHeight() > Work.Bottom) P.Y = Work.Bottom - F->GetHeight();
    F->SetPosition(poDesigned);
    F->SetBounds(P.X, P.Y, F->GetWidth(), F->GetHeight());
  }
  F->SetGrid(this, SelectColumn);
  F->SetCaption(FDialogStrings->Caption);
  F->cbWithFieldName->SetCaption(FDialogStrings->RealNamesOption);
  F->ButtonOK->SetCaption(FDialogStrings->OK);
  F->NoSelectionWarning = FDialogStrings->NoSelectionWarning;
  F->ShowModal();
  Invalidate();
}

// ---------------------------------------------------------------------------
// The storage engine for the framework grid's column collection
// ---------------------------------------------------------------------------
class TKxAppStoragePropertyDBGridColumnsEngine : public TKxAppStoragePropertyBaseEngine {
  VCL_DECLARE_CLASS(TKxAppStoragePropertyDBGridColumnsEngine, TKxAppStoragePropertyBaseEngine)
 public:
  bool HandlesProperty(TObject* AObject, TObject* AProperty) const override {
    return dynamic_cast<TDBGridColumns*>(AProperty) != nullptr;
  }
  void LoadPropertyValue(TKxCustomAppStorage* AppStorage, const String& Path, TObject* AObject, TObject* AProperty,
                         bool Recursive, bool ClearFirst) override {
    auto* Grid = dynamic_cast<TCustomDBGrid*>(AObject);
    // Grid is null when the collection belongs to some other object; the columns are then read
    // without a layout pair.
    if (Grid) Grid->BeginLayout();
    try {
      if (auto* Cols = dynamic_cast<TDBGridColumns*>(AProperty)) {
        if (ClearFirst) Cols->Clear();
        AppStorage->ReadCollection(Path, Cols, ClearFirst, "Item");
      }
    } catch (...) {
      if (Grid) Grid->EndLayout();
      throw;
    }
    if (Grid) Grid->EndLayout();
  }
  void SavePropertyValue(TKxCustomAppStorage* AppStorage, const String& Path, TObject* AObject, TObject* AProperty,
                         bool Recursive) override {
    if (auto* Cols = dynamic_cast<TDBGridColumns*>(AProperty)) AppStorage->WriteCollection(Path, Cols, "Item");
  }
};

VCL_CLASS(TKxAppStoragePropertyDBGridColumnsEngine, TKxAppStoragePropertyBaseEngine)

namespace {
struct TEngineRegistration {
  TEngineRegistration() { RegisterAppStoragePropertyEngine(TKxAppStoragePropertyDBGridColumnsEngine::StaticClass()); }
  ~TEngineRegistration() { UnregisterAppStoragePropertyEngine(TKxAppStoragePropertyDBGridColumnsEngine::StaticClass()); }
};
// Its constructor registers the engine during static initialisation and its destructor removes it
// at exit, so nothing needs to refer to it.
const TEngineRegistration EngineRegistration;
}  // namespace

}  // namespace kx
