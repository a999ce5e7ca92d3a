// A named list of stored selections (grid layouts, filters, form settings)
// kept in an application storage: each selection lives under
// SelectPath/<name>, and the list of names under SelectPath/SelectList.
//
// GetSelectPath shows a small dialog to pick a selection to load, to pick or
// type the name to store under, or to delete selections, and gives the
// storage path of the chosen one ("" when cancelled).
#pragma once

#include "KxAppStorage.h"
#include "KxTypes.h"

namespace vcl {
class TForm;
}

namespace kx {

enum TKxAppStorageSelectListOperation { sloLoad, sloStore, sloManage };
VCL_DECLARE_ENUM(TKxAppStorageSelectListOperation)

class TKxAppStorageSelectList : public TKxComponent {
  VCL_DECLARE_CLASS(TKxAppStorageSelectList, TKxComponent)
 public:
  explicit TKxAppStorageSelectList(TComponent* AOwner);
  ~TKxAppStorageSelectList() override;

  TKxCustomAppStorage* GetAppStorage() const { return FAppStorage; }
  void SetAppStorage(TKxCustomAppStorage* Value);
  String GetSelectPath() const { return FSelectPath; }
  void SetSelectPath(const String& Value) { FSelectPath = Value; }
  // The names known, in the order stored.
  TStrings* SelectList() const { return FSelectList; }

  // The list of names from / to the storage; EKxAppStorageError without a
  // storage.
  void LoadSelectList();
  void StoreSelectList();
  // The storage path of a selection; a name with a path separator or an
  // empty name raises EKxAppStorageError (it would reach outside the list).
  String SelectionPath(const String& Name) const;
  // Removes the selection's values and its name.
  void DeleteSelection(const String& Name);

  // Shows the dialog for Operation. Store adds a new name to the list (and
  // stores the list); Manage deletes the names the user removes and gives
  // "". Cancelled: "" and nothing changes.
  String GetSelectPath(TKxAppStorageSelectListOperation Operation, const String& Caption = String());
  // The dialog's form while it is up.
  TForm* SelectDialog() const { return FDialog; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void CheckStorage() const;
  TKxCustomAppStorage* FAppStorage = nullptr;
  String FSelectPath;
  TStrings* FSelectList;
  TForm* FDialog = nullptr;
};

}  // namespace kx
