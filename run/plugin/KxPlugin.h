// The plug-in object: the data module a plug-in library carries and hands
// to its host through its one export, RegisterPlugin.
//
// A plug-in library defines a descendant of TKxPlugIn with a form resource
// (its identity, commands and their handlers) and exports
//
//   extern "C" kx::TKxPlugIn* RegisterPlugin() {
//     return kx::CreatePlugIn<TMyPlugIn>();
//   }
//
// The host's plug-in manager owns the object from then on and frees it
// before it unloads the library.
#pragma once

#include "DataModules.h"
#include "KxTypes.h"

namespace vcl {
class TBitmap;
}

namespace kx {

class TKxPlugIn;

class TKxPluginCommand : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxPluginCommand, TCollectionItem)
 public:
  explicit TKxPluginCommand(TCollection* Collection);
  ~TKxPluginCommand() override;
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;

  String GetName() const { return FName; }
  void SetName(const String& V) { FName = V; }
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  String GetHint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  String GetData() const { return FData; }
  void SetData(const String& V) { FData = V; }
  Word GetShortCut() const { return FShortCut; }
  void SetShortCut(Word V) { FShortCut = V; }
  TBitmap* GetBitmap() const { return FBitmap; }
  // Copies Value into the command's own bitmap.
  void SetBitmap(TBitmap* Value);
  TNotifyEvent OnExecute;

 private:
  String FName, FCaption, FHint, FData;
  Word FShortCut = 0;  // a TShortCut
  TBitmap* FBitmap;
};

class TKxPluginCommands : public TCollection {
  VCL_DECLARE_CLASS(TKxPluginCommands, TCollection)
 public:
  explicit TKxPluginCommands(TKxPlugIn* APlugin);
  TKxPluginCommand* Items(Integer Index) const { return static_cast<TKxPluginCommand*>(GetItem(Index)); }
  TKxPluginCommand* Add() { return static_cast<TKxPluginCommand*>(TCollection::Add()); }
  TPersistent* GetOwner() const override;

 protected:
  // An unnamed command is named "CommandN", N the smallest number from 1
  // that no command bears (letter case ignored).
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TKxPlugIn* FPlugin;
};

using TPluginMessageEvent = TEvent<void(TObject* Sender, Integer APluginMessage, const String& AMessageText)>;
using TPluginInitializeEvent = TEvent<void(TObject* Sender, bool& AllowLoad)>;

class TKxPlugIn : public TDataModule {
  VCL_DECLARE_CLASS(TKxPlugIn, TDataModule)
 public:
  // Empty, with a design size of 100 x 100 and InstanceCount 1.
  explicit TKxPlugIn(TComponent* AOwner);
  ~TKxPlugIn() override;
  // A descendant reads its form resource here (unless being designed);
  // EResNotFound when it has none.
  void AfterConstruction() override;

  // Stores the host's data, then asks OnInitialize whether the load may go on.
  virtual bool Initialize(TComponent* AManager, TComponent* AHostApplication, const String& AFileName);
  virtual void Configure();
  void SendPluginMessage(Integer APluginMessage, const String& AMessageText);

  String GetPluginID() const { return FPluginID; }
  void SetPluginID(const String& V) { FPluginID = V; }
  String GetAuthor() const { return FAuthor; }
  void SetAuthor(const String& V) { FAuthor = V; }
  String GetCopyright() const { return FCopyright; }
  void SetCopyright(const String& V) { FCopyright = V; }
  String GetDescription() const { return FDescription; }
  void SetDescription(const String& V) { FDescription = V; }
  String GetPluginVersion() const { return FPluginVersion; }
  void SetPluginVersion(const String& V) { FPluginVersion = V; }
  Integer GetInstanceCount() const { return FInstanceCount; }
  void SetInstanceCount(Integer V) { FInstanceCount = V; }
  TKxPluginCommands* GetCommands() const { return FCommands; }
  // Assigns the items of Value to the plug-in's own collection.
  void SetCommands(TKxPluginCommands* Value);
  const String& FileName() const { return FFileName; }
  TComponent* HostApplication() const { return FHostApplication; }
  TComponent* Manager() const { return FManager; }

  TPluginMessageEvent OnPluginMessage;
  TPluginInitializeEvent OnInitialize;
  TNotifyEvent OnConfigure;

 protected:
  virtual void TriggerPluginMessageEvent(Integer APluginMessage, const String& AMessageText);
  virtual void TriggerInitializeEvent(bool& AllowLoad);
  virtual void TriggerConfigureEvent();

 private:
  String FPluginID, FAuthor, FCopyright, FDescription, FPluginVersion, FFileName;
  TKxPluginCommands* FCommands = nullptr;
  TComponent* FHostApplication = nullptr;
  TComponent* FManager = nullptr;
  Integer FInstanceCount = 1;
};

// What RegisterPlugin returns; null when no plug-in object could be made.
using TPluginRegister = TKxPlugIn* (*)();

// A plug-in object of class T, its form resource read. The construction's
// error propagates, so the host hears why the plug-in failed.
template <class T>
T* CreatePlugIn() {
  T* P = new T(nullptr);
  try {
    P->AfterConstruction();
  } catch (...) {
    delete P;
    throw;
  }
  return P;
}

}  // namespace kx
