unit StrList;
function main: Integer;
var
  L: TStringList;
  i, total: Integer;
begin
  L := TStringList.Create;
  try
    for i := 1 to 2000 do
      L.Add('k' + IntToStr((i * 7919) mod 2003));
    L.Sorted := True;
    total := 0;
    for i := 1 to 2000 do
      total := total + L.IndexOf('k' + IntToStr(i));
  finally
    L.Free;
  end;
  Result := total;
end;
end.
