// What the wizard family's tests share: a shown form with a wizard and its
// pages, and a form read back from its form file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Classes.h"
#include "FormSupport.h"
#include "KxWizard.h"
#include "vcl/Forms.h"

namespace wizardtest {

using namespace vcl;
using namespace kx;

// A wizard on Form, the form Width by 380 at the top left.
inline TKxWizard* NewWizardOn(TForm* Form, Integer Width = 520) {
  Form->SetBounds(0, 0, Width, 380);
  auto* W = new TKxWizard(Form);
  W->SetParent(Form);
  return W;
}

// Form written to its form file and read into a new form, through the
// file's text when AsText.
inline std::unique_ptr<TForm> ReadBackForm(TForm* Form, bool AsText) {
  vcl::TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Form);
  Bin.SetPosition(0);
  vcl::TStream* From = &Bin;
  if (AsText) {
    ObjectBinaryToText(&Bin, &Text);
    Text.SetPosition(0);
    ObjectTextToBinary(&Text, &Again);
    Again.SetPosition(0);
    From = &Again;
  }
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  From->ReadComponent(Copy.get());
  return Copy;
}

// A shown form with a wizard, the pages AddPages gives it, on the page
// Shown selects (the first by default); the input state is reset around
// each test.
class WizardFormTest : public ::testing::Test {
 protected:
  explicit WizardFormTest(Integer FormWidth = 520) : FFormWidth(FormWidth) {}

  void SetUp() override {
    ResetInputState();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Wizard = NewWizardOn(Form.get(), FFormWidth);
    AddPages();
    Form->Show();
    Shown();
    testsupport::Pump();
  }
  void TearDown() override {
    Form.reset();
    ResetInputState();
  }
  virtual void AddPages() = 0;
  virtual void Shown() { Wizard->SetActivePage(Pages[0]); }

  // An interior page on the wizard, kept in Pages: its name (when given),
  // caption and title (when given) are set before it joins the wizard.
  TKxWizardInteriorPage* AddPage(const char* Name, const String& Caption, const String& Title = String()) {
    auto* P = new TKxWizardInteriorPage(Form.get());
    if (Name) P->SetName(Name);
    P->SetCaption(Caption);
    if (!Title.empty()) P->SetTitle(Title);
    P->SetWizard(Wizard);
    Pages.push_back(P);
    return P;
  }

  std::unique_ptr<TForm> Form;
  TKxWizard* Wizard = nullptr;
  std::vector<TKxWizardCustomPage*> Pages;

 private:
  Integer FFormWidth;
};

}  // namespace wizardtest
