unit Floats;
function main: Integer;
var
  i: Integer;
  x, y, s: Double;
begin
  s := 0;
  x := 1.0;
  for i := 1 to 100000 do begin
    x := x * 0.999 + 1.5;
    y := x / (i + 1.0) + i * 0.01;
    s := s + y - x * 0.001;
  end;
  Result := Trunc(s);
end;
end.
