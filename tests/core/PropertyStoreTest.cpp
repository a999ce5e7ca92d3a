/*
 * Checks that stores write their published properties to an application storage under a path and
 * read them back, and that a form's placement is saved and restored the same way. The small store
 * classes at the top supply the cases: an entry with an optional password, a list of such entries,
 * and a store with a renamed property. A store has to be given a storage and a path before
 * StoreProperties or LoadProperties has any effect on stored data. Each fixture owns its storage,
 * and stores and placements merely refer to it, so some tests delete it early and set the pointer
 * to null.
 */
#include <gtest/gtest.h>

#include "KxAppIniStorage.h"
#include "KxAppXMLStorage.h"
#include "KxFormPlacement.h"
#include "KxPropertyStore.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// A connection entry: the password is kept only while its flag allows.
class TConnInfo : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TConnInfo, TKxCustomPropertyStore)
 public:
  // Passwords start out on the ignore list, so an entry never writes one until
  // SetPasswordStored(true) is called.
  explicit TConnInfo(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) { SetPasswordStored(false); }
  String Database, User, Password;
  Integer Port = 0;
  // The flag works in reverse on the ignore list: true deletes the name from it, so the password
  // is stored, and false adds it.
  void SetPasswordStored(bool Value) { GetIgnoreProperties()->AddDelete("Password", Value); }
};
VCL_CLASS_EX(TConnInfo, TKxCustomPropertyStore, &DefaultFactory<TConnInfo>, {
  Published<TConnInfo>(Rec)
      .Prop("Database", &TConnInfo::Database)
      .Prop("User", &TConnInfo::User)
      .Prop("Password", &TConnInfo::Password)
      .Prop("Port", &TConnInfo::Port);
})

class TConnList : public TKxCustomPropertyListStore {
  VCL_DECLARE_CLASS(TConnList, TKxCustomPropertyListStore)
 public:
  // The last connection is owned by the list component but is not one of its entries, so it does
  // not count in GetCount. The item name forms the entries' paths: Connection0, Connection1 and so
  // on.
  explicit TConnList(TComponent* AOwner) : TKxCustomPropertyListStore(AOwner), FLast(new TConnInfo(this)) {
    SetItemName("Connection");
  }
  Integer ActivePage = 0;
  bool SavePasswords = false;
  TConnInfo* GetLastConnect() const { return FLast; }
  // Copies the values and keeps the list's own object, so a list never ends up sharing its last
  // connection with another.
  void SetLastConnect(TConnInfo* Value) { FLast->Assign(Value); }
  // Each entry has its own ignore list, so the change must reach the last connection and every
  // existing entry. The cast relies on entries being made by CreateObject.
  void SetSavePasswords(bool Value) {
    SavePasswords = Value;
    FLast->SetPasswordStored(Value);
    for (Integer I = 0; I < GetCount(); ++I) static_cast<TConnInfo*>(GetObject(I))->SetPasswordStored(Value);
  }
  // The entry is made by CreateObject, as in loading, so it gets the current password setting. It
  // is returned so that a caller can set further fields such as Port.
  TConnInfo* Add(const String& User, const String& Db, const String& Pw) {
    auto* C = static_cast<TConnInfo*>(CreateObject());
    C->User = User;
    C->Database = Db;
    C->Password = Pw;
    AddObject(User + "@" + Db, C);
    return C;
  }
  Integer Created = 0;

 protected:
  // Loading calls this for each stored entry. A new entry takes the current flag and the setter
  // updates those already there, so the two agree whichever comes first.
  TPersistent* CreateObject() override {
    ++Created;
    auto* C = new TConnInfo(this);
    C->SetPasswordStored(SavePasswords);
    return C;
  }

 private:
  TConnInfo* FLast;
};
// SavePasswords is read straight from the field but written through its setter, so loading the
// flag also updates the ignore lists.
VCL_CLASS_EX(TConnList, TKxCustomPropertyListStore, &DefaultFactory<TConnList>, {
  Published<TConnList>(Rec)
      .Prop("LastConnect", &TConnList::GetLastConnect, &TConnList::SetLastConnect)
      .Prop("ActivePage", &TConnList::ActivePage)
      .Prop("SavePasswords", &TConnList::SavePasswords, &TConnList::SetSavePasswords);
})

