// Persistent objects, components with owners and notifications, the class
// registry used for creating classes by name, and reference-counted objects.
#pragma once

#include <atomic>

#include "TypInfo.h"

namespace vcl {

class TFiler;
class TReader;
class TWriter;
class TComponent;
class TBasicAction;

// ---------------------------------------------------------------------------
// TPersistent
// ---------------------------------------------------------------------------
class TPersistent : public TObject {
  VCL_DECLARE_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object. The default asks Source to AssignTo this
  // object and raises EConvertError when neither side knows the other.
  virtual void Assign(TPersistent* Source);
  // Dotted path of the object for inspectors and error messages.
  virtual String GetNamePath() const;

 protected:
  virtual void AssignTo(TPersistent* Dest);
  // Non-published data a class streams under a property name of its own.
  virtual void DefineProperties(TFiler* Filer) {}
  virtual TPersistent* GetOwner() const { return nullptr; }
  [[noreturn]] void AssignError(TPersistent* Source);

  friend class TFiler;
  friend class TReader;
  friend class TWriter;
};
using TPersistentClass = TClass;

// ---------------------------------------------------------------------------
// TComponent
// ---------------------------------------------------------------------------
enum TOperation { opInsert, opRemove };
VCL_DECLARE_ENUM(TOperation)

// Horizontal alignment of text in fields, labels and panels.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
VCL_DECLARE_ENUM(TAlignment)

enum TComponentStateItem {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
  csFixups, csFreeNotification, csInline, csDesignInstance
};
VCL_DECLARE_ENUM(TComponentStateItem)
using TComponentState = Set<TComponentStateItem>;

enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
VCL_DECLARE_ENUM(TComponentStyleItem)
using TComponentStyle = Set<TComponentStyleItem>;

using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent, public IInterface {
  VCL_DECLARE_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  // Ownership
  TComponent* GetOwner() const override { return FOwner; }
  TComponent* Owner() const { return FOwner; }
  Integer ComponentCount() const { return Integer(FComponents.size()); }
  TComponent* Components(Integer Index) const;
  Integer GetComponentIndex() const;
  void SetComponentIndex(Integer Value);
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  // Owned component by name (case-insensitive), or null.
  TComponent* FindComponent(const String& AName) const;

  // Naming
  const String& GetName() const { return FName; }
  String Name() const { return FName; }
  virtual void SetName(const String& NewName);
  NativeInt GetTag() const { return FTag; }
  void SetTag(NativeInt V) { FTag = V; }
  NativeInt Tag() const { return FTag; }
  Integer DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(Integer V) { FDesignInfo = V; }
  // The automation wrapper a host attached; the component only keeps it.
  void* VCLComObject() const { return FVCLComObject; }
  void SetVCLComObject(void* V) { FVCLComObject = V; }

  // Notifications: a component told of another's removal drops its references.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // State
  TComponentState ComponentState() const { return FComponentState; }
  TComponentStyle ComponentStyle() const { return FComponentStyle; }
  void SetSubComponent(bool Value);
  void Destroying();
  void SetDesigning(bool Value, bool SetChildren = true);
  virtual void Updating() { FComponentState.Include(csUpdating); }
  virtual void Updated() { FComponentState.Exclude(csUpdating); }

  // Streaming
  virtual void GetChildren(TGetChildProc Proc, TComponent* Root) {}
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value) {}
  virtual void ReadState(TReader* Reader);
  virtual void WriteState(TWriter* Writer);
  virtual void Loaded();
  // State flags the reader sets while a component is being loaded.
  void SetLoadingState(bool Loading);
  void SetReadingState(bool Reading);
  void SetWritingState(bool Writing);
  void SetAncestor(bool Value);
  void SetInline(bool Value);
  void SetFixupsState(bool Value);

  // Actions
  virtual bool ExecuteAction(TBasicAction* Action) { return false; }
  virtual bool UpdateAction(TBasicAction* Action) { return false; }

  String GetNamePath() const override { return FName; }
  void BeforeDestruction() override { Destroying(); }

  // IInterface: components answer interfaces without counting references.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  // Events and method pointers of components: a name the streaming system
  // resolves through the root component's published methods.
  virtual TMethod FindMethodByName(const String& AName);

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
  virtual void ValidateInsert(TComponent* AComponent) {}
  virtual void ValidateContainer(TComponent* AComponent);
  virtual void SetChildOrder(TComponent* Child, Integer Order) {}
  // Streams DesignInfo as "Left" (low word) and "Top" (high word).
  void DefineProperties(TFiler* Filer) override;
  void ChangeName(const String& NewName) { FName = NewName; }
  TComponentStyle FComponentStyle{csInheritable};

  friend class TReader;
  friend class TWriter;

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void RemoveFreeNotifications();

  TComponent* FOwner = nullptr;
  String FName;
  NativeInt FTag = 0;
  Integer FDesignInfo = 0;
  void* FVCLComObject = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
};
using TComponentClass = TClass;

// ---------------------------------------------------------------------------
// Class registry: classes created by name when streaming.
// ---------------------------------------------------------------------------
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
void RegisterClassAlias(TClass AClass, const String& Alias);
void UnRegisterClass(TClass AClass);
void UnRegisterClasses(std::initializer_list<TClass> Classes);
// Registered class by name (case-insensitive); null when unknown.
TClass GetClass(const String& AClassName);
// As GetClass, raising EClassNotFound when unknown.
TClass FindClass(const String& AClassName);

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------
class TInterfacedObject : public TObject, public IInterface {
  VCL_DECLARE_CLASS(TInterfacedObject, TObject)
 public:
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override;
  Integer Release() override;
  Integer RefCount() const { return FRefCount; }

 private:
  std::atomic<Integer> FRefCount{0};
};

// Interface query on an object or interface. On success *Intf holds the
// interface (reference-counted objects are AddRef'ed, as the OS does).
bool Supports(TObject* Instance, const TGUID& IID, void** Intf = nullptr);
bool Supports(IInterface* Instance, const TGUID& IID, void** Intf = nullptr);
bool Supports(TClass AClass, const TGUID& IID);
// Objects that are also interfaces go the object's way.
template <class T, class = std::enable_if_t<std::is_base_of_v<TObject, T>>>
bool Supports(T* Instance, const TGUID& IID, void** Intf = nullptr) {
  return Supports(static_cast<TObject*>(Instance), IID, Intf);
}
template <class I>
bool Supports(TObject* Instance, I*& Intf) {
  void* P = nullptr;
  bool R = Supports(Instance, I::IID, &P);
  Intf = static_cast<I*>(P);
  return R;
}

// A name is a valid identifier: a letter or underscore, then letters, digits
// or underscores (ASCII).
bool IsValidComponentName(const String& Name);

}  // namespace vcl
