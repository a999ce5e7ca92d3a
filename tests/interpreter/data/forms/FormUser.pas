unit FormUser;

uses Calc;

{ Creates the form of another unit, runs one of its methods and reads a
  field of the instance. }
function main: Integer;
var
  F: TCalcForm;
begin
  F := TCalcForm.Create(nil);
  F.Button1Click(nil);
  F.Button1Click(nil);
  Result := F.FCount * 100 + F.FTotal;
  F.Free;
end;

end.
