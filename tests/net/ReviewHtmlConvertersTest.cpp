// The HTML converters and the version check's settings, the way an
// application uses them: the string-list page after the application hooks
// its own list, and passwords kept out of stored settings and form files.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxAppIniStorage.h"
#include "KxFormToHtml.h"
#include "KxRichEdit.h"
#include "KxProgramVersionCheck.h"
#include "KxRichEditToHtml.h"
#include "KxStringListToHtml.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// Three changes reach the list here: two Add calls and one grouped Clear. The page is read after
// each, so it has to be current every time, not only after the first change.
TEST(ReviewStringListPage, ThePageFollowsTheListAlsoWhenTheApplicationWatchesIt) {
  TKxStringListToHtml C(nullptr);
  Integer Seen = 0;
  // OnChange belongs to TStringList, not to the TStrings type GetStrings returns, hence the cast.
  // The property holds one handler, so the application's handler takes the place of any earlier
  // one; the page must not depend on owning that slot.
  static_cast<TStringList*>(C.GetStrings())->SetOnChange(TNotifyEvent([&](TObject*) { ++Seen; }));
  C.GetStrings()->Add("one");
  EXPECT_NE(C.GetHTML()->Text().find("one<BR>"), String::npos);
  C.GetStrings()->Add("two <b>");
  EXPECT_NE(C.GetHTML()->Text().find("two &lt;b&gt;<BR>"), String::npos) << C.GetHTML()->Text();
  // Changes between BeginUpdate and EndUpdate are announced once, at EndUpdate. That makes the
  // expected count 3: one for each Add and one for the whole block.
  C.GetStrings()->BeginUpdate();
  C.GetStrings()->Clear();
  C.GetStrings()->EndUpdate();
  EXPECT_EQ(C.GetHTML()->Text().find("one"), String::npos) << C.GetHTML()->Text();
  EXPECT_EQ(Seen, 3) << "the application's handler still runs";
}

// A font name is application text too: inside a style attribute it may not
// add style properties of its own.
TEST(ReviewConverterEscaping, AFontNameCannotAddStyleProperties) {
  // In a style attribute the first semicolon would end the font declaration and let the color and
  // background parts count as properties; the brace would close a rule in a style sheet.
  const String Evil = "Arial;color:red;background:url(http://x/)}";
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The form owns the label and the rich edit created below, so neither is deleted here; both go
  // when F does.
  auto* L = new TLabel(F.get());
  L->SetParent(F.get());
  L->SetCaption("text");
  L->GetFont()->SetName(Evil);
  TStringList Form;
  TKxFormToHtml(nullptr).FormToHtmlStrings(F.get(), &Form);
  auto* E = new TKxRichEdit(F.get());
  E->SetParent(F.get());
  E->SetText("ab");
  // SelAttributes acts on the current selection, so the text must be selected first for the name
  // to apply to "ab".
  E->SelectAll();
  E->SelAttributes()->SetName(Evil);
  TStringList Rich;
  TKxRichEditToHtml(nullptr).ConvertToHtmlStrings(E, &Rich);
  // Both converters must meet the same rules. The last check keeps the others from passing merely
  // because the font name was dropped altogether or the page came out empty.
  for (const String& Html : {Form.Text(), Rich.Text()}) {
    EXPECT_EQ(Html.find("color:red"), String::npos) << Html;
    EXPECT_EQ(Html.find("background"), String::npos) << Html;
    EXPECT_EQ(Html.find("}"), String::npos) << Html;
    EXPECT_NE(Html.find("Arial"), String::npos) << Html;
  }
}

