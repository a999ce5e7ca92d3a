// An event handler may free the object that holds the event (a button's
// click freeing its form, a lambda deleting its owner): the handler itself
// lives until it returns, so what it captured can still be used.
#include <gtest/gtest.h>

#include <string>

#include "ControlsTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

struct TEhlOwner {
  TNotifyEvent OnGo;
};

TEST(EventHandlerLifetime, AHandlerFreeingItsEventsOwnerKeepsItsCaptures) {
  auto* Owner = new TEhlOwner;
  std::string Seen;
  const std::string Word = "captured by value, longer than a short string";
  Owner->OnGo = TNotifyEvent([&Seen, &Owner, Word](TObject*) {
    delete Owner;
    Owner = nullptr;
    Seen = Word;
  });
  Owner->OnGo(nullptr);
  EXPECT_EQ(Owner, nullptr);
  EXPECT_EQ(Seen, "captured by value, longer than a short string");
}

TEST(EventHandlerLifetime, AClickFreeingTheButtonsFormKeepsTheHandlersCaptures) {
  TForm* Form = CreateNewForm<TForm>(nullptr);
  auto* Button = new TButton(Form);
  Button->SetParent(Form);
  std::string Seen;
  const std::string Word = "the form went, the handler's own text stays";
  Button->OnClick = TNotifyEvent([&Seen, &Form, Word](TObject*) {
    delete Form;
    Form = nullptr;
    Seen = Word;
  });
  Button->OnClick(Button);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Seen, "the form went, the handler's own text stays");
}

}  // namespace
