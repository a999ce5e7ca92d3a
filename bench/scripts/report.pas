unit Report;
function main: Integer;
var
  line: string;
  i, total: Integer;
begin
  total := 0;
  for i := 1 to 3000 do begin
    line := Format('%-8s %5d %s', ['item', i, IntToStr(i * 3)]);
    total := (total + Length(line) * 13 + Ord(line[12])) mod 1000003;
  end;
  Result := total;
end;
end.
