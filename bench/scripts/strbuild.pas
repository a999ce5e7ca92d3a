unit StrBuild;
function main: Integer;
var
  s, t: string;
  i, p, total: Integer;
begin
  total := 0;
  for i := 1 to 2000 do begin
    s := 'the quick brown fox jumps';
    p := Pos('brown', s);
    Delete(s, p, 6);
    Insert(IntToStr(i mod 97) + ' ', s, p);
    t := Copy(s, 5, 9);
    p := Pos(' ', t);
    if p > 0 then Delete(t, p, 1);
    s := s + t;
    Insert('<', s, 1);
    total := (total + Length(s) * 7 + Pos('fox', s)) mod 1000003;
  end;
  Result := total;
end;
end.
