// Property-store editor demo: settings with a nested server store and a list
// of bookmarks, shown in the store editor's dialog. It selects the bookmark
// list, renders the dialog to storeeditordemo.png, then selects the server
// and renders storeeditordemo-server.png (in the folder given as the
// argument); the server's host is changed in the copy being edited, OK is
// pressed and the store's values are printed.
#include <cstdio>

#include "KxPropertyStoreEditor.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

class TDemoBookmark : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TDemoBookmark, TKxCustomPropertyStore)
 public:
  explicit TDemoBookmark(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}
  String Title, Address;
  // A bookmark fresh from CreateObject has no title yet, so it gets a placeholder instead of a
  // blank name.
  String GetVisibleObjectName() override { return Title.empty() ? String("(new bookmark)") : Title; }
};

class TDemoBookmarks : public TKxCustomPropertyListStore {
  VCL_DECLARE_CLASS(TDemoBookmarks, TKxCustomPropertyListStore)
 public:
  explicit TDemoBookmarks(TComponent* AOwner) : TKxCustomPropertyListStore(AOwner) {}
  // The title is stored twice, as the entry's name in the list and in the bookmark itself. Setting
  // B->Title later doesn't touch the name passed to AddObject.
  void Add(const String& Title, const String& Address) {
    auto* B = new TDemoBookmark(this);
    B->Title = Title;
    B->Address = Address;
    AddObject(Title, B);
  }
  String GetVisibleObjectName() override { return "Bookmarks"; }
  String GetObjectDescription() override { return "Places opened from the Go menu."; }

 protected:
  // Gives an untitled bookmark owned by this list, unlike Add, which also fills it in and puts it
  // in the list.
  TPersistent* CreateObject() override { return new TDemoBookmark(this); }
};

class TDemoServer : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TDemoServer, TKxCustomPropertyStore)
 public:
  explicit TDemoServer(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}
  String Host = "db.example.org";
  Integer Port = 3050;
  bool Compress = true;
  String GetVisibleObjectName() override { return "Server"; }
  String GetObjectDescription() override { return "The database server the application connects to."; }
};

class TDemoSettings : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TDemoSettings, TKxCustomPropertyStore)
 public:
  // Both nested stores are created with this object as owner, so they are freed with it and no
  // destructor is needed. The pointers are set here once and stay valid for the object's whole
  // life.
  explicit TDemoSettings(TComponent* AOwner)
      : TKxCustomPropertyStore(AOwner), FServer(new TDemoServer(this)), FBookmarks(new TDemoBookmarks(this)) {}
  String UserName = "ana";
  TDemoServer* GetServer() const { return FServer; }
  // Takes over the contents of V, not the pointer: the caller keeps V, and FServer goes on being
  // the object created in the constructor. Storing V instead would leave two owners for one
  // object. SetBookmarks follows the same rule.
  void SetServer(TDemoServer* V) { FServer->Assign(V); }
  TDemoBookmarks* GetBookmarks() const { return FBookmarks; }
  void SetBookmarks(TDemoBookmarks* V) { FBookmarks->Assign(V); }
  String GetVisibleObjectName() override { return "Settings"; }

 private:
  TDemoServer* FServer;
  TDemoBookmarks* FBookmarks;
};

}  // namespace

// These registrations name the published properties of each class and give a factory for creating
// it. Simple values are bound straight to their fields, while Server and Bookmarks go through
// getter and setter, so that writing them assigns into the nested store. A new field needs a Prop
// entry here to be published.
VCL_CLASS_EX(TDemoBookmark, TKxCustomPropertyStore, &DefaultFactory<TDemoBookmark>, {
  Published<TDemoBookmark>(Rec).Prop("Title", &TDemoBookmark::Title).Prop("Address", &TDemoBookmark::Address);
})
VCL_CLASS_EX(TDemoBookmarks, TKxCustomPropertyListStore, &DefaultFactory<TDemoBookmarks>, {})
VCL_CLASS_EX(TDemoServer, TKxCustomPropertyStore, &DefaultFactory<TDemoServer>, {
  Published<TDemoServer>(Rec)
      .Prop("Host", &TDemoServer::Host)
      .Prop("Port", &TDemoServer::Port)
      .Prop("Compress", &TDemoServer::Compress);
})
VCL_CLASS_EX(TDemoSettings, TKxCustomPropertyStore, &DefaultFactory<TDemoSettings>, {
  Published<TDemoSettings>(Rec)
      .Prop("UserName", &TDemoSettings::UserName)
      .Prop("Server", &TDemoSettings::GetServer, &TDemoSettings::SetServer)
      .Prop("Bookmarks", &TDemoSettings::GetBookmarks, &TDemoSettings::SetBookmarks);
})

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TDemoSettings Settings(nullptr);
  Settings.GetBookmarks()->Add("Manual", "https://example.org/manual");
  Settings.GetBookmarks()->Add("Tracker", "https://example.org/issues");

  // The hook has to be set before EditPropertyStore, which returns only after the dialog has
  // closed. It plays the user's part while the dialog is open: selecting, changing a value and
  // pressing OK.
  Application->SetModalHook([&](TCustomForm* F) {
    auto* Dialog = dynamic_cast<TKxPropertyStoreEditorForm*>(F);
    TKxPropertyStoreEditorControl* Editor = Dialog->GetEditorControl();
    // The object to select must come from the editor's own store, not from Settings, since the
    // dialog works on a copy. Without a store, nullptr is passed.
    Editor->GotoEditObject(Editor->GetPropertyStore() ? static_cast<TDemoSettings*>(Editor->GetPropertyStore())
                                                              ->GetBookmarks()
                                                        : nullptr);
    // Lets the pending messages of the new selection be handled before the dialog is rendered; the
    // same is done for the second picture.
    Application->ProcessMessages();
    RenderControl(Dialog)->SaveToFile(Folder + "storeeditordemo.png");
    auto* Copy = static_cast<TDemoSettings*>(Editor->GetPropertyStore());
    Editor->GotoEditObject(Copy->GetServer());
    Application->ProcessMessages();
    RenderControl(Dialog)->SaveToFile(Folder + "storeeditordemo-server.png");
    // What the user changed in the dialog reaches the store on OK.
    Copy->GetServer()->Host = "db2.example.org";
    // Ends the dialog with OK, which makes the edit count; the host set above then shows in the
    // printed line as db2.example.org, with the port still 3050 and 2 bookmarks.
    Dialog->SetModalResult(mrOk);
  });
  bool Ok = EditPropertyStore(&Settings);
  // Cleared because the lambda refers to main's local Folder and must not be called once main has
  // returned.
  Application->SetModalHook(nullptr);
  std::printf("OK: %s, server %s:%d, %d bookmarks\n", Ok ? "yes" : "no", Settings.GetServer()->Host.c_str(),
              Settings.GetServer()->Port, Settings.GetBookmarks()->GetCount());
  return 0;
}
