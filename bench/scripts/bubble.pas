unit Bubble;
var
  a: array [0..399] of Integer;
  n: Integer;
function main: Integer;
var
  i, j, t, seed, check: Integer;
  swapped: Boolean;
begin
  n := 400;
  seed := 4321;
  for i := 0 to n - 1 do begin
    seed := (seed * 1103 + 12345) mod 65536;
    a[i] := seed;
  end;
  for i := n - 1 downto 1 do begin
    swapped := False;
    for j := 0 to i - 1 do
      if a[j] > a[j + 1] then begin
        t := a[j];
        a[j] := a[j + 1];
        a[j + 1] := t;
        swapped := True;
      end;
    if not swapped then break;
  end;
  check := 0;
  for i := 0 to n - 1 do
    check := (check * 31 + a[i]) mod 1000003;
  Result := check;
end;
end.