// A store with the names that are never kept published as well.
class TSettings : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TSettings, TKxCustomPropertyStore)
 public:
  explicit TSettings(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}
  String Title = "untitled";
  Integer Size = 10;
  TAlignment Align = taLeftJustify;
  TStringList Recent;
  Integer Cleared = 0;
  TStringList* GetRecent() const { return const_cast<TStringList*>(&Recent); }
  void SetRecent(TStringList* Value) { Recent.Assign(Value); }
  // Only counts the calls and leaves the values alone, so a test can tell whether loading asked
  // for a clear.
  void Clear() override { ++Cleared; }

 protected:
  // The direction flag is ignored, so Size becomes FontSize for both storing and loading. Renaming
  // in one direction only would lose the value.
  void TranslatePropertyName(TObject*, String& Name, bool) override {
    if (Name == "Size") Name = "FontSize";
  }
};
// AppStorage, AppStoragePath, Enabled, ReadOnly and the event are published on purpose, to show
// that a store leaves out its own settings.
VCL_CLASS_EX(TSettings, TKxCustomPropertyStore, &DefaultFactory<TSettings>, {
  using S = TSettings;
  Published<S>(Rec)
      .Prop("Title", &S::Title)
      .Prop("Size", &S::Size)
      .Prop("Align", &S::Align)
      .Prop("Recent", &S::GetRecent, &S::SetRecent)
      .Prop("AppStorage", &S::GetAppStorage, &S::SetAppStorage)
      .Prop("AppStoragePath", &S::GetAppStoragePath, &S::SetPath)
      .Prop("Enabled", &S::GetEnabled, &S::SetEnabled)
      .Prop("ReadOnly", &S::GetReadOnly, &S::SetReadOnly)
      .Prop("OnAfterLoadProperties", &S::OnAfterLoadProperties);
})

class PropertyStore : public ::testing::Test {
 protected:
  PropertyStore() : Storage(new TKxAppIniFileStorage(nullptr)) {}
  // A test that frees the storage itself must set the pointer to null, which makes this delete
  // harmless.
  ~PropertyStore() override { delete Storage; }
  TKxAppIniFileStorage* Storage;
};

TEST_F(PropertyStore, PublishedValuesGoUnderThePathAndComeBack) {
  TSettings S(nullptr);
  S.SetAppStorage(Storage);
  S.SetPath("App\\Settings");
  S.Title = "Report";
  S.Size = 12;
  S.Align = taCenter;
  S.Recent.AddStrings({"a.txt", "b.txt"});
  S.StoreProperties();

  TStringList Values;
  Storage->EnumValues("App\\Settings", &Values);
  // Recent is absent although it comes back below, so it is not kept as a plain value of this
  // path. The store's own settings are absent too.
  EXPECT_EQ(Values.CommaText(), "Title,FontSize,Align");
  EXPECT_EQ(Storage->ReadInteger("App\\Settings\\FontSize", 0), 12);

  TSettings T(nullptr);
  T.SetAppStorage(Storage);
  T.SetPath("App\\Settings");
  T.LoadProperties();
  EXPECT_EQ(T.Title, "Report");
  EXPECT_EQ(T.Size, 12);
  EXPECT_EQ(T.Align, taCenter);
  EXPECT_EQ(T.Recent.Text(), "a.txt\nb.txt\n");
  EXPECT_EQ(T.Cleared, 0);
}

TEST_F(PropertyStore, IgnoredNamesAreNeitherWrittenNorRead) {
  TSettings S(nullptr);
  S.SetAppStorage(Storage);
  S.SetPath("P");
  S.GetIgnoreProperties()->AddDelete("Title", false);
  // Adding the name a second time must not make a second entry, or one later delete would leave
  // the property ignored.
  S.GetIgnoreProperties()->AddDelete("Title", false);
  EXPECT_EQ(S.GetIgnoreProperties()->Count(), 1);
  EXPECT_FALSE(S.IsStoredProperty("Title"));
  EXPECT_FALSE(S.IsStoredProperty("Enabled"));
  EXPECT_TRUE(S.IsStoredProperty("Size"));
  S.StoreProperties();
  EXPECT_FALSE(Storage->ValueStored("P\\Title"));
  // Written past the store, so that the load has a value it could wrongly pick up.
  Storage->WriteString("P\\Title", "from file");
  S.LoadProperties();
  EXPECT_EQ(S.Title, "untitled");
  S.GetIgnoreProperties()->AddDelete("Title", true);
  S.LoadProperties();
  EXPECT_EQ(S.Title, "from file");
}

