unit Objects;
var
  GL: TStringList;
  GC: TComponent;

function main: Integer;
var
  L: TStringList;
  C, Owner: TComponent;
  i, j, total: Integer;
begin
  GL := TStringList.Create;
  GC := TComponent.Create(nil);
  Owner := GC;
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
      C := TComponent.Create(Owner);
      C.Tag := i;
      GC.Tag := C.Owner.ComponentCount mod 7;
      total := total + C.Owner.Tag;
    end;
    total := total + GL.Count * 1000 + GL.IndexOf('-1');
  finally
    GC.Free;
    GL.Free;
  end;
  Result := total;
end;
end.
