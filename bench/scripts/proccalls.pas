unit ProcCalls;
var
  acc: Integer;
procedure Add(n: Integer);
begin
  acc := (acc + n) mod 1000003;
end;
function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;
function Below(n, limit: Integer): Boolean;
begin
  Result := n < limit;
end;
function main: Integer;
var i, j: Integer;
begin
  acc := 0;
  for i := 1 to 20000 do begin
    Add(i);
    Add((Twice(i) + 1) mod 7);
  end;
  j := 0;
  while Below(j, 20000) do j := j + 1;
  Result := acc + j;
end;
end.
