unit Objects;
var
  GL: TStringList;

function main: Integer;
var
  L: TStringList;
  i, j, total: Integer;
begin
  GL := TStringList.Create;
  try
    total := 0;
    for i := 1 to 300 do begin
      L := TStringList.Create;
      for j := 1 to 8 do
        L.Add(IntToStr((i * j) mod 17));
      total := total + L.Count + L.IndexOf(IntToStr(i mod 17));
      GL.Add(IntToStr(L.IndexOf('3')));
      L.Free;
      if GL.Count > 50 then
        GL.Clear;
    end;
    total := total + GL.Count * 1000 + GL.IndexOf('-1');
  finally
    GL.Free;
  end;
  Result := total;
end;
end.
