object ProbeForm: TProbeForm
  Left = 10
  Top = 10
  Width = 200
  Height = 100
  Caption = 'Probe'
  PixelsPerInch = 96
  TextHeight = 13
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 100
    Height = 21
    TabOrder = 0
    Text = 'e1'
  end
  object Button1: TButton
    Left = 8
    Top = 40
    Width = 75
    Height = 25
    Caption = 'b1'
    TabOrder = 1
    OnClick = Button1Click
  end
end
