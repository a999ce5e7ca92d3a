unit VarNested;
type
  TPoint2 = record
    X, Y: Integer;
  end;
type
  TBody = record
    P: TPoint2;
    Hits: Integer;
  end;
var
  B: array [0..31] of TBody;
procedure Shift(var c: Integer; d: Integer);
begin
  c := (c + d + 1000) mod 1000;
end;
procedure Count(var n: Integer);
begin
  n := n + 1;
end;
function main: Integer;
var i, j, check: Integer;
begin
  for i := 0 to 31 do begin
    B[i].P.X := i * 5;
    B[i].P.Y := i * 11 mod 97;
    B[i].Hits := 0;
  end;
  for i := 1 to 10000 do begin
    j := (i * 7) and 31;
    Shift(B[j].P.X, i mod 13 - 6);
    Shift(B[j].P.Y, B[j].P.X mod 7 - 3);
    if B[j].P.X < B[j].P.Y then Count(B[j].Hits);
  end;
  check := 0;
  for i := 0 to 31 do
    check := (check * 31 + B[i].P.X * 7 + B[i].P.Y + B[i].Hits) mod 1000003;
  Result := check;
end;
end.
