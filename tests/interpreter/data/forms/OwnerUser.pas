unit OwnerUser;

uses Calc;

{ A form created with another form as its owner goes with that owner. }
function main: Integer;
var
  A, B: TCalcForm;
begin
  A := TCalcForm.Create(nil);
  B := TCalcForm.Create(A);
  B.Button1Click(nil);
  Result := A.ComponentCount * 10 + B.FCount;
  A.Free;
end;

end.
