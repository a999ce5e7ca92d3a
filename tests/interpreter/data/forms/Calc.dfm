object CalcForm: TCalcForm
  Left = 10
  Top = 10
  Width = 300
  Height = 200
  Caption = 'Calculator'
  Visible = True
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 60
    Height = 13
    Caption = 'Label1'
  end
  object Edit1: TEdit
    Left = 8
    Top = 30
    Width = 121
    Height = 21
    TabOrder = 0
    Text = '21'
  end
  object Button1: TButton
    Left = 8
    Top = 60
    Width = 75
    Height = 25
    Caption = 'Go'
    ModalResult = 1
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 90
    Top = 60
    Width = 75
    Height = 25
    Caption = 'Other'
    TabOrder = 2
  end
end
