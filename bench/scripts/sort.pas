unit Sort;
function main: Integer;
var
  a: array [0..1499] of Integer;
  i, j, n, x, seed, check: Integer;
begin
  n := 1500;
  seed := 12345;
  for i := 0 to n - 1 do begin
    seed := (seed * 1103 + 12345) mod 65536;
    a[i] := seed;
  end;
  for i := 1 to n - 1 do begin
    x := a[i];
    j := i - 1;
    while j >= 0 do begin
      if a[j] <= x then break;
      a[j + 1] := a[j];
      j := j - 1;
    end;
    a[j + 1] := x;
  end;
  check := 0;
  for i := 0 to n - 1 do
    check := (check * 31 + a[i]) mod 1000003;
  Result := check;
end;
end.
