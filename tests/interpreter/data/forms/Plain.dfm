object PlainForm: TPlainForm
  Caption = 'Plain'
  Visible = True
  object Label1: TLabel
    Caption = 'Plain'
  end
end
