unit Probe;

interface

uses
  SysUtils, Classes, Forms, StdCtrls;

type
  TPair = record
    A, B: Integer;
  end;

type
  TProbeForm = class(TForm)
    Edit1: TEdit;
    Button1: TButton;
    procedure Button1Click(Sender: TObject);
  private
    FCount: Integer;
    FLog: string;
    FArr: array[1..5] of Integer;
    FRec: TPair;
    FDyn: array of string;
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
    function Describe(X: Variant): string;
    function LoopMake: string;
    function MemberMake: string;
    procedure EditChanged(Sender: TObject);
    function ChangeMakes: string;
    function Nested: string;
    function StructFields: string;
    function StructRead: string;
    function InnerForm: string;
    function FreeSelf: string;
    function ComponentReads(N: Integer): string;
    function DropEdit: Integer;
    function DropButton: Integer;
    function ComponentGoes: string;
    function ComponentComes: string;
    function QualifiedNames: string;
    function MemberStatements(N: Integer): string;
    function MissingArgument: string;
    function ShadowMember: string;
    function UnknownMember: string;
    function Reload: string;
    function ComponentWrites(N: Integer): string;
    function DropEditText: string;
    function TargetFreed: string;
    function Chains(N: Integer): string;
    function Bump(N: Integer): Integer;
    function FieldsBesideCalls: string;
    function FieldBecomesComponent: string;
    function HookedLater: string;
    function ShadowBesideCalls: string;
    function SelfUnderShadow: string;
    function HookChanges: string;
    function ComesMidLoopPlain: string;
    function SelfFromPlain: string;
    function LocalsNamedLikeProperties: string;
    function AssignComponent: string;
    function AssignSelf: string;
  end;

var
  Total: Integer;
  Tag: Integer;

function Outside(N: Integer): string;
function PlainSelf: string;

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

function TProbeForm.Describe(X: Variant): string;
begin
  try
    Result := X.Name;
  except
    Result := VarToStr(X);
  end;
end;

function TProbeForm.LoopMake: string;
var
  I, Box5: Integer;
  X: Variant;
begin
  Result := '';
  for I := 1 to 5 do
  begin
    Box5 := I;
    if I = 2 then AddBox('Box5');
    if I = 4 then Self.FindComponent('Box5').Free;
    X := Box5;
    Result := Result + Describe(X) + ',';
  end;
end;

function TProbeForm.MemberMake: string;
var
  I, Box7: Integer;
  B: TButton;
  X: Variant;
begin
  Result := '';
  Box7 := 5;
  for I := 1 to 4 do
  begin
    if I = 2 then
    begin
      B := TButton.Create(Self);
      B.Name := 'Box7';
    end;
    if I = 3 then B.Name := 'Box8';
    X := Box7;
    Result := Result + Describe(X) + ',';
  end;
end;

procedure TProbeForm.EditChanged(Sender: TObject);
begin
  AddBox('Box10');
end;

function TProbeForm.ChangeMakes: string;
var
  Box10: Integer;
  X, Y: Variant;
begin
  Box10 := 3;
  X := Box10;
  Edit1.OnChange := EditChanged;
  Edit1.Text := 'changed';
  Y := Box10;
  Result := Describe(X) + Describe(Y);
end;

function TProbeForm.Nested: string;
var
  Inner, Pan: Integer;
  P, B: TButton;
  X, Y, Z: Variant;
begin
  Inner := 1;
  Pan := 2;
  P := TButton.Create(Self);
  P.Name := 'Pan';
  B := TButton.Create(P);
  B.Name := 'Inner';
  X := Inner;
  Y := Pan;
  Result := Describe(X) + Describe(Y);
  P.Free;
  Z := Pan;
  Result := Result + Describe(Z);
end;

function TProbeForm.StructFields: string;
var
  I: Integer;
begin
  for I := 1 to 5 do
    FArr[I] := I * I;
  FRec.A := FArr[2] + FArr[3];
  FRec.B := FRec.A * 2;
  SetLength(FDyn, 3);
  for I := 0 to 2 do
    FDyn[I] := IntToStr(FArr[I + 1]);
  Result := IntToStr(FRec.A) + ' ' + IntToStr(FRec.B) + ' ' + FDyn[0] + FDyn[2];
end;

function TProbeForm.StructRead: string;
begin
  Result := IntToStr(FArr[2]) + ' ' + IntToStr(FRec.A) + ' ' + IntToStr(Length(FDyn)) + ';';
end;

function TProbeForm.InnerForm: string;
var
  F, X: Variant;
  Extra: Integer;