TEST_F(PropertyStore, ListEntriesComeBackInStoredOrderThroughCreateObject) {
  TConnList L(nullptr);
  L.SetAppStorage(Storage);
  L.SetPath("Logon");
  L.ActivePage = 2;
  L.Add("SCOTT", "ORCL", "tiger");
  L.Add("ADAM", "TEST", "secret");
  L.Add("ZED", "PROD", "x")->Port = 1521;
  L.GetLastConnect()->User = "ADAM";
  L.StoreProperties();
  EXPECT_FALSE(Storage->ValueStored("Logon\\Connection0\\Password"));
  EXPECT_FALSE(Storage->ValueStored("Logon\\Connection0\\Name"));

  TConnList M(nullptr);
  M.SetAppStorage(Storage);
  M.SetPath("Logon");
  // This entry is not in the storage and has to disappear when the list is loaded.
  M.Add("OLD", "GONE", "");
  M.LoadProperties();
  EXPECT_EQ(M.ActivePage, 2);
  // One object comes from the Add above and three from loading, so every stored entry was made
  // through CreateObject.
  EXPECT_EQ(M.Created, 4);
  ASSERT_EQ(M.GetCount(), 3);
  EXPECT_EQ(M.GetItems()->Text(), "SCOTT@ORCL\nADAM@TEST\nZED@PROD\n");
  auto* Z = static_cast<TConnInfo*>(M.GetObject(2));
  EXPECT_EQ(Z->Database, "PROD");
  EXPECT_EQ(Z->Port, 1521);
  EXPECT_EQ(Z->Password, "");
  EXPECT_EQ(M.GetLastConnect()->User, "ADAM");

  // A shorter list leaves nothing of the longer one behind.
  L.Clear();
  L.Add("ONLY", "ONE", "");
  L.StoreProperties();
  // The first store wrote Connection0 to Connection2 and the second only Connection0. Leftover
  // paths would be read back as extra entries.
  EXPECT_FALSE(Storage->PathExists("Logon\\Connection1"));
  M.LoadProperties();
  EXPECT_EQ(M.GetItems()->Text(), "ONLY@ONE\n");
}

TEST_F(PropertyStore, EntriesKeepTheirOwnIgnoreLists) {
  TConnList L(nullptr);
  L.SetAppStorage(Storage);
  L.SetPath("Logon");
  L.Add("A", "B", "pw");
  L.GetLastConnect()->Password = "last";
  L.SetSavePasswords(true);
  L.StoreProperties();
  EXPECT_EQ(Storage->ReadString("Logon\\Connection0\\Password"), "pw");
  EXPECT_EQ(Storage->ReadString("Logon\\LastConnect\\Password"), "last");
  L.SetSavePasswords(false);
  // Removes the passwords stored a moment ago, so the checks below show only what the next store
  // writes.
  Storage->DeleteSubTree("Logon");
  L.StoreProperties();
  EXPECT_FALSE(Storage->ValueStored("Logon\\Connection0\\Password"));
  EXPECT_FALSE(Storage->ValueStored("Logon\\LastConnect\\Password"));
}

TEST_F(PropertyStore, ListsRoundTripThroughXmlWithBlanksInTheItemName) {
  TKxAppXMLFileStorage X(nullptr);
  X.GetStorageOptions()->SetWhiteSpaceReplacement("_");
  TConnList L(nullptr);
  L.SetAppStorage(&X);
  L.SetPath("Versions");
  L.Add("u1", "d1", "");
  L.Add("u2", "d2", "");
  L.StoreProperties();
  TKxAppXMLFileStorage Y(nullptr);
  // The text alone carries the entries over, as the two storages share nothing else.
  Y.SetAsString(X.GetAsString());
  TConnList M(nullptr);
  M.SetAppStorage(&Y);
  M.SetPath("Versions");
  M.LoadProperties();
  EXPECT_EQ(M.GetItems()->Text(), "u1@d1\nu2@d2\n");
}

