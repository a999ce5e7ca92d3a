uses U1;
type TRec = record A: Integer; B: string; end;
var I, S: Integer; R: TRec; L: array[0..3] of Integer;
function Sq(X: Integer): Integer; begin Result := X * X; end;
begin
  S := 0;
  for I := 1 to 10 do begin if I mod 2 = 0 then S := S + Sq(I) else continue; end;
  while S > 100 do S := S div 2;
  repeat Inc(S) until S > 5;
  case S of 1: S := 2; 3..9: S := 4 else S := 0 end;
  try R.A := Twice(S); except on E: Exception do S := -1; end;
  L[1] := ord('a') + length('xyz');
end
//unit
unit U1;
interface
function Twice(X: Integer): Integer;
implementation
function Twice(X: Integer): Integer; begin Result := 2 * X; end;
initialization
finalization
end.
