unit Search;
function main: Integer;
var
  s, u, w: string;
  i, p, total: Integer;
begin
  s := 'the quick brown fox jumps over the lazy dog';
  total := 0;
  for i := 1 to 3000 do begin
    u := UpperCase(s);
    p := Pos('FOX', u);
    w := Copy(u, p, 3 + i mod 5);
    total := total + p + Length(w) + Pos('DOG', u + w);
    if Pos('z', s) > 0 then total := total + 1;
  end;
  Result := total;
end;
end.
