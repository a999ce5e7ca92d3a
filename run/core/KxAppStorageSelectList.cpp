/*
 * Keeps a list of named selections in an application storage and lets the user choose, add or
 * delete them in a modal dialog built in code. The names are stored as a string list under
 * "SelectList" below FSelectPath, while each selection's own data lives in a sibling subtree
 * bearing its name. GetSelectPath reloads the names, shows the dialog and returns the path of the
 * selection; reading or writing the data there is left to the caller. Loading, storing and
 * deleting raise EKxAppStorageError when no storage is assigned.
 */
#include "KxAppStorageSelectList.h"

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

// sloLoad returns the path of a listed name, sloStore accepts a typed name and adds it to the
// list, and sloManage only deletes, so its path is always empty.
VCL_ENUM(TKxAppStorageSelectListOperation, sloLoad, sloStore, sloManage)

VCL_CLASS_EX(TKxAppStorageSelectList, TKxComponent, &DefaultFactory<TKxAppStorageSelectList>, {
  using L = TKxAppStorageSelectList;
  Published<L>(Rec)
      .Prop("AppStorage", &L::GetAppStorage, &L::SetAppStorage)
      .Prop("SelectPath", &L::GetSelectPath, &L::SetSelectPath);
})

TKxAppStorageSelectList::TKxAppStorageSelectList(TComponent* AOwner)
    : TKxComponent(AOwner), FSelectList(new TStringList) {}

TKxAppStorageSelectList::~TKxAppStorageSelectList() {
  delete FDialog;
  delete FSelectList;
}

void TKxAppStorageSelectList::SetAppStorage(TKxCustomAppStorage* Value) {
  if (FAppStorage == Value) return;
  // The old storage is released first, so that its later destruction is no longer reported here.
  if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
  FAppStorage = Value;
  if (Value) Value->FreeNotification(this);
}

// Clears the pointers when the storage or the dialog is destroyed elsewhere, so that CheckStorage
// raises instead of a dead object being used.
void TKxAppStorageSelectList::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FAppStorage) FAppStorage = nullptr;
  if (AComponent == FDialog) FDialog = nullptr;
}

void TKxAppStorageSelectList::CheckStorage() const {
  if (!FAppStorage) throw EKxAppStorageError("The select list '" + GetName() + "' has no application storage");
}

void TKxAppStorageSelectList::LoadSelectList() {
  CheckStorage();
  FAppStorage->ReadStringList(TKxCustomAppStorage::ConcatPaths({FSelectPath, "SelectList"}), FSelectList);
}

void TKxAppStorageSelectList::StoreSelectList() {
  CheckStorage();
  FAppStorage->WriteStringList(TKxCustomAppStorage::ConcatPaths({FSelectPath, "SelectList"}), FSelectList);
}

String TKxAppStorageSelectList::SelectionPath(const String& Name) const {
  String N = Trim(Name);
  // The name becomes exactly one path element, so delimiters and dot names are refused.
  // "SelectList", in any case, is reserved because it would collide with the list of names.
  if (N.empty() || N == "." || N == ".." || N.find(KxAppStoragePathDelimiter) != String::npos ||
      N.find('/') != String::npos || SameText(N, "SelectList"))
    throw EKxAppStorageError("'" + Name + "' cannot name a stored selection");
  return TKxCustomAppStorage::ConcatPaths({FSelectPath, N});
}

// Stores FSelectList as it stands afterwards, so the list must be loaded beforehand. A bad name
// raises before anything is deleted.
void TKxAppStorageSelectList::DeleteSelection(const String& Name) {
  CheckStorage();
  FAppStorage->DeleteSubTree(SelectionPath(Name));
  Integer I = FSelectList->IndexOf(Trim(Name));
  if (I >= 0) FSelectList->Delete(I);
  StoreSelectList();
}

String TKxAppStorageSelectList::GetSelectPath(TKxAppStorageSelectListOperation Operation, const String& Caption) {
  CheckStorage();
  LoadSelectList();
  // A name refused by SelectionPath leaves this method by exception with the form still alive, so
  // one from an earlier call may have to go first.
  delete FDialog;
  auto* F = new TForm(this);
  FDialog = F;
  F->FreeNotification(this);
  F->SetBorderStyle(bsDialog);
  F->SetPosition(poScreenCenter);
  F->SetCaption(!Caption.empty() ? Caption
                : Operation == sloLoad  ? String("Load")
                : Operation == sloStore ? String("Save as")
                                        : String("Manage"));
  F->SetClientWidth(260);
  F->SetClientHeight(250);
  auto* List = new TListBox(F);
  List->SetName("SelectListBox");
  List->SetParent(F);
  // The shorter list ends at 178 and makes room for the edit at 186; the taller one ends at 207,
  // just above the buttons at 215.
  List->SetBounds(8, 8, 244, Operation == sloStore ? 170 : 199);
  List->Items()->Assign(FSelectList);
  TEdit* NameEdit = nullptr;
  if (Operation == sloStore) {
    NameEdit = new TEdit(F);
    NameEdit->SetName("NameEdit");
    NameEdit->SetParent(F);
    NameEdit->SetBounds(8, 186, 244, 21);
    NameEdit->SetText(String());
    List->OnClick = TNotifyEvent([List, NameEdit](TObject*) {
      if (List->GetItemIndex() >= 0) NameEdit->SetText(List->Items()->Strings(List->GetItemIndex()));
    });
  }
  // Deletions are only noted while the dialog is open and carried out after OK, so Cancel discards
  // them. The button's handler holds a reference to this vector, which must outlive the modal
  // loop.
  std::vector<String> Deleted;
  if (Operation == sloManage) {
    auto* Del = new TButton(F);
    Del->SetName("DeleteButton");
    Del->SetParent(F);
    Del->SetCaption("&Delete");
    Del->SetBounds(8, 215, 75, 25);
    Del->OnClick = TNotifyEvent([List, &Deleted](TObject*) {
      Integer I = List->GetItemIndex();
      if (I < 0) return;
      Deleted.push_back(List->Items()->Strings(I));
      List->Items()->Delete(I);
    });
  }
  auto* Ok = new TButton(F);
  Ok->SetName("OkButton");
  Ok->SetParent(F);
  Ok->SetCaption("OK");
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  Ok->SetBounds(96, 215, 75, 25);
  auto* Cancel = new TButton(F);
  Cancel->SetName("CancelButton");
  Cancel->SetParent(F);
  Cancel->SetCaption("Cancel");
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  Cancel->SetBounds(177, 215, 75, 25);

  String Result;
  bool Confirmed = F->ShowModal() == mrOk;
  if (Confirmed) {
    switch (Operation) {
      case sloLoad:
        if (List->GetItemIndex() >= 0) Result = SelectionPath(List->Items()->Strings(List->GetItemIndex()));
        break;
      case sloStore: {
        String Name = Trim(NameEdit->GetText());
        // A blank name gives an empty result, just as Cancel does.
        if (Name.empty()) break;
        Result = SelectionPath(Name);  // raises for a name that cannot be stored
        // Storing under a listed name reuses its entry, and the path is returned either way.
        if (FSelectList->IndexOf(Name) < 0) {
          FSelectList->Add(Name);
          StoreSelectList();
        }
        break;
      }
      case sloManage:
        for (const String& Name : Deleted) DeleteSelection(Name);
        break;
    }
  }
  delete FDialog;
  FDialog = nullptr;
  return Result;
}

}  // namespace kx
