unit MatMul;
function main: Integer;
var
  a, b, c: array [0..899] of Integer;
  i, j, k, n, sum, check: Integer;
begin
  n := 30;
  for i := 0 to n - 1 do
    for j := 0 to n - 1 do begin
      a[i * n + j] := (i + j) mod 7;
      b[i * n + j] := (i * j) mod 5;
    end;
  for i := 0 to n - 1 do
    for j := 0 to n - 1 do begin
      sum := 0;
      for k := 0 to n - 1 do
        sum := sum + a[i * n + k] * b[k * n + j];
      c[i * n + j] := sum;
    end;
  check := 0;
  for i := 0 to n * n - 1 do
    check := (check * 31 + c[i]) mod 1000003;
  Result := check;
end;
end.
