unit Probe;

interface

uses
  SysUtils, Classes, Forms, StdCtrls;

type
  TProbeForm = class(TForm)
    Edit1: TEdit;
    Button1: TButton;
    procedure Button1Click(Sender: TObject);
  private
    FCount: Integer;
    FLog: string;
  public
    function Loop(N: Integer): Integer;
    function Calls: Integer;
    function ReadShadow: string;
    function SelfAndFields: string;
    function MakeLater: string;
    function MakeInCall: string;
    function AddBox(const AName: string): Integer;
    function RenameMid: string;
    function FreeMid: string;
    function ReadExtra: string;
    function PlainRoutine: string;
    function Handled: string;
    function FieldLoop(N: Integer): string;
    function FieldShadow: string;
    function UnitState: string;
    function UpperCase(const S: string): string;
    function OwnUpper: string;
    function UnitTag: string;
  end;

var
  Total: Integer;
  Tag: Integer;

function Outside(N: Integer): string;

implementation

{ Reached from a form method, a plain routine sees the form's names too. }
function Outside(N: Integer): string;
var
  Edit1: Integer;
  X: Variant;
begin
  Edit1 := N;
  X := Edit1;
  Result := X.Name;
end;

procedure TProbeForm.Button1Click(Sender: TObject);
var
  I: Integer;
begin
  FCount := FCount + 1;
  I := 10 div (FCount - FCount);
  FLog := 'never';
end;

function TProbeForm.Loop(N: Integer): Integer;
var
  I, S: Integer;
begin
  S := 0;
  for I := 1 to N do
    if I mod 3 = 0 then
      S := S + I
    else
      S := S - 1;
  Result := S;
end;

function TProbeForm.Calls: Integer;
var
  K: Integer;
begin
  K := Loop(9) + Loop(3);
  K := K + StrToInt('5');
  Result := K;
end;

function TProbeForm.ReadShadow: string;
var
  Edit1, K: Integer;
  X: Variant;
begin
  Edit1 := 7;
  K := 0;
  while K < 3 do
    K := K + 1;
  X := Edit1;
  Result := X.Name + IntToStr(K);
end;

function TProbeForm.SelfAndFields: string;
var
  I: Integer;
  X: Variant;
begin
  for I := 1 to 4 do
    FCount := FCount + I;
  X := Self;
  FLog := X.Name;
  Result := FLog + IntToStr(FCount) + IntToStr(Length(FLog));
end;

function TProbeForm.MakeLater: string;
var
  Box, N: Integer;
  B: TButton;
  X: Variant;
begin
  Box := 5;
  N := Box + 1;
  B := TButton.Create(Self);
  B.Name := 'Box';
  X := Box;
  Box := 9;
  Result := IntToStr(N) + X.Name;
  B.Name := 'Gone';
  N := Box * 2;
  Result := Result + IntToStr(N);
end;

function TProbeForm.AddBox(const AName: string): Integer;
var
  B: TButton;
begin
  B := TButton.Create(Self);
  B.Name := AName;
  Result := 1;
end;

function TProbeForm.MakeInCall: string;
var
  Box2, N: Integer;
begin
  Box2 := 5;
  N := AddBox('Box2') + Box2;
  Result := IntToStr(N);
end;

function TProbeForm.RenameMid: string;
var
  Edit1: Integer;
  X, Y: Variant;
begin
  Edit1 := 3;
  X := Edit1;
  Self.Edit1.Name := 'Renamed';
  Y := Edit1;
  Result := X.Name + IntToStr(Y);
end;

function TProbeForm.FreeMid: string;
var
  Button1: Integer;
  X: Variant;
begin
  Button1 := 4;
  X := Button1;
  Result := X.Name;
  X.Free;
  X := Button1;
  Result := Result + IntToStr(X);
end;

function TProbeForm.ReadExtra: string;
var
  Extra: Integer;
  X: Variant;
begin
  Extra := 8;
  X := Extra;
  try
    Result := X.Name;
  except
    Result := VarToStr(X);
  end;
end;

function TProbeForm.PlainRoutine: string;
begin
  Result := Outside(2);
end;

function TProbeForm.Handled: string;
var
  I, Z: Integer;
begin
  Z := 0;
  FLog := '';
  for I := 1 to 3 do
    try
      Z := Z + 10 div (I - 2);
    except
      on E: Exception do
        FLog := FLog + E.Message;
    end;
  Result := IntToStr(Z) + FLog;
end;

function TProbeForm.FieldLoop(N: Integer): string;
var
  I, C, L: Integer;
  S: string;
begin
  FCount := 0;
  FLog := '';
  for I := 1 to N do
  begin
    FCount := FCount + I;
    if I mod 2 = 0 then
      FLog := FLog + 'x';
  end;
  L := Length(FLog);
  C := FCount;
  S := FLog;
  Result := IntToStr(C) + S + IntToStr(L);
end;

{ A component named like a field: read as the component, assigned as the field. }
function TProbeForm.FieldShadow: string;
var
  X: Variant;
begin
  FLog := 'before';
  FCount := AddBox('FLog') + FCount;
  X := FLog;
  FLog := 'after';
  Result := X.Name;
end;

{ A local named like a field hides it; a unit-level variable is reached
  after the form's own names. }
function TProbeForm.UnitState: string;
var
  FCount, I, N: Integer;
begin
  FCount := 3;
  Total := 0;
  for I := 1 to 4 do
    Total := Total + FCount;
  N := Total;
  Result := IntToStr(N);
end;

{ A method named like a host routine answers the plain name first. }
function TProbeForm.UpperCase(const S: string): string;
begin
  Result := 'form ' + S;
end;

function TProbeForm.OwnUpper: string;
var
  S: string;
begin
  S := UpperCase('abc');
  Result := S + IntToStr(Length(S));
end;

{ A unit-level variable named like a property of the form: the form's. }
function TProbeForm.UnitTag: string;
var
  I: Integer;
begin
  for I := 1 to 3 do
    Tag := Tag + I;
  Result := IntToStr(Tag) + ' ' + IntToStr(Self.Tag);
end;

end.
