unit GSieve;
var
  flags: array [0..60000] of Boolean;
  n: Integer;
function main: Integer;
var i, j, count: Integer;
begin
  n := 60000;
  for i := 2 to n do flags[i] := True;
  i := 2;
  while i * i <= n do begin
    if flags[i] then begin
      j := i * i;
      while j <= n do begin
        flags[j] := False;
        j := j + i;
      end;
    end;
    i := i + 1;
  end;
  count := 0;
  for i := 2 to n do
    if flags[i] then count := count + 1;
  Result := count;
end;
end.
