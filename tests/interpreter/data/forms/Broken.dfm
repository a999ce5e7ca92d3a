object BrokenForm: TBrokenForm
  Caption = 'Broken'
  OnCreate = FormCreate
end
