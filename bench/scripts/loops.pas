unit Loops;
function main: Integer;
var i, j, k, s: Integer;
begin
  s := 0;
  for i := 10000 downto 1 do begin
    if i mod 3 = 0 then continue;
    j := 0;
    repeat
      j := j + 1;
      if (i + j) mod 11 = 0 then continue;
      s := s + j;
    until j >= 20;
    k := i;
    while k > 0 do begin
      if k mod 7 = 3 then break;
      k := k - 5;
    end;
    s := (s + k + 5) mod 1000003;
  end;
  Result := s;
end;
end.
