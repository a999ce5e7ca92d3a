unit Cases;
function main: Integer;
var
  i: Integer;
  x, y: Double;
begin
  x := 10.0;
  y := 20.0;
  for i := 1 to 60000 do
    case i mod 12 of
      0: x := x + 1.5;
      1: x := x - 0.25;
      2: x := x * 1.001;
      3: x := x / 1.002;
      4: y := y + x * 0.001;
      5: y := y - 0.5;
      6: x := x + y * 0.0001;
      7: y := y * 0.999;
      8: x := x - 1.0;
      9: y := y + 2.0;
      10: x := x + i * 0.00001;
    else
      y := y - x * 0.0005;
    end;
  Result := Trunc(x * 1000 + y);
end;
end.
