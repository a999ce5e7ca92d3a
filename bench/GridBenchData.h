// What the grid benchmarks paint: a borderless form the size of the screen,
// and a memory dataset of text and number columns.
#pragma once

#include <memory>
#include <vector>

#include "KxMemoryDataset.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace gridbench {

using namespace vcl;

// The dataset's columns: ID, Text1 to Text5, Num1 to Num6.
constexpr Integer DataColumns = 12;

// A borderless form at the top left, Width by Height.
inline TForm* BorderlessForm(Integer Width, Integer Height) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, Width, Height);
  return Form;
}

// Records records ("row R text I" texts, numbers from R), on the first.
inline std::unique_ptr<kx::TKxMemoryData> GridData(Integer Records) {
  auto T = std::make_unique<kx::TKxMemoryData>(nullptr);
  T->FieldDefs()->Add("ID", ftInteger);
  for (Integer I = 1; I <= 5; ++I) T->FieldDefs()->Add("Text" + IntToStr(I), ftString, 20);
  for (Integer I = 1; I <= 6; ++I) T->FieldDefs()->Add("Num" + IntToStr(I), ftFloat);
  T->Open();
  TDisableControls Off(T.get());
  std::vector<TField*> F;
  for (Integer I = 0; I < DataColumns; ++I) F.push_back(T->Fields()->GetField(I));
  for (Integer R = 0; R < Records; ++R) {
    T->Append();
    F[0]->SetAsInteger(R + 1);
    for (Integer I = 1; I <= 5; ++I) F[size_t(I)]->SetAsString("row " + IntToStr(R) + " text " + IntToStr(I));
    for (Integer I = 6; I < DataColumns; ++I) F[size_t(I)]->SetAsFloat(R * 1.25 + I);
    T->Post();
  }
  T->First();
  return T;
}

}  // namespace gridbench