// Settings emptied on purpose come back empty, not as the defaults the
// constructor gives.
TEST(ReviewConverterFormFiles, EmptiedTextsAndListsStayEmpty) {
  // Reading a form creates its components by class name, so both classes must be registered before
  // ReadForm runs.
  RegisterClasses({TKxStringListToHtml::StaticClass(), TKxRichEditToHtml::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* S = new TKxStringListToHtml(F.get());
  S->SetName("ReviewList");
  S->SetHTMLLineBreak("");
  S->SetHTMLTitle("");
  auto* R = new TKxRichEditToHtml(F.get());
  R->SetName("ReviewRich");
  R->GetHeader()->Clear();
  R->GetFooter()->Clear();
  String Text = formtext::TextOf(F.get());
  auto Back = formtext::ReadForm(Text);
  auto* S2 = dynamic_cast<TKxStringListToHtml*>(Back->FindComponent("ReviewList"));
  auto* R2 = dynamic_cast<TKxRichEditToHtml*>(Back->FindComponent("ReviewRich"));
  // Stops the test if either component did not come back, since the checks below dereference both
  // pointers.
  ASSERT_TRUE(S2 && R2) << Text;
  EXPECT_EQ(S2->GetHTMLLineBreak(), "") << Text;
  EXPECT_EQ(S2->GetHTMLTitle(), "") << Text;
  EXPECT_EQ(R2->GetHeader()->Count(), 0) << Text;
  EXPECT_EQ(R2->GetFooter()->Count(), 0) << Text;
  // Untouched components come back with their defaults.
  std::unique_ptr<TForm> G(CreateNewForm<TForm>(nullptr));
  (new TKxStringListToHtml(G.get()))->SetName("ReviewList");
  (new TKxRichEditToHtml(G.get()))->SetName("ReviewRich");
  // This is the counterpart of the first half: the defaults are "<BR>" and five header lines, so
  // the empty values above can only come from the form text.
  auto Again = formtext::ReadForm(formtext::TextOf(G.get()));
  EXPECT_EQ(dynamic_cast<TKxStringListToHtml*>(Again->FindComponent("ReviewList"))->GetHTMLLineBreak(), "<BR>");
  EXPECT_EQ(dynamic_cast<TKxRichEditToHtml*>(Again->FindComponent("ReviewRich"))->GetHeader()->Count(), 5);
}

TEST(ReviewLocationSecrets, NoPasswordInStoredSettingsOrFormFiles) {
  String Dir = nettest::ScratchDir() + "/review-secrets";
  ForceDirectories(Dir);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Check = new TKxProgramVersionCheck(F.get());
  Check->SetName("Check1");
  auto* Http = new TKxProgramVersionHTTPLocation(F.get());
  Http->SetName("Http1");
  auto* Ftp = new TKxProgramVersionFTPLocation(F.get());
  Ftp->SetName("Ftp1");
  auto* Db = new TKxProgramVersionDatabaseLocation(F.get());
  Db->SetName("Db1");
  Http->SetPassword("pw-http");
  Http->GetProxySettings()->SetPassword("pw-http-proxy");
  // The user name is no secret and serves as a marker: finding it in the file proves that the
  // proxy settings were written, so the missing passwords mean something.
  Http->GetProxySettings()->SetUserName("proxy-user");
  Ftp->SetPassword("pw-ftp");
  Ftp->GetProxySettings()->SetPassword("pw-ftp-proxy");
  Db->SetPassword("pw-db");
  Check->SetLocationHTTP(Http);
  Check->SetLocationFTP(Ftp);
  Check->SetLocationDatabase(Db);
  std::unique_ptr<TKxAppIniFileStorage> S(new TKxAppIniFileStorage(nullptr));
  S->SetDefaultSection("General");
  S->SetFileName(Dir + "/settings.ini");
  Check->SetAppStorage(S.get());
  Check->StoreProperties();
  // The file is read back directly from disk, so the storage has to write out its contents first.
  S->Flush();
  // S is declared after F and therefore destroyed before it, while Check lives as long as F. The
  // link is cut while both still exist.
  Check->SetAppStorage(nullptr);
  String Stored = nettest::ReadFile(Dir + "/settings.ini");
  EXPECT_NE(Stored.find("proxy-user"), String::npos) << "the settings are stored: " << Stored;
  String Text = formtext::TextOf(F.get());
  // Three search texts cover all five passwords, because "pw-http" is also the start of
  // "pw-http-proxy" and "pw-ftp" the start of "pw-ftp-proxy".
  for (const char* Pw : {"pw-http", "pw-ftp", "pw-db"}) {
    EXPECT_EQ(Stored.find(Pw), String::npos) << Pw << "\n" << Stored;
    EXPECT_EQ(Text.find(Pw), String::npos) << Pw << "\n" << Text;
  }
}

}  // namespace
