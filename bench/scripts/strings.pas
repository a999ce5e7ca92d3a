unit Strings;
function main: Integer;
var
  s, t, w: string;
  i, p, total: Integer;
begin
  total := 0;
  for i := 1 to 3000 do begin
    s := 'alpha,beta,gamma,delta,' + IntToStr(i);
    t := '';
    p := Pos(',', s);
    while p > 0 do begin
      w := Copy(s, 1, p - 1);
      t := t + Copy(w, 1, 2) + '.';
      s := Copy(s, p + 1, Length(s));
      p := Pos(',', s);
    end;
    t := t + s;
    total := total + Length(t);
  end;
  Result := total;
end;
end.
