unit VarElems;
type
  TCell = record
    X, Y: Integer;
  end;
var
  Counts: array [0..15] of Integer;
  Cells: array [0..31] of TCell;
procedure Bump(var n: Integer; k: Integer);
begin
  n := (n + k * 3 + 1) mod 10007;
end;
function main: Integer;
var a, i, check: Integer;
begin
  for i := 0 to 15 do Counts[i] := 0;
  for i := 0 to 31 do begin
    Cells[i].X := i;
    Cells[i].Y := 0;
  end;
  a := 0;
  for i := 1 to 20000 do begin
    Bump(Counts[(a * 7 + i) and 15], i mod 5);
    Bump(Cells[i and 31].Y, Counts[i and 15] mod 3);
    a := (a + Cells[i and 31].Y) mod 1009;
  end;
  check := a;
  for i := 0 to 15 do check := (check * 31 + Counts[i]) mod 1000003;
  for i := 0 to 31 do check := (check * 31 + Cells[i].Y) mod 1000003;
  Result := check;
end;
end.
