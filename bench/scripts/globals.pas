unit Globals;
const
  Limit = 100000;
  Modulus = 1000003;
  Factor = 31;
var
  total, count, last: Integer;
function main: Integer;
var i: Integer;
begin
  total := 0;
  count := 0;
  last := 0;
  for i := 1 to Limit do begin
    total := (total * Factor + i) mod Modulus;
    if total > last then count := count + 1;
    last := total;
  end;
  Result := total + count;
end;
end.