TEST_F(PropertyStore, DisabledReadOnlyOrUnattachedStoresDoNothing) {
  TSettings S(nullptr);
  S.Title = "held";
  S.StoreProperties();  // no storage: a plain value holder
  S.LoadProperties();
  EXPECT_EQ(S.Title, "held");
  S.SetAppStorage(Storage);
  S.SetPath("X");
  S.SetReadOnly(true);
  S.StoreProperties();
  EXPECT_FALSE(Storage->PathExists("X"));
  S.SetReadOnly(false);
  S.SetEnabled(false);
  S.StoreProperties();
  EXPECT_FALSE(Storage->PathExists("X"));
  S.SetEnabled(true);
  S.StoreProperties();
  // The same store now writes, so the path was missing before because of the two flags and not for
  // want of data.
  EXPECT_TRUE(Storage->PathExists("X"));
}

TEST_F(PropertyStore, DeleteBeforeStoreAndClearBeforeLoad) {
  TSettings S(nullptr);
  S.SetAppStorage(Storage);
  S.SetPath("D");
  // Stale is no property of TSettings, so storing would never overwrite it. Only deleting the path
  // beforehand removes it.
  Storage->WriteString("D\\Stale", "old");
  S.SetDeleteBeforeStore(true);
  S.StoreProperties();
  EXPECT_FALSE(Storage->ValueStored("D\\Stale"));
  S.SetClearBeforeLoad(true);
  S.LoadProperties();
  EXPECT_EQ(S.Cleared, 1);
}

TEST_F(PropertyStore, EventsSurroundLoadingAndStoring) {
  TSettings S(nullptr);
  S.SetAppStorage(Storage);
  S.SetPath("E");
  std::vector<String> Log;
  S.OnBeforeStoreProperties = TNotifyEvent([&](TObject*) { Log.push_back("before store"); });
  S.OnAfterStoreProperties = TNotifyEvent([&](TObject*) { Log.push_back("after store"); });
  S.OnBeforeLoadProperties = TNotifyEvent([&](TObject*) { Log.push_back("before load"); });
  S.OnAfterLoadProperties = TNotifyEvent([&](TObject*) { Log.push_back("after load"); });
  S.StoreProperties();
  S.LoadProperties();
  EXPECT_EQ(Log, (std::vector<String>{"before store", "after store", "before load", "after load"}));
}

TEST_F(PropertyStore, FreedStorageIsDropped) {
  TSettings S(nullptr);
  S.SetAppStorage(Storage);
  delete Storage;
  Storage = nullptr;
  EXPECT_EQ(S.GetAppStorage(), nullptr);
  // With its storage gone the store acts as if it had never been attached, and storing must do
  // nothing.
  S.StoreProperties();
}

TEST_F(PropertyStore, AssignAndCloneCopyPublishedValuesAndEntries) {
  TConnList L(nullptr);
  L.ActivePage = 3;
  L.Add("A", "B", "p")->Port = 7;
  L.GetLastConnect()->Database = "LAST";
  // The clone gets no owner, so the unique_ptr is the only one to free it.
  std::unique_ptr<TKxCustomPropertyStore> C(L.Clone(nullptr));
  auto* M = dynamic_cast<TConnList*>(C.get());
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->ActivePage, 3);
  EXPECT_EQ(M->GetLastConnect()->Database, "LAST");
  // Equal values in different objects: a shared pointer would let a change in one list show up in
  // the other.
  EXPECT_NE(M->GetLastConnect(), L.GetLastConnect());
  ASSERT_EQ(M->GetCount(), 1);
  EXPECT_NE(M->GetObject(0), L.GetObject(0));
  EXPECT_EQ(static_cast<TConnInfo*>(M->GetObject(0))->Port, 7);
  TSettings Other(nullptr);
  // The two store classes are unrelated, so the copy is refused with an exception instead of being
  // done in part.
  EXPECT_THROW(Other.Assign(&L), EConvertError);
}

TEST_F(PropertyStore, EntryFreedElsewhereLeavesTheList) {
  TConnList L(nullptr);
  TConnInfo* E = L.Add("A", "B", "");
  L.Add("C", "D", "");
  // The list must notice the deletion, or it would keep a dangling pointer. The second entry then
  // moves up to index 0.
  delete E;
  ASSERT_EQ(L.GetCount(), 1);
  EXPECT_EQ(L.GetItems()->Get(0), "C@D");
}

