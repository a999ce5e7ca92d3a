unit Loop;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 300000 do
    s := (s + i * 7 - (i div 3)) mod 1000003;
  Result := s;
end;
end.
