// The docking layout of all forms, kept in an application storage: which
// forms float where, which sit in which panel of a dock server, and the zone
// layout of every panel.
#pragma once

#include "KxAppStorage.h"
#include "KxDockControlForm.h"
#include "KxDockSupportClass.h"

namespace kx {

enum TKxDockFormStyle { dsNormal, dsConjoin, dsTab, dsDockPanel };
VCL_DECLARE_ENUM(TKxDockFormStyle)

enum TKxDockInfoStyle {
  isNone,
  isQuillReadInfo,
  isQuillWriteInfo,
  isReadFileInfo,
  isWriteFileInfo,
  isReadRegInfo,
  isWriteRegInfo
};
VCL_DECLARE_ENUM(TKxDockInfoStyle)

// One form, dock panel or host of a layout.
class TKxDockInfoZone : public TKxDockBaseZone {
  VCL_DECLARE_CLASS(TKxDockInfoZone, TKxDockBaseZone)
 public:
  explicit TKxDockInfoZone(TKxDockBaseTree* ATree) : TKxDockBaseZone(ATree) {}

  virtual void SetDockInfoFromControlToNode(TControl* Control);
  virtual void SetDockInfoFromNodeToControl(TControl* Control);
  virtual void SetDockInfoFromDockControlToNode(TKxDockBaseControl* DockControl);
  virtual void SetDockInfoFromNodeToDockControl(TKxDockBaseControl* DockControl);
  // The first child always, each later one when its control was found.
  Integer GetChildControlCount() const;

  String DockFormName;
  String ParentName;
  TRect DockRect;
  String LastDockSiteName;
  Integer UnDockLeft = 0, UnDockTop = 0;
  Integer LRDockWidth = 0, TBDockHeight = 0;
  Integer UnDockWidth = 0, UnDockHeight = 0;
  Integer VSPaneWidth = 0;
  bool Visible = false;
  TFormBorderStyle BorderStyle = bsNone;
  TFormStyle FormStyle = fsNormal;
  TWindowState WindowState = wsNormal;
  bool CanDocked = false, EachOtherDocked = false, LeftDocked = false, TopDocked = false, RightDocked = false,
       BottomDocked = false, CustomDocked = false;
  TKxDockFormStyle DockFormStyle = dsNormal;
  String DockClientData;
  TWinControl* DockControl = nullptr;
};

class TKxDockInfoTree : public TKxDockBaseTree {
  VCL_DECLARE_CLASS(TKxDockInfoTree, TKxDockBaseTree)
 public:
  TKxDockInfoTree();
  ~TKxDockInfoTree() override;

  void ScanTreeZone(TKxDockBaseZone* Zone) override;

  // Reads the layout under AppStoragePath into the tree and checks all of
  // it; raises EKxDockError for a damaged layout.
  virtual void CreateZoneAndAddInfoFromAppStorage();
  // Applies one zone to its control.
  virtual void SetDockControlInfo(TKxDockInfoZone* Zone);
  // Scans Control (a form with a dock component or a dock panel) into a new
  // child of the current zone.
  virtual void CreateZoneAndAddInfoFromApp(TControl* Control);
  // Host forms are not made here: nullptr.
  TWinControl* CreateHostControl(TKxDockInfoZone* Zone);
  // The first form of the screen with exactly that Name; nullptr for a
  // name holding the panel separator.
  TWinControl* FindDockForm(const String& FormName);
  // A plain name gives the form, "Form@Panel" the panel of the form's dock
  // server (the form when the panel word is missing).
  TWinControl* FindControlOfName(const String& Name);
  void ReadInfoFromAppStorage();
  void WriteInfoToAppStorage();

  TKxCustomAppStorage* AppStorage = nullptr;
  String AppStoragePath;
  TKxDockInfoStyle InfoStyle = isNone;
  TMemoryStream* DataStream() const { return FDataStream; }

 private:
  void WriteZone(TKxDockInfoZone* Zone);
  void ReadZone(const std::vector<String>& Names, const std::vector<String>& Parents, size_t I);
  void CheckZone(TKxDockInfoZone* Zone);
  // Checks a conjoin host's stream with the tree its host would read it
  // with; the host's forms must be read into the zone first.
  void CheckConjoinStream(TKxDockInfoZone* Zone);

  TMemoryStream* FDataStream = nullptr;
  String FFormsPath;
};

void SaveDockTreeToAppStorage(TKxCustomAppStorage* AppStorage, const String& AppStoragePath = String());
// A damaged layout raises EKxDockError before any form moves.
void LoadDockTreeFromAppStorage(TKxCustomAppStorage* AppStorage, const String& AppStoragePath = String());
void SaveDockTreeToFile(const String& FileName);
void LoadDockTreeFromFile(const String& FileName);
// The same in the registry store: RootKey a hive, RegPath the folder below it.
void SaveDockTreeToReg(Cardinal RootKey, const String& RegPath);
void LoadDockTreeFromReg(Cardinal RootKey, const String& RegPath);

}  // namespace kx