begin
  Extra := 4;
  F := TProbeForm.Create(Self);
  F.AddBox('Extra');
  X := Extra;
  Result := Describe(X) + F.ReadExtra;
  F.Free;
  X := Extra;
  Result := Result + Describe(X);
end;

function TProbeForm.FreeSelf: string;
var
  I: Integer;
begin
  FCount := 0;
  Self.Free;
  for I := 1 to 3 do
    FCount := FCount + I;
  Result := IntToStr(FCount) + Edit1.Name;
end;

{ Members of components and of Self read in expressions. }
function TProbeForm.ComponentReads(N: Integer): string;
var
  I, K: Integer;
  S: string;
begin
  K := 0;
  S := '';
  for I := 1 to N do
  begin
    K := K + Edit1.Tag + Button1.Left * 2;
    S := S + Edit1.Text + IntToStr(Self.Tag);
    if Length(Button1.Caption) > 0 then
      K := K + Self.Loop(I);
  end;
  Result := IntToStr(K) + S + Self.Caption;
end;

function TProbeForm.DropEdit: Integer;
begin
  Edit1.Free;
  Result := 0;
end;

function TProbeForm.DropButton: Integer;
begin
  Button1.Free;
  Result := 0;
end;

{ A component freed in the middle of the statement reading it. }
function TProbeForm.ComponentGoes: string;
begin
  Result := Edit1.Text;
  Result := Result + Edit1.Text + IntToStr(DropEdit) + Edit1.Text;
end;

{ A component made in the middle of a loop reading its members. }
function TProbeForm.ComponentComes: string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to 3 do
  begin
    if I = 2 then AddBox('Box11');
    try
      Result := Result + Box11.Name + ',';
    except
      Result := Result + 'none,';
    end;
  end;
end;

{ Names before a dot that are no components: units and script classes. }
function TProbeForm.QualifiedNames: string;
begin
  Result := SysUtils.IntToStr(7) + Probe.Outside(1);
end;

{ Members of components and of Self called as statements. }
function TProbeForm.MemberStatements(N: Integer): string;
var
  I: Integer;
begin
  for I := 1 to N do
  begin
    Edit1.Clear;
    Self.Loop(I);
  end;
  Result := Edit1.Text + '.' + IntToStr(Self.ComponentCount);
end;

function TProbeForm.MissingArgument: string;
begin
  Edit1.Clear;
  Self.AddBox;
  Result := 'never';
end;

