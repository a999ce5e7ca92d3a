unit NestedRec;
type
  TPoint2 = record
    X, Y: Integer;
  end;
type
  TBody = record
    P: TPoint2;
    V: TPoint2;
  end;
var
  B: array [0..99] of TBody;
function main: Integer;
var i, step, check: Integer;
begin
  for i := 0 to 99 do begin
    B[i].P.X := i;
    B[i].P.Y := i * 3 mod 101;
    B[i].V.X := i mod 7 - 3;
    B[i].V.Y := i mod 5 - 2;
  end;
  for step := 1 to 200 do
    for i := 0 to 99 do begin
      B[i].P.X := B[i].P.X + B[i].V.X;
      B[i].P.Y := B[i].P.Y + B[i].V.Y;
      if (B[i].P.X < 0) or (B[i].P.X > 1000) then B[i].V.X := -B[i].V.X;
      if (B[i].P.Y < 0) or (B[i].P.Y > 1000) then B[i].V.Y := -B[i].V.Y;
    end;
  check := 0;
  for i := 0 to 99 do
    check := (check * 31 + (B[i].P.X + 10) * 7 + B[i].P.Y + 10) mod 1000003;
  Result := check;
end;
end.
