// How an object describes itself to a property editor (the property-store
// editor shows every object that answers IKxPropertyEditorHandler and edits
// the entries of every object that answers IKxPropertyListEditorHandler).
//
// Property stores answer both (list stores the second); other classes may
// answer them to be edited alike. As with every component, the interfaces
// do not keep the object alive.
#pragma once

#include "Classes.h"

namespace kx {
using namespace vcl;

class IKxPropertyEditorHandler : public IInterface {
 public:
  static const TGUID IID;
  // The object's name as the editor shows it (a tree node's text).
  virtual String GetVisibleObjectName() = 0;
  // The name the editor shows for one of the object's properties.
  virtual String GetPropertyDisplayName(const String& PropertyName) = 0;
  // Texts for the editor's information box.
  virtual String GetObjectDescription() = 0;
  virtual String GetPropertyDescription(const String& PropertyName) = 0;
  // Whether the property is shown at all.
  virtual bool IsPropertyDisplayed(const String& PropertyName) = 0;
  // For a shown property: true when it is edited as a value, false when it
  // holds an object that the editor shows as a node of its own.
  virtual bool IsPropertyEditedInline(const String& PropertyName) = 0;

 protected:
  ~IKxPropertyEditorHandler() = default;
};

class IKxPropertyListEditorHandler : public IInterface {
 public:
  static const TGUID IID;
  virtual Integer GetEntryCount() = 0;
  // The object of an entry (null for an entry that has none).
  virtual TPersistent* GetEntry(Integer Index) = 0;
  // Moves an entry; indexes out of range raise EListError.
  virtual void MoveEntry(Integer FromIndex, Integer ToIndex) = 0;
  // A new entry at the end; null when the list keeps no entry objects.
  virtual TPersistent* CreateNewEntry() = 0;
  // A new entry at the end holding a copy of the entry at Index; null when
  // the list keeps no entry objects or that entry has none.
  virtual TPersistent* CreateEntryCopy(Integer Index) = 0;
  // Removes the entry (its object is freed when the list owns it).
  virtual void DeleteEntry(Integer Index) = 0;

 protected:
  ~IKxPropertyListEditorHandler() = default;
};

}  // namespace kx