{ A local holding an object, named like a component: the component's member. }
function TProbeForm.ShadowMember: string;
var
  Edit1: TButton;
begin
  Edit1 := Button1;
  Result := Edit1.Name + Edit1.Text;
end;

function TProbeForm.UnknownMember: string;
begin
  Result := 'a';
  Result := Result + Edit1.NoSuchThing;
end;

{ The form loaded again while its method runs: fresh script fields. }
function TProbeForm.Reload: string;
var
  I: Integer;
begin
  FCount := 5;
  for I := 1 to 2 do
  begin
    Self.Create(nil);
    FCount := FCount + 1;
  end;
  Result := IntToStr(FCount);
end;

{ Members of components and of Self written. }
function TProbeForm.ComponentWrites(N: Integer): string;
var
  I: Integer;
  S: string;
begin
  S := '';
  for I := 1 to N do
  begin
    S := S + 'w';
    Edit1.Text := S;
    Edit1.Tag := I * 2;
    Self.Tag := I;
    Self.FCount := I + 1;
    Button1.Caption := IntToStr(I) + S;
  end;
  Result := Edit1.Text + IntToStr(Edit1.Tag) + IntToStr(Self.Tag) + Button1.Caption;
end;

function TProbeForm.DropEditText: string;
begin
  Edit1.Free;
  Result := 'x';
end;

{ The component written is freed by the right side. }
function TProbeForm.TargetFreed: string;
begin
  Edit1.Text := DropEditText;
  Result := 'never';
end;

{ Members of members of components and of the form, read, called and
  compared in a loop; the last pass frees the component under the chain. }
function TProbeForm.Chains(N: Integer): string;
var
  I, K: Integer;
begin
  K := 0;
  for I := 1 to N do
  begin
    K := K + Edit1.Font.Size;
    if Self.Font.Size > 0 then
      K := K + 1;
    Result := Result + Edit1.Font.Name + IntToStr(Button1.Owner.ComponentCount);
    Edit1.Font.Size := I + 8;
    if I = N then
      DropEdit;
  end;
  Result := Result + IntToStr(K) + IntToStr(Edit1.Font.Size);
end;

{ Adds ten to FCount: the field changes under the statement calling it. }
function TProbeForm.Bump(N: Integer): Integer;
begin
  FCount := FCount + 10;
  Result := N;
end;

{ Script fields beside calls, read in the order the statement names them. }
function TProbeForm.FieldsBesideCalls: string;
var
  X: Variant;
begin
  FCount := 1;
  FLog := IntToStr(FCount);
  Result := IntToStr(FCount) + IntToStr(Bump(FCount)) + IntToStr(FCount);
  FCount := Bump(FCount) + FCount + 1;
  Edit1.Text := IntToStr(FCount) + '/' + IntToStr(Bump(2)) + '/' + IntToStr(FCount);
  FLog := FLog + IntToStr(Length(FLog)) + Edit1.Text;
  X := Self;
  Result := Result + ' ' + IntToStr(FCount) + ' ' + Edit1.Text + ' ' + X.Name + Probe.Outside(3);
end;

{ A call makes a component under a field's name: the names after it read
  the component, assignments still reach the field. }
function TProbeForm.FieldBecomesComponent: string;
begin
  FLog := 'text';
  Result := Describe(FLog) + IntToStr(AddBox('FLog')) + Describe(FLog);
  FLog := 'field';
  Result := Result + Describe(FLog);
end;

{ The statement hook is switched on by the edit's change event. }
function TProbeForm.HookedLater: string;
var
  I: Integer;
begin
  FCount := 0;
  for I := 1 to 3 do
    FCount := FCount + Bump(I) + FCount;
  Edit1.Text := IntToStr(FCount);
  for I := 1 to 3 do
    FCount := Bump(FCount) + I;
  Result := IntToStr(FCount) + Edit1.Text;
end;

{ Locals under components' names beside calls that make and free those
  components: each name read as what it means where it stands. }
function TProbeForm.ShadowBesideCalls: string;
var
  Box12, Button1: Integer;
begin
  Box12 := 5;
  Button1 := 6;
  Result := IntToStr(Box12 + AddBox('Box12'));
  Result := Result + Describe(Box12) + Describe(Button1) + IntToStr(DropButton) + Describe(Button1);
  Box12 := 7;
  Result := Result + Describe(Self) + Describe(Box12) + IntToStr(Button1);
end;

{ Self read into a local named like a component, and the local read back. }
function TProbeForm.SelfUnderShadow: string;
var
  Edit1, X: Variant;
begin
  Edit1 := Self;
  X := Edit1;
  Result := X.Name;
  X := Self;
  Edit1 := X;
  Result := Result + X.Name;
  X := Edit1;
  Result := Result + Describe(X);
end;

{ The statement hook frees or renames Button1 between these statements. }
function TProbeForm.HookChanges: string;
var
  Button1, X: Variant;
  I: Integer;
begin
  Button1 := 7;
  Result := '';
  for I := 1 to 5 do begin
    X := Button1;
    Result := Result + Describe(X) + ',';
    Button1 := I;
  end;
end;

{ A component made under a local's name mid-loop; the reading statements
  have no calls. }
function TProbeForm.ComesMidLoopPlain: string;
var
  Box13, X: Variant;
  I: Integer;
begin
  Result := '';
  for I := 1 to 3 do begin
    Box13 := I * 10;
    X := Box13;
    Result := Result + Describe(X) + ',';
    if I = 2 then AddBox('Box13');
  end;
end;

function TProbeForm.SelfFromPlain: string;
begin
  Result := PlainSelf;
end;

{ Self in a plain routine: the form's when reached from a method. }
function PlainSelf: string;
var
  X: Variant;
begin
  X := Self;
  Result := X.Name;
end;

{ Locals named like the form's properties, written and read. }
function TProbeForm.LocalsNamedLikeProperties: string;
var
  Tag: Integer;
  Caption, Name: string;
  X: Variant;
begin
  Tag := 5;
  Caption := 'cap';
  Name := 'Renamed';
  X := Tag;
  Result := IntToStr(Tag) + ' ' + IntToStr(Self.Tag) + ' ' + Caption + ' ' + Self.Caption + ' ' + Name;
  Result := Result + ' ' + Self.Name + ' ' + VarToStr(X);
  Tag := Tag + 1;
  X := Name;
  Result := Result + ' ' + IntToStr(Tag) + VarToStr(X);
end;

{ Assignments to a component's name and to Self, no local under them. }
function TProbeForm.AssignComponent: string;
begin
  Result := 'a';
  Edit1 := 5;
  Result := Result + 'b';
end;

function TProbeForm.AssignSelf: string;
var
  X: Variant;
begin
  X := Self;
  Self := X;
  Result := X.Name;
end;

end.
