unit StrIndex;
function main: Integer;
var
  s: string;
  i, j, h: Integer;
  c: Char;
begin
  s := 'abcdefghijklmnopqrstuvwxyz0123456789';
  h := 0;
  for j := 1 to 300 do
    for i := 1 to Length(s) do begin
      c := s[i];
      h := (h * 31 + Ord(c)) mod 1000003;
      if (i + j) mod 5 = 0 then s[i] := Chr(65 + h mod 26);
    end;
  Result := h;
end;
end.
