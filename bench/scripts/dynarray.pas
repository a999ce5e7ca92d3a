unit DynArray;
function main: Integer;
var
  a: array of Integer;
  i, j, n, s: Integer;
begin
  n := 5000;
  SetLength(a, n);
  for i := 0 to n - 1 do a[i] := (i * 37) mod 101;
  s := 0;
  for j := 1 to 10 do
    for i := 1 to n - 1 do begin
      a[i] := (a[i] + a[i - 1] * j) mod 10007;
      s := s + a[i];
    end;
  Result := s mod 1000003;
end;
end.