// ---------------------------------------------------------------------------
// Form placement
// ---------------------------------------------------------------------------
class FormPlacement : public ::testing::Test {
 protected:
  FormPlacement() : Storage(new TKxAppIniFileStorage(nullptr)) {}
  ~FormPlacement() override { delete Storage; }
  TKxAppIniFileStorage* Storage;
};

TEST_F(FormPlacement, SavesAndRestoresTheFormAndFiresLinks) {
  std::unique_ptr<TForm> F(new TForm(nullptr));
  F->SetName("MainForm");
  // The form owns the placement and frees it, so the test has no delete for it. The form is named
  // first because the default path is taken from that name.
  auto* P = new TKxFormPlacement(F.get());
  P->SetAppStorage(Storage);
  EXPECT_EQ(P->GetAppStoragePath(), "MainForm");
  TKxIniLink Link;
  Link.SetStorage(P);
  std::vector<String> Log;
  Link.OnSave = TNotifyEvent([&](TObject*) {
    Log.push_back("save");
    // The link writes below the placement's own section, so Grid ends up beside the form's values
    // under MainForm.
    Link.GetAppStorage()->WriteString(TKxCustomAppStorage::ConcatPaths({Link.GetRootSection(), "Grid"}), "layout");
  });
  Link.OnLoad = TNotifyEvent([&](TObject*) { Log.push_back("load"); });

  F->SetBounds(10, 20, 300, 200);
  P->SaveFormPlacement();
  EXPECT_EQ(Storage->ReadInteger("MainForm\\Width", 0), 300);
  EXPECT_EQ(Storage->ReadString("MainForm\\Grid"), "layout");
  F->SetWindowState(wsMaximized);
  F->SetBounds(0, 0, 800, 600);
  P->SaveFormPlacement();
  // The width stays at 300 although the maximized form is 800 wide, so that leaving the maximized
  // state later brings back the normal size.
  EXPECT_EQ(Storage->ReadInteger("MainForm\\Width", 0), 300);

  F->SetWindowState(wsNormal);
  F->SetBounds(1, 1, 50, 50);
  P->RestoreFormPlacement();
  EXPECT_EQ(F->GetLeft(), 10);
  EXPECT_EQ(F->GetTop(), 20);
  EXPECT_EQ(F->GetWidth(), 300);
  EXPECT_EQ(F->GetHeight(), 200);
  EXPECT_EQ(F->GetWindowState(), wsMaximized);
  EXPECT_EQ(Log, (std::vector<String>{"save", "save", "load"}));

  // A form saved as minimized comes back in the normal state, so it does not start out of sight.
  Storage->WriteEnumeration("MainForm\\WindowState", wsMinimized);
  P->RestoreFormPlacement();
  EXPECT_EQ(F->GetWindowState(), wsNormal);
}

TEST_F(FormPlacement, AnotherVersionKeepsTheStoredPlacementAway) {
  std::unique_ptr<TForm> F(new TForm(nullptr));
  F->SetName("F");
  auto* P = new TKxFormPlacement(F.get());
  P->SetAppStorage(Storage);
  P->SetVersion(1);
  F->SetBounds(5, 5, 100, 100);
  P->SaveFormPlacement();
  P->SetVersion(2);
  F->SetBounds(7, 7, 70, 70);
  P->RestoreFormPlacement();
  // The stored version is 1 and the placement now has 2, so nothing is applied and Left stays at
  // 7.
  EXPECT_EQ(F->GetLeft(), 7);
  P->SetVersion(1);
  P->RestoreFormPlacement();
  // Going back to version 1 still finds the old values, so the mismatch skipped them without
  // deleting them.
  EXPECT_EQ(F->GetLeft(), 5);
}

TEST_F(FormPlacement, LinksAndStorageOutliveEachOtherSafely) {
  auto* P = new TKxFormPlacement(nullptr);
  P->SetAppStorage(Storage);
  auto* Link = new TKxIniLink;
  Link->SetStorage(P);
  // The objects go in the order storage, placement, link, each while the next still refers to it.
  // Every reference must turn null, and saving in between must cope with having no storage.
  delete Storage;
  Storage = nullptr;
  EXPECT_EQ(P->GetAppStorage(), nullptr);
  EXPECT_EQ(Link->GetAppStorage(), nullptr);
  P->SaveFormPlacement();
  delete P;
  EXPECT_EQ(Link->GetStorage(), nullptr);
  delete Link;
}

}  // namespace
