// Application storage in an XML file.
//
// Layout. One root element (RootNodeName, "Configuration" by default; a file
// read keeps the name it has) stands for the storage's root folder; every folder is an element inside its
// parent's, and every value an element holding the value's text. Example,
// for "\Forms\Main\Left" = 10 and "\Forms\Main\Caption" = "Editor":
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Configuration>
//     <Forms>
//       <Main>
//         <Left>10</Left>
//         <Caption>Editor</Caption>
//       </Main>
//     </Forms>
//   </Configuration>
//
// An element without child elements is a value (an empty element is an
// empty text); one with child elements is a folder. A name that is both a
// value and a folder is written with the value's text before the child
// elements, without indentation inside that element. Texts are kept exactly,
// blanks and line breaks included: '&', '<' and '>' are written as entities,
// carriage returns and other control characters as character references.
// Numbers, byte blocks, Booleans, dates and the like are written as the INI
// storage writes them.
//
// Element names. A character that cannot stand in an XML name at its place
// is written as _xHHHH_ (its code in hexadecimal), and so is a '_' that
// would otherwise read as the start of such a sequence, so every name comes
// back as it was written. With the WhiteSpaceReplacement option set, blanks
// in names are written as that text instead ("Program Version 0" becomes
// "Program_Version_0" with "_"); the same name given again finds the same
// element, but enumerating gives the replaced form. Names compare without
// regard to case.
//
// Reading accepts comments, processing instructions, CDATA sections,
// attributes (ignored) and a document type declaration without an internal
// subset; anything else that is not well-formed raises EKxAppStorageError
// and leaves the storage as it was.
#pragma once

#include "KxAppStorage.h"

namespace kx {

struct TKxAppXMLNode;

class TKxAppXMLStorageOptions : public TKxCustomAppStorageOptions {
  VCL_DECLARE_CLASS(TKxAppXMLStorageOptions, TKxCustomAppStorageOptions)
 public:
  TKxAppXMLStorageOptions() = default;
  void Assign(TPersistent* Source) override;
  // Written in place of each blank in a name; empty: blanks are encoded.
  const String& GetWhiteSpaceReplacement() const { return FWhiteSpaceReplacement; }
  // The replacement must itself be valid inside a name.
  void SetWhiteSpaceReplacement(const String& Value);

 private:
  String FWhiteSpaceReplacement;
};

class TKxCustomAppXMLStorage : public TKxCustomAppMemoryFileStorage {
  VCL_DECLARE_CLASS(TKxCustomAppXMLStorage, TKxCustomAppMemoryFileStorage)
 public:
  explicit TKxCustomAppXMLStorage(TComponent* AOwner);
  ~TKxCustomAppXMLStorage() override;

  TKxAppXMLStorageOptions* GetStorageOptions() const {
    return static_cast<TKxAppXMLStorageOptions*>(TKxCustomAppMemoryFileStorage::GetStorageOptions());
  }
  const String& GetRootNodeName() const;
  // Raises EKxAppStorageError for a text that is not a valid XML name.
  void SetRootNodeName(const String& Value);

  void EnumFolders(const String& Path, TStrings* Strings) override;
  void EnumValues(const String& Path, TStrings* Strings) override;

 protected:
  TKxAppStorageOptionsClass GetStorageOptionsClass() const override;
  bool IsFolderInt(const String& Path) override;
  bool PathExistsInt(const String& Path) override;
  bool ValueStoredInt(const String& Path) override;
  void DeleteValueInt(const String& Path) override;
  void DeleteSubTreeInt(const String& Path) override;
  String DoReadString(const String& Path, const String& Default) override;
  void DoWriteString(const String& Path, const String& Value) override;
  void ClearContent() override;
  void LoadContent(const String& Text) override;
  String SaveContent() override;

 private:
  // The node of an absolute path; with Create, made as needed.
  TKxAppXMLNode* FindNode(const String& Path, bool Create);
  // The child of Node that the path part Part names (nullptr for none).
  TKxAppXMLNode* FindChild(TKxAppXMLNode* Node, const String& Part);
  // Removes empty nodes from Node up to (not including) the root.
  void Prune(TKxAppXMLNode* Node);

  std::unique_ptr<TKxAppXMLNode> FRoot;
};

class TKxAppXMLFileStorage : public TKxCustomAppXMLStorage {
  VCL_DECLARE_CLASS(TKxAppXMLFileStorage, TKxCustomAppXMLStorage)
 public:
  explicit TKxAppXMLFileStorage(TComponent* AOwner) : TKxCustomAppXMLStorage(AOwner) {}
};

}  // namespace kx
