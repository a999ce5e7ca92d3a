unit IntOps;
function main: Integer;
var i, j, s, a, b: Integer;
begin
  s := 0;
  for i := 1 to 250 do
    for j := 1 to 250 do begin
      a := (i xor j) + (i and 255) * 3 - (j or 17);
      b := ((i shl 3) + (j shr 1)) mod 977 + (i * j) div 7;
      if (a > b) and not (a = j) then s := (s + a - b) mod 100003
      else if a <= b then s := (s xor (b - a)) and 65535
      else s := s + (not i and 15);
    end;
  Result := s;
end;
end.
