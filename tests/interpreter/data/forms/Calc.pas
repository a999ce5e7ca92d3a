unit Calc;

interface

uses
  Windows, SysUtils, Classes, Graphics, Controls, Forms, StdCtrls;

type
  TCalcForm = class(TForm)
    Edit1: TEdit;
    Button1: TButton;
    Button2: TButton;
    Label1: TLabel;
    procedure FormCreate(Sender: TObject);
    procedure Button1Click(Sender: TObject);
  private
    FCount: Integer;
    FTotal: Integer;
    FLog: string;
  public
    function Shadow: string;
    procedure Rebind;
    procedure OtherClick(Sender: TObject);
  end;

var
  CalcForm: TCalcForm;

implementation

{$R *.dfm}

uses Helper;

procedure TCalcForm.FormCreate(Sender: TObject);
begin
  FLog := 'created';
  FTotal := Twice(21);
  Label1.Caption := 'Ready';
end;

procedure TCalcForm.Button1Click(Sender: TObject);
begin
  FCount := FCount + 1;
  Edit1.Text := Edit1.Text + '!';
  Self.Caption := 'Clicked';
end;

{ A local named like a component: reading it gives the component, while
  assigning to it assigns the local. }
function TCalcForm.Shadow: string;
var
  Edit1: Integer;
begin
  Edit1 := 7;
  Result := Edit1.Text;
end;

procedure TCalcForm.Rebind;
begin
  Button2.OnClick := OtherClick;
end;

procedure TCalcForm.OtherClick(Sender: TObject);
begin
  FLog := 'other ' + Edit1.Text;
end;

end.
