// A tree view over a self-referencing table: every record is a node, its
// DetailField names the MasterField value of its parent. Levels load when
// they are first expanded; the tree and the dataset follow each other.
#pragma once

#include <memory>
#include <vector>

#include "KxExComCtrls.h"
#include "db/DB.h"
#include "vcl/ExtCtrls.h"

namespace kx {
using namespace vcl;

VCL_DECLARE_EXCEPTION(EKxDBTreeViewError, ETreeViewError)

// Variant equality of master and key values: two nulls are equal, and a
// comparison that cannot be made counts as "differs".
bool SameNodeValue(const Variant& A, const Variant& B);

class TKxCustomDBTreeView;

class TKxDBTreeNode : public TTreeNode {
  VCL_DECLARE_CLASS(TKxDBTreeNode, TTreeNode)
 public:
  explicit TKxDBTreeNode(TTreeNodes* AOwner) : TTreeNode(AOwner) {}
  Variant MasterValue;
  void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) override;
};

class TKxDBTreeViewDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TKxDBTreeViewDataLink, TDataLink)
 public:
  TKxCustomDBTreeView* FTreeView = nullptr;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* Field) override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer Distance) override;
};

using TKxDetailValueFunc = bool (*)(const Variant& MasterValue, Variant& DetailValue);

class TKxCustomDBTreeView : public TKxExCustomTreeView {
  VCL_DECLARE_CLASS(TKxCustomDBTreeView, TKxExCustomTreeView)
 public:
  explicit TKxCustomDBTreeView(TComponent* AOwner);
  ~TKxCustomDBTreeView() override;

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  String GetMasterField() const { return FMasterField; }
  void SetMasterField(const String& V);
  String GetDetailField() const { return FDetailField; }
  void SetDetailField(const String& V);
  String GetItemField() const { return FItemField; }
  void SetItemField(const String& V);
  String GetIconField() const { return FIconField; }
  void SetIconField(const String& V);
  String GetStartMasterValue() const;
  void SetStartMasterValue(const String& V);
  Variant StartMasterValue() const { return FStartMasterValue; }
  bool GetUseFilter() const { return FUseFilter; }
  void SetUseFilter(bool V) { FUseFilter = V; }
  Integer GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer V) { FSelectedIndex = V; }
  bool GetPersistentNode() const { return FPersistentNode; }
  void SetPersistentNode(bool V) { FPersistentNode = V; }
  bool GetMirror() const { return FMirror; }
  void SetMirror(bool V) { FMirror = V; }
  TKxDetailValueFunc DetailValueFunc = nullptr;

  bool ValidDataSet();
  void CheckDataSet();
  void RefreshChild(TKxDBTreeNode* ANode);
  void UpdateTree();
  TKxDBTreeNode* FindNode(const Variant& Value);
  TKxDBTreeNode* SelectNode(const Variant& Value);
  TKxDBTreeNode* AddChildNode(TTreeNode* Node, bool Select);
  void DeleteNode();
  TTreeNode* FindNextNode(TTreeNode* Node);
  void MoveTo(TKxDBTreeNode* Source, TKxDBTreeNode* Destination, TNodeAttachMode Mode);
  void UpdateLock() { ++FUpdateLock; }
  void UpdateUnLock(bool AUpdate);
  bool UpdateLocked() const { return FUpdateLock > 0; }
  TKxDBTreeNode* DBSelected() const { return static_cast<TKxDBTreeNode*>(GetSelected()); }

  void KeyDown(Word& Key, TShiftState Shift) override;
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;

  // Callbacks of the data link.
  virtual void LinkActive(bool Value);
  virtual void InternalDataChanged();
  virtual void InternalDataScrolled();
  virtual void InternalRecordChanged(TField* Field);

 protected:
  friend class TKxDBTreeNode;
  TTreeNode* CreateNode() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Change(TTreeNode* Node) override;
  bool CanExpand(TTreeNode* Node) override;
  void Collapse(TTreeNode* Node) override;
  bool CanEdit(TTreeNode* Node) override;
  void Edit(const TTVItem& Item) override;
  virtual void Change2(TTreeNode* Node);
  void Warning(const String& Msg);
  bool ValidField(const String& Name, const TFieldTypes& Allowed);
  bool ReadOnlyNow();
  void SetNodeImages(TKxDBTreeNode* Node);
  bool HasChildRecords(const Variant& Value);
  // Whether the current record belongs to the level under ParentValue (the
  // root level when Root).
  bool InLevel(TField* Detail, const Variant& ParentValue, bool Root) const;
  // The master values of every record below Value, parents before children.
  std::vector<Variant> DescendantValues(const Variant& Value);
  // Whether Source may be moved so that Destination (Mode) becomes its
  // place: both nodes of this tree, and the new parent not inside Source.
  bool CanMoveNode(TTreeNode* Source, TTreeNode* Destination, TNodeAttachMode Mode);
  bool FindParentValue(const Variant& MasterValue, Variant& DetailValue);
  TKxDBTreeNode* NodeFromRecord(TTreeNode* Parent);
  void DragTimer(TObject* Sender);
  bool Loading() const { return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading); }

  std::unique_ptr<TKxDBTreeViewDataLink> FDataLink;
  String FMasterField, FDetailField, FItemField, FIconField;
  Variant FStartMasterValue;
  bool FUseFilter = false;
  Integer FSelectedIndex = 1;
  bool FPersistentNode = false;
  bool FMirror = false;
  Integer FUpdateLock = 0;
  bool FUpdating = false;
  bool FScrolling = false;
  bool FInserting = false;
  bool FDeleting = false;
  TTreeNode* FNodeBeforeInsert = nullptr;
  Integer FRecordCount = 0;
  Integer FDragY = 0;
  TTimer* FDragTimer = nullptr;
};

class TKxDBTreeView : public TKxCustomDBTreeView {
  VCL_DECLARE_CLASS(TKxDBTreeView, TKxCustomDBTreeView)
 public:
  using TKxCustomDBTreeView::TKxCustomDBTreeView;
};

}  // namespace kx
